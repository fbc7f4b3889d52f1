#pragma once

// The properties of the builder's active union subquery: DISTINCT, the number of rows it keeps at
// most in the server's form of limit (none where the server has none), and for every subquery but
// the first the set operator joining it to the one before.

#include "ui/DgUn.h"
#include "workbench/querybuilder/QueryModelUn.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace ferrolin {

class TQbQueryPropertiesDlg : public TDlgFrm
{
    Q_OBJECT

public:
    TQbQueryPropertiesDlg(const TQbQuery &Query, bool First, const TQbSqlForm &Form,
                          QWidget *Parent = nullptr);

    // The subquery with the properties as chosen.
    TQbQuery Result() const;

private:
    QCheckBox *cbDistinct = nullptr;
    QSpinBox *edTop = nullptr;
    QComboBox *cbUnionOp = nullptr;

    TQbQuery FQuery;
};

} // namespace ferrolin
