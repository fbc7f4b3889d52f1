// Whole runs of the import engine into the native database targets (SQLite, PostgreSQL, MariaDB,
// Firebird): a refused row in the middle of a loader batch is rejected with its source values and
// the rest is loaded, each row counted once; a cancelled run keeps what it wrote and is a failure.
// Add or update, update and delete by key (in batches but on SQLite): each row in
// source order, a row that repeats an earlier key sees it, a refused row is rejected alone, and the
// counters say what the target holds.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "support/TestBackends.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"
#include "support/WorkbookFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin::test {
namespace {

class NativeRunTest : public DbEnglishBackendTest
{
protected:
    void SetUpConnected() override
    {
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
                             !SourceKeys.isEmpty()
                                 ? SourceKeys
                                 : QStringList{"Delimited=True", "Delimiter=,", "HeaderLines=1",
                                               "FileEncoding=2", "SourceFile=" + Dir + "/data.csv",
                                               "LineTerminator={CR}+{LF},{LF}",
                                               WriteRejected ? "WriteRejected=True" : "WriteRejected=False",
                                               "Filter=" + Filter},
                             {"Server=" + Server.host, "Port=" + QString::number(Server.port),
                              "Database=" + DbDatabaseText(Kind(), Server), "UserName=" + Server.user,
                              "Password=" + Server.password, "RejectedDelimiter=TAB"});
        package.TargetType = QString::fromLatin1(kinds[int(Kind())]);
        package.SourceType = SourceType;
        package.TargetTable = !TargetTable.isEmpty()          ? TargetTable
                              : Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.") + Table
                              : Kind() == TDbKind::Firebird   ? Table.toUpper()
                                                              : Table;
        package.Transformation = Transformation;
        for (const QString &name : Fields) {
            const QString calculation = Calculations.value(name);
            TTestBlock block(Kind() == TDbKind::Firebird ? name.toUpper() : name,
                             calculation.isEmpty() ? "Mapped To" : "Calculated",
                             calculation.isEmpty() ? name : "", Formats.value(name));
            block.Block.Expression = calculation;
            block.Block.Key = Transformation != QLatin1String("ADD") && name == QLatin1String("id");
            package.Blocks.push_back(block);
        }
        package.Blocks.insert(package.Blocks.end(), ExtraBlocks.begin(), ExtraBlocks.end());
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
    // The source fields, each mapped to the column of its name, or calculated by its calculation
    // here.
    QStringList Fields{QStringLiteral("id"), QStringLiteral("name")};
    QMap<QString, QString> Calculations;
    // The formats of the fields' blocks, by name.
    QMap<QString, QString> Formats;
    // The filter of the rows of data.csv.
    QString Filter;
    bool WriteRejected = true;
    // Field blocks besides those of the source fields.
    std::vector<TTestBlock> ExtraBlocks;
    // The source, when it is not the text file data.csv: its kind and keys.
    QString SourceType = QStringLiteral("TEXT");
    QStringList SourceKeys;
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

// Rows the target refuses (its check) and rows the writer refuses itself (a name too long for its
// column) go to the rejected-records file in the rows' order, also where the target's verdicts come
// batches later, from several connections at once. Without the file the same rows are rejected with
// the same messages.
TEST_P(NativeRunTest, TheRejectedRecordsKeepTheRowsOrder)
{
    QString data;
    std::vector<int> rejected;
    for (int row = 1; row <= 12000; ++row) {
        const bool refused = row % 97 == 0, tooLong = row % 1013 == 0;
        data += QStringLiteral("%1,%2\r\n")
                    .arg(row)
                    .arg(refused   ? QStringLiteral("bad")
                         : tooLong ? QString(30, QLatin1Char('x'))
                                   : QStringLiteral("n%1").arg(row));
        if (refused || tooLong)
            rejected.push_back(row);
    }
    QStringList messages[2];
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "rejected records written" : "no rejected-records file");
        WriteRejected = file;
        Db->ExecDirect(QStringLiteral("delete from %1").arg(Table));
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        QFile::remove(Dir + QStringLiteral("/run.log"));
        qputenv("FERROLIN_LOAD_CONNECTIONS", "3");
        const bool ok = Run(data);
        qunsetenv("FERROLIN_LOAD_CONNECTIONS");
        EXPECT_TRUE(ok) << Error.toStdString();
        EXPECT_EQ(Counters, QStringLiteral("%1 %2").arg(12000 - rejected.size()).arg(rejected.size()));
        std::vector<int> written;
        for (const QString &line :
             ReadText(Dir + QStringLiteral("/rejected.tab")).split(QStringLiteral("\r\n")))
            if (!line.isEmpty())
                written.push_back(line.section(QLatin1Char('\t'), 0, 0).toInt());
        EXPECT_EQ(written, file ? rejected : std::vector<int>());
        for (const QString &line : ReadText(Dir + QStringLiteral("/run.log")).split(QStringLiteral("\r\n")))
            if (line.contains(QLatin1String("Record Rejected")))
                messages[file ? 0 : 1] << line.section(QLatin1Char('\t'), 2);
    }
    EXPECT_EQ(messages[0].size(), qsizetype(rejected.size()));
    EXPECT_EQ(messages[1], messages[0]);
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

// A stop signal that comes before the SQL before runs (the unattended runner's SIGTERM while the
// run still connects) stops the run there: the script is not run, the abort is logged once.
TEST_P(NativeRunTest, AStopBeforeTheSqlBeforeRunsNothingAndIsLoggedOnce)
{
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (1, 'kept')").arg(Table));
    SqlBefore = {QStringLiteral("delete from %1").arg(Table)};
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(Run(QStringLiteral("2,n2\r\n"), [&](tZELImporter &E) { E.StopRequest = &stop; }));
    EXPECT_EQ(Error, QStringLiteral("Execution Aborted"));
    const QString log = ReadText(Dir + QStringLiteral("/run.log"));
    EXPECT_EQ(log.count(QStringLiteral("\tExecution Aborted\r\n")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(SqlBefore.first())) << log.toStdString();
    EXPECT_EQ(Rows(), QStringList{"1 kept"});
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
    if (Kind() != TDbKind::SQLite) {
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
// absent; every row keeps its meaning and the counters say what the target holds, whether a unique
// index is on the key or none is.
TEST_P(NativeRunTest, LargeAddOrUpdateBatchesKeepEachRowsMeaning)
{
    for (const char *key : {"not null primary key", "not null"}) {
        SCOPED_TRACE(key);
        Recreate(Table,
                 QStringLiteral("id int %1, name varchar(20) check (name <> 'bad')").arg(QLatin1String(key)));
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        for (int id = 2; id <= 200; id += 2)
            Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (%2, 'old')").arg(Table).arg(id));
        QString data;
        QMap<int, QString> expected;
        for (int id = 2; id <= 200; id += 2)
            expected[id] = QStringLiteral("old");
        int rejected = 0;
        int inserted = 0;
        // Batches of 5000 rows: the first has a refused row; in the second keys 5001 to 6000 come
        // twice and key 7 five times; in the last key 11 comes ten times, and its last but one row
        // is refused.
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
        EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")),
                  QStringLiteral("3001\tbad\r\n10999\tbad\r\n"));
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
                  QStringList{QString::number(expected.size())});
    }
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

// Over a unique index, texts that differ can still be one key: character(n) ignores trailing
// spaces. A batch with such a pair runs row by row, so the second row updates the first.
TEST_P(NativeRunTest, KeyTextsThatDifferButCompareEqualStayOneKey)
{
    if (Kind() != TDbKind::PostgreSQL)
        GTEST_SKIP() << "character(n) comparing without trailing spaces is PostgreSQL's";
    Recreate(Table, QStringLiteral("id character(4) primary key, name varchar(20)"));
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values ('b', 'old')").arg(Table));
    EXPECT_TRUE(
        Run(QStringLiteral("a,n1\r\nb,n2\r\na  ,n3\r\nb ,n4\r\nc,n5\r\n"), {}, QStringLiteral("ADDUPDATE")))
        << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
    EXPECT_EQ(Written, QStringLiteral("inserted 2 updated 3 deleted 0 not found 0 rejected 0"));
    QStringList rows = Column(QStringLiteral("select rtrim(id) || ' ' || name from %1").arg(Table));
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"a n3", "b n4", "c n5"}));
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
    // The values come from the source fields, or from calculations (which take the rows' path of a
    // filter) that give the same texts.
    const QMap<QString, QString> calculations = {
        {"name", "[name]"}, {"amount", "Copy([amount], 1, 20)"}, {"qty", "'' + [qty]"}};
    QMap<QString, QStringList> mappedRefusals;
    for (const auto &[transformation, calculated] : {std::pair{QStringLiteral("ADD"), false},
                                                     {QStringLiteral("ADDUPDATE"), false},
                                                     {QStringLiteral("ADD"), true},
                                                     {QStringLiteral("ADDUPDATE"), true}}) {
        SCOPED_TRACE(transformation.toStdString() + (calculated ? " calculated" : " mapped"));
        Calculations = calculated ? calculations : QMap<QString, QString>();
        Filter = calculated ? QStringLiteral("Pos('skip', [name]) = 0") : QString();
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20) check (name <> 'bad'), "
                                       "amount double precision, qty int"));
        // Add or update finds rows 1 and 2 and inserts the others.
        if (transformation == QLatin1String("ADDUPDATE"))
            for (int id = 1; id <= 2; ++id)
                Db->ExecDirect(
                    QStringLiteral("insert into %1 (id, name) values (%2, 'old')").arg(Table).arg(id));
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        QFile::remove(Dir + QStringLiteral("/run.log"));
        // The filter leaves out a last row.
        EXPECT_TRUE(Run(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                            (calculated ? QStringLiteral("9,skip,1,1\r\n") : QString()),
                        {}, transformation))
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
        // The calculated values are refused at the same rows, by the writer's checks in the same
        // words (the server's name constraints it made anew).
        QStringList refusals;
        for (const QString &line : log.split(QStringLiteral("\r\n"))) {
            const qsizetype at = line.indexOf(QLatin1String("Record/Line:"));
            if (at >= 0)
                refusals << (line.contains(QLatin1String(" Field: "))
                                 ? line.mid(at)
                                 : line.mid(at).section(QLatin1Char(' '), 0, 2));
        }
        if (!calculated)
            mappedRefusals[transformation] = refusals;
        else
            EXPECT_EQ(refusals, mappedRefusals[transformation]);
    }
}

