// A load on several connections at once (lanes) whose connection beside its owner's is ended by
// the server mid-load, on the real servers, for each loader and batch that runs on lanes: the load
// fails and says that a lane is lost, no row is reported refused, a row is reported written
// exactly when the table holds it, and the others stay pending.
//
// Where the ended session is in its load is made certain: two rows, one in each of the first two
// batches, repeat a key that a session of the test has inserted and not committed, so that both
// batches wait on it, each on a connection of its own; the test ends the one that is not the
// owner's, then rolls the keys back.
#include "support/TestBackends.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace ferrolin::test {
namespace {

struct TLaneLoss
{
    const char *Name;
    TTestBackend Backend;
    // Keyed rows (add or update) in whole batches; else a bulk load.
    bool Keyed;
};

void PrintTo(const TLaneLoss &Loss, std::ostream *Out)
{
    *Out << Loss.Name;
}

constexpr int LossBatchRows = 50;
// A row of each of the first two batches, the keys the test holds.
constexpr int HeldKeys[] = {10, LossBatchRows + 10};

class LaneLossTest : public testing::TestWithParam<TLaneLoss>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(backend, GetParam().Backend);
        Kind = backend.Kind;
        Server = backend.Server;
        Db = TDbConnection::Open(Kind, LogonOf(Server));
        Table = Name(TestTable("lanelost"));
        try {
            Db->ExecDirect(QStringLiteral("drop table ") + Table);
        } catch (const EDbError &) {
        }
        Db->ExecDirect(
            QStringLiteral("create table %1 (id int not null primary key, name varchar(20))").arg(Table));
        Owner = TDbConnection::Open(Kind, LogonOf(Server));
        OwnerSession = One(*Owner, OwnSessionSql(Kind));
    }

    void TearDown() override
    {
        if (Batch)
            Batch->Close();
    }

    QString Name(const QString &Lower) const { return Kind == TDbKind::Firebird ? Lower.toUpper() : Lower; }

    static QString One(TDbConnection &Connection, const QString &Sql)
    {
        std::unique_ptr<TDbQuery> q = Connection.Query(Sql);
        EXPECT_TRUE(q->Next()) << Sql.toStdString();
        return q->Text(0);
    }

    // The loader or batch of the case on three lanes (Firebird takes two), on the owner's connection.
    void Start()
    {
        if (!GetParam().Keyed) {
            TDbLoaderOptions options;
            options.BatchRows = LossBatchRows;
            options.Lanes = 3;
            Loader = Owner->CreateLoader(Table, {}, options);
            Loader->OnRowFailed = [this](qint64 Tag, const QString &) { Failed.push_back(Tag); };
            return;
        }
        TDbKeyedRows keyed;
        keyed.Action = TDbKeyedRows::TAction::AddOrUpdate;
        keyed.Table = Table;
        keyed.Columns = {{QStringLiteral("F1"), Name(QStringLiteral("id")), true},
                         {QStringLiteral("F2"), Name(QStringLiteral("name")), false}};
        keyed.BatchRows = LossBatchRows;
        keyed.Lanes = 3;
        const QString statement =
            Kind == TDbKind::Firebird
                ? QStringLiteral("update %1 set NAME = :F2 where ID = :F1").arg(Table)
                : QStringLiteral("insert into %1 (id, name) values (:F1, :F2) on conflict (id) do update set "
                                 "name = excluded.name")
                      .arg(Table);
        Batch = Owner->PrepareBatch({statement}, LossBatchRows, keyed);
        ASSERT_TRUE(Batch);
        for (int p = 0; p < Batch->ParamCount(); ++p)
            (Batch->ParamName(p).compare(QStringLiteral("F1"), Qt::CaseInsensitive) == 0 ? IdParam
                                                                                         : NameParam) = p;
        Batch->OnRowDone = [this](qint64, const std::vector<qint64> &) { ++Written; };
        Batch->OnRowFailed = [this](qint64 Tag, const QString &, const QStringList &) {
            Failed.push_back(Tag);
        };
    }

    // Row Id of the load; false when it raised. A row ended is the loader's also when its batch
    // raises; a row whose Add raised never joined the batch.
    bool Row(int Id)
    {
        try {
            if (Loader) {
                ++Added;
                Loader->SetText(0, QString::number(Id));
                Loader->SetText(1, QStringLiteral("n%1").arg(Id));
                Loader->EndRow(Id);
            } else {
                Batch->BindInt64(IdParam, Id);
                Batch->BindText(NameParam, QStringLiteral("n%1").arg(Id));
                Batch->Add(Id);
                ++Added;
            }
        } catch (const EZelError &) {
            return false;
        }
        return true;
    }

    bool Finish()
    {
        try {
            Loader ? Loader->Finish() : Batch->Finish();
        } catch (const EZelError &) {
            return false;
        }
        return true;
    }

    // The sessions of the load that wait on a held key.
    std::set<QString> Waiting()
    {
        std::set<QString> sessions;
        std::unique_ptr<TDbQuery> q =
            Db->Query(WaitingSessionsSql(Kind, Kind == TDbKind::Firebird ? Table : Table.toLower()));
        while (q->Next())
            sessions.insert(q->Text(0));
        return sessions;
    }

    TDbKind Kind = TDbKind::SQLite;
    ServerInfo Server;
    std::unique_ptr<TDbConnection> Db;
    std::unique_ptr<TDbConnection> Owner;
    QString OwnerSession;
    QString Table;
    std::unique_ptr<TDbLoader> Loader;
    std::unique_ptr<TDbBatch> Batch;
    int IdParam = 0;
    int NameParam = 1;
    qint64 Added = 0;
    qint64 Written = 0;
    std::vector<qint64> Failed;
};

