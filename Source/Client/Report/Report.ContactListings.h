// The listings of contacts the contact list screens print: other contacts
// by category and zone (with an export). Each prints one dataset.
#pragma once

#include "KalmoraCustomReport.h"

class TKalmoraCustomOtherContactListingReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;

    int CategoryID = -1;
    QString CategoryName;
    int ZoneID = -1;
    QString ZoneName;

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;
    // Name, company, address, phones, e-mails, no-further-contact, category.
    QString ExportData(TStrings &Dta) override;
    // The "All" entry's shown text "<All Categories>" prints without its brackets.
    static QString CategoryDescription(int ACategoryID, const QString &ACategoryName);
};
class TKalmoraOtherContactListingReport : public TKalmoraCustomOtherContactListingReport
{
public:
    using TKalmoraCustomOtherContactListingReport::TKalmoraCustomOtherContactListingReport;
};
