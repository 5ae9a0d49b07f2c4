// The password reset: old and new password, checked against the practice's
// password rules before the dialog closes. It changes nothing on the server
// itself; the sign-in loop and the main window send the change.
#pragma once

#include "KalmoraPasswordRules.h"
#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKPasswordEdit;
class TKTextEdit;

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
