// The conflict list, the client profile, the group attendance sheets, the
// client activities by service and the clinical and task reports against the
// development server: what each screen sends, the server's rows, the CSV
// exports read back with Python's csv module and the previews' PDF text.
#include "DB.h"
#include "Classic/KalmoraClientProfileReport.h"
#include "Classic/KalmoraClinicalTaskReports.h"
#include "Classic/KalmoraGroupActivityReports.h"
#include "MemTable.h"
#include "ReportEndToEndSupport.h"
#include "ReportPages.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "ListControls/OrbelComboBox.h"
#include "Grid/OrbelGrid.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace GroupClinicalProfileReportsEndToEndLocal {

// One server query a screen asked for: its function and its parameters by name.
struct TSentQuery
{
    // The function name exactly as the screen passed it. Last and Count compare it as a whole,
    // with case.
    QString Func;
    // Keyed by parameter name, so a name passed twice in one query keeps the later value.
    std::map<QString, QVariant> Params;
};

// Resources that keep every query the screens create or open.
class TRecordingResources : public TEndToEndResources
{
public:
    // Oldest first. Nothing takes entries out, so counts run over the whole test, including
    // earlier runs of the same form.
    QList<TSentQuery> Sent;
    using TEndToEndResources::OpenQuery;
    // Overriding this one overload would hide the base class's other OpenQuery overloads, which is
    // why the using-declaration above brings them back.
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override
    {
        // Recorded before the call goes on to the base class, so a query that fails there is still
        // in the list.
        Keep(AFunc, Params, Args);
        return TEndToEndResources::OpenQuery(AServiceName, AFunc, Params, Args);
    }
    // A query is recorded when it is created, with the arguments given at that moment. Values
    // changed on the returned dataset afterwards do not reach the record.
    TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override
    {
        Keep(AFunc, Params, Args);
        return TEndToEndResources::CreateQuery(AServiceName, AFunc, Params, Args);
    }
    // The parameters of the last query of AFunc; empty when none was sent.
    std::map<QString, QVariant> Last(const QString &AFunc) const
    {
        // Searches from the end so that the newest match wins. The index is signed: with an empty
        // list it starts at -1 and the loop is skipped.
        for (qsizetype i = Sent.size() - 1; i >= 0; --i)
            if (Sent.at(i).Func == AFunc)
                return Sent.at(i).Params;
        // On the empty map at() throws, which fails the test, while operator[] adds an invalid
        // variant that reads as 0. Tests that expect a real value are clearer with at().
        return {};
    }
    // Counts opened and created queries together, since both overrides record through Keep.
    int Count(const QString &AFunc) const
    {
        int n = 0;
        for (const TSentQuery &q : Sent)
            n += q.Func == AFunc ? 1 : 0;
        return n;
    }

private:
    // Pairs names and arguments by position, the first name with the first argument, and appends
    // the result to Sent.
    void Keep(const QString &AFunc, const QStringList &Params, const QVariantList &Args)
    {
        TSentQuery q{AFunc, {}};
        // value(i) gives an invalid variant when there are fewer arguments than names, so a short
        // list is recorded without reading past its end.
        for (qsizetype i = 0; i < Params.size(); ++i)
            q.Params[Params.at(i)] = Args.value(i);
        Sent << q;
    }
};

// Signs in with recording resources, so a test can compare three things: what a screen asked the
// server for, the rows in its datasets and the text of the PDF that the preview left in
// PreviewPdf.
class GroupClinicalProfileReports : public TReportPreviewEndToEnd
{
protected:
    // Does not own the object. SignIn receives the owning pointer, and this one stays usable for
    // as long as the new owner keeps the resources.
    TRecordingResources *Recorder = nullptr;

    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        auto resources = std::make_unique<TRecordingResources>();
        // Taken before the move below, after which the local unique_ptr is null.
        Recorder = resources.get();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, false, std::move(resources)));
    }

    // Opens a module by name with its contexts, where AParams and AArgs pair up by position, and
    // returns its form. The result is null when no module is active or when the form is of another
    // class, so callers assert it before use.
    template <class TForm> TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        // Tests that open their form through OpenFromMenu call this Update themselves.
        module->Update();
        return qobject_cast<TForm *>(module->Form());
    }

    // Returns -1 for a dataset that does not exist, so a wrong name is not mistaken for a report
    // with 0 rows. A closed dataset is opened first, because its records can only be counted then.
    static int RowCount(TDataSet *ADataSet)
    {
        if (!ADataSet)
            return -1;
        if (!ADataSet->Active())
            ADataSet->Open();
        return ADataSet->RecordCount();
    }

    // The options screen and the first page of its last preview, for the screenshot script.
    void Shots(QWidget *AForm, const QString &AName)
    {
        // Without the variable nothing is saved, and pdftoppm need not be installed for an
        // ordinary run.
        const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
        if (shots.isEmpty())
            return;
        AForm->grab().save(QDir(shots).filePath(AName + QStringLiteral("-options.png")));
        // A form may be photographed before any preview exists, and then only the options picture
        // is made. With -singlefile pdftoppm converts the first page alone and adds no page number
        // to the name. execute waits for it to finish, so a later preview cannot replace the PDF
        // meanwhile.
        if (!PreviewPdf.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                               QStringLiteral("-singlefile"), PreviewPdf, QDir(shots).filePath(AName + QStringLiteral("-page"))});
    }

    // The lines written to a file and read back as CSV rows, fields joined by "|".
    QStringList CsvRows(const QStringList &ALines)
    {
        // Each call uses the same file name. Truncate drops what an earlier call wrote, so rows of
        // a longer list cannot remain at the end.
        const QString path = Dir.filePath(QStringLiteral("export.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // join puts line ends between the lines, and the last line gets its own here, so every row
        // is terminated alike.
        file.write(ALines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        // Closing writes out the buffered data before the reader opens the same path.
        file.close();
        return ReportCsvRows(path);
    }
};

} // namespace GroupClinicalProfileReportsEndToEndLocal

using namespace GroupClinicalProfileReportsEndToEndLocal;

// The conflicts come as text in a context, one "when=who" line each. The test follows them through
// the memo, the local table and the printed page.
TEST_F(GroupClinicalProfileReports, ConflictsPrintFromTheContextInTheirOrderWithoutAServerQuery)
{
    // The later date stands first on purpose: a screen or report that sorted by date would swap
    // the two and fail the order checks below.
    const QString lines = QStringLiteral("Thursday, March 19, 2026 at 10:30 AM=Dr Lee\r\n"
                                         "Thursday, March 12, 2026 at 10:00 AM=Dr Ann\r\n");
    auto *form = Open<TKalmoraConflictApptReportForm>(QStringLiteral("ConflictAppts"),
                                                      {QStringLiteral("ResourceName"), QStringLiteral("ConflictAppts")},
                                                      {QStringLiteral("Stone, Ida"), lines});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->lblConflictAppts->text(), QStringLiteral("The following appointments could not be booked for Stone, Ida"));
    // The equals sign of each line becomes a comma and a space, and the line end after the last
    // entry adds no empty line.
    EXPECT_EQ(form->memConflictAppts->toPlainText(),
              QStringLiteral("Thursday, March 19, 2026 at 10:30 AM, Dr Lee\nThursday, March 12, 2026 at 10:00 AM, Dr Ann"));
    // Mode 2 is the preview, which leaves its file in PreviewPdf for the text checks that follow.
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Recorder->Count(QStringLiteral("ConflictAppts")), 0);
    TDataSet *rows = form->DataSetByName(QStringLiteral("ConflictAppts"));
    ASSERT_TRUE(dynamic_cast<TMemTable *>(rows)) << "a local table";
    const QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("could not be booked for Stone, Ida"))) << text.toStdString();
    // Compares positions in the printed text, so March 19 has to be printed ahead of March 12, as
    // it was passed.
    EXPECT_LT(text.indexOf(QStringLiteral("March 19")), text.indexOf(QStringLiteral("March 12"))) << text.toStdString();
    Shots(form, QStringLiteral("conflict-appointments"));
}

