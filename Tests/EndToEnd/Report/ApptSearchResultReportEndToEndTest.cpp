// The appointment finder's report against the development server: opened by
// name with the finder's criteria, previewed over the demo week, its options
// per search mode, the parameters and local summaries it hands the template,
// the pending list with its office headers, and the CSV export written to a
// file and read back.
#include "ClientEndToEnd.h"
#include "DB.h"
#include "Classic/KalmoraApptSearchResultReport.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportOptions.h"
#include "MemTable.h"
#include "ReportPages.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace ApptSearchResultReportEndToEndTestLocal {

// The save dialog answers a file in a temporary folder; nothing is opened.
class TChosenFile : public TKalmoraExportFileWriter
{
public:
    explicit TChosenFile(QString AFile) : Chosen(std::move(AFile)) {}
    QString Chosen;

protected:
    QString ChooseFile(const QString &, const QString &, int, const QString &) override { return Chosen; }
    // Agreeing lets the export go on when the file is already there.
    bool AskOverwrite(const QString &) override { return true; }
    // Refusing keeps a file that cannot be written from being tried over and over with nobody
    // there to stop it.
    bool AskRetry(const QString &) override { return false; }
    void OpenFile(const QString &) override {}
};

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> ReadCsv(const QString &AText)
{
    // One pass over the text, with quoted as the only state. Finished fields collect in row and
    // finished rows in rows.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (quoted) {
            // This has to be tested before the single quote, or the first of a pair would end the
            // field. The file's "Knee ""runner's"" pain" comes out as Knee "runner's" pain.
            if (c == u'"' && i + 1 < AText.size() && AText.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                // The closing quote only leaves the quoted state. The field itself ends at the
                // next comma or line break.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < AText.size() && AText.at(i + 1) == u'\n') {
            // Only CR and LF together end a row outside quotes. Either one alone falls through to
            // the last branch and stays part of the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Picks up a last row that has no line break after it. A text ending in a line break leaves
    // both empty here, so no extra row is counted.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// Runs the finder's report against a server holding five known appointments and catches what would
// be shown or printed. Open builds the form and remembers it in Current. DuringRun, when a test
// needs the datasets, has to be called before Run, because its look happens inside the run. Each
// Run then adds one entry to Modes, Pages and Texts, which the tests read by the run's number.
class ApptSearchResultReport : public TClientEndToEnd
{
protected:
    // Modes, Pages and Texts grow together, so one index means the same run in all three. The
    // tests read them with value(), which gives 0 or an empty text instead of failing hard when no
    // run took place.
    QList<int> Modes;
    QList<int> Pages;
    QStringList Texts; // each run's printed lines, a page's objects joined by '|'

    // Open sets this and the template hook reads it. It is null until a form was opened, and the
    // hook then looks at nothing.
    TKalmoraReportDialog *Current = nullptr;
    // A fixed printer list keeps the tests independent of the printers installed on the machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    // Stands in for the preview and the printer: the prepared pages are counted and read here, and
    // no window opens. The lambda holds this, so the override must not outlive the fixture, which
    // it is a member of.
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             Modes << AMode;
                             Pages << ADialog->PreparedPages().Count();
                             QStringList words;
                             for (const TKPreparedPage &page : ADialog->PreparedPages().Pages)
                                 for (const auto &o : page.Objects)
                                     for (const auto &l : o.Lines) {
                                         // The runs of one line are joined without a separator,
                                         // since only whole lines are parted by a bar. Three cells
                                         // Sick, 2 and 60 thus read Sick|2|60.
                                         QString line;
                                         for (const auto &r : l.Runs)
                                             line += r.Text;
                                         words << line;
                                     }
                             Texts << words.join(u'|');
                         })};
    // Empty until DuringRun is called, so tests that look at no datasets keep the usual template
    // source.
    std::optional<TSeamOverride> Templates;

    // Looks at the run's datasets while they are still open (the report
    // closes them after the run): when the template is fetched, here from
    // the program's own templates.
    void DuringRun(const std::function<void(TKalmoraReportDialog *)> &ALook)
    {
        // ALook is copied into the hook because the parameter is gone by the time of the run. What
        // the look itself captures by reference must live until the last Run. The hook stays in
        // place for later runs too, and a second call of DuringRun replaces it.
        Templates.emplace(KalmoraReportSeams::TemplateSource, std::function([this, ALook](const QString &AName) {
                              if (Current)
                                  ALook(Current);
                              // The path points into the Qt resources built into the program. A
                              // name that is not found there gives an empty template.
                              QFile f(QStringLiteral(":/kalmora/templates/") + AName + QStringLiteral(".xml"));
                              return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                          }));
    }
    // A fixed date, so that the expected texts can be written out in full. It is a Monday, as the
    // export's first column shows.
    const QDate Day{2031, 3, 3};

    void SetUp() override
    {
        // The database lives in memory, so changes such as the DELETED mark set in the criteria
        // test are not kept on disk.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Rows of their own on a day the demo leaves free: a provider with a
        // job title, two colours, a client with payors and a blocking.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, JOB_TITLE) VALUES "
                                   "(9801, 'PR', 'Quill', 'Avery', 'Physiotherapist')"));
        // All five appointments below belong to resource 2, so this link is what gives them Avery
        // Quill as provider and the job title on the pending list.
        Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = 9801 WHERE ID = 2"));
        // The descriptions are what the colour summary and the export's Colour column print, while
        // the ids serve as the ColorID criterion.
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (ID, DESCRIPTION, COLOR) VALUES (9811, 'Red', 255), "
                                   "(9812, 'Blue', 16711680)"));
        // The doubled apostrophe is SQL's way to store O'Neil. The phone number goes in as bare
        // digits and is expected back as (217) 555-0111.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, HOME_PHONE, "
                                   "FILE_NUMBER, HOME_EMAIL) VALUES (9821, 'PT', 'O''Neil', 'Rory', '2175550111', "
                                   "'F-77', 'rory@mail.test')"));
        // Double quotes and an apostrophe in one description, so the export has to double the
        // former and leave the latter alone.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES "
                                   "(9831, 9821, 'Knee \"runner''s\" pain', 1)"));
        // ORDINAL decides the export column: rule 1 fills Billing Rule Payor #1 and rule 2 fills
        // #2. In the second rule the client pays himself.
        Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (ID, INCIDENT_ID, ORDINAL, CLIENT_ID, PARTY_ID, "
                                   "PARTY_NAME) VALUES (9841, 9831, 1, 9821, 251, 'Blue Prairie Health'), "
                                   "(9842, 9831, 2, 9821, 9821, 'O''Neil, Rory')"));
        // Location 1, resource 2 and the user names are fixed in the statement. Each row below
        // must bind thirteen values in the order of the remaining columns.
        const QString insert = QStringLiteral(
            "INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, "
            "START_TIME, DURATION, STATUS, DESCRIPTION, COLOR_ID, NOTES, TELEHEALTH, AT_HOME, FEE_ID, "
            "NOTE_USERNAME, USER_NAME) VALUES (?, 1, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'admin', 'admin')");
        const QString day = Day.toString(Qt::ISODate);
        // An invalid QVariant is bound as NULL.
        const QVariant none;
        // START_TIME counts minutes from midnight, so 540 is 9:00 am. The note holds quotes, a
        // comma and a line break, all of which the CSV has to carry through unchanged.
        Server.Exec(insert, {9851, 9821, 9831, day, 540, 45, QStringLiteral("P"), none, 9811,
                             QStringLiteral("Said \"call first\",\r\nthen the side door"), QStringLiteral("Y"),
                             QStringLiteral("N"), 2});
        // Cancelled, 10:00. It shares the reason Sick with the no-show that follows, so the
        // summary must merge the two: 2 appointments, 30 + 30 = 60 minutes.
        Server.Exec(insert, {9852, 9821, 9831, day, 600, 30, QStringLiteral("X"), none, 9811, QStringLiteral("Sick"),
                             QStringLiteral("N"), QStringLiteral("Y"), none});
        Server.Exec(insert, {9853, 9821, 9831, day, 660, 30, QStringLiteral("N"), none, 9812, QStringLiteral("Sick"),
                             none, none, none});
        // A blocking has neither client nor incident. Its zero start puts it first in time order,
        // and the export leaves both its time and its duration blank.
        Server.Exec(insert, {9854, none, none, day, 0, 0, QStringLiteral("B"), QStringLiteral("Staff meeting"), none,
                             none, none, none, none});
        // Z is a status the report has no name for. Its reason, Car, must stay out of the reasons
        // summary, and having no colour it joins the blocking under <N/A>.
        Server.Exec(insert, {9855, 9821, 9831, day, 720, 30, QStringLiteral("Z"), none, none, QStringLiteral("Car"),
                             none, none, none});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // The report as the finder opens it, for the test's day unless told.
    TKalmoraApptSearchResultReportForm *Open(const QString &AMode, QDate AStart = QDate(), QDate AEnd = QDate())
    {
        // Without a valid start both dates become the test's day, whatever end was given. A caller
        // that passes a start has to pass an end as well.
        if (!AStart.isValid())
            AStart = AEnd = Day;
        // Names and values are matched by position, so the two lists must keep the same order and
        // length. Colour 0 and status "0" leave those criteria open, as the criteria test shows.
        Manager->ShowModule(QStringLiteral("ApptSearchResult"),
                            {QStringLiteral("LocationID"), QStringLiteral("ResourceID"), QStringLiteral("ClientID"),
                             QStringLiteral("StatusOption"), QStringLiteral("Status"), QStringLiteral("ColorID"),
                             QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("SearchModule"),
                             QStringLiteral("ShowDeletedAppointments")},
                            {1, 0, 0, 0, QStringLiteral("0"), 0, AStart.startOfDay(), AEnd.startOfDay(), AMode, false});
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        // A form of another class gives null here, which the tests catch with ASSERT_TRUE before
        // they touch it.
        auto *form = qobject_cast<TKalmoraApptSearchResultReportForm *>(module->Form());
        Current = form;
        return form;
    }
    // A missing parameter answers a marker text, so it cannot pass for an empty one. The marker
    // also reads as true, so an expected false fails as well when the parameter is not there.
    static QVariant Param(TKalmoraReportDialog *ADialog, const char *AName)
    {
        const TKalmoraReportParam *p = ADialog->FindParam(QString::fromLatin1(AName));
        return p ? p->Value : QVariant(QStringLiteral("<none>"));
    }
    // Null stands for a dataset that is missing or closed. As the report closes them after the
    // run, this is of use only inside DuringRun.
    static TDataSet *Rows(TKalmoraReportDialog *ADialog, const char *AName)
    {
        TDataSet *ds = ADialog->DataSetByName(QString::fromLatin1(AName));
        return ds && ds->Active() ? ds : nullptr;
    }
};

} // namespace ApptSearchResultReportEndToEndTestLocal

