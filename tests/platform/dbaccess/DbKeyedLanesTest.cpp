// Keyed rows run as whole batches on one connection and on several at once (lanes), on the real
// servers: each row decides by its key in source order, also when its key was written by an earlier
// batch still in flight on another connection or earlier in its own batch; a refused row is
// rejected alone with its values; the counts say what the table holds.
#include "support/TestBackends.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace ferrolin::test {
namespace {

// Batches of this many rows: the rows below make five of them.
constexpr int BatchRows = 4;

class KeyedLanesTest : public testing::TestWithParam<std::tuple<TTestBackend, int>>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(backend, std::get<0>(GetParam()));
        Kind = backend.Kind;
        Db = TDbConnection::Open(Kind, LogonOf(backend.Server));
        Table = TestTable("kl");
        try {
            Db->ExecDirect(QStringLiteral("drop table ") + Table);
        } catch (const EDbError &) {
        }
        Db->ExecDirect(QStringLiteral("create table %1 (id int not null primary key, name varchar(20) "
                                      "check (name <> 'bad'))")
                           .arg(Table));
    }

    void TearDown() override
    {
        if (Batch)
            Batch->Close();
    }

    // The batch of the add or update by id, on as many lanes as the test's parameter says.
    void Prepare()
    {
        const bool fb = Kind == TDbKind::Firebird;
        const QString id = fb ? QStringLiteral("ID") : QStringLiteral("id");
        const QString name = fb ? QStringLiteral("NAME") : QStringLiteral("name");
        TDbKeyedRows keyed;
        keyed.Action = TDbKeyedRows::TAction::AddOrUpdate;
        keyed.Table = fb ? Table.toUpper() : Table;
        keyed.Columns = {{QStringLiteral("F1"), id, true}, {QStringLiteral("F2"), name, false}};
        keyed.BatchRows = BatchRows;
        keyed.Lanes = std::get<1>(GetParam());
        // The rows' own statement where a batch runs row by row.
        const QString statement =
            fb ? QStringLiteral("update %1 set NAME = :F2 where ID = :F1").arg(keyed.Table)
               : QStringLiteral(
                     "with u as (update %1 set name = :F2 where id = :F1 returning 1), i as (insert "
                     "into %1 (id, name) select :F1, :F2 where not exists (select 1 from u) returning "
                     "1) select (select count(*) from u), (select count(*) from i)")
                     .arg(Table);
        Batch = Db->PrepareBatch({statement}, BatchRows, keyed);
        ASSERT_TRUE(Batch);
        for (int p = 0; p < Batch->ParamCount(); ++p)
            (Batch->ParamName(p).compare(QStringLiteral("F1"), Qt::CaseInsensitive) == 0 ? IdParam
                                                                                         : NameParam) = p;
        Batch->OnRowDone = [this](qint64 Tag, const std::vector<qint64> &Counts) {
            EXPECT_FALSE(Verdicts.count(Tag)) << "row " << Tag << " has one verdict";
            Verdicts[Tag] = Counts.size() == 2 && Counts[1] == 1   ? QStringLiteral("inserted")
                            : Counts.size() == 2 && Counts[0] == 1 ? QStringLiteral("updated")
                                                                   : QStringLiteral("counts?");
        };
        Batch->OnRowFailed = [this](qint64 Tag, const QString &, const QStringList &Values) {
            EXPECT_FALSE(Verdicts.count(Tag)) << "row " << Tag << " has one verdict";
            Verdicts[Tag] = QStringLiteral("refused ") + Values.join(QLatin1Char(' '));
        };
    }

    void Add(qint64 Tag, int Id, const QString &Name)
    {
        Batch->BindInt64(IdParam, Id);
        Batch->BindText(NameParam, Name);
        Batch->Add(Tag);
    }

    // The table's rows, "id name" ordered by id.
    QStringList Rows()
    {
        QStringList rows;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id || ' ' || name from %1 order by id").arg(Table));
        while (q->Next())
            rows << q->Text(0);
        return rows;
    }

    TDbKind Kind = TDbKind::SQLite;
    std::unique_ptr<TDbConnection> Db;
    QString Table;
    std::unique_ptr<TDbBatch> Batch;
    int IdParam = 0;
    int NameParam = 1;
    std::map<qint64, QString> Verdicts;
};

