#pragma once

// The calculation dialog: a script in the calculation language or in Python, a list of named
// parameters with test values, and a Run that tries the script on those values at once. It is also
// the base of the XSLT test dialog.

#include "script/ScriptValue.h"
#include "ui/DlgPCUn.h"

#include <QStringList>

#include <memory>

namespace ferrolin {

class TPythonDM;

// Runs Script once with each parameter bound to its test value, as a package run binds source
// fields: in the calculation language a parameter is read as [NAME], "NAME" (quoted) or a bare NAME
// (letter case aside); in Python as a variable named without its brackets, and through
// GetVariable(name). The script text is never changed. Raises EZelError for a script that fails.
TScriptValue RunCalculationTest(bool Python, const QString &Script, const QStringList &Names,
                                const QStringList &Values, TPythonDM *Runner = nullptr);

class TCalculationPropFrm : public TDlgPCFrm
{
    Q_OBJECT

public:
    explicit TCalculationPropFrm(QWidget *Parent = nullptr);
    ~TCalculationPropFrm() override;

    // The parameters' names and test values, index for index.
    QStringList Parameters;
    QStringList TestValues;
    // Fills the parameter table from Parameters and TestValues; an unnamed parameter is named
    // "[F001]", "[F002]" and so on by its place.
    void AddParameters();
    // Reads the parameter table back, in row order.
    void UpdateParameters();

    virtual void RunBtnClick();
    void setbCalcClick();
    void tbAddClick();
    void tbPostClick();
    void tbDeleteClick();
    void cbScriptTypeChange();

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    virtual void PCChange();

    // The widgets (CalculationPropUi.h); the XSLT dialog lays them out its own way.
    struct TUi;
    std::unique_ptr<TUi> Ui;

private:
    std::unique_ptr<TPythonDM> FPython;
};

} // namespace ferrolin
