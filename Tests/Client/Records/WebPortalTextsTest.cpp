// The texts of the web back office: the cells of the request and payment
// lists and the notices mailed and texted when requests are booked or
// deleted.
#include "DB.h"
#include "DisplayFormatCases.h"
#include "MemTable.h"
#include "Records/KalmoraWebAppointmentListModule.h"
#include "FieldFormat.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace WebPortalTextsTestLocal {

using TForm = TKalmoraWebAppointmentListModuleForm;

// One row of the booking answer.
std::unique_ptr<TMemTable> BookedRow(const QVariantMap &AValues)
{
    // The caller owns the table. It holds exactly one row, with the cursor on it.
    auto t = std::make_unique<TMemTable>();
    // Whole numbers, START_TIME among them, which counts minutes from midnight.
    const char *ints[] = {"ID", "CLIENT_ID", "LOCATION_ID", "START_TIME", "PROVIDER_WCID", "CLIENT_WCID",
                          "APPT_DURATION", "PROVIDER_ID", "INCIDENT_ID"};
    for (const char *f : ints)
        t->FieldDefs().Add(QString::fromLatin1(f), ftInteger);
    t->FieldDefs().Add(QStringLiteral("APPOINTMENT_DATE"), ftDateTime);
    for (const char *f : {"RESOURCE_NAME", "CLIENT_FIRSTNAME", "HOME_EMAIL", "WORK_EMAIL", "FROM_ADDRESS",
                          "FROM_FULLNAME", "EMAIL_FOOTER", "DISPLAY_NAME", "VIRTUAL_LINK", "PROVIDER",
                          "PROVIDER_FULLNAME", "CLIENT_NAME", "LOCATION_NAME"})
        t->FieldDefs().Add(QString::fromLatin1(f), ftString, 256);
    t->CreateDataSet();
    t->Append();
    // Only the values passed in are set; the other fields stay Null. The notices are thereby also
    // tried with a missing resource, link or footer.
    for (auto it = AValues.begin(); it != AValues.end(); ++it)
        t->FieldByName(it.key())->SetValue(it.value());
    t->Post();
    t->First();
    return t;
}

// Midnight on purpose: the time of day in the notices comes from START_TIME, not from this date.
const QDateTime Friday(QDate(2025, 11, 14), QTime(0, 0));
// 845 minutes after midnight, which is 14:05. The single-digit minute and the afternoon hour show
// up missing padding and a wrong 12-hour conversion.
constexpr int FiveAfterTwo = 14 * 60 + 5;

} // namespace WebPortalTextsTestLocal

TEST(WebPortalTexts, DateAndTimePatternsOfTheNotices)
{
    using namespace WebPortalTextsTestLocal;
    // 845 minutes are 14 hours and 5 minutes: h gives 2 without a leading zero, nn gives 05 and
    // ampm gives PM. With hh the hour becomes 02.
    EXPECT_EQ(TForm::FormatStartTime(QStringLiteral("h:nnampm"), FiveAfterTwo), QStringLiteral("2:05PM"));
    EXPECT_EQ(TForm::FormatStartTime(QStringLiteral("hh:nnampm"), FiveAfterTwo), QStringLiteral("02:05PM"));
    EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("dddd mmmm d, yyyy"), Friday),
              QStringLiteral("Friday November 14, 2025"));
    // Commas are copied from the pattern. The mails use the form without a comma after the
    // weekday, the text messages the one with it.
    EXPECT_EQ(FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm dd, yyyy"), Friday),
              QStringLiteral("Friday, November 14, 2025"));
    // Zero and negative values count as no time and give an empty text, so a start at midnight
    // shows nothing either.
    EXPECT_EQ(TForm::StartTimeText(0), QString());
    EXPECT_EQ(TForm::StartTimeText(-5), QString());
    // The list's start time reads as every screen's time does.
    for (const DisplayFormatCases::TDisplayCase &c : DisplayFormatCases::Cases) {
        // The settings of the case apply for one pass of the loop; the scope object ends with it.
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        // 510 minutes, half past eight in the morning.
        EXPECT_EQ(TForm::StartTimeText(8 * 60 + 30), c.MorningSlot) << c.Name;
    }
}

TEST(WebPortalTexts, StatusTextsAndAddressees)
{
    using namespace WebPortalTextsTestLocal;
    // Only "P" looks at the provider: with one the request is not scheduled yet, without one it is
    // missing. A code the list does not know, here "Q", is shown as it stands.
    const struct
    {
        const char *Status, *Provider, *Shown;
    } cases[] = {{"P", "Dr. Adams", "Not scheduled"}, {"P", "", "Missing"}, {"U", "", "Unavailable"},
                 {"B", "x", "Booked"},             {"X", "", "Deleted"},  {"Q", "", "Q"}};
    for (const auto &c : cases)
        EXPECT_EQ(TForm::StatusText(QString::fromLatin1(c.Status), QString::fromLatin1(c.Provider)),
                  QString::fromLatin1(c.Shown))
            << c.Status;

    QString to, cc;
    // The home address goes to the To line and the work address to Cc, both without surrounding
    // blanks.
    EXPECT_TRUE(TForm::MailAddresses(QStringLiteral(" home@x.example "), QStringLiteral("work@x.example"), to, cc));
    EXPECT_EQ(to, QStringLiteral("home@x.example"));
    EXPECT_EQ(cc, QStringLiteral("work@x.example"));
    // With no home address the work address moves up to To. Since cc still holds the value of the
    // call before, the empty result also shows that the method clears it.
    EXPECT_TRUE(TForm::MailAddresses(QString(), QStringLiteral(" work@x.example"), to, cc));
    EXPECT_EQ(to, QStringLiteral("work@x.example"));
    EXPECT_EQ(cc, QString());
    // An address of blanks counts as none; with neither address there is nobody to mail to and the
    // result is false.
    EXPECT_FALSE(TForm::MailAddresses(QStringLiteral("  "), QString(), to, cc));
}

