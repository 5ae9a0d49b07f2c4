// The web back office against the development server with its demo data:
// pending payments applied until an office without a portal payment method
// stops the run, web requests booked under the process lock with their
// confirmation mails caught by a loopback mail server, refused while
// another user books or without a mail account, and deleted with
// cancellation mails.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/TestSmtpServer.h"
#include "../../Support/TransportSignIn.h"
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraAppTransportClient.h"
#include "Records/KalmoraCustomWebClientPortalDialogModule.h"
#include "Records/KalmoraWebAppointmentListModule.h"
#include "Records/KalmoraWebPaymentListModule.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include "Currency.h"
#include "Variants.h"
#include <QComboBox>
#include <QPushButton>
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace WebPortalEndToEndLocal {

// Base of the tests for the web payments, the web requests and the portal settings. They work the
// real forms against a server started in SetUp, and reach into its tables with SQL to prepare
// cases and to check what was stored.
class WebPortalEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory and is started before each test, so payments applied or
        // requests booked by one test do not carry over to the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn only leaves SignIn. The macro makes SetUp stop as well, so
        // no test goes on without a signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }

    // Returns the IDs in the order the data set holds them, so the tests can compare sorting as
    // well as content. A list without a data set gives the same empty result as a list without
    // rows. The walk leaves the data set at its end.
    static QList<int> IDs(TKalmoraListModuleForm *AForm)
    {
        QList<int> ids;
        TDataSet *ds = AForm->dsGrid->DataSet();
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                ids << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    // Takes the messages the user saw out of the record the test checks at its end.
    QStringList TakeShown()
    {
        // Trims each message, so expected texts need no outer blanks. As the record is emptied, a
        // second call gives only what was shown since the first; a test that expects silence
        // compares with an empty list.
        QStringList shown;
        for (const QString &m : Res->Shown)
            shown << m.trimmed();
        Res->Shown.clear();
        return shown;
    }

    // Points the program's mail settings at the test server's port, without encryption or login.
    // Call it before the action that sends mail; calling it again restores a host that a test has
    // blanked.
    void UseMailServer(TTestSmtpServer &AMail, const char *AHost = "127.0.0.1")
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = ?, SMTP_PORT = ?, SMTP_SSL_TYPE = 'N', SMTP_USERNAME "
                                   "= '', SMTP_PASSWORD = ''"),
                    {QString::fromLatin1(AHost), AMail.Port().toInt()});
    }

    // The request's state as stored: P while it waits, B once booked, X once deleted.
    QString Status(int AID) { return VarToStr(Server.Scalar(QStringLiteral("SELECT STATUS FROM WEB_APPOINTMENT_REQUEST WHERE ID = ?"), {AID})); }
};

} // namespace WebPortalEndToEndLocal

using namespace WebPortalEndToEndLocal;

