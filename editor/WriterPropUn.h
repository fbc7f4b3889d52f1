#pragma once

// The data writer properties dialog: the target kind, how to reach the target, the table or
// procedure, the load options of the kind, the transformation type, the user-defined statements and,
// when the host shows it, the error handling. What differs per kind comes from the kind table
// (WriterPropKinds.h). The dialog edits a working copy of the writer configuration that the host
// takes back after OK.
//
// Values typed for one kind stay with that kind: switching to another kind shows that kind's own
// values (or empty boxes), and switching back brings the first ones back.

#include "editor/WriterPropKinds.h"
#include "reader/impDMun.h"
#include "ui/DgUn.h"

#include <functional>
#include <map>
#include <memory>

class QRadioButton;

namespace ferrolin {

class TTableBrowserFrm;

class TWriterPropFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TWriterPropFrm(QWidget *Parent = nullptr);
    ~TWriterPropFrm() override;

    // The configuration as the controls hold it, and the configuration into the controls.
    TWriterConnection Connection();
    void SetConnection(const TWriterConnection &Value);
    // OK refuses an empty description unless cleared (the package editor clears it).
    bool DescriptionIsMandatory = true;
    // The target fields with their mappings, from which the statements are generated.
    TZELFieldDefs FieldDefs;

    // Reloads the target list (tables, or procedures for a procedure target); raises EZelError.
    void UpdateTablesList();

    // The statement of a button (0 insert, 1 update, 2 delete, 3 count): the stored text when it is
    // not blank, else the generated one. False with Error when it cannot be generated: an update,
    // delete or count without a key field would reach every row.
    bool StatementText(int Which, QString &Text, QString &Error);
    // Edits a statement; true with the edited text on OK. The table browser serves by default.
    std::function<bool(const QString &Caption, QString &Sql)> OnEditStatement;

    // Commands.
    void cbDbTypeChange();
    void btnGetTablesListClick();
    void cbDataBaseClick();
    void BuildConnectionStringClick();
    void btnOdbcAdminClick();
    void btnBrowseDataClick();
    void tbEditSQLClick(int Which);
    void SlemmaAuthorizeBtnClick();
    void feAfterDialog(const QString &Name);

    // The button of a kind; null for a kind that has none.
    QRadioButton *KindButton(TDataTargetType Kind) const;

    // The package editor's error handling, shown on the "Error Handling" page there only.
    struct TErrorHandling
    {
        bool WriteRejected = false;
        bool AbortOnError = false;
        QString RejectedDelimiter;
        QString RejectedQualifier;
    };
    void ShowErrorHandling(const TErrorHandling &Value);
    TErrorHandling ErrorHandling() const;

protected:
    void OKBtnClick() override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;

    QWidget *BuildKindPage();
    QWidget *BuildConnectionPage();
    QWidget *BuildServerBlocks();
    QWidget *BuildOptionBlocks();
    QWidget *BuildTransformationPage();
    QWidget *BuildErrorHandlingPage();

    const TWriterDialogKind *CheckedKind() const;
    void CheckKind(TDataTargetType Kind);
    // The configuration from the controls, read by the rules of Kind (the layout on screen).
    TWriterConnection ReadControls(const TWriterDialogKind *Kind);
    void LoadControls(const TWriterConnection &C);
    // Shows C: its values in the controls, its kind checked, the layout of its kind.
    void ApplyConnection(const TWriterConnection &C);
    void ApplyLayout(const TWriterDialogKind *Kind, const TWriterConnection &C);
    void FillServers(const TWriterDialogKind *Kind);
    void ApplyProcedureRule(const TWriterDialogKind *Kind);
    void tsTransformationShow();
    void tsTransformationHide();
    int TransformationIndex() const;
    void SetTransformationIndex(int Index);
    // The table browser on the target as the controls describe it, holding the target list (or,
    // for a procedure target, its own list of procedures; EZelError when that fails).
    std::unique_ptr<TTableBrowserFrm> PrepareTableBrowser();

    TimpDM FimpDM;
    TWriterConnection FConnection;
    // Each kind's connection values as last shown, so a switch of kinds neither loses nor mixes them.
    std::map<int, TWriterConnection> FKindValues;
    const TWriterDialogKind *FShownKind = nullptr;
    QWidget *FPreviousPage = nullptr;
    bool FApplying = false;
};

// The connection fields the dialog keeps per kind: everything of the "Connection" page but the
// target and its type.
void CopyWriterKindValues(const TWriterConnection &From, TWriterConnection &To);

} // namespace ferrolin
