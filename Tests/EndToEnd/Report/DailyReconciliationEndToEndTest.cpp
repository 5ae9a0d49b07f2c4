// The daily reconciliation as a new user meets it against the demo server:
// opened from the Reports menu's Operations group, it starts on today; run
// for the East Clinic's day before yesterday it prints what that day earned
// and collected, each provider on pages of his own when asked; the saved
// options come back as they were written.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Operations/Report.DailyReconciliation.h"
#include "Modules/Operations/Report.UI.DailyReconciliation.h"
#include "ReportPreview.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace DailyReconciliationEndToEndTestLocal {

// Builds on the plain client fixture and brings its own folder, print target and printer list. The
// order of the members matters: PrintToFile is initialised from Dir and so must follow it, and
// since members are destroyed in reverse, both overrides are gone before the folder is deleted.
class DailyReconciliationEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    TSeamOverride PrintToFile{KalmoraReportSeams::PrintJob, PrintsToFile(Dir.filePath(QStringLiteral("printed.pdf")))};
    // One made-up default printer stands in for the machine's own, so the options screen behaves
    // the same on a computer that has none.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    void SetUp() override
    {
        // The database lives in memory, so each test starts from fresh demo data, and the rows one
        // test inserts or changes never reach another.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Opens the screen through the menu and sets a period of one day, two days ago. Returns null
    // when the form does not open, which callers assert on. Division, location and dates are set
    // here; other options stay as the screen offers them, so tests can check the defaults
    // afterwards.
    TKalmoraDailyReconciliationReportModuleForm *OpenForEastClinic()
    {
        auto *form = OpenFromMenu<TKalmoraDailyReconciliationReportModuleForm>(
            "M_408", "REPORTS", "Operations", "Daily Reconciliation Report...");
        if (!form)
            return nullptr;
        // Taken once for both ends, so the period stays a single day even if midnight passes
        // between the two calls.
        const QDate day = QDate::currentDate().addDays(-2);
        form->edtStartDate->SetAsDate(day);
        form->edtEndDate->SetAsDate(day);
        // The items are pairs of the form "Name=ID", and Names gives the part before the equals
        // sign. Choosing by name keeps the test free of the division's number; if no name matches,
        // the selection stays as it was.
        for (int i = 0; i < form->cbxDivision->Items()->Count(); ++i)
            if (form->cbxDivision->Items()->Names(i) == QStringLiteral("East Clinic"))
                form->cbxDivision->SetItemIndex(i);
        form->cbxLocation->SetAsInteger(-1);
        return form;
    }

    // Runs the preview as the button does, then exports the same report to a PDF and returns its
    // text with a form feed between pages. Any message shown by the preview counts as a failure,
    // so a test that expects one must trigger the action itself. A failed export gives an empty
    // string, which is why callers also look for text that must be there.
    QString Preview(TKalmoraDailyReconciliationReportModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport()->ExportPDFFile(pdf, false) ? ReportTestSupport::PdfPages(pdf, true).join(u'\f') : QString();
    }
};

} // namespace DailyReconciliationEndToEndTestLocal

using DailyReconciliationEndToEndTestLocal::DailyReconciliationEndToEnd;

