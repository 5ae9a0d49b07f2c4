// Billing sheets as a new user meets them: the appointment book's "Print
// Billing Sheet..." on a demo appointment opens the options for that client,
// day and office, and the preview (read back from its PDF) is the client's
// sheet; the server's lists and sheet rows with their filters and switches.
#include "DB.h"
#include "Classic/KalmoraBillingSheetsReport.h"
#include "ReportEndToEndSupport.h"
#include "ReportPages.h"
#include "ScheduleBookSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace BillingSheetsEndToEndTestLocal {

// Drives the billing sheet options form and the server's sheet queries against one appointment
// that the set-up picks from the database. The set-up stores that appointment's ID, client, office
// and day, then signs in to its office. A test reaches the form through the book's action or by
// module name, triggers the preview and reads the text back from the PDF, or asks the server for
// rows directly. Changes made with Server.Exec have to come before the preview or query meant to
// show them.
class BillingSheetsEndToEnd : public TReportPreviewEndToEnd
{
protected:
    int Appt = 0, Client = 0, Location = 0;
    QDate Day;
    QString ClientName;

    // The demo's first live client appointment on a provider's book.
    void SetUp() override
    {
        // The base comes first because the queries below go through Server; the sign-in comes last
        // because it needs the office they find.
        TReportPreviewEndToEnd::SetUp();
        // A NULL in DELETED counts as not deleted, and the join to CONTACT drops appointments
        // without a client. "First" means the lowest ID, not the earliest day; with no match MIN
        // gives NULL, which reads as 0 and stops at the assertion.
        const QString live = QStringLiteral("FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID JOIN CONTACT C ON "
                                            "C.ID = A.CLIENT_ID WHERE R.RESOURCE_TYPE = 'P' AND COALESCE(A.DELETED, 'N') <> "
                                            "'Y' AND A.STATUS NOT IN ('X', 'T', 'N', 'R')");
        Appt = Server.Scalar(QStringLiteral("SELECT MIN(A.ID) %1").arg(live)).toInt();
        ASSERT_GT(Appt, 0);
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
        Location = Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
        // Only the first ten characters are the date, so a stored "2026-01-07 00:00:00" and a
        // plain "2026-01-07" both give the same day.
        Day = QDate::fromString(
            Server.Scalar(QStringLiteral("SELECT APPOINTMENT_DATE FROM APPOINTMENT WHERE ID = ?"), {Appt}).toString().left(10),
            Qt::ISODate);
        // NULLIF turns an empty display name into NULL so that COALESCE moves on to "Last, First".
        // The tests compare this text with the printed name, so it has to follow the sheet's own
        // form.
        ClientName = Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), LAST_NAME || ', ' || "
                                                  "FIRST_NAME) FROM CONTACT WHERE ID = ?"),
                                   {Client})
                         .toString();
        // A fatal assertion inside SignIn leaves only SignIn; the macro ends the set-up as well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), Location));
    }

    // The options opened by the book's "Print Billing Sheet..." on AAppt.
    TKalmoraBillingSheetsReportForm *SheetFromBook(int AAppt)
    {
        // The day is read from AAppt's row, not taken from the Day member, so the helper also
        // works for another appointment or after the row was moved.
        const QDate day = QDate::fromString(
            Server.Scalar(QStringLiteral("SELECT APPOINTMENT_DATE FROM APPOINTMENT WHERE ID = ?"), {AAppt}).toString().left(10),
            Qt::ISODate);
        // Each step that fails returns null instead of asserting, so callers must check the result
        // before they use the form.
        TKalmoraScheduleModuleForm *book = OpenBookAtAppointment(Manager.get(), AAppt, day);
        if (!book)
            return nullptr;
        TCustomAction *action = book->Action(QStringLiteral("actPrintBillingSheets"));
        if (!action)
            return nullptr;
        // The enabled state is worked out by Update from the book's present selection; read
        // without it, the state could be an old one.
        action->Update();
        if (!action->Enabled())
            return nullptr;
        action->Execute();
        if (!Manager->ActiveModule())
            return nullptr;
        Manager->ActiveModule()->Update();
        // The cast gives null when the action opened some other form, so a wrong module counts as
        // a failure too.
        return qobject_cast<TKalmoraBillingSheetsReportForm *>(Manager->ActiveModule()->Form());
    }

    // The preview's text, one line of the page per line, blanks simplified.
    QStringList PreviewLines(TKalmoraBillingSheetsReportForm *AForm)
    {
        // The trigger has to come before PreviewPdf is read, and each call previews again, so one
        // open form can show the effect of later database changes.
        AForm->actPreview->trigger();
        // EXPECT is used since ASSERT macros can't stand in a function that returns a value; any
        // message shown to the user fails the test with its text.
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        QStringList lines;
        for (const QString &l : ReportPdfText(PreviewPdf).split(u'\n'))
            lines << l.simplified();
        return lines;
    }

    // The stored date text of AAppt moved ADays on.
    QString DayOf(int AAppt, int ADays)
    {
        // The text after the date is put back unchanged, so the moved value keeps the stored
        // format: "2026-01-07 00:00:00" with -7 becomes "2025-12-31 00:00:00".
        const QString stored =
            Server.Scalar(QStringLiteral("SELECT APPOINTMENT_DATE FROM APPOINTMENT WHERE ID = ?"), {AAppt}).toString();
        return QDate::fromString(stored.left(10), Qt::ISODate).addDays(ADays).toString(Qt::ISODate) + stored.mid(10);
    }
};