TEST_P(KeyedLanesTest, EachRowDecidesByTheRowsBeforeItAndARefusedRowGoesAlone)
{
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (3, 'old')").arg(Table));
    Db->ExecDirect(QStringLiteral("insert into %1 (id, name) values (12, 'old')").arg(Table));
    Prepare();
    struct Row
    {
        int Id;
        const char *Name;
        const char *Verdict;
    };
    // Batches of four: a key of an earlier batch (1, 5, 2), a key there before (3, 12), a key twice
    // in one batch (14), and a refused row in the middle of the middle batch (9).
    const Row rows[] = {
        {1, "a", "inserted"},  {2, "b", "inserted"},  {3, "c", "updated"},   {4, "d", "inserted"},
        {5, "e", "inserted"},  {1, "a2", "updated"},  {6, "f", "inserted"},  {7, "g", "inserted"},
        {8, "h", "inserted"},  {9, "bad", "refused"}, {5, "e2", "updated"},  {10, "i", "inserted"},
        {11, "j", "inserted"}, {12, "k", "updated"},  {2, "b2", "updated"},  {13, "l", "inserted"},
        {14, "m", "inserted"}, {14, "m2", "updated"}, {15, "n", "inserted"}, {16, "o", "inserted"},
    };
    qint64 tag = 0;
    for (const Row &row : rows)
        Add(++tag, row.Id, QString::fromLatin1(row.Name));
    Batch->Finish();
    EXPECT_EQ(Batch->PendingRows(), 0);
    tag = 0;
    for (const Row &row : rows) {
        ++tag;
        // A refused row's values come in the order of the batch's parameters.
        QStringList values(2);
        values[IdParam] = QString::number(row.Id);
        values[NameParam] = QString::fromLatin1(row.Name);
        const QString verdict = QString::fromLatin1(row.Verdict);
        const QString expected = verdict == QLatin1String("refused")
                                     ? verdict + QLatin1Char(' ') + values.join(QLatin1Char(' '))
                                     : verdict;
        EXPECT_EQ(Verdicts[tag], expected) << "row " << tag;
    }
    EXPECT_EQ(Rows(), QStringList({"1 a2", "2 b2", "3 c", "4 d", "5 e2", "6 f", "7 g", "8 h", "10 i", "11 j",
                                   "12 k", "13 l", "14 m2", "15 n", "16 o"}));
}

// Every batch of rows whose keys all repeat those of the batch before: each waits for the one
// before it, and still sees it.
TEST_P(KeyedLanesTest, BatchesOfTheSameKeysEndAsTheLastSaysAndCountWhatTheyDid)
{
    Prepare();
    constexpr int Batches = 6;
    qint64 tag = 0;
    for (int b = 0; b < Batches; ++b)
        for (int id = 1; id <= BatchRows; ++id)
            Add(++tag, id, QStringLiteral("v%1").arg(b));
    Batch->Finish();
    EXPECT_EQ(Batch->PendingRows(), 0);
    for (tag = 1; tag <= Batches * BatchRows; ++tag)
        EXPECT_EQ(Verdicts[tag], tag <= BatchRows ? QStringLiteral("inserted") : QStringLiteral("updated"))
            << "row " << tag;
    EXPECT_EQ(Rows(), QStringList({"1 v5", "2 v5", "3 v5", "4 v5"}));
}

