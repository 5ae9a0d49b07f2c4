// The money actions of the account screens, each called as the user its
// screen lets run it: one who holds the screen's access and the action's own
// right (an action right, granted with its access box alone), nothing else.
// The server takes the call and the ledger changes. A user who holds the
// same screen but not the action's right is refused, and no row changes.
#include "../ServerFixture.h"
#include "Core/KalmoraServerAccess.h"
#include "TransportSignIn.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace MoneyActionRightsServerTestLocal {

// Checks rights on money actions by running a table of server calls as users with differing rights
// and comparing hashes of the database around each call. A table row names the function, the
// screen and the action's right, and carries a function that builds the arguments from the demo
// ledger, sometimes by having the administrator post something first. The first test builds those
// arguments before it takes the hash, so set-up rows do not count as the action's effect. The
// second test follows one payment as it is moved between two offices.
const QString Op = QStringLiteral("SERVICE_OPERATION");

// The demo ledger of Emily Dawson's ankle sprain (client 104, incident 304):
// her open services (charge lines 6402, 6403, the first on invoice 4401), her
// cash payment of the evaluation and her overpaid co-payment, unapplied; and
// Diego Castillo's evaluation, whose insurer's share is line 6001.
struct TDemo
{
    // Both are references, so the server and the administrator's session must outlive this object.
    // They also let the const methods below post rows through them.
    TKalmoraServer &Server;
    TKalmoraAppTransportClient &Admin;