// Where two printed texts of a page cover each other: the area their lines take.
QStringList OverlappingTexts(const TKPreparedPage &APage)
{
    // Area is in page coordinates; Text serves only to name the pair in the failure message.
    struct Drawn
    {
        QRectF Area;
        QString Text;
    };
    std::vector<Drawn> drawn;
    for (const TKPreparedObject &o : APage.Objects) {
        // Objects without lines must be skipped here, because front() below is undefined on an
        // empty list.
        if (o.Kind != TKPreparedKind::Text || o.Lines.empty())
            continue;
        double top = o.Lines.front().Top, bottom = top;
        QString text;
        // The height comes from the lines, not from the object's box, so text running out of its
        // box is noticed. Lines at 2 and 14, each 12 high, give top 2 and bottom 26; in a box at
        // 100 the area runs from 102 to 126.
        for (const TKTextLine &l : o.Lines) {
            top = qMin(top, l.Top);
            bottom = qMax(bottom, l.Top + l.Height);
            for (const TKTextRun &r : l.Runs)
                text += r.Text + u' ';
        }
        // Blank texts can't cover anything and are left out. The width is the whole box's, so two
        // texts side by side count as apart only if their boxes are.
        if (!text.trimmed().isEmpty())
            drawn.push_back({QRectF(o.Rect.left(), o.Rect.top() + top, o.Rect.width(), bottom - top), text.trimmed()});
    }
    QStringList found;
    // Starting j after i compares each pair once and never a text with itself.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const QRectF both = drawn[i].Area.intersected(drawn[j].Area);
            // Both sides must exceed 0.01, so areas that merely touch, or overlap by a rounding
            // remainder such as 0.005, are not reported.
            if (both.width() > 0.01 && both.height() > 0.01)
                found << QStringLiteral("%1 (%2, %3, %4 x %5) / %6 (%7, %8)")
                             .arg(drawn[i].Text)
                             .arg(drawn[i].Area.left())
                             .arg(drawn[i].Area.top())
                             .arg(drawn[i].Area.width())
                             .arg(drawn[i].Area.height())
                             .arg(drawn[j].Text)
                             .arg(drawn[j].Area.left())
                             .arg(drawn[j].Area.top());
        }
    return found;
}

} // namespace BillingSheetsEndToEndTestLocal

using BillingSheetsEndToEnd = BillingSheetsEndToEndTestLocal::BillingSheetsEndToEnd;

