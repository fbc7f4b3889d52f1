// Whole runs of the import engine into the native database targets (SQLite, PostgreSQL, MariaDB,
// Firebird): a refused row in the middle of a loader batch is rejected with its source values and
// the rest is loaded, each row counted once; a cancelled run keeps what it wrote and is a failure.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbTestBackend.h"

#include <QFile>

namespace ferrolin::test {
namespace {

QString ReadFile(const QString &Name)
{
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

class NativeRunTest : public DbBackendTest
{
protected:
    void SetUp() override
    {
        DbBackendTest::SetUp();
        if (!Db)
            return;
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Dir = makeTempDir();
        Recreate(QStringLiteral("dbe_t"), QStringLiteral("id int not null primary key, name varchar(20)"));
    }

    // Loads the rows (id,name lines after a header) with a plain add; the engine's result.
    bool Run(const QString &Data, const std::function<void(tZELImporter &)> &Hook = {})
    {
        QFile File(Dir + QStringLiteral("/data.csv"));
        EXPECT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(("id,name\r\n" + Data).toUtf8());
        File.close();
        static const char *const Kinds[] = {"POSTGRESQL", "MYSQL", "SQLITE", "INTERBASE"};
        TPackageTextWriter W;
        W.AddLine("Description=test");
        W.AddLine("Datasource");
        W.AddKey("DataSourceType=", QStringLiteral("TEXT"));
        W.AddFlag("Delimited=", true);
        W.AddKey("Delimiter=", QStringLiteral(","));
        W.AddNumber("HeaderLines=", 1);
        W.AddNumber("FileEncoding=", 2);
        W.AddKey("SourceFile=", Dir + QStringLiteral("/data.csv"));
        W.AddKey("LineTerminator=", QStringLiteral("{CR}+{LF},{LF}"));
        W.AddFlag("WriteRejected=", true);
        W.AddLine("SourceFields");
        W.AddSourceField("id", 1, 10);
        W.AddSourceField("name", 11, 20);
        W.AddLine("DataTarget");
        W.AddKey("DataTargetType=", QString::fromLatin1(Kinds[int(Kind())]));
        W.AddKey("Server=", Server.host);
        W.AddNumber("Port=", Server.port);
        W.AddKey("Database=", DbDatabaseText(Kind(), Server));
        W.AddKey("UserName=", Server.user);
        W.AddKey("Password=", Server.password);
        W.AddKey("TargetTable=", Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.dbe_t")
                                 : Kind() == TDbKind::Firebird ? QStringLiteral("DBE_T")
                                                               : QStringLiteral("dbe_t"));
        W.AddKey("TransformationType=", QStringLiteral("ADD"));
        W.AddKey("RejectedDelimiter=", QStringLiteral("TAB"));
        for (const char *Name : {"id", "name"}) {
            TPackageFieldBlock B;
            B.Mapping = QStringLiteral("Mapped To");
            B.MappedTo = QString::fromLatin1(Name);
            B.IfNull = QStringLiteral("Ignore");
            B.IfError = QStringLiteral("Reject");
            W.AddFieldBlock(Kind() == TDbKind::Firebird ? QString::fromLatin1(Name).toUpper()
                                                        : QString::fromLatin1(Name),
                            B);
        }
        tZELImporter E;
        E.ParseConnection = true;
        E.DecodeScript(W.lines());
        E.WriteLog = true;
        E.SetLogFile(Dir + QStringLiteral("/run.log"));
        E.RejectedFile = Dir + QStringLiteral("/rejected.tab");
        E.SetRConnection(E.RConnection());
        E.SetWConnection(E.WConnection());
        if (Hook)
            Hook(E);
        QString Error;
        const bool Ok = E.ImportData(Error);
        Counters = QStringLiteral("%1 %2").arg(E.Inserted()).arg(E.Rejected());
        return Ok;
    }

    QString Dir;
    QString Counters;
};

TEST_P(NativeRunTest, ARefusedRowInTheMiddleIsRejectedAndTheRestLoaded)
{
    QString Data;
    for (int Row = 1; Row <= 10; ++Row)
        Data += QStringLiteral("%1,n%2\r\n").arg(Row == 6 ? 3 : Row).arg(Row);
    EXPECT_TRUE(Run(Data)) << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Counters, QStringLiteral("9 1"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dbe_t")), QStringList{"9"});
    EXPECT_EQ(Column(QStringLiteral("select name from dbe_t where id = 3")), QStringList{"n3"});
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("3\tn6\r\n"));
    EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/run.log"))
                    .contains(QLatin1String("Record/Line:6 Record Rejected: ")));
}

TEST_P(NativeRunTest, ACancelledRunKeepsWhatItWroteAndFails)
{
    QString Data;
    for (int Row = 1; Row <= 1500; ++Row)
        Data += QStringLiteral("%1,n%2\r\n").arg(Row).arg(Row);
    const bool Ok =
        Run(Data, [](tZELImporter &E) { E.onProgress = [](TStatusInfo &, bool &Stop) { Stop = true; }; });
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/run.log")).contains(QLatin1String("Execution has failed")));
    const QString Inserted = Counters.section(QLatin1Char(' '), 0, 0);
    EXPECT_NE(Inserted, QStringLiteral("1500"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dbe_t")), QStringList{Inserted});
}

FERROLIN_ALL_DB_KINDS(NativeRunTest);

} // namespace
} // namespace ferrolin::test
