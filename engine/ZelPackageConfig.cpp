// Which package keys the engine honours is told by the package key table; here is what it resets
// before they are read.

#include "engine/ZelPackageConfig.h"

#include "engine/ZelPackageText.h"
#include "foundation/ZelToolsEnums.h"

#include <QSet>

#include <utility>

namespace ferrolin {

// Turns a package text and the writer's field list into the settings of a run. DecodeScript checks
// the text, resets the previous package's state and reads the new one; BuildTargetFields then
// combines the writer's fields with the package's field blocks, and MappedFieldsNotInTarget
// reports blocks left without a target. Both later steps read FScript, so decoding comes first.
// The names listed here pair with parameter values by position and must keep the order of
// TSystemParameter: SOURCE_FILE_NAME is at 7, as is spSourceFileName.
const QStringList &SystemParameterNames()
{
    static const QStringList names = {QStringLiteral("COMPUTERNAME"),
                                      QStringLiteral("OSUSERNAME"),
                                      QStringLiteral("DBUSERNAME"),
                                      QStringLiteral("BLOCKNUMBER"),
                                      QStringLiteral("LINENUMBER"),
                                      QStringLiteral("RECORDNUMBER"),
                                      QStringLiteral("SYSTEM_DATE"),
                                      QStringLiteral("SOURCE_FILE_NAME"),
                                      QStringLiteral("SOURCE_TABLE_NAME"),
                                      QStringLiteral("OUTPUT_RECORDNUMBER"),
                                      QStringLiteral("SOURCE_FILE_CREATION_DATE")};
    return names;
}

TZelPackageConfig::TZelPackageConfig()
{
    // Gives every parameter position an empty text, so a value can be assigned by index from the
    // start.
    for (int i = 0; i < spCount; ++i)
        FParameters.append(QString());
}

void TZelPackageConfig::DecodeScript(const QStringList &AScript)
{
    // Set back to true only on the last line, so an exception at any step leaves the package
    // marked as not decoded.
    FGoodScript = false;
    // Comes before any other member is changed: a text refused here leaves the earlier script and
    // fields in place, with GoodScript false.
    CheckPackageText(AScript);
    FScript = AScript;
    FSourceFields.clear();
    FSqlBefore.clear();
    FSqlAfter.clear();
    FFilter.clear();

    // Reset because a key that the new text lacks would otherwise leave the previous package's
    // setting in force.
    FWConnection.USEDpl = FWConnection.FireTriggers = FWConnection.KeepIdentity = false;
    FWConnection.KeepNulls = FWConnection.CheckConstraints = FWConnection.UseUserDefinedSQL = false;
    FWConnection.BatchSize = 0;
    FWConnection.Sql.Separator.clear();
    FWConnection.TargetTable.clear();
    // Without ParseConnection the connection types already set on this object are kept, for the
    // reader below as well.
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
            // A new field for each line, appended in package order; that position is what
            // MappedToId later refers to.
            TFieldMap field;
            ReadPackageSourceFieldLine(Line, field.FieldName, field.StartPos, field.EndPos);
            FSourceFields.push_back(field);
        },
        FSqlBefore, FSqlAfter);
    FGoodScript = true;
}

void TZelPackageConfig::BuildTargetFields(TZELFieldDefs WriterFields)
{
    FFieldWarnings.clear();
    FTargetFields = std::move(WriterFields);
    for (TZELFieldDef &tf : FTargetFields) {
        ReadFieldMapping(tf);
        // -1 stands for no source field and remains when MappedTo matches no name below, as for a
        // field that is not mapped.
        tf.MappedToId = -1;
        tf.StrValue.clear();
        tf.AnsiStrValue.clear();
        tf.ErrorMessage.clear();
    }
    // Needs the MappedTo that ReadFieldMapping has just filled. Case is ignored and the search
    // does not stop at a match, so with source fields CITY and city at 0 and 1 the id becomes 1.
    for (TZELFieldDef &tf : FTargetFields)
        for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i)
            if (tf.MappedTo.compare(FSourceFields[i].FieldName, Qt::CaseInsensitive) == 0)
                tf.MappedToId = qint32(i);
}

QStringList TZelPackageConfig::MappedFieldsNotInTarget() const
{
    QSet<QString> targetNames;
    // Trimmed and upper-cased on both sides, so a block named " City" matches the target field
    // CITY.
    for (const TZELFieldDef &tf : FTargetFields)
        targetNames.insert(tf.FieldName.trimmed().toUpper());
    QStringList missing;
    for (const qsizetype line : PackageFieldBlockLines(FScript)) {
        const QString name = PackageLineValue(FScript.at(line)).trimmed();
        if (targetNames.contains(name.toUpper()) || missing.contains(name))
            continue;
        TPackageFieldBlock block;
        ReadPackageFieldBlock(FScript, line, block);
        if (StrToMappingType(block.Mapping) != fmtNotMapped)
            missing << name;
    }
    return missing;
}

void TZelPackageConfig::ReadFieldMapping(TZELFieldDef &TF)
{
    QString warning;
    const qsizetype fieldLine = FindPackageFieldBlock(FScript, TF.FieldName, warning);
    // Kept before the early return, so a warning is recorded even when no block is found.
    if (!warning.isEmpty())
        FFieldWarnings.append(warning);
    if (fieldLine < 0)
        return;
    TPackageFieldBlock block;
    // The block starts from the field's present settings, so whatever ReadPackageFieldBlock does
    // not set comes back unchanged. The enumerations pass through their text forms on the way.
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
    // The null and error policies are upper-cased before conversion, whereas the mapping type
    // above is converted as written.
    TF.IfNull = StrToIfNull(block.IfNull.toUpper());
    TF.IfError = StrToOnError(block.IfError.toUpper());
    TF.Key = block.Key;
}

} // namespace ferrolin