TEST_F(WebPortalEndToEnd, PaymentsApplyUntilAnOfficeHasNoPortalPaymentMethod)
{
    auto *form = ShowScreen<TKalmoraWebPaymentListModuleForm>(QStringLiteral("M_B_X"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxLocations->itemText(0), QStringLiteral("<All Locations>"));
    // The item for all offices carries 0 in this list, while the web requests list uses -1 for its
    // own.
    EXPECT_EQ(form->cbxLocations->itemData(0).toInt(), 0);
    EXPECT_EQ(IDs(form), (QList<int>{2, 1, 3})) << "pending payments of both offices, oldest first";
    EXPECT_TRUE(form->colLocation->Visible());
    EXPECT_FALSE(form->colPostStamp->Visible());

    // Payment 1 (main office) goes on; 3 (north office, no method) stops the run.
    form->Selections()->Add(QStringLiteral("1"));
    form->Selections()->Add(QStringLiteral("3"));
    ASSERT_TRUE(form->actApplyPayments->Execute());
    // Title and body are recorded as one text with a bar between them. This message has no body,
    // so it ends with the bar.
    EXPECT_EQ(TakeShown(), QStringList{QStringLiteral("Client Portal Payment Method is missing.|")});
    // Payment 1 has left the list. Payment 2 was never flagged and 3 was stopped, so {2, 1, 3}
    // becomes {2, 3}.
    EXPECT_EQ(IDs(form), (QList<int>{2, 3})) << "reloaded after an apply";
    // The stopped payment loses its flag too, and has to be flagged again for another run.
    EXPECT_EQ(form->Selections()->Count(), 0);
    // The post stamp is what separates an applied payment from a pending one.
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT POST_STAMP FROM WEB_PENDING_PAYMENT WHERE ID = 1")).isNull());
    // The applied payment is money on the client's account, not yet applied
    // to a charge; the stopped one posted nothing.
    const auto posted = [this](int AID) {
        // Gives client, party, header amount, payment amount and charge as one text with bars. The
        // inner joins leave it empty when nothing was posted, and a payment posted twice would
        // show as two entries. COALESCE is needed because joining a NULL makes the whole text
        // NULL, and GROUP_CONCAT would then skip the row.
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(H.CLIENT_ID || '|' || H.PARTY_ID || '|' || H.AMOUNT || '|' || "
                                   "P.AMOUNT || '|' || COALESCE(P.TRANSACTIONFEE_ID, 0)) FROM WEB_PENDING_PAYMENT W "
                                   "JOIN PAYMENT_HEADER H ON H.RECEIPT_ID = W.SALE_ID AND H.CLIENT_ID = W.CLIENT_ID "
                                   "JOIN PAYMENT P ON P.PAYMENTHEADER_ID = H.ID WHERE W.ID = ?"),
                    {AID})
            .toString();
    };
    const QString client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM WEB_PENDING_PAYMENT WHERE ID = 1")).toString();
    const Currency amount = VarToCurrency(Server.Scalar(QStringLiteral("SELECT APPROVED_AMOUNT FROM WEB_PENDING_PAYMENT WHERE ID = 1")));
    // The client is also the paying party, header and payment both carry the approved amount, and
    // the closing 0 means no charge is linked yet.
    EXPECT_EQ(posted(1), QStringList({client, client, amount.ToString(), amount.ToString(), QStringLiteral("0")}).join(u'|'));
    EXPECT_TRUE(posted(3).isEmpty());

    // The completed view: applying is off, the post time and user show.
    QString option = QStringLiteral("Completed Payments=1");
    int image = -1;
    // Switches the open form to its completed view, which reloads the list with the payments
    // already applied.
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(IDs(form).size(), 2);
    EXPECT_TRUE(form->colPostStamp->Visible());
    EXPECT_TRUE(form->colUserName->Visible());
    form->Selections()->Add(QStringLiteral("1"));
    // A row is flagged first, so it is the view and not an empty selection that turns the action
    // off.
    form->actApplyPayments->Update();
    EXPECT_FALSE(form->actApplyPayments->Enabled());
}

