// Resource day at-a-glance: one day of the appointment book for one resource
// of a location, a kind of resource or all of them, with the client details
// the fifteen switches ask for, printed from the "ResourceDayAtAGlance"
// template.
#pragma once

#include "Kit/KalmoraCustomReport.h"

#include <QDate>

#include <span>
#include <utility>

class TKalmoraCustomResourceDayAtAGlanceReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomResourceDayAtAGlanceReport(QObject *AOwner = nullptr);

    // The options; ApplyOptions fills every one before a run.
    QDate ProduceDate;
    bool SuppressIncidentInfo = false;
    bool IncludeBalances = false;
    bool IncludeFundingLimits = false;
    bool SuppressPhoneNumber = false;
    bool IncludeEmails = false;
    bool ShowDivisionInfo = false;
    bool ShowClientNotes = false;
    bool ShowClientAddress = false;
    bool ShowDiagnosisInfo = false;
    bool IncludeReferringPhysician = false;
    bool IncludeFutureAppts = false;
    bool ShowColorScheme = false;
    bool ShowFeeCode = false;
    bool ShowOverdueEval = false;
    bool IncludeBirthdate = false;
    int LocationID = 0;
    QString LocationName;
    int ResourceID = 0; // 0 all resources; -1, -2, -3 all providers, rooms, equipment
    QString ResourceName;

    // A switch: its saved option's node, its field and its check box, in the
    // order the options are saved.
    struct TFlag
    {
        const char *Node;
        bool TKalmoraCustomResourceDayAtAGlanceReport::*Field;
        const char *Check;
    };
    static std::span<const TFlag> Flags();

    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

    // The header's resource line.
    QString ResourceDescription() const;
    // The resource line of a chosen resource: "All ..." for 0 and the kind
    // headings, else "Resource: " and its name.
    static QString ResourceText(int AResourceID, const QString &AResourceName);

    // A switch the template reads as a report variable of its name.
    using TTemplateFlag = std::pair<const char *, bool TKalmoraCustomResourceDayAtAGlanceReport::*>;

protected:
    // The module row the report belongs to.
    virtual const char16_t *ModuleName() const { return u"M_423"; }
    // The switches the template reads, in the order they are set.
    virtual std::span<const TTemplateFlag> TemplateFlags() const;
};

class TKalmoraResourceDayAtAGlanceReport : public TKalmoraCustomResourceDayAtAGlanceReport
{
public:
    using TKalmoraCustomResourceDayAtAGlanceReport::TKalmoraCustomResourceDayAtAGlanceReport;
};
