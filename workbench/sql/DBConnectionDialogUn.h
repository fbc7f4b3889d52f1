#pragma once

// The database connection dialog: one connection of the workbench as a TReaderConnection, its kind,
// name, server or file, database, credentials and driver options, with the connection test, the
// table browser, the database list, the connection-string builders and the ODBC data-source dialog.
// The page shows what the chosen kind uses; the record read back is the one written in, with the
// fields the page shows taken from the controls.

#include "foundation/ZelTypesConnections.h"
#include "ui/DlgPCUn.h"

#include <memory>
#include <vector>

class QLabel;

namespace ferrolin {

class TDBConnectionDlgFrm : public TDlgPCFrm
{
    Q_OBJECT

public:
    explicit TDBConnectionDlgFrm(QWidget *Parent = nullptr);
    ~TDBConnectionDlgFrm() override;

    // The record the dialog stands for: the one written, with what the page shows from the controls.
    TReaderConnection Connection() const;
    // Fills the controls; the page is arranged when it is shown or a kind is chosen.
    void SetConnection(const TReaderConnection &Value);
    // Takes an entry out of the kind list (the workbench has no JDBC connections).
    void RemoveKind(TDataSourceType Kind);
    // The page for the chosen entry (run on show and on every choice of kind).
    void ArrangePage();
    // The image number (the kind list's original position) of the chosen entry; -1 for none.
    int SelectedEntry() const;

    void TestConnection();
    void BuildConnectionString();
    // The table browser on the connection.
    void BrowseData();
    void RefreshDatabases();

protected:
    void OKBtnClick() override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;

    struct TEntry
    {
        int Image;
        QString Caption;
        TDataSourceType Kind;
    };
    std::vector<TEntry> FEntries;
    TReaderConnection FConnection;
    bool FArranging = false;
    bool FArranged = false;
    // The parameter grid's lines ("Name=Value").
    QStringList BdeLines() const;
    void SetBdeLines(const QStringList &Lines);
    // The server box's text, or the host box's where the kind types a host name.
    QString ServerText() const;
    std::vector<QLabel *> FSslLabels;
};

} // namespace ferrolin
