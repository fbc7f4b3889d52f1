#include "platform/dbaccess/DbBatch.h"

#include "platform/dbaccess/DbText.h"

#include "foundation/ZelAssert.h"

#include <cstring>

namespace ferrolin {

namespace {

// Rows of a failing batch run again in batches of this many rows at first.
constexpr qsizetype RetryRows = 16;
// A batch run as a whole holds at most about this many bytes of values.
constexpr qsizetype MaxWholeBytes = 8 * 1024 * 1024;

} // namespace

// A batch of rows as the lanes run it: its verdicts are given on the owner's thread, in the
// batches' order.
class TDbRowBatch::TLaneBatch : public TDbLaneWork
{
public:
    TLaneBatch(TDbRowBatch &Owner, std::deque<TRow> &Rows)
        : FOwner(Owner)
    {
        FRows.swap(Rows);
    }

    bool Run(int Lane) override { return FOwner.WholeOn(Lane, FRows, FCounts); }
    bool Commit(int Lane) override { return FOwner.CommitOn(Lane); }
    void Rollback(int Lane) override { FOwner.RollbackOn(Lane); }
    void Settled() override
    {
        FERROLIN_ASSERT(FCounts.size() == FRows.size(), "a batch written whole has each row's counts");
        FOwner.FLaneRows -= qsizetype(FRows.size());
        for (size_t i = 0; i < FRows.size(); ++i)
            if (FOwner.OnRowDone)
                FOwner.OnRowDone(FRows[i].Tag, FCounts[i]);
        for (TRow &row : FRows)
            FOwner.Recycle(row);
    }
    // Row by row on the batch's own connection: no lane runs while a batch is narrowed, so that
    // connection sees what the lanes committed and holds nothing of theirs.
    void Narrow(int) override
    {
        FOwner.FLaneRows -= qsizetype(FRows.size());
        FOwner.RunRows(FRows);
    }

private:
    TDbRowBatch &FOwner;
    std::deque<TRow> FRows;
    std::vector<std::vector<qint64>> FCounts;
};

TDbRowBatch::TDbRowBatch(const QString &Sql, QStringList Names, int BatchRows)
    : FBatchRows(qMax(1, BatchRows))
    , FLimit(FBatchRows)
{
    SetParameters(Sql, std::move(Names));
    FValues.assign(static_cast<size_t>(ParamCount()), TValue());
}

TDbRowBatch::TValue &TDbRowBatch::Slot(int Index)
{
    CheckIndex(Index);
    TValue &v = FValues[static_cast<size_t>(Index)];
    // The bytes keep their room for the next text.
    v.Bytes.resize(0);
    return v;
}

void TDbRowBatch::BindNull(int Index)
{
    Slot(Index).Kind = TValue::TKind::Null;
    RememberText(Index, QStringView());
}

void TDbRowBatch::BindInt64(int Index, qint64 Value)
{
    TValue &v = Slot(Index);
    v.Kind = TValue::TKind::Int;
    v.Int = Value;
    RememberNumber(Index, Value);
}

void TDbRowBatch::BindDouble(int Index, double Value)
{
    TValue &v = Slot(Index);
    v.Kind = TValue::TKind::Double;
    v.Double = Value;
    RememberNumber(Index, Value);
}

void TDbRowBatch::BindText(int Index, QStringView Value)
{
    TValue &v = Slot(Index);
    v.Kind = TValue::TKind::Text;
    AppendUtf8(v.Bytes, Value);
    RememberBound(Index);
}

QString TDbRowBatch::BoundText(int Index) const
{
    return QString::fromUtf8(FValues[static_cast<size_t>(Index)].Bytes);
}

void TDbRowBatch::BindTimeStamp(int Index, const TSQLTimeStamp &Value)
{
    TValue &v = Slot(Index);
    v.Kind = TValue::TKind::Stamp;
    v.Stamp = Value;
    RememberText(Index, TimeStampText(Value));
}

void TDbRowBatch::BindBlob(int Index, const QByteArray &Value)
{
    TValue &v = Slot(Index);
    v.Kind = TValue::TKind::Blob;
    v.Bytes = Value;
    RememberText(Index, QString::fromLatin1(Value.toHex()));
}

QByteArray TDbRowBatch::ValueText(const TValue &Value)
{
    switch (Value.Kind) {
    case TValue::TKind::Int:
        return QByteArray::number(Value.Int);
    case TValue::TKind::Double:
        return QByteArray::number(Value.Double, 'g', 17);
    case TValue::TKind::Stamp:
        return TimeStampText(Value.Stamp).toUtf8();
    case TValue::TKind::Text:
    case TValue::TKind::Blob:
        return Value.Bytes;
    case TValue::TKind::Null:
        break;
    }
    return QByteArray();
}

void TDbRowBatch::Add(qint64 Tag)
{
    // A full batch runs before the next row joins: a row's verdict never comes while it is added.
    if (!FStopped && !FWaiting.empty() &&
        (AsWhole() ? qsizetype(FWaiting.size()) >= FWholeRows || FWaitingBytes >= MaxWholeBytes
                   : qsizetype(FWaiting.size()) >= FLimit || Full()))
        RunWaiting();
    // The values are copied into the buffers of a row that is done with, so that a row costs no
    // allocation once the batches run.
    TRow row;
    if (!FSpareRows.empty()) {
        row = std::move(FSpareRows.back());
        FSpareRows.pop_back();
    }
    row.Tag = Tag;
    row.Values.resize(FValues.size());
    for (size_t i = 0; i < FValues.size(); ++i) {
        const TValue &from = FValues[i];
        TValue &to = row.Values[i];
        to.Kind = from.Kind;
        to.Int = from.Int;
        to.Double = from.Double;
        to.Stamp = from.Stamp;
        if (from.Kind == TValue::TKind::Blob) {
            to.Bytes = from.Bytes;
        } else {
            to.Bytes.resize(from.Bytes.size());
            if (!from.Bytes.isEmpty())
                std::memcpy(to.Bytes.data(), from.Bytes.constData(), size_t(from.Bytes.size()));
        }
    }
    if (AsWhole())
        for (const TValue &v : row.Values)
            FWaitingBytes += v.Bytes.size() + 16;
    if (FStopped) {
        FHeld.push_back(std::move(row));
        return;
    }
    FWaiting.push_back(std::move(row));
    // Rows of a batch run as a whole are sent when it runs.
    if (!AsWhole())
        Added(FWaiting.back());
    CheckQueues();
}

void TDbRowBatch::Finish()
{
    if (!FWaiting.empty())
        RunWaiting();
    if (FLanes)
        OnLanes([this] { FLanes->Finish(); });
    SettleSent();
    CheckQueues();
}

void TDbRowBatch::CheckQueues() const
{
    FERROLIN_ASSERT(FHeld.empty() || (FStopped && FWaiting.empty() && FSent.empty()),
                    "a row is waiting, in flight or held after the stop: never two of these at once");
    FERROLIN_ASSERT(FSent.empty() || AsWhole(), "only a batch run as a whole is in flight");
    FERROLIN_ASSERT(FSent.empty() || !FLanes, "batches on lanes are in flight on the lanes alone");
}

void TDbRowBatch::RunWaiting()
{
    // The batch before goes first: its verdicts, and the rows it leaves to run row by row. The
    // rows waiting stay where they are until it has settled.
    if (AsWhole())
        SettleSent();
    std::deque<TRow> rows;
    rows.swap(FWaiting);
    FWaitingBytes = 0;
    if (!AsWhole()) {
        RunRows(rows);
        return;
    }
    if (FStopped) {
        for (TRow &row : rows)
            FHeld.push_back(std::move(row));
        return;
    }
    if (!FLanesChosen) {
        FLanesChosen = true;
        const int lanes = FLaneCount > 0 ? FLaneCount : TDbOrderedLanes::DefaultLanes();
        // A load that stops at its first refused row has nothing run after that row.
        QString why;
        if (lanes > 1 && StopAtFailure)
            why = QStringLiteral("the load stops at its first refused row");
        else if (lanes > 1) {
            const int opened = OpenLanes(lanes, why);
            if (opened > 1)
                FLanes = std::make_unique<TDbOrderedLanes>(opened);
        }
        if (!why.isEmpty())
            FLanesNote = FLanes ? QStringLiteral("The rows are written on %1 connections at once: %2")
                                      .arg(FLanes->Lanes())
                                      .arg(why)
                                : QStringLiteral("The rows are written on one connection: %1").arg(why);
    }
    if (FLanes) {
        HandToLanes(rows);
        return;
    }
    FSent.swap(rows);
    SendWhole(FSent);
}

void TDbRowBatch::HandToLanes(std::deque<TRow> &Rows)
{
    FLaneRows += qsizetype(Rows.size());
    OnLanes([this, &Rows] { FLanes->Hand(std::make_unique<TLaneBatch>(*this, Rows)); });
}

template<typename Work>
void TDbRowBatch::OnLanes(Work &&W)
{
    try {
        W();
    } catch (...) {
        // A lane that can write no more leaves the rows it held without a verdict.
        for (int lane = 1; lane < FLanes->Lanes(); ++lane)
            if (TDbConnection *connection = LaneConnection(lane))
                FLanesLost.Check(*connection);
        throw;
    }
}

void TDbRowBatch::SettleSent()
{
    if (FSent.empty())
        return;
    std::vector<std::vector<qint64>> counts;
    bool whole = false;
    try {
        whole = RunWhole(FSent, counts);
    } catch (...) {
        // Its rows have no verdict and stay pending; the batch is not run a second time.
        FRunning += qsizetype(FSent.size());
        FSent.clear();
        throw;
    }
    std::deque<TRow> rows;
    rows.swap(FSent);
    if (whole) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (OnRowDone)
                OnRowDone(rows[i].Tag, counts[i]);
        for (TRow &row : rows)
            Recycle(row);
        return;
    }
    RunRows(rows);
}

