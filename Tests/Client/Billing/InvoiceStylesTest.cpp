// The invoice styles: the registry, the report data each style hands over,
// the red-form rewrites and the print-image files.
#include "../Shell/ScreenBases/FakeScreenResources.h"

#include "Billing/KalmoraInvoiceStyles.h"
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "DateUtils.h"
#include "LocaleFormat.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace InvoiceStylesTestLocal {
using TRow = QList<QPair<QString, QVariant>>;

// What a style handed over; the datasets are ours to free.
struct TOutput
{
    // DataSets holds each dataset under its name, with the pointer as the entry's object. Params
    // holds "name=value" lines.
    TStringList DataSets, Params;
    // The string list does not delete these objects, so this destructor does. A copied TOutput
    // would delete them a second time.
    ~TOutput()
    {
        for (int i = 0; i < DataSets.Count(); ++i)
            delete static_cast<TDataSet *>(DataSets.Objects(i));
    }
    // The last value of a parameter, as the report sees it.
    QString Param(const QString &AName) const
    {
        // Searched from the end, because a name may be added more than once and the later value
        // counts.
        for (int i = Params.Count() - 1; i >= 0; --i)
            if (Params.Names(i) == AName)
                return Params.ValueFromIndex(i);
        // Tells a missing parameter from an empty one. One case below expects GroupAttendance to
        // be there and empty.
        return QStringLiteral("<absent>");
    }
};

TMemTable *Settings(const TRow &ARow)
{
    return TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoiceStyleSettings"), {ARow});
}

// Adds nothing but a report name, by which the registry test can tell this class from the one the
// program registered.
class TLegacyStandIn : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static QString ReportName() { return QStringLiteral("StandIn"); }
};

// Columns are counted from 1 and both ends are included, as on the printed form. The line is
// padded first, because lines carry no trailing blanks: columns 45 to 46 of a shorter line come
// back as two blanks.
QString Columns(const QString &ALine, int AFrom, int ATo)
{
    return ALine.leftJustified(ATo, u' ').mid(AFrom - 1, ATo - AFrom + 1);
}

// One service line of a claim. The diagnosis pointers are bits, so 6 = 2 + 4 selects the second
// and third diagnosis and prints as "23". The client's name has a letter outside ASCII for the
// encoding check on the file.
TRow ClaimLine(int AInvoice, const char *ACharge)
{
    return {{"INVOICE_NUMBER", AInvoice},  {"CLIENT_NAME", "Zo\u00eb Adams"}, {"PAYOR_NAME", "Blue Cross"},
            {"PAYOR_CATEGORY", "Blue Cross"}, {"DIAGNOSIS_POINTERS", 6},       {"SERVICE_CHARGE", ACharge},
            {"PAID_AMOUNT", "10"},            {"BALANCE_DUE", "5"},             {"UNITS_OR_VISITS", 1}};
}

// AFunc names the request these rows answer. The legacy layout asks for HCFARedForm, the 2014
// layout for HCFARedForm2.
TMemTable *ClaimRows(const QString &AFunc, const QList<TRow> &ARows)
{
    return TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), AFunc, ARows);
}
} // namespace InvoiceStylesTestLocal

using InvoiceStylesTestLocal::ClaimRows;
using InvoiceStylesTestLocal::ClaimLine;
using InvoiceStylesTestLocal::Columns;
using InvoiceStylesTestLocal::Settings;
using InvoiceStylesTestLocal::TLegacyStandIn;
using InvoiceStylesTestLocal::TOutput;
using InvoiceStylesTestLocal::TRow;

