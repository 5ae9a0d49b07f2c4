// Every function the server registers, called by a signed-in user who holds
// no right at all: none may change a row of the database. The functions that
// write a user's own rows (his session, his settings, his locks) are listed
// with the reason; a function missing from the server fails nothing, a new
// unguarded write does.
#include "../ServerFixture.h"

#include "SOAPool.h"

#include <QDateTime>
#include <QHash>

namespace RightsMatrixTestLocal {

TSOAReply Send(TSOAConnectionPool &APool, const QString &AKey, const QString &AToken, const QVariantList &AArgs)
{
    const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
    TSOARequest r;
    r.Service = AKey.left(dot);
    r.Func = AKey.mid(dot + 1);
    r.Token = AToken;
    r.Args = AArgs;
    return APool.Call(r);
}

// What each function that writes without a screen's right writes: the
// user's own rows, a number drawn from a sequence, or the empty rows a
// settings grid keeps per office or fee. Every other function that writes
// must check the rights of the screen that owns the table.
const QHash<QString, const char *> &OwnWrites()
{
    static const QHash<QString, const char *> own = {
        {QStringLiteral("SERVICE_SECURITY.LOGOUT"), "ends his own session"},
        {QStringLiteral("SERVICE_SECURITY.LOCKPROCESS"), "locks a record for his own editing"},
        {QStringLiteral("SERVICE_SECURITY.UNLOCKPROCESS"), "frees his own lock"},
        {QStringLiteral("SERVICE_SECURITY.TAKEOVERPROCESS"), "takes a record's edit lock; saving still needs the right"},
        {QStringLiteral("SERVICE_SECURITY.CHANGEPASSWORD"), "his own password, with the old one"},
        {QStringLiteral("SERVICE_CONTACT.LOGCONTACT"), "the log of the records he viewed"},
        {QStringLiteral("SERVICE_REPORT.LOGREPORT"), "the log of the reports he ran"},
        {QStringLiteral("SERVICE_REPORT.SENDMAIL"), "the reply to his own mail request, kept against a resend"},
        {QStringLiteral("SERVICE_OPERATION.BEGINQUEUE"), "his own report job"},
        {QStringLiteral("SERVICE_SCHEDULE.UPDATELASTSCHEDULECLIENT"), "his own last client in the book"},
        {QStringLiteral("SERVICE_OPERATION.UPDATELASTAPPLYOVERPAYMENT"), "his own setting"},
        {QStringLiteral("SERVICE_LOOKUP.USER_SETTING"), "his own settings row, made on first read"},
        {QStringLiteral("SERVICE_LOOKUP.REMINDER"), "his own recurring reminders, moved on when read"},
        {QStringLiteral("SERVICE_OPERATION.CREATEUPDATEREMINDER"), "a reminder to himself"},
        {QStringLiteral("SERVICE_OPERATION.CREATEINVOICEBATCH"), "draws a batch number"},
        {QStringLiteral("SERVICE_REPORT.INSURANCEELIGIBILITY"), "draws an inquiry number"},
        {QStringLiteral("SERVICE_LOOKUP.FEE_XCODE"), "an empty cross-code row per fee"},
        {QStringLiteral("SERVICE_LOOKUP.DIAGNOSIS_XCODE"), "an empty cross-code row per diagnosis"},
        {QStringLiteral("SERVICE_LOOKUP.PROVIDER_XCODE"), "an empty cross-code row per provider"},
        {QStringLiteral("SERVICE_LOOKUP.LOCATION_XCODE"), "an empty cross-code row per office"},
        {QStringLiteral("SERVICE_LOOKUP.PAYOR_XCODE"), "an empty cross-code row per payor"},
        {QStringLiteral("SERVICE_LOOKUP.DISCHARGESTATUS_XCODE"), "an empty cross-code row per discharge status"},
        {QStringLiteral("SERVICE_LOOKUP.USER_INVOICESETTING"), "a user's print offsets, made with defaults on first read"},
        {QStringLiteral("SERVICE_LOOKUP.HCFASETTINGS"), "a user's claim-form offsets, made with defaults on first read"},
        {QStringLiteral("SERVICE_LOOKUP.INVOICE837IPSETTINGS"), "a user's claim-file settings, made with defaults on first read"},
        {QStringLiteral("SERVICE_LOOKUP.INVOICE_FORMAT"), "the seven invoice formats, made with defaults when missing"},
        {QStringLiteral("SERVICE_LOOKUP.PHYSIOTEC"), "an empty settings row per office"},
        {QStringLiteral("SERVICE_LOOKUP.FOTO"), "an empty settings row per office"},
        {QStringLiteral("SERVICE_LOOKUP.FAX"), "an empty settings row per office"},
        {QStringLiteral("SERVICE_LOOKUP.WIRED_CLIENT"), "an empty settings row per office"},
        {QStringLiteral("SERVICE_LOOKUP.PATIENT_360"), "an empty settings row per office"},
        {QStringLiteral("SERVICE_LOOKUP.WEBPORTAL_FEES"), "an empty portal row per fee"},
        {QStringLiteral("SERVICE_LOOKUP.WEBPORTAL_LOCATIONS"), "an empty portal row per office"},
        {QStringLiteral("SERVICE_LOOKUP.WEBPORTAL_ZARIRUDARIREDS"), "an empty portal settings row per office"},
    };
    return own;
}

} // namespace RightsMatrixTestLocal

TEST(RightsMatrixTest, AUserWithoutRightsChangesNothingThroughAnyFunction)
{
    using namespace RightsMatrixTestLocal;
    TKalmoraServer server;
    server.LastVisitStoreSeconds = 1 << 30; // the session's own bookkeeping is no write of the user's
    server.Start(QStringLiteral(":memory:"), 0, true);
    const int office = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
    server.AddUser(QStringLiteral("nobody"), QStringLiteral("Nobody#2026"), QString(), office);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    auto signIn = [&] {
        return Send(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                    {QStringLiteral("nobody"), QStringLiteral("Nobody#2026"), QStringLiteral("127.0.0.1"), office,
                     QDateTime::currentDateTime(), 2})
            .NewToken;
    };
    QString token = signIn();
    ASSERT_FALSE(token.isEmpty());

    QStringList unguarded;
    const QStringList keys = server.FunctionKeys();
    ASSERT_GT(keys.size(), 100);
    for (const QString &key : keys) {
        if (key.endsWith(QLatin1String(".LOGIN")) || OwnWrites().contains(key))
            continue;
        // Nothing and a row of ones: the second reaches past most argument checks.
        for (const QVariantList &args : {QVariantList(), QVariantList(12, 1)}) {
            const qlonglong before = server.Scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
            const TSOAReply reply = Send(pool, key, token, args);
            const qlonglong after = server.Scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
            if (after != before) {
                unguarded << key;
                break;
            }
            if (reply.ErrorCode == ESOAError::SessionGoneCode)
                token = signIn(); // a function ended the session: go on with a new one
        }
    }
    EXPECT_TRUE(unguarded.isEmpty()) << unguarded.join(QStringLiteral("\n")).toStdString();
}