// Takes the same path as SheetFromBook but step by step, with an assertion on each, so a failure
// shows which link between book and form broke.
TEST_F(BillingSheetsEndToEnd, TheBooksPrintBillingSheetPreviewsTheClientsSheet)
{
    TKalmoraScheduleModuleForm *book = OpenBookAtAppointment(Manager.get(), Appt, Day);
    ASSERT_TRUE(book);
    TCustomAction *action = book->Action(QStringLiteral("actPrintBillingSheets"));
    ASSERT_TRUE(action);
    action->Update();
    ASSERT_TRUE(action->Enabled());
    action->Execute();
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update();
    auto *form = qobject_cast<TKalmoraBillingSheetsReportForm *>(module->Form());
    ASSERT_TRUE(form);
    // The client's ID is the entry's data, not its text. The box must also be disabled, since the
    // sheet was asked for one appointment's client.
    EXPECT_EQ(form->cbxClient->currentData().toInt(), Client);
    EXPECT_FALSE(form->cbxClient->isEnabled());
    // The format has no leading zeros, so 7 January 2026 is expected as "1/7/2026".
    EXPECT_EQ(form->edtProduceFrom->text(), Day.toString(QStringLiteral("M/d/yyyy")));
    // Pictures are saved only when the variable names a folder; a normal run writes none.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("billing-sheets-options.png")));
    ASSERT_TRUE(form->actPreview->isEnabled());
    form->actPreview->trigger();
    // The whole list is compared, so a second run or another mode fails as well as no run at all.
    ASSERT_EQ(Modes, QList<int>{2});
    // Entries start with the appointment's ID and "="; the sign is part of the prefix so that 12
    // does not match an entry for 123.
    EXPECT_TRUE(std::any_of(form->Appointments().begin(), form->Appointments().end(),
                            [this](const QString &l) { return l.startsWith(QStringLiteral("%1=").arg(Appt)); }));
    const QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Billing Sheet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(ClientName)) << ClientName.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}

