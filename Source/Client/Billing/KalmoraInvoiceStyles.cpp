/*
 * Turns an invoice batch into what a report needs: named datasets plus "name=value" parameter
 * lines, for receipts, single-client invoices, invoice lists and invoices of several clients.
 * Settings queries are opened at once because their fields are copied into parameters, while the
 * invoice rows are only bound and left for the report to open. Group attendance is read here and
 * flattened into one text parameter, by date for one client and by group for several. Datasets
 * added to ADataSets pass to the caller; the attendee rows stay local and are freed once their
 * text is taken. RegisterGenericInvoiceStyles has to run before the registry is read, or these
 * style numbers are not found.
 */
#include "Billing/KalmoraInvoiceStyles.h"

#include "Currency.h"
#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <map>

namespace KalmoraInvoiceStylesLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);
const QString Crlf = QStringLiteral("\r\n");

QString Text(TDataSet *ADataSet, const char *AField)
{
    return ADataSet->FieldByName(QLatin1String(AField))->AsString();
}

// Parameters are appended, not replaced, so the order of the calls is the order of the lines the
// report receives.
void AddParam(TStrings *AParameters, const QString &AName, const QString &AValue)
{
    AParameters->Add(AName + QLatin1Char('=') + AValue);
}

// An empty bottom message reaches the report as an empty parameter.
void AddBottomMessage(TDataSet *ASettings, TStrings *AParameters)
{
    const QString message = Text(ASettings, "BOTTOM_MESSAGE");
    AddParam(AParameters, QStringLiteral("Bottom_Message"), message.isEmpty() ? QStringLiteral("<NULL>") : message);
}

void AddMoney(TDataSet *ASettings, TStrings *AParameters, const char *AField, const QString &AName)
{
    AddParam(AParameters, AName, InvoicePlainDecimal(ASettings->FieldByName(QLatin1String(AField))->AsCurrency()));
}

// The lines of a memo plus one, 0 when it has none.
int MemoLines(const QString &AText)
{
    TStringList lines;
    lines.SetText(AText);
    return lines.Count() == 0 ? 0 : lines.Count() + 1;
}

// The settings fields of the one-client invoice and their parameters.
const char *const ReceiptFlags[][2] = {
    {"SHOW_NEXTAPPOINTMENT", "Show_NextAppointment"}, {"SHOW_BIRTHDATE", "Show_BirthDate"},
    {"SHOW_PHYSICIAN", "Show_Physician"},             {"SHOW_REFERRALDATE", "Show_ReferralDate"},
    {"SHOW_INCIDENT", "Show_Incident"},               {"SHOW_POLICYINFO", "Show_PolicyInfo"},
    {"SHOW_DIAGCODES", "Show_Diagcodes"},             {"SHOW_CLAIMINFO", "Show_ClaimInfo"},
    {"SHOW_INJURYDATE", "Show_InjuryDate"},           {"SHOW_CPT", "Show_CPT"},
    {"SHOW_UNAPPLIEDPAYMENT", "Show_UnappliedPayment"}, {"SHOW_FOOTER", "Show_Footer"},
    {"SHOW_TEAROFF", "Show_TearOff"},                 {"SHOW_ONELINE_PERDAY", "Show_OneLinePerDay"},
    {"FIT_WINDOW_ENVELOPE", "Fit_Window_Envelope"},   {"SHOW_BODYPARTS", "Show_BodyParts"},
    {"SHOW_ASSESSMENTDATE", "Show_AssessmentDate"},   {"SHOW_TOTALFEE_ONLY", "Show_TotalFeeOnly"},
    {"SHOW_CLIENTPORTION_ONLY", "Show_ClientPortionOnly"}, {"SHOW_FILENUMBER", "Show_FileNumber"},
    {"NO_PROVIDERLICENSE", "No_ProviderLicense"},     {"HIDE_CLIENT_INFO", "Hide_Client_Info"},
};

