// Whole runs of the import engine from a delimited text file into Oracle, the fake Oracle client
// standing in for the server (no Oracle server or client runs here): rows that a posted batch or a
// loaded block did not take reach the rejected-records file, and the counters say what the table holds.

#include "platform/oracle/FakeOciClient.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QFile>
#include <QThread>

#include <thread>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class OracleRun : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Fake.table("SCOTT.ITEMS(ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(10))");
    }

    // WhileRunning, when given, runs on a thread of its own until the run has ended (Done).
    bool Run(const QStringList &TargetKeys, const QString &Data, const QString &SqlBefore = QString(),
             const std::function<void(tZELImporter &, const std::atomic<bool> &Done)> &WhileRunning = {})
    {
        QFile data(Dir + "/data.csv");
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(("ID,NAME\r\n" + Data).toUtf8());
        data.close();
        test::TTestPackage package;
        package.SourceKeys = test::TTestPackage::DelimitedFileKeys(Dir + "/data.csv");
        package.SourceKeys << "WriteRejected=True";
        package.TargetType = "ORACLE";
        package.TargetTable = "SCOTT.ITEMS";
        package.TargetKeys = QStringList{"Server=ORCL", "UserName=scott", "Password=tiger",
                                         "RejectedDelimiter=TAB", "RejectedQuote="} +
                             TargetKeys;
        package.SourceFields = {"ID", "NAME"};
        package.Blocks = {test::TTestBlock("ID", "Mapped To", "ID"),
                          test::TTestBlock("NAME", "Mapped To", "NAME")};
        if (!SqlBefore.isEmpty())
            package.SqlBefore << SqlBefore;
        tZELImporter e;
        std::atomic<bool> done{false};
        std::thread helper;
        if (WhileRunning)
            helper = std::thread([&] { WhileRunning(e, done); });
        QString error;
        const bool ok = test::RunPackage(e, package.Lines(), Dir, error);
        done = true;
        if (helper.joinable())
            helper.join();
        Counters = QStringLiteral("%1 %2 %3").arg(e.Inserted()).arg(e.Rejected()).arg(e.ErrorCount());
        return ok;
    }

    QStringList Rejected() const
    {
        return test::ReadText(Dir + "/rejected.tab").split("\r\n", Qt::SkipEmptyParts);
    }

    test::FakeOciClient Fake;
    QString Dir = test::makeTempDir();
    QString Counters;
};

TEST_F(OracleRun, RowsRefusedInABatchAreRejectedWithTheirValues)
{
    Fake.failValue("bad", 12899, "value too large for column");
    ASSERT_TRUE(Run({"BatchSize=2"}, "1,a\r\n2,bad\r\n3,c\r\n4,d\r\n5,bad\r\n"));
    EXPECT_EQ(Counters, QStringLiteral("3 2 2")) << "inserted rejected errors";
    EXPECT_EQ(Rejected(), QStringList({"2\tbad", "5\tbad"}));
    EXPECT_EQ(Fake.rows("SCOTT.ITEMS"), QStringList({"1|a", "3|c", "4|d"}));
    EXPECT_TRUE(test::ReadText(Dir + "/run.log").contains("Record/Line:5 Record Rejected: ORA-12899"));
}

TEST_F(OracleRun, RowsOfAFailedDirectPathBlockAreRejectedAndNotCounted)
{
    Fake.dirPathRows(2);
    Fake.failLoad(2, 1653, "unable to extend table SCOTT.ITEMS");
    ASSERT_TRUE(Run({"UseOracleDirectPath=True"}, "1,a\r\n2,b\r\n3,c\r\n4,d\r\n5,e\r\n"));
    EXPECT_EQ(Counters, QStringLiteral("3 2 2"));
    EXPECT_EQ(Rejected(), QStringList({"3\tc", "4\td"}));
    EXPECT_EQ(Fake.rows("SCOTT.ITEMS"), QStringList({"1|a", "2|b", "5|e"}));
}

// A statement of the SQL before that would not end is broken off on the server when the run is
// asked to stop it (as the runner's signal does), and the run fails without a row.
TEST_F(OracleRun, AStopBreaksOffALongStatementOfTheSqlBefore)
{
    Fake.hangStatement("SLOW_PROC");
    const bool ok = Run({}, "1,a\r\n2,b\r\n", "begin SLOW_PROC(); end;",
                        [this](tZELImporter &E, const std::atomic<bool> &Done) {
                            // Until a call runs, a break finds nothing to break off; one that breaks
                            // an earlier call is kept by the fake for the statement that hangs.
                            while (!Done && Fake.breaks() == 0) {
                                E.CancelStatement();
                                QThread::msleep(20);
                            }
                        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Fake.breaks(), 1);
    EXPECT_TRUE(Fake.rows("SCOTT.ITEMS").isEmpty());
    const QString log = test::ReadText(Dir + "/run.log");
    EXPECT_TRUE(log.contains("ORA-01013")) << log.toStdString();
}

} // namespace