TEST_F(DailyReconciliationEndToEnd, PrintsWhatTheEastClinicEarnedAndCollectedThatDay)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Daily Reconciliation Options"));
    // These are the screen's defaults: OpenForEastClinic touches neither the provider, the date
    // type nor the products box.
    EXPECT_EQ(form->cbxProvider->AsText(), QStringLiteral("<All Providers>"));
    EXPECT_TRUE(form->rbxShowByContactDate->isChecked());
    EXPECT_TRUE(form->chkIncludeProducts->isChecked());
    EXPECT_EQ(form->cbxDivision->AsText(), QStringLiteral("East Clinic"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("daily-reconciliation-options.png")));

    const QString text = Preview(form, QStringLiteral("day.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    EXPECT_EQ(form->MainReport()->BatchCount(), 1);
    // Finds the first line holding the caption and collapses its spaces, so endsWith looks at the
    // last column whatever the layout's padding. A missing caption gives an empty string, which
    // fails the endsWith checks.
    const auto line = [&text](const QString &ACaption) {
        for (const QString &l : text.split(u'\n'))
            if (l.contains(ACaption))
                return l.simplified();
        return QString();
    };
    // The figures must agree with each other: client charges of 165.50 and payor charges of 80.00
    // make the total revenue of 245.50, and the two providers' 200.00 and 45.50 add up to the same
    // sum.
    EXPECT_TRUE(line(QStringLiteral("Client charges")).endsWith(QStringLiteral("165.50"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Payor charges")).endsWith(QStringLiteral("80.00"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Total revenue")).endsWith(QStringLiteral("245.50"))) << text.toStdString();
    // The 100.00 collected is also what brings the client's 165.50 down to the 65.50 balance
    // looked for further down.
    EXPECT_TRUE(line(QStringLiteral("Total collected")).endsWith(QStringLiteral("100.00"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Vance, Rosa")).endsWith(QStringLiteral("200.00"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Lund, Tomas")).endsWith(QStringLiteral("45.50"))) << text.toStdString();
    // The client still owes what the cash did not cover of his share.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Kowalski, Adam +Rotator[^\n]* \\$?65\\.50\n"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Time Discrepancies"))) << "time checking is off";
    EXPECT_TRUE(text.contains(QStringLiteral("Division: East Clinic"))) << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("day.pdf")),
                           QDir(shots).filePath(QStringLiteral("daily-reconciliation-preview"))});

    // The PrintJob override turns this into printed.pdf in Dir, so no real printer is involved.
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
}

TEST_F(DailyReconciliationEndToEnd, IndividuallyGivesABatchPerProviderAndPagesOnlyForThoseWithData)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->chkProviderIndividually->isEnabled());
    form->chkProviderIndividually->setChecked(true);
    const QString text = Preview(form, QStringLiteral("each.pdf"));
    // Asks the server for its providers instead of fixing a number, since the report is expected
    // to make one batch for each of them.
    const QStringList providers = VarToLines(
        Res->CallFunc(QStringLiteral("SERVICE_REPORT"), QStringLiteral("Providers"), {}));
    // Only two providers have data that day, so at least three are needed for the test to show
    // that a batch without data adds no pages.
    ASSERT_GE(providers.size(), 3);
    EXPECT_EQ(form->MainReport()->BatchCount(), providers.size());
    // The title stands once for each of the two providers with data. A batch that printed an empty
    // page would raise the count.
    EXPECT_EQ(text.count(QStringLiteral("Daily Reconciliation Report")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: Vance, Rosa"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: Lund, Tomas"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("All Providers"))) << text.toStdString();

    // A single provider chosen is a single batch, the check box notwithstanding.
    form->cbxProvider->DropDown();
    TKComboBoxDropDownList *list = form->cbxProvider->DropDownList();
    ASSERT_TRUE(list);
    // Picks the second row of the open list, as a user would; the next check makes sure that this
    // was a single provider and not the entry for all.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(1).center());
    ASSERT_NE(form->cbxProvider->AsInteger(), -1);
    // The box is disabled but was never unticked, so the single batch counted at the end comes
    // from the provider chosen.
    EXPECT_FALSE(form->chkProviderIndividually->isEnabled());
    // The first provider of the list has nothing in the period: no pages,
    // and the screen says so.
    form->actPreview->trigger();
    // Preview() is not used for this run because it takes any message for a failure, and here the
    // message is the expected outcome.
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("There is nothing to print.|")});
    Res->Shown.clear();
    EXPECT_EQ(form->MainReport()->BatchCount(), 1);
}

