/*
 * Walks the widget tree of a form and collects layout faults: cut texts, overlapping siblings,
 * children outside their parent and inputs without a caption. CheckLayout first gathers the
 * captioned widgets, then Walk checks one widget, goes down through WalkChildren and lets
 * WalkHiddenPages repeat the work with each other page shown. The checks share one TWalk and
 * report through Add, which drops repeats. Pages are switched on the live form and events are
 * processed meanwhile, so the form's own code runs during a check. The remaining functions match
 * findings against a table of exceptions and set up and find the screens of the offscreen
 * platform.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>

namespace LayoutCheckUnit {

// What one run of CheckLayout carries from widget to widget. CheckLayout fills it by position, so
// a change in the order of the fields must be made there too.
struct TWalk
{
    QWidget *Form = nullptr;
    QString FormName;
    TLayoutCheckOptions Options;
    // The pointers are only compared, not followed, so an entry whose widget has gone does no harm
    // by itself.
    QSet<const QWidget *> Captioned;
    QList<TLayoutFinding> Findings;
    // A widget outside the pages is checked again with every page: each
    // finding is kept once.
    QSet<QString> Seen;
};

QString Name(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Names from just below the form down to the widget: a QLabel without an object name in a panel
// "pnlTop" gives "pnlTop/QLabel". The form itself would give an empty path, so its own name is
// used.
QString PathOf(const QWidget *AForm, const QWidget *w)
{
    QStringList parts;
    for (; w && w != AForm; w = w->parentWidget())
        parts.prepend(Name(w));
    return parts.isEmpty() ? Name(AForm) : parts.join(u'/');
}

// In the form's coordinates, so rectangles of widgets with different parents can be compared in a
// report. The form must be w itself or one of its ancestors, as mapTo requires.
QRect FormRect(const QWidget *AForm, const QWidget *w)
{
    return w == AForm ? w->rect() : QRect(w->mapTo(AForm, QPoint(0, 0)), w->size());
}

QString RectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void Add(TWalk &AWalk, TLayoutFindingKind AKind, const QList<const QWidget *> &AWidgets, const QString &ADetail)
{
    TLayoutFinding f{AKind, AWalk.FormName, {}, {}, ADetail};
    for (const QWidget *w : AWidgets) {
        f.Widgets << PathOf(AWalk.Form, w);
        f.Rects << RectText(FormRect(AWalk.Form, w));
    }
    // The text is the key for repeats. It holds paths, rectangles and detail, so the same widget
    // is reported again if another page gives it a different size or place.
    const QString text = f.Text();
    if (AWalk.Seen.contains(text))
        return;
    AWalk.Seen.insert(text);
    AWalk.Findings << f;
}

// An edit of the components: a frame around its own line edit, which it
// hands the focus to.
bool IsCompositeEdit(const QWidget *w)
{
    const QWidget *proxy = w->focusProxy();
    return proxy && proxy != w && w->isAncestorOf(proxy) &&
           (qobject_cast<const QLineEdit *>(proxy) || qobject_cast<const QPlainTextEdit *>(proxy) ||
            qobject_cast<const QTextEdit *>(proxy));
}

// Widgets whose children are their own parts (a combo's edit, a view's
// scroll bars): checked as one widget.
bool IsCompound(const QWidget *w)
{
    // Walk checks such a widget's own text and caption but does not go down into it. A type
    // missing here has its inner parts checked as if they were separate controls.
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QCalendarWidget *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QScrollBar *>(w) || IsCompositeEdit(w);
}

bool IsInput(const QWidget *w)
{
    if (IsCompositeEdit(w))
        return true;
    // The line edit inside a composite edit is not an input of its own; the frame around it
    // answers for both.
    if (w->parentWidget() && IsCompositeEdit(w->parentWidget()))
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w);
}

// Removes the mnemonic marks as they are not drawn: "&Save" becomes "Save", and "A && B" becomes
// "A & B" because only the second of the two marks is followed by something else.
QString PlainCaption(QString AText)
{
    AText.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return AText;
}

void CheckLabel(TWalk &AWalk, const QLabel *l)
{
    if (l->text().isEmpty() || (!l->pixmap().isNull()))
        return;
    const QRect cr = l->contentsRect();
    // A wrapped label can trade width for height, so only the height at its present width counts.
    // One pixel of difference is allowed.
    if (l->wordWrap()) {
        if (l->heightForWidth(l->width()) > l->height() + 1)
            Add(AWalk, TLayoutFindingKind::Cut, {l}, QStringLiteral("\"%1\" needs %2 high").arg(l->text()).arg(l->heightForWidth(l->width())));
        return;
    }
    // The size hint's width includes the label's margins and is therefore held against the full
    // width, while the height of a text line is held against the contents rectangle.
    const QSize need = l->sizeHint();
    if (need.width() > l->width() || l->fontMetrics().height() > cr.height() + 1)
        Add(AWalk, TLayoutFindingKind::Cut, {l},
            QStringLiteral("\"%1\" needs %2x%3").arg(l->text()).arg(need.width()).arg(l->fontMetrics().height()));
}

void CheckButton(TWalk &AWalk, const QAbstractButton *b)
{
    const QString text = PlainCaption(b->text());
    if (text.isEmpty())
        return;
    // Such a button draws no text, so its caption cannot be cut.
    if (auto *tool = qobject_cast<const QToolButton *>(b); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    // For check boxes and radio buttons the size hint already counts the indicator. Other buttons
    // need their text, the icon with a gap of 4 and 8 pixels of padding: a text of 60 with an icon
    // of 16 needs 60 + 20 + 8 = 88. Their size hint is not used, since a button narrower than that
    // can still show its whole text.
    int need = 0;
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b))
        need = b->sizeHint().width();
    else
        need = b->fontMetrics().horizontalAdvance(text) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
    if (need > b->width() || b->fontMetrics().height() > b->height())
        Add(AWalk, TLayoutFindingKind::Cut, {b},
            QStringLiteral("\"%1\" needs %2x%3").arg(text).arg(need).arg(b->fontMetrics().height()));
}

void CheckTabs(TWalk &AWalk, const QTabBar *t)
{
    for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabVisible(i))
            continue;
        const QRect r = t->tabRect(i);
        // A tab is cut when its text is wider than the tab, and also when part of the tab lies
        // beyond the bar, as happens when the tabs do not all fit.
        if (r.width() < t->fontMetrics().horizontalAdvance(PlainCaption(t->tabText(i))) || !t->rect().contains(r))
            Add(AWalk, TLayoutFindingKind::Cut, {t},
                QStringLiteral("tab \"%1\" gets %2").arg(t->tabText(i), RectText(r)));
    }
}

void CheckGroupTitle(TWalk &AWalk, const QGroupBox *g)
{
    const QString text = PlainCaption(g->title());
    // Leaves 16 pixels for the frame beside the caption: a text 100 wide needs a box at least 116
    // wide.
    if (!text.isEmpty() && g->fontMetrics().horizontalAdvance(text) + 16 > g->width())
        Add(AWalk, TLayoutFindingKind::Cut, {g}, QStringLiteral("caption \"%1\"").arg(text));
}

// A toolbar too narrow for its actions shows those that fit and hides the
// rest behind its extension arrow, where nobody looks for them.
void CheckToolBar(TWalk &AWalk, const QToolBar *t)
{
    // Found by the object name Qt itself gives the extension button. Without a child of that name
    // the toolbar passes.
    const auto *more = t->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    if (more && more->isVisibleTo(t))
        Add(AWalk, TLayoutFindingKind::Cut, {t},
            QStringLiteral("hides actions behind its extension arrow, needs %1 wide").arg(t->sizeHint().width()));
}

// The section captions of a Qt view's header, elided when a section is too
// narrow for its text.
void CheckHeader(TWalk &AWalk, const QWidget *AView, const QHeaderView *h)
{
    // Vertical headers are left out, and a header without a model has no captions to ask for.
    if (!h || !h->isVisibleTo(AWalk.Form) || h->orientation() != Qt::Horizontal || !h->model())
        return;
    // The style's margin counts once on each side of the text.
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i))
            continue;
        const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
        const int need = h->fontMetrics().horizontalAdvance(text) + margin;
        if (!text.isEmpty() && h->sectionSize(i) < need)
            Add(AWalk, TLayoutFindingKind::Cut, {AView},
                QStringLiteral("header \"%1\" gets %2, needs %3").arg(text).arg(h->sectionSize(i)).arg(need));
    }
}

// For widgets that paint their own text, which Qt's classes tell nothing about. Both callbacks in
// the options are optional; an unset one means nothing to check.
void CheckCustomText(TWalk &AWalk, const QWidget *w)
{
    if (AWalk.Options.DrawnCaptions)
        for (const TDrawnCaption &c : AWalk.Options.DrawnCaptions(w))
            if (c.Room.width() < c.Need)
                Add(AWalk, TLayoutFindingKind::Cut, {w},
                    QStringLiteral("\"%1\" gets %2, needs %3 wide")
                        .arg(QString(c.Text).replace(u'\n', u' '), RectText(c.Room))
                        .arg(c.Need));
    // The callback fills the text it is given. An invalid size or an empty text means that it has
    // nothing to say about this widget.
    QString text;
    const QSize need = AWalk.Options.TextNeed ? AWalk.Options.TextNeed(w, text) : QSize();
    if (need.isValid() && !text.isEmpty() && (need.width() > w->width() || need.height() > w->height()))
        Add(AWalk, TLayoutFindingKind::Cut, {w},
            QStringLiteral("\"%1\" needs %2x%3").arg(text).arg(need.width()).arg(need.height()));
}

// The callbacks are asked for every widget, whatever its class; after them at most one check by
// class runs.
void CheckOwnText(TWalk &AWalk, const QWidget *w)
{
    CheckCustomText(AWalk, w);
    if (auto *l = qobject_cast<const QLabel *>(w))
        CheckLabel(AWalk, l);
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        CheckButton(AWalk, b);
    else if (auto *t = qobject_cast<const QTabBar *>(w))
        CheckTabs(AWalk, t);
    else if (auto *g = qobject_cast<const QGroupBox *>(w))
        CheckGroupTitle(AWalk, g);
    else if (auto *bar = qobject_cast<const QToolBar *>(w))
        CheckToolBar(AWalk, bar);
    else if (auto *tree = qobject_cast<const QTreeView *>(w); tree && !tree->isHeaderHidden())
        CheckHeader(AWalk, w, tree->header());
    else if (auto *table = qobject_cast<const QTableView *>(w))
        CheckHeader(AWalk, w, table->horizontalHeader());
}

bool HasCaption(const TWalk &AWalk, const QWidget *w)
{
    // A search box names itself by the text it shows while empty.
    const QWidget *edit = w->focusProxy() ? w->focusProxy() : w;
    if (auto *line = qobject_cast<const QLineEdit *>(edit); line && !line->placeholderText().isEmpty())
        return true;
    // Climbs from the input to the form, since a caption may belong to a panel around it: an edit
    // in a panel that is the field of a form layout row counts as captioned by that row's label.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (AWalk.Captioned.contains(p))
            return true;
        // labelForField takes a pointer to non-const, hence the cast; the widget is not changed.
        if (auto *form = p->parentWidget() ? qobject_cast<QFormLayout *>(p->parentWidget()->layout()) : nullptr;
            form && form->labelForField(const_cast<QWidget *>(p)))
            return true;
        if (auto *g = qobject_cast<const QGroupBox *>(p); g && p != w && !g->title().isEmpty())
            return true;
        // A cell editor is captioned by its column header.
        if (p != w && qobject_cast<const QAbstractItemView *>(p))
            return true;
        // Leaves only after the tests above, so the form itself can still supply the caption but
        // nothing above it can.
        if (p == AWalk.Form)
            break;
    }
    return false;
}

// Visible relative to the form, so the result does not depend on whether the form itself is on the
// screen. Child windows such as dialogs have places of their own and are left out, and so are the
// pages not showing now, which WalkHiddenPages brings up.
QList<QWidget *> VisibleChildren(const TWalk &AWalk, const QWidget *w)
{
    QList<QWidget *> out;
    for (QObject *o : w->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && !c->isWindow() && c->isVisibleTo(AWalk.Form))
            out << c;
    return out;
}

// Geometries are relative to the parent, so the list must hold children of one parent. Each pair
// is compared once.
void CheckSiblings(TWalk &AWalk, const QList<QWidget *> &AKids)
{
    for (int i = 0; i < AKids.size(); ++i)
        for (int j = i + 1; j < AKids.size(); ++j) {
            const QRect r = AKids[i]->geometry().intersected(AKids[j]->geometry());
            // Edges that share a single pixel row or column pass: an intersection of 40x1 is
            // ignored, one of 2x2 is reported.
            if (r.width() > 1 && r.height() > 1)
                Add(AWalk, TLayoutFindingKind::Overlap, {AKids[i], AKids[j]},
                    QStringLiteral("overlap %1").arg(RectText(r)));
        }
}

// An input a layout squeezed below the height its text needs.
void CheckSqueezed(TWalk &AWalk, const QWidget *w)
{
    // The smaller of the two needs counts: with a font 15 high and a minimum hint of 21 the need
    // is 17, so an input 16 high is reported and one 18 high passes.
    const QWidget *edit = w->focusProxy() ? w->focusProxy() : w;
    const int need = qMin(edit->minimumSizeHint().height(), edit->fontMetrics().height() + 2);
    // A widget without a minimum size hint gives -1, which makes the need negative and skips the
    // check.
    if (need > 0 && w->height() < need)
        Add(AWalk, TLayoutFindingKind::Cut, {w}, QStringLiteral("squeezed to %1 high, needs %2").arg(w->height()).arg(need));
}

// The pages of w of which one shows at a time: a tab widget's, a stack's
// outside a tab widget, or a page control's the options know.
TLayoutPages PagesOf(const TWalk &AWalk, QWidget *w)
{
    // The returned Show function holds the bare pointer of the control, so it may be called only
    // while the control lives.
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        TLayoutPages p{{}, tabs->currentIndex(), [tabs](int i) { tabs->setCurrentIndex(i); }};
        for (int i = 0; i < tabs->count(); ++i)
            p.Pages << tabs->widget(i);
        return p;
    }
    // The stack inside a tab widget is passed over because its pages are those of the tab widget;
    // switching it directly would leave the tab bar on another tab.
    if (auto *stack = qobject_cast<QStackedWidget *>(w); stack && !qobject_cast<QTabWidget *>(w->parentWidget())) {
        TLayoutPages p{{}, stack->currentIndex(), [stack](int i) { stack->setCurrentIndex(i); }};
        for (int i = 0; i < stack->count(); ++i)
            p.Pages << stack->widget(i);
        return p;
    }
    return AWalk.Options.Pages ? AWalk.Options.Pages(w) : TLayoutPages();
}

void Settle()
{
    // Twice: what a page does once it is first painted (fitting its grids'
    // columns) runs on the next pass of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Delivers layout requests still waiting after both passes, so that the checks measure widgets
    // already arranged.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Declared ahead because Walk and WalkChildren call each other.
void Walk(TWalk &AWalk, QWidget *w, bool AInScroll);

void WalkChildren(TWalk &AWalk, QWidget *w, bool AInScroll)
{
    const QList<QWidget *> kids = VisibleChildren(AWalk, w);
    CheckSiblings(AWalk, kids);
    for (QWidget *c : kids) {
        // Content of a scroll area may reach past what is visible, so this test is off for
        // everything below one. Elsewhere a child 20 high placed at 90 in a parent 100 high is
        // reported, since it ends at 110.
        if (!AInScroll && !w->rect().contains(c->geometry()))
            Add(AWalk, TLayoutFindingKind::Outside, {c, w}, QStringLiteral("outside its parent"));
        Walk(AWalk, c, AInScroll);
    }
}

// Shows every page but the current one in turn, as a user would, checks the
// control with it, and brings the current page back.
void WalkHiddenPages(TWalk &AWalk, QWidget *w, bool AInScroll)
{
    const TLayoutPages pages = PagesOf(AWalk, w);
    // With a single page there is nothing hidden, and without Show the others cannot be reached.
    if (pages.Pages.size() < 2 || !pages.Show)
        return;
    // Showing a page runs the form's own code, which may delete the control; it is tested again
    // after every switch before being used.
    const QPointer<QWidget> alive(w);
    for (int i = 0; i < pages.Pages.size() && alive; ++i) {
        // The current page was already checked by WalkChildren, which Walk calls first.
        if (i == pages.Current || !pages.Pages[i])
            continue;
        pages.Show(i);
        Settle();
        if (!alive)
            break;
        // The control is checked again too, as its own text or size may change with the page. Page
        // controls inside the page are reached through WalkChildren and go through all their own
        // pages in turn.
        CheckOwnText(AWalk, w);
        WalkChildren(AWalk, w, AInScroll);
    }
    // A negative index means that no page was current before, so there is none to bring back.
    if (alive && pages.Current >= 0) {
        pages.Show(pages.Current);
        Settle();
    }
}

// AInScroll tells that w lies in the content of a scroll area, and stays true for everything below
// it.
void Walk(TWalk &AWalk, QWidget *w, bool AInScroll)
{
    CheckOwnText(AWalk, w);
    if (IsInput(w))
        CheckSqueezed(AWalk, w);
    if (IsInput(w) && !HasCaption(AWalk, w))
        Add(AWalk, TLayoutFindingKind::Uncaptioned, {w}, QString());
    if (IsCompound(w))
        return;
    // Only the content widget is walked; the viewport and the scroll bars are the area's own
    // parts.
    if (auto *area = qobject_cast<QScrollArea *>(w)) {
        if (area->widget() && area->widget()->isVisibleTo(AWalk.Form))
            Walk(AWalk, area->widget(), true);
        return;
    }
    if (qobject_cast<QAbstractScrollArea *>(w))
        return;
    // The form is checked as it stands before any page is switched, so the first findings describe
    // the state the caller set up.
    WalkChildren(AWalk, w, AInScroll);
    WalkHiddenPages(AWalk, w, AInScroll);
}

} // namespace LayoutCheckUnit

const char *LayoutFindingKindName(TLayoutFindingKind AKind)
{
    switch (AKind) {
    case TLayoutFindingKind::Overlap:
        return "overlap";
    case TLayoutFindingKind::Cut:
        return "cut";
    case TLayoutFindingKind::Outside:
        return "outside";
    case TLayoutFindingKind::Uncaptioned:
        return "uncaptioned";
    }
    return "?";
}

// A finding on one line, for example "Orders: overlap: edA (0,0 50x20) / edB (40,0 50x20) -
// overlap (40,0 10x20)". Add relies on this text to recognise repeats, so whatever tells two
// findings apart must appear in it.
QString TLayoutFinding::Text() const
{
    QStringList parts;
    for (int i = 0; i < Widgets.size(); ++i)
        parts << Widgets[i] + u' ' + Rects.value(i);
    // All four values go into one arg call, so a "%1" within a caption is not taken for a place to
    // fill.
    return QStringLiteral("%1: %2: %3%4")
        .arg(Form, QString::fromLatin1(LayoutFindingKindName(Kind)), parts.join(QStringLiteral(" / ")),
             Detail.isEmpty() ? QString() : QStringLiteral(" - ") + Detail);
}

QList<TLayoutFinding> CheckLayout(QWidget *AForm, const QString &AFormName, const TLayoutCheckOptions &AOptions)
{
    using namespace LayoutCheckUnit;
    TWalk walk{AForm, AFormName, AOptions, {}, {}, {}};
    // Captions are gathered from the whole tree before the walk, hidden pages included, because a
    // label may come later in the tree than the input it names.
    for (QWidget *w : AForm->findChildren<QWidget *>()) {
        if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            walk.Captioned.insert(l->buddy());
        if (AOptions.CaptionTargets)
            for (QWidget *target : AOptions.CaptionTargets(w))
                walk.Captioned.insert(target);
    }
    Walk(walk, AForm, false);
    return walk.Findings;
}

// The first matching entry wins. The result points into ATable, so the table must outlive its use;
// null means that no entry covers the finding.
const TLayoutException *FindLayoutException(const TLayoutFinding &AFinding, const QList<TLayoutException> &ATable)
{
    for (const TLayoutException &e : ATable) {
        if (e.Kind != AFinding.Kind)
            continue;
        // A form checked at another scale is named "<form> @<scale>".
        if (qstrcmp(e.Form, "*") != 0 && AFinding.Form.section(u' ', 0, 0) != QLatin1String(e.Form))
            continue;
        // The part may occur anywhere in a widget's path, and for an overlap a match with either
        // widget is enough: "edDate" covers "pnlTop/edDate" and also "pnlTop/edDateTo".
        const QString part = QString::fromLatin1(e.WidgetPart);
        bool any = part == QLatin1String("*");
        for (const QString &w : AFinding.Widgets)
            any = any || w.contains(part);
        if (any)
            return &e;
    }
    return nullptr;
}

// Must be called before the application object is created, since the platform is chosen and its
// file read at that moment. False means that nothing was set up: another platform was asked for,
// or the file could not be written. A second call also gives false, because the variable then
// holds more than "offscreen".
bool UseOffscreenScreens(const QList<QRect> &AScreens)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return false;
    // The platform reads its screens from a file named when it starts.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("kalmora-test-screens-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList screens;
    for (int i = 0; i < AScreens.size(); ++i) {
        const QRect &r = AScreens[i];
        screens << QStringLiteral(R"({"name": "screen%1", "x": %2, "y": %3, "width": %4, "height": %5,)"
                                  R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(i)
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    file.write(QStringLiteral(R"({"screens": [%1]})").arg(screens.join(QStringLiteral(", "))).toUtf8());
    // Closed here so that the whole text is on disk before the platform reads it.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    // Registered after the path was constructed, so it runs before the path is destroyed.
    std::atexit([] { QFile::remove(path); });
    return true;
}

// Needs the application object, and matches position and size exactly; null when no screen has
// that geometry.
QScreen *ScreenWithGeometry(const QRect &AGeometry)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry() == AGeometry)
            return s;
    return nullptr;
}
