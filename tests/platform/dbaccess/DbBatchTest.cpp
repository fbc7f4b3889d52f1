// The batch of rows every backend shares, over a fake server that refuses chosen rows: each row gets
// exactly one verdict, the table holds exactly the rows reported written, and a refused batch is
// narrowed to its refused rows, also when the server refuses only the commit or a batch run as a
// whole.
#include "platform/dbaccess/DbBatch.h"

#include <gtest/gtest.h>

#include <set>

namespace ferrolin::test {
namespace {

// A server whose table takes every row but the refused ones. A refused row undoes its transaction;
// with RefuseAtCommit the refusal comes only at the commit, so no row can be told from the others.
class TFakeServerBatch : public TDbRowBatch
{
public:
    TFakeServerBatch(int BatchRows, std::set<qint64> Refused, bool RefuseAtCommit, int WholeRows)
        : TDbRowBatch(QStringLiteral("insert into t values (?)"), {QStringLiteral("1")}, BatchRows)
        , FRefused(std::move(Refused))
        , FRefuseAtCommit(RefuseAtCommit)
    {
        if (WholeRows > 0)
            RunAsWhole(WholeRows);
    }

    std::vector<qint64> Table;
    int Transactions = 0;
    // The connection is lost at this transaction (from 1; 0: never).
    int LostAt = 0;

protected:
    TRun Run(const std::deque<TRow> &Rows) override
    {
        if (++Transactions == LostAt)
            throw EDbError(QStringLiteral("server closed the connection"));
        TRun run;
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (FRefused.count(Rows[i].Values[0].Int)) {
                if (!FRefuseAtCommit)
                    run.FailedAt = qsizetype(i);
                run.Message = QStringLiteral("refused");
                return run;
            }
            run.Counts.push_back({1});
        }
        for (const TRow &row : Rows)
            Table.push_back(row.Values[0].Int);
        run.Committed = qsizetype(Rows.size());
        return run;
    }

    bool RunWhole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        if (++Transactions == LostAt)
            throw EDbError(QStringLiteral("server closed the connection"));
        for (const TRow &row : Rows)
            if (FRefused.count(row.Values[0].Int))
                return false;
        for (const TRow &row : Rows)
            Table.push_back(row.Values[0].Int);
        Counts.assign(Rows.size(), {1});
        return true;
    }

private:
    std::set<qint64> FRefused;
    bool FRefuseAtCommit;
};

TEST(DbRowBatch, EveryRowGetsOneVerdictAndTheTableHoldsTheRowsWritten)
{
    struct Case
    {
        const char *Name;
        int BatchRows;
        std::set<qint64> Refused;
        bool RefuseAtCommit;
        int WholeRows;
    };
    const Case cases[] = {
        {"no refusal", 5, {}, false, 0},
        {"refusals first, last, in a row and in the last batch", 5, {1, 7, 8, 20, 23}, false, 0},
        {"every row refused",
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
         false,
         0},
        {"only the commit is refused", 5, {4, 12}, true, 0},
        {"a batch run as a whole is refused", 5, {6, 19}, false, 5},
        {"one row to a batch", 1, {2, 3}, false, 0},
    };
    constexpr qint64 rows = 23;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeServerBatch batch(c.BatchRows, c.Refused, c.RefuseAtCommit, c.WholeRows);
        std::vector<qint64> done;
        std::vector<qint64> failed;
        batch.OnRowDone = [&](qint64 Tag, const std::vector<qint64> &Counts) {
            EXPECT_EQ(Counts, std::vector<qint64>{1});
            done.push_back(Tag);
        };
        batch.OnRowFailed = [&](qint64 Tag, const QString &Message, const QStringList &Values) {
            EXPECT_EQ(Message, QStringLiteral("refused"));
            EXPECT_EQ(Values, QStringList{QString::number(Tag)});
            failed.push_back(Tag);
        };
        for (qint64 tag = 1; tag <= rows; ++tag) {
            batch.BindInt64(0, tag);
            batch.Add(tag);
            EXPECT_EQ(qint64(done.size() + failed.size()) + batch.PendingRows(), tag);
        }
        batch.Finish();
        EXPECT_EQ(batch.PendingRows(), 0);
        std::vector<qint64> expected;
        for (qint64 tag = 1; tag <= rows; ++tag)
            if (!c.Refused.count(tag))
                expected.push_back(tag);
        // Verdicts in source order; the table holds exactly the rows told written, each once.
        EXPECT_EQ(done, expected);
        EXPECT_EQ(failed, std::vector<qint64>(c.Refused.begin(), c.Refused.end()));
        std::vector<qint64> table = batch.Table;
        std::sort(table.begin(), table.end());
        EXPECT_EQ(table, expected);
    }
}

TEST(DbRowBatch, AfterARefusalTheRowsHeldBackAreNeverSent)
{
    TFakeServerBatch batch(5, {7}, false, 0);
    batch.StopAtFailure = true;
    std::vector<qint64> failed;
    batch.OnRowFailed = [&](qint64 Tag, const QString &, const QStringList &) { failed.push_back(Tag); };
    for (qint64 tag = 1; tag <= 20; ++tag) {
        batch.BindInt64(0, tag);
        batch.Add(tag);
    }
    batch.Finish();
    EXPECT_EQ(failed, std::vector<qint64>{7});
    std::vector<qint64> table = batch.Table;
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    // The rows after the refused one stay without a verdict: the load that stops reports them.
    EXPECT_EQ(batch.PendingRows(), 13);
}

// A lost connection gives the rows of the batch on its way no verdict: they stay pending, with the
// rows after them, so that none is counted written.
TEST(DbRowBatch, ALostConnectionLeavesTheRowsWithoutVerdictPending)
{
    for (const int whole : {0, 5}) {
        for (const bool refusals : {false, true}) {
            SCOPED_TRACE(testing::Message() << "whole " << whole << " refusals " << refusals);
            TFakeServerBatch batch(5, refusals ? std::set<qint64>{8} : std::set<qint64>{}, false, whole);
            batch.LostAt = 3;
            qint64 verdicts = 0;
            batch.OnRowDone = [&](qint64, const std::vector<qint64> &) { ++verdicts; };
            batch.OnRowFailed = [&](qint64, const QString &, const QStringList &) { ++verdicts; };
            qint64 added = 0;
            EXPECT_THROW(
                {
                    for (qint64 tag = 1; tag <= 40; ++tag) {
                        batch.BindInt64(0, tag);
                        batch.Add(tag);
                        ++added;
                    }
                    batch.Finish();
                },
                EDbError);
            EXPECT_EQ(verdicts + batch.PendingRows(), added);
            EXPECT_EQ(qint64(batch.Table.size()), verdicts - (refusals && verdicts >= 8 ? 1 : 0));
            EXPECT_GT(batch.PendingRows(), 0);
        }
    }
}

} // namespace
} // namespace ferrolin::test
