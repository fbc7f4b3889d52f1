#pragma once

// The PostgreSQL bulk loader: rows streamed with COPY ... FROM STDIN, in text format or in binary
// format, one COPY per batch. COPY is all or nothing: when the server refuses a batch, the batch
// is split in halves and each half sent again, down to the single rows that the server refuses,
// which are reported with its message; the rest is written.
//
// The server's reading of the rows costs more than their building, so batches run on several
// connections at once where the table allows it (TPgConnection::LaneSafe), each in a transaction
// of its own, committed in their order (TDbOrderedLanes); elsewhere one batch is in flight while
// the next is built.
//
// The binary format covers the common column types (Boolean, integers, floating-point and numeric
// numbers, text, dates, times, time stamps without time zone, bytea, uuid); a table with a column
// of another type is loaded in text format, which the server takes for every type.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbOrderedLanes.h"

#include <memory>

namespace ferrolin {

class TPgConnection;

class TPgCopyLoader : public TDbLoader
{
public:
    TPgCopyLoader(TPgConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                  const TDbLoaderOptions &Options);
    ~TPgCopyLoader() override;

    // True when the rows travel in the binary format (asked for, and every column's type has a
    // binary form here).
    bool Binary() const { return FBinary; }
    // The connections the batches run on.
    int Lanes() const { return FLanes->Lanes(); }
    QString LanesNote() const override;

    void SetNull(int Column) override;
    void SetText(int Column, QStringView Value) override;
    void SetInteger(int Column, qint64 Value, QStringView Text) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override;

    // Kinds of binary encoding, by column.
    enum class TEncoding : quint8
    {
        Text,
        Bool,
        Int2,
        Int4,
        Int8,
        Float4,
        Float8,
        Numeric,
        Date,
        Time,
        TimeStamp,
        Bytea,
        Uuid,
        Jsonb,
        None
    };

private:
    class TLaneBatch;
    // A row whose value has no binary form of its column's type: refused before it is sent, and
    // reported among the verdicts of its batch, after the batch's rows before it.
    struct TEarlyRefusal
    {
        size_t RowsBefore;
        qint64 Tag;
        QString Message;
    };
    struct TBatch : TEncodedBatch
    {
        std::vector<TEarlyRefusal> Refused;
        // Its place among the batches of the load.
        qint64 Number = 0;
        // The rows before First and the early refusals before EarlyReported are reported (a
        // narrowing broke off after them).
        size_t First = 0;
        size_t EarlyReported = 0;

        // The rows whose verdicts are still to be reported.
        qint64 Rows() const
        {
            return static_cast<qint64>(Tags.size() - First + Refused.size() - EarlyReported);
        }
        void Clear()
        {
            TEncodedBatch::Clear();
            Refused.clear();
            First = 0;
            EarlyReported = 0;
        }
    };

    // Hands the batch being filled to the lanes, after the batches of lanes that broke off.
    void SendBatch();
    // At the first full batch: the connections the load runs on. A load of one batch stays on the
    // loader's own, which spares the server the sessions it would not use.
    void ChooseLanes();
    // After a failure that stopped the lanes: the batches they did not write come back to be sent
    // again first once the load goes on, on the connections that still reach the server.
    void Restart();
    // A batch whose lanes stopped before its verdicts were all reported.
    void Unsent(std::unique_ptr<TBatch> Batch);
    // The connection of a lane: 0 is the loader's own.
    TPgConnection &Lane(int Index) const;
    // Sends rows First .. Last - 1 of Batch as one COPY on Connection and waits for the verdict:
    // the server's message when it refused the rows, else empty. Raises EDbError when the server
    // refuses the COPY itself or the connection is lost. Runs on a lane's thread.
    QString CopyRows(TPgConnection &Connection, const TBatch &Batch, size_t First, size_t Last) const;
    // The verdicts of a batch (on the owner's thread): written whole, or split on Connection until
    // the refused rows are found (Error: the server's message for the whole batch).
    void Settle(TBatch &Batch);
    void Narrow(TPgConnection &Connection, TBatch &Batch, const QString &Error);
    void SplitRefused(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last,
                      const QString &Error);
    // Reports the early refusals of Batch not reported yet that come before its row Row (all of
    // them for the end).
    void ReportEarly(TBatch &Batch, size_t Row);
    void Written(qint64 Rows);
    void Refused(qint64 Tag, const QString &Message);
    // A batch whose verdicts are all reported: its buffers take the next batch's rows.
    void Recycle(std::unique_ptr<TBatch> Batch);
    // Appends Value in the binary form of Column's type; false with Error when it has none.
    bool EncodeBinary(int Column, QStringView Value, QString &Error);
    // Makes Column the next cell of the row being filled: the row is started (or started anew), and
    // the columns left out before it are null.
    void MoveTo(int Column);
    void StartRow();
    void PutNull();

    TPgConnection &FConnection;
    QByteArray FCommand;
    bool FBinary = false;
    int FBatchRows;
    std::vector<TEncoding> FEncodings;
    // The row being filled, straight in the batch: open since its first value, where it starts,
    // the column of its next cell, and the first value that has no binary form.
    bool FRowOpen = false;
    qsizetype FRowStart = 0;
    int FNextColumn = 0;
    QString FRowError;
    // The batch being filled, batches sealed but not handed to the lanes (in their order), and
    // batches whose verdicts are reported, for their buffers.
    std::unique_ptr<TBatch> FFilling;
    std::vector<std::unique_ptr<TBatch>> FUnsent;
    std::vector<std::unique_ptr<TBatch>> FSpare;
    qint64 FSealed = 0;
    // Rows of sealed batches whose verdicts are not reported yet.
    qint64 FHandedRows = 0;
    QString FLanesReason;
    QString FTable;
    // The connections asked for, until the first full batch chooses them.
    int FWantedLanes = 1;
    // The connections of lanes 1 and up.
    std::vector<std::unique_ptr<TPgConnection>> FExtraLanes;
    // Last: its threads end, and what they left open is rolled back, before the connections go.
    std::unique_ptr<TDbOrderedLanes> FLanes;
};

} // namespace ferrolin
