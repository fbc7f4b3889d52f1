// Whole runs from the event log, Active Directory, JDBC and message queue sources into SQLite
// through the "SQLite3" ODBC driver, as the unattended runner runs a package.

#include "TestPackage.h"
#include "support/SystemSources.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "reader/DataReader.h"
#include "reader/sources/MsmqSource.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

struct TRunCase
{
    const char *Kind;
    QStringList Keys;
    QString IdField;
    QString NameField;
    QStringList Rows;
    // A source of the test's own for the engine's reader.
    std::optional<TSourceKind> Source;
};

class DirectorySystemRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    }

    QStringList Sql(const QString &Text) const
    {
        QProcess p;
        p.start("sqlite3", {Dir + "/target.db"});
        p.write(Text.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    void Run(const TRunCase &Case, const QStringList &SourceFields)
    {
        SCOPED_TRACE(Case.Kind);
        Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id VARCHAR(80), name VARCHAR(80));");
        test::TTestPackage package;
        package.SourceType = Case.Kind;
        package.SourceKeys = Case.Keys;
        package.SourceKeys << "ReadAllData=True"
                           << "ReadAllTables=True";
        package.SourceFields = SourceFields;
        package.TargetType = "ODBC";
        package.TargetTable = "t";
        package.TargetKeys = {"Server=DRIVER=SQLite3;Database=" + Dir + "/target.db"};
        package.Blocks = {test::TTestBlock("id", "Mapped To", Case.IdField),
                          test::TTestBlock("name", "Mapped To", Case.NameField)};
        tZELImporter e;
        e.ParseConnection = true;
        e.DecodeScript(package.Lines());
        e.WriteLog = true;
        e.SetLogFile(Dir + "/run.log");
        e.SetRConnection(e.RConnection());
        e.CreateWriter();
        if (Case.Source)
            e.Reader().UseSourceKind(*Case.Source);
        QString error;
        const bool ok = e.ImportData(error);
        QFile log(Dir + "/run.log");
        log.open(QIODevice::ReadOnly);
        EXPECT_TRUE(ok) << error.toStdString() << log.readAll().toStdString();
        EXPECT_EQ(Sql("SELECT id, name FROM t ORDER BY id;"), Case.Rows);
    }

    QString Dir = test::makeTempDir();
};

TEST_F(DirectorySystemRun, EachSourceIntoSqlite)
{
    const QString journal = Dir + "/app.journal";
    test::WriteJournal(journal, {{1700000000, {"MESSAGE=started", "PRIORITY=6"}},
                                 {1700000001, {"MESSAGE=Grüße", "PRIORITY=3"}}});
    Run({"EVENTLOG", {"Database=" + journal}, "[RecNo]", "[Message]", {"1|started", "2|Grüße"}, {}},
        {"[LogName]", "[ID]", "[Type]", "[DateTime]", "[Source]", "[Computer]", "[User]", "[Category]",
         "[RecNo]", "[Message]"});

    if (test::UseTestDirectory()) {
        Run({"ACTIVEDIRECTORY",
             {"ADSource=4", "ADUseMask=True", "ADMask=Staff"},
             "[User]",
             "[Group]",
             {"cn=Alice Archer,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test",
              "cn=Bob Baker,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test",
              "cn=Carol Cook,ou=People,dc=ferrolin,dc=test|cn=Staff,ou=Groups,dc=ferrolin,dc=test"},
             {}},
            {"[Group]", "[User]"});
    } else {
        FERROLIN_REQUIRE_SERVER(slapd, test::serverFacts("slapd"));
    }

    test::UseTestJdbcDrivers();
    test::MakeSqliteDatabase(Dir + "/source.db", "CREATE TABLE people (id INTEGER, name TEXT);"
                                                 "INSERT INTO people VALUES (1, 'Ada'), (2, 'Alan');");
    Run({"JDBC",
         {"OdbcDsnName=jdbc:sqlite:" + Dir + "/source.db", "SourceIsTable=True", "SourceTables=people"},
         "[ID]",
         "[NAME]",
         {"1|Ada", "2|Alan"},
         {}},
        {"[ID]", "[NAME]"});

    auto messages = std::make_shared<std::deque<TQueueMessage>>();
    messages->push_back({"m1", QString("first"), 3, {}, {}});
    messages->push_back({"m2", QString("second"), 3, {}, {}});
    Run({"MSMQ",
         {"QueueName=.\\private$\\orders"},
         "[Label]",
         "[Body]",
         {"m1|first", "m2|second"},
         MsmqSourceKindWith(
             [messages](const QString &) { return std::make_unique<test::TTestQueue>(messages); })},
        {"[Label]", "[Body]", "[Priority]", "[Sent Time]", "[Arrive Time]"});
    EXPECT_TRUE(messages->empty());
}

} // namespace
