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
#include "support/TestBackends.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <atomic>
#include <thread>

namespace ferrolin::test {
namespace {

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
        file.write((Fields.join(QLatin1Char(',')) + QStringLiteral("\r\n") + Data).toUtf8());
        file.close();
        static const char *const kinds[] = {"POSTGRESQL", "MYSQL", "SQLITE", "INTERBASE"};
        TTestPackage package(Fields, {},
                             {"Delimited=True", "Delimiter=,", "HeaderLines=1", "FileEncoding=2",
                              "SourceFile=" + Dir + "/data.csv", "LineTerminator={CR}+{LF},{LF}",
                              "WriteRejected=True"},
                             {"Server=" + Server.host, "Port=" + QString::number(Server.port),
                              "Database=" + DbDatabaseText(Kind(), Server), "UserName=" + Server.user,
                              "Password=" + Server.password, "RejectedDelimiter=TAB"});
        package.TargetType = QString::fromLatin1(kinds[int(Kind())]);
        package.TargetTable = !TargetTable.isEmpty()          ? TargetTable
                              : Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.") + Table
                              : Kind() == TDbKind::Firebird   ? Table.toUpper()
                                                              : Table;
        package.Transformation = Transformation;
        for (const QString &name : Fields) {
            TTestBlock block(Kind() == TDbKind::Firebird ? name.toUpper() : name, "Mapped To", name);
            block.Block.Key = Transformation != QLatin1String("ADD") && name == QLatin1String("id");
            package.Blocks.push_back(block);
        }
        package.SqlBefore = SqlBefore;
        package.SqlAfter = SqlAfter;
        tZELImporter e;
        e.ParseConnection = true;
        e.DecodeScript(package.Lines());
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
        Totals = QStringLiteral("read %1 inserted %2 rejected %3")
                     .arg(e.RecordsRead())
                     .arg(e.Inserted())
                     .arg(e.Rejected());
        Error = error;
        Written = QStringLiteral("inserted %1 updated %2 deleted %3 not found %4 rejected %5")
                      .arg(e.Inserted())
                      .arg(e.Updated())
                      .arg(e.Deleted())
                      .arg(e.NotFound())
                      .arg(e.Rejected());
        return ok;
    }

    // The counter lines of the last run in the run log, as Totals has them.
    QString LoggedTotals() const
    {
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        const auto last = [&](const char *Pattern) {
            QString value;
            QRegularExpressionMatchIterator it = QRegularExpression(QLatin1String(Pattern)).globalMatch(log);
            while (it.hasNext())
                value = it.next().captured(1).remove(QLatin1Char(','));
            return value;
        };
        return QStringLiteral("read %1 inserted %2 rejected %3")
            .arg(last("\\tRead: ([0-9,]+) Records/Lines/Messages"), last("\\tInserted: ([0-9,]+) Record"),
                 last("\\tRejected: ([0-9,]+) Record"));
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
    // The source fields, each mapped to the column of its name.
    QStringList Fields{QStringLiteral("id"), QStringLiteral("name")};
    // The target as the package names it; empty: the table as each kind names it.
    QString TargetTable;
    // The package's statements after the rows.
    QStringList SqlAfter;
    QStringList SqlBefore;
    QString Dir;
    QString Counters;
    QString Written;
    QString Totals;
    QString Error;
};

TEST_P(NativeRunTest, ARefusedRowInTheMiddleIsRejectedAndTheRestLoaded)
{
    QString data;
    for (int row = 1; row <= 10; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row == 6 ? 3 : row).arg(row);
    EXPECT_TRUE(Run(data)) << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Counters, QStringLiteral("9 1"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"9"});
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 3").arg(Table)), QStringList{"n3"});
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("3\tn6\r\n"));
    EXPECT_TRUE(ReadText(Dir + QStringLiteral("/run.log"))
                    .contains(QLatin1String("Record/Line:6 Record Rejected: ")));
}

