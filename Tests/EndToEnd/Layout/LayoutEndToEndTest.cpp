// Every registered screen and every dialog form, built offscreen for the
// signed-in demo administrator at its opening size and again with text a
// quarter larger, walked by the layout check. A finding fails unless the
// exception table below names it.
#include "ClientEndToEnd.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "LayoutCheck.h"
#include "LayoutDialogs.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <iostream>

namespace {

constexpr auto Overlap = TLayoutFindingKind::Overlap;
constexpr auto Cut = TLayoutFindingKind::Cut;
constexpr auto Outside = TLayoutFindingKind::Outside;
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
        if (auto *check = qobject_cast<const TKCheckControl *>(w)) {
            AText = check->Caption();
            return {check->CheckBoxSize() + 4 + fm.horizontalAdvance(AText), fm.height()};
        }
        return {};
    };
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

    // Shows AForm at the size it opens with, checks it, and frees it.
    void Check(QWidget *AForm, const QString &AName)
    {
        QPointer<QWidget> form(AForm);
        form->resize(TKalmoraDialogForm::FittedSize(form));
        form->show();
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
    std::cout << "layout check: " << Forms << " forms checked (" << modules << " registered screens, "
              << LayoutDialogs().size() << " dialogs, each at two scales)\n";
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(u'\n').toStdString();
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

} // namespace
