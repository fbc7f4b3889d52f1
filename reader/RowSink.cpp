/*
 * Puts a source kind's columns and rows into the reader's shared arrays and decides after each row
 * whether reading goes on. DefineColumns sizes the arrays and fixes the naming and numbering rule,
 * and DefineColumn then fills one column at a time. DeliverRow and RejectRow both end in ReadOn,
 * which checks for an abort and the row limit. The free functions work out that limit, also for
 * code that uses no sink.
 */
#include "reader/RowSink.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"

namespace ferrolin {

namespace {

// Adds just the bracket that is absent: "ID" and "[ID" both become "[ID]", and an empty name
// becomes "[]".
QString Bracketed(const QString &Name)
{
    QString bracketed = Name;
    if (!bracketed.startsWith(QLatin1Char('[')))
        bracketed.prepend(QLatin1Char('['));
    if (!bracketed.endsWith(QLatin1Char(']')))
        bracketed.append(QLatin1Char(']'));
    return bracketed;
}

} // namespace

TODBCFieldDesc TextColumn(const QString &DataType, qint32 Length)
{
    TODBCFieldDesc desc;
    desc.DataType = DataType;
    desc.Length = Length;
    return desc;
}

TODBCFieldDesc SizedColumn(const QString &DataType, qint32 Size, qint32 Precision, bool Mandatory)
{
    TODBCFieldDesc desc = TextColumn(DataType, Size);
    desc.Precision = Precision;
    desc.Mandatory = Mandatory;
    // With a precision, Size holds the decimals and Precision the digits: Size 2 and Precision 10
    // give Length 10, Scale 2 and Size 10. Without one, Size is simply the length.
    if (Precision != 0) {
        desc.Length = Precision;
        desc.Scale = Size;
        desc.Size = Precision;
    }
    return desc;
}

// A limit of 0 is a real limit, distinct from -1 for no limit.
qint64 RowLimit(const TReaderConnection &Connection, TRowLimit Limit)
{
    switch (Limit) {
    case TRowLimit::Records:
        return Connection.ReadAllData ? -1 : qint64(Connection.NoOfRecordsToRead);
    case TRowLimit::Messages:
        return Connection.ReadAllTables ? -1 : qint64(Connection.NoOfTablesToRead);
    case TRowLimit::None:
        return -1;
    }
    return -1;
}

bool RowLimitReached(const TReaderConnection &Connection, TRowLimit Limit, qint64 Rows)
{
    const qint64 limit = RowLimit(Connection, Limit);
    // The sign test comes first, or -1 would count as reached by any number of rows.
    return limit >= 0 && Rows >= limit;
}

TRowSink::TRowSink(TSourceRead &Source, TRowLimit Limit, TLimitEnds Ends)
    : FSource(Source)
    , FLimit(Limit)
    , FEnds(Ends)
{}

void TRowSink::DefineColumns(qsizetype Count, TColumnNaming Naming, TColumnIds Ids)
{
    FNaming = Naming;
    FIds = Ids;
    FSource.SetArraysLength(Count);
}

// Writes the final name to three places, the row, the source field list and the description, so
// that they agree. DefineColumns must have run before, with a Count above Index.
void TRowSink::DefineColumn(qsizetype Index, const QString &Name, TODBCFieldDesc Desc)
{
    TFieldMaps &fields = FSource.ColumnFields();
    FERROLIN_ASSERT(Index >= 0 && Index < qsizetype(fields.size()), "DefineColumns sized the columns");
    const bool keep = FSource.KeepFieldNames();
    QString name = Name;
    switch (FNaming) {
    case TColumnNaming::Rule:
        // With KeepFieldNames the given name stays as it is, without brackets or a uniqueness
        // check; otherwise "id" becomes "[ID]" before it is made unique.
        if (!keep)
            name = MakeUniqueColumnName(fields, int(Index), Bracketed(Name.toUpper()));
        break;
    case TColumnNaming::Bracketed:
        if (!keep)
            name = MakeUniqueColumnName(fields, int(Index), Bracketed(Name));
        break;
    case TColumnNaming::Upper:
        name = Bracketed(Name).toUpper();
        break;
    case TColumnNaming::Unique:
        name = MakeUniqueColumnName(fields, int(Index), Name);
        break;
    case TColumnNaming::Fixed:
        break;
    }
    TTrValue &value = FSource.Row()[size_t(Index)];
    // For Index 2, FieldID is 2 or 3 depending on the kind's rule, while FieldNo below is 3 in
    // both cases.
    value.FieldID = qint32(FIds == TColumnIds::FromZero ? Index : Index + 1);
    value.FieldName = name;
    value.ValueIsNull = false;
    fields[size_t(Index)].FieldName = name;
    Desc.FieldNo = qint32(Index + 1);
    Desc.FieldName = name;
    FSource.ColumnDescs()[size_t(Index)] = std::move(Desc);
}

bool TRowSink::DeliverRow(qint64 Position)
{
    // Set before the delivery, so that a progress report made while it runs shows this row.
    FSource.StatusInfo().Position = Position;
    FSource.ProcessRecord();
    return ReadOn();
}

bool TRowSink::RejectRow(const QString &Text, const QString &Reason)
{
    FSource.RejectSourceText(Text, Reason);
    // Set after the rejection, when CurRecNo already includes the rejected row; DeliverRow sets
    // its position beforehand and so works with the number plus one.
    FSource.StatusInfo().Position = FSource.CurRecNo();
    return ReadOn();
}

qint64 TRowSink::Limit() const
{
    return RowLimit(FSource.Connection(), FLimit);
}

bool TRowSink::LimitReached(qint64 Rows) const
{
    return RowLimitReached(FSource.Connection(), FLimit, Rows);
}

bool TRowSink::ReadOn()
{
    // Checked before the limit, so an aborted read ends without the "Read first" line, even if the
    // limit is reached as well.
    if (FSource.Aborted())
        return false;
    if (!LimitReached())
        return true;
    FSource.LogInformation(QStringLiteral("Read first ") + FormatCount(Limit()) +
                           QStringLiteral(" records/lines/messages"));
    // Stops the whole read, where returning false alone would end just this table or file.
    if (FEnds == TLimitEnds::Read)
        FSource.Abort();
    return false;
}

} // namespace ferrolin
