// The listing and tracking reports over the demo data: Owen Pryce's
// documents by kind, type, status and date; an unknown parameter and a
// session without the report's right are refused.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ListingReportsServerTestLocal {

// Taken once at program start, so the periods sent and the dates expected in one run are counted
// from the same day even when the run passes midnight.
const QDate Today = QDate::currentDate();

// The defaults are the widest filter the cases use: an empty {} asks for both of Pryce's documents
// of the last week. The cases set fields by designated initializers, which C++ accepts only in
// declaration order, so moving a field here can stop the cases below from compiling.
struct TDocumentFilter
{
    // Kind adds up flags: 1 for documents written in the program, 2 for scanned or imported ones,
    // 4 for client uploads. So 3 asks for the first two and 7 for all three. DateType 2 applies
    // the period to the creation date instead of the document's own date. Type -1 leaves the type
    // open.
    int DateType = 1, Kind = 7, Type = -1;
    // The status travels as text, so its "no restriction" value is the string "-1" and not the
    // number. "C" selects signed documents and "X" incomplete ones.
    const char *Status = "-1";
    int Provider = -1, Location = -1;
    // Both ends are whole days counted from Today. A case that overrides only Start keeps today as
    // its end.
    QDate Start = Today.addDays(-7), End = Today;
};

// Names and values are passed as two parallel lists, so a name's position here decides which value
// it receives. A change of order must be made in the value lists of PryceDocuments and of the
// direct query below as well.
const QStringList DocumentNames{"StartDate",  "EndDate",    "DateType", "DocumentKind", "DocTypeID",
                                "StatusCode", "ProviderID", "LocationID", "ActionID",   "UserID"};

// The fixture for the report tests of this file. Client opens reports the way a session does,
// while Server runs SQL directly on the tables to set up or look up data.
class ListingReportsServer : public TDemoServerTest
{
protected:
    // Owen Pryce's documents as "description|type|status or file".
    QStringList PryceDocuments(const TDocumentFilter &F)
    {
        // These follow the order of DocumentNames, not that of the filter's fields: the two dates
        // come first. The last two are the ActionID and the UserID; 30290 is the action whose
        // privilege DocumentsOnFileRefusals withdraws.
        const QVariantList values{F.Start, F.End, F.DateType, F.Kind, F.Type, QString::fromLatin1(F.Status),
                                  F.Provider, F.Location, 30290, 1};
        // The caller owns the dataset that OpenQuery returns, so it goes straight into a
        // unique_ptr. When the server refuses the request, the exception passes through this
        // helper to the test.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("DocumentsOnFile"), DocumentNames, values));
        QStringList out;
        // Rows of other clients are dropped here and not by the report, so the expectations don't
        // depend on what else the demo data holds. The order of the rows is kept, and the
        // comparisons with the expected lists check it too.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() == QLatin1String("Pryce, Owen"))
                out << ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + u'|' +
                           ds->FieldByName(QStringLiteral("DOCUMENT_TYPE"))->AsString() + u'|' +
                           ds->FieldByName(QStringLiteral("STORAGE_LOCATION"))->AsString();
        return out;
    }
};

} // namespace ListingReportsServerTestLocal

using namespace ListingReportsServerTestLocal;