// The same for the invoice of several clients.
const char *const MultipleClientFlags[][2] = {
    {"SHOW_INCIDENT", "Show_Incident"},       {"SHOW_CPT", "Show_CPT"},
    {"SHOW_BIRTHDATE", "Show_BirthDate"},     {"SHOW_CLAIMINFO", "Show_ClaimInfo"},
    {"SHOW_FOOTER", "Show_Footer"},           {"FIT_WINDOW_ENVELOPE", "Fit_Window_Envelope"},
    {"SHOW_TEAROFF", "Show_TearOff"},         {"SHOW_ONELINE_PERDAY", "Show_OneLinePerDay"},
    {"SHOW_TREATING_PROVIDER", "Show_Treating_Provider"},
};

// The array is taken by reference so that N is worked out from the table itself; a new settings
// flag needs just a new pair in the table. The first text of a pair is the settings field, the
// second the parameter name, and the field's text is passed on unchanged.
template <std::size_t N>
void AddFlags(TDataSet *ASettings, TStrings *AParameters, const char *const (&AFlags)[N][2])
{
    for (const auto &flag : AFlags)
        AddParam(AParameters, QLatin1String(flag[1]), Text(ASettings, flag[0]));
}

// The names must stay in the same order as the values lists built in the Process methods, invoice
// number first and style number second, since names and values are paired by position.
QStringList InvoiceParams()
{
    return {QStringLiteral("INVOICE_NO"), QStringLiteral("UsingInvoiceStyleID")};
}

// Accepts null and hands it back, so it can wrap OpenQuery directly and the caller tests the
// result once. An inactive dataset is returned without being moved.
TDataSet *TakeFirst(TDataSet *ADataSet)
{
    if (ADataSet && ADataSet->Active())
        ADataSet->First();
    return ADataSet;
}
} // namespace KalmoraInvoiceStylesLocal

// The text starts with a point whatever the region, and the point alone is swapped: 12.5 gives
// "12,5" with a comma separator, and 12 has no point and stays "12".
QString InvoicePlainDecimal(const Currency &AValue)
{
    QString text = AValue.ToString();
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

// --------------------------------------------------------------- one client

QString TKalmoraGenericInvoiceReceiptStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    using namespace KalmoraInvoiceStylesLocal;
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    // The style number goes along with the invoice number because receipt and invoice share this
    // method and the server tells them apart by it.
    const QVariantList values{InvoiceNumber(), UsingInvoiceStyleID()};
    // Without a settings row set the invoice query is still added below, but no settings
    // parameters reach the report.
    if (TDataSet *settings = TakeFirst(OpenQuery(Lookup, QStringLiteral("InvoiceStyleSettings"), InvoiceParams(), values))) {
        ADataSets->AddObject(QStringLiteral("LocationInfoData"), settings);
        AddSettings(settings, AParameters);
    }
    ADataSets->AddObject(QStringLiteral("Invoice"),
                         CreateQuery(Invoice, QStringLiteral("GenericInvoiceReceipt"), InvoiceParams(), values));
    return QString();
}

// Copies the settings row into parameters and then works out the two attendance parameters, which
// depend on a second query and not on the settings alone. The dataset must already stand on its
// row.
void TKalmoraGenericInvoiceReceiptStyle::AddSettings(TDataSet *ASettings, TStrings *AParameters) const
{
    using namespace KalmoraInvoiceStylesLocal;
    AddFlags(ASettings, AParameters, ReceiptFlags);
    AddBottomMessage(ASettings, AParameters);
    AddMoney(ASettings, AParameters, "TOP_MARGIN", QStringLiteral("Top_Margin"));
    AddMoney(ASettings, AParameters, "BOTTOM_MARGIN", QStringLiteral("Bottom_Margin"));
    AddMoney(ASettings, AParameters, "UNAPPLIED_AMOUNT", QStringLiteral("Unapplied_Payment"));
    AddParam(AParameters, QStringLiteral("Date_Format"), Text(ASettings, "DATE_FORMAT"));

    QString attendance;
    const QString show = Text(ASettings, "SHOW_GROUP_ATTENDEES");
    // The attendees are asked for only when the setting is "Y", which saves a server call for the
    // usual invoice; for other values the attendance text stays empty.
    if (show == QLatin1String("Y")) {
        std::unique_ptr<TDataSet> attendees(TakeFirst(OpenQuery(
            Invoice, QStringLiteral("GroupAttendees"), {QStringLiteral("InvoiceNumber"), QStringLiteral("GroupAttendance")},
            {InvoiceNumber(), QStringLiteral("D")})));
        if (attendees)
            attendance = GroupAttendanceText(attendees.get());
    }
    // A "Y" with nobody to list is turned into "N", so the report does not open an empty
    // attendance section. With "Y" and two attendees it stays "Y"; any other setting passes
    // through as it is.
    AddParam(AParameters, QStringLiteral("ShowGroupAttendance"),
             show == QLatin1String("Y") && attendance.isEmpty() ? QStringLiteral("N") : show);
    AddParam(AParameters, QStringLiteral("GroupAttendance"), attendance);
}

