// Painting the appointment book: the time column, empty and unavailable
// cells, each appointment with its status and flag icons, the current day,
// cell and appointment, the current-time line, the day headers with their
// scheduling-note icon, the hints over notes, and the grid's pop-up menu
// captions.
#include "Schedule/KalmoraScheduleModule.h"

#include "Colors.h"
#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <cmath>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace KalmoraSchedulePaintLocal {

// Shared by several parts of the book: the empty cells of the time column, the fill of the current
// cell, the current day's headers and the frame around that day all use this one colour, so
// changing it changes all of them together.
constexpr TColor TimeColumnColor = 0xAC815E;
constexpr TColor GridBackColor = 0xF4EFEC;
constexpr TColor CurrentSlotColor = 0x40342E;
constexpr TColor CurrentTimeColor = 0x6A61BF;
constexpr TColor TopLineColor = 0x6A564C;
constexpr TColor CheckInColor = 0x6A61BF;
constexpr TColor CheckOutColor = 0xCCFFCC;

const QList<QImage> &ScheduleImages()
{
    // The function hands out a reference, so it needs a list that outlives the call even while the
    // resources object does not exist. Callers then see zero pictures and need no null check of
    // their own.
    static const QList<QImage> none;
    return KalmoraGlobalResources ? KalmoraGlobalResources->imgSchedule : none;
}

QSize ImageSize()
{
    // Layout code asks for this size even when there are no pictures, so an empty list answers 16
    // by 16 and the positions computed from it stay usable. One size stands for the whole list,
    // taken from its first picture.
    const QList<QImage> &images = ScheduleImages();
    return images.isEmpty() ? QSize(16, 16) : images.first().size();
}

void DrawImage(QPainter &Canvas, const QPoint &At, int AIndex, bool AGreyed)
{
    const QList<QImage> &images = ScheduleImages();
    // An index outside the list draws nothing, which lets callers pass on a status picture's index
    // without checking it first.
    if (AIndex < 0 || AIndex >= images.size())
        return;
    if (!AGreyed) {
        Canvas.drawImage(At, images.at(AIndex));
        return;
    }
    // The opacity is painter state, so it is saved and restored around this one picture. Without
    // that, the text and marks drawn afterwards would come out faint too.
    Canvas.save();
    Canvas.setOpacity(0.45);
    Canvas.drawImage(At, images.at(AIndex).convertToFormat(QImage::Format_Grayscale8).convertToFormat(
                             QImage::Format_ARGB32));
    Canvas.restore();
}

// A text of a start time kept per minute until the time format changes: a
// book of many overlaps measures and draws each box's time, and the format is
// read from the settings anew for every call.
template <QString (*AMake)(int)>
const QString &KeptTimeText(int AMinute)
{
    // Statics of a template function exist once for each AMake, so the whole times and the times
    // without a day period have separate tables and separate copies of the format. The returned
    // reference points into the table: a later insertion or a format change may end its life, so a
    // caller that keeps the text longer must copy it.
    static QHash<int, QString> texts;
    static QString format;
    if (format != FormatSettings().ShortTimeFormat) {
        format = FormatSettings().ShortTimeFormat;
        texts.clear();
    }
    const auto it = texts.constFind(AMinute);
    if (it != texts.constEnd())
        return *it;
    return *texts.insert(AMinute, AMake(AMinute));
}

QString WholeTime(int AMinute)
{
    return FieldFormat::DisplayMinuteOfDay(AMinute);
}

// A start time as the screens show it.
const QString &TimeText(int AMinute)
{
    return KeptTimeText<WholeTime>(AMinute);
}

QString TimeWithoutPeriod(int AMinute)
{
    // Goes through TimeText, so the settings' format is turned into text once for a minute and
    // this step merely cuts that text.
    return TKalmoraScheduleModuleForm::WithoutDayPeriod(TimeText(AMinute));
}

// A start time without its day period.
const QString &ShortTimeText(int AMinute)
{
    return KeptTimeText<TimeWithoutPeriod>(AMinute);
}

// A cache key of the book's fonts: the number packs the entry's own values
// with the font's size and style; the family's whole hash stands beside it, so
// two families do not share an entry.
using TFontCacheKey = std::pair<quint64, size_t>;

TFontCacheKey FontKey(const QFont &AFont, quint64 AEntry)
{
    // Bits 0 to 3 hold the style, bits 4 to 19 the size in quarter points, and the caller's own
    // values start at bit 32. A bold 9 point font gives 36 * 16 + 1 = 577 below them. An entry
    // that used bits under 32 would collide with the font's part.
    const quint64 flags = (AFont.bold() ? 1 : 0) | (AFont.italic() ? 2 : 0) | (AFont.underline() ? 4 : 0) |
                          (AFont.strikeOut() ? 8 : 0);
    return {AEntry | (quint64(quint16(qRound(AFont.pointSizeF() * 4))) << 4) | flags, qHash(AFont.family())};
}

// The width of a start time (TimeText) in a font, kept as the text is.
int TimeAdvance(const QFont &AFont, int AMinute)
{
    static QHash<TFontCacheKey, int> advances;
    static QString format;
    // The widths follow from the text of TimeText, so a new time format makes all of them stale,
    // just as it does the texts.
    if (format != FormatSettings().ShortTimeFormat) {
        format = FormatSettings().ShortTimeFormat;
        advances.clear();
    }
    // The minute of the day sits above the font's bits: nine o'clock is 540, shifted to bit 32.
    // The quint16 cast keeps a negative minute from spreading its sign over the whole key.
    const TFontCacheKey key = FontKey(AFont, quint64(quint16(AMinute)) << 32);
    const auto it = advances.constFind(key);
    if (it != advances.constEnd())
        return *it;
    if (advances.size() > 4096) // a font or size change leaves the old ones behind
        advances.clear();
    return *advances.insert(key, QFontMetrics(AFont).horizontalAdvance(TimeText(AMinute)));
}

// A book of many overlaps fits the same few times into the same few lane
// widths: the fitted fonts are kept, as making one costs more than the
// painting of its time.
QFont FittedTimeFontOf(const QFont &AFont, const QString &ATime, int AAdvance, int AWidth)
{
    static QHash<TFontCacheKey, QFont> fitted;
    // The width takes the top 16 bits and the advance the 16 below. The text itself is not in the
    // key, so two times of equal advance in the same font and width share one fitted font, which
    // is what keeps this table small.
    const TFontCacheKey key = FontKey(AFont, (quint64(quint16(AWidth)) << 48) | (quint64(quint16(AAdvance)) << 32));
    const auto it = fitted.constFind(key);
    if (it != fitted.constEnd())
        return *it;
    if (fitted.size() > 256) // a font or size change leaves the old ones behind
        fitted.clear();
    return *fitted.insert(key, TKalmoraScheduleModuleForm::FittedTimeFont(AFont, ATime, AWidth));
}

QColor Q(TColor AColor)
{
    return ColorToQColor(AColor);
}

void FillTriangle(QPainter &Canvas, const QPoint &A, const QPoint &B, const QPoint &C, TColor AColor)
{
    QPainterPath path;
    path.moveTo(A);
    path.lineTo(B);
    path.lineTo(C);
    path.closeSubpath();
    Canvas.save();
    // The pen has the fill's colour, so the outline's pixels belong to the triangle and the corner
    // points themselves are covered.
    Canvas.setPen(QPen(Q(AColor), 1));
    Canvas.setBrush(Q(AColor));
    Canvas.drawPath(path);
    Canvas.restore();
}

} // namespace KalmoraSchedulePaintLocal



void TKalmoraScheduleModuleForm::BindGridEvents()
{
    BindCellEvents();
    BindHeaderEvents();
}

