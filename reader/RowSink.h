#pragma once

// Where a source kind's routine puts its columns and rows. A kind defines its columns once per
// table or file: their number, then each column's name and description, named and numbered by the
// kind's own rule (DefineColumns). Delivering a row is the same step for every kind: the progress position
// moves to the row's number, the row goes out (ProcessRecord: counting, record flags, the row event, the
// consumers, the rejected-records file), and the answer says whether to read on: not once the read was
// aborted, nor at the row limit, which is logged
// ("Read first N ...") and, where the kind says so, ends the whole read instead of this table.

#include "reader/SourceRead.h"

namespace ferrolin {

// What the row limit counts.
enum class TRowLimit
{
    Records,  // ReadAllData and NoOfRecordsToRead: the rows of each table or file
    Messages, // ReadAllTables and NoOfTablesToRead: the messages of a queue or listener
    None      // the driver limits the kind (file system), or a pass of its own (the listeners)
};

// What reaching the row limit ends.
enum class TLimitEnds
{
    Table, // this table or file; the driver reads the next one from its first row
    Read   // the whole read: the read is aborted
};

// How a kind names its columns: each kind fixes its rule.
enum class TColumnNaming
{
    Rule,      // "[" + upper-cased name + "]", made unique; as given with KeepFieldNames
    Bracketed, // "[" + name + "]" in its own case, made unique; as given with KeepFieldNames
    Upper,     // "[" + upper-cased name + "]", nothing else
    Unique,    // the name made unique against the columns before it
    Fixed      // the name as given
};

// Where a kind's FieldID numbering starts (FieldNo always counts from 1).
enum class TColumnIds
{
    FromZero,
    FromOne
};

// The rows that Limit of Connection allows: of each table or file (Records), of the read
// (Messages); -1 where it allows all of them.
qint64 RowLimit(const TReaderConnection &Connection, TRowLimit Limit);
// Rows delivered reach Limit of Connection.
bool RowLimitReached(const TReaderConnection &Connection, TRowLimit Limit, qint64 Rows);

// A column's description besides its number and name: text of DataType, Length characters long.
TODBCFieldDesc TextColumn(const QString &DataType = QStringLiteral("WIDESTRING"), qint32 Length = 20);
// A column as a data-access layer describes it: Size characters long or, with a Precision, a number
// of Precision digits, Size of them decimals.
TODBCFieldDesc SizedColumn(const QString &DataType, qint32 Size, qint32 Precision, bool Mandatory);

class TRowSink
{
public:
    explicit TRowSink(TSourceRead &Source, TRowLimit Limit = TRowLimit::Records,
                      TLimitEnds Ends = TLimitEnds::Table);

    // Sizes the row, the source field list and the descriptions to Count columns (existing ones
    // stay until they are defined), which DefineColumn then names by Naming and numbers by Ids.
    void DefineColumns(qsizetype Count, TColumnNaming Naming, TColumnIds Ids);
    // Column Index: its name by the kind's rule in the row (not null), the source field list and
    // the descriptions, which take Desc with the column's number and name.
    void DefineColumn(qsizetype Index, const QString &Name, TODBCFieldDesc Desc = TextColumn());

    // Column Index's entry in the source field list and its description, as DefineColumn left
    // them, for a kind that amends them.
    TFieldMap &Field(qsizetype Index) { return FSource.ColumnFields()[size_t(Index)]; }
    TODBCFieldDesc &Description(qsizetype Index) { return FSource.ColumnDescs()[size_t(Index)]; }

    // The row to fill before DeliverRow: StrValue and ValueIsNull of every column.
    TTrValues &Row() { return FSource.Row(); }

    // Delivers the row, the progress position being the row's number; true while the routine is
    // to read on.
    bool DeliverRow() { return DeliverRow(qint64(FSource.CurRecNo()) + 1); }
    // The same with a progress position of the source's own scale (a file position, say).
    bool DeliverRow(qint64 Position);
    // Counts Text as a row read and rejected instead of delivering one (RejectSourceText); the
    // answer as DeliverRow's.
    bool RejectRow(const QString &Text, const QString &Reason);
    // The rows the limit allows, -1 for all of them (RowLimit).
    qint64 Limit() const;
    // The limit is reached once Rows are delivered since the table's start.
    bool LimitReached(qint64 Rows) const;
    // The limit is reached: the rows delivered since the table's start are as many as it allows.
    bool LimitReached() const { return LimitReached(FSource.CurRecNo()); }
    // Whether to read on, as DeliverRow answers: false when the read was aborted, or (logged, and
    // aborting where the limit ends the read) at the limit.
    bool ReadOn();

private:
    TSourceRead &FSource;
    const TRowLimit FLimit;
    const TLimitEnds FEnds;
    TColumnNaming FNaming = TColumnNaming::Rule;
    TColumnIds FIds = TColumnIds::FromZero;
};

} // namespace ferrolin
