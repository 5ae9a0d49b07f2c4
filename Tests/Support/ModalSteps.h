// Acting on a modal window a screen opens, once it shows: the test's step
// runs inside the window's own event loop and closes it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs AStep on the first visible top-level window of type T (a modal run).
// Under load a window can take seconds to come: one given up for too soon
// would then stay open with nobody to close it, so the wait is long.
template <class T>
void WhenShown(const std::function<void(T *)> &AStep)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, AStep] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<T *>(w); form && form->isVisible()) {
                timer->stop();
                timer->deleteLater();
                AStep(form);
                return;
            }
        if (waited->elapsed() < 60000)
            return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "the " << T::staticMetaObject.className() << " window did not show within 60 s";
    });
    timer->start();
}
