// The options screens of the documents on file, tracking, contact log,
// compliance and listing reports: the checks in their order, the options
// copied into the report, the parameters its query gets and the header texts.
#include "../ReportScreenSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.DocumentsOnFile.h"
#include "Modules/Clinical/Report.UI.DocumentsOnFile.h"
#include "Modules/Listings/Report.CodeListings.h"
#include "Modules/Listings/Report.ContactListings.h"
#include "Modules/Listings/Report.UI.ContactListings.h"
#include "Modules/Operations/Report.Compliance.h"
#include "Modules/Listings/Report.UI.CodeListings.h"
#include "Modules/Clinical/Report.ContactLogFollowUp.h"
#include "Modules/Clinical/Report.UI.ContactLogFollowUp.h"
#include "Modules/Clinical/Report.PhysicianEvaluationTracking.h"
#include "Modules/Operations/Report.UI.Compliance.h"
#include "Modules/Clinical/Report.UI.PhysicianEvaluationTracking.h"
#include "FieldFormat.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace ListingReportsScreenTestLocal {

using ReportJobSupport::TScriptedResources;

QVariant ParamOf(const TKalmoraCustomReport *AReport, const char *AName)
{
    const TKalmoraReportParam *p = AReport->FindParam(QLatin1String(AName));
    return p ? p->Value : QVariant(QStringLiteral("<none>"));
}

// Opens the documents on file screen with fixed lists, and runs it far enough to see what its
// query is sent.
class DocumentsOnFileScreen : public TReportScreenTest
{
protected:
    TKalmoraDocumentsOnFileReportModuleForm *Open()
    {
        // The only right is for location 2, and its number is the ActionID the query is sent. A
        // test must therefore choose location 2 to get through, or location 1 to be refused.
        SignIn({}, {"2.30290"});
        // The lists are answered as "name=value" lines before the form is shown, so they are in
        // place when it fills its boxes.
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        Host.Resources.Answer(QStringLiteral("StorageTypes"), QStringLiteral("Imaging=5\r\nReferral=2"));
        return Show<TKalmoraDocumentsOnFileReportModuleForm>(QStringLiteral("M_433"));
    }
    // Applies the options and prepares the report: the query's "name=value" pairs.
    QStringList Run(TKalmoraDocumentsOnFileReportModuleForm *AForm)
    {
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // The options have to be applied first: they are what PrepareDatasets sends.
        EXPECT_TRUE(AForm->ApplyOptions(AForm->MainReport(), rsPreview)) << AForm->LastHint().toStdString();
        AForm->MainReport()->PrepareDatasets(0);
        const auto *call = Report->Last(QStringLiteral("DocumentsOnFile"));
        // No call gives an empty list, so the caller's comparison fails with a message instead of
        // a crash.
        return call ? TScriptedResources::Pairs(*call) : QStringList();
    }
};

} // namespace ListingReportsScreenTestLocal

using namespace ListingReportsScreenTestLocal;

