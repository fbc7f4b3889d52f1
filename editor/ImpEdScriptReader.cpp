#include "editor/ImpEdScriptReader.h"

#include "editor/ImpEdModel.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelException.h"
#include "reader/SourceKind.h"

namespace ferrolin {

namespace {

class TScriptReader
{
public:
    explicit TScriptReader(TImpEdModel &Editor)
        : E(Editor)
        , R(Editor.FRConnection)
        , W(Editor.FWConnection)
    {}

    void Run(const QStringList &AScript);

private:
    void Reset();
    void ReadSourceField(const QString &Line);
    void ReadTargetFields();
    void LoadSource();

    TImpEdModel &E;
    TReaderConnection &R;
    TWriterConnection &W;
};

void TScriptReader::Reset()
{
    // Reading replaces the package: nothing of the previous package's fields, columns or mapping
    // rows survives into the new one.
    E.FSourceFields.clear();
    E.FieldDefs.clear();
    E.FieldsList.clear();
    E.FieldsListOpen = false;
    E.CurrentRow = -1;
    E.ColWidths.resize(1);
    E.FAbortOnError = false;
    E.FWriteRejected = true;
    E.SqlBefore.clear();
    E.SqlAfter.clear();

    W.CommitData = false;
    W.USEDpl = false;
    W.FireTriggers = false;
    W.KeepIdentity = false;
    W.KeepNulls = false;
    W.CheckConstraints = false;
    W.BatchSize = 0;
    W.Sql.Separator.clear();
    W.TargetTable.clear();
    if (E.FParseConnection)
        W.ConnectionType = dtNone;

    R.Table.clear();
    R.SourceFile.clear();
    R.ReadAllData = true;
    R.ReadAllTables = true;
    R.CrossTable = false;
    R.UseQueryAll = false;
    // A text that names no line terminator has the package format's own, not the one of the package
    // edited before (a new package's also takes LF).
    R.LineTerminator.clear();
    if (E.FParseConnection)
        R.ConnectionType = dsNone;
}

void TScriptReader::ReadSourceField(const QString &Line)
{
    TFieldMap field;
    qint32 startPos = 0;
    qint32 endPos = 0;
    ReadPackageSourceFieldLine(Line, field.FieldName, startPos, endPos);
    E.FSourceFields.push_back(field);
    E.ColWidths.resize(E.FSourceFields.size() + 1, TImpEdModel::DefaultColWidth);
    E.ColWidths.back() = 7 * (endPos - startPos + 1) + 6;
}

void TScriptReader::ReadTargetFields()
{
    if (W.TargetTable.isEmpty()) {
        if (W.ConnectionType != dtNone && E.OnTargetProperties)
            E.OnTargetProperties();
        return;
    }
    E.SetWConnection(W);
    if (W.ConnectionType == dtNone)
        return;
    try {
        E.UpdateFieldsList();
    } catch (const EZelError &error) {
        E.ShowError(QStringLiteral("Failed to get list of fields:\r\n") + error.message());
    } catch (const std::exception &error) {
        E.ShowError(QStringLiteral("Failed to get list of fields:\r\n") + QString::fromUtf8(error.what()));
    }
}

void TScriptReader::LoadSource()
{
    try {
        E.LoadBuf();
    } catch (const EZelError &error) {
        E.ShowError(error.message());
    } catch (const std::exception &error) {
        E.ShowError(QString::fromUtf8(error.what()));
    }
}

void TScriptReader::Run(const QStringList &AScript)
{
    // A text that is no package changes nothing of the package being edited.
    CheckPackageText(AScript);
    Reset();
    const TPackageRecords records{&R,
                                  &W,
                                  &E.FFilter,
                                  &E.FAbortOnError,
                                  &E.FWriteRejected,
                                  &E.FRejectedDelimeter,
                                  &E.FRejectedQualifier};
    ReadPackageText(
        AScript, prEditor, E.FParseConnection, records,
        [this](const QString &Line) { ReadSourceField(Line); }, E.SqlBefore, E.SqlAfter);

    if (R.LineTerminator.isEmpty())
        R.LineTerminator = QStringLiteral("{CR}+{LF}");
    if (SourceKindOf(R.ConnectionType).Form.DatabaseIsFile)
        R.SourceFile = R.Logon.Database;

    ReadTargetFields();
    E.RefreshSourceFieldNames();
    E.SetRConnection(E.GetRConnection());
    LoadSource();
    E.CurrentRow = E.FieldsList.empty() ? -1 : 0;
}

} // namespace

void ParseScript(TImpEdModel &Editor, const QStringList &AScript)
{
    // The script may be the editor's own text view, which the steps after the line pass read again.
    const QStringList lines = AScript;
    TScriptReader(Editor).Run(lines);
}

} // namespace ferrolin
