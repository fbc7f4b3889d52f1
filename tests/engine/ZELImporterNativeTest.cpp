// Whole runs of the import engine into the native database targets (SQLite, PostgreSQL, MariaDB,
// Firebird): a refused row in the middle of a loader batch is rejected with its source values and
// the rest is loaded, each row counted once; a cancelled run keeps what it wrote and is a failure.
// Add or update, update and delete by key (in batches on PostgreSQL and MariaDB): each row in
// source order, a row that repeats an earlier key sees it, a refused row is rejected alone, and the
// counters say what the target holds.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbTestBackend.h"

#include <QFile>
#include <QMap>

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
        // The server refuses the name "bad" (and one too long).
        Recreate(Table,
                 QStringLiteral("id int not null primary key, name varchar(20) check (name <> 'bad')"));
    }

    // Loads the rows (id,name lines after a header) with a plain add, or the transformation
    // named with id as its key; the engine's result.
    bool Run(const QString &Data, const std::function<void(tZELImporter &)> &Hook = {},
             const QString &Transformation = QStringLiteral("ADD"))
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
        w.AddKey("TransformationType=", Transformation);
        w.AddKey("RejectedDelimiter=", QStringLiteral("TAB"));
        for (const char *name : {"id", "name"}) {
            TPackageFieldBlock b;
            b.Mapping = QStringLiteral("Mapped To");
            b.MappedTo = QString::fromLatin1(name);
            b.IfNull = QStringLiteral("Ignore");
            b.IfError = QStringLiteral("Reject");
            b.Key = Transformation != QLatin1String("ADD") && QLatin1String(name) == QLatin1String("id");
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
        Written = QStringLiteral("inserted %1 updated %2 deleted %3 not found %4 rejected %5")
                      .arg(e.Inserted())
                      .arg(e.Updated())
                      .arg(e.Deleted())
                      .arg(e.NotFound())
                      .arg(e.Rejected());
        return ok;
    }

    // The target's rows, "id name" ordered by id.
    QStringList Rows()
    {
        QStringList rows;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id, name from %1 order by id").arg(Table));
        while (q->Next())
            rows << q->Text(0) + QLatin1Char(' ') + q->Text(1);
        return rows;
    }

    QString Table = TestTable("dbe");
    // The target as the package names it; empty: the table as each kind names it.
    QString TargetTable;
    QString Dir;
    QString Counters;
    QString Written;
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

TEST_P(NativeRunTest, AddOrUpdateDecidesEachRowInSourceOrder)
{
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (1, 'a')").arg(Table));
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (2, 'b')").arg(Table));
    // Key 5 comes twice: the second row finds the first and updates it. Row 4 is refused in the
    // middle of its batch, alone; row 2 comes back to key 1.
    const QString data = QStringLiteral("1,x\r\n5,y\r\n5,z\r\n7,bad\r\n2,w\r\n1,x2\r\n8,q\r\n");
    EXPECT_TRUE(Run(data, {}, QStringLiteral("ADDUPDATE")))
        << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted 2 updated 4 deleted 0 not found 0 rejected 1"));
    EXPECT_EQ(Rows(), (QStringList{"1 x2", "2 w", "5 z", "8 q"}));
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("7\tbad\r\n"));
    // A row refused in a batch is named, as its verdict comes after later rows.
    if (Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::MySql) {
        EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/run.log"))
                        .contains(QLatin1String("Record/Line:4 Record Rejected: ")));
    }
}

TEST_P(NativeRunTest, UpdateAndDeleteCountWhatTheyFound)
{
    for (int id = 1; id <= 4; ++id)
        Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (%2, 'n%2')").arg(Table).arg(id));
    // Row 2 is refused, row 3 names no target row.
    EXPECT_TRUE(Run(QStringLiteral("1,u1\r\n2,bad\r\n9,u9\r\n3,u3\r\n"), {}, QStringLiteral("UPDATE")));
    EXPECT_EQ(Written, QStringLiteral("inserted 0 updated 2 deleted 0 not found 1 rejected 1"));
    EXPECT_EQ(Rows(), (QStringList{"1 u1", "2 n2", "3 u3", "4 n4"}));
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("2\tbad\r\n"));
    EXPECT_TRUE(Run(QStringLiteral("1,x\r\n9,x\r\n4,x\r\n4,x\r\n"), {}, QStringLiteral("DELETE")));
    EXPECT_EQ(Written, QStringLiteral("inserted 0 updated 0 deleted 2 not found 2 rejected 0"));
    EXPECT_EQ(Rows(), (QStringList{"2 n2", "3 u3"}));
}

