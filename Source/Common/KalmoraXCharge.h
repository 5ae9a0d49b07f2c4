// Card payments: the driver of the local card-terminal program, the client of
// the card-payment web service, and the purchase and refund steps that the
// payment screens run before a card payment is recorded.
#pragma once

#include "Currency.h"
#include "KalmoraHTTPS.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TDataSet;
class TKalmoraCustomResources;
class TKalmoraPayment;

// What a processor answered about one transaction.
struct TKalmoraCardReply
{
    QString AccountType; // the card brand, e.g. "VISA"
    QString AccountNo;   // the card number as the processor reports it (masked)
    QString AccountName;
    QString Expiration;
    QString XCAccountID; // the stored-card identifier (the web service's alias)
    QString Error;
    Currency Amount;     // the approved amount
    // False when the answer says the card was charged but gives no amount
    // that reads as one: the payment cannot be recorded, and is reported.
    bool AmountKnown = false;
};

// A card charged whose payment is not recorded (the server refused it, or
// the approved amount cannot be read): logged and told to the user, never
// dropped in silence.
void KalmoraReportUnpostedCardPayment(TKalmoraCustomResources *AResources, const TKalmoraPayment &APayment,
                                      const QString &AReason);
// The same for a card refunded whose reversal is not recorded (APayment's
// amount is what the card gave back).
void KalmoraReportUnrecordedCardRefund(TKalmoraCustomResources *AResources, const TKalmoraPayment &APayment,
                                       const QString &AReason);

// Amount texts: the terminal program reads the workstation's number format,
// the web service always a "." decimal separator; no grouping, no trailing
// zeros ("12.5", "100").
QString XChargeAmountText(Currency Amount);
QString ZariruDariredAmountText(Currency Amount);

// Drives the card-terminal program for one transaction: starts it with its
// switches and reads the answer from its result file.
class TKalmoraXChargeClient
{
public:
    TKalmoraXChargeClient(const QString &XCUserName, const QString &XCPassword, const QString &AClerkName);

    const QString &Executable() const { return FXChargeExecutable; }
    void SetExecutable(const QString &Value) { FXChargeExecutable = Value; }
    const QString &ResultFileFolder() const { return FResultFileFolder; }
    void SetResultFileFolder(const QString &Value) { FResultFileFolder = Value; }
    const QString &ReceiptID() const { return FReceiptID; }
    void SetReceiptID(const QString &Value) { FReceiptID = Value; }
    // Seconds the program may take before it is stopped and the transaction
    // fails; 0 waits without limit.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int Value) { FTimeout = Value; }

    // The result file's text (or the failure lines when it is missing).
    QString Purchase(bool DR, const QString &XCAccountID, Currency Amount);
    QString Return(bool DR, const QString &XCAccountID, Currency Amount);

    // The transaction's own switches, before the common ones are appended.
    static QStringList PurchaseSwitches(bool DR, const QString &XCAccountID, Currency Amount);
    static QStringList ReturnSwitches(bool DR, const QString &XCAccountID, Currency Amount);
    // Where the program is told to write its answer.
    QString ResultFileName() const;

    // Approved when RESULT is "SUCCESS" (any case); otherwise only Error is set.
    static bool CheckResult(const QString &XChargeResult, TKalmoraCardReply &AReply);

protected:
    QString RunTerminal(QStringList Switches);

private:
    QString FXChargeExecutable;
    QString FXCUserName;
    QString FXCPassword;
    QString FClerkName;
    QString FResultFileFolder;
    QString FReceiptID;
    // Seconds; 0 waits for as long as the clerk keeps the program open: the
    // card may be approved at any moment, and a stopped program would lose it.
    int FTimeout = 0;
};

// The card-payment web service. Address and merchant credentials are the
// workstation's ("ZariruDarired.config"); the receipt number and the clerk are
// set before each transaction.
class TKalmoraZariruDarired : public TKalmoraHTTPSClient
{
public:
    using TPairs = QList<QPair<QString, QString>>;

    explicit TKalmoraZariruDarired(QObject *Owner = nullptr);

    QString Url, AuthKey, WebID, TerminalID;
    QString ReceiptID, ClerkName;

    bool IsAvailable() const;
    QString Purchase(bool DR, const QString &Alias, Currency Amount);
    // Every refund is a credit return, whatever the card.
    QString Return(bool DR, Currency Amount);
    bool CheckResult(const QString &GPResult, TKalmoraCardReply &AReply) const;
    // Appends the receipt row of an approved reply to ds (the fields of
    // "CC_TRANSACTION"); answers the error text, empty when a row was added.
    QString Parse(const QString &GPResult, TDataSet *ds) const;

    // The <REQUEST> body: credentials, fixed options, order and clerk, then
    // the pairs, every value XML-escaped.
    QString RequestParameters(const TPairs &Pairs) const;

protected:
    QString SendRequest(const TPairs &Pairs);
};

// The purchase and refund steps of a card payment. The central data module
// owns the web client; a workstation may override where the card program
// and its result folder are.
class TKalmoraCardPayments
{
public:
    explicit TKalmoraCardPayments(TKalmoraCustomResources *AResources, TKalmoraZariruDarired *AZariruDarired = nullptr);

    QString ExecFileOverride;     // "//kalmora3/xcharge/execfile"
    QString ResultFolderOverride; // "//kalmora3/xcharge/resultfolder"
    int TerminalTimeout = 0; // seconds, 0: no limit (see TKalmoraXChargeClient)

    // True when the payment may be recorded: no card processing was needed
    // or the card was charged; the payment then carries the card's answer.
    bool XChargePurchase(TKalmoraPayment &APayment);
    bool XChargeReturn(TKalmoraPayment &APayment);

    // The payment method mapped to a card type, -1 when none.
    int PaymentMethodOf(bool DR, const QString &AccountType);
    // True when a payment of this method and party goes through the card
    // program (what XChargePurchase and XChargeReturn would run).
    bool TakesCard(const TKalmoraPayment &APayment);

private:
    struct TCardRun;
    bool Process(TKalmoraPayment &APayment, bool AReturn);
    // Steps of Process.
    bool ReadCardSetup(const TKalmoraPayment &APayment, TCardRun &Run);
    bool ChargeOnDevice(const TKalmoraPayment &APayment, bool AReturn, TCardRun &Run);
    bool ChargeThroughClient(const TKalmoraPayment &APayment, bool AReturn, TCardRun &Run, bool &Approved);
    void TakeReply(TKalmoraPayment &APayment, bool AReturn, const TCardRun &Run);

    TKalmoraCustomResources *FResources;
    TKalmoraZariruDarired *FZariruDarired;
};
