// The operations summary as a new user meets it against the demo server:
// opened from the Reports menu's Operations group, it starts on today; run
// for the East Clinic's day before yesterday it prints what that day earned
// and collected; it asks its seven summaries in order with the rights of
// the reports they belong to; money by age alone makes no pages; the saved
// options come back as they were written.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Operations/Report.OperationsSummary.h"
#include "Modules/Operations/Report.UI.OperationsSummary.h"
#include "ReportPreview.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QDomDocument>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace OperationsSummaryEndToEndTestLocal {

// The report as the screen fills it, keeping what each query was asked
// with; the functions in AEmpty answer no rows without asking the server.
class TRecordingReport : public TKalmoraOperationsSummaryReport
{
public:
    struct TAsked
    {
        QString Func;
        QVariantMap Params;
    };
    // Kept in the order of the calls, so that a test can check the sequence by index.
    QList<TAsked> Asked;
    QStringList Empty;

    // Stands between the report and the server: it notes the query first, then either hands back a
    // table without rows or passes the call on unchanged. Because the noting comes first, a
    // function listed in Empty still appears in Asked.
    TDataSet *OpenQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                        const QVariantList &AArgs) override
    {
        // The office of the title is no summary.
        if (AService == QLatin1String("SERVICE_REPORT")) {
            TAsked asked{AFunc, {}};
            // Names and arguments are paired by position. value(i) gives an invalid QVariant when
            // there are fewer arguments than names, so a short list does not run out of range.
            for (int i = 0; i < AParams.size(); ++i)
                asked.Params.insert(AParams[i], AArgs.value(i));
            Asked.append(asked);
        }
        if (Empty.contains(AFunc))
            return CreateTable(AService, AFunc);
        return TKalmoraOperationsSummaryReport::OpenQuery(AService, AFunc, AParams, AArgs);
    }

    // Answers from the first recorded call of AFunc, so a second run needs a new recorder. A
    // function that was not asked and a parameter that was not passed both give an invalid
    // QVariant, whose text is empty and so matches neither "Y" nor "N".
    QVariant Param(const QString &AFunc, const char *AName) const
    {
        for (const TAsked &asked : Asked)
            if (asked.Func == AFunc)
                return asked.Params.value(QLatin1String(AName));
        return QVariant();
    }
};

class OperationsSummaryEndToEnd : public TClientEndToEnd
{
protected:
    // Has to stay declared before PrintToFile, whose initializer already asks it for a path;
    // members are built in the order of their declaration.
    QTemporaryDir Dir;
    TSeamOverride PrintToFile{KalmoraReportSeams::PrintJob, PrintsToFile(Dir.filePath(QStringLiteral("printed.pdf")))};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};
    // Fixed once for each test, so the form's dates and the rows inserted by SQL use the same day
    // even if midnight passes in between. On the 10th it is the 8th.
    const QDate Day = QDate::currentDate().addDays(-2);

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Start and end are set to the same date, so the report covers that single day. The other
    // boxes keep the state the screen opened with, which the first test relies on. It returns null
    // when the menu entry does not open the form, so callers assert on the result before using it.
    TKalmoraOperationsSummaryReportModuleForm *OpenForEastClinic()
    {
        auto *form = OpenFromMenu<TKalmoraOperationsSummaryReportModuleForm>("M_410", "REPORTS", "Operations",
                                                                             "Operations Summary...");
        if (!form)
            return nullptr;
        form->edtStartDate->SetAsDate(Day);
        form->edtEndDate->SetAsDate(Day);
        // The division is found by its name, so its place in the list does not matter.
        for (int i = 0; i < form->cbxDivision->Items()->Count(); ++i)
            if (form->cbxDivision->Items()->Names(i) == QStringLiteral("East Clinic"))
                form->cbxDivision->SetItemIndex(i);
        form->cbxLocation->SetAsInteger(-1);
        return form;
    }

    // Fills AReport from the screen and prepares its one batch.
    bool Prepare(TKalmoraOperationsSummaryReportModuleForm *AForm, TRecordingReport &AReport)
    {
        EXPECT_TRUE(AForm->ApplyOptions(&AReport, rsNone));
        // AReport is the test's own object and not the form's report, so it is given the form's
        // resources before its data is prepared.
        AReport.SetResources(AForm->MainReport()->Resources());
        // Only this result is returned; a refusal by ApplyOptions shows up as a failed expectation
        // of its own. False here means there is nothing to print, which the test of payments by
        // age depends on.
        return AReport.PrepareDatasets(0);
    }
};

} // namespace OperationsSummaryEndToEndTestLocal