// Several client numbers arrive as one comma-separated context and make a batch. The second half
// opens the form again for one of these clients with the comments switched off.
TEST_F(GroupClinicalProfileReports, FiveFlaggedClientsGiveFiveProfilesInOnePrintout)
{
    // The note belongs to client 104, who is in the batch and also the single client later. The
    // same text can thus be looked for with comments on and then missed with comments off.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (ID, CONTACT_ID, NOTE_TYPE, NOTE_ORDINAL, NOTE, NOTE_DATE, "
                               "USER_NAME, DELETED) VALUES (60200, 104, 'C', 1, 'Prefers morning visits', '2026-01-05', "
                               "'admin', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, TASK_DATE) VALUES (304, 2, '2026-01-06')"));
    auto *form = Open<TKalmoraClientProfileReportForm>(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID")},
                                                       {QStringLiteral("101,102,103,104,105")});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Client Profile Options"));
    // One batch entry for each number in the list.
    EXPECT_EQ(form->BatchCount(), 5);
    EXPECT_TRUE(form->GetFaxRecipientList().isEmpty()) << "several clients and no incident";
    ASSERT_TRUE(form->Run(2));
    // Modes holds one entry for each printout, so five separate previews would show as five 2s.
    EXPECT_EQ(Modes, QList<int>{2}) << "one printout";
    const QString text = ReportPdfText(PreviewPdf);
    for (const char *name : {"Anderson, Paul", "Baker, Susan", "Castillo, Diego", "Dawson, Emily", "Evans, Harold"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Prefers morning visits")));
    EXPECT_TRUE(text.contains(QStringLiteral("Send the progress report")));
    Shots(form, QStringLiteral("client-profile"));
    // The clients are queried in the order of the list, so the last notes query is the one for
    // 105.
    EXPECT_EQ(Recorder->Last(QStringLiteral("ClientProfileNotes"))[QStringLiteral("ClientID")].toInt(), 105);
    EXPECT_EQ(Recorder->Last(QStringLiteral("ClientProfileGoal"))[QStringLiteral("ClientID")].toInt(), -1)
        << "goals are left out by default";

    // Comments off: the notes are asked for client -1 and come back empty.
    auto *single = Open<TKalmoraClientProfileReportForm>(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID")},
                                                         {QStringLiteral("104")});
    ASSERT_TRUE(single);
    // The screen is new, so this box starts from its default again and must be cleared before the
    // run.
    single->chkIncludeComments->setChecked(false);
    ASSERT_TRUE(single->Run(2));
    EXPECT_EQ(Recorder->Last(QStringLiteral("ClientProfileNotes"))[QStringLiteral("ClientID")].toInt(), -1);
    // The task count below stays at 1, which shows that the box empties the notes and not the
    // whole profile.
    EXPECT_EQ(RowCount(single->DataSetByName(QStringLiteral("Notes"))), 0);
    EXPECT_EQ(RowCount(single->DataSetByName(QStringLiteral("Tasks"))), 1);
    const QString plain = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(plain.contains(QStringLiteral("Dawson, Emily"))) << plain.toStdString();
    // Her name is still printed above, so the missing note is not due to an empty page.
    EXPECT_FALSE(plain.contains(QStringLiteral("Prefers morning visits"))) << plain.toStdString();
    Shots(single, QStringLiteral("client-profile-no-comments"));
}

// Here the contexts are numbers, not a comma-separated string. The client still ends up as a list
// of one, and the incident narrows the tasks.
TEST_F(GroupClinicalProfileReports, TheClientRecordPassesANumberAndItsIncident)
{
    // One task on each of two incidents. If the incident were ignored, the task of 300 would be a
    // second row below.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, TASK_DATE) VALUES (300, 1, '2026-01-06'), "
                               "(301, 3, '2026-01-07')"));
    auto *form = Open<TKalmoraClientProfileReportForm>(QStringLiteral("ClientProfile"),
                                                       {QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {101, 301});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Clients(), QStringList{QStringLiteral("101")});
    EXPECT_EQ(form->IncidentID(), 301);
    ASSERT_TRUE(form->Run(2));
    // A copy of the parameters, so later queries do not change it. at() throws if the screen did
    // not send the name at all, where a default of 0 would hide that.
    const auto sent = Recorder->Last(QStringLiteral("ClientProfileTask"));
    EXPECT_EQ(sent.at(QStringLiteral("ClientID")).toInt(), 101);
    EXPECT_EQ(sent.at(QStringLiteral("IncidentID")).toInt(), 301);
    TDataSet *tasks = form->DataSetByName(QStringLiteral("Tasks"));
    ASSERT_EQ(RowCount(tasks), 1) << "the chosen incident's task only";
    // Counting the rows may have just opened the dataset, so the cursor is put on the first record
    // before the field is read.
    tasks->First();
    EXPECT_EQ(tasks->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Book the re-assessment"));
}

