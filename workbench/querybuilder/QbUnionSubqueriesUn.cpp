/*
 * Shows the subqueries of a union as tabs, with the operator that joins the active one, and passes
 * the user's actions on as signals. The bar keeps no query and changes none: its owner applies
 * each signal and calls Show again. FShowing keeps tab changes made by Show from coming back as
 * SubqueryChosen.
 */
#include "workbench/querybuilder/QbUnionSubqueriesUn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>

namespace ferrolin {

TQbUnionBar::TQbUnionBar(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnUnions"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tsSubqueries = new QTabBar(this);
    tsSubqueries->setObjectName(QStringLiteral("tsSubqueries"));
    tsSubqueries->setTabsClosable(true);
    tsSubqueries->setExpanding(false);
    tsSubqueries->setDrawBase(false);
    layout->addWidget(tsSubqueries, 1);
    layout->addWidget(new QLabel(QStringLiteral("Joined by:"), this));
    cbUnionOp = new QComboBox(this);
    cbUnionOp->setObjectName(QStringLiteral("cbUnionOp"));
    layout->addWidget(cbUnionOp);
    connect(tsSubqueries, &QTabBar::currentChanged, this, [this](int Index) {
        // The index is -1 when no tab is left, which is no choice of a subquery.
        if (!FShowing && Index >= 0)
            emit SubqueryChosen(Index);
    });
    connect(tsSubqueries, &QTabBar::tabCloseRequested, this,
            [this](int Index) { emit SubqueryRemoved(Index); });
    // The activated signal comes only from the user, so refilling the list in Show needs no guard.
    connect(cbUnionOp, &QComboBox::activated, this,
            [this] { emit UnionOpChosen(TQbUnionOp(cbUnionOp->currentData().toInt())); });
    hide();
}

void TQbUnionBar::Show(const TQbUnionQuery &Query, const TQbSqlForm &Form)
{
    FShowing = true;
    // Tabs are added and dropped at the end, whichever subquery went, since they hold nothing but
    // a number that is written anew below.
    while (tsSubqueries->count() > int(Query.Subqueries.size()))
        tsSubqueries->removeTab(tsSubqueries->count() - 1);
    while (tsSubqueries->count() < int(Query.Subqueries.size()))
        tsSubqueries->addTab(QString());
    for (int s = 0; s < tsSubqueries->count(); ++s)
        tsSubqueries->setTabText(s, QStringLiteral("Subquery ") + QString::number(s + 1));
    tsSubqueries->setCurrentIndex(Query.Active);
    const TQbUnionOp op = Query.ActiveQuery().UnionOp;
    cbUnionOp->clear();
    for (const TQbUnionOp o : Form.UnionOps)
        cbUnionOp->addItem(UnionOpCaptions()[o], int(o));
    // An operator the server lacks is not found and gives -1, so the list shows no choice instead
    // of a wrong one.
    cbUnionOp->setCurrentIndex(cbUnionOp->findData(int(op)));
    cbUnionOp->setEnabled(Query.Active > 0);
    setVisible(Query.Subqueries.size() > 1);
    FShowing = false;
}

} // namespace ferrolin
