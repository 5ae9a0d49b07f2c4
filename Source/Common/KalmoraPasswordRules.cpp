/*
 * Sorts each character of a password into a class and checks the classes found, and the length,
 * against the rules.
 */
#include "KalmoraPasswordRules.h"

// Only plain ASCII letters and digits are recognised as such: "_" (95) and "}" (125) are special,
// while "~" (126) and "É" (201) count for nothing.
TKalmoraPasswordCharClass PasswordCharClass(QChar AChar)
{
    const ushort c = AChar.unicode();
    if (c >= '0' && c <= '9')
        return TKalmoraPasswordCharClass::Digit;
    if (c >= 'A' && c <= 'Z')
        return TKalmoraPasswordCharClass::Upper;
    if ((c >= 'a' && c <= 'z') || c <= 32 || c > 125)
        return TKalmoraPasswordCharClass::NotCounted;
    return TKalmoraPasswordCharClass::Special;
}

// Collects the classes in one pass, then reports only the first broken rule: "abc" with a minimum
// of 6 and a number required gets the length message alone. Characters that are not counted still
// add to the length, which is measured in UTF-16 units.
QString PasswordRuleViolation(const QString &APassword, const TKalmoraPasswordRules &ARules)
{
    bool digit = false, special = false, upper = false;
    for (const QChar c : APassword) {
        switch (PasswordCharClass(c)) {
        case TKalmoraPasswordCharClass::Digit:
            digit = true;
            break;
        case TKalmoraPasswordCharClass::Upper:
            upper = true;
            break;
        case TKalmoraPasswordCharClass::Special:
            special = true;
            break;
        case TKalmoraPasswordCharClass::NotCounted:
            break;
        }
    }
    if (ARules.MinLength > 0 && APassword.size() < ARules.MinLength)
        return QStringLiteral("The password must be at least %1 characters long.").arg(ARules.MinLength);
    if (ARules.NumRequired && !digit)
        return QStringLiteral("The password must include at least one number.");
    if (ARules.SpecialCharRequired && !special)
        return QStringLiteral("The password must include at least one special character.");
    if (ARules.UpperCharRequired && !upper)
        return QStringLiteral("The password must include at least one character that is in uppercase.");
    return QString();
}
