// The unbilled services report as a new user meets it against the demo
// server: opened from the Reports menu's Finances group, it starts on today,
// previews the demo's unbilled services and keeps its server work queue
// while only options outside the queue's key change.
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.UI.UnbilledServices.h"
#include "Modules/Finances/Report.UnbilledServices.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace UnbilledServicesEndToEndTestLocal {

// Turns a PDF into text with the pdftotext tool. The layout option keeps what is printed on one
// row on one line, which the line-based patterns below depend on, and "-" sends the text to
// standard output, where it is read. If the tool cannot be started, the result is an empty string
// and not an error.
QString PdfText(const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Fixture for the unbilled services screen. A test opens the form from the menu, sets options on
// its controls and calls Preview, which runs the report and returns its printed text. Where the
// paper cannot tell enough, the tests look straight into the server's RECEIVABLES_QUEUE table,
// where a run keeps its rows under a queue number.
class UnbilledServicesEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    // A single made-up default printer stands in for the machine's own, so the outcome does not
    // depend on the printers installed. As a member it is in place before SetUp runs.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    void SetUp() override
    {
        // The database lives in memory and is started anew for each test. That is why tests can
        // insert rows under fixed IDs and change demo rows without affecting one another.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Opens the screen through its menu entry as a user would. Tests assert the result before
    // using it.
    TKalmoraUnbilledServicesReportModuleForm *Open()
    {
        return OpenFromMenu<TKalmoraUnbilledServicesReportModuleForm>("M_406", "REPORTS", "Finances",
                                                                       "Unbilled Services...");
    }

    // Runs the report the way the Preview button does, then exports the finished report to a file
    // in the temporary folder and returns its text. Use a new name for each run if an earlier PDF
    // is still needed. Without a report, or when the export fails, the text is empty.
    QString Preview(TKalmoraUnbilledServicesReportModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        // Messages are cleared once reported, so a fault in one preview is not counted again in
        // the next.
        Res->Shown.clear();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport() && AForm->MainReport()->ExportPDFFile(pdf, false) ? PdfText(pdf) : QString();
    }

    // Counts the rows a queue holds on the server. A queue that was dropped and one that was never
    // filled both give 0.
    int QueueRows(int AQueue)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ?"), {AQueue})
            .toInt();
    }
};

} // namespace UnbilledServicesEndToEndTestLocal

using namespace UnbilledServicesEndToEndTestLocal;

TEST_F(UnbilledServicesEndToEnd, PreviewsTheDemoUnbilledServicesWithTheirAmounts)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form->edtAsOfDate->AsDate(), today);
    EXPECT_EQ(form->edtUpUntilDate->AsDate(), today);
    // The earliest date starts at 1900, so by default old services are not cut off.
    EXPECT_EQ(form->edtPriorToDate->AsDate(), QDate(1900, 1, 1));
    EXPECT_EQ(form->cbxContactLogCategory->AsInteger(), 0);
    EXPECT_EQ(form->cbxPayor->AsText(), QStringLiteral("<All Payors>"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("unbilled-services-options.png")));

    // Grouping by client puts a client's name above his services, which the pattern below needs.
    form->rbxShowByClient->setChecked(true);
    const QString text = Preview(form, QStringLiteral("unbilled.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Unbilled Services Report"))) << text.toStdString();
    // The name must end its line, and 64.25 must follow on a later line. The two plain checks come
    // first, so a failure tells whether the name, the amount or only their order is wrong.
    static const QRegularExpression brooks(QStringLiteral("Brooks, Harlan\\s*\\n(.*\\n)*?.*64\\.25"));
    EXPECT_TRUE(text.contains(QStringLiteral("Brooks, Harlan"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("64.25"))) << text.toStdString();
    EXPECT_TRUE(brooks.match(text).hasMatch()) << "his service prints under his name\n" << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("unbilled.pdf")),
                           QDir(shots).filePath(QStringLiteral("unbilled-services-preview"))});

    // Only his fees of before yesterday are left when the date range ends then.
    form->edtAsOfDate->SetAsDate(today.addDays(-2));
    // Both dates move together, because the screen refuses an up until date later than the as of
    // date. Changing the first alone would give a hint and no new report.
    form->edtUpUntilDate->SetAsDate(today.addDays(-2));
    const QString earlier = Preview(form, QStringLiteral("earlier.pdf"));
    // Brooks has to be gone, which rests on his unbilled services being dated later than two days
    // ago.
    EXPECT_FALSE(earlier.contains(QStringLiteral("Brooks, Harlan"))) << earlier.toStdString();
}

