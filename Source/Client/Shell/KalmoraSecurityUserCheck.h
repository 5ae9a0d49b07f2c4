// The checks a user account passes before anything of it is sent: the user
// name is not taken by another account, and a typed password keeps the
// practice's password rules. Rules that cannot be read refuse the password
// rather than let any through.
#pragma once

#include <QString>

class TKalmoraModuleForm;
struct TKalmoraPasswordRules;
class TDataSet;

struct TKalmoraUserRecordFault
{
    enum class TField { None, UserName, Password };
    TField Field = TField::None;
    // Duplicate names come as a message box (title, instruction, content);
    // password faults as a hint at the password edit (Message).
    QString Title;
    QString Instruction;
    QString Message;

    bool Failed() const { return Field != TField::None; }
};

// Shown when the global settings give no row to read the rules from.
inline const QString KalmoraPasswordRulesUnreadable =
    QStringLiteral("The password rules could not be read, so the password cannot be accepted.");

// The rules of a settings row; false without a dataset or row.
bool ReadPasswordRules(TDataSet *ASettings, TKalmoraPasswordRules &ARules);

// The first fault of the account, through the form's requests: the
// duplicate-name check for a non-empty name, then the password rules when
// a password was typed (ACheckPassword).
TKalmoraUserRecordFault CheckUserRecord(TKalmoraModuleForm *AForm, const QString &AUserName, int AUserID,
                                        const QString &APassword, bool ACheckPassword);
