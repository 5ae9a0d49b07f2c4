// The produce-invoice, reprint and new-contact dialogs against scripted
// server answers: the date choices and their captions, the checks on OK in
// their order, the style group that forces a service-date range, the
// nothing-to-invoice warning, the reprint ranges and the new contact's
// defaults, visible fields and save.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraInvoiceReprintOptionDialog.h"
#include "Accounts/KalmoraNewContactDialog.h"
#include "Accounts/KalmoraProduceClientInvoiceDialog.h"
#include "Accounts/KalmoraProduceIncidentInvoiceDialog.h"
#include "Accounts/KalmoraProducePayorInvoiceDialog.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Calendar/OrbelCalendars.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "ModalSteps.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace AccountsDialogsTestLocal {

// Runs the user's steps instead of the modal loop; OK when the steps
// pressed it and the checks let it through, else Cancel.
template <class TForm>
class TScripted : public TForm
{
public:
    using TForm::TForm;
    // Receives the scripted form itself, so a lambda taking auto & can reach the widgets of
    // whichever dialog is under test. It may stay empty, as in the nothing-to-invoice tests.
    std::function<void(TScripted &)> Steps;
    bool PressOK = true;
    bool OKEnabledAtShow = false;
    TModalResult ShowModal() override
    {
        OKEnabledAtShow = this->btnOK->isEnabled();
        if (Steps)
            Steps(*this);
        // Clicking a disabled button does nothing in Qt, so a dialog whose OK is greyed out falls
        // through to Cancel here, just like one whose checks refuse.
        if (PressOK)
            this->btnOK->click();
        // Reduces the outcome to two values. After a refusal the form object still exists in the
        // test, which can then read HintControl and HintText to see which check stopped it.
        return this->ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// Types a date into an edit as the user would (the change is reported).
void TypeDate(TKCalendarEdit *AEdit, const QDate &ADate)
{
    AEdit->SetAsDate(ADate);
    // Feeds the edit's own text back through ChangeValue, the same entry the other steps use for
    // typed input. The radio button selection and the emptying of the other range are expected to
    // follow from this.
    AEdit->ChangeValue(AEdit->AsValue());
}

// Builds a one-record answer for the fake server: the table is made for the given service and
// function, and then only the named fields are filled. Fields left out of AValues keep whatever
// Append gave them.
TDataSet *Row(const QString &AService, const QString &AFunc, const QList<QPair<QString, QVariant>> &AValues)
{
    TMemTable *t = TFakeResources::Table(AService, AFunc);
    t->Append();
    for (const auto &v : AValues)
        t->FieldByName(v.first)->SetValue(v.second);
    // Post must come before First: it turns the appended values into a stored record, and First
    // then puts the cursor on it for whoever reads the answer.
    t->Post();
    t->First();
    return t;
}

// Group is static, so it is not dispatched virtually. The registrar gets the class as its template
// argument, and a lookup by number must then report 1 where the plain base style reports 0.
class TGroupOneStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int Group() { return 1; }
};

// Stands for a style that is registered but switched off: it can be found by number, yet it must
// be missing from the list and impossible to create.
class THiddenStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static bool Enabled() { return false; }
};

// Compared as a whole with the recorded message, so the wording, punctuation and \r\n breaks all
// count. A change to the dialog's text needs the same change here.
const QString Reasons = QStringLiteral(
    "Possible Reason(s):\r\n\r\n1) No incident(s) for selected client(s), or\r\n2) No service(s) for client "
    "incident(s), or\r\n3) All services have already been invoiced, or\r\n4) Incident(s) can not be invoiced, "
    "or\r\n5) Service(s) can not be invoiced from client screen, or\r\n6) You don't have the permission to invoice "
    "the service(s), or\r\n7) Services have incompleted daily note(s).\r\n8) Invoice Date must be equal to or "
    "greater than the Service Date(s).");

} // namespace AccountsDialogsTestLocal

using namespace AccountsDialogsTestLocal;