void TKalmoraScheduleModuleForm::BindCellEvents()
{
    // These handlers mostly pass the grid's events on to methods of the form. CellColoring gets
    // the empty state as a plain 1 or 0 and answers through the colour reference.
    grdSchedules->OnCellColoring = [this](QObject *, int ACol, int ARow, TColor &CellColor, TColor &,
                                          TKCellState State) {
        CellColoring(ACol, ARow, CellColor, State.Contains(kcsEmpty) ? 1 : 0);
    };
    grdSchedules->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &,
                                            TKCellState) {
        // Only the time column takes its text from formatting here; the appointments' texts are
        // painted later, in PostDraw.
        if (ACol == 0)
            TimeCellFormatting(ACol, ARow, AText);
    };
    grdSchedules->OnDrawCell = [this](QObject *, QPainter &Canvas, int ACol, int ARow, const QRect &CellRect,
                                      const QString &, QObject *, TKCellState, bool &Handled) {
        DrawCell(Canvas, ACol, ARow, CellRect, Handled);
    };
    grdSchedules->OnCustomDrawCell = [this](QObject *, QPainter &Canvas, int ACol, int ARow, const QRect &CellRect,
                                            const QString &, QObject *, TKCellState) {
        TKalmoraScheduleModule *m = ScheduleModule();
        // The picture marks the slot whose time equals the module's FTimeSlot. Sub-rows are left
        // out, so a divided slot gets the mark once, on its own row, and the closing row is left
        // out as well.
        if (ACol != 0 || !m || ARow == grdSchedules->RowCount() - 1 || IsSubRow(ARow))
            return;
        const TKalmoraTimeSlot *slot = SlotOf(ARow);
        if (slot && slot->Time == m->FTimeSlot)
            KalmoraSchedulePaintLocal::DrawImage(Canvas, CellRect.topLeft(), 26, false);
    };
    grdSchedules->OnPostDraw = [this](QObject *, QPainter &Canvas) { PostDraw(Canvas); };
    grdSchedules->OnChangeScale = [this](QObject *, int, int) { RefreshSchedule(); };
    grdSchedules->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdSchedules, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // The test uses the grid's current column and not the point that was clicked, as
        // PreparePopupMenu also works from the current cell.
        if (ScheduleOf(grdSchedules->CurrentColumn()))
            popGridMenu->popup(grdSchedules->mapToGlobal(At));
    });
    grdSchedules->OnPostDrawCell = [this](QObject *, QPainter &Canvas, int ACol, int ARow, const QRect &CellRect,
                                          TColor, TKCellState) { PostDrawCell(Canvas, ACol, ARow, CellRect); };
    grdSchedules->OnGetCellHintText = [this](QObject *, int ACol, int ARow, QString &AHint) {
        AHint = CellHint(ACol, ARow);
    };
    grdSchedules->OnAfterScroll = [this](QObject *, TKScrollBarKind) {
        // Scrolling moves the appointments away from under a shown hint, so the hint is taken
        // down. The current appointment's ClientRect is in the grid's coordinates and has to be
        // computed again for the same reason.
        BalloonHint->CancelHint();
        if (FCurrentAppointment && IsScheduleCell(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow())) {
            QRect r;
            int last, unbroken, first, column;
            GetAppointmentRect(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow(), r, last, unbroken, first,
                               column);
            FCurrentAppointment->ClientRect = r;
        }
    };
}

// The current day's headers stand out; a day's header shows the scheduling
// note's picture beside its caption when there is room.
void TKalmoraScheduleModuleForm::BindHeaderEvents()
{
    // A column's GroupID is its day's number, so comparing it with the number of FCurrentDate
    // picks out all resource columns of the current day. The time column is excluded first because
    // it belongs to no day.
    ScheduleStyle->OnColumnHeaderColoring = [this](QObject *, TKCustomColumn *AColumn, bool, bool, TColor &AColor,
                                                   TColor &) {
        TKalmoraScheduleModule *m = ScheduleModule();
        if (m && AColumn != colTimeSlot && AColumn->GroupID() == int(DateToDayNumber(m->FCurrentDate)))
            AColor = KalmoraSchedulePaintLocal::TimeColumnColor;
    };
    ScheduleStyle->OnColumnHeaderFormatting = [this](QObject *, TKCustomColumn *AColumn, QPainter &Canvas, bool,
                                                     bool IsGroupHeader, QString &AText) {
        TKalmoraScheduleModule *m = ScheduleModule();
        if (!m || AColumn == colTimeSlot)
            return;
        // The bold font has to be on the canvas before FittedDayTitle runs below, because that
        // call measures with the canvas's font. Measured earlier, the title would be judged by its
        // narrower plain width and might not fit once bold.
        if (AColumn->GroupID() == int(DateToDayNumber(m->FCurrentDate))) {
            Canvas.setPen(Qt::white);
            if (IsGroupHeader) {
                QFont f = Canvas.font();
                f.setBold(true);
                Canvas.setFont(f);
            }
        }
        if (IsGroupHeader)
            AText = FittedDayTitle(AText, AColumn->GroupID(), QFontMetrics(Canvas.font()));
    };
    ScheduleStyle->OnDrawColumnHeader = [this](QObject *, TKCustomColumn *AColumn, QPainter &Canvas, QRect &ARect,
                                               const QString &ACaption, bool IsGroupHeader, bool &Handled) {
        if (!IsGroupHeader)
            return;
        // Leaving Handled untouched hands the header back to the grid, which then paints it in its
        // usual way. That happens for columns without a schedule and for days without a note.
        const int c = grdSchedules->Columns()->IndexOf(AColumn);
        TKalmoraResourceSchedule *rs = ScheduleOf(c);
        if (!rs || rs->SchedulingNoteID <= 0 || rs->SchedulingNote.isEmpty())
            return;
        const QFontMetrics fm(Canvas.font());
        const int textWidth = fm.horizontalAdvance(ACaption) + 2;
        // Cut to the grid's own area, so caption and icon are centred in the part of the header
        // that can be seen.
        const QRect r = ARect.intersected(grdSchedules->rect());
        const QSize image = KalmoraSchedulePaintLocal::ImageSize();
        // Caption and icon are centred as one group, with 4 pixels between them. In a header 200
        // wide with a text of 100 and an icon of 16, free is 80 and the group starts 40 in. With a
        // header 110 wide, free is -10, and the test below then finds too little room.
        const int free = r.width() - textWidth - image.width() - 4;
        const int left = r.left() + free / 2;
        if (r.right() + 1 - left - image.width() - 4 < textWidth) {
            rs->SchedulingNoteRect = QRect();
            return; // no room for the icon: the header as usual
        }
        Canvas.drawText(QRect(left, r.top(), textWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, ACaption);
        const QRect icon(QPoint(left + textWidth + 4, r.top() + (r.height() - image.height()) / 2), image);
        KalmoraSchedulePaintLocal::DrawImage(Canvas, icon.topLeft(), 9, false);
        // The place of the icon is kept with the schedule, and it is emptied above when there was
        // no room, so it matches what was last painted for this note.
        rs->SchedulingNoteRect = icon;
        Handled = true;
    };
}

// ---------------------------------------------------------------------------
// Cells

void TKalmoraScheduleModuleForm::CellColoring(int ACol, int ARow, TColor &CellColor, int CellState)
{
    // The grid's last row marks the end of the day and holds no slot to colour, so it gets the
    // same background as an empty cell in both kinds of column.
    const bool lastRow = ARow == grdSchedules->RowCount() - 1;
    const TKalmoraTimeSlot *slot = SlotOf(ARow);
    if (ACol == 0) {
        if (CellState || lastRow || !slot) {
            CellColor = KalmoraSchedulePaintLocal::TimeColumnColor;
            return;
        }
        CellColor = slot->Color;
        // The end is exclusive: with quarter-hour slots, an appointment from 540 to 585 highlights
        // the slots 540, 555 and 570 but not 585, where the next one may start.
        if (FCurrentAppointment && slot->Time >= FCurrentAppointment->StartTime &&
            slot->Time < FCurrentAppointment->EndTime)
            CellColor = KalmoraSchedulePaintLocal::CurrentSlotColor;
        if (ScheduleModule() && slot->Time == ScheduleModule()->FTimeSlot)
            CellColor = KalmoraSchedulePaintLocal::CurrentSlotColor;
        return;
    }
    // The conditions joined by || are evaluated together before the question mark, so a missing
    // slot takes the background colour and slot is not read when null.
    CellColor = CellState || lastRow || !slot ? KalmoraSchedulePaintLocal::GridBackColor : slot->ApptColor;
}

// A slot's sub-rows carry no time of their own in the column; the label stands on the slot's first
// row alone.
void TKalmoraScheduleModuleForm::TimeCellFormatting(int, int ARow, QString &AText)
{
    if (ARow == grdSchedules->RowCount() - 1 || IsSubRow(ARow))
        AText.clear();
}

// Decides in order: a cell with an appointment, a cell outside the resource's hours, then the
// current cell. The first two return at once, so the highlight of the current cell is not drawn on
// them. Any other cell leaves Handled as it was, for the grid to paint.
void TKalmoraScheduleModuleForm::DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &CellRect, bool &Handled)
{
    if (ACol < 1 || ARow == grdSchedules->RowCount() - 1)
        return;
    const TKalmoraResourceSchedule *rs = ScheduleOf(ACol);
    const TKalmoraTimeSlot *slot = SlotOf(ARow);
    if (AppointmentAt(ACol, ARow)) {
        // The cell as if empty: the appointments are drawn over it, side by
        // side in their lanes, once the cells are done (PostDraw).
        const bool unavailable = rs && slot && (slot->Time < rs->StartTime || slot->Time >= rs->EndTime);
        const TKalmoraGlobalSettings *g = GlobalSettings();
        TColor color = KalmoraSchedulePaintLocal::GridBackColor;
        if (unavailable)
            color = g ? g->DefaultUnavailableColor() : 0xD8D8D8;
        else if (slot)
            color = slot->ApptColor;
        Canvas.fillRect(CellRect, KalmoraSchedulePaintLocal::Q(color));
        Handled = true;
        return;
    }
    // The hours are half open: for a schedule from 540 to 1020 the slot at 540 is available and
    // the slot at 1020 is not.
    if (rs && slot && (slot->Time < rs->StartTime || slot->Time >= rs->EndTime)) {
        const TKalmoraGlobalSettings *g = GlobalSettings();
        Canvas.fillRect(CellRect, KalmoraSchedulePaintLocal::Q(g ? g->DefaultUnavailableColor() : 0xD8D8D8));
        Handled = true;
        return;
    }
    const int current = grdSchedules->CurrentRow();
    // The current row may be a slot's own row while this cell is one of its sub-rows. Climbing to
    // the slot's row lets the whole slot light up and not just its first line.
    int parentRow = ARow;
    while (parentRow > 0 && IsSubRow(parentRow))
        --parentRow;
    if (ACol == grdSchedules->CurrentColumn() && (ARow == current || parentRow == current)) {
        // Each row of the slot builds the same joined rectangle, so the dotted frame runs around
        // the slot as a whole. With rows of 20 pixels, slot row 4 and sub-rows 5 and 6, painting
        // row 5 moves the top up by 20 and the bottom down by 20.
        QRect r = CellRect.adjusted(0, 0, -1, 0);
        int k = ARow;
        // The climb stops at the first visible row, since the rows above it are scrolled away and
        // must not push the frame's top out of view.
        while (IsSubRow(k) && k > grdSchedules->FirstRow()) {
            r.setTop(r.top() - grdSchedules->RowHeights(k - 1));
            --k;
        }
        k = ARow + 1;
        // The closing row is not part of any slot, so the rectangle ends before it.
        while (k < grdSchedules->RowCount() - 1 && IsSubRow(k)) {
            r.setBottom(r.bottom() + grdSchedules->RowHeights(k));
            ++k;
        }
        Canvas.fillRect(r, KalmoraSchedulePaintLocal::Q(KalmoraSchedulePaintLocal::TimeColumnColor));
        Canvas.save();
        QPen pen(Qt::white);
        pen.setStyle(Qt::DotLine);
        Canvas.setPen(pen);
        Canvas.setBrush(Qt::NoBrush); // the frame only: the grid's brush would fill it
        Canvas.drawRect(r.adjusted(1, 1, -2, -2));
        Canvas.restore();
        Handled = true;
    }
}

