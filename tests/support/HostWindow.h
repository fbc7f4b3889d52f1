#pragma once

// Frames made for a host that shows them in a window of its own.

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace ferrolin::test {

// A TFrame made for a host's window (TFrame(Parent, AParentWnd)) without a parent widget is owned
// by that window (a transient window of it, where the platform knows foreign windows); with a
// parent widget it is that widget's child. Both keep the host's window.
template<class TFrame>
void ExpectTheHostsWindowOwnsAFrameWithoutParent()
{
    QWidget host;
    host.show();
    const WId handle = host.winId();
    TFrame frame(nullptr, handle);
    EXPECT_EQ(frame.ParentWnd(), handle);
    const std::unique_ptr<QWindow> foreign(QWindow::fromWinId(handle));
    if (foreign) {
        ASSERT_NE(frame.windowHandle(), nullptr);
        ASSERT_NE(frame.windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(frame.windowHandle()->transientParent()->winId(), handle);
    }
    TFrame child(&host, handle);
    EXPECT_EQ(child.parentWidget(), &host);
    EXPECT_EQ(child.ParentWnd(), handle);
    EXPECT_TRUE(child.windowHandle() == nullptr || child.windowHandle()->transientParent() == nullptr);
}

} // namespace ferrolin::test