TEST_F(DailyReconciliationEndToEnd, SavedOptionsComeBackAndAnUnknownReferralDateMeansTheAssessmentDate)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    form->rbxShowByAssessmentDate->setChecked(true);
    form->chkEnableTmeChecking->setChecked(true);
    form->chkIncludeProducts->setChecked(false);
    TKalmoraDailyReconciliationReport report;
    // Fills a separate report from the screen, so the options can be written out without running
    // anything.
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    EXPECT_EQ(report.DateType, 3);
    QDomDocument xml;
    QDomElement root = xml.createElement(QStringLiteral("report"));
    // The root has to hang in the document, since LoadOptions is given the document and not the
    // element.
    xml.appendChild(root);
    ASSERT_TRUE(report.WriteOptions(root));
    // The saved number is one lower than the report's own: DateType 3 is written as 2.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("referralby")).text(), QStringLiteral("2"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("enabletimechecking")).text(), QStringLiteral("Y"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("includeproducts")).text(), QStringLiteral("N"));

    // Turns all three choices to the opposite of what was saved. Without this the checks below
    // would pass even if LoadOptions did nothing.
    form->rbxShowByReferralDate->setChecked(true);
    form->chkEnableTmeChecking->setChecked(false);
    form->chkIncludeProducts->setChecked(true);
    form->LoadOptions(xml);
    EXPECT_TRUE(form->rbxShowByAssessmentDate->isChecked());
    EXPECT_FALSE(form->rbxShowByReferralDate->isChecked());
    EXPECT_TRUE(form->chkEnableTmeChecking->isChecked());
    EXPECT_FALSE(form->chkIncludeProducts->isChecked());

    // QDom elements are handles on shared nodes, so changing the text through this temporary
    // changes the document itself. No button stands for 7.
    root.firstChildElement(QStringLiteral("referralby")).firstChild().setNodeValue(QStringLiteral("7"));
    form->LoadOptions(xml);
    // An unknown number leaves all three buttons off, rather than keeping the one that was checked
    // before the load.
    for (const QRadioButton *button :
         {form->rbxShowByReferralDate, form->rbxShowByContactDate, form->rbxShowByAssessmentDate})
        EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
    // With no button checked ApplyOptions still succeeds, and the date type it gives is 3, the
    // same as for the assessment date.
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    EXPECT_EQ(report.DateType, 3);
}

TEST_F(DailyReconciliationEndToEnd, TheServerRefusesAnOfficeWithoutTheAccessRight)
{
    const QDate day = QDate::currentDate();
    try {
        // Calls the server function directly, past the screen and its own check of the location,
        // so the refusal can only come from the server. The dataset returned belongs to the
        // caller, hence the delete should the query succeed after all.
        delete Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ClientsWithBalance"),
                              {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"),
                               QStringLiteral("ActionID")},
                              {day, day, 99, 30260});
    } catch (const Exception &) {
    }
    // The refusal is judged by the message shown, so it does not matter whether the call also
    // threw. Exactly one message may appear.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("not allowed"))) << Res->Shown[0].toStdString();
    Res->Shown.clear();
}

namespace DailyReconciliationEndToEndTestLocal {

// The report as the screen fills it; the functions in Empty answer no rows.
class TEmptyingReport : public TKalmoraDailyReconciliationReport
{
public:
    // Empty is filled by the test before the report runs; Asked collects the name of each function
    // requested through OpenQuery, in order.
    QStringList Empty, Asked;
    TDataSet *OpenQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                        const QVariantList &AArgs) override
    {
        // Recorded before the choice below, so functions answered with an empty table are listed
        // as well as those that go to the server.
        Asked << AFunc;
        // The empty table is created for the same service and function, so the report still gets a
        // dataset where it expects one.
        if (Empty.contains(AFunc))
            return CreateTable(AService, AFunc);
        return TKalmoraDailyReconciliationReport::OpenQuery(AService, AFunc, AParams, AArgs);
    }
};

} // namespace DailyReconciliationEndToEndTestLocal

TEST_F(DailyReconciliationEndToEnd, WithoutTimeCheckingTheDiscrepanciesAreEmptyAndCountForNothing)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    form->chkEnableTmeChecking->setChecked(false);
    DailyReconciliationEndToEndTestLocal::TEmptyingReport report;
    // With these six answered empty, only the time discrepancies could still give the report data,
    // so the result of PrepareDatasets depends on them alone.
    report.Empty = QStringList{"RevenueSummary", "ProviderAttnSummary", "PaymentJournalSummaryByMethod",
                               "ActivityDetail", "ClientsWithBalance", "BillingReconciliation"};
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    report.SetResources(form->MainReport()->Resources());
    EXPECT_FALSE(report.PrepareDatasets(0)) << "nothing but the discrepancies, and those not asked for";
    // The server is not even asked when time checking is off, yet the dataset must still exist,
    // empty, for the report to refer to.
    EXPECT_FALSE(report.Asked.contains(QStringLiteral("TimeDiscrepancies")));
    TDataSet *discrepancies = report.DataSetByName(QStringLiteral("TimeDiscrepancies"));
    ASSERT_TRUE(discrepancies);
    EXPECT_TRUE(discrepancies->IsEmpty());
    ASSERT_TRUE(report.FindParam(QStringLiteral("HasData")));
    // The parameter must say the same as the false returned by PrepareDatasets.
    EXPECT_FALSE(report.FindParam(QStringLiteral("HasData"))->Value.toBool());
    // The resources were borrowed from the form's report; the local report lets go of them before
    // it is destroyed at the end of the test.
    report.SetResources(nullptr);
}