// The printout runs through pairs of group and page, and each pair makes its own queries. The test
// checks the list of pairs, the queries and the five PDF pages against each other, and then
// narrows the report to one group.
TEST_F(GroupClinicalProfileReports, GroupAttendancePrintsEachGroupsPagesInServerOrder)
{
    // Only two groups meet: Aqua on weekdays, Zumba every day, over 30 days
    // from Monday, June 1, 2026: 22 and 30 sessions, 2 and 3 pages.
    Server.Exec(QStringLiteral("UPDATE TREATMENTPLAN_DAY SET DELETED = 'Y'"));
    // The names begin with A and Z, so the order of the pages is easy to tell in the results.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, DISPLAY_NAME, DELETED) VALUES (60210, 'GP', 'Aqua "
                               "Group', 'N'), (60211, 'GP', 'Zumba Group', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID) VALUES (60210, 60210, "
                               "'Aqua', 1), (60211, 60211, 'Zumba', 1)"));
    // Each group has one member of its own, so a client's name on a page also shows which group's
    // rows were printed there.
    Server.Exec(QStringLiteral("INSERT INTO GROUP_MEMBER (ID, GROUP_ID, CLIENT_ID, DELETED) VALUES (60210, 60210, 104, 'N'), "
                               "(60211, 60211, 105, 'N')"));
    // Days 1 to 5 go to both groups, 6 and 7 to Zumba alone. Four full weeks give Aqua 20
    // sessions, and Monday the 29th and Tuesday the 30th make it 22. Zumba meets on each of the 30
    // days.
    for (int day = 1; day <= 7; ++day) {
        if (day <= 5)
            Server.Exec(QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (INCIDENT_ID, DAY_OF_WEEK, DAY_TIME, DURATION) VALUES "
                                       "(60210, ?, 600, 60)"),
                        {day});
        Server.Exec(QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (INCIDENT_ID, DAY_OF_WEEK, DAY_TIME, DURATION) VALUES "
                                   "(60211, ?, 840, 45)"),
                    {day});
    }
    auto *form = Open<TKalmoraGroupAttendanceReportForm>(QStringLiteral("M_439"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("<All Groups>"));
    EXPECT_TRUE(form->cbxPayor->isHidden());
    form->edtStartDate->setText(QStringLiteral("6/1/2026"));
    form->edtEndDate->setText(QStringLiteral("6/30/2026"));
    // The action becomes available only with a usable date range; triggering a disabled action
    // would do nothing and leave no pages.
    ASSERT_TRUE(form->actPreview->isEnabled());
    form->actPreview->trigger();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    // Each entry is the group's number, an equals sign and the page within that group, which
    // starts again at 1 for the next group.
    EXPECT_EQ(form->Pages(), (QStringList{QStringLiteral("60210=1"), QStringLiteral("60210=2"), QStringLiteral("60211=1"),
                                          QStringLiteral("60211=2"), QStringLiteral("60211=3")}));
    // One header query per page: 2 for Aqua and 3 for Zumba.
    EXPECT_EQ(Recorder->Count(QStringLiteral("GroupAttendanceHeader")), 5);
    const auto last = Recorder->Last(QStringLiteral("GroupAttendance"));
    // The last query of the run belongs to the last pair, 60211=3.
    EXPECT_EQ(last.at(QStringLiteral("GroupID")).toInt(), 60211);
    EXPECT_EQ(last.at(QStringLiteral("PageID")).toInt(), 3);
    // The payor box is hidden on this screen, so no payor can be chosen and -1 is sent.
    EXPECT_EQ(last.at(QStringLiteral("PayorID")).toInt(), -1);
    const QStringList pages = ReportTestSupport::PdfPages(PreviewPdf, true);
    // Must hold before pages 0 and 4 are read, since at() does not allow an index beyond the list.
    ASSERT_EQ(pages.size(), 5);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Aqua Group")));
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Dawson, Emily")));
    EXPECT_TRUE(pages.at(4).contains(QStringLiteral("Zumba Group")));
    // June 29 lies at the end of the range, so it belongs on Zumba's third page, the fifth of the
    // printout.
    EXPECT_TRUE(pages.at(4).contains(QStringLiteral("06/29"))) << pages.at(4).toStdString();
    Shots(form, QStringLiteral("group-attendance"));

    // One group chosen: its pages alone.
    form->cbxGroup->setCurrentIndex(form->cbxGroup->findText(QStringLiteral("Zumba Group")));
    form->actPreview->trigger();
    EXPECT_EQ(form->Pages(),
              (QStringList{QStringLiteral("60211=1"), QStringLiteral("60211=2"), QStringLiteral("60211=3")}));
    // The pages are joined so that a single count covers the whole printout. The earlier five-page
    // preview has been replaced by then.
    EXPECT_EQ(ReportTestSupport::PdfPages(PreviewPdf, true).join(u'\f').count(QStringLiteral("Aqua Group")), 0);
    Shots(form, QStringLiteral("group-attendance-one-group"));

    // A start after the end cannot run.
    form->edtStartDate->setText(QStringLiteral("7/1/2026"));
    // July 1 is after the end date of June 30, which is still in the box. Changing the start alone
    // is enough to disable the preview.
    EXPECT_FALSE(form->actPreview->isEnabled());
}

