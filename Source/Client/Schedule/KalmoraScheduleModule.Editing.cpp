// Editing the book on its grid: selecting a cell, resizing an appointment by
// its bottom edge, moving it with the drag box, the in-place edit of a
// blocking's description, the status and note icons, double clicks, header
// clicks, the keys and whole-day horizontal scrolling; the book's own
// clipboard (cut, copy, paste), turning an appointment into a series, its
// colour scheme and the detail balloon.
#include "KalmoraScheduleModule.h"
#include "KalmoraScheduleEditControls.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "SOATransportClient.h"

#include "DateUtils.h"
#include "FieldFormat.h"
#include "FieldValue.h"
#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DB.h"
#include "Exceptions.h"
#include "Finally.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelCustomGrid.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentDialog.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "SOAGlobals.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <algorithm>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <memory>

namespace KalmoraScheduleModuleEditingLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
constexpr int Access = 0x8000;
constexpr int BookRight = KalmoraActionRights::BookAppointments;
constexpr int NoteRight = KalmoraActionRights::AppointmentNotes;
constexpr int BlockRight = KalmoraActionRights::BookBlockings;
constexpr int StatusRight = KalmoraActionRights::ChangeAppointmentStatus;
constexpr int WaitingListRight = KalmoraActionRights::AddToWaitingList;
constexpr int AmountsRight = KalmoraActionRights::SeeAmounts;

int EditRight(const TKalmoraAppointment &A)
{
    return A.IsBlock() ? BlockRight : BookRight;
}

// The bottom edge zone: the point lies in the rectangle one pixel up and at
// most 4 pixels above its bottom.
bool OnBottomEdge(const QRect &R, int X, int Y)
{
    const int bottom = R.y() + R.height();
    return R.contains(X, Y - 1) && bottom - Y >= 0 && bottom - Y <= 4;
}

// Moves and refusals of a paste or a drop share their words.
void PasteRefused(int AResult, bool ACopy)
{
    const QString title = QStringLiteral("Paste Appointment");
    const QString failed = QStringLiteral("Failed to Paste Appointment.");
    if (AResult == -1)
        KalmoraScheduleWarn(title, failed, KalmoraTimesheetStartedText());
    else if (AResult == -2)
        KalmoraScheduleWarn(title, failed,
             KalmoraScheduleReasons(ACopy ? QStringLiteral("Can not copy appointment to a different kind of resource.")
                           : QStringLiteral("Can not paste appointment to a different kind of resource or a different "
                                            "location.")));
    else if (AResult == -3)
        KalmoraScheduleWarn(title, failed, KalmoraScheduleReasons(QStringLiteral("Scheduling this provider type is not allowed for this incident.")));
}

class TViewportMoves : public QObject
{
public:
    TViewportMoves(TKalmoraScheduleModuleForm *AForm, QObject *AParent) : QObject(AParent), FForm(AForm) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseMove) {
            const auto *e = static_cast<QMouseEvent *>(AEvent);
            const QPoint p = e->position().toPoint();
            FForm->grdSchedulesMouseMove(e->buttons(), p.x(), p.y());
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    TKalmoraScheduleModuleForm *FForm;
};

// The zero day stands for no date.
QDate KnownDate(TDataSet *ds, const char *AName)
{
    const QDate d = FieldValue::Date(ds, AName);
    return d > ZeroDate() ? d : QDate();
}

// Pieces of the appointment detail text: "<label>: <text>" (an empty text
// reads "<None>"), a padded column, and the row's dates, times, stamps and
// money as the detail shows them.
QString DetailLine(const QString &ALabel, const QString &AText)
{
    return ALabel + QStringLiteral(": ") + (AText.isEmpty() ? QStringLiteral("<None>") : AText);
}

QString DetailPad(const QString &AText, int AWidth)
{
    return AText.leftJustified(AWidth, QLatin1Char(' '));
}

// A date in the detail's own format where it has one (classic letters), else
// as every screen shows dates.
QString DetailDate(TDataSet *ds, const char *AName, const QString &AFormat = QString())
{
    const QDate d = KnownDate(ds, AName);
    if (!d.isValid())
        return QString();
    return AFormat.isEmpty() ? FieldFormat::DisplayDate(d) : FieldFormat::FormatDateTime(AFormat, d.startOfDay());
}

QString DetailTime(int AMinute)
{
    return AMinute > 0 ? FieldFormat::DisplayMinuteOfDay(AMinute) : QString();
}

// A server stamp (UTC) in local time.
QString DetailStamp(TDataSet *ds, const char *AName)
{
    const QDateTime t = FieldValue::DateTime(ds, AName);
    if (!t.isValid() || t.date() <= ZeroDate())
        return QString();
    return FieldFormat::DisplayDateTime(KalmoraBookStamp(t));
}

// The detail writes its amounts in a fixed form: "$" and no grouping.
QString DetailMoney(TDataSet *ds, const char *AName)
{
    return FieldValue::Money(ds, AName).FormatFloat(QStringLiteral("$#0.00"));
}

// A status letter as the detail names it (the practice's own labels for late,
// hold and rebook).
QString DetailStatus(const QString &S, const TKalmoraGlobalSettings *gs)
{
    const auto label = [](const QString &AText, const char *ADefault) {
        return AText.isEmpty() ? QString::fromLatin1(ADefault) : AText;
    };
    return S == QLatin1String("A")   ? QStringLiteral("Arrived")
           : S == QLatin1String("C") ? QStringLiteral("Complete")
           : S == QLatin1String("X") ? QStringLiteral("Client Cancelled")
           : S == QLatin1String("T") ? QStringLiteral("Therapist Cancelled")
           : S == QLatin1String("L") ? label(gs ? gs->ApptLaterLabel() : QString(), "Late")
           : S == QLatin1String("N") ? QStringLiteral("No Show")
           : S == QLatin1String("H") ? label(gs ? gs->ApptHoldLabel() : QString(), "Hold")
           : S == QLatin1String("R") ? label(gs ? gs->ApptRebookLabel() : QString(), "Rebook")
                                     : QStringLiteral("Pending");
}

