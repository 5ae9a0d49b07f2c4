// The billing-rule engine: splits one service charge between the client's
// payors and the client by the coverage rules the server sends for that
// charge ("SERVICE_OPERATION" "BILLING_RULES"). Every charge the program
// posts goes through here, whatever screen creates it.
//
// A charge travels as two parallel amounts: the one rounded to cents
// (TotalCharge, the shares in Charge) and the same amount kept at four
// decimals (TotalCharge4, the shares in Charge4).
#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataSet;
class TStrings;
class TKalmoraBillingRules;

// One party's coverage terms.
class TKalmoraRule
{
public:
    // Percent of the charge this party pays (100 = all of it).
    Currency Percentage;
    Currency TotalAmount;  // 0 = no limit
    Currency AmountPerDay; // 0 = no limit
    Currency UnitPerDay;   // 0 = no limit
    int Visits = 0;        // 0 = no limit
    Currency Units;        // 0 = no limit
    QDate StartDate;       // null = open
    QDate EndDate;         // null = open
    Currency Deductible;
    Currency Copay;
    // "R0" charge the next party, "R1" no further charges, "R2" keep charging
    // this party; anything else behaves as "R0".
    QString Action;
    // Whether the limit and date checks produce warning texts.
    bool Warning = false;
};

// One party's rule applied to one charge.
class TKalmoraBillingRuleEntry
{
public:
    explicit TKalmoraBillingRuleEntry(TKalmoraBillingRules *AOwner);
    virtual ~TKalmoraBillingRuleEntry();
    TKalmoraBillingRuleEntry(const TKalmoraBillingRuleEntry &) = delete;
    TKalmoraBillingRuleEntry &operator=(const TKalmoraBillingRuleEntry &) = delete;

    // One party's share of the remaining charge. Remaining and Remaining4 are
    // the caller's figures and are not written back; the entry's results
    // (and the client entry's Charge, for deductible and co-pay) change.
    virtual bool ApplyRule(int AVisits, bool NoClient, bool &Stop, QString &AWarning, bool PredictiveAllowed,
                           Currency AUnits, Currency Remaining4, Currency Remaining, Currency WholeCharge,
                           const QDate &ServiceDate);

    // Zeroes the results of a split.
    void Clear();
    // Whether the entry takes part in the posting of a charge of that total.
    bool IsChargeable(Currency TotalCharge) const;
    bool IsEffective(const QDate &AServiceDate) const;
    // The part of an amount handed to the client that the client entry's own
    // limits still allow.
    Currency LimitAmount(Currency Amount) const;

    TKalmoraRule &Rule() { return *FRule; }
    const TKalmoraRule &Rule() const { return *FRule; }
    TKalmoraBillingRules *Owner() const { return FOwner; }
    // Position in the rule set, -1 without one.
    int Order() const;
    bool PredictiveUsed() const { return FPredictiveUsed; }

    int ClientID = 0;
    int PartyID = 0;
    QString PartyName;
    int InvoiceStyleID = 0;
    bool AlwaysCharge = false;
    bool DiagnosisRequired = false;
    bool BodyPartRequired = false;
    bool InjuryRequired = false;
    bool ServiceLocationRequired = false;
    bool ChargeToClientOnly = false;
    Currency TotalUsedAmount;
    int TotalUsedVisits = 0;
    Currency TotalUsedUnits;
    Currency TotalUsedDeductible;
    Currency AmountOnServiceDate;
    Currency UnitsOnServiceDate;
    Currency CoPayOnServiceDate;
    bool TaxExempt = false;
    bool EnableCCIChecking = false;
    Currency PredictiveAmount;
    Currency PredictiveAmount4;
    bool UsePredictiveAmount = false;
    // Cap on the deductible taken from one charge: negative = no cap.
    Currency MaxDeductible;

    // Results of one split.
    Currency Charge;
    Currency Charge4;
    int Visits = 0;
    Currency Units;
    Currency ClientDeductible;
    Currency ClientCoPay;

protected:
    // Steps of ApplyRule, in its order; one that answers false ends this
    // party's share.
    using TWarningText = QString (TKalmoraBillingRules::*)(const TKalmoraBillingRuleEntry &) const;
    void Warn(TWarningText Text, QString &AWarning) const;
    bool CoverageDatesAllow(const QDate &D, QString &AWarning) const;
    void TakeClientShare(const TKalmoraBillingRuleEntry &K, Currency &r, Currency &r4, Currency &d,
                         Currency &m) const;
    void TakePercentage(bool PredictiveAllowed, Currency &r, Currency &r4);
    bool CapAmount(Currency Cap, Currency Used, Currency Asked, TWarningText Text, Currency &r, Currency &r4,
                   bool &Stop, QString &AWarning) const;
    bool CountVisits(int AVisits, QString &AWarning);
    bool CountUnits(Currency AUnits, QString &AWarning);
    bool LimitUnitsPerDay(QString &AWarning);

