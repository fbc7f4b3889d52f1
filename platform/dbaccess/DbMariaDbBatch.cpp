// Rows of statements sent to MariaDB in batches: the rows' statements, with their values written
// in as literals (escaped by the client library for the connection's character set), go to the
// server as one multi-statement text inside a transaction. The server runs them in order and stops
// at the first that fails; a failed statement is undone alone (statement rollback), so the rows
// before it stay and are committed, and the rows after it run again. An error that undid the
// whole transaction (a deadlock) makes the rows before it run again too (TDbRowBatch).
//
// Keyed rows (TDbKeyedRows) run first as a whole: the batch goes into a temporary table made like
// the target's columns (their types and collations, so the server compares and converts as it
// does a literal of the row's statement), loaded from memory by LOAD DATA LOCAL (INSERT texts for
// a batch with bytes, or where the server takes no such load), and a few statements do what the
// rows do. A round takes
// the first occurrence of each key not yet taken (the server's own grouping), so a row whose key
// repeats in the batch runs in a later round and sees the earlier row. Each round counts first
// the target rows of each row's key (as the row's count would), then updates the rows whose key
// exists and inserts the others in source order. A batch the temporary table takes with warnings
// (a value cut or changed), or that the server refuses, is rolled back and runs row by row.

#include "platform/dbaccess/DbMariaDbBatch.h"

#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbBatch.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbText.h"

#include "foundation/ZelAssert.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <charconv>

namespace ferrolin {

namespace {

// A text of one batch stays well below the server's default packet limit (16 MiB).
constexpr qsizetype MaxBatchBytes = 32 * 1024;
// The temporary table of a batch run as a whole is filled by texts of about this size.
constexpr qsizetype MaxStageBytes = 1024 * 1024;

class TMariaDbBatch : public TDbRowBatch
{
public:
    TMariaDbBatch(TMariaDbConnection &Connection, const TParsedStatement &Parsed, const QString &Sql,
                  int Statements, int BatchRows, const TDbKeyedRows &Keyed)
        : TDbRowBatch(Sql, Parsed.Names, BatchRows)
        , FConnection(Connection)
        , FStatements(Statements)
    {
        qsizetype from = 0;
        for (size_t m = 0; m < Parsed.MarkerOffsets.size(); ++m) {
            FSegments << Parsed.Text.mid(from, Parsed.MarkerOffsets[m] - from).toUtf8();
            from = Parsed.MarkerOffsets[m] + 1;
        }
        FSegments << Parsed.Text.mid(from).toUtf8();
        FMarkerParams = Parsed.MarkerParams;
        PrepareWhole(Keyed);
    }

    ~TMariaDbBatch() override
    {
        FERROLIN_ASSERT(FClosed, "the owner closes the batch before it goes: its end talks to the server");
    }

    void Close() override
    {
        FERROLIN_ASSERT(!FClosed, "a batch is closed once");
        FClosed = true;
        DropWhole();
        if (!FStage.isEmpty() && mysql_ping(FConnection.Handle()) == 0)
            mysql_query(FConnection.Handle(), ("DROP TEMPORARY TABLE IF EXISTS " + FStage).constData());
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
    TDbConnection *LaneConnection(int Lane) override { return Lane == 0 ? &FConnection : nullptr; }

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

    bool Whole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts) override
    {
        FConnection.CheckUsable();
        for (;;) {
            // The temporary table takes the batch outside the transaction: it is the batch's alone.
            if (!Send("TRUNCATE TABLE " + FStage))
                return false;
            FFailure = 0;
            TStaged staged = FStageByLoad ? StageByLoad(Rows) : TStaged::NotLoaded;
            if (staged == TStaged::NotLoaded)
                staged = StageByInserts(Rows) ? TStaged::Loaded : TStaged::Refused;
            // A batch too large for a table in memory: the table goes to the server's own engine.
            if (staged == TStaged::Refused && FStageInMemory && FFailure == ER_RECORD_FILE_FULL) {
                FStageInMemory = false;
                if (!Send("DROP TEMPORARY TABLE " + FStage) || !CreateStage())
                    return false;
                continue;
            }
            return staged == TStaged::Loaded && RunRounds(Rows, Counts);
        }
    }

private:
    // Creates the temporary table, in memory while FStageInMemory (and in the server's own engine
    // where its columns cannot be held in memory).
    bool CreateStage()
    {
        MYSQL *m = FConnection.Handle();
        QByteArray create = FStageCreate;
        if (!FStageInMemory)
            create.replace(" ENGINE=MEMORY", "");
        if (mysql_real_query(m, create.constData(), static_cast<unsigned long>(create.size())) == 0)
            return true;
        if (!FStageInMemory)
            return false;
        FStageInMemory = false;
        return CreateStage();
    }

