/*
 * Signs a user in by repeating the login dialog until the server answers a positive user ID or the
 * user cancels. Execute drives the loop: it keeps the name, password, office and status text
 * between rounds, so the dialog reopens with what was entered and why it failed. An answer of zero
 * leads to the password reset, which always ends the session it ran in and sends the user back to
 * the dialog. The dialogs and the address lookup are virtual, so the loop can run with
 * substitutes.
 */
#include "Shell/KalmoraSignIn.h"

#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraSignInLocal {
const QString Security = QLatin1String(KalmoraServiceNames::Security);
const QString ResetTitle = QStringLiteral("Reset Password");
} // namespace KalmoraSignInLocal

// Falls back to the global resources as they are at construction. If those are null too, Execute
// answers -1 without showing a dialog.
TKalmoraSignInLoop::TKalmoraSignInLoop(TKalmoraCustomResources *AResources)
    : FResources(AResources ? AResources : KalmoraCustomResources)
{
}

TKalmoraSignInLoop::~TKalmoraSignInLoop() = default;

int TKalmoraSignInLoop::Execute()
{
    if (!FResources)
        return -1;
    QString password, message;
    UserName.clear();
    // The office is asked for once, before the first dialog, so a choice the user makes later is
    // kept across failed attempts.
    LocationID = VarToInt(FResources->CallFunc(KalmoraSignInLocal::Security, QStringLiteral("LastLoginLocation"), {PublicIPAddress()}));
    for (;;) {
        if (!RunLoginDialog(UserName, password, message, LocationID))
            return -1;
        // Starts at a failure value, so only a completed SignIn with a positive ID can leave the
        // loop.
        int result = -1;
        try {
            result = FResources->SignIn(UserName, password, LocationID);
            // Every failing path sets the message, so the next dialog never shows the text of an
            // earlier round. For example, -1 shows the denial, while 0 shows it only if the reset
            // supplies no text of its own.
            if (result <= 0)
                message = QStringLiteral(" Access denied.");
            if (result == 0) {
                const QString reset = ResetExpiredPassword(UserName, password);
                if (!reset.isEmpty())
                    message = reset;
            }
        } catch (const EAbort &) {
            // An abort is reported only in the dialog's status text. Other exceptions also open an
            // error box with their details.
            message = QStringLiteral("System Error");
            result = -1;
        } catch (const std::exception &e) {
            message = QStringLiteral("System Error");
            FResources->ShowMessage(mtError, QStringLiteral("Login"), ExceptionMessage(e), QString());
            result = -1;
        }
        if (result > 0)
            return result;
    }
}

QString TKalmoraSignInLoop::ResetExpiredPassword(const QString &AUserName, QString &APassword)
{
    // The expired sign-in opened a session; it must not outlive the attempt,
    // also when the user cancels the reset or the change fails with an error.
    struct TSignOut
    {
        // The destructor runs on each way out of the method, including an exception from
        // ChangePassword. It swallows errors because one thrown during unwinding would terminate
        // the program.
        TKalmoraCustomResources *Resources;
        ~TSignOut()
        {
            try {
                Resources->SignOut();
            } catch (...) {
                // The attempt's own error (if any) is the one the user sees.
            }
        }
    } signOut{FResources};
    FResources->ShowMessage(mtInformation, KalmoraSignInLocal::ResetTitle, QStringLiteral("Please reset your pasword"),
                            QStringLiteral("Your password has expired."));
    // A copy, so a name edited in the reset dialog does not alter the one the login dialog shows
    // next.
    QString name = AUserName, oldPassword, newPassword;
    QString message;
    if (RunChangePasswordDialog(name, oldPassword, newPassword)) {
        const int changed =
            VarToInt(FResources->CallFunc(KalmoraSignInLocal::Security, QStringLiteral("ChangePassword"), {name, oldPassword, newPassword}));
        if (changed > 0)
            message = QStringLiteral("Please use the new password to login.");
        else
            FResources->ShowMessage(mtError, KalmoraSignInLocal::ResetTitle, QStringLiteral("Falied to reset password."),
                                    QStringLiteral("Access Denied, the user name/password combination doesn't match "
                                                   "with what's in the system."));
        // Cleared whether or not the change succeeded, so the next login dialog does not offer the
        // expired password again. After a cancel it is kept.
        APassword.clear();
    }
    return message;
}

bool TKalmoraSignInLoop::RunLoginDialog(QString &AUserName, QString &APassword, const QString &AMsg,
                                        int &ALocationID)
{
    TKalmoraLoginDialogForm dialog;
    if (!dialog.Execute(AUserName, APassword, AMsg, ALocationID))
        return false;
    // Written back only after acceptance; a cancelled dialog leaves the caller's name and password
    // as they were.
    AUserName = dialog.UserName();
    APassword = dialog.Password();
    return true;
}

bool TKalmoraSignInLoop::RunChangePasswordDialog(QString &AUserName, QString &AOldPassword, QString &ANewPassword)
{
    TKalmoraChangePasswordDialogForm dialog;
    return dialog.Execute(AUserName, AOldPassword, ANewPassword);
}

QString TKalmoraSignInLoop::PublicIPAddress()
{
    // Both the client and its callback may be unset. The empty string then goes to the server as
    // the address.
    if (TKalmoraAppTransportClient *client = FResources->TransportClient(); client && client->PublicIPAddress)
        return client->PublicIPAddress();
    return QString();
}