// Follows the queue number over four runs of one form: it must stay the same while only options
// outside the key change, and be replaced once an option inside the key does.
TEST_F(UnbilledServicesEndToEnd, TheQueueIsKeptWhileItsOptionsStayAndDroppedWhenTheyChange)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    Preview(form, QStringLiteral("first.pdf"));
    // The form hands out its report under a general type, and the queue number needs the concrete
    // one. The pointer is used again after later previews, so the form must keep the same report
    // object between runs.
    auto *report = dynamic_cast<TKalmoraUnbilledServicesReport *>(form->MainReport());
    ASSERT_TRUE(report);
    const int first = report->QueueID();
    ASSERT_GT(first, 0);
    // The queue must hold rows now, or finding it empty at the end would prove nothing.
    EXPECT_GT(QueueRows(first), 0);

    // Options outside the key keep the queue; the actual fee code is one of
    // them, since every run fills its queue again with the code it asks for.
    form->chkShowDiagnosisInfo->setChecked(true);
    Preview(form, QStringLiteral("second.pdf"));
    EXPECT_EQ(report->QueueID(), first);
    form->chkUseActualFeeCode->setChecked(true);
    Preview(form, QStringLiteral("actual.pdf"));
    EXPECT_EQ(report->QueueID(), first);
    // Keeping the number is not enough: the rows must have been filled again with the new setting.
    // Rows not marked "Y" are counted, with an unset mark taken as "N", and there may be none.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND "
                                           "COALESCE(ACTUAL_CODE, 'N') <> 'Y'"),
                            {first})
                  .toInt(),
              0);

    // Zero charges change what the rows hold: a new queue, the old one dropped.
    form->chkIncludeZeroCharges->setChecked(true);
    Preview(form, QStringLiteral("third.pdf"));
    const int second = report->QueueID();
    // A new number alone could leave the old rows behind on the server, so the old queue is also
    // counted and must be empty.
    EXPECT_NE(second, first);
    EXPECT_EQ(QueueRows(first), 0);
    EXPECT_GT(QueueRows(second), 0);
}

// Breaks one rule of the options at a time and expects the hint for it, with no preview opened.
TEST_F(UnbilledServicesEndToEnd, OptionFaultsAreShownAtTheirControls)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    // Without payor services, choosing a payor or grouping by payor has no meaning, so both
    // controls must be disabled.
    form->chkShowPayorServices->setChecked(false);
    EXPECT_FALSE(form->cbxPayor->isEnabled());
    EXPECT_FALSE(form->rbxShowByPayor->isEnabled());
    form->chkShowClientServices->setChecked(false);
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Any or all client and payor services must be ticked."));
    // Either no report exists yet or it has no preview window; both mean that the fault stopped
    // the run.
    EXPECT_FALSE(form->MainReport() && form->MainReport()->PreviewForm());

    // One kind of service is ticked again first, so that the date is the only fault left. The as
    // of date still stands on today, which makes tomorrow one day too late.
    form->chkShowClientServices->setChecked(true);
    form->edtUpUntilDate->SetAsDate(QDate::currentDate().addDays(1));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("The up until date cannot be later than as of date."));
}

// Calls the handler directly, without the screen, to show that the server itself checks the right
// for the office asked for.
TEST_F(UnbilledServicesEndToEnd, TheServerRefusesAnOfficeWithoutTheAccessRight)
{
    // The call may throw or return after showing its message, and both are accepted here. The
    // checks below decide by the recorded message. If a data set does come back, it is deleted at
    // once.
    try {
        delete Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("UnbilledServicesBatches"),
                              {QStringLiteral("QueueID"), QStringLiteral("AsOfDate"), QStringLiteral("UpUntilDate"),
                               QStringLiteral("PriorToDate"), QStringLiteral("LocationID")},
                              {7, QDate::currentDate(), QDate::currentDate(), QDate(1900, 1, 1), 99});
    } catch (const Exception &) {
    }
    // The count is asserted first because the next line reads the first entry.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("You are not allowed to access Unbilled Services report at this location.")))
        << Res->Shown[0].toStdString();
    Res->Shown.clear();
    // The refusal must come before any work: queue 7, named in the call, may hold no rows.
    EXPECT_EQ(QueueRows(7), 0);
}