TEST_F(DocumentsOnFileScreen, TheListsFollowTheKindsAndTheQueryGetsItsTenParameters)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Documents On File Options"));
    EXPECT_TRUE(form->actExport->isVisible());
    // The two fixed entries stand before the types from storage and have negative values, -1 for
    // all and -2 for no category, which keeps them apart from the types listed here.
    EXPECT_EQ(form->cbxDocumentType->Items()->ToQStringList(),
              (QStringList{"<All Document Types>=-1", "<No Category>=-2", "Imaging=5", "Referral=2"}));
    EXPECT_EQ(form->cbxDocumentStatus->Items()->ToQStringList(),
              (QStringList{"<All Status>=-1", "Complete Signed=C", "Incomplete=X", "Complete Unsigned=U"}));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Location 1 would be refused, and the runs below would then send nothing.
    form->cbxLocation->SetAsValue(QStringLiteral("2"));
    // DocumentKind is a sum: 1 for non-scanned, 2 for scanned and 4 for client uploaded, so all
    // three give 7. The type counts only with scanned or uploaded documents and the status only
    // with non-scanned ones. A filter that does not count is sent as -1 with an empty header text,
    // even when its box holds a value, as type 5 does in the second case.
    struct
    {
        const char *Case;
        bool Scanned, NonScanned, Uploaded;
        const char *Type, *Status;
        QStringList Pairs;
        const char *TypeDesc, *StatusDesc;
    } cases[] = {
        {"client uploaded alone", false, false, true, "5", "C",
         {"DocumentKind=4", "DocTypeID=5", "StatusCode=-1"}, "Document Type: Imaging", ""},
        {"non-scanned alone", false, true, false, "5", "X",
         {"DocumentKind=1", "DocTypeID=-1", "StatusCode=X"}, "", "Document Status: Incomplete"},
        {"no category", true, false, false, "-2", "-1",
         {"DocumentKind=2", "DocTypeID=-2", "StatusCode=-1"}, "Document Type: No Category", ""},
        {"all three, every type and status", true, true, true, "-1", "-1",
         {"DocumentKind=7", "DocTypeID=-1", "StatusCode=-1"}, "All Document Types", "All Status"},
    };
    for (const auto &c : cases) {
        form->chkShowScannedDocuments->setChecked(c.Scanned);
        form->chkShowNonScannedDocuments->setChecked(c.NonScanned);
        form->chkShowClientUploadedDocuments->setChecked(c.Uploaded);
        // setChecked does not emit clicked(), while click() does. An even number of clicks runs
        // the handler and leaves the box as the case wants it.
        form->chkShowNonScannedDocuments->click();
        form->chkShowNonScannedDocuments->click(); // back as it was, the lists updated
        EXPECT_EQ(form->cbxDocumentType->isEnabled(), c.Scanned || c.Uploaded) << c.Case;
        EXPECT_EQ(form->cbxDocumentStatus->isEnabled(), c.NonScanned) << c.Case;
        // Both boxes get the case's value even when disabled; that is how the test can tell that a
        // disabled box's value is not sent.
        form->cbxDocumentType->SetAsValue(QLatin1String(c.Type));
        form->cbxDocumentStatus->SetAsValue(QLatin1String(c.Status));
        const QStringList pairs = Run(form);
        // Each case checks only the three parameters it changes; the whole list is compared once,
        // after the loop.
        for (const QString &p : c.Pairs)
            EXPECT_TRUE(pairs.contains(p)) << c.Case << ' ' << p.toStdString() << '\n' << pairs.join(' ').toStdString();
        EXPECT_EQ(ParamOf(form->MainReport(), "DocTypeDesc").toString(), QLatin1String(c.TypeDesc)) << c.Case;
        EXPECT_EQ(ParamOf(form->MainReport(), "StatusDesc").toString(), QLatin1String(c.StatusDesc)) << c.Case;
    }
    // The last case left all three kinds ticked and both lists at their "all" entry, which is
    // where 7, -1 and -1 come from. The dates were not touched, so the period is today alone.
    const QStringList pairs = Run(form);
    EXPECT_EQ(pairs, (QStringList{"StartDate=" + today, "EndDate=" + today, "DateType=1", "DocumentKind=7",
                                  "DocTypeID=-1", "StatusCode=-1", "ProviderID=-1", "LocationID=2", "ActionID=30290",
                                  "UserID=7"}));
    EXPECT_EQ(ParamOf(form->MainReport(), "LocationDesc").toString(), QStringLiteral("Location: Riverside"));
    EXPECT_EQ(ParamOf(form->MainReport(), "ProviderDesc").toString(), QStringLiteral("All Providers"));
}

// Each step mends the fault just reported and leaves the next one, so the messages show the order
// of the checks: the period, then the document kinds, then the right at the location.
TEST_F(DocumentsOnFileScreen, TheChecksInTheirOrder)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    form->edtStartDate->SetAsDate(today);
    form->edtEndDate->SetAsDate(today.addDays(-1));
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("The ending date cannot be earlier than starting date."));
    EXPECT_EQ(form->LastHintControl(), form->edtEndDate);
    form->edtEndDate->SetAsDate(today);
    // One click on each box clears all three, since they start out ticked; with none left the next
    // check has to refuse.
    for (QCheckBox *box : {form->chkShowScannedDocuments, form->chkShowNonScannedDocuments,
                           form->chkShowClientUploadedDocuments})
        box->click();
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("At least one document kind must be chosen."));
    EXPECT_EQ(form->LastHintControl(), form->chkShowNonScannedDocuments);
    // One kind is enough to pass the check above, so the refusal that follows can only be about
    // location 1.
    form->chkShowScannedDocuments->click();
    form->cbxLocation->SetAsValue(QStringLiteral("1"));
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Documents On File report at this location."));
}