    int Int(const char *ASql) const { return Server.Scalar(QLatin1String(ASql)).toInt(); }
    // Takes the lowest ID should several methods carry the code.
    int Cash() const { return Int("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'"); }
    // Finds the co-payment by its header's description and returns the payment line's ID, not the
    // header's.
    int Unapplied() const
    {
        return Int("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                   "H.DESCRIPTION = 'Overpaid co-payment'");
    }
    // Picks the first payment line of incident 304 that is applied to a charge and does not belong
    // to a reversal. COALESCE is needed because comparing a null REVERSAL_OF with 0 would drop the
    // ordinary payments.
    int AppliedLine() const
    {
        return Int("SELECT MIN(P.ID) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                   "H.INCIDENT_ID = 304 AND P.TRANSACTIONFEE_ID IS NOT NULL AND COALESCE(H.REVERSAL_OF, 0) = 0");
    }
    // Climbs from the applied line to its header, since changing a payment's method takes the
    // header's ID while reversing takes the line's.
    int Header() const { return Server.Scalar(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = ?"), {AppliedLine()}).toInt(); }
    // Builds the arguments shared by ReversePayment and ReversePayments. The lines go as text: one
    // ID, or several joined by commas.
    QVariantList Refund(const QString &ALines) const
    {
        return {ALines, QDate(2026, 12, 3), Cash(), QStringLiteral("refund"), QString(), QString(), 1};
    }
    // A service of Paul Anderson's low back pain (incident 301) by provider
    // 221, as the service entries post it.
    QVariantList NewService() const
    {
        // The list is positional. Counting from 0, the batch number is element 31, which
        // EnteredBatch overwrites; an element added or removed before it would shift that place.
        return {-1, 301, QDate::currentDate(), Int("SELECT ID FROM FEE WHERE CODE = 'BRACE-RENT'"), QStringLiteral("Brace"),
                221, 1, 0, 0, 0, 1, 10, 10, QString(), QString(), QString(), QString(), QStringLiteral("Y"),
                QStringLiteral("N"), -1, -1, 0, 10, 10, 0, -1, QStringLiteral("N"), 10, 10, 0, 6, 51, -1, -1, -1, QString()};
    }
    // A batch of one such service just entered: its number.
    QVariantList EnteredBatch() const
    {
        // Chosen here and used twice, in the posted service and as the argument of the rollback.
        constexpr int batch = 99001;
        QVariantList service = NewService();
        // Puts 99001 in place of the 51 that NewService gives as its batch.
        service[31] = batch;
        // Posted by the administrator, so the user under test needs a right for taking the batch
        // back and not for entering it.
        Admin.CallFunc(Op, QStringLiteral("CreateTransaction"), service);
        return {batch};
    }
    // A payment of $60 on the incident, waiting to be committed.
    QVariantList WaitingPayment() const
    {
        // Used in two ways: passed straight to ApplyIncidentPayment as the call under test, or
        // posted by the administrator so that CommitPayment has something to commit.
        return {-1, 1, 104, 304, QString(), 104, QStringLiteral("60"), QDate(2026, 12, 1), Cash(), QStringLiteral("cash"),
                QStringLiteral("N"), QString(), QString(), QString(), QString(), QString(), QString()};
    }
};

// One case of the table: which call to make, the rights that should be enough for it, and how to
// build its arguments.
struct TMoneyAction
{
    // The label shown when a check fails. It tells cases apart where several use the same function
    // from different screens.
    const char *Action;
    // The name sent to the server, under the one service that the cases share.
    const char *Function;
    // The screen's right (access) and the action's, as the screen asks them.
    int Screen;
    int Right; // 0: the screen's access alone
    // Run later against a given server, because IDs are looked up there and some cases post rows
    // first. Calling it twice on one server would repeat that set-up.
    std::function<QVariantList(const TDemo &)> Args;
};

// Returns the table, built on the first call and kept for the rest of the run. Building it touches
// no server, since the argument functions are merely stored.
const std::vector<TMoneyAction> &Actions()
{
    static const std::vector<TMoneyAction> actions{
        {"payment on the client's account by service", "ApplyIncidentPayment", KalmoraScreens::ClientServices, 20030,
         [](const TDemo &d) { return d.WaitingPayment(); }},
        {"payment on the payor's account by service", "ApplyIncidentPayment", KalmoraScreens::PayorServices, 20030,
         [](const TDemo &d) { return d.WaitingPayment(); }},
        {"committing a payment on the client's account by invoice", "CommitPayment", KalmoraScreens::ClientInvoices, 20030,
         [](const TDemo &d) {
             // The answer is text whose part before the first "=" is the payment's number:
             // "57=..." would give 57, which CommitPayment then takes.
             const QString answer = VarToStr(d.Admin.CallFunc(Op, QStringLiteral("ApplyIncidentPayment"), d.WaitingPayment()));
             return QVariantList{answer.section(QLatin1Char('='), 0, 0).toInt()};
         }},
        {"payment dialog's posting on the client's account by service", "ApplyPayments", KalmoraScreens::ClientServices, 20030,
         [](const TDemo &d) {
             return QVariantList{QStringLiteral("{\"clientid\":104,\"incidentid\":304,\"partyid\":104,\"locationid\":1,"
                                                "\"date\":46330,\"type\":%1,\"amount\":20,\"description\":\"cash\","
                                                "\"account\":\"\",\"account_name\":\"\",\"expiration\":\"\",\"receiptid\":"
                                                "\"\",\"xc_account\":\"\",\"xc_result\":\"\",\"payments\":[{"
                                                "\"transactionfee_id\":6402,\"applied\":20}]}")
                                     .arg(d.Cash())};
         }},
        {"balance transfer on the client's account by invoice", "TransferBalance", KalmoraScreens::ClientInvoices, 20080,
         [](const TDemo &) {
             // Works on Diego Castillo's line by its fixed ID, so no lookup or set-up is needed.
             return QVariantList{QStringLiteral("6001"), -1, QDate(2026, 12, 1), QStringLiteral("denied"), QStringLiteral("Y")};
         }},
        {"balance transfer on the payor's account by service", "TransferBalance", KalmoraScreens::PayorServices, 20080,
         [](const TDemo &) {
             // The same transfer as from the client's screen above; what differs is the screen
             // whose access is held.
             return QVariantList{QStringLiteral("6001"), -1, QDate(2026, 12, 1), QStringLiteral("denied"), QStringLiteral("Y")};
         }},
        {"applying an overpayment to a service", "ApplyServiceOverpayment", KalmoraScreens::ClientServices, 20050,
         [](const TDemo &d) { return QVariantList{d.Unapplied(), 6402, QStringLiteral("20")}; }},
        {"applying an overpayment on the payor's account by invoice", "ApplyServiceOverpayment",
         KalmoraScreens::PayorInvoices, 20050,
         [](const TDemo &d) { return QVariantList{d.Unapplied(), 6402, QStringLiteral("20")}; }},
        // The auto-apply of the payor screens pays the party's oldest open
        // lines from one unapplied payment (here Emily Dawson's own).
        {"applying the oldest lines from an overpayment on the payor's account by invoice", "ApplyPayorOverpayment",
         KalmoraScreens::PayorInvoices, 20050,
         [](const TDemo &d) { return QVariantList{104, QString(), d.Unapplied()}; }},
        {"applying the oldest lines from an overpayment on the payor's account by service", "ApplyPayorOverpayment",
         KalmoraScreens::PayorServices, 20050,
         [](const TDemo &d) { return QVariantList{104, QString(), d.Unapplied()}; }},
        {"the overpayment offered after an entry", "ApplyEntryOverpayment", KalmoraActionRights::NewTreatment, 20050,
         [](const TDemo &) { return QVariantList{304, QStringLiteral("6402,6403"), QStringLiteral("O")}; }},
        {"the overpayment offered after a transfer on the payor's account", "ApplyEntryOverpayment",
         KalmoraScreens::PayorServices, 20080,
         [](const TDemo &) { return QVariantList{304, QStringLiteral("6402,6403"), QStringLiteral("O")}; }},
        {"changing a payment's method on the payor's account by invoice", "ChangePaymentMethod",
         KalmoraScreens::PayorInvoices, 20200,
         [](const TDemo &d) { return QVariantList{d.Header(), d.Cash(), QStringLiteral("paid at the desk")}; }},
        {"reversing a payment on the client's account by invoice", "ReversePayment", KalmoraScreens::ClientInvoices, 20040,
         [](const TDemo &d) { return d.Refund(QString::number(d.AppliedLine())); }},
        {"reversing payments on the payor's account by service", "ReversePayments", KalmoraScreens::PayorServices, 20040,
         [](const TDemo &d) { return d.Refund(QStringLiteral("%1,%2").arg(d.AppliedLine()).arg(d.Unapplied())); }},
        {"the quick service entry of a progress note", "CreateTransaction", KalmoraScreens::NoteEditor, 20100,
         [](const TDemo &d) { return d.NewService(); }},
        {"the quick service entry of a document", "CreateTransaction", KalmoraScreens::DocumentEditor, 20101,
         [](const TDemo &d) { return d.NewService(); }},
        {"taking back a stopped quick service entry of a progress note", "RollbackTransactions",
         KalmoraScreens::NoteEditor, 20100, [](const TDemo &d) { return d.EnteredBatch(); }},
        {"taking back a stopped quick service entry of a document", "RollbackTransactions",
         KalmoraScreens::DocumentEditor, 20101, [](const TDemo &d) { return d.EnteredBatch(); }},
        {"tagging a billed service for resubmission", "DeleteServiceInvoice", KalmoraScreens::ClientServices, 21090,
         [](const TDemo &) { return QVariantList{6402, QStringLiteral("7"), QStringLiteral("R1"), QStringLiteral("again")}; }},
        {"a service's comment on the payor's account by service", "SetServiceComments", KalmoraScreens::PayorServices, 0,
         [](const TDemo &d) {
             return QVariantList{QStringLiteral("call the insurer"), QStringLiteral("N"),
                                 d.Int("SELECT TRANSACTION_ID FROM TRANSACTION_FEE WHERE ID = 6402")};
         }},
        {"an overpayment's comment on the client's account by payment", "SetPaymentComments",
         KalmoraScreens::ClientPayments, 0,
         [](const TDemo &d) { return QVariantList{QStringLiteral("keep for March"), d.Unapplied()}; }},
        {"an overpayment's comment on the payor's account by payment", "SetPaymentComments", KalmoraScreens::PayorPayments,
         0, [](const TDemo &d) { return QVariantList{QStringLiteral("keep for March"), d.Unapplied()}; }},
        {"voiding a reversal on the client's account by payment", "VoidReversePayment", KalmoraScreens::ClientPayments,
         20014,
         [](const TDemo &d) {
             // A reversal must exist before it can be voided. The administrator makes it, and the
             // number it returns is the argument, so the tested user needs no right to reverse.
             return QVariantList{
                 VarToInt(d.Admin.CallFunc(Op, QStringLiteral("ReversePayment"), d.Refund(QString::number(d.AppliedLine()))))};
         }},
        {"voiding a reversal on the payor's account by payment", "VoidReversePayment", KalmoraScreens::PayorPayments, 20015,
         [](const TDemo &d) {
             // Same preparation as for the client's screen, but this case asks for right 20015
             // where that one asks for 20014.
             return QVariantList{
                 VarToInt(d.Admin.CallFunc(Op, QStringLiteral("ReversePayment"), d.Refund(QString::number(d.AppliedLine()))))};
         }},
    };
    return actions;
}

} // namespace MoneyActionRightsServerTestLocal


// A user with the screen but not the action's right is refused (no row
// changes); one with the screen's access and the action's right alone
// gets it done (the ledger changes).
TEST(MoneyActionRights, EachActionIsTakenWithExactlyItsScreensRightsAndRefusedWithoutTheActionsRight)
{
    namespace L = MoneyActionRightsServerTestLocal;
    using namespace KalmoraRightBits;
    // Done once, ahead of the loop and of the first server.
    InstallKalmoraServiceRegistry();
    // Each case starts servers of its own, so what one action does to the ledger cannot help or
    // hinder the next.
    for (const L::TMoneyAction &action : L::Actions()) {
        SCOPED_TRACE(action.Action);
        TKalmoraServer server;
        server.LastVisitStoreSeconds = 1 << 30;
        // The database lives in memory and ends with the server. Port 0 lets the system pick a
        // free one, which is why the sign-ins ask for server.Port().
        server.Start(QStringLiteral(":memory:"), 0, true);
        // Both hold their rights at one office of three.
        server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        // Both users belong to office 1 and get the same provider below, so what sets them apart
        // is their rights.
        const int minimal = server.AddUser(QStringLiteral("minimal"), QStringLiteral("Minimal#2026"), QString(), 1);
        const int control = server.AddUser(QStringLiteral("control"), QStringLiteral("Control#2026"), QString(), 1);
        // Both are provider 221, whose services they post.
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID IN (?, ?)"), {minimal, control});
        server.SetPrivilege(minimal, 1, action.Screen, Access);
        // A right of 0 means that the screen's access is enough, and there is nothing more to
        // grant.
        if (action.Right)
            server.SetPrivilege(minimal, 1, action.Right, Access);
        // The control user holds the screen, or (where the screen's access is
        // the whole right) a neighbouring account screen.
        server.SetPrivilege(control, 1, action.Right ? action.Screen : KalmoraScreens::ClientAccountSummary, Access);
        // Three sessions on one server: the administrator prepares, the other two make the tested
        // call.
        std::unique_ptr<TKalmoraAppTransportClient> admin, asMinimal, asControl;
        ASSERT_NO_FATAL_FAILURE(SignInTransport(admin, server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(asMinimal, server.Port(), QStringLiteral("minimal"), QStringLiteral("Minimal#2026"), 1));
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(asControl, server.Port(), QStringLiteral("control"), QStringLiteral("Control#2026"), 1));
        // Built once, before the hash, and used for both users. Whatever the administrator posts
        // here is already part of the "before" state, and a refusal cannot come from differing
        // arguments.
        const QVariantList args = action.Args(L::TDemo{server, *admin});
        // Handed to each hash in this test, so that the before and after values are taken on the
        // same terms.
        const QStringList sessions{QStringLiteral("KALMORA_SESSIONS")};

        const QByteArray before = DatabaseHash(server, sessions);
        // The refused user goes first. After the permitted call the ledger would have changed, and
        // a failure might then come from its state, such as an overpayment already used up, rather
        // than from the missing right.
        EXPECT_THROW(asControl->CallFunc(L::Op, QLatin1String(action.Function), args), std::exception);
        EXPECT_EQ(DatabaseHash(server, sessions), before) << "the refused call changed rows";

        // Caught here so that a refusal is reported with the server's own text and the remaining
        // cases still run.
        try {
            asMinimal->CallFunc(L::Op, QLatin1String(action.Function), args);
        } catch (const std::exception &e) {
            ADD_FAILURE() << action.Function << " refused: " << e.what();
        }
        // Comparing with the hash from before the refused call still holds, as that call must have
        // left it unchanged. A call that returned without writing anything would fail here.
        EXPECT_NE(DatabaseHash(server, sessions), before) << "the call changed nothing";

        // The control: on a demo of its own, a user holding every bit of the
        // screen and of the action's right gets it done as well.
        TKalmoraServer fresh;
        // A second server is needed because the minimal user's call has already used up the first
        // one's state.
        fresh.LastVisitStoreSeconds = 1 << 30;
        fresh.Start(QStringLiteral(":memory:"), 0, true);
        fresh.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        const int broad = fresh.AddUser(QStringLiteral("broad"), QStringLiteral("Broad#2026"), QString(), 1);
        fresh.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {broad});
        // Goes through both IDs with one body; the inner test skips a right of 0.
        for (int module : {action.Screen, action.Right})
            if (module)
                fresh.SetPrivilege(broad, 1, module, Access | Add | Edit | Delete);
        std::unique_ptr<TKalmoraAppTransportClient> freshAdmin, asBroad;
        ASSERT_NO_FATAL_FAILURE(SignInTransport(freshAdmin, fresh.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
        ASSERT_NO_FATAL_FAILURE(SignInTransport(asBroad, fresh.Port(), QStringLiteral("broad"), QStringLiteral("Broad#2026"), 1));
        // Built again for this server, because the payments, reversals and batches that the
        // administrator posted exist on the first one only.
        const QVariantList freshArgs = action.Args(L::TDemo{fresh, *freshAdmin});
        const QByteArray freshBefore = DatabaseHash(fresh, sessions);
        try {
            asBroad->CallFunc(L::Op, QLatin1String(action.Function), freshArgs);
        } catch (const std::exception &e) {
            ADD_FAILURE() << action.Function << " refused the control user: " << e.what();
        }
        // Together with the check on the minimal user, this tells a missing right from a broken
        // case: if both fail, the arguments or the demo data are the likelier cause.
        EXPECT_NE(DatabaseHash(fresh, sessions), freshBefore) << "the control user's call changed nothing";
    }
}

// A user whose rights hold at one office changes the method of a payment
// recorded there, never of one recorded at another office, even of her own
// office's client.
TEST(MoneyActionRights, APaymentsMethodChangesOnlyUnderTheRightAtTheOfficeItWasRecordedAt)
{
    namespace L = MoneyActionRightsServerTestLocal;
    using namespace KalmoraRightBits;
    InstallKalmoraServiceRegistry();
    TKalmoraServer server;
    server.LastVisitStoreSeconds = 1 << 30;
    server.Start(QStringLiteral(":memory:"), 0, true);
    // The new office's ID is kept, since the payment is moved there below.
    const int annex = server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
    const int cashier = server.AddUser(QStringLiteral("cashier"), QStringLiteral("Cashier#2026"), QString(), 1);
    // Screen access and the action's right are both granted at office 1, and neither at the annex.
    server.SetPrivilege(cashier, 1, KalmoraScreens::PayorInvoices, Access);
    server.SetPrivilege(cashier, 1, 20200, Access);
    std::unique_ptr<TKalmoraAppTransportClient> admin, asCashier;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(admin, server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(asCashier, server.Port(), QStringLiteral("cashier"), QStringLiteral("Cashier#2026"), 1));
    const L::TDemo demo{server, *admin};
    const int header = demo.Header();
    // With a header of 0 the updates below would match no payment, and the refusal would prove
    // nothing about offices.
    ASSERT_GT(header, 0);
    // Makes the call as the cashier and returns the server's answer. The text becomes the
    // payment's description, which serves as the visible trace of a change.
    const auto change = [&](const char *AText) {
        return asCashier->CallFunc(L::Op, QStringLiteral("ChangePaymentMethod"),
                                   {header, demo.Cash(), QLatin1String(AText)});
    };
    // Reads the description straight from the database, so it does not depend on what the cashier
    // may see.
    const auto description = [&] {
        return server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM PAYMENT_HEADER WHERE ID = ?"), {header})
            .toString();
    };

    // Moves the payment alone to the annex; its client and the cashier's rights stay as they were.
    server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET LOCATION_ID = ? WHERE ID = ?"), {annex, header});
    const QString before = description();
    EXPECT_THROW(change("at the annex"), std::exception);
    // A refusal must also leave the row untouched, so the description is compared as well as the
    // exception.
    EXPECT_EQ(description(), before);

    // Moves the same payment to office 1. User, rights and call are unchanged, so the office
    // recorded on the payment is what decides between refusal and success.
    server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET LOCATION_ID = 1 WHERE ID = ?"), {header});
    // The answer is 1 on success, and the new description below confirms that the row was written.
    EXPECT_EQ(VarToInt(change("at the desk")), 1);
    EXPECT_EQ(description(), QStringLiteral("at the desk"));
}