// Runs one filter at a time against the two documents Pryce has in the last week, one written in
// the program and one scanned, then checks further columns of a single document.
TEST_F(ListingReportsServer, DocumentsOnFileByKindTypeStatusAndDate)
{
    // The third part comes from STORAGE_LOCATION, which holds the status for a document written in
    // the program and the file path for a scanned one.
    const QString evaluation = QStringLiteral("Initial Evaluation|Clinical Document|Complete Signed");
    const QString mri = QStringLiteral("MRI report, left knee|Imaging|/scans/pryce-mri-left-knee.pdf");
    const int imaging = 3604;
    // Two cases need care. With Kind 3 and the imaging type the evaluation is still expected,
    // since the type narrows only the scanned documents. With Start four days back only the MRI
    // remains, so the evaluation is dated before that day but within the default seven.
    struct
    {
        const char *Case;
        TDocumentFilter Filter;
        QStringList Expected;
    } cases[] = {
        {"every kind of the last week", {}, {evaluation, mri}},
        {"written in the program", {.Kind = 1}, {evaluation}},
        {"scanned or imported", {.Kind = 2}, {mri}},
        {"uploaded by the client", {.Kind = 4}, {}},
        {"the imaging type leaves the written ones", {.Kind = 3, .Type = imaging}, {evaluation, mri}},
        {"no category", {.Kind = 2, .Type = -2}, {}},
        {"signed", {.Kind = 1, .Status = "C"}, {evaluation}},
        {"incomplete", {.Kind = 1, .Status = "X"}, {}},
        {"Adams's", {.Provider = 221}, {evaluation, mri}},
        {"Brooks's", {.Provider = 222}, {}},
        {"second office", {.Location = 2}, {}},
        {"four days", {.Start = Today.addDays(-4)}, {mri}},
        {"created in the last four days", {.DateType = 2, .Start = Today.addDays(-4)}, {mri}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed case name tells which
    // filter failed.
    for (const auto &c : cases)
        EXPECT_EQ(PryceDocuments(c.Filter), c.Expected) << c.Case;
    // Opened directly because PryceDocuments returns only three columns as text. The values equal
    // the defaults of TDocumentFilter, written out in the order of DocumentNames.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("DocumentsOnFile"), DocumentNames,
                                                   {Today.addDays(-7), Today, 1, 7, -1, "-1", -1, -1, 30290, 1}));
    // The reads below use the row on which Locate leaves the cursor. Without a match they would
    // test some other row, so this has to be an ASSERT, which ends the test.
    ASSERT_TRUE(ds->Locate(QStringLiteral("DOCUMENT_ID"), 3603, {}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("FILE_NUMBER"))->AsString(), QStringLiteral("3600"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(), QStringLiteral("Adams, Claire"));
    // Only the date part is compared, so a time of day stored with the document doesn't matter.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("DOCUMENT_DATE"))->AsDateTime().date(), Today.addDays(-3));
}

// The unknown parameter is tried first, while the session still holds the report's right, so that
// refusal can't be caused by the missing privilege.
TEST_F(ListingReportsServer, DocumentsOnFileRefusals)
{
    // The throw is expected from OpenQuery, before delete is reached. The delete frees the dataset
    // in the failing case where the server accepts the request.
    EXPECT_ANY_THROW(delete Client->OpenQuery(Report, QStringLiteral("DocumentsOnFile"),
                                              {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ClientID")},
                                              {Today, Today, 3600}))
        << "a parameter that filters nothing";
    // Takes away the right for the same action ID that PryceDocuments sends. The filter used next
    // is the default one, which DocumentsOnFileByKindTypeStatusAndDate opens with success, so the
    // privilege is the only difference.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 30290"));
    EXPECT_ANY_THROW(PryceDocuments({})) << "without the report's right";
}

// Pryce has two tracked appointments, one of type 1 and one of type 2. The cases separate them by
// type and by date.
TEST_F(ListingReportsServer, TrackingByActionTypeAndPeriod)
{
    const QStringList names{"DateFlag",   "StartDate",  "EndDate",    "IncludeDischargedClients", "OrderBy", "ActionTypeID",
                            "ProviderID", "DivisionID", "LocationID", "ActionID",                 "UserID"};
    // 30 December 1899 is day zero of TDateTime, sent here in place of a date that isn't given.
    const QDate none(1899, 12, 30);
    struct
    {
        const char *Case;
        // The flag tells which ends of the period count: 0 neither, 1 only Start, 2 only End, 3
        // both. The end that doesn't count is filled with the zero date.
        int Flag;
        // The type 1 visit is ten days ahead, as the end of this test checks. An end at day 14
        // therefore includes it, a start at day 14 leaves it out, and the period from today to day
        // 7 ends too early for it. The type 2 visit falls on the other side of day 14.
        QDate Start, End;
        int Type;
        QStringList Expected;
    } cases[] = {
        {"physician, no period", 0, none, none, 1, {"1|Sato, Ken|2175553605"}},
        {"evaluations, no period", 0, none, none, 2, {"2|Sato, Ken|2175553605"}},
        {"both", 0, none, none, -1, {"1|Sato, Ken|2175553605", "2|Sato, Ken|2175553605"}},
        {"both up to two weeks", 2, none, Today.addDays(14), -1, {"1|Sato, Ken|2175553605"}},
        {"both from two weeks", 1, Today.addDays(14), none, -1, {"2|Sato, Ken|2175553605"}},
        {"both in the next week", 3, Today, Today.addDays(7), -1, {}},
    };
    for (const auto &c : cases) {
        // The values follow the order of names: after the period come "N" for discharged clients,
        // 1 for OrderBy and the action type. The three -1 leave provider, division and location
        // open.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("PhysicianAppointmentTracking"), names,
                                                       {c.Flag, c.Start, c.End, "N", 1, c.Type, -1, -1, -1, 30110, 1}));
        QStringList rows;
        // Only Pryce's rows are collected, in the order the report gives them, so the cases for
        // both types also require type 1 to come before type 2.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("PATIENT_NAME"))->AsString() == QLatin1String("Pryce, Owen"))
                rows << ds->FieldByName(QStringLiteral("ACTIONTYPE_ID"))->AsString() + u'|' +
                            ds->FieldByName(QStringLiteral("PHYSICIAN_NAME"))->AsString() + u'|' +
                            ds->FieldByName(QStringLiteral("PHONE"))->AsString();
        EXPECT_EQ(rows, c.Expected) << c.Case;
    }
    // The loop above leaves provider and location open. This query sets them to 222 and 1, so
    // finding the incident also shows that his own provider and office don't filter him out.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("PhysicianAppointmentTracking"), names,
                                                   {0, none, none, "N", 0, 1, 222, -1, 1, 30110, 1}));
    ASSERT_TRUE(ds->Locate(QStringLiteral("INCIDENT_ID"), 3601, {}));
    // Ten days ahead is the date on which the period cases above rest; a change of the demo
    // appointment has to be carried into them.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NEXTVISIT_DATE"))->AsDateTime().date(), Today.addDays(10));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PROVIDER_NAME"))->AsString(), QStringLiteral("Brooks, Martin"));
}