// Runs the export without a screen, on the report's own starting values. The sample row has commas
// and quotes inside its values, to show that neither splits a cell.
TEST(DocumentsOnFileExport, TitlesQuotedButDescriptionAndEveryValueOneCell)
{
    TScriptedResources r;
    r.Session().UserID = 7;
    r.DataSets.insert(QStringLiteral("DocumentsOnFile"), [] {
        return TScriptedResources::Table({"CLIENT_NAME", "FILE_NUMBER", "DOCUMENT_DATE", "CREATE_DATE", "DESCRIPTION",
                                          "DOCUMENT_TYPE", "PROVIDER_NAME", "COPROVIDER_NAME", "STORAGE_LOCATION",
                                          "STATUS_SECONDARY"},
                                         {{"Pryce, Owen", "3600", "12/9/2026", "12/9/2026", "MRI report, left knee",
                                           "Imaging", "Adams, Claire", "", "/scans/say \"ah\".pdf", ""}});
    });
    TKalmoraDocumentsOnFileReport report;
    report.SetResources(&r);
    TStringList lines;
    // An empty result is no failure here: the lines are filled all the same.
    EXPECT_EQ(report.ExportData(lines), QString()) << "the export takes the report's own name";
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(0), QStringLiteral("\"Client Name\",\"File Number\",\"Document Date\",\"Create Date\","
                                               "Description,\"Document Type\",\"Provider Name\",\"Co-Provider Name\","
                                               "\"Primary Status/Original File\",\"Secondary Status\""));
    // Quotes inside a value are doubled, so "ah" becomes ""ah"", commas stay within the quoted
    // cell, and an empty value is still written as a pair of quotes to keep the columns in line.
    EXPECT_EQ(lines.Strings(1), QStringLiteral("\"Pryce, Owen\",\"3600\",\"12/9/2026\",\"12/9/2026\",\"MRI report, left "
                                               "knee\",\"Imaging\",\"Adams, Claire\",\"\",\"/scans/say \"\"ah\"\".pdf\",\"\""));
    // The export's query gets as many parameters as the one run from the screen.
    EXPECT_EQ(r.Last(QStringLiteral("DocumentsOnFile"))->Params.size(), 10);
}

namespace ListingReportsScreenTestLocal {

// Opens the physician and evaluation tracking screen, with its one right at location 2 as the
// screen above has it.
class TrackingScreen : public TReportScreenTest
{
protected:
    TKalmoraPhysicianEvaluationTrackingReportModuleForm *Open()
    {
        SignIn({}, {"2.30110"});
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Orthopaedics=1"));
        return Show<TKalmoraPhysicianEvaluationTrackingReportModuleForm>(QStringLiteral("M_430"));
    }
};

} // namespace ListingReportsScreenTestLocal