// The note with its date and author, then who made, last changed and last
// set the status of the appointment, and when.
void AddDetailNoteAndStamps(TDataSet *ds, QStringList &lines)
{
    if (const QString notes = FieldValue::Text(ds, "NOTES"); !notes.isEmpty()) {
        QString label = QStringLiteral("Notes");
        if (KnownDate(ds, "NOTE_DATE").isValid()) {
            label += QStringLiteral(" (")
                     + FieldFormat::DisplayDate(KalmoraBookStamp(FieldValue::DateTime(ds, "NOTE_DATE")).date());
            if (const QString by = FieldValue::Text(ds, "NOTE_USERNAME"); !by.isEmpty())
                label += QStringLiteral(" by ") + by;
            label += QLatin1Char(')');
        }
        lines << QString() << label + QStringLiteral(":  ") + notes;
    }
    lines << QString() << DetailLine(QStringLiteral("Created on"), DetailStamp(ds, "APPOINTMENT_STAMP"))
          << DetailLine(QStringLiteral("Created by"), FieldValue::Text(ds, "USER_NAME"));
    const bool updated = !FieldValue::Text(ds, "UPDATED_USERNAME").isEmpty();
    lines << QString() << DetailLine(QStringLiteral("Last updated on"), updated ? DetailStamp(ds, "UPDATE_STAMP") : QString())
          << DetailLine(QStringLiteral("Last updated by"), FieldValue::Text(ds, "UPDATED_USERNAME"));
    lines << QString() << DetailLine(QStringLiteral("Last status was changed on"), DetailStamp(ds, "LASTSTATUS_STAMP"))
          << DetailLine(QStringLiteral("Last status was changed by"), FieldValue::Text(ds, "LASTSTATUS_USERNAME"));
}

} // namespace KalmoraScheduleModuleEditingLocal

// ---------------------------------------------------------------------------
// The drag box and the in-place edit

TKalmoraApptDragBox::TKalmoraApptDragBox(TKalmoraScheduleModuleForm *AScheduler, QWidget *AParent)
    : TKFlyoutControl(AParent), FScheduler(AScheduler)
{
    setObjectName(QStringLiteral("ApptDragBox"));
    // not above every other window of the desktop
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setCursor(Qt::DragMoveCursor);
    hide();
}

void TKalmoraApptDragBox::Show(int X, int Y, int ACol, int ARow, bool Hide)
{
    setVisible(!Hide);
    FCol = ACol;
    FRow = ARow;
    Done = false;
    FLastCursorX = X;
    FLastCursorY = Y;
    // the moves and the release come to the box from now on
    grabMouse();
}

void TKalmoraApptDragBox::Release()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    hide();
    Done = false;
    setCursor(Qt::ArrowCursor);
}

void TKalmoraApptDragBox::PointerMoved(const QPoint &AGlobal)
{
    if (Done)
        return;
    const QPoint delta(AGlobal.x() - FLastCursorX, AGlobal.y() - FLastCursorY);
    const QPoint to = pos() + delta;
    if (OnDragBoxMove)
        OnDragBoxMove(this, to.x(), to.y());
    move(to);
    if (parentWidget())
        parentWidget()->update();
    FLastCursorX = AGlobal.x();
    FLastCursorY = AGlobal.y();
}

void TKalmoraApptDragBox::PointerReleased()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (OnDragBoxDrop)
        OnDragBoxDrop(this, pos().x(), pos().y());
}

void TKalmoraApptDragBox::mouseMoveEvent(QMouseEvent *Event)
{
    PointerMoved(Event->globalPosition().toPoint());
}

void TKalmoraApptDragBox::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        PointerReleased();
}

void TKalmoraApptDragBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(FScheduler->font());
    p.fillRect(rect(), Qt::white);
    const QRect r(0, 0, width(), height());
    FScheduler->DrawAppointment(p, FCol, true, false, r, FRow);
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

TKalmoraScheduleEdit::TKalmoraScheduleEdit(TKalmoraScheduleModuleForm *AScheduler, QWidget *AParent)
    : TKTextEdit(AParent), FScheduler(AScheduler)
{
    setObjectName(QStringLiteral("InplaceEdit"));
    hide();
}

void TKalmoraScheduleEdit::ApplyChanges()
{
    if (ApptID > 0 && FScheduler) {
        const QString text = AsValue();
        if (!text.isEmpty())
            FScheduler->ChangeAppointmentDescription(ApptID, text);
        FScheduler->EndEditing();
    }
}

void TKalmoraScheduleEdit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        hide();
        ApplyChanges();
        if (FScheduler)
            FScheduler->grdSchedules->setFocus();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        if (AsValue() != EntryText) {
            SetAsValue(EntryText);
            return;
        }
        hide();
        if (FScheduler) {
            FScheduler->grdSchedules->setFocus();
            FScheduler->EndEditing();
        }
        return;
    }
    TKTextEdit::keyPressEvent(Event);
}

void TKalmoraScheduleEdit::focusOutEvent(QFocusEvent *Event)
{
    TKTextEdit::focusOutEvent(Event);
    // a click elsewhere keeps what was typed
    if (isVisible()) {
        hide();
        ApplyChanges();
    }
}

// ---------------------------------------------------------------------------
// Grid events

void TKalmoraScheduleModuleForm::BindEditingEvents()
{
    FApptDragBox = new TKalmoraApptDragBox(this, grdSchedules);
    FApptDragBox->OnDragBoxDrop = [this](QObject *, int X, int Y) { MoveAppointment(X, Y); };
    FApptDragBox->OnDragBoxMove = [](QObject *, int, int) {};
    grdSchedules->viewport()->installEventFilter(new KalmoraScheduleModuleEditingLocal::TViewportMoves(this, this));
    grdSchedules->viewport()->setMouseTracking(true);
    grdSchedules->OnSelectCell = [this](QObject *, int ACol, int ARow) { grdSchedulesSelectCell(ACol, ARow); };
    grdSchedules->OnBeforeSelectCell = [this](QObject *, int, int, int &ToCol, int &ToRow, bool &Allow) {
        // A press selects the appointment drawn under the pointer: side by
        // side, that need not be the one the cell holds.
        if (FPressing && !IsUpdating() && ToCol > 0) {
            FPressing = false; // once: later moves by key go where they go
            const int row = AppointmentRowAt(ToCol, ToRow, FPressPoint.x());
            if (row >= 0)
                ToRow = row;
        }
        Allow = IsUpdating() || (ToCol > 0 && ToRow >= 0 && ToRow < grdSchedules->RowCount() - 1);
    };
    grdSchedules->OnBeforeMouseDown = [this](QObject *, Qt::MouseButton Button, TKShiftState, int X, int Y,
                                             bool &Handled) {
        FPressPoint = QPoint(X, Y);
        Handled = grdSchedulesBeforeMouseDown(Button, X, Y);
        FPressing = !Handled;
    };
    grdSchedules->OnMouseDown = [this](QObject *, Qt::MouseButton Button, TKShiftState Shift, int X, int Y) {
        FPressing = false;
        if (!Shift.Contains(ssDouble))
            grdSchedulesMouseDown(Button, X, Y);
    };
    grdSchedules->OnMouseUp = [this](QObject *, Qt::MouseButton Button, TKShiftState, int X, int Y) {
        FPressing = false;
        grdSchedulesMouseUp(Button, X, Y);
    };
    // The point of the second press, not the pointer's position now: the
    // pointer may have moved on, and synthetic clicks never move it.
    grdSchedules->OnDblClick = [this](QObject *) { grdSchedulesDblClick(FPressPoint.x(), FPressPoint.y()); };
    grdSchedules->OnHeaderMouseDown = [this](QObject *, Qt::MouseButton Button, TKShiftState, int X, int Y, int ACol) {
        grdSchedulesHeaderMouseDown(Button, X, Y, ACol);
    };
    grdSchedules->OnHeaderMouseUp = [this](QObject *, Qt::MouseButton, TKShiftState, int X, int Y, int ACol) {
        grdSchedulesHeaderMouseUp(X, Y, ACol);
    };
    grdSchedules->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (grdSchedulesKeyDown(Key))
            Key = 0;
    };
    grdSchedules->OnScrollColumn = [this](QObject *, const QRect &ScrollRect, TKCustomColumn *AColumn, int &Delta) {
        grdSchedulesScrollColumn(ScrollRect, AColumn ? AColumn->Index() : -1, Delta);
    };
}