// Follows one incident, 3601, through the report. Its row is joined into one string of visits
// allowed, visits used, allowed per period, made in the period and visits remaining.
TEST_F(ListingReportsServer, ComplianceCountsTheVisitsUsedAsOfTheEffectiveDate)
{
    const QStringList names{"EffectiveDate", "OnlyShowDeficientClients", "ProviderID", "DivisionID", "ZoneID",
                            "LocationID",    "ActionID",                 "UserID"};
    // The figures hang together. Today 12 allowed less 5 used leaves 7; a week ago 12 less 3 left
    // 9. The two visits between those dates are the "2 in 7 days" of today's row, and being fewer
    // than 3 they keep the incident in the deficient list.
    struct
    {
        const char *Case;
        QDate Effective;
        // Passed as the text "Y" or "N"; with "Y" the report is limited to clients short of their
        // visits for the period.
        const char *Deficient;
        int Provider, Location;
        QString Expected;
    } cases[] = {
        {"today", Today, "N", -1, -1, "12|5|3 in 7 days|2 in 7 days|7"},
        {"a week ago", Today.addDays(-7), "N", -1, -1, "12|3|3 in 7 days|3 in 7 days|9"},
        {"deficient: fewer than three in the week", Today, "Y", -1, -1, "12|5|3 in 7 days|2 in 7 days|7"},
        {"Adams's incidents", Today, "N", 221, -1, ""},
        {"the first office", Today, "N", -1, 1, "12|5|3 in 7 days|2 in 7 days|7"},
        {"before the incident began", Today.addDays(-40), "N", -1, -1, ""},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("Compliance"), names,
                                                       {c.Effective, c.Deficient, c.Provider, -1, -1, c.Location, 32400, 1}));
        // Stays empty when the incident isn't in the report, which is what the cases with an
        // expected "" check: another provider's incidents, and a date before the incident began.
        QString row;
        // A missing row is a valid outcome here, so the result of Locate is a condition and not an
        // assertion. The separator is put in only once the string has content, so the result
        // starts with a figure and not with a bar.
        if (ds->Locate(QStringLiteral("INCIDENT_ID"), 3601, {}))
            for (const char *field : {"TOTAL_VISITS_ALLOWED", "TOTAL_VISITS_TODATE", "VISITS_ALLOWED_PERIOD",
                                      "ACTUAL_VISITS_ALLOWED_PERIOD", "ALLOWED_VISITS_REMAINING"})
                row += (row.isEmpty() ? QString() : QStringLiteral("|")) + ds->FieldByName(QLatin1String(field))->AsString();
        EXPECT_EQ(row, c.Expected) << c.Case;
    }
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("Compliance"), names,
                                                   {Today, "N", -1, -1, -1, -1, 32400, 1}));
    ASSERT_TRUE(ds->Locate(QStringLiteral("INCIDENT_ID"), 3601, {}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString(), QStringLiteral("Pryce, Owen"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("MANAGING_PROVIDER"))->AsString(), QStringLiteral("Brooks, Martin"));
}