using ApptSearchResultReport = ApptSearchResultReportEndToEndTestLocal::ApptSearchResultReport;

TEST_F(ApptSearchResultReport, OpensByNameAndPreviewsTheDemoWeek)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days and a
    // Sunday 6, to the Monday that began its week.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    // From the Monday before to the Sunday after next week's Monday: 21 days with the current week
    // in the middle.
    auto *form = Open(QStringLiteral("ApptSearchResult"), monday.addDays(-7), monday.addDays(13));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Appointment Search Results Options"));
    EXPECT_FALSE(form->gbxDetails->isHidden());
    EXPECT_TRUE(form->gbxPendingDetails->isHidden());
    EXPECT_FALSE(form->chkExport->isHidden()) << "the search result can be exported";
    EXPECT_TRUE(form->chkShowFindingDuration->isChecked());
    ASSERT_TRUE(form->actPreview->isEnabled());
    ASSERT_TRUE(form->Run(2));
    // The mode given to Run reaches the output unchanged, and exactly once.
    ASSERT_EQ(Modes, QList<int>{2});
    EXPECT_GT(Pages.value(0), 0) << "the demo week's appointments";
    EXPECT_EQ(Param(form, "SearchModule").toString(), QStringLiteral("S"));
    // The template receives the date as finished text, in the form Monday, March 03, 2031.
    EXPECT_EQ(Param(form, "StartDate").toString(), monday.addDays(-7).toString(QStringLiteral("dddd, MMMM dd, yyyy")));
    EXPECT_FALSE(Param(form, "ColorSummary").toString().isEmpty());
}

