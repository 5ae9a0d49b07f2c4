// The client listing report: its parameters per query held against the
// table of positions, the assessment-date flag, the header texts, the
// division summary with its totals, an empty listing that prints nothing,
// and the export in the standard and the Velmara layouts.
#include "../ReportJobSupport.h"

#include "Modules/Marketing/Report.ClientListing.h"
#include "StringList.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ClientListingReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Runs the listing report without its screen. The tests ask the report for its parameters and
// texts directly, or script the rows and read the variables and the export that PrepareDatasets
// and ExportData make of them.
class ClientListingReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraClientListingReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        R.GlobalSettings()->SetAllowMultipleSites(true);
        // The caption is a setting and not fixed text; the export test looks for it among the
        // column headers.
        R.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("Zip Code"));
        Report.SetResources(&R);
        Report.ClientsRange = 1;
        // -1 means no filter for each of the four, so a test that sets nothing else lists all of
        // them.
        Report.PayorID = Report.ProviderID = Report.DivisionID = Report.LocationID = -1;
    }
    // The listing's rows: division, client flag, incident flag.
    void ScriptListing(const QList<QStringList> &ARows)
    {
        R.DataSets.insert(QStringLiteral("ClientListing"), [ARows] {
            return TScriptedResources::Table({"DIVISION_NAME", "CLIENT_FLAG", "INCIDENT_FLAG"}, ARows);
        });
    }
    QString Param(const char *AName) const
    {
        const auto *p = Report.FindParam(QLatin1String(AName));
        return p ? p->Value.toString() : QStringLiteral("<none>");
    }
};

} // namespace ClientListingReportTestLocal

using namespace ClientListingReportTestLocal;

TEST_F(ClientListingReport, EachQueryTakesItsParametersAtTheirPositions)
{
    // The positions as the listing's documentation gives them: listing,
    // gender summary, postal summary, export (0: not taken).
    const QList<std::pair<QString, QList<int>>> expected{
        {"ClientsRange", {1, 1, 1, 1}},       {"DateFrom", {2, 2, 2, 2}},         {"DateTo", {3, 3, 3, 3}},
        {"IncludeDiag", {4, 0, 0, 0}},        {"IncludePayor", {5, 0, 0, 0}},     {"IncludeAppt", {6, 0, 0, 0}},
        {"IncludePhysician", {7, 0, 0, 0}},   {"IncludeEmp", {8, 0, 0, 0}},       {"ShowGenderAgeAnalysis", {0, 4, 0, 0}},
        {"ClientWithoutTRPlan", {9, 5, 4, 4}}, {"IncludeAllIncidents", {10, 6, 5, 5}},
        {"IncludeReferralSource", {11, 0, 0, 6}}, {"PostalDigits", {12, 7, 6, 0}},
        {"BirthMonthFrom", {13, 8, 7, 7}},    {"BirthMonthTo", {14, 9, 8, 8}},    {"BirthDayFrom", {15, 10, 9, 9}},
        {"BirthDayTo", {16, 11, 10, 10}},     {"AgeFrom", {17, 12, 11, 11}},      {"AgeTo", {18, 13, 12, 12}},
        {"AssessStartDate", {19, 14, 13, 13}}, {"AssessEndDate", {20, 15, 14, 14}},
        {"AssessDateFlag", {21, 16, 15, 15}}, {"ContactType", {22, 17, 16, 16}},  {"ContactID", {23, 18, 17, 17}},
        {"ApptRange", {24, 19, 18, 18}},      {"ApptCountFrom", {25, 20, 19, 19}}, {"ApptCountTo", {26, 21, 20, 20}},
        {"PayorID", {27, 22, 21, 21}},        {"ProviderID", {28, 23, 22, 22}},   {"DivisionID", {29, 24, 23, 23}},
        {"LocationID", {30, 25, 24, 24}},     {"ActionID", {31, 26, 25, 25}},     {"UserID", {32, 27, 26, 26}}};
    EXPECT_EQ(TKalmoraClientListingReport::ParameterPositions(), expected);
    // The counts equal the place of UserID in each column of the table, as it is the last
    // parameter of each query.
    const std::pair<TKalmoraClientListingReport::TListingQuery, int> counts[] = {
        {TKalmoraClientListingReport::lqListing, 32}, {TKalmoraClientListingReport::lqSummaryByGender, 27},
        {TKalmoraClientListingReport::lqSummaryByPostal, 26}, {TKalmoraClientListingReport::lqExport, 26}};
    for (const auto &[query, count] : counts) {
        QStringList names;
        QVariantList values;
        Report.QueryParams(query, names, values);
        EXPECT_EQ(names.size(), count) << query;
        EXPECT_EQ(names.last(), QStringLiteral("UserID")) << query;
    }
    QStringList names;
    QVariantList values;
    Report.QueryParams(TKalmoraClientListingReport::lqListing, names, values);
    // Positions count from 1 and list indexes from 0, so the 32nd parameter is at index 31 and
    // ActionID, the 31st, at index 30.
    EXPECT_EQ(names.indexOf(QStringLiteral("UserID")), 31) << "32nd";
    EXPECT_EQ(values.value(31).toInt(), 7);
    EXPECT_EQ(values.value(30).toInt(), 30030);
    // names is emptied before each reuse, so that indexOf cannot find an entry of the query
    // before. values is not read again.
    names.clear();
    Report.QueryParams(TKalmoraClientListingReport::lqSummaryByPostal, names, values);
    EXPECT_EQ(names.indexOf(QStringLiteral("UserID")), 25) << "26th";
    names.clear();
    Report.QueryParams(TKalmoraClientListingReport::lqSummaryByGender, names, values);
    EXPECT_EQ(names.indexOf(QStringLiteral("ShowGenderAgeAnalysis")), 3) << "4th";
}