using OperationsSummaryEndToEndTestLocal::OperationsSummaryEndToEnd;
using OperationsSummaryEndToEndTestLocal::TRecordingReport;

TEST_F(OperationsSummaryEndToEnd, PrintsWhatTheEastClinicEarnedAndCollectedThatDay)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Operations Summary Options"));
    // These are the states the screen opens with, read before anything changes them. The figures
    // checked further down are printed with exactly these settings.
    EXPECT_TRUE(form->rbxShowByContactDate->isChecked());
    EXPECT_TRUE(form->chkExcludeAdjustments->isChecked());
    EXPECT_TRUE(form->chkIncludeProducts->isChecked());
    EXPECT_FALSE(form->chkRebookNotCancel->isChecked());
    EXPECT_FALSE(form->actExport->isVisible());
    EXPECT_EQ(form->cbxZone->AsText(), QStringLiteral("<All Zones>"));

    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("operations-summary-options.png")));
    form->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    const QString pdf = Dir.filePath(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
    SaveReportPicture(pdf, QStringLiteral("operations-summary-preview"));
    // The pages are joined into one text, so a figure is found whichever page it falls on.
    const QString text = ReportTestSupport::PdfPages(pdf, true).join(u'\f');
    // Finds the first line holding the caption and shrinks its runs of spaces to one, so "Client
    // charges      165.50" ends with "165.50" whatever the column width. A missing caption gives
    // an empty string, which fails the endsWith checks.
    const auto line = [&text](const QString &ACaption) {
        for (const QString &l : text.split(u'\n'))
            if (l.contains(ACaption))
                return l.simplified();
        return QString();
    };
    EXPECT_TRUE(text.contains(QStringLiteral("Operations Summary"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Division: East Clinic"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Client charges")).endsWith(QStringLiteral("165.50"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Payor charges")).endsWith(QStringLiteral("80.00"))) << text.toStdString();
    // The expected figures agree in two ways: 165.50 from clients and 80.00 from payors make
    // 245.50, and so do the 200.00 and 45.50 of the two named lines below.
    EXPECT_TRUE(line(QStringLiteral("Total revenue")).endsWith(QStringLiteral("245.50"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Total collected")).endsWith(QStringLiteral("100.00"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Vance, Rosa")).endsWith(QStringLiteral("200.00"))) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("Lund, Tomas")).endsWith(QStringLiteral("45.50"))) << text.toStdString();

    // The print job goes through the PrintToFile override of the fixture, so the output lands in
    // the temporary folder and no real printer is needed.
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
}

TEST_F(OperationsSummaryEndToEnd, AsksItsSevenSummariesInOrderWithTheirReportsRights)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    // Both boxes are turned away from the state they open in, so the parameters checked below can
    // only match if the screen's choices reach the query.
    form->chkExcludeAdjustments->setChecked(false);
    form->chkRebookNotCancel->setChecked(true);
    TRecordingReport report;
    EXPECT_TRUE(Prepare(form, report));
    // The position in this table is the expected order of the calls, and the number is the
    // ActionID each must carry. Two numbers occur twice: 30170 for attendance and activity, 30050
    // for both payment summaries.
    const std::pair<const char *, int> expected[] = {
        {"RevenueSummary", 30070},     {"ProviderAttnSummary", 30170}, {"PaymentJournalSummaryByMethod", 30050},
        {"PaymentJournalSummaryByAge", 30050}, {"ActivitySummary", 30170}, {"UnbilledServicesByDivision", 30090},
        {"AgingSummary", 30010}};
    // Has to stop the test on a mismatch, because the loop below indexes Asked by the length of
    // the table.
    ASSERT_EQ(report.Asked.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(report.Asked[i].Func, QLatin1String(expected[i].first));
        EXPECT_EQ(VarToInt(report.Asked[i].Params.value(QStringLiteral("ActionID"))), expected[i].second)
            << expected[i].first;
    }
    EXPECT_EQ(report.Param(QStringLiteral("ProviderAttnSummary"), "ExcludeAdjustments").toString(), QStringLiteral("N"));
    EXPECT_EQ(report.Param(QStringLiteral("ProviderAttnSummary"), "RebookNotCancel").toString(), QStringLiteral("Y"));
    EXPECT_EQ(VarToInt(report.Param(QStringLiteral("RevenueSummary"), "ProviderID")), -1);

    // The boxes the other way round reach the attendance summary as they are.
    form->chkExcludeAdjustments->setChecked(true);
    form->chkRebookNotCancel->setChecked(false);
    // A second recorder is needed because Param returns the first match and would otherwise keep
    // answering with the values of the first run.
    TRecordingReport again;
    EXPECT_TRUE(Prepare(form, again));
    EXPECT_EQ(again.Param(QStringLiteral("ProviderAttnSummary"), "ExcludeAdjustments").toString(), QStringLiteral("Y"));
    EXPECT_EQ(again.Param(QStringLiteral("ProviderAttnSummary"), "RebookNotCancel").toString(), QStringLiteral("N"));
}

