// Global and user settings with their fallbacks, the default values of new
// records and the postal-code masks, loaded from prepared answers.
#include "FakeResources.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "StringList.h"

#include <QJsonObject>

namespace {
// Loads global and user settings from prepared one-row answers and checks the values that come
// out, the defaults for new records and the postal-code masks derived from them. QueueLoad lines
// up the answers for one LoadSettings, which asks for the practice's settings first, goes on to
// the formats only if that row came, and asks for the user's row only when somebody is signed in.
// The sign-in therefore has to come before the load wherever user settings or user-dependent
// defaults are checked. The last tests cover queues, region lists, table creation and loads with
// answers left out.
const QString LookupService = QStringLiteral("SERVICE_LOOKUP");

using TValues = std::vector<std::pair<QString, QVariant>>;

// One row of a settings answer: declared columns empty or 0, then the values given.
TMemTable *Row(const QString &AFunc, const TValues &AValues)
{
    TMemTable *t = TFakeResources::Table(LookupService, AFunc);
    t->Append();
    for (const auto &[name, value] : AValues)
        t->FieldByName(name)->SetValue(value);
    t->Post();
    return t;
}

TMemTable *Formats(const QString &AFunc, const QString &AColumn, const QStringList &AValues)
{
    TMemTable *t = TFakeResources::Table(LookupService, AFunc);
    for (int i = 0; i < AValues.size(); ++i) {
        t->Append();
        // IDs count from 1 in list order, so the standard masks put "X9X 9X9" under 1 and "99999"
        // under 2. PostalCodeFormat is later asked by these numbers.
        t->FieldByName(QStringLiteral("ID"))->SetValue(i + 1);
        t->FieldByName(AColumn)->SetValue(AValues[i]);
        t->Post();
    }
    return t;
}

// The service office and the region vary because defaults of new records depend on them. The
// billing office is fixed at 0, meaning none.
QJsonObject LoginAnswer(int AServiceLocation, int ARegion)
{
    return QJsonObject{{"userid", 7},
                       {"sessionid", 55},
                       {"loginlocationid", 12},
                       {"servicelocationid", AServiceLocation},
                       {"billinglocationid", 0},
                       {"regionid", ARegion},
                       {"viewtype", "A"}};
}

class Settings : public ::testing::Test
{
protected:
    TFakeResources R;

    // Queues are kept per function, so the order of these four does not matter, but each call
    // serves exactly one load. Without a signed-in user the UserSettings answer stays queued and
    // is freed with R.
    void QueueLoad(const TValues &AGlobal, const TValues &AUser = {},
                   const QStringList &APostal = {QStringLiteral("X9X 9X9"), QStringLiteral("99999")})
    {
        R.Answer(QStringLiteral("GlobalSettings"), QVariant(), Row(QStringLiteral("GlobalSettings"), AGlobal));
        R.Answer(QStringLiteral("PostalCodeFormat"), QVariant(),
                 Formats(QStringLiteral("PostalCodeFormat"), QStringLiteral("POSTALCODE_FORMAT"), APostal));
        R.Answer(QStringLiteral("SSNFormat"), QVariant(),
                 Formats(QStringLiteral("SSNFormat"), QStringLiteral("SSN_FORMAT"), {QStringLiteral("999 999 999")}));
        R.Answer(QStringLiteral("UserSettings"), QVariant(), Row(QStringLiteral("UserSettings"), AUser));
    }
    QString Default(const QString &ATable, const QString &AColumn)
    {
        TStringList *l = R.GetDBDefaultValues(ATable);
        // The marker keeps a table without any list apart from a column without a value, which
        // would give an empty string.
        return l ? l->Values(AColumn) : QStringLiteral("<no list>");
    }
};
} // namespace

