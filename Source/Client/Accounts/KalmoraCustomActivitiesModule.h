// The common base of the account activity views: the account operations
// every view runs on rows of its own tree (record and apply payments, change
// or reverse them, resubmit a service, ask notes, validate deletions, print
// receipts, open a service's history).
#pragma once

#include "KalmoraEmbeddedModule.h"

#include <QDateTime>
#include <QString>

class TDataSet;
class TKalmoraPayment;
class TKalmoraTransaction;
class TStrings;

class TKalmoraCustomActivitiesModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
};

class TKalmoraCustomActivitiesModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomActivitiesModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraCustomActivitiesModuleForm() override;

    // TransactionFees: strings are charge-line IDs, objects their
    // TKalmoraTransaction rows. True when anything was posted, transferred
    // or invoiced.
    bool RecordIncidentPayment(int IncidentID, int ClientID, TStrings *TransactionFees);
    bool RecordPayorPayment(int PayorID, TStrings *TransactionFees);
    int PostIncidentPayment(int ClientID, int IncidentID, int PartyID, TKalmoraPayment &APayment,
                            TStrings *TransactionFees);
    int PostWriteOffPayment(int ClientID, int IncidentID, int PartyID, TKalmoraPayment &APayment,
                            TStrings *TransactionFees);
    bool ApplyOverpaymentToService(TKalmoraTransaction *APayment, TStrings *ATransactionFees);
    bool EditPaymentMethod(int PaymentHeaderID, int PaymentID);
    void ReversePaymentList(TStrings *Payments);
    int ResubmitService(const QString &ATitle, int TransactionFeeID, int InvoiceStyleID);
    bool AskSubmissionNote(const QString &ATitle, int AInvoiceStyleID, QString &Code, QString &ReferenceNo,
                           QString &Note);
    bool AskTransferComment(QDateTime &TransferDate, QString &Comment);
    bool ValidateInvoiceEdit(const QString &InvoiceIDs);
    bool ValidateTransactionsDelete(const QString &TransactionIDs, bool ShowPayments, bool ShowInvoices);
    bool ShowInvalidateDialog(TDataSet *ds);
    void PrintGenericReceipt(const QString &InvoiceIDs);
    void ShowServiceHistory(int TransactionFeeID);
};
