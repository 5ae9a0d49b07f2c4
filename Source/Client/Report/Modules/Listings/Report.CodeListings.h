// The listings of set-up tables the list screens print: body parts,
// diagnostic codes, functionality levels, goals, injuries and payors. Each
// prints its rows from one dataset; the diagnostic codes take a code type,
// the payors a zone and the adjuster switch, and the payors also export.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Catalogue/KalmoraServiceNames.h"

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

// A listing without options of its own: its module row, service and function.
struct TKalmoraCodeListingQuery
{
    const char *Module, *Service, *Func;
};

template <const TKalmoraCodeListingQuery &AQuery>
class TKalmoraPlainCodeListingReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraPlainCodeListingReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, AQuery.Module, AQuery.Service, AQuery.Func)
    {
    }
};

inline constexpr TKalmoraCodeListingQuery KalmoraBodyPartsListing{"BodyParts", KalmoraServiceNames::Housekeeping, "BODYPART"};
inline constexpr TKalmoraCodeListingQuery KalmoraFunctionalityLevelsListing{"FunctionalityLevels", KalmoraServiceNames::Housekeeping,
                                                                            "FUNCTIONALITY_LEVEL"};
inline constexpr TKalmoraCodeListingQuery KalmoraGoalsListing{"GoalListing", KalmoraServiceNames::Report, "GoalListing"};
inline constexpr TKalmoraCodeListingQuery KalmoraInjuriesListing{"Injuries", KalmoraServiceNames::Housekeeping, "INJURY"};

using TKalmoraCustomBodyPartsReport = TKalmoraPlainCodeListingReport<KalmoraBodyPartsListing>;
using TKalmoraBodyPartsReport = TKalmoraCustomBodyPartsReport;
using TKalmoraCustomFunctionalityLevelsReport = TKalmoraPlainCodeListingReport<KalmoraFunctionalityLevelsListing>;
using TKalmoraFunctionalityLevelsReport = TKalmoraCustomFunctionalityLevelsReport;
using TKalmoraCustomGoalsReport = TKalmoraPlainCodeListingReport<KalmoraGoalsListing>;
using TKalmoraGoalsReport = TKalmoraCustomGoalsReport;
using TKalmoraCustomInjuriesReport = TKalmoraPlainCodeListingReport<KalmoraInjuriesListing>;
using TKalmoraInjuriesReport = TKalmoraCustomInjuriesReport;

class TKalmoraCustomDiagnosticCodesReport : public TKalmoraCodeListingReport
{
public:
    explicit TKalmoraCustomDiagnosticCodesReport(QObject *AOwner = nullptr)
        : TKalmoraCodeListingReport(AOwner, "DiagnosticCodes", KalmoraServiceNames::Report, "DiagnosticCodes")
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
        : TKalmoraCodeListingReport(AOwner, "PayorListing", KalmoraServiceNames::Report, "PayorListing")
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
