// The referral/association report and its options screen: the parameters of
// the detail, summary and export queries, the detail or summary tables, the
// header texts, the export with and without the revenue, the source types
// with their headings and lists, and the checks before a run.
#include "../ReportScreenSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Marketing/Report.Referral.h"
#include "Modules/Marketing/Report.UI.Referral.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace ReferralReportTestLocal {

using ReportJobSupport::TScriptedResources;

// The columns of the export answer in the order the test fills them by index: 0 and 1 are the
// client's names, 14 the referral source, 18 the postal code, 20 to 27 the four diagnoses, 28 the
// amount and 29 the country ID.
const QStringList ReferralExportFields{
    "CLIENT_FIRSTNAME", "CLIENT_LASTNAME", "INCIDENT_DESCRIPTION", "SERVICE_LOCATION", "REFERRAL_DATE",
    "PHYSICIAN_FIRSTNAME", "PHYSICIAN_MIDDLENAME", "PHYSICIAN_LASTNAME", "PHYSICIAN_COMPANYNAME",
    "PHYSICIAN_CATEGORY", "DIVISION_NAME", "PAYOR1_NAME", "FAMILYPHYSICIAN_FIRSTNAME", "FAMILYPHYSICIAN_LASTNAME",
    "REFERRAL_SOURCE", "REF_STREET", "REF_CITY", "REF_REGIONCODE", "REF_POSTALCODE", "FIRST_VISIT_DATE",
    "DIAG_CODE1", "DIAG_DESC1", "DIAG_CODE2", "DIAG_DESC2", "DIAG_CODE3", "DIAG_DESC3", "DIAG_CODE4", "DIAG_DESC4",
    "AMOUNT", "REF_COUNTRYID"};

// The base state is a detail report with financial data for all referrals. Tests change single
// fields from here, so a new default in SetUp shifts the exact parameter list checked in the first
// test.
class ReferralReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraReferralReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        R.GlobalSettings()->SetAllowMultipleSites(true);
        // This caption is expected as a column heading in the export, in place of a fixed text for
        // the postal code.
        R.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("Zip Code"));
        Report.SetResources(&R);
        // Only the start date is set. The end date stays unset on purpose and must travel as an
        // empty value.
        Report.StartDate = QDate(2026, 12, 1);
        Report.DateType = 1;
        Report.DateFields = 1;
        Report.DataType = 1;
        Report.ShowDetailsAndSummary = true;
        Report.ShowFinancials = true;
        // The category is held twice, as a text code and as a number, and the description cases
        // further down set both together.
        Report.CategoryType = QStringLiteral("-1");
        Report.CategoryTypeID = -1;
        Report.CategoryTypeName = QStringLiteral("Other Contacts");
        Report.PhysicianTypeID = 2;
        Report.ReferralID = -1;
        Report.ReferralName = QStringLiteral("<All Referrals>");
        Report.ClientKind = Report.DivisionID = Report.LocationID = Report.ZoneID = -1;
    }
    QString Param(const char *AName) const { return Report.FindParam(QLatin1String(AName))->Value.toString(); }
};

} // namespace ReferralReportTestLocal

using namespace ReferralReportTestLocal;

TEST_F(ReferralReport, DetailsOrSummaryAskTheirQueryAndTheOtherIsAnEmptyTable)
{
    ASSERT_TRUE(Report.PrepareDatasets(0));
    const auto *details = R.Last(QStringLiteral("Referral"));
    ASSERT_TRUE(details);
    // Names, values and order are compared in one step, all 17 of them. Booleans travel as Y or N,
    // the unset end date as empty text, and the user ID comes from the session.
    EXPECT_EQ(TScriptedResources::Pairs(*details),
              (QStringList{"StartDate=2026-12-01", "EndDate=", "DateType=1", "DateFields=1", "DataType=1",
                           "ShowAddress=N", "AdditionalInfo=0", "ShowFinancials=Y", "CategoryType=-1",
                           "PhysicianTypeID=2", "ReferralID=-1", "ClientKind=-1", "DivisionID=-1", "LocationID=-1",
                           "ZoneID=-1", "ActionID=30100", "UserID=7"}));
    EXPECT_FALSE(R.Last(QStringLiteral("ReferralSummary"))) << "the summary is an empty table";
    ASSERT_TRUE(Report.DataSetByName(QStringLiteral("ReferralSummary")));

    // Without this the detail query of the first run would still be found, and the check that it
    // was not asked again would fail.
    R.Calls.clear();
    Report.ShowDetailsAndSummary = false;
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_FALSE(R.Last(QStringLiteral("Referral")));
    ASSERT_TRUE(R.Last(QStringLiteral("ReferralSummary")));
    // The summary query takes as many parameters as the detail query, 17.
    EXPECT_EQ(R.Last(QStringLiteral("ReferralSummary"))->Params.size(), 17);
    // The dataset that was not asked for still exists under its name, just without rows, so a
    // lookup by name works in both forms.
    ASSERT_TRUE(Report.DataSetByName(QStringLiteral("Referral")));
    EXPECT_TRUE(Report.DataSetByName(QStringLiteral("Referral"))->Eof());
}