// Diego Castillo's sheet opened from the book: what he owes on his incident
// (the billing rules' notes) and his client notes print only with their boxes.
TEST_F(BillingSheetsEndToEnd, TheBooksSheetPrintsTheBillingRuleAndClientNotesWithTheirBoxes)
{
    // This is an appointment's ID in the demo data, not the client's; the name check below
    // confirms that it leads to Castillo's sheet.
    const int diego = 3;
    const QDate day = QDate::fromString(
        Server.Scalar(QStringLiteral("SELECT APPOINTMENT_DATE FROM APPOINTMENT WHERE ID = ?"), {diego}).toString().left(10),
        Qt::ISODate);
    TKalmoraScheduleModuleForm *book = OpenBookAtAppointment(Manager.get(), diego, day);
    ASSERT_TRUE(book);
    TCustomAction *action = book->Action(QStringLiteral("actPrintBillingSheets"));
    ASSERT_TRUE(action);
    action->Update();
    ASSERT_TRUE(action->Enabled());
    action->Execute();
    ASSERT_TRUE(Manager->ActiveModule());
    Manager->ActiveModule()->Update();
    auto *form = qobject_cast<TKalmoraBillingSheetsReportForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    // Sets both boxes alike and previews the same form again. Simplifying the whole text turns
    // line breaks into single blanks, so a label and its amount match even when the PDF puts them
    // on separate lines.
    const auto preview = [&](bool ANotes) {
        form->chkShowBillingRuleNotes->setChecked(ANotes);
        form->chkShowClientNotes->setChecked(ANotes);
        EXPECT_TRUE(form->chkShowBillingRuleNotes->isEnabled());
        EXPECT_TRUE(form->chkShowClientNotes->isEnabled());
        form->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        return ReportPdfText(PreviewPdf).simplified();
    };
    // The run without notes comes first and must contain the name; that way the missing labels
    // mean notes left out, not an empty page.
    QString text = preview(false);
    ASSERT_TRUE(text.contains(QStringLiteral("Castillo"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Balance:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Client notes:"))) << text.toStdString();
    text = preview(true);
    // The amount follows from the demo's rows, so a change to Castillo's demo charges or payments
    // has to be carried over here.
    EXPECT_TRUE(text.contains(QStringLiteral("Balance: $203.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Client notes:"))) << text.toStdString();
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty()) {
        form->grab().save(QDir(shots).filePath(QStringLiteral("billing-sheets-notes-options.png")));
        // The exit code is ignored, so a machine without pdftoppm still passes. With -singlefile
        // only the first page is written, without a page number in its name.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           PreviewPdf, QDir(shots).filePath(QStringLiteral("billing-sheets-notes-preview"))});
    }
}

// Asks the server's queries directly, without the form, so filters and switches can be given
// values one at a time.
TEST_F(BillingSheetsEndToEnd, TheServerListsTheDaysAppointmentsAndReadsASheetWithTheNotesAskedFor)
{
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = 'Bring the brace' WHERE ID = ?"), {Appt});
    const QStringList head{QStringLiteral("ProduceFrom"), QStringLiteral("ProduceTo"), QStringLiteral("ActionID")};
    // Values pair with the names in head by position; extra filters are appended to both lists in
    // the same order.
    const QVariantList day{Day, Day, 30200};
    // Tells whether Appt is among the returned rows; the IDs come back as text, hence the
    // conversion.
    const auto listed = [&](const QStringList &ANames, const QVariantList &AValues) {
        return ServerRows(QStringLiteral("BillingSheetsAppts"), head + ANames, day + AValues, {QStringLiteral("APPOINTMENT_ID")})
            .contains(QString::number(Appt));
    };
    EXPECT_TRUE(listed({}, {}));
    EXPECT_TRUE(listed({QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Client, Location}));
    EXPECT_FALSE(listed({QStringLiteral("ClientID")}, {Client + 100000}));
    // Picks an office other than the appointment's own: 2 when it is in 1, otherwise 1.
    EXPECT_FALSE(listed({QStringLiteral("LocationID")}, {Location == 1 ? 2 : 1}));
    EXPECT_FALSE(listed({QStringLiteral("ResourceID")}, {999999}));
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'X' WHERE ID = ?"), {Appt});
    EXPECT_FALSE(listed({}, {})) << "a cancelled visit needs no sheet";
    // The visit must be live again for the rest of the test, as the grid queries at the end expect
    // to find it.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'P' WHERE ID = ?"), {Appt});

    const QStringList sheet{QStringLiteral("CLIENT_NAME"), QStringLiteral("APPOINTMENT_NOTES")};
    // The helper joins a row's fields with a slash, so one row with name and notes reads
    // "Name/Bring the brace".
    EXPECT_EQ(ServerRows(QStringLiteral("BillingSheets"),
                   {QStringLiteral("AppointmentID"), QStringLiteral("ShowAppointmentNotes"), QStringLiteral("ActionID")},
                   {Appt, QStringLiteral("Y"), 30200}, sheet),
              QStringList{ClientName + QStringLiteral("/Bring the brace")});
    // With the switch off the row still comes, only its notes are empty, which leaves the slash at
    // the end.
    EXPECT_EQ(ServerRows(QStringLiteral("BillingSheets"),
                   {QStringLiteral("AppointmentID"), QStringLiteral("ShowAppointmentNotes"), QStringLiteral("ActionID")},
                   {Appt, QStringLiteral("N"), 30200}, sheet),
              QStringList{ClientName + u'/'});
    // The next appointments only with that choice, at most as many as asked.
    const QStringList pending{QStringLiteral("AppointmentID"), QStringLiteral("ShowWith"), QStringLiteral("FutureAppts")};
    // ShowWith 1 has to give no rows even though five are asked for: the choice decides, not the
    // count.
    EXPECT_TRUE(ServerRows(QStringLiteral("PendingAppt"), pending, {Appt, 1, 5}, {QStringLiteral("SCHEDULE_DATE")}).isEmpty());
    // Only the upper limit is checked, since a client may have no later appointment.
    EXPECT_LE(ServerRows(QStringLiteral("PendingAppt"), pending, {Appt, 2, 1}, {QStringLiteral("SCHEDULE_DATE")}).size(), 1);
    // Grid: the resources with appointments that day, and each one's clients.
    const QStringList resources =
        ServerRows(QStringLiteral("GridResources"), head, day, {QStringLiteral("RESOURCE_ID")});
    const QString resource =
        Server.Scalar(QStringLiteral("SELECT RESOURCE_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toString();
    EXPECT_TRUE(resources.contains(resource));
    EXPECT_TRUE(ServerRows(QStringLiteral("GridBillingSheets"), head + QStringList{QStringLiteral("ResourceID")},
                     day + QVariantList{resource.toInt()}, {QStringLiteral("CLIENT_NAME")})
                    .contains(ClientName));
}

// The physician's line names the incident's physician, and stays an empty
// line to write in when the incident has none (no joined empty name parts).
TEST_F(BillingSheetsEndToEnd, TheSheetsPhysicianLineIsEmptyWithoutAnIncidentPhysician)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
    // A NULL incident reads as 0; without this stop the updates below would change no row.
    ASSERT_GT(incident, 0);
    // An empty QVariant is stored as NULL. The client's own contact doubles as the physician
    // because its printed name is already known.
    const struct
    {
        QVariant Doctor;
        QString Line;
    } cases[] = {{QVariant(), QStringLiteral("Physician:")}, {Client, QStringLiteral("Physician: ") + ClientName}};
    // One form serves both cases, so each preview must read the incident's physician anew.
    TKalmoraBillingSheetsReportForm *form = SheetFromBook(Appt);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->chkShowIncidentPhysician->isChecked());
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = ? WHERE ID = ?"), {c.Doctor, incident});
        // The client's every sheet of the day reads this incident.
        const QStringList lines = PreviewLines(form).filter(QStringLiteral("Physician:"));
        // Without a line the loop below would compare nothing and pass.
        EXPECT_FALSE(lines.isEmpty());
        for (const QString &line : lines)
            EXPECT_EQ(line, c.Line);
    }
}

// A visit is numbered within its incident: the incident's booked and attended
// visits before it by day and time, cancelled ones left out; a visit without
// an incident prints no number at all.
TEST_F(BillingSheetsEndToEnd, TheSheetNumbersTheVisitWithinItsIncident)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
    ASSERT_GT(incident, 0);
    const int start = Server.Scalar(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
    // One visit below is placed at start - 30, which must not fall below zero.
    ASSERT_GE(start, 30);
    // Clears the incident of its other visits, so the numbers depend only on Appt and the four
    // rows placed below.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET INCIDENT_ID = NULL WHERE INCIDENT_ID = ? AND ID <> ?"), {incident, Appt});
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'P' WHERE ID = ?"), {Appt});
    QVariantList others;
    // Borrows the four lowest undeleted appointments besides Appt; which ones they are doesn't
    // matter, as incident, day, time and status are all overwritten.
    const QString ids = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM APPOINTMENT WHERE ID <> ? "
                                                     "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 4)"),
                                      {Appt})
                            .toString();
    for (const QString &id : ids.split(u',', Qt::SkipEmptyParts))
        others << id.toInt();
    // others[i] is read for four entries below, so a shorter list must stop here.
    ASSERT_EQ(others.size(), 4);
    // Attended a week before, booked earlier the same day, cancelled, and a week after.
    const struct
    {
        // Days counts from Appt's day, and Start is the START_TIME to store; together they decide
        // which visits come before it.
        int Days, Start;
        const char *Status;
    } visits[] = {{-7, start, "A"}, {0, start - 30, "P"}, {-3, start, "X"}, {7, start, "A"}};
    for (int i = 0; i < 4; ++i)
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET INCIDENT_ID = ?, APPOINTMENT_DATE = ?, START_TIME = ?, STATUS = ?, "
                                   "DELETED = 'N' WHERE ID = ?"),
                    {incident, DayOf(Appt, visits[i].Days), visits[i].Start, QLatin1String(visits[i].Status), others[i]});
    const auto number = [&](const QVariant &AAppt) {
        return ServerRows(QStringLiteral("BillingSheets"), {QStringLiteral("AppointmentID"), QStringLiteral("ActionID")},
                          {AAppt, 30200}, {QStringLiteral("VISIT_NUMBER")});
    };
    // Two visits count before Appt, the one a week earlier and the one earlier that day; the
    // cancelled one is skipped, so Appt is number 3.
    EXPECT_EQ(number(Appt), QStringList{QStringLiteral("3")});
    // The visit a week later has those two and Appt itself before it, which makes 4.
    EXPECT_EQ(number(others[3]), QStringList{QStringLiteral("4")});

    TKalmoraBillingSheetsReportForm *form = SheetFromBook(Appt);
    ASSERT_TRUE(form);
    QStringList visit = PreviewLines(form).filter(QStringLiteral(" min"));
    ASSERT_FALSE(visit.isEmpty());
    EXPECT_TRUE(visit.first().contains(QStringLiteral(" min, visit #3"))) << visit.first().toStdString();

    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET INCIDENT_ID = NULL WHERE ID = ?"), {Appt});
    // One row with an empty number is expected, not an empty list: the sheet still comes without
    // an incident.
    EXPECT_EQ(number(Appt), QStringList{QString()});
    visit = PreviewLines(form).filter(QStringLiteral(" min"));
    ASSERT_FALSE(visit.isEmpty());
    EXPECT_FALSE(visit.first().contains(QStringLiteral("visit #"))) << visit.first().toStdString();
}

