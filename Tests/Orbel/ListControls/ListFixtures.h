// A dialog that hosts the controls under test, made the active window so
// that focus and keys behave as on a screen.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class ListControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm = std::make_unique<QDialog>();
        FForm->resize(400, 400);
    }
    void TearDown() override
    {
        FForm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T>
    T *Add(int Top)
    {
        auto *w = new T(FForm.get());
        w->move(10, Top);
        return w;
    }
    void Show()
    {
        FForm->show();
        FForm->activateWindow();
        QApplication::setActiveWindow(FForm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    static void Focus(QWidget *W)
    {
        W->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QDialog> FForm;
};
