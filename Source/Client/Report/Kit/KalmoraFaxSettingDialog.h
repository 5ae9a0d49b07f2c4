// "Fax Settings": the classic report dialogs ask here whom a fax goes to and
// how it is filed in the contact log before they fax.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Seams.h"

#include <QDate>
#include <QStringList>


class QPushButton;
class TKalmoraFaxRecipientPanel;
class TKalmoraFaxSettingDialogModuleForm;

namespace KalmoraReportSeams {
// Runs the fax settings dialog's modal wait (tests answer it instead of a user).
constexpr TSeam<void(TKalmoraFaxSettingDialogModuleForm *)> FaxSettingModal{"Report.FaxSettingDialog.Modal"};
} // namespace KalmoraReportSeams

class TKalmoraFaxSettingDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFaxSettingDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKalmoraFaxRecipientPanel *pnlFax = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Shows the dialog modally; true when OK closed it. ARecipiens are
    // "name=fax" lines; the contact-log part is shown only with a contact.
    bool Execute(const QStringList &ARecipiens, int ARecipientIndex, const QString &AComment, bool AAddToContactLog,
                 int AContactID, int AContactLogCategoryID, int AResponsiblePartyID, const QDate &AFollowupDate,
                 bool ACreateReminder, bool ACompleted);

    int RecipientIndex() const;
    int ContactLogCategoryID() const;
    void SetContactLogCategoryID(int Value);
    QDate FollowupDate() const;
    bool CreateReminder() const;

    // Whether OK may close the dialog now.
    bool CanAccept() const;

private:
    void UpdateOK();
    void CloseWith(int AResult);
    int FResult = 0;
};
