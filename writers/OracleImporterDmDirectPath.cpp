// The Oracle writer's direct path: the loader's columns, the row buffer whose cells the loader reads
// in place, one value routine per field, blocks of the loader's capacity, and the rows of a block
// that did not reach the table, rejected with their row numbers.

#include "writers/OracleImporterDmUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "platform/oracle/OracleError.h"

#include <cmath>
#include <limits>

namespace ferrolin {

namespace {

// "YYYY-MM-DD HH24:MI:SS": the date format of the loader's date columns.
QByteArray DplDateText(const TSQLTimeStamp &T)
{
    // Zero-padded to fixed widths, 19 characters for a four-digit year: 5 March 2021, 7:08:09
    // gives 2021-03-05 07:08:09. It must match the DateFormat that SetupDirectPath gives the
    // column.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(T.Year, 4, 10, QLatin1Char('0'))
        .arg(T.Month, 2, 10, QLatin1Char('0'))
        .arg(T.Day, 2, 10, QLatin1Char('0'))
        .arg(T.Hour, 2, 10, QLatin1Char('0'))
        .arg(T.Minute, 2, 10, QLatin1Char('0'))
        .arg(T.Second, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The same with the milliseconds: "YYYY-MM-DD HH24:MI:SS.FF".
QByteArray DplTimeStampText(const TSQLTimeStamp &T)
{
    // The padding matters because these digits are a decimal fraction: 7 milliseconds must become
    // .007, since .7 would mean 700.
    return DplDateText(T) + '.' + QByteArray::number(T.Fraction).rightJustified(3, '0');
}

// Name without one pair of matching enclosing quotes.
QString WithoutQuotes(const QString &Name)
{
    // Only a matching pair is removed: a name that opens with a double quote and ends with a
    // single one stays as it is, and so does a lone quote character.
    if (Name.size() >= 2 && Name.front() == Name.back() &&
        (Name.front() == QLatin1Char('"') || Name.front() == QLatin1Char('\'')))
        return Name.mid(1, Name.size() - 2);
    return Name;
}

} // namespace

// Matches each field to a loader column and sets the column's format, size and encoding and the
// field's value routine. Failures are kept in FStartError, where the first one wins. Routines are
// stored by list position but looked up by ArrayID in AssignDplValue, so the two must agree, and
// FAssigmentFunctions must already have an entry for each field.
void TOracleImporterDm::SetupDirectPath(TZELFieldDefs &FieldsList, const QString &TableName)
{
    try {
        odpl.TableName = TableName;
        odpl.GetDefaultColumns();
    } catch (const EZelError &e) {
        if (FStartError.isEmpty())
            FStartError = e.message();
        return;
    }
    FFieldsNumber = int(FieldsList.size());
    for (size_t i = 0; i < FieldsList.size(); ++i) {
        TZELFieldDef &f = FieldsList[i];
        const QString name = WithoutQuotes(f.FieldName);
        const int index = odpl.ColumnIndex(name);
        // InsertPID is the column's index in the loader, and the same index selects the field's
        // cell within a buffer row.
        f.InsertPID = index;
        if (index < 0) {
            // A field the engine fills needs a column to go to.
            if (f.MappingType != fmtNotMapped && FStartError.isEmpty())
                FStartError =
                    QStringLiteral("The table ") + TableName + QStringLiteral(" has no column ") + name;
            FAssigmentFunctions[i] = [](TZELFieldDef &) { return true; };
            continue;
        }
        TDplColumn &c = odpl.Columns[size_t(index)];
        if (f.ValFieldType == zftDate)
            c.DateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
        else if (f.ValFieldType == zftTimeStamp)
            c.DateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF");
        // 40 bytes hold both texts, 19 characters for a date and 23 with milliseconds. Wide text
        // takes two bytes per UTF-16 unit plus one: Length 10 gives 21.
        if (f.ValFieldType == zftDate || f.ValFieldType == zftTimeStamp)
            c.DataSize = 40;
        else if (f.ValFieldType == zftWideString && f.Length > 0)
            c.DataSize = f.Length * 2 + 1;
        if (c.DataSize == 0)
            c.DataSize = 4001;
        // Oracle accepts a name with a space only in double quotes, and WithoutQuotes has removed
        // any the field had. Spaces at the ends alone do not count.
        if (name.trimmed().contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('"'))) {
            c.Name = QLatin1Char('"') + name + QLatin1Char('"');
            f.FieldName = c.Name;
        }
        // The column's type comes before the field's: a text field going to an integer column is
        // converted by AssignDplInteger. Unmapped and SQL function fields keep their FieldType.
        if (f.MappingType != fmtNotMapped && f.MappingType != fmtSqlFunction) {
            if (c.DataType == dpInteger)
                f.FieldType = zftInteger;
            else if (c.DataType == dpFloat)
                f.FieldType = zftFloat;
            else if (f.ValFieldType == zftDate || f.ValFieldType == zftTimeStamp)
                f.FieldType = f.ValFieldType;
            // Wide text keeps every character as UTF-16; the 8-bit routine would lose them.
            else if (f.ValFieldType == zftWideString && c.DataType == dpString)
                f.FieldType = zftWideString;
            else
                f.FieldType = zftString;
        }
        // Tells the loader that this column's cells hold UTF-16, the form AssignDplWideString
        // supplies.
        c.Utf16 = f.FieldType == zftWideString && c.DataType == dpString;
        using TRoutine = bool (TOracleImporterDm::*)(TZELFieldDef &);
        // The unmapped case is tested first, so such a field loads NULL whatever its type; a type
        // without a routine of its own goes as 8-bit text.
        TRoutine routine = &TOracleImporterDm::AssignDplString;
        if (f.MappingType == fmtNotMapped)
            routine = &TOracleImporterDm::AssignDplNull;
        else if (f.FieldType == zftInteger)
            routine = &TOracleImporterDm::AssignDplInteger;
        else if (f.FieldType == zftFloat)
            routine = &TOracleImporterDm::AssignDplFloat;
        else if (f.FieldType == zftDate)
            routine = &TOracleImporterDm::AssignDplDate;
        else if (f.FieldType == zftTimeStamp)
            routine = &TOracleImporterDm::AssignDplTimeStamp;
        else if (f.FieldType == zftWideString)
            routine = &TOracleImporterDm::AssignDplWideString;
        FAssigmentFunctions[i] = [this, routine](TZELFieldDef &F) { return (this->*routine)(F); };
    }
}

// Prepare comes before MaxRows is read, as the buffer is sized by it. FBuffer must not be resized
// while rows are collected, because the loader holds pointers into its cells. The -1 marks each
// column as not yet filled by any row.
void TOracleImporterDm::StartDirectPath()
{
    os.Commit();
    odpl.Prepare();
    const size_t columns = odpl.Columns.size();
    FBuffer.assign(size_t(odpl.MaxRows()), TDplRecords(columns));
    FCellAssignedRow.assign(columns, -1);
    FBatchRecordNo.assign(size_t(odpl.MaxRows()), 0);
    FCurrentRecord = 0;
}

bool TOracleImporterDm::AssignDplValue(TZELFieldDef &F)
{
    // A field still without a column is looked up once more by name; if that fails too, the value
    // is refused with a message.
    if (F.InsertPID == -1)
        F.InsertPID = odpl.ColumnIndex(F.FieldName);
    if (F.InsertPID == -1) {
        F.ErrorMessage = QStringLiteral("The table has no column ") + F.FieldName;
        return false;
    }
    return FAssigmentFunctions.at(F.ArrayID)(F);
}

// Data must stay valid and unchanged until the block is loaded, so callers pass memory owned by
// the current row's cell, or null with size 0 for NULL. The stamped record number tells LoadDplRow
// that this row filled the column.
void TOracleImporterDm::SetDplData(const TZELFieldDef &F, const void *Data, int Size)
{
    odpl.SetData(FCurrentRecord, F.InsertPID, Data, Size);
    FCellAssignedRow[size_t(F.InsertPID)] = SourceRecordNo;
}

bool TOracleImporterDm::AssignDplNull(TZELFieldDef &F)
{
    SetDplData(F, nullptr, 0);
    return true;
}

bool TOracleImporterDm::AssignDplInteger(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (F.StrValue.isEmpty())
        return AssignDplNull(F);
    bool ok = false;
    // NaN needs its own test because it compares false with both limits and would pass them.
    const double value = F.VarValue.toDouble(&ok);
    // The loader takes 32 bits; a larger value would arrive as another number.
    if (!ok || std::isnan(value) || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max()) {
        F.ErrorMessage =
            QStringLiteral("The value ") + F.StrValue + QStringLiteral(" does not fit column ") + F.FieldName;
        return false;
    }
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    // Rounds to the nearest integer, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    cell.IntegerValue = qint32(std::llround(value));
    SetDplData(F, &cell.IntegerValue, 4);
    return true;
}

bool TOracleImporterDm::AssignDplFloat(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (F.StrValue.isEmpty())
        return AssignDplNull(F);
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    bool ok = false;
    // A failed conversion may change the cell, but SetDplData is not reached, so the loader is not
    // pointed at it.
    cell.DoubleValue = F.VarValue.toDouble(&ok);
    if (!ok) {
        F.ErrorMessage = QStringLiteral("The value ") + F.StrValue +
                         QStringLiteral(" is no number for column ") + F.FieldName;
        return false;
    }
    SetDplData(F, &cell.DoubleValue, 8);
    return true;
}

bool TOracleImporterDm::AssignDplDate(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // Whether the value is NULL is decided by the parsed stamp and not by the text.
    if (IsEmptyTimeStamp(F.TimeStampValue))
        return AssignDplNull(F);
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    // The text is kept in the cell because the loader reads it later; a local would be gone by
    // then.
    cell.AnsiStringValue = DplDateText(F.TimeStampValue);
    SetDplData(F, cell.AnsiStringValue.constData(), int(cell.AnsiStringValue.size()));
    return true;
}

bool TOracleImporterDm::AssignDplTimeStamp(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (IsEmptyTimeStamp(F.TimeStampValue))
        return AssignDplNull(F);
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    cell.AnsiStringValue = DplTimeStampText(F.TimeStampValue);
    SetDplData(F, cell.AnsiStringValue.constData(), int(cell.AnsiStringValue.size()));
    return true;
}

bool TOracleImporterDm::AssignDplWideString(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (F.StrValue.isEmpty())
        return AssignDplNull(F);
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    // Through UTF-8 and back: a lone surrogate becomes a replacement character the server takes.
    cell.StringValue = QString::fromUtf8(F.StrValue.toUtf8());
    // The size is in bytes, two for each UTF-16 unit: a text of two units passes 4.
    SetDplData(F, cell.StringValue.utf16(), int(2 * cell.StringValue.size()));
    return true;
}

bool TOracleImporterDm::AssignDplString(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    if (F.StrValue.isEmpty())
        return AssignDplNull(F);
    TDplRecord &cell = FBuffer[size_t(FCurrentRecord)][size_t(F.InsertPID)];
    // The loader's text is in the client character set, UTF-8.
    cell.AnsiStringValue = F.StrValue.toUtf8();
    // The size counts UTF-8 bytes, not characters, so one accented letter can take two.
    SetDplData(F, cell.AnsiStringValue.constData(), int(cell.AnsiStringValue.size()));
    return true;
}

// Completes the current row and posts the block once it is full. With a capacity of 100, the first
// 99 rows return true without a load and the 100th posts them all, so errors of earlier rows can
// surface only then.
bool TOracleImporterDm::LoadDplRow()
{
    if (!odpl.Prepared() || FBuffer.empty())
        return StatementFailed("Insert", NotPrepared());
    // Every column this row did not fill is NULL: the loader would read whatever the cell held.
    for (size_t c = 0; c < FCellAssignedRow.size(); ++c) {
        if (FCellAssignedRow[c] != SourceRecordNo)
            odpl.SetData(FCurrentRecord, int(c), nullptr, 0);
    }
    // Keeps the source record number of this block row, since the loader reports errors by
    // position in the block.
    FBatchRecordNo[size_t(FCurrentRecord)] = SourceRecordNo;
    ++FCurrentRecord;
    if (FCurrentRecord < odpl.MaxRows())
        return true;
    BeginPost(true);
    PostBuffer();
    return EndPost();
}

// Loads the rows collected so far, which may be fewer than the capacity, and passes each failed
// one to BatchRowFailed. If the load raises, a block of 3 rows gives three entries, rows 0 to 2,
// with the same code and message.
bool TOracleImporterDm::PostDplBuffer()
{
    const int rows = FCurrentRecord;
    std::vector<TDplRowError> failed;
    try {
        failed = odpl.Load(rows);
    } catch (const EOracleError &e) {
        // The block did not reach the table: every row of it is rejected.
        failed.clear();
        for (int r = 0; r < rows; ++r)
            failed.push_back({r, e.ErrorCode(), e.message()});
    }
    // Reset whatever the outcome, so that the next row starts a new block at the first buffer row.
    FCurrentRecord = 0;
    for (const TDplRowError &row : failed)
        BatchRowFailed(row.Row, row.Message);
    // The result follows the two flags and not whether the list of failed rows is empty.
    return !FCurrentRowFailed && !FUnreportedFailure;
}

} // namespace ferrolin
