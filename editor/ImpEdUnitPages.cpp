// The editor frame's pages in step: what a page asks of the frame, the source and target option
// dialogs, the mapping table's rebuild from the target's fields, and the frame's routines that a page
// carries out.

#include "editor/ImpEdLogPage.h"
#include "editor/ImpEdMappingPage.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdRejectedPage.h"
#include "editor/ImpEdSourcePage.h"
#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "editor/WriterPropKinds.h"
#include "editor/WriterPropUn.h"
#include "foundation/ZelException.h"
#include "reader/SourceKind.h"
#include "ui/ZelPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace ferrolin {

// The pages do not call each other: their signals meet here, and the frame passes them on or
// carries out the command. Call it once, after both grid pages and the two file pages exist, since
// a second call would connect each signal twice.
void TImpEdFrm::ConnectPages()
{
    connect(FSource, &TImpEdSourcePage::SourceFieldsChanged, this, &TImpEdFrm::RefreshSourceFieldNames);
    connect(FSource, &TImpEdSourcePage::MappingsChanged, FMapping, &TImpEdMappingPage::MappingTableChanged);
    // A change of one row refreshes that row and the detail controls, where MappingsChanged above
    // has the whole table shown anew.
    connect(FSource, &TImpEdSourcePage::MappingRowChanged, this, [this](int Row) {
        FMapping->RowChanged(Row);
        FMapping->ShowMappingRow();
    });
    connect(FSource, &TImpEdSourcePage::PropertiesRequested, this, &TImpEdFrm::tbSourcePropertiesClick);
    connect(FSource, &TImpEdSourcePage::AutoMapRequested, this, &TImpEdFrm::AutoMapDataClick);
    connect(FSource, &TImpEdSourcePage::FilterRequested, this, &TImpEdFrm::tbFilterClick);
    connect(FSource, &TImpEdSourcePage::TableScriptRequested, this,
            &TImpEdFrm::Generatetablecreationscript1Click);

    // This is a callback and not a signal because the page needs an answer: whether OK was
    // pressed, and the edited text in the same string.
    FMapping->OnEditCalculation = [this](QString &Text) { return EditCalculation(Text); };
    // The source grid's captions depend on the mappings, so they are drawn again after a change in
    // the mapping table.
    connect(FMapping, &TImpEdMappingPage::MappingsChanged, this, &TImpEdFrm::ShowColumnCaptions);
    connect(FMapping, &TImpEdMappingPage::RefreshFieldsRequested, this, &TImpEdFrm::tbRefreshFieldsClick);
    connect(FMapping, &TImpEdMappingPage::ExpressionButtonClicked, this,
            &TImpEdFrm::dceExpressionButtonClick);

    connect(FLog, &TImpEdLogPage::LogFileChanged, this, &TImpEdFrm::ShowLogPageIfCurrent);
    connect(FRejected, &TImpEdRejectedPage::RejectedFileChanged, this, &TImpEdFrm::ShowRejectedPageIfCurrent);
}

// --- The source grid ----------------------------------------------------------------------------