// Checks the log's filters on Pryce's two entries, one open and one completed. It then clears the
// open entry's follow-up date to test that option, so the later queries in this test run on the
// changed data.
TEST_F(ListingReportsServer, ContactLogTakesCompletedItemsContactTypeLocationAndEntriesWithoutFollowUpAndNamesTheClientsFileAndOffice)
{
    const QStringList names{"ContactID",     "ContactType",           "DateType",           "StartDate",
                            "EndDate",       "DisplayOrder",          "CategoryID",         "IncludeNoFollowUpDate",
                            "IncludePhoneNumber", "LocationID",       "ActionID",           "SecurityUserID",
                            "AssignedByID",  "ResponsiblePartyID"};
    struct
    {
        const char *Case;
        // Here -1 gives the open entries only and -2 adds the completed ones.
        int Contact;
        // "**" takes contacts of every type; "PT" limits the log to patients and "PA" to payors.
        // Pryce is a patient, so the payor case finds nothing of his.
        const char *Type;
        // With 3 the period applies to the follow-up date, with -1 to the date the contact was
        // noted.
        int DateType;
        const char *NoFollowUp;
        int Location;
        QStringList Expected;
    } cases[] = {
        {"open follow-ups of the month", -1, "**", 3, "N", -1, {"Call about the MRI results."}},
        {"completed ones too", -2, "**", 3, "N", -1, {"Sent the referral to Dr. Sato.", "Call about the MRI results."}},
        {"noted in the month, completed too", -2, "**", -1, "N", -1,
         {"Sent the referral to Dr. Sato.", "Call about the MRI results."}},
        {"patients", -2, "PT", 3, "N", -1, {"Sent the referral to Dr. Sato.", "Call about the MRI results."}},
        {"payors", -2, "PA", 3, "N", -1, {}},
        {"his office", -1, "**", 3, "N", 1, {"Call about the MRI results."}},
        {"the other office", -1, "**", 3, "N", 2, {}},
    };
    for (const auto &c : cases) {
        // All cases share a period from 20 days back to 10 days ahead, which is wide enough for
        // both of Pryce's entries by either date.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("ContactLog"), names,
            {c.Contact, c.Type, c.DateType, Today.addDays(-20), Today.addDays(10), -1, -1, c.NoFollowUp, "N", c.Location,
             32200, 1, -1, -1}));
        QStringList comments;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() == QLatin1String("Pryce, Owen"))
                comments << ds->FieldByName(QStringLiteral("COMMENT"))->AsString();
        EXPECT_EQ(comments, c.Expected) << c.Case;
    }
    // Entries without a follow-up date join a follow-up period only when asked for.
    Server.Exec(QStringLiteral("UPDATE CONTACT_LOG SET FOLLOWUP_DATE = NULL WHERE ID = 3606"));
    // Pairs the option's value with the number of matching entries: with its follow-up date gone
    // the entry is left out for "N" and comes back once for "Y".
    for (const auto &[flag, expected] : {std::pair{"N", 0}, std::pair{"Y", 1}}) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ContactLog"), names,
                                                       {-1, "**", 3, Today.addDays(-20), Today.addDays(10), 1, -1, flag,
                                                        "N", -1, 32200, 1, -1, -1}));
        int found = 0;
        // Adds each comparison as 0 or 1. Counting, where a yes or no would do to find the entry,
        // also catches one that is listed twice.
        for (ds->First(); !ds->Eof(); ds->Next())
            found += ds->FieldByName(QStringLiteral("COMMENT"))->AsString() == QLatin1String("Call about the MRI results.");
        EXPECT_EQ(found, expected) << flag;
    }
    // The contacts' phone numbers come only with "IncludePhoneNumber".
    for (const auto &[flag, shown] : {std::pair{"N", false}, std::pair{"Y", true}}) {
        // The flag is now the ninth value, IncludePhoneNumber, and the follow-up option stays "N".
        // DateType -1 goes by the noted date, so the follow-up date cleared above doesn't remove
        // the entry.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ContactLog"), names,
                                                       {-2, "**", -1, Today.addDays(-20), Today.addDays(10), -1, -1, "N",
                                                        flag, -1, 32200, 1, -1, -1}));
        // Looks at every row, not only Pryce's. For "N" a single number on any row fails the
        // check; for "Y" one number is enough.
        bool phones = false;
        for (ds->First(); !ds->Eof(); ds->Next())
            phones = phones || !ds->FieldByName(QStringLiteral("HOME_PHONE"))->AsString().isEmpty();
        EXPECT_EQ(phones, shown) << flag;
    }
    // A client's entries carry his file number and office.
    std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ContactLog"), names,
                                                   {-2, "**", -1, Today.addDays(-20), Today.addDays(10), -1, -1, "N", "N",
                                                    -1, 32200, 1, -1, -1}));
    ASSERT_TRUE(ds->Locate(QStringLiteral("CLIENT_NAME"), QStringLiteral("Pryce, Owen"), {}));
    // The expected file number and office are read from the tables and not written out here.
    // CLIENT and CONTACT share the same ID, so one lookup by name serves both queries below.
    const QVariant client = Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE DISPLAY_NAME = 'Pryce, Owen'"));
    const QString file = Server.Scalar(QStringLiteral("SELECT FILE_NUMBER FROM CLIENT WHERE ID = ?"), {client}).toString();
    const QString office = Server.Scalar(QStringLiteral("SELECT L.CODE FROM LOCATIONS L JOIN CONTACT C ON C.LOCATION_ID = L.ID "
                                                        "WHERE C.ID = ?"),
                                         {client})
                               .toString();
    // An empty value would equal a blank report column and let the comparisons below pass without
    // showing anything, so both must be present first.
    ASSERT_FALSE(file.isEmpty());
    ASSERT_FALSE(office.isEmpty());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("FILE_NUMBER"))->AsString(), file);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CLIENT_LOCATION"))->AsString(), office);
}