// Dates read with their fields' formats, on the plain rows' path and on a filter's, load as those
// the fields' calculations give (which every field's format reads as it stands): the same values in
// the target, the same rows refused with the same messages, on dates out of the calendar, two-digit
// years, blanks, literals that differ from the mask's and a text column with a date format.
TEST_P(NativeRunTest, FormattedDatesLoadAsTheirCalculationsLoadThem)
{
    Fields = QStringList{"id", "d1", "ts1", "d2", "code"};
    Formats = {{"d1", "YYYY-MM-DD"}, {"ts1", "DD/MM/YYYY HH:NN:SS"}, {"d2", "DD/MM/YY"}, {"code", "YYMMDD"}};
    const QString columns =
        QStringLiteral("id int not null primary key, d1 date, ts1 %1, d2 date, code varchar(10)")
            .arg(Kind() == TDbKind::MySql ? "datetime" : "timestamp");
    const QStringList rows = {QStringLiteral("1,2023-02-28,05/03/2024 10:20:30,01/02/50,240305"),
                              QStringLiteral("2,2023-02-29,05/03/2024 10:20:30,01/02/49,240305"),
                              QStringLiteral("3,2024-02-29,29/02/2024 23:59:59,29/02/24,000229"),
                              QStringLiteral("4, 2023-01-05,31/04/2024 00:00:00,,240305"),
                              QStringLiteral("5,2023x01y05 and more,01/01/2024 00:00:00,31/12/99,991231"),
                              QStringLiteral("6,2023-1-05,01/01/2024 00:00:00,,240305"),
                              QStringLiteral("7,,,,"),
                              QStringLiteral("8,0000-01-01,01/01/2024 00:00:00,,240305"),
                              QStringLiteral("9,2023-12-31,01/01/2024 24:00:00,,240305"),
                              QStringLiteral("10,\u00a02023-01-05,\t01/01/2024 01:02:03,1/2/50,240305"),
                              QStringLiteral("11,2023-12-31,01/01/2024 10:20:30,01/02/50,99123x"),
                              QStringLiteral("12,2023-06-15,15/06/2023 12:00:00,15/06/23,23061512345"),
                              QStringLiteral("13,1900-02-29,01/01/1900 00:00:00,01/01/00,000101"),
                              QStringLiteral("14,2000-02-29,31/12/9999 23:59:59,29/02/00,000230")};
    const QStringList keys = {"Delimited=True",
                              "Delimiter=,",
                              "HeaderLines=1",
                              "FileEncoding=2",
                              "SourceFile=" + Dir + "/data.csv",
                              "LineTerminator={CR}+{LF},{LF}",
                              "WriteRejected=True"};
    // The target's rows, the rejected records and the messages of a run with or without a filter.
    const auto load = [&](const QString &RowFilter, const QMap<QString, QString> &Copies) {
        Recreate(Table, columns);
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        QFile::remove(Dir + QStringLiteral("/run.log"));
        Filter = RowFilter;
        Calculations = Copies;
        EXPECT_TRUE(Run(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
            << ReadText(Dir + QStringLiteral("/run.log")).toStdString();
        QStringList target;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id, d1, ts1, d2, code from %1 order by id").arg(Table));
        while (q->Next()) {
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << (q->IsNull(c) ? QStringLiteral("-") : q->Text(c));
            target << row.join(QLatin1Char('|'));
        }
        QStringList messages;
        for (const QString &line : ReadText(Dir + QStringLiteral("/run.log")).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("Record/Line:")))
                messages << line.mid(line.indexOf(QLatin1String("Record/Line:"))).trimmed();
        }
        QStringList rejected =
            ReadText(Dir + QStringLiteral("/rejected.tab")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        rejected.sort();
        return std::tuple{target, rejected, messages};
    };
    const auto [target, rejected, messages] =
        load(QString(), {{"d1", "[d1]"}, {"ts1", "[ts1]"}, {"d2", "[d2]"}, {"code", "[code]"}});
    for (const QString &filter : {QString(), QStringLiteral("[id] <> 'none'")}) {
        SCOPED_TRACE(filter.toStdString());
        const auto [mappedTarget, mappedRejected, mappedMessages] = load(filter, {});
        EXPECT_EQ(mappedTarget, target);
        EXPECT_EQ(mappedRejected, rejected);
        EXPECT_EQ(mappedMessages, messages);
    }
    QStringList rejectedIds;
    for (const QString &line : rejected)
        rejectedIds << line.section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(rejectedIds, (QStringList{"10", "12", "13", "14", "2", "4", "6", "8", "9"}));
    EXPECT_EQ(target.size(), 5);
    EXPECT_TRUE(
        messages.join(QLatin1Char('\n')).contains(QLatin1String("Can't apply format YYYY-MM-DD for  field")))
        << messages.join(QLatin1Char('\n')).toStdString();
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

// A target named as its database reads the name in a statement is found in the catalogue as that
// same table, so every value reaches its column. A target whose fields cannot be read, or a mapping
// that gives a value to a field the table does not have, ends the run before any row is written.
TEST_P(NativeRunTest, TheTargetIsTheTableItsDatabaseFindsByThatName)
{
    const QString mixed = Table + QStringLiteral("_Mixed");
    const QString quoted = Kind() == TDbKind::MySql ? QLatin1Char('`') + mixed + QLatin1Char('`')
                                                    : QLatin1Char('"') + mixed + QLatin1Char('"');
    TryExec(QStringLiteral("drop table ") + quoted);
    Db->ExecDirect(
        QStringLiteral("create table %1 (id int not null primary key, name varchar(20))").arg(quoted));
    // Firebird has no schemas.
    const QString schema = Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.")
                           : Kind() == TDbKind::MySql    ? Server.database + QLatin1Char('.')
                           : Kind() == TDbKind::SQLite   ? QStringLiteral("main.")
                                                         : QString();
    const QString missing = QStringLiteral("no_such_") + Table;
    const struct
    {
        const char *What;
        QString Target;
        std::vector<TTestBlock> Extra;
        QString Error;
    } cases[] = {
        {"a bare name", Table, {}, {}},
        {"a name with its schema", schema + Table, {}, {}},
        {"a quoted mixed-case name", quoted, {}, {}},
        {"a quoted mixed-case name with its schema", schema + quoted, {}, {}},
        {"a table that does not exist",
         missing,
         {},
         "Cannot get list of fields for table " + missing + " Error: "},
        {"a block of a field the table lacks, not mapped", Table, {TTestBlock("gone", "Not Mapped")}, {}},
        {"a mapping to a field the table lacks",
         Table,
         {TTestBlock("gone", "Not Mapped"), TTestBlock("extra", "Mapped To", "name")},
         "The mapping gives values to fields the table " + Table + " does not have: extra"},
    };
    for (const auto &c : cases) {
        if (schema.isEmpty() && QByteArray(c.What).contains("schema"))
            continue;
        SCOPED_TRACE(std::string(c.What) + ": " + c.Target.toStdString());
        Db->ExecDirect(QStringLiteral("delete from ") + Table);
        Db->ExecDirect(QStringLiteral("delete from ") + quoted);
        QFile::remove(Dir + QStringLiteral("/run.log"));
        TargetTable = c.Target;
        ExtraBlocks = c.Extra;
        const bool ok = Run(QStringLiteral("1,a\r\n2,b\r\n"));
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        const QString written = c.Target.contains(mixed) ? quoted : Table;
        const QStringList rows = Column(QStringLiteral("select name from %1 order by id").arg(written));
        if (c.Error.isEmpty()) {
            EXPECT_TRUE(ok) << log.toStdString();
            EXPECT_EQ(rows, (QStringList{"a", "b"}));
            EXPECT_EQ(Written, QStringLiteral("inserted 2 updated 0 deleted 0 not found 0 rejected 0"));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(Error.startsWith(c.Error)) << Error.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("\nError\t")) &&
                        log.contains(QRegularExpression(QStringLiteral("\nError\t[^\t]*\t") +
                                                        QRegularExpression::escape(c.Error))))
                << log.toStdString();
            EXPECT_TRUE(rows.isEmpty()) << rows.join(',').toStdString();
            EXPECT_EQ(Totals, QStringLiteral("read 0 inserted 0 rejected 0"));
        }
    }
    TryExec(QStringLiteral("drop table ") + quoted);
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

// The rate and time of a run are taken once, when it has ended: the run log and the host's last view
// of the run (the progress window's) show the same figures, also when the SQL after takes a while.
TEST_P(NativeRunTest, TheLogAndTheHostShowOneRateAndTime)
{
    if (Kind() == TDbKind::PostgreSQL)
        SqlAfter = {QStringLiteral("select pg_sleep(0.3)")};
    else if (Kind() == TDbKind::MySql)
        SqlAfter = {QStringLiteral("do sleep(0.3)")};
    QString data;
    for (int row = 1; row <= 5000; ++row)
        data += QStringLiteral("%1,n%1\r\n").arg(row);
    TStatusInfo final;
    ASSERT_TRUE(Run(data, [&](tZELImporter &E) {
        E.onWriteToLog = [&E, &final](const TLogMessage &M) {
            if (M.MessageText == QLatin1String("Import is finished"))
                final = E.FinalStatus();
        };
    }));
    const QString log = ReadText(Dir + QStringLiteral("/run.log"));
    const auto logged = [&](const QString &Label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1Char('\t') + QRegularExpression::escape(Label) +
                               QStringLiteral("([^\r]*)\r"))
                .match(log);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
    };
    EXPECT_EQ(logged(QStringLiteral("Records/Lines/Messages per second: ")), final.RecSec)
        << log.toStdString();
    EXPECT_EQ(logged(QStringLiteral("Time Taken: ")), final.Time) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Records/Lines/Messages per second: ")), 1);
}