TEST_F(WebPortalEndToEnd, BookingMailsAndAnnouncesInFlagOrderUnderTheLock)
{
    TTestSmtpServer mail;
    UseMailServer(mail);
    // Two more pending requests, one per office, at times their providers
    // work and nobody else has booked: a request is booked as a booking is.
    Server.Exec(QStringLiteral("INSERT INTO WEB_APPOINTMENT_REQUEST (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, "
                               "RESOURCE_NAME, APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (9, 101, 301, 1, 'Dr. "
                               "Claire Adams', '2026-12-18', 845, 30, 'P'), (10, 109, 308, 2, 'Dana Price, PT', "
                               "'2026-12-18', 600, 45, 'P')"));
    // Frees the whole day. A booking already standing at either time could otherwise get a request
    // refused.
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE APPOINTMENT_DATE = '2026-12-18'"));
    int checks = 0;
    // Replaces the server's own check with one that counts its calls and returns an empty reply.
    // The access already registered for the function is passed along, so the rights needed to call
    // it stay the same.
    Server.RegisterFunction(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckWebAppointment"),
                            [&checks](TKalmoraServer &, TKalmoraServer::TCall &) {
                                ++checks;
                                return TSOAReply();
                            }, Server.FunctionAccess(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckWebAppointment")));
    auto *form = ShowScreen<TKalmoraWebAppointmentListModuleForm>(QStringLiteral("M_B_W"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxLocations->itemData(0).toInt(), -1) << "two offices: the all-locations item first";
    QList<int> announced;
    form->OnAnnounceLocation = [&announced](int ALocation) { announced << ALocation; };
    form->Selections()->Add(QStringLiteral("9"));
    form->Selections()->Add(QStringLiteral("10"));
    // Show all offices so both requests are listed.
    form->cbxLocations->setCurrentIndex(0);
    // Qt sends activated only when a user picks an item, not when code sets the index, so the test
    // sends it for the form to react to.
    emit form->cbxLocations->activated(0);
    form->Selections()->Add(QStringLiteral("9"));
    form->Selections()->Add(QStringLiteral("10"));
    ASSERT_TRUE(form->actBookAppointments->Execute());

    EXPECT_EQ(TakeShown(), QStringList());
    ASSERT_EQ(mail.Messages.size(), 2u);
    // Request 10 is mailed before request 9, and the checks by index below rely on that. The
    // announcements follow the same order: 10 belongs to office 2 and 9 to office 1, which gives
    // {2, 1}.
    EXPECT_EQ(mail.Messages[0].Header("Subject"), QStringLiteral("Appointment Confirmation, Ref.# 10"));
    EXPECT_EQ(mail.Messages[1].Header("Subject"), QStringLiteral("Appointment Confirmation, Ref.# 9"));
    // The envelope holds the recipient given to the mail server, here the address of client 109.
    EXPECT_EQ(mail.Messages[0].EnvelopeTo, QStringList{QStringLiteral("yusuf.i@example.com")});
    EXPECT_TRUE(mail.Messages[1].Text().startsWith(QStringLiteral("Dear Paul,")));
    // START_TIME counts minutes from midnight: 845 is 14 * 60 + 5, so 2:05PM.
    EXPECT_TRUE(mail.Messages[1].Text().contains(QStringLiteral("2:05PM on Friday December 18, 2026")));
    EXPECT_EQ(announced, (QList<int>{2, 1}));
    // One check for the whole run, although two requests were booked.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(Status(9), QStringLiteral("B"));
    EXPECT_EQ(Status(10), QStringLiteral("B"));
    // Follows each request's link to its appointment. The count is of appointment rows, so two
    // requests pointing at the same one would give 1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE ID IN (SELECT APPOINTMENT_ID FROM "
                                           "WEB_APPOINTMENT_REQUEST WHERE ID IN (9, 10))"))
                  .toInt(),
              2);
    EXPECT_FALSE(IDs(form).contains(9)) << "reloaded";
    EXPECT_EQ(form->Selections()->Count(), 0);

    // The lock was released: another user gets it.
    std::unique_ptr<TKalmoraAppTransportClient> other;
    // A second connection with its own session, apart from the one the form uses.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    // An empty reply means the lock was granted. 10800 is the process that booking runs under, so
    // this would fail if the form still held it.
    EXPECT_EQ(VarToStr(other->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                       {10800, 0, QDateTime::currentDateTime()})),
              QString());
}

