#pragma once

// Driving modal windows from a test: the action runs on the next modal window that opens, inside its
// own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace ferrolin::test {

// The actions still waiting when a test ends are dropped then: one whose window never opened (as a
// test may expect) would otherwise act on a later test's window, with the finished test's variables.
class TPendingModals : public testing::EmptyTestEventListener
{
public:
    static QObject &Waiting()
    {
        static QObject *waiting = [] {
            testing::UnitTest::GetInstance()->listeners().Append(new TPendingModals);
            return new QObject;
        }();
        return *waiting;
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        qDeleteAll(Waiting().findChildren<QTimer *>(Qt::FindDirectChildrenOnly));
    }
};

inline void OnNextModal(std::function<void(QWidget *)> Action, std::function<bool(QWidget *)> Ready = nullptr)
{
    auto *timer = new QTimer(&TPendingModals::Waiting());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Action, Ready] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (Ready && !Ready(modal)))
            return;
        timer->stop();
        timer->deleteLater();
        Action(modal);
    });
    timer->start();
}

} // namespace ferrolin::test