// A fee whose description takes several lines grows its row of the two-column
// list: every word prints and no text covers the next row's.
TEST_F(BillingSheetsEndToEnd, ALongFeeDescriptionGrowsItsRowInsteadOfCoveringTheNext)
{
    const QStringList fees = ServerRows(QStringLiteral("BillingSheetsFeeCode"),
                                        {QStringLiteral("AppointmentID"), QStringLiteral("ShowWith")}, {Appt, 1},
                                        {QStringLiteral("CODE")});
    // Three codes are the fewest that make a two-column list go on to a second row, which the long
    // text could cover.
    ASSERT_GE(fees.size(), 3) << fees.join(u',').toStdString();
    // "closing" is the last word on purpose: if the description were cut anywhere, the search for
    // it would fail.
    const QString longText = QStringLiteral("Therapeutic exercise with manual resistance for strength endurance range of "
                                            "motion and flexibility, each fifteen minutes closing");
    Server.Exec(QStringLiteral("UPDATE FEE SET DESCRIPTION = ? WHERE CODE = ?"), {longText, fees.first()});
    TKalmoraBillingSheetsReportForm *form = SheetFromBook(Appt);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->cbxShowWith->currentIndex(), 0);
    const QString text = PreviewLines(form).join(u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("closing"))) << text.toStdString();
    // The pages are those of the preview just run by PreviewLines, so they must be read after it.
    const TKPreparedPages &pages = form->PreparedPages();
    ASSERT_GT(pages.Count(), 0);
    // The found pairs are compared as one text with "", so a failure prints which texts overlap
    // and where.
    for (const TKPreparedPage &page : pages.Pages)
        EXPECT_EQ(BillingSheetsEndToEndTestLocal::OverlappingTexts(page).join(u'\n').toStdString(), "");
}