// Covers the four ways of filling the two dates, then the other options, then the check of the
// period. Location 2 is chosen once and stays chosen for all the runs.
TEST_F(TrackingScreen, TheDateFlagTheOrderAndTheActionTypeGoToTheQuery)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Physician and Evaluation Tracking Options"));
    EXPECT_FALSE(form->actExport->isVisible());
    EXPECT_EQ(form->cbxActionType->AsText(), QStringLiteral("Show next physician appointment"));
    form->cbxLocation->SetAsValue(QStringLiteral("2"));
    const QDate start(2026, 3, 2), end(2026, 3, 20);
    // The flag tells the query which dates count: 1 for a start plus 2 for an end, so none gives 0
    // and both give 3. It is needed because a missing date is still sent as a date.
    struct
    {
        QDate Start, End;
        const char *Flag;
    } cases[] = {
        {{}, {}, "DateFlag=0"},
        {start, {}, "DateFlag=1"},
        {{}, end, "DateFlag=2"},
        {start, end, "DateFlag=3"},
    };
    // The form is used again for each case, so both dates are set every time; an invalid QDate
    // empties the edit left filled by the case before.
    for (const auto &c : cases) {
        form->edtStartDate->SetAsDate(c.Start);
        form->edtEndDate->SetAsDate(c.End);
        ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
        form->MainReport()->PrepareDatasets(0);
        const QStringList pairs = TScriptedResources::Pairs(*Report->Last(QStringLiteral("PhysicianAppointmentTracking")));
        EXPECT_EQ(pairs.value(0), QLatin1String(c.Flag));
        // A date not given is day 0 for the query and nothing in the header.
        EXPECT_EQ(pairs.value(1), QStringLiteral("StartDate=") + (c.Start.isValid() ? c.Start : QDate(1899, 12, 30)).toString(Qt::ISODate));
        EXPECT_EQ(ParamOf(form->MainReport(), "StartDate").toString(), c.Start.isValid() ? FieldFormat::DisplayDate(c.Start) : QString());
        EXPECT_EQ(ParamOf(form->MainReport(), "EndDate").toString(), c.End.isValid() ? FieldFormat::DisplayDate(c.End) : QString());
    }
    // Ordering by the last attended date is sent as OrderBy=0, and the action type is moved from
    // its first choice to -1, for all.
    form->rbxOrderByLastAttendedDate->setChecked(true);
    form->cbxActionType->SetAsValue(QStringLiteral("-1"));
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview));
    form->MainReport()->PrepareDatasets(0);
    const QStringList pairs = TScriptedResources::Pairs(*Report->Last(QStringLiteral("PhysicianAppointmentTracking")));
    // mid(3) skips the flag and the two dates, which the loop has checked already.
    EXPECT_EQ(pairs.mid(3), (QStringList{"IncludeDischargedClients=N", "OrderBy=0", "ActionTypeID=-1", "ProviderID=-1",
                                         "DivisionID=-1", "LocationID=2", "ActionID=30110", "UserID=7"}));
    EXPECT_EQ(ParamOf(form->MainReport(), "DivisionDesc").toString(), QStringLiteral("All Divisions"));

    // Start and end are swapped, 20 March to 2 March, so the period runs backwards.
    form->edtStartDate->SetAsDate(end);
    form->edtEndDate->SetAsDate(start);
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("The ending date cannot be earlier than starting date."));
    EXPECT_EQ(form->LastHintControl(), form->edtEndDate);
    // The start stays at 20 March; with the end emptied there is nothing to compare it with, and
    // the same options pass.
    form->edtEndDate->SetAsDate(QDate());
    EXPECT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << "a start without an end is any start";
}

namespace ListingReportsScreenTestLocal {

class ComplianceScreen : public TReportScreenTest
{
protected:
    // AUser holds the user's details that a test wants to differ from the usual sign-in, such as a
    // provider of his own.
    TKalmoraComplianceReportModuleForm *Open(const QJsonObject &AUser = {})
    {
        SignIn(AUser, {"2.32400"});
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        // Divisions and zones are asked for under the same name, so the two answers are told apart
        // only by their order. Swapping these lines would put the zones in the division list.
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Orthopaedics=1")); // divisions
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Zone B=2"));       // zones
        return Show<TKalmoraComplianceReportModuleForm>(QStringLiteral("M_461"));
    }
};

} // namespace ListingReportsScreenTestLocal

// The location without the right is tried first and the same form is then corrected, so the
// refusal is seen to leave the screen usable.
TEST_F(ComplianceScreen, EightParametersZoneBeforeLocationAndTheLocationRight)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Compliance Options"));
    EXPECT_EQ(form->edtEffectiveDate->AsDate(), QDate::currentDate());
    form->cbxLocation->SetAsValue(QStringLiteral("1"));
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Compliance report at this location."));
    EXPECT_EQ(form->LastHintControl(), form->cbxLocation);
    form->cbxLocation->SetAsValue(QStringLiteral("2"));
    // Index 0 is the entry for all zones; index 1 is the first real one, "Zone B" with value 2,
    // which is sent as ZoneID=2.
    form->cbxZone->SetItemIndex(1);
    form->edtEffectiveDate->SetAsDate(QDate(2026, 12, 1));
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    form->MainReport()->PrepareDatasets(0);
    // The whole list is compared, so the zone standing before the location is part of the check.
    EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QStringLiteral("Compliance"))),
              (QStringList{"EffectiveDate=2026-12-01", "OnlyShowDeficientClients=N", "ProviderID=-1", "DivisionID=-1",
                           "ZoneID=2", "LocationID=2", "ActionID=32400", "UserID=7"}));
    EXPECT_EQ(ParamOf(form->MainReport(), "ZoneDesc").toString(), QStringLiteral("Zone: Zone B"));
    EXPECT_EQ(ParamOf(form->MainReport(), "LocationDesc").toString(), QStringLiteral("Location: Riverside"));
}

