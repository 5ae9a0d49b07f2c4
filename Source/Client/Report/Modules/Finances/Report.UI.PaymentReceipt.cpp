/*
 * Feeds the payment receipt report from its option dialog. View initialization copies the receipt
 * and payment IDs out of the module, tests once whether every receipt has a usable e-mail address
 * and keeps the answer for the Email action. ApplyOptions later hands the same IDs to the report
 * and hooks its batch callback into the mailer, which SendEmail then runs. The copied IDs are the
 * shared state, so initialization has to come before the e-mail test, the options and the fax
 * lookup.
 */
#include "Modules/Finances/Report.UI.PaymentReceipt.h"

#include "DB.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraSMTPClient.h"
#include "Modules/Finances/Report.PaymentReceipt.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportUIPaymentReceiptLocal {

// Nothing refers to this object by name; it does its work in its constructor during static
// initialization.
const TKalmoraModuleRegistrar<TKalmoraPaymentReceiptReportModule> Registrar;

} // namespace ReportUIPaymentReceiptLocal

TKalmoraPaymentReceiptReportModuleForm::TKalmoraPaymentReceiptReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"PaymentReceipt").OptionsCaption));
    btnEmail = KalmoraReportControls::AddEmailButton(this, btnPrint, actEmail);
}

TKalmoraReportClass TKalmoraPaymentReceiptReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPaymentReceiptReport>;
}

void TKalmoraPaymentReceiptReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // With a module of another class the cast gives null and the fields keep their defaults: no
    // IDs, incident -1, no payment details.
    if (const auto *m = qobject_cast<const TKalmoraPaymentReceiptReportModule *>(Module())) {
        FPaymentHeaderIDs = KalmoraReportControls::ContextIDs(m->FPaymentHeaderIDs);
        FPaymentIDs = KalmoraReportControls::ContextIDs(m->FPaymentIDs);
        FIncidentID = m->FIncidentID;
        FWithPayment = m->FWithPayment;
    }
    if (FWithPayment)
        setWindowTitle(QStringLiteral("Payment Receipt with Details Options"));
    // The test reads the ID lists copied above, and UpdateEmailAction reads its result, so this
    // order has to stay.
    FIsEmailAllowed = CheckEmailAllowed();
    UpdateEmailAction();
}

bool TKalmoraPaymentReceiptReportModuleForm::CheckEmailAllowed()
{
    // A negative header names a payment.
    QList<int> asked;
    for (const QString &id : FPaymentHeaderIDs)
        asked << id.toInt();
    // Payment IDs count only when there is no header ID. Payments 12 and 15 without a header are
    // asked for as -12 and -15.
    if (asked.isEmpty())
        for (const QString &id : FPaymentIDs)
            asked << -id.toInt();
    if (asked.isEmpty())
        return false;
    // One receipt without a plausible address turns e-mail off for the whole set, and the loop
    // stops there without asking for the rest.
    for (int header : asked) {
        const std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ReceiptEmailInfo"),
                                                     {QStringLiteral("PaymentHeaderID")}, {header}));
        if (!ds)
            return false;
        const TField *to = ds->FindField(QStringLiteral("TO_ADDRESS"));
        if (ds->IsEmpty() || !to || !IsPlausibleEmailAddress(to->AsString().trimmed()))
            return false;
    }
    const TKalmoraEmailSettings *mail = Resources() ? Resources()->EmailSettings() : nullptr;
    return mail && !mail->SMTPHost.trimmed().isEmpty();
}

void TKalmoraPaymentReceiptReportModuleForm::UpdateEmailAction()
{
    actEmail->setEnabled(actEmail->isVisible() && actPrint->isVisible() && actPrint->isEnabled() &&
                         (!FPaymentHeaderIDs.isEmpty() || !FPaymentIDs.isEmpty()) && FIsEmailAllowed);
}

void TKalmoraPaymentReceiptReportModuleForm::EndReport()
{
    TKalmoraReportOptionDialogModuleForm::EndReport();
    UpdateEmailAction();
}

bool TKalmoraPaymentReceiptReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (auto *r = ReportOfClass<TKalmoraPaymentReceiptReport>(AReport)) {
        r->IsEmailing = AState == rsEmail;
        r->IncidentID = FIncidentID;
        r->WithPayment = FWithPayment;
        r->PaymentHeaderIDs = FPaymentHeaderIDs.join(u',');
        r->PaymentIDs = FPaymentIDs.join(u',');
        // The callback keeps a bare pointer to the report, so the report has to live as long as
        // the mailer may call it.
        if (TKalmoraEmailReport *mail = EmailReport())
            mail->OnEmailBatch = [r](TKalmoraCustomEmailReport *S, int I, QString &F, QString &FN, QString &T,
                                     QString &C, QString &Sub, QStringList &B, bool &Skip) {
                r->UpdateEmailBatch(S, I, F, FN, T, C, Sub, B, Skip);
            };
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

int TKalmoraPaymentReceiptReportModuleForm::GetFaxRecipients(TStrings *AList)
{
    const int inherited = TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(AList);
    if (!Resources() || !Module())
        return inherited;
    // An incident ID wins over the headers, and the default of -1 falls through. Two or more
    // headers name no single receipt, so the inherited result stands.
    if (FIncidentID >= 1)
        return Resources()->GetFaxRecipients(FIncidentID, 1, AList);
    if (FPaymentHeaderIDs.size() == 1)
        return Resources()->GetFaxRecipients(FPaymentHeaderIDs.first().toInt(), 4, AList);
    return inherited;
}

void TKalmoraPaymentReceiptReportModuleForm::SendEmail(int &ErrCode, QString &ErrMsg)
{
    // One message per receipt, never one joined PDF to one recipient.
    ErrMsg = EmailReport()->EmailBatch(ErrCode, false);
}