// The number -1 in the list stands for the overpayment line. The receipt parameter is set when it
// is the whole list, and not when a service such as 17 stands beside it.
TEST_F(GroupClinicalProfileReports, OnlyTheOverpaymentLineMakesAnUnappliedPaymentReceipt)
{
    const struct
    {
        const char *IDs;
        bool Only;
    } cases[] = {{"-1", true}, {"-1,17", false}, {"17", false}};
    for (const auto &c : cases) {
        auto *form = Open<TKalmoraClientActivitiesByServiceReportForm>(
            QStringLiteral("ClientActivitiesByService"),
            {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID"), QStringLiteral("IDs")},
            {304, QStringLiteral("X"), 1, QLatin1String(c.IDs)});
        ASSERT_TRUE(form) << c.IDs;
        // The result is left unchecked, because the test is about the parameters and not about
        // whether these numbers give any rows to print.
        form->Run(2);
        // Fatal, because the next line uses the returned pointer.
        ASSERT_TRUE(form->FindParam(QStringLiteral("OnlyUnappliedPayment"))) << c.IDs;
        EXPECT_EQ(form->FindParam(QStringLiteral("OnlyUnappliedPayment"))->Value.toBool(), c.Only) << c.IDs;
        const auto sent = Recorder->Last(QStringLiteral("ClientActivitiesByService"));
        // The list goes to the server unchanged, with the -1 still in it, even when the flag is
        // set.
        EXPECT_EQ(sent.at(QStringLiteral("IDs")).toString(), QLatin1String(c.IDs));
        EXPECT_EQ(sent.at(QStringLiteral("IncidentID")).toInt(), 304);
        EXPECT_EQ(sent.at(QStringLiteral("Actived")).toString(), QStringLiteral("X"));
        // Closed so that the next case opens a new form with its own contexts instead of meeting
        // this one.
        Manager->ActiveModule()->Close();
    }
    // Drops the messages collected during the runs, which are not part of what is tested here.
    Res->Shown.clear();
}

// Emily Dawson's three services printed from her account under each of its
// filters: all of them, the unpaid or uninvoiced two, the paid and invoiced one.
TEST_F(GroupClinicalProfileReports, ClientActivitiesPrintWhatTheAccountsFilterShows)
{
    // Rows names the services a filter should leave. Only their number is compared with the
    // printout, as the printed lines are recognised by date and not by these numbers.
    const struct
    {
        const char *Filter;
        QStringList Rows;
    } cases[] = {{"X", {"5401", "5402", "5403"}}, {"Y", {"5402", "5403"}}, {"N", {"5401"}}};
    for (const auto &c : cases) {
        auto *form = Open<TKalmoraClientActivitiesByServiceReportForm>(
            QStringLiteral("ClientActivitiesByService"),
            {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID"), QStringLiteral("IDs")},
            {304, QLatin1String(c.Filter), 1, QStringLiteral("5401,5402,5403")});
        ASSERT_TRUE(form) << c.Filter;
        EXPECT_TRUE(form->Run(2)) << c.Filter;
        EXPECT_EQ(Recorder->Last(QStringLiteral("ClientActivitiesByService")).at(QStringLiteral("Actived")).toString(),
                  QLatin1String(c.Filter));
        // A service's line: its date, then its fee code.
        const QString text = ReportPdfText(PreviewPdf);
        QStringList lines = text.split(u'\n');
        // Keeps lines that start with a date, after optional blanks, and have something behind it.
        // A date standing alone on its line is not counted as a service.
        lines = lines.filter(QRegularExpression(QStringLiteral("^\\s*\\d\\d/\\d\\d/\\d{4}\\s+\\S")));
        // Three lines are expected for "X", two for "Y" and one for "N", though the same three
        // numbers are sent each time.
        EXPECT_EQ(lines.size(), c.Rows.size()) << c.Filter << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Dawson"))) << c.Filter;
        if (QLatin1String(c.Filter) == QLatin1String("Y"))
            Shots(form, QStringLiteral("client-activities-unpaid"));
        Manager->ActiveModule()->Close();
    }
    Res->Shown.clear();
}

// One number tells both which dates were given and whether discharged incidents count. The server
// gets it with a sign and the report template gets its absolute value.
TEST_F(GroupClinicalProfileReports, MissingFieldsSendTheDateFieldsSignedAndTheTemplateItsSize)
{
    // Rory Quill: no birth date, and an incident without provider, diagnosis or payor.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, GENDER, STREET, "
                               "CITY, POSTAL_CODE, HOME_PHONE, DELETED) VALUES (60240, 'PT', 'Quill', 'Rory', 'Quill, Rory', "
                               "'M', '1 Main St', 'Springfield', '12345', '5550100', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, REFERRAL_DATE) VALUES (60240, 60240, "
                               "'Wrist pain', '2026-01-15')"));
    auto *form = OpenFromMenu<TKalmoraClientMissingFieldsReportForm>("M_418", "REPORTS", "Marketing",
                                                                     "Client Missing Fields Report...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->cbxLocation->setCurrentIndex(0); // all offices
    // A start counts 1 and an end 2, so both give 3. Including discharged incidents makes the
    // server's number negative: both dates with the box give -3, and the template gets 3. With no
    // dates the sum is 0, which cannot carry a sign, so -999 is sent instead. An end alone without
    // the box stays 2 in both places.
    const struct
    {
        const char *Start, *End;
        bool Discharged;
        int Server, Template;
    } cases[] = {{"", "", true, -999, 999},     {"1/1/2020", "", true, -1, 1}, {"1/1/2020", "12/31/2030", true, -3, 3},
                 {"", "12/31/2030", false, 2, 2}, {"", "", false, 0, 0}};
    // The same form serves all cases, so both date boxes and the check box are set each time;
    // otherwise a value of the previous case would remain.
    for (const auto &c : cases) {
        form->edtStartDate->setText(QLatin1String(c.Start));
        form->edtEndDate->setText(QLatin1String(c.End));
        form->chkIncludeDischarged->setChecked(c.Discharged);
        ASSERT_TRUE(form->Run(2)) << c.Start << c.End;
        EXPECT_EQ(Recorder->Last(QStringLiteral("ClientMissingFields")).at(QStringLiteral("DateFields")).toInt(), c.Server)
            << c.Start << "-" << c.End;
        EXPECT_EQ(form->FindParam(QStringLiteral("DateFields"))->Value.toInt(), c.Template) << c.Start << "-" << c.End;
    }
    // These are the rows of the last case, with no dates and without discharged incidents.
    TDataSet *rows = form->DataSetByName(QStringLiteral("Data"));
    ASSERT_GT(RowCount(rows), 0);
    bool nora = false;
    QStringList seen;
    // Looks for the inserted incident among whatever else the demo data lists, and collects the
    // incident numbers for the failure message.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        seen << rows->FieldByName(QStringLiteral("INCIDENT_ID"))->AsString();
        QStringList flags;
        for (const char *flag : {"CLIENT_FLAG", "DEMOGRAPHICS_FLAG", "INCIDENT_FLAG", "STATISTICS_FLAG",
                                 "BILLINGRULES_FLAG", "POLICYCLAIM_FLAG"})
            flags << rows->FieldByName(QLatin1String(flag))->AsString();
        // The flags are joined in the order of the names above, so the expected text reads 1 for
        // CLIENT_FLAG, 0 for DEMOGRAPHICS_FLAG and so on. Once a row has matched, the result stays
        // true.
        nora = nora || (rows->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger() == 60240 &&
                        flags.join(u',') == QStringLiteral("1,0,1,1,1,0"));
    }
    EXPECT_TRUE(nora) << seen.join(u',').toStdString() << " location "
                      << Recorder->Last(QStringLiteral("ClientMissingFields")).at(QStringLiteral("LocationID")).toInt();
    // Reads the PDF of the last run, the same one the rows come from.
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Quill, Rory")));
}