// The provider box is locked on the user's own provider, 221, which must be in the Providers
// answer for its name to reach the header.
TEST_F(ComplianceScreen, AUserLimitedToHisOwnReportsSendsHisProvider)
{
    // Set before Open, since the form takes up the number of sites as it is shown.
    MultipleSites = false;
    auto *form = Open({{"viewselfreports", true}, {"providerid", 221}});
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxProvider->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    form->MainReport()->PrepareDatasets(0);
    const QStringList pairs = TScriptedResources::Pairs(*Report->Last(QStringLiteral("Compliance")));
    EXPECT_EQ(pairs.value(2), QStringLiteral("ProviderID=221"));
    // With a single site no location is chosen: -1 is sent, the header text is empty and the run
    // is not refused, although the only right given is for location 2.
    EXPECT_EQ(pairs.value(5), QStringLiteral("LocationID=-1"));
    EXPECT_EQ(ParamOf(form->MainReport(), "ProviderDesc").toString(), QStringLiteral("Provider: Adams, Claire"));
    EXPECT_EQ(ParamOf(form->MainReport(), "LocationDesc").toString(), QString());
}

namespace ListingReportsScreenTestLocal {

// Opens the contact log follow-up screen with a category, two locations and two users, one of them
// the signed-in user 7.
class ContactLogFollowUpScreen : public TReportScreenTest
{
protected:
    TKalmoraContactLogFollowUpReportModuleForm *Open(const QJsonObject &AUser = {})
    {
        SignIn(AUser, {"2.32200"});
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Scheduling=1"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Resources.Answer(QStringLiteral("Users"), QStringLiteral("admin=1\r\ntester=7"));
        return Show<TKalmoraContactLogFollowUpReportModuleForm>(QStringLiteral("M_428"));
    }
    // As in the documents screen, the options are applied before the report is prepared, and an
    // empty list means the query was not sent.
    QStringList Run(TKalmoraContactLogFollowUpReportModuleForm *AForm)
    {
        EXPECT_TRUE(AForm->ApplyOptions(AForm->MainReport(), rsPreview)) << AForm->LastHint().toStdString();
        AForm->MainReport()->PrepareDatasets(0);
        const auto *call = Report->Last(QStringLiteral("ContactLog"));
        return call ? TScriptedResources::Pairs(*call) : QStringList();
    }
};

} // namespace ListingReportsScreenTestLocal

// Two runs on one form: the second undoes or changes options of the first, so the differences
// between the two lists show which parameters those options drive.
TEST_F(ContactLogFollowUpScreen, TheWidePeriodTheCompletedItemsAndTheFourteenParameters)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    // The period starts on 1 January nineteen years back: in 2026 that is 1 January 2007. Day and
    // month are fixed, so it does not move with today's date within a year.
    EXPECT_EQ(form->edtStartDate->AsDate(), QDate(today.year() - 19, 1, 1));
    EXPECT_EQ(form->edtEndDate->AsDate(), today);
    EXPECT_TRUE(form->cbxAssignedBy->isEnabled());
    EXPECT_EQ(form->cbxAssignedBy->AsText(), QStringLiteral("<All Users>"));
    form->cbxLocation->SetAsValue(QStringLiteral("2"));
    form->chkIncludeCompletedItems->click();
    form->chkIncludeNoFollowUpDate->click();
    QStringList pairs = Run(form);
    // The completed items have no parameter of their own. They show in ContactID, which is -2 with
    // the box clicked on here and -1 after it is clicked off for the second run.
    EXPECT_EQ(pairs, (QStringList{"ContactID=-2", "ContactType=**", "DateType=3",
                                  "StartDate=" + QDate(today.year() - 19, 1, 1).toString(Qt::ISODate),
                                  "EndDate=" + today.toString(Qt::ISODate), "DisplayOrder=1", "CategoryID=-1",
                                  "IncludeNoFollowUpDate=Y", "IncludePhoneNumber=N", "LocationID=2", "ActionID=32200",
                                  "SecurityUserID=7", "AssignedByID=-1", "ResponsiblePartyID=-1"}));
    EXPECT_EQ(ParamOf(form->MainReport(), "ContactTypeDesc").toString(), QStringLiteral("All Contacts"));
    EXPECT_EQ(ParamOf(form->MainReport(), "AssignedbyDesc").toString(), QStringLiteral("All Users"));

    // The noted-date period: the disabled box keeps its tick and sends it.
    form->rbxByNoteDate->click();
    // Disabling the box must not clear it: the second run below still expects
    // IncludeNoFollowUpDate=Y.
    EXPECT_FALSE(form->chkIncludeNoFollowUpDate->isEnabled());
    EXPECT_TRUE(form->chkIncludeNoFollowUpDate->isChecked());
    form->chkIncludeCompletedItems->click();
    form->rbxShowByFollowupDate->click();
    pairs = Run(form);
    // Against the first run, ContactID goes from -2 to -1, and the two radio buttons clicked since
    // then turn DateType from 3 and DisplayOrder from 1 into -1.
    EXPECT_EQ(pairs.value(0), QStringLiteral("ContactID=-1"));
    EXPECT_EQ(pairs.value(2), QStringLiteral("DateType=-1"));
    EXPECT_EQ(pairs.value(5), QStringLiteral("DisplayOrder=-1"));
    EXPECT_EQ(pairs.value(7), QStringLiteral("IncludeNoFollowUpDate=Y"));

    form->cbxLocation->SetAsValue(QStringLiteral("1"));
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Contact Log Follow-Up report at this location."));
}

