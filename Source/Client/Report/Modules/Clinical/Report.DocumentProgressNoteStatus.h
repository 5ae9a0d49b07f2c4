// Document and progress note status: the progress notes and client documents
// of a period with their completion and signing status, for follow-up of
// unfinished clinical paperwork, filtered by status, document type,
// provider, division and location. Printed from the "ProgressNoteStatus" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

class TKalmoraCustomDocumentProgressNoteStatusReport : public TKalmoraTableReport<"M_431">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QDate EndDate;
    int DateType = 0; // 1 services entered, 2 attended or completed visits
    int DocKind = 0;  // 1 progress notes, 2 documents, 3 both
    QString StatusCode; // "*" for every status
    int DocTypeID = 0;  // -1 while the type list is off, 0 or below all
    int ProviderID = 0;
    int DivisionID = 0;
    int LocationID = 0;
    QString StatusName;
    QString DocTypeName;
    QString ProviderName;
    QString DivisionName;
    QString LocationName;

    bool PrepareDatasets(int ABatchIndex) override;

private:
    void AddDescriptions();
};

// The name is spelled as the report definitions know it.
class TKalmoraDocumentProgresNoteStatusReport : public TKalmoraCustomDocumentProgressNoteStatusReport
{
public:
    using TKalmoraCustomDocumentProgressNoteStatusReport::TKalmoraCustomDocumentProgressNoteStatusReport;
};