// A source that cannot be read is found before the SQL before runs, which would have emptied the
// target: the run fails with the reason in its log and the target keeps its rows.
TEST_P(NativeRunTest, ASourceThatCannotBeReadLeavesTheTargetUntouched)
{
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (1, 'kept')").arg(Table));
    const QString book = Dir + QStringLiteral("/people.xlsx");
    {
        TTestWorkbook workbook(book);
        lxw_worksheet *sheet = workbook.AddSheet("People");
        worksheet_write_string(sheet, 0, 0, "id", nullptr);
        worksheet_write_string(sheet, 0, 1, "name", nullptr);
        worksheet_write_string(sheet, 1, 0, "2", nullptr);
        worksheet_write_string(sheet, 1, 1, "Ada", nullptr);
    }
    // A port that was free a moment ago and on which nothing listens refuses the connection.
    QString refusedPort;
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound = ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                           ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        ::close(socket);
        ASSERT_TRUE(bound);
        refusedPort = QString::number(ntohs(address.sin_port));
    }
    const QStringList sheet = {"HeaderLines=1", "SourceFile=" + book, "SourceIsTable=True"};
    const struct
    {
        const char *What;
        const char *Type;
        QStringList Keys;
        QString Reason;
    } cases[] = {
        {"a missing text file",
         "TEXT",
         {"Delimited=True", "Delimiter=,", "SourceFile=" + Dir + "/missing.csv"},
         "Could not find any File(s) to read"},
        {"a files mask that finds nothing",
         "TEXT",
         {"Delimited=True", "SourceFile=" + Dir + "/data.csv", "FileUseMask=True", "FileMask=none*.csv"},
         "Could not find any File(s) to read"},
        {"a source connection refused",
         "POSTGRESQL",
         {"OdbcDsnName=127.0.0.1", "Port=" + refusedPort, "Database=none", "UserName=none",
          "SourceIsTable=True", "SourceTables=orders"},
         "Could not connect: "},
        {"a missing sheet", "EXCEL", sheet + QStringList{"SourceTables=Peple"},
         "The workbook \"" + book + "\" has no sheet \"Peple\""},
        {"a sheets mask that matches none", "EXCEL",
         sheet + QStringList{"OdbcUseMask=True", "OdbcMask=Orders*"}, "Could not find any sheets to read"},
    };
    SqlBefore = {QStringLiteral("delete from %1").arg(Table)};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(Dir + QStringLiteral("/run.log"));
        SourceType = QString::fromLatin1(c.Type);
        SourceKeys = c.Keys;
        EXPECT_FALSE(Run(QString()));
        EXPECT_TRUE(Error.startsWith(c.Reason)) << Error.toStdString();
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("(^|\n)Error\t[^\t]*\t") +
                                                    QRegularExpression::escape(c.Reason))))
            << log.toStdString();
        // Neither run nor shown as run.
        EXPECT_FALSE(log.contains(SqlBefore.first())) << log.toStdString();
        EXPECT_EQ(Rows(), QStringList{"1 kept"});
    }
}

