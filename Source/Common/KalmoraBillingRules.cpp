/*
 * Splits a service charge, with its visits and units, among the parties that pay for it.
 * CreateBillingRules picks a country variant and Load fills one entry per data row. Apply shares
 * the charge afresh, while Modify keeps one party's hand-edited share and spreads the rest; both
 * use ApplyEntries. That walk hands what remains from entry to entry through ApplyRule, then
 * settles the leftover on the client's entry or, without one, on the first. Results stay in the
 * entries and add up, and a payor can write to the client's entry, so entries must be cleared
 * before a walk.
 */
#include "KalmoraBillingRules.h"
#include "FieldFormat.h"

#include "DB.h"
#include "LocaleFormat.h"
#include "StringList.h"

#include <algorithm>

namespace {

// Action codes, compared exactly. R1 ends the sharing once an amount cap has cut or refused the
// party's share. R2 lets charges run past dates and limits, with at most a warning. Under other
// codes a limit cuts or refuses the share and the walk goes on to the next party.
const QString R1 = QStringLiteral("R1");
const QString R2 = QStringLiteral("R2");

// Rounds Num / Den to the nearest integer, halves to the even neighbour.
qint64 DivRoundHalfEven(__int128 Num, __int128 Den)
{
    // The sign moves to Num, which then tells the direction of rounding. The quotient cannot, as
    // it may be 0: -7 / 10 gives q = 0 and must end as -1.
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    __int128 q = Num / Den;
    __int128 rem = Num % Den;
    if (rem < 0) {
        rem = -rem;
    }
    const __int128 twice = rem * 2;
    // A tie moves only an odd quotient: 25 / 10 stays 2, 35 / 10 becomes 4 and -35 / 10 becomes
    // -4.
    if (twice > Den || (twice == Den && (q % 2 != 0)))
        q += Num < 0 ? -1 : 1;
    return static_cast<qint64>(q);
}

// Flag columns: a text beginning with "Y" or "T", either case, is true.
bool FlagOf(TDataSet *ds, const char *Name)
{
    const QString s = ds->FieldByName(QLatin1String(Name))->AsString().trimmed();
    if (s.isEmpty())
        return false;
    const QChar c = s.at(0).toUpper();
    return c == QLatin1Char('Y') || c == QLatin1Char('T');
}

Currency CurrOf(TDataSet *ds, const char *Name) { return ds->FieldByName(QLatin1String(Name))->AsCurrency(); }
int IntOf(TDataSet *ds, const char *Name) { return ds->FieldByName(QLatin1String(Name))->AsInteger(); }
QDate DateOf(TDataSet *ds, const char *Name)
{
    TField *f = ds->FieldByName(QLatin1String(Name));
    // A null column gives an invalid date, which the coverage checks read as an open end.
    return f->IsNull() ? QDate() : f->AsDate();
}

// Dates in warnings read as the workstation shows dates everywhere else.
QString ShortDate(const QDate &d)
{
    return FieldFormat::DisplayDate(d);
}
QString Fixed2(Currency c) { return LocaleFormat::FormatFixed(c.ToDouble(), 2); }
// Units as a whole number, halves to even (2.5 -> 2).
QString Whole(Currency c) { return QString::number(DivRoundHalfEven(c.Raw(), Currency::Scale)); }

} // namespace

// Works in 128 bits, as the product of two raw values can pass 64 bits, and rounds once at the
// end. 0.25 at 50 percent is 2500 * 500000 = 1250000000. For two decimals that gives 12.5, rounded
// to 12, so 0.12; for four decimals it gives 1250, so 0.125.
Currency PercentOf(Currency Amount, Currency Percent, int Decimals)
{
    // Amount.Raw * Percent.Raw is in 1e-8 units of money times percent; one
    // hundredth of it gives 1e-8 units of money.
    const __int128 num = static_cast<__int128>(Amount.Raw()) * Percent.Raw();
    if (Decimals <= 2)
        return Currency::FromRaw(DivRoundHalfEven(num, __int128(100) * 1000000) * 100);
    return Currency::FromRaw(DivRoundHalfEven(num, __int128(100) * 10000));
}

// ---------------------------------------------------------------------------
// TKalmoraBillingRuleEntry

