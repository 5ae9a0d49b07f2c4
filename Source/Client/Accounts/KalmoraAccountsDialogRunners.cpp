/*
 * Fills the table of billing runners with one callable per accounts dialog, so that screens can
 * open these dialogs through the table. Most runners build their dialog as a local object, run it
 * once and hand results back through reference parameters; the two service entries share one
 * template that returns a result structure. The incident measures go through a separate seam
 * rather than the table. A file-scope object does the registration at load, and repeating it just
 * assigns the same entries again.
 */
#include "Accounts/KalmoraAccountsDialogRunners.h"

#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Accounts/KalmoraInvoiceReprintOptionDialog.h"
#include "Accounts/KalmoraNewContactDialog.h"
#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"
#include "Accounts/KalmoraMutipleNewTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Accounts/KalmoraProduceClientInvoiceDialog.h"
#include "Accounts/KalmoraProduceIncidentInvoiceDialog.h"
#include "Accounts/KalmoraProducePayorInvoiceDialog.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Schedule/KalmoraScheduleActions.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "StringList.h"

#include <QDateTime>

namespace KalmoraAccountsDialogRunnersLocal {
// Exists for its constructor's side effect, so that a namespace-scope object can run a function
// call while the program loads.
struct TRunnerInstaller
{
    TRunnerInstaller() { RegisterAccountsDialogRunners(); }
};
// Built during static initialization, whose order against the static objects of other source files
// is not fixed. RegisterAccountsDialogRunners must therefore not rely on globals that another file
// constructs.
const TRunnerInstaller Installer;

// The single and the multiple service entry answer alike.
template <class TEntryForm>
TKalmoraServiceEntryResult RunServiceEntry(QObject *AOwner, int ApptID, int ProgressNoteID, int ClientID,
                                           int IncidentID)
{
    // Works for any form that is built from an owner and has an Add with this parameter list. A
    // change to Add in one of the two entry forms has to be made in the other too, or one
    // instantiation stops compiling.
    TEntryForm dialog(AOwner);
    TKalmoraServiceEntryResult result;
    QDate date;
    // Add returns the incident and writes the other values straight into the result by reference.
    // Nothing here looks at whether the entry was confirmed, so the result goes back as Add left
    // it and the caller has to judge its fields.
    result.IncidentID = dialog.Add(ApptID, ProgressNoteID, ClientID, IncidentID, date, result.TransactionFees,
                                   result.BatchID, result.ProviderID, result.ForcePQRSFuncEntry);
    // The date is collected in a local QDate, because Add takes it by reference, and copied once
    // the dialog has returned.
    result.ServiceDate = date;
    return result;
}
} // namespace KalmoraAccountsDialogRunnersLocal

