// The reporting fees of an incident (quality measures, functional
// limitation) posted as one unit of service each: through the incident's
// billing rule in effect on the service date, at the rate of that rule's
// party, with one fee line for that party. The discharge and the measure
// entry post them alike; each commits its batch itself.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TKalmoraCustomResources;

struct TKalmoraReportingFee
{
    int IncidentID = -1;
    int FeeID = -1;
    QString Description;
    QStringList Modifiers; // up to four
    QDate ServiceDate;
    int ProviderID = -1;
    int LocationCodeID = -1;
    int BillingProviderID = -1;
    int BatchID = -1;
};

enum class TKalmoraReportingFeeResult {
    Posted,
    NoRules,        // the server sent no rule rows
    NoRuleInEffect, // no party's rule covers the date
    NoRate,         // the fee has no rate for the party (the reason was shown)
    NotCreated,     // the server created no transaction
    FeeLineFailed   // the fee line was refused; the transaction was taken back
};

class TKalmoraReportingFeePoster
{
public:
    explicit TKalmoraReportingFeePoster(TKalmoraCustomResources *AResources);

    // The four modifiers of a fee's charge: the incident's codes, the row's
    // own one in the first empty place, or in place of the fourth when none is.
    static QStringList ChargeModifiers(const QStringList &AIncidentModifiers, const QString &ARowModifier);
    // The fee-unavailable message: the first "%s" of the server's text
    // becomes "is disallowed for", literally.
    static QString FeeDisallowedText(const QString &AServerMessage);

    // The fee's rate for the party; false without one (a refusal is shown).
    bool LoadRate(int AIncidentID, int AFeeID, int APartyID, Currency &ARate, Currency &ARate4);
    // A failure of the transaction itself is the server's error and goes up.
    TKalmoraReportingFeeResult Post(const TKalmoraReportingFee &AFee);
    int LastTransactionID() const { return FLastTransactionID; }

    // The rate refusals; the resources' message box without it.
    std::function<void(const QString &ATitle, const QString &AInstruction, const QString &AContent)> OnWarning;

private:
    void Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent);

    TKalmoraCustomResources *FResources = nullptr;
    int FLastTransactionID = -1;
};
