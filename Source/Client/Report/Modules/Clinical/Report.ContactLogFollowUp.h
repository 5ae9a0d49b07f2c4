// Contact log follow-up: the contact-log entries whose noted or follow-up
// date falls in a period, by contact type, category, location, the user who
// assigned them and the responsible party, optionally with completed
// items, items without a follow-up date, phone numbers and responsible
// parties; printed from the "ContactLogFollowup" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

class TKalmoraCustomContactLogFollowUpReport : public TKalmoraTableReport<"M_428">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    int DateType = 3; // -1 noted date, 3 follow-up date
    QDate StartDate;  // an empty date is none
    QDate EndDate;
    int DisplayOrder = 1; // 1 noted dates, -1 follow-up dates
    int ContactID = -1;   // -2 completed items too, -1 without them
    int CategoryID = -1;
    QString CategoryName;
    bool IncludeNoFollowUpDate = false;
    bool IncludePhoneNumber = false;
    bool IncludeResponsibleParty = false;
    int LocationID = -1;
    QString LocationName;
    int AssignedBy = -1;
    QString AssignedByName;
    QString ContactType = QStringLiteral("**");
    QString ContactTypeName;
    int PartyID = -1;
    QString PartyName;

    bool PrepareDatasets(int ABatchIndex) override;
};

class TKalmoraContactLogFollowUpReport : public TKalmoraCustomContactLogFollowUpReport
{
public:
    using TKalmoraCustomContactLogFollowUpReport::TKalmoraCustomContactLogFollowUpReport;
};