// "Only show do not invoice clients" on the options screen: the preview holds
// the client whose incident is not to be invoiced and leaves out another
// client's unbilled fee.
TEST_F(UnbilledServicesEndToEnd, OnlyDoNotInvoiceClientsLeavesTheOthersOut)
{
    // The second client is any other than 141. A last name is required because an empty text is
    // found in every string, which would make the checks on the name worthless. If there is no
    // such incident, MIN gives null, which reads as 0 and stops the test at the next line.
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                                      "I.CLIENT_ID WHERE I.CLIENT_ID <> 141 AND C.LAST_NAME IS NOT NULL"))
                             .toInt();
    ASSERT_GT(incident, 0);
    const QString other = Server.Scalar(QStringLiteral("SELECT C.LAST_NAME FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                                       "I.CLIENT_ID WHERE I.ID = ?"),
                                        {incident})
                              .toString();
    // The charge is dated three days back, inside the default range that ends today.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, "
                               "SERVICELOCATION_ID, AMOUNT, CHARGED) VALUES (99951, ?, date('now', '-3 days'), 221, 1, "
                               "'11.00', '11.00')"),
                {incident});
    // The fee is owed by the client himself, so it falls under the client services.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (99951, "
                               "(SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?), '11.00', 'Y')"),
                {incident});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DO_NOT_INVOICE = 'Y' WHERE ID = 329"));
    auto *form = Open();
    ASSERT_TRUE(form);
    form->rbxShowByClient->setChecked(true);
    // The first run, without the option, must show both clients. Only then does the missing name
    // in the second run prove that the option removed it.
    const QString all = Preview(form, QStringLiteral("all.pdf"));
    EXPECT_TRUE(all.contains(QStringLiteral("Brooks, Harlan"))) << all.toStdString();
    EXPECT_TRUE(all.contains(other)) << other.toStdString() << "\n" << all.toStdString();

    ASSERT_TRUE(form->chkOnlyNoneInvoiceClients->isEnabled());
    form->chkOnlyNoneInvoiceClients->setChecked(true);
    const QString only = Preview(form, QStringLiteral("only.pdf"));
    EXPECT_TRUE(only.contains(QStringLiteral("Brooks, Harlan"))) << only.toStdString();
    EXPECT_FALSE(only.contains(other)) << other.toStdString() << "\n" << only.toStdString();
    SaveReportPicture(Dir.filePath(QStringLiteral("only.pdf")), QStringLiteral("unbilled-services-do-not-invoice"));
}

