// The 837P claim files: value rules, the segments of the 5010 and 4010 files
// as an independent X12 reader sees them, and how a batch's file is named,
// written and delivered.
#include "../Shell/ScreenBases/FakeScreenResources.h"

#include "Billing/KalmoraInvoiceStylesUS.h"
#include "KalmoraClaimUpload.h"
#include "KalmoraUtils.h"
#include "KalmoraSFTP.h"
#include "StringList.h"
#include "TestSshd.h"
#include "X12ThirdPartyReader.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ClaimFileTestLocal {
using TRow = QList<QPair<QString, QVariant>>;
using S = TKalmora837PInvoiceStyle;

const QDateTime Clock(QDate(2025, 1, 9), QTime(8, 5));

// A claim line of a self-pay-free, subscriber-is-patient claim; ACHanges
// replace or add fields.
TRow Line(int AInvoice, int AService, const TRow &AChanges = {})
{
    // The defaults make a claim that CheckClaims accepts, so a test states only what it changes.
    // AInvoice also goes into the file number and both numbers into the line's control number:
    // Line(101, 2) gives F101 and V101P3S2. TOTAL_CHARGE stays 120 however many lines a test adds.
    TRow row{{"INVOICE_NUMBER", AInvoice},
             {"INVOICE_STAMP", QDateTime(QDate(2025, 1, 8), QTime(16, 30))},
             {"SECURITY_INFO_QUALIFIER", "00"},
             {"SENDER_QUALIFIER", "ZZ"},
             {"SENDER_CODE", "ACME"},
             {"RECEIVER_QUALIFIER", "ZZ"},
             {"RECEIVER_CODE", "CLEARCO"},
             {"SENDER_DUNS", "ACME"},
             {"RECEIVER_DUNS", "CLEARCO"},
             {"INTERCHANGE_CONTROLNUMBER", 42},
             {"GROUP_CONTROLNUMBER", 7},
             {"RUNNING_MODE", "T"},
             {"SUBMITTER_ID", "S123"},
             {"RECEIVER_ID", "R456"},
             {"SERVICEOFFICE_ID", 1},
             {"BILLINGOFFICE_ID", 1},
             {"SERVICEOFFICE_NAME", "Riverside Therapy"},
             {"BILLINGOFFICE_ADMIN_CONTACT", "Pat Admin"},
             {"BILLINGOFFICE_PHONE", "(555) 123-4567"},
             {"BILLINGOFFICE_ENTITYTYPE", "2"},
             {"BILLINGPROVIDER_LASTNAME", "Riverside Therapy"},
             {"BILLINGOFFICE_NPI", "1234567893"},
             {"BILLINGOFFICE_STREET", "1 River Rd"},
             {"BILLINGOFFICE_CITY", "Albany"},
             {"BILLINGOFFICE_REGIONCODE", "NY"},
             {"BILLINGOFFICE_POSTALCODE", "12207-1234"},
             {"SSN_EIN", "EI"},
             {"BILLINGLOCATION_TAXID", "12-3456789"},
             {"RENDERINGPROVIDER_NAME", "Pat Admin"},
             {"RENDERINGPROVIDER_PHONE", "(555) 123-4567"},
             {"PAYOR_NAME", "Empire Health"},
             {"PAYOR_IDENTIFIER", "EH001"},
             {"PAYOR_SEQUENCECODE", "P"},
             {"POLICY_NUMBER", "POL9"},
             {"INSURED_RELATIONCODE", "18"},
             {"INSURED_INSTYPECODE", "CI"},
             {"INSURED_LASTNAME", "Adams"},
             {"INSURED_FIRSTNAME", "Zoe"},
             {"INSURED_IDNUMBER", "ID77"},
             {"INSURED_STREET", "5 Elm St"},
             {"INSURED_CITY", "Troy"},
             {"INSURED_REGIONCODE", "NY"},
             {"INSURED_POSTALCODE", "12180"},
             {"INSURED_BIRTHDAY", QDate(1980, 2, 3)},
             {"INSURED_GENDER", "F"},
             {"CLIENT_LASTNAME", "Adams"},
             {"CLIENT_FIRSTNAME", "Zoe"},
             {"CLIENT_STREET", "5 Elm St"},
             {"CLIENT_CITY", "Troy"},
             {"CLIENT_REGIONCODE", "NY"},
             {"CLIENT_POSTALCODE", "12180"},
             {"CLIENT_BIRTHDAY", QDate(1980, 2, 3)},
             {"CLIENT_GENDER", "F"},
             {"CLIENT_FILENUMBER", QStringLiteral("F%1").arg(AInvoice)},
             {"TOTAL_CHARGE", "120"},
             {"SERVICE_PLACE", "11"},
             {"CLAIMFREQUENCY_TYPECODE", "1"},
             {"ACCEPT_ASSIGNMENT", "A"},
             {"INSURED_SIGNATURE", "Y"},
             {"HEALTHCARE_CODES", "ABK:M54.5"},
             {"SERVICE_ID", AService},
             {"FEE_CODE", "97110"},
             {"MODIFIER_1", "GP"},
             {"SERVICE_CHARGE", "60"},
             {"MEASUREMENT_CODE", "UN"},
             {"UNITS_OR_VISITS", 1},
             {"DIAGNOSIS_POINTER", "1"},
             {"SERVICE_DATE", QDate(2025, 1, 2)},
             {"LINE_CONTROLNUMBER", QStringLiteral("V%1P3S%2").arg(AInvoice).arg(AService)}};
    // The old value is removed before the new one is appended, so a field occurs once in the row
    // and a field the defaults lack is simply added. If AChanges names a field twice, the later
    // value wins.
    for (const auto &change : AChanges) {
        row.removeIf([&change](const auto &p) { return p.first == change.first; });
        row << change;
    }
    return row;
}

// The function's rows; fields the function does not have (the 5010 ones in
// a 4010 row) are left out.
TMemTable *Rows(const QString &AFunc, const QList<TRow> &ARows)
{
    // The table comes back as a raw pointer that the caller must place: File and the CheckClaims
    // test put it in a unique_ptr, RunBatch hands it to the fake resources.
    TMemTable *table = TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), AFunc);
    for (const TRow &row : ARows) {
        table->Append();
        for (const auto &value : row)
            if (TField *field = table->FindField(value.first))
                field->SetValue(value.second);
        table->Post();
    }
    // Appending leaves the table on its last row; this puts it back on the first one before it is
    // handed over.
    table->First();
    return table;
}

// The file of the rows, written with the clock fixed.
QString File(TKalmora837PInvoiceStyle &AStyle, const QList<TRow> &ARows, int *ASets = nullptr)
{
    // The clock stands at 2025-01-09 08:05 while BuildFile runs, which is where the 250109 and
    // 0805 of the expected ISA and GS segments come from.
    const TSeamOverride clock(KalmoraClaimFileSeams::Clock, std::function<QDateTime()>([] { return Clock; }));
    // The style's class decides which function's fields the rows have; a style that is not the
    // 5010 one gets the 4010 table.
    const bool is5010 = dynamic_cast<TKalmora837P5010InvoiceStyle *>(&AStyle) != nullptr;
    std::unique_ptr<TMemTable> rows(Rows(is5010 ? QStringLiteral("I837P5010") : QStringLiteral("I837P4010"), ARows));
    // BuildFile reports the number of transaction sets through this reference, so it needs a
    // variable even when the caller did not ask for the count.
    int sets = 0;
    const QString text = AStyle.BuildFile(rows.get(), sets);
    if (ASets)
        *ASets = sets;
    return text;
}

