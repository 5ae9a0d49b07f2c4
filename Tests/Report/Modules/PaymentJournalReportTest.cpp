// The payment journal's report definition (the payment description pattern,
// the datasets each report type asks for with their parameters, the header
// texts) and its options screen (lists, switches, checks, what a run gets).
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.PaymentJournal.h"
#include "Modules/Finances/Report.UI.PaymentJournal.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace PaymentJournalReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Sets up a details run (report type 1) with no single payor, client or other choice picked. The
// two flags for deleted payments and user stamps are switched on so that a summary query sending N
// shows the report overriding them. R must outlive Report, which keeps working through the pointer
// it gets in SetUp, hence the order of the two members.
class PaymentJournalReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraPaymentJournalReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        Report.SetResources(&R);
        Report.StartDate = QDate(2026, 12, 1);
        Report.EndDate = QDate(2026, 12, 10);
        Report.DateType = 1;
        Report.StartFrom = QDate(1900, 1, 1);
        Report.EndTo = QDate(2026, 12, 10);
        Report.ReportType = 1;
        Report.PayorRange = 3;
        Report.PaymentMethodStyleID = 3;
        Report.ShowDeletedPayments = true;
        Report.ShowUserAndStamp = true;
        // The blanks around the text are deliberate: the query has to get a trimmed, wrapped
        // pattern, while the header variable has to keep the text just as typed.
        Report.PaymentDesc = QStringLiteral(" eob ");
        for (int *id : {&Report.PayorID, &Report.ClientID, &Report.LedgerAccountID, &Report.PaymentMethodID,
                        &Report.ProviderID, &Report.CollectionStatusID, &Report.DivisionID, &Report.LocationID,
                        &Report.NetworkID, &Report.ZoneID, &Report.UserID})
            *id = -1;
    }
    QString Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report.FindParam(QLatin1String(AName));
        return p ? p->Value.toString() : QStringLiteral("<none>");
    }
};

} // namespace PaymentJournalReportTestLocal

using namespace PaymentJournalReportTestLocal;

