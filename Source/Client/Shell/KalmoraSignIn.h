// The sign-in loop of the main window: the login dialog comes back until the
// user is signed in or gives up; an expired password is reset on the way.
// The main window runs it from "Sign in", at its first show and after a lost
// session, and starts the modules when it answers a user ID.
#pragma once

#include <QString>

class TKalmoraCustomResources;

class TKalmoraSignInLoop
{
public:
    explicit TKalmoraSignInLoop(TKalmoraCustomResources *AResources = nullptr);
    virtual ~TKalmoraSignInLoop();

    // The signed-in user's ID, or -1 when the user cancelled the dialog.
    int Execute();

    // The name of the last attempt and its office.
    QString UserName;
    int LocationID = -1;

protected:
    // The login dialog; false when cancelled.
    virtual bool RunLoginDialog(QString &AUserName, QString &APassword, const QString &AMsg, int &ALocationID);
    // The change-password dialog; false when cancelled.
    virtual bool RunChangePasswordDialog(QString &AUserName, QString &AOldPassword, QString &ANewPassword);
    // The workstation's public address the server remembers offices by.
    virtual QString PublicIPAddress();

private:
    // The expired password: reset, then sign out; answers the status text.
    QString ResetExpiredPassword(const QString &AUserName, QString &APassword);

    TKalmoraCustomResources *FResources;
};
