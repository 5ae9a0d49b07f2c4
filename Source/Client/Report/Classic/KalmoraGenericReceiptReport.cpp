/*
 * Prepares receipts for a list of invoice numbers taken from the module that opened the dialog.
 * DialogShow splits that text into FInvoiceList and loads the layout settings once. BatchCount
 * then gives one batch per invoice, and PrepareData runs for the current batch, sending the shared
 * settings along with the datasets of that one invoice. DialogShow therefore has to run before a
 * batch is prepared.
 */
#include "Classic/KalmoraGenericReceiptReport.h"

#include "FieldValue.h"
#include "DB.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QRegularExpression>

#include <memory>

namespace KalmoraGenericReceiptReportLocal {

using FieldValue::Money;
using FieldValue::Text;

} // namespace KalmoraGenericReceiptReportLocal

TKalmoraGenericReceiptReportForm::TKalmoraGenericReceiptReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGenericReceiptReportForm"));
    setWindowTitle(QStringLiteral("Generic Receipt Options"));
}

// Starts from an empty list, so without a module there are no batches. Blank lines are dropped and
// both line endings are accepted: "101\r\n\r\n102\n" gives "101" and "102".
void TKalmoraGenericReceiptReportForm::DialogShow()
{
    FInvoiceList.clear();
    if (TKCustomModule *module = Module())
        FInvoiceList = module->GetContexts(QStringLiteral("InvoiceIDs")).toString().split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                                           Qt::SkipEmptyParts);
    ReadSettings();
    UpdatePrintStyle();
}

// Clears the fields before the query, so that a failed or empty answer cannot leave values from an
// earlier showing in place.
void TKalmoraGenericReceiptReportForm::ReadSettings()
{
    using namespace KalmoraGenericReceiptReportLocal;
    for (QString *text : {&FShowNextAppointment, &FShowBirthDate, &FShowPhysician, &FShowReferralDate, &FShowIncident,
                          &FShowPolicyInfo, &FShowDiagcodes, &FShowClaimInfo, &FShowInjuryDate, &FShowCPT,
                          &FShowUnappliedPayment, &FBottomMessage})
        text->clear();
    FTopMargin = FBottomMargin = Currency();
    const std::unique_ptr<TDataSet> settings(
        OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GenericReceiptSettings"), QStringList(), {}));
    if (!settings || settings->IsEmpty())
        return;
    // Only the first row is used.
    settings->First();
    // Pairs each member with its field. A new text setting needs an entry here, one in the
    // clearing list above and one in the table of PrepareData.
    const struct
    {
        QString *Into;
        const char *Field;
    } texts[] = {{&FShowNextAppointment, "SHOW_NEXTAPPOINTMENT"}, {&FShowBirthDate, "SHOW_BIRTHDATE"},
                 {&FShowPhysician, "SHOW_PHYSICIAN"},             {&FShowReferralDate, "SHOW_REFERRALDATE"},
                 {&FShowIncident, "SHOW_INCIDENT"},               {&FShowPolicyInfo, "SHOW_POLICYINFO"},
                 {&FShowDiagcodes, "SHOW_DIAGCODES"},             {&FShowClaimInfo, "SHOW_CLAIMINFO"},
                 {&FShowInjuryDate, "SHOW_INJURYDATE"},           {&FShowCPT, "SHOW_CPT"},
                 {&FShowUnappliedPayment, "SHOW_UNAPPLIEDPAYMENT"}, {&FBottomMessage, "BOTTOM_MESSAGE"}};
    for (const auto &t : texts)
        *t.Into = Text(*settings, t.Field);
    FTopMargin = Money(*settings, "TOP_MARGIN");
    FBottomMargin = Money(*settings, "BOTTOM_MARGIN");
}

bool TKalmoraGenericReceiptReportForm::PrepareData(int AMode)
{
    bool isNumber = false;
    // A negative batch index is taken as the first invoice. An index past the end gives an empty
    // text, which like any other non-number ends up as invoice 0: " 205 " gives 205, "20A" gives
    // 0.
    int invoice = FInvoiceList.value(std::max(CurrentBatchIndex(), 0)).trimmed().toInt(&isNumber);
    if (!isNumber)
        invoice = 0;
    // Value is a reference to the member, so the texts are not copied; the table lives no longer
    // than this call.
    const struct
    {
        const char *Name;
        const QString &Value;
    } texts[] = {{"Show_NextAppointment", FShowNextAppointment}, {"Show_BirthDate", FShowBirthDate},
                 {"Show_Physician", FShowPhysician},             {"Show_ReferralDate", FShowReferralDate},
                 {"Show_Incident", FShowIncident},               {"Show_PolicyInfo", FShowPolicyInfo},
                 {"Show_Diagcodes", FShowDiagcodes},             {"Show_ClaimInfo", FShowClaimInfo},
                 {"Show_InjuryDate", FShowInjuryDate},           {"Show_CPT", FShowCPT},
                 {"Show_UnappliedPayment", FShowUnappliedPayment}, {"Bottom_Message", FBottomMessage}};
    for (const auto &t : texts)
        AddParam(QLatin1String(t.Name), rptString, t.Value);
    // Currency is not one of QVariant's built-in types, so it has to be wrapped with fromValue.
    AddParam(QStringLiteral("Top_Margin"), rptCurrency, QVariant::fromValue(FTopMargin));
    AddParam(QStringLiteral("Bottom_Margin"), rptCurrency, QVariant::fromValue(FBottomMargin));
    // The receipt heads with the invoice's own billing office.
    AddDataSet(QStringLiteral("LocationInfoData"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("InvoiceStyleSettings"),
                           {QStringLiteral("INVOICE_NO"), QStringLiteral("UsingInvoiceStyleID")}, {invoice, -1}));
    // Uses the same invoice number as the office query above, so heading and body belong together.
    AddDataSet(QStringLiteral("GenericReceipt"), CreateQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("GenericReceipt"),
                                                             {QStringLiteral("InvoiceNo")}, {invoice}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraGenericReceiptReportLocal {
// Constructed during static initialisation, which is what makes the module known without an
// explicit call here.
const TKalmoraModuleRegistrar<TKalmoraGenericReceiptReportModule> Registrar;
} // namespace KalmoraGenericReceiptReportLocal
