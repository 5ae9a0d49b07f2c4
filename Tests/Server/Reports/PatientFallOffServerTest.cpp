// The patient fall-off queries and the report providers over the demo data:
// who stopped coming by services or by the appointment book, by managing or
// last provider, office and clients without history, the last day's status
// letters, the day counts and the charges; an office without the access
// right and an unknown parameter are refused.
#include "DemoServerTest.h"

#include "DB.h"
#include "FieldFormat.h"

#include <QDate>

namespace PatientFallOffServerTestLocal {


// Asks the server for patients who stopped coming, through an export and two report forms of the
// same data, and checks rows, single fields and refusals. Parameters travel as two parallel lists,
// so values given with ExportNames must keep its order; the report forms take ShowEmails as well,
// added at the end of both lists. Clients turns a TFilter into such a list and the rows into text,
// while tests that need other switches or typed fields build their own. Expectations by services
// use fixed 2026 dates, those by the appointment book dates counted from the demo Monday.
const QStringList ExportNames{"SinceDate",  "LastVisitDate",  "ReportType", "ShowClientNotes",
                              "ShowIncidentPhysician", "ShowDiagnosisInfo", "ShowFinancials",
                              "IncludeNoServiceClients", "ProviderID", "ProviderTypeID", "DivisionID",
                              "LocationID", "ActionID", "UserID"};

// The defaults are the plain case: by services, every office, any provider. Tests name just the
// fields they change, and designated initialisers must follow the order of declaration, so moving
// a field can break the cases below.
struct TFilter
{
    // The window runs from LastVisit up to Since, so Since is the later of the two dates.
    QDate Since{2026, 11, 15}, LastVisit{2026, 1, 1};
    // 1 goes by services, 2 by the appointment book.
    int Type = 1;
    bool NoHistory = false;
    // Provider -1 sets no filter, 0 picks clients without a provider, and another number picks
    // that provider. Kind says which provider is compared: 1 the managing one, 2 the last one.
    // Location -1 means every office.
    int Provider = -1, Kind = 1, Location = -1;
};

class PatientFallOffServer : public TDemoServerTest
{
protected:
    // The export's rows as "Last, First" names, each with a field's text.
    QStringList Clients(const TFilter &F, const char *AField = nullptr)
    {
        // Fourteen values for the fourteen names. The three detail switches are off and the
        // financial data is on, which the charge column needs; the -1 before the office is the
        // division.
        const QVariantList values{F.Since, F.LastVisit, F.Type, "N", "N", "N", "Y", F.NoHistory ? "Y" : "N",
                                  F.Provider, F.Kind, -1, F.Location, 30190, 1};
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("PatientFallOffExp"), ExportNames, values));
        QStringList out;
        // No dataset reads as no clients, so a test fails on its comparison and not on a null
        // pointer.
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QString line = ds->FieldByName(QStringLiteral("LAST_NAME"))->AsString() + QStringLiteral(", ") +
                           ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
            // An empty field leaves the name with a bare "=", which lets a test check that a value
            // is missing.
            if (AField)
                line += u'=' + ds->FieldByName(QLatin1String(AField))->AsString();
            out << line;
        }
        return out;
    }
};

} // namespace PatientFallOffServerTestLocal

using namespace PatientFallOffServerTestLocal;