// Each option that adds to the rows shows in the printed report: the client's
// notes, the incident's injury-related information, the contact log of the chosen category (its completed entries only
// while completed tasks are not excluded), the billing rules' notes, and the
// unsigned mark of a charge whose note is not signed, the only kind left when
// "Only show Unsigned charges" is ticked.
TEST_F(UnbilledServicesEndToEnd, UnbilledServicesPrintsTheNotesItsOptionsAsk)
{
    const int category = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM COMMENT_CATEGORY")).toInt();
    ASSERT_GT(category, 0);
    // The charge is one of client 141's and not dated in the future, as the report ends on today
    // and would leave a later one out.
    const QVariant service = Server.Scalar(QStringLiteral(
        "SELECT MIN(S.ID) FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE I.CLIENT_ID = 141 AND "
        "S.SERVICE_DATE <= date('now')"));
    ASSERT_GT(service.toInt(), 0);
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE, NOTE_DATE) VALUES (141, 'Prefers morning "
                               "calls', date('now', '-1 days'))"));
    // Two entries in one category, one open and one completed, let the test tell the category
    // choice from the option on completed tasks.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, COMMENTCATEGORY_ID, COMMENT, COMPLETED, CONTACT_DATE, "
                               "USER_ID) VALUES (141, ?, 'Asked about the invoice', 'N', date('now', '-1 days'), 1), "
                               "(141, ?, 'Sent the intake forms', 'Y', date('now', '-2 days'), 1)"),
                {category, category});
    // The note copies incident and date from the charge and is then linked to it. With its status
    // "D" it counts as not signed, and that gives the charge its unsigned mark.
    Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, NOTE_STATUS) SELECT 99961, "
                               "INCIDENT_ID, SERVICE_DATE, 'D' FROM SERVICE_TRANSACTION WHERE ID = ?"),
                {service});
    Server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_SERVICE (PROGRESSNOTE_ID, SERVICETRANSACTION_ID) VALUES (99961, ?)"),
                {service});
    Server.Exec(QStringLiteral("INSERT INTO BODYPART (ID, CODE, DESCRIPTION) VALUES (99961, 'HIPR', 'Right hip joint')"));
    // Any diagnosis will do, since the test looks only for the body part's description.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, ORDINAL) SELECT "
                               "INCIDENT_ID, (SELECT MIN(ID) FROM DIAGNOSIS), 99961, 99 FROM SERVICE_TRANSACTION WHERE ID = ?"),
                {service});
    auto *form = Open();
    ASSERT_TRUE(form);
    form->rbxShowByClient->setChecked(true);
    // A run before any option is ticked. None of the added texts may print yet, otherwise finding
    // them later would say nothing about the options.
    const QString plain = Preview(form, QStringLiteral("plain.pdf"));
    ASSERT_TRUE(plain.contains(QStringLiteral("Brooks, Harlan"))) << plain.toStdString();
    // The cases below refer to these by position: 0 is the client note, 1 the open log entry, 2
    // the completed one, 3 the billing rule text and 4 the body part.
    const QStringList added{QStringLiteral("Prefers morning calls"), QStringLiteral("Asked about the invoice"),
                            QStringLiteral("Sent the intake forms"), QStringLiteral("Balance: "),
                            QStringLiteral("Body parts: Right hip joint")};
    for (const QString &text : added)
        EXPECT_FALSE(plain.contains(text)) << text.toStdString() << "\n" << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("unsigned"))) << plain.toStdString();
    // A service's line: its date, then its amount last.
    static const QRegularExpression signedRow(QStringLiteral("^(?!.*unsigned).*\\d+[./-]\\d+[./-]\\d{2,4}.*\\d[.,]\\d\\d\\s*$"),
                                              QRegularExpression::MultilineOption);
    // The pattern works line by line: a line with a date that ends in an amount with two decimals
    // matches, unless "unsigned" stands anywhere in it. One match is needed here, so that finding
    // none at the end shows the filter at work.
    EXPECT_TRUE(signedRow.match(plain).hasMatch()) << "a signed charge prints unmarked\n" << plain.toStdString();

    // The options add up, since none is taken back between cases. Printed lists what must show
    // after the step, and Left what must still be missing because its option comes later. The
    // order of the cases therefore matters: the completed entry is expected to be absent in the
    // second case and present from the third on.
    const struct
    {
        const char *Option;
        std::function<void()> Set;
        QStringList Printed, Left;
    } cases[] = {
        {"client notes", [&] { form->chkShowClientNotes->setChecked(true); }, {added[0]}, {added[1], added[3]}},
        {"contact log category",
         [&] { form->cbxContactLogCategory->SetAsInteger(category); },
         {added[0], added[1]},
         {added[2]}},
        {"completed tasks kept", [&] { form->chkExcludeCompletedTasks->setChecked(false); }, {added[1], added[2]}, {}},
        {"billing rule notes", [&] { form->chkShowBillingRuleNotes->setChecked(true); }, {added[3]}, {added[4]}},
        {"injury-related info", [&] { form->chkShowDiagnosisInfo->setChecked(true); }, {added[4]}, {}},
    };
    int run = 0;
    for (const auto &c : cases) {
        c.Set();
        const QString text = Preview(form, QStringLiteral("option%1.pdf").arg(++run));
        for (const QString &printed : c.Printed)
            EXPECT_TRUE(text.contains(printed)) << c.Option << ": " << printed.toStdString() << "\n" << text.toStdString();
        for (const QString &left : c.Left)
            EXPECT_FALSE(text.contains(left)) << c.Option << ": " << left.toStdString() << "\n" << text.toStdString();
    }
    // After the loop the counter names the last PDF, option5.pdf, made with all the options of the
    // cases set.
    SaveReportPicture(Dir.filePath(QStringLiteral("option%1.pdf").arg(run)), QStringLiteral("unbilled-services-notes"));

    form->chkOnlyUnsignedCharges->setChecked(true);
    const QString unsignedOnly = Preview(form, QStringLiteral("unsigned.pdf"));
    EXPECT_TRUE(unsignedOnly.contains(QStringLiteral("unsigned"))) << unsignedOnly.toStdString();
    // With the filter on, no line may match the pattern that found a signed charge in the first
    // run.
    EXPECT_FALSE(signedRow.match(unsignedOnly).hasMatch()) << "only unsigned charges print\n" << unsignedOnly.toStdString();
}

