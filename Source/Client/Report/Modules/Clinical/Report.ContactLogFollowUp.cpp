/*
 * Prepares the contact log follow-up report from the options held in its fields. Readable
 * descriptions of the choices go to the template as parameters, while the raw choices go to the
 * ContactLog query, whose rows become the ContactLogFollowup dataset. IncludeResponsibleParty
 * reaches only the template.
 */
#include "Modules/Clinical/Report.ContactLogFollowUp.h"

#include "DateUtils.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Catalogue/KalmoraServiceNames.h"

bool TKalmoraCustomContactLogFollowUpReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    // The base result is kept and returned at the end; a false answer does not stop the steps
    // below.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    const QString location = KalmoraChosenLocationText(LocationID, LocationName);
    UseChosenTitleLocation(LocationID, false);
    // Must come before the parameters and the query, which both read the field; "**" is described
    // as "All Contacts".
    if (ContactType.isEmpty())
        ContactType = QStringLiteral("**");
    const std::pair<const char *, QVariant> variables[] = {
        {"DateType", DateType},
        {"StartDate", HeaderDate(StartDate)},
        {"EndDate", HeaderDate(EndDate)},
        {"IncludePhoneNumber", IncludePhoneNumber},
        {"IncludeResponsibleParty", IncludeResponsibleParty},
        {"ContactTypeDesc", ContactType == QLatin1String("**") ? QStringLiteral("All Contacts") : ContactTypeName},
        {"CategoryDesc", CategoryID > 0 ? QStringLiteral("Category: ") + CategoryName : QStringLiteral("All Categories")},
        {"LocationDesc", location},
        {"AssignedbyDesc", AssignedBy > 0 ? QStringLiteral("Assigned by: ") + AssignedByName : QStringLiteral("All Users")},
        {"ResponsiblePartyDesc",
         PartyID > 0 ? QStringLiteral("Responsible Party: ") + PartyName : QStringLiteral("All Responsible Parties")},
    };
    // The parameter type follows the variant's own type, so anything but a bool or an int is
    // declared a string.
    for (const auto &[name, value] : variables)
        AddParam(QLatin1String(name),
                 value.typeId() == QMetaType::Bool  ? rptBoolean
                 : value.typeId() == QMetaType::Int ? rptInteger
                                                    : rptString,
                 value);
    // An unset date reaches the query as ZeroDate, not as an invalid QDate.
    const auto queryDate = [](const QDate &ADate) { return ADate.isValid() ? ADate : ZeroDate(); };
    // Names and values pair up by position, fourteen of each, so add or move entries in both lists
    // together. ActionID, the eleventh, takes ReportID().
    const QStringList names{QStringLiteral("ContactID"),       QStringLiteral("ContactType"),
                            QStringLiteral("DateType"),        QStringLiteral("StartDate"),
                            QStringLiteral("EndDate"),         QStringLiteral("DisplayOrder"),
                            QStringLiteral("CategoryID"),      QStringLiteral("IncludeNoFollowUpDate"),
                            QStringLiteral("IncludePhoneNumber"), QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),        QStringLiteral("SecurityUserID"),
                            QStringLiteral("AssignedByID"),    QStringLiteral("ResponsiblePartyID")};
    const QVariantList values{ContactID,    ContactType,        DateType,
                              queryDate(StartDate), queryDate(EndDate), DisplayOrder,
                              CategoryID,   BoolToYN(IncludeNoFollowUpDate), BoolToYN(IncludePhoneNumber),
                              LocationID,   ReportID(),         Resources()->Session().UserID,
                              AssignedBy,   PartyID};
    AddDataSet(QStringLiteral("ContactLogFollowup"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ContactLog"), names, values));
    return answer;
}