void TKalmoraScheduleModuleForm::grdSchedulesSelectCell(int ACol, int ARow)
{
    BalloonHint->CancelHint();
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m || IsUpdating() || FDragState == TKalmoraApptDragState::adsResizing)
        return;
    const TKalmoraResourceSchedule *rs = ScheduleOf(ACol);
    if (rs && rs->ScheduleDate.isValid()) {
        m->FCurrentDate = rs->ScheduleDate;
        SetCalendarDate(false, rs->ScheduleDate);
        SetCalendarDate(true, rs->ScheduleDate);
    }
    m->FApptID = -1;
    // a sub-row belongs to its slot's minute
    if (const TKalmoraTimeSlot *slot = SlotOf(ARow))
        m->FTimeSlot = slot->Time;
    FCurrentAppointment.reset();
    if (!FSelectingHeader)
        if (TKalmoraAppointment *a = AppointmentAt(ACol, ARow)) {
            FCurrentAppointment = std::make_unique<TKalmoraAppointment>();
            FCurrentAppointment->Assign(a);
            FCurrentAppointment->NoteDate = a->NoteDate;
            FCurrentAppointment->NoteUserName = a->NoteUserName;
            m->FApptID = a->ID;
            QRect r;
            int last, unbroken, first, column;
            GetAppointmentRect(ACol, ARow, r, last, unbroken, first, column);
            FCurrentAppointment->ClientRect = r;
            SelectAppointmentClient(FCurrentAppointment.get());
        }
    InvalidateGridRect(nullptr);
}

bool TKalmoraScheduleModuleForm::grdSchedulesBeforeMouseDown(Qt::MouseButton, int X, int Y)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    BalloonHint->CancelHint();
    TKalmoraScheduleModule *m = ScheduleModule();
    TKalmoraAppointment *A = FCurrentAppointment.get();
    if (!m || m->FLocationID <= 0 || !A || !Granted(EditRight(*A), Access, m->FLocationID) ||
        !OnBottomEdge(A->ClientRect, X, Y))
        return false;
    FDragAppointment = A;
    FDragResource = ScheduleOf(grdSchedules->CurrentColumn());
    FDragRect = A->ClientRect.adjusted(0, 0, -1, 0);
    FDragState = TKalmoraApptDragState::adsResizing;
    const bool dimmed = m->FCurrentClientMode && m->FClientID > 0 && A->ClientID != m->FClientID;
    DrawDragFrame(FDragRect, dimmed);
    grdSchedules->viewport()->setCursor(KGridCursor(crKGridVertSplit));
    InvalidateGridRect(nullptr);
    return true;
}

void TKalmoraScheduleModuleForm::EndInplaceEdit(bool AApply)
{
    if (!FInplaceEdit || !FInplaceEdit->isVisible())
        return;
    FInplaceEdit->hide();
    if (AApply)
        FInplaceEdit->ApplyChanges();
    else
        EndEditing();
}

void TKalmoraScheduleModuleForm::grdSchedulesMouseDown(Qt::MouseButton Button, int X, int Y)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    if (Button != Qt::LeftButton || FHeaderDown) {
        EndInplaceEdit(true);
        return;
    }
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    TKalmoraAppointment *A = CellAppointment();
    if (!A || A->ID <= 0)
        return;
    const int location = LocationValue();
    const bool edit = Granted(EditRight(*A), Access, location);
    const bool status = !A->IsBlock() && Granted(StatusRight, Access, location);
    const bool note = Granted(NoteRight, Access, location);
    if (!edit && !note)
        return;
    QRect r;
    int last, unbroken, first, column;
    GetAppointmentRect(col, row, r, last, unbroken, first, column);
    r.setWidth(r.width() - 1);
    if (width() < FColumnWidth + r.left())
        return;
    const QRect text = AppointmentTextRect(r);
    const int zone = qRound(32 * grdSchedules->ScaleFactor());
    if (A->IsBlock() && X >= text.left() && X < text.left() + zone && Y >= text.top() && Y <= text.bottom()) {
        if (!edit)
            return;
        BeginEditing();
        if (!FInplaceEdit)
            FInplaceEdit = new TKalmoraScheduleEdit(this, grdSchedules->viewport());
        FInplaceEdit->setGeometry(text.left() - 3, text.top() - 3, FColumnWidth / 2, text.height() - 2);
        FInplaceEdit->ApptID = A->ID;
        FInplaceEdit->EntryText = A->Description;
        FInplaceEdit->SetAsValue(A->Description);
        FInplaceEdit->show();
        FInplaceEdit->setFocus();
        return;
    }
    const QSize image = KalmoraGlobalResources && !KalmoraGlobalResources->imgSchedule.isEmpty()
                            ? KalmoraGlobalResources->imgSchedule.first().size()
                            : QSize(16, 16);
    const QRect statusCell(text.right() + 1 - image.width(), text.top() - 2, image.width(), image.height());
    const QRect noteCell = statusCell.translated(-image.width(), 0);
    if (statusCell.contains(X, Y)) {
        if (status) {
            const float s = grdSchedules->ScaleFactor();
            const QPoint at = grdSchedules->viewport()->mapToGlobal(QPoint(text.right(), text.bottom()));
            const QScreen *screen = QGuiApplication::screenAt(at);
            const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
            int x = at.x() - qRound(24 * s);
            if (at.x() + qRound(48 * s) > work.right())
                x = work.right() - qRound(16 * s);
            int y = at.y() - 2;
            const int menuHeight = int(actAppointmentStatus->List().size()) * qRound(23 * s);
            if (y + menuHeight > work.bottom())
                y -= text.height() + menuHeight + qRound(8 * s);
            LastStatusMenuPos = QPoint(x, y);
            popAppointmentStatus->popup(LastStatusMenuPos);
        } else if (A->IsBlock() && note) {
            ChangeAppointmentNotes(A->ID, A->Description, A->Notes, A->NoteDate, A->NoteUserName);
        }
        return;
    }
    if (noteCell.contains(X, Y)) {
        if (note && !A->Notes.isEmpty())
            ChangeAppointmentNotes(A->ID, A->Description, A->Notes, A->NoteDate, A->NoteUserName);
        return;
    }
    if (edit && r.y() + r.height() - Y > 5) {
        FDragStartPoint = QPoint(X, Y);
        FDragCol = col;
        FDragRow = row;
        FDragAppointment = FCurrentAppointment.get();
        FDragResource = ScheduleOf(col);
        FDragRect = r;
        FDragState = TKalmoraApptDragState::adsMoving;
    }
}