TKalmoraBillingRuleEntry::TKalmoraBillingRuleEntry(TKalmoraBillingRules *AOwner)
    : FOwner(AOwner), FRule(std::make_unique<TKalmoraRule>())
{
}

TKalmoraBillingRuleEntry::~TKalmoraBillingRuleEntry() = default;

int TKalmoraBillingRuleEntry::Order() const { return FOwner ? FOwner->Order(this) : -1; }

// Resets what a walk has worked out. The rule and the used totals read by Load stay, so the entry
// can be walked again.
void TKalmoraBillingRuleEntry::Clear()
{
    Charge = Currency();
    Charge4 = Currency();
    Visits = 0;
    Units = Currency();
    ClientDeductible = Currency();
    ClientCoPay = Currency();
    FPredictiveUsed = false;
}

// Both end days count as covered, and an invalid date leaves its side open.
bool TKalmoraBillingRuleEntry::IsEffective(const QDate &AServiceDate) const
{
    const TKalmoraRule &R = *FRule;
    return (!R.StartDate.isValid() || R.StartDate <= AServiceDate) &&
           (!R.EndDate.isValid() || AServiceDate <= R.EndDate);
}

// TotalCharge is the whole charge, not this party's share. For a free service the client alone
// qualifies when the entry is for the client only. Otherwise the first entry qualifies, so that
// somebody carries the line, and later ones need visits, units or the flag.
bool TKalmoraBillingRuleEntry::IsChargeable(Currency TotalCharge) const
{
    // The flag counts while the owner allows it: Apply switches that on and Modify switches it
    // off.
    const bool always = FOwner && FOwner->CheckAlwaysCharge && AlwaysCharge;
    if (TotalCharge.IsZero()) {
        if (ChargeToClientOnly)
            return ClientID == PartyID;
        if (Order() == 0)
            return true;
        return Visits != 0 || !Units.IsZero() || always;
    }
    return !Charge.IsZero() || Visits != 0 || !Units.IsZero() || !ClientDeductible.IsZero() ||
           !ClientCoPay.IsZero() || always;
}

// Cuts Amount to what the total and then the daily limit still leave, without a warning; a limit
// of 0 means none. With a total of 500 and 480 used, 30 becomes 20. TakeFromShare calls it on the
// client's entry, so a deductible or co-pay cannot overrun the client's own limits.
Currency TKalmoraBillingRuleEntry::LimitAmount(Currency Amount) const
{
    const TKalmoraRule &R = *FRule;
    const Currency zero;
    if (Amount > zero && R.TotalAmount > zero) {
        if (R.TotalAmount <= TotalUsedAmount)
            Amount = zero;
        else if (R.TotalAmount - TotalUsedAmount < Amount)
            Amount = R.TotalAmount - TotalUsedAmount;
    }
    if (Amount > zero && R.AmountPerDay > zero) {
        if (R.AmountPerDay <= AmountOnServiceDate)
            Amount = zero;
        else if (R.AmountPerDay - AmountOnServiceDate < Amount)
            Amount = R.AmountPerDay - AmountOnServiceDate;
    }
    return Amount;
}

