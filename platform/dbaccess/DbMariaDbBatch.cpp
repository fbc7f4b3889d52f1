// Rows of statements sent to MariaDB in batches: the rows' statements, with their values written
// in as literals (escaped by the client library for the connection's character set), go to the
// server as one multi-statement text inside a transaction. The server runs them in order and stops
// at the first that fails; a failed statement is undone alone (statement rollback), so the rows
// before it stay and are committed, and the rows after it run again. An error that undid the
// whole transaction (a deadlock) makes the rows before it run again too (TDbRowBatch).

#include "platform/dbaccess/DbMariaDbBatch.h"

#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbMariaDb.h"

#include <mysql.h>

#include <charconv>

namespace ferrolin {

namespace {

// A text of one batch stays well below the server's default packet limit (16 MiB).
constexpr qsizetype MaxBatchBytes = 32 * 1024;

class TMariaDbBatch : public TDbRowBatch
{
public:
    TMariaDbBatch(TMariaDbConnection &Connection, const QStringList &Statements, int BatchRows)
        : TDbRowBatch(
              Statements.join(QLatin1Char(';')),
              ParseStatementParameters(Statements.join(QLatin1Char(';')), TMarkerStyle::Question).Names,
              BatchRows)
        , FConnection(Connection)
        , FStatements(int(Statements.size()))
    {
        const TParsedStatement parsed = ParseStatementParameters(Sql(), TMarkerStyle::Question);
        qsizetype from = 0;
        for (size_t m = 0; m < parsed.MarkerOffsets.size(); ++m) {
            FSegments << parsed.Text.mid(from, parsed.MarkerOffsets[m] - from).toUtf8();
            from = parsed.MarkerOffsets[m] + 1;
        }
        FSegments << parsed.Text.mid(from).toUtf8();
        FMarkerParams = parsed.MarkerParams;
    }

protected:
    void Added(const TRow &Row) override
    {
        // An estimate of the row's text, escapes included.
        FTextBytes += Row.Values.size() * 8 + 64;
        for (const TValue &v : Row.Values)
            FTextBytes += v.Bytes.size() * 2;
    }

    bool Full() const override { return FTextBytes >= MaxBatchBytes; }

    TRun Run(const std::deque<TRow> &Rows) override
    {
        FTextBytes = 0;
        TRun run;
        MYSQL *m = FConnection.Handle();
        FConnection.CheckUsable();
        FText.clear();
        for (const TRow &row : Rows) {
            if (!FText.isEmpty())
                FText += ';';
            AppendRow(row);
        }
        FConnection.StartTransaction();
        qsizetype row = 0;
        int statement = 0;
        std::vector<qint64> counts;
        bool failed = mysql_real_query(m, FText.constData(), static_cast<unsigned long>(FText.size())) != 0;
        while (!failed) {
            if (MYSQL_RES *result = mysql_store_result(m))
                mysql_free_result(result);
            const my_ulonglong affected = mysql_affected_rows(m);
            counts.push_back(affected == static_cast<my_ulonglong>(-1) ? 0 : qint64(affected));
            if (++statement == FStatements) {
                run.Counts.push_back(std::move(counts));
                counts.clear();
                statement = 0;
                ++row;
            }
            const int more = mysql_next_result(m);
            if (more < 0)
                break;
            failed = more > 0;
        }
        if (failed) {
            run.FailedAt = row;
            run.Message = FConnection.LastError();
            unsigned int status = 0;
            mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status);
            if (!(status & SERVER_STATUS_IN_TRANS)) {
                // The server undid the whole transaction: the rows before the refused one too.
                FConnection.Rollback();
                run.Counts.clear();
                return run;
            }
        }
        FConnection.Commit();
        run.Committed = row;
        return run;
    }

private:
    void AppendRow(const TRow &Row)
    {
        for (size_t m = 0; m < FMarkerParams.size(); ++m) {
            FText += FSegments[qsizetype(m)];
            AppendLiteral(Row.Values[size_t(FMarkerParams[m])]);
        }
        FText += FSegments.back();
    }

    void AppendLiteral(const TValue &Value)
    {
        switch (Value.Kind) {
        case TValue::TKind::Null:
            FText += "NULL";
            return;
        case TValue::TKind::Int:
            FText += QByteArray::number(Value.Int);
            return;
        case TValue::TKind::Double: {
            // The shortest text that reads back as the same number.
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, Value.Double).ptr;
            FText.append(buffer, end - buffer);
            return;
        }
        case TValue::TKind::Blob:
            FText += "X'" + Value.Bytes.toHex() + '\'';
            return;
        case TValue::TKind::Text:
        case TValue::TKind::Stamp:
            break;
        }
        const QByteArray text = ValueText(Value);
        const qsizetype start = FText.size();
        FText.resize(start + text.size() * 2 + 3);
        char *to = FText.data() + start;
        *to++ = '\'';
        const unsigned long n = mysql_real_escape_string(FConnection.Handle(), to, text.constData(),
                                                         static_cast<unsigned long>(text.size()));
        to[n] = '\'';
        FText.resize(start + qsizetype(n) + 2);
    }

    TMariaDbConnection &FConnection;
    int FStatements;
    QList<QByteArray> FSegments;
    std::vector<int> FMarkerParams;
    QByteArray FText;
    qsizetype FTextBytes = 0;
};

} // namespace

std::unique_ptr<TDbBatch> CreateMariaDbBatch(TMariaDbConnection &Connection, const QStringList &Statements,
                                             int BatchRows)
{
    return std::make_unique<TMariaDbBatch>(Connection, Statements, BatchRows);
}

} // namespace ferrolin
