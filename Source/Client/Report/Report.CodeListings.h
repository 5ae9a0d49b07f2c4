// The listings of set-up tables the list screens print: body parts,
// diagnostic codes, functionality levels, goals, injuries and payors. Each
// prints its rows from one dataset; the diagnostic codes take a code type,
// the payors a zone and the adjuster switch, and the payors also export.
#pragma once

#include "KalmoraCustomReport.h"

// A listing of one module row: its ID, its template and one query, no options.
class TKalmoraCodeListingReport : public TKalmoraCustomReport
{
public:
    TKalmoraCodeListingReport(QObject *AOwner, const char *AModule, const char *AService, const char *AFunc);

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

protected:
    // A row's field as text; empty when the query has no such field.
    static QString Text(TDataSet &ARow, const char *AField);

    const char *FModule;
    const char *FService;
    const char *FFunc;
};

class TKalmoraCustomBodyPartsReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomBodyPartsReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "BodyParts", "SERVICE_HOUSEKEEPING", "BODYPART")
    {
    }
};
class TKalmoraBodyPartsReport : public TKalmoraCustomBodyPartsReport
{
public:
    using TKalmoraCustomBodyPartsReport::TKalmoraCustomBodyPartsReport;
};

class TKalmoraCustomFunctionalityLevelsReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomFunctionalityLevelsReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "FunctionalityLevels", "SERVICE_HOUSEKEEPING", "FUNCTIONALITY_LEVEL")
    {
    }
};
class TKalmoraFunctionalityLevelsReport : public TKalmoraCustomFunctionalityLevelsReport
{
public:
    using TKalmoraCustomFunctionalityLevelsReport::TKalmoraCustomFunctionalityLevelsReport;
};

class TKalmoraCustomGoalsReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomGoalsReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "GoalListing", "SERVICE_REPORT", "GoalListing")
    {
    }
};
class TKalmoraGoalsReport : public TKalmoraCustomGoalsReport
{
public:
    using TKalmoraCustomGoalsReport::TKalmoraCustomGoalsReport;
};

class TKalmoraCustomInjuriesReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomInjuriesReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "Injuries", "SERVICE_HOUSEKEEPING", "INJURY")
    {
    }
};
class TKalmoraInjuriesReport : public TKalmoraCustomInjuriesReport
{
public:
    using TKalmoraCustomInjuriesReport::TKalmoraCustomInjuriesReport;
};

class TKalmoraCustomDiagnosticCodesReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomDiagnosticCodesReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "DiagnosticCodes", "SERVICE_REPORT", "DiagnosticCodes")
    {
    }

    int CountryID = 0;
    QString CodeType; // "99" all, "09" ICD9, "10" ICD10

    bool PrepareDatasets(int ABatchIndex) override;
    static QString CodeTypeDescription(const QString &ACodeType);
};
class TKalmoraDiagnosticCodesReport : public TKalmoraCustomDiagnosticCodesReport
{
public:
    using TKalmoraCustomDiagnosticCodesReport::TKalmoraCustomDiagnosticCodesReport;
};

class TKalmoraCustomPayorListingReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomPayorListingReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "PayorListing", "SERVICE_REPORT", "PayorListing")
    {
    }

    bool ShowAdjuster = false;
    int ZoneID = -1;
    QString ZoneName;

    bool PrepareDatasets(int ABatchIndex) override;
    // Name, address, phones, e-mail and invoice style; never the adjusters.
    QString ExportData(TStrings &Dta) override;
};
class TKalmoraPayorListingReport : public TKalmoraCustomPayorListingReport
{
public:
    using TKalmoraCustomPayorListingReport::TKalmoraCustomPayorListingReport;
};
