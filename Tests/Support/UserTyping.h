// Typing into an edit of a window as a user does, for end-to-end tests that
// drive the real widgets.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

// The window active, the edit's own line window focused, what was there
// replaced by AText.
inline void TypeAsUser(QWidget *AEdit, const QString &AText)
{
    QApplication::setActiveWindow(AEdit->window());
    AEdit->setFocus();
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : AEdit;
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, AText);
}
