#include "Modules/Clinical/Report.DocumentsOnFile.h"

#include "DB.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.LocationText.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportDocumentsOnFileLocal {

using Q = TKalmoraExportQuoting;

// Every title quoted but Description; every value quoted.
const TKalmoraExportColumn Columns[] = {
    {QStringLiteral("Client Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("File Number"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Document Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Create Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Description"), Q::Bare, Q::Quoted},
    {QStringLiteral("Document Type"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Provider Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Co-Provider Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Primary Status/Original File"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Secondary Status"), Q::Quoted, Q::Quoted},
};

// The fields of the columns, in column order.
const char *const ColumnFields[] = {"CLIENT_NAME",   "FILE_NUMBER",   "DOCUMENT_DATE",   "CREATE_DATE",
                                    "DESCRIPTION",   "DOCUMENT_TYPE", "PROVIDER_NAME",   "COPROVIDER_NAME",
                                    "STORAGE_LOCATION", "STATUS_SECONDARY"};



} // namespace ReportDocumentsOnFileLocal

QString TKalmoraCustomDocumentsOnFileReport::DocTypeDescription() const
{
    if (DocTypeID == -1)
        return DocTypeName.isEmpty() ? QString() : QStringLiteral("All Document Types");
    return QStringLiteral("Document Type: ") + (DocTypeID == -2 ? QStringLiteral("No Category") : DocTypeName);
}

QString TKalmoraCustomDocumentsOnFileReport::StatusDescription() const
{
    if (StatusCode != QLatin1String("-1"))
        return QStringLiteral("Document Status: ") + StatusName;
    return StatusName.isEmpty() ? QString() : QStringLiteral("All Status");
}

QStringList TKalmoraCustomDocumentsOnFileReport::QueryNames() const
{
    return {QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
            QStringLiteral("DocumentKind"), QStringLiteral("DocTypeID"), QStringLiteral("StatusCode"),
            QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
            QStringLiteral("UserID")};
}

QVariantList TKalmoraCustomDocumentsOnFileReport::QueryValues()
{
    return {StartDate,  EndDate,    DateType,   DocumentKind, DocTypeID,
            StatusCode, ProviderID, LocationID, ReportID(),   Resources()->Session().UserID};
}

bool TKalmoraCustomDocumentsOnFileReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("DocumentKind"), rptInteger, DocumentKind);
    AddParam(QStringLiteral("DocTypeDesc"), rptString, DocTypeDescription());
    AddParam(QStringLiteral("StatusDesc"), rptString, StatusDescription());
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName));
    AddParam(QStringLiteral("LocationDesc"), rptString, KalmoraChosenLocationText(LocationID, LocationName));
    AddDataSet(QStringLiteral("DocumentsX"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DocumentsOnFile"), QueryNames(), QueryValues()));
    return answer;
}

QString TKalmoraCustomDocumentsOnFileReport::ExportData(TStrings &Dta)
{
    using namespace ReportDocumentsOnFileLocal;
    if (!Resources())
        return QString();
    const std::unique_ptr<TDataSet> ds(
        OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DocumentsOnFile"), QueryNames(), QueryValues()));
    if (!ds)
        return QString();
    Dta.Add(KalmoraExportHeader(Columns));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList values;
        for (const char *name : ColumnFields) {
            const TField *field = ds->FindField(QLatin1String(name));
            values << (field ? field->AsString() : QString());
        }
        Dta.Add(KalmoraExportLine(Columns, values));
    }
    return QString();
}
