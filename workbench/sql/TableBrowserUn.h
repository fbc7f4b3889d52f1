#pragma once

// The table browser: the SQL workbench (sql) for one connection its opener hands in, in a dialog
// whose OK and Cancel the opener reads back: the table chosen in the list and the SQL text. The
// reader and writer dialogs open it from "Browse Data" and from the statement buttons.

#include "foundation/ZelTypesConnections.h"
#include "ui/DgUn.h"

#include <QStringList>

namespace ferrolin {

class TSqlFrm;

class TTableBrowserFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TTableBrowserFrm(QWidget *Parent = nullptr);
    ~TTableBrowserFrm() override;

    const TReaderConnection &Connection() const { return FConnection; }
    // Takes the connection (its tables, not its procedures) into the workbench.
    void SetConnection(const TReaderConnection &Value);

    // Lists the connection's tables (system tables as the workbench's "System" says, no views)
    // into the workbench's table list. EZelError with the database's message.
    void UpdateTablesList();

    // What openers use of the workbench: its table list, which they may fill and whose selected
    // entry they read after OK, and its SQL text, which they may set before showing and read after.
    void SetTablesList(const QStringList &Names);
    QStringList TablesList() const;
    QString SelectedTable() const;
    QString SqlText() const;
    void SetSqlText(const QString &Value);
    // The SQL text is no longer the one the opener set: the user changed it, or it came back from
    // the stored settings.
    bool SqlTextChanged() const;

    // Restore the workbench's stored settings when shown. The editor's stored text, once there is
    // one, replaces the text the opener set (SqlTextChanged then says so).
    bool RestoreSQL = true;

    // The settings the browser keeps of its workbench, under "SQL\".
    static const QStringList &StoredValues();

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void done(int Result) override;

private:
    TSqlFrm *sql = nullptr;
    TReaderConnection FConnection;
    QString FOpenerText;
    bool FShownOnce = false;
};

} // namespace ferrolin