TEST_P(NativeRunTest, ACancelledRunKeepsWhatItWroteAndFails)
{
    QString data;
    for (int row = 1; row <= 1500; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row).arg(row);
    const QString after = QStringLiteral("update %1 set name = 'after'").arg(Table);
    SqlAfter = {after};
    const bool ok = Run(data, [&](tZELImporter &E) {
        EXPECT_EQ(E.SqlAfter(), QStringList{after});
        E.onProgress = [](TStatusInfo &, bool &Stop) { Stop = true; };
    });
    EXPECT_FALSE(ok);
    const QString log = ReadText(Dir + QStringLiteral("/run.log"));
    EXPECT_TRUE(log.contains(QLatin1String("Execution has failed")));
    // The script after is neither run nor shown as run.
    EXPECT_FALSE(log.contains(after)) << log.toStdString();
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1 where name = 'after'").arg(Table)),
              QStringList{"0"});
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
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted 2 updated 4 deleted 0 not found 0 rejected 1"));
    EXPECT_EQ(Rows(), (QStringList{"1 x2", "2 w", "5 z", "8 q"}));
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("7\tbad\r\n"));
    // A row refused in a batch is named, as its verdict comes after later rows.
    if (Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::MySql) {
        EXPECT_TRUE(ReadText(Dir + QStringLiteral("/run.log"))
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
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("2\tbad\r\n"));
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
    EXPECT_TRUE(ReadText(Dir + QStringLiteral("/rejected.tab")).startsWith(QLatin1String("20\tbad\r\n")));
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
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted %1 updated %2 deleted 0 not found 0 rejected %3")
                           .arg(inserted)
                           .arg(11000 - rejected - inserted)
                           .arg(rejected));
    QStringList rows;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        rows << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")), QStringLiteral("3001\tbad\r\n10999\tbad\r\n"));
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
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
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

// Values go to the loaders and batches as views of the source's texts, row after row into the same
// buffers: a value longer or shorter than the one before, nulls, text beyond Latin (a character
// outside the BMP too) and the characters the load formats escape, numbers written in other forms
// than their general one, and rows refused by the writer's checks or by the server in between;
// every loaded row keeps its values and every refused row its source values.
TEST_P(NativeRunTest, ValuesKeepTheirTextsFromRowToRow)
{
    Fields = QStringList{"id", "name", "amount", "qty"};
    Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20) check (name <> 'bad'), "
                                   "amount double precision, qty int"));
    const QString text = QStringLiteral("\u03a9\u03bc\u03ad\u03b3\u03b1 \u0416 \u6f22\u5b57 \U0001F600");
    const QStringList rows = {QStringLiteral("1,a much longer name,1.50,007"),
                              QStringLiteral("2,b,, 8 "),
                              QStringLiteral("3,") + text + QStringLiteral(",2.25,"),
                              QStringLiteral("4,bad,1,1"),
                              QStringLiteral("5,tab\there back\\slash,-0.001,12"),
                              QStringLiteral("6,this name is far too long for it,1,1"),
                              QStringLiteral("7,c,abc,1"),
                              QStringLiteral("8,,1e3,")};
    // The target's rows: id, name, amount and qty ("-" for null).
    const auto target = [this] {
        QStringList out;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id, name, amount, qty from %1 order by id").arg(Table));
        while (q->Next()) {
            const auto cell = [&q](int C, bool Number) {
                return q->IsNull(C) ? QStringLiteral("-")
                       : Number     ? QString::number(q->Text(C).toDouble())
                                    : q->Text(C);
            };
            out << QStringList{cell(0, true), cell(1, false), cell(2, true), cell(3, true)}.join(
                QLatin1Char('|'));
        }
        return out;
    };
    const QStringList loaded = {QStringLiteral("1|a much longer name|1.5|7"), QStringLiteral("2|b|-|8"),
                                QStringLiteral("3|") + text + QStringLiteral("|2.25|-"),
                                QStringLiteral("5|tab\there back\\slash|-0.001|12"),
                                QStringLiteral("8|-|1000|-")};
    // Refused by the server, and by the writer's checks (these come first where the server's verdict
    // comes with a batch).
    const QStringList refused = {QStringLiteral("4\tbad\t1\t1"),
                                 QStringLiteral("6\tthis name is far too long for it\t1\t1"),
                                 QStringLiteral("7\tc\tabc\t1")};
    for (const QString &transformation : {QStringLiteral("ADD"), QStringLiteral("ADDUPDATE")}) {
        SCOPED_TRACE(transformation.toStdString());
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20) check (name <> 'bad'), "
                                       "amount double precision, qty int"));
        // Add or update finds rows 1 and 2 and inserts the others.
        if (transformation == QLatin1String("ADDUPDATE"))
            for (int id = 1; id <= 2; ++id)
                Db->ExecDirect(
                    QStringLiteral("insert into %1 (id, name) values (%2, 'old')").arg(Table).arg(id));
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        EXPECT_TRUE(Run(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), {}, transformation))
            << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
        EXPECT_EQ(target(), loaded);
        QStringList rejected =
            ReadText(Dir + QStringLiteral("/rejected.tab")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        rejected.sort();
        EXPECT_EQ(rejected, refused);
        EXPECT_EQ(Written, transformation == QLatin1String("ADD")
                               ? QStringLiteral("inserted 5 updated 0 deleted 0 not found 0 rejected 3")
                               : QStringLiteral("inserted 3 updated 2 deleted 0 not found 0 rejected 3"));
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        EXPECT_TRUE(log.contains(QLatin1String("'this name is far too long for it' is too long")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String("'abc' is not a valid floating point value")))
            << log.toStdString();
    }
}

