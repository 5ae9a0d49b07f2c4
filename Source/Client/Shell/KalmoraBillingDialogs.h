// The service-entry, payment and invoice option dialogs the shared billing
// actions run, reached through replaceable creators: each runs its dialog
// modally with the screen as owner and answers true on OK. The screens that
// bring the dialogs plug their runners in here; until then a runner is
// empty and the action acts as if the dialog were cancelled. Tests put fakes
// in their place.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class TKalmoraPayment;
class TKalmoraScheduleModuleForm;
struct TKalmoraTreatmentAdjustment;

struct TKalmoraServiceEntryResult
{
    int IncidentID = -1;       // the incident of the entered services, -1 when cancelled
    QDate ServiceDate;
    QString TransactionFees;   // the new services' IDs joined by ","
    int BatchID = -1;
    int ProviderID = -1;       // the treating provider
    int ForcePQRSFuncEntry = 0;
};

struct TKalmoraBillingDialogs
{
    // The single and the multiple service entry: Add(ApptID, ProgressNoteID, ClientID, IncidentID).
    std::function<TKalmoraServiceEntryResult(QObject *AOwner, int ApptID, int ProgressNoteID, int ClientID,
                                             int IncidentID)>
        NewTreatment, MultipleNewTreatment;
    // A service the appointment book could not charge, shown for the user
    // to complete; true when it was posted.
    std::function<bool(TKalmoraScheduleModuleForm &ABook, const TKalmoraTreatmentAdjustment &A)> AdjustTreatment;
    // The quality-measure codes of a batch: BatchID, ClientID, IncidentID, ProviderID, ServiceDate, Force.
    std::function<bool(QObject *AOwner, int BatchID, int ClientID, int IncidentID, int ProviderID,
                       const QDate &ServiceDate, int ForcePQRSFuncEntry)>
        NewPQRSFuncTreatment;
    // The invoice options: the period's ends keep their times (the end of
    // last month is its last millisecond), the invoice date has none.
    std::function<bool(QObject *AOwner, int ClientID, int &DivisionID, int &IncidentID, int &LocationID,
                       int &ProviderID, int &DateOption, QDateTime &StartDate, QDateTime &EndDate,
                       QDateTime &InvoiceDate, QString &InvoiceNote, int &FeeTypeID)>
        ProduceClientInvoice;
    std::function<bool(QObject *AOwner, int PayorID, const QString &TransactionFees, int &InvoiceStyleID,
                       int &DivisionID, int &BillingLocationID, int &ServiceLocationID, int &ProviderID,
                       int &DateOption, QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate,
                       QString &InvoiceNote, int &FeeTypeID)>
        ProducePayorInvoice;
    std::function<bool(QObject *AOwner, const QString &TransactionFees, int &IncidentID, int &DivisionID,
                       int &PartyID, int &LocationID, int &ProviderID, int &DateOption, QDateTime &StartDate,
                       QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote, int &FeeTypeID)>
        ProduceIncidentInvoice;
    // The payment dialog's purchase or refund, for an incident or for a party.
    std::function<bool(QObject *AOwner, const QString &TransactionFees, bool DefaultToClient,
                       TKalmoraPayment &APayment, int &PartyID, int &IncidentID)>
        IncidentPayment;
    std::function<bool(QObject *AOwner, const QString &TransactionFees, int PartyID, TKalmoraPayment &APayment,
                       int &IncidentID)>
        PartyPayment;
    std::function<bool(QObject *AOwner, int &SearchMode, QDate &StartDate, QDate &EndDate, QString &FromInvoice,
                       QString &ToInvoice, int &DivisionID, int &LocationID, bool &OrderByInvoiceNumber)>
        InvoiceReprint;
    // Answers the dialog's result (the new contact's ID, -1 when cancelled).
    std::function<int(QObject *AOwner, int ContactID, const QString &ACaption, const QString &ContactType,
                      const QStringList &DefaultValues, QString &WorkPhone, QString &Fax, QString &License,
                      int &CategoryID)>
        NewContact;
};

// The one set of runners of the program.
TKalmoraBillingDialogs &KalmoraBillingDialogs();