TEST_F(ApptSearchResultReport, ParametersAndSummariesOfTheSearchResult)
{
    auto *form = Open(QStringLiteral("ApptSearchResult"));
    ASSERT_TRUE(form);
    form->chkShowLastStatusChangeDetails->setChecked(true);
    form->chkShowSignature->setChecked(true);
    // The provider box belongs to the pending list, but it still rules the job title.
    form->chkShowJobTitle->setChecked(true);
    // The job title was ticked first, so suppressing the provider has to win over a choice already
    // made.
    form->chkSupressProviderInfo->click();
    EXPECT_FALSE(form->chkShowJobTitle->isEnabled());

    // The reasons summary as the template gets it: reason, count, minutes.
    QStringList reasons;
    DuringRun([&](TKalmoraReportDialog *ADialog) {
        // The same list serves both runs, so it is emptied before each look. Otherwise the second
        // check would also see rows of the first.
        reasons.clear();
        TDataSet *ds = Rows(ADialog, "SummaryByReasons");
        if (!ds)
            reasons << QStringLiteral("<no dataset>");
        // The conditional lets one loop cover a missing dataset too: nothing is called on null,
        // and the marker added above remains the only entry.
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next())
            reasons << ds->FieldByName(QStringLiteral("NOTES"))->AsString() + QLatin1Char('|') +
                           ds->FieldByName(QStringLiteral("TOTAL_ITEMS"))->AsString() + QLatin1Char('|') +
                           ds->FieldByName(QStringLiteral("DURATION"))->AsString();
    });
    // Summary off: the reasons dataset is there and empty.
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Param(form, "ShowLastStatus").toBool(), true);
    EXPECT_EQ(Param(form, "ShowSignature").toBool(), true);
    EXPECT_EQ(Param(form, "ShowJobTitle").toBool(), false) << "whatever the box shows";
    EXPECT_EQ(Param(form, "SupressProviderInfo").toBool(), true);
    EXPECT_EQ(Param(form, "PendingComment").toString(), QString());
    EXPECT_EQ(Param(form, "SummaryByReasons").toBool(), false);
    // Red, Red, Blue and two without a colour; the colours sort with the empty first.
    EXPECT_EQ(Param(form, "ColorSummary").toString(), QStringLiteral("<N/A> - 2, Blue - 1, Red - 2"));
    EXPECT_EQ(reasons, QStringList{});
    EXPECT_FALSE(Texts.value(0).contains(QStringLiteral("Cancel, No-Show"))) << "no summary printed";

    // Summary on: one row per reason among the cancelled and no-show rows.
    form->chkSummaryByReasons->setChecked(true);
    // Same form, second run: the look set up before is still in place and fills reasons anew,
    // while the printed text lands at index 1.
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Param(form, "SummaryByReasons").toBool(), true);
    // Appointments 9852 and 9853 make up this row. The pending one's note and the reason Car of
    // status Z are not counted.
    EXPECT_EQ(reasons, QStringList{QStringLiteral("Sick|2|60")});
    // ... and the preview prints it under its heading: reason, count, minutes.
    EXPECT_TRUE(Texts.value(1).contains(QStringLiteral("Summary of Cancel, No-Show and Rebook reasons|Reason|"
                                                       "Appointments|Mins|Sick|2|60")))
        << Texts.value(1).toStdString();
    EXPECT_EQ(Modes.size(), 2);

    // Checking the export box takes the signature and the summary away.
    form->chkExport->click();
    EXPECT_FALSE(form->chkShowSignature->isEnabled());
    EXPECT_FALSE(form->chkSummaryByReasons->isEnabled());
    // The export is a print style of its own, which is why the Print action writes the file in the
    // CSV test.
    EXPECT_EQ(form->PrintStyle(), psExportFile);
    form->chkExport->click();
    EXPECT_TRUE(form->chkShowSignature->isEnabled());
    EXPECT_TRUE(form->chkSummaryByReasons->isEnabled());

    // Fax recipients: the incident's when the finder named one, else the client's.
    Server.Exec(QStringLiteral("INSERT INTO FAX_RECIPIENTS (RECORD_ID, ID_TYPE, CONTACT_ID, RECIPIENT_NAME, FAX) "
                               "VALUES (9831, 1, 0, 'Knee Clinic', '2175550123'), (9821, 2, 0, 'Family Doctor', "
                               "'2175550456')"));
    TKCustomModule *module = Manager->ActiveModule();
    EXPECT_EQ(form->GetFaxRecipientList(), QString());
    // RECORD_ID holds an incident or a client depending on ID_TYPE. With only the client named,
    // the client's recipient is found.
    module->SetContexts(QStringLiteral("ClientID"), 9821);
    EXPECT_EQ(form->GetFaxRecipientList(), QStringLiteral("Family Doctor=2175550456"));
    // The client was named before and is not taken back, so this shows that the incident goes
    // first.
    module->SetContexts(QStringLiteral("IncidentID"), 9831);
    EXPECT_EQ(form->GetFaxRecipientList(), QStringLiteral("Knee Clinic=2175550123"));
}

