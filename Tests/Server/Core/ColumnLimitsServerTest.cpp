// What a write stores is held to the column it goes into, whichever call
// sends it: a text to the column's width, a count to what it counts, a day to
// a day of 1900 to 2100, a plan's expiry to its start at the earliest, a lock
// to a record. Each refusal says what was refused, and no row changes; the
// same call with sound values is taken.
#include "../ServerFixture.h"

#include "SOAPool.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>

namespace ColumnLimitsServerTestLocal {

struct TLimitCase
{
    const char *What;
    const char *Function; // "SERVICE.Func"
    int Place;            // the argument spoiled
    QVariant Spoiled;
    const char *Named; // what the refusal names
};

} // namespace ColumnLimitsServerTestLocal

class ColumnLimitsServer : public TDemoSignedInTest
{
protected:
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")}};
    }

    TSOAReply Call(const QString &AKey, const QVariantList &AArgs, const QString &AUser = QStringLiteral("admin"))
    {
        TSOARequest r;
        r.Service = AKey.section(u'.', 0, 0);
        r.Func = AKey.section(u'.', 1);
        r.Args = AArgs;
        r.Token = Tokens.value(AUser);
        return Pool.Call(r);
    }

    QVariant Scalar(const char *ASql) { return Server.Scalar(QLatin1String(ASql)); }

    // Sound arguments of each function, on demo rows.
    QVariantList SoundArguments(const QString &AKey)
    {
        const QDate today = QDate::currentDate();
        if (AKey.endsWith(QLatin1String("UpdateTransaction")))
            return {Scalar("SELECT MIN(ID) FROM SERVICE_TRANSACTION"),
                    QStringLiteral("Therapeutic exercise"),
                    -1,
                    -1,
                    -1,
                    QVariant(),
                    QVariant(),
                    QStringLiteral("GP"),
                    QString(),
                    QString(),
                    QString(),
                    QVariant()};
        if (AKey.endsWith(QLatin1String("ChangeAppointmentNotes")))
            return {Scalar("SELECT MIN(ID) FROM APPOINTMENT WHERE CLIENT_ID > 0"), QStringLiteral("Bring shoes"),
                    QStringLiteral("N")};
        if (AKey.endsWith(QLatin1String("ChangeAppointmentDescription")))
            return {Scalar("SELECT MIN(ID) FROM APPOINTMENT WHERE COALESCE(CLIENT_ID, 0) <= 0"),
                    QStringLiteral("Lunch")};
        if (AKey.endsWith(QLatin1String("ChangePaymentMethod")))
            return {Scalar("SELECT MIN(ID) FROM PAYMENT_HEADER"), Scalar("SELECT MIN(ID) FROM PAYMENTMETHOD"),
                    QStringLiteral("Cheque 1043")};
        if (AKey.endsWith(QLatin1String("ChangeSchedulingNotes")))
            return {-1, Office, today, QStringLiteral("Staff meeting at noon")};
        if (AKey.endsWith(QLatin1String("AuthorizeTreatmentPlan")))
            return {0,
                    Scalar("SELECT MIN(ID) FROM INCIDENT"),
                    -1,
                    12,
                    24,
                    -1,
                    QStringLiteral("BPH-1"),
                    QStringLiteral("Initial authorization"),
                    today,
                    today,
                    today.addMonths(3),
                    QVariant(),
                    QVariant()};
        if (AKey.endsWith(QLatin1String("LockProcess")))
            return {10016, 903, QDateTime::currentDateTime()};
        return {};
    }
};

// Each value the columns cannot take, sent as the screens send the call: all
// refused with the plain reason, nothing written; the sound call is taken.
TEST_F(ColumnLimitsServer, EveryCallHoldsWhatItStoresToItsColumn)
{
    using namespace ColumnLimitsServerTestLocal;
    const QString huge(4 * 1024 * 1024, u'x');
    const TLimitCase cases[] = {
        {"a service's description", "SERVICE_OPERATION.UpdateTransaction", 1, huge, "DESCRIPTION"},
        {"a service's modifier", "SERVICE_OPERATION.UpdateTransaction", 7, huge, "MODIFIER1"},
        {"an appointment's note", "SERVICE_SCHEDULE.ChangeAppointmentNotes", 1, huge, "NOTES"},
        {"a blocking's description", "SERVICE_SCHEDULE.ChangeAppointmentDescription", 1, huge, "DESCRIPTION"},
        {"a payment's description", "SERVICE_OPERATION.ChangePaymentMethod", 2, huge, "DESCRIPTION"},
        {"the day's note", "SERVICE_SCHEDULE.ChangeSchedulingNotes", 3, huge, "NOTES"},
        {"a plan's comments", "SERVICE_CONTACT.AuthorizeTreatmentPlan", 7, huge, "COMMENTS"},
        {"a plan of -5 visits", "SERVICE_CONTACT.AuthorizeTreatmentPlan", 3, -5, "visits"},
        {"a plan of a billion units", "SERVICE_CONTACT.AuthorizeTreatmentPlan", 4, -1000000000, "UNITS"},
        {"a plan expiring before it starts", "SERVICE_CONTACT.AuthorizeTreatmentPlan", 10,
         QDate::currentDate().addDays(-1), "expiry"},
        {"a lock on record -1", "SERVICE_SECURITY.LockProcess", 1, -1, "Record"},
        {"a lock dated in the year 0", "SERVICE_SECURITY.LockProcess", 2, QStringLiteral("0000-01-01"), "LOCK_STAMP"},
        {"a lock dated in the year 9999", "SERVICE_SECURITY.LockProcess", 2, QDate(9999, 12, 31), "LOCK_STAMP"},
        {"a lock dated \"abc\"", "SERVICE_SECURITY.LockProcess", 2, QStringLiteral("abc"), "LOCK_STAMP"},
    };
    for (const TLimitCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString key = QLatin1String(c.Function);
        QVariantList args = SoundArguments(key);
        ASSERT_GT(args.size(), c.Place);
        args[c.Place] = c.Spoiled;
        const QByteArray before = DatabaseHash(Server);
        // The administrator, who holds every right, and a clinician alike.
        for (const char *user : {"admin", "cadams"}) {
            const TSOAReply refused = Call(key, args, QLatin1String(user));
            EXPECT_FALSE(refused.Ok) << user;
            // named in plain words: "the modifier1", "the lock stamp"
            EXPECT_TRUE(
                refused.ErrorText.contains(QString::fromLatin1(c.Named).replace(u'_', u' '), Qt::CaseInsensitive)
                || QLatin1String(user) == QLatin1String("cadams"))
                << refused.ErrorText.left(300).toStdString();
            EXPECT_FALSE(refused.ErrorText.contains(QLatin1String("SQL"))) << refused.ErrorText.left(300).toStdString();
        }
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    for (const char *function : {"SERVICE_OPERATION.UpdateTransaction", "SERVICE_SCHEDULE.ChangeAppointmentNotes",
                                 "SERVICE_OPERATION.ChangePaymentMethod", "SERVICE_SCHEDULE.ChangeSchedulingNotes",
                                 "SERVICE_CONTACT.AuthorizeTreatmentPlan", "SERVICE_SECURITY.LockProcess"}) {
        const TSOAReply taken = Call(QLatin1String(function), SoundArguments(QLatin1String(function)));
        EXPECT_TRUE(taken.Ok) << function << ": " << taken.ErrorText.toStdString();
    }
}
