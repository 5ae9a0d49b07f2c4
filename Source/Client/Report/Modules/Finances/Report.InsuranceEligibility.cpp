/*
 * Turns the text of a payor's 271 answer into a table the template can print. PrepareDatasets
 * creates the table, lets FillRows parse the text into it, hands it to the report as "EDI271" and
 * then adds the payor and provider texts for the heading.
 */
#include "Modules/Finances/Report.InsuranceEligibility.h"

#include "Billing/EDI.EDI271Parser.h"
#include "DB.h"
#include "Kit/KalmoraReportResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

// The subscriber's fields are repeated on each benefit row, and a subscriber without benefits
// gives no row: two subscribers with 3 and 0 benefits make 3 rows. A column the table lacks is
// skipped, so the table's definition decides which values are kept.
void TKalmoraCustomInsuranceEligibilityReport::FillRows(TDataSet &ATable) const
{
    TEDI271Parser parser;
    parser.ParseText(EDI271Response);
    for (const auto &s : parser.Subscribers())
        for (const auto &b : s->Benefits) {
            const std::pair<const char *, QVariant> values[] = {
                {"SUBSCRIBER_ID", s->ID},
                {"SUBSCRIBER_FIRSTNAME", s->FirstName},
                {"SUBSCRIBER_LASTNAME", s->LastName},
                {"SUBSCRIBER_MEMBERID", s->MemberID},
                {"PAYOR_NAME", s->PayorName},
                {"PAYOR_IDENTIFIER", s->PayorIdentifier},
                {"PROVIDER_ENTITY", s->ProviderEntity},
                {"PROVIDER_FIRSTNAME", s->ProviderFirstName},
                {"PROVIDER_LASTNAME", s->ProviderLastName},
                {"PROVIDER_NPI", s->ProviderNPI},
                {"NOTES", s->Notes},
                {"BENEFIT_ID", b->ID},
                {"BENEFIT_PLAN", b->DetailPLan},
                {"BENEFIT_COVERAGE", b->DetailCoverage},
                {"BENEFIT_MISC", b->DetailMisc},
                {"BENEFIT_REFERENCE", b->DetailReference},
                {"BENEFIT_III", b->DetailIII},
            };
            ATable.Append();
            for (const auto &[name, value] : values)
                if (TField *field = ATable.FindField(QLatin1String(name)))
                    field->SetValue(value);
            ATable.Post();
        }
}

bool TKalmoraCustomInsuranceEligibilityReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources() || EDI271Response.isEmpty())
        return false;
    std::unique_ptr<TDataSet> table(CreateTable(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("EDI271Response")));
    if (!table)
        return false;
    // Rows can only be appended to an open table.
    if (!table->Active())
        table->Open();
    FillRows(*table);
    // Appending leaves the cursor on the last row, so it goes back to the first for the reader.
    table->First();
    // The unique_ptr frees the table on an early return; from here the report holds it.
    AddDataSet(QStringLiteral("EDI271"), table.release());
    const std::pair<const char *, QString> texts[] = {
        {"PayerID", PayerID},
        {"PayerName", PayerName},
        {"ProviderFirstName", ProviderFirstName},
        {"ProviderLastName", ProviderLastName},
        {"ProviderEntity", ProviderEntity},
        {"ProviderNPI", ProviderNPI},
    };
    for (const auto &[name, text] : texts)
        AddParam(QLatin1String(name), rptString, text);
    return TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
}