TEST_F(ClientListingReport, TheAssessmentFlagAndTheHeaderTexts)
{
    // A starting date counts 1 and an ending date 2, so both together give 3. An invalid date
    // means that the bound is not set.
    const std::tuple<QDate, QDate, int> flags[] = {{QDate(), QDate(), 0},
                                                   {QDate(2026, 1, 1), QDate(), 1},
                                                   {QDate(), QDate(2026, 12, 1), 2},
                                                   {QDate(2026, 1, 1), QDate(2026, 12, 1), 3}};
    for (const auto &[start, end, flag] : flags) {
        Report.AssessStartDate = start;
        Report.AssessEndDate = end;
        EXPECT_EQ(Report.AssessDateFlag(), flag);
    }
    struct
    {
        // One ID and one name go to all four filters, so a row shows where they differ. At -2 the
        // provider's text is the bare choice and the division's is No Division, while payor and
        // location treat -2 like an ordinary ID and put their label before the name. At -1 the
        // location needs a name to give a text, which the first two rows show.
        int ID;
        const char *Name, *Payor, *Provider, *Division, *Location;
    } descs[] = {
        {-1, "", "All Payors", "All Providers", "All Divisions", ""},
        {-1, "<All Locations>", "All Payors", "All Providers", "All Divisions", "All Locations"},
        {-2, "W/O Managing Provider", "Payor: W/O Managing Provider", "W/O Managing Provider", "No Division",
         "Location: W/O Managing Provider"},
        {5, "West", "Payor: West", "Provider: West", "Division: West", "Location: West"},
    };
    for (const auto &d : descs) {
        Report.PayorID = Report.ProviderID = Report.DivisionID = Report.LocationID = d.ID;
        Report.PayorName = Report.ProviderName = Report.DivisionName = Report.LocationName = QLatin1String(d.Name);
        EXPECT_EQ(Report.PayorDesc(), QLatin1String(d.Payor)) << d.ID;
        EXPECT_EQ(Report.ProviderDesc(), QLatin1String(d.Provider)) << d.ID;
        EXPECT_EQ(Report.DivisionDesc(), QLatin1String(d.Division)) << d.ID;
        EXPECT_EQ(Report.LocationDesc(), QLatin1String(d.Location)) << d.ID;
    }
}