TEST_F(WebPortalEndToEnd, BookingIsRefusedWhileAnotherUserBooksAndWithoutAMailAccount)
{
    TTestSmtpServer mail;
    UseMailServer(mail);
    const int rita = Server.AddUser(QStringLiteral("rita"), QStringLiteral("rita-pass"), QStringLiteral("Rita Front"), 1);
    // The second user is given rights on 10800, the process she is about to lock, before she signs
    // in.
    Server.SetPrivilege(rita, 1, 10800, 0x8000);
    std::unique_ptr<TKalmoraAppTransportClient> other;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("rita"), QStringLiteral("rita-pass"), 1));
    // Taken before the form books. The rest of this step means nothing without the lock, hence
    // ASSERT.
    ASSERT_EQ(VarToStr(other->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                       {10800, 0, QDateTime::currentDateTime()})),
              QString());

    auto *form = ShowScreen<TKalmoraWebAppointmentListModuleForm>(QStringLiteral("M_B_W"));
    ASSERT_TRUE(form);
    ASSERT_TRUE(IDs(form).contains(1));
    form->Selections()->Add(QStringLiteral("1"));
    // Execute is true even though the booking is refused: the refusal reaches the user as a
    // message, not as a failed action.
    ASSERT_TRUE(form->actBookAppointments->Execute());
    const QStringList shown = TakeShown();
    ASSERT_EQ(shown.size(), 1);
    // Start, end and user are checked apart, so the test does not depend on how the name is
    // written in between.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Failed to process selected web appointment(s)|")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" is processing the appointment(s). Only one person can book "
                                                 "appointment(s) at same time.")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("rita"), Qt::CaseInsensitive)) << shown[0].toStdString();
    EXPECT_EQ(Status(1), QStringLiteral("P"));
    // Given back before the next step; with the lock still held, a refusal for the mail account
    // could not be told from a refusal for the lock.
    other->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockProcess"), {10800, 0});

    // No mail host: nothing is booked and the lock is never taken.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '  '"));
    // A host of blanks counts as no host. Request 1 is not flagged again, since a refused run
    // keeps the flags, unlike a finished one, which clears them.
    ASSERT_TRUE(form->actBookAppointments->Execute());
    const QStringList refused = TakeShown();
    EXPECT_EQ(refused, QStringList{QStringLiteral("Failed to process selected web appointment(s)|Email Account was "
                                                  "not setup properly")})
        << refused.join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(Status(1), QStringLiteral("P"));
    // Covers both refusals so far: neither the locked run nor the one without a host sent
    // anything.
    EXPECT_TRUE(mail.Messages.empty());

    // The mail server is gone: nothing is booked and the lock is released.
    UseMailServer(mail);
    // The settings are written while the server still has its port, and only then is it closed.
    // The form therefore finds a complete mail account and fails on connecting.
    mail.close();
    ASSERT_TRUE(form->actBookAppointments->Execute());
    const QStringList unreachable = TakeShown();
    ASSERT_EQ(unreachable.size(), 1);
    EXPECT_TRUE(unreachable[0].startsWith(QStringLiteral("Failed to email appointment notification(s)!|Rq=")))
        << unreachable[0].toStdString();
    // The failed mail leaves the request waiting, so it can be booked later.
    EXPECT_EQ(Status(1), QStringLiteral("P"));
    // The second user gets the lock again, which shows that the form gives it up on the failing
    // path too.
    EXPECT_EQ(VarToStr(other->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                       {10800, 0, QDateTime::currentDateTime()})),
              QString());
}