// The batch's own connection is ended by another session while batches are in flight: the load
// fails, and a row is reported written exactly when the table holds it; the others stay pending.
TEST_P(KeyedLanesTest, ALostConnectionReportsWrittenOnlyWhatTheTableHolds)
{
    Prepare();
    QString session;
    {
        std::unique_ptr<TDbQuery> q = Db->Query(OwnSessionSql(Kind));
        ASSERT_TRUE(q->Next());
        session = q->Text(0);
    }
    const BackendInfo backend = backendInfo(std::get<0>(GetParam()));
    std::unique_ptr<TDbConnection> other = TDbConnection::Open(Kind, LogonOf(backend.Server));
    constexpr int Total = 40 * BatchRows;
    qint64 added = 0;
    bool failed = false;
    try {
        while (added < Total) {
            if (added == 2 * BatchRows)
                other->ExecDirect(EndSessionSql(Kind, session));
            // A row whose Add raised never joined the batch.
            Add(added + 1, int(added + 1), QStringLiteral("n%1").arg(added + 1));
            ++added;
        }
        Batch->Finish();
    } catch (const EZelError &) {
        failed = true;
    }
    EXPECT_TRUE(failed) << "the load notices the lost connection";
    QStringList written;
    for (const auto &[tag, verdict] : Verdicts) {
        EXPECT_EQ(verdict, QStringLiteral("inserted")) << "row " << tag;
        written << QStringLiteral("%1 n%1").arg(tag);
    }
    EXPECT_EQ(Batch->PendingRows(), added - qint64(Verdicts.size()));
    QStringList table;
    std::unique_ptr<TDbQuery> q =
        other->Query(QStringLiteral("select id || ' ' || name from %1 order by id").arg(Table));
    while (q->Next())
        table << q->Text(0);
    EXPECT_EQ(table, written);
}

// Keyed rows whose block the server cannot prepare (the table is missing) are a clear error, and
// rows that cannot run as blocks (no key) no batch at all.
TEST(FirebirdKeyedBatch, ABatchThatCannotBePreparedIsAnErrorOrNone)
{
    FERROLIN_REQUIRE_BACKEND(fb, TTestBackend::Firebird);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::Firebird, LogonOf(fb.Server));
    TDbKeyedRows keyed;
    keyed.Table = QStringLiteral("NO_SUCH_TABLE");
    keyed.Columns = {{QStringLiteral("F1"), QStringLiteral("ID"), true},
                     {QStringLiteral("F2"), QStringLiteral("NAME"), false}};
    const QStringList statements{QStringLiteral("update NO_SUCH_TABLE set NAME = :F2 where ID = :F1")};
    EXPECT_THROW(db->PrepareBatch(statements, BatchRows, keyed), EDbError);
    keyed.Columns[0].Key = false;
    EXPECT_EQ(db->PrepareBatch(statements, BatchRows, keyed), nullptr);
}