TEST(InvoiceStyles, RegistryListsTheProgramsStylesByNameAndKeepsTheFirstClass)
{
    TStringList list;
    GetInvoiceStyleList(&list);
    // The expected order is that of the whole "name=number" lines. A blank sorts before "=", so
    // the two longer Generic Invoice names stand ahead of the plain one.
    EXPECT_EQ(list.Text(), QStringLiteral("EDI837P (4010A1) Invoice=9\r\nEDI837P (5010A1) Invoice=17\r\n"
                                          "Generic Invoice (Multiple Clients)=15\r\n"
                                          "Generic Invoice (Multiple Clients, Flat rate)=18\r\nGeneric Invoice=2\r\n"
                                          "Generic Receipt=1\r\nHCFA 1500 Red Form (2014)=19\r\n"
                                          "HCFA 1500 Red Form (Legacy)=7\r\nHCFA eBill (2014)=20\r\n"
                                          "HCFA eBill (Legacy)=8\r\nList Only=11\r\nNo Invoice/Receipt=0\r\n"));
    // These are the gaps between the registered numbers, and the first number past them. An
    // unknown style gives a null pointer, not an exception.
    for (int unknown : {3, 4, 5, 6, 10, 12, 13, 14, 16, 21})
        EXPECT_EQ(CreateInvoiceStyle(unknown, 1, QStringLiteral("5")), nullptr) << unknown;

    // The setting number is not the style number, and styles share it: 7, 8, 19 and 20 all use 7,
    // while 9 and 17 use 8. Styles 0 and 11 have no settings and answer -1. Electronic covers the
    // print-image styles 8 and 20, not the claim files 9 and 17.
    const struct { int Style, Setting; bool Electronic; } classes[] = {
        {0, -1, false}, {1, 1, false},  {2, 2, false},  {7, 7, false},   {8, 7, true},    {9, 8, false},
        {11, -1, false}, {15, 12, false}, {17, 8, false}, {18, 12, false}, {19, 7, false}, {20, 7, true},
    };
    for (const auto &c : classes) {
        const TKalmoraInvoiceStyleClass *style = FindInvoiceStyleClass(c.Style);
        ASSERT_NE(style, nullptr) << c.Style;
        EXPECT_EQ(style->InvoiceSetting(), c.Setting) << c.Style;
        EXPECT_EQ(style->Electronic(), c.Electronic) << c.Style;
        EXPECT_EQ(style->Group(), 0) << c.Style;
        EXPECT_NE(CreateInvoiceStyle(c.Style, 1, QStringLiteral("5")), nullptr) << c.Style;
    }

    // Registering a number that is already taken changes nothing.
    RegisterInvoiceStyle(InvoiceStyleClassOf<TLegacyStandIn>(7));
    EXPECT_EQ(FindInvoiceStyleClass(7)->ReportName(), QStringLiteral("HCFARedForm")) << "the first class stays";
    {
        // The registrar does replace the class, but for its own lifetime. The inner block ends
        // that lifetime, so the last check sees the program's class again and later tests are not
        // affected.
        TKalmoraInvoiceStyleRegistrar<TLegacyStandIn> standIn(7);
        EXPECT_EQ(FindInvoiceStyleClass(7)->ReportName(), QStringLiteral("StandIn"));
    }
    EXPECT_EQ(FindInvoiceStyleClass(7)->ReportName(), QStringLiteral("HCFARedForm")) << "put back";
}