// Rory Quill was referred in January 2026: a range of 2030 leaves his
// incident out, a range that holds his referral or no range at all keeps it.
TEST_F(GroupClinicalProfileReports, MissingFieldsDatesKeepOrLeaveOutAnIncident)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, GENDER, DELETED) "
                               "VALUES (60240, 'PT', 'Quill', 'Rory', 'Quill, Rory', 'M', 'N')"));
    // The referral date of January 15 is the value the ranges below are measured against.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, REFERRAL_DATE) VALUES (60240, 60240, "
                               "'Wrist pain', '2026-01-15')"));
    auto *form = OpenFromMenu<TKalmoraClientMissingFieldsReportForm>("M_418", "REPORTS", "Marketing",
                                                                     "Client Missing Fields Report...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->cbxLocation->setCurrentIndex(0); // all offices
    form->chkIncludeDischarged->setChecked(true);
    // The middle range, the whole of 2026, holds the referral, and the last one begins almost four
    // years after it.
    const struct
    {
        const char *Start, *End;
        bool Listed;
    } cases[] = {{"", "", true}, {"1/1/2026", "12/31/2026", true}, {"1/1/2030", "12/31/2030", false}};
    for (const auto &c : cases) {
        form->edtStartDate->setText(QLatin1String(c.Start));
        form->edtEndDate->setText(QLatin1String(c.End));
        // Messages of the case before are dropped, so the list does not grow from case to case.
        Res->Shown.clear();
        // The path in PreviewPdf outlives a run. If a range finds nothing and no new preview is
        // made, the previous case's file, which does name Quill, would otherwise be read again.
        if (!PreviewPdf.isEmpty())
            QFile::remove(PreviewPdf);
        // The result is not asserted, since a range without incidents is one of the expected
        // cases. The printed text decides.
        form->Run(2);
        // The path is tested first, so no PDF is read when no preview has been made yet.
        EXPECT_EQ(!PreviewPdf.isEmpty() && ReportPdfText(PreviewPdf).contains(QStringLiteral("Quill, Rory")), c.Listed)
            << c.Start << "-" << c.End;
    }
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("client-missing-fields-dates-options.png")));
}

