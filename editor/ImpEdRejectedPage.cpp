// The editor's "Rejected Records" page.

#include "editor/ImpEdRejectedPage.h"

#include "editor/ImpEdLogPage.h"
#include "engine/ZelPackageRun.h"
#include "foundation/ZelToolsFiles.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelPrompts.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

TImpEdRejectedPage::TImpEdRejectedPage(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("tsRejected"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    seRejected = new TTextEditorFrame(this);
    seRejected->setObjectName(QStringLiteral("seRejected"));
    feRejected = new TZelFileNameEdit(false, this);
    feRejected->setObjectName(QStringLiteral("feRejected"));
    feRejected->setToolTip(QStringLiteral("File of rejected Records"));
    seRejected->AddToolBarWidget(feRejected);
    // Drops every connection of the clear command's triggered signal, so that a click reaches only
    // ClearRejected, connected next, which empties the file as well as the view.
    disconnect(seRejected->Command(TTextEditorFrame::ecClear), &QAction::triggered, nullptr, nullptr);
    connect(seRejected->Command(TTextEditorFrame::ecClear), &QAction::triggered, this,
            &TImpEdRejectedPage::ClearRejected);
    layout->addWidget(seRejected);
    connect(feRejected, &TZelFileNameEdit::TextChanged, this, &TImpEdRejectedPage::RejectedFileChanged);
}

QString TImpEdRejectedPage::RejectedFile()
{
    // The default goes into the box itself, not just into the result, so reading the name can
    // change the widget, and later calls return the same text until it is edited.
    if (feRejected->Text().isEmpty())
        feRejected->SetText(DefaultRejectedFile());
    return feRejected->Text();
}

void TImpEdRejectedPage::SetRejectedFile(const QString &Value)
{
    feRejected->SetText(Value);
}

QString TImpEdRejectedPage::CleanRejectedFile()
{
    return CleanFileName(RejectedFile());
}

void TImpEdRejectedPage::ShowRejected()
{
    seRejected->HideFileSeparator();
    // Cleared before the file is looked for, so that a missing file leaves an empty view instead
    // of the text shown before; it counts as no rejected records and raises no message.
    seRejected->Clear();
    const QString name = CleanRejectedFile();
    if (!QFileInfo::exists(name))
        return;
    ShowingErrors([&] { seRejected->LoadFromFile(name); });
}

void TImpEdRejectedPage::ClearRejected()
{
    seRejected->Clear();
    // The name comes through RejectedFile, so with an empty box it is the default file that is
    // emptied.
    ShowingErrors([&] { WriteEmptyText(CleanRejectedFile()); });
}

} // namespace ferrolin
