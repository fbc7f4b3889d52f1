// The engine's reading of the package text: what it resets before the keys are read (which keys it
// honours is told by the package key table), and the merging of the package's field blocks with the
// target writer's own field list when a run starts.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelToolsEnums.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

void tZELImporter::DecodeScript(const QStringList &AScript)
{
    FGoodScript = false;
    CheckPackageText(AScript);
    FScript = AScript;
    FSourceFields.clear();
    FSqlBefore.clear();
    FSqlAfter.clear();
    FFilter.clear();

    FWConnection.USEDpl = FWConnection.FireTriggers = FWConnection.KeepIdentity = false;
    FWConnection.KeepNulls = FWConnection.CheckConstraints = FWConnection.UseUserDefinedSQL = false;
    FWConnection.BatchSize = 0;
    FWConnection.SQL_SEPARATOR.clear();
    FWConnection.TargetTable.clear();
    if (ParseConnection)
        FWConnection.ConnectionType = dtNone;

    FRConnection.Tables.clear();
    FRConnection.Table.clear();
    FRConnection.SourceFile.clear();
    FRConnection.CrossTable = false;
    FRConnection.FileEncoding = ftAuto;
    FRConnection.ReadAllData = FRConnection.ReadAllTables = true;
    if (ParseConnection)
        FRConnection.ConnectionType = dsNone;

    // The rejected-row delimiter and quote of the target section belong to the reader here.
    const TPackageRecords records{&FRConnection,       &FWConnection,  &FFilter,
                                  &AbortOnError,       &WriteRejected, &FRConnection.RDelimiter,
                                  &FRConnection.RQuote};
    ReadPackageText(
        FScript, prEngine, ParseConnection, records,
        [this](const QString &Line) {
            TFieldMap field;
            ReadPackageSourceFieldLine(Line, field.FieldName, field.StartPos, field.EndPos);
            FSourceFields.push_back(field);
        },
        FSqlBefore, FSqlAfter);
    FGoodScript = true;
}

void tZELImporter::BuildTargetFields()
{
    FFieldWarnings.clear();
    FTargetFields = Importer->GetFieldsForTable(FWConnection.TargetTable);
    for (TZELFieldDef &TF : FTargetFields) {
        ReadFieldMapping(TF);
        TF.MappedToId = -1;
        TF.StrValue.clear();
        TF.AnsiStrValue.clear();
        TF.ErrorMessage.clear();
    }
    for (TZELFieldDef &TF : FTargetFields)
        for (qsizetype I = 0; I < qsizetype(FSourceFields.size()); ++I)
            if (TF.MappedTo.compare(FSourceFields[I].FieldName, Qt::CaseInsensitive) == 0)
                TF.MappedToId = qint32(I);
}

void tZELImporter::ReadFieldMapping(TZELFieldDef &TF)
{
    QString Warning;
    const qsizetype FieldLine = FindPackageFieldBlock(FScript, TF.FieldName, Warning);
    if (!Warning.isEmpty())
        FFieldWarnings.append(Warning);
    if (FieldLine < 0)
        return;
    TPackageFieldBlock Block;
    Block.Mapping = MappingTypeToStr(TF.MappingType);
    Block.MappedTo = TF.MappedTo;
    Block.Expression = TF.Expression;
    Block.Format = TF.Format;
    Block.Default = TF.Default;
    Block.IfNull = IfNullToStr(TF.IfNull);
    Block.IfError = OnErrorToStr(TF.IfError);
    Block.Key = TF.Key;
    ReadPackageFieldBlock(FScript, FieldLine, Block);
    TF.MappingType = StrToMappingType(Block.Mapping);
    TF.MappedTo = Block.MappedTo;
    TF.Expression = Block.Expression;
    TF.Format = Block.Format;
    TF.Default = Block.Default;
    TF.IfNull = StrToIfNull(Block.IfNull.toUpper());
    TF.IfError = StrToOnError(Block.IfError.toUpper());
    TF.Key = Block.Key;
}

} // namespace ferrolin
