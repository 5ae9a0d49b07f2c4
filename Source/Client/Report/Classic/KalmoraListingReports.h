// The listing reports of areas, surveys, tasks and offices: each prints its
// whole table from the dataset "MaintenanceData"; the office listing can be
// narrowed to one area.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;

// Areas, surveys and tasks: the list's own query, no options.
class TKalmoraTableListingReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    TKalmoraTableListingReportForm(QObject *AOwner, QWidget *AParent, const QString &ACaption, const QString &AReport,
                                   const QString &AQuery);
    bool PrepareData(int AMode) override;
    // The argument is ignored: a form keeps the one report name it was constructed with.
    QString ReportName(int) override { return FReport; }

private:
    QString FReport;
    // A query name such as "DISTRICT", not SQL text. PrepareData sends it to the housekeeping
    // service.
    QString FQuery;
};

class TKalmoraDistrictsReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraDistrictsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// The window title speaks of surveys, while the report and query names say satisfactions; all
// three mean this listing.
class TKalmoraSatisfactionsReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraSatisfactionsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraTasksReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraTasksReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// Derives from the report dialog directly, because the shared listing form sends no query
// parameters and this one has to send DistrictID.
class TKalmoraLocationReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraLocationReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    // Owned by its group box through the Qt parent chain, so it is not deleted here. Each district
    // entry carries its number as item data.
    QComboBox *cbxDistrict = nullptr;
    bool PrepareData(int AMode) override;
    QString ReportName(int) override { return QStringLiteral("Offices"); }
    // Refills the list at each call, which drops an earlier selection. Until it has run,
    // PrepareData finds no entry and reports on all districts.
    void DialogShow() override;
};

// The text argument repeats the report name that the form's constructor passes to its base, so a
// renamed report has to be changed in both places.
class TKalmoraDistrictsReportModule : public TKalmoraNamedReportModule<KalmoraScreens::DistrictsReport, "Districts", TKalmoraDistrictsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraSatisfactionsReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::SatisfactionsReport, "Satisfactions", TKalmoraSatisfactionsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraTasksReportModule : public TKalmoraNamedReportModule<KalmoraScreens::TasksReport, "Tasks", TKalmoraTasksReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

// The screen constant speaks of locations and the report name of offices; the template arguments
// tie both to the same form.
class TKalmoraLocationReportModule : public TKalmoraNamedReportModule<KalmoraScreens::LocationsReport, "Offices", TKalmoraLocationReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};