TEST_F(ApptSearchResultReport, PendingListHasItsOwnOptionsOfficeHeadersAndNoExport)
{
    // The search result's function fails: the pending list must not ask it.
    Server.FailFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ApptSearchResult"), QStringLiteral("no"));
    auto *form = Open(QStringLiteral("PendingAppointments"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->gbxDetails->isHidden());
    EXPECT_FALSE(form->gbxPendingDetails->isHidden());
    EXPECT_TRUE(form->chkExport->isHidden());
    EXPECT_FALSE(form->AllowExport());
    EXPECT_FALSE(form->chkShowPendingDuration->isChecked());
    // The blanks and the line break around the comment must be gone from the parameter checked
    // below.
    form->memPendingComment->setPlainText(QStringLiteral("  Bring your runners.  \n"));
    form->chkShowPendingDuration->setChecked(true);
    form->chkShowJobTitle->setChecked(true);
    // These are filled from inside the run. If the dataset or the row is not found they stay
    // empty, and the checks after the run fail.
    QString company, hasLogo, address, jobTitle;
    QByteArray logo;
    DuringRun([&](TKalmoraReportDialog *ADialog) {
        TDataSet *rows = Rows(ADialog, "Appointment");
        if (!rows || !rows->Locate(QStringLiteral("ID"), 9851))
            return;
        company = rows->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString();
        hasLogo = rows->FieldByName(QStringLiteral("HAS_LOGO"))->AsString();
        address = rows->FieldByName(QStringLiteral("LOCATION_ADDRESS"))->AsString();
        jobTitle = rows->FieldByName(QStringLiteral("JOB_TITLE"))->AsString();
        logo = rows->FieldByName(QStringLiteral("LOGO"))->AsBytes();
    });
    // Success also shows that the failing search function was not called, since the run would have
    // met its error.
    ASSERT_TRUE(form->Run(2)) << "the server refuses any ShowSignature but \"X\" for the pending list";
    EXPECT_EQ(Param(form, "SearchModule").toString(), QStringLiteral("P"));
    EXPECT_EQ(Param(form, "ShowDuration").toBool(), true);
    EXPECT_EQ(Param(form, "ShowJobTitle").toBool(), true);
    EXPECT_EQ(Param(form, "ShowSignature").toBool(), false);
    // The parameter is there but empty: the colour summary belongs to the search result.
    EXPECT_EQ(Param(form, "ColorSummary").toString(), QString());
    EXPECT_EQ(Param(form, "PendingComment").toString(), QStringLiteral("Bring your runners."));
    EXPECT_GT(Pages.value(0), 0);

    EXPECT_EQ(jobTitle, QStringLiteral("Physiotherapist"));
    EXPECT_EQ(company, QStringLiteral("Kalmora Demo Clinic"));
    EXPECT_EQ(hasLogo, QStringLiteral("Y"));
    EXPECT_FALSE(logo.isEmpty());
    EXPECT_TRUE(address.contains(QStringLiteral("Phone: "))) << address.toStdString();
    EXPECT_TRUE(address.contains(QStringLiteral("Fax: "))) << address.toStdString();
    // Nothing to export, whatever is asked.
    bool asked = false;
    // The factory is the point where an export would get its file writer, so the flag tells
    // whether an export got that far.
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([&asked]() -> TKalmoraExportFileWriter * {
                                    asked = true;
                                    return new ApptSearchResultReportEndToEndTestLocal::TChosenFile(QString());
                                }));
    // Called directly, because the hidden export box gives no way to ask for it on the form.
    form->ExportToFile();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "no export file";
    // With the planned failure gone, the error expected next comes from the server's own check of
    // ShowSignature.
    Server.ClearFailures();
    EXPECT_ANY_THROW(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("PendingAppointments"),
                                    {QStringLiteral("ShowSignature")}, {QStringLiteral("N")}));
    // Drops whatever the expected error left behind in Shown.
    Res->Shown.clear();
}

