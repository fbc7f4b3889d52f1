#pragma once

// The auto-map dialog: the user chooses how target fields are matched with source fields, runs the
// match ("Map Now"), corrects the result table and applies it with OK.

#include "editor/ImpEdAutoMap.h"
#include "ui/DgUn.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace ferrolin {

class TAutoMapFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TAutoMapFrm(QWidget *Parent = nullptr);

    // Shows the dialog for these fields; true when "Map Now" ran and the dialog was not cancelled.
    bool AutoMap(const TZELFieldDefs &TargetFields, const TFieldMaps &SourceFields);
    // The result table as the user left it, in number order.
    std::vector<TAutoMapRow> Rows() const;
    // The options as the dialog's controls show them.
    TAutoMapOptions Options() const;
    bool Mapped() const { return FMapped; }
    // For a target without objects to delete first.
    void HideDeleteAllObjects();

    void GoButtonClick();

protected:
    void OKBtnClick() override;
    void reject() override;

private:
    QRadioButton *rbNumbers = nullptr;
    QRadioButton *rbFieldNumbers = nullptr;
    QCheckBox *cbIngnoreCase = nullptr;
    QCheckBox *cbIgnoreSpecial = nullptr;
    QLineEdit *SpecialCharactersEdt = nullptr;
    QCheckBox *cbUseSourcePrefix = nullptr;
    QLineEdit *SourcePrefixEdt = nullptr;
    QCheckBox *cbUseSourceSuffix = nullptr;
    QLineEdit *SourceSuffixEdt = nullptr;
    QCheckBox *cbUseTargetPrefix = nullptr;
    QLineEdit *TargetPrefixEdt = nullptr;
    QCheckBox *cbUseTargetSuffix = nullptr;
    QLineEdit *TargetSuffixEdt = nullptr;
    QCheckBox *cbSetDateFormat = nullptr;
    QComboBox *cbDateFormats = nullptr;
    QCheckBox *cbDeleteAllObjects = nullptr;
    QPushButton *GoButton = nullptr;
    QTableWidget *gFieldsList = nullptr;

    TZELFieldDefs FTargetFields;
    TFieldMaps FSourceFields;
    bool FMapped = false;
};

} // namespace ferrolin