TEST_F(OperationsSummaryEndToEnd, PaymentsByAgeAloneMakeNoPages)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    TRecordingReport report;
    // Names every summary but PaymentJournalSummaryByAge, which therefore is the only one of the
    // seven still answered by the server.
    report.Empty = QStringList{"RevenueSummary",  "ProviderAttnSummary",        "PaymentJournalSummaryByMethod",
                               "ActivitySummary", "UnbilledServicesByDivision", "AgingSummary"};
    EXPECT_FALSE(Prepare(form, report));
    TDataSet *ages = report.DataSetByName(QStringLiteral("SummaryByAge"));
    ASSERT_TRUE(ages);
    // Shows that the refusal above did not come from a day without data: the age table has rows,
    // and they alone are not enough to make pages.
    EXPECT_FALSE(ages->IsEmpty()) << "the day's cash payment is in the age summary";
}

// A round trip: the options are written from one state of the screen, the screen is set the other
// way, and loading must bring the first state back. A damaged value is then loaded to see how the
// screen and the report take it.
TEST_F(OperationsSummaryEndToEnd, SavedOptionsComeBackAndTheVelmaraEditionNeverPredicts)
{
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    form->rbxShowByAssessmentDate->setChecked(true);
    form->chkUsePredictiveValues->setChecked(true);
    form->chkExcludeAdjustments->setChecked(false);
    TKalmoraOperationsSummaryReport report;
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    // The same choice has two numbers: the report holds 3 for the assessment date, while the saved
    // element checked below holds 2.
    EXPECT_EQ(report.DateType, 3);
    QDomDocument xml;
    QDomElement root = xml.createElement(QStringLiteral("report"));
    xml.appendChild(root);
    ASSERT_TRUE(report.WriteOptions(root));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("referralby")).text(), QStringLiteral("2"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("usepredictivevalues")).text(), QStringLiteral("Y"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("excludeadjustments")).text(), QStringLiteral("N"));

    // Every control is moved off its saved state first; otherwise a LoadOptions that did nothing
    // would pass too.
    form->rbxShowByReferralDate->setChecked(true);
    form->chkUsePredictiveValues->setChecked(false);
    form->chkExcludeAdjustments->setChecked(true);
    form->LoadOptions(xml);
    EXPECT_TRUE(form->rbxShowByAssessmentDate->isChecked());
    EXPECT_TRUE(form->chkUsePredictiveValues->isChecked());
    EXPECT_FALSE(form->chkExcludeAdjustments->isChecked());

    // The first child of the element is its text node, so this turns the saved "2" into "7" inside
    // the same document. No button stands for 7, and loading it leaves all three unticked.
    root.firstChildElement(QStringLiteral("referralby")).firstChild().setNodeValue(QStringLiteral("7"));
    form->LoadOptions(xml);
    for (const QRadioButton *button :
         {form->rbxShowByReferralDate, form->rbxShowByContactDate, form->rbxShowByAssessmentDate})
        EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
    // The same report object is used again on purpose. It still holds 3 from the first
    // ApplyOptions, and with no button ticked that value has to survive.
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone));
    EXPECT_EQ(report.DateType, 3);

}

