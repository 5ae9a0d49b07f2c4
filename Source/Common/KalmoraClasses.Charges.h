// The records that carry money through the screens: a service charge being
// entered and posted (split by the billing-rule engine, checked against the
// coding edits, posted as a server transaction with one fee line per charged
// party), a node of an account-activity tree and a payment being entered.
//
// Amounts exist twice where a fee allows fractions of a cent: rounded to
// cents and the "4" figure kept at four decimals.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <exception>
#include <memory>
#include <vector>

class QJsonObject;
class TStrings;
class TKalmoraBillingRules;
class TKalmoraBillingRuleEntry;
struct TKalmoraNewTransaction;

// A provider's share of a charge for compensation.
class TKalmoraSplitInfo
{
public:
    QJsonObject ToJson() const;

    int ProviderID = 0;
    Currency Amount;
    Currency Amount4;
};

class TKalmoraCharge
{
public:
    TKalmoraCharge(int AFeePackageID, int ApptID);
    ~TKalmoraCharge();
    TKalmoraCharge(const TKalmoraCharge &) = delete;
    TKalmoraCharge &operator=(const TKalmoraCharge &) = delete;

    // Loads the rules that apply to this charge ("BILLING_RULES"); without a
    // result set the charge has no rules.
    void UpdateBillingRules();
    // First split; loads the rules when there are none yet. When the rules
    // charge less than the amount (a limit), the amount follows; with no
    // party to take any of it the amount stays as typed (it cannot post).
    bool Apply(TStrings *AWarnings);
    // Some party of the rules takes a share of the amount.
    bool HasChargeableParty() const;
    // Split again after one party's share was edited by hand; the amount
    // stays. False without rules.
    bool Modify(int PartyID, const QDate &AServiceDate, Currency AAmount, Currency AAmount4, int AVisits,
                Currency AUnits, TStrings *Warnings);
    TKalmoraBillingRuleEntry *ActiveRule(const QDate &AServiceDate) const;
    TKalmoraBillingRuleEntry *GetBillingRuleEntry(int Index) const;
    int RuleCount() const;

    // The coding-edit check for each chargeable party that asks for it.
    // CheckOption 1 takes the modifiers the server proposes; 0 asks the user
    // about combinations not permitted. False: do not post this charge.
    // A check the server could not answer sets AFailed (when given) and
    // answers false: the posting stops there.
    bool CCIChecking(int OriginalTransactionID, int CheckOption, bool *AFailed = nullptr);
    // Posts the charge when its split covers the amount: the transaction,
    // its statistics, one fee line per chargeable party and the provider
    // splits. A failure after the transaction exists removes it again,
    // tells the user and leaves TransactionID 0.
    void CreateTransaction(int ABatchID, int OriginalTransactionID, TStrings *AStatistics,
                           TStrings *ATransactionFees);

    // Adds to the provider's split, creating it at the end when new.
    void AddSplit(int ProviderID, Currency AAmount, Currency AAmount4);
    void ClearSplitInfos();
    TKalmoraSplitInfo *GetSplitInfo(int Index) const;
    int SplitInfoCount() const { return int(FSplits.size()); }

    QJsonObject ToJson() const;

    // A different amount or treating provider invalidates the splits.
    Currency Amount() const { return FAmount; }
    void SetAmount(Currency Value);
    int TreatingProviderID() const { return FTreatingProviderID; }
    void SetTreatingProviderID(int Value);
    int FeePackageID() const { return FFeePackageID; }
    int AppointmentID() const { return FAppointmentID; }
    TKalmoraBillingRules *BillingRules() const { return FBillingRules.get(); }

