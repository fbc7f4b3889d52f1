/*
 * Edits a query's Distinct flag, row limit and union operator in a small form. The constructor
 * fits the controls to the given SQL form, disabling what does not apply, and Result overlays the
 * enabled ones on a copy of the query, so everything else passes through unchanged.
 */
#include "workbench/querybuilder/QbQueryPropertiesUn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

namespace ferrolin {

namespace {

QString limitCaption(TQbLimitForm Form)
{
    switch (Form) {
    case lfTop:
    case lfTopBracketed:
        return QStringLiteral("TOP:");
    case lfLimit:
        return QStringLiteral("LIMIT:");
    case lfFirst:
        return QStringLiteral("FIRST:");
    case lfRows:
        return QStringLiteral("ROWS:");
    case lfFetchFirst:
        return QStringLiteral("FETCH FIRST:");
    case lfNone:
        break;
    }
    return QStringLiteral("Rows (not in this syntax):");
}

} // namespace

TQbQueryPropertiesDlg::TQbQueryPropertiesDlg(const TQbQuery &Query, bool First, const TQbSqlForm &Form,
                                             QWidget *Parent)
    : TDlgFrm(Parent)
    , FQuery(Query)
{
    setObjectName(QStringLiteral("fmQueryProperties"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QFormLayout(Panel2);
    cbDistinct = new QCheckBox(QStringLiteral("Distinct"), Panel2);
    cbDistinct->setObjectName(QStringLiteral("cbDistinct"));
    cbDistinct->setChecked(Query.Distinct);
    layout->addRow(cbDistinct);
    edTop = new QSpinBox(Panel2);
    edTop->setObjectName(QStringLiteral("edTop"));
    edTop->setRange(0, 1000000000);
    // Shown in place of the number at the range's minimum, so a Top of 0 reads "All rows".
    edTop->setSpecialValueText(QStringLiteral("All rows"));
    edTop->setValue(Query.Top);
    edTop->setEnabled(Form.Limit != lfNone);
    layout->addRow(limitCaption(Form.Limit), edTop);
    cbUnionOp = new QComboBox(Panel2);
    cbUnionOp->setObjectName(QStringLiteral("cbUnionOp"));
    // Only the operators this syntax has are offered, so a position in the box need not equal the
    // enum value; the value travels as item data.
    for (const TQbUnionOp o : Form.UnionOps)
        cbUnionOp->addItem(UnionOpCaptions()[o], int(o));
    // An operator that is not offered gives -1 and leaves the box without a selection; Result then
    // keeps the query's own.
    cbUnionOp->setCurrentIndex(cbUnionOp->findData(int(Query.UnionOp)));
    // The first query has none before it to be joined to.
    cbUnionOp->setEnabled(!First && cbUnionOp->count() > 0);
    layout->addRow(QStringLiteral("Joined to the subquery before by:"), cbUnionOp);
    resize(360, 170);
}

TQbQuery TQbQueryPropertiesDlg::Result() const
{
    TQbQuery q = FQuery;
    q.Distinct = cbDistinct->isChecked();
    if (edTop->isEnabled())
        q.Top = edTop->value();
    if (cbUnionOp->isEnabled() && cbUnionOp->currentIndex() >= 0)
        q.UnionOp = TQbUnionOp(cbUnionOp->currentData().toInt());
    return q;
}

} // namespace ferrolin