void TKalmoraScheduleModuleForm::ShowDragBox(int X, int Y)
{
    const QPoint topLeft = grdSchedules->viewport()->mapToGlobal(FDragRect.topLeft());
    FApptDragBox->setGeometry(QRect(topLeft, FDragRect.size()));
    const QPoint pointer = grdSchedules->viewport()->mapToGlobal(QPoint(X, Y));
    FApptDragBox->Show(pointer.x(), pointer.y(), FDragCol, FDragRow, false);
    DragBoxVisible = true;
    InvalidateGridRect(&FDragRect);
    grdSchedules->viewport()->setCursor(Qt::DragMoveCursor);
}

void TKalmoraScheduleModuleForm::grdSchedulesMouseMove(Qt::MouseButtons Buttons, int X, int Y)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (FHeaderDown || !m || m->FLocationID <= 0 ||
        !(Granted(BookRight, Access, m->FLocationID) || Granted(BlockRight, Access, m->FLocationID)))
        return;
    const bool left = Buttons & Qt::LeftButton;
    switch (FDragState) {
    case TKalmoraApptDragState::adsResizing:
        if (left && Y >= FDragRect.top() + grdSchedules->RowHeight()) {
            const bool dimmed = m->FCurrentClientMode && m->FClientID > 0 && FDragAppointment &&
                                FDragAppointment->ClientID != m->FClientID;
            DrawDragFrame(FDragRect, dimmed);
            FDragRect.setBottom(Y - 1);
            DrawDragFrame(FDragRect, dimmed);
        }
        return;
    case TKalmoraApptDragState::adsMoving:
        if (left && FCurrentAppointment && !DragBoxVisible &&
            (qAbs(X - FDragStartPoint.x()) > 4 || qAbs(Y - FDragStartPoint.y()) > 4))
            ShowDragBox(X, Y);
        return;
    default:
        break;
    }
    TKalmoraAppointment *A = FCurrentAppointment.get();
    if (left && A && OnBottomEdge(A->ClientRect, X, Y)) {
        if (Granted(EditRight(*A), Access, A->LocationID))
            grdSchedulesBeforeMouseDown(Qt::LeftButton, X, Y);
        InvalidateGridRect(nullptr);
        return;
    }
    bool edge = A && OnBottomEdge(A->ClientRect, X, Y) && Granted(EditRight(*A), Access, A->LocationID);
    if (!edge) {
        const QPoint cell = grdSchedules->GetCellAtPos(QPoint(X, Y));
        const int row = cell.x() > 0 ? AppointmentRowAt(cell.x(), cell.y(), X) : -1;
        if (TKalmoraAppointment *under = row >= 0 ? AppointmentAt(cell.x(), row) : nullptr) {
            QRect r;
            int last, unbroken, first, column;
            GetAppointmentRect(cell.x(), row, r, last, unbroken, first, column);
            edge = OnBottomEdge(r, X, Y) && Granted(EditRight(*under), Access, under->LocationID);
        }
    }
    if (edge)
        grdSchedules->viewport()->setCursor(KGridCursor(crKGridVertSplit));
    else
        grdSchedules->viewport()->unsetCursor();
}

void TKalmoraScheduleModuleForm::grdSchedulesMouseUp(Qt::MouseButton, int X, int Y)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    if (FHeaderDown)
        return;
    if (FDragState == TKalmoraApptDragState::adsResizing) {
        TKalmoraScheduleModule *m = ScheduleModule();
        const bool dimmed = m && m->FCurrentClientMode && m->FClientID > 0 && FDragAppointment &&
                            FDragAppointment->ClientID != m->FClientID;
        DrawDragFrame(FDragRect, dimmed);
        const QPoint cell = grdSchedules->GetCellAtPos(QPoint(X, Y));
        // a release outside the rows changes nothing
        const TKalmoraTimeSlot *slot =
            cell.y() >= 0 && cell.y() < grdSchedules->RowCount() - 1 ? SlotOf(cell.y()) : nullptr;
        TKalmoraAppointment *A = FDragAppointment;
        if (A && slot && Granted(EditRight(*A), Access, A->LocationID)) {
            const int length = FAppointmentLabelInterval;
            const int duration = slot->Time + length - A->StartTime;
            if (duration > 0 && duration != A->Duration) {
                const QString title = QStringLiteral("Change appointment duration");
                const QString failed = QStringLiteral("Failed to change the appointment duration!");
                try {
                    const int r = VarToInt(CallFunc(Schedule, QStringLiteral("ChangeAppointmentDuration"), {A->ID, duration}));
                    if (r == -1)
                        KalmoraScheduleWarn(title, failed, KalmoraTimesheetStartedText());
                    else if (r > 0) {
                        ResetDragState();
                        RefreshSchedule();
                        return;
                    }
                } catch (const EAbort &) {
                    ResetDragState();
                    throw;
                } catch (const std::exception &E) {
                    KalmoraScheduleWarn(title, failed, KalmoraScheduleReasons(ScheduleConflictMessage(E, A->StartTime, duration)));
                }
            }
        }
    }
    ResetDragState();
    InvalidateGridRect(nullptr);
}

void TKalmoraScheduleModuleForm::grdSchedulesDblClick(int X, int Y)
{

    if (Y < grdSchedules->GetHeaderRect().bottom() + 1 && X > colTimeSlot->Width())
        return;
    if (grdSchedules->CurrentColumn() < 1 || grdSchedules->CurrentRow() >= grdSchedules->RowCount() - 1)
        return;
    if (const TKalmoraAppointment *A = FCurrentAppointment.get()) {
        if (A->IsBlock())
            return;
        // The right part holds the status pictures; a box narrower than
        // twice that part keeps its left half for the double click.
        QRect text = AppointmentTextRect(A->ClientRect);
        text.setRight(text.right() - std::min(qRound(112 * grdSchedules->ScaleFactor()), text.width() / 2));
        if (text.contains(X, Y))
            if (TCustomAction *a = Action(QStringLiteral("actClientDetail")))
                a->Execute();
        return;
    }
    if (Granted(KalmoraScheduleModuleEditingLocal::BookRight, KalmoraScheduleModuleEditingLocal::Access, -1))
        if (TCustomAction *a = Action(QStringLiteral("actNewAppointment")))
            a->Execute();
}