TEST_P(LaneLossTest, ALostLaneFailsTheLoadAndItsRowsStayPending)
{
    std::vector<std::unique_ptr<TDbConnection>> holders;
    for (const int key : HeldKeys) {
        holders.push_back(TDbConnection::Open(Kind, LogonOf(Server)));
        holders.back()->StartTransaction();
        holders.back()->ExecDirect(QStringLiteral("insert into %1 values (%2, 'held')").arg(Table).arg(key));
    }
    Start();
    // The first two batches are on their way (a batch of keyed rows runs when the next row comes).
    int id = 1;
    for (; id <= 2 * LossBatchRows + 1; ++id)
        ASSERT_TRUE(Row(id));
    std::set<QString> waiting;
    QDeadlineTimer deadline(60000);
    while (waiting.size() < 2 && !deadline.hasExpired()) {
        QThread::msleep(20);
        waiting = Waiting();
    }
    ASSERT_EQ(waiting.size(), 2u) << "both batches wait on a connection of their own";
    waiting.erase(OwnerSession);
    ASSERT_FALSE(waiting.empty());
    Db->ExecDirect(EndSessionSql(Kind, *waiting.begin()));
    for (const std::unique_ptr<TDbConnection> &holder : holders)
        holder->Rollback();

    bool raised = false;
    for (; id <= 40 * LossBatchRows && !raised; ++id)
        raised = !Row(id);
    raised = raised || !Finish();
    EXPECT_TRUE(raised);
    const TDbLanesLost &lost = Loader ? Loader->LanesLost() : Batch->LanesLost();
    EXPECT_TRUE(lost.Lost);
    EXPECT_TRUE(lost.Refusal.isEmpty()) << lost.Refusal.toStdString();
    EXPECT_TRUE(Failed.empty());
    const qint64 written = Loader ? Loader->RowsWritten() : Written;
    const qint64 pending = Loader ? Loader->PendingRows() : Batch->PendingRows();
    EXPECT_EQ(written + pending, Added);
    EXPECT_GT(pending, 0);
    // The lane was ended while it waited, before its commit: what the table holds was reported.
    EXPECT_EQ(One(*Db, QStringLiteral("select count(*) from %1").arg(Table)), QString::number(written));
}

INSTANTIATE_TEST_SUITE_P(Loads, LaneLossTest,
                         testing::Values(TLaneLoss{"PostgreSQLCopy", TTestBackend::PostgreSQL, false},
                                         TLaneLoss{"MariaDBLoadData", TTestBackend::MariaDB, false},
                                         TLaneLoss{"PostgreSQLKeyed", TTestBackend::PostgreSQL, true},
                                         TLaneLoss{"FirebirdKeyed", TTestBackend::Firebird, true}),
                         [](const testing::TestParamInfo<TLaneLoss> &Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
} // namespace ferrolin::test
