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
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20)"));
    }

    // Loads the rows (id,name lines after a header) with a plain add; the engine's result.
    bool Run(const QString &Data, const std::function<void(tZELImporter &)> &Hook = {})
    {
        QFile file(Dir + QStringLiteral("/data.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("id,name\r\n" + Data).toUtf8());
        file.close();
        static const char *const kinds[] = {"POSTGRESQL", "MYSQL", "SQLITE", "INTERBASE"};
        TPackageTextWriter w;
        w.AddLine("Description=test");
        w.AddLine("Datasource");
        w.AddKey("DataSourceType=", QStringLiteral("TEXT"));
        w.AddFlag("Delimited=", true);
        w.AddKey("Delimiter=", QStringLiteral(","));
        w.AddNumber("HeaderLines=", 1);
        w.AddNumber("FileEncoding=", 2);
        w.AddKey("SourceFile=", Dir + QStringLiteral("/data.csv"));
        w.AddKey("LineTerminator=", QStringLiteral("{CR}+{LF},{LF}"));
        w.AddFlag("WriteRejected=", true);
        w.AddLine("SourceFields");
        w.AddSourceField("id", 1, 10);
        w.AddSourceField("name", 11, 20);
        w.AddLine("DataTarget");
        w.AddKey("DataTargetType=", QString::fromLatin1(kinds[int(Kind())]));
        w.AddKey("Server=", Server.host);
        w.AddNumber("Port=", Server.port);
        w.AddKey("Database=", DbDatabaseText(Kind(), Server));
        w.AddKey("UserName=", Server.user);
        w.AddKey("Password=", Server.password);
        w.AddKey("TargetTable=", !TargetTable.isEmpty()          ? TargetTable
                                 : Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.") + Table
                                 : Kind() == TDbKind::Firebird   ? Table.toUpper()
                                                                 : Table);
        w.AddKey("TransformationType=", QStringLiteral("ADD"));
        w.AddKey("RejectedDelimiter=", QStringLiteral("TAB"));
        for (const char *name : {"id", "name"}) {
            TPackageFieldBlock b;
            b.Mapping = QStringLiteral("Mapped To");
            b.MappedTo = QString::fromLatin1(name);
            b.IfNull = QStringLiteral("Ignore");
            b.IfError = QStringLiteral("Reject");
            w.AddFieldBlock(Kind() == TDbKind::Firebird ? QString::fromLatin1(name).toUpper()
                                                        : QString::fromLatin1(name),
                            b);
        }
        tZELImporter e;
        e.ParseConnection = true;
        e.DecodeScript(w.lines());
        e.WriteLog = true;
        e.SetLogFile(Dir + QStringLiteral("/run.log"));
        e.RejectedFile = Dir + QStringLiteral("/rejected.tab");
        e.SetRConnection(e.RConnection());
        e.SetWConnection(e.WConnection());
        if (Hook)
            Hook(e);
        QString error;
        const bool ok = e.ImportData(error);
        Counters = QStringLiteral("%1 %2").arg(e.Inserted()).arg(e.Rejected());
        return ok;
    }

    QString Table = TestTable("dbe");
    // The target as the package names it; empty: the table as each kind names it.
    QString TargetTable;
    QString Dir;
    QString Counters;
};

TEST_P(NativeRunTest, ARefusedRowInTheMiddleIsRejectedAndTheRestLoaded)
{
    QString data;
    for (int row = 1; row <= 10; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row == 6 ? 3 : row).arg(row);
    EXPECT_TRUE(Run(data)) << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Counters, QStringLiteral("9 1"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"9"});
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 3").arg(Table)), QStringList{"n3"});
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("3\tn6\r\n"));
    EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/run.log"))
                    .contains(QLatin1String("Record/Line:6 Record Rejected: ")));
}

TEST_P(NativeRunTest, ACancelledRunKeepsWhatItWroteAndFails)
{
    QString data;
    for (int row = 1; row <= 1500; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row).arg(row);
    const bool ok =
        Run(data, [](tZELImporter &E) { E.onProgress = [](TStatusInfo &, bool &Stop) { Stop = true; }; });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/run.log")).contains(QLatin1String("Execution has failed")));
    const QString inserted = Counters.section(QLatin1Char(' '), 0, 0);
    EXPECT_NE(inserted, QStringLiteral("1500"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{inserted});
}

// A PostgreSQL table named without its schema has no fields: the log says once how to name it.
TEST_P(NativeRunTest, APostgresTableWithoutItsSchemaIsExplained)
{
    TargetTable = Kind() == TDbKind::Firebird ? Table.toUpper() : Table;
    Run(QStringLiteral("1,a\r\n2,b\r\n"));
    const QString hint = QStringLiteral("Table %1 has no fields; PostgreSQL tables are named schema.table "
                                        "(public.%1)")
                             .arg(TargetTable);
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/run.log")).count(hint), Kind() == TDbKind::PostgreSQL ? 1 : 0)
        << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
}

FERROLIN_ALL_DB_KINDS(NativeRunTest);

} // namespace
} // namespace ferrolin::test
