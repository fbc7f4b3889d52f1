#pragma once

// The platform settings every unit reads: the user's regional format settings, the all-users
// documents folder behind the path macro, and the configured 8-bit ("ANSI") code page.
//
// The process takes them from the platform once at start (InitZelSettings); tests inject fixed
// values with the setters so they do not depend on the machine's locale.

#include <QByteArray>
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace ferrolin {

// The regional format settings. Date and time formats are in Qt's notation (QLocale / QDateTime
// format strings: "dd/MM/yyyy", "HH:mm:ss", "AP" for the designator), so they can be handed to
// Locale.toString() directly.
struct TFormatSettings
{
    QLocale Locale = QLocale::c();
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    // Twelve entries each, January first.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    // Seven entries each, Sunday first (the order of a day-of-week number 1..7 starting on Sunday).
    QStringList ShortDayNames;
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    // The settings of a platform locale.
    static TFormatSettings fromLocale(const QLocale &Locale);
    // Fixed English (United States) settings, independent of the machine: for tests and for
    // texts that must not vary with the user's locale.
    static TFormatSettings fixedEnglish();

    // The day name of a Qt day of the week (1 = Monday .. 7 = Sunday).
    QString longDayName(int QtDayOfWeek) const;
    QString shortDayName(int QtDayOfWeek) const;
};

// Reads the platform's settings: regional settings of QLocale::system(), the code page from the
// environment variable FERROLIN_ANSI_CODEPAGE (default "Windows-1252"). Safe to call again.
void InitZelSettings();

// The one object that holds the current settings; created on first use.
const TFormatSettings &RegionalSettingsObject();

// The current regional settings (QLocale::system() unless replaced). Inline, as the script routines
// read the separators on every row: after the first call it costs one check of the local static.
inline const TFormatSettings &RegionalSettings()
{
    static const TFormatSettings &settings = RegionalSettingsObject();
    return settings;
}
void SetRegionalSettings(const TFormatSettings &Settings);
// Counts the replacements of the regional settings (InitZelSettings, SetRegionalSettings), so that
// what a unit derives from them on every row can be kept until the next one.
int RegionalSettingsGeneration();

// The all-users documents folder: the environment variable FERROLIN_COMMON_DOCUMENTS when set and
// not empty, else the user's Documents folder. A full path without a trailing separator; asked anew
// on every call.
QString CommonDocumentsDir();

// The text with every "<CommonDocumentsDir>" (exact, case-sensitive) replaced by
// CommonDocumentsDir().
QString ExpandPathMacros(const QString &Text);

// The configured 8-bit code page: its name ("Windows-1252" unless configured otherwise).
QString AnsiCodePageName();
// Switches the 8-bit code page; false with Error set when no converter of that name exists, and
// the previous code page stays.
bool SetAnsiCodePage(const QString &Name, QString &Error);

// 8-bit text in the configured code page to the program's text and back. Characters the code page
// cannot express become "?", as the platform's conversion does.
QString AnsiToString(const QByteArray &Bytes);
QByteArray StringToAnsi(const QString &Text);
// The same into Result, reusing its buffer for text the code page writes as it stands (ASCII), so
// a value that changes on every row costs no allocation.
void StringToAnsi(const QString &Text, QByteArray &Result);
// As StringToAnsi, but false (and Result unchanged) when a character cannot be expressed.
bool TryStringToAnsi(const QString &Text, QByteArray &Result);

} // namespace ferrolin
