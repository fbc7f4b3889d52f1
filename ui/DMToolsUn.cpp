/*
 * Holds the appearance settings that windows and editors share through dmTools(). SetTheme turns a
 * theme number into a style name, and StylersChanged derives the panel colour from that name, so
 * the name must be set first. The editor colours take another path: one black-and-white flag
 * decides what the three colour getters return, and ColorLexer puts their results on an SQL lexer.
 */
#include "ui/DMToolsUn.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexersql.h>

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
    // Written as RRGGBB without alpha; QColor::fromRgb ignores the alpha part and makes the colour
    // opaque.
    QRgb From;
};

// The panel colours of each style family; the custom colours stand for every other style.
constexpr TPanelColors PanelColors[] = {
    {"tsOffice2003Blue", 0xE3EFFF},
    {"tsOffice2003Silver", 0xF3F3F7},
    {"tsOffice2003Olive", 0xF4F7DE},
    {"tsOffice2007Luna", 0xDBE6F4},
    {"tsOffice2007Obsidian", 0xE9EAEE},
    {"tsOffice2007Silver", 0xF2F4F6},
    {"tsOffice2010Blue", 0xEAF0F8},
    {"tsOffice2010Silver", 0xF7F8F9},
    {"tsOffice2010Black", 0xC4C4C4},
    {"tsWindowsXP", 0xF7F7F2},
    {"tsWhidbey", 0xF5F4F0},
    {"tsWindowsVista", 0xF4F8FC},
    {"tsWindows7", 0xF5F8FC},
    {"tsTerminal", 0xF0F0F0},
};
constexpr QRgb CustomPanelFrom = 0xF4F7DE;

// The system's hot-light colour (links, highlighted key words).
const QColor HotLight(0x00, 0x66, 0xCC);

} // namespace

TdmTools::TdmTools()
    : FPanelColor(QColor::fromRgb(CustomPanelFrom))
{
    SetFunctionCatalog({});
}

// Built by the first call and the same object for every later one.
TdmTools &dmTools()
{
    static TdmTools tools;
    return tools;
}

void TdmTools::SetSQLDialect(const TReaderConnection &Connection)
{
    FSqlDialect = DbDialectOf(Connection.ConnectionType).Highlighting;
}

void TdmTools::SetTheme(int ThemeId)
{
    // The number is kept even when it is out of range, while the style then stays: after 13 and
    // then 14, ThemeID() is 14 and the style is still tsTerminal. The position in ThemeStyles is
    // the theme number, so its order must not change.
    FThemeID = ThemeId;
    if (ThemeId >= 0 && ThemeId < int(std::size(ThemeStyles)))
        FApplicationStyle = QString::fromLatin1(ThemeStyles[ThemeId]);
    StylersChanged();
}

void TdmTools::StylersChanged()
{
    // Set before the search, so a style without an entry ends with this colour.
    FPanelColor = QColor::fromRgb(CustomPanelFrom);
    for (const TPanelColors &colors : PanelColors)
        if (FApplicationStyle == QLatin1String(colors.Style))
            FPanelColor = QColor::fromRgb(colors.From);
}

void TdmTools::SetBlackAndWhiteEditor(bool Value)
{
    FBlackAndWhiteEditor = Value;
}

QColor TdmTools::KeywordColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : HotLight;
}

QColor TdmTools::NumberColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : QColor(Qt::red);
}

QColor TdmTools::CommentColor() const
{
    return FBlackAndWhiteEditor ? QColor(Qt::black) : QColor(0x00, 0x80, 0x00);
}

void TdmTools::ColorLexer(QsciLexer &Lexer) const
{
    // The cast gives null for any other kind of lexer, which keeps its colours.
    if (auto *sql = qobject_cast<QsciLexerSQL *>(&Lexer)) {
        for (int style : {QsciLexerSQL::Keyword, QsciLexerSQL::KeywordSet5})
            sql->setColor(KeywordColor(), style);
        // A factor of 120 divides the brightness by 1.2, so 0066CC becomes 0055AA, while black
        // stays black.
        sql->setColor(KeywordColor().darker(120), QsciLexerSQL::KeywordSet6);
        sql->setColor(NumberColor(), QsciLexerSQL::Number);
        for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                          QsciLexerSQL::CommentLineHash})
            sql->setColor(CommentColor(), style);
    }
}

} // namespace ferrolin
