// What the patient and provider appointment calendars share: a range of whole
// months, the cancelled switch and the location, the header variables and
// the one query of the person's calendar, which the server lays out a week
// per row.
#pragma once

#include "Kit/KalmoraCustomReport.h"

#include <QDateTime>

class TKalmoraCustomAppointmentCalendarReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomAppointmentCalendarReport(QObject *AOwner = nullptr);

    QDateTime StartDate; // the first day of the starting month
    QDateTime EndDate;   // the end of the last day of the ending month
    bool ExcludeCancelled = false;
    int LocationID = 0; // -1 all, or -1 with an empty name for a single site
    QString LocationName;

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

protected:
    // The module row the report belongs to.
    virtual const char16_t *ModuleName() const = 0;
    // The person's header variable: its name and value.
    virtual std::pair<QString, QString> PersonVariable() const = 0;
    // The person's query parameters, after the cancelled switch.
    virtual void AddPersonParams(QStringList &ANames, QVariantList &AValues) const = 0;
};
