// The editor frame's interface for a host application: the silent run, and a run driven row by row
// with the rows the host pushes.

#include "editor/ImpEdLogPage.h"
#include "editor/ImpEdMappingCheck.h"
#include "editor/ImpEdUnit.h"
#include "editor/zelProgrUn.h"
#include "engine/ZELImporter.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"

namespace ferrolin {

namespace {

const QString Tab = QStringLiteral("\t");
const QString Quote = QStringLiteral("\"");

} // namespace

void TImpEdFrm::SetCurrent(const QString &Status, const QString &Message)
{
    // Status and message are replaced together, so a host does not read a new status beside the
    // message of an earlier step.
    FCurrentStatus = Status;
    FCurrentMessage = Message;
}

// Shared start of ExecuteSilent and StartImport. On false the reason is already in CurrentMessage
// with the status "Error", so the callers just return.
bool TImpEdFrm::PrepareHostRun()
{
    FLog->StopLoading();
    // Cleared before the checks, so that nothing of an earlier run is left when they pass.
    SetCurrent(QString(), QString());
    if (!Model.FieldsListOpen) {
        SetCurrent(QStringLiteral("Error"), QStringLiteral("The package has no target field list"));
        return false;
    }
    try {
        // Encoding comes before the check and before ConfigureRunEngine, which reads the package
        // text and not the editor's controls.
        EncodeScript();
    } catch (const EZelError &e) {
        SetCurrent(QStringLiteral("Error"), e.message());
        return false;
    }
    // No one may be there to click a message box away: the check's findings are the run's message.
    const TMappingCheck check = CheckMappings(Model, true);
    if (!check.Passed) {
        SetCurrent(QStringLiteral("Error"), check.Message);
        return false;
    }
    return true;
}

bool TImpEdFrm::ExecuteSilent()
{
    if (!PrepareHostRun())
        return false;
    auto progress = std::make_unique<TProgresFrm>(this);
    try {
        ConfigureRunEngine(progress->ZELImp());
    } catch (const EZelError &e) {
        SetCurrent(QStringLiteral("Error"), e.message());
        return false;
    }
    // The form is not shown: its timer handler is called directly, and the result is read as soon
    // as it returns.
    progress->Timer1Timer();
    const bool succeeded = progress->Result() == recSucceeded;
    SetCurrent(succeeded ? QStringLiteral("OK") : QStringLiteral("Error"),
               succeeded ? QString() : progress->ErrorText());
    return succeeded;
}

// FinishImport turns an EZelError of the engine into a status and drops the engine itself; the
// catch here drops it should such an error still come through.
void TImpEdFrm::FinishUnfinishedStepRun()
{
    if (!FZELI)
        return;
    try {
        FinishImport();
    } catch (const EZelError &) {
        FZELI.reset();
    }
}

bool TImpEdFrm::StartImport()
{
    // A run the host left open is discarded unfinished: its engine goes without committing its load.
    FZELI = std::make_unique<tZELImporter>();
    if (!PrepareHostRun())
        return false;
    QString error;
    bool started = false;
    try {
        ConfigureRunEngine(*FZELI);
        started = FZELI->StartImportData(error);
    } catch (const EZelError &e) {
        error = e.message();
    }
    if (!started) {
        // The reason is taken from the first place that has one: the text from StartImportData or
        // the exception, then the engine's own message if its status is "Error", and last a fixed
        // sentence, so the host does not get an empty message.
        if (error.isEmpty())
            error = FZELI->CurrentStatus() == QLatin1String("Error")
                        ? FZELI->CurrentMessage()
                        : QStringLiteral("The import did not start");
        SetCurrent(QStringLiteral("Error"), error);
        return false;
    }
    SetCurrent(QStringLiteral("OK"), QString());
    return true;
}

void TImpEdFrm::SetApplicationSourceDataRow(const QString &Value)
{
    // The row is remembered even when no run is open; it then goes to no engine and the status
    // stays unchanged.
    FApplicationSourceDataRow = Value;
    if (!FZELI)
        return;
    try {
        FZELI->SetApplicationSourceDataRow(Value);
    } catch (...) {
        // The engine's status is copied before the exception goes on, so a host that catches it
        // can still read why the row failed.
        SetCurrent(FZELI->CurrentStatus(), FZELI->CurrentMessage());
        throw;
    }
    SetCurrent(FZELI->CurrentStatus(), FZELI->CurrentMessage());
}

bool TImpEdFrm::FinishImport()
{
    if (!FZELI) {
        SetCurrent(QStringLiteral("Error"), QStringLiteral("No import has been started"));
        return false;
    }
    QString error;
    bool finished = false;
    try {
        finished = FZELI->FinishImportData(error);
        // The statistics are written even when FinishImportData returned false, but not when it
        // threw. An EZelError thrown here turns a finished import into a failed one.
        FZELI->WriteStatistics();
    } catch (const EZelError &e) {
        error = e.message();
        finished = false;
    }
    if (!finished && error.isEmpty())
        error = FZELI->CurrentMessage();
    FZELI.reset();
    if (finished)
        SetCurrent(QStringLiteral("OK"), QString());
    else
        SetCurrent(QStringLiteral("Error"), error);
    return finished;
}

QString TImpEdFrm::ApplicationSourceFields() const
{
    return Model.SourceFieldNames().join(Tab);
}

void TImpEdFrm::SetApplicationSourceFields(const QString &Value)
{
    const StringArray parts = SplitQuotedString(Value, Tab, Quote);
    // The new list carries names only; whatever else the old source fields held is replaced by
    // defaults.
    TFieldMaps fields(size_t(parts.size()));
    for (qsizetype i = 0; i < parts.size(); ++i)
        fields[size_t(i)].FieldName = parts.at(i);
    Model.SetSourceFields(fields);
    try {
        // The grid follows the number of names. An error from reading the sample again is dropped,
        // since the host gave the names and may have no data yet.
        SetSourceFieldsCount(int(parts.size()));
    } catch (const EZelError &) {
    }
}

void TImpEdFrm::SetApplicationTargetFields(const QString &Value)
{
    // An empty value takes the source's fields as they are at this moment; a later change of the
    // source fields is not followed.
    ApplicationTargetFields = Value.isEmpty() ? ApplicationSourceFields() : Value;
    Model.ApplicationTargetFields = ApplicationTargetFields;
    // Only an application target gets its fields from this text, so for other targets the mapping
    // table is not rebuilt.
    if (Model.FWConnection.ConnectionType == dtApplication) {
        try {
            UpdateFieldsList();
        } catch (const EZelError &) {
        }
    }
}

} // namespace ferrolin