TEST(WebPortalTexts, ConfirmationGreetsAndNamesTheResourceOnlyWhenThereIsOne)
{
    using namespace WebPortalTextsTestLocal;
    // The first name holds only blanks, and resource and link are not set at all, so this is the
    // shortest confirmation.
    auto row = BookedRow({{QStringLiteral("START_TIME"), FiveAfterTwo},
                          {QStringLiteral("APPOINTMENT_DATE"), Friday},
                          {QStringLiteral("CLIENT_FIRSTNAME"), QStringLiteral("  ")},
                          {QStringLiteral("EMAIL_FOOTER"), QStringLiteral("The clinic")}});
    const QStringList lines = TForm::ConfirmationText(row.get()).split(QStringLiteral("\r\n"));
    // Checked with ASSERT because the lines below are read by index.
    ASSERT_EQ(lines.size(), 10);
    // Without a usable first name the greeting carries no name, rather than "Dear ,".
    EXPECT_EQ(lines[0], QStringLiteral("Hello!"));
    EXPECT_EQ(lines[3], QStringLiteral("This is a confirmation that your appointment at our clinic is as follows: "));
    // With no resource the comma follows the year directly and no "with" appears.
    EXPECT_EQ(lines[6], QStringLiteral("2:05PM on Friday November 14, 2025, has been reviewed and booked."));
    EXPECT_EQ(lines[9], QStringLiteral("The clinic"));

    // The same row is completed with a name, a resource and a link, so the differences below come
    // from these three alone.
    row->Edit();
    row->FieldByName(QStringLiteral("CLIENT_FIRSTNAME"))->SetAsString(QStringLiteral(" Paul "));
    row->FieldByName(QStringLiteral("RESOURCE_NAME"))->SetAsString(QStringLiteral("Dr. Claire Adams "));
    row->FieldByName(QStringLiteral("VIRTUAL_LINK"))->SetAsString(QStringLiteral("https://visit.example/7"));
    row->Post();
    const QStringList linked = TForm::ConfirmationText(row.get()).split(QStringLiteral("\r\n"));
    // One line more than before: the link, which is put in right after the sentence with the date.
    ASSERT_EQ(linked.size(), 11);
    EXPECT_EQ(linked[0], QStringLiteral("Dear Paul,"));
    // The blank after the resource name is trimmed, otherwise it would stand before the comma.
    EXPECT_EQ(linked[6], QStringLiteral("2:05PM on Friday November 14, 2025 with Dr. Claire Adams, has been reviewed and "
                                        "booked."));
    EXPECT_EQ(linked[7], QStringLiteral("Appointment Link: https://visit.example/7"));
}

TEST(WebPortalTexts, CancellationAndTextMessages)
{
    using namespace WebPortalTextsTestLocal;
    // The blanks around the two full names are there to be trimmed, and PROVIDER differs from
    // PROVIDER_FULLNAME so that a mix-up of the two would show.
    auto row = BookedRow({{QStringLiteral("START_TIME"), FiveAfterTwo},
                          {QStringLiteral("APPOINTMENT_DATE"), Friday},
                          {QStringLiteral("CLIENT_FIRSTNAME"), QStringLiteral("Mia")},
                          {QStringLiteral("PROVIDER"), QStringLiteral("Dana")},
                          {QStringLiteral("PROVIDER_FULLNAME"), QStringLiteral(" Dana Price ")},
                          {QStringLiteral("CLIENT_NAME"), QStringLiteral(" Mia Larsen ")},
                          {QStringLiteral("LOCATION_NAME"), QStringLiteral("North")},
                          {QStringLiteral("APPT_DURATION"), 30}});
    const QStringList lines = TForm::CancellationText(row.get()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Dear Mia,"));
    // The same date form as in the confirmation: no leading zero in the hour and no comma after
    // the weekday.
    EXPECT_EQ(lines[3], QStringLiteral("I'm sorry, your appointment request for 2:05PM on Friday November 14, 2025 could "
                                       "not be confirmed. Please either contact the clinic for more information or "
                                       "select another appointment date."));
    // The provider is greeted by the short name and the client named in full. Unlike the mails,
    // text messages pad the hour to 02:05PM and put a comma after the weekday.
    EXPECT_EQ(TForm::ProviderText(row.get()),
              QStringLiteral("Dear Dana. Your client, Mia Larsen has booked an appointment with you on Friday, November "
                             "14, 2025 at 02:05PM for 30 minutes."));
    // The introduction is passed in and set on a line of its own. Here the provider appears with
    // the full name.
    EXPECT_EQ(TForm::ClientText(row.get(), QStringLiteral("Your visit is booked:")),
              QStringLiteral("Your visit is booked:\r\nNorth, Friday, November 14, 2025, 02:05PM with Dana Price for 30 "
                             "minutes."));
}