    int TransactionID = 0;
    int IncidentID = 0;
    QDate ServiceDate;
    int FeeID = 0;
    QString Description;
    int BillingProviderID = 0;
    int LocationCodeID = 0;
    int TreatmentLocationID = 0;
    bool AtHome = false;
    int Duration = 0;
    int Visits = 0;
    int Quantity = 0;
    Currency Units;
    Currency Amount4;
    Currency AppliedAmount;
    Currency AppliedAmount4;
    Currency OriginalAmount;
    Currency OriginalAmount4;
    Currency HourlyRate;
    int ExtensionTypeID = 0;
    int FeeExtensionTypeID = 0;
    int UnitDuration = 0;
    bool AllowCompensation = false;
    bool ProgressNoteRequired = false;
    bool SplitInfoRequired = false;
    bool IsTimedFeeCode = false;
    bool ChargeClientOnly = false;
    QString Modifier1;
    QString Modifier2;
    QString Modifier3;
    QString Modifier4;
    QString PackageDescription;
    int GroupIndex = 0;

private:
    void SumApplied();
    // Steps of CreateTransaction.
    TKalmoraNewTransaction NewTransaction(int ABatchID, int OriginalTransactionID) const;
    void PostTransactionParts(TStrings *AStatistics, TStrings *ATransactionFees);
    void TakeBackTransaction(int ABatchID, const std::exception &e);

    int FFeePackageID = 0;
    int FAppointmentID = -1;
    int FTreatingProviderID = 0;
    Currency FAmount;
    std::unique_ptr<TKalmoraBillingRules> FBillingRules;
    std::vector<std::unique_ptr<TKalmoraSplitInfo>> FSplits;
};

// One node of an account-activity tree. A node lists its children but does
// not own them: whoever built the tree frees every node.
class TKalmoraTransaction
{
public:
    explicit TKalmoraTransaction(TKalmoraTransaction *AParent = nullptr);
    ~TKalmoraTransaction();
    TKalmoraTransaction(const TKalmoraTransaction &) = delete;
    TKalmoraTransaction &operator=(const TKalmoraTransaction &) = delete;

    TKalmoraTransaction *Parent() const { return FParent; }
    int ChildCount() const { return FChildren ? int(FChildren->size()) : 0; }
    // nullptr outside 0..ChildCount-1.
    TKalmoraTransaction *GetChild(int AIndex) const;
    Currency TotalPaid() const { return Paid + Adjustments; }
    // A row the remittance flagged ("XX") gets a black corner mark.
    bool HasWarning(int &AColor) const;
    QJsonObject ToJson() const;

    int ID = 0;
    QString Number;
    int ClientID = 0;
    QString ClientName;
    int IncidentID = 0;
    int InvoiceStyleID = 0;
    int TransType = 0;
    QDate Date;
    QDate OriginalDate;
    int PartyID = 0;
    QString ChargedTo;
    QString Quantity;
    QString Code;
    QString Description;
    QString Provider;
    Currency Charged;
    Currency Billed;
    Currency OtherPaid;
    Currency Due;
    Currency Tax;
    QString Applied;
    Currency Transfer;
    QString RemittanceCode;
    QString InvoicePayments;
    QString Gender;
    QString Comments;
    bool AttachmentIncluded = false;
    bool Deleted = false;
    int InvoiceCount = 0;
    int PaymentCount = 0;
    Currency WriteOff;
    Currency PredictiveAmount;
    int TransferPartyID = 0;
    int ColorIndex = -1;
    int Duration = 0;
    int Visits = 0;
    int Items = 0;
    Currency Units;
    QString ContactType;
    int PayorCount = 0;
    int LocationID = 0;
    Currency Paid;
    Currency Adjustments;

private:
    TKalmoraTransaction *FParent = nullptr;
    std::unique_ptr<std::vector<TKalmoraTransaction *>> FChildren; // made with the first child
};

// A payment being entered for a client or a payor.
class TKalmoraPayment
{
public:
    TKalmoraPayment();
    // Ready for the next payment; the payer, receipt and card fields stay.
    void Clear();
    QJsonObject ToJson() const;

    int PartyID = 0;
    int TypeID = -1; // payment method, -1 none
    QDate Date;
    Currency Amount;
    QString Description;
    bool UnapplyPayment = false;
    bool ProduceSimpleReceipt = false;
    bool ProduceReceiptDetails = false;
    bool ProduceInvoiceReceipt = false;
    int ReceiptID = 0;
    // Card-payment results.
    QString Account;
    QString AccountName;
    QString Expiration;
    QString XCAccountID;
    QString XCResult;
};

// Tells the user a service charge was refused: the billing provider is missing
// or none of the incident's providers may bill the service's fee.
void KalmoraShowBillingProviderRefusal(const QString &ATitle, const QString &AService);