// Runs the same request under three settings of the user's own row. What he sees must follow from
// those settings, since the request asks for all users each time.
TEST_F(ListingReportsServer, AStaffMemberWithoutAProviderGetsOnlyTheContactLogEntriesHeAssigned)
{
    const QStringList names{"ContactID",     "ContactType",           "DateType",           "StartDate",
                            "EndDate",       "DisplayOrder",          "CategoryID",         "IncludeNoFollowUpDate",
                            "IncludePhoneNumber", "LocationID",       "ActionID",           "SecurityUserID",
                            "AssignedByID",  "ResponsiblePartyID"};
    const int me = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    // Any existing provider will do for the last case, so the lowest ID is taken.
    const int provider = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER")).toInt();
    // Someone else noted the referral.
    Server.Exec(QStringLiteral("UPDATE CONTACT_LOG SET USER_ID = ? WHERE ID = 3607"), {me + 1000});
    // Opens a new query on each call, so it sees the user settings written just before. The -1 for
    // AssignedByID stands for all users, and SecurityUserID is the user under test.
    const auto pryceComments = [&] {
        // "All users" as the screen of a user with the full list would send it.
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("ContactLog"), names,
            {-2, "**", -1, Today.addDays(-20), Today.addDays(10), 1, -1, "N", "N", -1, 32200, me, -1, -1}));
        QStringList comments;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("CLIENT_NAME"))->AsString() == QLatin1String("Pryce, Owen"))
                comments << ds->FieldByName(QStringLiteral("COMMENT"))->AsString();
        return comments;
    };
    const QStringList both{"Sent the referral to Dr. Sato.", "Call about the MRI results."};
    // The referral now belongs to another user and the MRI call stays with this one. View type "S"
    // without a provider therefore drops the referral, while "A", or "S" with a provider, shows
    // both.
    struct
    {
        const char *Case, *ViewType;
        // A default QVariant is bound as NULL, which makes the user a staff member without a
        // provider.
        QVariant Provider;
        QStringList Expected;
    } cases[] = {
        {"sees all records", "A", QVariant(), both},
        {"staff, no provider", "S", QVariant(), {"Call about the MRI results."}},
        {"staff who is a provider", "S", provider, both},
    };
    for (const auto &c : cases) {
        // Both columns are written for each case, so none inherits the view type or provider of
        // the one before.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = ?, PROVIDER_ID = ? WHERE ID = ?"),
                    {QString::fromLatin1(c.ViewType), c.Provider, me});
        EXPECT_EQ(pryceComments(), c.Expected) << c.Case;
    }
}

