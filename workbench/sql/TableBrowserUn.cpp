#include "workbench/sql/TableBrowserUn.h"

#include "reader/impDMun.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPrompts.h"
#include "workbench/sql/SqlUn.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace ferrolin {

TTableBrowserFrm::TTableBrowserFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setObjectName(QStringLiteral("TableBrowser"));
    setWindowTitle(QStringLiteral("Table Browser"));
    setSizeGripEnabled(true);
    // The browser's own size and place are not kept.
    fs->Active = false;
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    sql = new TSqlFrm(Panel2);
    layout->addWidget(sql);
    sql->ServeTableBrowser();
    // The list follows the schema (the table chosen stays chosen while it exists).
    connect(sql, &TSqlFrm::TablesOutdated, this, [this] { ShowingErrors([this] { UpdateTablesList(); }); });
    resize(965, 707 + 41);
}

TTableBrowserFrm::~TTableBrowserFrm() = default;

const QStringList &TTableBrowserFrm::StoredValues()
{
    return TSqlFrm::BrowserStoredValues();
}

void TTableBrowserFrm::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    FConnection.TableType = ttTable;
    sql->SetConnection(FConnection);
}

void TTableBrowserFrm::UpdateTablesList()
{
    QStringList names;
    TimpDM().GetTablesListR(FConnection, names, sql->ShowsSystemTables(), false);
    sql->SetTables(names);
}

void TTableBrowserFrm::SetTablesList(const QStringList &Names)
{
    sql->SetTables(Names);
}

QStringList TTableBrowserFrm::TablesList() const
{
    return sql->Tables();
}

QString TTableBrowserFrm::SelectedTable() const
{
    return sql->SelectedTable();
}

QString TTableBrowserFrm::SqlText() const
{
    return sql->SqlText();
}

void TTableBrowserFrm::SetSqlText(const QString &Value)
{
    FOpenerText = Value;
    sql->SetSqlText(Value);
}

bool TTableBrowserFrm::SqlTextChanged() const
{
    return sql->SqlText() != FOpenerText;
}

void TTableBrowserFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The browser opens on its SQL editor.
    sql->FocusEditor();
    if (!RestoreSQL)
        return;
    // The stored text replaces the opener's; the opener's stays while none was stored yet.
    sql->RestoreSettings(LocalMachineStorage(), QStringLiteral("SQL\\"), StoredValues());
}

void TTableBrowserFrm::keyPressEvent(QKeyEvent *Event)
{
    // Enter does not close the browser: it belongs to the editor and the grid.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        Event->accept();
        return;
    }
    TDlgFrm::keyPressEvent(Event);
}

void TTableBrowserFrm::done(int Result)
{
    // A running statement is stopped first; the browser closes once it has ended.
    if (sql->Busy()) {
        sql->Cancel();
        return;
    }
    if (!sql->SettlePendingEdits())
        return;
    sql->SaveSettings(LocalMachineStorage(), QStringLiteral("SQL\\"), StoredValues());
    TDlgFrm::done(Result);
}

} // namespace ferrolin
