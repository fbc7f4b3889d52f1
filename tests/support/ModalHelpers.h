#pragma once

// Driving modal windows from a test: the action runs on the next modal window that opens, inside its
// own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ferrolin::test {

inline void OnNextModal(std::function<void(QWidget *)> Action, std::function<bool(QWidget *)> Ready = nullptr)
{
    auto *timer = new QTimer;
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
