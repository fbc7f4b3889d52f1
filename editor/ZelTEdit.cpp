/*
 * Wraps the package editor frame in a panel and passes calls straight on to it, so connections,
 * the script and the log file name are kept by the editor and read back from there. The
 * constructor restores the editor's stored form state and then adjusts the reader; the destructor
 * saves that state.
 */
#include "editor/ZelTEdit.h"

#include "editor/ImpEdUnit.h"

#include <QVBoxLayout>

namespace ferrolin {

TZelTEdit::TZelTEdit(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("ZelTEdit1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FImpEditor = new TImpEdFrm(this);
    layout->addWidget(FImpEditor);
    FImpEditor->RestoreFormStorage();
    // A new package starts with a table source, as far as its source kind uses one.
    TReaderConnection reader = FImpEditor->GetRConnection();
    // The connection is a local copy, so the change counts only once SetRConnection hands it back.
    reader.IsTable = true;
    FImpEditor->SetRConnection(reader);
}

TZelTEdit::~TZelTEdit()
{
    // The editor is a Qt child, deleted after this body, so it still exists here.
    FImpEditor->SaveFormStorage();
}

bool TZelTEdit::ParseConnection() const
{
    return FImpEditor->ParseConnection();
}
void TZelTEdit::SetParseConnection(bool Value)
{
    FImpEditor->SetParseConnection(Value);
}
bool TZelTEdit::ShowSaveToDB() const
{
    return FImpEditor->ShowSaveToDB();
}
void TZelTEdit::SetShowSaveToDB(bool Value)
{
    FImpEditor->SetShowSaveToDB(Value);
}
const TSaveToDbEvent &TZelTEdit::onSaveToDb() const
{
    return FImpEditor->onSaveToDb;
}
void TZelTEdit::SetOnSaveToDb(const TSaveToDbEvent &Value)
{
    FImpEditor->onSaveToDb = Value;
}
bool TZelTEdit::UpdateTablesList() const
{
    return FImpEditor->UpdateTablesList;
}
void TZelTEdit::SetUpdateTablesList(bool Value)
{
    // Stores a flag only; no list is reloaded here.
    FImpEditor->UpdateTablesList = Value;
}
TReaderConnection TZelTEdit::RConnection() const
{
    return FImpEditor->GetRConnection();
}
void TZelTEdit::SetRConnection(const TReaderConnection &Value)
{
    FImpEditor->SetRConnection(Value);
}
TDataTargetType TZelTEdit::DataTargetType() const
{
    return FImpEditor->Model.FWConnection.ConnectionType;
}
void TZelTEdit::SetDataTargetType(TDataTargetType Value)
{
    FImpEditor->Model.FWConnection.ConnectionType = Value;
}
QString TZelTEdit::LogFile() const
{
    return FImpEditor->LogFile();
}
void TZelTEdit::SetLogFile(const QString &Value)
{
    FImpEditor->SetLogFile(Value);
}
QStringList TZelTEdit::Script() const
{
    return FImpEditor->Script();
}
// Takes one string, while Script returns a list: join the lines before setting them back.
void TZelTEdit::SetScript(const QString &Value)
{
    FImpEditor->SetScript(Value);
}
TRunOutcome TZelTEdit::ExecuteScript()
{
    return FImpEditor->ExecuteScript();
}
void TZelTEdit::SaveToDb()
{
    FImpEditor->SaveToDb();
}
void TZelTEdit::RefreshData()
{
    FImpEditor->LoadBuf();
}

} // namespace ferrolin
