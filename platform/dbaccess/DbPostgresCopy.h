#pragma once

// The PostgreSQL bulk loader: rows streamed with COPY ... FROM STDIN, in text format or in binary
// format, one COPY per batch. COPY is all or nothing: when the server refuses a batch, the batch
// is split in halves and each half sent again, down to the single rows that the server refuses,
// which are reported with its message; the rest is written. One batch is sent on a thread of its
// own while the next is built, so that the server reads rows while the program prepares more.
//
// The binary format covers the common column types (Boolean, integers, floating-point and numeric
// numbers, text, dates, times, time stamps without time zone, bytea, uuid); a table with a column
// of another type is loaded in text format, which the server takes for every type.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"

#include <future>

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

    void SetNull(int Column) override;
    void SetText(int Column, QStringView Value) override;
    void SetInteger(int Column, qint64 Value, QStringView Text) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override { return FBatches.PendingRows(); }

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
    using TBatch = TEncodedBatch;

    // Waits for the verdict of the batch in flight, sends the one being filled and leaves it in
    // flight.
    void SendBatch();
    // The verdict of the batch in flight: written, or split until the refused rows are found.
    void CollectSent();
    // Sends rows First .. Last - 1 of Batch as one COPY, without waiting for the verdict.
    void StartRows(const TBatch &Batch, size_t First, size_t Last);
    // The verdict of the COPY that StartRows sent: the server's message when it refused the rows,
    // else empty.
    QString FinishRows();
    // Sends rows of the sent batch and waits for the verdict, halving the range where the server
    // refuses it.
    void SendOrSplit(size_t First, size_t Last);
    void SplitRefused(size_t First, size_t Last, const QString &Error);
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
    // The batch being filled, and the one in flight (sent last, its verdict open).
    TDoubleBatch<TBatch> FBatches;
    // The rows of the last COPY could not all be sent.
    bool FSendFailed = false;
    // The send of the batch in flight, and then the server's message when it refused the batch.
    std::future<QString> FSending;
};

} // namespace ferrolin
