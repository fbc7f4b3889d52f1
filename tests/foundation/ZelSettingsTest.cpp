/*
 * The tests cover the common documents folder with its path macro, the format settings, and the
 * conversion between QString and the 8-bit code page. Much of this rests on process-wide state:
 * environment variables, the regional settings and the current code page. A test that changes such
 * state therefore puts a usable value back, in the fixture's TearDown or in its own last lines, so
 * that the result of later tests does not depend on the order.
 */
#include "foundation/ZelSettings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ferrolin;

namespace {

// Keeps the variable's value from before the test and restores it afterwards, also when an ASSERT
// leaves the test early.
class CommonDocumentsEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = qgetenv("FERROLIN_COMMON_DOCUMENTS");
        // qgetenv gives an empty array both for an unset and for an empty variable, so the flag is
        // needed to tell which of the two to restore.
        FHadValue = qEnvironmentVariableIsSet("FERROLIN_COMMON_DOCUMENTS");
    }
    void TearDown() override
    {
        if (FHadValue)
            qputenv("FERROLIN_COMMON_DOCUMENTS", FSaved);
        else
            qunsetenv("FERROLIN_COMMON_DOCUMENTS");
    }

private:
    QByteArray FSaved;
    bool FHadValue = false;
};

} // namespace

TEST_F(CommonDocumentsEnv, EnvironmentVariableWinsAndLosesItsTrailingSlash)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", "/srv/shared/docs/");
    EXPECT_EQ(CommonDocumentsDir(), QStringLiteral("/srv/shared/docs"));
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");
    EXPECT_EQ(CommonDocumentsDir(),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

TEST_F(CommonDocumentsEnv, TheDefaultFolderIsMadeWhenMissing)
{
    // An empty home makes sure that the Documents folder is missing at the start.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt looks for user-dirs.dirs in this folder and could take another documents path from it.
    // Without the variable it looks below the temporary HOME, where there is none.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");
    const QString dir = CommonDocumentsDir();
    // HOME goes back before the checks; the fixture takes care of the FERROLIN variable.
    qputenv("HOME", savedHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_EQ(dir, home.path() + QStringLiteral("/Documents"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(CommonDocumentsEnv, ExpandPathMacrosReplacesEveryExactOccurrence)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", "/data");
    struct Case
    {
        // The first row shows plain replacement without path cleaning, hence the double slash in
        // "/data/a//data/b". The second shows that the macro's case counts.
        const char *text;
        const char *expected;
    } cases[] = {
        {"<CommonDocumentsDir>/a/<CommonDocumentsDir>/b", "/data/a//data/b"},
        {"<commondocumentsdir>/a", "<commondocumentsdir>/a"},
        {"/plain/path.txt", "/plain/path.txt"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandPathMacros(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // Asked on every call: a changed folder shows at once.
    qputenv("FERROLIN_COMMON_DOCUMENTS", "/other");
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("<CommonDocumentsDir>")), QStringLiteral("/other"));
}

TEST(ZelSettings, FixedEnglishSettingsFormatAsExpected)
{
    const TFormatSettings s = TFormatSettings::fixedEnglish();
    // One-digit month, day and hour show that these are not padded, while minutes and seconds are:
    // 15:04:05 becomes 3:04:05 PM.
    const QDateTime t(QDate(2020, 1, 2), QTime(15, 4, 5));
    EXPECT_EQ(s.Locale.toString(t.date(), s.ShortDateFormat), QStringLiteral("1/2/2020"));
    EXPECT_EQ(s.Locale.toString(t.time(), s.LongTimeFormat), QStringLiteral("3:04:05 PM"));
    EXPECT_EQ(s.LongMonthNames.size(), 12);
    EXPECT_EQ(s.LongMonthNames.at(11), QStringLiteral("December"));
    // Qt counts Monday as 1 and Sunday as 7, but LongDayNames begins with Sunday at index 0, so
    // longDayName has to map one to the other.
    EXPECT_EQ(s.longDayName(Qt::Sunday), QStringLiteral("Sunday"));
    EXPECT_EQ(s.longDayName(Qt::Monday), QStringLiteral("Monday"));
    EXPECT_EQ(s.TwoDigitYearCenturyWindow, 50);
}

TEST(ZelSettings, LocaleSettingsDropTheTimeZoneAndFindSeparators)
{
    const TFormatSettings de = TFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.TimeSeparator, QLatin1Char(':'));
    // In a Qt time format "t" stands for the time zone, which must be gone from the long format.
    EXPECT_FALSE(de.LongTimeFormat.contains(QLatin1Char('t')));
    EXPECT_EQ(de.LongDayNames.at(0), QStringLiteral("Sonntag"));
    EXPECT_EQ(de.LongMonthNames.at(2), QStringLiteral("M\u00e4rz"));
}

TEST(ZelSettings, RegionalSettingsCanBeInjected)
{
    // A copy, so it still holds the old values after the settings are replaced.
    const TFormatSettings saved = RegionalSettings();
    TFormatSettings s = TFormatSettings::fixedEnglish();
    s.DecimalSeparator = QLatin1Char(',');
    SetRegionalSettings(s);
    EXPECT_EQ(RegionalSettings().DecimalSeparator, QLatin1Char(','));
    SetRegionalSettings(saved);
}

TEST(ZelSettings, AnsiCodePageConvertsBothWays)
{
    QString error;
    ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("Windows-1252"), error));
    EXPECT_EQ(StringToAnsi(QStringLiteral("a\u20ac\u00e4")), QByteArray("a\x80\xe4"));
    EXPECT_EQ(AnsiToString(QByteArray("a\x80\xe4")), QStringLiteral("a\u20ac\u00e4"));
    // Characters outside the code page become "?"; the strict form refuses them.
    EXPECT_EQ(StringToAnsi(QStringLiteral("x\u4e00y\U0001F600z")), QByteArray("x?y?z"));
    // The preset content shows that a refused conversion leaves the output argument as it was.
    QByteArray strict("unchanged");
    EXPECT_FALSE(TryStringToAnsi(QStringLiteral("x\u4e00"), strict));
    EXPECT_EQ(strict, QByteArray("unchanged"));
    EXPECT_TRUE(TryStringToAnsi(QStringLiteral("\u00e4"), strict));
    EXPECT_EQ(strict, QByteArray("\xe4"));

    ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("IBM850"), error));
    // The same letter was E4 under Windows-1252: conversions follow the page set last.
    EXPECT_EQ(StringToAnsi(QStringLiteral("\u00e4")), QByteArray("\x84"));
    EXPECT_EQ(AnsiCodePageName(), QStringLiteral("IBM850"));

    EXPECT_FALSE(SetAnsiCodePage(QStringLiteral("No-Such-Page"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("No-Such-Page")));
    // A failed call reports the name in error and keeps the page that was in force.
    EXPECT_EQ(AnsiCodePageName(), QStringLiteral("IBM850"));
    // The code page outlives the test, so later tests would otherwise convert with IBM850.
    ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("Windows-1252"), error));
}
