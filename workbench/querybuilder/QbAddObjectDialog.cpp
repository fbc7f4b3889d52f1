/*
 * Builds a tabbed picker over its own copy of the metadata objects and hands back the ones the
 * user selected. The constructor sorts each object into one of four lists and stores its index in
 * FObjects on the list item; Chosen goes the other way, from selected item through index to
 * object. FObjects must therefore keep its order for as long as the lists are in use.
 */
#include "workbench/querybuilder/QbAddObjectDialog.h"

#include "ui/ZelImages.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ferrolin {

TQbAddObjectDialog::TQbAddObjectDialog(const std::vector<TQbObject> &Objects, QWidget *Parent)
    : TDlgFrm(Parent)
    , FObjects(Objects)
{
    setObjectName(QStringLiteral("QbAddObjectDialog"));
    setWindowTitle(QStringLiteral("Add Object"));
    setSizeGripEnabled(true);
    setMinimumSize(430, 430);
    OKBtn->setText(QStringLiteral("Add"));
    auto *layout = new QVBoxLayout(Panel2);
    pcKinds = new QTabWidget(Panel2);
    pcKinds->setObjectName(QStringLiteral("pcKinds"));
    const auto page = [this](const QString &Caption, const QString &Name) {
        auto *list = new QListWidget(pcKinds);
        list->setObjectName(Name);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        pcKinds->addTab(list, Caption);
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { OKBtn->click(); });
        return list;
    };
    lbTables = page(QStringLiteral("Tables"), QStringLiteral("lbTables"));
    lbViews = page(QStringLiteral("Views"), QStringLiteral("lbViews"));
    lbProcedures = page(QStringLiteral("Procedures"), QStringLiteral("lbProcedures"));
    lbSynonyms = page(QStringLiteral("Synonyms"), QStringLiteral("lbSynonyms"));
    layout->addWidget(pcKinds);
    for (size_t i = 0; i < FObjects.size(); ++i) {
        const TQbObject &o = FObjects[i];
        // The flags are tested in this order, so an object marked both Synonym and View goes to
        // the synonyms only, and one without a flag counts as a table.
        QListWidget *list = o.Synonym ? lbSynonyms : o.Procedure ? lbProcedures : o.View ? lbViews : lbTables;
        auto *item = new QListWidgetItem(ZelImages().Image(imgTable),
                                         o.Schema.isEmpty() ? o.Name : o.Schema + u'.' + o.Name, list);
        item->setData(Qt::UserRole, qulonglong(i));
    }
    // The first page with objects on it.
    for (int p = 0; p < pcKinds->count(); ++p)
        if (static_cast<QListWidget *>(pcKinds->widget(p))->count() > 0) {
            pcKinds->setCurrentIndex(p);
            break;
        }
    resize(460, 500);
}

std::vector<TQbObject> TQbAddObjectDialog::Chosen() const
{
    std::vector<TQbObject> chosen;
    // Every page is read, not just the one in front, so a selection left on a hidden tab is
    // returned too.
    for (QListWidget *list : {lbTables, lbViews, lbProcedures, lbSynonyms})
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                chosen.push_back(FObjects[list->item(i)->data(Qt::UserRole).toULongLong()]);
    return chosen;
}

} // namespace ferrolin
