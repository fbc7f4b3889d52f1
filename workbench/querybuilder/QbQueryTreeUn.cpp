/*
 * Fills a tree widget from a union query, clearing and rebuilding it on every SetQuery. Each
 * subquery item carries its index under SubqueryRole, which the double-click handler reads back to
 * emit SubqueryActivated. The tree does not change the active subquery itself: the bold item is
 * what Query.Active said at the last SetQuery, so a listener must call SetQuery again to move it.
 */
#include "workbench/querybuilder/QbQueryTreeUn.h"

#include <QFont>

namespace ferrolin {

const QStringList &ObjectGroupCaptions()
{
    static const QStringList captions{QStringLiteral("Tables"), QStringLiteral("Views"),
                                      QStringLiteral("Procedures"), QStringLiteral("Synonyms")};
    return captions;
}

namespace {

constexpr int SubqueryRole = Qt::UserRole;

// The first subquery has nothing before it to be joined to, so its caption stands alone; index 1
// gives its operator's caption and then "Subquery 2".
QString subqueryCaption(const TQbUnionQuery &Query, int Index)
{
    const QString caption = QStringLiteral("Subquery ") + QString::number(Index + 1);
    if (Index == 0)
        return caption;
    return UnionOpCaptions()[Query.Subqueries[size_t(Index)].UnionOp] + u' ' + caption;
}

QString sourceCaption(const TQbTable &Table)
{
    if (Table.Derived())
        return u'(' + Table.SubQuery + QStringLiteral(") ") + Table.Alias;
    QString name = Table.Schema.isEmpty() ? Table.Name : Table.Schema + u'.' + Table.Name;
    if (!Table.Alias.isEmpty())
        name += QStringLiteral(" AS ") + Table.Alias;
    return name;
}

} // namespace

TQbQueryTree::TQbQueryTree(QWidget *Parent)
    : QTreeWidget(Parent)
{
    setObjectName(QStringLiteral("tvQuery"));
    setHeaderHidden(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) {
        // Only subquery items have data in this role, so a double click on a heading, an
        // expression or an object emits nothing.
        const QVariant index = Item->data(0, SubqueryRole);
        if (index.isValid())
            emit SubqueryActivated(index.toInt());
    });
}

void TQbQueryTree::SetQuery(const TQbUnionQuery &Query, const TQbSqlForm &Form, const TGroupOf &GroupOf)
{
    clear();
    auto *unions = new QTreeWidgetItem(this, {QStringLiteral("Unions")});
    for (int s = 0; s < int(Query.Subqueries.size()); ++s) {
        const TQbQuery &q = Query.Subqueries[size_t(s)];
        auto *subquery = new QTreeWidgetItem(unions, {subqueryCaption(Query, s)});
        subquery->setData(0, SubqueryRole, s);
        if (s == Query.Active) {
            QFont bold = font();
            bold.setBold(true);
            subquery->setFont(0, bold);
        }
        auto *expressions = new QTreeWidgetItem(subquery, {QStringLiteral("Expressions")});
        for (const TQbField &f : q.Fields) {
            if (!f.Output)
                continue;
            QString text = FieldSql(q, f, Form.Dialect, Form.QuoteAll);
            if (!f.Alias.isEmpty())
                text += QStringLiteral(" AS ") + f.Alias;
            new QTreeWidgetItem(expressions, {text});
        }
        auto *objects = new QTreeWidgetItem(subquery, {QStringLiteral("Objects")});
        // A group item is made when the first table of its kind turns up, so empty groups never
        // show. The array is indexed by TQbObjectGroup, as are the captions: a new group needs a
        // place in both.
        QTreeWidgetItem *groups[4] = {};
        for (const TQbTable &t : q.Tables) {
            QTreeWidgetItem *parent = objects;
            if (!t.Derived()) {
                // Without a GroupOf function every table that is not derived goes under "Tables".
                const TQbObjectGroup g = GroupOf ? GroupOf(t) : ogTable;
                if (!groups[g])
                    groups[g] = new QTreeWidgetItem(objects, {ObjectGroupCaptions()[g]});
                parent = groups[g];
            }
            new QTreeWidgetItem(parent, {sourceCaption(t)});
        }
    }
    expandAll();
}

} // namespace ferrolin