// Works out this party's part of r (cents) and r4 (four decimals), both being what earlier parties
// left. The client's deductible or co-pay comes off first, then the percentage applies, then the
// limits. With 100 left, a deductible of 20 and 80 percent, the party bears 80 percent of 80,
// which is 64. Returns false when the party takes nothing.
bool TKalmoraBillingRuleEntry::ApplyRule(int AVisits, bool NoClient, bool &Stop, QString &AWarning,
                                         bool PredictiveAllowed, Currency AUnits, Currency r4, Currency r,
                                         Currency WholeCharge, const QDate &D)
{
    TKalmoraRule &R = *FRule;
    const Currency zero;
    // Charge is not reset here: an earlier payor may already have put the client's deductible or
    // co-pay on it.
    AWarning.clear();
    FPredictiveUsed = false;
    ClientDeductible = zero;
    ClientCoPay = zero;
    Stop = false;

    if (R.Percentage <= zero && !AlwaysCharge)
        return false;
    if (ChargeToClientOnly && PartyID != ClientID)
        return false;

    // Without a client entry in the walk nobody could carry a deductible or co-pay, so K stays
    // null and none is taken.
    TKalmoraBillingRuleEntry *K = NoClient ? nullptr : FOwner->PatientRuleEntry();
    Currency d, m;
    if (!CoverageDatesAllow(D, AWarning))
        return false;
    if (PartyID != ClientID && r > zero && K)
        TakeClientShare(*K, r, r4, d, m);
    TakePercentage(PredictiveAllowed, r, r4);
    // The total cap is tested with the predictive amount when there is one, the daily cap with the
    // share itself.
    const Currency asked = PredictiveAmount.IsZero() ? r : PredictiveAmount;
    if (!CapAmount(R.TotalAmount, TotalUsedAmount, asked, &TKalmoraBillingRules::TotalAmountWarning, r, r4, Stop,
                   AWarning))
        return false;
    if (!CapAmount(R.AmountPerDay, AmountOnServiceDate, r, &TKalmoraBillingRules::DailyLimitWarning, r, r4, Stop,
                   AWarning))
        return false;
    // The first refusal skips the rest. The daily unit check must come last, as it works on the
    // Units that CountUnits has just added.
    if (!CountVisits(AVisits, AWarning) || !CountUnits(AUnits, AWarning) || !LimitUnitsPerDay(AWarning))
        return false;

    // Money is first written here, after every limit has had its say. A refusal above therefore
    // leaves no deductible or co-pay on the client's entry.
    Charge += r;
    Charge4 += r4;
    ClientDeductible = d;
    ClientCoPay = m;
    // What the client owes out of this party's part goes onto the client's
    // own line (cents side; the four-decimal side settles in the leftover).
    if (K && d + m > zero)
        K->Charge += d + m;
    return IsChargeable(WholeCharge);
}

// Replaces any earlier text, so an entry reports one warning per walk, the last one raised.
void TKalmoraBillingRuleEntry::Warn(TWarningText Text, QString &AWarning) const
{
    if (FRule->Warning)
        AWarning = (FOwner->*Text)(*this);
}

// The warning is raised before the action is looked at, so under R2 the user can still learn that
// the dates do not fit while the charge goes through.
bool TKalmoraBillingRuleEntry::CoverageDatesAllow(const QDate &D, QString &AWarning) const
{
    const TKalmoraRule &R = *FRule;
    if (R.StartDate.isValid() && D < R.StartDate) {
        Warn(&TKalmoraBillingRules::NotEffectiveWarning, AWarning);
        if (R.Action != R2)
            return false;
    }
    if (R.EndDate.isValid() && D > R.EndDate) {
        Warn(&TKalmoraBillingRules::ExpiredWarning, AWarning);
        if (R.Action != R2)
            return false;
    }
    return true;
}

namespace KalmoraBillingRulesLocal {
// The part of Amount the share still holds and the client entry's limits
// allow, taken out of the share (both sides).
Currency TakeFromShare(Currency Amount, const TKalmoraBillingRuleEntry &K, Currency &r, Currency &r4)
{
    // Amount is cut to the share before the client's limits apply, so r cannot fall below zero
    // here.
    if (r < Amount)
        Amount = r;
    if (Amount > Currency())
        Amount = K.LimitAmount(Amount);
    r -= Amount;
    r4 -= Amount;
    return Amount;
}
} // namespace KalmoraBillingRulesLocal

// Deductible first; the co-pay only when no deductible was taken.
void TKalmoraBillingRuleEntry::TakeClientShare(const TKalmoraBillingRuleEntry &K, Currency &r, Currency &r4,
                                               Currency &d, Currency &m) const
{
    const TKalmoraRule &R = *FRule;
    const Currency zero;
    using KalmoraBillingRulesLocal::TakeFromShare;
    if (R.Deductible > zero) {
        // Only the part of the deductible not yet used is due: 100 with 70 used leaves 30.
        d = R.Deductible > TotalUsedDeductible ? R.Deductible - TotalUsedDeductible : zero;
        if (d > zero) {
            // A negative maximum means no maximum, while 0 cuts the deductible to nothing and so
            // lets the co-pay apply.
            if (MaxDeductible >= zero && MaxDeductible < d)
                d = MaxDeductible;
            d = TakeFromShare(d, K, r, r4);
        }
    }
    if (d <= zero && R.Copay > zero) {
        // The co-pay is due once per service date: 15 with 10 already taken that day leaves 5.
        m = R.Copay > CoPayOnServiceDate ? R.Copay - CoPayOnServiceDate : zero;
        if (m > zero)
            m = TakeFromShare(m, K, r, r4);
    }
    if (r < zero) {
        r = zero;
        r4 = zero;
    }
}

