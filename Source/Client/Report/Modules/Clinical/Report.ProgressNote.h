// The daily note reports: the progress note and the treatment note, one run
// of the template per batch. A job prints the notes it is given or those
// its criteria select; the server turns either into batches (one note each,
// or a group of notes in the compact progress note).
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QStringList>

// What both note reports share: the given notes, the criteria and the
// options both print.
class TKalmoraCustomNoteReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;

    // Note IDs as given; the batch list once batching ran.
    QStringList ProgressNotes;
    int IncidentID = 0;
    int DisplayOrder = 0;
    QString StatusCode;
    QDateTime StartDate, EndDate;
    int ProviderID = 0, PayorID = 0, DivisionID = 0, BillingLocationID = 0;
    QString ServiceType = QStringLiteral("N");
    bool NoMetGoals = false;
    bool TodayGoalsOnly = false;
    bool IncludePayorID = false;
    bool IncludeDoctorSignature = false;
    bool IncludeLocationCode = false;
    bool IncludeInOutDuration = true;
    bool IncludeVisitCount = true;
    bool IncludeRefAssessmentDates = true;
    bool IncludeESignature = true;
    bool NoBlankSections = true;
    bool RemoveSpaceLines = false;
    bool NoIncidentInfo = false;
    bool IncludeClientSignature = false;

    int ReportID() override { return KalmoraScreens::ProgressNoteReport; }
    bool BeforePrepare() override;

protected:
    // How the server groups the batches ("Y"/"N").
    virtual QString GroupByProvider() const = 0;
    virtual bool Compact() const { return false; }
    // The query of the batches; null when it gave no dataset.
    TDataSet *OpenBatches();
    // "" counts as "N"; whether the services are shown.
    bool ShowServices();
    // The note of a batch (0 when its text is no number).
    int BatchNote(int ABatchIndex) const;
    void AddNoteDataSet(int ANoteID, bool AShowBodyChart);
    void AddServices(int ANoteID);
};

class TKalmoraCustomProgressNoteReport : public TKalmoraCustomNoteReport
{
public:
    explicit TKalmoraCustomProgressNoteReport(QObject *AOwner = nullptr);

    bool CompactVersion = false;
    bool PrintGoals = false;
    bool PrintBodyChart = false;
    bool IncludeTestResults = false;
    bool ObjectiveGoals = false;
    bool IncludeProviderNameInFooter = false;

    QString ReportName(int) override { return QStringLiteral("ProgressNote"); }
    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;

protected:
    QString GroupByProvider() const override { return QStringLiteral("N"); }
    bool Compact() const override { return CompactVersion; }
};

class TKalmoraCustomTreatmentNoteReport : public TKalmoraCustomNoteReport
{
public:
    explicit TKalmoraCustomTreatmentNoteReport(QObject *AOwner = nullptr);

    bool GroupNotesByProvider = false;

    QString ReportName(int) override { return QStringLiteral("TreatmentNote"); }
    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;

protected:
    QString GroupByProvider() const override;
};

class TKalmoraProgressNoteReport : public TKalmoraCustomProgressNoteReport
{
public:
    using TKalmoraCustomProgressNoteReport::TKalmoraCustomProgressNoteReport;
};

class TKalmoraTreatmentNoteReport : public TKalmoraCustomTreatmentNoteReport
{
public:
    using TKalmoraCustomTreatmentNoteReport::TKalmoraCustomTreatmentNoteReport;
};