TEST_F(OperationsSummaryEndToEnd, TheVelmaraEditionNeverPredictsWhateverWasSaved)
{
    ASSERT_TRUE(Res->GlobalSettings());
    // Set up before the form is opened, because the state of the form's box is checked right
    // afterwards, and kept in a named variable so that it lasts until the test ends.
    const auto velmara = VelmaraEdition(Res->GlobalSettings());
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkUsePredictiveValues->isEnabled());
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(QStringLiteral("<report><usepredictivevalues>Y</usepredictivevalues></report>")));
    form->LoadOptions(xml);
    // The saved "Y" still ticks the disabled box, so the box alone does not decide. The report's
    // own field and the queries it sends are what must say no.
    EXPECT_TRUE(form->chkUsePredictiveValues->isChecked());
    TRecordingReport report;
    EXPECT_TRUE(Prepare(form, report));
    EXPECT_FALSE(report.UsePredictiveValues);
    for (const auto &asked : report.Asked) {
        // Not every summary takes this parameter, so those asked without it are passed over.
        if (asked.Params.contains(QStringLiteral("UsePredictiveValues"))) {
            EXPECT_EQ(asked.Params.value(QStringLiteral("UsePredictiveValues")).toString(), QStringLiteral("N"))
                << asked.Func.toStdString();
        }
    }
}

