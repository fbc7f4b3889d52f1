/*
 * Keeps a package in two forms, its text in Script and the parsed connections, source fields and
 * mapping rows, and moves data between them. Setting or opening a package parses the text; saving
 * encodes the current state into it first. UpdateFieldsList joins the target's fields with the
 * field blocks of the text to build FieldsList and FieldDefs. The host hooks in through callbacks,
 * each tested before it is called, so the model also works with none set.
 */
#include "editor/ImpEdModel.h"

#include "editor/ImpEdScriptReader.h"
#include "editor/ImpEdScriptWriter.h"
#include "editor/ImpEdSecrets.h"
#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsFiles.h"
#include "writers/ImporterDMUn.h"

#include <QSet>

namespace ferrolin {

namespace {

// The target's fields as the writer of a temporary import engine lists them.
TZELFieldDefs EngineTargetFields(const TWriterConnection &Connection, const QString &ApplicationTargetFields)
{
    tZELImporter engine;
    // The connection has to be set before Importer is tested, as the writer depends on the target
    // type. The table name is then read back from the engine, not from the argument.
    engine.SetWConnection(Connection);
    if (!engine.Importer)
        throw EZelError(QStringLiteral("No data writer is available for the target type %1")
                            .arg(int(Connection.ConnectionType)));
    engine.SetApplicationTargetFields(ApplicationTargetFields);
    return engine.Importer->GetFieldsForTable(engine.WConnection().TargetTable);
}

// A block that holds more than a new field starts with: what the user set for the field.
bool HoldsMapping(const TPackageFieldBlock &Block)
{
    // The negative of NewFieldBlock: a default changed there must change here too, or untouched
    // blocks would count as mappings. Choices are compared as parsed values, not as spelled. A
    // Default of one blank counts as set, while a blank MappedTo does not.
    return StrToMappingType(Block.Mapping) != fmtNotMapped || !Block.MappedTo.trimmed().isEmpty() ||
           !Block.Expression.trimmed().isEmpty() || !Block.Format.trimmed().isEmpty() ||
           !Block.Default.isEmpty() || StrToIfNull(Block.IfNull) != inIgnore ||
           StrToOnError(Block.IfError) != oeSetToNull || Block.Key || !Block.Notes.isEmpty();
}

void SetRowMapping(TMappingRow &Row, const TPackageFieldBlock &Block)
{
    // Converting to the enum and back gives the table one spelling for each choice, however the
    // package text wrote it. The free texts are copied unchanged.
    Row.MappingType = MappingTypeToStr(StrToMappingType(Block.Mapping));
    Row.MappedTo = Block.MappedTo;
    Row.Expression = Block.Expression;
    Row.DateFormat = Block.Format;
    Row.Default = Block.Default;
    Row.IfNull = IfNullToStr(StrToIfNull(Block.IfNull));
    Row.IfError = OnErrorToStr(StrToOnError(Block.IfError));
    Row.Key = Block.Key;
    Row.Notes = Block.Notes;
}

TPackageFieldBlock NewFieldBlock()
{
    TPackageFieldBlock block;
    block.Mapping = MappingTypeToStr(fmtNotMapped);
    block.IfNull = IfNullToStr(inIgnore);
    block.IfError = OnErrorToStr(oeSetToNull);
    return block;
}

} // namespace

TImpEdModel::TImpEdModel()
    : ColWidths(std::begin(NewColWidths), std::end(NewColWidths))
    , LineBreak(QStringLiteral("\r\n"))
{
    FRConnection.ReadAllTables = true;
    FRConnection.ReadAllData = true;
    FRConnection.ConnectionType = dsText;
    FRConnection.IsTable = true;
    // The usual delimited text: comma and double quote, lines ended by CR LF as the package format's
    // default has it, or by LF as the text files of this system are.
    FRConnection.TextLayout.Delimited = true;
    FRConnection.TextLayout.Delimiter = QStringLiteral(",");
    FRConnection.TextLayout.Quote = QStringLiteral("\"");
    FRConnection.LineTerminator = QStringLiteral("{CR}+{LF},{LF}");
    FWConnection.ConnectionType = dtODBC;
}

TReaderConnection TImpEdModel::GetRConnection()
{
    // Not a plain getter: the blanks and ones filled in here are stored in FRConnection itself, so
    // later readers of the member see them as well.
    if (FRConnection.TextLayout.Delimiter.isEmpty())
        FRConnection.TextLayout.Delimiter = QStringLiteral(" ");
    if (FRConnection.TextLayout.Quote.isEmpty())
        FRConnection.TextLayout.Quote = QStringLiteral(" ");
    for (quint32 *count : {&FRConnection.FirstField, &FRConnection.Blocks, &FRConnection.BlockLength})
        if (*count == 0)
            *count = 1;
    return FRConnection;
}

void TImpEdModel::SetRConnection(const TReaderConnection &Value)
{
    // Stored first, so the callback works on the member and not on the caller's value. RSS and
    // event log sources skip it.
    FRConnection = Value;
    if (OnGetRConnection && FRConnection.ConnectionType != dsRSS && FRConnection.ConnectionType != dsEventLog)
        OnGetRConnection(FRConnection);
}

void TImpEdModel::SetWConnection(const TWriterConnection &Value)
{
    FWConnection = Value;
    if (OnGetWConnection)
        OnGetWConnection(FWConnection);
}

void TImpEdModel::SetSourceFields(const TFieldMaps &Fields)
{
    // All names are checked before the assignment, so a rejected list leaves the previous fields
    // in place.
    for (const TFieldMap &field : Fields)
        if (field.FieldName.contains(QLatin1Char('\r')) || field.FieldName.contains(QLatin1Char('\n')))
            throw EZelError(
                QStringLiteral("Source field name %1 holds a line break, which a package cannot store")
                    .arg(field.FieldName));
    FSourceFields = Fields;
}

void TImpEdModel::RefreshSourceFieldNames()
{
    // Without known fields, each column width after the first entry yields one unnamed field: 5
    // widths give 4 fields. Existing fields are never overwritten.
    if (FSourceFields.empty() && ColWidths.size() > 1)
        FSourceFields.resize(ColWidths.size() - 1);
}

QStringList TImpEdModel::SourceFieldNames() const
{
    QStringList names;
    for (const TFieldMap &field : FSourceFields)
        names.append(field.FieldName);
    return names;
}

void TImpEdModel::UpdateFieldsList()
{
    if (FWConnection.ConnectionType == dtNone)
        return;
    // Fetched before the lists are cleared, so an exception from the target leaves the old rows
    // standing.
    const TZELFieldDefs fields = OnGetTargetFields
                                     ? OnGetTargetFields(FWConnection)
                                     : EngineTargetFields(FWConnection, ApplicationTargetFields);
    FieldsList.clear();
    FieldDefs.clear();
    QSet<QString> targetNames;
    for (const TZELFieldDef &target : fields) {
        targetNames.insert(target.FieldName.trimmed().toUpper());
        TPackageFieldBlock block = NewFieldBlock();
        QString warning;
        const qsizetype line = FindPackageFieldBlock(Script, target.FieldName, warning);
        if (!warning.isEmpty())
            LogWarning(warning, target.FieldName);
        // A field without a block in the text keeps the defaults of NewFieldBlock and appears as
        // not mapped.
        if (line >= 0)
            ReadPackageFieldBlock(Script, line, block);

        TZELFieldDef def = target;
        def.MappingType = StrToMappingType(block.Mapping);
        def.MappedTo = block.MappedTo;
        def.Key = block.Key;
        FieldDefs.push_back(def);

        TMappingRow row;
        row.No = target.FieldNo;
        row.Field = target.FieldName;
        row.Length = target.Length;
        row.DataType = target.DataType;
        row.Scale = target.Scale;
        row.PK = target.PK;
        row.Mandatory = target.Mandatory;
        row.DBDefault = target.DBDefault;
        row.Comments = target.Remark;
        SetRowMapping(row, block);
        FieldsList.push_back(row);
    }
    // The mappings of fields this target does not have follow, in the order of the package text.
    for (const qsizetype at : PackageFieldBlockLines(Script)) {
        const QString name = PackageLineValue(Script.at(at)).trimmed();
        if (name.isEmpty() || targetNames.contains(name.toUpper()))
            continue;
        // Noted before the block is examined, so a repeated name, in whatever letter case, gives
        // at most one row. The block is then found by name, the same lookup the target's fields
        // use, instead of being read at this line.
        targetNames.insert(name.toUpper());
        QString warning;
        TPackageFieldBlock block = NewFieldBlock();
        ReadPackageFieldBlock(Script, FindPackageFieldBlock(Script, name, warning), block);
        if (!HoldsMapping(block))
            continue;
        TMappingRow row;
        row.Field = name;
        row.Missing = true;
        SetRowMapping(row, block);
        FieldsList.push_back(row);
    }
    FieldsListOpen = true;
    CurrentRow = FieldsList.empty() ? -1 : 0;
}

QStringList TImpEdModel::MissingFieldNames() const
{
    QStringList names;
    for (const TMappingRow &row : FieldsList)
        if (row.Missing)
            names.append(row.Field);
    return names;
}

void TImpEdModel::DropMissingFields()
{
    // Removes the rows from FieldsList alone; Script is not touched here, and views of the table
    // are not told. CurrentRow changes only if it now lies past the end: with 5 rows, 2 of them
    // dropped, 4 becomes 0 while 2 stays 2.
    std::erase_if(FieldsList, [](const TMappingRow &Row) { return Row.Missing; });
    if (CurrentRow >= qsizetype(FieldsList.size()))
        CurrentRow = FieldsList.empty() ? -1 : 0;
}

void TImpEdModel::LoadBuf()
{
    if (OnLoadBuf)
        OnLoadBuf();
}

void TImpEdModel::EncodeScript()
{
    ::ferrolin::EncodeScript(*this, Script);
}

void TImpEdModel::ParseScript()
{
    ::ferrolin::ParseScript(*this, Script);
}

void TImpEdModel::SetScript(const QString &Text)
{
    Script = SplitPackageLines(Text);
    LineBreak = PackageLineBreakOf(Text);
    ParseScript();
}

void TImpEdModel::OpenPackageFile(const QString &FileName)
{
    // An empty name clears the file name but leaves the loaded script as it was.
    TemplateFileName = FileName;
    if (FileName.isEmpty())
        return;
    Script = LoadPackageFile(CleanFileName(FileName), &LineBreak);
    ParseScript();
}

void TImpEdModel::SavePackageFile(const QString &FileName)
{
    // Encoding comes first so that both the file and the HoldsSecret test see the current state.
    EncodeScript();
    ::ferrolin::SavePackageFile(FileName, Script, LineBreak, HoldsSecret(Script));
    // Set after the write, so a save that throws keeps the former name.
    TemplateFileName = FileName;
}

qint32 TImpEdModel::GetColumnEndPos(int Column) const
{
    qint64 sum = 0;
    for (int k = 1; k <= Column && k < int(ColWidths.size()); ++k)
        sum += ColWidths[k] - 6;
    // The division rounds up: a sum of 70 gives 11, a sum of 71 gives 12. Widths of 76 and 41 add
    // 70 and 35, so column 1 ends at 11 and column 2 at 16. A column past the last width gets the
    // last one's end, and column 0 gets 1.
    return qint32(1 + (sum + 6) / 7);
}

qint32 TImpEdModel::GetColumnStartPos(int Column) const
{
    // A column starts where the one before it ends, so end positions are exclusive: if column 1
    // ends at 11, it covers 1 to 10 and column 2 starts at 11.
    return Column <= 1 ? 1 : GetColumnEndPos(Column - 1);
}

void TImpEdModel::ShowError(const QString &Message) const
{
    // The log is the fallback for a missing OnShowError, not an addition to it; with neither set
    // the message is dropped.
    if (OnShowError) {
        OnShowError(Message);
    } else if (OnWriteToLog) {
        TLogMessage log;
        log.Status = QStringLiteral("Error");
        log.MessageText = Message;
        OnWriteToLog(log);
    }
}

void TImpEdModel::LogWarning(const QString &Message, const QString &FieldName) const
{
    if (!OnWriteToLog)
        return;
    TLogMessage log;
    log.Status = QStringLiteral("Warning");
    log.FieldName = FieldName;
    log.MessageText = Message;
    OnWriteToLog(log);
}

} // namespace ferrolin