// The descriptions are worked out from the report's fields alone, so no resources are set here.
TEST(ReferralTexts, CategoryAndReferralDescriptions)
{
    struct
    {
        const char *Type;
        int TypeID, Referral;
        // A referral of -1 means all and -2 means none recorded; other values name one contact.
        // With C3540 and -1 the referral reads "All Sports Clubs", the list's text without its
        // angle brackets, and the category stays empty. With 3560 the category is named too. Types
        // -2 and -3 replace "Contact" by the kind of physician.
        const char *TypeName, *ReferralName, *Category, *ReferralDesc;
    } cases[] = {
        {"-1", -1, -1, "Referral Source Categories", "<All Referrals>", "All Categories", "All Referrals"},
        {"C3540", 0, -1, "Sports Clubs", "<All Sports Clubs>", "", "All Sports Clubs"},
        {"C3540", 0, 3560, "Sports Clubs", "Riverside Rowing Club", "Category: Sports Clubs",
         "Contact: Riverside Rowing Club"},
        {"-2", -2, 201, "Family Physicians", "Patel, Ravi", "", "Family Physician: Patel, Ravi"},
        {"-3", -3, 201, "Incident Physicians", "Patel, Ravi", "", "Incident Physician: Patel, Ravi"},
        {"-1", -1, -2, "Referral Source Categories", "<All Referrals>", "All Referral Source Categories",
         "All clients without referral source"},
        {"", 0, 5, "", "Someone", "No Category", "Contact: Someone"},
    };
    for (const auto &c : cases) {
        TKalmoraReferralReport report;
        report.CategoryType = QLatin1String(c.Type);
        report.CategoryTypeID = c.TypeID;
        report.CategoryTypeName = QLatin1String(c.TypeName);
        report.ReferralID = c.Referral;
        report.ReferralName = QLatin1String(c.ReferralName);
        // The pair holds the category text first and the referral text second; either the first
        // may be empty or it names the category.
        const auto [category, referral] = report.CategoryAndReferralDesc();
        EXPECT_EQ(category, QLatin1String(c.Category)) << c.Type << ' ' << c.Referral;
        EXPECT_EQ(referral, QLatin1String(c.ReferralDesc)) << c.Type << ' ' << c.Referral;
    }
}