// A run of blanks or punctuation collapses to a single %, and the upper-cased result gets a % at
// both ends: "smith, john" has a comma and a blank in the middle, yet gives %SMITH%JOHN%. Blank
// input and pure punctuation differ: nothing typed gives a lone %, while "/?_" or "--" gives an
// empty pattern.
TEST(PaymentJournalPattern, SeparatorRunsBecomeOneWildcardAndTheTextIsWrapped)
{
    const QString letters300(300, u'a');
    const struct
    {
        QString Typed, Pattern;
    } cases[] = {
        {QStringLiteral("Visa?refund_2024"), QStringLiteral("%VISA%REFUND%2024%")},
        {QStringLiteral(" !cheque. "), QStringLiteral("%CHEQUE%")},
        {QStringLiteral(" smith, john "), QStringLiteral("%SMITH%JOHN%")},
        {QStringLiteral("a--b"), QStringLiteral("%A%B%")},
        {QStringLiteral("/?_"), QString()},
        {QStringLiteral("--"), QString()},
        {QString(), QStringLiteral("%")},
        {QStringLiteral("   "), QStringLiteral("%")},
        {QStringLiteral("Zoë\u2013Lee"), QStringLiteral("%ZOË\u2013LEE%")}, // a dash above code 255 is a letter
        {letters300, QStringLiteral("%") + QString(254, u'A') + u'%'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraCustomPaymentJournalReport::BuildDescriptionPattern(c.Typed), c.Pattern)
            << c.Typed.toStdString();
    // The text is cut to 254 characters before it is wrapped, so 300 letters end as 254 plus the
    // two wildcards, 256 in all. Cutting after wrapping would lose the closing wildcard.
    EXPECT_EQ(TKalmoraCustomPaymentJournalReport::BuildDescriptionPattern(letters300).size(), 256);
}

TEST_F(PaymentJournalReport, DetailsAskEveryQueryButTheProviderSummaryWithTheirParameters)
{
    ASSERT_TRUE(Report.PrepareDatasets(0));
    const auto *main = R.Last(QStringLiteral("PaymentJournal"));
    ASSERT_TRUE(main);
    // The pairs are compared as a list, so the order counts as well as the values. Other checks
    // here read arguments by position and rely on it: 7 is ShowDeletedPayments, 8 is
    // ShowUserAndStamp and 10 is PaymentDesc. A parameter inserted before those shifts them all.
    EXPECT_EQ(TScriptedResources::Pairs(*main),
              (QStringList{"StartDate=2026-12-01", "EndDate=2026-12-10", "DateType=1", "StartFrom=1900-01-01",
                           "EndTo=2026-12-10", "PayorRange=3", "PaymentMethodStyleID=3", "ShowDeletedPayments=Y",
                           "ShowUserAndStamp=Y", "ShowReversalsOnly=N", "PaymentDesc=%EOB%", "PayorID=-1",
                           "ClientID=-1", "LedgerAccountID=-1", "PaymentMethodID=-1", "ProviderID=-1",
                           "CollectionStatusID=-1", "DivisionID=-1", "LocationID=-1", "NetworkID=-1", "ZoneID=-1",
                           "ActionID=30050", "SecurityUserID=7", "UserID=-1"}));
    const auto *method = R.Last(QStringLiteral("PaymentJournalSummaryByMethod"));
    ASSERT_TRUE(method);
    // This summary takes as many parameters as the main query, 24, so positions 7 and 8 are read
    // as the same two flags. The fixture set both to true, and they still have to arrive as N.
    EXPECT_EQ(method->Params.size(), 24);
    EXPECT_EQ(method->Args.value(7).toString(), QStringLiteral("N")) << "summaries leave deleted payments out";
    EXPECT_EQ(method->Args.value(8).toString(), QStringLiteral("N"));
    const auto *age = R.Last(QStringLiteral("PaymentJournalSummaryByAge"));
    ASSERT_TRUE(age);
    // The summary by age takes two parameters fewer than the main query, and ShowDeletedPayments
    // is one of those it lacks, so positions past that flag don't match the main query's.
    EXPECT_EQ(age->Params.size(), 22);
    EXPECT_FALSE(age->Params.contains(QStringLiteral("ShowDeletedPayments")));
    EXPECT_TRUE(R.Last(QStringLiteral("PaymentJournalSummaryByLedgerAccount")));
    EXPECT_FALSE(R.Last(QStringLiteral("PaymentJournalSummaryByProvider")));
    EXPECT_FALSE(R.Last(QStringLiteral("PaymentJournalSummaryByPaymentDescription")))
        << "no description summary unless asked";
    EXPECT_EQ(Param("PaymentDesc"), QStringLiteral(" eob ")) << "the variable keeps the typed text";
}

TEST_F(PaymentJournalReport, ProviderSummaryOnlyAsksTheProviderSummaryAlone)
{
    Report.ReportType = 3;
    // The description summary follows its own switch and not the report type: it is asked for
    // below even though type 3 drops the detail query and the other summaries.
    Report.ShowSummaryByDesc = true;
    ASSERT_TRUE(Report.PrepareDatasets(0));
    for (const char *func : {"PaymentJournal", "PaymentJournalSummaryByMethod", "PaymentJournalSummaryByAge",
                             "PaymentJournalSummaryByLedgerAccount"})
        EXPECT_FALSE(R.Last(QLatin1String(func))) << func;
    const auto *provider = R.Last(QStringLiteral("PaymentJournalSummaryByProvider"));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->Args.value(7).toString(), QStringLiteral("N"));
    EXPECT_EQ(provider->Args.value(8).toString(), QStringLiteral("N"));
    EXPECT_TRUE(R.Last(QStringLiteral("PaymentJournalSummaryByPaymentDescription")));
    // The empty tables carry the catalogue's fields.
    TDataSet *journal = Report.DataSetByName(QStringLiteral("PaymentJournal"));
    // The table is looked up in the report and not among the calls, because the journal query was
    // never sent in this run; the report still has to offer the dataset with its fields.
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->FindField(QStringLiteral("AMOUNT")));
    TDataSet *division = Report.DataSetByName(QStringLiteral("DivisionSummary"));
    ASSERT_TRUE(division);
    EXPECT_TRUE(division->FindField(QStringLiteral("TOTAL_AMOUNT")));
}

