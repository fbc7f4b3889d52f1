#pragma once

// The query builder's add-object window: the objects of the metadata on one page per kind
// ("Tables", "Views", "Procedures", "Synonyms"), several chosen at once; "Add" (or a double click) adds them
// to the query. At least 430 x 430 pixels.

#include "ui/DgUn.h"
#include "workbench/querybuilder/QueryMetadataUn.h"

#include <vector>

class QListWidget;
class QTabWidget;

namespace ferrolin {

class TQbAddObjectDialog : public TDlgFrm
{
    Q_OBJECT

public:
    TQbAddObjectDialog(const std::vector<TQbObject> &Objects, QWidget *Parent = nullptr);

    // The objects chosen, in the order of the pages and their lists.
    std::vector<TQbObject> Chosen() const;

private:
    QTabWidget *pcKinds = nullptr;
    QListWidget *lbTables = nullptr;
    QListWidget *lbViews = nullptr;
    QListWidget *lbProcedures = nullptr;
    QListWidget *lbSynonyms = nullptr;

    std::vector<TQbObject> FObjects;
};

} // namespace ferrolin