TEST_F(Settings, FallbacksReplaceEmptyAndNonPositiveValues)
{
    R.User()->Signin(QStringLiteral("tok"), LoginAnswer(3, 0));
    QueueLoad({{"DEFAULTPAYOR_INVOICESTYLEID", 0},
               {"SCHEDULE_BLOCKING_COLOR", -1},
               {"SCHEDULE_GROUP_COLOR", 1},
               {"SUBJECTIVE_CAPTION", ""},
               {"OBJECTIVE_CAPTION", "Obj."},
               {"PAYMENT_INFO", "y"},
               {"MULTIPLE_SITE", "T"},
               {"GROUP_ENABLED", "f"},
               {"DEADLOCK_RETRY_INTERVAL", 1.5},
               {"POSTALCODE_FORMAT", "99999{-9999}"}},
              {{"NOTES_MAX_LINES", 0},
               {"BELL_ON_REMINDERS", "Y"},
               {"INTEGRATION_NAME1", "Chart"},
               {"INTEGRATION_PROGRAM1", "/usr/bin/chart"},
               {"INTEGRATION_NAME2", "NoProgram"},
               {"INTEGRATION_PROGRAM3", "/usr/bin/noname"},
               {"INTEGRATION_NAME4", "Fax"},
               {"INTEGRATION_PROGRAM4", "fax"}});
    R.LoadSettings();

    const TKalmoraGlobalSettings &g = *R.GlobalSettings();
    // The row says 0, which is not a usable style, so 2 takes its place. The blocking colour's -1
    // is replaced in the same way.
    EXPECT_EQ(g.DefaultPayorInvoiceStyleID(), 2);
    EXPECT_EQ(g.DefaultBlockingColor(), 0x800080);
    // The smallest positive value is kept, which pins the limit of the fallback between 0 and 1.
    EXPECT_EQ(g.DefaultGroupColor(), 1);
    // Not given in the row at all; an untouched column falls back just as an explicit 0 does.
    EXPECT_EQ(g.DefaultAppointmentColor(), 0x80FFFF);
    EXPECT_EQ(g.DefaultUnavailableColor(), 0xD8D8D8);
    EXPECT_EQ(g.SubjectiveCaption(), QStringLiteral("Subject"));
    EXPECT_EQ(g.ObjectiveCaption(), QStringLiteral("Obj."));
    EXPECT_EQ(g.OccupationLabel(), QStringLiteral("Occupation"));
    // The flag is read the other way round: PAYMENT_INFO "y" means the information is shown. Lower
    // case counts, and T and F are accepted beside Y and N.
    EXPECT_FALSE(g.HideClientPaymentInfo());
    EXPECT_TRUE(g.AllowMultipleSites());
    EXPECT_FALSE(g.GroupEnabled());
    EXPECT_FLOAT_EQ(g.DeadlockRetryInterval(), 1.5f);

    const TKalmoraUserSettings &u = *R.User()->Settings();
    EXPECT_EQ(u.MaxNotesLines(), 3);
    EXPECT_TRUE(u.BellOnReminders());
    EXPECT_TRUE(u.ClientlistingRestorePosition() == false); // the row says empty, i.e. false
    // An entry needs both a name and a program. Number 2 has no program and number 3 no name, so
    // only 1 and 4 remain, in their order.
    EXPECT_EQ(u.Integrations().ToQStringList(),
              (QStringList{QStringLiteral("Chart=/usr/bin/chart"), QStringLiteral("Fax=fax")}));

    // The style fallback reaches the payor defaults.
    EXPECT_EQ(Default(QStringLiteral("PAYOR"), QStringLiteral("PRIMARY_INVOICESTYLEID")), QStringLiteral("2"));
    EXPECT_EQ(Default(QStringLiteral("PAYOR"), QStringLiteral("SUBSEQUENT_INVOICESTYLEID")), QStringLiteral("2"));
}

TEST_F(Settings, UnreadableRowsRaise)
{
    // A flag that is no truth value, and a row without a column the loader reads.
    TMemTable *bad = Row(QStringLiteral("GlobalSettings"), {{"EDITION", 1}, {"ENFORCE_BILLINGRULE", "X"}});
    bad->First();
    TKalmoraGlobalSettings g;
    EXPECT_THROW(g.Load(bad), Exception);
    // Load assigns as it reads and does not roll back, so after an exception the object holds a
    // mix of new and earlier values.
    EXPECT_EQ(g.Edition(), 1); // read before the failure
    delete bad;

    TMemTable missing;
    missing.CreateField(QStringLiteral("EDITION"), ftInteger);
    missing.Open();
    missing.AppendRecord({2});
    EXPECT_THROW(g.Load(&missing), Exception);

    TKalmoraUserSettings u;
    EXPECT_TRUE(u.ClientlistingRestorePosition()); // starts true, as the book's e-mailed mark does
}

// The book's e-mailed mark stays until the user's row says "N": an empty
// value (a row from before the switch) keeps it.
TEST_F(Settings, TheBooksEmailedMarkIsOffOnlyWhereTheRowSaysNo)
{
    R.User()->Signin(QStringLiteral("tok"), LoginAnswer(3, 0));
    QueueLoad({}, {{"SCHEDULE_SETEMAILFLAGS", "N"}});
    R.LoadSettings();
    // The reference is taken once and read again after the second load, so LoadSettings has to
    // refill the same object; replacing it would leave u dangling.
    const TKalmoraUserSettings &u = *R.User()->Settings();
    EXPECT_FALSE(u.ScheduleShowEmailFlags());
    QueueLoad({}, {{"SCHEDULE_SETEMAILFLAGS", ""}});
    R.LoadSettings();
    EXPECT_TRUE(u.ScheduleShowEmailFlags());
}