void TKalmoraScheduleModuleForm::grdSchedulesHeaderMouseDown(Qt::MouseButton Button, int, int Y, int ACol)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (ACol <= 0 || !m)
        return;
    FHeaderDown = true;
    FSelectingHeader = true;
    TFinally done{[this] { FSelectingHeader = false; }};
    m->FShift = Button != Qt::LeftButton;
    TKalmoraResourceSchedule *rs = ScheduleOf(ACol);
    if (rs) {
        m->FCurrentDate = rs->ScheduleDate;
        SetCalendarDate(false, rs->ScheduleDate);
    }
    grdSchedules->SetCurrentColumn(ACol);
    if (TKalmoraAppointment *a = AppointmentAt(ACol, grdSchedules->CurrentRow())) {
        FCurrentAppointment = std::make_unique<TKalmoraAppointment>();
        FCurrentAppointment->Assign(a);
        m->FApptID = a->ID;
        QRect r;
        int last, unbroken, first, column;
        GetAppointmentRect(ACol, grdSchedules->CurrentRow(), r, last, unbroken, first, column);
        FCurrentAppointment->ClientRect = r;
    }
    if (Button == Qt::LeftButton && rs && rs->ResourceID > 0) {
        const QRect header = grdSchedules->GetHeaderRect();
        if (Y > header.top() + header.height() / 2 && ResourceValue() != rs->ResourceID) {
            m->FShift = true;
            cbxResources->SetAsInteger(rs->ResourceID);
            ResourceChange();
        }
    }
}

void TKalmoraScheduleModuleForm::grdSchedulesHeaderMouseUp(int X, int Y, int ACol)
{
    FHeaderDown = false;
    TKalmoraResourceSchedule *rs = ScheduleOf(ACol);
    if (rs && rs->SchedulingNoteID > 0 && !rs->SchedulingNote.isEmpty() && rs->SchedulingNoteRect.contains(X, Y) &&
        Granted(KalmoraScheduleModuleEditingLocal::NoteRight, KalmoraScheduleModuleEditingLocal::Access, LocationValue()))
        ChangeSchedulingNotes(rs);
}

bool TKalmoraScheduleModuleForm::grdSchedulesKeyDown(int Key)
{
    BalloonHint->CancelHint();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (TCustomAction *a = Action(QStringLiteral("actClientDetail")))
            a->Execute();
        return true;
    case Qt::Key_Escape:
        if (FDragState == TKalmoraApptDragState::adsResizing) {
            DrawDragFrame(FDragRect, FDragFrameHighlight);
            ResetDragState();
        } else if (FDragState == TKalmoraApptDragState::adsMoving) {
            ResetDragState();
            InvalidateGridRect(nullptr);
        } else if (FDragState == TKalmoraApptDragState::adsCutting || FDragState == TKalmoraApptDragState::adsCopying) {
            ClearClipboard();
            InvalidateGridRect(nullptr);
        }
        return false;
    case Qt::Key_Delete:
        if (TCustomAction *a = Action(QStringLiteral("actDeleteAppointment")); a && a->isEnabled())
            a->Execute();
        return true;
    default:
        return false;
    }
}

void TKalmoraScheduleModuleForm::grdSchedulesScrollColumn(const QRect &ScrollRect, int AColumn, int &Delta)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m || !m->FShift || AColumn <= 0 || Delta < 0)
        return;
    m->FShift = false;
    const int L = ScrollRect.left();
    int R = ScrollRect.right();
    if (IsUpdating() && grdSchedules->VertScrollBar()->Visible())
        R -= 17;
    const int P = grdSchedules->HorzScrollBar()->Position();
    TKColumns *cols = grdSchedules->Columns();
    const auto left = [&](int c) { return cols->GetItem(c)->Left(); };
    const auto width = [&](int c) { return cols->GetItem(c)->Width(); };
    const TKalmoraResourceSchedule *rs = ScheduleOf(AColumn);
    const int day = rs ? cols->GetItem(AColumn)->GroupID() : 0;
    const int first = FirstColumnOfDay(day, AColumn), last = LastColumnOfDay(day, AColumn);
    if (first < 0 || last < 0)
        return;
    const auto fits = [&](int c) { return left(AColumn) + width(AColumn) - P - c <= R; };
    if (Delta > 0 || (AColumn != first && AColumn != last)) {
        int c = 0;
        if (last != AColumn) {
            const int l = left(last) - P, r = l + width(last);
            c = l < L ? l - L : r > R ? r - R : 0;
        }
        if (first != AColumn) {
            const int d = left(first) - c - P;
            if (d < L)
                c = d - L;
            else if (d + width(first) > R)
                c = d + width(first) - R;
        }
        if (c != 0 && fits(c))
            Delta = c;
    } else if (AColumn == first && AColumn != last) {
        if (left(last) + width(last) - P > R && fits(left(AColumn) - P - L))
            Delta = left(AColumn) - P - L;
    } else if (AColumn == last) {
        if (left(first) - P < L && fits(left(AColumn) + width(AColumn) - P - R))
            Delta = left(AColumn) + width(AColumn) - P - R;
    }
}

// ---------------------------------------------------------------------------
// Moving and describing

void TKalmoraScheduleModuleForm::MoveAppointment(int X, int Y)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    if (FDragState != TKalmoraApptDragState::adsMoving || !FDragAppointment)
        return;
    FApptDragBox->Done = true;
    TKalmoraAppointment A;
    A.Assign(FDragAppointment);
    const int oldCol = FDragCol;
    const TKalmoraResourceSchedule *oldSchedule = FDragResource;
    const QString oldResourceName = oldSchedule ? oldSchedule->ResourceName : QString();
    TFinally end{[this] {
        FApptDragBox->Release();
        ResetDragState();
    }};
    TKalmoraScheduleModule *m = ScheduleModule();
    const QString type = m ? m->FResourceType : QString();
    int oldResource = type == QLatin1String("R")   ? A.RoomResourceID
                      : type == QLatin1String("E") ? A.EquipmentResourceID
                                                   : A.ProviderResourceID;
    // without its own record of the resource: the column it was dragged from
    if (oldResource <= 0 && oldSchedule)
        oldResource = oldSchedule->ResourceID;
    const QPoint probe = grdSchedules->viewport()->mapFromGlobal(QPoint(X + 6, Y + 18));
    if (grdSchedules->GetAreaAtPos(probe) != kgaBody) {
        InvalidateGridRect(nullptr);
        return;
    }
    const QPoint cell = grdSchedules->GetCellAtPos(probe);
    const TKalmoraResourceSchedule *target = cell.x() > 0 ? ScheduleOf(cell.x()) : nullptr;
    const TKalmoraTimeSlot *slot = cell.y() >= 0 && cell.y() < grdSchedules->RowCount() - 1 ? SlotOf(cell.y()) : nullptr;
    if (!target || !slot) {
        InvalidateGridRect(nullptr);
        return;
    }
    const int newResource = target->ResourceID;
    const QDate newDay = target->ScheduleDate;
    const int newStart = slot->Time;
    if (newDay == A.StartDate && newStart == A.StartTime && newResource == oldResource) {
        InvalidateGridRect(nullptr);
        return;
    }
    if (!ConfirmMove(A, oldResourceName, *target, newStart)) {
        // The dragged box goes back where it stands.
        InvalidateGridRect(nullptr);
        return;
    }
    if ((type == QLatin1String("P") || type == QLatin1String("G")) && newResource > 0 && A.IncidentID > 0 &&
        !ResourceAuthorized(A.IncidentID, newResource)) {
        InvalidateGridRect(nullptr);
        return;
    }
    SendMove(A, oldCol, oldResource, newResource, newDay, newStart);
}