    TKalmoraBillingRules *FOwner = nullptr;
    std::unique_ptr<TKalmoraRule> FRule;
    bool FPredictiveUsed = false;
};

class TKalmoraCanadianBillingRuleEntry : public TKalmoraBillingRuleEntry
{
public:
    using TKalmoraBillingRuleEntry::TKalmoraBillingRuleEntry;
};

class TKalmoraUSABillingRuleEntry : public TKalmoraBillingRuleEntry
{
public:
    using TKalmoraBillingRuleEntry::TKalmoraBillingRuleEntry;
};

// The rule set of one charge, built from the rule rows in row order.
class TKalmoraBillingRules
{
public:
    virtual ~TKalmoraBillingRules();
    TKalmoraBillingRules(const TKalmoraBillingRules &) = delete;
    TKalmoraBillingRules &operator=(const TKalmoraBillingRules &) = delete;

    // Walks the rows from the first (opening them when closed) and makes one
    // entry per row; closes them at the end. A missing column raises the
    // dataset's field-not-found error.
    void Load(TDataSet *ds);

    // The first split of a charge.
    bool Apply(const QDate &ServiceDate, Currency TotalCharge, Currency TotalCharge4, int Visits, Currency Units,
               TStrings *Warnings);
    // The split again after the caller set one party's Charge and Charge4 by
    // hand; the totals are those of the whole charge.
    bool Modify(int PartyID, const QDate &ServiceDate, Currency TotalCharge, Currency TotalCharge4, int Visits,
                Currency Units, TStrings *Warnings);
    // The entry in effect on the date, or nullptr.
    TKalmoraBillingRuleEntry *ActiveRule(const QDate &ServiceDate) const;

    void Clear();
    int RuleCount() const { return int(FEntries.size()); }
    TKalmoraBillingRuleEntry *GetRules(int Index) const;
    // Index of the entry's party in the list (first match), -1 for none.
    int Order(const TKalmoraBillingRuleEntry *ARuleEntry) const;
    TKalmoraBillingRuleEntry *PatientRuleEntry() const { return FPatientRuleEntry; }
    int CountryID() const { return FCountryID; }
    // True after creation and during Apply, False during Modify.
    bool CheckAlwaysCharge = true;

    // Warning texts.
    virtual QString NotEffectiveWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString ExpiredWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString TotalAmountWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString DailyLimitWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString TotalVisitsWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString TotalUnitsWarning(const TKalmoraBillingRuleEntry &E) const;
    virtual QString UnitsPerDayWarning(const TKalmoraBillingRuleEntry &E) const;

protected:
    explicit TKalmoraBillingRules(int ACountryID) : FCountryID(ACountryID) {}
    virtual std::unique_ptr<TKalmoraBillingRuleEntry> NewRuleEntry() = 0;
    virtual bool ApplyEntries(const std::vector<TKalmoraBillingRuleEntry *> &List, int Visits,
                              bool PredictiveAllowed, TStrings *Warnings, Currency Units, Currency TotalCharge4,
                              Currency TotalCharge, const QDate &ServiceDate);

    int FCountryID = 0;
    QStringList FKeys; // the entries' PartyID as decimal text, in row order
    std::vector<std::unique_ptr<TKalmoraBillingRuleEntry>> FEntries;
    TKalmoraBillingRuleEntry *FPatientRuleEntry = nullptr;
};

class TKalmoraCanadianBillingRules : public TKalmoraBillingRules
{
public:
    TKalmoraCanadianBillingRules() : TKalmoraBillingRules(1) {}
    QString TotalUnitsWarning(const TKalmoraBillingRuleEntry &E) const override;
    QString UnitsPerDayWarning(const TKalmoraBillingRuleEntry &E) const override;

protected:
    explicit TKalmoraCanadianBillingRules(int ACountryID) : TKalmoraBillingRules(ACountryID) {}
    std::unique_ptr<TKalmoraBillingRuleEntry> NewRuleEntry() override;
};

class TKalmoraUSABillingRules : public TKalmoraCanadianBillingRules
{
public:
    TKalmoraUSABillingRules() : TKalmoraCanadianBillingRules(2) {}
    QString TotalUnitsWarning(const TKalmoraBillingRuleEntry &E) const override;
    QString UnitsPerDayWarning(const TKalmoraBillingRuleEntry &E) const override;

protected:
    std::unique_ptr<TKalmoraBillingRuleEntry> NewRuleEntry() override;
};

// The rule set of the country (1 Canada, 2 United States) built from the rule
// rows; nullptr for any other country. Raises, making no set, when a column
// is missing.
std::unique_ptr<TKalmoraBillingRules> CreateBillingRules(int ACountryID, TDataSet *ds);

// Amount x Percent / 100, exact, rounded to Decimals places (2 or 4) with
// halves going to the even neighbour.
Currency PercentOf(Currency Amount, Currency Percent, int Decimals);
