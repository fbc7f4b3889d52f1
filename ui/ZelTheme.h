#pragma once

// The application theme: the style the menus, tool bars, pagers, panels and status bars show, and its
// colours.

#include <QColor>
#include <QString>

namespace ferrolin {

// Appearance settings the windows read when they are created (not changed while the program runs).
inline constexpr bool LargeToolBarIcons = false;

class TZelTheme
{
public:
    TZelTheme();

    // An ID from 0 to 13 selects a style; others keep the style. Then the stylers follow the
    // application style (aasChange) and the running program's menus, tool bars, pagers and status
    // bars are restyled.
    void SetTheme(int ThemeId);
    int ThemeID() const { return FThemeID; }
    const QString &ApplicationStyle() const { return FApplicationStyle; }
    void aasChange();
    // The style each styler shows: menus, pagers, panels (two), status bars, tool bars, tab sets.
    struct TStylers
    {
        QString Menu, Pager, Panel, Panel2, StatusBar, ToolBar, TabSet;
    };
    const TStylers &Stylers() const { return FStylers; }
    // The colours of the current style: tool-bar gradient, menu highlight and status bar.
    QColor BarColorTo() const { return FBarTo; }
    QColor HighlightColor() const { return FHighlight; }
    // The style sheet the program's widgets get for the current style.
    QString StyleSheet() const;
    // The colours of the panel style, for grid titles and gradients.
    QColor PanelColor() const { return FPanelColor; }

private:
    void StylersChanged();
    void TakeStyleColors();

    int FThemeID = -1;
    QString FApplicationStyle;
    QColor FPanelColor;
    QColor FBarTo;
    QColor FHighlight;
    TStylers FStylers;
};

// The theme of the process.
TZelTheme &ZelTheme();

} // namespace ferrolin
