#include "Modules/Clinical/Report.DocumentProgressNoteStatus.h"

#include "Kit/KalmoraReportResources.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportDocumentProgressNoteStatusLocal {

// "All ..." up to 0, the prefix and the name above; empty without a name.
QString ChoiceText(int AID, const QString &AAll, const QString &APrefix, const QString &AName)
{
    if (AName.isEmpty())
        return QString();
    return AID > 0 ? APrefix + AName : AAll;
}

} // namespace ReportDocumentProgressNoteStatusLocal

void TKalmoraCustomDocumentProgressNoteStatusReport::AddDescriptions()
{
    using namespace ReportDocumentProgressNoteStatusLocal;
    QString status;
    if (StatusCode == QLatin1String("*"))
        status = QStringLiteral("All Status");
    else if (!StatusName.isEmpty())
        status = QStringLiteral("Status: ") + StatusName;
    QString docType;
    if (DocTypeID <= 0)
        docType = QStringLiteral("All Document Types");
    else if (!DocTypeName.isEmpty())
        docType = QStringLiteral("Document Type: ") + DocTypeName;
    QString location;
    if (!MultipleSites())
        LocationID = -1; // one site: every location, and no line for it
    else if (LocationID < 0)
        location = QStringLiteral("All Locations");
    else if (!LocationName.isEmpty())
        location = QStringLiteral("Location: ") + LocationName;
    UseChosenTitleLocation(LocationID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DocKind"), rptInteger, DocKind);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    const std::pair<const char *, QString> texts[] = {
        {"StatusDesc", status},
        {"DocTypeDesc", docType},
        {"ProviderDesc", ChoiceText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName)},
        {"DivisionDesc", ChoiceText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName)},
        {"LocationDesc", location},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
}

bool TKalmoraCustomDocumentProgressNoteStatusReport::PrepareDatasets(int ABatchIndex)
{
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    if (!Resources())
        return answer;
    AddDescriptions();
    const QStringList names{QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
                            QStringLiteral("DocKind"),    QStringLiteral("StatusCode"), QStringLiteral("DocTypeID"),
                            QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),   QStringLiteral("UserID")};
    const QVariantList values{StartDate,  EndDate,    DateType,   DocKind,    StatusCode,
                              DocTypeID,  ProviderID, DivisionID, LocationID, ReportID(),
                              Resources()->Session().UserID};
    AddDataSet(QStringLiteral("SOAPNotes"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ProgressNoteStatus"), names, values));
    return answer;
}
