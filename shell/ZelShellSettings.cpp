/*
 * Reads and writes the settings under one storage path of the current user, with reading, writing
 * and the missing-setting text all taking the value name from ShellSettingName, so the three
 * cannot drift apart.
 */
#include "shell/ZelShellSettings.h"

#include "ui/ZelFormStorage.h"

namespace ferrolin {

QString ShellSettingName(TShellSetting Setting)
{
    switch (Setting) {
    case ssWebSite:
        return QStringLiteral("WebSite");
    case ssSupportEmail:
        return QStringLiteral("SupportEmail");
    case ssInfoEmail:
        return QStringLiteral("InfoEmail");
    case ssAutoCheckForUpdates:
        return QStringLiteral("Action2.Checked");
    }
    return QString();
}

QString ShellSetting(TShellSetting Setting)
{
    // Trimmed, so a value of blanks alone counts as not set.
    return CurrentUserStorage()
        .ReadString(QString::fromLatin1(MainWindowStoragePath), ShellSettingName(Setting))
        .trimmed();
}

void SetShellSetting(TShellSetting Setting, const QString &Value)
{
    CurrentUserStorage().Write(QString::fromLatin1(MainWindowStoragePath), ShellSettingName(Setting), Value);
    CurrentUserStorage().Sync();
}

QString MissingSettingText(TShellSetting Setting, const QString &What)
{
    // One arg call fills all three places in a single pass, so a percent sign in What or in the
    // file name is not taken for a place marker.
    return QStringLiteral("No %1 is set: add the line Tamsor\\Ferl\\%2=... to the section [SOFTWARE] of %3.")
        .arg(What, ShellSettingName(Setting), TAppRegistryStorage::FileName(shCurrentUser));
}

} // namespace ferrolin
