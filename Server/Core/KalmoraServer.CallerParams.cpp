// The named parameters a report call sends about its caller: the report's
// own number ("ActionID") and the signed-in user ("SecurityUserID", mostly
// "UserID"). The server knows both from its registry and the session, so it
// takes neither on the caller's word: a call naming another report's action
// or another user is refused before its handler runs.
#include "Core/KalmoraServer.h"

#include "Exceptions.h"
#include "Variants.h"

#include <algorithm>

namespace KalmoraServerCallerParamsLocal {

// The value of a named parameter and whether it was sent.
bool Sent(const TSOARequest &ARequest, const QString &AName, QVariant &AValue)
{
    for (const TSOAParam &p : ARequest.Params)
        if (p.Name.compare(AName, Qt::CaseInsensitive) == 0) {
            AValue = p.Value;
            return true;
        }
    return false;
}

// A user ID of 0 or below names nobody (a report's "all users").
void CheckCaller(const TKalmoraServer::TCall &ACall, const QString &AName)
{
    ACall.ParamsRead.insert(AName.toUpper());
    QVariant value;
    if (!Sent(ACall.Request, AName, value))
        return;
    const int user = VarToInt(value);
    if (user > 0 && user != ACall.Session.UserID)
        throw Exception(QStringLiteral("%1 names another user than the one signed in.").arg(AName));
}

} // namespace KalmoraServerCallerParamsLocal

void TKalmoraServer::CheckCallerParams(const TKalmoraAccess &AAccess, const TCall &ACall)
{
    using namespace KalmoraServerCallerParamsLocal;
    ACall.ParamsRead.insert(QStringLiteral("ACTIONID"));
    // An action of 0 or below names none (a note printed from its list).
    QVariant action;
    if (Sent(ACall.Request, QStringLiteral("ActionID"), action) && VarToInt(action) > 0) {
        const std::vector<int> own = AAccess.Actions();
        if (std::find(own.begin(), own.end(), VarToInt(action)) == own.end())
            throw Exception(QStringLiteral("%1 is not run as action %2.").arg(ACall.Request.Func, VarToStr(action)));
    }
    CheckCaller(ACall, QStringLiteral("SecurityUserID"));
    if (AAccess.UserParamOf(ACall.Request.Service) == TKalmoraUserParam::Caller)
        CheckCaller(ACall, QStringLiteral("UserID"));
}
