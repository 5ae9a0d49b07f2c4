/*
 * Vets an account by asking the server about its name and by measuring a typed password against
 * rules read anew from the global settings. CheckUserRecord sends both requests through the
 * caller's form and stops at the first fault, so a taken name hides a password fault.
 * ReadPasswordRules turns the settings row into the rules that PasswordRuleViolation applies; an
 * empty message from there means the password passed.
 */
#include "Shell/KalmoraSecurityUserCheck.h"

#include "DB.h"
#include "FieldValue.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

bool ReadPasswordRules(TDataSet *ASettings, TKalmoraPasswordRules &ARules)
{
    if (!ASettings || !ASettings->Active() || ASettings->IsEmpty())
        return false;
    ASettings->First();
    // Starting from fresh rules drops whatever the caller's struct held. Without a PW_MIN_LENGTH
    // field the default minimum stays.
    ARules = TKalmoraPasswordRules();
    if (TField *f = ASettings->FindField(QStringLiteral("PW_MIN_LENGTH")))
        ARules.MinLength = f->AsInteger();
    ARules.NumRequired = FieldValue::Yes(ASettings, "PW_NUM_REQUIRED");
    ARules.SpecialCharRequired = FieldValue::Yes(ASettings, "PW_SPECIAL_CHAR_REQUIRED");
    ARules.UpperCharRequired = FieldValue::Yes(ASettings, "PW_UPPER_CHAR_REQUIRED");
    return true;
}

TKalmoraUserRecordFault CheckUserRecord(TKalmoraModuleForm *AForm, const QString &AUserName, int AUserID,
                                        const QString &APassword, bool ACheckPassword)
{
    TKalmoraUserRecordFault fault;
    // A blank name skips the server call and is no fault here; only a reply of 1 counts as taken.
    if (!AUserName.trimmed().isEmpty()
        && VarToInt(AForm->CallFunc(QLatin1String(KalmoraServiceNames::Security), QStringLiteral("CheckDuplicatedUsers"),
                                    {AUserName, AUserID}))
               == 1) {
        fault.Field = TKalmoraUserRecordFault::TField::UserName;
        fault.Title = QStringLiteral("Security User");
        fault.Instruction = QStringLiteral("Invalid user name.");
        fault.Message = QStringLiteral("The user name is already used by others.");
        return fault;
    }
    if (!ACheckPassword)
        return fault;
    std::unique_ptr<TDataSet> settings(
        AForm->OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GLOBAL_SETTING"), QVariantList{}));
    TKalmoraPasswordRules rules;
    QString message;
    if (!ReadPasswordRules(settings.get(), rules))
        message = KalmoraPasswordRulesUnreadable;
    else
        message = PasswordRuleViolation(APassword, rules);
    if (!message.isEmpty()) {
        fault.Field = TKalmoraUserRecordFault::TField::Password;
        fault.Message = message;
    }
    return fault;
}
