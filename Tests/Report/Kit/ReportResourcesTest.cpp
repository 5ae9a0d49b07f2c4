// The report resources: formatting helpers, fax and e-mail settings, fax
// recipients and the export settings, over scripted request answers.
#include "../ReportJobSupport.h"

#include "StringList.h"

#include <gtest/gtest.h>

namespace ReportResourcesTestLocal {

using Res = TKalmoraCustomReportResources;

// Helpers tested on fixed formats, so the results do not hang on what the resources start with.
class ReportHelpers : public ::testing::Test
{
protected:
    ReportJobSupport::TScriptedResources R;
    void SetUp() override
    {
        // The formats are "country=pattern" entries. With the list cleared, country 1 is the one
        // left with a postal pattern; country 2, made current below, supplies the pattern for the
        // social security number.
        R.PostalCodeFormats()->Clear();
        R.PostalCodeFormats()->Add(QStringLiteral("1=X9X 9X9"));
        R.SSNFormats()->Add(QStringLiteral("2=999-99-9999"));
        R.SetCountryID(2);
    }
};

// The health number cases fit the Luhn rule: for 3141592653 the first nine digits, with every
// other one doubled, add up to 37, and the last digit 3 makes 40. Ending in 4 makes 41 and fails.
// Nine digits or a letter among them fail too, while letters after the tenth digit are the version
// code and are allowed.
TEST_F(ReportHelpers, AsATable)
{
    // GetTime takes minutes after midnight: 870 is 14 hours and 30 minutes, so 02:30 pm. Zero
    // means no time and gives an empty text, so midnight itself cannot be shown. Colours carry red
    // in the lowest byte, hence 0x0000FF for red. The ="07030" form keeps a spreadsheet from
    // dropping the leading zero. GetBoolString takes a capital Y alone as yes. Truth values are
    // written as words so that one table of texts can hold every case.
    const std::pair<QString, QString> cases[] = {
        {R.ValidHealthNumber(QStringLiteral("3141-592-653")) ? "true" : "false", "true"},
        {R.ValidHealthNumber(QStringLiteral("3141-592-654")) ? "true" : "false", "false"},
        {R.ValidHealthNumber(QStringLiteral("31415 9265")) ? "true" : "false", "false"},
        {R.ValidHealthNumber(QStringLiteral("3141592653XY")) ? "true" : "false", "true"},
        {R.ValidHealthNumber(QStringLiteral("31A1592653")) ? "true" : "false", "false"},
        {R.GetVersionCode(QStringLiteral("3141 592 653 XY")), "XY"},
        {R.GetVersionCode(QStringLiteral("3141-592-653")), ""},
        {R.FormatExportPostalCode(QStringLiteral("07030"), 2), "=\"07030\""},
        {R.FormatExportPostalCode(QStringLiteral("02134"), 7), "=\"02134\""},
        {R.FormatExportPostalCode(QStringLiteral("K1A 0B1"), 1), "\"K1A 0B1\""},
        {R.FormatPostalCode(QStringLiteral("k1a0b1"), 1), "K1A 0B1"},
        {R.FormatPostalCodeByFormat(QStringLiteral("12345"), QString()), "12345"},
        {R.FormatSSN(QStringLiteral("123456789")), "123-45-6789"},
        {R.GetTime(870), "02:30 pm"},
        {R.GetTime(0), ""},
        {R.GetTime(30), "12:30 am"},
        {R.GetTime(720), "12:00 pm"},
        {R.GetDuration(0), ""},
        {R.GetDuration(45, true), "45"},
        {R.GetLicenseCaption(QStringLiteral(" Billing ")), "\"Billing NPI #\""},
        {R.GetLicenseCaption(QString()), "\"NPI #\""},
        {R.GetBoolString(true), "Yes"},
        {R.GetBoolString(QStringLiteral("y")), "No"},
        {R.GetBoolString(QStringLiteral("Y")), "Yes"},
        {R.ColorTooDark(0x0000FF) ? "true" : "false", "true"},   // red
        {R.ColorTooDark(0x00FF00) ? "true" : "false", "false"},  // green
        {R.ColorTooDark(0xFF0000) ? "true" : "false", "true"},   // blue
        {R.ColorTooDark(0x00FFFF) ? "true" : "false", "false"},  // yellow
        {R.FormatCurrency(QVariant::fromValue(Currency::Parse(QStringLiteral("-12")))), "($12.00)"},
        {R.GetFarBackDate().toString(Qt::ISODate), "1900-01-01"},
    };
    for (const auto &[got, want] : cases)
        EXPECT_EQ(got, want);
}

// The line count is a budget for the street alone; the city line comes on top of it. Lines over
// the budget are joined with commas, and a budget of 0 puts the city on the same line too.
TEST_F(ReportHelpers, AddressesSplitTheStreetByTheLineBudget)
{
    // Mixes a bare line feed, CR LF and stray spaces: the result must have trimmed lines joined by
    // CR LF whichever way they came.
    const QString street2 = QStringLiteral("Suite 4\n 12 Elm St ");
    const QString street3 = QStringLiteral("Suite 4\r\n12 Elm St\r\nBack door");
    const struct
    {
        QString Street;
        int Lines;
        const char *Expected;
    } cases[] = {
        {street2, 3, "Suite 4\r\n12 Elm St\r\nTroy, NY  12180"},
        {street2, 1, "Suite 4, 12 Elm St\r\nTroy, NY  12180"},
        {street2, 0, "Suite 4, 12 Elm St, Troy, NY  12180"},
        {street3, 2, "Suite 4\r\nBack door"},
        {QString(), 2, "Troy, NY  12180"},
        {QStringLiteral("   "), 0, "Troy, NY  12180"},
    };
    for (const auto &c : cases) {
        // The city is passed with spaces round it, to show that it is trimmed. An empty or blank
        // street must leave no empty line or leading comma.
        QString got = R.GetAddress(c.Street, QStringLiteral(" Troy "), QStringLiteral("NY"),
                                   QStringLiteral("12180"), 2, c.Lines);
        if (c.Street == street3) // three lines into two: the overflow joins the last street line
            EXPECT_EQ(got, QStringLiteral("Suite 4\r\n12 Elm St, Back door\r\nTroy, NY  12180"));
        else
            EXPECT_EQ(got, QLatin1String(c.Expected)) << c.Lines;
    }
    // Missing parts take their separators with them: a state alone gives "NY", with no comma
    // before it or spaces after it. The next case shows the postal code being formatted for the
    // country passed in, 1, and not for the current one, 2.
    EXPECT_EQ(R.GetAddress(QString(), QString(), QStringLiteral("NY"), QString(), 2, 1), QStringLiteral("NY"));
    EXPECT_EQ(R.GetAddress(QString(), QString(), QString(), QStringLiteral("k1a0b1"), 1, 1),
              QStringLiteral("K1A 0B1"));
}

TEST_F(ReportHelpers, HeaderAddressBudgetsAtLeastSixLines)
{
    const QString street = QStringLiteral("Line 1\nLine 2\nLine 3\nLine 4");
    // Keeps the address fixed and varies just the two things under test: the total number of
    // lines, and whether phone and fax share one.
    auto header = [&](int total, bool oneLine) {
        return R.GetReportHeaderAddress(street, QStringLiteral("Troy"), QStringLiteral("NY"), QString(), 2,
                                        QStringLiteral("5185550100"), QStringLiteral("5185550199"),
                                        QStringLiteral("desk@example.org"), QString(), oneLine, total);
    };
    // A total below six is raised to six, so 4 and 3 must give the same text as 6.
    EXPECT_EQ(header(4, false), header(6, false));
    EXPECT_EQ(header(3, false), header(6, false));
    // Six lines: phone, fax, e-mail and the city leave two for the street.
    EXPECT_EQ(header(6, false), QStringLiteral("Line 1\r\nLine 2, Line 3, Line 4\r\nTroy, NY\r\nPhone: (518) 555-0100"
                                               "\r\nFax: (518) 555-0199\r\nEmail: desk@example.org"));
    // Phone and fax on one line give the street a line more.
    EXPECT_EQ(header(6, true), QStringLiteral("Line 1\r\nLine 2\r\nLine 3, Line 4\r\nTroy, NY\r\nPhone: (518) "
                                              "555-0100     Fax: (518) 555-0199\r\nEmail: desk@example.org"));
}

TEST_F(ReportHelpers, FieldHeightGrowsWithTheText)
{
    // Blank text takes no height at all, so an empty field can close up.
    EXPECT_EQ(R.GetFieldHeight(QStringLiteral("  "), QStringLiteral("DejaVu Sans"), 10, 100), 0);
    const int one = R.GetFieldHeight(QStringLiteral("word"), QStringLiteral("DejaVu Sans"), 10, 400);
    // Twenty single letters with spaces between them, in a width of 60, are bound to wrap. The
    // bounds are relative to the one-line height because exact heights depend on the fonts
    // installed; the 2 taken off allows for a margin counted once per field.
    const int many = R.GetFieldHeight(QString(40, u'w').replace(QStringLiteral("ww"), QStringLiteral("w ")),
                                      QStringLiteral("DejaVu Sans"), 10, 60);
    EXPECT_GT(one, 1);
    EXPECT_GT(many, 2 * one - 2);
}

// Settings rows as the server answers them.
class SettingsResources : public ReportJobSupport::TScriptedResources
{
public:
    // Empty stands for a practice without a mail server of its own; a test sets it before
    // LoadSettings.
    QString GlobalSMTP;
    QString Domain = QStringLiteral("faxgate.example");
    // 0 stands for a port that was not set, from which the settings are expected to fall back to
    // 25.
    int Port = 0;
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &P, const QVariantList &A) override
    {
        // Recorded before the function name is looked at, so requests that get no answer show up
        // in Calls too.
        Calls.push_back({S, F, A, P});
        auto *t = new TMemTable;
        if (F == QLatin1String("FaxSettings")) {
            for (const char *n : {"ARCHIVE_FAXES", "FAX_DIRECTORY", "SMTP_HOST", "FAX_DESTINATION_DOMAIN",
                                  "SMTP_USERNAME", "SMTP_PASSWORD", "SMTP_SSL_TYPE", "FROM_ADDRESS", "FAX_FOOTER"})
                t->FieldDefs().Add(QLatin1String(n), ftString, 64);
            // Added after the text fields, so the port has to come last in the record below:
            // values are matched to fields by position.
            t->FieldDefs().Add(QStringLiteral("SMTP_PORT"), ftInteger);
            t->CreateDataSet();
            t->AppendRecord({QStringLiteral("N"), QString(), QStringLiteral(" mail.example "), Domain,
                             QStringLiteral("fax"), QStringLiteral("pw"), QStringLiteral("S"),
                             QStringLiteral(" fax@clinic.example "), QStringLiteral("Footer"), Port});
        } else if (F == QLatin1String("FaxRecipientList")) {
            t->FieldDefs().Add(QStringLiteral("CONTACT_ID"), ftInteger);
            t->FieldDefs().Add(QStringLiteral("RECIPIENT_NAME"), ftString, 64);
            t->FieldDefs().Add(QStringLiteral("FAX"), ftString, 32);
            t->CreateDataSet();
            // The first recipient has contact ID 0, so a test can tell the first row from the
            // first one with a real contact.
            t->AppendRecord({0, QStringLiteral("Dr. One"), QStringLiteral("111")});
            t->AppendRecord({42, QStringLiteral("Dr. Two"), QStringLiteral("222")});
            t->AppendRecord({43, QStringLiteral("Dr. Three"), QStringLiteral("333")});
        } else if (F == QLatin1String("GlobalSettings") && P.isEmpty()) {
            // Answered only when the request names no parameters; a GlobalSettings request with
            // parameters falls through to null.
            t->FieldDefs().Add(QStringLiteral("SMTP_HOST"), ftString, 64);
            t->FieldDefs().Add(QStringLiteral("SMTP_PORT"), ftInteger);
            t->CreateDataSet();
            t->AppendRecord({GlobalSMTP, 0});
        } else {
            // Nothing is scripted for this request, so the table made above is freed here before
            // null is returned.
            delete t;
            return nullptr;
        }
        return t;
    }
};

