#pragma once

// A frame made for a host that shows it in a window of its own: the host's window owns the frame's
// window, so that it stays above the host's and goes with it.

#include <QWindow>

#include <memory>

class QWidget;

namespace ferrolin {

// Makes HostWindow the owner of Frame's window when Frame has no parent widget (on X11 through a
// foreign window and a transient parent). The returned window stands for the host's and must live
// as long as the frame; null when Frame has a parent, HostWindow is 0 or the platform knows no
// foreign windows.
std::unique_ptr<QWindow> OwnByHostWindow(QWidget &Frame, WId HostWindow);

} // namespace ferrolin
