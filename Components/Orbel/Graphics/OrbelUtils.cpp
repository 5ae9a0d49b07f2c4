/*
 * Free routines the controls call for geometry, pop-up placement, text clean-up, host addresses
 * and themed drawing. Rect arithmetic goes through RectRight, RectBottom and RectFromEdges rather
 * than Qt's own right() and bottom(), which lie one pixel further in. Placement rests on
 * OwnerWorkArea: DropDownPosition and CenteredOnOwner ask it for the usable screen area and shift
 * their result into it. StripMarkupTags relies on MarkupTagKind, and FormatPhone on
 * KeepAlphanumerics. The theme flag is the one piece of state kept here; DpiChangeEvent remembers
 * its last value in the caller's variable.
 */
#include "Graphics/OrbelUtils.h"
#include "Graphics/OrbelFocus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

bool IsAsciiLetter(QChar C)
{
    // Plain ASCII ranges instead of QChar::isLetter, so accented and non-Latin letters are dropped
    // by KeepAlphanumerics. FormatPhone depends on this when it narrows characters to char.
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

// Loaded once when the library starts, as the visual-styles library was.
bool ThemeLibraryLoaded = true;

} // namespace

// ---- Rects and points -------------------------------------------------------

void DeflateBorderRect(quint8 BorderWidth, bool Framed, quint8 Sides, QRect &Rect)
{
    // With a border of 2, a frame and all four sides, the rect 0,0 to 100,50 becomes 3,3 to 97,47:
    // the border comes off every side, the frame's extra pixel only off the sides named in the
    // mask.
    int L = Rect.x() + BorderWidth, T = Rect.y() + BorderWidth;
    int R = RectRight(Rect) - BorderWidth, B = RectBottom(Rect) - BorderWidth;
    if (Framed) {
        // The parameter hides the namespace of the same name, but in front of "::" the language
        // looks up only namespaces and types, so both can be used in one expression.
        if (Sides & Sides::Left)
            ++L;
        if (Sides & Sides::Top)
            ++T;
        if (Sides & Sides::Right)
            --R;
        if (Sides & Sides::Bottom)
            --B;
    }
    Rect = RectFromEdges(L, T, R, B);
}

void AlignPictureRect(const QRect &Rect, int Width, int Height, TAligns Align, QRect &Result)
{
    // The edges are copied out before Result is written, so a caller may pass the same rect as
    // input and output.
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    Result = Rect;
    switch (Align) {
    case aFrameLeft:
        Result = RectFromEdges(L, T, L + Width, B);
        return;
    case aFrameTop:
        Result = RectFromEdges(L, T, R, T + Height);
        return;
    case aFrameRight:
        Result = RectFromEdges(R - Width, T, R, B);
        return;
    case aFrameBottom:
        Result = RectFromEdges(L, B - Height, R, B);
        return;
    case aScale: {
        // Guards the divisions below; a picture without a size leaves Result at the whole rect.
        if (Width <= 0 || Height <= 0)
            return;
        const int RW = R - L, RH = B - T;
        const double Ry = double(RH) / Height, Rx = double(RW) / Width;
        // The smaller of the two ratios limits the picture, and the spare room is split in the
        // other direction. A 200 x 100 picture in a 100 x 100 rect has Rx 0.5 and Ry 1, so H is 50
        // and Top is 25: it fills the width between rows 25 and 75.
        if (Ry >= Rx) {
            const int H = int(std::nearbyint(Height * Rx));
            const int Top = T + (RH - H) / 2;
            Result = RectFromEdges(L, Top, R, Top + H);
        } else {
            const int W = int(std::nearbyint(Width * Ry));
            const int Left = L + (RW - W) / 2;
            Result = RectFromEdges(Left, T, Left + W, B);
        }
        return;
    }
    case aCenter: case aLeft: case aUp: case aRight: case aDown:
    case aLeftUp: case aLeftDown: case aRightUp: case aRightDown: {
        // The top-left corner is the starting point, so the two tests below move only the axis
        // that needs it; aLeftUp passes both unchanged. The picture keeps its size and may stick
        // out of a smaller rect.
        int X = L, Y = T;
        if (Align == aCenter || Align == aUp || Align == aDown)
            X = (L + R - Width) / 2;
        else if (Align == aRight || Align == aRightUp || Align == aRightDown)
            X = R - Width;
        if (Align == aCenter || Align == aLeft || Align == aRight)
            Y = (T + B - Height) / 2;
        else if (Align == aDown || Align == aLeftDown || Align == aRightDown)
            Y = B - Height;
        Result = QRect(X, Y, Width, Height);
        return;
    }
    default: // aFrame, aTile, aStretch
        return;
    }
}