// The attendance summary's options show in its printed figures: a rebooked
// appointment counts as a client's cancellation unless "rebook, not cancel"
// is ticked, and a write-off counts as collected unless adjustments are
// excluded.
TEST_F(OperationsSummaryEndToEnd, TheAttendanceOptionsChangeThePrintedFigures)
{
    const QString day = Day.toString(Qt::ISODate);
    // Picks the lowest transaction of the clinic on that day that has at least one fee not marked
    // as deleted; a null mark counts as not deleted. The fee matters because the write-off below
    // is applied to it. The rows added afterwards take their client, incident, provider or date
    // from this transaction, so they fall into the same report line.
    const QVariant service = Server.Scalar(QStringLiteral("SELECT MIN(S.ID) FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON "
                                                          "I.ID = S.INCIDENT_ID JOIN DIVISION D ON D.ID = I.DIVISION_ID "
                                                          "WHERE D.DESCRIPTION = 'East Clinic' AND S.SERVICE_DATE = ? AND EXISTS (SELECT 1 FROM "
                                                          "TRANSACTION_FEE F WHERE F.TRANSACTION_ID = S.ID AND "
                                                          "COALESCE(F.DELETED, 'N') <> 'Y')"),
                                           {day});
    ASSERT_TRUE(service.isValid());
    // The provider's column of the book, made when he has none.
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, DESCRIPTION, PROVIDER_ID, LOCATION_ID, DELETED) "
                               "SELECT 99931, 'P', 'East provider', S.PROVIDER_ID, 1, 'N' FROM SERVICE_TRANSACTION S WHERE "
                               "S.ID = ? AND NOT EXISTS (SELECT 1 FROM RESOURCE R WHERE R.PROVIDER_ID = S.PROVIDER_ID)"),
                {service});
    // Comes after the resource, since it looks up the provider's lowest resource, be it an
    // existing one or the one just made. Status 'R' is what the report counts as a rebooking, and
    // the date is that of the service, so the appointment falls inside the report's single day.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, START_TIME, DURATION, CLIENT_ID, "
                               "INCIDENT_ID, APPOINTMENT_DATE, STATUS, DELETED) SELECT 1, (SELECT MIN(R.ID) FROM RESOURCE R "
                               "WHERE R.PROVIDER_ID = S.PROVIDER_ID), 600, 30, I.CLIENT_ID, I.ID, S.SERVICE_DATE, 'R', 'N' "
                               "FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE S.ID = ?"),
                {service});
    // The write-off gets a fixed ID so that the payment row inserted next can refer to it.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) SELECT 99931, I.CLIENT_ID, I.ID, "
                               "I.CLIENT_ID, 1, S.SERVICE_DATE, '7.25', 'Courtesy', 'Y', 'N', 'Y' FROM SERVICE_TRANSACTION S "
                               "JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE S.ID = ?"),
                {service});
    // Applies the 7.25 to the lowest fee of the transaction not marked as deleted, on the report's
    // day, which ties the write-off to this provider's charges.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "SELECT 99931, MIN(F.ID), '7.25', ?, 'N' FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = ? AND "
                               "COALESCE(F.DELETED, 'N') <> 'Y'"),
                {day, service});
    // Built as "Last, First" because it is compared with the name printed at the start of the
    // attendance line.
    const QString provider = Server.Scalar(QStringLiteral("SELECT TRIM(C.LAST_NAME || ', ' || C.FIRST_NAME) FROM "
                                                          "SERVICE_TRANSACTION S JOIN CONTACT C ON C.ID = S.PROVIDER_ID "
                                                          "WHERE S.ID = ?"),
                                           {service})
                                 .toString();
    auto *form = OpenForEastClinic();
    ASSERT_TRUE(form);
    // The provider's line of the attendance summary: new, discharged,
    // attended, client cancelled, therapist cancelled, no show, rebook and
    // hold, then collected and revenue.
    const auto attendance = [&](const char *AName) {
        form->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(QLatin1String(AName));
        EXPECT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
        const QString text = ReportTestSupport::PdfPages(pdf, true).join(u'\f');
        // A line fits when a name is followed by eight whole numbers and then something more.
        // "Doe, Jan 1 0 2 1 0 0 1 0 107.25 200.00" gives the name "Doe, Jan", the eight counts,
        // and "107.25 200.00" as the rest. The multiline option lets ^ and $ work on each printed
        // line.
        static const QRegularExpression line(QStringLiteral("^\\s*(.+?)((?:\\s+\\d+){8})\\s+(.+?)\\s*$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The whole name must be equal, so lines of other providers or totals that fit the
            // pattern are skipped.
            if (m.captured(1).trimmed() == provider)
                return std::pair(m.captured(2).simplified().split(u' '), m.captured(3).simplified());
        }
        ADD_FAILURE() << "no attendance line of " << provider.toStdString() << "\n" << text.toStdString();
        // The empty list fails the size checks after the two runs, which end the test before any
        // column is indexed.
        return std::pair(QStringList(), QString());
    };
    // Both boxes are set before each run, so neither result leans on the state the screen opened
    // with.
    form->chkRebookNotCancel->setChecked(false);
    form->chkExcludeAdjustments->setChecked(false);
    const auto [cancelled, withWriteOff] = attendance("cancelled.pdf");
    form->chkRebookNotCancel->setChecked(true);
    form->chkExcludeAdjustments->setChecked(true);
    const auto [rebooked, withoutWriteOff] = attendance("rebooked.pdf");
    ASSERT_EQ(cancelled.size(), 8);
    ASSERT_EQ(rebooked.size(), 8);
    // Columns count from zero: index 3 is client cancelled and index 6 is rebook. Ticking the box
    // takes the appointment out of the cancellations, while the rebook column shows 1 in both
    // runs.
    EXPECT_EQ(cancelled[3], QStringLiteral("1")) << "the rebooking counts as the client's cancellation";
    EXPECT_EQ(rebooked[3], QStringLiteral("0"));
    EXPECT_EQ(cancelled[6], QStringLiteral("1"));
    EXPECT_EQ(rebooked[6], QStringLiteral("1"));
    EXPECT_NE(withWriteOff, withoutWriteOff) << "the write-off counts as collected only with adjustments";
    // The last word of the rest is the revenue, as in "107.25 200.00" giving "200.00". With the
    // revenue equal, the difference found above must lie in the collected amount.
    EXPECT_EQ(withWriteOff.section(u' ', -1), withoutWriteOff.section(u' ', -1)) << "the revenue stays";
}
