// Sign-in helpers the lookup service answers as well as the security
// service: the office list, the office last signed in at from a workstation
// and the change of one's own password. Screens that administer users and
// roles read the office list through the lookup service.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServer.PasswordRules.h"

#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>

namespace KalmoraServerLoginArea {

using TCall = TKalmoraServer::TCall;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// Lines of company name, "=" and ID, with the rows as a result set.
TSOAReply Locations(TKalmoraServer &server, TCall &call)
{
    return KalmoraServerAreaHelpers::LocationLinesAndRows(server, call, QStringLiteral("ID, CODE"));
}

// The office of the newest session opened from the public address; 0 when none.
TSOAReply LastLoginLocation(TKalmoraServer &server, TCall &call)
{
    const QVariant id = server.Scalar(
        QStringLiteral("SELECT LOCATION_ID FROM KALMORA_SESSIONS WHERE PUBLIC_IP = ? ORDER BY ID DESC LIMIT 1"),
        {VarToStr(call.Arg(0))});
    TSOAReply r;
    r.Value = VarToInt(id);
    return r;
}

// A user changes only his own password and must know the old one: the user
// ID on success, 0 otherwise.
TSOAReply ChangePassword(TKalmoraServer &server, TCall &call)
{
    const QString name = VarToStr(call.Arg(0)).trimmed();
    const QString oldPassword = VarToStr(call.Arg(1));
    const QString newPassword = VarToStr(call.Arg(2));
    TSOAReply r;
    r.Value = 0;
    if (name.compare(call.Session.UserName, Qt::CaseInsensitive) != 0
        || !server.CheckPassword(call.Session.UserID, oldPassword))
        return r;
    if (newPassword.isEmpty())
        return TSOAReply::Error(KalmoraServerPasswordRules::BlankPasswordText());
    if (const QString broken = KalmoraServerPasswordRules::Violation(server, newPassword); !broken.isEmpty())
        return TSOAReply::Error(broken);
    server.SetPassword(call.Session.UserID, newPassword);
    // His other sessions, signed in with the old password, end; this one goes on.
    server.EndUserSessions(call.Session.UserID, call.Session.Token);
    server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET FORCE_PASSWORD_CHANGE = 'N', PW_EXPIRES = NULL WHERE ID = ?"),
                {call.Session.UserID});
    r.Value = call.Session.UserID;
    return r;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "Locations", Locations, SessionRead("the offices every screen picks from")},
    });
    // Asked before anyone signs in, like its security twin.
    server.RegisterFunction(Lookup, QStringLiteral("LastLoginLocation"), LastLoginLocation,
                            OpenCall("the sign-in screen starts at the office last used from the address"));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "ChangePassword", ChangePassword, SessionWrite("the caller's own password, with the old one")},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Lookup, QStringLiteral("ChangePassword"),
                            KalmoraServerArguments::Declared({"-", "-", "-"}));
}

const TKalmoraServerAreaRegistrar Registrar({"Login", nullptr, Register, nullptr});

} // namespace