TEST_F(Settings, DefaultValuesOfNewRecords)
{
    R.User()->Signin(QStringLiteral("tok"), LoginAnswer(0, 0));
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("CLIENT")), nullptr); // before the first load
    QueueLoad({{"CLIENT_AUTO_INVOICE", "Y"}, {"CAN_BOOK_ONLINE", "N"}, {"CAN_CANCEL_ONLINE", " Y "}});
    R.LoadSettings();

    // Points into the list of recorded calls. Another request may move that list, so the pointer
    // has to be read before the next call to the module.
    const TFakeCall *global = R.LastCall(QStringLiteral("GlobalSettings"));
    ASSERT_TRUE(global);
    EXPECT_EQ(global->Params, QStringList{QStringLiteral("CountryID")});
    EXPECT_EQ(global->Args, QVariantList{2});
    EXPECT_EQ(R.LastCall(QStringLiteral("UserSettings"))->Args, QVariantList{7});

    ASSERT_NE(R.GetDBDefaultValues(QStringLiteral("client")), nullptr);
    // Table names match in either case and lead to the very same list, not to a copy.
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("client")), R.GetDBDefaultValues(QStringLiteral("CLIENT")));
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("NOTATABLE")), nullptr);
    struct Case
    {
        const char *Table, *Column, *Value;
    };
    // The expected values come from several sources: fixed texts, the sign-in (USER_ID 7, office
    // 12) and the practice's row. CAN_CANCEL_ONLINE was queued as " Y " and has to arrive without
    // its spaces.
    for (const Case &c : {Case{"INCIDENT", "DESCRIPTION", "New Incident"},
                          Case{"INCIDENT", "SERVICELOCATION_ID", "12"}, // no service office: the login office
                          Case{"INCIDENT", "DO_NOT_INVOICE", "A"},
                          Case{"INCIDENT", "WEB_BOOKING", "N"},
                          Case{"INCIDENT", "CANCEL_ONLINE", "Y"},
                          Case{"LOCATION", "APPOINTMENT_LABEL_INTERVAL", "15"},
                          Case{"LOCATION", "SATURDAY", "N"},
                          Case{"CLIENT", "USER_ID", "7"},
                          Case{"CLIENT", "WEB_APPROVED", "Y"},
                          Case{"CONTACT", "COUNTRY_ID", "2"},
                          Case{"CONTACT", "AUTOCALL_PHONE", "X"},
                          Case{"FEE", "LEDGERACCOUNT_ID", "6"},
                          Case{"PAYOR", "DATEFORMAT_IN_BOX19", "mm/dd/yyyy"},
                          Case{"PROVIDER", "AI_ENABLED", "N"}})
        EXPECT_EQ(Default(QLatin1String(c.Table), QLatin1String(c.Column)), QLatin1String(c.Value))
                << c.Table << "." << c.Column;
    // Conditional columns are left out rather than written empty.
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("CONTACT"))->IndexOfName(QStringLiteral("REGION_ID")), -1);
    // The sign-in gave billing office 0. IndexOfName is used because Values returns an empty
    // string for a missing entry as well as for an empty one.
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("INCIDENT"))->IndexOfName(QStringLiteral("BILLINGLOCATION_ID")), -1);
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("INCIDENT"))->IndexOfName(QStringLiteral("PRIMARY_PROVIDERID")), -1);
}

TEST_F(Settings, PostalCodeMasksAndReload)
{
    QueueLoad({{"POSTALCODE_FORMAT", "99999{-9999}"}});
    R.LoadSettings();
    EXPECT_EQ(R.PostalCodeFormat(0), QStringLiteral("99999{-9999}"));
    // The loaded list has "99999" under 2, but the practice's own mask wins there. ID 1 comes from
    // the list, and the unknown 5 gives an empty mask instead of an error.
    EXPECT_EQ(R.PostalCodeFormat(2), QStringLiteral("99999{-9999}"));
    EXPECT_EQ(R.PostalCodeFormat(1), QStringLiteral("X9X 9X9"));
    EXPECT_EQ(R.PostalCodeFormat(5), QString());
    // The practice's mask lays out a postal code given without one (the Word documents' FormatPostalCode).
    EXPECT_EQ(FormatPostalCode(QStringLiteral("123456789")), QStringLiteral("12345-6789"));

    // A changed format wins over the one loaded before.
    QueueLoad({}, {}, {QStringLiteral("A9A 9A9")});
    R.LoadSettings();
    EXPECT_EQ(R.PostalCodeFormat(1), QStringLiteral("A9A 9A9"));
    // The first load brought two masks and the second one, so a count of 1 shows that the list is
    // replaced and not added to.
    EXPECT_EQ(R.PostalCodeFormats()->Count(), 1);
    EXPECT_EQ(R.SSNFormats()->Count(), 1);
    // FormatPostalCode is a free function that takes no module, so its mask outlives R. Clearing
    // it keeps this test's mask out of the tests that run later.
    SetPostalCodeFormat(QString());
}

