#include "editor/ImpEdScriptWriter.h"

#include "editor/ImpEdModel.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

void EncodeSourceFields(TPackageTextWriter &W, const TImpEdModel &Editor)
{
    for (int column = 1; column < int(Editor.ColWidths.size()); ++column) {
        const size_t index = size_t(column - 1);
        const QString name =
            index < Editor.FSourceFields.size() ? Editor.FSourceFields[index].FieldName : QString();
        W.AddSourceField(name, Editor.GetColumnStartPos(column), Editor.GetColumnEndPos(column) - 1);
    }
}

void EncodeFieldBlocks(TPackageTextWriter &W, const TImpEdModel &Editor)
{
    // Until the target's fields are listed (a package read without a target table, or one whose
    // target could not be reached) the mapping lives in the package text alone: it is carried over
    // as it was read, so that choosing the target, or saving, keeps it.
    if (!Editor.FieldsListOpen) {
        for (const qsizetype line : PackageFieldBlockLines(Editor.Script)) {
            TPackageFieldBlock block;
            ReadPackageFieldBlock(Editor.Script, line, block);
            W.AddFieldBlock(PackageLineValue(Editor.Script.at(line)), block);
        }
        return;
    }
    for (const TMappingRow &row : Editor.FieldsList) {
        TPackageFieldBlock block;
        block.Mapping = row.MappingType;
        block.MappedTo = row.MappedTo;
        block.Expression = row.Expression;
        block.Format = row.DateFormat;
        block.Default = row.Default;
        block.IfNull = row.IfNull;
        block.IfError = row.IfError;
        block.Key = row.Key;
        block.Notes = row.Notes;
        W.AddFieldBlock(row.Field, block);
    }
}

// A statement line holding a line break would come back as several lines, and one reading "SqlAfter"
// before the rows would move the lines after it to the SQL after the rows: both are refused.
void EncodeSql(TPackageTextWriter &W, const char *Section, const QStringList &Lines)
{
    W.AddLine(QString());
    W.AddLine(QString::fromLatin1(Section));
    W.AddLine(QString());
    const bool before = QLatin1String(Section) == QLatin1String(PackageSqlBefore);
    for (const QString &line : Lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            throw EZelError(QStringLiteral("The package cannot be written: a line of %1 holds a line break")
                                .arg(QString::fromLatin1(Section)));
        if (before && PackageKeyCopy(line) == QString::fromLatin1(PackageSqlAfter).toUpper())
            throw EZelError(QStringLiteral("The package cannot be written: a line of %1 reads %2")
                                .arg(QString::fromLatin1(Section), line.trimmed()));
        W.AddLine(line);
    }
}

} // namespace

void EncodeScript(TImpEdModel &Editor, QStringList &AScript)
{
    TReaderConnection reader = Editor.GetRConnection();
    const TPackageRecords records{&reader,
                                  &Editor.FWConnection,
                                  &Editor.FFilter,
                                  &Editor.FAbortOnError,
                                  &Editor.FWriteRejected,
                                  &Editor.FRejectedDelimeter,
                                  &Editor.FRejectedQualifier};
    TPackageTextWriter text;
    text.AddKeys(psHeader, records);
    text.AddLine(QString::fromLatin1(PackageDatasource));
    text.AddLine(QString());
    text.AddKeys(psSource, records);
    text.AddLine(QString());
    text.AddLine(QString::fromLatin1(PackageSourceFields));
    text.AddLine(QString());
    EncodeSourceFields(text, Editor);
    text.AddLine(QString());
    text.AddLine(QString::fromLatin1(PackageDataTarget));
    text.AddLine(QString());
    text.AddKeys(psTarget, records);
    text.AddLine(QString());
    EncodeFieldBlocks(text, Editor);
    EncodeSql(text, PackageSqlBefore, Editor.SqlBefore);
    EncodeSql(text, PackageSqlAfter, Editor.SqlAfter);
    AScript = text.lines();
}

} // namespace ferrolin
