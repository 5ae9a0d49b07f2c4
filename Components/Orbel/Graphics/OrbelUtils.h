// Small class-less routines shared by the controls and many screens: rect and
// point arithmetic, popup placement, edit masks, phone formatting, wildcard
// matching, markup stripping, workstation addresses, themed parts and the
// display scale of picture sizes.
//
// Rects follow the controls' convention: the right and bottom edges lie one
// pixel outside the rect (QRect::x() + width(), QRect::y() + height()).
#pragma once

#include "Graphics/OrbelTypes.h"
// Edit masks and the display scale live in the runtime; kept visible here for
// the controls that reach them through this header.
#include "DisplayScale.h"
#include "EditMask.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QEvent;
class QPainter;
class QWidget;

// Right and bottom edges outside the rect, and a rect from its four edges.
inline int RectRight(const QRect &R) { return R.x() + R.width(); }
inline int RectBottom(const QRect &R) { return R.y() + R.height(); }
inline QRect RectFromEdges(int Left, int Top, int Right, int Bottom)
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

// ---- Rects and points -------------------------------------------------------

void DeflateBorderRect(quint8 BorderWidth, bool Framed, quint8 Sides, QRect &Rect);
void AlignPictureRect(const QRect &Rect, int Width, int Height, TAligns Align, QRect &Result);
// Screen point for a popup below Control, moved left or above the control
// where it would leave the work area of the screen that holds the control,
// and never past that area's left or top edge.
QPoint DropDownPosition(const QWidget *Control, int Width, int Height);
// The work area (available geometry) of the screen that holds AOwner's
// window; the primary screen's without an owner.
QRect OwnerWorkArea(const QWidget *AOwner);
// ARect moved, without resizing, into AArea: right and bottom edges first,
// so a rect larger than the area keeps its left and top edges on it.
QRect KeptInArea(const QRect &ARect, const QRect &AArea);
// Top-left of a window of ASize centred on AHost (a window), or on the work
// area of its screen when AHost is not shown, kept on that work area.
QPoint CenteredOnOwner(const QSize &ASize, const QWidget *AHost);
// Makes APopup, a window of its own, belong to AOwner's window (nullptr:
// to none), keeping its window flags: the window system then stacks it
// with that window and lets its clicks through while that window is modal.
// APopup dies with that window unless detached first.
void AttachPopupWindow(QWidget *APopup, QWidget *AOwner);
// Rects that share only an edge overlap.
bool RectsOverlap(const QRect &R1, const QRect &R2);
QPoint AlignBoxInRect(int Width, int Height, int Margin, const QRect &Rect, TAlignment Alignment,
                      TKVerticalAlignment VerticalAlignment);
QRect OffsetRectEdges(const QRect &Rect, int DLeft, int DTop, int DRight, int DBottom);
bool PointMovedBeyond(const QPoint &Start, const QPoint &P, int Tolerance);
bool PointsEqual(const QPoint &A, const QPoint &B);
void ClampInt(int &Value, int Min, int Max);

// ---- Text ---------------------------------------------------------------------

QString KeepAlphanumerics(const QString &Text);
// United States phone style: "555-1234", "(212) 555-1234", "1-212-555-1234",
// with " Ext. " before extra digits; letters become keypad digits.
QString FormatPhone(const QString &Text);
// "*" any run, "?" one character; case-sensitive, covers the whole text.
bool MatchesWildcard(const QString &Pattern, const QString &Text);
quint8 MarkupTagKind(const QString &Name);
QString StripMarkupTags(const QString &Text);

// ---- Workstation addresses ----------------------------------------------------

// The first IPv4 address of the host (the local host when HostName is empty)
// in dotted form, or empty.
QString GetLocalIPAddress(const QString &HostName = QString());
// The hardware address of the first network adapter that has one (loopback
// excluded) as six upper-case hexadecimal groups joined by "-", or empty.
QString GetMACAddress();

// ---- Display scale and themed parts ------------------------------------------

// A change of the logical DPI a widget is shown at (moved to a screen of
// another scale): true once per change, seen in the widget's screen-change
// event, with the previous value in OldDpi; Dpi keeps the last value seen
// (0 takes the widget's current one without reporting).
bool DpiChangeEvent(const QWidget *Widget, const QEvent *Event, int &Dpi, int &OldDpi);
void LoadThemeLibrary();
bool ThemesActive();
// Draws a themed part through the application's style. Known classes:
// "button" (1 push button, 2 radio button, 3 check box), "treeview" (2 the
// expand glyph, state 2 expanded), "header" (1 item), "combobox" (1 the drop
// button), "toolbar" (1 a toolbar button); others draw nothing.
void DrawThemedBackground(QWidget *Wnd, QPainter &DC, const QRect &Rect, const QString &ClassName, int PartId,
                          int StateId);