// Follows three scores through the export, the detail rows and the summary, and then asks for the
// summary alone, which changes the query dates and switches off the export.
TEST_F(GroupClinicalProfileReports, TestResultsExportEveryValueAsOneFieldAndSummaryOnlyAsksForNoDetails)
{
    // The name holds both a quote and a comma, the two characters that break a careless CSV line.
    // The incident's description below does the same for a second column.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) VALUES "
                               "(60220, 'PT', 'O\"Neil, Jr', 'Pat', 'O\"Neil, Jr, Pat', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, PRIMARY_PROVIDERID, BILLINGLOCATION_ID) "
                               "VALUES (60220, 60220, 'Hip, \"left\" side', 221, 1)"));
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, DESCRIPTION, CONTACT_ID, INCIDENT_ID, DOC_DATE, DELETED) VALUES "
                               "(60220, 'Evaluation', 60220, 60220, '2026-02-03', 'N'), (60221, 'Evaluation', 104, 304, "
                               "'2026-02-04', 'N')"));
    // Three scores over two different tests: three detail rows, but two summary rows, as test 1
    // was taken twice.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_FUNCTIONALTEST (DOCUMENT_ID, FUNCTIONALTEST_ID, SCORE) VALUES (60220, 1, "
                               "42), (60221, 2, 12.5), (60221, 1, 20)"));
    auto *form = OpenFromMenu<TKalmoraTestResultAnalysisReportForm>("M_448", "REPORTS", "Tasks && Clinical",
                                                                    "Test Result Analysis...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->edtStartDate->setText(QStringLiteral("2/1/2026"));
    form->edtEndDate->setText(QStringLiteral("2/28/2026"));
    EXPECT_TRUE(form->chkExport->isEnabled());
    // The caller owns the returned list, so it goes straight into a unique_ptr.
    std::unique_ptr<QStringList> lines(form->GetExportList());
    ASSERT_TRUE(lines);
    // The header and one line for each of the three scores.
    ASSERT_EQ(lines->size(), 4);
    // The first and last headings, Date and Score, stand without quotation marks, while the
    // headings between them are quoted.
    EXPECT_EQ(lines->first(), QStringLiteral("Date,\"Client Last Name\",\"Client First Name\",\"Incident Description\","
                                             "\"Diag Code #1\",\"Body Part #2\",\"Provider Last Name\",\"Provider First "
                                             "Name\",\"Test Name\",Score"));
    const QStringList rows = CsvRows(*lines);
    // Still four after parsing, so no quote or comma inside a value has split a row or merged two.
    ASSERT_EQ(rows.size(), 4);
    const QStringList pat = rows.at(1).split(u'|');
    // Ten fields match the ten headings. The comma in "O"Neil, Jr" would make eleven if the value
    // were not quoted.
    ASSERT_EQ(pat.size(), 10) << rows.at(1).toStdString();
    EXPECT_EQ(pat.at(1), QStringLiteral("O\"Neil, Jr"));
    EXPECT_EQ(pat.at(3), QStringLiteral("Hip, \"left\" side"));
    EXPECT_EQ(pat.at(8), QStringLiteral("Oswestry Disability Index"));
    EXPECT_EQ(pat.at(9), QStringLiteral("42"));
    EXPECT_TRUE(lines->at(1).startsWith(u'"')) << "the date is quoted";
    EXPECT_TRUE(lines->at(1).endsWith(QStringLiteral(",42"))) << "the score is not";

    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(RowCount(form->DataSetByName(QStringLiteral("TestResultAnalysis"))), 3);
    EXPECT_EQ(RowCount(form->DataSetByName(QStringLiteral("TestResultSummary"))), 2);
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Timed Up and Go")));
    Shots(form, QStringLiteral("test-result-analysis"));

    // Summary only: the details are asked for from the day after the end; no export.
    form->rbxSummaryOnly->setChecked(true);
    // Choosing the summary disables the export box at once, before any run.
    EXPECT_FALSE(form->chkExport->isEnabled());
    ASSERT_TRUE(form->Run(2));
    // The range ends on February 28, so a start of March 1 lies behind it and no detail row can
    // match. The query is still sent, and its dataset exists with 0 rows, while the summary keeps
    // its start of February 1.
    EXPECT_EQ(Recorder->Last(QStringLiteral("TestResultAnalysis")).at(QStringLiteral("StartDate")).toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(Recorder->Last(QStringLiteral("TestResultSummary")).at(QStringLiteral("StartDate")).toDate(), QDate(2026, 2, 1));
    EXPECT_EQ(RowCount(form->DataSetByName(QStringLiteral("TestResultAnalysis"))), 0);
    EXPECT_EQ(RowCount(form->DataSetByName(QStringLiteral("TestResultSummary"))), 2);
}

// Pat was discharged on February 20 and Emily not: " Discharged patients
// only" with a range holding that day keeps Pat's result and leaves out Emily's.
TEST_F(GroupClinicalProfileReports, TestResultsOfDischargedPatientsOnlyWithTheBox)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) VALUES "
                               "(60220, 'PT', 'Neil', 'Pat', 'Neil, Pat', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, PRIMARY_PROVIDERID, BILLINGLOCATION_ID, "
                               "DISCHARGE_DATE) VALUES (60220, 60220, 'Hip', 221, 1, '2026-02-20')"));
    // Both documents date from early February, before the discharge range used below. Keeping Pat
    // therefore has to come from his discharge date and not from the date of his test.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, DESCRIPTION, CONTACT_ID, INCIDENT_ID, DOC_DATE, DELETED) VALUES "
                               "(60220, 'Evaluation', 60220, 60220, '2026-02-03', 'N'), (60221, 'Evaluation', 104, 304, "
                               "'2026-02-04', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_FUNCTIONALTEST (DOCUMENT_ID, FUNCTIONALTEST_ID, SCORE) VALUES (60220, 1, "
                               "42), (60221, 2, 12.5)"));
    auto *form = OpenFromMenu<TKalmoraTestResultAnalysisReportForm>("M_448", "REPORTS", "Tasks && Clinical",
                                                                    "Test Result Analysis...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->edtStartDate->setText(QStringLiteral("2/1/2026"));
    form->edtEndDate->setText(QStringLiteral("2/28/2026"));
    // Runs the report with the box on or off and returns two places, Pat's and Emily's, each empty
    // when the name is not printed. The discharge dates are filled in both times, so the box is
    // the one difference between the runs.
    const auto clients = [&](bool ADischarged) {
        form->chkDischargedPatientsOnly->setChecked(ADischarged);
        form->edtDischargedFrom->setText(QStringLiteral("2/15/2026"));
        form->edtDischargedTo->setText(QStringLiteral("2/25/2026"));
        EXPECT_TRUE(form->Run(2));
        const QString text = ReportPdfText(PreviewPdf);
        return QStringList{text.contains(QStringLiteral("Neil, Pat")) ? QStringLiteral("Pat") : QString(),
                           text.contains(QStringLiteral("Dawson, Emily")) ? QStringLiteral("Emily") : QString()};
    };
    // With the box off the discharge dates have no effect, although they are filled in, and both
    // clients are printed.
    EXPECT_EQ(clients(false), (QStringList{"Pat", "Emily"}));
    EXPECT_EQ(clients(true), (QStringList{"Pat", ""}));
    Shots(form, QStringLiteral("test-result-analysis-discharged"));
}