TEST_F(ReferralReport, TheExportWrites28ValuesOr29WithTheRevenue)
{
    // The row has one cell for each of the 30 columns and only a few are filled. The texts carry a
    // comma and quotes, so wrong quoting would show in the line.
    R.DataSets.insert(QStringLiteral("ReferralExp"), [] {
        QStringList row(30, QString());
        row[0] = QStringLiteral("Bao");
        row[1] = QStringLiteral("Tran");
        row[2] = QStringLiteral("Tennis elbow, left");
        row[14] = QStringLiteral("Riverside \"Rowing\" Club");
        row[18] = QStringLiteral("62704");
        row[28] = QStringLiteral("120.5");
        row[29] = QStringLiteral("2");
        return TScriptedResources::Table(ReferralExportFields, {row});
    });
    TStringList lines;
    EXPECT_EQ(Report.ExportData(lines), QStringLiteral("Referral"));
    const auto *exp = R.Last(QStringLiteral("ReferralExp"));
    ASSERT_TRUE(exp);
    // Two parameters fewer than the 17 of the preview query; ShowAddress is one that the export
    // leaves out.
    EXPECT_EQ(exp->Params.size(), 15);
    EXPECT_FALSE(exp->Params.contains(QStringLiteral("ShowAddress")));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_TRUE(lines.Strings(0).startsWith(QStringLiteral("\"Patient First Name\",\"Patient Last Name\"")));
    // The headings are compared with their quoting: the four address captions stand bare between
    // quoted ones, and the postal caption is the one from the global settings.
    EXPECT_TRUE(lines.Strings(0).contains(QStringLiteral(",Street,City,Region,Zip Code,\"First Visit Date\",")));
    EXPECT_TRUE(lines.Strings(0).endsWith(QStringLiteral(",\"4th Diag Description\",\"Revenue\"")));
    EXPECT_TRUE(lines.Strings(1).startsWith(QStringLiteral("\"Bao\",\"Tran\",\"Tennis elbow, left\",")));
    EXPECT_TRUE(lines.Strings(1).contains(QStringLiteral(",\"Riverside \"\"Rowing\"\" Club\",")));
    // The amount ends the line as the plain number received. The country ID that follows it in the
    // data is not written.
    EXPECT_TRUE(lines.Strings(1).endsWith(QStringLiteral(",120.5")));

    Report.ShowFinancials = false;
    lines.Clear();
    Report.ExportData(lines);
    EXPECT_TRUE(lines.Strings(0).endsWith(QStringLiteral(",\"4th Diag Description\"")));
    // Without the revenue the line ends at the fourth diagnosis description. It is empty in this
    // row and is still written as a quoted empty cell.
    EXPECT_TRUE(lines.Strings(1).endsWith(QStringLiteral(",\"\""))) << lines.Strings(1).toStdString();
}

// ---------------------------------------------------------------- the options screen