// A batch of wide rows, too large for a table in memory on the server, still runs as a whole.
TEST_P(NativeRunTest, AddOrUpdateOfWideRowsKeepsEachRowsMeaning)
{
    Recreate(Table, QStringLiteral("id int not null primary key, name varchar(2000)"));
    for (int id = 2; id <= 4000; id += 2)
        Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (%2, 'old')").arg(Table).arg(id));
    QString data;
    for (int id = 1; id <= 4000; ++id)
        data += QStringLiteral("%1,w%1\r\n").arg(id);
    EXPECT_TRUE(Run(data, {}, QStringLiteral("ADDUPDATE")))
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted 2000 updated 2000 deleted 0 not found 0 rejected 0"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1 where name like 'w%'").arg(Table)),
              QStringList{"4000"});
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id in (2, 3999) order by id").arg(Table)),
              (QStringList{"w2", "w3999"}));
}

// A PostgreSQL table named without its schema has no fields: the log says once how to name it.
TEST_P(NativeRunTest, APostgresTableWithoutItsSchemaIsExplained)
{
    TargetTable = Kind() == TDbKind::Firebird ? Table.toUpper() : Table;
    Run(QStringLiteral("1,a\r\n2,b\r\n"));
    const QString hint = QStringLiteral("Table %1 has no fields; PostgreSQL tables are named schema.table "
                                        "(public.%1)")
                             .arg(TargetTable);
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/run.log")).count(hint), Kind() == TDbKind::PostgreSQL ? 1 : 0)
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
}

// The counter lines of the run log come after the writer's last verdicts: a refusal in the last
// batch is counted there as it is by the engine.
TEST_P(NativeRunTest, TheLoggedCountersAreTheRunsCounters)
{
    const struct
    {
        const char *What;
        int Rows;
        std::function<bool(int)> Refused;
        QString Totals;
    } cases[] = {
        {"a refused last row", 10, [](int Row) { return Row == 10; }, "read 10 inserted 9 rejected 1"},
        {"2,000 refusals", 3000, [](int Row) { return Row % 3 != 0; },
         "read 3000 inserted 1000 rejected 2000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Recreate(Table,
                 QStringLiteral("id int not null primary key, name varchar(20) check (name <> 'bad')"));
        QFile::remove(Dir + QStringLiteral("/run.log"));
        QString data;
        for (int row = 1; row <= c.Rows; ++row)
            data += QStringLiteral("%1,%2\r\n")
                        .arg(row)
                        .arg(c.Refused(row) ? QStringLiteral("bad") : QStringLiteral("n"));
        EXPECT_TRUE(Run(data)) << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
        EXPECT_EQ(Totals, c.Totals);
        EXPECT_EQ(LoggedTotals(), Totals);
    }
}

FERROLIN_NATIVE_BACKENDS(NativeRunTest);

// The server ends the writer's session in the middle of a load: the run stops reading and fails,
// says so once, and rejects no row read after the loss. A trigger holds row 5,000 (it sleeps, or on
// Firebird waits for a row the test has locked) while the test ends the session that runs the load,
// found by the statement it runs.
class LostTargetRunTest : public NativeRunTest
{
protected:
    void RunAndLoseTheConnection(const QString &Transformation);