// A provider who sees only his own books keeps the resource list as it comes,
// also after he picks another office; and an empty "to" date keeps Print off.
TEST_F(BillingSheetsEndToEnd, AProvidersResourceListStaysReadOnlyInEveryOfficeAndAnEmptyEndStopsPrint)
{
    // The change is made before the new sign-in below, so the session starts with the provider's
    // restricted view.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', PROVIDER_ID = 221 WHERE NAME = 'admin'"));
    // Signed in again as the changed user; the first session goes first.
    Manager.reset();
    Res.reset();
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), Location));
    // Set before the module is shown, so the form already finds several offices allowed when it
    // opens.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    // Opened by its module name instead of from the book, so no appointment sets the client, day
    // or office.
    Manager->ShowModule(QStringLiteral("M_419"));
    ASSERT_TRUE(Manager->ActiveModule());
    Manager->ActiveModule()->Update();
    auto *form = qobject_cast<TKalmoraBillingSheetsReportForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    ASSERT_GE(form->cbxLocation->count(), 2);
    // Two or more entries show that the box is disabled because of the user's view, not for want
    // of a choice.
    ASSERT_GE(form->cbxResource->count(), 2);
    EXPECT_FALSE(form->cbxResource->isEnabled());
    // Moves to an entry that differs from the current one, because a combo box signals no change
    // when the same index is set again.
    form->cbxLocation->setCurrentIndex(form->cbxLocation->currentIndex() == 0 ? 1 : 0);
    EXPECT_FALSE(form->cbxResource->isEnabled()) << "the office's list stays as it comes";

    // Print must be on beforehand, so that clearing the date is what turns it off.
    ASSERT_TRUE(form->actPrint->isEnabled());
    form->edtProduceTo->clear();
    // Nothing is refreshed by hand in between; clearing the field has to update both actions by
    // itself.
    EXPECT_FALSE(form->actPrint->isEnabled());
    EXPECT_FALSE(form->actPreview->isEnabled());
}