namespace ReferralReportTestLocal {

// The fixture scripts the server for the options form. Answers must be in place before the form is
// shown, because it fills its lists while opening.
class ReferralScreen : public TReportScreenTest
{
protected:
    // The default right names only action 30100 with the prefix 2, which the location check at the
    // end of the date test relies on.
    TKalmoraReferralReportModuleForm *Open(const QStringList &ARights = {QStringLiteral("2.30100")})
    {
        SignIn({}, ARights);
        // Each line is a caption and its code, divided by an equals sign. The codes are what the
        // source type list returns as its value.
        Host.Resources.Answer(QStringLiteral("ReferralCategories"),
                              QStringLiteral("Doctors=DR\r\nOther Contacts=~DR\r\nSports Clubs=C3540"));
        // Each list change asks again.
        for (int i = 0; i < 4; ++i) {
            // One round covers one refill of the referral list. The two Contact answers must stay
            // in this order, because the form asks for adjusters (AJ) first and then for other
            // contacts (XX). A test that changes the list more often needs more rounds.
            Host.Resources.Answer(QStringLiteral("ReferralByCategory"), QStringLiteral("Riverside Rowing Club=3560"));
            Host.Resources.Answer(QStringLiteral("Doctors"), QStringLiteral("Patel, Ravi=201"));
            Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Reyes, Carmen=261"));
            Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Hart, Daniel=214"));
        }
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("West Clinic=3500"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        // Runs last, after sign-in and all answers, and gives back the form the tests work on.
        return Show<TKalmoraReferralReportModuleForm>(QStringLiteral("M_416"));
    }
};

} // namespace ReferralReportTestLocal

TEST_F(ReferralScreen, SourceTypesFillTheReferralListAndTheyTravelAsTheCodesSay)
{
    TKalmoraReferralReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Referral/Association Options"));
    // The server's three categories sit between entries the form adds itself: the general one at
    // the top and the two physician types at the end. This puts Family Physicians at index 4.
    EXPECT_EQ(form->cbxReferralSourceType->Items()->ToQStringList(),
              (QStringList{"Referral Source Categories=-1", "Doctors=DR", "Other Contacts=~DR", "Sports Clubs=C3540",
                           "Family Physicians=-2", "Incident Physicians=-3"}));
    EXPECT_EQ(form->cbxReferral->Items()->ToQStringList(),
              (QStringList{"<All Referrals>=-1", "Patel, Ravi=201", "Reyes, Carmen=261", "Hart, Daniel=214"}))
        << "doctors, adjusters and other contacts";
    // Read before any source type is chosen, so the two calls are those of opening the form.
    const auto contacts = Host.Resources.CallsOf(QStringLiteral("Contact"));
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].Args, QVariantList{"AJ"});
    EXPECT_EQ(contacts[1].Args, QVariantList{"XX"});
    struct
    {
        const char *Type;
        // All is the first line expected in the referral list, built from the chosen type's
        // caption. The code ~DR does not travel: it becomes category -1 with physician type 2. DR
        // keeps its code with type 1, and the others keep theirs with type -1.
        const char *Label, *All, *CategoryType;
        int Physician;
    } cases[] = {
        {"~DR", "  Contact", "<All Other Contacts>=-1", "-1", 2},
        {"DR", "  Contact", "<All Doctors>=-1", "DR", 1},
        {"C3540", "  Contact", "<All Sports Clubs>=-1", "C3540", -1},
        {"-2", "  Family Physician", "<All Family Physicians>=-1", "-2", -1},
        {"-3", "  Incident Physician", "<All Incident Physicians>=-1", "-3", -1},
    };
    // The form hands out its report as a base type; the cast holds because this form's main report
    // is the referral report.
    auto *report = static_cast<TKalmoraReferralReport *>(form->MainReport());
    for (const auto &c : cases) {
        // Choosing a type refills the referral list and renames its label at once, but the report
        // changes only when ApplyOptions copies the values over.
        Choose(form->cbxReferralSourceType, QLatin1String(c.Type));
        EXPECT_EQ(form->lblReferral->text(), QLatin1String(c.Label)) << c.Type;
        EXPECT_EQ(form->cbxReferral->Items()->Strings(0), QLatin1String(c.All)) << c.Type;
        ASSERT_TRUE(form->ApplyOptions(report, rsPreview)) << c.Type;
        EXPECT_EQ(report->CategoryType, QLatin1String(c.CategoryType)) << c.Type;
        EXPECT_EQ(report->PhysicianTypeID, c.Physician) << c.Type;
    }
    // A family physician chosen.
    Choose(form->cbxReferralSourceType, QStringLiteral("-2"));
    // 201 is Patel, Ravi in the list. Both the ID and the name have to reach the report, since the
    // description is made from the name.
    form->cbxReferral->SetAsInteger(201);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    // For a physician type the category text stays empty, because the referral text already says
    // which kind it is.
    EXPECT_EQ(report->CategoryAndReferralDesc(),
              std::make_pair(QString(), QStringLiteral("Family Physician: Patel, Ravi")));
    // No referral source: the list is off and -2 travels.
    form->chkNoReferralSource->setChecked(true);
    EXPECT_FALSE(form->cbxReferral->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    // -2 replaces the physician chosen just before, so the disabled list's own value must not be
    // used.
    EXPECT_EQ(report->ReferralID, -2);
    EXPECT_EQ(report->CategoryAndReferralDesc().second, QStringLiteral("All clients without referral source"));
}

TEST_F(ReferralScreen, HeadingsAreDrawnAcrossTheRowAndStaySelectable)
{
    TKalmoraReferralReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    QImage image(200, 20, QImage::Format_RGB32);
    // Red is neither the fill nor the line colour, so white and black pixels found later must come
    // from the drawing.
    image.fill(Qt::red);
    QPainter painter(&image);
    bool handled = false;
    // Index 1 is Doctors, an ordinary entry. The handler leaves the flag false, so the combo box
    // draws the line itself.
    form->cbxReferralSourceTypeDrawListItem(painter, 1, false, image.rect(), handled);
    EXPECT_FALSE(handled) << "an ordinary line is drawn as usual";
    form->cbxReferralSourceTypeDrawListItem(painter, 0, false, image.rect(), handled);
    // The painter is ended before the pixels are read, so that all drawing on the image is
    // finished.
    painter.end();
    EXPECT_TRUE(handled);
    // Column 199 is the last of 200 and row 2 lies well above the middle line, so this pixel shows
    // that the fill reaches the right edge.
    EXPECT_EQ(image.pixelColor(199, 2), QColor(Qt::white)) << "the row is filled";
    // For a row 20 pixels high the centre is y = 9, where the line must reach the last column.
    EXPECT_EQ(image.pixelColor(199, image.rect().center().y()), QColor(Qt::black)) << "a line across the middle";
    // Index 4 is Family Physicians. Being drawn as a heading does not stop it from being chosen
    // and giving its code, -2.
    form->cbxReferralSourceType->SetItemIndex(4);
    EXPECT_EQ(form->cbxReferralSourceType->AsValue(), QStringLiteral("-2")) << "a heading can be chosen";
}

