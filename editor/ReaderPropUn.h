#pragma once

// The data reader properties dialog: the source kind, the connection to the source, the tables or
// select statement to read, the text-file format, the limits on files, tables and rows, and the
// format of the rejected-records file of one reader configuration. What differs per kind (pages,
// controls, labels, lists and the checks of OK) comes from the kind's entry (reader/SourceKind.h);
// values are read from and stored into the controls that the kind shows.

#include "foundation/ZelTypes.h"
#include "reader/impDMun.h"
#include "ui/DgUn.h"

#include <map>
#include <memory>

class QButtonGroup;
class QRadioButton;
class QToolBar;
class QVBoxLayout;

namespace ferrolin {

struct TSourceForm;

class TReaderPropFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TReaderPropFrm(QWidget *Parent = nullptr);
    ~TReaderPropFrm() override;

    // The configuration built from the controls (the working copy refreshed), and loading one.
    TReaderConnection Connection();
    void SetConnection(const TReaderConnection &Value);

    // OK refuses an empty description.
    bool DescriptionIsMandatory = true;

    // Refreshes the list of the current kind: the XML tags, the spreadsheets, the Slemma objects or
    // the tables. True when a list other than the XML tags was refreshed. Errors are shown with
    // ReportErrors.
    bool UpdateTablesList(bool ReportErrors = true);

    // The button of a kind; null for a kind that has none.
    QRadioButton *KindButton(TDataSourceType Kind) const;
    // Disables the buttons of the kinds that the package editor sets up elsewhere.
    void DisableEditorKinds();
    // The package editor's "Data Source Options": those kinds disabled, no description asked for,
    // and no rejected-records tab.
    void ShowAsSourceOptions();

protected:
    void OKBtnClick() override;
    void showEvent(QShowEvent *Event) override;
    // Enter typed in a field does not press OK.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // The widgets (ReaderPropUi.h).
    struct TUi;
    std::unique_ptr<TUi> Ui;

    // Construction, by tab and page.
    void BuildGeneralTab();
    void BuildConnectionTab();
    void BuildFilePage();
    void BuildDirectoryPage();
    void BuildServerPage();
    void BuildServicePages();
    void BuildFtpPage();
    void BuildSourceDataTab();
    void BuildTextTab();
    void BuildRestrictionsTab();
    void BuildRejectedTab();
    QToolBar *BuildToolBar(QWidget *Parent);
    void ConnectSignals();

    // The layout of the current kind (the kind-change handler).
    void cbDataProviderChange();
    void KindClicked(TDataSourceType Kind);
    const TSourceForm &Form() const;
    void LoadServerList(const QString &ListKind);
    void ChooseSourcePage();
    void ApplyDataPortChoice();

    // The lists.
    // The tags of the XML file; false when it does not parse (the error shown with ReportErrors).
    bool UpdateXmlTags(bool ReportErrors);
    void IncrementalSearch();
    // With the mask on, "Source Tables:" shows the names it chooses; the tables picked by hand are
    // kept aside and come back when the mask is switched off or emptied.
    void ApplyTablesMask();
    bool MaskChoosesTables() const;
    void RememberPickedTables();
    void AddChosenTable(const QString &Name);

    // The buttons.
    void UpdateListClick();
    void RefreshDatabasesClick();
    void OdbcAdministratorClick();
    void BuildConnectionClick();
    void BrowseDataClick();
    void BuildSqlClick();
    // The XML editor: the source file beside the transformation, which OK keeps.
    void EditXmlTransformation();
    void TransformXmlClick();
    void GoogleAuthorizeClick();
    void SlemmaAuthorizeClick();
    void ShowCheckFailure(QWidget *Tab, const QString &Message);

    TReaderConnection FConnection;
    TimpDM FimpDM;
    std::map<TDataSourceType, QRadioButton *> FKindButtons;
    QButtonGroup *FKindGroup = nullptr;
    QVBoxLayout *FLinesToSkipOnConnection = nullptr;
    QVBoxLayout *FLinesToSkipOnText = nullptr;
    bool FLoading = false;
    QStringList FPickedTables;
    bool FMaskShown = false;
};

} // namespace ferrolin