TEST_F(PaymentJournalReport, HeaderTextsNameTheChoicesOrTheirAllEntries)
{
    // A chosen payor wins over the range: range 3 with ID 12 gives the payor's name, while the
    // same range with ID -1 gives "All Payors". With no single payor, 1 stands for client
    // payments, 2 for payor payments, 3 for both and 0 for neither, which leaves the text empty.
    const struct
    {
        int PayorRange;
        int PayorID;
        QString Payor;
    } cases[] = {
        {1, -1, QStringLiteral("Client Payments Only")},
        {2, -1, QStringLiteral("Payor Payments Only")},
        {3, -1, QStringLiteral("All Payors")},
        {0, -1, QString()},
        {3, 12, QStringLiteral("Payor: Northwind Mutual")},
    };
    // The name is set for all the cases, so the ones with ID -1 also show that a leftover payor
    // name is ignored when no payor is chosen.
    Report.PayorName = QStringLiteral("Northwind Mutual");
    for (const auto &c : cases) {
        Report.PayorRange = c.PayorRange;
        Report.PayorID = c.PayorID;
        ASSERT_TRUE(Report.PrepareDatasets(0));
        EXPECT_EQ(Param("PayorDesc"), c.Payor) << c.PayorRange << ' ' << c.PayorID;
    }
    // LocationID is -1 here as it is for the other choices, but the fixture leaves LocationName
    // empty. The text follows the name, so no "All Locations" is made up from the ID; once the
    // name is set below, it appears unchanged.
    EXPECT_EQ(Param("LocationDesc"), QString()) << "a disabled location list names none";
    Report.LocationName = QStringLiteral("All Locations");
    Report.UserID = 4;
    Report.UserName = QStringLiteral("Berg, Ida");
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_EQ(Param("LocationDesc"), QStringLiteral("All Locations"));
    EXPECT_EQ(Param("UserDesc"), QStringLiteral("Entered by: Berg, Ida"));
    EXPECT_EQ(Param("ClientDesc"), QStringLiteral("All Clients"));
}

// ---------------------------------------------------------------- the options screen

namespace PaymentJournalReportTestLocal {

// Two sets of resources are at work: Host.Resources answers the lists the screen loads, and the
// object made by the factory takes the queries of the report. Both are set up for user 7, and for
// location 1 with several sites allowed. A test opens the form, changes its controls, applies them
// and looks at the report or at the recorded calls.
class PaymentJournalScreen : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Null until the factory first runs, and replaced on each later run, so it shows the calls of
    // the newest resources object and not those of a screen opened earlier.
    TScriptedResources *Report = nullptr; // the screen's, made by the seam
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory,
                          std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new TScriptedResources;
                              Report->Session().UserID = 7;
                              Report->SetTitleLocationID(1);
                              Report->GlobalSettings()->SetAllowMultipleSites(true);
                              return Report;
                          })};
    // A fixed default printer keeps the screen independent of the printers installed on the
    // machine that runs the tests.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    void SetUp() override
    {
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(true);
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7},
                                                                        {"name", "tester"},
                                                                        {"loginlocationid", 1},
                                                                        {"viewselfreports", false}});
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        // This is the one permission the user gets. 30050 is also the ActionID the journal queries
        // send, and nothing is granted for location 2, which the check for a forbidden location
        // depends on.
        t->AppendRecord({QStringLiteral("1.30050"), 0x8000});
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        // The table still belongs to the fixture after loading, so it is freed here.
        delete t;
    }
    // The answers are registered before ShowModule because the form fills its lists from them
    // while it opens. Each answer holds Name=ID lines parted by CR LF. The result is null when no
    // module became active or its form is of another type, so callers assert on it before use.
    TKalmoraPaymentJournalReportModuleForm *Open()
    {
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Hale, Simone=11"));
        Host.Resources.Answer(QStringLiteral("Users"), QStringLiteral("admin=1\r\nBerg, Ida=4"));
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Northwind Mutual=21"));
        Host.Resources.Answer(QStringLiteral("PaymentTypes"), QStringLiteral("Cash=1\r\nCheque=2"));
        Host.Resources.Answer(QStringLiteral("LedgerAccountList"), QStringLiteral("4000 Fees=5"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("In collection=3"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nHarbor=2"));
        Host.Manager->ShowModule(QStringLiteral("M_405"));
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraPaymentJournalReportModuleForm *>(module->Form()) : nullptr;
    }
    // Copies the screen's options into the main report as a preview would, without running it.
    // EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
    // value; a failed apply is reported with the screen's hint and the test goes on.
    TKalmoraPaymentJournalReport *Applied(TKalmoraPaymentJournalReportModuleForm *AForm)
    {
        EXPECT_TRUE(AForm->ApplyOptions(AForm->MainReport(), rsPreview)) << AForm->LastHint().toStdString();
        return dynamic_cast<TKalmoraPaymentJournalReport *>(AForm->MainReport());
    }
};

} // namespace PaymentJournalReportTestLocal

TEST_F(PaymentJournalScreen, OpensWithItsListsAndDefaults)
{
    TKalmoraPaymentJournalReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Payment Journal Options"));
    // The screen puts its own two entries ahead of the server's: -1 for all and 0 for payments
    // with no status. The server's answer held just "In collection=3".
    EXPECT_EQ(form->cbxCollectionStatus->Items()->ToQStringList(),
              (QStringList{"<All Collection Status>=-1", "<NO COLLECTION STATUS>=0", "In collection=3"}));
    EXPECT_EQ(form->cbxCollectionStatus->AsInteger(), -1);
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("UserLocations")).front().Args, (QVariantList{30050, 7}));
    EXPECT_EQ(form->edtStartFrom->AsDate(), QDate(1900, 1, 1));
    // The second date range shows its default from the start but can't be edited until the entry
    // date button is clicked, as the checks after the click confirm.
    EXPECT_FALSE(form->edtStartFrom->isEnabled());
    EXPECT_TRUE(form->cbxPayor->isEnabled()) << "the payor list stays usable";
    EXPECT_FALSE(form->actExport->isVisible());
    form->rbxByEntryDate->click();
    EXPECT_TRUE(form->edtStartFrom->isEnabled());
    EXPECT_TRUE(form->edtEndTo->isEnabled());
}