TEST_F(PatientFallOffServer, ClientsWhoStoppedComingByEachFilter)
{
    // Comes before the first query, as two of the cases below expect Okafor in their lists.
    PinOkaforsServices();
    // The demo's clients attend in the week that holds today: the book's window ends before it,
    // whatever the weekday.
    TFilter schedulerDefault;
    schedulerDefault.Type = 2;
    schedulerDefault.Since = DemoMonday();
    // Starting in the year before keeps the window long in early January: for Monday 5 January
    // 2026 it opens on 1 January 2025, not four days earlier.
    schedulerDefault.LastVisit = QDate(DemoMonday().year() - 1, 1, 1);
    // The cases tell the two provider kinds apart: 222 as managing provider gives Evans and
    // Hoffman, as last provider Evans alone.
    struct
    {
        const char *Case;
        TFilter Filter;
        QStringList Expected;
    } cases[] = {
        {"services, every office",
         {},
         {"Dawson, Emily", "Evans, Harold", "Hoffman, Greta", "Ibrahim, Yusuf", "Jensen, Karin", "Okafor, Ines"}},
        {"managing provider", {.Provider = 222}, {"Evans, Harold", "Hoffman, Greta"}},
        {"no managing provider", {.Provider = 0}, {"Okafor, Ines"}},
        {"last provider", {.Provider = 222, .Kind = 2}, {"Evans, Harold"}},
        {"second office", {.Location = 2}, {"Hoffman, Greta", "Ibrahim, Yusuf", "Jensen, Karin"}},
        {"an earlier window", {.Since = {2026, 7, 15}, .LastVisit = {2026, 6, 1}}, {"Evans, Harold"}},
        {"appointment book", schedulerDefault, {"Gallagher, Sean", "Hoffman, Greta"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Clients(c.Filter), c.Expected) << c.Case;
    // Clients with no history join those who stopped coming.
    const QStringList withNone = Clients({.NoHistory = true}, "LAST_ATTENDED");
    // contains compares whole entries, so this matches only if Anderson's last attended date is
    // empty.
    EXPECT_TRUE(withNone.contains(QStringLiteral("Anderson, Paul="))) << withNone.join('|').toStdString();
    EXPECT_TRUE(withNone.contains(QStringLiteral("Dawson, Emily=") + FieldFormat::DisplayDate(QDate(2026, 11, 2))))
        << withNone.join('|').toStdString();
}

TEST_F(PatientFallOffServer, TheLastDaysStatusesTheDayCountsAndTheCharges)
{
    TFilter scheduler;
    scheduler.Type = 2;
    scheduler.Since = DemoMonday();
    scheduler.LastVisit = scheduler.Since.addYears(-1);
    // Hoffman's last day holds two statuses, joined by a comma in one field. The counts below
    // still give her one attended day and nothing under no-show or cancelled.
    EXPECT_EQ(Clients(scheduler, "LAST_STATUS"), (QStringList{"Gallagher, Sean=X", "Hoffman, Greta=A,C"}));
    EXPECT_EQ(Clients(scheduler, "DAYS_ATTEND"), (QStringList{"Gallagher, Sean=1", "Hoffman, Greta=1"}));
    EXPECT_EQ(Clients(scheduler, "DAYS_NOSHOW"), (QStringList{"Gallagher, Sean=0", "Hoffman, Greta=0"}));
    EXPECT_EQ(Clients(scheduler, "DAYS_CANCEL"), (QStringList{"Gallagher, Sean=1", "Hoffman, Greta=0"}));
    // Built by hand because the checks below need the typed fields, which Clients reduces to text.
    // 221 is the managing provider here.
    const QVariantList values{QDate(2026, 11, 15), QDate(2026, 1, 1), 1, "N", "N", "N", "Y", "N", 221, 1, -1, -1,
                              30190, 1};
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("PatientFallOffExp"), ExportNames, values));
    ASSERT_TRUE(ds);
    // Locate also moves the dataset to Dawson's row, which the field checks below then read.
    ASSERT_TRUE(ds->Locate(QStringLiteral("LAST_NAME"), QStringLiteral("Dawson"), {}));
    // The type matters besides the amount: MoneyFunctions picks out money columns by ftCurrency.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TOTAL_CHARGE"))->DataType(), ftCurrency);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TOTAL_CHARGE"))->AsCurrency(), Currency(203));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRIMARYPROVIDER_LASTNAME"))->AsString(), QStringLiteral("Adams"));
}

TEST_F(PatientFallOffServer, ProvidersAndRefusals)
{
    const QString all = Client->CallFunc(Report, QStringLiteral("Providers"), {}).toString();
    // The answer is one text of "name=number" lines parted by CR LF. Only its start is compared,
    // so providers further down the list do not matter.
    EXPECT_TRUE(all.startsWith(QStringLiteral("Adams, Claire=221\r\nBrooks, Martin=222"))) << all.toStdString();
    // Has to follow the unrestricted call above; from here on the list holds the user's own
    // provider alone.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 222 WHERE NAME = 'admin'"));
    EXPECT_EQ(Client->CallFunc(Report, QStringLiteral("Providers"), {}).toString(), QStringLiteral("Brooks, Martin=222"));

    EXPECT_ANY_THROW(Clients({.Location = 99})) << "no access right at that office";
    // ClientID is not among the names this query takes. The delete frees the dataset if the call
    // should return one after all, so a failing test does not leak it.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("PatientFallOffExp"),
                                              {QStringLiteral("SinceDate"), QStringLiteral("LastVisitDate"),
                                               QStringLiteral("ClientID")},
                                              {QDate(2026, 11, 15), QDate(2026, 1, 1), 104}));
}

