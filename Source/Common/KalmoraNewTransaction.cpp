/*
 * Lays out the arguments of two server calls as plain lists, in which the position alone gives a
 * value its meaning. Money passes through CurrencyToVariant and flags through BoolToYN.
 */
#include "KalmoraNewTransaction.h"

#include "KalmoraBillingRules.h"
#include "KalmoraGlobals.h"

// The order here is the contract with the server. Neighbours often share a type, such as Duration,
// Visits and Quantity at positions 8 to 10, so a swap would compile and go unnoticed. The four
// modifiers fill positions 14 to 17 even when empty, which keeps the later ones in place; the 36th
// value is a constant empty string with no member behind it.
QVariantList TKalmoraNewTransaction::Arguments() const
{
    return {OriginalTransactionID,
            IncidentID,
            ServiceDate,
            FeeID,
            Description,
            ProviderID,
            LocationID,
            Duration,
            Visits,
            Quantity,
            CurrencyToVariant(Units),
            CurrencyToVariant(Amount),
            CurrencyToVariant(Amount4),
            Modifiers[0],
            Modifiers[1],
            Modifiers[2],
            Modifiers[3],
            BoolToYN(AllowCompensation),
            BoolToYN(ProgressNoteRequired),
            AppointmentID,
            FeePackageID,
            GroupIndex,
            CurrencyToVariant(Rate),
            CurrencyToVariant(Rate4),
            ActualDuration,
            TreatmentLocationID,
            BoolToYN(AtHome),
            CurrencyToVariant(OriginalAmount),
            CurrencyToVariant(OriginalAmount4),
            CurrencyToVariant(HourlyRate),
            ExtensionTypeID,
            BatchID,
            BillingProviderID,
            ProgressNoteServiceID,
            DocumentServiceID,
            QString()};
}

// APosted goes out as given, so the caller passes "Y" or "N" itself, while TaxExempt is converted
// here. The 14th value is a constant -1.
QVariantList TransactionFeeArguments(int ATransactionID, const TKalmoraBillingRuleEntry &AEntry, const QString &APosted)
{
    return {ATransactionID,
            AEntry.PartyID,
            CurrencyToVariant(AEntry.Charge),
            CurrencyToVariant(AEntry.Charge4),
            AEntry.Visits,
            CurrencyToVariant(AEntry.Units),
            CurrencyToVariant(AEntry.ClientDeductible),
            CurrencyToVariant(AEntry.ClientCoPay),
            AEntry.InvoiceStyleID,
            BoolToYN(AEntry.TaxExempt),
            CurrencyToVariant(AEntry.PredictiveAmount),
            CurrencyToVariant(AEntry.PredictiveAmount4),
            APosted,
            -1};
}