// "Show client services" alone lists the fees the client owes, "Show payor
// services" alone those a payor owes, and the two runs together list exactly
// what a run with both ticked lists: no fee is lost or counted twice.
TEST_F(UnbilledServicesEndToEnd, ClientAndPayorServicesApartListWhatBothTogetherList)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    // Runs the report with the given pair of ticks and returns the fees it queued together with
    // whose they are. Reading the queue gives exact fee IDs, which the printed text would not. The
    // IDs are copied out at once, because a later run with other options can drop the queue.
    const auto fees = [&](bool AClient, bool APayor, const char *AName) {
        form->chkShowClientServices->setChecked(AClient);
        form->chkShowPayorServices->setChecked(APayor);
        Preview(form, QLatin1String(AName));
        auto *report = dynamic_cast<TKalmoraUnbilledServicesReport *>(form->MainReport());
        const int queue = report ? report->QueueID() : 0;
        // All IDs come back as one comma-separated text. An empty queue gives null, which becomes
        // an empty string, and skipping empty parts turns that into an empty set instead of one
        // holding 0.
        const QString ids = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(FEE_ID) FROM (SELECT FEE_ID FROM "
                                                         "RECEIVABLES_QUEUE WHERE QUEUE_ID = ? AND KIND = 0 ORDER BY FEE_ID)"),
                                          {queue})
                                .toString();
        QSet<int> set;
        for (const QString &id : ids.split(u',', Qt::SkipEmptyParts))
            set.insert(id.toInt());
        // Whose each fee is: the client's own (1) or a payor's (0).
        const QString owners = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT F.PARTY_ID = I.CLIENT_ID) FROM "
                                                            "RECEIVABLES_QUEUE Q JOIN TRANSACTION_FEE F ON F.ID = Q.FEE_ID "
                                                            "JOIN SERVICE_TRANSACTION S ON S.ID = F.TRANSACTION_ID JOIN "
                                                            "INCIDENT I ON I.ID = S.INCIDENT_ID WHERE Q.QUEUE_ID = ? AND "
                                                            "Q.KIND = 0"),
                                             {queue})
                                   .toString();
        return std::pair{set, owners};
    };
    const auto [client, clientOwners] = fees(true, false, "client.pdf");
    const auto [payor, payorOwners] = fees(false, true, "payor.pdf");
    const auto [both, bothOwners] = fees(true, true, "both.pdf");
    // Neither set may be empty, because two empty sets would pass the checks below without showing
    // anything.
    ASSERT_FALSE(client.isEmpty()) << "the demo holds unbilled client services";
    ASSERT_FALSE(payor.isEmpty()) << "the demo holds unbilled payor services";
    EXPECT_EQ(clientOwners, QStringLiteral("1"));
    EXPECT_EQ(payorOwners, QStringLiteral("0"));
    // No fee may appear in both single runs. Together with the next check this means the two runs
    // split the full list between them.
    EXPECT_FALSE(client.intersects(payor));
    EXPECT_EQ(client + payor, both);
}
