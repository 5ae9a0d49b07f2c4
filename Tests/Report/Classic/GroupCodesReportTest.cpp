// The group codes listing options: no print without a weekday, the weekday
// sum and the member switch sent to the listing query, and the provider
// filter of a self-reporting provider.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "Classic/KalmoraGroupCodesReport.h"
#include "MemTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace GroupCodesReportTestLocal {

// Shows the options form directly, without the module manager, with the printer list and the
// template source replaced.
class GroupCodesReport : public ::testing::Test
{
protected:
    TScreenHost Host;
    // A fixed list of one printer keeps the test independent of the printers installed on the
    // machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Laser")}; })};
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([](const QString &) { return QByteArray(); })};

    // A user with the report's access right; his view type and provider as given.
    void SignIn(const QString &AViewType, int AProviderID)
    {
        // Sets up the signed-in state first; the user object and the permission table below are
        // then loaded over it, to give the view type and provider the test asks for.
        Host.Resources.SignInWith({{32290, 0x8000}});
        QJsonObject u{{"userid", 7},           {"name", "tester"},         {"loginlocationid", 1},
                      {"viewtype", AViewType}, {"viewselfreports", true}, {"providerid", AProviderID}};
        // User id 7 comes back in the tests as the UserID of the listing query and as the argument
        // of the provider list.
        Host.Resources.User()->Signin(QStringLiteral("S1"), u);
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        t->AppendRecord({QStringLiteral("1.32290"), 0x8000});
        // Goes back to the first record before the table is handed over for reading.
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        delete t;
    }
};

} // namespace GroupCodesReportTestLocal

using GroupCodesReportTestLocal::GroupCodesReport;

// Walks the weekday boxes through ticking, reversing, clearing and the shortcut, then prepares the
// data and checks what the listing query and the report's parameters received.
TEST_F(GroupCodesReport, AWeekdayMustBeTickedAndTheTickedDaysAreSentAsOneSum)
{
    SignIn(QStringLiteral("A"), -1);
    Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1"));
    TKalmoraGroupCodesReportForm form;
    form.DialogShow();
    EXPECT_EQ(form.cbxGroupCode->itemText(0), QStringLiteral("<All Group Codes>"));
    EXPECT_EQ(form.cbxProvider->currentText(), QStringLiteral("<All Providers>"));
    EXPECT_EQ(form.cbxLocation->currentText(), QStringLiteral("Main"));
    // No weekday is ticked when the dialog opens, so printing starts off.
    EXPECT_FALSE(form.PrintEnabled());

    form.chkSaturday->setChecked(true);
    form.chkSunday->setChecked(true);
    // Each day has its own power of two, so a sum names exactly one set of days. Saturday and
    // Sunday give 64 + 1 = 65, and all seven give 127.
    EXPECT_EQ(form.DayOfWeeks(), 65);
    EXPECT_TRUE(form.PrintEnabled());
    form.miReverseSelectionClick();
    // Reversing leaves the other five days: 127 - 65 = 62, which is 2 + 4 + 8 + 16 + 32.
    EXPECT_EQ(form.DayOfWeeks(), 127 - 65);
    form.miClearAllClick();
    EXPECT_FALSE(form.PrintEnabled());
    // The menu's Ctrl+A works on a weekday box while the menu is closed.
    form.show();
    // A shortcut fires only in the active window, and the key press goes to the box itself, so the
    // form is shown and activated and the box focused first.
    QApplication::setActiveWindow(&form);
    form.chkTuesday->setFocus();
    QTest::keyClick(form.chkTuesday, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.DayOfWeeks(), 127);
    // Ctrl+A ticked every day, so the boxes are cleared before the two days for the query are set.
    form.miClearAllClick();
    form.chkMonday->setChecked(true);
    form.chkFriday->setChecked(true);
    form.chkShowGroupClients->setChecked(false);

    form.PrepareData(1);
    const TScreenCall *query = Host.Resources.LastCall(QStringLiteral("GroupCodesListing"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Params,
              (QStringList{QStringLiteral("DayOfWeeks"), QStringLiteral("ShowGroupClients"),
                           QStringLiteral("GroupCodeID"), QStringLiteral("ProviderID"), QStringLiteral("LocationID"),
                           QStringLiteral("ActionID"), QStringLiteral("UserID")}));
    // Monday and Friday give 2 + 32 = 34. The two -1 values are all group codes and all providers,
    // the 1 is the location Main, then come the report's action and the user.
    EXPECT_EQ(query->Args, (QVariantList{34, QStringLiteral("N"), -1, -1, 1, 32290, 7}));
    const TKalmoraReportParam *members = form.FindParam(QStringLiteral("ShowGroupClients"));
    ASSERT_TRUE(members);
    EXPECT_EQ(members->Value.toString(), QStringLiteral("N"));
    EXPECT_EQ(form.FindParam(QStringLiteral("GroupCodeDesc"))->Value.toString(), QStringLiteral("All Group Codes"));
    // The list entry "<All Providers>" reaches the report without its angle brackets, while the
    // location text gets a label in front.
    EXPECT_EQ(form.FindParam(QStringLiteral("ProviderDesc"))->Value.toString(), QStringLiteral("All Providers"));
    EXPECT_EQ(form.FindParam(QStringLiteral("ServiceLocationDesc"))->Value.toString(),
              QStringLiteral("Service Location: Main"));
}

// View type "S" with provider 12: the list is asked for with the user's id, the entry with value
// 12 is selected, and the box is locked on it.
TEST_F(GroupCodesReport, ASelfReportingProviderSeesOnlyHimself)
{
    SignIn(QStringLiteral("S"), 12);
    Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Ann Lee=11\r\nBo Park=12"));
    TKalmoraGroupCodesReportForm form;
    form.DialogShow();
    const TScreenCall *providers = Host.Resources.LastCall(QStringLiteral("Providers"));
    ASSERT_TRUE(providers);
    EXPECT_EQ(providers->Args, QVariantList{7});
    EXPECT_EQ(form.cbxProvider->currentText(), QStringLiteral("Bo Park"));
    EXPECT_FALSE(form.cbxProvider->isEnabled());
    // findText gives -1 for a text that isn't in the list, so the choice of all providers isn't
    // merely deselected but absent.
    EXPECT_EQ(form.cbxProvider->findText(QStringLiteral("<All Providers>")), -1);
}
