/*
 * Ties a parentless frame to the host's native window through Qt's transient parent.
 */
#include "ui/ZelHostWindow.h"

#include <QWidget>

namespace ferrolin {

std::unique_ptr<QWindow> OwnByHostWindow(QWidget &Frame, WId HostWindow)
{
    if (Frame.parentWidget() || !HostWindow)
        return nullptr;
    std::unique_ptr<QWindow> host(QWindow::fromWinId(HostWindow));
    if (!host)
        return nullptr;
    // Creates the native window; until then windowHandle() may be null.
    Frame.winId();
    if (QWindow *own = Frame.windowHandle())
        own->setTransientParent(host.get());
    return host;
}

} // namespace ferrolin