// A pure table: one row per dialog, each runner only passing its arguments on.
void RegisterAccountsDialogRunners()
{
    // A reference, so the assignments below change the shared table itself and replace a runner
    // set earlier, such as one a test put there.
    TKalmoraBillingDialogs &runners = KalmoraBillingDialogs();
    runners.ProduceClientInvoice = [](QObject *AOwner, int ClientID, int &DivisionID, int &IncidentID,
                                      int &LocationID, int &ProviderID, int &DateOption, QDateTime &StartDate,
                                      QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote,
                                      int &FeeTypeID) {
        // The dialog lives for one call and is destroyed when the lambda returns, so nothing may
        // keep a pointer to it or to its controls.
        TKalmoraProduceClientInvoiceDialogForm dialog(AOwner);
        // Many neighbouring parameters are int references, so two swapped ones still compile.
        // Check the order against Execute by hand when either list changes; the same holds for the
        // runners below.
        return dialog.Execute(ClientID, DivisionID, IncidentID, LocationID, ProviderID, DateOption, StartDate, EndDate,
                              InvoiceDate, InvoiceNote, FeeTypeID);
    };
    runners.ProducePayorInvoice = [](QObject *AOwner, int PayorID, const QString &TransactionFees,
                                     int &InvoiceStyleID, int &DivisionID, int &BillingLocationID,
                                     int &ServiceLocationID, int &ProviderID, int &DateOption,
                                     QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate,
                                     QString &InvoiceNote, int &FeeTypeID) {
        TKalmoraProducePayorInvoiceDialogForm dialog(AOwner);
        return dialog.Execute(PayorID, TransactionFees, InvoiceStyleID, DivisionID, BillingLocationID,
                              ServiceLocationID, ProviderID, DateOption, StartDate, EndDate, InvoiceDate, InvoiceNote,
                              FeeTypeID);
    };
    runners.ProduceIncidentInvoice = [](QObject *AOwner, const QString &TransactionFees, int &IncidentID,
                                        int &DivisionID, int &PartyID, int &LocationID, int &ProviderID,
                                        int &DateOption, QDateTime &StartDate, QDateTime &EndDate,
                                        QDateTime &InvoiceDate, QString &InvoiceNote, int &FeeTypeID) {
        TKalmoraProduceIncidentInvoiceDialogForm dialog(AOwner);
        return dialog.Execute(TransactionFees, IncidentID, DivisionID, PartyID, LocationID, ProviderID, DateOption,
                              StartDate, EndDate, InvoiceDate, InvoiceNote, FeeTypeID);
    };
    runners.IncidentPayment = [](QObject *AOwner, const QString &TransactionFees, bool DefaultToClient,
                                 TKalmoraPayment &APayment, int &PartyID, int &IncidentID) {
        TKalmoraPaymentDialogForm dialog(AOwner);
        // The runner takes party before incident, but this overload wants incident before party.
        // Both are int references, so the compiler would not notice a mix-up.
        return dialog.PurchaseOrRefund(TransactionFees, DefaultToClient, IncidentID, PartyID, APayment);
    };
    runners.PartyPayment = [](QObject *AOwner, const QString &TransactionFees, int PartyID, TKalmoraPayment &APayment,
                              int &IncidentID) {
        TKalmoraPaymentDialogForm dialog(AOwner);
        // The four-argument overload: the party is given by value and stays fixed, while the
        // incident is a reference the dialog can fill in.
        return dialog.PurchaseOrRefund(TransactionFees, PartyID, IncidentID, APayment);
    };
    runners.InvoiceReprint = [](QObject *AOwner, int &SearchMode, QDate &StartDate, QDate &EndDate,
                                QString &FromInvoice, QString &ToInvoice, int &DivisionID, int &LocationID,
                                bool &OrderByInvoiceNumber) {
        TKalmoraInvoiceReprintOptionDialogForm dialog(AOwner);
        // The dialog works with whole numbers while the runner's callers use texts. Both start at
        // zero, so what FromInvoice and ToInvoice held before the call is not shown to the dialog.
        int from = 0, to = 0;
        const bool ok =
            dialog.Execute(SearchMode, StartDate, EndDate, from, to, DivisionID, LocationID, OrderByInvoiceNumber);
        // An invoice number not given travels as an empty text.
        FromInvoice = from > 0 ? QString::number(from) : QString();
        // With from 1200 and to 0 the caller gets "1200" and an empty text. Both texts are
        // overwritten even when the dialog answers false.
        ToInvoice = to > 0 ? QString::number(to) : QString();
        return ok;
    };
    runners.NewContact = [](QObject *AOwner, int ContactID, const QString &ACaption, const QString &ContactType,
                            const QStringList &DefaultValues, QString &WorkPhone, QString &Fax, QString &License,
                            int &CategoryID) {
        TKalmoraNewContactDialogForm dialog(AOwner);
        return dialog.Execute(ContactID, ACaption, ContactType, DefaultValues, WorkPhone, Fax, License, CategoryID);
    };
    // Both instantiations have the same signature, so the single and the multiple entry can be
    // exchanged without the callers noticing.
    runners.NewTreatment = KalmoraAccountsDialogRunnersLocal::RunServiceEntry<TKalmoraNewTreatmentDialogForm>;
    runners.MultipleNewTreatment =
        KalmoraAccountsDialogRunnersLocal::RunServiceEntry<TKalmoraMultipleNewTreatmentDialogForm>;
    // The quality-measure codes of the services just entered.
    runners.NewPQRSFuncTreatment = [](QObject *AOwner, int BatchID, int ClientID, int IncidentID, int ProviderID,
                                      const QDate &ServiceDate, int ForcePQRSFuncEntry) {
        TKalmoraNewPQRSFuncTreatmentDialogForm dialog(AOwner);
        return dialog.Execute(BatchID, ClientID, IncidentID, ProviderID, ServiceDate, ForcePQRSFuncEntry);
    };
    // The appointment book's "Incident Measure" opens the incident's measures.
    Seams::Set(KalmoraScheduleSeams::IncidentMeasure, std::function<void(int)>([](int AIncidentID) {
        // Built without an owner, since the seam passes nothing but the incident's number. The
        // seam returns nothing either, so its caller learns no outcome.
        TKalmoraIncidentMeasureDialogForm dialog;
        dialog.Execute(AIncidentID);
    }));
    // The appointment book hands a service it could not charge to the user.
    runners.AdjustTreatment = [](TKalmoraScheduleModuleForm &ABook, const TKalmoraTreatmentAdjustment &A) {
        TKalmoraNewTreatmentDialogForm dialog(&ABook);
        // The structure is unpacked by position into a long argument list, with AtHome turned from
        // a flag into its Y/N text. A new field must be inserted at the same place as in Adjust.
        return dialog.Adjust(A.BatchID, A.ServiceDate, A.IncidentID, A.LocationID, A.ClientID, A.FeeID, A.ApptID,
                             A.FeePackageID, A.GroupIndex, A.ProviderID, A.BillingProviderID, A.LocationCodeID,
                             A.TreatmentLocationID, A.ClientName, A.FeeDescription, BoolToYN(A.AtHome), A.Duration,
                             A.Visits, A.Quantity, A.Units, A.Modifier1, A.Modifier2, A.Modifier3, A.Modifier4,
                             A.ProgressNoteRequired, A.SplitInfoRequired, nullptr);
    };
}