void TKalmoraBillingRuleEntry::TakePercentage(bool PredictiveAllowed, Currency &r, Currency &r4)
{
    TKalmoraRule &R = *FRule;
    const Currency zero;
    // Only an AlwaysCharge party gets here with a negative percentage. The correction is written
    // to the rule and stays there.
    if (R.Percentage < zero)
        R.Percentage = zero;
    if (r > zero) {
        const Currency hundred(100);
        // Here the uncovered percentage of the predictive amount comes off the share. With a share
        // of 100, a predictive amount of 80 and 75 percent, 20 comes off and 80 stays; the plain
        // branch would give 75.
        if (R.Percentage < hundred && UsePredictiveAmount && PredictiveAllowed) {
            r -= PercentOf(PredictiveAmount, hundred - R.Percentage, 2);
            r4 -= PercentOf(PredictiveAmount4, hundred - R.Percentage, 4);
            FPredictiveUsed = true;
        } else {
            r = PercentOf(r, R.Percentage, 2);
            r4 = PercentOf(r4, R.Percentage, 4);
        }
    }
}

// The total and the daily amount of the coverage: a share that would pass
// the cap is cut to what is left of it (unless the action keeps charging).
bool TKalmoraBillingRuleEntry::CapAmount(Currency Cap, Currency Used, Currency Asked, TWarningText Text, Currency &r,
                                         Currency &r4, bool &Stop, QString &AWarning) const
{
    const TKalmoraRule &R = *FRule;
    const Currency zero;
    // No cap, no share, or enough room: nothing changes. Reaching the cap exactly is still within
    // it.
    if (!(Cap > zero && r > zero) || (Cap > Used && Cap >= Used + Asked))
        return true;
    Warn(Text, AWarning);
    if (R.Action == R2)
        return true;
    if (Cap <= Used) {
        Stop = true;
        return false;
    }
    // After a cut, Stop is set for R1 alone; ApplyEntries then ends the walk if part of the charge
    // remains.
    Stop = R.Action == R1;
    r = Cap - Used;
    // The four-decimal side takes the same figure, so both sides end exactly at the cap.
    r4 = r;
    return true;
}

// Visits are taken whole or not at all: with a limit of 10 and 9 used, one more passes and two are
// refused. A refusal sets the counts back to 0, so the next party is offered all of them.
bool TKalmoraBillingRuleEntry::CountVisits(int AVisits, QString &AWarning)
{
    const TKalmoraRule &R = *FRule;
    Visits += AVisits;
    if (R.Visits > 0 && Visits > 0) {
        if (!(R.Visits > TotalUsedVisits && TotalUsedVisits + Visits <= R.Visits)) {
            Warn(&TKalmoraBillingRules::TotalVisitsWarning, AWarning);
            if (R.Action != R2) {
                Visits = 0;
                Units = Currency();
                return false;
            }
        }
    }
    return true;
}

bool TKalmoraBillingRuleEntry::CountUnits(Currency AUnits, QString &AWarning)
{
    const TKalmoraRule &R = *FRule;
    const Currency zero;
    Units += AUnits;
    if (R.Units > zero && Units > zero) {
        if (!(R.Units > TotalUsedUnits && R.Units >= TotalUsedUnits + Units)) {
            Warn(&TKalmoraBillingRules::TotalUnitsWarning, AWarning);
            if (R.Action != R2) {
                Units = zero;
                // The visits that CountVisits has just accepted are given back too, since the
                // party takes no part in the service.
                Visits = 0;
                return false;
            }
        }
    }
    return true;
}

