// The listings of contacts the contact list screens print: other contacts
// and physicians by category and zone, providers by zone with or without
// their compensation. Each prints one dataset and exports its contacts.
#pragma once

#include "Modules/Listings/Report.CodeListings.h"
#include "Kit/Report.Export.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <functional>

// A contact listing: a zone, one query printed, one exported.
class TKalmoraContactListingReport : public TKalmoraCodeListingReport
{
public:
    using TKalmoraCodeListingReport::TKalmoraCodeListingReport;

    int ZoneID = -1;
    QString ZoneName;

protected:
    QString ZoneDescription() const;
    // The query's parameters, as the printed dataset and the export send them.
    virtual QStringList QueryNames() const = 0;
    virtual QVariantList QueryValues(bool AForExport) const = 0;
    // Prints "ADataSet" from the report's own function after the variables.
    bool PrepareListing(int ABatchIndex, const QString &ADataSet);
    // Header and one line a row of AFunc; the postal column's title is the
    // practice's postal code caption.
    QString WriteExport(TStrings &Dta, const QString &AFunc, std::vector<TKalmoraExportColumn> AColumns,
                        int APostalColumn, const std::function<QStringList(TDataSet &)> &ARowValues);
};

// Other contacts and physicians: a contact category as well.
class TKalmoraCategoryListingReport : public TKalmoraContactListingReport
{
public:
    using TKalmoraContactListingReport::TKalmoraContactListingReport;

    int CategoryID = -1;
    QString CategoryName;

    // The "All" entry's shown text "<All Categories>" prints without its brackets.
    static QString CategoryDescription(int ACategoryID, const QString &ACategoryName);

protected:
    QStringList QueryNames() const override;
    QVariantList QueryValues(bool AForExport) const override;
    bool PrepareCategoryListing(int ABatchIndex, const QString &ADataSet);
};

class TKalmoraCustomOtherContactListingReport : public TKalmoraCategoryListingReport
{
public:
    explicit TKalmoraCustomOtherContactListingReport(QObject *AOwner = nullptr)
        : TKalmoraCategoryListingReport(AOwner, "OtherContactlisting", KalmoraServiceNames::Report, "OtherContactlisting")
    {
    }

    bool PrepareDatasets(int ABatchIndex) override;
    // Name, company, address, phones, e-mails, no-further-contact, category.
    QString ExportData(TStrings &Dta) override;
};
class TKalmoraOtherContactListingReport : public TKalmoraCustomOtherContactListingReport
{
public:
    using TKalmoraCustomOtherContactListingReport::TKalmoraCustomOtherContactListingReport;
};

class TKalmoraCustomPhysicianListingReport : public TKalmoraCategoryListingReport
{
public:
    explicit TKalmoraCustomPhysicianListingReport(QObject *AOwner = nullptr)
        : TKalmoraCategoryListingReport(AOwner, "PhysicianListing", KalmoraServiceNames::Report, "PhysicianListing")
    {
    }

    bool PrepareDatasets(int ABatchIndex) override;
    // Salutation, names, credentials, title, licence, company, address,
    // phones and work e-mail, from "PhysicianListingExp".
    QString ExportData(TStrings &Dta) override;
};
class TKalmoraPhysicianListingReport : public TKalmoraCustomPhysicianListingReport
{
public:
    using TKalmoraCustomPhysicianListingReport::TKalmoraCustomPhysicianListingReport;
};

class TKalmoraCustomProviderListingReport : public TKalmoraContactListingReport
{
public:
    explicit TKalmoraCustomProviderListingReport(QObject *AOwner = nullptr)
        : TKalmoraContactListingReport(AOwner, "ProviderListing", KalmoraServiceNames::Report, "ProviderListing")
    {
    }

    bool ShowCompensationInfo = false;

    bool PrepareDatasets(int ABatchIndex) override;
    // Seventeen columns, never the compensation rows.
    QString ExportData(TStrings &Dta) override;

protected:
    QStringList QueryNames() const override;
    QVariantList QueryValues(bool AForExport) const override;
};
class TKalmoraProviderListingReport : public TKalmoraCustomProviderListingReport
{
public:
    using TKalmoraCustomProviderListingReport::TKalmoraCustomProviderListingReport;
};
