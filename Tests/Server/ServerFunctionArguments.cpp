#include "ServerFunctionArguments.h"

TServerFunctionValues DemoFunctionValues(TKalmoraServer &AServer)
{
    const auto first = [&AServer](const char *ASql) { return AServer.Scalar(QString::fromLatin1(ASql)); };
    TServerFunctionValues v;
    v.insert(QStringLiteral("ID"), 1);
    v.insert(QStringLiteral("CLIENTID"), first("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'"));
    return v;
}

TServerFunctionArguments FunctionArguments(const QString &, const TServerFunctionValues &AValues)
{
    TServerFunctionArguments a;
    a.Args = QVariantList(8, AValues.value(QStringLiteral("ID")));
    return a;
}

const QSet<QString> &SkippedFunctions()
{
    static const QSet<QString> skipped = {
        QStringLiteral("SERVICE_SECURITY.LOGIN"),           // signs in; the test's own sign-in uses it
        QStringLiteral("SERVICE_SECURITY.LOGOUT"),          // ends the session
        QStringLiteral("SERVICE_SECURITY.SETUSERPASSWORD"), // would change the administrator's password
        QStringLiteral("SERVICE_SECURITY.CHANGEPASSWORD"),
    };
    return skipped;
}