// Checks by membership and not by whole lists, so other codes, goals and payors in the demo data
// don't affect the result.
TEST_F(ListingReportsServer, DiagnosticCodesByTypeAndPayorsByZone)
{
    // Opens the named report and returns one column as text, in report order. It closes the
    // dataset before returning, and a refusal by the server reaches the caller as an exception.
    const auto column = [this](const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                               const char *AField) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, AFunc, ANames, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QLatin1String(AField))->AsString();
        return out;
    };
    const QStringList codes{"CountryID", "CodeType"};
    // The same code is looked for under three code types: "10" and "99" must list it and "09" must
    // not.
    EXPECT_TRUE(column(QStringLiteral("DiagnosticCodes"), codes, {2, "10"}, "CODE").contains(QStringLiteral("M54.2")));
    EXPECT_TRUE(column(QStringLiteral("DiagnosticCodes"), codes, {2, "99"}, "CODE").contains(QStringLiteral("M54.2")));
    EXPECT_FALSE(column(QStringLiteral("DiagnosticCodes"), codes, {2, "09"}, "CODE").contains(QStringLiteral("M54.2")));
    EXPECT_TRUE(column(QStringLiteral("GoalListing"), {}, {}, "DESCRIPTION").contains(QStringLiteral("Full ankle range of motion")));

    // Zones are looked up by description, so the test doesn't depend on the IDs they were given.
    const int zoneB = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone B'")).toInt();
    const QStringList payors = column(QStringLiteral("PayorListing"), {"ShowAdjuster", "ZoneID"}, {"N", zoneB}, "NAME");
    EXPECT_TRUE(payors.contains(QStringLiteral("Riverbend Workers Fund"))) << payors.join('|').toStdString();
    EXPECT_FALSE(payors.contains(QStringLiteral("Lakeshore Casualty"))) << payors.join('|').toStdString();
    // Shows that this payor is listed when the zone is left open, so its absence above comes from
    // the zone filter and not from missing data.
    EXPECT_TRUE(column(QStringLiteral("PayorListing"), {"ShowAdjuster", "ZoneID"}, {"N", -1}, "NAME")
                    .contains(QStringLiteral("Lakeshore Casualty")));
    EXPECT_ANY_THROW(column(QStringLiteral("PayorListing"), {"PayorID"}, {274}, "NAME")) << "a parameter that filters nothing";
}

// Follows two companies through the combinations of category and zone. Rows are compared as
// "company/category".
TEST_F(ListingReportsServer, OtherContactsByCategoryAndZone)
{
    const auto names = [this](const QVariantList &AValues) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("OtherContactlisting"),
                                                       {"CategoryID", "ZoneID"}, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("COMPANY"))->AsString() + u'/'
                       + ds->FieldByName(QStringLiteral("CONTACT_CATEGORY"))->AsString();
        return out;
    };
    const int employer = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT_CATEGORY WHERE DESCRIPTION = 'Employer'")).toInt();
    const int zoneA = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone A'")).toInt();
    const int zoneB = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone B'")).toInt();
    const QString brennan = QStringLiteral("Brennan & Cole Law/Employer");
    // Brennan & Cole is an employer in Zone A, and Prairie Case Management lies in Zone B under
    // another category. Employer with Zone B must therefore find neither: the two filters have to
    // hold together, since either one alone would let a company through.
    const struct
    {
        int Category, Zone;
        bool Brennan, Chen;
    } cases[] = {{-1, -1, true, true}, {employer, -1, true, false}, {-1, zoneB, false, true}, {employer, zoneB, false, false},
                 {employer, zoneA, true, false}};
    for (const auto &c : cases) {
        const QStringList found = names({c.Category, c.Zone});
        EXPECT_EQ(found.contains(brennan), c.Brennan) << c.Category << " " << c.Zone << found.join('|').toStdString();
        // Matches part of the row, so the company is found whatever category stands after the
        // slash.
        EXPECT_EQ(!found.filter(QStringLiteral("Prairie Case Management")).isEmpty(), c.Chen)
            << c.Category << " " << c.Zone << found.join('|').toStdString();
    }
    EXPECT_ANY_THROW(Client->OpenQuery(Report, QStringLiteral("OtherContactlisting"), {"CategoryID", "ZoneID", "PayorID"},
                                       {-1, -1, 1}))
        << "a parameter that filters nothing";
}