void TKalmoraScheduleModuleForm::DrawBlockCornerMark(QPainter &Canvas, TKalmoraColor AColor, const QRect &R)
{
    // The mark's colour is mixed from the block's colour and the text colour that contrasts with
    // it, so it shows on light and dark blocks alike.
    const TColor contrast = ContrastTextColor(quint32(AColor)) ? clWhite : clBlack;
    const TColor color = BlendColors(AColor, contrast, 127);
    // The side follows the grid's zoom: 10 pixels at a scale of 1, 15 at 1.5. The legs end on the
    // last pixel row and column inside the box, hence the exclusive edges less one.
    const int s = qRound(10 * grdSchedules->ScaleFactor());
    const int right = R.right() + 1, bottom = R.bottom() + 1;
    KalmoraSchedulePaintLocal::FillTriangle(Canvas, QPoint(right - 1, bottom - s), QPoint(right - 1, bottom - 1), QPoint(right - s, bottom - 1),
                 color);
}

// ARow must be a row at which AppointmentAt finds this appointment, because the record is looked
// up again here. With a lane the rows come from the lane; without one they are worked out by
// GetAppointmentRect. The steps depend on their order: the icons and the drag mark narrow the
// text's rectangle before the text is drawn.
void TKalmoraScheduleModuleForm::DrawAppointment(QPainter &Canvas, int ACol, bool WithDragMark, bool Partial,
                                                 const QRect &Rect, int ARow, const TKalmoraApptLane *ALane)
{
    if (ACol <= 0)
        return;
    TKalmoraAppointment *appt = AppointmentAt(ACol, ARow);
    if (!appt)
        return;
    // 1. fading
    const int fade = AppointmentFade(*appt, WithDragMark);
    // A fade of zero passes the colour through unchanged; otherwise it is blended towards black by
    // that amount. Background and text use the same fade, so they darken together.
    auto faded = [fade](TColor c) { return fade ? BlendColors(c, clBlack, fade) : c; };
    // 2. background
    Canvas.fillRect(Rect, KalmoraSchedulePaintLocal::Q(faded(appt->Color)));
    // 3. top line when the first row lies below the first visible row
    int first = ARow, top = ARow;
    if (ALane) {
        first = ALane->FirstRow;
        top = ALane->TopRow;
    } else {
        int last, unbroken, column;
        QRect whole;
        GetAppointmentRect(ACol, ARow, whole, last, unbroken, first, column);
        top = first;
    }
    // At the first visible row the line is left out, because there the box starts right under the
    // headers and needs nothing to part it from a box above.
    if (top > grdSchedules->FirstRow()) {
        Canvas.save();
        Canvas.setPen(QPen(KalmoraSchedulePaintLocal::Q(KalmoraSchedulePaintLocal::TopLineColor), 1));
        Canvas.drawLine(Rect.topLeft(), QPoint(Rect.right(), Rect.top()));
        Canvas.restore();
    }
    // 4.
    if (Partial)
        return;
    // 5. icons, right to left from the end of the first text line
    QRect text = AppointmentTextRect(Rect);
    // The rectangle is passed by reference and comes back shortened when icons stand on the first
    // line, so the text drawn later ends before them.
    DrawAppointmentIcons(Canvas, *appt, Rect, text, ALane, fade != 0);
    // 7. check-in and check-out corner
    DrawCheckMarks(Canvas, *appt, Rect, fade);
    // 8. drag mark
    if (WithDragMark) {
        // The drag picture covers the box's top left corner, so the text starts one picture's
        // width further right.
        KalmoraSchedulePaintLocal::DrawImage(Canvas, Rect.topLeft(), 12, false);
        text.setLeft(text.left() + KalmoraSchedulePaintLocal::ImageSize().width());
    }
    // 9. the text
    TColor textColor = appt->Discharged ? TColor(0x808080) : (ContrastTextColor(quint32(appt->Color)) ? clWhite : clBlack);
    // The row handed over is the appointment's first one, which AppointmentCellText needs to tell
    // whether its slot is divided. A discharged client's text is grey whatever the box's colour
    // is.
    DrawAppointmentText(Canvas, *appt, text, Rect, first, ALane, faded(textColor));
    // 10. clipboard mark
    if (FApptClipBoard && FApptClipBoard->Appointment.ID == appt->ID) {
        // The clipboard mark follows the appointment's ID and the drag state: 14 while cutting, 13
        // while copying. In other states the entry on the clipboard leaves no mark in the book.
        if (FDragState == TKalmoraApptDragState::adsCutting)
            KalmoraSchedulePaintLocal::DrawImage(Canvas, Rect.topLeft(), 14, false);
        else if (FDragState == TKalmoraApptDragState::adsCopying)
            KalmoraSchedulePaintLocal::DrawImage(Canvas, Rect.topLeft(), 13, false);
    }
}