TEST_F(DailyReconciliationEndToEnd, AnOfficeTheUserMayNotReportOnIsRefusedBeforeAnythingRuns)
{
    // Set before the screen opens, because the test needs a location box that can be changed; this
    // is asserted below.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->cbxLocation->isEnabled());
    // An office without the report's access right: none the demo grants at 99.
    form->cbxLocation->Items()->Add(QStringLiteral("Far Office=99"));
    // Selects the added item by the number after its equals sign. The assertion that follows
    // proves the box took 99, so the refusal is about that office.
    form->cbxLocation->SetAsInteger(99);
    ASSERT_EQ(form->cbxLocation->AsInteger(), 99);
    form->actPreview->trigger();
    // The refusal comes as a hint tied to the location box, not as a message, so the user is led
    // to the choice that has to change.
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Daily Reconciliation report at this location."));
    ASSERT_TRUE(form->LastHintControl());
    EXPECT_EQ(form->LastHintControl()->objectName(), QStringLiteral("cbxLocation"));
    // Nothing ran: the report's first dataset was never opened.
    if (TKalmoraCustomReport *report = form->MainReport()) {
        // Three states count as not having run: no report at all, a report without this dataset,
        // and a dataset that was never opened.
        const TDataSet *revenue = report->DataSetByName(QStringLiteral("RevenueSummary"));
        EXPECT_TRUE(!revenue || !revenue->Active());
    }
}

// Vance's visit of the day was in the gym: ticked, " Include Rooms/Equipment
// in attendance" prints the gym under the providers with what was charged
// for the visit; not ticked, the attendance names providers only.
TEST_F(DailyReconciliationEndToEnd, TheRoomOfTheDaysVisitPrintsOnlyWhenAsked)
{
    // INSERT with SELECT takes the gym's ID and location from the row described as "Gym", so
    // neither is fixed in the test. The gym serves as both the resource and the room of the
    // appointment.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) SELECT 99891, G.LOCATION_ID, G.ID, G.ID, 111, "
                               "70811, date('now', '-2 days'), 600, 60, 'C' FROM RESOURCE G WHERE G.DESCRIPTION = 'Gym'"));
    // Ties an existing charge to the new appointment. This link is what lets the report credit the
    // gym with the 200.00 expected at the end.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET APPOINTMENT_ID = 99891 WHERE ID = 70821"));
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkIncludeRoomEquip->isChecked());
    // Looks for a line that begins with "Gym " once its spaces are collapsed; the trailing space
    // keeps longer names from matching. Returns an empty string when there is none, which is the
    // expected result of the first run.
    const auto gymLine = [](const QString &AText) {
        for (const QString &l : AText.split(u'\n'))
            if (l.simplified().startsWith(QStringLiteral("Gym ")))
                return l.simplified();
        return QString();
    };
    const QString providers = Preview(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(providers.contains(QStringLiteral("Provider Attendance Summary"))) << providers.toStdString();
    EXPECT_TRUE(gymLine(providers).isEmpty()) << providers.toStdString();
    // Closes the first preview, so the second run starts without one open and its text can only
    // come from the new choice.
    form->MainReport()->ClosePreview();
    form->chkIncludeRoomEquip->setChecked(true);
    const QString rooms = Preview(form, QStringLiteral("rooms.pdf"));
    EXPECT_TRUE(rooms.contains(QStringLiteral("Provider, Room and Equipment Attendance Summary"))) << rooms.toStdString();
    EXPECT_TRUE(gymLine(rooms).endsWith(QStringLiteral("200.00"))) << rooms.toStdString();
}
