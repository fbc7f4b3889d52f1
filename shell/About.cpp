/*
 * Builds the whole About box in its constructor: a framed column with logo, description, version,
 * optional links and a Close button. The texts come from the version data of the running
 * executable and from the shell settings, read once at that moment. A link has no address of its
 * own; its click handler holds the target.
 */
#include "shell/About.h"

#include "foundation/VersionInfo.h"
#include "shell/ZelShellSettings.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The "#" is a placeholder: clicking emits linkActivated, and the caller connects the real action.
// Escaping keeps characters such as & or < in the setting from being read as markup.
QLabel *LinkLabel(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(
        QStringLiteral("<a href=\"#\" style=\"color:#0000ff\">%1</a>").arg(Text.toHtmlEscaped()), Parent);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TAboutFrm::TAboutFrm(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("About Box"));
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    // Without margins the box frame runs along the dialog's edge, which has no window border.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 16, 24, 16);

    auto *logo = new QLabel(frame);
    logo->setPixmap(ZelImages().Image(imgImport).pixmap(48, 48));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    const QString program = QCoreApplication::applicationFilePath();
    lDescription = new QLabel(GetFileVersionValue(program, QStringLiteral("FileDescription")), frame);
    QFont large = lDescription->font();
    large.setPointSize(large.pointSize() + 6);
    large.setBold(true);
    lDescription->setFont(large);
    lDescription->setAlignment(Qt::AlignCenter);
    layout->addWidget(lDescription);
    lVersion = new QLabel(
        QStringLiteral("Version: ") + GetFileVersionValue(program, QStringLiteral("FileVersion")), frame);
    lVersion->setAlignment(Qt::AlignCenter);
    layout->addWidget(lVersion);

    const QString site = ShellSetting(ssWebSite);
    // With no address set, the row is left out and lWebSite stays null; the mail row works the
    // same way.
    if (!site.isEmpty()) {
        lWebSite = LinkLabel(site, frame);
        // The address is captured by value because the click comes after the constructor has
        // returned.
        connect(lWebSite, &QLabel::linkActivated, this, [site] { ShellOpen(site); });
        layout->addWidget(lWebSite);
    }
    const QString mail = ShellSetting(ssInfoEmail);
    if (!mail.isEmpty()) {
        lMail = LinkLabel(mail, frame);
        connect(lMail, &QLabel::linkActivated, this,
                [mail] { Prompts().OpenUrl(QUrl(QStringLiteral("mailto:") + mail)); });
        layout->addWidget(lMail);
    }
    auto *close = new QPushButton(QStringLiteral("Close"), frame);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignCenter);
    // Comes last, since the size hint depends on all the rows. Each dimension has its own minimum:
    // a hint of 300 by 250 becomes 360 by 250.
    setFixedSize(sizeHint().expandedTo(QSize(360, 220)));
}

} // namespace ferrolin
