/*
 * Decides whether a file, folder or web address may go to the desktop, and hands it over through
 * Prompts. ShellOpen asks ShellOpenRefusal first and shows the reason it returns; an empty reason
 * lets the target through.
 */
#include "ui/ZelShellOpen.h"

#include "ui/ZelPrompts.h"

#include <QFileInfo>
#include <QUrl>

namespace ferrolin {

namespace {

bool IsWebAddress(const QString &Target)
{
    const QUrl url(Target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

QString ShellOpenRefusal(const QString &Target)
{
    if (Target.trimmed().isEmpty())
        return QStringLiteral("No file or folder is named.");
    if (IsWebAddress(Target))
        return QString();
    const QFileInfo info(Target);
    if (!info.exists())
        return Target + QStringLiteral(" cannot be opened: there is no such file or folder.");
    // Folders leave before the executable test, because on Unix a folder's search permission makes
    // it count as executable.
    if (info.isDir())
        return QString();
    if (!info.isFile())
        return Target + QStringLiteral(" cannot be opened: it is not a regular file or folder.");
    if (info.isExecutable())
        return Target + QStringLiteral(" is not opened: it is an executable file.");
    return QString();
}

bool ShellOpen(const QString &Target)
{
    const QString refusal = ShellOpenRefusal(Target);
    if (!refusal.isEmpty()) {
        Prompts().ShowError(refusal);
        return false;
    }
    const QUrl url =
        IsWebAddress(Target) ? QUrl(Target) : QUrl::fromLocalFile(QFileInfo(Target).absoluteFilePath());
    if (Prompts().OpenUrl(url))
        return true;
    Prompts().ShowError(Target + QStringLiteral(" could not be opened: no program is set up for it."));
    return false;
}

} // namespace ferrolin
