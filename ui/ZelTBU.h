#pragma once

// One compact height for the tool bars of a dialog or frame: a tool-bar dock 30 pixels, a tool bar
// 28, every control on a tool bar 24, tool buttons without automatic sizing.

#include <Qt>

class QToolBar;
class QWidget;

namespace ferrolin {

// The property that marks a widget as the dock a tool bar sits in.
inline constexpr char ToolBarDockProperty[] = "ferrolinToolBarDock";
// The property that keeps a tool button's caption beside its picture on a small tool bar.
inline constexpr char KeepCaptionProperty[] = "ferrolinKeepCaption";

void CompactToolBars(QWidget *FormOrFrame);

// The large or small tool-bar look: buttons 63 x 52 with their captions under the pictures (wider
// where a caption needs it), or 24 high in SmallStyle (24 x 24 with pictures only); separators 52 or
// 24 high; the bar 58 or 28 high (its dock, when it has one, 60 or 30). A shown window too narrow for
// a large bar grows, within its screen, until the bar shows every control.
void SizeToolBar(QToolBar &Bar, bool Large, Qt::ToolButtonStyle SmallStyle = Qt::ToolButtonIconOnly);

} // namespace ferrolin
