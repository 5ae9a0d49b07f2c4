// The sign-in dialog: user name, password and the office to sign in at. It
// signs nobody in itself; it reads the office list and hands the values to
// the sign-in loop. The same dialog also serves as a plain credential prompt.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class QFormLayout;
class QVBoxLayout;
class TKComboBox;
class TKPasswordEdit;
class TKTextEdit;

class TKalmoraLoginDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    // The path of the maker's news page behind the link.
    static const QString NewsAddress;

    explicit TKalmoraLoginDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraLoginDialogForm() override;

    // True when "Login" was pressed; LocationID comes in as the office to
    // preselect and goes out as the chosen office's ID (-1 when none).
    bool Execute(const QString &AUserName, const QString &APassword, const QString &AMsg, int &LocationID);
    // A credential prompt: the field labels, the status message, the window
    // caption and the title are given; no office list and no news line.
    bool Execute(const QString &UserNameDescrip, const QString &PasswordDescrip, const QString &Msg,
                 const QString &Title, const QString &Description);

    QString UserName() const;
    void SetUserName(const QString &Value);
    QString Password() const;

    QLabel *imgKalmoraLogo = nullptr;
    QLabel *lblTitle = nullptr;
    QWidget *pnlLogin = nullptr;
    TKComboBox *cbxLoginLocations = nullptr;
    TKTextEdit *edtUserName = nullptr;
    TKPasswordEdit *edtPassword = nullptr;
    QLabel *imgLogin = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *pnlUrl = nullptr;
    QLabel *url = nullptr;
    QLabel *StatusBar = nullptr;

protected:
    void DoShow() override;
    // Opens the news link's address.
    virtual void OpenLink(const QString &AHref);

private:
    void BuildLogoStrip(QVBoxLayout *ARoot);
    QWidget *BuildLoginPanel();
    QWidget *BuildNewsPanel();
    QLabel *BuildStatusBar();
    void ConnectHandlers();
    void SetRowLabel(QWidget *AField, const QString &ACaption);
    void SetLocationsVisible(bool AVisible);

    QFormLayout *FFields = nullptr;
};
