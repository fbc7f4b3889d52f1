#pragma once

// The auto-map dialog: the user chooses how target fields are matched with source fields, runs the
// match ("Map Now"), corrects the result table and applies it with OK.

#include "editor/ImpEdAutoMap.h"
#include "ui/DgUn.h"

#include <memory>

namespace ferrolin {

class TAutoMapFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TAutoMapFrm(QWidget *Parent = nullptr);
    ~TAutoMapFrm() override;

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
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;

    TZELFieldDefs FTargetFields;
    TFieldMaps FSourceFields;
    bool FMapped = false;
};

} // namespace ferrolin
