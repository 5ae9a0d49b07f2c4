/*
 * Fills the two lists handed to Process with report parameters and named datasets for the US claim
 * forms. The red-form styles share one path, ProcessForms, which runs the base style, reads the
 * user's settings, then adds the submission data and finally the claim rows. Claim rows are
 * rewritten in place before they are added, so the templates receive text already cleaned, joined
 * and cut. The text helpers keep no state in the style and work from what they are passed.
 * RegisterUSInvoiceStyles at the end makes the concrete styles known.
 */
#include "Billing/KalmoraInvoiceStylesUS.h"

#include "Billing/KalmoraInvoiceStyles.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QRegularExpression>

namespace KalmoraInvoiceStylesUSLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);

QString Text(TDataSet *ADataSet, const char *AField)
{
    return ADataSet->FieldByName(QLatin1String(AField))->AsString();
}

int UserID()
{
    return KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ID() : 0;
}

// Without a user this answers -1, the same location AddSubmission passes when the submission
// report is not wanted.
int LoginLocation()
{
    return KalmoraCustomResources->User() ? KalmoraCustomResources->User()->LoginLocationID() : -1;
}

bool IsPrinting(const TKalmoraInvoiceStyle &AStyle)
{
    return AStyle.OperationMode() == TKalmoraOperationMode::imPrinting;
}

// Whether the user's invoice setting suppresses the submission report.
bool SubmissionReportWanted(int ASettingID, const char *AField)
{
    // True means the report is wanted. No dataset gives false, while a blank or other value than Y
    // or T, in either case and with outer blanks ignored, gives true.
    std::unique_ptr<TDataSet> setting(KalmoraCustomResources->OpenQuery(
        Lookup, QStringLiteral("USER_INVOICESETTING"), {QStringLiteral("UserID"), QStringLiteral("SettingID")},
        {UserID(), ASettingID}));
    if (!setting)
        return false;
    setting->First();
    const QString suppress = Text(setting.get(), AField).trimmed().toUpper();
    return !(suppress == QLatin1String("Y") || suppress == QLatin1String("T"));
}
} // namespace KalmoraInvoiceStylesUSLocal