// Unlike the total limits, this one can grant a part: with 4 units a day and 3 used, 2 units
// become 1 and the party stays in. It is refused when the day has no units left.
bool TKalmoraBillingRuleEntry::LimitUnitsPerDay(QString &AWarning)
{
    const TKalmoraRule &R = *FRule;
    const Currency zero;
    if (R.UnitPerDay > zero && Units > zero) {
        if (!(R.UnitPerDay > UnitsOnServiceDate && R.UnitPerDay >= UnitsOnServiceDate + Units)) {
            Warn(&TKalmoraBillingRules::UnitsPerDayWarning, AWarning);
            if (R.Action != R2) {
                if (R.UnitPerDay > UnitsOnServiceDate) {
                    Units = R.UnitPerDay - UnitsOnServiceDate;
                } else {
                    Visits = 0;
                    Units = zero;
                    return false;
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// TKalmoraBillingRules

TKalmoraBillingRules::~TKalmoraBillingRules() = default;

// Reads the rows in data set order, which becomes the order in which the parties are charged.
// Opens the data set if needed and closes it at the end.
void TKalmoraBillingRules::Load(TDataSet *ds)
{
    CheckAlwaysCharge = true;
    if (!ds->Active())
        ds->Open();
    ds->First();
    while (!ds->Eof()) {
        std::unique_ptr<TKalmoraBillingRuleEntry> e = NewRuleEntry();
        TKalmoraRule &R = e->Rule();
        e->ClientID = IntOf(ds, "CLIENT_ID");
        e->PartyID = IntOf(ds, "PARTY_ID");
        e->PartyName = ds->FieldByName(QStringLiteral("PARTY_NAME"))->AsString();
        e->InvoiceStyleID = IntOf(ds, "INVOICESTYLE_ID");
        R.Percentage = CurrOf(ds, "RULE_PERCENTAGE");
        R.TotalAmount = CurrOf(ds, "RULE_TOTALAMOUNT");
        R.AmountPerDay = CurrOf(ds, "RULE_AMOUNTPERDAY");
        R.UnitPerDay = CurrOf(ds, "RULE_UNITPERDAY");
        R.Visits = IntOf(ds, "RULE_VISITS");
        R.Units = CurrOf(ds, "RULE_UNITS");
        R.StartDate = DateOf(ds, "RULE_COVERAGEFROM");
        R.EndDate = DateOf(ds, "RULE_COVERAGETO");
        R.Deductible = CurrOf(ds, "RULE_DEDUCTIBLE");
        R.Copay = CurrOf(ds, "RULE_COPAY");
        // Trimmed and upper-cased because the code is later compared exactly with R1 and R2.
        R.Action = ds->FieldByName(QStringLiteral("RULE_ACTION"))->AsString().trimmed().toUpper();
        R.Warning = FlagOf(ds, "WARNING");
        e->AlwaysCharge = FlagOf(ds, "ALWAYS_CHARGE");
        e->DiagnosisRequired = FlagOf(ds, "DIAGNOSIS_REQUIRED");
        e->BodyPartRequired = FlagOf(ds, "BODYPART_REQUIRED");
        e->InjuryRequired = FlagOf(ds, "INJURY_REQUIRED");
        e->ServiceLocationRequired = FlagOf(ds, "SERVICELOCATION_REQUIRED");
        e->ChargeToClientOnly = FlagOf(ds, "CHARGE_TO_CLIENT_ONLY");
        e->TotalUsedAmount = CurrOf(ds, "TOTAL_USED_AMOUNT");
        e->TotalUsedVisits = IntOf(ds, "TOTAL_USED_VISITS");
        e->TotalUsedUnits = CurrOf(ds, "TOTAL_USED_UNITS");
        e->TotalUsedDeductible = CurrOf(ds, "TOTAL_USED_DEDUCTIBLE");
        e->AmountOnServiceDate = CurrOf(ds, "TOTAL_USED_TODATE");
        e->UnitsOnServiceDate = CurrOf(ds, "TOTAL_UNIT_TODATE");
        e->CoPayOnServiceDate = CurrOf(ds, "TOTAL_COPAY_TODATE");
        e->TaxExempt = FlagOf(ds, "TAX_EXEMPT");
        e->EnableCCIChecking = FlagOf(ds, "ENABLE_CCI_CHECKING");
        e->PredictiveAmount = CurrOf(ds, "PREDICTIVE_AMOUNT");
        e->PredictiveAmount4 = CurrOf(ds, "PREDICTIVE_AMOUNT_4");
        e->UsePredictiveAmount = FlagOf(ds, "USE_PREDICTIVEAMOUNT");
        e->MaxDeductible = CurrOf(ds, "MAX_DEDUCTIBLE");

        // The key list grows in step with the entries, so a key's index is also its entry's index.
        // For a repeated party Order finds the first.
        FKeys.append(QString::number(e->PartyID));
        // The raw pointer must be taken before the move below empties e. It stays good because
        // moving a unique_ptr leaves the object where it is.
        if (e->ClientID == e->PartyID)
            FPatientRuleEntry = e.get();
        FEntries.push_back(std::move(e));
        ds->Next();
    }
    ds->Close();
}

TKalmoraBillingRuleEntry *TKalmoraBillingRules::GetRules(int Index) const
{
    if (Index < 0 || Index >= RuleCount())
        return nullptr;
    return FEntries[size_t(Index)].get();
}

int TKalmoraBillingRules::Order(const TKalmoraBillingRuleEntry *ARuleEntry) const
{
    if (!ARuleEntry)
        return -1;
    return FKeys.indexOf(QString::number(ARuleEntry->PartyID));
}

void TKalmoraBillingRules::Clear()
{
    for (auto &e : FEntries)
        e->Clear();
}

bool TKalmoraBillingRules::Apply(const QDate &ServiceDate, Currency TotalCharge, Currency TotalCharge4, int Visits,
                                 Currency Units, TStrings *Warnings)
{
    // Modify switches this off, so it has to be set again for each full run.
    CheckAlwaysCharge = true;
    std::vector<TKalmoraBillingRuleEntry *> list;
    list.reserve(FEntries.size());
    for (auto &e : FEntries) {
        e->Clear();
        list.push_back(e.get());
    }
    // ApplyEntries takes the four-decimal total before the cents total, the reverse of this
    // method's own order. Both have the same type, so the compiler does not notice a swap.
    return ApplyEntries(list, Visits, true, Warnings, Units, TotalCharge4, TotalCharge, ServiceDate);
}

// Takes the edited party's share off the totals and spreads the rest over the other entries, with
// predictive amounts switched off. The edited entry stays out of the list, so the walk neither
// recalculates it nor counts it.
bool TKalmoraBillingRules::Modify(int PartyID, const QDate &ServiceDate, Currency TotalCharge,
                                  Currency TotalCharge4, int Visits, Currency Units, TStrings *Warnings)
{
    CheckAlwaysCharge = false;
    const Currency zero;
    std::vector<TKalmoraBillingRuleEntry *> list;
    for (auto &p : FEntries) {
        TKalmoraBillingRuleEntry *M = p.get();
        if (M->PartyID != PartyID) {
            M->Clear();
            list.push_back(M);
            continue;
        }
        // The party edited by hand keeps its share; what the client owes out
        // of it cannot exceed what is left of the charge.
        if (M->Charge.IsZero()) {
            M->ClientDeductible = zero;
            M->ClientCoPay = zero;
            M->Visits = 0;
            M->Units = zero;
        } else if (TotalCharge < M->Charge + M->ClientDeductible) {
            M->ClientDeductible = TotalCharge - M->Charge;
        } else if (TotalCharge < M->Charge + M->ClientCoPay) {
            M->ClientCoPay = TotalCharge - M->Charge;
        }
        TotalCharge -= M->Charge;
        TotalCharge4 -= M->Charge4;
        Visits -= M->Visits;
        Units -= M->Units;
        // An edited party with R1 ends the sharing here: the rest is not spread over the others.
        if (M->Rule().Action == R1)
            return true;
    }
    return ApplyEntries(list, Visits, false, Warnings, Units, TotalCharge4, TotalCharge, ServiceDate);
}

// Walks the list in order, then settles what nobody took. Percentages apply to what is left, not
// to the whole: of 100, a party at 60 percent takes 60 and the next at 50 percent takes 20, which
// leaves 20. Returns whether anything was placed or left over; an R1 stop normally returns false.
bool TKalmoraBillingRules::ApplyEntries(const std::vector<TKalmoraBillingRuleEntry *> &List, int Visits,
                                        bool PredictiveAllowed, TStrings *Warnings, Currency Units,
                                        Currency TotalCharge4, Currency TotalCharge, const QDate &ServiceDate)
{
    if (Warnings)
        Warnings->Clear();
    bool Result = false;
    // The client counts as absent when there is no such entry and also when Modify has kept it out
    // of the list.
    const bool NoClient = std::find(List.begin(), List.end(), FPatientRuleEntry) == List.end() || !FPatientRuleEntry;

    const Currency WholeCharge = TotalCharge;
    const Currency WholeCharge4 = TotalCharge4;
    Currency SumCharge, SumCharge4, SumCoPay;
    Currency Remaining = TotalCharge;
    Currency Remaining4 = TotalCharge4;
    const Currency zero;

    for (TKalmoraBillingRuleEntry *E : List) {
        QString warning;
        bool Stop = false;
        const bool Ok = E->ApplyRule(Visits, NoClient, Stop, warning, PredictiveAllowed, Units, Remaining4,
                                     Remaining, WholeCharge, ServiceDate);
        if (Ok) {
            // One entry may use the predictive amount; those after it take the plain percentage.
            if (PredictiveAllowed && E->PredictiveUsed())
                PredictiveAllowed = false;
            if (!Remaining.IsZero()) {
                SumCharge += E->Charge;
                SumCharge4 += E->Charge4;
                SumCoPay += E->ClientCoPay;
                // The co-pay is taken off here because it left the share without becoming part of
                // the payor's Charge. A deductible is not, so it stays in the remaining amount
                // offered to later entries.
                Remaining = WholeCharge - SumCharge - SumCoPay;
                Remaining4 = WholeCharge4 - SumCharge4 - SumCoPay;
            }
            if (Visits != 0)
                Visits -= E->Visits;
            if (!Units.IsZero())
                Units -= E->Units;
            Result = true;
        }
        if (!warning.isEmpty() && Warnings)
            Warnings->Add(warning);
        // The party is at its cap, part of the charge is open and its action forbids passing it
        // on. The walk ends before the leftover is placed.
        if (E->Rule().Action == R1 && Remaining > zero && Stop) {
            // When the client is the sole party there is nobody else to pass the charge to, so the
            // stop counts as success.
            if (E->ClientID == E->PartyID && RuleCount() == 1)
                return true;
            if (Warnings)
                Warnings->Add(E->PartyName + QStringLiteral(": ") + QStringLiteral("No further charges."));
            return false;
        }
    }

    // The leftover is what the shares actually hold short of (or beyond) the
    // charge. The running figure above cannot be used for it: a deductible or
    // co-pay handed to the client entry lands on that entry's Charge outside
    // the walk, so the running figure misses it (a co-pay would otherwise
    // come off the charge, two payors with a deductible would bill it twice).
    Currency Held, Held4;
    for (const TKalmoraBillingRuleEntry *E : List) {
        Held += E->Charge;
        Held4 += E->Charge4;
    }
    // Can be negative. With a charge of 100, a deductible of 20 and a payor at 80 percent, the
    // payor holds 64 and the client's entry 20. The client at 100 percent then adds the remaining
    // 36 and holds 56. Together that is 120, so -20 brings the client back to 36.
    const Currency Leftover = WholeCharge - Held;
    const Currency Leftover4 = WholeCharge4 - Held4;
    if (!Leftover.IsZero() || !Leftover4.IsZero() || Visits != 0 || !Units.IsZero()) {
        // The client takes the leftover, or the first listed entry if the client is not in the
        // walk. With an empty list it goes to the client's entry if there is one, which is then
        // the entry edited by hand.
        TKalmoraBillingRuleEntry *Target = (NoClient && !List.empty()) ? List.front() : FPatientRuleEntry;
        if (Target) {
            Target->Charge += Leftover;
            Target->Charge4 += Leftover4;
            Target->Visits += Visits;
            Target->Units += Units;
        }
        Result = true;
    }
    return Result;
}

// Finds the first entry that could still pay on the date, judged by the used totals alone and
// without changing any results. Returns null when there is none.
TKalmoraBillingRuleEntry *TKalmoraBillingRules::ActiveRule(const QDate &ServiceDate) const
{
    const Currency zero;
    for (const auto &p : FEntries) {
        const TKalmoraBillingRuleEntry &E = *p;
        const TKalmoraRule &R = E.Rule();
        if (R.Action != R2) {
            if (R.StartDate.isValid() && ServiceDate < R.StartDate)
                continue;
            if (R.EndDate.isValid() && ServiceDate > R.EndDate)
                continue;
        } else {
            // R2 charges regardless of dates and limits, so neither is looked at.
            return p.get();
        }
        const bool noLimit = R.TotalAmount <= zero && R.AmountPerDay <= zero && R.UnitPerDay <= zero &&
                             R.Units <= zero && R.Visits <= 0;
        // With no limit set, the percentage alone decides.
        if (noLimit) {
            if (R.Percentage > zero)
                return p.get();
            continue;
        }
        // One limit with room left is enough, even if another is used up: a spent total with 3 of
        // 10 visits used still qualifies.
        if ((R.TotalAmount > zero && R.TotalAmount > E.TotalUsedAmount) ||
            (R.AmountPerDay > zero && R.AmountPerDay > E.AmountOnServiceDate) ||
            (R.Visits > 0 && R.Visits > E.TotalUsedVisits) ||
            (R.UnitPerDay > zero && R.UnitPerDay > E.UnitsOnServiceDate) ||
            (R.Units > zero && R.Units > E.TotalUsedUnits))
            return p.get();
    }
    return nullptr;
}

QString TKalmoraBillingRules::NotEffectiveWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage is not effective yet (%2)").arg(E.PartyName, ShortDate(E.Rule().StartDate));
}

QString TKalmoraBillingRules::ExpiredWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage was expired (%2)").arg(E.PartyName, ShortDate(E.Rule().EndDate));
}

QString TKalmoraBillingRules::TotalAmountWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage total amount (%2) has been exceeded.")
        .arg(E.PartyName, LocaleFormat::FormatMoney(E.Rule().TotalAmount, 2));
}

QString TKalmoraBillingRules::DailyLimitWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("A new charge for %1, once saved, will exceed the daily limit of %2.")
        .arg(E.PartyName, LocaleFormat::FormatMoney(E.Rule().AmountPerDay, 2));
}

QString TKalmoraBillingRules::TotalVisitsWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage total visits (%2) has been exceeded.")
        .arg(E.PartyName, QString::number(E.Rule().Visits));
}

