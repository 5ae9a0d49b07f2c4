/*
 * Shows the fax settings as a modal dialog around one recipient panel and answers whether OK
 * closed it. Execute fills the panel from its arguments, then waits while the window is visible;
 * both buttons end the wait through CloseWith, which records the result and hides the form. The
 * choices stay in the panel's widgets, so a caller reads them through the accessors after Execute
 * returns. CanAccept is the one rule for OK: a panel change applies it to the button, and the
 * click asks it again.
 */
#include "Kit/KalmoraFaxSettingDialog.h"

#include "KalmoraClasses.User.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TKalmoraFaxSettingDialogModuleForm::TKalmoraFaxSettingDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraFaxSettingDialogModuleForm"));
    setWindowTitle(QStringLiteral("Fax Settings"));
    auto *title = new QLabel(QStringLiteral("Kalmora Fax Settings"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 14pt; font-weight: bold;"));
    // The title stands outside the layout at a fixed place and ends at y = 44, so the 67-pixel top
    // margin set below keeps the panel clear of it.
    title->setGeometry(16, 16, 400, 28);
    title->raise();

    pnlFax = new TKalmoraFaxRecipientPanel(this);
    // Digits only; OK takes exactly ten. A longer stored number shows whole,
    // so it is corrected rather than cut into another number.
    pnlFax->edtFaxNumber->setMaxLength(15);
    pnlFax->edtFaxNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), pnlFax->edtFaxNumber));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 59 + 8, 8, 8);
    root->addWidget(pnlFax, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    resize(470, 520);

    // Hooked up only now because UpdateOK touches btnOK, which has to exist before a change is
    // reported.
    pnlFax->OnChange = [this] { UpdateOK(); };
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CanAccept())
            CloseWith(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

int TKalmoraFaxSettingDialogModuleForm::RecipientIndex() const
{
    return pnlFax->cbxRecipient->currentIndex();
}

int TKalmoraFaxSettingDialogModuleForm::ContactLogCategoryID() const
{
    return pnlFax->CategoryID();
}

// A category the list does not hold is ignored and the present choice stays, so the categories
// must be loaded before this is called.
void TKalmoraFaxSettingDialogModuleForm::SetContactLogCategoryID(int Value)
{
    if (pnlFax->cbxCategory->ItemExists(QString::number(Value)))
        pnlFax->cbxCategory->SetAsInteger(Value);
}

QDate TKalmoraFaxSettingDialogModuleForm::FollowupDate() const
{
    return pnlFax->edtFollowupDate->date();
}

bool TKalmoraFaxSettingDialogModuleForm::CreateReminder() const
{
    return pnlFax->chkCreateReminder->isChecked();
}

// Ten digits pass, nine or eleven do not. isHidden tells whether the group itself was hidden,
// whereas isVisible would also be false while the dialog is not yet shown, and Execute asks before
// showing it.
bool TKalmoraFaxSettingDialogModuleForm::CanAccept() const
{
    if (pnlFax->edtRecipientName->text().trimmed().isEmpty())
        return false;
    if (pnlFax->edtFaxNumber->text().trimmed().size() != 10)
        return false;
    return pnlFax->grpContactLog->isHidden() || pnlFax->ResponsiblePartyID() > 0;
}

void TKalmoraFaxSettingDialogModuleForm::UpdateOK()
{
    btnOK->setEnabled(CanAccept());
}

// FResult is set before hide because hiding is what ends the wait in Execute. A window hidden any
// other way leaves mrNone there and counts as not accepted.
void TKalmoraFaxSettingDialogModuleForm::CloseWith(int AResult)
{
    FResult = AResult;
    setProperty("ModalResult", AResult);
    hide();
}

bool TKalmoraFaxSettingDialogModuleForm::Execute(const QStringList &ARecipiens, int ARecipientIndex,
                                                 const QString &AComment, bool AAddToContactLog, int AContactID,
                                                 int AContactLogCategoryID, int AResponsiblePartyID,
                                                 const QDate &AFollowupDate, bool ACreateReminder, bool ACompleted)
{
    pnlFax->SetRecipients(ARecipiens, true);
    // The combo lists its extra item even when it has nothing else to offer.
    pnlFax->cbxRecipient->setEnabled(!ARecipiens.isEmpty());
    // An index outside the list, such as -1, leaves the choice as SetRecipients made it.
    if (ARecipientIndex >= 0 && ARecipientIndex < pnlFax->RecipientCount())
        pnlFax->ChooseRecipient(ARecipientIndex);
    pnlFax->memComment->setPlainText(AComment);
    if (AContactID > 0) {
        pnlFax->ShowContactLog(true, AAddToContactLog);
        QStringList categories, users;
        for (const QString &line : CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CommentCategory"))
                                       .toString()
                                       .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
            categories << line;
        for (const QString &line : CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Users"))
                                       .toString()
                                       .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
            users << line;
        pnlFax->SetCategories(categories, -1);
        SetContactLogCategoryID(AContactLogCategoryID);
        TKalmoraUser *user = LoginUser();
        // A positive id wins; otherwise the signed-in user is proposed, and 0 goes in when nobody
        // is signed in.
        pnlFax->SetResponsibleParties(users, AResponsiblePartyID > 0 ? AResponsiblePartyID : (user ? user->ID() : 0));
        pnlFax->edtFollowupDate->setDate(AFollowupDate.isValid() ? AFollowupDate : QDate::currentDate());
        pnlFax->chkCreateReminder->setChecked(ACreateReminder);
        pnlFax->chkCompleted->setChecked(ACompleted);
    } else {
        // Both heights are read before the section is hidden, then taken off the form: 520 less
        // 180 gives 340, while 520 less 260 stops at the floor of 300.
        const int shorter = pnlFax->grpContactLog->sizeHint().height() + pnlFax->chkAddToContactLog->sizeHint().height();
        pnlFax->ShowContactLog(false, false);
        resize(width(), std::max(300, height() - shorter));
    }
    UpdateOK();
    if (ARecipiens.isEmpty())
        pnlFax->edtRecipientName->setFocus();

    // Cleared so that an answer from an earlier run cannot count for this one.
    FResult = mrNone;
    if (const auto runner = Seams::Find(KalmoraReportSeams::FaxSettingModal)) {
        runner(this);
    } else {
        // An event handled in the loop may delete the form. The guard turns null then, and the
        // function returns without touching a member again.
        QPointer<TKalmoraFaxSettingDialogModuleForm> guard(this);
        setWindowModality(Qt::ApplicationModal);
        show();
        while (guard && guard->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!guard)
            return false;
    }
    return FResult == mrOk;
}
