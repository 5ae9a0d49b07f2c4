// The values of a new service charge in the order the server's
// "CreateTransaction" takes them. Every place that creates a charge fills
// one of these by name, so a value never lands in the wrong position.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <array>

struct TKalmoraNewTransaction
{
    // -1: a new charge, not the change of an earlier one.
    int OriginalTransactionID = -1;
    int IncidentID = 0;
    QDate ServiceDate;
    int FeeID = 0;
    QString Description;
    int ProviderID = 0;
    int LocationID = 0;
    int Duration = 0;
    int Visits = 0;
    int Quantity = 0;
    Currency Units;
    Currency Amount;
    Currency Amount4;
    std::array<QString, 4> Modifiers;
    bool AllowCompensation = false;
    bool ProgressNoteRequired = false;
    int AppointmentID = -1;
    int FeePackageID = -1;
    int GroupIndex = 0;
    Currency Rate;
    Currency Rate4;
    int ActualDuration = 0;
    int TreatmentLocationID = -1;
    bool AtHome = false;
    Currency OriginalAmount;
    Currency OriginalAmount4;
    Currency HourlyRate;
    int ExtensionTypeID = -1;
    int BatchID = 0;
    // -1: the server bills through the treating provider.
    int BillingProviderID = -1;
    // The note's or the document's service row the charge is made from.
    int ProgressNoteServiceID = -1;
    int DocumentServiceID = -1;

    // The 36 arguments: money as currency values, flags as "Y"/"N".
    QVariantList Arguments() const;
};

class TKalmoraBillingRuleEntry;

// The 14 values of "CreateTransactionFee": the share of one paying party of
// the transaction, as its rule entry split it; APosted "Y"/"N".
QVariantList TransactionFeeArguments(int ATransactionID, const TKalmoraBillingRuleEntry &AEntry, const QString &APosted);