TEST_F(PatientFallOffServer, TheDetailLinesComeWithTheirOptions)
{
    const QStringList names = ExportNames + QStringList{QStringLiteral("ShowEmails")};
    // One flag drives the notes, physician and diagnosis switches together; the financial data
    // stays on and the final "N" answers ShowEmails.
    const auto evans = [&](const char *AFlag) {
        QVariantList values{QDate(2026, 11, 15), QDate(2026, 1, 1), 1, AFlag, AFlag, AFlag, "Y", "N", -1, 1, -1, -1,
                            30190, 1, "N"};
        std::unique_ptr<TDataSet> ds(
            Client->OpenQuery(Report, QStringLiteral("PatientFallOffByClientName"), names, values));
        QStringList out;
        // A missing client gives an empty list, which differs from eleven fields with empty
        // values, so the "N" case also proves that his row is still there.
        if (!ds || !ds->Locate(QStringLiteral("CLIENT_NAME"), QStringLiteral("Evans, Harold"), {}))
            return out;
        for (const char *field : {"INCIDENT_PHYSICIAN", "PHYSICIAN_CREDENTIALS", "PHYSICIAN_PHONE", "CLIENT_NOTES1",
                                  "NOTE_DATE1", "CLIENT_NOTES2", "NOTE_DATE2", "CLIENT_NOTES3", "DIAGNOSTIC_CODES",
                                  "BODY_PARTS", "INJURY_CODES"})
            out << QLatin1String(field) + u'=' + ds->FieldByName(QLatin1String(field))->AsString();
        return out;
    };
    // Notes come newest first, 24 November before 20 October, and the unused third place stays
    // empty. The first is dated after the 15 November end of the window, so the window does not
    // limit the notes.
    EXPECT_EQ(evans("Y"), (QStringList{"INCIDENT_PHYSICIAN=Okafor, Grace", "PHYSICIAN_CREDENTIALS=DO",
                                       "PHYSICIAN_PHONE=2175550111",
                                       "CLIENT_NOTES1=Left a message about booking his next visit",
                                       "NOTE_DATE1=" + FieldFormat::DisplayDate(QDate(2026, 11, 24)),
                                       "CLIENT_NOTES2=Asked to be called once his surgeon clears him to drive",
                                       "NOTE_DATE2=" + FieldFormat::DisplayDate(QDate(2026, 10, 20)), "CLIENT_NOTES3=",
                                       "DIAGNOSTIC_CODES=M54.5", "BODY_PARTS=Knee", "INJURY_CODES=ST"}));
    EXPECT_EQ(evans("N"), (QStringList{"INCIDENT_PHYSICIAN=", "PHYSICIAN_CREDENTIALS=", "PHYSICIAN_PHONE=",
                                       "CLIENT_NOTES1=", "NOTE_DATE1=", "CLIENT_NOTES2=", "NOTE_DATE2=", "CLIENT_NOTES3=",
                                       "DIAGNOSTIC_CODES=", "BODY_PARTS=", "INJURY_CODES="}));
}

// The charges only with the financial data, in the report and its export;
// the e-mail addresses only where the report asks for them.
TEST_F(PatientFallOffServer, ChargesAndEmailsOnlyWhereAsked)
{
    // Returns how many rows carry a charge and how many an e-mail address. The two addresses are
    // joined before counting, so a client with both counts once.
    const auto run = [this](const char *AFunction, const char *AFinancials, const char *AEmails) {
        QStringList names = ExportNames;
        QVariantList values{QDate(2026, 11, 15), QDate(2026, 1, 1), 1, "N", "N", "N", QLatin1String(AFinancials), "N",
                            -1, 1, -1, -1, 30190, 1};
        // Null leaves the parameter out altogether, which is not the same as sending "N": the
        // export does not take it, and an unknown parameter is refused.
        if (AEmails) {
            names << QStringLiteral("ShowEmails");
            values << QLatin1String(AEmails);
        }
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QLatin1String(AFunction), names, values));
        QStringList charges, emails;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            charges << ds->FieldByName(QStringLiteral("TOTAL_CHARGE"))->AsString();
            emails << ds->FieldByName(QStringLiteral("HOME_EMAIL"))->AsString() +
                          ds->FieldByName(QStringLiteral("WORK_EMAIL"))->AsString();
        }
        // An empty string equals QString(), so this drops the blank entries and the sizes count
        // filled ones only.
        charges.removeAll(QString());
        emails.removeAll(QString());
        return std::pair{charges.size(), emails.size()};
    };
    PinOkaforsServices();
    for (const char *function : {"PatientFallOffByClientName", "PatientFallOffByLastAttended"}) {
        SCOPED_TRACE(function);
        const auto [charges, emails] = run(function, "Y", "Y");
        // Both counts must be above zero with everything on, or the zeros expected below would
        // prove nothing.
        EXPECT_GT(charges, 0);
        EXPECT_GT(emails, 0);
        // Each switch is turned off alone, and the other count must stay exactly as it was, so
        // neither switch may drop rows or touch the other's column.
        EXPECT_EQ(run(function, "N", "Y"), std::pair(qsizetype(0), emails));
        EXPECT_EQ(run(function, "Y", "N"), std::pair(charges, qsizetype(0)));
    }
    // The export has no e-mail switch: its addresses are what it exports.
    const auto [charges, emails] = run("PatientFallOffExp", "Y", nullptr);
    EXPECT_GT(charges, 0);
    // Without the financial data the export loses its charges but keeps the same number of
    // addresses.
    EXPECT_EQ(run("PatientFallOffExp", "N", nullptr), std::pair(qsizetype(0), emails));
}
