#pragma once

// The query builder's query tree: the query's union subqueries under "Unions", each with its
// output columns under "Expressions" and what it reads under "Objects" (tables, views, procedures
// and synonyms in their groups, derived tables by themselves). The active subquery is shown in
// bold; a double click on a subquery makes it the active one.

#include "workbench/querybuilder/QueryModelUn.h"

#include <QTreeWidget>

#include <functional>

namespace ferrolin {

enum TQbObjectGroup : int
{
    ogTable,
    ogView,
    ogProcedure,
    ogSynonym
};
const QStringList &ObjectGroupCaptions();

class TQbQueryTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TQbQueryTree(QWidget *Parent = nullptr);

    // What kind of catalogue object a table of the query is.
    using TGroupOf = std::function<TQbObjectGroup(const TQbTable &)>;
    void SetQuery(const TQbUnionQuery &Query, const TQbSqlForm &Form, const TGroupOf &GroupOf);

signals:
    void SubqueryActivated(int Index);
};

} // namespace ferrolin
