// The contact log: the reminder time, the entry dialog's reminder box, the
// actions a payor's log offers and the order sent to the server.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "DateUtils.h"
#include "Grid/OrbelDBGrid.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <gtest/gtest.h>

namespace ContactLogTestLocal {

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

class TScriptedContactLogDialog : public TKalmoraContactLogDialogForm
{
public:
    using TKalmoraContactLogDialogForm::TKalmoraContactLogDialogForm;
    std::function<TModalResult(TScriptedContactLogDialog *)> OnShow;
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }
};

} // namespace ContactLogTestLocal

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
    for (const auto &c : cases)
        EXPECT_EQ(NextFiveMinuteMark(d, QDateTime(QDate(2026, 1, 2), c.Now)), c.Expected)
            << c.Now.toString().toStdString();
}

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
        TCustomAction *a = form->ContactActions.value(QString::fromLatin1(ACaption));
        if (!a || !a->isVisible())
            return false;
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
    EXPECT_EQ(load->Args.value(3), 1);
    int dateColumn = -1;
    for (int i = 0; i < form->grdList->Columns()->Count(); ++i)
        if (form->grdList->Columns()->GetItem(i) == form->colContactDate)
            dateColumn = i;
    form->HeaderClicked(dateColumn);
    EXPECT_EQ(host.Resources.LastCall("ContactLogs")->Args.value(3), 0);
    form->HeaderClicked(dateColumn);
    EXPECT_EQ(host.Resources.LastCall("ContactLogs")->Args.value(3), 1);

    QString keys;
    form->GetHotKeys(keys);
    EXPECT_TRUE(keys.endsWith("  <b>Enter</b> [Payor details]"));
}
