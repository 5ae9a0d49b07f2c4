// Every registered screen and every dialog form, built offscreen for the
// signed-in demo administrator at its opening size and again with text a
// quarter larger, walked by the layout check with each of its pages shown in
// turn. A finding fails unless the exception table below names it.
#include "ClientEndToEnd.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelScrollControl.h"
#include "LayoutCheck.h"
#include "LayoutDialogs.h"
#include "Grid/OrbelControls.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Forms are laid out on a 1366x768 screen, the smallest the program is used
// on (the offscreen platform's own screen is 800x800); a desktop monitor
// stands right of it for the screens that must fit either.
const bool LaptopScreens = UseOffscreenScreens({LaptopScreen, DesktopScreen});

// The room a screen gets in the main window's work space on that screen,
// beside the side bar and under the menu, tool bar and caption strip.
constexpr QSize WorkSpace(1150, 590);

constexpr auto Overlap = TLayoutFindingKind::Overlap;
constexpr auto Uncaptioned = TLayoutFindingKind::Uncaptioned;

// The one table of deliberate exceptions. Rows marked "to fix" are known
// faults not yet mended; every other row says why the finding is right.
const QList<TLayoutException> &LayoutExceptions()
{
    static const QList<TLayoutException> table = {
#include "LayoutExceptions.inc"
    };
    return table;
}

// What a page control's tab needs to show its picture and caption whole, as
// the control itself reckons it.
struct TTabNeed : TKPageControl
{
    static int Of(const TKPageControl *AControl, const TKCustomPage *APage)
    {
        return (AControl->*(&TTabNeed::CaptionTabWidth))(APage);
    }
};

TLayoutPages PageControlPages(QWidget *w)
{
    TLayoutPages p;
    if (auto *pages = qobject_cast<TKCustomPageControl *>(w)) {
        p.Current = pages->ActivePageIndex();
        p.Show = [pages](int i) { pages->SetActivePageIndex(i); };
        for (int i = 0; i < pages->PageCount(); ++i)
            p.Pages << pages->Pages(i);
    } else if (auto *wizard = qobject_cast<TKCustomWizardPageControl *>(w)) {
        p.Current = wizard->ActivePageIndex();
        p.Show = [wizard](int i) { wizard->SetActivePageIndex(i); };
        for (int i = 0; i < wizard->PageCount(); ++i)
            p.Pages << wizard->Page(i);
    }
    return p;
}

// The column captions of a grid's header and the tab captions of a page
// control: each whole within the room it is drawn in.
QList<TDrawnCaption> DrawnCaptions(const QWidget *w)
{
    QList<TDrawnCaption> out;
    if (auto *grid = qobject_cast<const TKCustomGridControl *>(w); grid && grid->Options().Contains(kgoHeader)) {
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TKCustomColumn *c = grid->Columns()->GetItem(i);
            const TKColumnHeader *h = c ? c->Header() : nullptr;
            if (!h || !c->Visible() || h->Caption().isEmpty() || h->DisplayMode() == kdmImageOnly ||
                h->Orientation() != khoHorizontal)
                continue;
            const QFontMetrics fm(h->Font());
            int text = 0;
            for (const QString &line : h->Caption().split(u'\n'))
                text = qMax(text, fm.horizontalAdvance(line.trimmed()));
            if (h->DisplayMode() == kdmTextAndImage && h->HasImages())
                text += h->Images().first().width() + 2;
            // Without a horizontal scroll range a column past the grid's right
            // edge cannot be brought into view.
            QRect room = c->GetMemberRect(kckHeader);
            if (grid->HorzScrollBar() && grid->HorzScrollBar()->Max() <= 0)
                room = room.intersected(QRect(0, room.y(), grid->ClientWidth(), room.height()));
            out << TDrawnCaption{h->Caption(), room, h->Margin() + text + 2};
        }
    }
    if (auto *pages = qobject_cast<const TKPageControl *>(w)) {
        QRect bar = pages->GetTabBarRect();
        for (QWidget *nav : {static_cast<QWidget *>(pages->LeftNavButton()), static_cast<QWidget *>(pages->RightNavButton())})
            if (nav && nav->isVisible())
                bar.setRight(qMin(bar.right(), nav->geometry().left() - 1));
        for (int i = 0; i < pages->PageCount(); ++i) {
            const TKCustomPage *page = pages->Pages(i);
            if (page->TabVisible() && !page->Caption().isEmpty())
                out << TDrawnCaption{QStringLiteral("tab ") + page->Caption(), pages->GetTabRect(page).intersected(bar),
                                     TTabNeed::Of(pages, page)};
        }
    }
    return out;
}

