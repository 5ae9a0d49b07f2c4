// The contact log: the reminder time, the entry dialog's reminder box, the
// actions a payor's log offers, the actions each contact type shows, new
// treatments under the user's exclusivity setting, the order sent to the
// server and the category search on leaving its box.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "DateUtils.h"
#include "Grid/OrbelDBGrid.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace ContactLogTestLocal {

// Drives the contact log screen and its entry dialog against prepared server answers. The helpers
// build one contact, ID 40, whose type a test picks, and one open log entry; both are queued twice
// because the screen loads twice while opening. The tests then read the visible and enabled state
// of actions, or the arguments of the last recorded call. Enabled states are recomputed by Update,
// so it has to run after rights or settings change and before they are read.
TDataSet *Contact(const QString &AType)
{
    TMemTable *t = TFakeResources::Table("SERVICE_CONTACT", "CONTACT_DETAIL");
    t->Append();
    t->FieldByName("ID")->SetAsInteger(40);
    t->FieldByName("DISPLAY_NAME")->SetAsString("Blue Valley Insurance");
    t->FieldByName("CONTACT_TYPE")->SetAsString(AType);
    t->Post();
    t->First();
    return t;
}

// A single entry, ID 3, not completed. The category search test answers with the same ID, so its
// hit exists in the list.
TDataSet *Logs()
{
    TMemTable *t = TFakeResources::Table("SERVICE_CONTACT", "ContactLogs");
    t->Append();
    t->FieldByName("ID")->SetAsInteger(3);
    t->FieldByName("COMPLETED")->SetAsString("N");
    t->Post();
    t->First();
    return t;
}

// Replaces the modal loop with a function of the test, so Execute runs through without waiting for
// a user. The function can read and set the dialog's controls, and its result counts as the button
// pressed; without one the dialog is cancelled.
class TScriptedContactLogDialog : public TKalmoraContactLogDialogForm
{
public:
    using TKalmoraContactLogDialogForm::TKalmoraContactLogDialogForm;
    std::function<TModalResult(TScriptedContactLogDialog *)> OnShow;
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }
};

} // namespace ContactLogTestLocal

// A time already on a five-minute mark moves on to the next: 14:05 gives 14:10 and 00:00 gives
// 00:05. Rounding past the end of the day carries into the date, so 23:57 gives midnight of the
// following day.
TEST(ContactLogReminderTest, NextFiveMinutesStrictlyLater)
{
    const QDate d(2026, 3, 9);
    const struct
    {
        QTime Now;
        QDateTime Expected;
    } cases[] = {
        {QTime(9, 57), QDateTime(d, QTime(10, 0))},  {QTime(14, 5), QDateTime(d, QTime(14, 10))},
        {QTime(23, 59), QDateTime(d.addDays(1), QTime(0, 0))}, {QTime(10, 58), QDateTime(d, QTime(11, 0))},
        {QTime(23, 57), QDateTime(d.addDays(1), QTime(0, 0))}, {QTime(0, 0), QDateTime(d, QTime(0, 5))},
    };
    // The current moment lies on another date than d on purpose: the result takes its day from the
    // first argument and just the time of day from the second.
    for (const auto &c : cases)
        EXPECT_EQ(NextFiveMinuteMark(d, QDateTime(QDate(2026, 1, 2), c.Now)), c.Expected)
            << c.Now.toString().toStdString();
}

// The reminder flag passed in selects the caption: true shows "Update Reminder", false "Create
// Reminder". The first run is confirmed and the second cancelled, which covers both results of
// Execute.
TEST(ContactLogDialogTest, ReminderBoxAndMissingFollowUpDate)
{
    TScreenHost host;
    host.Resources.SignInWith({{10019, 0x8000 | 1 | 2}});
    TKDataSource source;
    TDataSet *entry = TFakeResources::Table("SERVICE_CONTACT", "CONTACTLOG_DETAIL");
    source.SetDataSet(entry);
    ContactLogTestLocal::TScriptedContactLogDialog dialog;
    QString caption, fault;
    dialog.OnShow = [&](ContactLogTestLocal::TScriptedContactLogDialog *d) {
        caption = d->chkCreateReminder->text();
        // An invalid QDate stands for an empty date box. It gives the fault text, and setting a
        // real date clears it again within the same showing.
        d->SetFollowupDate(QDate());
        fault = d->InputFault();
        d->SetFollowupDate(QDate(2026, 4, 1));
        EXPECT_TRUE(d->InputFault().isEmpty());
        return TModalResult(mrOk);
    };
    bool reminder = true;
    EXPECT_TRUE(dialog.Execute(40, &source, reminder));
    EXPECT_EQ(caption, "Update Reminder");
    EXPECT_EQ(fault, "Follow up date is missing.");
    EXPECT_TRUE(reminder);
    // The confirmed date has reached the data source as a changed field.
    EXPECT_TRUE(source.Modified("FOLLOWUP_DATE"));

    dialog.OnShow = [&](ContactLogTestLocal::TScriptedContactLogDialog *d) {
        caption = d->chkCreateReminder->text();
        return TModalResult(mrCancel);
    };
    reminder = false;
    EXPECT_FALSE(dialog.Execute(40, &source, reminder));
    EXPECT_EQ(caption, "Create Reminder");
    delete entry;
}