// Covers three listings: both physician reports by zone, the plain one by category, and the
// providers with and without their fees.
TEST_F(ListingReportsServer, PhysiciansAndProvidersByZone)
{
    const auto column = [this](const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                               const char *AField) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, AFunc, ANames, AValues));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QLatin1String(AField))->AsString();
        return out;
    };
    const int zoneB = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone B'")).toInt();
    const QStringList category{"CategoryID", "ZoneID"};
    // Both physician reports take the same parameters and must pass the same checks; the streamed
    // name tells which one failed.
    for (const char *func : {"PhysicianListing", "PhysicianListingExp"}) {
        const QString f = QLatin1String(func);
        EXPECT_TRUE(column(f, category, {-1, -1}, "LICENSE").contains(QStringLiteral("1538201942"))) << func;
        const QStringList zoneBCompanies = column(f, category, {-1, zoneB}, "COMPANY");
        EXPECT_TRUE(zoneBCompanies.contains(QStringLiteral("Lakeside Family Medicine"))) << func;
        EXPECT_FALSE(zoneBCompanies.contains(QStringLiteral("Springfield Orthopaedics"))) << func;
        EXPECT_ANY_THROW(column(f, {"CategoryID", "ZoneID", "DoctorID"}, {-1, -1, 5111}, "NAME")) << func;
    }
    // The category is read from doctor 5111's own row, so the check follows the demo data if her
    // category changes.
    const int moreauCategory = Server.Scalar(QStringLiteral("SELECT CATEGORY_ID FROM DOCTOR WHERE ID = 5111")).toInt();
    // Her category's doctors: she and the clients' family physicians, not Lakeside's doctor of none.
    const QStringList inCategory =
        column(QStringLiteral("PhysicianListing"), category, {moreauCategory, -1}, "COMPANY");
    EXPECT_TRUE(inCategory.contains(QStringLiteral("Springfield Orthopaedics"))) << inCategory.join('|').toStdString();
    EXPECT_FALSE(inCategory.contains(QStringLiteral("Lakeside Family Medicine"))) << inCategory.join('|').toStdString();
    // The report must have as many rows as the tables have doctors of that category who aren't
    // deleted. This catches doubled or lost rows that the two checks by name would miss. COALESCE
    // counts a NULL in DELETED as not deleted.
    EXPECT_EQ(inCategory.size(),
              Server
                  .Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCTOR D JOIN CONTACT C ON C.ID = D.ID WHERE "
                                         "D.CATEGORY_ID = ? AND COALESCE(C.DELETED, 'N') <> 'Y'"),
                          {moreauCategory})
                  .toInt());

    const QStringList providers{"ShowCompensationInfo", "ZoneID"};
    const QStringList plain = column(QStringLiteral("ProviderListing"), providers, {"N", -1}, "LAST_NAME");
    // Without compensation info a provider takes one row, so a second "Hart" would mean that fee
    // rows had leaked into the plain list.
    EXPECT_EQ(plain.count(QStringLiteral("Hart")), 1) << plain.join('|').toStdString();
    // Compares the whole list: Okafor must be the only provider in Zone B.
    EXPECT_EQ(column(QStringLiteral("ProviderListing"), providers, {"N", zoneB}, "LAST_NAME"), QStringList{QStringLiteral("Okafor")});
    const QStringList fees = column(QStringLiteral("ProviderListing"), providers, {"Y", -1}, "FEE_CODE");
    // Rows with a blank fee code are skipped, so a provider listed without a fee doesn't add to
    // the count.
    const qsizetype paid = std::count_if(fees.begin(), fees.end(), [](const QString &f) { return !f.isEmpty(); });
    // Leaves out rates of zero or NULL, contacts that aren't providers and deleted ones, so it
    // counts just the fees that should have a row in the report.
    const qsizetype rated = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPENSATION P JOIN CONTACT C ON C.ID = "
                                                         "P.PROVIDER_ID WHERE COALESCE(P.RATE, 0) <> 0 AND C.CONTACT_TYPE = "
                                                         "'PR' AND COALESCE(C.DELETED, 'N') <> 'Y'")).toInt();
    EXPECT_EQ(paid, rated) << "a row for each fee a provider is paid for";
    EXPECT_ANY_THROW(column(QStringLiteral("ProviderListing"), {"ShowCompensationInfo", "ZoneID", "ProviderID"}, {"N", -1, 1}, "ID"));
}

// A user who reports on himself sees only his own patients' tracking and
// compliance and his own documents, whichever provider the screen sends:
// Owen Pryce's rows belong to Martin Brooks (222).
TEST_F(ListingReportsServer, AUserWhoReportsOnHimselfSeesOnlyHisOwnPatientsAndDocuments)
{
    const QDate none(1899, 12, 30);
    // Returns the number of Pryce's rows in the named report. Every request leaves the provider
    // open, so a smaller count can come only from the user's own settings.
    const auto pryce = [&](const char *AFunc) -> int {
        const QString func = QLatin1String(AFunc);
        if (func == QLatin1String("DocumentsOnFile"))
            return int(PryceDocuments({}).size());
        // The two reports take different parameters, so the condition chooses between two calls.
        // Either way the unique_ptr owns the one dataset that was opened.
        std::unique_ptr<TDataSet> ds(
            func == QLatin1String("Compliance")
                ? Client->OpenQuery(Report, func,
                                    {"EffectiveDate", "OnlyShowDeficientClients", "ProviderID", "DivisionID", "ZoneID",
                                     "LocationID", "ActionID", "UserID"},
                                    {Today, "N", -1, -1, -1, -1, 32400, 1})
                : Client->OpenQuery(Report, func,
                                    {"DateFlag", "StartDate", "EndDate", "IncludeDischargedClients", "OrderBy",
                                     "ActionTypeID", "ProviderID", "DivisionID", "LocationID", "ActionID", "UserID"},
                                    {0, none, none, "N", 1, -1, -1, -1, -1, 30110, 1}));
        int n = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            n += ds->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger() == 3601 ? 1 : 0;
        return n;
    };
    // Each function with the provider Pryce's rows there belong to: his
    // documents were written by Lena Adams (221), his incident is Martin Brooks's (222).
    const std::pair<const char *, int> functions[] = {
        {"DocumentsOnFile", 221}, {"PhysicianAppointmentTracking", 222}, {"Compliance", 222}};
    // Limits the admin user to his own reports and sets which provider he is.
    const auto asSelf = [&](int AProvider) {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"),
                    {AProvider});
    };
    for (const auto &[f, owner] : functions) {
        // The pass before leaves the limit on with its own provider. If it stayed on, the tracking
        // report would be counted as provider 221, to whom Pryce's incident doesn't belong, and
        // the baseline would be 0.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
        const int everyone = pryce(f);
        // The baseline must be above zero, or the comparison with the owner's count at the end of
        // the pass would hold for an empty report.
        EXPECT_GT(everyone, 0) << f;
        // An ID that should match none of Pryce's rows, so the report must drop them all. With the
        // real owner set next, the full count has to return.
        asSelf(99999);
        EXPECT_EQ(pryce(f), 0) << f;
        asSelf(owner);
        EXPECT_EQ(pryce(f), everyone) << f;
    }
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}