    enum class TStaged
    {
        Loaded,
        // The server took the batch with warnings or short of rows: the rows run row by row.
        Refused,
        // Not loaded (a batch with bytes, or the server takes no such load): the INSERT texts fill
        // the table.
        NotLoaded
    };

    // Fills the temporary table with the batch in one LOAD DATA from memory. The load's text form
    // does not keep bytes; a server that takes no such load gets INSERT texts from now on.
    TStaged StageByLoad(const std::deque<TRow> &Rows)
    {
        FStageRows.Clear();
        qint64 o = 0;
        for (const TRow &row : Rows) {
            AppendNumber(++o);
            for (const TValue &v : row.Values) {
                FStageRows.Append('\t');
                if (!AppendLoadValue(v))
                    return TStaged::NotLoaded;
            }
            FStageRows.Append('\n');
        }
        MYSQL *m = FConnection.Handle();
        if (!FConnection.LoadFromMemory(FStageLoad, FStageRows.Data(), FStageRows.Size())) {
            FFailure = mysql_errno(m);
            if (FFailure == ER_RECORD_FILE_FULL)
                return TStaged::Refused;
            if (!FConnection.Alive())
                throw EDbError(FConnection.LastError());
            FStageByLoad = false;
            return Send("TRUNCATE TABLE " + FStage) ? TStaged::NotLoaded : TStaged::Refused;
        }
        // The server takes every row of a local load, with a warning where it would refuse one.
        return mysql_affected_rows(m) == my_ulonglong(Rows.size()) && mysql_warning_count(m) == 0
                   ? TStaged::Loaded
                   : TStaged::Refused;
    }

    bool StageByInserts(const std::deque<TRow> &Rows)
    {
        qint64 o = 0;
        for (size_t first = 0; first < Rows.size();) {
            FText = FStageInsert;
            size_t row = first;
            for (; row < Rows.size() && (row == first || FText.size() < MaxStageBytes); ++row) {
                if (row > first)
                    FText += ',';
                FText += '(' + QByteArray::number(++o);
                for (int p = 0; p < ParamCount(); ++p) {
                    FText += ',';
                    AppendLiteral(Rows[row].Values[size_t(p)]);
                }
                FText += ')';
            }
            if (!Send(FText) || mysql_warning_count(FConnection.Handle()) != 0)
                return false;
            first = row;
        }
        return true;
    }

    void AppendNumber(qint64 Value)
    {
        char *to = FStageRows.Room(24);
        FStageRows.SetEnd(std::to_chars(to, to + 24, Value).ptr);
    }

    // A value in the load's text form: \N for null, text with the backslash escapes.
    bool AppendLoadValue(const TValue &Value)
    {
        switch (Value.Kind) {
        case TValue::TKind::Null:
            FStageRows.Append("\\N", 2);
            return true;
        case TValue::TKind::Int:
            AppendNumber(Value.Int);
            return true;
        case TValue::TKind::Double: {
            // The shortest text that reads back as the same number, as the literal of a row.
            char *to = FStageRows.Room(32);
            FStageRows.SetEnd(std::to_chars(to, to + 32, Value.Double).ptr);
            return true;
        }
        case TValue::TKind::Blob:
            return false;
        case TValue::TKind::Text:
        case TValue::TKind::Stamp:
            break;
        }
        const QByteArray text = ValueText(Value);
        char *to = FStageRows.Room(2 * text.size());
        for (const char c : text) {
            const char escape = c == '\\'   ? '\\'
                                : c == '\t' ? 't'
                                : c == '\n' ? 'n'
                                : c == '\r' ? 'r'
                                : c == '\0' ? '0'
                                            : 0;
            if (escape) {
                *to++ = '\\';
                *to++ = escape;
            } else {
                *to++ = c;
            }
        }
        FStageRows.SetEnd(to);
        return true;
    }