// The appointment's pictures, right to left from the end of its first text
// line; the text then ends before them (AText).
void TKalmoraScheduleModuleForm::DrawAppointmentIcons(QPainter &Canvas, const TKalmoraAppointment &A, const QRect &ARect,
                                                      QRect &AText, const TKalmoraApptLane *ALane, bool AGreyed)
{
    const QSize image = KalmoraSchedulePaintLocal::ImageSize();
    // QRect::right() is the last pixel inside, so one is added to get the edge before stepping
    // back by a picture's width. CellHint computes the note picture's place from the same offsets,
    // so both have to change together.
    int x = AText.right() + 1 - image.width();
    int y = AText.top() - 2;
    if (A.IsBlock()) {
        if (!A.Notes.isEmpty())
            KalmoraSchedulePaintLocal::DrawImage(Canvas, QPoint(x, y), 9, AGreyed);
        return;
    }
    // Beside others the box is narrow: the start time keeps its room and the
    // status picture comes first, so fewer icons may show. When not even the
    // status picture fits beside the whole time, the icons go on the line
    // below the box's text, if the box is tall enough.
    const bool sideBySide = ALane && ALane->Lanes > 1;
    // the plain font, with room for a bold one
    const int keep = sideBySide ? KalmoraSchedulePaintLocal::TimeAdvance(Canvas.font(), A.StartTime) * 11 / 10 + 4 : 0;
    // One text line advances by the text's height less 4. Below the box's text means under the
    // time and the client, two lines, or under three when a treatment location is shown.
    const int line = sideBySide ? SideBySideIconLine(AText.width(), keep, image.width(), ARect.bottom() + 1 - y,
                                                     AText.height() - 4, A.TreatmentLocation.isEmpty() ? 2 : 3)
                                : 0;
    const bool below = line > 0;
    // For -1, no line at all, y stays on the first line and the loop below ends before its first
    // picture: its room test is the same one that SideBySideIconLine has just found to fail.
    y += qMax(line, 0) * (AText.height() - 4);
    int lastLeft = -1;
    for (int index : AppointmentIcons(A, UserSettings())) {
        // Icons under the text may use the full width to the left edge. On the first line of a box
        // beside others they stop where the start time's room begins. A box alone in its column
        // sets no limit here.
        if (below ? x < AText.left() : sideBySide && x - AText.left() < keep)
            break;
        KalmoraSchedulePaintLocal::DrawImage(Canvas, QPoint(x, y), index, AGreyed);
        lastLeft = x;
        x -= image.width();
    }
    // The text ends 4 pixels before the leftmost picture drawn. Icons on the line below take no
    // room from the first line, and when none were drawn the width is left alone.
    if (lastLeft >= 0 && !below)
        AText.setRight(lastLeft - 4 - 1);
}

// The corner that marks a checked-in (and a checked-out) appointment.
void TKalmoraScheduleModuleForm::DrawCheckMarks(QPainter &Canvas, const TKalmoraAppointment &A, const QRect &Rect,
                                                int AFade)
{
    if (A.CheckInTime < 1 && A.CheckOutTime <= 0)
        return;
    // Both marks use these same three points, so their order matters: the check-out triangle is
    // painted second and covers the check-in one.
    const QPoint a(Rect.left() + 1, Rect.top() + 1), b(Rect.left() + 8, Rect.top() + 1), c(Rect.left() + 1, Rect.top() + 8);
    if (A.CheckInTime >= 1)
        KalmoraSchedulePaintLocal::FillTriangle(Canvas, a, b, c,
                                                AFade ? BlendColors(KalmoraSchedulePaintLocal::CheckInColor, clBlack, AFade)
                                                      : KalmoraSchedulePaintLocal::CheckInColor);
    if (A.CheckOutTime > 0)
        KalmoraSchedulePaintLocal::FillTriangle(Canvas, a, b, c,
                                                AFade ? BlendColors(KalmoraSchedulePaintLocal::CheckOutColor, clBlack, 64)
                                                      : KalmoraSchedulePaintLocal::CheckOutColor);
}

// Text is a copy that already leaves out the icons and the drag mark, while Rect is the whole box.
// The method shifts its copy from line to line, and the caller's rectangle does not change.
void TKalmoraScheduleModuleForm::DrawAppointmentText(QPainter &Canvas, const TKalmoraAppointment &Appt, QRect Text,
                                                     const QRect &Rect, int AFirstRow, const TKalmoraApptLane *ALane,
                                                     TKalmoraColor AColor)
{
    Canvas.save();
    // The font carries the appointment's marks, such as bold or italic, which change the widths.
    // It is chosen before anything is measured, so fitting and eliding work with the letters that
    // are really drawn.
    const QFont font = AppointmentFont(Appt, Canvas.font());
    Canvas.setFont(font);
    Canvas.setPen(KalmoraSchedulePaintLocal::Q(AColor));
    const QFontMetrics fm(font);
    // Cuts a text with an ellipsis at the rectangle's width. A rectangle narrowed below zero by
    // icons counts as zero wide.
    const auto line = [&](const QRect &R, const QString &AText, const QFontMetrics &M) {
        Canvas.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        M.elidedText(AText, Qt::ElideRight, qMax(0, R.width())));
    };
    if (ALane && ALane->Lanes > 1 && !Appt.IsBlock()) {
        // Side by side the box is narrow: the start time on the first line,
        // the client on the next, across the whole box.
        // A time is short: in a box too narrow for it, it takes the box's
        // padding (but for a drag mark's room), then a smaller type (down
        // to three quarters) before the box cuts it.
        const QString &time = KalmoraSchedulePaintLocal::TimeText(Appt.StartTime);
        const int advance = KalmoraSchedulePaintLocal::TimeAdvance(font, Appt.StartTime);
        // Italic letters lean past their measured advance, so two pixels are added. The same
        // allowance is made in FittedTimeFont and in the second measurement below.
        const bool fits = advance + (font.italic() ? 2 : 0) <= Text.width();
        QRect timeRect = Text;
        if (!fits) {
            const QRect padded = AppointmentTextRect(Rect);
            // The right edge may go two pixels past the usual text area. The left edge moves only
            // if it still stands where AppointmentTextRect put it; if it was moved for the drag
            // mark, the time would otherwise run into that picture.
            timeRect.setRight(qMax(Text.right(), padded.right() + 2));
            if (Text.left() == padded.left())
                timeRect.setLeft(Text.left() - 2);
            // Where even the smallest type cuts the time, it goes without its
            // day period, which the time column tells.
            const QFont fitted = KalmoraSchedulePaintLocal::FittedTimeFontOf(font, time, advance, timeRect.width());
            Canvas.setFont(fitted);
            // Measured again because the fitted font stops at a smallest size even if the time is
            // still too wide. In that case a time such as 10:30 AM is drawn as 10:30.
            const bool whole = KalmoraSchedulePaintLocal::TimeAdvance(fitted, Appt.StartTime) +
                                   (fitted.italic() ? 2 : 0) <= timeRect.width();
            Canvas.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            whole ? time : KalmoraSchedulePaintLocal::ShortTimeText(Appt.StartTime));
        } else
            Canvas.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
        // The client's line, and the location's font which is derived from the canvas below, need
        // the full size back after a shrunken time.
        if (!fits)
            Canvas.setFont(font);
        // Built from the box again, not from the shortened text, so the client's line regains the
        // room that icons or the drag mark took from the first line. The lines advance by the
        // height less 4.
        Text = AppointmentTextRect(Rect).translated(0, Text.height() - 4);
        line(Text, AppointmentCaption(Appt), fm);
    } else
        line(Text, AppointmentCellText(Appt, AFirstRow), fm);
    if (!Appt.TreatmentLocation.isEmpty()) {
        // The styles of AppointmentFont speak of the appointment and its client, so the location
        // is written without them while keeping the family and size.
        QFont plain = Canvas.font();
        plain.setItalic(false);
        plain.setBold(false);
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        Canvas.setFont(plain);
        line(Text.translated(0, Text.height() - 4), Appt.TreatmentLocation, QFontMetrics(plain));
    }
    Canvas.restore();
}