TLayoutCheckOptions CheckOptions()
{
    TLayoutCheckOptions o;
    o.CaptionTargets = [](QWidget *w) -> QList<QWidget *> {
        if (auto *label = qobject_cast<TKCustomControlLabel *>(w); label && label->FocusControl())
            return {label->FocusControl()};
        // A search box that is the in-place control of a column sits in the
        // grid's input row under the column's header, which names it.
        QList<QWidget *> inplace;
        if (auto *grid = qobject_cast<TKCustomGridControl *>(w))
            for (int i = 0; i < grid->Columns()->Count(); ++i)
                if (TKCustomColumn *c = grid->Columns()->GetItem(i);
                    c && c->Visible() && c->InplaceControl() && !c->Header()->Caption().isEmpty())
                    inplace << c->InplaceControl();
        return inplace;
    };
    o.TextNeed = [](const QWidget *w, QString &AText) -> QSize {
        const QFontMetrics fm = w->fontMetrics();
        if (auto *label = qobject_cast<const TKCustomLabel *>(w)) {
            AText = label->Caption();
            return fm.boundingRect(QRect(0, 0, 4000, 4000), 0, AText).size();
        }
        // A control's caption, drawn in its own font beside the control.
        if (auto *label = qobject_cast<const TKCustomControlLabel *>(w)) {
            AText = label->DisplayText();
            const QFontMetrics own(label->Font());
            return {own.horizontalAdvance(AText) + 2, own.height()};
        }
        if (auto *check = qobject_cast<const TKCheckControl *>(w)) {
            AText = check->Caption();
            return {check->CheckBoxSize() + 4 + fm.horizontalAdvance(AText), fm.height()};
        }
        return {};
    };
    o.Pages = PageControlPages;
    o.DrawnCaptions = DrawnCaptions;
    return o;
}

// Text a quarter larger, as on a display scaled to 125 %, while it lives.
class TFontScale
{
public:
    explicit TFontScale(double AFactor)
        : FSaved(QApplication::font())
    {
        QFont f = FSaved;
        if (f.pixelSize() > 0)
            f.setPixelSize(qRound(f.pixelSize() * AFactor));
        else
            f.setPointSizeF(f.pointSizeF() * AFactor);
        QApplication::setFont(f);
    }
    ~TFontScale() { QApplication::setFont(FSaved); }

private:
    QFont FSaved;
};