// A block holds as many rows as one statement may reference tables (a row's update and the insert
// after it hold three references) and as its text allows: keyed rows into narrow and wide tables
// run as blocks of many rows on two attachments, and do what each row says.
TEST(FirebirdKeyedBatch, NarrowAndWideTablesRunInBlocksOfManyRows)
{
    FERROLIN_REQUIRE_BACKEND(fb, TTestBackend::Firebird);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::Firebird, LogonOf(fb.Server));
    const QString table = TestTable("kw").toUpper();
    using TAction = TDbKeyedRows::TAction;
    const struct
    {
        int Columns;
        TAction Action;
        // Rows 1..Rows exist before the load; the load's rows are Rows / 2 + 1 .. Rows * 3 / 2.
        const char *After;
    } cases[] = {
        {2, TAction::AddOrUpdate, "450 300"},  {3, TAction::AddOrUpdate, "450 300"},
        {40, TAction::AddOrUpdate, "450 300"}, {3, TAction::Update, "300 150"},
        {3, TAction::Delete, "150 0"},
    };
    constexpr int Rows = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Columns << " columns, action " << int(c.Action));
        try {
            db->ExecDirect(QStringLiteral("drop table ") + table);
        } catch (const EDbError &) {
        }
        QStringList columns{QStringLiteral("ID")};
        QStringList definitions{QStringLiteral("ID int not null primary key")};
        for (int i = 1; i < c.Columns; ++i) {
            columns << QStringLiteral("C%1").arg(i);
            definitions << QStringLiteral("C%1 varchar(20)").arg(i);
        }
        db->ExecDirect(
            QStringLiteral("create table %1 (%2)").arg(table, definitions.join(QStringLiteral(", "))));
        db->ExecDirect(QStringLiteral("execute block as declare i int = 1; begin while (i <= %2) do begin "
                                      "insert into %1 (ID) values (:i); i = i + 1; end end")
                           .arg(table)
                           .arg(Rows));
        TDbKeyedRows keyed;
        keyed.Action = c.Action;
        keyed.Table = table;
        keyed.BatchRows = 200;
        keyed.Lanes = 2;
        QStringList sets;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (c.Action == TAction::Delete && i > 0)
                break;
            keyed.Columns.push_back({QStringLiteral("F%1").arg(i), columns.at(i), i == 0});
            if (i > 0)
                sets << QStringLiteral("%1 = :F%2").arg(columns.at(i)).arg(i);
        }
        const QString statement = c.Action == TAction::Delete
                                      ? QStringLiteral("delete from %1 where ID = :F0").arg(table)
                                      : QStringLiteral("update %1 set %2 where ID = :F0")
                                            .arg(table, sets.join(QStringLiteral(", ")));
        std::unique_ptr<TDbBatch> batch = db->PrepareBatch({statement}, 200, keyed);
        ASSERT_TRUE(batch);
        int failed = 0;
        batch->OnRowFailed = [&](qint64, const QString &, const QStringList &) { ++failed; };
        for (int id = Rows / 2 + 1; id <= Rows * 3 / 2; ++id) {
            for (int p = 0; p < batch->ParamCount(); ++p) {
                if (batch->ParamName(p).compare(QStringLiteral("F0"), Qt::CaseInsensitive) == 0)
                    batch->BindInt64(p, id);
                else
                    batch->BindText(p, QStringLiteral("v%1").arg(id));
            }
            batch->Add(id);
        }
        batch->Finish();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(batch->LanesNote(), QString());
        {
            std::unique_ptr<TDbQuery> q =
                db->Query(QStringLiteral("select count(*), count(%1) from %2").arg(columns.last(), table));
            ASSERT_TRUE(q->Next());
            EXPECT_EQ(q->Text(0) + QLatin1Char(' ') + q->Text(1), QLatin1String(c.After));
        }
        // A block of more than one row was taken on the batch's own attachment.
        std::unique_ptr<TDbQuery> q = db->Query(
            QStringLiteral("select count(*) from mon$statements where mon$attachment_id = current_connection "
                           "and mon$sql_text starting with 'EXECUTE BLOCK' and mon$sql_text containing "
                           "'N1 INTEGER'"));
        ASSERT_TRUE(q->Next());
        EXPECT_NE(q->Text(0), QStringLiteral("0"));
        q.reset();
        batch->Close();
    }
    db->ExecDirect(QStringLiteral("drop table ") + table);
}

std::string LanesParamName(const testing::TestParamInfo<std::tuple<TTestBackend, int>> &Info)
{
    return std::string(backendName(std::get<0>(Info.param))) + "_" + std::to_string(std::get<1>(Info.param)) +
           "Lanes";
}

INSTANTIATE_TEST_SUITE_P(Servers, KeyedLanesTest,
                         testing::Combine(testing::Values(TTestBackend::PostgreSQL, TTestBackend::Firebird),
                                          testing::Values(1, 3)),
                         LanesParamName);

} // namespace
} // namespace ferrolin::test
