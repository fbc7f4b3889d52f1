#pragma once

// The database connection dialog: one connection of the workbench as a TReaderConnection, its kind,
// name, server or file, database, credentials and driver options, with the connection test, the
// table browser, the database list, the connection-string builders and the ODBC data-source dialog.
// The page shows what the chosen kind uses; the record read back is the one written in, with the
// fields the page shows taken from the controls.

#include "foundation/ZelTypesConnections.h"
#include "ui/DlgPCUn.h"

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace ferrolin {

class TTextEditorFrame;
class TZelFileNameEdit;

class TDBConnectionDlgFrm : public TDlgPCFrm
{
    Q_OBJECT

public:
    explicit TDBConnectionDlgFrm(QWidget *Parent = nullptr);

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
    QComboBox *cbType = nullptr;
    QLineEdit *eName = nullptr;
    QLabel *lConnectionString = nullptr;
    QPlainTextEdit *mConnectionString = nullptr;
    TZelFileNameEdit *eFile = nullptr;
    QLabel *lServer = nullptr;
    QComboBox *cbServer = nullptr;
    QLineEdit *eHost = nullptr;
    QLabel *lDatabase = nullptr;
    QComboBox *cbDatabase = nullptr;
    QToolButton *btRefreshDatabases = nullptr;
    QLabel *lPort = nullptr;
    QSpinBox *sePort = nullptr;
    QLabel *lConnectAs = nullptr;
    QComboBox *cbConnectAs = nullptr;
    QLabel *lUser = nullptr;
    QLineEdit *eUser = nullptr;
    QLabel *lPassword = nullptr;
    QLineEdit *ePassword = nullptr;
    QTableWidget *gBdeParameters = nullptr;
    QCheckBox *cbAskForPassword = nullptr;
    QCheckBox *cbAnsiDriver = nullptr;
    TZelFileNameEdit *eSslKey = nullptr;
    TZelFileNameEdit *eSslCert = nullptr;
    TZelFileNameEdit *eSslCaCert = nullptr;
    QCheckBox *cbCompression = nullptr;
    QCheckBox *cbUnicode = nullptr;
    QCheckBox *cbSsl = nullptr;
    QCheckBox *cbTextMode = nullptr;
    QSpinBox *seTimeOut = nullptr;
    QLabel *lCreated = nullptr;
    QLabel *lUpdated = nullptr;
    TTextEditorFrame *mComments = nullptr;
    QAction *tbBuildConnectionString = nullptr;
    QAction *tbOdbcAdministrator = nullptr;
    QAction *tbBrowseData = nullptr;
    QAction *tbBdeAdministrator = nullptr;
    QAction *tbTestConnection = nullptr;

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
