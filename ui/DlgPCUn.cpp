/*
 * Fills the base dialog's Panel2 with a tab widget whose single page starts without a title.
 */
#include "ui/DlgPCUn.h"

#include "ui/ZelPartNames.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace ferrolin {

TDlgPCFrm::TDlgPCFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setDocumentMode(true);
    TS1 = new QWidget(PageControl1);
    PageControl1->addTab(TS1, QString());
    layout->addWidget(PageControl1);
    NameParts({{PageControl1, "PageControl1"}, {TS1, "TS1"}});
    // 41 is the fixed height of the base's button bar, which leaves 394 for the pages.
    resize(347, 394 + 41);
}

} // namespace ferrolin
