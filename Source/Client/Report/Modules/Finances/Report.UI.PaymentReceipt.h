// The payment receipt screen: the Printer page only, Print, Preview, Fax and
// Email (one message per receipt); "Payment Receipt with Details Options"
// for receipts with the services paid.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

#include <QStringList>

class TKalmoraPaymentReceiptReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentReceiptReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QPushButton *btnEmail = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;
    int GetFaxRecipients(TStrings *AList) override;
    void SendEmail(int &ErrCode, QString &ErrMsg) override;
    void EndReport() override;
    // E-mail is offered only beside Print, never with the fax entry chosen.
    void PrinterSwitched() override { UpdateEmailAction(); }
    bool EmailAllowed() const { return FIsEmailAllowed; }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool CheckEmailAllowed();
    void UpdateEmailAction();

    QStringList FPaymentHeaderIDs, FPaymentIDs;
    int FIncidentID = -1;
    bool FWithPayment = false;
    bool FIsEmailAllowed = false;
};

class TKalmoraPaymentReceiptReportModule
    : public TKalmoraTableReportModule<"PaymentReceipt", TKalmoraPaymentReceiptReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(QString PaymentHeaderIDs MEMBER FPaymentHeaderIDs)
    Q_PROPERTY(QString PaymentIDs MEMBER FPaymentIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(bool WithPayment MEMBER FWithPayment)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
    QString FPaymentHeaderIDs, FPaymentIDs;
    int FIncidentID = -1;
    bool FWithPayment = false;
};
