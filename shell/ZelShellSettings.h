#pragma once

// The main window's settings that name the maker's addresses, kept in its storage (the current user's
// hive, "Ferl\"). None has a built-in value: a command that needs one that is not set says which
// setting to fill in and where.

#include <QString>

namespace ferrolin {

enum TShellSetting
{
    // The maker's web site (https://...): help page, support forum, download link and update file.
    ssWebSite,
    // The support mail address.
    ssSupportEmail,
    // The maker's information mail address of the About box.
    ssInfoEmail,
    // "TRUE" to check for updates when the program starts.
    ssAutoCheckForUpdates,
};

// The storage path of the main window and the value names of the settings.
inline constexpr char MainWindowStoragePath[] = "Ferl\\";
QString ShellSettingName(TShellSetting Setting);

QString ShellSetting(TShellSetting Setting);
void SetShellSetting(TShellSetting Setting, const QString &Value);

// What a command says when the setting it needs is empty: where to fill it in.
QString MissingSettingText(TShellSetting Setting, const QString &What);

} // namespace ferrolin