// The base class has no text for units, and ApplyEntries leaves empty warnings out of the list.
// The country variants supply their own.
QString TKalmoraBillingRules::TotalUnitsWarning(const TKalmoraBillingRuleEntry &) const { return QString(); }
QString TKalmoraBillingRules::UnitsPerDayWarning(const TKalmoraBillingRuleEntry &) const { return QString(); }

// ---------------------------------------------------------------------------
// Country variants: they differ only in how units print.

std::unique_ptr<TKalmoraBillingRuleEntry> TKalmoraCanadianBillingRules::NewRuleEntry()
{
    return std::make_unique<TKalmoraCanadianBillingRuleEntry>(this);
}

QString TKalmoraCanadianBillingRules::TotalUnitsWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage total units (%2) has been exceeded.")
        .arg(E.PartyName, Fixed2(E.Rule().Units));
}

QString TKalmoraCanadianBillingRules::UnitsPerDayWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage units per day (%2) has been exceeded.")
        .arg(E.PartyName, Fixed2(E.Rule().UnitPerDay));
}

std::unique_ptr<TKalmoraBillingRuleEntry> TKalmoraUSABillingRules::NewRuleEntry()
{
    return std::make_unique<TKalmoraUSABillingRuleEntry>(this);
}

// Rounding affects the text alone: a limit of 2.5 prints as 2, but CountUnits still compares with
// 2.5.
QString TKalmoraUSABillingRules::TotalUnitsWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage total units (%2) has been exceeded.")
        .arg(E.PartyName, Whole(E.Rule().Units));
}

QString TKalmoraUSABillingRules::UnitsPerDayWarning(const TKalmoraBillingRuleEntry &E) const
{
    return QStringLiteral("The %1 coverage units per day (%2) has been exceeded.")
        .arg(E.PartyName, Whole(E.Rule().UnitPerDay));
}

// Returns null for a country other than 1 or 2, and then leaves the data set untouched. The
// variant must exist before Load runs, because Load asks it for entries of its own kind.
std::unique_ptr<TKalmoraBillingRules> CreateBillingRules(int ACountryID, TDataSet *ds)
{
    std::unique_ptr<TKalmoraBillingRules> rules;
    if (ACountryID == 1)
        rules = std::make_unique<TKalmoraCanadianBillingRules>();
    else if (ACountryID == 2)
        rules = std::make_unique<TKalmoraUSABillingRules>();
    else
        return nullptr;
    rules->Load(ds);
    return rules;
}