class LayoutCheckEndToEnd : public TClientEndToEnd
{
protected:
    int Forms = 0;
    QStringList Failures;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Shows AForm at the size it opens with (a screen of the work space at
    // least the work space's), checks it, and frees it.
    void Check(QWidget *AForm, const QString &AName)
    {
        QPointer<QWidget> form(AForm);
        QSize size = TKalmoraDialogForm::FittedSize(form);
        if (qobject_cast<TKCustomModuleForm *>(AForm) && !qobject_cast<TKalmoraCustomDialogModuleForm *>(AForm))
            size = size.expandedTo(WorkSpace);
        form->resize(size);
        form->show();
        // Twice: grids fit their columns to their content after their first paint.
        QApplication::processEvents();
        QApplication::processEvents();
        if (!form)
            return;
        ++Forms;
        SaveShot(form, AName.toLatin1().replace(' ', "").constData());
        for (const TLayoutFinding &f : CheckLayout(form, AName, CheckOptions())) {
            const TLayoutException *e = FindLayoutException(f, LayoutExceptions());
            std::cout << (e ? "  excepted: " : "  FINDING: ") << f.Text().toStdString() << '\n';
            if (!e)
                Failures << f.Text();
        }
        delete form.data();
    }

    void CheckAll(const QString &AScale)
    {
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (TKCustomModuleFormClass fc = c->FormClass())
                Check(fc->Create(nullptr, nullptr), fc->ClassName() + AScale);
        for (const TLayoutDialogEntry &d : LayoutDialogs())
            Check(d.Create(), QString::fromLatin1(d.Name) + AScale);
    }
};

TEST_F(LayoutCheckEndToEnd, EveryScreenAndDialogLaysOutCleanly)
{
    const int modules = int(RegisteredModuleClasses().size());
    ASSERT_GT(modules, 0);
    CheckAll(QString());
    {
        TFontScale scale(1.25);
        CheckAll(QStringLiteral(" @1.25"));
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::cout << "layout check: " << Forms << " forms checked (" << modules << " registered screens, "
              << LayoutDialogs().size() << " dialogs, each at two scales) on a " << screen.width() << 'x'
              << screen.height() << " screen" << (LaptopScreens ? "" : " of the platform's own") << '\n';
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
}

// Every dialog, and every dialog screen, opened as it opens on the laptop
// screen at both text sizes, lies within the screen, its frame reckoned with:
// one whose content cannot shrink so far scrolls, and each of its buttons lies
// in the window or in the scrolled content.
TEST_F(LayoutCheckEndToEnd, EveryDialogOpensWithinTheLaptopScreen)
{
    QStringList outside, scrolled;
    const auto open = [&](QWidget *AForm, const QString &AName) {
        QPointer<QWidget> form(AForm);
        if (auto *dialog = qobject_cast<TKalmoraDialogForm *>(AForm))
            dialog->FitToContent();
        form->show();
        QApplication::processEvents();
        if (!form)
            return;
        const QSize room = TKalmoraDialogForm::ScreenRoom(form);
        if (form->width() > room.width() || form->height() > room.height())
            outside << QStringLiteral("%1: %2x%3 on %4x%5")
                           .arg(AName)
                           .arg(form->width())
                           .arg(form->height())
                           .arg(room.width())
                           .arg(room.height());
        const auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("scbDialogContent"));
        if (scroll)
            scrolled << AName;
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(form) || b->window() != form || (scroll && scroll->widget()->isAncestorOf(b)))
                continue;
            const QRect at(b->mapTo(form.data(), QPoint(0, 0)), b->size());
            if (!form->rect().contains(at))
                outside << AName + QStringLiteral(" button ") + b->text();
        }
        delete form.data();
    };
    for (const double scale : {1.0, 1.25}) {
        TFontScale larger(scale);
        const QString suffix = scale > 1 ? QStringLiteral(" @1.25") : QString();
        for (const TLayoutDialogEntry &d : LayoutDialogs())
            open(d.Create(), QString::fromLatin1(d.Name) + suffix);
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (TKCustomModuleFormClass fc = c->FormClass())
                if (QWidget *w = fc->Create(nullptr, nullptr)) {
                    if (qobject_cast<TKalmoraCustomDialogModuleForm *>(w))
                        open(w, fc->ClassName() + suffix);
                    else
                        delete w;
                }
    }
    std::cout << "dialogs that scroll on the laptop screen: " << scrolled.join(QStringLiteral(", ")).toStdString() << '\n';
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
}

// A form with two edits drawn over each other, a cut caption and a child
// outside its parent: exactly those three findings.
TEST(LayoutCheck, FindsOverlapCutCaptionAndStrayChild)
{
    QWidget form;
    form.resize(300, 200);
    auto *first = new QLineEdit(&form);
    first->setObjectName(QStringLiteral("edtFirst"));
    first->setGeometry(10, 10, 120, 24);
    auto *second = new QLineEdit(&form);
    second->setObjectName(QStringLiteral("edtSecond"));
    second->setGeometry(60, 20, 120, 24);
    auto *caption = new QLabel(QStringLiteral("A caption far too long for its room"), &form);
    caption->setObjectName(QStringLiteral("lblCut"));
    caption->setGeometry(10, 60, 40, 20);
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("pnlHost"));
    panel->setGeometry(10, 100, 100, 60);
    auto *stray = new QCheckBox(QStringLiteral("X"), panel);
    stray->setObjectName(QStringLiteral("chkStray"));
    stray->setGeometry(80, 10, 60, 20);
    // Captions for the edits, so only the three faults are found.
    auto *l1 = new QLabel(QStringLiteral("A"), &form);
    l1->setGeometry(200, 10, 20, 20);
    l1->setBuddy(first);
    auto *l2 = new QLabel(QStringLiteral("B"), &form);
    l2->setGeometry(230, 10, 20, 20);
    l2->setBuddy(second);
    form.show();
    QApplication::processEvents();

    const QList<TLayoutFinding> found = CheckLayout(&form, QStringLiteral("TestForm"));
    QStringList seen;
    for (const TLayoutFinding &f : found)
        seen << QString::fromLatin1(LayoutFindingKindName(f.Kind)) + u' ' + f.Widgets.join(u',');
    EXPECT_EQ(seen, QStringList({QStringLiteral("overlap edtFirst,edtSecond"), QStringLiteral("cut lblCut"),
                                 QStringLiteral("outside pnlHost/chkStray,pnlHost")}))
        << seen.join(u'\n').toStdString();
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].Rects, QStringList({QStringLiteral("(10,10 120x24)"), QStringLiteral("(60,20 120x24)")}));
}