// The run log and the rejected-records file on a file system that fills up in the middle of a run
// (a small tmpfs, mounted when the tests run as root, else skipped): the run fails, says which file,
// and its counters say what the table holds, every row read counted once.
TEST_P(NativeRunTest, AFullDiskOfTheLogOrRejectedFileLeavesTheCountersTrue)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a small file system is mounted only when the tests run as root";
    const QString mount = Dir + QStringLiteral("/full");
    QDir().mkpath(mount);
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount}) != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const auto unmount = qScopeGuard([&] {
        if (QProcess::execute(QStringLiteral("umount"), {mount}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount});
        QDir().rmdir(mount);
    });
    // Two rows in three are refused, each with a long name, so that the log and the rejected rows
    // outgrow the small file system after a few hundred refusals.
    const int rows = 3000;
    const QString padding = QString(150, QLatin1Char('x'));
    QString data;
    for (int row = 1; row <= rows; ++row)
        data += QStringLiteral("%1,%2%3\r\n").arg(row).arg(row % 3 ? "bad" : "n").arg(padding);
    const struct
    {
        const char *What;
        bool LogOnFullDisk;
        bool RejectedOnFullDisk;
        const char *Error;
    } cases[] = {
        {"the run log", true, false, "The run log "},
        {"the rejected-records file", false, true, "rejected records"},
        {"both", true, true, "could not be written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(200) check (name not like "
                                       "'bad%')"));
        for (const QString &name : QDir(mount).entryList(QDir::Files))
            QFile::remove(mount + QLatin1Char('/') + name);
        const bool ok = Run(data, [&](tZELImporter &E) {
            if (c.LogOnFullDisk)
                E.SetLogFile(mount + QStringLiteral("/run.log"));
            if (c.RejectedOnFullDisk)
                E.RejectedFile = mount + QStringLiteral("/rejected.tab");
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(Error.contains(QLatin1String(c.Error))) << Error.toStdString();
        const QStringList totals = Totals.split(QLatin1Char(' '));
        const int read = totals.at(1).toInt();
        const int inserted = totals.at(3).toInt();
        const int rejected = totals.at(5).toInt();
        EXPECT_EQ(inserted + rejected, read) << Written.toStdString();
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
                  QStringList{QString::number(inserted)})
            << Written.toStdString();
    }
}