TEST_F(WebPortalEndToEnd, DeletingMailsCancellationsAndReloads)
{
    TTestSmtpServer mail;
    UseMailServer(mail);
    auto *form = ShowScreen<TKalmoraWebAppointmentListModuleForm>(QStringLiteral("M_B_W"));
    ASSERT_TRUE(form);
    ASSERT_TRUE(IDs(form).contains(1));
    ASSERT_TRUE(IDs(form).contains(2));
    form->Selections()->Add(QStringLiteral("1"));
    form->Selections()->Add(QStringLiteral("2"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    EXPECT_EQ(TakeShown(), QStringList());
    // One cancellation for each deleted request.
    ASSERT_EQ(mail.Messages.size(), 2u);
    EXPECT_EQ(mail.Messages[0].Header("Subject"), QStringLiteral("Appointment cancellation"));
    EXPECT_TRUE(mail.Messages[0].Text().contains(QStringLiteral("could not be confirmed")));
    // Deleting changes the state and keeps the row, which is why the completed view can still list
    // the request further down.
    EXPECT_EQ(Status(1), QStringLiteral("X"));
    EXPECT_EQ(Status(2), QStringLiteral("X"));
    EXPECT_FALSE(IDs(form).contains(1));
    EXPECT_EQ(form->Selections()->Count(), 0);

    // A click on the date header sorts the other way (the server's order).
    const QList<int> ascending = IDs(form);
    // With fewer than two rows the reversed list would equal the first one whether or not anything
    // was sorted.
    ASSERT_GE(ascending.size(), 2);
    // The column's position is looked up rather than written as a number, so the test still clicks
    // the date if the columns move.
    form->grdList->OnHeaderClick(form->grdList, form->grdList->Columns()->PositionOf(form->colAppointmentDate));
    QList<int> descending = IDs(form);
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, ascending);

    // The completed view lists them with their status and takes no booking.
    QString option = QStringLiteral("Completed Appointments=1");
    int image = -1;
    form->ModuleOptions(3, option, image);
    EXPECT_TRUE(IDs(form).contains(1));
    EXPECT_TRUE(form->colStatusText->Visible());
    form->Selections()->Add(QStringLiteral("1"));
    // Request 1 is flagged, so the action is off because of the view and not for want of a
    // selection.
    form->actBookAppointments->Update();
    EXPECT_FALSE(form->actBookAppointments->Enabled());
}

// ---- the portal's settings ---------------------------------------------------

TEST_F(WebPortalEndToEnd, PortalSettingsSaveOnlyWhatWasLoadedAndReadBack)
{
    TKalmoraCustomWebClientPortalDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Web.ClientPortal")), nullptr);
    EXPECT_NE(dialog.DataSetByName(QStringLiteral("Web.Colors")), nullptr);
    EXPECT_NE(dialog.DataSetByName(QStringLiteral("Web.Policies")), nullptr);
    EXPECT_EQ(dialog.DataSetByName(QStringLiteral("Web.FeeCodeOrder")), nullptr) << "loaded on its page's first visit";
    // While a web payment is still waiting to be applied, the setting that governs payments for
    // all offices is locked.
    EXPECT_FALSE(dialog.cbxGlobalPayments->isEnabled()) << "online payments are pending";

    TDataSet *settings = dialog.DataSetByName(QStringLiteral("Web.ClientPortal"));
    settings->Edit();
    settings->FieldByName(QStringLiteral("MAX_WEEKS"))->SetAsInteger(12);
    settings->Post();
    // The test edits the data set directly instead of through a control, so it reports the change
    // itself. Saving goes by this list of changed names.
    dialog.MarkChanged(QStringLiteral("Web.ClientPortal"));
    EXPECT_EQ(dialog.ChangedDataSetNames(), QStringList{QStringLiteral("Web.ClientPortal")});
    // Remembered to prove that saving leaves the fee order alone. That list was not loaded, and a
    // save that treated it as empty would wipe the table.
    const QVariant feeOrder = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || FEE_ID) FROM FEE_WEBORDERS"));
    dialog.show();
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT MAX_WEEKS FROM KALMORA_WEB")).toInt(), 12);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || FEE_ID) FROM FEE_WEBORDERS")), feeOrder)
        << "never visited";

    // Reopened, the saved option shows; with every payment applied the
    // global payments setting may change.
    Server.Exec(QStringLiteral("UPDATE WEB_PENDING_PAYMENT SET POST_STAMP = '2026-12-01T10:00:00'"));
    // A new dialog loads its own data, so the 12 it shows comes from the server and not from the
    // first dialog.
    TKalmoraCustomWebClientPortalDialogModuleForm again;
    again.OnViewInitialize(&again, nullptr);
    EXPECT_EQ(again.cbxMaxWeeks->Text(), QStringLiteral("12"));
    EXPECT_TRUE(again.cbxGlobalPayments->isEnabled());
}