TEST(InvoiceStyles, GenericStylesTurnTheSettingsIntoReportParameters)
{
    TFormatSettings german = FormatSettings();
    const TFormatSettings saved = german;
    // The decimal comma applies to the whole program until the saved settings are put back at the
    // end. The checks in between are EXPECTs, since a failed ASSERT would return early and leave
    // the comma to the tests that follow.
    german.DecimalSeparator = u',';
    SetFormatSettings(german);
    struct TCase
    {
        int Style;
        TRow Settings;
        QList<TRow> Attendees; // none: the request answers no dataset
        QString Name, Expected;
    };
    const TRow plain{{"SHOW_GROUP_ATTENDEES", "N"}};
    const QDateTime march5(QDate(2024, 3, 5), QTime());
    // A missing message becomes "<NULL>", and the margin "0.5" is stored with a point but handed
    // over as "0,5". Attendance is keyed by date as yyyymmdd, with the names joined by commas.
    // Some styles overrule the setting: 1 answers N for group attendance although Y is stored, and
    // 18 stays condensed although N is stored. A header of one line counts as 2 header lines, no
    // header as 0.
    const QList<TCase> cases{
        {2, plain, {}, "Bottom_Message", "<NULL>"},
        {2, {{"BOTTOM_MESSAGE", "Thank you"}}, {}, "Bottom_Message", "Thank you"},
        {2, {{"TOP_MARGIN", "0.5"}}, {}, "Top_Margin", "0,5"},
        {1, {{"SHOW_GROUP_ATTENDEES", "Y"}}, {}, "ShowGroupAttendance", "N"},
        {2, {{"SHOW_GROUP_ATTENDEES", "Y"}},
         {{{"GROUP_ID", 1}, {"MEMBER_NAME", "Ann"}, {"ATTENDANCE_DATE", march5}},
          {{"GROUP_ID", 1}, {"MEMBER_NAME", "Bob"}, {"ATTENDANCE_DATE", march5}}},
         "GroupAttendance", "20240305=Ann, Bob"},
        {15, {{"HEADER", "Clinic"}}, {}, "HeaderLines", "2"},
        {15, plain, {}, "HeaderLines", "0"},
        {15, {{"CONDENSED", "N"}}, {}, "GroupAttendance", ""},
        {18, {{"CONDENSED", "N"}}, {{}}, "Condensed", "Y"},
    };
    for (const TCase &c : cases) {
        TFakeScreenResources resources;
        resources.SignInWith({});
        // Style 18 gets its settings answered twice, the other styles once. Settings() is called
        // anew for each pass, so no table is passed twice.
        for (int pass = 0; pass < (c.Style == 18 ? 2 : 1); ++pass)
            resources.Answer(QStringLiteral("InvoiceStyleSettings"), QVariant(), Settings(c.Settings));
        // Three situations: no attendees leaves the request without an answer, a single empty row
        // stands for a dataset without rows, and anything else is handed over as it is.
        if (!c.Attendees.isEmpty())
            resources.Answer(QStringLiteral("GroupAttendees"), QVariant(),
                             TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("GroupAttendees"),
                                                   c.Attendees.first().isEmpty() ? QList<TRow>() : c.Attendees));
        auto style = CreateInvoiceStyle(c.Style, 1, QStringLiteral("1042"));
        TOutput out;
        // An empty text from Process means that nothing went wrong.
        EXPECT_EQ(style->Process(&out.DataSets, &out.Params), QString());
        EXPECT_EQ(out.Param(c.Name), c.Expected) << c.Style << " " << c.Name.toStdString();
        // The country has to be the first parameter, whatever the style adds after it.
        EXPECT_EQ(out.Params.Strings(0), QStringLiteral("CountryID=%1").arg(resources.CountryID()));
        EXPECT_GE(out.DataSets.IndexOf(QStringLiteral("Invoice")), 0) << c.Style;
    }
    SetFormatSettings(saved);
}

TEST(InvoiceStyles, CondensedAttendanceListsEachMembersDatesOncePerGroup)
{
    const QDateTime d1(QDate(2024, 3, 5), QTime()), d2(QDate(2024, 3, 12), QTime());
    // No style takes over this table, so the test owns it and lends it to the function.
    std::unique_ptr<TMemTable> rows(TFakeResources::Table(
        QStringLiteral("SERVICE_INVOICE"), QStringLiteral("GroupAttendees"),
        {{{"GROUP_ID", 4}, {"MEMBER_ID", 1}, {"MEMBER_NAME", "Ann"}, {"ATTENDANCE_DATE", d1}},
         {{"GROUP_ID", 4}, {"MEMBER_ID", 1}, {"MEMBER_NAME", "Ann"}, {"ATTENDANCE_DATE", d1}},
         {{"GROUP_ID", 4}, {"MEMBER_ID", 1}, {"MEMBER_NAME", "Ann"}, {"ATTENDANCE_DATE", d2}},
         {{"GROUP_ID", 4}, {"MEMBER_ID", 2}, {"MEMBER_NAME", "Bob"}},
         {{"GROUP_ID", 0}, {"MEMBER_ID", 3}, {"MEMBER_NAME", "Cy"}, {"ATTENDANCE_DATE", d1}},
         {{"GROUP_ID", 5}, {"MEMBER_ID", 3}, {"MEMBER_NAME", "Cy"}, {"ATTENDANCE_DATE", d2}}}));
    // Ann's repeated March 5 is listed once. Bob has no date and appears without brackets. Cy's
    // row in group 0 is left out, while his row in group 5 counts. In this date format "mm" is the
    // month, unlike in Qt's own formats.
    EXPECT_EQ(TKalmoraGenericInvoiceMultipleClientStyle::CondensedAttendanceText(rows.get(), QStringLiteral("yyyy-mm-dd")),
              QStringLiteral("4=Ann(2024-03-05, 2024-03-12), Bob\r\n5=Cy(2024-03-12)\r\n"));
}