TEST_P(NativeRunTest, AnAddOrUpdateThatStopsAtItsFirstErrorWritesNothingAfterIt)
{
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (1, 'a')").arg(Table));
    QString data;
    for (int row = 1; row <= 50; ++row)
        data += QStringLiteral("%1,%2\r\n")
                    .arg(row)
                    .arg(row == 20 ? QStringLiteral("bad") : QStringLiteral("n%1").arg(row));
    EXPECT_FALSE(Run(
        data, [](tZELImporter &E) { E.AbortOnError = true; }, QStringLiteral("ADDUPDATE")));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"19"});
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 1").arg(Table)), QStringList{"n1"});
    // What the counters say is what the target holds; the row refused is rejected.
    EXPECT_TRUE(Written.startsWith(QLatin1String("inserted 18 updated 1 "))) << Written.toStdString();
    EXPECT_TRUE(ReadFile(Dir + QStringLiteral("/rejected.tab")).startsWith(QLatin1String("20\tbad\r\n")));
}

TEST_P(NativeRunTest, ACancelledAddOrUpdateCountsWhatTheTargetHolds)
{
    QString data;
    for (int row = 1; row <= 5000; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row).arg(row);
    const bool ok = Run(
        data, [](tZELImporter &E) { E.onProgress = [](TStatusInfo &, bool &Stop) { Stop = true; }; },
        QStringLiteral("ADDUPDATE"));
    EXPECT_FALSE(ok);
    const QString inserted = Counters.section(QLatin1Char(' '), 0, 0);
    EXPECT_NE(inserted, QStringLiteral("5000"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{inserted});
}

// Batches of thousands of rows: keys that repeat inside a batch (once, and more often than a batch
// runs rounds), a refused row in the middle of a batch and one in the last, keys present and
// absent; every row keeps its meaning and the counters say what the target holds.
TEST_P(NativeRunTest, LargeAddOrUpdateBatchesKeepEachRowsMeaning)
{
    for (int id = 2; id <= 200; id += 2)
        Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (%2, 'old')").arg(Table).arg(id));
    QString data;
    QMap<int, QString> expected;
    for (int id = 2; id <= 200; id += 2)
        expected[id] = QStringLiteral("old");
    int rejected = 0;
    int inserted = 0;
    // Batches of 5000 rows: the first has a refused row; in the second keys 5001 to 6000 come twice
    // and key 7 five times; in the last key 11 comes ten times, and its last but one row is refused.
    for (int row = 1; row <= 11000; ++row) {
        const int id = row > 10000 && row % 100 == 0 ? 11
                       : row % 1000 == 0             ? 7
                       : row > 9000 && row <= 10000  ? row - 4000
                                                     : row;
        const bool bad = row == 3001 || row == 10999;
        const QString name = bad ? QStringLiteral("bad") : QStringLiteral("r%1").arg(row);
        data += QStringLiteral("%1,%2\r\n").arg(id).arg(name);
        if (bad) {
            ++rejected;
            continue;
        }
        if (!expected.contains(id))
            ++inserted;
        expected[id] = name;
    }
    EXPECT_TRUE(Run(data, {}, QStringLiteral("ADDUPDATE")))
        << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted %1 updated %2 deleted 0 not found 0 rejected %3")
                           .arg(inserted)
                           .arg(11000 - rejected - inserted)
                           .arg(rejected));
    QStringList rows;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        rows << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("3001\tbad\r\n10999\tbad\r\n"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
              QStringList{QString::number(expected.size())});
}

// Keys compare as the server compares them: MariaDB's default collation takes "ABC" for "abc",
// inside a batch too; the others tell them apart. A null key matches nothing, not even another
// null key, so each such row is inserted.
TEST_P(NativeRunTest, KeysCompareAsTheServerComparesThem)
{
    Recreate(Table, Kind() == TDbKind::MySql
                        ? QStringLiteral("id varchar(10) collate utf8mb4_general_ci, name varchar(20)")
                        : QStringLiteral("id varchar(10), name varchar(20)"));
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values ('abc', 'old')").arg(Table));
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (null, 'old null')").arg(Table));
    EXPECT_TRUE(
        Run(QStringLiteral("ABC,n1\r\nx,n2\r\nX,n3\r\n,n4\r\n,n5\r\n"), {}, QStringLiteral("ADDUPDATE")))
        << ReadFile(Dir + QStringLiteral("/run.log")).toStdString();
    QStringList rows = Column(QStringLiteral("select coalesce(id, '-') || ' ' || name from %1").arg(Table));
    if (Kind() == TDbKind::MySql)
        rows = Column(QStringLiteral("select concat(coalesce(id, '-'), ' ', name) from %1").arg(Table));
    rows.sort();
    if (Kind() == TDbKind::MySql) {
        EXPECT_EQ(Written, QStringLiteral("inserted 3 updated 2 deleted 0 not found 0 rejected 0"));
        EXPECT_EQ(rows, (QStringList{"- n4", "- n5", "- old null", "abc n1", "x n3"}));
    } else {
        EXPECT_EQ(Written, QStringLiteral("inserted 5 updated 0 deleted 0 not found 0 rejected 0"));
        EXPECT_EQ(rows, (QStringList{"- n4", "- n5", "- old null", "ABC n1", "X n3", "abc old", "x n2"}));
    }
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