// Returns the weight of black that DrawAppointment blends in, with 0 for none. The client test
// comes first, so while another client's appointment is being moved in current-client mode it gets
// 64 and not 144.
int TKalmoraScheduleModuleForm::AppointmentFade(const TKalmoraAppointment &Appt, bool WithDragMark) const
{
    // Current-client mode dims everything that is not the client's; the
    // appointment being moved is dimmed more where it was.
    const TKalmoraScheduleModule *m = ScheduleModule();
    if (m && m->FCurrentClientMode && m->FClientID > 0 && (Appt.IsBlock() || Appt.ClientID != m->FClientID))
        return 64;
    if (!WithDragMark && FDragState == TKalmoraApptDragState::adsMoving && DragBoxVisible && FDragAppointment &&
        FDragAppointment->ID == Appt.ID)
        return 144;
    return 0;
}

// Returns the text line on which the icons go: 0 for the first, ATextLines for the one under the
// text, -1 for nowhere. With a text 60 wide, 48 kept and an icon of 16, 44 is too little. At two
// lines of 16 the icons need 2 * 16 + 16 = 48 pixels of height, so a box of 60 gives 2 and one of
// 40 gives -1.
int TKalmoraScheduleModuleForm::SideBySideIconLine(int ATextWidth, int AKeep, int AIcon, int AHeight,
                                                   int ALineHeight, int ATextLines)
{
    if (ATextWidth - AIcon >= AKeep)
        return 0;
    return ATextLines * ALineHeight + AIcon <= AHeight ? ATextLines : -1;
}

QFont TKalmoraScheduleModuleForm::FittedTimeFont(const QFont &AFont, const QString &ATime, int AWidth)
{
    // An italic time leans past its advance.
    const int room = AWidth - (AFont.italic() ? 2 : 0);
    QFont font = AFont;
    const int advance = QFontMetrics(AFont).horizontalAdvance(ATime);
    // A font whose size was set in pixels reports no positive point size and is returned as it is,
    // since the steps below work in points. A time that already fits also keeps its font.
    if (AFont.pointSizeF() <= 0 || advance <= room)
        return font;
    // From the size the widths' ratio gives, down in quarter points, so a
    // book of many overlaps measures a time once or twice.
    const double floor = AFont.pointSizeF() * 0.75;
    // For 9 points, an advance of 60 and a room of 50, the ratio gives 7.5, which is tried first,
    // then 7.25 and so on down to 6.75. A room of 30 would give 4.5, which is raised to 6.75.
    const double start = std::floor(AFont.pointSizeF() * qMax(0, room) / advance * 4) / 4;
    for (double size = qBound(floor, start, AFont.pointSizeF() - 0.25); size >= floor; size -= 0.25) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(ATime) <= room)
            break;
    }
    // When no size fits, the font holds the smallest one tried, and the caller has to check the
    // width again.
    return font;
}

QString TKalmoraScheduleModuleForm::WithoutDayPeriod(const QString &ATime)
{
    // The day period is the letters at the end, with the blank before them.
    qsizetype end = ATime.size();
    // Dots count as part of the period, so both 9:05 AM and 9:05 a.m. become 9:05. A time like
    // 14:30 ends in a digit and stays whole, as does one with the period in front.
    while (end > 0 && (ATime.at(end - 1).isLetter() || ATime.at(end - 1) == u'.'))
        --end;
    // A text made up of letters and dots alone would be cut to nothing, so it is returned
    // unchanged.
    return end == 0 ? ATime : ATime.left(end).trimmed();
}

QFont TKalmoraScheduleModuleForm::AppointmentFont(const TKalmoraAppointment &Appt, const QFont &ABase) const
{
    const TKalmoraScheduleModule *m = ScheduleModule();
    QFont font = ABase;
    // Each condition sets a style of its own, so several can show on one appointment at once.
    // Italic means that no future appointment exists and is not used for blocks.
    if (!Appt.IsBlock() && !Appt.FutureAppointmentExists)
        font.setItalic(true);
    if (Appt.ServiceExists == QLatin1String("X"))
        font.setUnderline(true);
    if (m && Appt.ID == m->FApptID)
        font.setBold(true);
    if (Appt.ClientIsDeleted)
        font.setStrikeOut(true);
    return font;
}

QString TKalmoraScheduleModuleForm::AppointmentCaption(const TKalmoraAppointment &Appt)
{
    // A telehealth appointment is told from others by the leading @ in its caption.
    return (Appt.TeleHealth ? QStringLiteral("@") : QString()) + Appt.Description;
}

QString TKalmoraScheduleModuleForm::AppointmentCellText(const TKalmoraAppointment &Appt, int AFirstRow)
{
    int slotRow = AFirstRow;
    // The time column labels a slot's first row alone, so an appointment starting in a sub-row
    // finds its slot by climbing to the row above that is not a sub-row.
    while (slotRow > 0 && IsSubRow(slotRow))
        --slotRow;
    // The start time is written into the box only where the slot is divided, because the label
    // beside an undivided slot already gives it. Blocks go without a time in either case.
    if (Appt.IsBlock() || slotRow < 0 || !grdSchedules->HasChildren(slotRow))
        return AppointmentCaption(Appt);
    return FieldFormat::DisplayMinuteOfDay(Appt.StartTime) + QLatin1Char(' ') + AppointmentCaption(Appt);
}

