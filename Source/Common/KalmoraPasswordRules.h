// The practice's password rules ("PW_MIN_LENGTH", "PW_NUM_REQUIRED",
// "PW_SPECIAL_CHAR_REQUIRED", "PW_UPPER_CHAR_REQUIRED" of the global
// settings). The screens check them before they send a password and the
// server checks them again before it stores one.
#pragma once

#include <QString>

struct TKalmoraPasswordRules
{
    int MinLength = 0; // 0 or less: no minimum
    bool NumRequired = false;
    bool SpecialCharRequired = false;
    bool UpperCharRequired = false;
};

enum class TKalmoraPasswordCharClass { Digit, Upper, Special, NotCounted };

// Digits "0".."9", upper case "A".."Z"; lower case letters, codes 32 and
// below and codes above 125 do not count; every other code is special.
TKalmoraPasswordCharClass PasswordCharClass(QChar AChar);
// The message of the first rule the password breaks, in the order length,
// number, special character, upper case; empty when it keeps them all.
QString PasswordRuleViolation(const QString &APassword, const TKalmoraPasswordRules &ARules);