TEST_F(ContactLogFollowUpScreen, StaffWithoutAProviderSeeWhatTheyAssignedAProviderSeesEveryone)
{
    // With provider 0 the box is locked and the user's own number, 7, is sent; with provider 221
    // it is free and stays at -1, everyone.
    struct
    {
        int Provider;
        bool Enabled;
        const char *AssignedBy;
    } cases[] = {{0, false, "AssignedByID=7"}, {221, true, "AssignedByID=-1"}};
    for (const auto &c : cases) {
        auto *form = Open({{"viewtype", "S"}, {"providerid", c.Provider}});
        ASSERT_TRUE(form);
        EXPECT_EQ(form->cbxAssignedBy->isEnabled(), c.Enabled) << c.Provider;
        form->cbxLocation->SetAsValue(QStringLiteral("2"));
        // Value 12 is AssignedByID, counted from ContactID as 0 in the list of fourteen.
        EXPECT_EQ(Run(form).value(12), QLatin1String(c.AssignedBy)) << c.Provider;
        // Closes the module so that the next round opens a new form for the next user; the form
        // pointer must not be used after this.
        Host.Manager->CloseModule(QStringLiteral("M_428"));
    }
}

namespace ListingReportsScreenTestLocal {
// Adds nothing to the base; it only gives these tests a suite name of their own.
class DiagnosticCodesScreen : public TReportScreenTest
{
};
} // namespace ListingReportsScreenTestLocal

TEST_F(DiagnosticCodesScreen, TheCodeTypeAndTheCountryGoToTheQuery)
{
    // No right is given and the runs below still pass: this listing does not ask for a right at a
    // location.
    SignIn({}, {});
    // Set before the form is opened; it comes back as CountryID=2 in every query below.
    Host.Resources.SetCountryID(2);
    auto *form = Show<TKalmoraDiagnosticCodesReportModuleForm>(QStringLiteral("DiagnosticCodes"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Diagnostic Codes Options"));
    EXPECT_EQ(form->cbxCodeType->AsText(), QStringLiteral("<All Types>"));
    // The list position is turned into a text code: 0 into 99 for all types, 1 into 09 and 2 into
    // 10. The leading zero of 09 would be lost if the code were handled as a number.
    struct
    {
        int Index;
        const char *Sent, *Desc;
    } cases[] = {{0, "CodeType=99", "All Types"}, {1, "CodeType=09", "Code Type: ICD9"}, {2, "CodeType=10", "Code Type: ICD10"}};
    for (const auto &c : cases) {
        form->cbxCodeType->SetItemIndex(c.Index);
        ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview));
        form->MainReport()->PrepareDatasets(0);
        EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QStringLiteral("DiagnosticCodes"))),
                  (QStringList{"CountryID=2", QLatin1String(c.Sent)}));
        EXPECT_EQ(ParamOf(form->MainReport(), "CodeTypeDesc").toString(), QLatin1String(c.Desc));
    }
    // -1 leaves the box without a choice, which is not the same as its "<All Types>" entry at
    // index 0 and is refused.
    form->cbxCodeType->SetItemIndex(-1);
    EXPECT_FALSE(form->ApplyOptions(form->MainReport(), rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("Diagnostic code type is missing."));
}