namespace LayoutEndToEndTestLocal {

// Two captioned edits drawn over each other on APage.
void AddOverlap(QWidget *APage)
{
    for (int i = 0; i < 2; ++i) {
        auto *edit = new QLineEdit(APage);
        edit->setObjectName(i == 0 ? QStringLiteral("edtA") : QStringLiteral("edtB"));
        edit->setGeometry(10 + 40 * i, 10 + 6 * i, 100, 24);
        auto *caption = new QLabel(QStringLiteral("C"), APage);
        caption->setGeometry(10 + 30 * i, 60, 20, 20);
        caption->setBuddy(edit);
    }
}

QWidget *FirstPage(const QString &AName)
{
    auto *page = new QWidget;
    page->setObjectName(AName);
    return page;
}

// A page control of the components whose second tab does not fit.
QWidget *ComponentPages(QWidget *AForm)
{
    auto *pages = new TKPageControl(AForm);
    pages->setObjectName(QStringLiteral("pgcPages"));
    const QStringList captions = {QStringLiteral("General"), QStringLiteral("A second page with a long caption")};
    for (int i = 0; i < 2; ++i) {
        auto *page = new TKPage(pages);
        page->setObjectName(i == 0 ? QStringLiteral("tshFirst") : QStringLiteral("tshSecond"));
        page->SetCaption(captions[i]);
        if (i == 1)
            AddOverlap(page);
    }
    pages->SetActivePageIndex(0);
    return pages;
}

// A Qt tab widget that elides its second tab's caption.
QWidget *QtTabs(QWidget *AForm)
{
    auto *tabs = new QTabWidget(AForm);
    tabs->setObjectName(QStringLiteral("tabPages"));
    tabs->setElideMode(Qt::ElideRight);
    tabs->setUsesScrollButtons(false);
    tabs->addTab(FirstPage(QStringLiteral("tshFirst")), QStringLiteral("General"));
    auto *second = FirstPage(QStringLiteral("tshSecond"));
    AddOverlap(second);
    tabs->addTab(second, QStringLiteral("A second page with a caption far longer than its tab bar"));
    return tabs;
}

// A stack without tabs: only the hidden page's overlap.
QWidget *QtStack(QWidget *AForm)
{
    auto *stack = new QStackedWidget(AForm);
    stack->setObjectName(QStringLiteral("stkPages"));
    stack->addWidget(FirstPage(QStringLiteral("tshFirst")));
    auto *second = FirstPage(QStringLiteral("tshSecond"));
    AddOverlap(second);
    stack->addWidget(second);
    return stack;
}

} // namespace LayoutEndToEndTestLocal