TEST_F(Settings, MissingAnswerStopsTheLoadQuietly)
{
    R.LoadSettings(); // nothing queued: no result sets
    EXPECT_EQ(R.CallCount(QStringLiteral("GlobalSettings")), 1);
    // The load stops after the practice's settings came back without rows, so the formats are not
    // requested.
    EXPECT_EQ(R.CallCount(QStringLiteral("PostalCodeFormat")), 0);
    // Nobody is signed in here. With a signed-in user the default lists are built even without the
    // practice's row, as the last test shows.
    EXPECT_EQ(R.GetDBDefaultValues(QStringLiteral("CLIENT")), nullptr);
}

TEST_F(Settings, QueuesAndRegions)
{
    R.Answer(QStringLiteral("BeginQueue"), 41);
    R.Answer(QStringLiteral("CountryRegions"), QStringLiteral("Alberta=1\r\nOntario=2"));
    // A blank list gives queue 0 without asking the server, so the prepared 41 is still there for
    // the real call below.
    EXPECT_EQ(R.BeginQueue(QStringLiteral("  ")), 0);
    EXPECT_EQ(R.CallCount(QStringLiteral("BeginQueue")), 0);
    EXPECT_EQ(R.BeginQueue(QStringLiteral("3,5,8 ")), 41);
    // The text goes out as it was given, trailing space included; only the check for a blank list
    // ignores spaces.
    EXPECT_EQ(R.LastCall(QStringLiteral("BeginQueue"))->Args, QVariantList{QStringLiteral("3,5,8 ")});
    // Queue 0 is the "no queue" result of BeginQueue, so callers can pass it back without checking
    // it first.
    R.EndQueue(0);
    EXPECT_EQ(R.CallCount(QStringLiteral("EndQueue")), 0);
    R.EndQueue(41);
    EXPECT_EQ(R.LastCall(QStringLiteral("EndQueue"))->Args, QVariantList{41});
    EXPECT_EQ(R.GetCountryRegions(1), QStringLiteral("Alberta=1\r\nOntario=2"));
    EXPECT_EQ(R.LastCall(QStringLiteral("CountryRegions"))->Args, QVariantList{1});

    TMemTable *t = R.CreateTable(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PostalCodeFormat"));
    // The module is the table's parent and frees it, so the caller must not keep the table longer
    // than R.
    EXPECT_EQ(t->parent(), &R);
    EXPECT_NE(t->FindField(QStringLiteral("POSTALCODE_FORMAT")), nullptr);
    // An undeclared service raises instead of returning null, so the result needs no null check.
    EXPECT_THROW(R.CreateTable(QStringLiteral("SERVICE_NOPE"), QStringLiteral("X")), Exception);
}

// Without the practice's settings the signed-in user's settings and the
// default values still load; a module with nobody signed in asks for no
// user's settings at all.
TEST_F(Settings, AMissingPracticeAnswerStillLoadsTheUsersSettings)
{
    R.User()->Signin(QStringLiteral("tok"), LoginAnswer(0, 0));
    R.Answer(QStringLiteral("UserSettings"), QVariant(),
             Row(QStringLiteral("UserSettings"), {{"BELL_ON_REMINDERS", "Y"}}));
    R.LoadSettings();
    EXPECT_EQ(R.CallCount(QStringLiteral("PostalCodeFormat")), 0);
    EXPECT_EQ(R.LastCall(QStringLiteral("UserSettings"))->Args, QVariantList{7});
    EXPECT_TRUE(R.User()->Settings()->BellOnReminders());
    EXPECT_EQ(Default(QStringLiteral("CLIENT"), QStringLiteral("USER_ID")), QStringLiteral("7"));

    // A separate module is needed because R already has a user signed in.
    TFakeResources nobody;
    nobody.LoadSettings();
    EXPECT_EQ(nobody.CallCount(QStringLiteral("UserSettings")), 0);
}
