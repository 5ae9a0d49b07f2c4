// A dialog that hosts the edits under test, made the active window so that
// focus, keys and dialog buttons behave as on a screen.
#pragma once

#include "Editors/OrbelEdit.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FForm = std::make_unique<QDialog>();
        FForm->resize(400, 300);
    }
    // The dialog is the parent of every edit that Add makes, so resetting it deletes them too; a
    // test may still delete one sooner.
    void TearDown() override { FForm.reset(); }

    template <class T>
    T *Add(int Top)
    {
        auto *e = new T(FForm.get());
        e->move(10, Top);
        return e;
    }
    void Show()
    {
        FForm->show();
        FForm->activateWindow();
        // HasFocus reads QApplication::focusWidget, which is null while no window of the
        // application is active.
        QApplication::setActiveWindow(FForm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    }
    static void Focus(QWidget *W)
    {
        W->setFocus(Qt::TabFocusReason);
        // Handling events here lets work posted by the focus change finish before the caller's
        // next step.
        QCoreApplication::processEvents();
    }
    // Keys go to the inner window, since that is the widget that holds the focus.
    static void Type(TKCustomEdit *E, const QString &Text) { QTest::keyClicks(E->EditWindow(), Text); }
    static void Press(TKCustomEdit *E, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(E->EditWindow(), Key, Modifiers);
    }
    static bool HasFocus(TKCustomEdit *E) { return QApplication::focusWidget() == E->EditWindow(); }

    std::unique_ptr<QDialog> FForm;
};
