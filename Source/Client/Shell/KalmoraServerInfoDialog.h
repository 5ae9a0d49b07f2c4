// One entry of the workstation's server list: description, host and port.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKNumericEdit;
class TKTextEdit;

// Whether a port text is a whole number from 1 to 65535.
bool IsValidServerPort(const QString &APort);

class TKalmoraServerInfoDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraServerInfoDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraServerInfoDialogForm() override;

    // True on OK; Host and Port come back trimmed, an empty port as "8099".
    bool Execute(const QString &ATitle, QString &Description, QString &Host, QString &Port);

    // OK: refused with a hint while the port is no port number.
    void btnOKClick();
    // OK is enabled while description, host and port are all filled in.
    void UpdateButtons();

    QLabel *lblTitle = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKTextEdit *edtHost = nullptr;
    TKNumericEdit *edtPort = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    virtual void ShowFieldHint(QWidget *AControl, const QString &AMessage);
};
