// The detail and dialog-module bases: the remembered page, labels and
// lengths from the service catalogue, the edit right and read-only state.
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraDialogModule.h"
#include "Pages/OrbelPageControl.h"
#include "ScreenFixtures.h"

#include <QApplication>
#include <cstdlib>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class TDetailTestForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TDetailTestForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraDetailModuleForm(AOwner, AParent)
    {
        tshSecond = pgcDetails->AddPage(false);
        tshSecond->SetCaption("Second");
        dsDetail = new TKDataSource(this);
        dsOther = new TKDataSource(this);
        edtDescription = new TKButtonEdit(tshGeneral);
        edtDescription->setObjectName("edtDescription");
        edtDescription->SetDataSource(dsDetail);
        edtDescription->SetFieldName("DESCRIPTION");
        lblDescription = new TKControlLabel(tshGeneral);
        lblDescription->SetCaption("Desc");
        lblDescription->SetFocusControl(edtDescription);
        edtOther = new TKTextEdit(tshGeneral);
        edtOther->SetDataSource(dsOther);
        edtOther->SetFieldName("DESCRIPTION");
        lblOther = new TKControlLabel(tshGeneral);
        lblOther->SetCaption("Other");
        lblOther->SetFocusControl(edtOther);
    }

    TKCustomPage *tshSecond = nullptr;
    TKDataSource *dsDetail = nullptr;
    TKDataSource *dsOther = nullptr;
    TKButtonEdit *edtDescription = nullptr;
    TKTextEdit *edtOther = nullptr;
    TKControlLabel *lblDescription = nullptr;
    TKControlLabel *lblOther = nullptr;
};

class TDetailTestModule : public TKalmoraDetailModule
{
    Q_OBJECT
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return 90301; }
    static QString ModuleName() { return QStringLiteral("M_T_DETAIL"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TDetailTestForm>(); }
};

TKalmoraModuleRegistrar<TDetailTestModule> DetailRegistrar;

TDetailTestForm *OpenDetail(TScreenHost &AHost, int AActivePage, bool AHideSecond = false)
{
    AHost.Manager->ShowModule("M_T_DETAIL", {"ActivePage"}, {AActivePage});
    TKCustomModule *module = AHost.Manager->ActiveModule();
    auto *form = qobject_cast<TDetailTestForm *>(module->Form());
    form->tshSecond->SetTabVisible(!AHideSecond);
    module->Update();
    return form;
}

} // namespace

TEST(DetailModuleTest, ActivePageOutsideTheVisiblePagesOpensTheFirst)
{
    struct
    {
        int ActivePage;
        bool HideSecond;
        int Shown;
    } cases[] = {{3, false, 0}, {0, false, 0}, {-2, false, 0}, {2, true, 0}, {2, false, 1}, {1, false, 0}};
    for (const auto &c : cases) {
        TScreenHost host;
        TDetailTestForm *form = OpenDetail(host, c.ActivePage, c.HideSecond);
        EXPECT_EQ(form->pgcDetails->ActivePageIndex(), c.Shown) << c.ActivePage;
    }
}

TEST(DetailModuleTest, PageChangeIsRemembered)
{
    TScreenHost host;
    TDetailTestForm *form = OpenDetail(host, 1);
    // The user picks the second tab.
    form->pgcDetails->SetActivePage(form->tshSecond);
    form->pgcDetailsChange(form->pgcDetails);
    EXPECT_EQ(form->Module()->GetContexts("ActivePage").toInt(), 2);
}

TEST(DetailModuleTest, ReadOnlySwitchesButtonEditsBothWays)
{
    TDetailTestForm form;
    form.SetReadOnly(true);
    EXPECT_TRUE(form.edtDescription->ReadOnly());
    EXPECT_FALSE(form.edtDescription->ButtonEnabled());
    EXPECT_TRUE(form.edtOther->ReadOnly());
    form.SetReadOnly(false);
    EXPECT_FALSE(form.edtDescription->ReadOnly());
    EXPECT_TRUE(form.edtDescription->ButtonEnabled());
}