// The invoice numbers in the expected files come from the rows, not from the "1" given to the
// style here.
QString File5010(const QList<TRow> &ARows, int *ASets = nullptr)
{
    TKalmora837P5010InvoiceStyle style(1, QStringLiteral("1"));
    return File(style, ARows, ASets);
}

// A plain split at the terminator, envelope included, which does not depend on what the reader
// makes of the file. The empty part after the last "~" is dropped, so last() is the IEA segment.
QStringList Segments(const QString &AText)
{
    return AText.split(QLatin1Char('~'), Qt::SkipEmptyParts);
}

// The segments of the file's only set as the independent reader saw them.
QStringList ReadSet(const QString &AText, int ASet = 0)
{
    // EXPECT and not ASSERT, because a gtest ASSERT can only return from a void function. A file
    // that cannot be read, or a set that does not exist, therefore yields a failure or an empty
    // list, and the caller's own expectations then fail too.
    const TX12ReadInterchange read = ReadX12ThirdParty(AText);
    EXPECT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    QStringList out;
    if (read.Groups.empty() || int(read.Groups.front().Sets.size()) <= ASet)
        return out;
    // Tag and elements are joined with "*" again so that tests can compare whole segments as text.
    // ST and SE are not among Segments; the reader keeps them apart.
    for (const TX12ReadSegment &s : read.Groups.front().Sets.at(ASet).Segments)
        out << (QStringList{s.Tag} + s.Elements).join(QLatin1Char('*'));
    return out;
}

// The whole segment must match, so a missing or an additional element at the end counts as a
// difference.
bool Has(const QStringList &ASegments, const QString &ASegment)
{
    return ASegments.contains(ASegment);
}

// What a printing run of a claim style handed over and said.
struct TRun
{
    // The objects in DataSets belong to this struct and are deleted with it. They outlive
    // RunBatch, whose fake resources are gone when it returns.
    TStringList DataSets, Params;
    QStringList Messages, Questions;
    QList<TMsgDlgType> MessageTypes;
    ~TRun()
    {
        // Objects() returns an untyped pointer, so the cast is needed for the data set's
        // destructor to run.
        for (int i = 0; i < DataSets.Count(); ++i)
            delete static_cast<TDataSet *>(DataSets.Objects(i));
    }
    // The name is the value of the last parameter line. It is empty both when there are no
    // parameters and when the last line has no value, as after a run that wrote no file.
    QString FileName() const { return Params.Count() ? Params.ValueFromIndex(Params.Count() - 1) : QString(); }
};

// The input of one printing run. RunBatch also writes to it: DialogShown tells afterwards whether
// the save dialog was asked for a name.
struct TBatch
{
    TBatch(int AStyle, const QString &ASaveLocation, const QString &AAutoName, const QList<TRow> &ALines,
           const TRow &AClearingHouse = {}, const QString &AChosen = {})
        : Style(AStyle), SaveLocation(ASaveLocation), AutoName(AAutoName), Lines(ALines), ClearingHouse(AClearingHouse),
          Chosen(AChosen)
    {
    }
    // 17 makes RunBatch answer with 5010 rows, another value with 4010 rows; the tests use 9 for
    // the latter.
    int Style;
    QString SaveLocation, AutoName;
    QList<TRow> Lines;
    TRow ClearingHouse; // empty: none
    QString Chosen;     // the save dialog's answer
    bool DialogShown = false;
};

// Uploads as the server does, with the batch's clearing house as its row
// holds it; the password is the server's, never the screen's.
class TUploadingResources : public TFakeScreenResources
{
public:
    TRow House;
    using TFakeScreenResources::CallFunc;
    // Only UploadClaimFile is handled here, with a real SFTP upload; other calls get the canned
    // answers of the base class. The using declaration above keeps the base's other CallFunc
    // overloads visible, which this override would otherwise hide.
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        if (AFunc != QLatin1String("UploadClaimFile"))
            return TFakeScreenResources::CallFunc(S, AFunc, Args);
        // Looks the field up by name in the clearing house's row. A field that is absent gives a
        // null QVariant, which reads as an empty string or as port 0.
        const auto field = [this](const char *AName) {
            for (const auto &f : House)
                if (f.first == QLatin1String(AName))
                    return f.second;
            return QVariant();
        };
        TKalmoraClaimUploadTarget target;
        target.Host = field("SFTP_ADDRESS").toString();
        target.Port = field("SFTP_PORT").toInt();
        target.UserName = field("SFTP_USERNAME").toString();
        // The row's own SFTP_PASSWORD is not used. This value is meant to be refused, so an upload
        // can succeed only with the private key that a test's setup provides.
        target.Password = QStringLiteral("not the password");
        target.Folder = field("SFTP_UPLOADFOLDER").toString();
        // The text travels as a string and is turned into UTF-8 here; the upload test compares the
        // result byte by byte with the local file. value() gives an empty QVariant for an argument
        // that was not passed.
        return KalmoraUploadClaimFile(target, Args.value(1).toString(), Args.value(2).toString().toUtf8(),
                                      Args.value(3).toString())
            .Encode();
    }
};

