#pragma once

// The union subqueries of the builder's query above its diagram: one tab per subquery (the
// active one current; a subquery is removed by its tab's close button) and, for every subquery
// but the first, the set operator joining it to the one before, of those the server has. Shown
// only while the query has more than one subquery.

#include "workbench/querybuilder/QueryModelUn.h"

#include <QWidget>

class QComboBox;
class QTabBar;

namespace ferrolin {

class TQbUnionBar : public QWidget
{
    Q_OBJECT

public:
    explicit TQbUnionBar(QWidget *Parent = nullptr);

    void Show(const TQbUnionQuery &Query, const TQbSqlForm &Form);

signals:
    void SubqueryChosen(int Index);
    void SubqueryRemoved(int Index);
    void UnionOpChosen(TQbUnionOp Op);

private:
    QTabBar *tsSubqueries = nullptr;
    QComboBox *cbUnionOp = nullptr;

    bool FShowing = false;
};

} // namespace ferrolin