TEST(DetailModuleTest, LabelsAndLengthsComeFromTheCatalogue)
{
    TDetailTestForm form;
    form.InitLabels("SERVICE_HOUSEKEEPING", "SALUTATION", form.dsDetail, false);
    EXPECT_EQ(form.lblDescription->Caption(), "Desc");
    EXPECT_EQ(form.edtDescription->MaxLength(), 128);
    // Controls of another source are left alone.
    EXPECT_EQ(form.edtOther->MaxLength(), 0);
    EXPECT_EQ(form.lblOther->Caption(), "Other");

    // A combo box shows item captions longer than the stored code: its
    // text is never cut to the field's size.
    auto *combo = new TKComboBox(form.tshGeneral);
    combo->SetDataSource(form.dsDetail);
    combo->SetFieldName("DESCRIPTION");
    auto *comboLabel = new TKControlLabel(form.tshGeneral);
    comboLabel->SetFocusControl(combo);
    form.InitLabels("SERVICE_HOUSEKEEPING", "SALUTATION", form.dsDetail, true);
    EXPECT_EQ(form.lblDescription->Caption(), " Description");
    EXPECT_EQ(combo->MaxLength(), 0);
    // Undeclared functions change nothing.
    form.edtDescription->SetMaxLength(3);
    form.InitLabels("SERVICE_HOUSEKEEPING", "NO_SUCH_FUNCTION", form.dsDetail, true);
    EXPECT_EQ(form.edtDescription->MaxLength(), 3);
}

TEST(DetailModuleTest, EditRightAtTheLocationKeepsTheScreenEditable)
{
    TScreenHost host;
    TDetailTestForm *form = OpenDetail(host, 1);
    host.Resources.SignInWith({{TDetailTestModule::ID(), 2}});
    form->CheckEditRights(-1);
    EXPECT_FALSE(form->edtDescription->ReadOnly());
    host.Resources.SignInWith({{TDetailTestModule::ID(), 0x8000 | 1}});
    form->CheckEditRights(-1);
    EXPECT_TRUE(form->edtDescription->ReadOnly());
}

TEST(DialogModuleTest, TitleBarAndSettingsReload)
{
    TScreenHost host;
    TKalmoraDialogModuleForm form;
    EXPECT_EQ(form.TitleBar->Color(), TColor(6968908));
    EXPECT_EQ(form.TitleBar->height(), 59);
    EXPECT_FALSE(form.TitleBar->isEnabled());
    form.resize(400, 300);
    form.show();
    EXPECT_EQ(form.TitleBar->width(), 400);
    // Without a module the host is out of reach.
    form.UpdateSettings();
    EXPECT_TRUE(host.HostCalls.empty());
}

namespace DetailModuleTestLocal {
// Content that would like AHint and makes do with anything.
class THintedContent : public QWidget
{
public:
    THintedContent(const QSize &AHint, QWidget *AParent)
        : QWidget(AParent), FHint(AHint)
    {
    }
    QSize sizeHint() const override { return FHint; }

private:
    QSize FHint;
};
} // namespace DetailModuleTestLocal

// A dialog opens at the larger of the size it asked for and its content's
// size hint, and never larger than the screen.
TEST(DialogModuleTest, OpensAtItsSizeOrItsContentsAndWithinTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const struct
    {
        QSize Asked, Hint, Opened;
    } cases[] = {
        {{400, 300}, {200, 100}, {400, 300}},
        {{300, 200}, {380, 260}, {380, 260}},
        {{300, 500}, {380, 100}, {380, 500}},
        // The screen less the window's frame.
        {{300, 200}, screen + QSize(300, 300), QSize()},
    };
    TScreenHost host;
    for (const auto &c : cases) {
        TKalmoraDialogModuleForm form;
        auto *root = new QVBoxLayout(&form);
        root->setContentsMargins(0, 0, 0, 0);
        root->addWidget(new DetailModuleTestLocal::THintedContent(c.Hint, &form));
        form.resize(c.Asked);
        form.show();
        const QSize room = TKalmoraDialogForm::ScreenRoom(&form);
        ASSERT_LT(room.height(), screen.height());
        EXPECT_EQ(form.size(), c.Opened.isValid() ? c.Opened : room) << c.Asked.width() << 'x' << c.Asked.height();
    }
}