// The steps share one form and build on each other: each starts from the switches the previous one
// left, so moving or removing a step changes what the later ones should expect.
TEST_F(PaymentJournalScreen, TheSwitchesDecideWhatTheRunGets)
{
    TKalmoraPaymentJournalReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    // One payment method: no payments/adjustments switch, style 0.
    form->cbxPaymentMethod->SetAsInteger(2);
    // The list was set from code, so the controls are brought up to date by hand before their
    // enabled states are read.
    form->UpdateControls();
    EXPECT_FALSE(form->chkShowPayments->isEnabled());
    EXPECT_FALSE(form->chkShowAdjustments->isEnabled());
    TKalmoraPaymentJournalReport *r = Applied(form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->PaymentMethodStyleID, 0);
    EXPECT_EQ(r->PaymentMethodName, QStringLiteral("Cheque"));

    // Client payments only, all payors.
    form->cbxPaymentMethod->SetAsInteger(-1);
    // The click unticks payor payments and leaves client payments ticked, so the range falls from
    // 3 to 1. Unticking client payments further down takes it to 0.
    form->chkShowPayorPayments->click();
    EXPECT_FALSE(form->cbxPayor->isEnabled());
    EXPECT_TRUE(form->cbxClient->isEnabled());
    form->edtPaymentDesc->setText(QStringLiteral("EOB 778"));
    r = Applied(form);
    EXPECT_EQ(r->PayorRange, 1);
    // With the method back at -1 the two payment and adjustment switches count again, and as both
    // are still ticked the style returns from 0 to 3.
    EXPECT_EQ(r->PaymentMethodStyleID, 3);
    EXPECT_EQ(r->PaymentDesc, QStringLiteral("EOB 778"));
    // Applying the options only fills the report's fields; the header text and the recorded query
    // exist once the datasets are prepared.
    ASSERT_TRUE(r->PrepareDatasets(0));
    EXPECT_EQ(r->FindParam(QStringLiteral("PayorDesc"))->Value.toString(), QStringLiteral("Client Payments Only"));
    // Position 10 is PaymentDesc in the main query's order. The blank in "EOB 778" becomes a
    // wildcard, giving %EOB%778%.
    EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QStringLiteral("PaymentJournal"))).value(10),
              QStringLiteral("PaymentDesc=%EOB%778%"));

    // Neither kind of payment: both lists disabled, no payor text.
    form->chkShowClientPayments->click();
    EXPECT_FALSE(form->cbxPayor->isEnabled());
    EXPECT_FALSE(form->cbxClient->isEnabled());
    EXPECT_FALSE(form->chkShowDeletedPayments->isEnabled());
    r = Applied(form);
    EXPECT_EQ(r->PayorRange, 0);
    EXPECT_TRUE(r->ShowDeletedPayments) << "a disabled but ticked box still asks for deleted payments";
    EXPECT_FALSE(r->ShowUserAndStamp);
    ASSERT_TRUE(r->PrepareDatasets(0));
    EXPECT_EQ(r->FindParam(QStringLiteral("PayorDesc"))->Value.toString(), QString());
    // The query is still sent with range 0, and position 7 shows that the ticked box reaches it as
    // Y.
    EXPECT_EQ(Report->Last(QStringLiteral("PaymentJournal"))->Args.value(7).toString(), QStringLiteral("Y"));

    // Provider summary only.
    form->rbxShowProviderSummaryOnly->click();
    EXPECT_FALSE(form->chkSummarizeByDesc->isEnabled());
    EXPECT_FALSE(form->chkShowPaymentMethodTotals->isEnabled());
    EXPECT_EQ(Applied(form)->ReportType, 3);
}