FERROLIN_NATIVE_BACKENDS(NativeRunTest);

// The server ends the writer's session in the middle of a load, at a known row: the run stops
// reading and fails, says so once, gives every row read one verdict, and its counters say what the
// target holds, for a plain add and each keyed transformation. A trigger of the target at row
// LostRow() ends its own session (PostgreSQL, MariaDB); Firebird ignores an attachment deleting
// itself, so there the trigger names its attachment in a table of its own and waits on a row the
// test holds, while the test's second attachment ends it.
class LostTargetRunTest : public NativeRunTest
{
protected:
    // The loss mid-load is found while rows are still being read: a batch is settled once the next
    // one is full (MariaDB loads a plain add in batches of 30,000 rows).
    int Rows = 100000;
    // The row whose statement ends the session (0: mid-load), an even one, which the keyed loads find.
    int Lost = 0;
    // Mid-load, past the first commit: of a plain add (30,000 rows on MariaDB), of a batch of keyed
    // rows, of Firebird's group of 10,000 statements.
    int LostRow() const { return Lost > 0 ? Lost : Kind() == TDbKind::Firebird ? 12000 : 32000; }

    // The rows with an even id, named "old": what add or update, update and delete find.
    void FillEvenRows()
    {
        if (Kind() == TDbKind::PostgreSQL) {
            Db->ExecDirect(QStringLiteral("insert into %1 select i, 'old' from generate_series(2, %2, 2) i")
                               .arg(Table)
                               .arg(Rows));
        } else if (Kind() == TDbKind::MySql) {
            Db->ExecDirect(QStringLiteral("set max_recursive_iterations = %1").arg(Rows));
            Db->ExecDirect(
                QStringLiteral("insert into %1 with recursive s(i) as (select 2 union all select i + 2 "
                               "from s where i < %2) select i, 'old' from s")
                    .arg(Table)
                    .arg(Rows));
        } else {
            Db->ExecDirect(
                QStringLiteral("execute block as declare i int = 2; begin while (i <= %2) do begin "
                               "insert into %1 values (:i, 'old'); i = i + 2; end end")
                    .arg(Table)
                    .arg(Rows));
        }
    }

    void EndTheSessionAtTheLostRow()
    {
        const QString table = Table;
        const int k = LostRow();
        if (Kind() == TDbKind::PostgreSQL) {
            Db->ExecDirect(
                QStringLiteral(
                    "create function %1_end() returns trigger language plpgsql as $$ begin if tg_op = "
                    "'DELETE' then if old.id = %2 then perform pg_terminate_backend(pg_backend_pid()); "
                    "end if; return old; end if; if new.id = %2 then perform "
                    "pg_terminate_backend(pg_backend_pid()); end if; return new; end $$")
                    .arg(table)
                    .arg(k));
            Db->ExecDirect(
                QStringLiteral("create trigger %1_end before insert or update or delete on %1 for each "
                               "row execute function %1_end()")
                    .arg(table));
        } else if (Kind() == TDbKind::MySql) {
            for (const char *event : {"insert", "update", "delete"})
                Db->ExecDirect(
                    QStringLiteral("create trigger %1_end_%2 before %2 on %1 for each row if %3.id = %4 "
                                   "then kill connection_id(); end if")
                        .arg(table, QLatin1String(event),
                             QLatin1String(qstrcmp(event, "delete") == 0 ? "old" : "new"))
                        .arg(k));
        } else {
            Recreate(table + QStringLiteral("_h"), QStringLiteral("n int"));
            Recreate(table + QStringLiteral("_a"), QStringLiteral("a bigint"));
            Db->ExecDirect(QStringLiteral("insert into %1_h (n) values (0)").arg(table));
            Db->ExecDirect(
                QStringLiteral("create trigger %1_end for %1 before insert or update or delete as begin "
                               "if ((deleting and old.id = %2) or (not deleting and new.id = %2)) then "
                               "begin in autonomous transaction do insert into %1_a (a) values "
                               "(current_connection); update %1_h set n = n + 1; end end")
                    .arg(table)
                    .arg(k));
            Db->StartTransaction();
            Db->ExecDirect(QStringLiteral("update %1_h set n = n + 1").arg(table));
        }
    }