// A dialog whose content cannot shrink to the screen (the platform's own,
// 800x800) opens within it, its content in a scroll area and the OK button
// at the content's foot in view below it without scrolling; one that fits
// keeps its plain layout. Both dialog bases alike.
TEST(DialogModuleTest, ADialogTallerThanTheScreenOpensWithinItAndScrolls)
{
    TScreenHost host;
    QWidget probe;
    const QSize room = TKalmoraDialogForm::ScreenRoom(&probe);
    for (const bool module : {false, true})
        for (const int least : {200, room.height() + 300}) {
            const bool tall = least > room.height();
            SCOPED_TRACE(std::string(module ? "dialog module" : "plain dialog") + (tall ? ", tall" : ", fits"));
            std::unique_ptr<QWidget> form;
            if (module)
                form = std::make_unique<TKalmoraDialogModuleForm>();
            else
                form = std::make_unique<TKalmoraDialogForm>();
            auto *root = new QVBoxLayout(form.get());
            auto *content = new QWidget(form.get());
            content->setMinimumSize(300, least);
            root->addWidget(content);
            auto *ok = new QPushButton(QStringLiteral("OK"), form.get());
            root->addWidget(ok);
            form->resize(400, 300);
            // As each base opens: the plain dialog's modal run fits it first.
            if (!module)
                static_cast<TKalmoraDialogForm *>(form.get())->FitToContent();
            form->show();
            QApplication::processEvents();
            const QSize within = TKalmoraDialogForm::ScreenRoom(form.get());
            EXPECT_LE(form->height(), within.height());
            EXPECT_LE(form->width(), within.width());
            auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("scbDialogContent"));
            EXPECT_EQ(scroll != nullptr, tall);
            EXPECT_EQ(ok->window(), form.get());
            EXPECT_TRUE(ok->isVisible());
            if (scroll) {
                EXPECT_GE(form->width(), 300 + scroll->verticalScrollBar()->sizeHint().width());
                // The content scrolls; the buttons at its foot stay in view below it.
                EXPECT_FALSE(scroll->isAncestorOf(ok));
                EXPECT_TRUE(scroll->isAncestorOf(content));
                EXPECT_LT(scroll->verticalScrollBar()->maximum() - scroll->verticalScrollBar()->minimum(), least);
                EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the content scrolls";
            }
            EXPECT_FALSE(ok->visibleRegion().isEmpty()) << "OK shows without scrolling";
        }
}

// A dialog screen opens centred on the window it opens over, wholly on the
// screen even where that window is not; where it is placed already, it
// stays there.
TEST(DialogModuleTest, OpensCentredOnTheWindowItOpensOverAndOnTheScreen)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    enum TWhere { Centred, AtTheRightEdge, WhereMoved };
    const struct
    {
        QRect Host;
        TWhere Where;
    } cases[] = {
        {{work.left() + 100, work.top() + 80, 400, 300}, Centred},
        // The window hangs over the right edge: the dialog stays on the screen.
        {{work.right() - 150, work.top() + 20, 400, 300}, AtTheRightEdge},
        {{work.left() + 50, work.top() + 50, 300, 200}, WhereMoved},
    };
    TScreenHost host;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Where);
        QWidget over;
        over.setGeometry(c.Host);
        over.show();
        QApplication::setActiveWindow(&over);
        TKalmoraDialogModuleForm form;
        form.resize(200, 100);
        const QPoint moved = work.topLeft() + QPoint(7, 9);
        if (c.Where == WhereMoved)
            form.move(moved);
        form.show();
        const QRect frame = form.frameGeometry();
        EXPECT_EQ(form.size(), QSize(200, 100));
        switch (c.Where) {
        case Centred:
            EXPECT_LE((frame.center() - over.frameGeometry().center()).manhattanLength(), 1);
            break;
        case AtTheRightEdge:
            EXPECT_TRUE(work.contains(frame)) << frame.x() << ',' << frame.y();
            EXPECT_EQ(frame.right(), work.right());
            EXPECT_LE(std::abs(frame.center().y() - over.frameGeometry().center().y()), 1);
            break;
        case WhereMoved:
            EXPECT_EQ(form.pos(), moved);
            break;
        }
    }
}

#include "DetailModuleTest.moc"
