/*
 * Changes mapping rows and keeps the target field definitions in step with them. A command edits a
 * row in FieldsList, and WriteBackRow then copies the parts a definition also holds into
 * FieldDefs, from which MappedTargetNames reads. Code that changes a row's type, source field, key
 * or format must therefore call WriteBackRow afterwards. The calculations and the filter are
 * corrected in place, without a write-back.
 */
#include "editor/ImpEdMappingCommands.h"

#include "editor/ImpEdModel.h"
#include "foundation/ZelToolsEnums.h"

namespace ferrolin {

QStringList DefaultDateFormats()
{
    return QStringLiteral(
               "D/M/YY,DD/MM/YY,DD/MM/YYYY,DD/MM/YYYY HH:NN:SS,DD/MM/YYYY HH:NN:SS.FFF,"
               "DD/MM/YYYY HH:NN:SS.FFF TT,DD-MMM-YY,DD-MMM-YYYY,DDMMYY,DD-MM-YY,DDMMYYYY,"
               "DDMMYYYY HHNNSS,D-M-YY,MM/DD/YY,MM/DD/YYYY,MM/DD/YYYY HH:NN:SS,MM/DD/YYYY HH:NN:SS TT,"
               "YYMMDD,YYYYMMDD,YYYYMMDD,YYYY-MM-DD HH:NN:SS.FFF")
        .split(QLatin1Char(','));
}

void WriteBackRow(TImpEdModel &Editor, qsizetype Row)
{
    if (Row < 0 || Row >= qsizetype(Editor.FieldsList.size()))
        return;
    const TMappingRow &row = Editor.FieldsList[size_t(Row)];
    // No counts from 1: a row with No 3 belongs to FieldDefs[2]. A row added by hand has No 0 and
    // stops here.
    if (row.No < 1 || row.No > qint32(Editor.FieldDefs.size()))
        return;
    TZELFieldDef &def = Editor.FieldDefs[size_t(row.No - 1)];
    def.MappingType = StrToMappingType(row.MappingType);
    def.MappedTo = row.MappedTo;
    def.Key = row.Key;
    def.Format = row.DateFormat;
}

void FieldsListNewRecord(TMappingRow &Row)
{
    Row.MappingType = QStringLiteral("Not Mapped");
    Row.IfError = QStringLiteral("Set To Null");
}

void FieldsListBeforePost(TMappingRow &Row)
{
    // Only empty values are filled, so a policy the user has already chosen stays.
    if (Row.IfNull.isEmpty())
        Row.IfNull = Row.PK || Row.Mandatory ? QStringLiteral("Reject") : QStringLiteral("Ignore");
    if (Row.MappingType.isEmpty())
        Row.MappingType = QStringLiteral("Not Mapped");
    if (Row.IfError.isEmpty())
        Row.IfError = QStringLiteral("Set To Null");
}

void MapRowToSourceField(TImpEdModel &Editor, qsizetype Row, qsizetype Index)
{
    if (Row < 0 || Row >= qsizetype(Editor.FieldsList.size()) || Index < 0 ||
        Index >= qsizetype(Editor.FSourceFields.size()))
        return;
    TMappingRow &row = Editor.FieldsList[size_t(Row)];
    row.MappingType = MappingTypeToStr(fmtMappedTo);
    row.MappedTo = Editor.FSourceFields[size_t(Index)].FieldName;
    // Comes last, because it copies what the row holds at this moment.
    WriteBackRow(Editor, Row);
}

void ClearMappingsOf(TImpEdModel &Editor, const QString &Name)
{
    // The loop runs by index because WriteBackRow takes a position, not a row.
    for (qsizetype i = 0; i < qsizetype(Editor.FieldsList.size()); ++i) {
        TMappingRow &row = Editor.FieldsList[size_t(i)];
        if (row.MappedTo != Name)
            continue;
        row.MappingType = MappingTypeToStr(fmtNotMapped);
        row.MappedTo.clear();
        WriteBackRow(Editor, i);
    }
}

namespace {

// Change receives the row by reference, and each row is written back straight after it. With no
// mapping table open nothing happens.
template<typename F>
void ForEveryRow(TImpEdModel &Editor, F Change)
{
    if (!Editor.FieldsListOpen)
        return;
    for (qsizetype i = 0; i < qsizetype(Editor.FieldsList.size()); ++i) {
        Change(Editor.FieldsList[size_t(i)]);
        WriteBackRow(Editor, i);
    }
}

} // namespace

void ClearAllMappings(TImpEdModel &Editor)
{
    // Only the type changes; MappedTo keeps its name. MappedTargetNames tests the type as well, so
    // such a field is no longer listed.
    ForEveryRow(Editor, [](TMappingRow &Row) { Row.MappingType = MappingTypeToStr(fmtNotMapped); });
}

void SetIfErrorForAll(TImpEdModel &Editor, const QString &Policy)
{
    ForEveryRow(Editor, [&](TMappingRow &Row) { Row.IfError = Policy; });
}

void SetIfNullForAll(TImpEdModel &Editor, const QString &Policy)
{
    ForEveryRow(Editor, [&](TMappingRow &Row) { Row.IfNull = Policy; });
}

void SetDefaultToDatabaseDefault(TImpEdModel &Editor)
{
    ForEveryRow(Editor, [](TMappingRow &Row) { Row.Default = Row.DBDefault; });
}

// With a source field Name, "Name"=="x" first becomes Name=="x", then Name="x", and the last step
// makes it Name='x'.
QString CorrectExpression(const TImpEdModel &Editor, const QString &Expression)
{
    QString text = Expression;
    for (const TFieldMap &field : Editor.FSourceFields) {
        const QString &name = field.FieldName;
        text.replace(QLatin1Char('"') + name + QLatin1Char('"'), name);
        text.replace(QLatin1Char('\'') + name + QLatin1Char('\''), name);
        text.replace(QStringLiteral("=="), QStringLiteral("="));
    }
    // Runs after the loop, when the quotes around source field names are gone, so it changes the
    // double quotes that remain, such as those around text constants.
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return text;
}

// No row is written back, since the expression is not among the values WriteBackRow copies.
void CorrectCalculations(TImpEdModel &Editor)
{
    if (!Editor.FieldsListOpen)
        return;
    for (TMappingRow &row : Editor.FieldsList)
        row.Expression = CorrectExpression(Editor, row.Expression);
    Editor.FFilter = CorrectExpression(Editor, Editor.FFilter);
}

// Reads FieldDefs, not the rows, and ignores case. Targets Id and Title mapped to the same source
// field give "ID TITLE ", with the closing blank.
QString MappedTargetNames(const TImpEdModel &Editor, qsizetype Index)
{
    if (Index < 0 || Index >= qsizetype(Editor.FSourceFields.size()))
        return QString();
    const QString &name = Editor.FSourceFields[size_t(Index)].FieldName;
    QString names;
    for (const TZELFieldDef &def : Editor.FieldDefs)
        if (def.MappingType == fmtMappedTo && def.MappedTo.compare(name, Qt::CaseInsensitive) == 0)
            names += def.FieldName.toUpper() + QLatin1Char(' ');
    return names;
}

} // namespace ferrolin