// One payor has an invoice style with a known name and the other has style 40, which has none. The
// adjusters are asked for on the report, yet the export's query is sent ShowAdjuster=N.
TEST(PayorListingExport, NineColumnsNoAdjustersAndOnlyKnownInvoiceStyles)
{
    TScriptedResources r;
    // The caption becomes the title of the postal code column, and it is written without quotes
    // even though it contains a blank.
    r.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("ZIP Code"));
    r.DataSets.insert(QStringLiteral("PayorListing"), [] {
        return TScriptedResources::Table({"NAME", "STREET", "CITY", "REGION", "POSTAL_CODE", "COUNTRY_ID", "PHONE", "FAX",
                                          "EMAIL", "INVOICESTYLE_ID"},
                                         {{"Riverbend \"Workers\" Fund", "9 Mill Street", "Decatur", "IL", "", "2", "", "",
                                           "", "2"},
                                          {"Odd Style Mutual", "", "", "", "", "2", "", "", "", "40"}});
    });
    TKalmoraPayorListingReport report;
    report.SetResources(&r);
    report.ShowAdjuster = true;
    TStringList lines;
    EXPECT_EQ(report.ExportData(lines), QStringLiteral("PayorListing"));
    // One line of titles and one for each of the two payors.
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(0), QStringLiteral("Name,Street,City,Region,ZIP Code,Phone,Fax,Email,\"Invoice Style\""));
    EXPECT_TRUE(lines.Strings(1).startsWith(QStringLiteral("\"Riverbend \"\"Workers\"\" Fund\",\"9 Mill Street\"")))
        << lines.Strings(1).toStdString();
    EXPECT_FALSE(lines.Strings(1).endsWith(QStringLiteral(",\"\""))) << "style 2 has its name";
    // An unknown style leaves its last cell empty but present, so the row keeps its nine columns.
    EXPECT_TRUE(lines.Strings(2).endsWith(QStringLiteral(",\"\""))) << lines.Strings(2).toStdString();
    EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("PayorListing"))),
              (QStringList{"ShowAdjuster=N", "ZoneID=-1"}));
}

// The contact listings write the postal code bare, a leading zero and all.
TEST(ProviderListingExport, ThePostalCodeStandsBare)
{
    TScriptedResources r;
    // The table has just seven of the fields behind the export; the row is written all the same.
    r.DataSets.insert(QStringLiteral("ProviderListing"), [] {
        return TScriptedResources::Table({"FIRST_NAME", "LAST_NAME", "STREET", "CITY", "REGION", "POSTAL_CODE", "COUNTRY_ID"},
                                         {{"Emily", "Hart", "9 Elm Street", "Hartford", "CT", "06101", "2"}});
    });
    TKalmoraProviderListingReport report;
    report.SetResources(&r);
    TStringList lines;
    report.ExportData(lines);
    ASSERT_EQ(lines.Count(), 2);
    // The region before it is quoted and the postal code is not, so 06101 stands between bare
    // commas with its zero kept.
    EXPECT_TRUE(lines.Strings(1).contains(QStringLiteral(",\"CT\",06101,"))) << lines.Strings(1).toStdString();
}

// As with the payors, the option set on the report does not reach the query: compensation is
// switched on here and sent as N.
TEST(ProviderListingExport, SeventeenColumnsNoCompensationAndCannotBillOnlyForY)
{
    TScriptedResources r;
    r.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("ZIP Code"));
    // The three providers differ in CAN_NOT_BILL: Y, N and empty.
    r.DataSets.insert(QStringLiteral("ProviderListing"), [] {
        return TScriptedResources::Table({"FIRST_NAME", "LAST_NAME", "LICENSE", "REGION", "POSTAL_CODE", "COUNTRY_ID",
                                          "EMPLOYEE_NO", "CAN_NOT_BILL"},
                                         {{"Emily", "Hart", "1467503291", "IL", "", "2", "E-7", "Y"},
                                          {"Daniel", "Okafor", "", "IL", "", "2", "", "N"},
                                          {"Sara", "Lindqvist", "", "IL", "", "2", "", ""}});
    });
    TKalmoraProviderListingReport report;
    report.SetResources(&r);
    report.ShowCompensationInfo = true;
    TStringList lines;
    EXPECT_EQ(report.ExportData(lines), QStringLiteral("ProviderListing"));
    ASSERT_EQ(lines.Count(), 4);
    // Titles of two words are quoted and single words are not; the postal code title again stands
    // bare, as its caption was set.
    EXPECT_EQ(lines.Strings(0), QStringLiteral("\"First Name\",\"Last Name\",\"Birth Date\",Credentials,\"Job Title\","
                                               "\"NPI #\",\"Home Phone\",\"Work Phone\",\"Other Phone\",Street,City,"
                                               "Region,ZIP Code,\"Home Email\",\"Work Email\",\"Emloyee #\","
                                               "\"Cannot Bill\""));
    // Only the two ends of each line are compared. The last cell is "Yes" for Y alone; N and an
    // empty value both give an empty cell, so the column never says "No".
    const struct
    {
        int Line;
        const char *Starts, *Ends;
    } cases[] = {{1, "\"Emily\",\"Hart\",", ",\"E-7\",\"Yes\""},
                 {2, "\"Daniel\",\"Okafor\",", ",\"\",\"\""},
                 {3, "\"Sara\",\"Lindqvist\",", ",\"\",\"\""}};
    for (const auto &c : cases) {
        EXPECT_TRUE(lines.Strings(c.Line).startsWith(QLatin1String(c.Starts))) << lines.Strings(c.Line).toStdString();
        EXPECT_TRUE(lines.Strings(c.Line).endsWith(QLatin1String(c.Ends))) << lines.Strings(c.Line).toStdString();
    }
    EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("ProviderListing"))),
              (QStringList{"ShowCompensationInfo=N", "ZoneID=-1"}));
}

