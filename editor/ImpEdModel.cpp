#include "editor/ImpEdModel.h"

#include "editor/ImpEdScriptReader.h"
#include "editor/ImpEdScriptWriter.h"
#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsFiles.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

namespace {

// The target's fields as the writer of a temporary import engine lists them.
TZELFieldDefs EngineTargetFields(const TWriterConnection &Connection)
{
    tZELImporter Engine;
    Engine.SetWConnection(Connection);
    if (!Engine.Importer)
        throw EZelError(QStringLiteral("No data writer is available for the target type %1")
                            .arg(int(Connection.ConnectionType)));
    return Engine.Importer->GetFieldsForTable(Engine.WConnection().TargetTable);
}

} // namespace

TImpEdModel::TImpEdModel()
    : ColWidths{DefaultColWidth}
    , LineBreak(QStringLiteral("\r\n"))
{
    FRConnection.ReadAllTables = true;
    FRConnection.ReadAllData = true;
    FRConnection.ConnectionType = dsText;
    FRConnection.IsTable = true;
    FWConnection.ConnectionType = dtODBC;
}

TReaderConnection TImpEdModel::GetRConnection()
{
    if (FRConnection.Delimiter.isEmpty())
        FRConnection.Delimiter = QStringLiteral(" ");
    if (FRConnection.Quote.isEmpty())
        FRConnection.Quote = QStringLiteral(" ");
    for (quint32 *Count : {&FRConnection.FirstField, &FRConnection.Blocks, &FRConnection.BlockLength})
        if (*Count == 0)
            *Count = 1;
    return FRConnection;
}

void TImpEdModel::SetRConnection(const TReaderConnection &Value)
{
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
    for (const TFieldMap &Field : Fields)
        if (Field.FieldName.contains(QLatin1Char('\r')) || Field.FieldName.contains(QLatin1Char('\n')))
            throw EZelError(
                QStringLiteral("Source field name %1 holds a line break, which a package cannot store")
                    .arg(Field.FieldName));
    FSourceFields = Fields;
}

void TImpEdModel::RefreshSourceFieldNames()
{
    if (FSourceFields.empty() && ColWidths.size() > 1)
        FSourceFields.resize(ColWidths.size() - 1);
}

QStringList TImpEdModel::SourceFieldNames() const
{
    QStringList Names;
    for (const TFieldMap &Field : FSourceFields)
        Names.append(Field.FieldName);
    return Names;
}

void TImpEdModel::UpdateFieldsList()
{
    if (FWConnection.ConnectionType == dtNone)
        return;
    const TZELFieldDefs Fields =
        OnGetTargetFields ? OnGetTargetFields(FWConnection) : EngineTargetFields(FWConnection);
    FieldsList.clear();
    FieldDefs.clear();
    for (const TZELFieldDef &Target : Fields) {
        TPackageFieldBlock Block;
        Block.Mapping = MappingTypeToStr(fmtNotMapped);
        Block.IfNull = IfNullToStr(inIgnore);
        Block.IfError = OnErrorToStr(oeSetToNull);
        QString Warning;
        const qsizetype Line = FindPackageFieldBlock(Script, Target.FieldName, Warning);
        if (!Warning.isEmpty())
            LogWarning(Warning, Target.FieldName);
        if (Line >= 0)
            ReadPackageFieldBlock(Script, Line, Block);

        TZELFieldDef Def = Target;
        Def.MappingType = StrToMappingType(Block.Mapping);
        Def.MappedTo = Block.MappedTo;
        Def.Key = Block.Key;
        FieldDefs.push_back(Def);

        TMappingRow Row;
        Row.No = Target.FieldNo;
        Row.Field = Target.FieldName;
        Row.Length = Target.Length;
        Row.DataType = Target.DataType;
        Row.Scale = Target.Scale;
        Row.PK = Target.PK;
        Row.Mandatory = Target.Mandatory;
        Row.DBDefault = Target.DBDefault;
        Row.MappingType = MappingTypeToStr(Def.MappingType);
        Row.MappedTo = Block.MappedTo;
        Row.Expression = Block.Expression;
        Row.DateFormat = Block.Format;
        Row.Default = Block.Default;
        Row.IfNull = IfNullToStr(StrToIfNull(Block.IfNull));
        Row.IfError = OnErrorToStr(StrToOnError(Block.IfError));
        Row.Key = Block.Key;
        Row.Notes = Block.Notes;
        FieldsList.push_back(Row);
    }
    FieldsListOpen = true;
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
    TemplateFileName = FileName;
    if (FileName.isEmpty())
        return;
    Script = LoadPackageFile(CleanFileName(FileName), &LineBreak);
    ParseScript();
}

void TImpEdModel::SavePackageFile(const QString &FileName)
{
    EncodeScript();
    ::ferrolin::SavePackageFile(FileName, Script, LineBreak);
    TemplateFileName = FileName;
}

qint32 TImpEdModel::GetColumnEndPos(int Column) const
{
    qint64 Sum = 0;
    for (int K = 1; K <= Column && K < int(ColWidths.size()); ++K)
        Sum += ColWidths[K] - 6;
    return qint32(1 + (Sum + 6) / 7);
}

qint32 TImpEdModel::GetColumnStartPos(int Column) const
{
    return Column <= 1 ? 1 : GetColumnEndPos(Column - 1);
}

void TImpEdModel::ShowError(const QString &Message) const
{
    if (OnShowError) {
        OnShowError(Message);
    } else if (OnWriteToLog) {
        TLogMessage Log;
        Log.Status = QStringLiteral("Error");
        Log.MessageText = Message;
        OnWriteToLog(Log);
    }
}

void TImpEdModel::LogWarning(const QString &Message, const QString &FieldName) const
{
    if (!OnWriteToLog)
        return;
    TLogMessage Log;
    Log.Status = QStringLiteral("Warning");
    Log.FieldName = FieldName;
    Log.MessageText = Message;
    OnWriteToLog(Log);
}

} // namespace ferrolin
