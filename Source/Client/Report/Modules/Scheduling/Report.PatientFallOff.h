// Patient fall-off: clients who have not attended since a date but whose
// last visit is not older than a second date, for a managing or last
// provider, a division and a location, counted from services or from the
// appointment book; printed from the "PatientFallOff" template or exported
// as a comma-separated file of 21 columns.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TDataSet;

class TKalmoraCustomPatientFallOffReport : public TKalmoraTableReport<"M_422">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    // The options; an empty date is none.
    QDate SinceDate;
    QDate LastVisitDate;
    int ReportType = 1; // 1 service-based, 2 scheduler-based
    bool ShowClientNotes = false;
    bool ShowIncidentPhysician = false;
    bool ShowDiagnosisInfo = false;
    bool ShowFinancials = true;
    bool IncludeNoServiceClients = false;
    bool ShowEmails = false;
    int ProviderTypeID = 1; // 1 managing provider, 2 last provider
    QString ProviderName;
    int ProviderID = 0; // -1 all, 0 no provider
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    bool OrderByClientName = true; // else by last attended date

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // The header's provider line: the kind of provider before a chosen name.
    QString ProviderDescription() const;
    // The words of a comma-separated list of appointment status letters, each
    // once in a fixed order, joined by "/".
    static QString StatusWords(const QString &ALetters);

private:
    // The filter parameters both queries share, the flags as the query sends them.
    void AddFilterParams(QStringList &ANames, QVariantList &AValues) const;
    QStringList ExportValues(TDataSet &ARow) const;
};

class TKalmoraPatientFallOffReport : public TKalmoraCustomPatientFallOffReport
{
public:
    using TKalmoraCustomPatientFallOffReport::TKalmoraCustomPatientFallOffReport;
};