    // Firebird: ends the attachment the trigger named, once it did; on a thread.
    void EndTheNamedAttachment(std::atomic<bool> &Done)
    {
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(Kind(), LogonOf(Server));
        while (!Done) {
            QString attachment;
            {
                std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select a from %1_a").arg(Table));
                if (q->Next())
                    attachment = q->Text(0);
            }
            if (!attachment.isEmpty()) {
                db->ExecDirect(EndSessionSql(Kind(), attachment));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // What a run that lost its target (Ok its result) came to, the table holding Before rows before
    // it: one message, every row read given one verdict, the counters what the target holds and
    // the rejected rows in the rejected file. Read: the rows read; Kept: the rows written or found.
    void ExpectLostRun(bool Ok, int Before, int &Read, int &Kept)
    {
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        EXPECT_FALSE(Ok);
        EXPECT_EQ(Error, QStringLiteral("The connection to the target was lost; the run stops"));
        EXPECT_EQ(log.count(QStringLiteral("The connection to the target was lost")), 1) << log.toStdString();
        EXPECT_LT(log.count(QStringLiteral("\r\nError\t")), 6) << log.toStdString();
        // Written: "inserted I updated U deleted D not found N rejected R".
        const QStringList w = Written.split(QLatin1Char(' '));
        const int inserted = w.at(1).toInt(), updated = w.at(3).toInt(), deleted = w.at(5).toInt();
        const int notFound = w.at(8).toInt(), rejected = w.at(10).toInt();
        Read = Totals.split(QLatin1Char(' ')).at(1).toInt();
        Kept = inserted + updated + deleted + notFound;
        EXPECT_LE(Read, Rows);
        EXPECT_GT(rejected, 0);
        EXPECT_EQ(Kept + rejected, Read) << Written.toStdString();
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
                  QStringList{QString::number(Before + inserted - deleted)})
            << Written.toStdString();
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1 where name <> 'old'").arg(Table)),
                  QStringList{QString::number(inserted + updated)})
            << Written.toStdString();
        EXPECT_EQ(ReadText(Dir + QStringLiteral("/rejected.tab")).count(QStringLiteral("\r\n")), rejected);
        EXPECT_EQ(LoggedTotals(), Totals);
    }

    void TearDown() override
    {
        if (Db && Db->InTransaction())
            Db->Rollback();
        if (Db && Kind() == TDbKind::PostgreSQL)
            TryExec(QStringLiteral("drop function %1_end() cascade").arg(Table));
        if (Db && Kind() == TDbKind::Firebird) {
            TryExec(QStringLiteral("drop table %1").arg(Table));
            TryExec(QStringLiteral("drop table %1_h").arg(Table));
            TryExec(QStringLiteral("drop table %1_a").arg(Table));
        }
        NativeRunTest::TearDown();
    }
};

// The loss in the first batch, mid-load and at the last row, whose batch goes at the end.
TEST_P(LostTargetRunTest, ALostConnectionGivesEveryRowReadOneVerdictAndCountsWhatTheTargetHolds)
{
    const struct
    {
        const char *Where;
        int Rows;
        int Lost;
    } positions[] = {{"first batch", 100000, 2}, {"mid-load", 100000, 0}, {"last row", 40000, 40000}};
    for (const auto &position : positions) {
        for (const char *transformation : {"ADD", "ADDUPDATE", "UPDATE", "DELETE"}) {
            SCOPED_TRACE(testing::Message() << transformation << ", " << position.Where);
            Rows = position.Rows;
            Lost = position.Lost;
            QString data;
            for (int row = 1; row <= Rows; ++row)
                data += QStringLiteral("%1,n%1\r\n").arg(row);
            const bool keyed = qstrcmp(transformation, "ADD") != 0;
            if (Db->InTransaction())
                Db->Rollback();
            if (Kind() == TDbKind::PostgreSQL)
                TryExec(QStringLiteral("drop function %1_end() cascade").arg(Table));
            Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20)"));
            const int before = keyed ? Rows / 2 : 0;
            if (keyed)
                FillEvenRows();
            EndTheSessionAtTheLostRow();
            QFile::remove(Dir + QStringLiteral("/run.log"));
            QFile::remove(Dir + QStringLiteral("/rejected.tab"));
            std::atomic<bool> done{false};
            std::thread ender;
            if (Kind() == TDbKind::Firebird)
                ender = std::thread([&] { EndTheNamedAttachment(done); });
            const bool ok = Run(data, {}, QString::fromLatin1(transformation));
            done = true;
            if (ender.joinable())
                ender.join();
            if (Db->InTransaction())
                Db->Rollback();
            int read = 0, kept = 0;
            ExpectLostRun(ok, before, read, kept);
            EXPECT_GE(read, LostRow());
            if (LostRow() < Rows) {
                EXPECT_LT(read, Rows);
            }
            // Nothing from the row whose statement the session ended on is written.
            EXPECT_LT(kept, LostRow()) << Written.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, LostTargetRunTest,
                         testing::Values(ferrolin::test::TTestBackend::PostgreSQL,
                                         ferrolin::test::TTestBackend::MariaDB,
                                         ferrolin::test::TTestBackend::Firebird),
                         ferrolin::test::BackendParamName);

// A load on three connections at once whose connection beside the writer's own is ended by the
// server mid-load: the run stops as when its own is lost, with one message, every row read given one
// verdict and the counters what the target holds. A row of every thousand is held by a session of
// the test (inserted, or updated where the rows exist) so that every batch waits on it, each on a
// connection of its own; the test ends one that is not the writer's (its session noted by the SQL
// before), then lets the rows go.
class LostLaneRunTest : public LostTargetRunTest
{
protected:
    void SetUpConnected() override
    {
        LostTargetRunTest::SetUpConnected();
        Owners = Table + QStringLiteral("_o");
        Recreate(Owners, QStringLiteral("s bigint"));
        SqlBefore = {
            Kind() == TDbKind::Firebird
                ? QStringLiteral("insert into %1 select current_connection from rdb$database").arg(Owners)
                : QStringLiteral("insert into %1 %2").arg(Owners, OwnSessionSql(Kind()))};
        qputenv("FERROLIN_LOAD_CONNECTIONS", "3");
    }

    void TearDown() override
    {
        qunsetenv("FERROLIN_LOAD_CONNECTIONS");
        if (Db)
            TryExec(QStringLiteral("drop table %1").arg(Owners));
        LostTargetRunTest::TearDown();
    }

    // The transformations that run on several connections on this kind.
    std::vector<const char *> OnLanes() const
    {
        if (Kind() == TDbKind::MySql)
            return {"ADD"};
        if (Kind() == TDbKind::Firebird)
            return {"ADDUPDATE", "UPDATE", "DELETE"};
        return {"ADD", "ADDUPDATE", "UPDATE", "DELETE"};
    }

    // On a thread: holds the rows (Keyed: the existing ones), ends a waiting session that is not the
    // writer's, and lets the rows go; Ended says whether it found one.
    void EndALane(bool Keyed, std::atomic<bool> &Ended)
    {
        std::unique_ptr<TDbConnection> holder = TDbConnection::Open(Kind(), LogonOf(Server));
        std::unique_ptr<TDbConnection> watcher = TDbConnection::Open(Kind(), LogonOf(Server));
        QStringList keys;
        for (int key = 10; key < Rows; key += 1000)
            keys << QString::number(key);
        holder->StartTransaction();
        if (Keyed) {
            holder->ExecDirect(QStringLiteral("update %1 set name = 'held' where id in (%2)")
                                   .arg(Table, keys.join(QLatin1Char(','))));
        } else {
            for (const QString &key : keys)
                holder->ExecDirect(QStringLiteral("insert into %1 values (%2, 'held')").arg(Table, key));
        }
        const QString table = Kind() == TDbKind::Firebird ? Table.toUpper() : Table;
        QDeadlineTimer deadline(60000);
        while (!Ended && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QStringList waiting;
            {
                std::unique_ptr<TDbQuery> q = watcher->Query(WaitingSessionsSql(Kind(), table));
                while (q->Next())
                    waiting << q->Text(0);
            }
            if (waiting.size() < 2)
                continue;
            std::unique_ptr<TDbQuery> q = watcher->Query(QStringLiteral("select s from %1").arg(Owners));
            const QString owner = q->Next() ? q->Text(0) : QString();
            q.reset();
            waiting.removeAll(owner);
            watcher->ExecDirect(EndSessionSql(Kind(), waiting.first()));
            Ended = true;
        }
        holder->Rollback();
    }

    QString Owners;
};

TEST_P(LostLaneRunTest, ALostLaneStopsTheRunAsALostConnectionDoes)
{
    QString data;
    for (int row = 1; row <= Rows; ++row)
        data += QStringLiteral("%1,n%1\r\n").arg(row);
    for (const char *transformation : OnLanes()) {
        SCOPED_TRACE(transformation);
        const bool keyed = qstrcmp(transformation, "ADD") != 0;
        Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20)"));
        Db->ExecDirect(QStringLiteral("delete from %1").arg(Owners));
        const int before = keyed ? Rows / 2 : 0;
        if (keyed)
            FillEvenRows();
        QFile::remove(Dir + QStringLiteral("/run.log"));
        QFile::remove(Dir + QStringLiteral("/rejected.tab"));
        std::atomic<bool> ended{false};
        std::thread ender([&] { EndALane(keyed, ended); });
        const bool ok = Run(data, {}, QString::fromLatin1(transformation));
        ended = true;
        ender.join();
        int read = 0, kept = 0;
        ExpectLostRun(ok, before, read, kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, LostLaneRunTest,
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

// A SQLite target that fills up (its page limit reached, as a full disk would), in its first batch,
// mid-load or in its last batch (room for all the load needs but its last page): the run fails at
// once with the target's one message, not a reject per row, and the counters say what it holds. A
// delete takes no room, and deletes on in a full database.
using FullTargetRunTest = NativeRunTest;

TEST_P(FullTargetRunTest, AFullTargetFailsTheRunAndCountsWhatItHolds)
{
    const int rows = 40000;
    QString data;
    for (int row = 1; row <= rows; ++row)
        data += QStringLiteral("%1,name of row %1\r\n").arg(row);
    // Room: the pages the writer may add (-1: one fewer than the whole load takes).
    for (const int room : {1, 40, -1}) {
        for (const char *transformation : {"ADD", "ADDUPDATE", "UPDATE"}) {
            SCOPED_TRACE(testing::Message() << transformation << ", room for " << room << " pages");
            const bool keyed = qstrcmp(transformation, "ADD") != 0;
            const auto fill = [&] {
                Recreate(Table, QStringLiteral("id int not null primary key, name varchar(20)"));
                if (keyed)
                    Db->ExecDirect(QStringLiteral("insert into %1 with recursive s(i) as (select 2 union all "
                                                  "select i + 2 from s where i < %2) select i, 'old' from s")
                                       .arg(Table)
                                       .arg(rows));
                // No free page: every page the writer takes grows the file.
                Db->ExecDirect(QStringLiteral("vacuum"));
                return Column(QStringLiteral("pragma page_count")).value(0).toInt();
            };
            int limit = fill() + room;
            if (room < 0) {
                SqlBefore.clear();
                EXPECT_TRUE(Run(data, {}, QString::fromLatin1(transformation))) << Error.toStdString();
                limit = Column(QStringLiteral("pragma page_count")).value(0).toInt() - 1;
                fill();
            }
            const int before = keyed ? rows / 2 : 0;
            QFile::remove(Dir + QStringLiteral("/run.log"));
            SqlBefore = QStringList{QStringLiteral("pragma max_page_count = %1").arg(limit)};
            const bool ok = Run(data, {}, QString::fromLatin1(transformation));
            const QString log = ReadText(Dir + QStringLiteral("/run.log"));
            EXPECT_FALSE(ok);
            EXPECT_TRUE(
                Error.startsWith(QStringLiteral("The target takes no more rows (database or disk is full")))
                << Error.toStdString();
            EXPECT_LT(log.count(QStringLiteral("\r\nError\t")), 10) << log.left(3000).toStdString();
            const QStringList w = Written.split(QLatin1Char(' '));
            const int inserted = w.at(1).toInt(), updated = w.at(3).toInt(), notFound = w.at(8).toInt();
            const int rejected = w.at(10).toInt();
            const int read = Totals.split(QLatin1Char(' ')).at(1).toInt();
            // A batch that did not fit is not written, whole: every row read is written or rejected.
            EXPECT_LE(read, rows);
            EXPECT_GT(rejected, 0);
            EXPECT_EQ(inserted + updated + notFound + rejected, read) << Written.toStdString();
            // The last page is taken by the last rows: the run read to near the end.
            if (room < 0) {
                EXPECT_GT(read, rows * 9 / 10);
            }
            EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)),
                      QStringList{QString::number(before + inserted)});
            EXPECT_EQ(Column(QStringLiteral("select count(*) from %1 where name <> 'old'").arg(Table)),
                      QStringList{QString::number(inserted + updated)});
            EXPECT_EQ(LoggedTotals(), Totals);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FullTargetRunTest, testing::Values(ferrolin::test::TTestBackend::SQLite),
                         ferrolin::test::BackendParamName);

// A Firebird database on a file system that fills up (a small tmpfs in the server's data folder,
// mounted when the tests run as root, else skipped): the server's storage error fails the run at
// once with one message instead of a reject per row, and the counters say what the table holds.
class FirebirdFullDiskRunTest : public NativeRunTest
{
protected:
    void SetUpConnected() override
    {
        NativeRunTest::SetUpConnected();
        if (geteuid() != 0)
            GTEST_SKIP() << "a small file system for the database is mounted only when the tests run as root";
        const passwd *server = getpwnam("firebird");
        if (!server)
            GTEST_SKIP() << "the Firebird server's user is missing";
        Mount = QFileInfo(Server.database).absolutePath() + QLatin1Char('/') + Table;
        QDir().mkpath(Mount);
        const QString options =
            QStringLiteral("size=3m,mode=0700,uid=%1,gid=%2").arg(server->pw_uid).arg(server->pw_gid);
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", Mount}) != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        Mounted = true;
        Server.database = Mount + QStringLiteral("/full.fdb");
    }

    void TearDown() override
    {
        Full.reset();
        if (Mounted) {
            Isql(QStringLiteral("drop database;"));
            if (QProcess::execute(QStringLiteral("umount"), {Mount}) != 0)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), Mount});
            QDir().rmdir(Mount);
        }
        NativeRunTest::TearDown();
    }

