#pragma once

// One compact height for the tool bars of a dialog or frame: a tool-bar dock 30 pixels, a tool bar
// 28, every control on a tool bar 24, tool buttons without automatic sizing.

class QWidget;

namespace ferrolin {

// The property that marks a widget as the dock a tool bar sits in.
inline constexpr char ToolBarDockProperty[] = "ferrolinToolBarDock";

void CompactToolBars(QWidget *FormOrFrame);

} // namespace ferrolin