// Times are minutes from midnight: 570 and 615 give "0930-1015" for "M". Zero counts as missing,
// so a range that starts at 0 comes out empty, while 1440 is formatted as midnight.
QString FormatServiceTimeRange(const QString &AIncludeTimeInOut, int ATimeIn, int ATimeOut)
{
    if (AIncludeTimeInOut == QLatin1String("N") || ATimeIn == 0 || ATimeOut == 0)
        return QString();
    const bool twentyFour = AIncludeTimeInOut == QLatin1String("M");
    auto format = [twentyFour](int AMinutes) {
        // The second modulo folds negative minutes into the day, as % keeps the sign: -30 becomes
        // 1410, which is 23:30.
        const int minutes = ((AMinutes % 1440) + 1440) % 1440;
        const int hour = minutes / 60;
        if (twentyFour)
            return QString::asprintf("%02d%02d", hour, minutes % 60);
        // Hours 0 and 12 both show as 12, so minute 0 of the day reads "1200AM" and 780 reads
        // "0100PM".
        const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
        return QString::asprintf("%02d%02d", hour12, minutes % 60) + (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    };
    return format(ATimeIn) + QLatin1Char('-') + format(ATimeOut);
}

// ------------------------------------------------------------ text functions

QString TKalmoraHCFAInvoiceBaseStyle::CleanFormText(const QString &AText)
{
    // Each rejected character first becomes a blank, then simplified() merges runs and trims the
    // ends: "12-B Main St." becomes "12 B Main St". The limit of 128 is needed because isDigit()
    // also accepts digits of other scripts.
    QString text = AText.trimmed();
    for (QChar &c : text)
        if (!(c.isDigit() && c.unicode() < 128) && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            c = u' ';
    return text.simplified();
}

QString TKalmoraHCFAInvoiceBaseStyle::FormatAddressLines(const QString &AAddress, int AMode)
{
    // CR LF must come first in the pattern; otherwise one Windows line break would split twice and
    // leave an empty line that shifts the cases below.
    QStringList lines = AAddress.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    auto joined = [](const QStringList &AParts) {
        QStringList trimmed;
        for (const QString &part : AParts)
            trimmed << part.trimmed();
        return trimmed.join(QLatin1Char(' '));
    };
    if (AMode == 1) {
        lines = QStringList{joined(lines)};
    } else if (lines.size() == 3) {
        // The middle line joins the shorter outer line, to keep the two results close in length;
        // on a tie it joins the last. "Suite 5", "12 Main St", "Springfield" gives "Suite 5 12
        // Main St" and "Springfield".
        if (lines.at(0).size() < lines.at(2).size())
            lines = QStringList{lines.at(0) + QLatin1Char(' ') + lines.at(1), lines.at(2)};
        else
            lines = QStringList{lines.at(0), lines.at(1) + QLatin1Char(' ') + lines.at(2)};
    } else if (lines.size() > 3) {
        lines = QStringList{lines.at(0) + QLatin1Char(' ') + lines.at(1), joined(lines.mid(2))};
    }
    // Cleaning has to follow the split, since it turns line breaks into blanks.
    for (QString &line : lines)
        line = CleanFormText(line);
    if (AMode == 2 && lines.size() > 1)
        return lines.at(0) + QStringLiteral("\r\n") + lines.at(1);
    return lines.value(0);
}

QString TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(const QString &APostalCode, bool ARemoveDash)
{
    QString code = FormatPostalCode(APostalCode);
    // Only five characters, a dash and four more are changed, so "12345-6789" becomes "123456789";
    // other lengths stay as FormatPostalCode left them.
    if (ARemoveDash && code.size() == 10 && code.at(5) == u'-')
        code.remove(5, 1);
    return code;
}

// ------------------------------------------------------------- red forms

QString TKalmoraHCFAInvoiceBaseStyle::ServiceLineNote(TDataSet *ARow, int AMaxLength)
{
    using namespace KalmoraInvoiceStylesUSLocal;
    QString note = FormatServiceTimeRange(Text(ARow, "INCLUDE_TIMEINOUT"),
                                          ARow->FieldByName(QStringLiteral("LINE_TIMEIN"))->AsInteger(),
                                          ARow->FieldByName(QStringLiteral("LINE_TIMEOUT"))->AsInteger());
    if (ARow->FieldByName(QStringLiteral("INCLUDE_DESCRIPTION"))->AsBoolean()) {
        if (!note.isEmpty())
            note += QStringLiteral("   ");
        note += QStringLiteral("ZZ") + Text(ARow, "FEE_DESCRIPTION").trimmed();
        // The cut covers the whole note, not just the description. With a range such as
        // "0930AM-1015AM" (13 characters), three blanks and "ZZ", a limit of 60 leaves 42 for the
        // description. A limit of 0 or less means no cut.
        if (AMaxLength > 0)
            note = note.left(AMaxLength);
    }
    return note;
}

// The row must already be in edit mode, and the caller posts it. Run this once per row:
// FEE_DESCRIPTION is both read and overwritten, so a second pass would put the time range and "ZZ"
// in front again.
void TKalmoraHCFAInvoiceBaseStyle::RewriteClaimRow(TDataSet *ARow, bool ARewriteAddresses)
{
    using namespace KalmoraInvoiceStylesUSLocal;
    auto set = [ARow](const char *AField, const QString &AValue) {
        ARow->FieldByName(QLatin1String(AField))->SetAsString(AValue);
    };
    if (ARewriteAddresses) {
        set("PAYOR_STREET", FormatAddressLines(Text(ARow, "PAYOR_STREET"), 2));
        // These streets are squeezed onto one line, whereas the payor's above may keep two.
        for (const char *field : {"CLIENT_STREET", "POLICYHOLDER_STREET", "SERVICEOFFICE_STREET", "BILLINGOFFICE_STREET"})
            set(field, FormatAddressLines(Text(ARow, field), 1));
        set("PHYSICIAN_DISPLAYNAME", CleanFormText(Text(ARow, "PHYSICIAN_DISPLAYNAME")));
        for (const char *field : {"PAYOR_POSTALCODE", "CLIENT_POSTALCODE", "POLICYHOLDER_POSTALCODE"})
            set(field, FormatZipCode(Text(ARow, field), false));
        for (const char *field : {"SERVICEOFFICE_POSTALCODE", "BILLINGOFFICE_POSTALCODE"})
            set(field, FormatZipCode(Text(ARow, field), true));
    }
    set("FEE_DESCRIPTION", ServiceLineNote(ARow, 60));
}

void TKalmoraHCFAInvoiceBaseStyle::AddOffsets(TDataSet *ASettings, TStrings *AParameters)
{
    for (const char *field : {"HORZ_OFFSET", "VERT_OFFSET", "PAYOR_ADDRESS_MARGIN"}) {
        // Lower-casing first leaves capitals only at the start and after each underscore, so
        // PAYOR_ADDRESS_MARGIN becomes Payor_Address_Margin.
        QString name = QString::fromLatin1(field).toLower();
        // HORZ_OFFSET -> Horz_Offset
        for (qsizetype i = 0; i < name.size(); ++i)
            if (i == 0 || name.at(i - 1) == u'_')
                name[i] = name.at(i).toUpper();
        AParameters->Add(name + QLatin1Char('=') +
                         InvoicePlainDecimal(ASettings->FieldByName(QLatin1String(field))->AsCurrency()));
    }
}

// Both branches add the same two dataset names, so a template finds them whether or not the report
// is wanted. The name HCFAeBill stays fixed even when ARows is "HCFAeBill2".
void TKalmoraHCFAInvoiceBaseStyle::AddSubmission(TStrings *ADataSets, const QString &ARows, bool AWanted)
{
    using namespace KalmoraInvoiceStylesUSLocal;
    const QStringList titleParams{QStringLiteral("LocationID"), QStringLiteral("UseForcedBillingLocation")};
    if (AWanted) {
        ADataSets->AddObject(QStringLiteral("HCFAeBill"),
                             CreateQuery(Invoice, ARows, {QStringLiteral("InvoiceQueueID")}, {InvoiceQueueID()}));
        ADataSets->AddObject(QStringLiteral("LocationInfoData"),
                             CreateQuery(Lookup, QStringLiteral("ReportTitleInfo"), titleParams, {LoginLocation(), BoolToYN(true)}));
    } else {
        ADataSets->AddObject(QStringLiteral("HCFAeBill"), CreateTable(Invoice, ARows));
        ADataSets->AddObject(QStringLiteral("LocationInfoData"),
                             CreateQuery(Lookup, QStringLiteral("ReportTitleInfo"), titleParams, {-1, BoolToYN(false)}));
    }
}

QString TKalmoraHCFAInvoiceBaseStyle::ProcessForms(TStrings *ADataSets, TStrings *AParameters, const TFormOutput &AOutput)
{
    using namespace KalmoraInvoiceStylesUSLocal;
    TKalmoraInvoiceStyle::Process(ADataSets, AParameters);
    std::unique_ptr<TDataSet> settings(OpenQuery(Lookup, QStringLiteral("HCFASettings"), {QStringLiteral("UserID")}, {UserID()}));
    // Without settings the method stops here, leaving only what the base style added.
    if (!settings)
        return QString();
    settings->First();
    AddOffsets(settings.get(), AParameters);
    const QString suppress = Text(settings.get(), "SUPPRESS_SUBMISSION_REPORT");
    const QString preview = Text(settings.get(), "PREVIEW_TYPE");
    AParameters->Add(QStringLiteral("Preview_Type=") + preview);
    // The settings dataset is freed here, so any further setting must be copied out above this
    // line.
    settings.reset();
    const bool printing = IsPrinting(*this);
    AParameters->Add(QStringLiteral("IsPrinting=") + BoolToYN(printing));
    AParameters->AddStrings(QStringList{QStringLiteral("FileName="), QStringLiteral("IsEBill=N"), QStringLiteral("IsOnPaper=Y")});

    // Printing needs an explicit "N" to include the listing, so a blank setting leaves it out; in
    // the other modes only preview type "D" asks for it.
    AddSubmission(ADataSets, AOutput.SubmissionRows,
                  printing ? suppress == QLatin1String("N") : preview == QLatin1String("D"));
    // Printing and designing always query the claim rows. Otherwise preview type "F" is required
    // and, where FormsNeedQueue is set, a queue ID above 0.
    const bool forms = printing || OperationMode() == TKalmoraOperationMode::imDesigning ||
                       (preview == QLatin1String("F") && (!AOutput.FormsNeedQueue || InvoiceQueueID() > 0));
    TDataSet *rows = nullptr;
    if (forms)
        rows = OpenQuery(Invoice, AOutput.ClaimRows, {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                         {InvoiceQueueID(), UsingInvoiceStyleID()});
    if (rows) {
        for (rows->First(); !rows->Eof(); rows->Next()) {
            rows->Edit();
            RewriteClaimRow(rows, AOutput.RewriteAddresses);
            rows->Post();
        }
        // The loop leaves the cursor past the last row, so it is put back for the reader of the
        // dataset.
        rows->First();
    } else {
        // Reached both when no forms are wanted and when the query gave nothing, so "Invoice" is
        // added in either case.
        rows = CreateTable(Invoice, AOutput.ClaimRows);
    }
    ADataSets->AddObject(QStringLiteral("Invoice"), rows);
    return QString();
}

QString TKalmoraHCFAInvoiceStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    // The two flags are RewriteAddresses and FormsNeedQueue: here addresses stay as queried, and a
    // form preview works without a queue.
    return ProcessForms(ADataSets, AParameters, {QStringLiteral("HCFARedForm"), QStringLiteral("HCFAeBill"), false, false});
}

QString TKalmoraHCFA2InvoiceStyle::Process(TStrings *ADataSets, TStrings *AParameters)
{
    // Here addresses are rewritten, and a form preview with queue ID 0 gets the empty table.
    return ProcessForms(ADataSets, AParameters, {QStringLiteral("HCFARedForm2"), QStringLiteral("HCFAeBill2"), true, true});
}

// The claim files themselves are written in KalmoraInvoiceStylesUS.Claims.cpp.
bool TKalmora837PInvoiceStyle::Prepared() const
{
    return KalmoraInvoiceStylesUSLocal::SubmissionReportWanted(InvoiceSetting(), "SUPPRESS_SUBMISSION_REPORT");
}

// Only the concrete styles are listed, in ascending order of their InvoiceStyle numbers, 7 to 20;
// a new style needs its own line here.
void RegisterUSInvoiceStyles()
{
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraHCFAInvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraEHCFAInvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmora837P4010InvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmora837P5010InvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraHCFA2InvoiceStyle>());
    RegisterInvoiceStyle(InvoiceStyleClassOf<TKalmoraEHCFA2InvoiceStyle>());
}
