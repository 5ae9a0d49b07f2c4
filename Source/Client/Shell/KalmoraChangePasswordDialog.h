// The password reset: old and new password, checked against the practice's
// password rules before the dialog closes. It changes nothing on the server
// itself; the sign-in loop and the main window send the change.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKPasswordEdit;
class TKTextEdit;

// The practice's password rules ("PW_MIN_LENGTH", "PW_NUM_REQUIRED",
// "PW_SPECIAL_CHAR_REQUIRED", "PW_UPPER_CHAR_REQUIRED" of the global settings).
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

class TKalmoraChangePasswordDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraChangePasswordDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraChangePasswordDialogForm() override;

    // True when OK passed the checks; the three fields come back. A user
    // name given is shown read-only, and so is an old password given.
    bool Execute(QString &AUserName, QString &AOldPassword, QString &ANewPassword);

    // OK: the checks in order; a failure is shown at its field and keeps
    // the dialog open.
    void btnOKClick();

    QLabel *lblTitle = nullptr;
    QLabel *Label1 = nullptr;
    TKTextEdit *edtUserName = nullptr;
    TKPasswordEdit *edtOldPassword = nullptr;
    TKPasswordEdit *edtNewPassword = nullptr;
    TKPasswordEdit *edtConfirmPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // The rules of the global settings; false when no result set came back.
    virtual bool ReadPasswordRules(TKalmoraPasswordRules &ARules);
    // A warning hint at the faulty field.
    virtual void ShowFieldHint(QWidget *AControl, const QString &AMessage);
    virtual void HideFieldHint();
    void DoShow() override;

private:
    bool FFocusNewPassword = false;
};