// Every page is shown in turn and checked, and a tab whose caption cannot
// show whole is found: on the components' page control, Qt's tab widget and
// a bare stack alike. The page shown first is shown again after the check.
TEST(LayoutCheck, WalksHiddenPagesAndFindsCutTabs)
{
    using namespace LayoutEndToEndTestLocal;
    const struct
    {
        const char *Name;
        QWidget *(*Make)(QWidget *);
        QStringList Expected;
    } cases[] = {
        // The second tab runs under the navigation buttons; showing its page
        // scrolls the first tab out of the bar.
        {"page control", ComponentPages,
         {QStringLiteral("cut pgcPages"), QStringLiteral("cut pgcPages"), QStringLiteral("overlap pgcPages/tshSecond/edtA,pgcPages/tshSecond/edtB")}},
        {"tab widget", QtTabs,
         {QStringLiteral("cut tabPages/qt_tabwidget_tabbar"),
          QStringLiteral("overlap tabPages/qt_tabwidget_stackedwidget/tshSecond/edtA,"
                         "tabPages/qt_tabwidget_stackedwidget/tshSecond/edtB")}},
        {"stack", QtStack, {QStringLiteral("overlap stkPages/tshSecond/edtA,stkPages/tshSecond/edtB")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget form;
        form.resize(320, 200);
        QWidget *pages = c.Make(&form);
        pages->setGeometry(0, 0, 320, 200);
        form.show();
        QApplication::processEvents();
        const QWidget *shown = pages->findChild<QWidget *>(QStringLiteral("tshFirst"));
        ASSERT_TRUE(shown && shown->isVisible());

        QStringList seen;
        for (const TLayoutFinding &f : CheckLayout(&form, QStringLiteral("TestForm"), CheckOptions()))
            seen << QString::fromLatin1(LayoutFindingKindName(f.Kind)) + u' ' + f.Widgets.join(u',');
        EXPECT_EQ(seen, c.Expected) << seen.join(u'\n').toStdString();
        EXPECT_TRUE(shown->isVisible());
    }
}

// A toolbar too narrow for its actions hides some behind its extension
// arrow: found; with room for them all, nothing is.
TEST(LayoutCheck, FindsActionsHiddenByANarrowToolBar)
{
    for (const int width : {180, 900}) {
        SCOPED_TRACE(width);
        QWidget form;
        form.resize(width, 60);
        auto *bar = new QToolBar(&form);
        bar->setObjectName(QStringLiteral("tbrActions"));
        for (const char *caption : {"New schedule", "Flag current schedule", "Unflag current schedule"})
            bar->addAction(QString::fromLatin1(caption));
        bar->setGeometry(0, 0, width, 40);
        form.show();
        QApplication::processEvents();

        QStringList seen;
        for (const TLayoutFinding &f : CheckLayout(&form, QStringLiteral("TestForm"), CheckOptions()))
            seen << QString::fromLatin1(LayoutFindingKindName(f.Kind)) + u' ' + f.Widgets.join(u',');
        EXPECT_EQ(seen, width < 900 ? QStringList{QStringLiteral("cut tbrActions")} : QStringList())
            << seen.join(u'\n').toStdString();
    }
}

} // namespace

// Every dialog ends on Escape and on its window's close button as on its
// Cancel button: the Cancel button's own step runs (a batch or an unsaved
// record given back to the server), once, and the dialog closes cancelled.
TEST_F(LayoutCheckEndToEnd, EscapeAndTheCloseButtonRunEveryDialogsCancel)
{
    const std::pair<const char *, std::function<void(QWidget *)>> ends[] = {
        {"Escape", [](QWidget *D) { QTest::keyClick(D->focusWidget() ? D->focusWidget() : D, Qt::Key_Escape); }},
        {"close button", [](QWidget *D) { D->close(); }},
    };
    QStringList wrong;
    int withCancel = 0;
    for (const TLayoutDialogEntry &d : LayoutDialogs())
        for (const auto &e : ends) {
            const char *how = e.first;
            const auto &end = e.second;
            const QString name = QString::fromLatin1(d.Name) + QStringLiteral(" (%1)").arg(QLatin1String(how));
            QPointer<TKalmoraDialogForm> dialog(d.Create());
            int clicks = -1;
            bool stuck = false;
            QTimer::singleShot(0, dialog.data(), [&] {
                QPushButton *cancel = TKalmoraDialogForm::CancelButton(dialog);
                if (cancel) {
                    clicks = 0;
                    QObject::connect(cancel, &QPushButton::clicked, dialog, [&clicks] { ++clicks; });
                }
                end(dialog);
                if (dialog && dialog->isVisible()) {
                    stuck = true;
                    dialog->hide();
                }
            });
            // One with neither Cancel nor a close box leaves by OK alone.
            const bool okOnly = (dialog->windowFlags() & Qt::CustomizeWindowHint)
                                && !(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            const TModalResult result = dialog->ShowModal();
            if (clicks >= 0)
                ++withCancel;
            if ((clicks >= 0 || !okOnly)
                && (stuck || result != mrCancel || clicks > 1 || clicks == 0))
                wrong << QStringLiteral("%1: result %2, Cancel clicked %3 time(s)%4")
                             .arg(name)
                             .arg(result)
                             .arg(clicks)
                             .arg(stuck ? QStringLiteral(", left open") : QString());
            delete dialog.data();
        }
    EXPECT_GT(withCancel, 0);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}