    // The rounds of statements over the batch in the temporary table.
    bool RunRounds(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts)
    {
        std::vector<std::vector<QByteArray>> result;
        if (!Send(FRounds, &result) || result.empty() || result[0].empty())
            return false;
        const int rounds = qMax(1, result[0][0].toInt());
        if (rounds > MaxBatchRounds)
            return false;
        const bool addOrUpdate = FAction == TDbKeyedRows::TAction::AddOrUpdate;
        Counts.assign(Rows.size(), addOrUpdate ? std::vector<qint64>{0, 1} : std::vector<qint64>{0});
        try {
            FConnection.StartTransaction();
            if (rounds > 1 && !Send(FRank))
                return Undo();
            for (int round = 1; round <= rounds; ++round) {
                result.clear();
                QByteArray text = FRound;
                text.replace("ferrolin_round", QByteArray::number(round));
                if (!Send(text, &result))
                    return Undo();
                for (const std::vector<QByteArray> &hit : result) {
                    const qint64 at = hit.at(0).toLongLong();
                    const qint64 count = hit.at(1).toLongLong();
                    if (at >= 1 && at <= qint64(Rows.size()))
                        Counts[size_t(at - 1)] =
                            addOrUpdate ? std::vector<qint64>{count, 0} : std::vector<qint64>{count};
                }
            }
            FConnection.Commit();
        } catch (const EDbError &) {
            FConnection.CheckUsable();
            if (!FConnection.Alive())
                throw;
            return Undo();
        }
        return true;
    }

    // The temporary table and the statements of a batch run as a whole, when the rows can be.
    void PrepareWhole(const TDbKeyedRows &Keyed)
    {
        const int n = ParamCount();
        if (Keyed.Columns.empty() || n == 0 || FStatements > 2)
            return;
        const std::vector<const TDbKeyedRows::TColumn *> columns = KeyedColumns(Keyed);
        if (columns.empty())
            return;
        QByteArrayList names;
        QByteArrayList keys;
        QByteArrayList keyNames;
        QByteArrayList nullKeys;
        QByteArrayList sets;
        QByteArrayList picks;
        for (const TDbKeyedRows::TColumn *column : columns) {
            const QByteArray name = FConnection.QuoteName(column->Name).toUtf8();
            names << name;
            picks << "s." + name;
            if (column->Key) {
                keys << "t." + name + " = s." + name;
                keyNames << "s." + name;
                nullKeys << "s." + name + " is null";
            } else {
                sets << "t." + name + " = s." + name;
            }
        }
        const bool update = Keyed.Action != TDbKeyedRows::TAction::Delete;
        if (keys.isEmpty() || (update && sets.isEmpty()))
            return;
        const QByteArray table = Keyed.Table.toUtf8();
        FStage = "ferrolin_stage_" + QByteArray::number(quintptr(this), 16);
        // The target's columns with their types and collations, without its keys, defaults and
        // triggers; in memory, which takes the rounds' writes to it for less, where the columns
        // allow (no blobs, and a batch within the server's size of such tables).
        FStageCreate =
            "CREATE TEMPORARY TABLE " + FStage +
            " (ferrolin_o INT NOT NULL DEFAULT 0, ferrolin_r INT NOT NULL DEFAULT 1, "
            "ferrolin_hits BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (ferrolin_o)) ENGINE=MEMORY SELECT " +
            names.join(", ") + " FROM " + table + " LIMIT 0";
        FStageInMemory = true;
        if (!CreateStage()) {
            // A target that cannot be copied so runs row by row.
            FStage.clear();
            return;
        }
        FAction = Keyed.Action;
        FStageInsert = "INSERT INTO " + FStage + " (ferrolin_o, " + names.join(", ") + ") VALUES ";
        FStageLoad = TMariaDbConnection::LocalLoadStatement(
            QString::fromUtf8(FStage), QStringLiteral("ferrolin_o, ") + QString::fromUtf8(names.join(", ")));
        const QByteArray stage = FStage + " s";
        const QByteArray on = keys.join(" AND ");
        // A row with a null key matches no row and no other row: it needs no round of its own.
        FRounds = "SELECT max(c) FROM (SELECT count(*) c FROM " + stage + " WHERE NOT (" +
                  nullKeys.join(" OR ") + ") GROUP BY " + keyNames.join(", ") + ") d";
        FRank = "UPDATE " + stage + " JOIN (SELECT s.ferrolin_o, row_number() OVER (PARTITION BY " +
                keyNames.join(", ") + ", CASE WHEN " + nullKeys.join(" OR ") +
                " THEN s.ferrolin_o END ORDER BY s.ferrolin_o) AS r FROM " + stage +
                ") x ON x.ferrolin_o = s.ferrolin_o SET s.ferrolin_r = x.r";
        const QByteArray inRound = " s.ferrolin_r = ferrolin_round";
        FRound = "UPDATE " + stage + " SET s.ferrolin_hits = (SELECT count(*) FROM " + table + " t WHERE " +
                 on + ") WHERE" + inRound + ";";
        switch (Keyed.Action) {
        case TDbKeyedRows::TAction::AddOrUpdate:
            FRound += "UPDATE " + table + " t JOIN " + stage + " ON " + on + " SET " + sets.join(", ") +
                      " WHERE" + inRound + ";INSERT INTO " + table + " (" + names.join(", ") + ") SELECT " +
                      picks.join(", ") + " FROM " + stage + " WHERE" + inRound +
                      " AND s.ferrolin_hits = 0 ORDER BY s.ferrolin_o;";
            break;
        case TDbKeyedRows::TAction::Update:
            FRound += "UPDATE " + table + " t JOIN " + stage + " ON " + on + " SET " + sets.join(", ") +
                      " WHERE" + inRound + ";";
            break;
        case TDbKeyedRows::TAction::Delete:
            FRound += "DELETE t FROM " + table + " t JOIN " + stage + " ON " + on + " WHERE" + inRound + ";";
            break;
        }
        FRound += "SELECT s.ferrolin_o, s.ferrolin_hits FROM " + stage + " WHERE" + inRound +
                  " AND s.ferrolin_hits > 0";
        RunAsWhole(Keyed.BatchRows);
        WholeInBackground();
    }