// Asks before a move when the user's settings say so; false when the user said No.
bool TKalmoraScheduleModuleForm::ConfirmMove(const TKalmoraAppointment &A, const QString &AOldResourceName,
                                             const TKalmoraResourceSchedule &ATarget, int ANewStart)
{
    const QDate newDay = ATarget.ScheduleDate;
    const int newStart = ANewStart;
    const TKalmoraUserSettings *us = UserSettings();
    if (us && us->ScheduleNeedConfirmWhenMovingAppt() && KalmoraCustomResources) {
        const auto time = [](int AMinute) { return FieldFormat::DisplayMinuteOfDay(AMinute); };
        const QString pattern =
            A.IsBlock() ? QStringLiteral("Are you sure you want to move %1 from %2 on %3 under %4 to %5 on %6 under %7?")
                        : QStringLiteral("Are you sure you want to move the appointment of %1 from %2 on %3 under %4 to "
                                         "%5 on %6 under %7?");
        return KalmoraCustomResources->ShowConfirmation(
            pattern.arg(A.Description, time(A.StartTime), FieldFormat::DisplayDate(A.StartDate), AOldResourceName,
                        time(newStart), FieldFormat::DisplayDate(newDay), ATarget.ResourceName));
    }
    return true;
}

// Moves the appointment on the server; a slot left free is offered to the
// waiting list, and the messaging service hears of both.
void TKalmoraScheduleModuleForm::SendMove(const TKalmoraAppointment &A, int AOldCol, int AOldResource, int ANewResource,
                                          const QDate &ANewDay, int ANewStart)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    const TKalmoraUserSettings *us = UserSettings();
    try {
        const int r = VarToInt(CallFunc(Schedule, QStringLiteral("MoveAppointment"),
                                        {A.ID, ANewDay.startOfDay(), ANewStart, AOldResource, ANewResource}));
        if (r == -1 || r == -2 || r == -3) {
            PasteRefused(r, false);
            return;
        }
        RefreshSchedule();
        if (!A.IsBlock() && us && us->TriggerWaitingList() && Granted(WaitingListRight, Access, LocationValue())) {
            FApptDragBox->hide();
            int bookedClient = -1, bookedWired = -1;
            if (BookWaitingList(AOldCol, A.ClientID, A.StartTime, A.EndTime, false, bookedClient, bookedWired) &&
                bookedWired > 0 && bookedWired != A.WiredClientID) {
                if (KalmoraGlobalResources)
                    KalmoraGlobalResources->OutsideServices().UpdateWiredClient(bookedWired, r);
                RefreshSchedule();
            }
        }
        if (A.WiredClientID > 0 && KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, r);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        KalmoraScheduleWarn(QStringLiteral("Move Appointment"), QStringLiteral("Failed to Move Appointment."),
             KalmoraScheduleReasons(ScheduleConflictMessage(E, ANewStart, A.Duration)));
    }
}