TEST_F(ClientListingReport, TheDivisionSummaryCountsClientsAndIncidents)
{
    // The second row is a further incident of a client already counted, so its client flag is 0.
    // The client flags add up to 1+0+1+1=3 and the incident flags to 4. The division lines follow
    // the incidents: West Clinic has 3, though its client flags give 2. The row without a division
    // is counted under Others, which comes first although its row is last.
    ScriptListing({{"West Clinic", "1", "1"}, {"West Clinic", "0", "1"}, {"West Clinic", "1", "1"}, {"", "1", "1"}});
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_EQ(Param("SumByDivision"), QStringLiteral("1 of Others\r\n3 of West Clinic"));
    EXPECT_EQ(Param("TotalClients"), QStringLiteral("3"));
    EXPECT_EQ(Param("TotalIncidents"), QStringLiteral("4"));
    const auto *gender = R.Last(QStringLiteral("ClientListingSummaryByGender"));
    ASSERT_TRUE(gender);
    EXPECT_EQ(gender->Params.size(), 27);
    ASSERT_TRUE(R.Last(QStringLiteral("ClientListingSummaryByPostal")));

    // No client: the run answers False and nothing more is asked or set.
    R.Calls.clear();
    // Without this the variables of the first run would still be found, and the check for a
    // missing SumByDivision would prove nothing.
    Report.ClearParams();
    ScriptListing({});
    EXPECT_FALSE(Report.PrepareDatasets(0));
    EXPECT_FALSE(R.Last(QStringLiteral("ClientListingSummaryByGender")));
    EXPECT_EQ(Param("SumByDivision"), QStringLiteral("<none>"));
    EXPECT_EQ(Param("LocationDesc"), QString()) << "the first variables are there";
}

TEST_F(ClientListingReport, TheExportHas70ColumnsOr40InTheVelmaraEdition)
{
    // Just the fields the checks need; the export has to write its full 70 or 40 columns even
    // though the result lacks the others.
    const QStringList fields{"STREET", "WC_ID", "FIRST_NAME", "LAST_NAME", "MANAGING_PROVIDER", "HOMEEMAIL_CONTACT",
                             "POSTAL_CODE", "COUNTRY_ID"};
    R.DataSets.insert(QStringLiteral("ClientListingExp"), [fields] {
        // The street has a comma and quotes, so a wrongly quoted cell would shift the columns
        // behind it. A WC_ID of 5 is to become Yes and 0 No, and the email flags Y and N likewise.
        return TScriptedResources::Table(fields, {{"12 Elm St, Apt \"B\"", "5", "Lucie", "Moreau", "Adams, Claire",
                                                   "Y", "62704", "2"},
                                                  {"", "0", "Bao", "Tran", "", "N", "", "2"}});
    });
    QTemporaryDir dir;
    for (const int edition : {0, 1}) {
        // Set before ExportData, which chooses the layout by it.
        R.GlobalSettings()->SetEdition(edition);
        TStringList lines;
        EXPECT_EQ(Report.ExportData(lines), QStringLiteral("ClientListing"));
        const QString file = dir.filePath(QStringLiteral("listing%1.csv").arg(edition));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Lines are joined by a carriage return and line feed, with none after the last.
        out.write(lines.ToQStringList().join(QStringLiteral("\r\n")).toUtf8());
        // Closed before the other process starts, so that all of the text is on disk when it is
        // read.
        out.close();
        // Read as a spreadsheet program would, by Python's csv module; the
        // postal caption is the 15th header (13th without the file number and race).
        QProcess python;
        // Prints one line for the header, with its column count, the postal caption and whether
        // the provider column is there, and then one line for each row. The cells are looked up by
        // caption and not by place, so the same script serves both layouts.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                     "h=rows[0]\nprint(len(h), h[14 if len(h) == 70 else 12], 'Managing Provider' in h)\n"
                                     "for r in rows[1:]:\n print(len(r), r[h.index('WC ID')], r[h.index('Street')], "
                                     "r[h.index('Contact by Home Email')])"),
                      file});
        // Needs python3 on the machine: if it cannot be started, the wait answers false and the
        // test stops here.
        ASSERT_TRUE(python.waitForFinished(180000));
        // The output ends in a line feed, which would otherwise leave an empty last entry.
        const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString count = edition == 1 ? QStringLiteral("40") : QStringLiteral("70");
        // The second row's empty street shows as two spaces between No and No, since print puts
        // one on each side of it.
        EXPECT_EQ(rows, (QStringList{count + (edition == 1 ? " Zip Code False" : " Zip Code True"),
                                     count + " Yes 12 Elm St, Apt \"B\" Yes", count + " No  No"}))
            << edition;
    }
}