TEST(InvoiceStyles, RedFormTextFunctions)
{
    // Times are minutes after midnight: 570 is 9:30, 615 is 10:15 and 870 is 14:30. M prints the
    // 24-hour clock, Y adds AM or PM, and N prints nothing. A start of 0 counts as no time, so the
    // range is empty even with M.
    const struct { QString Option; int In, Out; QString Expected; } times[] = {
        {"M", 570, 615, "0930-1015"}, {"Y", 570, 870, "0930AM-0230PM"}, {"N", 570, 615, ""}, {"M", 0, 615, ""},
    };
    for (const auto &t : times)
        EXPECT_EQ(FormatServiceTimeRange(t.Option, t.In, t.Out), t.Expected) << t.Option.toStdString() << t.In;

    // Mode is the number of lines the address may take. Full stops, commas and the # sign are
    // dropped. Of three lines, two are joined so that the longer result stays short: "Suite 200
    // Building B" has 20 characters where the other split would give 22, and "A long first line"
    // stays at 17 instead of growing to 19.
    const struct { QString Address; int Mode; QString Expected; } addresses[] = {
        {"Suite 200\nBuilding B\n123 Main St.", 2, "Suite 200 Building B\r\n123 Main St"},
        {"A long first line\nB\nC", 2, "A long first line\r\nB C"},
        {"1\n2\n3\n4", 2, "1 2\r\n3 4"},
        {"12 Elm St., Apt #4", 1, "12 Elm St Apt 4"},
        {"12 Elm St.\nApt #4", 1, "12 Elm St Apt 4"},
    };
    for (const auto &a : addresses)
        EXPECT_EQ(TKalmoraHCFAInvoiceBaseStyle::FormatAddressLines(a.Address, a.Mode), a.Expected) << a.Address.toStdString();
    // With true the hyphen goes and nine digits remain. With false the code is left as it was.
    EXPECT_EQ(TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(QStringLiteral("12345-6789"), true), QStringLiteral("123456789"));
    EXPECT_EQ(TKalmoraHCFAInvoiceBaseStyle::FormatZipCode(QStringLiteral("12345-6789"), false), QStringLiteral("12345-6789"));
}

TEST(InvoiceStyles, RedForm2014RewritesEveryClaimRowWhenPrinting)
{
    TFakeScreenResources resources;
    resources.SignInWith({});
    // Three settings are answered. The others, such as the vertical offset and the address margin,
    // must reach the report as 0.
    resources.Answer(QStringLiteral("HCFASettings"), QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("HCFASettings"),
                                           {{{"HORZ_OFFSET", "0.25"}, {"SUPPRESS_SUBMISSION_REPORT", "Y"}, {"PREVIEW_TYPE", "F"}}}));
    resources.Answer(QStringLiteral("HCFARedForm2"), QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFARedForm2"),
                                           {{{"INCLUDE_TIMEINOUT", "M"}, {"LINE_TIMEIN", 570}, {"LINE_TIMEOUT", 615},
                                             {"INCLUDE_DESCRIPTION", true}, {"FEE_DESCRIPTION", " Therapeutic exercise"},
                                             {"PAYOR_STREET", "Suite 200\nBuilding B\n123 Main St."},
                                             {"PAYOR_POSTALCODE", "12345-6789"},
                                             {"SERVICEOFFICE_POSTALCODE", "12345-6789"}}}));
    auto style = CreateInvoiceStyle(19, 1, QStringLiteral("1042"));
    // Mode and queue number are set before Process, which depends on the mode for IsPrinting and
    // for writing files.
    style->SetOperationMode(TKalmoraOperationMode::imPrinting);
    style->SetInvoiceQueueID(3);
    TOutput out;
    style->Process(&out.DataSets, &out.Params);
    // The whole list is compared, so the order of the parameters and the empty FileName of a paper
    // form are checked too.
    EXPECT_EQ(out.Params.Text(), QStringLiteral("CountryID=%1\r\nHorz_Offset=0.25\r\nVert_Offset=0\r\n"
                                                "Payor_Address_Margin=0\r\nPreview_Type=F\r\nIsPrinting=Y\r\n"
                                                "FileName=\r\nIsEBill=N\r\nIsOnPaper=Y\r\n")
                                     .arg(resources.CountryID()));
    auto *rows = static_cast<TDataSet *>(out.DataSets.Objects(out.DataSets.IndexOf(QStringLiteral("Invoice"))));
    rows->First();
    // The time range comes first, then three blanks, the mark ZZ and the description without its
    // leading blank. 570 and 615 minutes give 0930-1015.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString(),
              QStringLiteral("0930-1015   ZZTherapeutic exercise"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("PAYOR_STREET"))->AsString(), QStringLiteral("Suite 200 Building B\r\n123 Main St"));
    // The two postal codes start out equal and are treated differently: the service office's loses
    // its hyphen, the payor's keeps it.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("SERVICEOFFICE_POSTALCODE"))->AsString(), QStringLiteral("123456789"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("PAYOR_POSTALCODE"))->AsString(), QStringLiteral("12345-6789"));
    // Follows from the Y in SUPPRESS_SUBMISSION_REPORT above: the rows for the report must not
    // even be requested.
    EXPECT_EQ(resources.CallCount(QStringLiteral("HCFAeBill2")), 0) << "the submission report is suppressed";
}

