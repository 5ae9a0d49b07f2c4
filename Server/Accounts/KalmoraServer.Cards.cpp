// Card payments on the development server: whether a payment method is
// charged through the card processor, with the workstation's card-program
// settings, and the map from the card brands the processor reports to the
// practice's payment methods.
//
// The card program's path, account and result folder are deployment rows of
// XCHARGE_SETTINGS: a row for the user wins over the practice-wide row
// (USER_ID 0 or empty).
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerCardsArea {

using TCall = TKalmoraServer::TCall;

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS XCHARGE_SETTINGS (ID INTEGER PRIMARY KEY, USER_ID INTEGER, "
        "XC_EXECUTABLE VARCHAR(1024), XC_USERNAME VARCHAR(32), XC_PASSWORD VARCHAR(32), XC_RESULTFOLDER VARCHAR(1024))"));
    // Both come with the catalogue's table; a database made before it lacks them.
    server.EnsureColumn(QStringLiteral("PAYMENTMETHOD"), QStringLiteral("XC"), QStringLiteral("VARCHAR(32)"));
    server.EnsureColumn(QStringLiteral("PAYMENTMETHOD"), QStringLiteral("COUNTRY_ID"), QStringLiteral("INTEGER"));
}

const QList<TSOAFieldInfo> &DetectFields()
{
    static const QList<TSOAFieldInfo> fields = [] {
        const std::pair<const char *, int> defs[] = {{"XC_EXECUTABLE", 1024},
                                                     {"XC_USERNAME", 32},
                                                     {"XC_PASSWORD", 32},
                                                     {"XC_TYPE", 32},
                                                     {"XC_RESULTFOLDER", 1024}};
        QList<TSOAFieldInfo> list;
        for (const auto &d : defs) {
            TSOAFieldInfo f;
            f.Name = QLatin1String(d.first);
            f.DataType = ftString;
            f.Size = d.second;
            list << f;
        }
        return list;
    }();
    return fields;
}

// One row when the method is a card method, none otherwise.
TSOAReply DetectXCharge(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    const int methodID = call.Param(QStringLiteral("PaymentMethodID")).toInt();
    // The card program's account is the caller's own (or the practice's):
    // the user the client names is the signed-in one, and no other user's
    // terminal account is handed out.
    call.Param(QStringLiteral("UserID"));
    const int userID = call.Session.UserID;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT COALESCE(S.XC_EXECUTABLE, ''), COALESCE(S.XC_USERNAME, ''), COALESCE(S.XC_PASSWORD, ''), "
                "M.XC, COALESCE(S.XC_RESULTFOLDER, '') FROM PAYMENTMETHOD M "
                "LEFT JOIN XCHARGE_SETTINGS S ON S.ID = (SELECT X.ID FROM XCHARGE_SETTINGS X "
                "WHERE COALESCE(X.USER_ID, 0) IN (?, 0) ORDER BY COALESCE(X.USER_ID, 0) DESC, X.ID LIMIT 1) "
                "WHERE M.ID = ? AND TRIM(COALESCE(M.XC, '')) <> ''"),
            {userID, methodID}, DetectFields(), call.DefinitionsOnly());
    });
    return reply;
}

// "card type=method ID" lines of the country's card methods (and of those
// kept for every country).
TSOAReply XChargeMappings(TKalmoraServer &server, TCall &call)
{
    TSOAReply reply;
    const int countryID = call.Arg(0).toInt();
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT XC, ID FROM PAYMENTMETHOD WHERE TRIM(COALESCE(XC, '')) <> '' "
                                             "AND (COALESCE(COUNTRY_ID, 0) = 0 OR COUNTRY_ID = ?) AND COALESCE(DELETED, 'N') <> 'Y' "
                                             "ORDER BY COALESCE(COUNTRY_ID, 0) DESC, ID"),
                              {countryID});
        QStringList lines;
        while (q.next())
            lines << QStringLiteral("%1=%2").arg(q.value(0).toString().trimmed()).arg(q.value(1).toInt());
        reply.Value = lines.join(QStringLiteral("\r\n"));
    });
    return reply;
}

// The "Reverse Payment" action of the account views.
constexpr int ReversePaymentAction = KalmoraActionRights::ReversePayments;

// The card program is run by whoever records a payment and by whoever
// reverses one: a reversal of a card payment refunds the card.
TKalmoraAccess CardProgramRead()
{
    TKalmoraAccess access = TableRead(QStringLiteral("PAYMENT_HEADER"));
    access.Rights.push_back({ReversePaymentAction, KalmoraRightBits::Access});
    return access;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Operation), "DetectXCharge", DetectXCharge, CardProgramRead()},
        {QLatin1String(KalmoraServiceNames::Lookup), "XChargeMappings", XChargeMappings,
         SessionRead("the card types a card payment maps")},
    });
}

// Card methods of the demo practice; the card program is left to each
// workstation, so the demo has no XCHARGE_SETTINGS row.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE TRIM(COALESCE(XC, '')) <> ''")).toInt() > 0)
        return;
    const struct
    {
        const char *Code, *Description, *XC;
    } methods[] = {{"VISA", "Visa", "VISA"},
                   {"MC", "MasterCard", "MasterCard"},
                   {"AMEX", "American Express", "American Express"},
                   {"DEBIT", "Debit card", "XCDebitCard"}};
    for (const auto &m : methods)
        server.Exec(QStringLiteral("INSERT INTO PAYMENTMETHOD (CODE, DESCRIPTION, STYLE, COUNTRY_ID, XC, LEDGERACCOUNT_ID) "
                                   "VALUES (?, ?, 'P', 2, ?, (SELECT MIN(ID) FROM LEDGERACCOUNT WHERE CODE = '1000'))"),
                    {QLatin1String(m.Code), QLatin1String(m.Description), QLatin1String(m.XC)});
}

const TKalmoraServerAreaRegistrar Registrar({"Cards", CreateSchema, Register, LoadDemo});

} // namespace