    // Runs a text of statements; the rows of its last result set go to Rows. False when the server
    // refused a statement; raises EDbError when the connection is lost.
    bool Send(const QByteArray &Text, std::vector<std::vector<QByteArray>> *Rows = nullptr)
    {
        MYSQL *m = FConnection.Handle();
        bool failed = mysql_real_query(m, Text.constData(), static_cast<unsigned long>(Text.size())) != 0;
        while (!failed) {
            if (MYSQL_RES *result = mysql_store_result(m)) {
                if (Rows) {
                    Rows->clear();
                    const unsigned int fields = mysql_num_fields(result);
                    while (MYSQL_ROW row = mysql_fetch_row(result)) {
                        const unsigned long *lengths = mysql_fetch_lengths(result);
                        std::vector<QByteArray> values;
                        for (unsigned int f = 0; f < fields; ++f)
                            values.emplace_back(row[f] ? row[f] : "", row[f] ? qsizetype(lengths[f]) : 0);
                        Rows->push_back(std::move(values));
                    }
                }
                mysql_free_result(result);
            } else if (mysql_field_count(m) != 0) {
                failed = true;
                break;
            }
            const int more = mysql_next_result(m);
            if (more < 0)
                return true;
            failed = more > 0;
        }
        FFailure = mysql_errno(m);
        const QString error = FConnection.LastError();
        if (!FConnection.Alive())
            throw EDbError(error);
        return false;
    }

    bool Undo()
    {
        FConnection.Rollback();
        return false;
    }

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
    TDbKeyedRows::TAction FAction = TDbKeyedRows::TAction::AddOrUpdate;
    QByteArray FStage;
    bool FClosed = false;
    QByteArray FStageCreate;
    bool FStageInMemory = false;
    // The server's error number of the statement of the batch that failed last.
    unsigned int FFailure = 0;
    QByteArray FStageInsert;
    QByteArray FStageLoad;
    // The batch in the load's text form, and whether the server takes such loads.
    TZelGrowBuffer<char> FStageRows;
    bool FStageByLoad = true;
    QByteArray FRounds;
    QByteArray FRank;
    QByteArray FRound;
};

} // namespace

std::unique_ptr<TDbBatch> CreateMariaDbBatch(TMariaDbConnection &Connection, const QStringList &Statements,
                                             int BatchRows, const TDbKeyedRows &Keyed)
{
    const QString sql = Statements.join(QLatin1Char(';'));
    const TParsedStatement parsed = ParseStatementParameters(sql, TMarkerStyle::Question, TSqlSyntax::MySql);
    return std::make_unique<TMariaDbBatch>(Connection, parsed, sql, int(Statements.size()), BatchRows, Keyed);
}

} // namespace ferrolin
