#pragma once

// The PostgreSQL bulk loader: rows streamed with COPY ... FROM STDIN, in text format or in binary
// format, one COPY per batch. COPY is all or nothing: when the server refuses a batch, the batch
// is split in halves and each half sent again, down to the single rows that the server refuses,
// which are reported with its message; the rest is written.
//
// The binary format covers the common column types (Boolean, integers, floating-point and numeric
// numbers, text, dates, times, time stamps without time zone, bytea, uuid); a table with a column
// of another type is loaded in text format, which the server takes for every type.

#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

class TPgConnection;

class TPgCopyLoader : public TDbLoader
{
public:
    TPgCopyLoader(TPgConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                  const TDbLoaderOptions &Options);

    // True when the rows travel in the binary format (asked for, and every column's type has a
    // binary form here).
    bool Binary() const { return FBinary; }

    void SetNull(int Column) override;
    void SetText(int Column, const QString &Value) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override { return static_cast<qint64>(FTags.size()); }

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
    void SendBatch();
    // Sends rows First .. Last - 1 of the batch as one COPY; the server's message when it refuses
    // them, else empty.
    QString SendRows(size_t First, size_t Last);
    // Sends the rows, halving the range where the server refuses it.
    void SendOrSplit(size_t First, size_t Last);
    bool EncodeBinary(int Column, const QString &Value, QByteArray &Out, QString &Error) const;

    TPgConnection &FConnection;
    QByteArray FCommand;
    bool FBinary = false;
    int FBatchRows;
    std::vector<TEncoding> FEncodings;
    // The current row: one encoded cell per column, with a null flag.
    std::vector<QByteArray> FCells;
    std::vector<char> FNullCells;
    QString FRowError;
    // The batch: the encoded rows one after the other, where each starts and its tag.
    QByteArray FBatch;
    std::vector<qsizetype> FRowStarts;
    std::vector<qint64> FTags;
};

} // namespace ferrolin