    // Runs Sql in isql on the database on the small file system; "create" makes it first.
    bool Isql(const QString &Sql, bool Create = false)
    {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        if (!isql.waitForStarted())
            return false;
        const QString open =
            QStringLiteral("%1 '%2/%3:%4' user '%5' password '%6'%7;\n")
                .arg(Create ? QStringLiteral("create database") : QStringLiteral("connect"), Server.host)
                .arg(Server.port)
                .arg(Server.database, Server.user, Server.password,
                     Create ? QStringLiteral(" default character set UTF8") : QString());
        isql.write((open + Sql + QStringLiteral("\n")).toUtf8());
        isql.closeWriteChannel();
        return isql.waitForFinished(60000) && isql.exitCode() == 0;
    }

    QString Mount;
    bool Mounted = false;
    std::unique_ptr<TDbConnection> Full;
};

TEST_P(FirebirdFullDiskRunTest, AFullDiskFailsTheRunAtOnceAndCountsWhatTheTableHolds)
{
    const int rows = 40000;
    const QString name = QString(150, QLatin1Char('x'));
    QString data;
    for (int row = 1; row <= rows; ++row)
        data += QStringLiteral("%1,%2\r\n").arg(row).arg(name);
    for (const char *transformation : {"ADD", "ADDUPDATE"}) {
        SCOPED_TRACE(transformation);
        Full.reset();
        Isql(QStringLiteral("drop database;"));
        ASSERT_TRUE(
            Isql(QStringLiteral("create table %1 (id int not null primary key, name varchar(200));\ncommit;")
                     .arg(Table.toUpper()),
                 true));
        const bool ok = Run(data, {}, QString::fromLatin1(transformation));
        const QString log = ReadText(Dir + QStringLiteral("/run.log"));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(Error.startsWith(QStringLiteral("The target takes no more rows (")))
            << Error.toStdString();
        EXPECT_LT(log.count(QStringLiteral("\r\nError\t")), 10) << log.left(3000).toStdString();
        const QStringList totals = Totals.split(QLatin1Char(' '));
        const int read = totals.at(1).toInt();
        const int inserted = totals.at(3).toInt();
        const int rejected = totals.at(5).toInt();
        EXPECT_LT(read, rows);
        EXPECT_EQ(inserted + rejected, read) << Written.toStdString();
        Full = TDbConnection::Open(Kind(), LogonOf(Server));
        std::unique_ptr<TDbQuery> q =
            Full->Query(QStringLiteral("select count(*), min(id), max(id) from %1").arg(Table));
        ASSERT_TRUE(q->Next());
        // Which thousands of the source hold what, for a table that differs from the counters.
        QString held;
        std::unique_ptr<TDbQuery> parts = Full->Query(
            QStringLiteral("select (id - 1) / 1000, count(*) from %1 group by 1 order by 1").arg(Table));
        while (parts->Next())
            held += QStringLiteral(" %1:%2").arg(parts->Text(0), parts->Text(1));
        EXPECT_EQ(q->Text(0), QString::number(inserted)) << Written.toStdString() << held.toStdString();
        // The batches are committed in their order and a failed one keeps nothing: the rows kept are
        // the first rows of the source.
        EXPECT_EQ(QStringList({q->Text(1), q->Text(2)}), QStringList({"1", QString::number(inserted)}))
            << held.toStdString();
        EXPECT_EQ(LoggedTotals(), Totals);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FirebirdFullDiskRunTest,
                         testing::Values(ferrolin::test::TTestBackend::Firebird),
                         ferrolin::test::BackendParamName);

} // namespace
} // namespace ferrolin::test