bool TDbRowBatch::RunWhole(const std::deque<TRow> &Rows, std::vector<std::vector<qint64>> &Counts)
{
    return FBackground.Running() ? FBackground.Take(Counts) : Whole(Rows, Counts);
}

void TDbRowBatch::SendWhole(const std::deque<TRow> &Rows)
{
    if (FInBackground)
        FBackground.Start([this, &Rows](TBackgroundWhole::TCounts &Counts) { return Whole(Rows, Counts); });
}

void TDbRowBatch::Recycle(TRow &Row)
{
    // A blob's bytes are shared with the value bound, and a moved row has no buffers left.
    if (Row.Values.empty())
        return;
    for (TValue &v : Row.Values)
        if (v.Kind == TValue::TKind::Blob)
            v.Bytes = QByteArray();
    FSpareRows.push_back(std::move(Row));
}

void TDbRowBatch::RunRows(std::deque<TRow> &Rows)
{
    struct TItem
    {
        TRow Row;
        bool Refused = false;
        QString Message;
    };
    std::deque<TItem> work;
    std::deque<TRow> rows;
    FRunning += qsizetype(Rows.size());
    if (AsWhole()) {
        // The rows of a batch the server refused as a whole: sent row by row now, as many at once
        // as a batch of rows takes.
        for (TRow &row : Rows)
            work.push_back(TItem{std::move(row), false, QString()});
    } else {
        rows.swap(Rows);
    }
    for (;;) {
        if (!rows.empty()) {
            const TRun run = Run(rows);
            // The verdicts of the rows written; what is left goes before the rest of the work.
            const qsizetype n = qsizetype(rows.size());
            FERROLIN_ASSERT(qsizetype(run.Counts.size()) >= qMin(run.Committed, n),
                            "the rows written come first and have their counts");
            FERROLIN_ASSERT(run.FailedAt < 0 || (run.FailedAt >= run.Committed && run.FailedAt < n),
                            "the refused row is among the rows not written");
            for (qsizetype i = 0; i < run.Committed && i < n; ++i) {
                --FRunning;
                if (OnRowDone)
                    OnRowDone(rows[size_t(i)].Tag, run.Counts[size_t(i)]);
                Recycle(rows[size_t(i)]);
            }
            std::deque<TItem> left;
            if (run.Committed >= n) {
                FLimit = qMin(FBatchRows, FLimit * 2);
            } else if (run.FailedAt < 0) {
                // The commit was refused: no row can be told from the others, so each runs alone.
                for (qsizetype i = run.Committed; i < n; ++i)
                    left.push_back(TItem{std::move(rows[size_t(i)]), n - run.Committed == 1, run.Message});
                FLimit = 1;
            } else {
                for (qsizetype i = run.Committed; i < n; ++i)
                    left.push_back(TItem{std::move(rows[size_t(i)]), i == run.FailedAt,
                                         i == run.FailedAt ? run.Message : QString()});
                FLimit = qMin(FLimit, RetryRows);
            }
            while (!left.empty()) {
                work.push_front(std::move(left.back()));
                left.pop_back();
            }
            rows.clear();
        }
        while (!work.empty() && work.front().Refused) {
            --FRunning;
            Report(work.front().Row, work.front().Message);
            Recycle(work.front().Row);
            work.pop_front();
            if (StopAtFailure) {
                FStopped = true;
                FRunning -= qsizetype(work.size());
                for (TItem &item : work)
                    FHeld.push_back(std::move(item.Row));
                return;
            }
        }
        if (work.empty())
            return;
        // A stop ends the running again: the rows left keep no verdict.
        if (const TDbConnection *own = LaneConnection(0))
            own->CheckStopped();
        // The rows before a refused one had passed: they run again as one batch.
        qsizetype take = 0;
        while (take < qsizetype(work.size()) && !work[size_t(take)].Refused)
            ++take;
        if (take == qsizetype(work.size()))
            take = qMin(take, FLimit);
        FERROLIN_ASSERT(take > 0, "the refused rows at the front were reported above, so every pass "
                                  "sends at least one row");
        for (qsizetype i = 0; i < take; ++i) {
            rows.push_back(std::move(work.front().Row));
            work.pop_front();
            Added(rows.back());
            if (Full())
                break;
        }
    }
}

std::vector<const TDbKeyedRows::TColumn *> TDbRowBatch::KeyedColumns(const TDbKeyedRows &Keyed) const
{
    std::vector<const TDbKeyedRows::TColumn *> columns(size_t(ParamCount()), nullptr);
    for (const TDbKeyedRows::TColumn &column : Keyed.Columns)
        for (int p = 0; p < ParamCount(); ++p)
            if (ParamName(p).compare(column.Param, Qt::CaseInsensitive) == 0)
                columns[size_t(p)] = &column;
    for (const TDbKeyedRows::TColumn *column : columns)
        if (!column)
            return {};
    return columns;
}

void TDbRowBatch::Report(const TRow &Row, const QString &Message)
{
    if (!OnRowFailed)
        return;
    QStringList values;
    for (const TValue &v : Row.Values)
        values << (v.Kind == TValue::TKind::Blob   ? QString::fromLatin1(v.Bytes.toHex())
                   : v.Kind == TValue::TKind::Null ? QString()
                                                   : QString::fromUtf8(ValueText(v)));
    OnRowFailed(Row.Tag, Message, values);
}

} // namespace ferrolin
