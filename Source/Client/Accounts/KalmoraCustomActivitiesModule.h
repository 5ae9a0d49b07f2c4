// The common base of the account activity views: the account operations
// every view runs on rows of its own tree (record and apply payments, change
// or reverse them, resubmit a service, ask notes, validate deletions, print
// receipts, open a service's history).
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TKalmoraChangePaymentDialogForm;
class TKalmoraInvalidateDialogForm;
class TKalmoraPayment;
class TKalmoraSubmissionNoteDialogForm;
class TKalmoraTransaction;
class TKalmoraTransferCommentDialogForm;
class TStrings;

// The dialogs the account operations open, each created for one call. By
// default they are the real dialogs; tests put fakes or scripted dialogs in
// their place and restore the defaults with a fresh instance.
struct TKalmoraActivitiesDialogs
{
    TKalmoraActivitiesDialogs();

    // The apply-payments dialog's two entry points.
    std::function<bool(QObject *AOwner, TStrings *TransactionFees, int IncidentID, int ClientID, int &PartyID,
                       TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, QDateTime &TransferDate,
                       QString &TransferDescription)>
        ApplyByIncident;
    std::function<bool(QObject *AOwner, TStrings *TransactionFees, int PayorID, TKalmoraPayment &ARegularPayment,
                       TKalmoraPayment &AWriteOffPayment)>
        ApplyByPayor;
    // The payment dialog reversing payments (comma-separated IDs).
    std::function<bool(QObject *AOwner, const QString &Payments, TKalmoraPayment &APayment)> Refund;
    std::function<bool(QObject *AOwner, TKalmoraTransaction *APayment, TStrings *ATransactionFees)> ApplyOverpayment;
    // The payment detail dialogs, created here and run by the operation.
    std::function<std::unique_ptr<TKalmoraChangePaymentDialogForm>(QObject *AOwner)> ChangePayment;
    std::function<std::unique_ptr<TKalmoraSubmissionNoteDialogForm>()> SubmissionNote;
    std::function<std::unique_ptr<TKalmoraTransferCommentDialogForm>(QObject *AOwner)> TransferComment;
    std::function<std::unique_ptr<TKalmoraInvalidateDialogForm>()> Invalidate;
};

// The one set of the program.
TKalmoraActivitiesDialogs &KalmoraActivitiesDialogs();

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
    // Why applying an unapplied payment to the incident's services failed.
    static void ShowApplyOverpaymentFailed();

    // The single argument of "ApplyPayments": one compact JSON object, members
    // in the order the server reads them, non-ASCII as \uXXXX, money as exact
    // decimal text. The regular payment takes the rows whose Applied text is
    // not empty, the write-off the rows whose WriteOff is not 0.
    static QString PaymentRecord(int ClientID, int IncidentID, int PartyID, int LocationID,
                                 const TKalmoraPayment &APayment, bool AWriteOff, TStrings *TransactionFees);

protected:
    // The signed-in user may use the screen or action of right ARight (at any location).
    bool Access(int ARight) const;

private:
    int PostPayment(int ClientID, int IncidentID, int PartyID, TKalmoraPayment &APayment, bool AWriteOff,
                    TStrings *TransactionFees);
    // The regular payment of an entry; a payment the server did not record is
    // reported (with the card's approval when the card was charged).
    int PostRegularPayment(int ClientID, int IncidentID, int PartyID, TKalmoraPayment &APayment,
                           TStrings *TransactionFees);
    // Balance transfers of the rows that ask for one; the answers of the
    // transfers to the client, joined by ",". AChanged is set by any transfer.
    QString TransferBalances(TStrings *TransactionFees, const QDateTime &TransferDate, const QString &Comment,
                             bool &AChanged);
    void ApplyOverpaymentAfterPayment(int IncidentID, const QString &ClientTransfers);
    void PrintReceipt(int PaymentHeaderID, const TKalmoraPayment &APayment);
    // Runs a validation query over a queue of the IDs; the queue is always
    // ended once opened, and a refused queue is a failure the user is told of.
    bool ValidateQueued(const QString &IDs, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args, const QString &AWhat);
    // The view is idle while a dialog is open; nested operations pause it once.
    void PauseView();
    void ResumeView();
    int FPaused = 0;
};