TEST(InvoiceStyles, PrintImagePagesHoldSixServiceLinesAndTheirOwnTotals)
{
    TFakeScreenResources resources;
    QList<TRow> rows;
    // Seven lines are one more than a page holds, so the claim runs on to a second page.
    for (int i = 0; i < 7; ++i)
        rows << ClaimLine(1042, "125.5");
    std::unique_ptr<TMemTable> claims(ClaimRows(QStringLiteral("HCFARedForm"), rows));
    TKalmoraEHCFAInvoiceStyle style(1, QStringLiteral("1042"));
    int count = 0;
    const QStringList lines = style.BuildLines(claims.get(), count);
    // A page has 63 lines, and index 63 is the first line of page 2.
    ASSERT_EQ(lines.size(), 126);
    // Counts invoices, not pages: the two pages belong to one invoice.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(lines.mid(63, 41), lines.mid(0, 41)) << "the header repeats";
    EXPECT_FALSE(lines.at(63 + 42).trimmed().isEmpty()) << "one service line on page 2";
    // Here i is the line number on the form counted from 1, hence the - 1 in the index. The five
    // unused service lines of page 2 must be empty, without even blanks.
    for (int i = 44; i < 54; ++i)
        EXPECT_TRUE(lines.at(63 + i - 1).isEmpty()) << "line " << i;
    EXPECT_EQ(Columns(lines.at(6), 45, 45), QStringLiteral("X")) << "Blue Cross is another plan";
    EXPECT_EQ(Columns(lines.at(42), 45, 46), QStringLiteral("23"));
    EXPECT_EQ(Columns(lines.at(42), 50, 57), QStringLiteral("  125.50"));
    // Each page adds up its own lines. Six times 125.50 is 753.00, with 60.00 paid and 30.00 due,
    // and page 2 shows the single remaining line.
    EXPECT_EQ(Columns(lines.at(54), 51, 78), QStringLiteral("   753.00     60.00    30.00"));
    EXPECT_EQ(Columns(lines.at(63 + 54), 51, 78), QStringLiteral("   125.50     10.00     5.00"));
}

