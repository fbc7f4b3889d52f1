#pragma once

// A batch of the PostgreSQL bulk loader, and the encoder that turns it into COPY's form.
//
// The loader's owner hands it values one by one on its own thread, which also reads and maps the
// rows; turning them into COPY's form (UTF-8, numbers in their binary forms) would cost that thread
// about as much as the mapping. So the owner only writes down what it was given (the calls, with
// their texts as they came), and the lane that runs the batch encodes it while it sends it.

#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"

#include <QString>
#include <QStringView>

#include <cstring>
#include <limits>
#include <vector>

namespace ferrolin {

// Kinds of binary encoding, by column.
enum class TPgCopyEncoding : quint8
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

// The binary encoding of a column of the type TypeOid (None: the type has no binary form here).
TPgCopyEncoding PgCopyEncodingOf(const TDbColumn &Column);

// DATE's binary form of the Gregorian date Year-Month-Day: the days since 2000-01-01, into Days.
// False for a date the calendar lacks (year 0 or below, month or day out of range), as QDate
// refuses it; counted here, as a QDate per value costs more than the rest of its column.
inline bool PgCopyDays(int Year, int Month, int Day, qint64 &Days)
{
    if (Year < 1 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    // Years counted from March, so that the leap day ends its year; eras of 400 years.
    const qint64 y = qint64(Year) - (Month <= 2 ? 1 : 0);
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Day 0 is 0000-03-01; 2000-01-01 is day 730425.
    Days = era * 146097 + dayOfEra - 730425;
    return true;
}

// Whether Value has the binary integer form of Encoding (a column of another type reads it as text).
inline bool PgCopyIntegerFits(TPgCopyEncoding Encoding, qint64 Value)
{
    switch (Encoding) {
    case TPgCopyEncoding::Int8:
        return true;
    case TPgCopyEncoding::Int4:
        return Value >= std::numeric_limits<qint32>::min() && Value <= std::numeric_limits<qint32>::max();
    case TPgCopyEncoding::Int2:
        return Value >= std::numeric_limits<qint16>::min() && Value <= std::numeric_limits<qint16>::max();
    default:
        return false;
    }
}

// One batch: the calls that filled it, and once encoded, its rows in COPY's form (TEncodedBatch).
struct TPgCopyBatch : TEncodedBatch
{
    // A row whose value has no binary form of its column's type: refused before it is sent, and
    // reported among the verdicts of its batch, after the batch's rows before it.
    struct TEarlyRefusal
    {
        size_t RowsBefore;
        qint64 Tag;
        QString Message;
    };

    // The calls, one after the other: a kind (two bytes, so that every text starts at an even
    // offset and is read where it lies), then its column and value, or the row's tag.
    enum TCall : char
    {
        CallNull = 'N',
        CallText = 'T',
        CallInteger = 'I',
        CallEnd = 'E'
    };
    TZelGrowBuffer<char> Calls;
    // The rows ended in Calls, and where the last of them ends.
    qint64 CallRows = 0;
    qsizetype CallsEnded = 0;

    // Filled by the encoder: Bytes, RowStarts and Tags hold the rows it could encode, Refused the
    // others. A batch is encoded whole or not at all (an encoding broken off starts again).
    bool Encoded = false;
    std::vector<TEarlyRefusal> Refused;
    // Its place among the batches of the load.
    qint64 Number = 0;
    // The rows before First and the early refusals before EarlyReported are reported (a narrowing
    // broke off after them).
    size_t First = 0;
    size_t EarlyReported = 0;

    void AddNull(int Column)
    {
        char *to = Start(CallNull, sizeof(qint32));
        Put(to, qint32(Column));
        Calls.SetEnd(to + sizeof(qint32));
    }
    void AddText(int Column, QStringView Value)
    {
        const qsizetype bytes = Value.size() * qsizetype(sizeof(QChar));
        char *to = Start(CallText, 2 * sizeof(qint32) + bytes);
        Put(to, qint32(Column));
        Put(to + sizeof(qint32), qint32(Value.size()));
        to += 2 * sizeof(qint32);
        if (bytes > 0)
            std::memcpy(to, Value.data(), size_t(bytes));
        Calls.SetEnd(to + bytes);
    }
    // A value that fits its column's binary integer form.
    void AddInteger(int Column, qint64 Value)
    {
        char *to = Start(CallInteger, sizeof(qint32) + sizeof(qint64));
        Put(to, qint32(Column));
        Put(to + sizeof(qint32), Value);
        Calls.SetEnd(to + sizeof(qint32) + sizeof(qint64));
    }
    void AddEnd(qint64 Tag)
    {
        char *to = Start(CallEnd, sizeof(qint64));
        Put(to, Tag);
        Calls.SetEnd(to + sizeof(qint64));
        CallsEnded = Calls.Size();
        ++CallRows;
    }

    // The rows whose verdicts are still to be reported.
    qint64 Rows() const
    {
        if (!Encoded)
            return CallRows;
        return static_cast<qint64>(Tags.size() - First + Refused.size() - EarlyReported);
    }
    // Closes the batch for its lane: the values of a row that was never ended are dropped.
    void SealCalls() { Calls.Truncate(CallsEnded); }
    // Forgets what an encoding left, for an encoding from the start.
    void ClearEncoded()
    {
        TEncodedBatch::Clear();
        Refused.clear();
        Encoded = false;
    }
    void Clear()
    {
        ClearEncoded();
        Calls.Clear();
        CallRows = 0;
        CallsEnded = 0;
        First = 0;
        EarlyReported = 0;
    }

private:
    // Room for a call of Bytes after its kind; where they go.
    char *Start(TCall Call, qsizetype Bytes)
    {
        char *to = Calls.Room(2 + Bytes);
        to[0] = Call;
        to[1] = 0;
        return to + 2;
    }
    template<typename T>
    static void Put(char *To, T Value)
    {
        std::memcpy(To, &Value, sizeof Value);
    }
};

// Replays a batch's calls into its rows in COPY's form, in the text format or the binary one, from
// the start (what an earlier encoding left is forgotten). The columns and their encodings are only
// read, so that lanes can encode batches at once.
class TPgCopyEncoder
{
public:
    TPgCopyEncoder(const std::vector<TDbColumn> &Columns, const std::vector<TPgCopyEncoding> &Encodings,
                   bool Binary, TPgCopyBatch &Batch);

    // Encodes calls from where the last call stopped until the batch's bytes reach Bytes (after a
    // whole row) or the calls end; true when they ended, and the batch is sealed and encoded.
    bool Encode(qsizetype Bytes);

private:
    void SetNull(int Column);
    void SetText(int Column, QStringView Value);
    // Value fits its column's binary integer form (PgCopyIntegerFits).
    void SetInteger(int Column, qint64 Value);
    void EndRow(qint64 Tag);
    // Appends Value in the binary form of Column's type; false with Error when it has none.
    bool EncodeBinary(int Column, QStringView Value, QString &Error);
    // Makes Column the next cell of the row being filled: the row is started (or started anew), and
    // the columns left out before it are null.
    void MoveTo(int Column);
    void StartRow();
    void PutNull();

    const std::vector<TDbColumn> &FColumns;
    const std::vector<TPgCopyEncoding> &FEncodings;
    const bool FBinary;
    TPgCopyBatch &FBatch;
    // Where the next call of the batch starts.
    qsizetype FCall = 0;
    // The row being filled, straight in the batch: open since its first value, where it starts,
    // the column of its next cell, and the first value that has no binary form.
    bool FRowOpen = false;
    qsizetype FRowStart = 0;
    int FNextColumn = 0;
    QString FRowError;
};

} // namespace ferrolin
