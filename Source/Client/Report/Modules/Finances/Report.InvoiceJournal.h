// Invoice journal: the invoiced services of a period (by service date or by
// entry date) invoice by invoice, filtered by payor, client or group, invoice
// style, provider, division, location, entering user and zone, with the
// number of invoices and summaries by service, ledger account and fee type;
// on request one batch per provider. Printed from the "InvoiceJournal" template.
#pragma once

#include "Kit/Report.TableReport.h"
#include "LocalSQL.h"
#include "StringList.h"

#include <QDate>

class TKalmoraCustomInvoiceJournalReport : public TKalmoraTableReport<"M_403">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QDate EndDate;
    int DateType = 0;   // 1 taking place in the period, 2 entered in it
    int ReportType = 0; // 1 details and summary, 2 summary only
    bool ShowIndividualServices = false;
    bool ProviderIndividually = false;
    int PayorID = 0; // -1 all, as every ID below
    QString PayorName;
    int ClientID = 0;
    QString ClientName;
    int InvoiceStyleID = 0;
    QString InvoiceStyleName;
    int ProviderID = 0;
    QString ProviderName;
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    int UserID = 0;
    QString UserName;
    int ZoneID = 0;
    QString ZoneName;

    // The provider lines of a per-provider run ("name=ID"), refilled by BeforePrepare.
    const TStringList &ProviderList() const { return FProviderList; }

    bool BeforePrepare() override;
    // False for a batch without invoice rows: it gives no pages.
    bool PrepareDatasets(int ABatchIndex) override;

private:
    TStringList FProviderList;
    TLocalSQL FLocalSQL;

    bool PerProviderRun() const { return ProviderIndividually && ProviderID == -1; }
    std::pair<int, QString> BatchProvider(int ABatchIndex) const;
    void AddHeaderParams(const QString &AProviderDesc);
    // The 13 query parameters, with AProvider as "ProviderID".
    TDataSet *Open(const QString &AFunc, int AProvider);
};

class TKalmoraInvoiceJournalReport : public TKalmoraCustomInvoiceJournalReport
{
public:
    using TKalmoraCustomInvoiceJournalReport::TKalmoraCustomInvoiceJournalReport;
};