// Shows the two sides of the screen: incomplete tasks, where the task dates play no part, and then
// the tasks completed within a range.
TEST_F(GroupClinicalProfileReports, IncompleteTasksIgnoreTheTaskDatesAndExportEveryColumnQuoted)
{
    // Neither task has a TASK_DATE, which makes them incomplete. One comment holds quotes and a
    // comma for the export, and the other row has empty values.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, DUE_DATE, TASK_COMMENT) VALUES (304, 1, "
                               "'2026-03-01', 'Ask for \"form B\", signed'), (305, 2, NULL, NULL)"));
    // This task has a date and so counts as done. It must stay out of the first list and is the
    // one row of the second.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, TASK_DATE) VALUES (303, 3, '2026-01-10')"));
    auto *form = OpenFromMenu<TKalmoraTaskStatusReportForm>("M_452", "REPORTS", "Tasks && Clinical", "Task Status Report...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->rbxShowIncompleteTasks->setChecked(true);
    EXPECT_FALSE(form->edtStartDate->isEnabled());
    // Text that is no date would block the preview if the box were still read.
    form->edtStartDate->setText(QStringLiteral("not a date"));
    ASSERT_TRUE(form->actPreview->isEnabled()) << "the task dates do not count";
    std::unique_ptr<QStringList> lines(form->GetExportList());
    ASSERT_TRUE(lines);
    // All eleven headings are quoted here, the dates included.
    EXPECT_EQ(lines->first(), QStringLiteral("\"First Name\",\"Last Name\",\"File Number\",\"Task Name\",\"Task Date\","
                                             "\"Task Comment\",\"Billing Location\",\"Notify Date\",\"Due Date\","
                                             "\"Incident Managing Provider Last Name\",\"Incident Managing Provider First "
                                             "Name\""));
    const auto sent = Recorder->Last(QStringLiteral("TaskStatusExp"));
    // Incomplete tasks are asked for as type 2. The query needs dates all the same, so today is
    // sent for both in place of the unreadable text.
    EXPECT_EQ(sent.at(QStringLiteral("TaskTypeID")).toInt(), 2);
    EXPECT_EQ(sent.at(QStringLiteral("StartDate")).toDate(), QDate::currentDate());
    EXPECT_EQ(sent.at(QStringLiteral("EndDate")).toDate(), QDate::currentDate());
    const QStringList rows = CsvRows(*lines);
    // The header and the two incomplete tasks; the task done on January 10 is not among them.
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    // Counting from 0, place 5 is "Task Comment". value() returns an empty string for a row that
    // is too short, so the comparison fails without a crash.
    EXPECT_EQ(rows.at(1).split(u'|').value(5), QStringLiteral("Ask for \"form B\", signed"));
    // Eleven fields have ten bars between them. This also holds for the row with empty values,
    // which must keep its columns.
    for (const QString &row : rows)
        EXPECT_EQ(row.count(u'|'), 10) << row.toStdString();
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(RowCount(form->DataSetByName(QStringLiteral("TaskStatus"))), 2);

    // Completed in January: Diego Castillo's re-assessment.
    form->rbxShowAllTasks->setChecked(true);
    // The start box still holds "not a date" from above, so it has to be filled with a real date
    // before this run.
    form->edtStartDate->setText(QStringLiteral("1/1/2026"));
    form->edtEndDate->setText(QStringLiteral("1/31/2026"));
    ASSERT_TRUE(form->Run(2));
    TDataSet *done = form->DataSetByName(QStringLiteral("TaskStatus"));
    // January holds the task done on the 10th. The two without a task date fall outside the range.
    ASSERT_EQ(RowCount(done), 1);
    done->First();
    EXPECT_EQ(done->FieldByName(QStringLiteral("TASK_DESCRIPTION"))->AsString(), QStringLiteral("Book the re-assessment"));
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Castillo, Diego")));
}