// Offered means visible and, after Update, enabled. The rights are granted for a range of modules,
// so that the billing and statement actions have what they need to be enabled.
TEST(ContactLogListTest, PayorLogOffersBillingButNoPaymentOrSchedule)
{
    TScreenHost host;
    host.Resources.SignInWith({{10018, 0x8000}, {10019, 7 | 0x8000}, {31010, 0x8000}, {10013, 0x8000},
                               {10012, 0x8000}, {20020, 0x8000}, {20030, 0x8000}, {10030, 0x8000}});
    for (int i = 0; i < 2; ++i) {
        host.Resources.Answer("CONTACT_DETAIL", QVariant(), ContactLogTestLocal::Contact("PA"));
        host.Resources.Answer("ContactLogs", QVariant(), ContactLogTestLocal::Logs());
    }
    TKCustomModule *module = host.Open("M_0_X", {"ContactID"}, {40});
    ASSERT_TRUE(module);
    auto *form = qobject_cast<TKalmoraContactLogListModuleForm *>(module->Form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ContactType(), "PA");
    const auto offered = [form](const char *ACaption) {
        // A caption without an action yields null and counts as not offered.
        TCustomAction *a = form->ContactActions.value(QString::fromLatin1(ACaption));
        if (!a || !a->isVisible())
            return false;
        // Brings the enabled state up to date; reading isEnabled first could return a stale one.
        a->Update();
        return a->isEnabled();
    };
    for (const char *caption : {"Print Account Statements", "Activity by service", "Activity by invoice", "Produce invoice"})
        EXPECT_TRUE(offered(caption)) << caption;
    for (const char *caption : {"Payment", "Schedule", "New Treatment", "Print Client Statements"})
        EXPECT_FALSE(offered(caption)) << caption;

    // The order goes to the server by name; the Contact Date header toggles it.
    const TFakeCall *load = host.Resources.LastCall("ContactLogs");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->Params, (QStringList{"ContactID", "Completed", "UserID", "OrderBy"}));
    // Args runs parallel to Params, so index 3 is OrderBy, and the log opens with 1.
    EXPECT_EQ(load->Args.value(3), 1);
    // HeaderClicked takes an index, which is looked up by comparing column pointers so that the
    // test doesn't depend on the column order.
    int dateColumn = -1;
    for (int i = 0; i < form->grdList->Columns()->Count(); ++i)
        if (form->grdList->Columns()->GetItem(i) == form->colContactDate)
            dateColumn = i;
    form->HeaderClicked(dateColumn);
    // Each click on the header reloads the list with the order flipped: 1 becomes 0, and the next
    // click makes it 1 again.
    EXPECT_EQ(host.Resources.LastCall("ContactLogs")->Args.value(3), 0);
    form->HeaderClicked(dateColumn);
    EXPECT_EQ(host.Resources.LastCall("ContactLogs")->Args.value(3), 1);

    QString keys;
    form->GetHotKeys(keys);
    // The hint for Enter names the kind of contact, here a payor, and closes the hot key text.
    EXPECT_TRUE(keys.endsWith("  <b>Enter</b> [Payor details]"));
}

namespace ContactLogTestLocal {

// The contact log of a contact of the type, opened with every right it asks for.
TKalmoraContactLogListModuleForm *OpenLog(TScreenHost &AHost, const QString &AType)
{
    AHost.Resources.SignInWith({{10018, 0x8000}, {10019, 7 | 0x8000}});
    // The view initialises twice: on showing and on the first update.
    for (int i = 0; i < 2; ++i) {
        AHost.Resources.Answer("CONTACT_DETAIL", QVariant(), Contact(AType));
        AHost.Resources.Answer("ContactLogs", QVariant(), Logs());
        // Categories arrive as name=number lines, in the order the box shows them: index 1 is
        // "Scheduling".
        AHost.Resources.Answer("CommentCategory", QStringLiteral("Billing=1\r\nScheduling=2"));
    }
    TKCustomModule *module = AHost.Open("M_0_X", {"ContactID"}, {40});
    return module ? qobject_cast<TKalmoraContactLogListModuleForm *>(module->Form()) : nullptr;
}

} // namespace ContactLogTestLocal