    // Ends the session whose running statement names Table, once it shows; on a thread.
    void EndTheLoadingSession(std::atomic<bool> &Ended)
    {
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(Kind(), LogonOf(Server));
        const QString find =
            Kind() == TDbKind::PostgreSQL
                ? QStringLiteral("select pid from pg_stat_activity where pid <> pg_backend_pid() and state = "
                                 "'active' and query like '%%1%' and query not like '%pg_stat_activity%'")
            : Kind() == TDbKind::MySql
                ? QStringLiteral("select id from information_schema.processlist where id <> connection_id() "
                                 "and info like '%%1%' and info not like '%processlist%'")
                : QStringLiteral("select mon$attachment_id from mon$statements where mon$state = 1 and "
                                 "mon$attachment_id <> current_connection and mon$sql_text containing '%1'");
        for (int attempt = 0; attempt < 1200 && !Ended; ++attempt) {
            QString session;
            {
                std::unique_ptr<TDbQuery> q = db->Query(find.arg(Table));
                if (q->Next())
                    session = q->Text(0);
            }
            if (!session.isEmpty()) {
                db->ExecDirect(EndSessionSql(Kind(), session));
                Ended = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

// A run whose connection is lost (the server ends the session while a row is held at id 5000):
// the run fails with one message, and the counters say what the target holds, every row read
// either written or rejected.
void LostTargetRunTest::RunAndLoseTheConnection(const QString &Transformation)
{
    if (Kind() == TDbKind::PostgreSQL) {
        TryExec(QStringLiteral("drop function %1_hold() cascade").arg(Table));
        Db->ExecDirect(
            QStringLiteral("create function %1_hold() returns trigger language plpgsql as $$ begin if "
                           "new.id = 5000 then perform pg_sleep(60); end if; return new; end $$")
                .arg(Table));
        Db->ExecDirect(
            QStringLiteral("create trigger %1_hold before insert on %1 for each row execute function "
                           "%1_hold()")
                .arg(Table));
    } else if (Kind() == TDbKind::MySql) {
        Db->ExecDirect(QStringLiteral("create trigger %1_hold before insert on %1 for each row set @held = "
                                      "if(new.id = 5000, sleep(60), 0)")
                           .arg(Table));
    } else {
        Recreate(Table + QStringLiteral("_h"), QStringLiteral("n int"));
        Db->ExecDirect(QStringLiteral("insert into %1_h (n) values (0)").arg(Table));
        Db->ExecDirect(
            QStringLiteral("create trigger %1_hold for %1 before insert as begin if (new.id = 5000) "
                           "then update %1_h set n = n + 1; end")
                .arg(Table));
        Db->StartTransaction();
        Db->ExecDirect(QStringLiteral("update %1_h set n = n + 1").arg(Table));
    }
    // More rows than two of the loader's batches: the first batch's verdict comes before the end.
    const int rows = 100000;
    QString data;
    for (int row = 1; row <= rows; ++row)
        data += QStringLiteral("%1,n%2\r\n").arg(row).arg(row);
    std::atomic<bool> ended{false};
    std::thread killer([&] { EndTheLoadingSession(ended); });
    const bool ok = Run(data, {}, Transformation);
    ended = true;
    killer.join();
    if (Db->InTransaction())
        Db->Rollback();
    const QString log = ReadText(Dir + QStringLiteral("/run.log"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(Error, QStringLiteral("The connection to the target was lost; the run stops"));
    EXPECT_EQ(log.count(QStringLiteral("The connection to the target was lost")), 1) << log.toStdString();
    EXPECT_LT(log.count(QStringLiteral("\r\nError\t")), 6) << log.toStdString();
    const QStringList totals = Totals.split(QLatin1Char(' '));
    const int read = totals.at(1).toInt();
    const int inserted = totals.at(3).toInt();
    const int rejected = totals.at(5).toInt();
    EXPECT_LT(read, rows);
    EXPECT_EQ(inserted + rejected, read) << Written.toStdString();
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
              QStringList{QString::number(inserted)});
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")).count(QStringLiteral("\r\n")), rejected);
    EXPECT_EQ(LoggedTotals(), Totals);
    if (Kind() == TDbKind::PostgreSQL)
        TryExec(QStringLiteral("drop function %1_hold() cascade").arg(Table));
    if (Kind() == TDbKind::Firebird) {
        TryExec(QStringLiteral("drop table %1").arg(Table));
        TryExec(QStringLiteral("drop table %1_h").arg(Table));
    }
}

TEST_P(LostTargetRunTest, ALostConnectionFailsTheRunAndRejectsNothingReadAfterIt)
{
    RunAndLoseTheConnection(QStringLiteral("ADD"));
}

INSTANTIATE_TEST_SUITE_P(Servers, LostTargetRunTest,
                         testing::Values(ferrolin::test::TTestBackend::PostgreSQL,
                                         ferrolin::test::TTestBackend::MariaDB,
                                         ferrolin::test::TTestBackend::Firebird),
                         ferrolin::test::BackendParamName);

// Firebird: the server refuses the commit of the loader's batch (a trigger on the database's commits
// refuses a transaction that a trigger of the table marked, at row 6): every row of the batch is
// rejected, each said once in the log and counted once, and the run goes on to its end.
using FirebirdCommitRunTest = NativeRunTest;

TEST_P(FirebirdCommitRunTest, ARefusedCommitRejectsEachRowOfTheBatchOnce)
{
    Db->ExecDirect(QStringLiteral("create or alter exception run_commit_refused 'the commit is refused'"));
    Db->ExecDirect(
        QStringLiteral("create or alter trigger %1_mark for %1 before insert as declare variable x "
                       "integer; begin if (new.id = 6) then x = rdb$set_context('USER_TRANSACTION', "
                       "'RUN_REFUSE_COMMIT', '1'); end")
            .arg(Table));
    Db->ExecDirect(
        QStringLiteral("create or alter trigger run_refuse_commit on transaction commit as begin if "
                       "(rdb$get_context('USER_TRANSACTION', 'RUN_REFUSE_COMMIT') = '1') then "
                       "exception run_commit_refused; end"));
    QString data;
    for (int row = 1; row <= 10; ++row)
        data += QStringLiteral("%1,n%1\r\n").arg(row);
    const bool ok = Run(data);
    Db->ExecDirect(QStringLiteral("drop trigger run_refuse_commit"));
    const QString log = ReadText(Dir + QStringLiteral("/run.log"));
    EXPECT_TRUE(ok) << log.toStdString();
    EXPECT_EQ(Totals, QStringLiteral("read 10 inserted 0 rejected 10"));
    EXPECT_EQ(LoggedTotals(), Totals);
    EXPECT_EQ(log.count(QStringLiteral("Record Rejected")), 10) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\r\nError\t")), 10) << log.toStdString();
    EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")).count(QStringLiteral("\r\n")), 10);
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(Servers, FirebirdCommitRunTest,
                         testing::Values(ferrolin::test::TTestBackend::Firebird),
                         ferrolin::test::BackendParamName);

// A SQLite target that fills up (its page limit reached, as a full disk would): the run fails at
// once with the target's one message, not a reject per row, and the counters say what it holds.
using FullTargetRunTest = NativeRunTest;

TEST_P(FullTargetRunTest, AFullTargetFailsTheRunAndCountsWhatItHolds)
{
    const int rows = 40000;
    QString data;
    for (int row = 1; row <= rows; ++row)
        data += QStringLiteral("%1,name of row %1\r\n").arg(row);
    for (const char *transformation : {"ADD", "ADDUPDATE"}) {
        SCOPED_TRACE(transformation);
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20)"));
        // The writer's own connection may grow the file by a few hundred pages only.
        SqlBefore = QStringList{QStringLiteral("pragma max_page_count = 150")};
        const bool ok = Run(data, {}, QString::fromLatin1(transformation));
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(
            Error.startsWith(QStringLiteral("The target takes no more rows (database or disk is full")))
            << Error.toStdString();
        EXPECT_LT(log.count(QStringLiteral("\r\nError\t")), 10) << log.left(3000).toStdString();
        const QStringList totals = Totals.split(QLatin1Char(' '));
        const int read = totals.at(1).toInt();
        const int inserted = totals.at(3).toInt();
        const int rejected = totals.at(5).toInt();
        // A batch that did not fit is not written, whole: every row read is written or rejected.
        EXPECT_LE(read, rows);
        EXPECT_EQ(inserted + rejected, read) << Written.toStdString();
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
                  QStringList{QString::number(inserted)});
        EXPECT_EQ(LoggedTotals(), Totals);
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FullTargetRunTest, testing::Values(ferrolin::test::TTestBackend::SQLite),
                         ferrolin::test::BackendParamName);

} // namespace
} // namespace ferrolin::test