// Runs a whole print of one batch. The answers and the overrides must be in place before Process,
// which reads the settings, the clearing house and the rows, and asks for the clock and the
// dialog. ASetup may adjust the SFTP client, for instance with a key file; without it an empty
// function is installed.
void RunBatch(TBatch &ABatch, TRun &AOut, const std::function<void(TKalmoraSFTPClient &)> &ASetup = {})
{
    TUploadingResources resources;
    resources.House = ABatch.ClearingHouse;
    resources.SignInWith({});
    // Questions are answered with yes, which is how the upload test gets past the server's unknown
    // host key. They are still recorded in Questions.
    resources.ConfirmAnswer = true;
    resources.Answer(QStringLiteral("Invoice837IPSettings"), QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Invoice837IPSettings"),
                                           {{{"SAVE_LOCATION", ABatch.SaveLocation}, {"AUTO_ASSIGN_FILENAME", ABatch.AutoName}}}));
    // Without a clearing house no row is prepared for this function, and the run ends with the
    // file written but not sent.
    if (!ABatch.ClearingHouse.isEmpty())
        resources.Answer(QStringLiteral("I837PClearingHouse"), QVariant(),
                         TFakeResources::Table(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837PClearingHouse"),
                                               {ABatch.ClearingHouse}));
    const QString func = ABatch.Style == 17 ? QStringLiteral("I837P5010") : QStringLiteral("I837P4010");
    resources.Answer(func, QVariant(), Rows(func, ABatch.Lines));
    const TSeamOverride clock(KalmoraClaimFileSeams::Clock, std::function<QDateTime()>([] { return Clock; }));
    // Replaces the save dialog. It checks the title, notes that it was shown and returns the
    // batch's choice; an empty choice stands for a cancel.
    const TSeamOverride dialog(KalmoraClaimFileSeams::SaveFileName,
                               std::function<QString(const QString &, const QString &, const QString &)>(
                                   [&ABatch](const QString &ATitle, const QString &, const QString &) {
                                       EXPECT_EQ(ATitle, "Save EDI837P Invoice(s) As");
                                       ABatch.DialogShown = true;
                                       return ABatch.Chosen;
                                   }));
    const TSeamOverride setup(KalmoraClaimFileSeams::SFTPClientSetup, std::function<void(TKalmoraSFTPClient &)>(ASetup));
    auto style = CreateInvoiceStyle(ABatch.Style, 1, QStringLiteral("101"));
    // Mode and queue ID are set before Process, since that call does the whole run.
    style->SetOperationMode(TKalmoraOperationMode::imPrinting);
    style->SetInvoiceQueueID(3);
    style->Process(&AOut.DataSets, &AOut.Params);
    // Copied out because the resources object is local and ends with this function.
    AOut.Messages = resources.Messages;
    AOut.MessageTypes = resources.MessageTypes;
    AOut.Questions = resources.Questions;
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so a
// test that compares contents should also check that there are some.
QByteArray Bytes(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server is on the loopback address, so a test varies just the port, the extension, the user
// and the folder. The password is masked, as a screen would get it.
TRow House(int APort, const char *AExtension, const QString &AUser = QStringLiteral("nobody"),
           const QString &AFolder = QStringLiteral("/"))
{
    return {{"CLEARINGHOUSE_ID", 4},        {"CLEARINGHOUSE_DESCRIPTION", "Loopback Claims"},
            {"SFTP_ADDRESS", "127.0.0.1"}, {"SFTP_PORT", APort},
            {"SFTP_USERNAME", AUser},      {"SFTP_PASSWORD", "******"},
            {"SFTP_UPLOADFOLDER", AFolder}, {"SFTP_FILEEXT", AExtension}};
}

// A loopback port nobody listens on.
int ClosedPort()
{
    // Port 0 lets the system pick a free port. The probe closes when the function returns, so a
    // connection to that port is then refused at once instead of waiting for a timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace ClaimFileTestLocal

using namespace ClaimFileTestLocal;

TEST(ClaimFile, ValueRules)
{
    // Both forms drop trailing zeros. With true, the zero before the point goes as well, so 0.50
    // is "0.5" in the claim's CLM segment but ".5" in the line's SV1 segment, as the test of claim
    // and service lines shows.
    EXPECT_EQ(S::FormatAmount(false, Currency::Parse("45.00")), "45");
    EXPECT_EQ(S::FormatAmount(false, Currency::Parse("45.50")), "45.5");
    EXPECT_EQ(S::FormatAmount(false, Currency::Parse("0.50")), "0.5");
    EXPECT_EQ(S::FormatAmount(true, Currency::Parse("0.50")), ".5");
    EXPECT_EQ(S::FormatAmount(true, Currency::Parse("-0.25")), "-.25");
    EXPECT_EQ(S::FormatAmount(true, Currency::Parse("1234.5678")), "1234.5678");
    // Four digits are the minimum for a control number: 42 is padded to "0042", while 1234 is
    // already long enough.
    EXPECT_EQ(S::FormatControlNumber(42), "0042");
    EXPECT_EQ(S::FormatControlNumber(1234), "1234");
    // Blanks are trimmed before and after the cut: "abc def" cut to four characters is "abc " and
    // ends as "abc".
    EXPECT_EQ(S::TrimCut("  abc def  ", 4), "abc");
    EXPECT_EQ(S::DigitsOnly("(555) 123-4567", 3), "555");
    // Only the periods and the outer blanks go. The ":" and "*" stay, because they separate the
    // qualifier from the code and one code from the next.
    EXPECT_EQ(S::RemovePeriods(" ABK:M54.5*ABF:F41.1 "), "ABK:M545*ABF:F411");
    EXPECT_EQ(S::FormatDate(QDate()), "");
    EXPECT_EQ(S::FormatDate(QDate(2025, 1, 9)), "20250109");
    EXPECT_EQ(S::TrimTrailingSeparators("SBR*P*18***"), "SBR*P*18");
    // A comma is the preferred place to split, and a line break then becomes a blank: "12 Main
    // St\nUnit 4, Bldg B" gives "12 Main St Unit 4" and "Bldg B". Without a comma the line break
    // splits. An empty second part is left out, and a blank street gives no elements at all.
    const struct
    {
        const char *Street;
        QStringList Elements;
    } streets[] = {
        {"12 Main St, Suite 4", {"12 Main St", "Suite 4"}},
        {"12 Main St\nSuite 4", {"12 Main St", "Suite 4"}},
        {"12 Main St\nUnit 4, Bldg B", {"12 Main St Unit 4", "Bldg B"}},
        {"12 Main St,", {"12 Main St"}}, // X12 allows no trailing empty element
        {"  ", {}},
    };
    for (const auto &c : streets)
        EXPECT_EQ(S::FormatStreet(QString::fromLatin1(c.Street)), c.Elements) << c.Street;
    EXPECT_EQ(S::FormatStreet(QString(70, u'x')).first().size(), 55) << "N301 is cut on every branch";
    // With true, the modifiers move up and the colons are filled to four, so that a description
    // can follow in its fixed place: "HC:97110" + ":GP:::" + ":" + text. With false, nothing is
    // filled up, because nothing follows the modifiers.
    EXPECT_EQ(S::FormatModifiers("GP", "", "59", "", true), ":GP:59::");
    EXPECT_EQ(S::FormatModifiers("", "", "", "", true), "::::");
    EXPECT_EQ(S::FormatModifiers("GP", "", "59", "", false), ":GP:59");
    // Empty elements at the end are dropped, but one in the middle must stay: without the blank
    // state in the last case, "12207" would be read as the state.
    const struct
    {
        const char *City, *State, *Postal;
        QStringList Elements;
    } places[] = {
        {"Albany", "NY", "12207-1234", {"Albany", "NY", "122071234"}},
        {"Albany", "NY", "", {"Albany", "NY"}},
        {"Albany", "", "", {"Albany"}},
        {"Albany", "", "12207", {"Albany", "", "12207"}},
    };
    for (const auto &c : places)
        EXPECT_EQ(S::FormatCityStateZip(c.City, c.State, c.Postal), c.Elements) << c.City << c.State << c.Postal;
}

TEST(ClaimFile, OneInterchangeWithASetPerInvoice)
{
    // Four rows but three invoices: the two rows of 101 share one set, so both the returned count
    // and GE01 are 3.
    int sets = 0;
    const QString text = File5010({Line(101, 1), Line(101, 2), Line(102, 3), Line(103, 4)}, &sets);
    EXPECT_EQ(sets, 3);
    const QStringList segments = Segments(text);
    // The elements of ISA have fixed widths, so the ten blanks and the padded sender and receiver
    // belong to the expected text. The date and time are the fixed clock's.
    EXPECT_EQ(segments.first(), "ISA*00*          *00*          *ZZ*ACME           *ZZ*CLEARCO        *250109*0805*^*00501*"
                                "000000042*1*T*:");
    EXPECT_EQ(segments.at(1), "GS*HC*ACME*CLEARCO*20250109*0805*7*X*005010X222A1");
    EXPECT_EQ(segments.at(segments.size() - 2), "GE*3*7");
    EXPECT_EQ(segments.last(), "IEA*1*000000042");
    // Segments end with "~" alone, with no line break after it.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const TX12ReadInterchange read = ReadX12ThirdParty(text);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    const auto &group = read.Groups.front();
    ASSERT_EQ(group.Sets.size(), 3u);
    const char *numbers[] = {"0101", "0102", "0103"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.Sets.at(i).ST.Element(2), numbers[i]);
        EXPECT_EQ(group.Sets.at(i).SE.Element(2), numbers[i]);
        // SE01 counts the set's segments including ST and SE themselves, which the reader keeps
        // outside Segments, hence the 2.
        EXPECT_EQ(group.Sets.at(i).SE.Element(1).toInt(), int(group.Sets.at(i).Segments.size()) + 2);
    }
    // The trailer must repeat the control number of the header, or a receiver cannot match the two
    // ends of the interchange.
    EXPECT_EQ(read.IEA.Element(2), read.ISA.Element(13));
    const QStringList first = ReadSet(text);
    EXPECT_EQ(first.count(QStringLiteral("LX*1")) + first.count(QStringLiteral("LX*2")), 2) << "both lines of 101";
    EXPECT_TRUE(Has(first, "HL*1**20*1"));
    // The date and time here are the INVOICE_STAMP of the row, January 8 at 16:30, and not the
    // clock of the run that ISA and GS carry.
    EXPECT_TRUE(Has(first, "BHT*0019*00*101*20250108*1630*CH"));
}

TEST(ClaimFile, EnvelopeNumbers)
{
    // ISA13 has exactly nine digits. 42 is padded on the left, and the ten digits of 1234567890
    // lose the first one and leave 234567890. ST02 is the invoice number padded to four digits.
    const struct
    {
        qint64 Interchange;
        int Invoice;
        const char *ISA13, *ST02;
    } cases[] = {{42, 7, "000000042", "0007"}, {1234567890, 1234, "234567890", "1234"}};
    for (const auto &c : cases) {
        const QString text = File5010({Line(c.Invoice, 1, {{"INTERCHANGE_CONTROLNUMBER", c.Interchange}})});
        const TX12ReadInterchange read = ReadX12ThirdParty(text);
        ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
        // GetElement counts the tag as element 0, so 13 is ISA13, the same numbering the reader
        // uses.
        EXPECT_EQ(TKalmora837P5010InvoiceStyle::GetElement(Segments(text).first(), 13), c.ISA13);
        EXPECT_EQ(Segments(text).last(), QStringLiteral("IEA*1*") + c.ISA13);
        EXPECT_EQ(read.Groups.front().Sets.front().ST.Element(2), c.ST02);
        // ISA06 is 15 characters wide: the four of "ACME" and 11 blanks.
        EXPECT_EQ(read.ISA.Element(6), QStringLiteral("ACME") + QString(11, u' '));
        EXPECT_EQ(read.ISA.Element(11), "^");
        EXPECT_EQ(read.ISA.Element(16), ":");
    }
}

TEST(ClaimFile, AnOddSecurityQualifierKeepsTheInterchangeHeaderFixedWidth)
{
    // ISA is read by position: ISA03 is always two characters, whatever the row holds.
    for (const char *qualifier : {"0", "000", ""}) {
        const QString text = File5010({Line(101, 1, {{"SECURITY_INFO_QUALIFIER", qualifier}})});
        const TX12ReadInterchange read = ReadX12ThirdParty(text);
        ASSERT_TRUE(read.Error.isEmpty()) << qualifier << ": " << read.Error.toStdString();
        EXPECT_EQ(read.ISA.Element(3).size(), 2) << qualifier;
        // An ISA segment is 106 characters long with its terminator; the split has taken the "~"
        // away, which leaves 105.
        EXPECT_EQ(Segments(text).first().size(), 105) << qualifier;
    }
}

TEST(ClaimFile, SubscriberAndPatientLoops)
{
    // With relation code 18 the subscriber is the patient: HL 2 has no child, so its last element
    // is 0, SBR02 is 18 and no third HL level follows. Names and addresses come out in capitals.
    const QStringList self = ReadSet(File5010({Line(101, 1)}));
    EXPECT_TRUE(Has(self, "HL*2*1*22*0"));
    EXPECT_TRUE(Has(self, "SBR*P*18**POL9*CI"));
    EXPECT_TRUE(Has(self, "N3*5 ELM ST"));
    EXPECT_TRUE(Has(self, "N4*TROY*NY*12180"));
    EXPECT_TRUE(Has(self, "DMG*D8*19800203*F"));
    EXPECT_FALSE(self.join(u'|').contains(QStringLiteral("HL*3")));
    // The rendering provider's name and phone equal the billing office's contact, so a second PER
    // segment would only repeat the first.
    EXPECT_EQ(self.filter(QRegularExpression(QStringLiteral("^PER\\*"))).size(), 1) << "rendering provider is the contact";

    // Relation code 19 makes the patient a dependent: HL 2 now announces a child with 1, SBR02 is
    // empty, and a third level with the patient's own data hangs below level 2.
    const QStringList child = ReadSet(File5010({Line(101, 1, {{"INSURED_RELATIONCODE", "19"},
                                                               {"CLIENT_FIRSTNAME", "Tim"},
                                                               {"CLIENT_SSN", "123-45-6789"},
                                                               {"RENDERINGPROVIDER_PHONE", "555 999"}})}));
    EXPECT_TRUE(Has(child, "HL*2*1*22*1"));
    EXPECT_TRUE(Has(child, "SBR*P***POL9*CI"));
    const qsizetype patient = child.indexOf(QStringLiteral("HL*3*2*23*0"));
    // Must stop the test: with -1 for a missing level, the mid() below would start at 0 and
    // compare unrelated segments.
    ASSERT_GE(patient, 0);
    // Compares six neighbouring segments at once, so their order is checked and not just their
    // presence.
    EXPECT_EQ(child.mid(patient + 1, 6), QStringList({"PAT*19", "NM1*QC*1*ADAMS*TIM", "N3*5 ELM ST", "N4*TROY*NY*12180",
                                                       "DMG*D8*19800203*F", "REF*SY*123-45-6789"}));
    // Only the phone differs from the contact here, and that is enough for the second PER: name
    // and phone must both match for it to be left out.
    EXPECT_EQ(child.filter(QRegularExpression(QStringLiteral("^PER\\*"))).size(), 2) << "only the name equal";
}

TEST(ClaimFile, ClaimAndServiceLines)
{
    // The changes that concern the whole claim are on the first row only, and the expected CLM
    // segment has them, while SV1 and DTP follow the row of their own line.
    const QStringList set = ReadSet(File5010(
        {Line(101, 1, {{"TOTAL_CHARGE", "0.50"}, {"SERVICE_CHARGE", "0.50"}, {"CAUSE_OF_INJURY", "AA"}, {"CLIENT_STATE", "NY"},
                       {"EPSDT_24H", "03"}}),
         Line(101, 2, {{"INCLUDE_DESCRIPTION", true}, {"FEE_DESCRIPTION", "Therapeutic exercise"}, {"LOOP2400_DTP02", "RD8"},
                       {"IS_EPSDT", "Y"}})}));
    // The state is the fourth component of CLM11, so two empty ones stand between: "AA:::NY". The
    // 03 that follows is CLM12.
    EXPECT_TRUE(Has(set, "CLM*F101*0.5***11:B:1*Y*A*Y*Y**AA:::NY*03"));
    EXPECT_TRUE(Has(set, "HI*ABK:M545"));
    EXPECT_TRUE(Has(set, "SV1*HC:97110:GP*.5*UN*1***1"));
    // The description needs the four modifier places filled before it, hence the four colons after
    // GP.
    EXPECT_TRUE(Has(set, "SV1*HC:97110:GP::::THERAPEUTIC EXERCISE*60*UN*1***1**N**Y"));
    EXPECT_TRUE(Has(set, "DTP*472*D8*20250102"));
    // RD8 asks for a date range; a line with a single service date gives that date as both start
    // and end.
    EXPECT_TRUE(Has(set, "DTP*472*RD8*20250102-20250102"));
    const QStringList refs = set.filter(QRegularExpression(QStringLiteral("^REF\\*6R")));
    EXPECT_EQ(refs, QStringList({"REF*6R*V101P3S1", "REF*6R*V101P3S2"}));

    // In the first case CLM10 and CLM11 are empty but must keep their places so that 03 stays in
    // CLM12. The program code "!!" is not written at all, and a cause without a state has no
    // colons after it.
    const struct
    {
        const char *Cause, *State, *Program, *Tail;
    } tails[] = {{"", "", "03", "*Y*A*Y*Y***03"}, {"", "", "!!", "*Y*A*Y*Y"}, {"AA", "", "", "*Y*A*Y*Y**AA"}};
    for (const auto &c : tails) {
        const QStringList one = ReadSet(
            File5010({Line(101, 1, {{"CAUSE_OF_INJURY", c.Cause}, {"CLIENT_STATE", c.State}, {"EPSDT_24H", c.Program}})}));
        // value(0) gives an empty string if there is no CLM segment, so the comparison fails
        // instead of the access.
        EXPECT_EQ(one.filter(QRegularExpression(QStringLiteral("^CLM\\*"))).value(0),
                  QStringLiteral("CLM*F101*120***11:B:1") + QString::fromLatin1(c.Tail));
    }
}

TEST(ClaimFile, AdjustmentsBecomeCasSegments)
{
    using T = TKalmora837P5010InvoiceStyle;
    // Adjustments of one group share a CAS segment, each as reason, amount and quantity; the empty
    // quantity is what makes "10**253". Equal reasons are added, 10 + 5 = 15, and reasons are
    // compared whole, so 2 and 23 stay apart. Merged amounts are reformatted, while the lone PR
    // segment keeps its "5.00".
    const struct
    {
        const char *In, *Out;
    } cases[] = {
        {"CAS*CO*45*10.00*~CAS*CO*253*2.50*~CAS*PR*2*5.00*", "CAS*CO*45*10**253*2.5~CAS*PR*2*5.00~"},
        {"CAS*CO*45*10*~CAS*CO*45*5*", "CAS*CO*45*15~"},
        {"CAS*CO*2*10*~CAS*CO*23*5*", "CAS*CO*2*10**23*5~"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(T::NormalizeAdjustments(c.In), c.Out) << c.In;
    // The tag is element 0. An index past the end gives an empty string, so callers need not check
    // the length first.
    EXPECT_EQ(T::GetElement("CAS*CO*45", 2), "45");
    EXPECT_EQ(T::GetElement("CAS*CO*45", 5), "");

    const QString text = File5010({Line(101, 1, {{"SHOW_ADJUDICATION", "Y"}, {"OTHERPAYOR_IDENTIFIER", "OP1"},
                                                 {"LINE_ADJAMOUNT", "12.5"},
                                                 {"LINE_ADJSTRING", "CAS*CO*45*10.00*~CAS*CO*253*2.50*~CAS*PR*2*5.00*"},
                                                 {"LINE_PAIDAMOUNT", "40"}, {"LINE_PAIDUNITS", 1}})});
    const QStringList set = ReadSet(text);
    EXPECT_TRUE(Has(set, "CAS*CO*45*10**253*2.5"));
    EXPECT_TRUE(Has(set, "CAS*PR*2*5.00"));
    // The paid amount is SVD02, the procedure with its modifiers SVD03 and the paid units SVD05;
    // SVD04 stays empty between them.
    EXPECT_TRUE(Has(set, "SVD*OP1*40*HC:97110:GP**1"));
}

TEST(ClaimFile, DelimitersInValuesBecomeBlanks)
{
    const QString text = File5010({Line(101, 1, {{"INSURED_STREET", "12 Main St*Apt 4"}, {"INSURED_LASTNAME", "O~Neil"},
                                                 {"SERVICEOFFICE_NAME", "Riverside: Therapy^"}})});
    const TX12ReadInterchange read = ReadX12ThirdParty(text);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    const auto &set = read.Groups.front().Sets.front();
    // A "~" left in a name would start a new segment, and the count in SE01 would no longer match
    // what the reader finds.
    EXPECT_EQ(set.SE.Element(1).toInt(), int(set.Segments.size()) + 2);
    const QStringList segments = ReadSet(text);
    EXPECT_TRUE(Has(segments, "N3*12 MAIN ST APT 4"));
    EXPECT_TRUE(Has(segments, "NM1*IL*1*O NEIL*ZOE****MI*ID77"));
    // The colon turns into a blank next to the one already there, which gives two. The blank from
    // the "^" is at the end and is trimmed away.
    EXPECT_TRUE(Has(segments, "NM1*41*2*RIVERSIDE  THERAPY*****46*S123"));
}

TEST(ClaimFile, Version4010)
{
    TKalmora837P4010InvoiceStyle style(1, QStringLiteral("7"));
    int sets = 0;
    const QString text =
        File(style,
             {Line(7, 1, {{"MODIFIER_2", "59"}, {"SERVICE_PLACE", "12"}, {"SERVICEOFFICE_ID", 2}, {"ANOTHERPAYOR_ONFILE", "Y"},
                          {"SHOW_ADJUDICATION", "Y"}, {"OTHERPAYOR_NAME", "Medicare"}, {"OTHERINSURED_INSTYPECODE", "MB"}}),
              Line(8, 2)},
             &sets);
    EXPECT_EQ(sets, 2);
    // The 4010 header has "U" in ISA11, where the 5010 one carries its repetition separator "^".
    EXPECT_TRUE(text.contains(QStringLiteral("*0805*U*00401*")));
    const TX12ReadInterchange read = ReadX12ThirdParty(text);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_EQ(read.Groups.front().GS.Element(8), "004010X098A1");
    const QStringList segments = Segments(text);
    EXPECT_TRUE(Has(segments, "ST*837*0007"));
    EXPECT_TRUE(Has(segments, "REF*87*004010X098A1"));
    EXPECT_TRUE(Has(segments, "OI***Y*B**Y"));
    // The line is to show its adjudication but the row has no adjustments, and the file then
    // carries a CAS segment with amount 0.
    EXPECT_TRUE(Has(segments, "CAS*PR*2*0"));
    EXPECT_TRUE(Has(segments, "SV1*HC:97110:GP:59*60*UN*1***1"));
    EXPECT_TRUE(Has(segments, "N4*TROY*NY*12180"));
    // The service office differs from the billing office here, which would name a facility at
    // place 11, as the next test shows; place 12, the patient's home, has none.
    EXPECT_FALSE(text.contains(QStringLiteral("NM1*77"))) << "place of service 12";
}

// A claim served at another office than the billing one names its facility
// (loop 2310C) in both versions, unless the payor asks for it never.
TEST(ClaimFile, TheFacilityLoopIsLeftOutForAPayorThatExcludesIt)
{
    for (const int version : {5010, 4010})
        for (const char *exclude : {"N", "Y"}) {
            // The service office must differ from the billing office, which is 1 in the default
            // row. Otherwise the loop would be absent for both values and the test would say
            // nothing about the exclusion.
            const QList<TRow> lines{Line(7, 1, {{"SERVICEOFFICE_ID", 2}, {"SERVICEOFFICE_STREET", "9 Hill St"},
                                                {"SERVICEOFFICE_CITY", "Troy"}, {"EXCLUDE_LOOP2310C", exclude}})};
            QString text;
            if (version == 5010) {
                text = File5010(lines);
            } else {
                TKalmora837P4010InvoiceStyle style(1, QStringLiteral("7"));
                text = File(style, lines);
            }
            const TX12ReadInterchange read = ReadX12ThirdParty(text);
            ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
            // NM1*77 opens the facility loop in both versions, so one pattern serves for both.
            const bool facility = !Segments(text).filter(QRegularExpression(QStringLiteral("^NM1\\*77\\*"))).isEmpty();
            EXPECT_EQ(facility, QLatin1String(exclude) == QLatin1String("N")) << version << " " << exclude;
        }
}

// The supervising provider's loop (2310D) names her, not the rendering
// provider whose services she supervises, in both versions.
TEST(ClaimFile, TheSupervisingLoopNamesTheSupervisorNotTheRenderingProvider)
{
    // The two providers differ in first name, last name and NPI, so any element taken from the
    // wrong one shows up in the DQ segment.
    const QList<TRow> lines{Line(7, 1, {{"SHOW_LOOP2310B", "Y"}, {"RENDERINGPROVIDER_LASTNAME", "Brooks"},
                                        {"RENDERINGPROVIDER_FIRSTNAME", "Martin"}, {"RENDERINGPROVIDER_NPI", "1992753883"},
                                        {"SHOW_SUPERVISINGPROVIDER", "Y"}, {"SUPERVISINGPROVIDER_LASTNAME", "Adams"},
                                        {"SUPERVISINGPROVIDER_FIRSTNAME", "Claire"}, {"SUPERVISINGPROVIDER_NPI", "1234567893"}})};
    TKalmora837P4010InvoiceStyle older(1, QStringLiteral("7"));
    for (const QString &text : {File5010(lines), File(older, lines)}) {
        const QStringList segments = ReadSet(text);
        EXPECT_EQ(segments.filter(QRegularExpression(QStringLiteral("^NM1\\*DQ\\*"))),
                  QStringList{QStringLiteral("NM1*DQ*1*ADAMS*CLAIRE****XX*1234567893")})
            << text.toStdString();
        // The rendering provider, entity code 82, must still have one segment of her own next to
        // the supervisor's.
        EXPECT_EQ(segments.filter(QRegularExpression(QStringLiteral("^NM1\\*82\\*"))).size(), 1) << text.toStdString();
    }
}

TEST(ClaimFile, FileNameAndFolder)
{
    QTemporaryDir program;
    // Moves the program folder into the temporary one, so that the default invoice folder lies
    // there as well and the run writes nothing into a real installation.
    SetProgramFolderOverride(program.path() + QLatin1Char('/'));
    // Resets the override even when an ASSERT below leaves the test early. It is declared after
    // program, so it is destroyed first and the override never points to a deleted folder.
    const struct TFinally
    {
        ~TFinally() { SetProgramFolderOverride(QString()); }
    } restore;
    // With no save location the file goes to the invoice folder, and with "Y" the name is assigned
    // without asking.
    TBatch automatic{17, QString(), QStringLiteral("Y"), {Line(101, 1), Line(102, 2)}};
    TRun saved;
    RunBatch(automatic, saved);
    // The name is "837P" followed by the clock as year, month, day, hour, minute and second:
    // 20250109 and 080500.
    const QString path = GetInvoiceFolder() + QStringLiteral("837P20250109080500.TXT");
    EXPECT_FALSE(automatic.DialogShown);
    EXPECT_EQ(saved.FileName(), path);
    EXPECT_EQ(saved.Params.Text().count(QStringLiteral("FileName=")), 2);
    const QByteArray bytes = Bytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    // A byte order mark would come before "ISA" and shift the header, which is read by position.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ReadX12ThirdParty(QString::fromUtf8(bytes)).Error.isEmpty());
    EXPECT_EQ(saved.Messages, QStringList{QStringLiteral("EDI837P5010A1|EDI837P5010A1 invoices have been prepared "
                                                         "successfully!|Please check the file: \"%1\".")
                                              .arg(path)});

    // The test does not create this folder, so the run has to do it before it can write there.
    const QString folder = program.path() + QStringLiteral("/claims/out");
    // The empty choice is a cancelled dialog: the file then gets the automatic name in the save
    // location. A chosen path is taken as it is, outside that location too.
    for (const QString &chosen : {QString(), program.path() + QStringLiteral("/mine.TXT")}) {
        TBatch asked{9, folder, QStringLiteral("N"), {Line(7, 1)}, {}, chosen};
        TRun run;
        RunBatch(asked, run);
        EXPECT_TRUE(asked.DialogShown);
        const QString expected = chosen.isEmpty() ? folder + QStringLiteral("/837P20250109080500.TXT") : chosen;
        EXPECT_EQ(run.FileName(), expected) << "a cancel still writes";
        EXPECT_TRUE(QFile::exists(expected));
        EXPECT_EQ(run.Messages, QStringList{QStringLiteral("EDI837P4010A1|EDI837P4010A1 invoice has been prepared "
                                                           "successfully!|Please check the file \"%1\".")
                                                .arg(expected)});
    }
}

TEST(ClaimFile, ClearingHouseExtensionAndFailedConnection)
{
    QTemporaryDir folder;
    const int port = ClosedPort();
    // "TXT" and ".txt" both end as ".TXT", "x12" keeps its lower case, and an empty extension
    // leaves the name without a point.
    const struct
    {
        const char *Extension, *Name;
    } cases[] = {{"x12", "837P20250109080500.x12"}, {"TXT", "837P20250109080500.TXT"},
                 {".txt", "837P20250109080500.TXT"}, {"", "837P20250109080500"}};
    for (const auto &c : cases) {
        TBatch batch{17, folder.path(), QStringLiteral("Y"), {Line(101, 1)}, House(port, c.Extension)};
        TRun run;
        RunBatch(batch, run);
        const QString path = folder.path() + QLatin1Char('/') + QString::fromLatin1(c.Name);
        EXPECT_EQ(run.FileName(), path);
        EXPECT_TRUE(QFile::exists(path)) << "an upload failure keeps the file";
        // Must stop the test if there is no message, because first() may not be called on an empty
        // list.
        ASSERT_EQ(run.Messages.size(), 1);
        // A failed upload is no success.
        EXPECT_EQ(run.MessageTypes, QList<TMsgDlgType>{mtWarning});
        // Only the beginning is compared: after the last colon comes the reason for the failed
        // connection, which depends on the system.
        const QString prefix = QStringLiteral("EDI837P5010A1|1 EDI837P5010A1 invoice has been prepared but not sent!|"
                                              "Failed to send file \"%1\" to Loopback Claims.\r\n\r\nThe error (-8001) is: "
                                              "Failed to connect to SFTP host \"127.0.0.1\": ")
                                   .arg(path);
        EXPECT_TRUE(run.Messages.first().startsWith(prefix)) << run.Messages.first().toStdString();
        // The clock is fixed, so "TXT" and ".txt" give the same path. A file left from one case
        // would let the next one pass without writing anything.
        QFile::remove(path);
    }
}

TEST(ClaimFile, UploadToTheClearingHousesServer)
{
    TTestSshd sshd;
    sshd.Start();
    // Without a usable SSH server on the machine the test is skipped and not failed.
    if (!sshd.Skip.isEmpty())
        GTEST_SKIP() << sshd.Skip.toStdString();
    QTemporaryDir local;
    const QString inbox = sshd.Inbox();
    const QString known = sshd.Path(QStringLiteral("known_hosts"));
    // All three runs share one known_hosts file, so a host key accepted in the first is known to
    // the later ones; their order matters. The key file is what lets the user in.
    const auto withKey = [&](TKalmoraSFTPClient &AClient) {
        AClient.KnownHostsFile = known;
        AClient.PrivateKeyFile = sshd.Path(QStringLiteral("user_key"));
    };
    // No key file is set, so the client has only the password, which the server refuses. The host
    // key is asked about all the same.
    const auto passwordOnly = [&](TKalmoraSFTPClient &AClient) { AClient.KnownHostsFile = known; };

    TBatch wrong{17, local.path(), QStringLiteral("Y"), {Line(101, 1)}, House(sshd.Port, "TXT", sshd.UserName, inbox)};
    TRun refused;
    RunBatch(wrong, refused, passwordOnly);
    ASSERT_EQ(refused.Messages.size(), 1);
    // A refused login is reported with the same code, -8001, as a host that cannot be reached.
    EXPECT_TRUE(refused.Messages.first().contains(QStringLiteral("The error (-8001) is: Failed to connect to SFTP host")))
        << refused.Messages.first().toStdString();
    EXPECT_EQ(refused.Questions.size(), 1) << "the unknown host key is put to the user";

    // The login works here and only the folder is wrong, which has its own code, -8002, and names
    // the folder.
    TBatch missing{17, local.path(), QStringLiteral("Y"), {Line(101, 1)},
                   House(sshd.Port, "TXT", sshd.UserName, inbox + QStringLiteral("/none"))};
    TRun noFolder;
    RunBatch(missing, noFolder, withKey);
    ASSERT_EQ(noFolder.Messages.size(), 1);
    EXPECT_TRUE(noFolder.Messages.first().contains(QStringLiteral("The error (-8002) is: Failed to switch folder to \"%1\": ")
                                                       .arg(inbox + QStringLiteral("/none"))))
        << noFolder.Messages.first().toStdString();

    // The extension x12 gives this run a path of its own, apart from the .TXT file the two failed
    // runs left in the same folder.
    TBatch two{17, local.path(), QStringLiteral("Y"), {Line(101, 1), Line(102, 2)}, House(sshd.Port, "x12", sshd.UserName, inbox)};
    TRun sent;
    RunBatch(two, sent, withKey);
    const QString path = local.path() + QStringLiteral("/837P20250109080500.x12");
    EXPECT_EQ(sent.Messages, QStringList{QStringLiteral("EDI837P5010A1|EDI837P5010A1 invoices have been prepared and sent "
                                                        "successfully!|The file \"%1\" has been sent to Loopback Claims.")
                                             .arg(path)});
    // The server's copy must equal the local file byte for byte, so neither the transfer nor the
    // change to UTF-8 may alter it.
    EXPECT_EQ(TestSshd::ReadAll(inbox + QStringLiteral("/837P20250109080500.x12")), Bytes(path));
    EXPECT_TRUE(sent.Questions.isEmpty()) << "the key is known since the first run";
}

TEST(ClaimFile, ServiceLinesCountFromOneInEveryClaimAndPointAtTheirDiagnoses)
{
    // The service IDs 18, 19 and 20 are chosen so that they cannot be mistaken for line numbers:
    // LX counts 1, 2 in the first claim and starts at 1 again in the second.
    const QString text = File5010({Line(101, 18), Line(101, 19, {{"DIAGNOSIS_POINTER", "1:2"}}), Line(102, 20)});
    const QStringList first = ReadSet(text, 0);
    EXPECT_EQ(first.filter(QRegularExpression(QStringLiteral("^LX\\*"))), QStringList({"LX*1", "LX*2"}));
    // The row has only one diagnosis, yet "1:2" is written as it stands: BuildFile does not check
    // pointers. That is the task of CheckClaims, tested below.
    EXPECT_TRUE(Has(first, "SV1*HC:97110:GP*60*UN*1***1:2")) << first.join(u'~').toStdString();
    EXPECT_EQ(ReadSet(text, 1).filter(QRegularExpression(QStringLiteral("^LX\\*"))), QStringList({"LX*1"}));
}

TEST(ClaimFile, AnNpiIsTenDigitsWithItsCheckDigit)
{
    // The last digit is a Luhn check digit computed with the prefix 80840, which adds 24. For
    // 123456789 the digits give 43, and 43 + 24 = 67 needs 3 to reach 70, so 1234567893 is valid.
    for (const char *valid : {"1234567893", "1669420386", "1992753883"})
        EXPECT_TRUE(S::IsValidNPI(QLatin1String(valid))) << valid;
    // The first two have a wrong check digit, the next two are one digit short and one too long,
    // then come a letter and an empty value.
    for (const char *invalid : {"1234567890", "1992753880", "123456789", "12345678931", "12345678a3", ""})
        EXPECT_FALSE(S::IsValidNPI(QLatin1String(invalid))) << invalid;
}

// What keeps a claim out of the file, one change to a good claim each; the
// patient is the subscriber unless the change says otherwise.
TEST(ClaimFile, AClaimAPayerWouldRefuseIsHeldBackWithItsReasons)
{
    const TRow dependent{{"INSURED_RELATIONCODE", "19"}};
    // An empty list of reasons means that the claim may go. The reasons are compared in order, and
    // one cause may give two: without diagnosis codes the pointer "1" also names nothing. A
    // dependent's claim passes without the subscriber's state, because the patient's address is
    // the one checked then.
    const struct
    {
        TRow Changes;
        QStringList Reasons;
    } cases[] = {
        {{}, {}},
        {{{"INSURED_REGIONCODE", ""}}, {"Subscriber's State is missing."}},
        {{{"INSURED_POSTALCODE", "627"}}, {"Subscriber's Zip Code \"627\" must have 5 or 9 digits."}},
        {{{"INSURED_POSTALCODE", "12180-4455"}}, {}},
        {dependent + TRow{{"CLIENT_REGIONCODE", ""}, {"CLIENT_POSTALCODE", ""}},
         {"Patient's State is missing.", "Patient's Zip Code is missing."}},
        {dependent + TRow{{"CLIENT_REGIONCODE", "New York"}}, {"Patient's State \"New York\" is not a state's code."}},
        {dependent + TRow{{"INSURED_REGIONCODE", ""}}, {}},
        {{{"BILLINGOFFICE_NPI", ""}}, {"Billing Provider NPI is missing."}},
        {{{"BILLINGOFFICE_NPI", "1234567890"}}, {"Billing Provider NPI \"1234567890\" is not a valid NPI."}},
        {{{"BILLINGLOCATION_TAXID", "12-34"}}, {"Billing Provider's Tax ID \"12-34\" must have 9 digits."}},
        {{{"BILLINGOFFICE_REGIONCODE", ""}}, {"Billing Provider's State is missing."}},
        {{{"PAYOR_IDENTIFIER", ""}}, {"Payor \"Empire Health\" requires a valid Identifier."}},
        {{{"INSURED_IDNUMBER", ""}, {"INSURED_GENDER", ""}}, {"Policy ID Number is missing.", "Subscriber's Gender is missing."}},
        {{{"DIAGNOSIS_POINTER", ""}}, {"Line 1: Diagnosis Pointer is missing."}},
        {{{"DIAGNOSIS_POINTER", "1:2"}}, {"Line 1: Diagnosis Pointer \"1:2\" names no diagnosis of the claim."}},
        {{{"DIAGNOSIS_POINTER", "1:2"}, {"HEALTHCARE_CODES", "ABK:M54.5*ABF:F41.1"}}, {}},
        {{{"HEALTHCARE_CODES", ""}},
         {"Diagnosis Code is missing.", "Line 1: Diagnosis Pointer \"1\" names no diagnosis of the claim."}},
        {{{"FEE_CODE", ""}, {"UNITS_OR_VISITS", 0}}, {"Line 1: Procedure Code is missing.", "Line 1: Units must be more than 0."}},
        {{{"SHOW_LOOP2310B", "Y"}, {"RENDERINGPROVIDER_NPI", "1992753880"}},
         {"Rendering Provider NPI \"1992753880\" is not a valid NPI."}},
    };
    TKalmora837P5010InvoiceStyle style(1, QStringLiteral("101"));
    for (const auto &c : cases) {
        // A new table for each case, so that no change carries over to the next.
        std::unique_ptr<TMemTable> rows(Rows(QStringLiteral("I837P5010"), {Line(101, 1, c.Changes)}));
        const QList<TKalmoraHeldBackClaim> held = style.CheckClaims(rows.get());
        // Lists the changed fields as name=value, so that a failure message tells which case it
        // was.
        QStringList changes;
        for (const auto &change : c.Changes)
            changes << change.first + QLatin1Char('=') + change.second.toString();
        // For a good claim the message shows the first unexpected reason; value(0) gives an empty
        // entry when the list is empty as it should be.
        if (c.Reasons.isEmpty()) {
            EXPECT_TRUE(held.isEmpty()) << changes.join(u',').toStdString() << ": " << held.value(0).Reasons.join(u' ').toStdString();
            continue;
        }
        // Must stop the test when nothing was held back, since first() below needs an element.
        ASSERT_EQ(held.size(), 1) << changes.join(u',').toStdString();
        EXPECT_EQ(held.first().Invoice, 101);
        EXPECT_EQ(held.first().Reasons, c.Reasons) << changes.join(u',').toStdString();
    }
}

// A run writes the claims that can go and names the others; with none left
// no file is written.
TEST(ClaimFile, ARunWritesTheGoodClaimsAndListsTheHeldBack)
{
    QTemporaryDir folder;
    const TRow noState{{"INSURED_REGIONCODE", ""}};
    // Invoice 102 has two faulty rows but counts and is listed once. Pointer 3 of invoice 103 has
    // no diagnosis, as the claim has a single code. Of three invoices one is written and two are
    // held back.
    TBatch mixed{17, folder.path(), QStringLiteral("Y"),
                 {Line(101, 1), Line(102, 2, noState), Line(102, 3, noState), Line(103, 4, {{"DIAGNOSIS_POINTER", "3"}})}};
    TRun run;
    RunBatch(mixed, run);
    const QString path = folder.path() + QStringLiteral("/837P20250109080500.TXT");
    const TX12ReadInterchange read = ReadX12ThirdParty(QString::fromUtf8(Bytes(path)));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
    EXPECT_EQ(read.Groups.front().Sets.front().ST.Element(2), "0101");
    // The group's trailer counts the sets that were written, not the invoices of the batch.
    EXPECT_EQ(read.Groups.front().GE.Element(1), "1");
    EXPECT_EQ(run.Messages,
              QStringList{QStringLiteral("EDI837P5010A1|1 EDI837P5010A1 invoice has been prepared, 2 held back!|Please check "
                                         "the file: \"%1\".\r\n\r\n2 invoices were held back and are not in the file:\r\n"
                                         "Invoice 102 (Adams, Zoe): Subscriber's State is missing.\r\n"
                                         "Invoice 103 (Adams, Zoe): Line 1: Diagnosis Pointer \"3\" names no diagnosis of the "
                                         "claim.")
                              .arg(path)});
    EXPECT_EQ(run.MessageTypes, QList<TMsgDlgType>{mtWarning}) << "a claim left out is no success";
    // The next run has the same clock, folder and extension and so the same path; a leftover file
    // would make its check for no file fail.
    QFile::remove(path);

    // The only claim of this batch is held back, so there is nothing to write. Style 9 shows that
    // the 4010 version holds claims back as well.
    TBatch none{9, folder.path(), QStringLiteral("Y"), {Line(7, 1, noState)}};
    TRun nothing;
    RunBatch(none, nothing);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(nothing.FileName(), QString()) << "the one empty FileName line";
    EXPECT_EQ(nothing.Messages, QStringList{QStringLiteral("EDI837P4010A1|No EDI837P4010A1 invoice has been prepared!|1 invoice "
                                                           "was held back and is not in the file:\r\nInvoice 7 (Adams, Zoe): "
                                                           "Subscriber's State is missing.")});
}