// ---------------------------------------------------------------- the options screen

#include "ListControls/OrbelComboBox.h"
#include "../ReportScreenSupport.h"
#include "Modules/Marketing/Report.UI.ClientListing.h"

#include <QApplication>
#include <QCheckBox>

namespace ClientListingReportTestLocal {

// Opens the listing's options screen, either plainly as from the menu or with contexts, the way
// another screen hands over its choice.
class ClientListingScreen : public TReportScreenTest
{
protected:
    // AContexts holds the names and AValues their values, matched by position, so both lists must
    // have the same length.
    TKalmoraClientListingReportModuleForm *Open(const QStringList &AContexts = {}, const QVariantList &AValues = {})
    {
        // The rights cover offices 2 and 5 but not 1, although the location list offers all three.
        SignIn({}, {QStringLiteral("2.30030"), QStringLiteral("5.30030")});
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Orchard Benefit Trust=3520"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("West Clinic=3500"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2\r\nHarbour=5"));
        // Contact is scripted a second time; the contact 3560 chosen in a later test comes from
        // this answer.
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Riverside Rowing Club=3560"));
        Host.Manager->ShowModule(QStringLiteral("M_415"), AContexts, AValues);
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraClientListingReportModuleForm *>(module->Form()) : nullptr;
    }
};

} // namespace ClientListingReportTestLocal

TEST_F(ClientListingScreen, TheClientListsContextsChooseTheRangeAndTheOffice)
{
    const QStringList names{QStringLiteral("ClientListOption"), QStringLiteral("LocationID")};
    struct
    {
        // The values are the list option and the office. Option 0 chooses all clients only when an
        // office comes with it: with 0 and 0 the screen stays on active clients and the login
        // office 2. Office 9 is not in the list, so the location falls to the first entry, whose
        // value is -1.
        const char *Case;
        QVariantList Values;
        const char *Range;
        int Location;
    } cases[] = {
        {"active clients at office 5", {1, 5}, "Active Clients", 5},
        {"all clients at office 5", {0, 5}, "All Clients", 5},
        {"discharged clients at office 5", {2, 5}, "Clients discharged from", 5},
        {"unapproved clients keep the active range", {3, 5}, "Active Clients", 5},
        {"no office: the active range and the login office", {0, 0}, "Active Clients", 2},
        {"an office not listed: the list's first entry", {1, 9}, "Active Clients", -1},
        {"from the menu", {}, "Active Clients", 2},
    };
    for (const auto &c : cases) {
        // Without values the names are left out too, so the menu case passes two empty lists.
        TKalmoraClientListingReportModuleForm *form =
            Open(c.Values.isEmpty() ? QStringList() : names, c.Values);
        ASSERT_TRUE(form) << c.Case;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Client Listing Options"));
        EXPECT_EQ(form->cbxClientsRange->AsText(), QLatin1String(c.Range)) << c.Case;
        EXPECT_EQ(form->cbxLocation->AsInteger(), c.Location) << c.Case;
        // Closed so that the next case opens a screen that has not yet taken any context.
        form->close();
    }
}

TEST_F(ClientListingScreen, ShowingTheScreenPutsTheFocusOnTheClientRange)
{
    TKalmoraClientListingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->show();
    // The focus is settled by events that follow show, so these are handled before it is read.
    QApplication::processEvents();
    QWidget *focus = form->focusWidget();
    // The focus may lie on a child widget inside the combo box, so any widget below it is accepted
    // as well.
    EXPECT_TRUE(focus == form->cbxClientsRange || form->cbxClientsRange->isAncestorOf(focus))
        << (focus ? focus->objectName().toStdString() : std::string("none"));
    EXPECT_FALSE(form->chkApptCountRange->isEnabled()) << "no appointment info asked for";
    form->close();
}

