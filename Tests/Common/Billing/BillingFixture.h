// Rule rows as "BILLING_RULES" answers them, written as a table of parties.
#pragma once

#include "Currency.h"
#include "MemTable.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

// Builds the in-memory rule table that a rule set is created from. Test code starts with a default
// row, which stands for the client itself, or with a payor row, changes a few fields and passes
// the rows in the order the parties are to be charged; the records keep that order. The default
// row has equal client and party ids and pays 100 percent, so a payor needs a party id of its own.
// Decimal amounts such as 12.5 are parsed from text.
inline Currency C(const char *text) { return Currency::Parse(QString::fromLatin1(text)); }

struct TRuleRow
{
    int Client = 1;
    int Party = 1;
    QString Name = QStringLiteral("Client");
    Currency Pct = Currency(100);
    Currency Total, PerDay, UnitPerDay;
    int Visits = 0;
    Currency Units;
    QDate From, To;
    Currency Deductible, Copay;
    QString Action = QStringLiteral("R0");
    QString Warning = QStringLiteral("Y");
    QString Always = QStringLiteral("N");
    QString ClientOnly = QStringLiteral("N");
    Currency UsedAmount;
    int UsedVisits = 0;
    Currency UsedUnits, UsedDeductible, UsedToDate, UnitsToDate, CopayToDate;
    Currency Predictive, Predictive4;
    QString UsePredictive = QStringLiteral("N");
    // Minus one leaves the deductible uncapped, while zero is a real cap that suppresses it. With
    // zero as the default, a row that sets only a deductible would lose it.
    Currency MaxDeductible = Currency(-1);
    QString CCI = QStringLiteral("N");
    int InvoiceStyle = 0;
};

// Columns and values are matched by position alone, so a new column needs its value at the same
// place in the record below. The caller owns the table.
inline std::unique_ptr<TMemTable> RuleRows(const std::vector<TRuleRow> &rows)
{
    auto t = std::make_unique<TMemTable>();
    auto &d = t->FieldDefs();
    d.Add("CLIENT_ID", ftInteger);
    d.Add("PARTY_ID", ftInteger);
    d.Add("PARTY_NAME", ftString, 128);
    d.Add("INVOICESTYLE_ID", ftInteger);
    for (const char *n : {"RULE_PERCENTAGE", "RULE_TOTALAMOUNT", "RULE_AMOUNTPERDAY", "RULE_UNITPERDAY"})
        d.Add(n, ftCurrency);
    d.Add("RULE_VISITS", ftInteger);
    d.Add("RULE_UNITS", ftCurrency);
    d.Add("RULE_COVERAGEFROM", ftDate);
    d.Add("RULE_COVERAGETO", ftDate);
    d.Add("RULE_DEDUCTIBLE", ftCurrency);
    d.Add("RULE_COPAY", ftCurrency);
    d.Add("RULE_ACTION", ftString, 2);
    for (const char *n : {"WARNING", "ALWAYS_CHARGE", "DIAGNOSIS_REQUIRED", "BODYPART_REQUIRED", "INJURY_REQUIRED",
                          "SERVICELOCATION_REQUIRED", "CHARGE_TO_CLIENT_ONLY"})
        d.Add(n, ftString, 1);
    for (const char *n : {"TOTAL_USED_AMOUNT", "TOTAL_USED_VISITS", "TOTAL_USED_UNITS", "TOTAL_USED_DEDUCTIBLE",
                          "TOTAL_USED_TODATE", "TOTAL_UNIT_TODATE", "TOTAL_COPAY_TODATE"})
        d.Add(n, ftCurrency);
    d.Add("TAX_EXEMPT", ftString, 1);
    d.Add("ENABLE_CCI_CHECKING", ftString, 1);
    d.Add("PREDICTIVE_AMOUNT", ftCurrency);
    d.Add("PREDICTIVE_AMOUNT_4", ftCurrency);
    d.Add("USE_PREDICTIVEAMOUNT", ftString, 1);
    d.Add("MAX_DEDUCTIBLE", ftCurrency);
    t->CreateDataSet();
    auto cv = [](Currency c) { return CurrencyToVariant(c); };
    // An unset date becomes a null value, which leaves that end of the coverage open.
    auto dv = [](const QDate &x) { return x.isValid() ? QVariant(x) : QVariant(); };
    // The literal "N" values fill columns that have no field in the row: four "required" flags and
    // the tax exemption. Used visits are counted as an integer but go into a currency column.
    for (const TRuleRow &r : rows)
        t->AppendRecord({r.Client, r.Party, r.Name, r.InvoiceStyle, cv(r.Pct), cv(r.Total), cv(r.PerDay),
                         cv(r.UnitPerDay), r.Visits, cv(r.Units), dv(r.From), dv(r.To), cv(r.Deductible),
                         cv(r.Copay), r.Action, r.Warning, r.Always, QStringLiteral("N"), QStringLiteral("N"),
                         QStringLiteral("N"), QStringLiteral("N"), r.ClientOnly, cv(r.UsedAmount),
                         cv(Currency(r.UsedVisits)), cv(r.UsedUnits), cv(r.UsedDeductible), cv(r.UsedToDate),
                         cv(r.UnitsToDate), cv(r.CopayToDate), QStringLiteral("N"), r.CCI, cv(r.Predictive),
                         cv(r.Predictive4), r.UsePredictive, cv(r.MaxDeductible)});
    return t;
}

// A row changed by a few assignments.
template <typename F> TRuleRow With(TRuleRow r, F f)
{
    // The row is a copy, so one shared base row can serve many cases.
    f(r);
    return r;
}

// The name carries the id, so the default gives "Payor10", the text expected in the warnings.
inline TRuleRow Payor(int id = 10, Currency pct = Currency(80))
{
    TRuleRow r;
    r.Party = id;
    r.Name = QStringLiteral("Payor%1").arg(id);
    r.Pct = pct;
    return r;
}