TEST_F(ApptSearchResultReport, TheCsvExportReadsBackValueForValue)
{
    // The folder is removed with its contents when the test ends, so the file has to be read
    // before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("found.csv"));
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([file]() -> TKalmoraExportFileWriter * {
                                    return new ApptSearchResultReportEndToEndTestLocal::TChosenFile(file);
                                }));
    auto *form = Open(QStringLiteral("ApptSearchResult"));
    ASSERT_TRUE(form);
    form->chkExport->click();
    ASSERT_EQ(form->PrintStyle(), psExportFile);
    ASSERT_TRUE(form->actPrint->isEnabled());
    // In the export style this action goes to the file writer, and the recording output must see
    // no run.
    form->actPrint->trigger();
    EXPECT_TRUE(Modes.isEmpty()) << "an export prints nothing";

    QFile f(file);
    // Opened without the Text flag, which could turn CRLF into LF. Both the header split and
    // ReadCsv depend on the full CRLF.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The header is compared as raw text, because its quoting is part of the check: single words
    // stand bare, names with a space or slash are quoted.
    const QString header = text.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(header, QStringLiteral(
                          "\"Date of the Appointment\",\"Time of the Appointment\",Duration,Incident,"
                          "\"Client/Description\",\"File Number\",\"Home Phone\",\"Work Phone\",\"Other Phone\","
                          "\"Billing Rule Payor #1\",\"Billing Rule Payor #2\",\"Provider First Name\","
                          "\"Provider Last Name\",\"Block Description\",\"Fee Code\",\"Appointment Status\",Colour,"
                          "Comment,TELEHEALTH,\"At Home\",\"Home Email\",\"Work Email\",\"Added By\""));
    const QList<QStringList> rows = ApptSearchResultReportEndToEndTestLocal::ReadCsv(text);
    ASSERT_EQ(rows.size(), 6) << "the header and the day's five rows";
    // The checks below index columns up to 22, so a short row has to stop the test here.
    for (const QStringList &r : rows)
        ASSERT_EQ(r.size(), 23) << r.join(u'|').toStdString();

    // Ordered by time: the blocking at 0 first, then 9:00, 10:00, 11:00 and noon.
    const QStringList &block = rows[1];
    EXPECT_EQ(block[0], QStringLiteral("Monday, Mar 03, 2031"));
    EXPECT_EQ(block[1], QString()) << "no time for 0";
    EXPECT_EQ(block[2], QString()) << "no duration for 0";
    EXPECT_EQ(block[13], QStringLiteral("Staff meeting"));
    EXPECT_EQ(block[15], QStringLiteral("Block"));

    const QStringList &first = rows[2];
    // In the order of the header. The empty entries are the work and other phone, the block
    // description and the work email, which this appointment does not have.
    const QStringList expected{QStringLiteral("Monday, Mar 03, 2031"),
                               QStringLiteral("09:00 am"),
                               QStringLiteral("45 mins"),
                               QStringLiteral("Knee \"runner's\" pain"),
                               QStringLiteral("O'Neil, Rory"),
                               QStringLiteral("F-77"),
                               QStringLiteral("(217) 555-0111"),
                               QString(),
                               QString(),
                               QStringLiteral("Blue Prairie Health"),
                               QStringLiteral("O'Neil, Rory"),
                               QStringLiteral("Avery"),
                               QStringLiteral("Quill"),
                               QString(),
                               QStringLiteral("97035"),
                               QStringLiteral("Pending"),
                               QStringLiteral("Red"),
                               QStringLiteral("Said \"call first\",\r\nthen the side door"),
                               QStringLiteral("Yes"),
                               QStringLiteral("No"),
                               QStringLiteral("rory@mail.test"),
                               QString(),
                               QStringLiteral("admin")};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(first[i], expected[i]) << "column " << i + 1;
    // Row 3 is the 10:00 appointment with status X. Column 15 is its status and column 19 the At
    // Home mark.
    EXPECT_EQ(rows[3][15], QStringLiteral("Client Cancelled"));
    EXPECT_EQ(rows[3][19], QStringLiteral("Yes"));
    EXPECT_EQ(rows[4][15], QStringLiteral("Did Not Attend"));
    EXPECT_EQ(rows[5][15], QStringLiteral("(Unknown)")) << "status Z";
    // Set once the file is written. The pending test checks that it stays unset when nothing is
    // exported.
    EXPECT_EQ(form->property("ModalResult").toInt(), 1);
}