TEST_F(WebPortalEndToEnd, PortalPoliciesToggleAndOrderListsKeepTheirPlaces)
{
    TKalmoraCustomWebClientPortalDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.ShowPage(dialog.tshPolicies);
    TDataSet *policies = dialog.dsPolicies->DataSet();
    ASSERT_TRUE(policies);
    ASSERT_EQ(policies->RecordCount(), 2);
    // Flagging and deleting act from the current row, so the first policy is made current. The
    // same two calls are then made twice: the first pair marks the policy deleted and stamps it,
    // the second brings it back and clears the stamp.
    policies->First();
    dialog.SetPolicyFlag(true, false);
    dialog.DeleteFlaggedPolicies();
    EXPECT_EQ(policies->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y"));
    EXPECT_FALSE(policies->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
    dialog.SetPolicyFlag(true, false);
    dialog.DeleteFlaggedPolicies();
    EXPECT_EQ(policies->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
    EXPECT_TRUE(policies->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());

    dialog.ShowPage(dialog.tshLocations);
    TDataSet *locations = dialog.dsLocations->DataSet();
    ASSERT_TRUE(locations);
    ASSERT_GE(locations->RecordCount(), 2);
    locations->First();
    // The row's ID stands for the place in the order and LOCATION_ID for the office in that place.
    // A move exchanges the offices and leaves the IDs: places 1 and 2 holding offices A and B hold
    // B and A afterwards.
    const int firstID = locations->FieldByName(QStringLiteral("ID"))->AsInteger();
    const int firstLocation = locations->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
    // Tried before the real move, while the list is still unchanged; otherwise the check that
    // nothing was modified would say nothing.
    dialog.MoveRow(dialog.dsLocations, QStringLiteral("Web.LocationOrder"), -1);
    EXPECT_FALSE(dialog.IsModified(QStringLiteral("Web.LocationOrder"))) << "the first row does not move up";
    dialog.MoveRow(dialog.dsLocations, QStringLiteral("Web.LocationOrder"), 1);
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Web.LocationOrder")));
    // Goes back to the top, since the current row need not be the first one after a move.
    locations->First();
    EXPECT_EQ(locations->FieldByName(QStringLiteral("ID"))->AsInteger(), firstID);
    EXPECT_NE(locations->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger(), firstLocation);
    dialog.show();
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    // Read by the same place ID, so the exchange is shown to have been saved and not only
    // displayed.
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM LOCATION_WEBORDERS WHERE ID = ?"), {firstID}).toInt(),
              firstLocation);
}

// The policies may first load on their page's visit (when the colours did not
// load with the settings): a policy added then is numbered and live all the same.
TEST_F(WebPortalEndToEnd, APolicyAddedAfterItsListLoadedOnThePageIsNumberedAndLive)
{
    // OnViewInitialize is left out on purpose. The policies are then not loaded until ShowPage
    // fetches them, which the next check confirms.
    TKalmoraCustomWebClientPortalDialogModuleForm dialog;
    ASSERT_EQ(dialog.DataSetByName(QStringLiteral("Web.Policies")), nullptr);
    dialog.ShowPage(dialog.tshPolicies);
    TDataSet *policies = dialog.dsPolicies->DataSet();
    ASSERT_TRUE(policies);
    policies->Append();
    // The number and the live mark are there straight after Append, before anything is posted.
    EXPECT_GT(policies->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(policies->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
    // Drops the new row, so nothing is left in edit state when the dialog goes away.
    policies->Cancel();
}

namespace WebPortalEndToEndLocal {

// Signs in a user who may open the portal settings but not change them. It stands beside
// WebPortalEndToEnd and not under it, because that class signs in the administrator.
class ReadOnlyPortalEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int viewer = Server.AddUser(QStringLiteral("viewer"), QStringLiteral("viewer-pass"), QStringLiteral("Vera Viewer"), 1);
        // Set before the sign-in. This right on 40190 is enough to load the dialog, but OK stays
        // off with it.
        Server.SetPrivilege(viewer, 1, 40190, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("viewer"), QStringLiteral("viewer-pass"), 1, true));
    }
};

} // namespace WebPortalEndToEndLocal

TEST_F(ReadOnlyPortalEndToEnd, WithoutTheEditRightOnlyCancelWorks)
{
    TKalmoraCustomWebClientPortalDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(dialog.btnCancel->isEnabled());
    dialog.ShowPage(dialog.tshPolicies);
    dialog.actNewPolicy->Update();
    EXPECT_FALSE(dialog.actNewPolicy->Enabled());
    bool picked = false;
    // Stands in for the colour picker and notes that it was opened. EditColor is called directly,
    // so the method itself has to stop before it asks for a colour.
    dialog.PickColor = [&picked](QColor &) { return picked = true; };
    dialog.ShowPage(dialog.tshColors);
    dialog.EditColor();
    EXPECT_FALSE(picked);
}

namespace WebPortalEndToEndLocal {

// The front desk: the web requests list with its booking and delete rights, nothing else.
class FrontDeskPortalEndToEnd : public WebPortalEndToEnd
{
protected:
    // Replaces the base SetUp without calling it, so the server starts once and the desk user is
    // the one signed in. The helpers of the base class are still used.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int desk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("desk-pass"), QStringLiteral("Dora Desk"), 1);
        // Rights are given office by office. The user signs in at office 1 but also books and
        // declines requests of office 2.
        for (int office : {1, 2}) {
            Server.SetPrivilege(desk, office, 10800, 0x8000 | 4);
            Server.SetPrivilege(desk, office, 22000, 0x8000);
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("desk"), QStringLiteral("desk-pass"), 1, true));
    }

    // The office's appointment template: its footers and whether it names the provider.
    void Template(int AOffice, const char *AIncludeProvider, const QVariant &ADeclinedFooter)
    {
        // Adds the office's row only where there is none. Without it the UPDATE below could match
        // no row and change nothing, without any error.
        Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "
                                   "LOCATION_SCHEDULE WHERE LOCATION_ID = ?)"),
                    {AOffice, AOffice});
        // The usual footer carries the office number, so a mail's last line tells whose template
        // was used. An invalid QVariant for the declined footer stores NULL, the case of an office
        // that wrote none.
        Server.Exec(QStringLiteral("UPDATE LOCATION_SCHEDULE SET FROM_ADDRESS = 'desk@kalmora.example', EMAIL_FOOTER = ?, "
                                   "EMAIL_FOOTER_DECLINED = ?, EMAIL_INCLUDERESOURCENAME = ? WHERE LOCATION_ID = ?"),
                    {QStringLiteral("See you soon at office %1.").arg(AOffice), ADeclinedFooter,
                     QString::fromLatin1(AIncludeProvider), AOffice});
    }

    // The text of the one message whose subject is ASubject.
    static QString MailText(const TTestSmtpServer &AMail, const QString &ASubject)
    {
        // Finds a mail by subject, so the order of sending does not matter. EXPECT is used because
        // ASSERT cannot return from a function with a result, and value(0) gives an empty text
        // when no mail matched.
        QStringList texts;
        for (const auto &m : AMail.Messages)
            if (m.Header("Subject") == ASubject)
                texts << m.Text();
        EXPECT_EQ(texts.size(), 1) << ASubject.toStdString();
        return texts.value(0);
    }
};

} // namespace WebPortalEndToEndLocal