namespace ListingReportsScreenTestLocal {
// Empty as well; both contact listing forms are tested under this one name.
class ContactListingScreen : public TReportScreenTest
{
};
} // namespace ListingReportsScreenTestLocal

TEST_F(ContactListingScreen, CategoriesPrintWithoutBracketsOrPrefixAndAMissingOneIsNamed)
{
    SignIn({}, {});
    // Both forms are handled through their common base, so one set of checks serves them. The
    // return type has to be written out because the two branches return different pointer types.
    const auto show = [this](const char *AModule) -> TKalmoraCategoryListingModuleForm * {
        if (QLatin1String(AModule) == QLatin1String("PhysicianListing"))
            return Show<TTKalmoraPhysicianListingReportModuleForm>(QLatin1String(AModule));
        return Show<TTKalmoraOtherContactListingReportModuleForm>(QLatin1String(AModule));
    };
    // Func does three jobs in the loop: it opens the module, names the query to look for and
    // closes the module again, so its spelling must match in all three.
    const struct
    {
        const char *Func, *Missing;
    } forms[] = {{"OtherContactlisting", "Contact category is missing."},
                 {"PhysicianListing", "Physician category is missing."}};
    for (const auto &entry : forms) {
        const struct
        {
            // The form is opened here, while the struct is being filled, so only the current
            // round's form is open.
            TKalmoraCategoryListingModuleForm *Form;
            const char *Func, *Missing;
        } f{show(entry.Func), entry.Func, entry.Missing};
        ASSERT_TRUE(f.Form) << f.Func;
        EXPECT_EQ(f.Form->cbxCategory->AsText(), QStringLiteral("<All Categories>")) << f.Func;
        ASSERT_TRUE(f.Form->ApplyOptions(f.Form->MainReport(), rsPreview)) << f.Func;
        f.Form->MainReport()->PrepareDatasets(0);
        // The box shows "<All Categories>" and the header prints it without the angle brackets.
        EXPECT_EQ(ParamOf(f.Form->MainReport(), "CategoryDesc").toString(), QStringLiteral("All Categories")) << f.Func;
        EXPECT_EQ(ParamOf(f.Form->MainReport(), "ZoneDesc").toString(), QStringLiteral("All Zones")) << f.Func;
        EXPECT_EQ(TScriptedResources::Pairs(*Report->Last(QLatin1String(f.Func))), (QStringList{"CategoryID=-1", "ZoneID=-1"}))
            << f.Func;
        // Takes the choice away altogether; the message then differs between the two forms.
        f.Form->cbxCategory->SetItemIndex(-1);
        EXPECT_FALSE(f.Form->ApplyOptions(f.Form->MainReport(), rsPreview)) << f.Func;
        EXPECT_EQ(f.Form->LastHint(), QLatin1String(f.Missing));
        Host.Manager->CloseModule(QLatin1String(f.Func));
    }
    // A chosen category prints as its bare name, with no label before it, unlike the zone or
    // location texts of the other reports.
    EXPECT_EQ(TKalmoraCategoryListingReport::CategoryDescription(4, QStringLiteral("Employer")), QStringLiteral("Employer"));
}