TEST_F(ReferralScreen, InitialContactDateNeedsBothDatesAndSkipsTheListChecks)
{
    TKalmoraReferralReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkOnInitialContactDate->isEnabled());
    // The initial contact option depends on this choice and is disabled until the contact date is
    // selected.
    form->rbxShowByContactDate->setChecked(true);
    EXPECT_TRUE(form->chkOnInitialContactDate->isEnabled());
    form->chkOnInitialContactDate->setChecked(true);
    // The two controls together make date type 4, which also switches off the show options group.
    EXPECT_EQ(form->DateType(), 4);
    EXPECT_FALSE(form->gbxShowOptions->isEnabled());
    form->cbxDivision->SetItemIndex(-1); // not checked for this date type
    form->cbxLocation->SetAsInteger(1);  // nor the office's right
    // The checks run one after another and stop at the first that fails, so each correction below
    // brings up the next hint.
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Start date is missing."));
    form->edtStartDate->SetAsDate(QDate(2026, 12, 10));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("End date is missing."));
    // One day before the start date of December 10, the smallest step that breaks the order of the
    // dates.
    form->edtEndDate->SetAsDate(QDate(2026, 12, 9));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("The ending date cannot be earlier than starting date."));
    // The hint must point at the end date, the field the user has to correct.
    EXPECT_EQ(form->LastHintControl(), form->edtEndDate);
    form->edtEndDate->SetAsDate(QDate(2026, 12, 31));
    auto *report = static_cast<TKalmoraReferralReport *>(form->MainReport());
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->DateType, 4);
    // DateFields is 3 with both dates entered; the next test enters none and expects 0.
    EXPECT_EQ(report->DateFields, 3);
    EXPECT_EQ(report->LocationID, 1) << "the lists' values still travel";

    // By referral date the office's right is checked again.
    form->rbxShowByReferralDate->setChecked(true);
    EXPECT_TRUE(form->gbxShowOptions->isEnabled());
    // The division was emptied above and its check applies again, so it gets a valid entry to let
    // the run reach the check of the location.
    form->cbxDivision->SetItemIndex(0);
    form->actPreview->trigger();
    // Location 1 is still selected, while Open granted only "2.30100", so the preview is refused.
    EXPECT_EQ(form->LastHint(),
              QStringLiteral("You are not allowed to access Referral/Association report at this location."));
}

TEST_F(ReferralScreen, DetailSwitchesFollowTheReportTypeAndTheFinancialChoice)
{
    TKalmoraReferralReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    auto *report = static_cast<TKalmoraReferralReport *>(form->MainReport());
    // Excluding adjustments makes sense only for the collections view, so the box is disabled
    // until that is chosen.
    EXPECT_FALSE(form->chkExcludeAdjustments->isEnabled());
    form->rbxShowDetailsByCollections->setChecked(true);
    EXPECT_TRUE(form->chkExcludeAdjustments->isEnabled());
    form->chkExcludeAdjustments->setChecked(true);
    form->chkShowFamilyPhysician->setChecked(true);
    form->chkShowIncidentPhysician->setChecked(true);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    // Collections with adjustments excluded give data type 2; the same box is ignored further
    // down, where financial data is off.
    EXPECT_EQ(report->DataType, 2);
    // Family and incident physician checked together give 3.
    EXPECT_EQ(report->AdditionalInfo, 3);
    EXPECT_EQ(report->DateFields, 0);
    // Financial data goes off and the summary is chosen, while the adjustment and physician boxes
    // are never unchecked. What the report receives must therefore follow from the other controls
    // and not from the check marks alone.
    form->chkShowFinancials->setChecked(false);
    form->rbxShowSummaryOnly->setChecked(true);
    EXPECT_FALSE(form->chkShowFamilyPhysician->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->DataType, 3) << "adjustments only count with financial data";
    // The physician boxes are detail options, so their remaining check marks count for nothing in
    // a summary.
    EXPECT_EQ(report->AdditionalInfo, 0);
    EXPECT_FALSE(report->ShowDetailsAndSummary);
}