void TKalmoraScheduleModuleForm::ChangeAppointmentDescription(int ApptID, const QString &Text)
{
    if (ApptID <= 0)
        return;
    TKalmoraAppointment *a = LocateAppointment(ApptID);
    if (!a || !a->IsBlock() || a->Description == Text)
        return;
    if (VarToInt(CallFunc(KalmoraScheduleModuleEditingLocal::Schedule, QStringLiteral("ChangeAppointmentDescription"),
                          {ApptID, Text})) > 0) {
        a->Description = Text;
        if (FCurrentAppointment && FCurrentAppointment->ID == ApptID)
            FCurrentAppointment->Description = Text;
        InvalidateGridRect(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Clipboard

void TKalmoraScheduleModuleForm::CutAppointment()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *A = CellAppointment();
    if (!A || A->ID <= 0)
        return;
    SetClipBoard(*A, TKalmoraApptDragState::adsCutting);
    const TKalmoraResourceSchedule *rs = ScheduleOf(grdSchedules->CurrentColumn());
    FApptClipBoard->ApptResourceID = rs ? rs->ResourceID : 0;
    InvalidateGridRect(nullptr);
}

void TKalmoraScheduleModuleForm::CopyAppointment()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *A = CellAppointment();
    if (!A || A->ID <= 0)
        return;
    SetClipBoard(*A, TKalmoraApptDragState::adsCopying);
    const TKalmoraResourceSchedule *rs = ScheduleOf(grdSchedules->CurrentColumn());
    FApptClipBoard->ApptResourceID = rs ? rs->ResourceID : 0;
}

void TKalmoraScheduleModuleForm::PasteAppointment()
{
    using namespace KalmoraScheduleModuleEditingLocal;
    if (!FApptClipBoard)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    const TKalmoraTimeSlot *slot = SlotOf(row);
    if (!rs || !slot)
        return;
    const bool cut = FDragState == TKalmoraApptDragState::adsCutting;
    if (!cut && FDragState != TKalmoraApptDragState::adsCopying)
        return; // a move gesture replaced the clipboard's meaning
    if (!cut && LocationValue() <= 0)
        return;
    const TKalmoraScheduleClipBoard clip = *FApptClipBoard;
    const TKalmoraAppointment &A = clip.Appointment;
    const QDate day = rs->ScheduleDate;
    const int newResource = rs->ResourceID;
    const int start = FCurrentAppointment ? FCurrentAppointment->StartTime : slot->Time;
    TKalmoraScheduleModule *m = ScheduleModule();
    TFinally reload{[this, cut] {
        if (cut)
            ClearClipboard();
        RefreshSchedule();
    }};
    try {
        if (A.IncidentID >= 1 && !ResourceAuthorized(A.IncidentID, newResource))
            return;
        TSOAActionScope named(KalmoraScreenActions::BookPaste.Name());
        const int r = VarToInt(CallFunc(Schedule, cut ? QStringLiteral("MoveAppointment") : QStringLiteral("CopyAppointment"),
                                        {A.ID, day.startOfDay(), start, clip.ApptResourceID, newResource}));
        if (r == -1 || r == -2 || r == -3) {
            PasteRefused(r, !cut);
            return;
        }
        if (m) {
            m->FCurrentDate = day;
            m->FApptID = cut ? A.ID : r;
        }
        SetCalendarDate(false, day);
        SetCalendarDate(true, day);
        if (A.WiredClientID > 0 && KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, cut ? r : LocationValue());
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        KalmoraScheduleWarn(QStringLiteral("Paste Appointment"), QStringLiteral("Failed to Paste Appointment."),
             KalmoraScheduleReasons(ScheduleConflictMessage(E, start, A.Duration)));
    }
}

// ---------------------------------------------------------------------------
// Recurrence, colour and detail

void TKalmoraScheduleModuleForm::RecurAppointment()
{
    using namespace KalmoraScheduleModuleEditingLocal;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *cell = CellAppointment();
    if (!cell)
        return;
    if (!cell->IsBlock()) {
        if (cell->ClientIsDeleted) {
            KalmoraScheduleWarn(QStringLiteral("Appointment"), QStringLiteral("Failed to change appointment!"),
                 KalmoraScheduleReasons(QStringLiteral("The client has been deleted.")));
            return;
        }
        if (cell->ClientIsOnHold && KalmoraCustomResources &&
            !KalmoraCustomResources->ShowConfirmation(QStringLiteral("This client is on-hold, continue to book?")))
            return;
    }
    TKalmoraAppointment A;
    A.ID = cell->ID;
    A.ClientID = cell->ClientID;
    A.LocationID = cell->LocationID;
    A.WiredClientID = cell->WiredClientID;
    A.SetStatus(cell->Status());
    std::unique_ptr<TDataSet> ds(OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {A.ID}));
    if (!ds)
        return;
    ds->First();
    A.Description = FieldValue::Text(ds.get(), "DESCRIPTION");
    A.StartDate = A.EndDate = KnownDate(ds.get(), "APPOINTMENT_DATE");
    A.StartTime = FieldValue::Integer(ds.get(), "START_TIME");
    // the series takes the appointment's length, not none
    A.Duration = FieldValue::Integer(ds.get(), "DURATION");
    A.EndTime = A.StartTime + A.Duration;
    A.IncidentID = FieldValue::Integer(ds.get(), "INCIDENT_ID");
    A.RecurrenceType = FieldValue::Text(ds.get(), "RECURRENCE");
    A.RecurrenceDay = FieldValue::Integer(ds.get(), "RECURRENCE_DAY");
    A.RecurrenceWeek = FieldValue::Integer(ds.get(), "RECURRENCE_WEEK");
    const auto yes = [&](const char *AName) { return FieldValue::Yes(ds.get(), AName); };
    A.Monday = yes("MONDAY");
    A.Tuesday = yes("TUESDAY");
    A.Wednesday = yes("WEDNESDAY");
    A.Thursday = yes("THURSDAY");
    A.Friday = yes("FRIDAY");
    A.Saturday = yes("SATURDAY");
    A.Sunday = yes("SUNDAY");
    A.EndDuration = FieldValue::Integer(ds.get(), "END_DURATION");
    A.EndPeriod = FieldValue::Text(ds.get(), "END_PERIOD");
    A.ExpiryDate = KnownDate(ds.get(), "END_DATE");
    if (RecurrAppointment(LocationValue(), &A)) {
        SetDataChanged(true);
        if (A.WiredClientID > 0 && KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, A.LocationID);
    }
}

bool TKalmoraScheduleModuleForm::RecurrAppointment(int LocationID, TKalmoraAppointment *Appointment)
{
    using namespace KalmoraScheduleModuleEditingLocal;
    QStringList lines;
    QString bookOption = QStringLiteral("0");
    bool copyNotes = false;
    {
        auto editor = std::make_unique<TKalmoraAppointmentDialogForm>(this);
        if (!editor->RecurAppointment(LocationID, bookOption, copyNotes, Appointment))
            return false;
    }
    const TKalmoraAppointment &A = *Appointment;
    const auto day = [](const QDate &D) { return D.isValid() ? qint64(DateToDayNumber(D)) : qint64(0); };
    const QJsonObject request{{"id", A.ID},
                              {"locationid", LocationID},
                              {"startdate", day(A.StartDate)},
                              {"enddate", day(A.EndDate)},
                              {"starttime", A.StartTime},
                              {"duration", A.Duration},
                              {"expirydate", day(A.ExpiryDate)},
                              {"endperiod", A.EndPeriod},
                              {"endduration", A.EndDuration},
                              {"recurrencetype", A.RecurrenceType},
                              {"recurrenceday", A.RecurrenceDay},
                              {"recurrenceweek", A.RecurrenceWeek},
                              {"monday", A.Monday},
                              {"tuesday", A.Tuesday},
                              {"wednesday", A.Wednesday},
                              {"thursday", A.Thursday},
                              {"friday", A.Friday},
                              {"saturday", A.Saturday},
                              {"sunday", A.Sunday},
                              {"bookoption", bookOption},
                              {"copynotes", copyNotes}};
    try {
        TSOAActionScope named(KalmoraScreenActions::BookRecur.Name());
        const QString text = VarToStr(CallFunc(Schedule, QStringLiteral("RecurrAppointment"),
                                               {QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))}));
        if (text.isEmpty())
            return false;
        KalmoraAddConflictLines(QJsonDocument::fromJson(text.toUtf8()).object(), lines);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        KalmoraScheduleWarn(QStringLiteral("Recur Appointment"), QStringLiteral("Recur Appointment Failed!"),
             KalmoraScheduleReasons(ScheduleConflictMessage(E, A.StartTime, A.Duration)));
    }
    ShowConflicts(A.Description, lines);
    return true;
}

void TKalmoraScheduleModuleForm::ApplyAppointmentColor(int ASchemeID)
{
    if (!FCurrentAppointment)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const int id = FCurrentAppointment->ID;
    TKalmoraColor color =
        TKalmoraColor(VarToInt(CallFunc(KalmoraScheduleModuleEditingLocal::Schedule, QStringLiteral("ApplyAppointmentColor"),
                                        {id, ASchemeID})));
    if (ColorToRGB(TColor(color)) == 0) {
        const TKalmoraGlobalSettings *gs = GlobalSettings();
        const TKalmoraAppointment &A = *FCurrentAppointment;
        color = TKalmoraColor(!gs                                      ? 0
                              : A.IsBlock()                             ? gs->DefaultBlockingColor()
                              : A.ContactType == QLatin1String("GP") ? gs->DefaultGroupColor()
                                                                        : gs->DefaultAppointmentColor());
    }
    if (TKalmoraAppointment *a = LocateAppointment(id))
        a->Color = color;
    FCurrentAppointment->Color = color;
    InvalidateGridRect(nullptr);
}