TEST_F(ClientListingScreen, BirthDaysFollowTheMonthAndTheWindowIsChecked)
{
    TKalmoraClientListingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    auto *report = static_cast<TKalmoraClientListingReport *>(form->MainReport());
    // The month names come from the central resources, which this host lacks.
    const QStringList months{"January=1", "February=2", "March=3"};
    // Must be filled before a month can be chosen, and both boxes get the same three months.
    form->cbxBirthMonthFrom->SetItems(months);
    form->cbxBirthMonthTo->SetItems(months);
    form->chkFilterBirthDate->setChecked(true);
    Choose(form->cbxBirthMonthFrom, QStringLiteral("1"));
    // Day 31 does not exist in February, so changing the month must shorten the list to 29 days
    // and pull the chosen day down to 29.
    form->cbxBirthDayFrom->SetAsInteger(31);
    Choose(form->cbxBirthMonthFrom, QStringLiteral("2"));
    EXPECT_EQ(form->cbxBirthDayFrom->Items()->Count(), 29) << "February always offers 29 days";
    EXPECT_EQ(form->cbxBirthDayFrom->AsInteger(), 29);
    Choose(form->cbxBirthMonthFrom, QStringLiteral("3"));
    // March 10 to March 4 is the case where the months are equal and only the days can show the
    // wrong order. The same days in two different months would be no such error.
    form->cbxBirthDayFrom->SetAsInteger(10);
    Choose(form->cbxBirthMonthTo, QStringLiteral("3"));
    form->cbxBirthDayTo->SetAsInteger(4);
    EXPECT_FALSE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("Birthdate ending day cannot be earlier than starting day in March."));
    // The hint points at the month box, though it is the day that has to change.
    EXPECT_EQ(form->LastHintControl(), form->cbxBirthMonthTo);
    form->cbxBirthDayTo->SetAsInteger(14);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(std::vector<int>({report->BirthMonthFrom, report->BirthDayFrom, report->BirthMonthTo, report->BirthDayTo}),
              std::vector<int>({3, 10, 3, 14}));
    // The boxes still hold March, but without the tick the starting month goes out as -1.
    form->chkFilterBirthDate->setChecked(false);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->BirthMonthFrom, -1);
}

TEST_F(ClientListingScreen, ContactAndManagingProviderTravelAsTheScreenSays)
{
    TKalmoraClientListingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    auto *report = static_cast<TKalmoraClientListingReport *>(form->MainReport());
    // The first run uses the untouched screen, so its values are the defaults the later steps are
    // measured against.
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->ContactType, QString());
    EXPECT_EQ(report->ContactDesc, QStringLiteral("All Contacts"));
    EXPECT_EQ(report->ClientsRange, 1);
    EXPECT_FALSE(report->AssessStartDate.isValid()) << "empty assessment dates send no bound";

    form->chkFilterContacts->setChecked(true);
    Choose(form->cbxContactType, QStringLiteral("XX4"));
    // The contact list is asked for with XX, without the digit, while the report below keeps XX4
    // whole. back takes the newest call, as the screen may have asked before.
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Contact")).back().Args, QVariantList{"XX"});
    form->cbxContact->SetAsInteger(3560);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview)) << form->LastHint().toStdString();
    EXPECT_EQ(report->ContactType, QStringLiteral("XX4"));
    EXPECT_EQ(report->ContactID, 3560);
    // The text is put together from the chosen type and the contact's shown name.
    EXPECT_EQ(report->ContactDesc, QStringLiteral("Contact (Other Contact): Riverside Rowing Club"));

    // The tick replaces the provider choice: the box is disabled and -2 is sent whatever it holds,
    // and ProviderDesc turns that into its own text.
    form->chkClientsWOPrimaryProvider->setChecked(true);
    EXPECT_FALSE(form->cbxProvider->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->ProviderID, -2);
    EXPECT_EQ(report->ProviderDesc(), QStringLiteral("W/O Managing Provider"));

    // The summary has no use for these details, so choosing it must disable all four boxes.
    form->rbxShowSummaryReport->setChecked(true);
    for (QCheckBox *b : {form->chkIncludePayor, form->chkIncludeAppt, form->chkIncludeEmp, form->chkIncludeDiag})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}
