// The engine's reading of the package text: what it resets before the keys are read (which keys it
// honours is told by the package key table), and the merging of the package's field blocks with the
// target writer's own field list when a run starts.

#include "engine/ZELImporter.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelToolsEnums.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

// Resets the engine's settings, reads the package text into them and, for a run, lays the
// package's field blocks over the writer's own field list. DecodeScript has to come first:
// BuildTargetFields works from the target table, source fields and script lines it leaves behind.
// BuildTargetFields then has ReadFieldMapping adjust one field at a time before it resolves source
// names to positions.
void tZELImporter::DecodeScript(const QStringList &AScript)
{
    // Stays false if the check or the read below throws; only a complete read sets it to true.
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
    FWConnection.Sql.Separator.clear();
    FWConnection.TargetTable.clear();
    // Without ParseConnection the connection type set earlier stays in force.
    if (ParseConnection)
        FWConnection.ConnectionType = dtNone;

    FRConnection.Tables.clear();
    FRConnection.Table.clear();
    FRConnection.SourceFile.clear();
    FRConnection.CrossTable = false;
    FRConnection.TextLayout.FileEncoding = ftAuto;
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
            // The order matters: a field's position here becomes MappedToId, which ProcessRowFast
            // uses as the index into the reader's row.
            FSourceFields.push_back(field);
        },
        FSqlBefore, FSqlAfter);
    FGoodScript = true;
}

void tZELImporter::BuildTargetFields()
{
    FFieldWarnings.clear();
    // Replacing the list invalidates the field pointers in FPaObjects, so BuildFieldProcessors
    // must run again afterwards.
    FTargetFields = Importer->GetFieldsForTable(FWConnection.TargetTable);
    for (TZELFieldDef &tf : FTargetFields) {
        ReadFieldMapping(tf);
        // -1 means no source field; BuildFieldProcessors skips a mapped field that still has it.
        tf.MappedToId = -1;
        tf.StrValue.clear();
        tf.AnsiStrValue.clear();
        tf.ErrorMessage.clear();
    }
    // The search runs on after a match, so with source fields "ID", "Name", "id" a field mapped to
    // "Id" gets 2, not 0.
    for (TZELFieldDef &tf : FTargetFields)
        for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i)
            if (tf.MappedTo.compare(FSourceFields[i].FieldName, Qt::CaseInsensitive) == 0)
                tf.MappedToId = qint32(i);
}

void tZELImporter::ReadFieldMapping(TZELFieldDef &TF)
{
    QString warning;
    const qsizetype fieldLine = FindPackageFieldBlock(FScript, TF.FieldName, warning);
    if (!warning.isEmpty())
        FFieldWarnings.append(warning);
    // Without a block the field keeps the writer's settings.
    if (fieldLine < 0)
        return;
    TPackageFieldBlock block;
    // The block starts from the field's current settings, so whatever the read leaves untouched
    // goes back unchanged.
    block.Mapping = MappingTypeToStr(TF.MappingType);
    block.MappedTo = TF.MappedTo;
    block.Expression = TF.Expression;
    block.Format = TF.Format;
    block.Default = TF.Default;
    block.IfNull = IfNullToStr(TF.IfNull);
    block.IfError = OnErrorToStr(TF.IfError);
    block.Key = TF.Key;
    ReadPackageFieldBlock(FScript, fieldLine, block);
    TF.MappingType = StrToMappingType(block.Mapping);
    TF.MappedTo = block.MappedTo;
    TF.Expression = block.Expression;
    TF.Format = block.Format;
    TF.Default = block.Default;
    // Upper-cased first, so the case used in the package makes no difference.
    TF.IfNull = StrToIfNull(block.IfNull.toUpper());
    TF.IfError = StrToOnError(block.IfError.toUpper());
    TF.Key = block.Key;
}

} // namespace ferrolin