QString TKalmoraScheduleModuleForm::AppointmentDetailText(TDataSet *ds) const
{
    using namespace KalmoraScheduleModuleEditingLocal;
    const bool block = FieldValue::Text(ds, "STATUS") == QLatin1String("B");
    QStringList lines;
    if (!block)
        lines << DetailLine(QStringLiteral("File#"), FieldValue::Text(ds, "FILE_NUMBER")) + QStringLiteral(",  ") +
                     DetailLine(QStringLiteral("Birth date"), DetailDate(ds, "BIRTH_DATE", QStringLiteral("mmm d, yyyy")));
    lines << QString();
    if (LocationValue() < 1)
        lines << DetailLine(QStringLiteral("Location"), FieldValue::Text(ds, "LOCATION_NAME"));
    lines << DetailPad(DetailLine(QStringLiteral("Date"), DetailDate(ds, "APPOINTMENT_DATE")), 25) +
                 QStringLiteral("Duration: ") + FieldValue::Text(ds, "DURATION") + QStringLiteral(" min(s)");
    lines << DetailPad(DetailLine(QStringLiteral("Start time"), DetailTime(FieldValue::Integer(ds, "START_TIME"))), 25) +
                 DetailLine(QStringLiteral("End time"), DetailTime(FieldValue::Integer(ds, "END_TIME")));
    if (const QString t = FieldValue::Text(ds, "TREATMENT_LOCATION"); !t.isEmpty())
        lines << QStringLiteral("Treatment Location: ") + t;
    if (const QString t = FieldValue::Text(ds, "ADDRESS"); !t.isEmpty())
        lines << DetailLine(QStringLiteral("Address"), t);
    if (!block)
        AddClientDetailLines(ds, lines);
    AddDetailNoteAndStamps(ds, lines);
    return lines.join(QLatin1Char('\n'));
}

// The client's side of the detail: incident and fee, status, resources,
// check-in, amounts (with the right), next appointment and visits.
void TKalmoraScheduleModuleForm::AddClientDetailLines(TDataSet *ds, QStringList &lines) const
{
    using namespace KalmoraScheduleModuleEditingLocal;
    const QString contact = DetailDate(ds, "CONTACT_DATE");
    lines << QString()
          << DetailLine(QStringLiteral("Incident"), contact.isEmpty() ? FieldValue::Text(ds, "INCIDENT")
                                                                       : contact + QLatin1Char(' ') + FieldValue::Text(ds, "INCIDENT"));
    if (const QString fee = FieldValue::Text(ds, "FEE_CODE"); !fee.isEmpty())
        lines << DetailLine(QStringLiteral("Fee Code"), fee) + QStringLiteral("; ") +
                     DetailLine(QStringLiteral("Fee Description"), FieldValue::Text(ds, "FEE_DESCRIPTION"));
    lines << QString()
          << DetailPad(DetailLine(QStringLiteral("Status"), DetailStatus(FieldValue::Text(ds, "STATUS"), GlobalSettings())), 27) +
                 (FieldValue::Text(ds, "CONFIRMED") == QLatin1String("Y") ? QStringLiteral("Confirmed: Yes")
                                                                          : QStringLiteral("Confirmed: No"));
    QStringList resources;
    for (const char *f : {"PROVIDER", "ROOM", "EQUIPMENT"})
        if (const QString t = FieldValue::Text(ds, f); !t.isEmpty())
            resources << t;
    lines << QString() << DetailLine(QStringLiteral("Provider/Room/Equip"), resources.join(QLatin1Char('/')));
    lines << QString()
          << DetailPad(DetailLine(QStringLiteral("Check-in time"), DetailTime(FieldValue::Integer(ds, "CHECKIN_TIME"))), 30) +
                 DetailLine(QStringLiteral("Check-out time"), DetailTime(FieldValue::Integer(ds, "CHECKOUT_TIME")));
    if (Granted(AmountsRight, Access, FieldValue::Integer(ds, "LOCATION_ID")))
        lines << QString()
              << DetailPad(DetailLine(QStringLiteral("Charged"), DetailMoney(ds, "CHARGED")), 25) +
                     DetailPad(DetailLine(QStringLiteral("Billed"), DetailMoney(ds, "BILLED")), 25) +
                     DetailLine(QStringLiteral("Paid"), DetailMoney(ds, "PAID"));
    QString next = DetailDate(ds, "NEXT_APPOINTMENT_DATE", QStringLiteral("ddd mmm d, yyyy"));
    if (const int t = FieldValue::Integer(ds, "NEXT_APPOINTMENT_TIME"); t > 0 && !next.isEmpty())
        next = QStringLiteral("%1 at %2").arg(next, FieldFormat::FormatMinuteOfDay(QStringLiteral("h:mmam/pm"), t));
    lines << QString() << DetailLine(QStringLiteral("Next Appointment Date"), next);
    lines << DetailLine(QStringLiteral("Next eval due date"),
                        DetailDate(ds, "NEXT_EVALUATION_DUEDATE", QStringLiteral("ddd mmm d, yyyy")))
          << DetailLine(QStringLiteral("Last doctor visit date"),
                        DetailDate(ds, "LAST_DOCTOR_VISIT", QStringLiteral("ddd mmm d, yyyy")))
          << DetailLine(QStringLiteral("Next doctor visit date"),
                        DetailDate(ds, "NEXT_DOCTOR_VISIT", QStringLiteral("ddd mmm d, yyyy")));
}

void TKalmoraScheduleModuleForm::ShowAppointmentDetail()
{
    using namespace KalmoraScheduleModuleEditingLocal;
    if (!FCurrentAppointment || FCurrentAppointment->ID <= 0)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("AppointmentDetail"), {QStringLiteral("ApptID")}, {FCurrentAppointment->ID}));
    if (!ds)
        return;
    ds->First();
    if (ds->Eof())
        return;
    LastDetailHeader = FieldValue::Text(ds.get(), "DESCRIPTION");
    if (FieldValue::Integer(ds.get(), "WEB_ID") > 0)
        LastDetailHeader += QStringLiteral(" (Web Booked)");
    LastDetailText = AppointmentDetailText(ds.get());
    const int margin = qRound(8 * grdSchedules->ScaleFactor());
    QRect r = FCurrentAppointment->ClientRect.adjusted(0, margin, 0, -margin);
    r.moveTopLeft(grdSchedules->viewport()->mapTo(grdSchedules, r.topLeft()));
    BalloonHint->ActivateHint(grdSchedules, &r, LastDetailText, FCurrentAppointment->IsBlock() ? 29 : 28,
                              LastDetailHeader, 30000);
}