TEST(InvoiceStyles, PrintImagePhoneMapsKeypadLettersToDigits)
{
    // Ten digits print as area code, blank and number. Letters follow the telephone keypad, so
    // CALL-NOW becomes 2255669. The eleven digits of 1-800-FLOWERS do not fit that split and are
    // printed in one run.
    const struct
    {
        const char *Phone, *Box5;
    } cases[] = {{"(555) 123-4567", "555 1234567"},
                 {"555-123-4567", "555 1234567"},
                 {"(555) CALL-NOW", "555 2255669"},
                 {"1-800-FLOWERS", "18003569377"}};
    for (const auto &c : cases) {
        TFakeScreenResources resources;
        TRow row = ClaimLine(1042, "10");
        row << qMakePair(QStringLiteral("CLIENT_PHONE"), QVariant(QString::fromLatin1(c.Phone)));
        std::unique_ptr<TMemTable> claims(ClaimRows(QStringLiteral("HCFARedForm"), {row}));
        TKalmoraEHCFAInvoiceStyle style(1, QStringLiteral("1042"));
        int count = 0;
        const QStringList lines = style.BuildLines(claims.get(), count);
        ASSERT_EQ(lines.size(), 63);
        EXPECT_EQ(Columns(lines.at(14), 15, 30).trimmed(), QString::fromLatin1(c.Box5)) << c.Phone;
    }
}