void TImpEdFrm::tbSourcePropertiesClick()
{
    TReaderPropFrm dialog(this);
    dialog.SetConnection(GetRConnection());
    dialog.ShowAsSourceOptions();
    // Comparing the entry's Kind with kind below keeps an entry that stands for a different kind
    // from deciding about the list.
    const TDataSourceType kind = Model.FRConnection.ConnectionType;
    // The editor's own refresh keeps quiet about a source it cannot reach.
    if (UpdateTablesList && SourceKindOf(kind).Kind == kind && SourceKindOf(kind).Form.EditorListsOnLoad)
        dialog.UpdateTablesList(false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The connection must be in the model before the sample is loaded, because the load reads the
    // source through it.
    SetRConnection(dialog.Connection());
    FSource->LoadBufGuarded();
}

void TImpEdFrm::LoadBuf()
{
    FSource->LoadBuf();
}

void TImpEdFrm::RefreshSourceFieldNames()
{
    Model.RefreshSourceFieldNames();
    // The first column width belongs to the fixed column, so there is one field fewer than widths:
    // with 4 widths and 5 names, the page is given the first 3. Without widths the count is held
    // at 0.
    FMapping->SetSourceFieldNames(
        Model.SourceFieldNames().mid(0, std::max<qsizetype>(Model.ColWidths.size() - 1, 0)));
}

void TImpEdFrm::ShowColumnCaptions()
{
    FSource->ShowColumnCaptions();
}

void TImpEdFrm::tbAddColumnClick()
{
    FSource->tbAddColumnClick();
}

void TImpEdFrm::tbRemoveColumnClick()
{
    FSource->tbRemoveColumnClick();
}

void TImpEdFrm::SetFirstLineAsFieldsNamesClick()
{
    FSource->SetFirstLineAsFieldsNamesClick();
}

void TImpEdFrm::SetSourceFieldsCount(int Count)
{
    FSource->SetSourceFieldsCount(Count);
}

void TImpEdFrm::tbEditFileClick()
{
    FSource->tbEditFileClick();
}

// --- The mapping table --------------------------------------------------------------------------

void TImpEdFrm::UpdateFieldsList()
{
    // The controls follow the target even when there is none, so this comes before the early
    // return.
    ApplyTargetControls();
    if (Model.FWConnection.ConnectionType == dtNone)
        return;
    try {
        // The table model is reset on both ways out, because the rows may have changed before an
        // error came. The error goes on to the caller: the target options show it, while
        // tbRefreshFieldsClick drops it.
        Model.UpdateFieldsList();
    } catch (...) {
        FMapping->TableModel().Reset();
        throw;
    }
    FMapping->TableModel().Reset();
    ShowColumnCaptions();
}

void TImpEdFrm::tbTargetPropertiesClick()
{
    // The rebuild after OK reads the mapping blocks from the package text.
    if (!ShowingErrors([this] { EncodeScript(); }))
        return;
    TWriterPropFrm dialog(this);
    dialog.DescriptionIsMandatory = false;
    dialog.SetConnection(Model.FWConnection);
    dialog.setWindowTitle(QStringLiteral("Data target options"));
    // An empty delimiter is presented as the word TAB. After OK the model takes over whatever the
    // dialog returns.
    dialog.ShowErrorHandling(
        {Model.FWriteRejected, Model.FAbortOnError,
         Model.FRejectedDelimeter.isEmpty() ? QStringLiteral("TAB") : Model.FRejectedDelimeter,
         Model.FRejectedQualifier});
    dialog.FieldDefs = Model.FieldDefs;
    if (Model.FWConnection.ConnectionType != dtNone && UpdateTablesList) {
        try {
            dialog.UpdateTablesList();
        } catch (const EZelError &) {
            // The list stays empty; the dialog's own buttons show why.
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetWConnection(dialog.Connection());
    // The two questions follow only a rebuild that worked. After a failed one, an empty field list
    // would say nothing about whether the table exists.
    if (ShowingErrors([this] { UpdateFieldsList(); })) {
        SayWhenTheTargetTableIsMissing();
        AskToDropMissingFields();
    }
    // The error handling is taken over whether or not the rebuild worked, since it does not depend
    // on the target's fields.
    const TWriterPropFrm::TErrorHandling handling = dialog.ErrorHandling();
    Model.FWriteRejected = handling.WriteRejected;
    Model.FAbortOnError = handling.AbortOnError;
    Model.FRejectedDelimeter = handling.RejectedDelimiter;
    Model.FRejectedQualifier = handling.RejectedQualifier;
}

void TImpEdFrm::SayWhenTheTargetTableIsMissing()
{
    // A database table always has a column: no field at all means the database has no such
    // table (or shows it to nobody of this login).
    const TWriterConnection &c = Model.FWConnection;
    const TWriterDialogKind *kind = FindWriterDialogKind(c.ConnectionType);
    // The message needs all of this together: a kind that works on a named target, a plain table
    // and not a statement, a table name that is not blank, and no field found. Any other case
    // returns quietly.
    if (!kind || !kind->NeedsTarget || c.TableType != ttTable || c.TargetTable.trimmed().isEmpty() ||
        !Model.FieldDefs.empty())
        return;
    // A connection without a database name is described by its server instead.
    const QString database = !c.Logon.Database.trimmed().isEmpty() ? c.Logon.Database : c.Logon.Server;
    Prompts().ShowError(
        QStringLiteral("The table %1 does not exist in the database %2 (or this login may not see it): "
                       "there are no fields to map. Please check the table name in \"Data Target "
                       "Options\", or create the table first.")
            .arg(c.TargetTable, database));
}

void TImpEdFrm::AskToDropMissingFields()
{
    // A target without any field is a table that is not there (said above): its mappings stay.
    const QStringList missing = Model.MissingFieldNames();
    // A run from the command line has no one to ask, so the mappings are kept there without a
    // question.
    if (CommandLineRun || missing.isEmpty() || Model.FieldDefs.empty())
        return;
    const QString table = Model.FWConnection.TargetTable.trimmed();
    const QString question =
        missing.size() == 1
            ? QStringLiteral("The table %1 has no field %2: drop its mapping?").arg(table, missing.first())
            : QStringLiteral("The table %1 has no fields %2: drop their mappings?")
                  .arg(table, missing.join(QStringLiteral(", ")));
    if (!Prompts().Confirm(question, false))
        return;
    // The model drops the rows first; the reset then makes the table show what is left.
    Model.DropMissingFields();
    FMapping->TableModel().Reset();
}

void TImpEdFrm::OpenPendingTargetProperties()
{
    if (!FTargetPropertiesPending)
        return;
    // The flag is cleared before the dialog opens, so a call that arrives while it is open does
    // not open a second one. In a command line run the request is dropped for good.
    FTargetPropertiesPending = false;
    if (!CommandLineRun)
        tbTargetPropertiesClick();
}

void TImpEdFrm::tbRefreshFieldsClick()
{
    try {
        // The rebuild takes the mappings from the package text, so edits made since the last
        // encoding have to be in it or they would be lost.
        EncodeScript();
        UpdateFieldsList();
    } catch (const EZelError &) {
        // As the command always did: a target that cannot be read leaves the table as it is now.
        FMapping->TableModel().Reset();
        return;
    }
    // Reached only after a successful rebuild, so missing fields are judged by a field list that
    // was really read.
    AskToDropMissingFields();
}

// --- The log and rejected-records pages ---------------------------------------------------------

void TImpEdFrm::tsLogFileShow()
{
    FLog->ShowLog();
}

void TImpEdFrm::tbClearLogClick()
{
    FLog->ClearLog();
}

void TImpEdFrm::tsRejectedShow()
{
    FRejected->ShowRejected();
}

QString TImpEdFrm::LogFile()
{
    return FLog->LogFile();
}

void TImpEdFrm::SetLogFile(const QString &Value)
{
    FLog->SetLogFile(Value);
}

QString TImpEdFrm::RejectedFile()
{
    return FRejected->RejectedFile();
}

void TImpEdFrm::SetRejectedFile(const QString &Value)
{
    FRejected->SetRejectedFile(Value);
}

} // namespace ferrolin
