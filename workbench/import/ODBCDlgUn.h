#pragma once

// The ODBC connection builder: the installed drivers, and for the one double-clicked a grid of its
// connection keywords that makes "DRIVER={name};KEY=VALUE..." and connects with it once, so that
// only a string the driver accepts reaches the memo; the memo then holds the string as the driver
// completed it.

#include "ui/DgUn.h"

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace ferrolin {

class TODBCDlgFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TODBCDlgFrm(QWidget *Parent = nullptr);

    // The memo's text.
    QString ConnectionString() const;
    void SetConnectionString(const QString &Value);
    // Fills the driver list; a failure is shown and leaves the list as far as it was filled.
    void FillDrivers();
    // The driver's keyword grid, then the connection test; the memo changes only when both passed.
    void BuildForDriver(const QString &Driver);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QListWidget *lbDrivers = nullptr;
    QPlainTextEdit *mConnectionString = nullptr;

    bool FFilled = false;
};

// Shows the builder on Text; the memo's text on OK, Text otherwise.
QString ShowOdbcConnectionBuilder(const QString &Text, QWidget *Parent = nullptr);

} // namespace ferrolin
