// The two controls the appointment book edits with: the floating box that
// carries an appointment while it is dragged to another cell, and the
// in-place edit of a blocking's description.
#pragma once

#include "Editors/OrbelEdits.h"
#include "Grid/OrbelControls.h"

#include <QPoint>
#include <functional>

class TKalmoraScheduleModuleForm;

using TKalmoraScheduleDragBoxEvent = std::function<void(QObject *Sender, int X, int Y)>;

class TKalmoraApptDragBox : public TKFlyoutControl
{
    Q_OBJECT
public:
    TKalmoraApptDragBox(TKalmoraScheduleModuleForm *AScheduler, QWidget *AParent);

    // Shows (or keeps hidden) the box for the appointment of the cell and
    // takes the pointer; X, Y the pointer on the screen.
    void Show(int X, int Y, int ACol, int ARow, bool Hide);
    // Ends the gesture's hold of the pointer and hides the box.
    void Release();
    // The pointer's move and release, on the screen (what the mouse events
    // of the box call).
    void PointerMoved(const QPoint &AGlobal);
    void PointerReleased();

    int FCol = -1;
    int FRow = -1;
    // The drop is being handled: further moves are ignored.
    bool Done = false;
    int FLastCursorX = 0;
    int FLastCursorY = 0;
    TKalmoraScheduleDragBoxEvent OnDragBoxDrop;
    TKalmoraScheduleDragBoxEvent OnDragBoxMove;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TKalmoraScheduleModuleForm *FScheduler;
};

class TKalmoraScheduleEdit : public TKTextEdit
{
    Q_OBJECT
public:
    TKalmoraScheduleEdit(TKalmoraScheduleModuleForm *AScheduler, QWidget *AParent);

    // Sends a non-empty text for the blocking, then ends the form's editing.
    void ApplyChanges();
    // The text the edit opened with (Escape brings it back).
    QString EntryText;
    int ApptID = 0;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    TKalmoraScheduleModuleForm *FScheduler;
};