TEST_F(ListingReportsServer, OfficeListingTakesTheAreaFromTheOfficesLocationRow)
{
    const int north = DemoArea("North"), south = DemoArea("South");
    // Both areas must exist before they serve as districts, or the checks below would filter by an
    // ID that means nothing.
    ASSERT_GT(north, 0);
    ASSERT_GT(south, 0);
    // Has to come before the queries, since the expected district "North" depends on it.
    PutTheOfficeInArea(north);
    // Keeps only office 1, the one whose area is set above, so other offices in the data don't
    // affect the comparison.
    const auto offices = [this](int ADistrict) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("Offices"), {"DistrictID"}, {ADistrict}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("ID"))->AsInteger() == 1)
                out << ds->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString() + u'|' +
                           ds->FieldByName(QStringLiteral("DISTRICT"))->AsString();
        return out;
    };
    const QStringList clinic{QStringLiteral("Kalmora Demo Clinic|North")};
    EXPECT_EQ(offices(-1), clinic) << "every district, with the office's area";
    EXPECT_EQ(offices(north), clinic) << "the office's own district";
    EXPECT_EQ(offices(south), QStringList()) << "another district";
}

// Only clients carry an office: with an office chosen, entries about a payor
// still show, and a client's entry shows at the client's office only.
TEST_F(ListingReportsServer, ContactLogEntriesAboutContactsWithoutAnOfficeShowAtEveryOffice)
{
    const QStringList names{"ContactID",     "ContactType",           "DateType",           "StartDate",
                            "EndDate",       "DisplayOrder",          "CategoryID",         "IncludeNoFollowUpDate",
                            "IncludePhoneNumber", "LocationID",       "ActionID",           "SecurityUserID",
                            "AssignedByID",  "ResponsiblePartyID"};
    // MIN gives NULL when there is no payor, which toInt turns into 0; the assertion below stops
    // the test then, before the insert.
    const int payor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA'")).toInt();
    ASSERT_GT(payor, 0);
    // The entry is open and has its follow-up today, so it passes the query's limits on completion
    // and period. Only the office can then decide whether it shows.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, CONTACT_DATE, FOLLOWUP_DATE, COMMENT, COMPLETED, "
                               "DELETED, USER_ID) VALUES (?, ?, ?, 'Ask the payor about the denial.', 'N', 'N', 1)"),
                {payor, Today.toString(Qt::ISODate), Today.toString(Qt::ISODate)});
    // The flag tells whether Pryce's entry is expected too: he belongs to office 1, so it shows
    // there and not at office 2, while the payor's entry must show at both.
    for (const auto &[office, client] : {std::pair{1, true}, std::pair{2, false}}) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QStringLiteral("ContactLog"), names,
                                                       {-1, "**", 3, Today.addDays(-20), Today.addDays(10), -1, -1, "N",
                                                        "N", office, 32200, 1, -1, -1}));
        // Comments are collected without a check of the client's name, because the payor's entry
        // isn't one of Pryce's.
        QStringList comments;
        for (ds->First(); !ds->Eof(); ds->Next())
            comments << ds->FieldByName(QStringLiteral("COMMENT"))->AsString();
        EXPECT_TRUE(comments.contains(QStringLiteral("Ask the payor about the denial."))) << office;
        EXPECT_EQ(comments.contains(QStringLiteral("Call about the MRI results.")), client) << office;
    }
}