// Books a new appointment with a second provider who is already taken at that time. The conflict
// found by the booking must reach the report screen and its printout without the test opening the
// report itself.
TEST_F(GroupClinicalProfileReports, ABookingWithABusyExtraProviderShowsTheConflictReport)
{
    // The booking's "Continue"/Cancel questions are answered "Continue".
    const auto answer = Res->TaskDialogRunner;
    // The earlier runner is captured as a copy, because Res->TaskDialogRunner is replaced by this
    // very function. Dialogs other than the confirmation with custom buttons are still answered
    // the old way.
    Res->TaskDialogRunner = [answer](TKTaskDialog &d) {
        if (d.Title() == QLatin1String("Confirmation") && d.CustomButtons()->Count() > 0)
            return TaskDialogFirstButtonID;
        return answer(d);
    };
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->show();
    // Lets the events that showing the form has queued run before the grid is read.
    QCoreApplication::processEvents();
    // A free half hour of one provider column, and a second provider busy then
    // on that column's day.
    int col = -1, row = -1, busy = -1;
    // Column 0 is passed over. The test on col in both loop conditions stops the search at the
    // first fitting cell.
    for (int c = 1; c < book->grdSchedules->Columns()->Count() && col < 0; ++c) {
        const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
        // Columns without a schedule are skipped, as are those whose resource is not of type 0,
        // the providers.
        if (!rs || book->ResourceTypeOf(rs->ResourceID) != 0)
            continue;
        // The row below is examined as well, so the loop ends one row before the last.
        for (int r = 0; r + 1 < book->grdSchedules->RowCount() && col < 0; ++r) {
            const TKalmoraTimeSlot *slot = book->SlotOf(r);
            // The slot must begin at least 60 minutes after the schedule starts and leave 30
            // minutes before it ends. For a schedule from 480 to 1020 that means slots from 540 to
            // 990. This row and the next must both be free.
            if (slot && !book->IsSubRow(r) && slot->Time >= rs->StartTime + 60 && slot->Time + 30 <= rs->EndTime &&
                !book->AppointmentAt(c, r) && !book->AppointmentAt(c, r + 1)) {
                col = c;
                row = r;
            }
        }
    }
    // Without a free cell the lookups below would use column -1, so the test stops here.
    ASSERT_GT(col, 0);
    // The number, minute and name are copied out now, so the steps below do not depend on where
    // the grid's cursor stands.
    const int resource = book->ScheduleOf(col)->ResourceID;
    const int minute = book->SlotOf(row)->Time;
    QString busyName;
    // The first provider in another column. The search compares resource numbers, so a second
    // column of the same provider does not count.
    for (int c = 1; c < book->grdSchedules->Columns()->Count() && busy < 0; ++c)
        if (const TKalmoraResourceSchedule *rs = book->ScheduleOf(c);
            rs && rs->ResourceID != resource && book->ResourceTypeOf(rs->ResourceID) == 0) {
            busy = rs->ResourceID;
            busyName = rs->ResourceName;
        }
    ASSERT_GT(busy, 0);
    // Takes the other provider for 30 minutes at exactly the chosen minute and day. The three
    // placeholders are filled in order: resource, date, start time.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, DELETED) VALUES (60230, 1, ?, 101, 300, ?, "
                               "?, 30, 'P', 'N')"),
                {busy, book->ScheduleOf(col)->ScheduleDate.toString(Qt::ISODate), minute});
    // The action below books at the current cell, so column and row must point at the free slot
    // found above.
    book->grdSchedules->SetCurrentColumn(col);
    book->grdSchedules->SetCurrentRow(row);
    // Stands in for showing the appointment editor, which would otherwise wait for a user. It is a
    // local object, so it lasts until the end of the test, beyond the Execute call that needs it.
    // The lambda holds its own copies of the provider's number and name.
    const TSeamOverride editor(
        KalmoraScheduleSeams::AppointmentDialogModal,
        std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([busy, busyName](TKalmoraAppointmentDialogForm &d) {
            // Values the editor has already filled in are left alone; the first item is taken only
            // where a choice is missing.
            if (!d.cbxClients->ValueExists()) {
                d.cbxClients->SetItemIndex(0);
                // The change handler is called by hand, and before the incidents are looked at,
                // since these belong to the chosen client.
                d.cbxClientsListItemChange();
            }
            if (!d.cbxIncidents->ValueExists() && d.cbxIncidents->Items()->Count() > 0) {
                d.cbxIncidents->SetItemIndex(0);
                d.cbxIncidentsListItemChange();
            }
            if (!d.cbxColors->ValueExists() && d.cbxColors->Items()->Count() > 0)
                d.cbxColors->SetItemIndex(0);
            // the second provider ticked in the editor's list of other resources
            QListWidgetItem *other = nullptr;
            // The list is searched by the resource number stored with each item, not by the shown
            // name.
            for (int i = 0; i < d.chklstResources->count(); ++i)
                if (d.chklstResources->item(i)->data(Qt::UserRole).toInt() == busy)
                    other = d.chklstResources->item(i);
            // If the editor does not offer the provider, an item is added with the same role and
            // number the loop looks for. Passing the list as parent also puts the item into it and
            // makes the list its owner.
            if (!other) {
                other = new QListWidgetItem(busyName, d.chklstResources);
                other->setFlags(other->flags() | Qt::ItemIsUserCheckable);
                other->setData(Qt::UserRole, busy);
            }
            other->setCheckState(Qt::Checked);
            // Accepts the editor through its own OK handler, so its checks still run. The result
            // it sets is what the schedule receives.
            d.btnOKClick();
            return d.ModalResult();
        }));
    TCustomAction *action = book->Action(QStringLiteral("actNewAppointment"));
    // Update works out whether the action is enabled for the cell just chosen, and the next line
    // relies on that.
    action->Update();
    ASSERT_TRUE(action->Enabled());
    action->Execute();
    // Fatal, because first() must not be called on an empty list. One entry is expected for the
    // one busy provider.
    ASSERT_EQ(book->LastConflictReport.size(), 1) << Res->Shown.join(u'\n').toStdString();
    // section with start 1 returns what follows the first equals sign: "Thursday ... 10:30 AM=Dr
    // Lee" gives "Dr Lee". The name stands there at the beginning.
    EXPECT_TRUE(book->LastConflictReport.first().section(QLatin1Char('='), 1).startsWith(busyName))
        << book->LastConflictReport.first().toStdString() << " / " << busyName.toStdString();
    // The booking itself has made the report the active module, so nothing is opened here.
    auto *report = qobject_cast<TKalmoraConflictApptReportForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(report) << "the conflict report is open";
    Manager->ActiveModule()->Update();
    // On screen the equals sign has become a comma and a space, so the name is searched for with
    // these in front.
    EXPECT_TRUE(report->memConflictAppts->toPlainText().contains(QStringLiteral(", ") + busyName));
    ASSERT_TRUE(report->Run(2));
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(busyName));
    // Drops the messages the booking brought up; they are printed above only if the conflict is
    // missing.
    Res->Shown.clear();
}

TEST_F(GroupClinicalProfileReports, TheWorksheetStartsOnTheLoginOfficeAndListsItsGroups)
{
    // The group code list's Print opens it by name.
    auto *form = Open<TKalmoraGroupSchedulingWorksheetReportForm>(QStringLiteral("M_440"));
    // The form starts with the office of the sign-in, 1, although the entry for all schools stands
    // first in the list.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxSchool->itemText(0), QStringLiteral("<All Schools>"));
    EXPECT_EQ(form->cbxSchool->currentData().toInt(), 1) << "the login office, not all";
    // The box is named for schools, but its label calls them service locations; the printed
    // description further down uses the same words.
    EXPECT_EQ(form->lblSchool->text(), QStringLiteral("  Service Location"));
    EXPECT_EQ(form->cbxGroup->currentText(), QStringLiteral("<All Groups>"));
    ASSERT_TRUE(form->Run(2));
    const auto sent = Recorder->Last(QStringLiteral("GroupSchedulingWorksheet"));
    EXPECT_EQ(sent.at(QStringLiteral("SchoolID")).toInt(), 1);
    // With "<All Groups>" selected the screen sends -1.
    EXPECT_EQ(sent.at(QStringLiteral("GroupID")).toInt(), -1);
    TDataSet *rows = form->DataSetByName(QStringLiteral("Worksheet"));
    ASSERT_GT(RowCount(rows), 0);
    QStringList groups;
    // Collects the names in order, so that a missing group fails with the list of those that did
    // come.
    for (rows->First(); !rows->Eof(); rows->Next())
        groups << rows->FieldByName(QStringLiteral("GROUP_NAME"))->AsString();
    EXPECT_TRUE(groups.contains(QStringLiteral("Back School"))) << groups.join(u',').toStdString();
    // The description for the template is the label's wording, a colon and the text of the chosen
    // office.
    EXPECT_EQ(form->FindParam(QStringLiteral("SchoolDesc"))->Value.toString(),
              QStringLiteral("Service Location: ") + form->cbxSchool->currentText());
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Group Scheduling Worksheet")));
}
