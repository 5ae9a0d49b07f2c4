// Payment journal: the payments and adjustments of a period, filtered by
// payor, client, ledger account, payment method, provider, collection status,
// division, location, network, zone and entering user, with summaries by
// division, method, age, ledger account, provider and payment description;
// printed from the "PaymentJournal" template.
#pragma once

#include "Kit/Report.TableReport.h"


#include <QDate>
#include <QStringList>

class TKalmoraCustomPaymentJournalReport : public TKalmoraTableReport<"M_405">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QDate EndDate;
    int DateType = 0; // 1 taking place in the period, 2 entered in it
    QDate StartFrom;  // with date type 2: the span the payments occurred in
    QDate EndTo;
    int ReportType = 0;  // 1 details and summary, 2 summary only, 3 provider summary only
    int PayorRange = 0;  // 1 client payments, 2 payor payments, 3 both, 0 neither
    bool ShowReversalsOnly = false;
    bool ShowDeletedPayments = false;
    bool ShowUserAndStamp = false;
    bool ShowSummaryByDesc = false;
    bool ShowPaymentMethodTotals = false;
    QString PaymentDesc; // as typed
    int PayorID = 0;
    QString PayorName;
    int ClientID = 0;
    QString ClientName;
    int LedgerAccountID = 0;
    QString LedgerAccountName;
    int PaymentMethodStyleID = 0; // bit 1 payments, bit 2 adjustments
    int PaymentMethodID = 0;
    QString PaymentMethodName;
    int ProviderID = 0;
    QString ProviderName;
    int CollectionStatusID = 0; // -1 all, 0 no collection status
    QString CollectionStatusName;
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    int NetworkID = 0;
    QString NetworkName;
    int ZoneID = 0;
    QString ZoneName;
    int UserID = 0;
    QString UserName;

    bool PrepareDatasets(int ABatchIndex) override;

    // The server's match pattern of a typed payment description: upper case,
    // each run of separators one "%", wrapped in "%", at most 255 characters
    // before the closing "%"; "%" for an empty text, "" for separators only.
    static QString BuildDescriptionPattern(const QString &AText);
    // The same with other separators (another report's set).
    static QString BuildDescriptionPattern(const QString &AText, QStringView ASeparators);

private:
    void AddDescriptions();
    // The query parameters; the summaries send "N" for the deleted-payment
    // flags and the age summary leaves them out.
    void QueryParams(bool AMain, bool AWithDeletedFlags, QStringList &ANames, QVariantList &AValues) const;
    TDataSet *Query(const QString &AFunc, bool AMain, bool AWithDeletedFlags);
};

class TKalmoraPaymentJournalReport : public TKalmoraCustomPaymentJournalReport
{
public:
    using TKalmoraCustomPaymentJournalReport::TKalmoraCustomPaymentJournalReport;
};