// The order is the drawing order, from the right end of the line to the left, and when room runs
// out the later pictures are the ones dropped. The status must stay first and the note second:
// CellHint looks for the note one picture in from the right.
QList<int> TKalmoraScheduleModuleForm::AppointmentIcons(const TKalmoraAppointment &Appt, const TKalmoraUserSettings *AUser)
{
    QList<int> icons;
    if (Appt.IsBlock()) {
        if (!Appt.Notes.isEmpty())
            icons << 9;
        return icons;
    }
    icons << (Appt.Status() == QLatin1String("P") && Appt.BookedByClient ? 28 : Appt.StatusImageIndex());
    if (!Appt.Notes.isEmpty())
        icons << 9;
    if (Appt.ClientBillingRuleExists)
        icons << (Appt.ClientPaymentExists ? 15 : 10);
    // The e-mailed mark is the user's to hide; the messaging icon too, by
    // the book's rows (the server sends "WC" off for a user who hides it).
    const bool emailed = Appt.Emailed && (!AUser || AUser->ScheduleShowEmailFlags());
    // The messaging picture takes the place of the contact pictures, so an appointment shows one
    // kind or the other.
    if (Appt.WiredClientID > 0 && Appt.WiredClient)
        icons << 29;
    else {
        // by phoned, confirmed and e-mailed
        static const int contact[2][2][2] = {{{-1, 17}, {11, 18}}, {{20, 21}, {23, 22}}};
        // The indexes are phoned, confirmed and e-mailed in that order. Phoned and confirmed
        // without an e-mail is contact[1][1][0], picture 23; confirmed alone is contact[0][1][0],
        // picture 11. With none of them the table gives -1 and no picture is added.
        const int image = contact[Appt.PhoneCalled ? 1 : 0][Appt.Confirmed ? 1 : 0][emailed ? 1 : 0];
        if (image >= 0)
            icons << image;
    }
    // An empty status and N add nothing. L and R have pictures of their own, and all other values
    // share picture 16.
    if (!Appt.ProgressNoteStatus.isEmpty() && Appt.ProgressNoteStatus != QLatin1String("N"))
        icons << (Appt.ProgressNoteStatus == QLatin1String("L")   ? 30
                  : Appt.ProgressNoteStatus == QLatin1String("R") ? 31
                                                                  : 16);
    if (Appt.DocumentExists)
        icons << 27;
    // The value Y is shown as a picture here, while X is shown by AppointmentFont as an underline,
    // so one appointment does not get both.
    if (Appt.ServiceExists == QLatin1String("Y"))
        icons << 19;
    return icons;
}

// ---------------------------------------------------------------------------
// After the cells

void TKalmoraScheduleModuleForm::PostDraw(QPainter &Canvas)
{
    // The steps paint over one another: the boxes first, then the day's frame, the current
    // appointment's frame and the drag frame. The drag frame has to come last, as it inverts
    // whatever is already there.
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    const QRect body = grdSchedules->GetBodyRect();
    // The x position where the time column ends. The scrolling columns can slide under that
    // column, so everything below is clipped to this edge or drops the sides that lie left of it.
    const int fixedRight = body.left() + colTimeSlot->Width();
    // 0. the appointments, right of the time column
    DrawAppointments(Canvas, QRect(QPoint(fixedRight, body.top()), body.bottomRight()));
    // 1. the current day
    const int dayCol = FirstColumnOfDay(int(DateToDayNumber(m->FCurrentDate)), 0);
    if (dayCol > 0) {
        // The day's group header grows from its first column's own header
        // over the day's other columns. Started empty it left that column
        // out, and the frame's left side fell across the day's caption.
        TKCustomColumn *first = grdSchedules->Columns()->GetItem(dayCol);
        QRect group = first->GetMemberRect(kckHeader);
        bool focused = false;
        if (first->GetGroupHeaderRect(group, focused)) {
            group.setLeft(group.left() - 1);
            group.setBottom(rect().bottom());
            quint8 sides = Sides::Left | Sides::Right;
            // A side scrolled under the time column is left out; drawn anyway, it would run down
            // across the times.
            if (group.left() < fixedRight)
                sides &= quint8(~Sides::Left);
            if (group.right() < fixedRight)
                sides &= quint8(~Sides::Right);
            if (sides) {
                QRect inner;
                DrawColorFrame(Canvas, group, kfsFlat, KalmoraSchedulePaintLocal::TimeColumnColor, 4, sides, inner);
            }
        }
    }
    // 2. the current appointment
    const int col = grdSchedules->CurrentColumn();
    const int row = grdSchedules->CurrentRow();
    TKalmoraAppointment *appt = AppointmentAt(col, row);
    if (appt && appt->ID > 0) {
        QRect r;
        int last, unbroken, first, column;
        GetAppointmentRect(col, row, r, last, unbroken, first, column);
        // Skips an appointment that lies wholly above the first visible row.
        if (last >= grdSchedules->FirstRow()) {
            const QRect visible(QPoint(fixedRight, body.top()), body.bottomRight());
            QRect frame = r.adjusted(1, 0, -2, 0).intersected(visible);
            quint8 sides = Sides::All;
            // The frame was cut to the visible area, so its cut edges now lie along the area's
            // border. Sides that really lie outside are removed, which leaves the frame open there
            // and shows that the appointment goes on.
            if (first < grdSchedules->FirstRow())
                sides &= quint8(~Sides::Top);
            if (r.bottom() > body.bottom())
                sides &= quint8(~Sides::Bottom);
            if (r.left() < visible.left())
                sides &= quint8(~Sides::Left);
            if (r.right() > visible.right())
                sides &= quint8(~Sides::Right);
            if (!frame.isEmpty() && sides) {
                QRect inner;
                DrawColorFrame(Canvas, frame, kfsFlat, clBlack, 2, sides, inner);
            }
        }
    }
    // 3. the drag frame, inverting what lies under it
    if (FDragFrameShown) {
        const QRect &R = FDragFrame;
        Canvas.save();
        Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Under XOR white inverts fully, as the plain inverting pen does.
        Canvas.setPen(QPen(FDragFrameHighlight ? palette().color(QPalette::Dark) : QColor(Qt::white), 2));
        const QPoint points[] = {{R.left() - 2, R.top() - 2}, {R.right(), R.top() - 2}, {R.right(), R.bottom()},
                                 {R.left(), R.bottom()}, {R.left(), R.top()}};
        Canvas.drawPolyline(points, int(std::size(points)));
        Canvas.restore();
    }
}

void TKalmoraScheduleModuleForm::DrawAppointments(QPainter &Canvas, const QRect &AVisible)
{
    const int firstVisible = grdSchedules->FirstRow();
    const int lastRow = grdSchedules->RowCount() - 1; // the end of the day: nothing drawn there
    // Counts one row past the visible number, to take in a row that shows partly at the bottom,
    // but stays before the closing row.
    const int lastVisible = qMin(lastRow - 1, firstVisible + grdSchedules->GetVisibleCount());
    Canvas.save();
    // A lane's rectangle may reach above the body or under the time column when the grid is
    // scrolled; the clip keeps its box out of the headers and the times.
    Canvas.setClipRect(AVisible, Qt::IntersectClip);
    const int columns = grdSchedules->Columns()->Count();
    for (int c = 1; c < columns; ++c) {
        const QRect cell = grdSchedules->GetCellRect(c, firstVisible);
        if (cell.right() < AVisible.left() || cell.left() > AVisible.right())
            continue;
        for (const TKalmoraApptLane &lane : ColumnLanes(c)) {
            // LastRow is inclusive, so a box is drawn if just its last row shows. With rows 10 to
            // 20 visible, a lane ending at row 10 is kept and one ending at row 9 is skipped.
            if (lane.LastRow < firstVisible || lane.TopRow > lastVisible || lane.FirstRow >= lastRow)
                continue;
            // Lanes carry only an ID, so the record may not be found; such a lane is passed over
            // and the others are still drawn.
            const TKalmoraAppointment *appt = LocateAppointment(lane.ID);
            if (!appt)
                continue;
            QRect r = LaneRect(c, lane);
            // Leaves one pixel free at the right, so that boxes in neighbouring lanes or columns
            // do not touch.
            r.setRight(r.right() - 1);
            // The lane's first row is passed as the row to look up, and a top row above the view
            // makes the box partial, which limits it to its colour.
            DrawAppointment(Canvas, c, false, lane.TopRow < firstVisible, r, lane.FirstRow, &lane);
            if (appt->IsBlock() && appt->DoNotCountAsAvailableTime)
                DrawBlockCornerMark(Canvas, appt->Color, r);
        }
    }
    Canvas.restore();
}

