// The editor frame's helper dialogs: the expression editor for a calculation and for the filter,
// auto-mapping, the data preview and the table creation script of the source's columns.

#include "editor/AutoMapUn.h"
#include "editor/DataPreviewUn.h"
#include "editor/ExEdUn.h"
#include "editor/ImpEdAutoMap.h"
#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdMappingPage.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdSourcePage.h"
#include "editor/ImpEdUnit.h"
#include "engine/ZELImporter.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsTableScript.h"
#include "reader/DataReader.h"
#include "ui/ZelPrompts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>

namespace ferrolin {

namespace {

// The categories a calculation or filter is written with.
TZelFunctionTypes CalculationFunctionTypes()
{
    TZelFunctionTypes types;
    // Each category is used as the position of its bit, so the set holds exactly the eight listed
    // here. A category added to the expression editor stays out of calculations and filters until
    // it is listed too.
    for (TZelFunctionType type : {zeftString, zeftConversion, zeftNumber, zeftDatetime, zeftMisc, zeftMath,
                                  zeftTemplates, zeftProcedures})
        types.set(size_t(type));
    return types;
}

// Blanks and line breaks off both ends; other white space is the script's own.
QString TrimBlanksAndBreaks(const QString &Text)
{
    const auto isCut = [](QChar C) { return C == u' ' || C == u'\r' || C == u'\n'; };
    qsizetype from = 0;
    qsizetype to = Text.size();
    while (from < to && isCut(Text.at(from)))
        ++from;
    // This loop stops at from, so a text of blanks only ends with both indexes equal and gives an
    // empty string. For example, " \r\nA + B\n" becomes "A + B", while a leading tab would stay.
    while (to > from && isCut(Text.at(to - 1)))
        --to;
    return Text.mid(from, to - from);
}

} // namespace

// Text is written only after OK; without a field list or after a cancel it stays as it was and the
// result is false. Both the mapping page's callback and dceExpressionButtonClick come through
// here.
bool TImpEdFrm::EditCalculation(QString &Text)
{
    if (!Model.FieldsListOpen)
        return false;
    TExpressionFrm editor(this);
    editor.SetFunctionTypes(CalculationFunctionTypes());
    editor.AddVariables(FMapping->SourceFieldNames());
    editor.SetText(Text);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // Trimming comes before the cut to MaxExpressionLength, so blanks at the ends do not use up
    // the room of the expression itself.
    Text = TrimBlanksAndBreaks(editor.Text()).left(MaxExpressionLength);
    return true;
}

void TImpEdFrm::dceExpressionButtonClick()
{
    const qsizetype row = Model.CurrentRow;
    if (!Model.FieldsListOpen || row < 0 || row >= qsizetype(Model.FieldsList.size()))
        return;
    // The dialog works on a copy, so a cancel leaves the row alone.
    QString text = Model.FieldsList[size_t(row)].Expression;
    if (!EditCalculation(text))
        return;
    // The row has to hold the new text before WriteBackRow is called on it, and the table and the
    // detail controls are refreshed last so that both show the final state.
    Model.FieldsList[size_t(row)].Expression = text;
    WriteBackRow(Model, row);
    FMapping->RowChanged(int(row));
    FMapping->ShowMappingRow();
}

void TImpEdFrm::tbFilterClick()
{
    if (!Model.FieldsListOpen)
        return;
    TExpressionFrm editor(this);
    editor.SetFunctionTypes(CalculationFunctionTypes());
    editor.AddVariables(FMapping->SourceFieldNames());
    editor.SetText(Model.FFilter);
    // Unlike a calculation, the filter is stored as typed, neither trimmed nor cut to a length.
    if (editor.exec() == QDialog::Accepted)
        Model.FFilter = editor.Text();
}

void TImpEdFrm::AutoMapDataClick()
{
    if (!Model.FieldsListOpen)
        return;
    TAutoMapFrm dialog(this);
    dialog.HideDeleteAllObjects();
    if (!dialog.AutoMap(Model.FieldDefs, Model.FSourceFields))
        return;
    ApplyAutoMap(Model, dialog.Rows(), dialog.Options().SetDateFormat);
    // The mappings have just changed in the model, so the package text is encoded again. The
    // result is not looked at: the names and the table below are refreshed even when encoding
    // failed.
    ShowingErrors([&] { EncodeScript(); });
    RefreshSourceFieldNames();
    FMapping->MappingTableChanged();
}

// The steps build on each other: the target's fields, the source sample, the source names, the
// grid widths and only then the mapping. An EZelError in the first two is swallowed, and the
// mapping goes on with the fields the model has by then.
void TImpEdFrm::SimpleAutoMap(const QString &DateFormat, bool Position, bool SetUpdateKey)
{
    try {
        UpdateFieldsList();
    } catch (const EZelError &) {
        FMapping->TableModel().Reset();
    }
    try {
        LoadBuf();
    } catch (const EZelError &) {
    }
    const TReaderConnection &r = Model.FRConnection;
    // Only a text source gets new names here: a delimited one from its first sample line (index
    // 0), any other the numbered names. Other kinds keep theirs.
    if (r.ConnectionType == dsText) {
        if (r.TextLayout.Delimited)
            FSource->SetFirstLineAsFieldsNames(0);
        else
            FSource->UseFieldNumbersClick();
    }
    FSource->AutoFormatGridClick();
    SimpleAutoMapRows(Model, DateFormat, Position, SetUpdateKey);
    FMapping->MappingTableChanged();
}

void TImpEdFrm::tbDataPreviewClick()
{
    if (!Model.FieldsListOpen)
        return;
    try {
        // ConfigureRunEngine decodes the package text, so the editor's current state must be in it
        // first.
        EncodeScript();
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        return;
    }
    const TMappingCheck check = CheckMappings(Model, false);
    if (!check.Passed) {
        // A check can fail without a message; the preview then ends with no message box from here.
        if (!check.Message.isEmpty())
            Prompts().ShowError(check.Message);
        return;
    }
    TDataPreviewFrm preview(this);
    tZELImporter &engine = preview.ZELImp();
    try {
        ConfigureRunEngine(engine);
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        return;
    }
    // The preview reads as far as it shows and writes nothing but its messages, which go to the
    // editor's run log as a run's do (why rows were refused, why the preview stopped); the
    // rejected-records file stays as it is.
    TReaderConnection reader = engine.RConnection();
    // These changes have to follow ConfigureRunEngine, which gives the engine the package's
    // connection and run settings and would overwrite them.
    reader.ReadAllData = true;
    engine.SetRConnection(reader);
    engine.WriteRejected = false;
    engine.RejectedFile.clear();
    engine.CheckData = true;
    preview.exec();
}

void TImpEdFrm::Generatetablecreationscript1Click()
{
    // The columns are those the sample's reader holds now, and the table name is the fixed word
    // TableName, to be replaced by the user.
    const QByteArray script = CreateTableStatement(QByteArrayLiteral("TableName"), Sample.Reader().FieldDescs,
                                                   Model.FRConnection.ConnectionType);
    QGuiApplication::clipboard()->setText(AnsiToString(script));
    Prompts().ShowInformation(QStringLiteral("The script is in the clipboard now"));
}

} // namespace ferrolin
