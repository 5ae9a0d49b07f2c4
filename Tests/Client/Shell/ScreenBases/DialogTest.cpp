// The plain dialog base: its forwarders, the change name, its look and the
// modal run with its results.
#include "Editors/OrbelEdits.h"
#include "FakeScreenResources.h"
#include "Graphics/OrbelGradient.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Shell/KalmoraDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

TEST(DialogFormTest, ApplyChangeNameJoinsTheNonEmptyParts)
{
    struct
    {
        const char *Service, *Func, *Name;
    } cases[] = {{"SERVICE_LOOKUP", "WEB_SETTINGS", "SERVICE_LOOKUP.WEB_SETTINGS"},
                 {"SERVICE_LOOKUP", "", "SERVICE_LOOKUP"},
                 {"", "WEB_SETTINGS", "WEB_SETTINGS"},
                 {"", "", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraDialogForm::ApplyChangeName(c.Service, c.Func), QString::fromLatin1(c.Name)) << c.Service;
}

TEST(DialogFormTest, ForwardsRemoteCallsAndRights)
{
    TFakeScreenResources res;
    res.SignInWith({{10011, 2}});
    TKalmoraDialogForm dlg;
    res.Answer("Salutations", "Mr=1");
    EXPECT_EQ(dlg.CallFunc("SERVICE_LOOKUP", "Salutations", {5}).toString(), "Mr=1");
    ASSERT_TRUE(res.LastCall("Salutations"));
    EXPECT_EQ(res.LastCall("Salutations")->Service, "SERVICE_LOOKUP");
    EXPECT_EQ(res.LastCall("Salutations")->Args, QVariantList{5});
    EXPECT_TRUE(dlg.Granted(10011, 2, -1));
    EXPECT_FALSE(dlg.Granted(10011, 4, -1));
    EXPECT_EQ(dlg.LoginUser(), res.User());
    EXPECT_EQ(dlg.GlobalSettings(), res.GlobalSettings());
}

TEST(DialogFormTest, TitleStripAndFormTakeTheProgramColours)
{
    TKalmoraDialogForm dlg;
    EXPECT_EQ(dlg.Gradient->Color(), TColor(6968908));
    EXPECT_FALSE(dlg.Gradient->isEnabled());
    EXPECT_EQ(dlg.Gradient->Colors().Count(), 7);
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(236, 239, 244));
    EXPECT_EQ(dlg.BorderStyle(), bsDialog);
    EXPECT_EQ(dlg.Position(), poMainFormCenter);
}

TEST(DialogFormTest, ModalRunEndsWithTheResultSet)
{
    TKalmoraDialogForm dlg;
    QTimer::singleShot(0, &dlg, [&] { dlg.SetModalResult(mrOk); });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsModal());
}

TEST(DialogFormTest, ClosingOrEscapeCancels)
{
    TKalmoraDialogForm dlg;
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);

    QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

// Escape and the window's close button press the dialog's Cancel button, so
// what Cancel gives back is given back; a Cancel that cannot end the dialog
// (its clean-up failed) leaves it open.
TEST(DialogFormTest, EscapeAndClosePressTheCancelButton)
{
    TKalmoraDialogForm dlg;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    int cleanups = 0;
    bool refuse = false;
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] {
        ++cleanups;
        if (!refuse)
            dlg.SetModalResult(mrCancel);
    });
    const std::function<void()> ends[] = {[&] { QTest::keyClick(&dlg, Qt::Key_Escape); }, [&] { dlg.close(); }};
    for (const auto &end : ends) {
        cleanups = 0;
        refuse = false;
        QTimer::singleShot(0, &dlg, end);
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
        EXPECT_EQ(cleanups, 1);

        cleanups = 0;
        refuse = true;
        bool open = false;
        QTimer::singleShot(0, &dlg, [&] {
            end();
            open = dlg.isVisible() && dlg.ModalResult() == mrNone;
            refuse = false;
            end();
        });
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
        EXPECT_TRUE(open) << "a refusing Cancel keeps the dialog";
        EXPECT_EQ(cleanups, 2);
    }
}

TEST(DialogFormTest, RefusedCloseKeepsTheDialogOpen)
{
    TKalmoraDialogForm dlg;
    bool allow = false;
    dlg.OnCloseQuery = [&](QObject *, bool &CanClose) { CanClose = allow; };
    TModalResult during = -1;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.SetModalResult(mrOk);
        during = dlg.ModalResult();
        allow = true;
        dlg.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_EQ(during, mrNone);
}

// Enter from an unchanged edit, or on the dialog itself, presses the default
// button, as in every dialog of the desktop.
TEST(DialogFormTest, EnterPressesTheDefaultButton)
{
    TKalmoraDialogForm dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *edit = new TKTextEdit(&dlg);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&dlg] { dlg.SetModalResult(mrOk); });
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClick(edit->EditWindow(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Enter, Qt::KeypadModifier); });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
}

// Digits typed into the check-in time and one Enter: the time takes its form
// and the dialog answers OK with it.
TEST(DialogFormTest, CheckInTimeTakesTypedDigitsWithOneEnter)
{
    TKalmoraCheckInOutTimeDialogForm dlg;
    int enters = 0;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.edtTime->SetText(QString());
        QTest::keyClicks(dlg.edtTime->EditWindow(), QStringLiteral("0855"));
        QTest::keyClick(dlg.edtTime->EditWindow(), Qt::Key_Return);
        ++enters;
        // Should the first Enter have left the dialog open, a second one ends it.
        QTimer::singleShot(0, &dlg, [&] {
            if (dlg.isVisible()) {
                ++enters;
                QTest::keyClick(dlg.edtTime->EditWindow(), Qt::Key_Return);
            }
        });
    });
    QTime time;
    ASSERT_TRUE(dlg.Execute(QStringLiteral("Check-in Time"), time));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(time, QTime(8, 55));
}

// The check-in time refuses OK while its digits make no time ("2599" is no
// 2:59, and no midnight either; "13:75" no 1:00 PM): the hint says why, as
// soon as the last digit is typed, and the dialog stays.
TEST(DialogFormTest, CheckInTimeRefusesOKWithDigitsThatMakeNoTime)
{
    for (const QString &typed : {QStringLiteral("2599"), QStringLiteral("13:75")}) {
        SCOPED_TRACE(typed.toStdString());
        TKalmoraCheckInOutTimeDialogForm dlg;
        TModalResult during = -1;
        QString typedHint;
        bool hinted = false;
        QTimer::singleShot(0, &dlg, [&] {
            dlg.edtTime->SetText(QString());
            QTest::keyClicks(dlg.edtTime->EditWindow(), typed);
            typedHint = dlg.edtTime->HintWindow() ? dlg.edtTime->HintWindow()->HintMessage() : QString();
            QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
            during = dlg.ModalResult();
            hinted = dlg.edtTime->HintWindow() != nullptr;
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        QTime time;
        EXPECT_FALSE(dlg.Execute(QStringLiteral("Check-in Time"), time));
        EXPECT_EQ(during, mrNone) << "the dialog stays open";
        EXPECT_EQ(typedHint, SInvalidTime);
        EXPECT_TRUE(hinted);
    }
}