// Covers three questions asked of the registry with three different rules: the list and creation
// leave out a disabled style, while the class lookup still finds it. Number 21 shows the
// difference, and 99 is the number that was never registered.
TEST(InvoiceStyleRegistry, ListsEnabledStylesSortedAndCreatesOnlyThose)
{
    // The registrars get a class and a number, no caption. The list is nevertheless expected to
    // hold lines in caption=number form, such as "Generic Invoice=2", so the caption must follow
    // from the number.
    TKalmoraInvoiceStyleRegistrar<TGroupOneStyle> a(17);
    TKalmoraInvoiceStyleRegistrar<TKalmoraInvoiceStyle> b(2);
    TKalmoraInvoiceStyleRegistrar<THiddenStyle> c(21);
    TStringList list;
    GetInvoiceStyleList(&list);
    // Only presence is tested, not a position or a total, because other styles linked into the
    // program may stand in the same list.
    EXPECT_GE(list.IndexOf(QStringLiteral("EDI837P (5010A1) Invoice=17")), 0);
    EXPECT_GE(list.IndexOf(QStringLiteral("Generic Invoice=2")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("TELUS Health Invoice=21")), -1) << "not enabled";
    // An ASSERT rather than an EXPECT, since the next line dereferences the result and a null
    // would crash the whole run.
    ASSERT_NE(FindInvoiceStyleClass(17), nullptr);
    EXPECT_EQ(FindInvoiceStyleClass(17)->Group(), 1);
    EXPECT_EQ(FindInvoiceStyleClass(2)->Group(), 0);
    EXPECT_EQ(FindInvoiceStyleClass(99), nullptr);
    ASSERT_NE(FindInvoiceStyleClass(21), nullptr) << "registered, though not enabled";
    EXPECT_EQ(CreateInvoiceStyle(21, 1, QStringLiteral("5")), nullptr);
    EXPECT_EQ(CreateInvoiceStyle(99, 1, QStringLiteral("5")), nullptr);
    // The second argument comes back as BatchID. No fake server exists in this test, so the plain
    // style has to report itself prepared and accept the invalidation without any scripted answer.
    auto style = CreateInvoiceStyle(2, 8, QStringLiteral("1042"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->BatchID(), 8);
    EXPECT_TRUE(style->Prepared());
    EXPECT_TRUE(style->Invalidate(QStringLiteral("1042")));
}

TEST(ProduceInvoiceDialogs, LastMonthAndTodayCaptionsAndTheEndOfLastMonth)
{
    TFakeScreenResources resources;
    TScripted<TKalmoraProduceClientInvoiceDialogForm> dialog;
    // Must precede Execute, because both captions and the computed dates depend on it. A day in
    // January makes last month fall in the previous year, so a slip in the year would show: 15
    // January 2025 gives 31 December 2024.
    dialog.SetToday(QDate(2025, 1, 15));
    dialog.Steps = [](auto &D) { D.rbxActivityDateEndOfLastMonth->click(); };
    // The outputs start with values the dialog should not leave behind: -5 is no option code
    // expected here, and the valid start date below must be turned into an invalid one.
    int division = 0, incident = 0, location = 0, provider = 0, option = -5, feeType = 0;
    QDateTime start = QDateTime::currentDateTime(), end, invoiceDate;
    QString note;
    ASSERT_TRUE(dialog.Execute(0, division, incident, location, provider, option, start, end, invoiceDate, note, feeType));
    // The captions are matched to the character: this one has no space after the comma in the
    // date, while the one for today has.
    EXPECT_EQ(dialog.rbxActivityDateEndOfLastMonth->text(),
              QStringLiteral("Produce invoices for all activities up to the end of last month (December 31,2024)"));
    EXPECT_EQ(dialog.rbxInvoiceDateToday->text(), QStringLiteral("Produce invoice as of today's date (January 15, 2025)"));
    // Across these tests the option code is 0 for all activities, 1 for up to the end of last
    // month and 2 for the range of occurring dates.
    EXPECT_EQ(option, 1);
    EXPECT_FALSE(start.isValid()) << "StartDate 0";
    // The period ends in the last millisecond of the day, so an activity at any time on 31
    // December still falls within it. The invoice date, by contrast, is set to midnight.
    EXPECT_EQ(end, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(invoiceDate, QDateTime(QDate(2025, 1, 15), QTime(0, 0)));
    // All selected clients: only the "All" lines, both -1.
    EXPECT_EQ(incident, -1);
    EXPECT_EQ(dialog.cbxParties->AsText(), QStringLiteral("<All Selected Clients>"));
    EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("Produce Invoices"));
    EXPECT_TRUE(dialog.cbxDivisions->isEnabled());
    // A March with a leap day ends February on the 29th.
    EXPECT_EQ(TKalmoraProduceInvoiceDialogForm::EndOfLastMonth(QDate(2024, 3, 1)),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
}

// What the screens run: the dialog's end of period reaches the caller, and so
// the server, with its time.
TEST(ProduceInvoiceDialogs, TheRunnersHandOnTheEndOfLastMonthToTheMillisecond)
{
    // Fills the table of runners that KalmoraBillingDialogs returns, so it has to come before any
    // of them is called.
    RegisterAccountsDialogRunners();
    TFakeScreenResources resources;
    // These three answers are for the incident runner. Without the client record, a payor or an
    // incident line it would give up before showing its dialog, and the hook below would never
    // press OK.
    resources.Answer("INCIDENT_CLIENT", QVariant(),
                     Row(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"), {{QStringLiteral("ID"), 40}}));
    resources.Answer("InvoicingPayors", QStringLiteral("Blue Cross=5"));
    resources.Answer("ClientIncidents", QStringLiteral("01/02/2025  Knee=70"));
    int incident = 70, division = 0, party = 0, location = 0, provider = 0, option = 0, feeType = 0, style = -1;
    QString note;
    const TKalmoraBillingDialogs &runners = KalmoraBillingDialogs();
    using TRun = std::function<bool(QDateTime &, QDateTime &, QDateTime &)>;
    // The three runners take different parameter lists. Each lambda binds the rest by reference
    // and leaves only the start, end and invoice dates open, so that one loop can check them all.
    const QList<QPair<const char *, TRun>> cases{
        {"client", [&](QDateTime &S, QDateTime &E, QDateTime &I) {
             return runners.ProduceClientInvoice(nullptr, 0, division, incident, location, provider, option, S, E, I,
                                                 note, feeType);
         }},
        {"payor", [&](QDateTime &S, QDateTime &E, QDateTime &I) {
             return runners.ProducePayorInvoice(nullptr, 0, QString(), style, division, location, location, provider,
                                                option, S, E, I, note, feeType);
         }},
        {"incident", [&](QDateTime &S, QDateTime &E, QDateTime &I) {
             // Set again just before the call because the client runner was handed the same
             // variable and may have overwritten it. The scripted incident list knows only 70.
             incident = 70;
             return runners.ProduceIncidentInvoice(nullptr, QString(), incident, division, party, location, provider,
                                                   option, S, E, I, note, feeType);
         }},
    };
    for (const auto &[name, run] : cases) {
        QString refused;
        // Has to be arranged before the runner starts, since the runner does not return until its
        // dialog closes. Naming the common base form lets one hook serve all three dialogs.
        WhenShown<TKalmoraProduceInvoiceDialogForm>([&refused](TKalmoraProduceInvoiceDialogForm *D) {
            D->rbxActivityDateEndOfLastMonth->click();
            D->btnOK->click();
            // Still visible after OK means that a check refused. The hint is kept for the failure
            // message, and the dialog is cancelled so that the test fails with a reason instead of
            // waiting forever.
            if (D->isVisible()) {
                refused = D->HintText();
                D->SetModalResult(mrCancel);
            }
        });
        QDateTime start, end, invoiceDate;
        ASSERT_TRUE(run(start, end, invoiceDate)) << name << " " << refused.toStdString();
        EXPECT_EQ(option, 1) << name;
        // The runner creates its own dialog, so the test cannot call SetToday and works from the
        // current date on both sides.
        EXPECT_EQ(end, TKalmoraProduceInvoiceDialogForm::EndOfLastMonth(QDate::currentDate())) << name;
        // The line above compares with the dialog's own calculation. This one fixes the time
        // independently, so losing the milliseconds in both places would still be noticed.
        EXPECT_EQ(end.time(), QTime(23, 59, 59, 999)) << name;
        EXPECT_EQ(invoiceDate, QDateTime(QDate::currentDate(), QTime(0, 0))) << name;
    }
}

// The chain under test runs from the payor's record to style number 17, from there to the
// registered class and its group 1, and so to a dialog that offers only the service-date range.
TEST(ProduceInvoiceDialogs, AGroupOneStyleForcesTheServiceDateRangeAndBothDatesAreChecked)
{
    // Has to be registered before the dialog opens, or number 17 would not lead to a class of
    // group 1.
    TKalmoraInvoiceStyleRegistrar<TGroupOneStyle> style(17);
    int styleID = -1, division = 0, billing = 0, service = 0, provider = 0, option = 9, feeType = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    {
        // The inner block ends the life of this fake server before the second one is created
        // further down, so the two parts do not share answers.
        TFakeScreenResources resources;
        resources.Answer("CONTACT_DETAIL", QVariant(),
                         Row(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"),
                             {{QStringLiteral("ID"), 5}, {QStringLiteral("DISPLAY_NAME"), QStringLiteral("Blue Cross")}}));
        resources.Answer("PARTY_INVOICESTYLE", QVariant(),
                         Row(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PARTY_INVOICESTYLE"),
                             {{QStringLiteral("INVOICESTYLE_ID"), 17}}));
        TScripted<TKalmoraProducePayorInvoiceDialogForm> dialog;
        dialog.Steps = [](auto &D) {
            EXPECT_TRUE(D.rbxOccurringBetween->isChecked());
            EXPECT_FALSE(D.rbxAllActivityDates->isEnabled());
            EXPECT_FALSE(D.rbxActivityDateEndOfLastMonth->isEnabled());
            EXPECT_FALSE(D.rbxEnteredBetween->isEnabled());
            // Only the start is typed, so the range is half complete and OK must stop at the end
            // date, with the hint placed on that edit.
            TypeDate(D.edtOccurringStartDate, QDate(2025, 1, 1));
        };
        EXPECT_FALSE(dialog.Execute(5, QString(), styleID, division, billing, service, provider, option, start, end,
                                    invoiceDate, note, feeType));
        EXPECT_EQ(dialog.HintControl(), dialog.edtOccurringEndDate);
        EXPECT_EQ(dialog.HintText(), QStringLiteral("End date is missing."));
        // The 9 from the caller has become 0, although the forced choice is the range and would
        // have given 2. After a refused OK the caller therefore must not read the option as the
        // user's choice.
        EXPECT_EQ(option, 0) << "written before the dialog shows";
        EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("Produce Invoices for Blue Cross"));
        // Every enabled style of the program, and the "All Invoice Styles" line.
        TStringList styles;
        GetInvoiceStyleList(&styles);
        EXPECT_EQ(dialog.cbxInvoiceStyles->Items()->Count(), styles.Count() + 1);
    }

    // The invoice date is checked before the range.
    TFakeScreenResources again;
    again.Answer("CONTACT_DETAIL", QVariant(),
                 Row(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"),
                     {{QStringLiteral("DISPLAY_NAME"), QStringLiteral("Blue Cross")}}));
    again.Answer("PARTY_INVOICESTYLE", QVariant(),
                 Row(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PARTY_INVOICESTYLE"),
                     {{QStringLiteral("INVOICESTYLE_ID"), 17}}));
    TScripted<TKalmoraProducePayorInvoiceDialogForm> second;
    // Selects an explicit invoice date but types none, and leaves the forced range empty as well.
    // Both checks would fail, so the hint that appears tells which one runs first.
    second.Steps = [](auto &D) { D.rbxInvoiceDate->click(); };
    EXPECT_FALSE(second.Execute(5, QString(), styleID, division, billing, service, provider, option, start, end,
                                invoiceDate, note, feeType));
    EXPECT_EQ(second.HintControl(), second.edtInvoiceDate);
    EXPECT_EQ(second.HintText(), QStringLiteral("Invoice date is missing."));
}

// With a list of services handed in, the choice of period is fixed to all activities, and division
// and location are locked to what the incident's record says. The test follows these values from
// the scripted record to the caller's variables.
TEST(ProduceInvoiceDialogs, AnIncidentGivenServicesOffersOnlyAllActivities)
{
    TFakeScreenResources resources;
    // Division 3 and location 2 are the values expected back at the end. The caller passes 0 for
    // both, so they can only come from this record.
    resources.Answer("INCIDENT_CLIENT", QVariant(),
                     Row(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"),
                         {{QStringLiteral("ID"), 40}, {QStringLiteral("DIVISION_ID"), 3},
                          {QStringLiteral("SERVICELOCATION_ID"), 2}}));
    resources.Answer("InvoicingPayors", QStringLiteral("Blue Cross=5\r\nAcme Mutual=6"));
    resources.Answer("ClientIncidents", QStringLiteral("01/02/2025  Knee=70\r\n{*03/04/2024  Back*}=71"));
    // A table without rows means that the payor has no style on record, so no style group can
    // interfere with the all-activities choice.
    resources.Answer("PARTY_INVOICESTYLE", QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PARTY_INVOICESTYLE")));
    resources.Answer("UserLocations", QStringLiteral("Main=1\r\nNorth=2"));
    resources.Answer("Description", QStringLiteral("Orthopaedics=3"));
    TScripted<TKalmoraProduceIncidentInvoiceDialogForm> dialog;
    dialog.Steps = [](auto &D) {
        EXPECT_TRUE(D.rbxAllActivityDates->isChecked());
        EXPECT_TRUE(D.rbxAllActivityDates->isEnabled());
        EXPECT_FALSE(D.rbxActivityDateEndOfLastMonth->isEnabled());
        EXPECT_FALSE(D.rbxOccurringBetween->isEnabled());
        EXPECT_FALSE(D.rbxEnteredBetween->isEnabled());
        EXPECT_FALSE(D.cbxDivisions->isEnabled());
        EXPECT_FALSE(D.cbxLocations->isEnabled());
    };
    int incident = 70, division = 0, party = 0, location = 0, provider = 0, option = 0, feeType = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    ASSERT_TRUE(dialog.Execute(QStringLiteral("11,12"), incident, division, party, location, provider, option, start,
                               end, invoiceDate, note, feeType));
    EXPECT_EQ(incident, 70);
    // The caller names no payor, and the first of the two scripted lines, "Blue Cross=5", is
    // taken. The title checked below follows the same choice.
    EXPECT_EQ(party, 5);
    EXPECT_EQ(division, 3);
    EXPECT_EQ(location, 2);
    // Neither providers nor fee types have a scripted answer, and both come back as -1 in place of
    // the 0 passed in.
    EXPECT_EQ(provider, -1);
    EXPECT_EQ(feeType, -1);
    EXPECT_EQ(option, 0);
    EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("Produce Invoices for Blue Cross"));
    EXPECT_EQ(dialog.cbxIncidents->Items()->Strings(1), QStringLiteral("03/04/2024  Back=71")) << "markers stripped";
    // The line for all divisions carries 0 here, unlike the -1 of the line for all locations in
    // the reprint dialog. The result is still 3 because the record's division is selected.
    EXPECT_EQ(dialog.cbxDivisions->Items()->Strings(0), QStringLiteral("All Divisions=0"));
    const TFakeCall *payors = resources.LastCall(QStringLiteral("InvoicingPayors"));
    ASSERT_TRUE(payors);
    // The payor query must receive the service list along with the incident, so that the server
    // can limit the payors to those services.
    EXPECT_EQ(payors->Args, (QVariantList{70, QStringLiteral("11,12")}));
}

// Typing a date also selects the matching radio button, so the user never has to click it. Only
// one of the two ranges can hold dates at a time.
TEST(ProduceInvoiceDialogs, TypingOneRangeEmptiesTheOther)
{
    TFakeScreenResources resources;
    TScripted<TKalmoraProduceClientInvoiceDialogForm> dialog;
    dialog.Steps = [](auto &D) {
        TypeDate(D.edtEnteredStartDate, QDate(2025, 1, 2));
        TypeDate(D.edtEnteredEndDate, QDate(2025, 1, 9));
        EXPECT_TRUE(D.rbxEnteredBetween->isChecked());
        // The entered range is complete by now, so the one keystroke into the other range has
        // something to clear: both entered edits must be empty right after it.
        TypeDate(D.edtOccurringStartDate, QDate(2025, 1, 3));
        EXPECT_TRUE(D.rbxOccurringBetween->isChecked());
        EXPECT_TRUE(D.edtEnteredStartDate->AsValue().isEmpty());
        EXPECT_TRUE(D.edtEnteredEndDate->AsValue().isEmpty());
        TypeDate(D.edtOccurringEndDate, QDate(2025, 1, 20));
        TypeDate(D.edtInvoiceDate, QDate(2025, 2, 1));
        EXPECT_TRUE(D.rbxInvoiceDate->isChecked());
    };
    int division = 0, incident = 0, location = 0, provider = 0, option = 0, feeType = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    ASSERT_TRUE(dialog.Execute(0, division, incident, location, provider, option, start, end, invoiceDate, note, feeType));
    // The result must come from the second range: 3 to 20 January with option 2, not the 2 to 9
    // January typed first. Only the dates are compared, which leaves the times open.
    EXPECT_EQ(option, 2);
    EXPECT_EQ(start.date(), QDate(2025, 1, 3));
    EXPECT_EQ(end.date(), QDate(2025, 1, 20));
    EXPECT_EQ(invoiceDate.date(), QDate(2025, 2, 1));
}

// Walks through the points where the incident dialog gives up: no payors, no incidents, no client
// record. Execute returns false each time, but only the first two tell the user something.
TEST(ProduceInvoiceDialogs, NothingToInvoiceWarnsWithTheEightReasons)
{
    // A function rather than one shared table, because each block sets up its own fake server and
    // gives it a fresh record.
    const auto incidentRow = [] {
        return Row(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"), {{QStringLiteral("ID"), 40}});
    };
    int incident = 70, division = 0, party = 0, location = 0, provider = 0, option = 0, feeType = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    {
        TFakeScreenResources resources;
        resources.Answer("INCIDENT_CLIENT", QVariant(), incidentRow());
        resources.Answer("InvoicingPayors", QString());
        TScripted<TKalmoraProduceIncidentInvoiceDialogForm> dialog;
        EXPECT_FALSE(dialog.Execute(QString(), incident, division, party, location, provider, option, start, end,
                                    invoiceDate, note, feeType));
        // Stops the test here when nothing was recorded, since first() must not be called on an
        // empty list.
        ASSERT_EQ(resources.Messages.size(), 1);
        // A recorded message reads title|heading|text. The title tells the two warnings apart:
        // "Invoices" when there are no payors, "Validating..." when there are no incidents.
        EXPECT_EQ(resources.Messages.first(), QStringLiteral("Invoices|Nothing to invoice!|") + Reasons);
    }
    {
        TFakeScreenResources resources;
        resources.Answer("INCIDENT_CLIENT", QVariant(), incidentRow());
        resources.Answer("InvoicingPayors", QStringLiteral("Blue Cross=5"));
        resources.Answer("ClientIncidents", QString());
        TScripted<TKalmoraProduceIncidentInvoiceDialogForm> dialog;
        EXPECT_FALSE(dialog.Execute(QString(), incident, division, party, location, provider, option, start, end,
                                    invoiceDate, note, feeType));
        ASSERT_EQ(resources.Messages.size(), 1);
        EXPECT_TRUE(resources.Messages.first().startsWith(QStringLiteral("Validating...|Nothing to invoice!|")));
    }
    {
        // No incident record at all: no message.
        TFakeScreenResources resources;
        TScripted<TKalmoraProduceIncidentInvoiceDialogForm> dialog;
        EXPECT_FALSE(dialog.Execute(QString(), incident, division, party, location, provider, option, start, end,
                                    invoiceDate, note, feeType));
        EXPECT_TRUE(resources.Messages.isEmpty());
    }
}

TEST(InvoiceReprintDialog, CancelNumbersOnlyAndOKEnabling)
{
    TFakeScreenResources resources;
    // Every output starts with a recognisable value, so the Cancel part can tell which ones the
    // dialog resets and which it leaves alone.
    int mode = 7, from = 5, to = 6, division = 3, location = 2;
    QDate start(2020, 1, 1), end(2020, 1, 2);
    bool byNumber = false;
    {
        TScripted<TKalmoraInvoiceReprintOptionDialogForm> dialog;
        dialog.PressOK = false;
        EXPECT_FALSE(dialog.Execute(mode, start, end, from, to, division, location, byNumber));
        // On Cancel the caller gets -1 as the mode, invalid dates, zero numbers and order by
        // number. Division and location stay, so a caller has to look at the return value or the
        // mode before using them.
        EXPECT_EQ(mode, -1);
        EXPECT_FALSE(start.isValid());
        EXPECT_FALSE(end.isValid());
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 0);
        EXPECT_TRUE(byNumber);
        EXPECT_EQ(division, 3) << "kept on Cancel";
        EXPECT_EQ(location, 2);
    }
    // Scripted only now, after the cancelled dialog. The next one starts with division 3 and
    // location 2, still held in the variables from before.
    resources.Answer("UserLocations", QStringLiteral("Main=1\r\nNorth=2"));
    resources.Answer("Description", QStringLiteral("Orthopaedics=3"));
    TScripted<TKalmoraInvoiceReprintOptionDialogForm> dialog;
    dialog.Steps = [](auto &D) {
        EXPECT_TRUE(D.edtStartDate->AsDate().isValid()) << "today";
        // A number in either edit replaces the date range, which started out as today. With only
        // the upper end typed, the result is mode 1 from 0 to 1042, so an empty lower end is
        // passed on as 0.
        D.edtToInvoice->ChangeValue(QStringLiteral("1042"));
        EXPECT_FALSE(D.edtStartDate->AsDate().isValid());
        EXPECT_FALSE(D.edtEndDate->AsDate().isValid());
        EXPECT_TRUE(D.btnOK->isEnabled());
        D.rbxOrderByName->click();
    };
    ASSERT_TRUE(dialog.Execute(mode, start, end, from, to, division, location, byNumber));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 1042);
    EXPECT_FALSE(byNumber);
    EXPECT_EQ(location, 2) << "preselected";
    EXPECT_EQ(division, -1) << "a single division: no line selected";
    EXPECT_EQ(dialog.cbxLocations->Items()->Strings(0), QStringLiteral("All Locations=-1"));

    TScripted<TKalmoraInvoiceReprintOptionDialogForm> cleared;
    cleared.Steps = [](auto &D) {
        D.edtFromInvoice->ChangeValue(QStringLiteral("10"));
        D.edtToInvoice->ChangeValue(QStringLiteral("12"));
        // One remaining number is enough to keep OK enabled. Once the second is emptied too,
        // neither numbers nor dates are left, OK goes grey, and the click in ShowModal has no
        // effect, which gives mode -1.
        D.edtFromInvoice->ChangeValue(QString());
        EXPECT_TRUE(D.btnOK->isEnabled());
        D.edtToInvoice->ChangeValue(QString());
        EXPECT_FALSE(D.btnOK->isEnabled());
    };
    EXPECT_FALSE(cleared.Execute(mode, start, end, from, to, division, location, byNumber));
    EXPECT_EQ(mode, -1);
}

namespace AccountsDialogsTestLocal {

// The base constructor runs first, so the fake server is already in place when the table defaults
// are built. The new-contact tests need those defaults to show that a caller's line overrides
// them.
class TContactResources : public TFakeScreenResources
{
public:
    TContactResources() { BuildDBDefaultValues(); }
};

// Overrides the save step, so the record is captured instead of being sent. The lists grow
// together: the same index in each belongs to the same call.
class TRecordingContactDialog : public TScripted<TKalmoraNewContactDialogForm>
{
public:
    using TScripted<TKalmoraNewContactDialogForm>::TScripted;
    QStringList Sent;
    QList<QVariant> SentIDs, SentCountries, SentTypes;
    void ApplyChange(const QString &AServiceName, const QString &AFunc, TDataSet *ds) override
    {
        Sent << ApplyChangeName(AServiceName, AFunc);
        // The field values are copied out during the call, so the checks after Execute do not
        // depend on the dataset still being there.
        SentIDs << ds->FieldByName(QStringLiteral("ID"))->Value();
        SentCountries << ds->FieldByName(QStringLiteral("COUNTRY_ID"))->Value();
        SentTypes << ds->FieldByName(QStringLiteral("CONTACT_TYPE"))->Value();
    }
};

// A table without rows lets the dialog open for a new contact. That differs from getting no record
// at all, where it is not shown.
TDataSet *EmptyContact()
{
    return TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"));
}

} // namespace AccountsDialogsTestLocal

// Follows a new doctor from empty form to saved record: the last name unlocks OK, a number is
// drawn from the sequence, and the same number is both stored in the record and returned.
TEST(NewContactDialog, ADoctorShowsItsFieldsAndTheCallersLinesBeatTheTableDefaults)
{
    TContactResources resources;
    resources.Answer("CONTACT_DETAIL", QVariant(), EmptyContact());
    resources.Answer("Description", QStringLiteral("Surgeons=4\r\nClinics=5"));
    resources.Answer("GetValue", 930);
    TRecordingContactDialog dialog;
    dialog.Steps = [](auto &D) {
        EXPECT_FALSE(D.btnOK->isEnabled());
        // The scripted ShowModal never really shows the form, so isVisible would be false for
        // every child. isVisibleTo asks whether the edit would appear if the form did.
        EXPECT_TRUE(D.edtLicense->isVisibleTo(&D));
        EXPECT_TRUE(D.edtCredentials->isVisibleTo(&D));
        EXPECT_TRUE(D.edtJobTitle->isVisibleTo(&D));
        EXPECT_TRUE(D.cbxCategory->isVisibleTo(&D));
        D.edtLastName->ChangeValue(QStringLiteral("Osler"));
        EXPECT_TRUE(D.btnOK->isEnabled());
        D.edtWorkPhone->ChangeValue(QStringLiteral("5551234567"));
        D.edtLicense->ChangeValue(QStringLiteral("NPI-77"));
        D.cbxCategory->ChangeValue(QStringLiteral("5"));
    };
    // The fax starts as "old" and is not typed in the steps, so the empty result shows that a save
    // overwrites the caller's text with what the form holds.
    QString phone, fax = QStringLiteral("old"), license = QStringLiteral("x");
    int category = 9;
    const int id = dialog.Execute(-1, QStringLiteral("New Family Doctor"), QStringLiteral("DR"),
                                  {QStringLiteral("COUNTRY_ID=1")}, phone, fax, license, category);
    EXPECT_EQ(id, 930);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Family Doctor"));
    EXPECT_EQ(license, QStringLiteral("NPI-77"));
    EXPECT_EQ(category, 5);
    // Only tested for being filled, as the dialog may format the ten digits typed.
    EXPECT_FALSE(phone.isEmpty());
    EXPECT_TRUE(fax.isEmpty());
    ASSERT_EQ(dialog.Sent, QStringList{QStringLiteral("SERVICE_CONTACT.CONTACT_DETAIL")});
    EXPECT_EQ(dialog.SentIDs.first().toInt(), 930);
    EXPECT_EQ(dialog.SentCountries.first().toInt(), 1) << "the caller's line wins over the table's 2";
    EXPECT_EQ(dialog.SentTypes.first().toString(), QStringLiteral("DR"));
    const TFakeCall *seq = resources.LastCall(QStringLiteral("GetValue"));
    ASSERT_TRUE(seq);
    // One number is requested from SEQ_CONTACT. The scripted answer 930 then has to turn up as the
    // record's ID and as the return value.
    EXPECT_EQ(seq->Args, (QVariantList{QStringLiteral("SEQ_CONTACT"), 1}));
}

// After Cancel the outputs split in two: license and category are reset to empty and -1, while
// phone and fax keep what the caller passed, even though a fax was typed.
TEST(NewContactDialog, APayorHidesTheDoctorFieldsAndCancelSendsNothing)
{
    TContactResources resources;
    resources.Answer("CONTACT_DETAIL", QVariant(), EmptyContact());
    TRecordingContactDialog dialog;
    dialog.PressOK = false;
    dialog.Steps = [](auto &D) {
        EXPECT_FALSE(D.edtLicense->isVisibleTo(&D));
        EXPECT_FALSE(D.edtCredentials->isVisibleTo(&D));
        EXPECT_FALSE(D.edtJobTitle->isVisibleTo(&D));
        EXPECT_FALSE(D.cbxCategory->isVisibleTo(&D));
        D.edtLastName->ChangeValue(QStringLiteral("Acme Mutual"));
        D.edtFax->ChangeValue(QStringLiteral("5550000000"));
    };
    QString phone = QStringLiteral("p"), fax = QStringLiteral("f"), license = QStringLiteral("x");
    int category = 9;
    EXPECT_EQ(dialog.Execute(-1, QStringLiteral("New Payor"), QStringLiteral("PA"), {}, phone, fax, license, category), -1);
    EXPECT_TRUE(dialog.Sent.isEmpty());
    // The contact number is drawn only when saving, so a cancelled dialog uses up none of the
    // sequence.
    EXPECT_EQ(resources.CallCount(QStringLiteral("GetValue")), 0);
    EXPECT_TRUE(license.isEmpty());
    EXPECT_EQ(category, -1);
    EXPECT_EQ(phone, QStringLiteral("p"));
    EXPECT_EQ(fax, QStringLiteral("f"));

    // No record from the server: not shown, -1.
    TRecordingContactDialog none;
    bool shown = false;
    // The steps run only from ShowModal, so the flag staying false proves that Execute returned
    // before showing the form. The -1 alone would not, since Cancel returns it too.
    none.Steps = [&shown](auto &) { shown = true; };
    EXPECT_EQ(none.Execute(12, QStringLiteral("Contact"), QStringLiteral("XX"), {}, phone, fax, license, category), -1);
    EXPECT_FALSE(shown);
}