TEST(ReportResources, FaxAndMailSettings)
{
    SettingsResources r;
    // The user and title location are set before loading, because they become the arguments of the
    // FaxSettings request, checked below as 7 and 3.
    r.Session().UserID = 7;
    r.SetTitleLocationID(3);
    r.LoadSettings();
    const TKalmoraFaxSettings &fax = *r.FaxSettings();
    // The sender's address serves as the key, with the spaces of the scripted row trimmed off. The
    // domain gains its leading @, and port 0 turns into 25.
    EXPECT_EQ(fax.Key(), QStringLiteral("fax@clinic.example"));
    EXPECT_EQ(fax.DestinationDomain(), QStringLiteral("@faxgate.example"));
    EXPECT_EQ(fax.FromName(), QStringLiteral("Quorvane"));
    EXPECT_EQ(fax.SMTPHost(), QStringLiteral("mail.example"));
    EXPECT_EQ(fax.SMTPPort(), 25);
    EXPECT_EQ(fax.Footer(), QStringLiteral("Footer"));
    for (const auto &c : r.Calls) {
        if (c.Func == QLatin1String("FaxSettings")) {
            EXPECT_EQ(c.Args, (QVariantList{7, 3}));
        }
    }
    // No mail server of the practice's own: the fax account's.
    EXPECT_EQ(r.EmailSettings()->SMTPHost, QStringLiteral("mail.example"));
    EXPECT_EQ(r.EmailSettings()->AccountName, QStringLiteral("fax"));

    // A practice with its own mail server: that host wins over the fax account's, trimmed, and its
    // port 0 becomes 25 as well. A domain that already starts with @ must not get a second one.
    SettingsResources own;
    own.GlobalSMTP = QStringLiteral(" smtp.practice.example ");
    own.Domain = QStringLiteral("@already.example");
    own.LoadSettings();
    EXPECT_EQ(own.EmailSettings()->SMTPHost, QStringLiteral("smtp.practice.example"));
    EXPECT_EQ(own.EmailSettings()->SMTPPort, 25);
    EXPECT_EQ(own.FaxSettings()->DestinationDomain(), QStringLiteral("@already.example"));

    TKalmoraFaxSettings copy;
    copy.Assign(r.FaxSettings());
    EXPECT_EQ(copy.Key(), fax.Key());
    // Assigning null must leave the earlier copy as it was, not clear it.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Footer(), QStringLiteral("Footer"));
}

