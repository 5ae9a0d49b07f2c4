// Acting on a modal window a screen opens, once it shows: the test's step
// runs inside the window's own event loop and closes it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs AStep on the first visible top-level window of type T (a modal run).
template <class T>
void WhenShown(const std::function<void(T *)> &AStep)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, AStep] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<T *>(w); form && form->isVisible()) {
                timer->stop();
                timer->deleteLater();
                AStep(form);
                return;
            }
    });
    timer->start();
}