// Each case spoils one thing on a freshly opened form, so the hint that comes up belongs to that
// one check. The control named is the one the user is sent to, which need not be the one changed:
// a start date one day after the end date points at edtEndDate.
TEST_F(PaymentJournalScreen, ChecksStopARunWithTheirHint)
{
    const struct
    {
        std::function<void(TKalmoraPaymentJournalReportModuleForm *)> Change;
        const char *Hint;
        const char *Control;
    } cases[] = {
        {[](auto *f) { f->edtStartDate->SetAsValue(QString()); }, "Start date is missing.", "edtStartDate"},
        {[](auto *f) { f->edtStartDate->SetAsDate(f->edtEndDate->AsDate().addDays(1)); },
         "The ending date cannot be earlier than starting date.", "edtEndDate"},
        {[](auto *f) {
             // The click comes first because edtEndTo is disabled until the entry date range is
             // chosen.
             f->rbxByEntryDate->click();
             f->edtEndTo->SetAsValue(QString());
         },
         "End date is missing.", "edtEndTo"},
        {[](auto *f) {
             // With no single method chosen, unticking both kinds leaves nothing to report, and
             // the hint points at the method list instead of the two boxes.
             f->chkShowPayments->setChecked(false);
             f->chkShowAdjustments->setChecked(false);
         },
         "Payment method is missing.", "cbxPaymentMethod"},
        {[](auto *f) { f->cbxLedgerAccount->SetItemIndex(-1); }, "Ledger account must NOT be blank!", "cbxLedgerAccount"},
        {[](auto *f) { f->cbxUser->SetItemIndex(-1); }, "User is missing", "cbxUser"},
        {[](auto *f) { f->cbxLocation->SetAsInteger(2); },
         "You are not allowed to access Payment Journal report at this location.", "cbxLocation"},
        {[](auto *f) { f->cbxZone->SetItemIndex(-1); }, "Zone is missing.", "cbxZone"},
    };
    for (const auto &c : cases) {
        TKalmoraPaymentJournalReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        c.Change(form);
        // Leaving the first page beforehand is what gives the later page check its meaning: a
        // failed check has to bring back page 0, where the control in question sits.
        form->pgcOptions->SetActivePageIndex(1);
        form->actPreview->trigger();
        EXPECT_EQ(form->LastHint(), QLatin1String(c.Hint));
        // This has to be an ASSERT, since the next line reads the control's name through the
        // pointer.
        ASSERT_TRUE(form->LastHintControl()) << c.Hint;
        EXPECT_EQ(form->LastHintControl()->objectName(), QLatin1String(c.Control)) << c.Hint;
        EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 0) << c.Hint;
        // A stopped run must not have sent the journal query, which shows that the checks come
        // before any data is asked for.
        EXPECT_FALSE(Report->Last(QStringLiteral("PaymentJournal"))) << c.Hint;
        // Closing the module lets the next case open a new form instead of meeting the values this
        // case changed.
        Host.Manager->CloseModule(QStringLiteral("M_405"));
    }
}