TEST(ReportResources, FaxRecipients)
{
    SettingsResources r;
    TStringList list;
    list.Add(QStringLiteral("stale"));
    // A first argument of 0 is refused before the list is touched, so the stale entry survives. A
    // null list gives 0 as well.
    EXPECT_EQ(r.GetFaxRecipients(0, 2, &list), 0);
    EXPECT_EQ(list.Count(), 1) << "untouched when the preconditions fail";
    EXPECT_EQ(r.GetFaxRecipients(5, 2, nullptr), 0);
    // Returns the first contact ID that is not 0, here 42, though the list takes in all three
    // recipients as "name=fax". The stale entry is gone, so a successful call replaces the
    // contents.
    EXPECT_EQ(r.GetFaxRecipients(5, 2, &list), 42);
    EXPECT_EQ(list.Text(), QStringLiteral("Dr. One=111\r\nDr. Two=222\r\nDr. Three=333\r\n"));
}

TEST(ReportResources, PdfExportsCarryThePracticeProgramsNames)
{
    // No settings are loaded here, so these are the values a PDF export starts out with.
    ReportJobSupport::TScriptedResources r;
    EXPECT_EQ(r.PDFExport().Author, QStringLiteral("Quorvane"));
    EXPECT_EQ(r.PDFExport().Subject, QStringLiteral("PDF Export"));
    EXPECT_EQ(r.PDFExport().Creator, QStringLiteral("Quorvane EMR & Vuvoziduze Software"));
    EXPECT_EQ(r.PDFExport().Producer, QStringLiteral("Kalmora Practice Vuvoziduze"));
    EXPECT_TRUE(r.PDFExport().PdfA);
}

} // namespace ReportResourcesTestLocal