QString TKalmoraGenericInvoiceReceiptStyle::GroupAttendanceText(TDataSet *AAttendees)
{
    // The key is the date as "yyyymmdd", whose text order equals date order, so the map alone puts
    // the lines in ascending order however the rows arrive. Within a date the names keep the row
    // order, and a name that comes twice is listed twice.
    std::map<QString, QStringList> byDate;
    for (AAttendees->First(); !AAttendees->Eof(); AAttendees->Next()) {
        const QDateTime day = AAttendees->FieldByName(QStringLiteral("ATTENDANCE_DATE"))->AsDateTime();
        byDate[FieldFormat::FormatDateTime(QStringLiteral("yyyymmdd"), day)]
            << AAttendees->FieldByName(QStringLiteral("MEMBER_NAME"))->AsString();
    }
    QStringList lines;
    // Rows for Ann and Bob on 1 March 2024 and for Ann on 8 March give "20240301=Ann, Bob" and
    // "20240308=Ann". No rows give an empty text, which AddSettings reads as no attendance.
    for (const auto &[key, names] : byDate)
        lines << key + QLatin1Char('=') + names.join(QStringLiteral(", "));
    return lines.join(KalmoraInvoiceStylesLocal::Crlf);
}

// ------------------------------------------------------------------ list only

QString TKalmoraListOnlyInvoiceStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    using namespace KalmoraInvoiceStylesLocal;
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    // With no user logged on the location is -1, so the title query can still be bound.
    const int location = KalmoraCustomResources->User() ? KalmoraCustomResources->User()->LoginLocationID() : -1;
    ADataSets->AddObject(QStringLiteral("LocationInfoData"),
                         CreateQuery(Lookup, QStringLiteral("ReportTitleInfo"),
                                     {QStringLiteral("LocationID"), QStringLiteral("UseForcedBillingLocation")},
                                     {location, QStringLiteral("Y")}));
    // The list is selected by the invoice queue and not by an invoice number, so SetInvoiceQueueID
    // has to be called before Process; otherwise -1 is sent.
    ADataSets->AddObject(QStringLiteral("Invoice"), CreateQuery(Invoice, QStringLiteral("ListOnlyInvoice"),
                                                                {QStringLiteral("InvoiceQueueID")}, {InvoiceQueueID()}));
    return QString();
}

// ---------------------------------------------------------- several clients