TEST_F(ApptSearchResultReport, TheServerAppliesTheFindersCriteria)
{
    // These go straight to the server function without the form, and each list of values below
    // follows this order.
    const QStringList names{QStringLiteral("LocationID"), QStringLiteral("StatusOption"), QStringLiteral("Status"),
                            QStringLiteral("ColorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                            QStringLiteral("IncludeDeletedAppointments")};
    const QVariant day = Day.startOfDay();
    // The ids keep the order of the result, so each comparison checks the sorting by time as well
    // as the selection.
    auto ids = [&](const QVariantList &AValues) {
        std::unique_ptr<TDataSet> ds(
            Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ApptSearchResult"), names, AValues));
        QList<int> found;
        for (ds->First(); ds && !ds->Eof(); ds->Next())
            found << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        return found;
    };
    EXPECT_EQ(ids({1, 0, QStringLiteral("0"), 0, day, day, QStringLiteral("N")}),
              (QList<int>{9854, 9851, 9852, 9853, 9855}));
    EXPECT_EQ(ids({1, 0, QStringLiteral("X"), 0, day, day, QStringLiteral("N")}), QList<int>{9852});
    // StatusOption 1 turns the status criterion round: everything but the pending 9851 is
    // returned.
    EXPECT_EQ(ids({1, 1, QStringLiteral("P"), 0, day, day, QStringLiteral("N")}),
              (QList<int>{9854, 9852, 9853, 9855})) << "\"don't have\" pending";
    EXPECT_EQ(ids({1, 0, QStringLiteral("0"), 9811, day, day, QStringLiteral("N")}), (QList<int>{9851, 9852}));
    // Colour -1 asks for rows without a colour, unlike 0, which asks for all.
    EXPECT_EQ(ids({1, 0, QStringLiteral("0"), -1, day, day, QStringLiteral("N")}), (QList<int>{9854, 9855}))
        << "the regular colour";
    EXPECT_EQ(ids({2, 0, QStringLiteral("0"), 0, day, day, QStringLiteral("N")}), QList<int>{});
    // A deleted appointment keeps its row and only carries a mark. The same criteria then find
    // nothing until deleted ones are asked for.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = 9853"));
    EXPECT_EQ(ids({1, 0, QStringLiteral("N"), 0, day, day, QStringLiteral("N")}), QList<int>{});
    EXPECT_EQ(ids({1, 0, QStringLiteral("N"), 0, day, day, QStringLiteral("Y")}), QList<int>{9853});
    // A name the function does not read is a mistake.
    EXPECT_ANY_THROW(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ApptSearchResult"),
                                    {QStringLiteral("ProviderID")}, {1}));
    // Every office's title data, the caller's first.
    std::unique_ptr<TDataSet> offices(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReportTitleInfo"),
                                                     {QStringLiteral("LocationID")}, {-1}));
    ASSERT_TRUE(offices);
    // The location -1 limits nothing: the result has as many rows as the table.
    EXPECT_EQ(offices->RecordCount(), Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt());
    offices->First();
    EXPECT_EQ(offices->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    Res->Shown.clear();
}

TEST_F(ApptSearchResultReport, BothModesShowTheirPagesInThePreviewWindow)
{
    // With KALMORA_REPORT_SCREENSHOTS set to a folder, the options and the
    // previews are saved there as pictures.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // The real preview window.
    const TSeamOverride realPreview(KalmoraReportSeams::Output, std::function<void(TKalmoraReportDialog *, int)>());
    // The empty function above lifts the fixture's recording output for this test, so Run opens a
    // window. SCOPED_TRACE adds the mode to any failure message, as both modes share these lines.
    for (const char *mode : {"ApptSearchResult", "PendingAppointments"}) {
        SCOPED_TRACE(mode);
        auto *form = Open(QString::fromLatin1(mode));
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->Run(2));
        ASSERT_TRUE(form->PreviewWindow());
        // The test day's few appointments fit on a single page in either mode.
        EXPECT_EQ(form->PreviewWindow()->PageCount(), 1);
        if (!shots.isEmpty()) {
            const QString name = QString::fromLatin1(mode).toLower();
            form->resize(520, 560);
            form->grab().save(QDir(shots).filePath(name + QStringLiteral("-options.png")));
            form->PreviewWindow()->resize(900, 1100);
            form->PreviewWindow()->grab().save(QDir(shots).filePath(name + QStringLiteral("-preview.png")));
        }
        // Closes this mode's report before the next one opens, so that ActiveModule in Open does
        // not have the old one beside it.
        Manager->ActiveModule()->Close();
    }
}