// The office's template decides the notices of web requests: a booked
// request's confirmation names the provider only where the template says so,
// and a declined request's notice ends with the footer for declined
// appointments (the office's one footer where it wrote none).
TEST_F(FrontDeskPortalEndToEnd, WebNoticesFollowTheOfficesTemplate)
{
    TTestSmtpServer mail;
    UseMailServer(mail);
    // The offices differ in both settings: office 1 hides the provider and has its own declined
    // footer, office 2 names the provider and has none.
    Template(1, "N", QStringLiteral("Sorry, we could not fit you in this time."));
    Template(2, "Y", QVariant());
    Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE APPOINTMENT_DATE = '2026-12-18'"));
    Server.Exec(QStringLiteral("INSERT INTO WEB_APPOINTMENT_REQUEST (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, "
                               "RESOURCE_NAME, APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (9, 101, 301, 1, 'Dr. "
                               "Claire Adams', '2026-12-18', 845, 30, 'P'), (10, 109, 308, 2, 'Dana Price, PT', "
                               "'2026-12-18', 600, 45, 'P'), (11, 101, 301, 1, 'Dr. Claire Adams', '2026-12-21', 600, 30, "
                               "'P'), (12, 109, 308, 2, 'Dana Price, PT', '2026-12-21', 600, 30, 'P')"));
    auto *form = ShowScreen<TKalmoraWebAppointmentListModuleForm>(QStringLiteral("M_B_W"));
    ASSERT_TRUE(form);
    form->cbxLocations->setCurrentIndex(0);
    emit form->cbxLocations->activated(0);
    // Request 9 is of office 1 and request 12 of office 2, so finding both shows that the list
    // covers all offices.
    ASSERT_TRUE(IDs(form).contains(9) && IDs(form).contains(12));

    form->Selections()->Add(QStringLiteral("9"));
    form->Selections()->Add(QStringLiteral("10"));
    ASSERT_TRUE(form->actBookAppointments->Execute());
    EXPECT_EQ(TakeShown(), QStringList());
    ASSERT_EQ(Status(9), QStringLiteral("B"));
    ASSERT_EQ(Status(10), QStringLiteral("B"));
    const QString unnamed = MailText(mail, QStringLiteral("Appointment Confirmation, Ref.# 9"));
    // The date is followed directly by the comma, with no room left for a provider's name.
    EXPECT_TRUE(unnamed.contains(QStringLiteral("2:05PM on Friday December 18, 2026, has been reviewed and booked.")))
        << unnamed.toStdString();
    EXPECT_FALSE(unnamed.contains(QStringLiteral("Claire Adams")));
    EXPECT_TRUE(unnamed.trimmed().endsWith(QStringLiteral("See you soon at office 1.")));
    const QString named = MailText(mail, QStringLiteral("Appointment Confirmation, Ref.# 10"));
    EXPECT_TRUE(named.contains(QStringLiteral("on Friday December 18, 2026 with Dana Price, PT, has been reviewed")))
        << named.toStdString();

    // Drops the two confirmations, so the count below is of the declined notices alone.
    mail.Messages.clear();
    form->Selections()->Add(QStringLiteral("11"));
    form->Selections()->Add(QStringLiteral("12"));
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    EXPECT_EQ(TakeShown(), QStringList());
    ASSERT_EQ(mail.Messages.size(), 2u);
    for (const auto &m : mail.Messages) {
        // Both notices have the same subject, so the recipient tells them apart: client 109 made
        // request 12, which belongs to office 2.
        const bool first = m.EnvelopeTo.contains(QStringLiteral("yusuf.i@example.com"));
        EXPECT_TRUE(m.Text().contains(QStringLiteral("could not be confirmed")));
        // Office 2 wrote no declined footer and falls back to its usual one, while office 1's own
        // text is used.
        EXPECT_TRUE(m.Text().trimmed().endsWith(first ? QStringLiteral("See you soon at office 2.")
                                                      : QStringLiteral("Sorry, we could not fit you in this time.")))
            << m.Text().toStdString();
        // The other footer must be missing altogether; a notice carrying both would still pass the
        // check of its ending.
        EXPECT_FALSE(m.Text().contains(first ? QStringLiteral("Sorry") : QStringLiteral("See you soon")));
    }
}