void TKalmoraGenericInvoiceMultipleClientStyle::AddSettings(TDataSet *ASettings, TStrings *AParameters,
                                                            bool AForceCondensed)
{
    using namespace KalmoraInvoiceStylesLocal;
    AddFlags(ASettings, AParameters, MultipleClientFlags);
    AddBottomMessage(ASettings, AParameters);
    AddMoney(ASettings, AParameters, "TOP_MARGIN", QStringLiteral("Top_Margin"));
    AddMoney(ASettings, AParameters, "BOTTOM_MARGIN", QStringLiteral("Bottom_Margin"));
    AddParam(AParameters, QStringLiteral("Date_Format"), Text(ASettings, "DATE_FORMAT").trimmed());
    AddParam(AParameters, QStringLiteral("Show_FileNumber"), Text(ASettings, "SHOW_FILENUMBER"));
    const QString header = Text(ASettings, "HEADER");
    const QString footer = Text(ASettings, "FOOTER");
    AddParam(AParameters, QStringLiteral("HeaderDesc"), header);
    AddParam(AParameters, QStringLiteral("FooterDesc"), footer);
    // The line counts are sent beside the texts so the report can size its bands: a two-line
    // header gives 3, an empty one gives 0.
    AddParam(AParameters, QStringLiteral("HeaderLines"), QString::number(MemoLines(header)));
    AddParam(AParameters, QStringLiteral("FooterLines"), QString::number(MemoLines(footer)));
    // AForceCondensed overrules the stored setting; the flat-rate style passes true and so prints
    // condensed whatever the settings row says.
    AddParam(AParameters, QStringLiteral("Condensed"), AForceCondensed ? QStringLiteral("Y") : Text(ASettings, "CONDENSED"));
}

QString TKalmoraGenericInvoiceMultipleClientStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    using namespace KalmoraInvoiceStylesLocal;
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    const QVariantList values{InvoiceNumber(), UsingInvoiceStyleID()};
    TDataSet *settings = TakeFirst(OpenQuery(Lookup, QStringLiteral("InvoiceStyleSettings"), InvoiceParams(), values));
    // Here a missing settings dataset ends the work, since both the choice of rows and the date
    // format below are read from it.
    if (!settings)
        return QString();
    ADataSets->AddObject(QStringLiteral("LocationInfoData"), settings);
    AddSettings(settings, AParameters, false);
    QString attendance;
    QString rows = QStringLiteral("GenericInvoiceMultipleClients");
    // Condensed invoices differ in two ways: the attendance text is built, and another server
    // function supplies the rows. Both must change together, because the condensed rows are
    // printed with that text.
    if (Text(settings, "CONDENSED") == QLatin1String("Y")) {
        std::unique_ptr<TDataSet> attendees(TakeFirst(
            OpenQuery(Invoice, QStringLiteral("GroupAttendees"), {QStringLiteral("InvoiceNumber")}, {InvoiceNumber()})));
        if (!attendees)
            return QString();
        attendance = CondensedAttendanceText(attendees.get(), Text(settings, "DATE_FORMAT").trimmed());
        rows = QStringLiteral("GenericCondensedInvoices");
    }
    ADataSets->AddObject(QStringLiteral("Invoice"), CreateQuery(Invoice, rows, InvoiceParams(), values));
    ADataSets->AddObject(QStringLiteral("InvoicePayor"), CreateQuery(Invoice, QStringLiteral("InvoicePayor"),
                                                                     {QStringLiteral("INVOICE_NO")}, {InvoiceNumber()}));
    AddParam(AParameters, QStringLiteral("GroupAttendance"), attendance);
    return QString();
}

