// Billing sheets as a new user meets them: the appointment book's "Print
// Billing Sheet..." on a demo appointment opens the options for that client,
// day and office, and the preview (read back from its PDF) is the client's
// sheet; the server's lists and sheet rows with their filters and switches.
#include "DB.h"
#include "Classic/KalmoraBillingSheetsReport.h"
#include "ReportEndToEndSupport.h"
#include "ScheduleBookSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace BillingSheetsEndToEndTestLocal {

class BillingSheetsEndToEnd : public TReportPreviewEndToEnd
{
protected:
    int Appt = 0, Client = 0, Location = 0;
    QDate Day;
    QString ClientName;

    // The demo's first live client appointment on a provider's book.
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        const QString live = QStringLiteral("FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID JOIN CONTACT C ON "
                                            "C.ID = A.CLIENT_ID WHERE R.RESOURCE_TYPE = 'P' AND COALESCE(A.DELETED, 'N') <> "
                                            "'Y' AND A.STATUS NOT IN ('X', 'T', 'N', 'R')");
        Appt = Server.Scalar(QStringLiteral("SELECT MIN(A.ID) %1").arg(live)).toInt();
        ASSERT_GT(Appt, 0);
        Client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
        Location = Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM APPOINTMENT WHERE ID = ?"), {Appt}).toInt();
        Day = QDate::fromString(
            Server.Scalar(QStringLiteral("SELECT APPOINTMENT_DATE FROM APPOINTMENT WHERE ID = ?"), {Appt}).toString().left(10),
            Qt::ISODate);
        ClientName = Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), LAST_NAME || ', ' || "
                                                  "FIRST_NAME) FROM CONTACT WHERE ID = ?"),
                                   {Client})
                         .toString();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), Location));
    }
};

} // namespace BillingSheetsEndToEndTestLocal

using BillingSheetsEndToEnd = BillingSheetsEndToEndTestLocal::BillingSheetsEndToEnd;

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
    EXPECT_EQ(form->cbxClient->currentData().toInt(), Client);
    EXPECT_FALSE(form->cbxClient->isEnabled());
    EXPECT_EQ(form->edtProduceFrom->text(), Day.toString(QStringLiteral("M/d/yyyy")));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("billing-sheets-options.png")));
    ASSERT_TRUE(form->actPreview->isEnabled());
    form->actPreview->trigger();
    ASSERT_EQ(Modes, QList<int>{2});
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
    const auto preview = [&](bool ANotes) {
        form->chkShowBillingRuleNotes->setChecked(ANotes);
        form->chkShowClientNotes->setChecked(ANotes);
        EXPECT_TRUE(form->chkShowBillingRuleNotes->isEnabled());
        EXPECT_TRUE(form->chkShowClientNotes->isEnabled());
        form->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        return ReportPdfText(PreviewPdf).simplified();
    };
    QString text = preview(false);
    ASSERT_TRUE(text.contains(QStringLiteral("Castillo"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Balance:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Client notes:"))) << text.toStdString();
    text = preview(true);
    EXPECT_TRUE(text.contains(QStringLiteral("Balance: $203.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Client notes:"))) << text.toStdString();
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty()) {
        form->grab().save(QDir(shots).filePath(QStringLiteral("billing-sheets-notes-options.png")));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           PreviewPdf, QDir(shots).filePath(QStringLiteral("billing-sheets-notes-preview"))});
    }
}

TEST_F(BillingSheetsEndToEnd, TheServerListsTheDaysAppointmentsAndReadsASheetWithTheNotesAskedFor)
{
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET NOTES = 'Bring the brace' WHERE ID = ?"), {Appt});
    const QStringList head{QStringLiteral("ProduceFrom"), QStringLiteral("ProduceTo"), QStringLiteral("ActionID")};
    const QVariantList day{Day, Day, 30200};
    const auto listed = [&](const QStringList &ANames, const QVariantList &AValues) {
        return ServerRows(QStringLiteral("BillingSheetsAppts"), head + ANames, day + AValues, {QStringLiteral("APPOINTMENT_ID")})
            .contains(QString::number(Appt));
    };
    EXPECT_TRUE(listed({}, {}));
    EXPECT_TRUE(listed({QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Client, Location}));
    EXPECT_FALSE(listed({QStringLiteral("ClientID")}, {Client + 100000}));
    EXPECT_FALSE(listed({QStringLiteral("LocationID")}, {Location == 1 ? 2 : 1}));
    EXPECT_FALSE(listed({QStringLiteral("ResourceID")}, {999999}));
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'X' WHERE ID = ?"), {Appt});
    EXPECT_FALSE(listed({}, {})) << "a cancelled visit needs no sheet";
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'P' WHERE ID = ?"), {Appt});

    const QStringList sheet{QStringLiteral("CLIENT_NAME"), QStringLiteral("APPOINTMENT_NOTES")};
    EXPECT_EQ(ServerRows(QStringLiteral("BillingSheets"),
                   {QStringLiteral("AppointmentID"), QStringLiteral("ShowAppointmentNotes"), QStringLiteral("ActionID")},
                   {Appt, QStringLiteral("Y"), 30200}, sheet),
              QStringList{ClientName + QStringLiteral("/Bring the brace")});
    EXPECT_EQ(ServerRows(QStringLiteral("BillingSheets"),
                   {QStringLiteral("AppointmentID"), QStringLiteral("ShowAppointmentNotes"), QStringLiteral("ActionID")},
                   {Appt, QStringLiteral("N"), 30200}, sheet),
              QStringList{ClientName + u'/'});
    // The next appointments only with that choice, at most as many as asked.
    const QStringList pending{QStringLiteral("AppointmentID"), QStringLiteral("ShowWith"), QStringLiteral("FutureAppts")};
    EXPECT_TRUE(ServerRows(QStringLiteral("PendingAppt"), pending, {Appt, 1, 5}, {QStringLiteral("SCHEDULE_DATE")}).isEmpty());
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