void TKalmoraScheduleModuleForm::PostDrawCell(QPainter &Canvas, int, int ARow, const QRect &CellRect)
{
    if (!UserSettings() || !UserSettings()->ScheduleShowCurrentTime() || IsSubRow(ARow))
        return;
    const TKalmoraTimeSlot *slot = SlotOf(ARow);
    if (!slot)
        return;
    const int interval = FAppointmentLabelInterval;
    // NowMinutes may be unset, and the time then counts as midnight, minute 0.
    const int now = NowMinutes ? NowMinutes() : 0;
    // The slot's end is exclusive, so at the moment when one slot ends and the next begins the
    // line belongs to the next slot alone.
    if (now < slot->Time || now >= slot->Time + interval)
        return;
    // The slot with all its sub-rows, and those of the slots that follow in
    // an unbroken run of slots with sub-rows.
    int multiplier = 1;
    for (int k = ARow; k < grdSchedules->RowCount() && !IsSubRow(k) && grdSchedules->HasChildren(k);) {
        const int children = grdSchedules->GetChildCount(k, true);
        multiplier += children;
        k += children + 1;
    }
    QRect r = CellRect;
    r.setHeight(CellRect.height() * multiplier);
    int offset = 0;
    // The line's place within the slot is proportional to the minutes passed. For a slot at 540 of
    // 15 minutes in an undivided row 30 pixels high, minute 547 gives 7 / 15 * 30 = 14 pixels.
    if (interval > 0 && r.height() > 0)
        offset = qRound(double(now - slot->Time) / interval * r.height());
    const int top = qMin(r.top() + offset, r.bottom());
    Canvas.save();
    Canvas.setPen(QPen(KalmoraSchedulePaintLocal::Q(KalmoraSchedulePaintLocal::CurrentTimeColor), 2, Qt::SolidLine, Qt::FlatCap));
    // Each cell of the row draws its own piece, up to the edge past its last pixel with a flat
    // cap, so the pieces of neighbouring cells meet in one line.
    Canvas.drawLine(QPoint(r.left(), top + 1), QPoint(r.right() + 1, top + 1));
    Canvas.restore();
}

// An empty result means no hint. A hint appears only while the pointer is over the note's picture,
// not over the rest of the appointment.
QString TKalmoraScheduleModuleForm::CellHint(int ACol, int ARow)
{
    if (!IsScheduleCell(ACol, ARow))
        return QString();
    // The lane under the pointer, not the cell's own appointment.
    const int row = AppointmentRowAt(ACol, ARow, grdSchedules->BodyMouse().x());
    TKalmoraAppointment *appt = row >= 0 ? AppointmentAt(ACol, row) : nullptr;
    if (!appt || appt->Notes.isEmpty())
        return QString();
    QRect r;
    int last, unbroken, first, column;
    GetAppointmentRect(ACol, row, r, last, unbroken, first, column);
    const QRect text = AppointmentTextRect(r);
    const QSize image = KalmoraSchedulePaintLocal::ImageSize();
    // Repeats the placing of DrawAppointmentIcons: a block's note stands at the right end of the
    // line, and for an appointment the status comes there first, so the note is one picture
    // further left.
    QRect icon(QPoint(text.right() + 1 - image.width(), text.top() - 2), image);
    if (!appt->IsBlock())
        icon.translate(-image.width(), 0);
    if (!icon.contains(grdSchedules->BodyMouse()))
        return QString();
    QString hint;
    // The heading with the date and the writer needs a valid note date. Without one the note's
    // text stands alone, even if a user name is present.
    if (appt->NoteDate.isValid()) {
        hint = FieldFormat::DisplayDate(appt->NoteDate.date());
        if (!appt->NoteUserName.isEmpty())
            hint += QStringLiteral(" by ") + appt->NoteUserName;
        hint += QStringLiteral("\r\n\r\n");
    }
    return hint + appt->Notes;
}

void TKalmoraScheduleModuleForm::DrawDragFrame(const QRect &R, bool Highlight)
{
    // The grid paints only in its paint event: the frame is kept and drawn
    // after the cells. As with an inverting pen, drawing the frame shown
    // again takes it away.
    if (FDragFrameShown && R == FDragFrame && Highlight == FDragFrameHighlight)
        FDragFrameShown = false;
    else {
        // Another rectangle or highlight replaces the frame that is shown, so at most one exists.
        // To take a frame away, a caller has to pass exactly the rectangle and highlight it was
        // drawn with.
        FDragFrame = R;
        FDragFrameHighlight = Highlight;
        FDragFrameShown = true;
    }
    grdSchedules->update();
}

