// What the texting service is, shown when the practice has no account there;
// and the shell's wiring of the outside-service operations to their dialogs.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKalmoraOutsideServices;

class TKalmoraWiredClientDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    // ASupportEmail: the support address the mail link opens (none when empty).
    explicit TKalmoraWiredClientDialogForm(const QString &ASupportEmail, QWidget *AParent = nullptr);

    // Opens the clicked link ("mailto:" opens the mail program).
    void HtLabel1UrlClick(const QString &AHref);

    QLabel *lblTitle = nullptr;
    QLabel *HtLabel1 = nullptr;
    QPushButton *btnOK = nullptr;
};

// Fills the seams of the operations with the comment dialog and the dialog above.
void InstallOutsideServiceDialogs(TKalmoraOutsideServices &AServices, QWidget *AParent = nullptr);
