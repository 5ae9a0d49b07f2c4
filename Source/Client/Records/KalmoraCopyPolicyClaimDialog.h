// Asks before the policy, group, ID and claim numbers of an incident's payor
// are written into every earlier invoice of that payor.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;

class TKalmoraCopyPolicyClaimDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraCopyPolicyClaimDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraCopyPolicyClaimDialogForm() override;

    // True for "Process"; "Cancel" (the default, also Esc) answers false.
    bool Execute();

    QLabel *lblText = nullptr;
    QPushButton *btnProcess = nullptr;
    QPushButton *btnCancel = nullptr;
};
