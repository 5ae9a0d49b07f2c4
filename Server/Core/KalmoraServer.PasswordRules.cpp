/*
 * Reads the password rules from the settings row and tests a password against them. Violation
 * calls StoredRules on each check, so a changed setting applies to the next password. Nothing is
 * kept between calls, and a blank password has its own message.
 */
#include "Core/KalmoraServer.PasswordRules.h"

#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerPasswordRules {

TKalmoraPasswordRules StoredRules(TKalmoraServer &AServer)
{
    TKalmoraPasswordRules rules;
    AServer.Run([&rules](QSqlDatabase &db) {
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA"));
        // Without the table, or without a row below, the rules keep the values they were
        // constructed with.
        if (have.isEmpty())
            return;
        // NULL holds the place of an absent column, so positions 0 to 3 stay fixed.
        QStringList select;
        for (const char *c : {"PW_MIN_LENGTH", "PW_NUM_REQUIRED", "PW_SPECIAL_CHAR_REQUIRED", "PW_UPPER_CHAR_REQUIRED"})
            select << (have.contains(QLatin1String(c)) ? QString::fromLatin1(c) : QStringLiteral("NULL"));
        QSqlQuery q =
            SQLExec(db, QStringLiteral("SELECT %1 FROM KALMORA ORDER BY ID LIMIT 1").arg(select.join(QStringLiteral(", "))));
        if (!q.next())
            return;
        const auto yes = [&q](int AColumn) { return VarToStr(q.value(AColumn)).trimmed().toUpper() == QLatin1String("Y"); };
        rules.MinLength = VarToInt(q.value(0));
        rules.NumRequired = yes(1);
        rules.SpecialCharRequired = yes(2);
        rules.UpperCharRequired = yes(3);
    });
    return rules;
}

QString Violation(TKalmoraServer &AServer, const QString &APassword)
{
    return PasswordRuleViolation(APassword, StoredRules(AServer));
}

QString BlankPasswordText()
{
    return QStringLiteral("The new password cannot be blank.");
}

} // namespace KalmoraServerPasswordRules
