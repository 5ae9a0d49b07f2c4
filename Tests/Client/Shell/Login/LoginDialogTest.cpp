// The sign-in dialog: the office list and its preselection, the returned
// office, the status line and the plain credential prompt.
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers every server call with the office list.
class TOfficeResources : public TKalmoraGlobalResources
{
public:
    TOfficeResources()
        : TKalmoraGlobalResources(QStringList())
    {
    }
    using TKalmoraGlobalResources::CallFunc;
    // The using declaration above keeps the base's other CallFunc overloads visible, which this
    // override would otherwise hide. The parameters are ignored; service and function are noted as
    // "service.function".
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &) override
    {
        Calls << S + QLatin1Char('.') + F;
        return Offices;
    }
    // One office per line as name=number; tests set it before the dialog asks.
    QString Offices;
    QStringList Calls;
};

// With no OnShow the dialog counts as accepted.
class TLoginDialog : public TKalmoraLoginDialogForm
{
public:
    std::function<TModalResult(TLoginDialog &)> OnShow;
    TModalResult ShowModal() override { return OnShow ? OnShow(*this) : mrOk; }
};

class LoginDialog : public ::testing::Test
{
protected:
    // The dialogs are not handed this object, yet their calls arrive in it, so it has to exist
    // before a dialog runs. As a fixture member it is built before the test body.
    TOfficeResources Resources;

    // Runs the dialog over the offices; answers the returned office.
    int Run(const QString &AOffices, int ALocationID, const std::function<void(TLoginDialog &)> &AInspect = {})
    {
        Resources.Offices = AOffices;
        TLoginDialog d;
        d.OnShow = [&](TLoginDialog &s) {
            if (AInspect)
                AInspect(s);
            return mrOk;
        };
        // A copy, because Execute writes the chosen office back into its argument.
        int location = ALocationID;
        EXPECT_TRUE(d.Execute(QStringLiteral("ann"), QString(), QString(), location));
        return location;
    }
};

TEST_F(LoginDialog, OfficePreselectionAndResult)
{
    // Asking for 2 keeps 2, while 9 and 0 match no line and fall back to East, number 1. Without a
    // usable number the result is -1, even when 5 was passed in.
    const QString three = QStringLiteral("East=1\r\nNorth=2\r\nWest=3");
    EXPECT_EQ(Run(three, 2), 2);
    EXPECT_EQ(Run(three, 9), 1); // not in the list: the first
    EXPECT_EQ(Run(three, 0), 1);
    EXPECT_EQ(Run(QStringLiteral("East=a\r\nWest=b"), 0), -1); // not a number
    EXPECT_EQ(Run(QString(), 5), -1);
    // value(0) yields an empty string when no call was made, so the test fails instead of reading
    // past the end.
    EXPECT_EQ(Resources.Calls.value(0), QStringLiteral("SERVICE_SECURITY.Locations"));
}

TEST_F(LoginDialog, OneOfficeHidesTheListAndShrinksTheDialog)
{
    int oneHeight = 0, twoHeight = 0, comboHeight = 0;
    // The single office is returned as 7 although 3 was asked for and no list was offered.
    EXPECT_EQ(Run(QStringLiteral("Main Clinic=7"), 3,
                  [&](TLoginDialog &s) {
                      // isHidden tells whether the widget itself was hidden. isVisible would be
                      // false for both lists, since the window is not shown.
                      EXPECT_TRUE(s.cbxLoginLocations->isHidden());
                      oneHeight = s.sizeHint().height();
                  }),
              7);
    // Lines end in a bare line feed here and in CR LF elsewhere; both must split.
    Run(QStringLiteral("Main Clinic=7\nAnnex=8"), 0, [&](TLoginDialog &s) {
        EXPECT_FALSE(s.cbxLoginLocations->isHidden());
        twoHeight = s.sizeHint().height();
        comboHeight = s.cbxLoginLocations->sizeHint().height();
    });
    // At least the list's own height has to go; layout spacing may add to the difference.
    EXPECT_GE(twoHeight - oneHeight, comboHeight);
}

TEST_F(LoginDialog, FieldsStatusLineAndCancel)
{
    Resources.Offices = QStringLiteral("Main=1");
    TLoginDialog d;
    d.OnShow = [](TLoginDialog &s) {
        EXPECT_EQ(s.UserName(), QStringLiteral("ann"));
        EXPECT_EQ(s.Password(), QStringLiteral("pw"));
        EXPECT_EQ(s.StatusBar->text(), QStringLiteral(" Access denied."));
        // An edit of the user name is expected to clear the old status message.
        s.edtUserName->ChangeValue(QStringLiteral("bob"));
        EXPECT_TRUE(s.StatusBar->text().isEmpty());
        return mrCancel;
    };
    int location = 4;
    EXPECT_FALSE(d.Execute(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral(" Access denied."), location));
    // The accessors still give the typed text after a cancel.
    EXPECT_EQ(d.UserName(), QStringLiteral("bob"));
}

TEST_F(LoginDialog, CredentialPromptHasNoOfficesAndNoNews)
{
    TLoginDialog d;
    d.OnShow = [](TLoginDialog &s) {
        EXPECT_TRUE(s.cbxLoginLocations->isHidden());
        EXPECT_TRUE(s.pnlUrl->isHidden());
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Card Terminal"));
        EXPECT_EQ(s.lblTitle->text(), QStringLiteral("Enter the terminal's account."));
        EXPECT_EQ(s.StatusBar->text(), QStringLiteral("Needed once"));
        return mrOk;
    };
    // This overload takes the status text third, then the window title and the heading, and has no
    // office argument, so no server call may be made.
    EXPECT_TRUE(d.Execute(QStringLiteral(" Account"), QStringLiteral(" Key"), QStringLiteral("Needed once"),
                          QStringLiteral("Card Terminal"), QStringLiteral("Enter the terminal's account.")));
    EXPECT_TRUE(Resources.Calls.isEmpty());
}

TEST_F(LoginDialog, TheLongestOfficeNameFitsTheList)
{
    const QString name = QStringLiteral("Kalmora Demo Clinic of the Northern Valley");
    // Office 2 is preselected, which makes the long name the current entry.
    Run(QStringLiteral("East=1\r\n") + name + QStringLiteral("=2"), 2, [&](TLoginDialog &s) {
        // The width is read from the laid-out widget, so the dialog must be given its size first.
        s.adjustSize();
        const int text = QFontMetrics(s.cbxLoginLocations->font()).horizontalAdvance(name);
        // Beside the text there must be more room than the list is high, enough for a square
        // drop-down button.
        EXPECT_GT(s.cbxLoginLocations->width(), text + s.cbxLoginLocations->height());
    });
}

} // namespace
