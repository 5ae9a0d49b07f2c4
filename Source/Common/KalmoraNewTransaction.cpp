#include "KalmoraNewTransaction.h"

#include "KalmoraGlobals.h"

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