// Walks the attendees once, with an outer loop per group member and an inner loop over that
// member's dates. It relies on the rows being ordered by group and then member: a member whose
// rows are split up would appear twice, and a group whose rows are split up would get two lines.
QString TKalmoraGenericInvoiceMultipleClientStyle::CondensedAttendanceText(TDataSet *AAttendees,
                                                                           const QString &ADateFormat)
{
    // Runs of rows of one group member give "group=name(dates)"; entries of
    // one group are merged into one line.
    QStringList lines;
    int lineGroup = 0;
    // Compares with the group of the last line, not with earlier lines. Rows without a group,
    // numbered 0 or less, are dropped here and leave lineGroup as it was. Ann and then Bob of
    // group 3 give "3=Ann(...), Bob(...)"; a following group 4 starts a new line.
    auto addEntry = [&](int AGroup, const QString &AEntry) {
        if (AGroup <= 0)
            return;
        if (!lines.isEmpty() && lineGroup == AGroup)
            lines.last() += QStringLiteral(", ") + AEntry;
        else
            lines << QString::number(AGroup) + QLatin1Char('=') + AEntry;
        lineGroup = AGroup;
    };
    AAttendees->First();
    while (!AAttendees->Eof()) {
        const int group = AAttendees->FieldByName(QStringLiteral("GROUP_ID"))->AsInteger();
        const int member = AAttendees->FieldByName(QStringLiteral("MEMBER_ID"))->AsInteger();
        const QString name = AAttendees->FieldByName(QStringLiteral("MEMBER_NAME"))->AsString();
        QStringList dates;
        // The first row always matches its own group and member, so each outer round moves on by
        // at least one row and the walk ends. The continue below still runs Next, as that stands
        // in the loop header.
        for (; !AAttendees->Eof() && AAttendees->FieldByName(QStringLiteral("GROUP_ID"))->AsInteger() == group &&
               AAttendees->FieldByName(QStringLiteral("MEMBER_ID"))->AsInteger() == member;
             AAttendees->Next()) {
            const QDate day = AAttendees->FieldByName(QStringLiteral("ATTENDANCE_DATE"))->AsDateTime().date();
            if (!day.isValid() || day <= ZeroDate())
                continue;
            const QString text = ADateFormat.isEmpty() ? FieldFormat::DisplayDate(day)
                                                       : FieldFormat::FormatDateTime(ADateFormat, QDateTime(day, QTime()));
            // Dates are compared as formatted text, so two sessions on one day show once. A format
            // without the day, such as month and year, would merge a whole month into one entry.
            if (!dates.contains(text))
                dates << text;
        }
        // A member without a usable date is listed by name alone, with no empty brackets.
        addEntry(group, dates.isEmpty() ? name : name + QLatin1Char('(') + dates.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    QString text;
    // Unlike GroupAttendanceText, the last line ends in CR LF too.
    for (const QString &line : lines)
        text += line + KalmoraInvoiceStylesLocal::Crlf;
    return text;
}

QString TKalmoraGenericInvoiceMultipleClientFlatRateStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    using namespace KalmoraInvoiceStylesLocal;
    TKalmoraGenericInvoiceMultipleClientStyle::Process(ADataSets, AParameters);
    const QVariantList values{InvoiceNumber(), UsingInvoiceStyleID()};
    TDataSet *settings = TakeFirst(OpenQuery(Lookup, QStringLiteral("InvoiceStyleSettings"), InvoiceParams(), values));
    if (!settings)
        return QString();
    ADataSets->AddObject(QStringLiteral("LocationInfoData"), settings);
    // True forces Condensed=Y, whatever the CONDENSED field of the settings holds.
    AddSettings(settings, AParameters, true);
    std::unique_ptr<TDataSet> attendees(TakeFirst(
        OpenQuery(Invoice, QStringLiteral("GroupAttendees"), {QStringLiteral("INVOICENUMBER")}, {InvoiceNumber()})));
    if (!attendees)
        return QString();
    // The attendance is always built for the flat rate, while the parent style does so only for a
    // condensed setting.
    const QString attendance = CondensedAttendanceText(attendees.get(), Text(settings, "DATE_FORMAT").trimmed());
    ADataSets->AddObject(QStringLiteral("Invoice"),
                         CreateQuery(Invoice, QStringLiteral("GenericInvoiceMultipleClientsFlatRate"),
                                     {QStringLiteral("INVOICE_NO"), QStringLiteral("UsingInvoiceStyleID"), QStringLiteral("IsVelmara")},
                                     {InvoiceNumber(), UsingInvoiceStyleID(), QStringLiteral("N")}));
    ADataSets->AddObject(QStringLiteral("InvoicePayor"), CreateQuery(Invoice, QStringLiteral("InvoicePayor"),
                                                                     {QStringLiteral("INVOICE_NO")}, {InvoiceNumber()}));
    AddParam(AParameters, QStringLiteral("GroupAttendance"), attendance);
    return QString();
}

// A number can be registered just once, the first class keeping it, so a new style needs a number
// of its own; taken here are 0, 1, 2, 11, 15 and 18.
void RegisterGenericInvoiceStyles()
{
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraSilentInvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraGenericReceiptStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraGenericInvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraListOnlyInvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraGenericInvoiceMultipleClientStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraGenericInvoiceMultipleClientFlatRateStyle>());
}