void TKalmoraScheduleModuleForm::DrawResourceListItem(QPainter &Canvas, int Index, bool Selected, QRect &ARect,
                                                      int &AImageIndex, bool &Handled)
{
    TStrings *items = cbxResources->Items();
    if (Index < 0 || Index >= items->Count())
        return;
    bool ok = false;
    // The items are pairs of a name and a number. An item whose value is not a number is left to
    // the list's usual painting.
    const int value = items->ValueFromIndex(Index).toInt(&ok);
    if (!ok)
        return;
    if (value >= 0) {
        // A single resource keeps the usual painting and only gets a picture by its type, held
        // within 0 to 3: type 2 gives 37, type 7 gives 38, and a resource with no known type gives
        // 35.
        AImageIndex = 35 + qBound(0, FResourceTypes.value(value, 0), 3);
        return;
    }
    // All resources of a type: a section header.
    Handled = true;
    Canvas.save();
    const QColor back = Selected ? KalmoraSchedulePaintLocal::Q(cbxResources->ItemHighlightColor()) : QColor(Qt::white);
    const QColor pen = Selected ? QColor(Qt::white) : QColor(Qt::black);
    Canvas.fillRect(ARect, back);
    Canvas.setPen(pen);
    const int middle = ARect.top() + ARect.height() / 2;
    // The rule is drawn across the whole width first and the name's background is filled over it
    // afterwards; in the other order the line would run through the name.
    Canvas.drawLine(ARect.left(), middle, ARect.right(), middle);
    QFont bold = Canvas.font();
    bold.setBold(true);
    Canvas.setFont(bold);
    const QString caption = QLatin1Char(' ') + items->Names(Index) + QLatin1Char(' ');
    const QFontMetrics fm(bold);
    // The name starts 8 pixels in, so its width is held to the row's width less 8 and does not
    // pass the right edge.
    const QRect text(ARect.left() + 8, ARect.top(), qMin(fm.horizontalAdvance(caption), ARect.width() - 8),
                     ARect.height());
    Canvas.fillRect(text, back); // the line stops at the name
    Canvas.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    if (Selected) {
        Canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}

void TKalmoraScheduleModuleForm::DrawIncidentListItem(QPainter &Canvas, int Index, bool Selected, QRect &ARect,
                                                      bool &Handled)
{
    DrawMarkedListItem(*cbxIncidents->Items(), Canvas, ARect, Selected, Index);
    Handled = true;
}

void TKalmoraScheduleModuleForm::InvalidateGridRect(const QRect *R)
{
    // Without a rectangle the whole grid is repainted, at the next paint event and not during this
    // call.
    if (R)
        grdSchedules->update(*R);
    else
        grdSchedules->update();
}

// ---------------------------------------------------------------------------
// Menus

void TKalmoraScheduleModuleForm::PreparePopupMenu()
{
    BeginUpdate();
    const int col = grdSchedules->CurrentColumn();
    const int row = grdSchedules->CurrentRow();
    TKalmoraResourceSchedule *rs = ScheduleOf(col);
    if (!rs)
        return;
    // With a single location chosen, notes can be added and edited. Without one, a missing note
    // cannot be added and an existing one can merely be viewed, which the captions below reflect.
    const bool oneLocation = LocationValue() > 0;
    TCustomAction *note = Action(QStringLiteral("actAddEditSchedulingNote"));
    if (rs->SchedulingNoteID <= 0 || rs->SchedulingNote.isEmpty()) {
        note->SetCaption(QStringLiteral("Add Daily Scheduling Note"));
        note->SetVisible(oneLocation);
    } else {
        note->SetCaption(oneLocation ? QStringLiteral("Edit Daily Scheduling Note")
                                     : QStringLiteral("View Daily Scheduling Note"));
        note->SetVisible(true);
    }
    // Hidden before the cell is examined, so an empty cell and a block leave them hidden; only the
    // branch for a real appointment can show them again.
    Action(QStringLiteral("actSendToTeletherapy"))->SetVisible(false);
    Action(QStringLiteral("actLaunchTeletherapy"))->SetVisible(false);
    TKalmoraAppointment *appt = AppointmentAt(col, row);
    if (appt) {
        Action(QStringLiteral("actConfirmAppointment"))
            ->SetCaption(appt->Confirmed ? QStringLiteral("Unconfirm Appointment")
                                         : QStringLiteral("Confirm Appointment by Phone"));
        // One word serves all the captions below, so a menu does not mix the names for a block and
        // an appointment.
        const QString kind = appt->IsBlock() ? QStringLiteral("Blocking") : QStringLiteral("Appointment");
        Action(QStringLiteral("actDeleteAppointmentBlocking"))->SetCaption(QStringLiteral("Delete ") + kind);
        Action(QStringLiteral("actEditAppointment"))->SetCaption(QStringLiteral("Edit ") + kind);
        Action(QStringLiteral("actCutAppointmentBlocking"))->SetCaption(QStringLiteral("Cut ") + kind);
        Action(QStringLiteral("actCopyAppointmentBlocking"))->SetCaption(QStringLiteral("Copy ") + kind);
        Action(QStringLiteral("actAddEditAppointmentNote"))
            ->SetCaption(appt->Notes.isEmpty() ? QStringLiteral("Add ") + kind + QStringLiteral(" Note")
                         : oneLocation          ? QStringLiteral("Edit ") + kind + QStringLiteral(" Note")
                                                : QStringLiteral("View ") + kind + QStringLiteral(" Note"));
        Action(QStringLiteral("actRecurAppointment"))->SetCaption(QStringLiteral("Recur ") + kind);
        if (appt->IsBlock()) {
            Action(QStringLiteral("actEmailNotification"))->SetVisible(false);
            Action(QStringLiteral("actGroupAttendance"))->SetVisible(false);
        } else {
            Action(QStringLiteral("actEmailNotification"))->SetVisible(true);
            Action(QStringLiteral("actGroupAttendance"))->SetVisible(appt->ContactType == QLatin1String("GP"));
            // Sending needs a token, no link of the resource and no address on the appointment
            // yet; launching needs one of the latter two. The conditions exclude each other, so at
            // most one of the two commands shows.
            Action(QStringLiteral("actSendToTeletherapy"))
                ->SetVisible(rs->VirtualLink.isEmpty() && !rs->InsigApiToken.isEmpty() && appt->TeleHealthURL.isEmpty());
            Action(QStringLiteral("actLaunchTeletherapy"))
                ->SetVisible(!rs->VirtualLink.isEmpty() || !appt->TeleHealthURL.isEmpty());
        }
        Action(QStringLiteral("actEmailNotification"))->SetCaption(QStringLiteral("Email Notification for this appointment"));
    }
    // Pasting needs a row and not an appointment, so this caption is set for empty cells too. It
    // names what the clipboard holds, or says that it holds nothing.
    if (grdSchedules->RowExists(row)) {
        TCustomAction *paste = Action(QStringLiteral("actPasteAppointmentBlocking"));
        if (!FApptClipBoard)
            paste->SetCaption(QStringLiteral("(Nothing can be pasted)"));
        else if (FApptClipBoard->Appointment.IsBlock())
            paste->SetCaption(QStringLiteral("Paste Blocking Here"));
        else
            paste->SetCaption(QStringLiteral("Paste Appointment Here"));
    }
    // Each condition guards the next: appt is read for its ID only when it exists, and the right
    // is asked for only when there is one location and an appointment with an ID above zero.
    // Blocks and appointments need different rights.
    bool scheme = oneLocation && appt && appt->ID > 0;
    if (scheme)
        scheme = Granted(appt->IsBlock() ? KalmoraActionRights::BookBlockings : KalmoraActionRights::BookAppointments, 0x8000, LocationValue());
    menuApplyColorScheme->setEnabled(scheme);
}

void TKalmoraScheduleModuleForm::PrepareColorSchemeMenu()
{
    // The menu is rebuilt on each call, so the old entries have to go first or the colours would
    // pile up.
    menuApplyColorScheme->clear();
    QAction *reset = menuApplyColorScheme->addAction(QStringLiteral("Change to default color"));
    // The value -1 marks the entry for the default colour; the other entries carry the ID of their
    // colour.
    reset->setData(-1);
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("APPOINTMENT_COLOR"),
                                           QStringList(), QVariantList()));
    // When the query gives nothing, the entry for the default colour remains and the separator is
    // left out.
    if (!ds || ds->IsEmpty())
        return;
    menuApplyColorScheme->addSeparator();
    const int size = menuApplyColorScheme->fontMetrics().height();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QAction *a = menuApplyColorScheme->addAction(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString());
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        const TColor color = ds->FieldByName(QStringLiteral("COLOR"))->AsInteger();
        a->setData(id);
        if (id > 0) {
            // The item's colour as a square swatch.
            QImage swatch(size, size, QImage::Format_ARGB32);
            swatch.fill(Qt::transparent);
            QPainter p(&swatch);
            p.setPen(KalmoraSchedulePaintLocal::Q(0x808080));
            p.setBrush(KalmoraSchedulePaintLocal::Q(color));
            // Leaves a margin of 3 pixels on all sides, counting the outline: at a size of 20 the
            // square runs from pixel 3 to pixel 16.
            p.drawRect(QRect(3, 3, size - 7, size - 7));
            // The painter is ended before the image is turned into a pixmap, so that all drawing
            // is finished when the copy is made.
            p.end();
            a->setIcon(QIcon(QPixmap::fromImage(swatch)));
        }
    }
}

// A day's title in the room its columns give it: the grid leaves out a title
// that does not fit, so a narrow day (and today's, drawn bold) gets a shorter
// form of it: the weekday cut to three letters, then the year left out, then
// the weekday too.
QString TKalmoraScheduleModuleForm::FittedDayTitle(const QString &ATitle, int ADayGroup, const QFontMetrics &AMetrics) const
{
    // The title spans all visible columns of its day, so its room is the sum of their widths.
    // Hidden columns add nothing, even though they belong to the group.
    int room = 0;
    for (int i = 0; i < grdSchedules->Columns()->Count(); ++i)
        if (TKCustomColumn *c = grdSchedules->Columns()->GetItem(i); c->Visible() && c->GroupID() == ADayGroup)
            room += c->Width();
    // The two extra pixels match the text width that the header drawing above reckons with.
    const auto fits = [&](const QString &AText) { return AMetrics.horizontalAdvance(AText) + 2 <= room; };
    const int open = ATitle.indexOf(QLatin1Char('['));
    // Only titles of the form day[date] can be shortened. One without the brackets is returned as
    // it is, even when it does not fit.
    if (fits(ATitle) || open < 0 || !ATitle.endsWith(QLatin1Char(']')))
        return ATitle;
    const QString day = ATitle.left(open).left(3);
    const QString date = ATitle.mid(open + 1, ATitle.size() - open - 2);
    // The last comma parts the year from the rest. Wednesday[June 4, year] is tried as Wed[June 4,
    // year], then as Wed[June 4], and at last as June 4. A date without a comma is kept whole.
    const int comma = date.lastIndexOf(QLatin1Char(','));
    const QString monthDay = comma > 0 ? date.left(comma) : date;
    for (const QString &shorter : {day + QLatin1Char('[') + date + QLatin1Char(']'), day + QLatin1Char('[') + monthDay + QLatin1Char(']'),
                                   monthDay})
        if (fits(shorter))
            return shorter;
    // The shortest form is returned even if it is still too wide.
    return monthDay;
}
