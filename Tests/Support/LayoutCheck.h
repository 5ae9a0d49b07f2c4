// The layout check: a built, shown form is walked for what a user would see
// as broken: visible siblings drawn over each other, captions cut, children
// outside their parent's visible area, and inputs without a caption. Every
// page of a page control, tab widget or stack is shown in turn and checked.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

enum class TLayoutFindingKind { Overlap, Cut, Outside, Uncaptioned };

struct TLayoutFinding
{
    TLayoutFindingKind Kind;
    QString Form;
    // One widget, or two for an overlap; each named by its path in the form.
    QStringList Widgets;
    // The widgets' rectangles in the form's coordinates, in the same order.
    QStringList Rects;
    QString Detail;

    QString Text() const;
};

const char *LayoutFindingKindName(TLayoutFindingKind AKind);

// A deliberate exception: a finding of this kind on this form one of whose
// widget paths contains WidgetPart ("*" matches every widget). Form "*" matches
// every form; a form's row covers it at every scale.
struct TLayoutException
{
    const char *Form;
    TLayoutFindingKind Kind;
    const char *WidgetPart;
    const char *Reason;
};

// Pages of which one shows at a time, and how a user would bring each up.
struct TLayoutPages
{
    QList<QWidget *> Pages;
    int Current = -1;
    std::function<void(int)> Show;
};

// A caption a widget draws itself (a grid column's header, a tab): the room
// it gets in the widget's coordinates and the width it needs whole.
struct TDrawnCaption
{
    QString Text;
    QRect Room;
    int Need = 0;
};

struct TLayoutCheckOptions
{
    // Answers the inputs a caption widget that is no QLabel stands for (a
    // control label of the components, a grid whose column headers name the
    // search boxes over them); none for any other widget.
    std::function<QList<QWidget *>(QWidget *)> CaptionTargets;
    // The caption a widget that is no Qt label or button draws and the size
    // it needs whole (sets AText); an invalid size for any other widget.
    std::function<QSize(const QWidget *, QString &AText)> TextNeed;
    // The pages of a page control that is no Qt tab widget or stack; none
    // for any other widget.
    std::function<TLayoutPages(QWidget *)> Pages;
    // The captions a widget draws itself; none for any other widget.
    std::function<QList<TDrawnCaption>(const QWidget *)> DrawnCaptions;
};

// The screens the program is used on, side by side on one desktop: a small
// laptop's (the primary) and a common desktop monitor's.
constexpr QRect LaptopScreen(0, 0, 1366, 768);
constexpr QRect DesktopScreen(1366, 0, 1920, 1080);

// Gives the offscreen platform these screens (the first is the primary).
// Call before the application object exists, from a static initializer of
// the test program; false when another platform was asked for, which then
// keeps its own screens.
bool UseOffscreenScreens(const QList<QRect> &AScreens);

// The screen whose geometry is AGeometry, nullptr when there is none.
class QScreen;
QScreen *ScreenWithGeometry(const QRect &AGeometry);

// Every finding on AForm (shown, laid out) under the name AFormName.
QList<TLayoutFinding> CheckLayout(QWidget *AForm, const QString &AFormName, const TLayoutCheckOptions &AOptions = {});

// The exception that covers AFinding, nullptr when none does.
const TLayoutException *FindLayoutException(const TLayoutFinding &AFinding, const QList<TLayoutException> &ATable);