// Looks at visibility alone, which follows the contact type, so the two rights granted by OpenLog
// suffice. An action may be shown here and still be disabled.
TEST(ContactLogListTest, ActionsAreShownByContactType)
{
    const struct
    {
        const char *Type;
        QStringList Shown, Hidden;
    } cases[] = {
        {"PT",
         {"Produce invoice", "Payment", "Schedule", "Account summary", "Activity by payment", "Print client label"},
         {}},
        {"PA",
         {"Produce invoice", "Activity by service", "Print Account Statements", "Activity by payment",
          "Activity by goal", "Print client label"},
         {"Payment", "Schedule", "New Treatment", "Discharge incident"}},
        {"GP",
         {"Activity by payment", "Activity by goal", "Print Client Statements", "Launch Physiotec"},
         {"Produce invoice", "Payment", "Schedule", "Activity by service", "Print Account Statements"}},
    };
    for (const auto &c : cases) {
        TScreenHost host;
        TKalmoraContactLogListModuleForm *form = ContactLogTestLocal::OpenLog(host, c.Type);
        ASSERT_TRUE(form) << c.Type;
        // The action is used without a null check, so each caption in the lists must match an
        // existing action exactly.
        for (const QString &caption : c.Shown)
            EXPECT_TRUE(form->ContactActions.value(caption)->isVisible()) << c.Type << " " << caption.toStdString();
        for (const QString &caption : c.Hidden)
            EXPECT_FALSE(form->ContactActions.value(caption)->isVisible()) << c.Type << " " << caption.toStdString();
    }
}

TEST(ContactLogListTest, NewTreatmentIsOffWhileTheUsersSettingsMakeChargesAndNotesExclusive)
{
    TScreenHost host;
    TKalmoraContactLogListModuleForm *form = ContactLogTestLocal::OpenLog(host, "PT");
    ASSERT_TRUE(form);
    // Signs in again with the right on 20010 added. The log is already open, so the action picks
    // the right up through the Update below.
    host.Resources.SignInWith({{10018, 0x8000}, {10019, 7 | 0x8000}, {20010, 0x8000}});
    TCustomAction *a = form->ContactActions.value(QStringLiteral("New Treatment"));
    ASSERT_TRUE(a);
    a->Update();
    EXPECT_TRUE(a->isEnabled());
    // Changed on the signed-in user while the rights stay as they are, so the switch from enabled
    // to disabled comes from the setting alone.
    host.Resources.User()->Settings()->SetScheduleChargesAndDailyNotesExclusive(true);
    a->Update();
    EXPECT_FALSE(a->isEnabled());
}

// Typing or arrowing through the box must not start a search; leaving it does, once per new
// choice. Entering and leaving without a change sends nothing.
TEST(ContactLogListTest, LeavingTheCategoryBoxSearchesTheChosenCategoryOnce)
{
    TScreenHost host;
    TKalmoraContactLogListModuleForm *form = ContactLogTestLocal::OpenLog(host, "PT");
    ASSERT_TRUE(form);
    const auto focus = [form](QEvent::Type AType) {
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack and its effects can be checked on the next line.
        QFocusEvent event(AType, Qt::TabFocusReason);
        QCoreApplication::sendEvent(form->cbxCategory, &event);
    };
    focus(QEvent::FocusIn);
    // Chosen with the keyboard, not picked from the list: no search yet.
    form->cbxCategory->setCurrentIndex(1);
    // setCurrentIndex changes the selection without the activated signal that a pick by the user
    // would emit.
    EXPECT_EQ(host.Resources.CallCount("SearchContactLogByCategory"), 0);
    host.Resources.Answer("SearchContactLogByCategory", QStringLiteral("3"));
    focus(QEvent::FocusOut);
    const TFakeCall *search = host.Resources.LastCall("SearchContactLogByCategory");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->Args.value(0).toInt(), 40);
    // The category is sent by its name, not by the number 2 it is paired with.
    EXPECT_EQ(search->Args.value(1).toString(), "Scheduling");
    EXPECT_EQ(form->Module()->GetContexts("SearchContext").toString(), "Scheduling");
    // Leaving again without a new choice does not search again; nothing chosen, nothing searched.
    focus(QEvent::FocusOut);
    EXPECT_EQ(host.Resources.CallCount("SearchContactLogByCategory"), 1);
    focus(QEvent::FocusIn);
    focus(QEvent::FocusOut);
    EXPECT_EQ(host.Resources.CallCount("SearchContactLogByCategory"), 1);
}