QPoint DropDownPosition(const QWidget *Control, int Width, int Height)
{
    if (!Control)
        return QPoint();
    const QPoint P = Control->mapToGlobal(QPoint(0, Control->height()));
    const QRect Work = OwnerWorkArea(Control);
    QPoint Result = P;
    if (P.x() + Width > RectRight(Work))
        Result.setX(RectRight(Work) - Width);
    // P.y() is the control's lower edge, so going above takes off the control's height as well as
    // the popup's. With the lower edge at 1000, a control of 20, a popup of 200 and a work area
    // ending at 1040, the popup moves to 780.
    if (P.y() + Height > RectBottom(Work))
        Result.setY(P.y() - Control->height() - Height);
    // A popup wider or taller than the room on either side still starts
    // on the screen: its first rows and columns are the ones read.
    Result.setX(std::max(Result.x(), Work.x()));
    Result.setY(std::max(Result.y(), Work.y()));
    return Result;
}

QRect OwnerWorkArea(const QWidget *AOwner)
{
    QScreen *Screen = AOwner ? AOwner->screen() : nullptr;
    if (AOwner && AOwner->isVisible()) {
        // The screen under the owner's middle: a window dragged across keeps
        // its first screen until the window system tells Qt otherwise.
        const QPoint Middle = AOwner->mapToGlobal(AOwner->rect().center());
        // screenAt gives null when the middle lies on no screen, for instance with a window
        // dragged mostly off the desktop; the widget's own screen then stays chosen.
        if (QScreen *Under = QGuiApplication::screenAt(Middle))
            Screen = Under;
    }
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    // The fixed rect serves when Qt reports no screen at all, so callers get a usable area in
    // every case.
    return Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect KeptInArea(const QRect &ARect, const QRect &AArea)
{
    QRect R = ARect;
    if (RectRight(R) > RectRight(AArea))
        R.moveLeft(RectRight(AArea) - R.width());
    if (RectBottom(R) > RectBottom(AArea))
        R.moveTop(RectBottom(AArea) - R.height());
    // Runs after the right and bottom tests so that it has the last word. In an area from 0 to
    // 100, a rect 120 wide is first moved to -20 and then back to 0.
    if (R.left() < AArea.left())
        R.moveLeft(AArea.left());
    if (R.top() < AArea.top())
        R.moveTop(AArea.top());
    return R;
}

QPoint CenteredOnOwner(const QSize &ASize, const QWidget *AHost)
{
    const QRect Work = OwnerWorkArea(AHost);
    // frameGeometry takes in the title bar and borders, so the new window is centred on the host
    // as seen, not on its client area.
    const QRect Around = AHost && AHost->isVisible() ? AHost->frameGeometry() : Work;
    const QRect R(Around.center() - QPoint(ASize.width() / 2, ASize.height() / 2), ASize);
    return KeptInArea(R, Work).topLeft();
}

bool FocusFirstChild(QWidget *ARoot, Qt::FocusReason AReason)
{
    if (!ARoot)
        return false;
    // The focus chain is a ring through the widgets of the whole window, so the walk ends when it
    // comes back to ARoot. The guard bounds it should the ring not lead back there.
    QWidget *w = ARoot->nextInFocusChain();
    for (int guard = 0; w && w != ARoot && guard < 100000; ++guard, w = w->nextInFocusChain()) {
        // The ancestor test skips widgets of the same window that lie outside ARoot. isVisibleTo
        // asks whether the widget would show once ARoot does, so this also works before ARoot
        // itself is on screen.
        if (ARoot->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(ARoot)) {
            w->setFocus(AReason);
            return true;
        }
    }
    return false;
}

void AttachPopupWindow(QWidget *APopup, QWidget *AOwner)
{
    if (!APopup)
        return;
    QWidget *Window = AOwner ? AOwner->window() : nullptr;
    // A window cannot be its own parent, and setting the same parent again would only hide and
    // reshow the popup.
    if (Window == APopup || APopup->parentWidget() == Window)
        return;
    const bool Shown = APopup->isVisible();
    const QRect Place = APopup->geometry();
    // setParent hides the widget, and its form without flags would turn the popup into a plain
    // child. Flags are therefore passed along, and the geometry and visibility saved above are put
    // back afterwards.
    APopup->setParent(Window, APopup->windowFlags());
    APopup->setGeometry(Place);
    if (Shown)
        APopup->show();
}

bool RectsOverlap(const QRect &R1, const QRect &R2)
{
    // The strict comparison makes touching rects count: one ending at 10 and one starting at 10
    // give 10 < 10, which is false, so they are not apart.
    return !(RectRight(R1) < R2.x() || RectRight(R2) < R1.x() || RectBottom(R1) < R2.y()
             || RectBottom(R2) < R1.y());
}

QPoint AlignBoxInRect(int Width, int Height, int Margin, const QRect &Rect, TAlignment Alignment,
                      TKVerticalAlignment VerticalAlignment)
{
    // The margin applies to the edge alignments only; a centred box ignores it. Width 20 in a rect
    // from 0 to 100 gives X = 50 - 10 = 40.
    const int CX = (Rect.x() + RectRight(Rect)) / 2, CY = (Rect.y() + RectBottom(Rect)) / 2;
    int X, Y;
    switch (Alignment) {
    case taLeftJustify: X = Rect.x() + Margin; break;
    case taRightJustify: X = RectRight(Rect) - Margin - Width; break;
    default: X = CX - Width / 2; break;
    }
    switch (VerticalAlignment) {
    case kvaTop: Y = Rect.y() + Margin; break;
    case kvaMiddle: Y = CY - Height / 2; break;
    default: Y = RectBottom(Rect) - Margin - Height; break;
    }
    return QPoint(X, Y);
}

QRect OffsetRectEdges(const QRect &Rect, int DLeft, int DTop, int DRight, int DBottom)
{
    // The deltas are added to the edges, not to the size, so shrinking by 2 all round takes 2, 2,
    // -2, -2.
    return RectFromEdges(Rect.x() + DLeft, Rect.y() + DTop, RectRight(Rect) + DRight, RectBottom(Rect) + DBottom);
}

bool PointMovedBeyond(const QPoint &Start, const QPoint &P, int Tolerance)
{
    // The limit is a square around Start and its border still counts as near: with a tolerance of
    // 4 from x = 10, 14 is within and 15 is beyond.
    return Start.x() < P.x() - Tolerance || Start.x() > P.x() + Tolerance || Start.y() < P.y() - Tolerance
        || Start.y() > P.y() + Tolerance;
}

bool PointsEqual(const QPoint &A, const QPoint &B) { return A.x() == B.x() && A.y() == B.y(); }

void ClampInt(int &Value, int Min, int Max)
{
    // The upper limit is applied last and wins when the limits cross: value 5 with Min 10 and Max
    // 3 becomes 10 and then 3.
    if (Value < Min)
        Value = Min;
    if (Value > Max)
        Value = Max;
}

// ---- Text ---------------------------------------------------------------------

QString KeepAlphanumerics(const QString &Text)
{
    QString Result;
    Result.reserve(Text.size());
    for (QChar C : Text)
        if (IsAsciiDigit(C) || IsAsciiLetter(C))
            Result += C;
    return Result;
}

QString FormatPhone(const QString &Text)
{
    if (Text.isEmpty())
        return Text;
    static const QString ExtTag = QStringLiteral("EXT");
    static const QString ExtCaption = QStringLiteral("Ext. ");

    QString S = Text, Tail;
    // Only the part before the first space is reformatted; the rest is put back behind it as
    // typed. "2125551234 home" becomes "(212) 555-1234 home".
    const int Space = S.indexOf(QLatin1Char(' '));
    if (Space >= 0) {
        Tail = S.mid(Space + 1).trimmed();
        S = S.left(Space).trimmed();
    }
    // The tag has to go before the keypad step, which would turn its letters into the digits 398.
    // "2125551234ext55" becomes "212555123455" and ends as "(212) 555-1234 Ext. 55".
    const int Ext = S.toUpper().indexOf(ExtTag);
    if (Ext >= 0)
        S.remove(Ext, ExtTag.size());
    S = KeepAlphanumerics(S).trimmed();

    // Keypad letters; Q and Z have no key of their own and stay.
    for (QChar &C : S) {
        // KeepAlphanumerics has left ASCII characters only, so the narrowing to char loses
        // nothing. Digits match no branch and stay; "555HELP" becomes "5554357".
        const char U = char(C.toUpper().unicode());
        if (U >= 'A' && U <= 'C') C = QLatin1Char('2');
        else if (U >= 'D' && U <= 'F') C = QLatin1Char('3');
        else if (U >= 'G' && U <= 'I') C = QLatin1Char('4');
        else if (U >= 'J' && U <= 'L') C = QLatin1Char('5');
        else if (U >= 'M' && U <= 'O') C = QLatin1Char('6');
        else if (U == 'P' || U == 'R' || U == 'S') C = QLatin1Char('7');
        else if (U >= 'T' && U <= 'V') C = QLatin1Char('8');
        else if (U >= 'W' && U <= 'Y') C = QLatin1Char('9');
    }

    const int N = S.size();
    QString Result;
    // Tested before the lengths, because a leading 1 shifts each group by one place. "12125551234"
    // has 11 characters and would otherwise reach the N > 10 branch, with its last digit taken for
    // an extension.
    if (N > 4 && S.at(0) == QLatin1Char('1')) {
        Result = QStringLiteral("1-") + S.mid(1, 3) + QLatin1Char('-') + S.mid(4, 3) + QLatin1Char('-') + S.mid(7, 4);
        if (N > 11)
            Result += QLatin1Char(' ') + ExtCaption + S.mid(11);
    } else if (N == 7) {
        Result = S.left(3) + QLatin1Char('-') + S.mid(3, 4);
    } else if (N == 10) {
        Result = QLatin1Char('(') + S.left(3) + QStringLiteral(") ") + S.mid(3, 3) + QLatin1Char('-') + S.mid(6, 4);
    } else if (N > 10) {
        Result = QLatin1Char('(') + S.left(3) + QStringLiteral(") ") + S.mid(3, 3) + QLatin1Char('-') + S.mid(6, 4)
            + QLatin1Char(' ') + ExtCaption + S.mid(10);
    } else {
        // Lengths that fit no pattern, such as "911", are returned without punctuation.
        Result = S;
    }
    if (!Tail.isEmpty())
        Result += QLatin1Char(' ') + Tail;
    return Result;
}

bool MatchesWildcard(const QString &Pattern, const QString &Text)
{
    int P = 0, T = 0, Star = -1, Resume = 0;
    while (T < Text.size()) {
        if (P < Pattern.size() && Pattern.at(P) == QLatin1Char('*')) {
            // Remembers the star and the text position where it was met, and first lets it stand
            // for nothing. A star found later replaces both values, since going back to an earlier
            // one could not gain anything.
            Star = P++;
            Resume = T;
        } else if (P < Pattern.size() && (Pattern.at(P) == QLatin1Char('?') || Pattern.at(P) == Text.at(T))) {
            ++P;
            ++T;
        } else if (Star >= 0) {
            // On a mismatch the last star swallows one more character and matching restarts behind
            // it. For "a*c" and "abcc" it takes "b", matches the first "c", runs out of pattern
            // with text left, takes that "c" too and ends on the last one.
            P = Star + 1;
            T = ++Resume;
        } else {
            return false;
        }
    }
    // The text is used up, so stars left in the pattern stand for empty runs; anything else left
    // means no match.
    while (P < Pattern.size() && Pattern.at(P) == QLatin1Char('*'))
        ++P;
    return P == Pattern.size();
}

quint8 MarkupTagKind(const QString &Name)
{
    // Case and one leading slash are ignored, so an opening tag and its closing tag give the same
    // number. Zero means the name is unknown, which StripMarkupTags takes as a reason to keep the
    // text.
    QString N = Name.toLower();
    if (N.startsWith(QLatin1Char('/')))
        N.remove(0, 1);
    if (N == QLatin1String("a")) return 1;
    if (N == QLatin1String("b")) return 2;
    if (N == QLatin1String("br")) return 3;
    if (N == QLatin1String("font")) return 4;
    if (N == QLatin1String("i")) return 5;
    if (N == QLatin1String("u")) return 6;
    if (N == QLatin1String("s") || N == QLatin1String("strikeout")) return 7;
    return 0;
}

QString StripMarkupTags(const QString &Text)
{
    enum { Outside, InName, InAttributes } State = Outside;
    bool TagOpen = false;
    QString Result, Name;
    for (QChar C : Text) {
        if (State == Outside) {
            // TagOpen can still be true here, after a "<" that turned out to be plain text. From
            // then on later "<" signs are copied too: "a < b <i>x</i>" comes back unchanged, while
            // "1<b>2</b>" gives "12".
            if (C == QLatin1Char('<') && !TagOpen) {
                TagOpen = true;
                State = InName;
                Name.clear();
            } else {
                Result += C;
            }
            continue;
        }
        if (C == QLatin1Char('>')) {
            if (MarkupTagKind(Name) == 0)
                Result += QLatin1Char('<') + Name + QLatin1Char('>');
            State = Outside;
            TagOpen = false;
        } else if (C == QLatin1Char(' ')) {
            if (MarkupTagKind(Name) == 0) {
                // Not a tag after all; the tag stays open, so the rest of the
                // text is copied as it stands.
                Result += QLatin1Char('<') + Name + QLatin1Char(' ');
                State = Outside;
            } else {
                State = InAttributes;
            }
        } else if (State == InName && C != QLatin1Char('=')) {
            Name += C;
        } else {
            // An equals sign ends the name, and what follows up to ">" is dropped, so "<font=red>"
            // is looked up as "font".
            State = InAttributes;
        }
    }
    return Result;
}

// ---- Workstation addresses ----------------------------------------------------

QString GetLocalIPAddress(const QString &HostName)
{
    const QString Host = HostName.isEmpty() ? QHostInfo::localHostName() : HostName;
    if (Host.isEmpty())
        return QString();
    // fromName waits for the name lookup, so the calling thread stands still until the answer or
    // an error arrives.
    const QHostInfo Info = QHostInfo::fromName(Host);
    if (Info.error() != QHostInfo::NoError)
        return QString();
    for (const QHostAddress &A : Info.addresses())
        if (A.protocol() == QAbstractSocket::IPv4Protocol)
            return A.toString();
    return QString();
}

QString GetMACAddress()
{
    for (const QNetworkInterface &I : QNetworkInterface::allInterfaces()) {
        if (I.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString Hw = I.hardwareAddress();
        const QStringList Groups = Hw.split(QLatin1Char(':'));
        // Splitting an empty address still gives one group, so this skips adapters without an
        // address as well as those with longer ones.
        if (Groups.size() != 6)
            continue;
        bool NonZero = false;
        for (const QString &G : Groups)
            NonZero |= G.toInt(nullptr, 16) != 0;
        if (NonZero)
            return Groups.join(QLatin1Char('-')).toUpper();
    }
    return QString();
}

// ---- Display scale and themed parts ------------------------------------------

bool DpiChangeEvent(const QWidget *Widget, const QEvent *Event, int &Dpi, int &OldDpi)
{
    if (!Widget || !Event || Event->type() != QEvent::ScreenChangeInternal)
        return false;
    const int Now = Widget->logicalDpiX();
    // Covers the first call, where Dpi is 0, and a move between screens of equal scale. OldDpi is
    // left untouched in both cases.
    if (Dpi == 0 || Now == Dpi) {
        Dpi = Now;
        return false;
    }
    OldDpi = Dpi;
    Dpi = Now;
    return true;
}

void LoadThemeLibrary() { ThemeLibraryLoaded = true; }

bool ThemesActive()
{
    // The cast below fails in a program that runs a plain core or GUI application object, since
    // widget styles belong to QApplication.
    if (!ThemeLibraryLoaded)
        return false;
    // The application's style stands in for the visual-styles library.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::style();
}

void DrawThemedBackground(QWidget *Wnd, QPainter &DC, const QRect &Rect, const QString &ClassName, int PartId,
                          int StateId)
{
    if (!ThemesActive())
        return;
    QStyle *Style = Wnd ? Wnd->style() : QApplication::style();
    const QString Class = ClassName.toLower();
    QStyleOption Base;
    if (Wnd)
        Base.initFrom(Wnd);
    // Set after initFrom, which fills in the widget's own rect.
    Base.rect = Rect;
    // States count 1 normal, 2 hot, 3 pressed, 4 disabled within each group of four.
    const int Phase = StateId > 0 ? (StateId - 1) % 4 : 0;
    // State 6 gives phase 5 % 4 = 1 (hot) and group 5 / 4 = 1, which the radio button and check
    // box branch reads as checked; group 2 is the mixed state.
    const int Group = StateId > 0 ? (StateId - 1) / 4 : 0;
    // The flags come from StateId alone and replace those initFrom read from the widget, so a
    // caller has to pass a disabled state to get a disabled part.
    QStyle::State S = QStyle::State_Enabled;
    if (Phase == 1)
        S |= QStyle::State_MouseOver;
    else if (Phase == 2)
        S |= QStyle::State_Sunken;
    else if (Phase == 3)
        S &= ~QStyle::State_Enabled;
    DC.save();
    // The expand glyph counts its states differently, so it leaves S aside and tests StateId
    // directly.
    if (Class == QLatin1String("treeview") && PartId == 2) {
        QStyleOption O = Base;
        O.state = QStyle::State_Children | QStyle::State_Item | QStyle::State_Enabled;
        if (StateId == 2)
            O.state |= QStyle::State_Open;
        Style->drawPrimitive(QStyle::PE_IndicatorBranch, &O, &DC, Wnd);
    } else if (Class == QLatin1String("button") && (PartId == 2 || PartId == 3)) {
        QStyleOptionButton O;
        static_cast<QStyleOption &>(O) = Base;
        O.state = S | (Group == 1 ? QStyle::State_On : Group == 2 ? QStyle::State_NoChange : QStyle::State_Off);
        Style->drawPrimitive(PartId == 2 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &O, &DC,
                             Wnd);
    } else if (Class == QLatin1String("button") && PartId == 1) {
        QStyleOptionButton O;
        static_cast<QStyleOption &>(O) = Base;
        O.state = S | (Phase == 2 ? QStyle::State_Sunken : QStyle::State_Raised);
        Style->drawControl(QStyle::CE_PushButtonBevel, &O, &DC, Wnd);
    } else if (Class == QLatin1String("toolbar") && PartId == 1) {
        QStyleOptionToolButton O;
        static_cast<QStyleOption &>(O) = Base;
        O.state = S | QStyle::State_AutoRaise | (Phase == 1 ? QStyle::State_Raised : QStyle::State_None);
        Style->drawPrimitive(QStyle::PE_PanelButtonTool, &O, &DC, Wnd);
    } else if (Class == QLatin1String("header") && PartId == 1) {
        QStyleOptionHeader O;
        static_cast<QStyleOption &>(O) = Base;
        O.state = S | QStyle::State_Raised;
        Style->drawControl(QStyle::CE_HeaderSection, &O, &DC, Wnd);
    } else if (Class == QLatin1String("combobox") && PartId == 1) {
        QStyleOption O = Base;
        O.state = S;
        Style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &O, &DC, Wnd);
    }
    DC.restore();
}
