// Typing into an edit of a window as a user does, for end-to-end tests that
// drive the real widgets.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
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

// A right click on AWindow (an edit's line window) and the item of its menu
// named AItem ("edit-paste", "edit-cut", "edit-delete": the program's own
// edit menus name their items) chosen; false when no menu came up or it
// holds no enabled item of that name.
inline bool ChooseFromEditMenu(QWidget *AWindow, const QString &AItem)
{
    bool chosen = false;
    QTimer::singleShot(0, AWindow, [&chosen, AItem] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->objectName() == AItem && a->isEnabled() && a->isVisible()) {
                chosen = true;
                a->trigger();
            }
        menu->close();
    });
    const QPoint at = AWindow->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, AWindow->mapToGlobal(at));
    QApplication::sendEvent(AWindow, &event);
    QCoreApplication::processEvents();
    // A menu never takes the activation nor the focus on a desktop; the
    // offscreen platform hands them over, so they go back to the edit.
    QApplication::setActiveWindow(AWindow->window());
    AWindow->setFocus(Qt::PopupFocusReason);
    QCoreApplication::processEvents();
    return chosen;
}