TEST(InvoiceStyles, PrintImageFileIsWrittenOnlyWhenPrinting)
{
    QTemporaryDir folder;
    struct TCase
    {
        int Style;
        TKalmoraOperationMode Mode;
        QList<int> Invoices;
        // An empty Prefix marks the run that must not write a file.
        QString Prefix, Message;
    };
    const QList<TCase> cases{
        {8, TKalmoraOperationMode::imPrinting, {1042}, "HCFA2", "HCFA eBill has been created successfully!"},
        {8, TKalmoraOperationMode::imPrinting, {1042, 1043}, "HCFA2", "HCFA eBills have been created successfully!"},
        {20, TKalmoraOperationMode::imPrinting, {1042}, "HCFAII2", "HCFA eBill has been created successfully!"},
        {8, TKalmoraOperationMode::imPreviewing, {1042}, "", ""},
    };
    for (const TCase &c : cases) {
        // Removes the folder itself, so each case starts without files of the case before. The
        // style has to create the path down to "claims" when it saves.
        QDir(folder.path()).removeRecursively();
        TFakeScreenResources resources;
        resources.SignInWith({});
        resources.Answer(QStringLiteral("HCFASettings"), QVariant(),
                         TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("HCFASettings"),
                                               {{{"SAVE_LOCATION", folder.path() + QStringLiteral("/claims")},
                                                 {"EPREVIEW_TYPE", "F"}}}));
        // Each style accepts rows under its own request name, so the answer has to be queued under
        // the matching one.
        const QString func = c.Style == 8 ? QStringLiteral("HCFARedForm") : QStringLiteral("HCFARedForm2");
        QList<TRow> rows;
        // The rows decide how many invoices the file holds. The style below is created for 1042 in
        // the two-invoice case as well.
        for (int invoice : c.Invoices)
            rows << ClaimLine(invoice, "10");
        resources.Answer(func, QVariant(), ClaimRows(func, rows));
        resources.Answer(func, QVariant(), ClaimRows(func, rows));
        auto style = CreateInvoiceStyle(c.Style, 1, QStringLiteral("1042"));
        style->SetOperationMode(c.Mode);
        style->SetInvoiceQueueID(3);
        TOutput out;
        style->Process(&out.DataSets, &out.Params);
        const QStringList files = QDir(folder.path() + QStringLiteral("/claims")).entryList(QDir::Files);
        if (c.Prefix.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << "a preview writes nothing";
            EXPECT_TRUE(resources.Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(files.size(), 1) << c.Style;
        // The two prefixes cannot be confused, since HCFAII2 does not start with HCFA2.
        EXPECT_TRUE(files.at(0).startsWith(c.Prefix) && files.at(0).endsWith(QStringLiteral(".TXT"))) << files.at(0).toStdString();
        const QString path = folder.path() + QStringLiteral("/claims/") + files.at(0);
        // The report learns the full path of the file that was written, not just its name.
        EXPECT_EQ(out.Param(QStringLiteral("FileName")), path);
        // Title, text and detail of the message in one entry. Both values go into a single arg
        // call, so a percent sign in the message cannot be taken for a second placeholder.
        EXPECT_EQ(resources.Messages, QStringList{QStringLiteral("HCFA eBill|%1|Please see the file: \"%2\"").arg(c.Message, path)});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Every line ends with CR LF, the last one included: 63 for one invoice and 126 for two.
        EXPECT_EQ(bytes.count("\r\n"), 63 * c.Invoices.size());
        // In Windows-1252 the letter is the single byte EB. UTF-8 would write the two bytes C3 AB,
        // and the search would fail.
        EXPECT_TRUE(bytes.contains("Zo\xeb Adams")) << "Windows-1252";
        EXPECT_FALSE(bytes.contains(" \r\n")) << "no trailing blank";
    }
}

TEST(InvoiceStyles, PrintImageRunWithoutClaimRowsReportsTheFailureAndWritesNoFile)
{
    QTemporaryDir folder;
    for (int styleID : {8, 20}) {
        SCOPED_TRACE(styleID);
        TFakeScreenResources resources;
        resources.SignInWith({});
        // The settings alone are answered and the claim rows are left out. The save folder is
        // valid, so it cannot be the cause of the failure.
        resources.Answer(QStringLiteral("HCFASettings"), QVariant(),
                         TFakeResources::Table(
                             QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("HCFASettings"),
                             {{{"SAVE_LOCATION", folder.path() + QStringLiteral("/claims")}, {"EPREVIEW_TYPE", "F"}}}));
        auto style = CreateInvoiceStyle(styleID, 1, QStringLiteral("1042"));
        style->SetOperationMode(TKalmoraOperationMode::imPrinting);
        style->SetInvoiceQueueID(3);
        TOutput out;
        // Unlike the successful run, which returns an empty text, a run without claim rows has to
        // throw.
        EXPECT_THROW(style->Process(&out.DataSets, &out.Params), Exception);
        // A folder that was never created also lists no files, so this holds whether or not the
        // style got as far as creating it.
        EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/claims")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(resources.Messages.isEmpty()) << resources.Messages.join(u'\n').toStdString();
    }
}

TEST(InvoiceStyles, PrintImage2014Layout)
{
    TFakeScreenResources resources;
    TRow row = ClaimLine(1042, "10");
    row << qMakePair(QStringLiteral("CLIENT_BIRTHDAY"), QVariant(QDateTime(QDate(1961, 7, 3), QTime())))
        << qMakePair(QStringLiteral("HCFA_ENABLE_BOX30"), QVariant(QStringLiteral("N")));
    // The pointers from ClaimLine are taken out, and the row gets twelve numbered diagnosis codes
    // instead.
    row.removeIf([](const auto &p) { return p.first == QLatin1String("DIAGNOSIS_POINTERS"); });
    for (int i = 1; i <= 12; ++i)
        row << qMakePair(QStringLiteral("DIAG_CODE_%1").arg(i), QVariant(QStringLiteral("M%1").arg(i)));
    std::unique_ptr<TMemTable> claims(ClaimRows(QStringLiteral("HCFARedForm2"), {row}));
    TKalmoraEHCFA2InvoiceStyle style(1, QStringLiteral("1042"));
    int count = 0;
    const QStringList lines = style.BuildLines(claims.get(), count);
    ASSERT_EQ(lines.size(), 63);
    // The 2014 layout prints the birthday as month, day and a four-digit year, separated by
    // blanks.
    EXPECT_EQ(Columns(lines.at(8), 31, 40), QStringLiteral("07 03 1961"));
    // The row has a balance of 5, so these nine blanks come from the N in HCFA_ENABLE_BOX30. The
    // total charge on the same line is still printed.
    EXPECT_EQ(Columns(lines.at(54), 70, 78), QString(9, u' ')) << "box 30 off";
    EXPECT_EQ(Columns(lines.at(54), 51, 59), QStringLiteral("    10.00"));
    // Four codes to a line, each starting twelve columns after the one before, read across and
    // then down. "M10" is followed by nine blanks where "M1" is followed by ten.
    EXPECT_EQ(lines.at(36).trimmed(), QStringLiteral("M1          M2          M3          M4"));
    EXPECT_EQ(lines.at(37).trimmed(), QStringLiteral("M5          M6          M7          M8"));
    EXPECT_EQ(lines.at(38).trimmed(), QStringLiteral("M9          M10         M11         M12"));
}

// Both layouts leave the payor's block (lines 1 to 5) empty for a payor that
// wants no payor information on its forms, and fill it otherwise.
TEST(InvoiceStyles, PrintImagePayorBlockIsLeftOutWhenThePayorSaysSo)
{
    TFakeScreenResources resources;
    TKalmoraEHCFAInvoiceStyle legacy(1, QStringLiteral("1042"));
    TKalmoraEHCFA2InvoiceStyle form2014(1, QStringLiteral("1042"));
    const struct {
        const char *Func;
        // Both layouts share this base class, so one loop can drive either through BuildLines.
        TKalmoraEHCFAInvoiceBaseStyle *Style;
    } layouts[] = {{"HCFARedForm", &legacy}, {"HCFARedForm2", &form2014}};
    for (const auto &layout : layouts)
        for (const char *leaveOut : {"N", "Y"}) {
            TRow row = ClaimLine(1042, "10");
            row << qMakePair(QStringLiteral("PAYOR_STREET"), QVariant(QStringLiteral("800 Harbor Drive")))
                << qMakePair(QStringLiteral("PAYOR_CITY"), QVariant(QStringLiteral("Springfield")))
                << qMakePair(QStringLiteral("PAYOR_IDENTIFIER"), QVariant(QStringLiteral("SRH01")))
                << qMakePair(QStringLiteral("NO_PAYORINFO"), QVariant(QLatin1String(leaveOut)));
            std::unique_ptr<TMemTable> claims(ClaimRows(QLatin1String(layout.Func), {row}));
            int count = 0;
            const QStringList lines = layout.Style->BuildLines(claims.get(), count);
            ASSERT_EQ(lines.size(), 63) << layout.Func;
            // The five lines are joined by bars, so an empty block reads as exactly four bars. Any
            // text or blank left on a line would show.
            const QString block = lines.mid(0, 5).join(u'|');
            if (QLatin1String(leaveOut) == QLatin1String("Y"))
                EXPECT_EQ(block, QStringLiteral("||||")) << layout.Func;
            else
                EXPECT_TRUE(block.contains(QStringLiteral("Blue Cross (SRH01)")) && block.contains(QStringLiteral("800 Harbor Drive")))
                    << layout.Func << ": " << block.toStdString();
        }
}

TEST(InvoiceStyles, PrintImageAndClaimFileStylesPrintTheListingUnlessTheUserSuppressesIt)
{
    // The print-image styles read a field of their own, SUPPRESS_SUBMISSION_EREPORT, while the
    // claim files read SUPPRESS_SUBMISSION_REPORT. T suppresses the listing just as Y does.
    // Without a settings row the listing is left out too, as the case with null shows.
    const struct
    {
        int Style;
        const char *Field, *Suppress; // null: no setting answered
        bool Prepared;
    } cases[] = {
        {8, "SUPPRESS_SUBMISSION_EREPORT", "N", true}, {8, "SUPPRESS_SUBMISSION_EREPORT", "Y", false},
        {20, "SUPPRESS_SUBMISSION_EREPORT", "T", false}, {20, nullptr, nullptr, false},
        {17, "SUPPRESS_SUBMISSION_REPORT", "N", true},  {9, "SUPPRESS_SUBMISSION_REPORT", "Y", false},
    };
    for (const auto &c : cases) {
        TFakeScreenResources resources;
        resources.SignInWith({});
        if (c.Field)
            resources.Answer(QStringLiteral("USER_INVOICESETTING"), QVariant(),
                             TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("USER_INVOICESETTING"),
                                                   {{{c.Field, c.Suppress}}}));
        // Prepared tells whether the listing is to be printed. It asks for the user's setting
        // itself, so the answer has to be queued before the call.
        EXPECT_EQ(CreateInvoiceStyle(c.Style, 1, QStringLiteral("1042"))->Prepared(), c.Prepared) << c.Style;
        const TFakeCall *asked = resources.LastCall(QStringLiteral("USER_INVOICESETTING"));
        ASSERT_TRUE(asked);
        // The request has to carry the style's setting number, not its style number: style 20 asks
        // with 7 and style 17 with 8.
        EXPECT_EQ(asked->Args.value(1), FindInvoiceStyleClass(c.Style)->InvoiceSetting()) << c.Style;
    }
}
