// The theme IDs, their application styles and the colours of each style family.

#include "ui/ZelTheme.h"

#include <QApplication>

#include <iterator>

namespace ferrolin {

namespace {

// The theme IDs and their application styles.
constexpr const char *ThemeStyles[] = {
    "tsOffice2003Blue",     "tsOffice2003Silver", "tsOffice2003Olive", "tsOffice2007Luna",
    "tsOffice2007Obsidian", "tsOffice2007Silver", "tsOffice2010Blue",  "tsOffice2010Silver",
    "tsOffice2010Black",    "tsWindowsXP",        "tsWhidbey",         "tsWindowsVista",
    "tsWindows7",           "tsTerminal",
};

struct TPanelColors
{
    const char *Style;
    // Panels and the light end of bars; the dark end of bars; the highlight of menus.
    QRgb From;
    QRgb To;
    QRgb Highlight;
};

// The colours of each style family; the custom colours stand for every other style.
constexpr TPanelColors PanelColors[] = {
    {"tsOffice2003Blue", 0xE3EFFF, 0x9EBEF5, 0xFFEEC2},
    {"tsOffice2003Silver", 0xF3F3F7, 0xC0C0D8, 0xFFEEC2},
    {"tsOffice2003Olive", 0xF4F7DE, 0xB7C691, 0xFFEEC2},
    {"tsOffice2007Luna", 0xDBE6F4, 0xAFC8EA, 0xFFE694},
    {"tsOffice2007Obsidian", 0xE9EAEE, 0x9FA3AB, 0xFFE694},
    {"tsOffice2007Silver", 0xF2F4F6, 0xC8CCD4, 0xFFE694},
    {"tsOffice2010Blue", 0xEAF0F8, 0xC4D5EC, 0xFCE4A6},
    {"tsOffice2010Silver", 0xF7F8F9, 0xD8DCE2, 0xFCE4A6},
    {"tsOffice2010Black", 0xC4C4C4, 0x8A8A8A, 0xFCE4A6},
    {"tsWindowsXP", 0xF7F7F2, 0xD8D2BD, 0xC1D2EE},
    {"tsWhidbey", 0xF5F4F0, 0xD6D3C6, 0xC1D2EE},
    {"tsWindowsVista", 0xF4F8FC, 0xCFDCEB, 0xCDE6F7},
    {"tsWindows7", 0xF5F8FC, 0xD6E3F2, 0xCDE6F7},
    {"tsTerminal", 0xF0F0F0, 0xC8C8C8, 0xB0B0B0},
};
constexpr TPanelColors CustomColors = {"", 0xF4F7DE, 0xB7C691, 0xFFEEC2};

} // namespace

TZelTheme::TZelTheme()
{
    TakeStyleColors();
}

TZelTheme &ZelTheme()
{
    static TZelTheme theme;
    return theme;
}

void TZelTheme::SetTheme(int ThemeId)
{
    FThemeID = ThemeId;
    if (ThemeId >= 0 && ThemeId < int(std::size(ThemeStyles)))
        FApplicationStyle = QString::fromLatin1(ThemeStyles[ThemeId]);
    aasChange();
}

void TZelTheme::aasChange()
{
    FStylers = {QStringLiteral("osCustom"), QStringLiteral("psCustom"), QStringLiteral("psCustom"),
                QStringLiteral("psCustom"), QStringLiteral("psCustom"), QStringLiteral("bsCustom"),
                QStringLiteral("tsCustom")};
    bool known = false;
    for (const char *style : ThemeStyles)
        known = known || FApplicationStyle == QLatin1String(style);
    if (known) {
        // Each styler takes the style of the same name in its own list ("tsOffice2003Blue" is the
        // menus' "osOffice2003Blue").
        const QString name = FApplicationStyle.mid(2);
        FStylers.Menu = QStringLiteral("os") + name;
        FStylers.Pager = QStringLiteral("ps") + name;
        FStylers.Panel = QStringLiteral("ps") + name;
        FStylers.StatusBar = QStringLiteral("ps") + name;
        FStylers.ToolBar = QStringLiteral("bs") + name;
        FStylers.TabSet = QStringLiteral("ts") + name;
        if (name == QLatin1String("WindowsXP")) {
            FStylers.Menu = QStringLiteral("osOfficeXP");
            FStylers.Panel = QStringLiteral("psXP");
        } else if (name == QLatin1String("WindowsVista")) {
            FStylers.Menu = QStringLiteral("osVista");
        } else if (name == QLatin1String("Whidbey")) {
            FStylers.ToolBar = QStringLiteral("bsWhidbeyStyle");
        }
    }
    FStylers.Panel2 = FStylers.Panel;
    StylersChanged();
}

void TZelTheme::StylersChanged()
{
    TakeStyleColors();
    // The running program's menus, tool bars, pagers and status bars take the style at once; the
    // panels and grid titles take the panel colour when their windows are made.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        application->setStyleSheet(StyleSheet());
}

void TZelTheme::TakeStyleColors()
{
    TPanelColors colors = CustomColors;
    for (const TPanelColors &c : PanelColors)
        if (FApplicationStyle == QLatin1String(c.Style))
            colors = c;
    FPanelColor = QColor::fromRgb(colors.From);
    FBarTo = QColor::fromRgb(colors.To);
    FHighlight = QColor::fromRgb(colors.Highlight);
}

QString TZelTheme::StyleSheet() const
{
    const QString from = FPanelColor.name();
    const QString to = FBarTo.name();
    const QString highlight = FHighlight.name();
    const QString border = FBarTo.darker(125).name();
    return QStringLiteral(
               "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); "
               "border-bottom: 1px solid %4; }\n"
               "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }\n"
               "QMenuBar::item:selected { background: %3; }\n"
               "QMenu { background: %1; border: 1px solid %4; }\n"
               "QMenu::item:selected { background: %3; color: black; }\n"
               "QTabBar::tab:selected { background: %1; }\n"
               "QTabBar::tab:!selected { background: %2; }\n"
               "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }")
        .arg(from, to, highlight, border);
}

} // namespace ferrolin
