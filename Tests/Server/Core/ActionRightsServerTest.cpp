// Each action's server calls and saves, made straight at the demo server as a
// user holding exactly the rights its screen offers the action with: they
// are accepted, and the same call by a user short of that right is refused
// with no row of the database changed. Rights held at one office only count
// for the records of that office, whichever office the user signed in at.
#include "../ServerFixture.h"

#include "SOAPool.h"
#include "Variants.h"

#include <QDateTime>

#include <functional>
#include <tuple>

namespace ActionRightsServerTestLocal {

// A right held at an office: 'A' the sign-in office, 'B' another one.
struct TGrant
{
    // Grant hands the module number and the mask to SetPrivilege as they are; the mask is built by
    // or-ing bits of KalmoraRightBits.
    int Module;
    int Mask;
    // A grant written with two values, such as {10016, Access}, therefore holds at the sign-in
    // office. Grant takes 'B' as the other office and any other letter as the sign-in one.
    char At = 'A';
};

// One user, "probe", makes the calls. He signs in once in SetUp, and Grant then rewrites his
// privilege rows between calls while his token stays the same, so a changed right has to count
// without a new sign-in. Call sends a service function or a query, Save sends a changed row, and
// both use that token.
class ActionRightsServer : public TDemoSignedInTest
{
protected:
    int Probe = 0;
    int OfficeB = 0;

    // The list is empty because SetUp adds the one user itself: it needs his ID, which Grant uses
    // for the privilege rows.
    QList<std::pair<QString, QString>> Users() const override { return {}; }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the server is used.
        if (HasFatalFailure())
            return;
        // The second office makes it possible to hold a right at one office while the record
        // belongs to the other.
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        Probe = Server.AddUser(QStringLiteral("probe"), QStringLiteral("Probe#2026"), QStringLiteral("Pat Probe"), Office);
        // The provider of the demo's notes and documents: his own records.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {Probe});
        // Signing in comes after the user's row is complete. Without the token that Call and Save
        // look up, the refusals below would prove nothing about rights, so a failure here ends the
        // test.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("probe"), QStringLiteral("Probe#2026")));
    }

    // Replaces the whole set of rights rather than adding to it, so nothing is left over from the
    // case before. An empty list leaves the user with no rights at all.
    void Grant(const QList<TGrant> &AGrants)
    {
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {Probe});
        for (const TGrant &g : AGrants)
            Server.SetPrivilege(Probe, g.At == 'B' ? OfficeB : Office, g.Module, g.Mask);
    }

    // Sends one of two kinds of request. Without AParams the request keeps its default kind and
    // carries AArgs by position. With AParams it becomes a query whose statement is the function's
    // name after an "@", for example "@PENDING_TASKS", with named parameters.
    TSOAReply Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs,
                   const QList<TSOAParam> &AParams = {})
    {
        TSOARequest r;
        r.Service = AService;
        r.Func = AFunc;
        r.Token = Tokens.value(QStringLiteral("probe"));
        if (!AParams.isEmpty()) {
            r.Kind = TSOARequest::rkQuery;
            r.Statement = QLatin1Char('@') + AFunc;
            r.Params = AParams;
        }
        r.Args = AArgs;
        return Pool.Call(r);
    }

    // One stored field of a row changed through a save, as the editors send it.
    TSOAReply Save(const char *AFunc, const char *ATable, int AID, const char *AField, const QVariant &AValue)
    {
        // The stored value is read first because the change carries both the old and the new value
        // of the field. Table and field names are put into the text, since SQL binds stand for
        // values and not for names; the ID is bound.
        const QVariant before = Server.Scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(AField), QLatin1String(ATable)), {AID});
        return Pool.Call(SaveChange(Tokens.value(QStringLiteral("probe")), "SERVICE_DOCUMENTATION", AFunc, ATable, "ID",
                                    {{"ID", AID, AID}, {AField, before, AValue}}, usModified));
    }

    // A NULL, such as MIN over no rows, becomes 0 here. The ASSERT_GT checks in the test rely on
    // this to stop when the demo data holds no fitting row.
    int Scalar(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds).toInt(); }
};

TSOAParam NamedParam(const char *AName, const QVariant &AValue)
{
    return TSOAParam{QString::fromLatin1(AName), ftUnknown, AValue};
}

// One action: the rights its screen offers it with, the same short of the
// right that matters, what the records look like first, and the call.
struct TAction
{
    const char *What;
    // Rights must be enough for the call, and Short must not be. An empty Short means the call is
    // tried by a user with no rights at all.
    QList<TGrant> Rights, Short;
    // May be null when the records need no setting up. Otherwise it runs twice for an action, the
    // second time after an accepted call, so it must be able to start from the records that call
    // left behind.
    std::function<void()> Prepare;
    // Runs three times for an action: short of the right, with the right, and as the control user.
    std::function<TSOAReply()> Send;
};

} // namespace ActionRightsServerTestLocal

using namespace ActionRightsServerTestLocal;

// Builds the shared records first, then a table of actions, then runs each action through the same
// loop. Records for the office cases are moved to office B, while the user signed in at the other
// office, so a right held where he signed in must not be enough for them.
TEST_F(ActionRightsServer, EachActionTakesItsScreensRightsAndNothingLess)
{
    using namespace KalmoraRightBits;
    const auto exec = [this](const char *ASql, const QVariantList &ABinds = {}) {
        Server.Exec(QString::fromLatin1(ASql), ABinds);
    };
    const QString documentation = QStringLiteral("SERVICE_DOCUMENTATION"), contact = QStringLiteral("SERVICE_CONTACT"),
                  schedule = QStringLiteral("SERVICE_SCHEDULE"), lookup = QStringLiteral("SERVICE_LOOKUP"),
                  housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");
    // An appointment, a deleted one and two resources of one list at office B.
    const int appointment = Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                                  "AND CLIENT_ID > 0"));
    // Of a client of the sign-in office: the user's view holds the clients of
    // the offices where his rights hold.
    const int deleted = Scalar(QStringLiteral("SELECT MAX(A.ID) FROM APPOINTMENT A JOIN CONTACT C ON C.ID = A.CLIENT_ID "
                                              "WHERE COALESCE(A.DELETED, 'N') <> 'Y' AND C.LOCATION_ID = ?"),
                               {Office});
    // Stops the test when both queries found the same row or the second found none.
    ASSERT_GT(deleted, appointment);
    const int first = Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'R'"));
    const int second = Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'R' AND ID > ?"), {first});
    ASSERT_GT(second, first);
    // The next free ID. If the highest resource were 40, the spare would be 41 and the provider's
    // twin below, at spare + 1, would be 42.
    const int spare = Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")) + 1;
    // Both appointments go to office B. The delete, undelete and cancel cases grant Access to
    // module 10030 at both offices and differ just in where the last right is held, so that
    // right's office decides the result.
    exec("UPDATE APPOINTMENT SET LOCATION_ID = ? WHERE ID IN (?, ?)", {OfficeB, appointment, deleted});
    // Marked only now, as the query that chose this row looks for live appointments.
    exec("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?", {deleted});
    // Both cases on the order of resources work on office B: one passes this pair of IDs, the
    // other type 'R' and the office.
    exec("UPDATE RESOURCE SET LOCATION_ID = ? WHERE ID IN (?, ?)", {OfficeB, first, second});
    exec("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, DELETED) VALUES (?, 'E', ?, 'Spare "
         "table', 'N')",
         {spare, OfficeB});
    // A provider's resource at office A and its twin at B.
    const int provider = Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND PROVIDER_ID > 0 "
                                               "AND LOCATION_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                {Office});
    // Scalar gives 0 when the sign-in office has no live provider resource, and the twin below
    // would then be copied from nothing.
    ASSERT_GT(provider, 0);
    // The twin takes over PROVIDER_ID, so one provider has a resource at each office. The shift
    // case needs this: a shift that reaches the twin takes the edit right at office B as well.
    exec("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, PROVIDER_ID, DESCRIPTION, DELETED) SELECT ?, 'P', ?, "
         "PROVIDER_ID, 'Twin', 'N' FROM RESOURCE WHERE ID = ?",
         {spare + 1, OfficeB, provider});
    const QDateTime shiftDay = QDate(2031, 1, 6).startOfDay();
    // Clears the contact, client and incident rows of this ID before adding the group again. The
    // accepted call in between may have changed them, and a plain insert would meet the rows of
    // the earlier run.
    const auto newGroup = [&](int AID) {
        exec("DELETE FROM CONTACT WHERE ID = ?", {AID});
        exec("DELETE FROM CLIENT WHERE ID = ?", {AID});
        exec("DELETE FROM INCIDENT WHERE CLIENT_ID = ?", {AID});
        exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DELETED) VALUES (?, 'GP', 'Balance class', 'N')", {AID});
        exec("INSERT INTO CLIENT (ID, CODE, LOCATION_ID, DELETED) VALUES (?, 'BAL', 1, 'N')", {AID});
    };
    const QStringList groupIncident{QStringLiteral("GroupID"),       QStringLiteral("Description"),
                                    QStringLiteral("LocationID"),    QStringLiteral("FeeTypeID"),
                                    QStringLiteral("FeeID"),         QStringLiteral("FunctionLevelID"),
                                    QStringLiteral("ColorID"),       QStringLiteral("PayorID"),
                                    QStringLiteral("ExpiryDate"),    QStringLiteral("Freq"),
                                    QStringLiteral("Duration"),      QStringLiteral("DischargeDate"),
                                    QStringLiteral("DischargeCategoryID"), QStringLiteral("DischargeProviderID"),
                                    QStringLiteral("DischargeComment"), QStringLiteral("TreatmentLocationID")};
    // Goes with groupIncident entry by entry: 16 names and 16 values, from GroupID 99501 to
    // TreatmentLocationID -1. A name added or moved there needs the same change here, since the
    // loop below takes its length from the names and indexes both lists.
    const QVariantList groupValues{99501, QStringLiteral("Balance"), 1, -1, -1, -1, -1, -1, QVariant(), QVariant(),
                                   QString(), QVariant(), -1, -1, QString(), -1};
    QList<TSOAParam> groupParams;
    for (qsizetype i = 0; i < groupIncident.size(); ++i)
        groupParams << TSOAParam{groupIncident[i], ftUnknown, groupValues[i]};
    // Puts note 903 and document 803 back to status 'X' with no second signature status, and the
    // document to unlocked. The document also goes to the user with the lowest ID, which is what
    // makes it "another's document" in the case for the edit right.
    const auto unsigned_ = [&] {
        exec("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'X', STATUS_SECONDARY = NULL, NOTE_STATUS = 'X', DELETED = 'N' "
             "WHERE ID = 903");
        exec("UPDATE DOCUMENT SET STATUS_PRIMARY = 'X', STATUS_SECONDARY = NULL, STATUS = 'X', LOCKED = 'N', USER_ID = "
             "(SELECT MIN(ID) FROM KALMORA_USERS) WHERE ID = 803");
    };
    // Shared by the save cases so that each save sends a value not sent before. The first action
    // sends "Call 1" when refused, "Call 2" when accepted and "Call 3" as the control; the second
    // goes on with "Seen 4".
    int n = 0;
    const std::vector<TAction> actions = {
        {"a note's comment under the note editor's add right",
         {{10016, Access | Add}},
         {{10016, Access}},
         unsigned_,
         [&] { return Save("PROGRESSNOTE_DETAIL", "PROGRESS_NOTE", 903, "COMMENTS", QStringLiteral("Call %1").arg(++n)); }},
        {"a document's comment under the document editor's add right",
         {{10017, Access | Add}},
         {{10017, Access}},
         unsigned_,
         [&] { return Save("DOCUMENT_DETAIL", "DOCUMENT", 803, "COMMENTS", QStringLiteral("Seen %1").arg(++n)); }},
        {"the client's signature on a note with the note editor open",
         {{10016, Access}},
         {},
         unsigned_,
         [&] { return Save("PROGRESSNOTE_DETAIL", "PROGRESS_NOTE", 903, "SIGNATURE", QByteArray("BM sig") + QByteArray::number(++n)); }},
        {"a new evaluation filled in by its maker under the add right",
         {{10017, Access | Add}},
         {{10017, Access}},
         [&] {
             // Has to run before the next line: unsigned_ gives document 803 to another user, and
             // in the opposite order it would undo the probe's ownership that this case is about.
             unsigned_();
             exec("UPDATE DOCUMENT SET USER_ID = ? WHERE ID = 803", {Probe});
         },
         [&] { return Save("CANNED_DOCUMENT", "CANNED_DOCUMENT", 803, "CHIEF_COMPLAINT", QStringLiteral("Back %1").arg(++n)); }},
        {"another's document filled in under the edit right alone",
         {{10017, Access | Edit}},
         {{10017, Access | Add}},
         unsigned_,
         [&] { return Save("CANNED_DOCUMENT", "CANNED_DOCUMENT", 803, "CHIEF_COMPLAINT", QStringLiteral("Knee %1").arg(++n)); }},
        {"opening a note logs it under the editor's access",
         {{10016, Access | Edit}},
         {},
         nullptr,
         [&] { return Call(documentation, QStringLiteral("LogDocument"), {903, -1, QDateTime::currentDateTime(), 0, 0}); }},
        {"a contact's new document logs its adding under the contact documents' add right",
         {{10300, Access | Add}},
         {},
         nullptr,
         [&] { return Call(documentation, QStringLiteral("LogDocument"), {-1, 803, QDateTime::currentDateTime(), 1, 0}); }},
        {"restoring a deleted note under the notes' delete right",
         {{10016, Access | Delete}},
         {{10016, Access | Add | Edit}},
         [&] { exec("UPDATE PROGRESS_NOTE SET DELETED = 'Y' WHERE ID = 903"); },
         [&] { return Call(housekeeping, QStringLiteral("RestoreRecord"), {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("903")}); }},
        {"the pending tasks list under its own right",
         {{90012, Access}},
         {},
         nullptr,
         [&] { return Call(documentation, QStringLiteral("PENDING_TASKS"), {}, {NamedParam("UserID", Probe)}); }},
        {"closing a goal sheet under the goal sheets' add and edit",
         {{10700, Access | Add | Edit}},
         {},
         nullptr,
         [&] { return Call(documentation, QStringLiteral("ValidateIncidentGoalTests"), {9901, QStringLiteral("N"), -1}); }},
        {"a client's new incident under the client record's edit right",
         {{10011, Access | Edit}, {22100, Access}},
         {{10011, Access}, {22100, Access}},
         [&] { exec("DELETE FROM INCIDENT WHERE ID = 99401"); },
         [&] {
             // An insert has no earlier values, so the old side of each field is an empty
             // QVariant. ID 99401 is fixed, which is why Prepare deletes that incident: the
             // control call inserts it a second time.
             return Pool.Call(SaveChange(Tokens.value(QStringLiteral("probe")), "SERVICE_CONTACT", "INCIDENT", "INCIDENT",
                                         "ID", {{"ID", QVariant(), 99401}, {"CLIENT_ID", QVariant(), 101},
                                                {"DESCRIPTION", QVariant(), QStringLiteral("Knee pain")}},
                                         usInserted));
         }},
        {"copying an incident under the client record's edit right",
         {{10011, Access | Edit}, {22200, Access}},
         {{10011, Access | Add}, {22200, Access}},
         nullptr,
         [&] { return Call(contact, QStringLiteral("CopyCreateIncident"), {301, QStringLiteral("N"), QStringLiteral(">> ")}); }},
        {"a new group's incident under the group record's add right",
         {{10101, Access | Add}},
         {{10101, Access}},
         [&] { newGroup(99501); },
         [&] { return Call(contact, QStringLiteral("SetGroupIncident"), {}, groupParams); }},
        {"deleting a group under the group record's delete right",
         {{10101, Access | Delete}},
         {{10011, Access | Delete}},
         [&] { newGroup(99502); },
         [&] { return Call(contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("99502")}); }},
        {"archiving a client under the client record's delete right, not the group record's",
         {{10011, Access | Delete}},
         {{10101, Access | Delete}},
         [&] {
             // Both rows are removed before they are added again, because the accepted call comes
             // between the two runs of Prepare. The client belongs to the sign-in office, where
             // the grants of this case are held.
             exec("DELETE FROM CONTACT WHERE ID = 99503");
             exec("DELETE FROM CLIENT WHERE ID = 99503");
             exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME, LOCATION_ID, DELETED) VALUES (99503, "
                  "'PT', 'Nia', 'Holt', ?, 'N')",
                  {Office});
             exec("INSERT INTO CLIENT (ID, CODE, LOCATION_ID, DELETED) VALUES (99503, 'HOLT', ?, 'N')", {Office});
         },
         [&] { return Call(contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("99503")}); }},
        {"the invoice journal's client picker under the report's right alone",
         {{30040, Access}},
         {},
         nullptr,
         [&] { return Call(lookup, QStringLiteral("ScheduleClientGroupNames"), {0, QStringLiteral("PT"), -1}); }},
        {"the receivables by invoice client picker under the report's right alone",
         {{30010, Access}},
         {},
         nullptr,
         [&] { return Call(lookup, QStringLiteral("ScheduleClientGroupNames"), {0, QStringLiteral("PT"), -1}); }},
        {"the payment application's client picker under the report's right alone",
         {{30060, Access}},
         {},
         nullptr,
         [&] { return Call(lookup, QStringLiteral("ScheduleClientGroupNames"), {0, QStringLiteral("PT"), -1}); }},
        {"the pending forms' import client picker under its rights",
         {{50030, Access}, {23180, Access}},
         {},
         nullptr,
         [&] { return Call(lookup, QStringLiteral("ClientGroupNames"), {QStringLiteral("PT"), -1}); }},
        {"the import proposing the chosen client's incident under its right",
         {{50030, Access}, {23180, Access}},
         {{50030, Access}},
         nullptr,
         [&] {
             // Passing a named parameter makes Call send this as a query and not as a function
             // call.
             return Call(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CLIENT_ACTIVEINCIDENT"), {},
                         {NamedParam("ClientID", 101)});
         }},
        {"a waiting form attached to a client under the import's right",
         {{50030, Access}, {23180, Access}},
         {{50030, Access}},
         [&] { exec("UPDATE DOCUMENT SET CONTACT_ID = NULL WHERE ID = 60901"); },
         [&] { return Save("DOCUMENT_DETAIL", "DOCUMENT", 60901, "CONTACT_ID", 101); }},
        {"a doctor's document deleted under the doctors' documents delete right",
         {{10300, Access | Delete}},
         {{10500, Access | Delete}},
         [&] {
             // The document is made anew under a fixed ID and attached to the 'DR' contact with
             // the lowest ID. The short list holds the same delete bit for another module, so the
             // refusal shows that the bit alone is not enough.
             exec("DELETE FROM DOCUMENT WHERE ID = 99601");
             exec("INSERT INTO DOCUMENT (ID, CONTACT_ID, DESCRIPTION, DOCUMENTNAME_ID, DELETED) SELECT 99601, MIN(ID), "
                  "'Referral letter', 0, 'N' FROM CONTACT WHERE CONTACT_TYPE = 'DR'");
         },
         [&] { return Call(documentation, QStringLiteral("DeleteDocuments"), {QStringLiteral("99601")}); }},
        {"deleting an appointment of the office where the right is held",
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {21012, Access, 'B'}},
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {21012, Access, 'A'}},
         [&] { exec("UPDATE APPOINTMENT SET DELETED = 'N' WHERE ID = ?", {appointment}); },
         [&] { return Call(schedule, QStringLiteral("DeleteAppointment"), {appointment, QStringLiteral("N"), 0}); }},
        {"undeleting an appointment of the office where the right is held",
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {21015, Access, 'B'}},
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {21015, Access, 'A'}},
         [&] { exec("UPDATE APPOINTMENT SET DELETED = 'Y' WHERE ID = ?", {deleted}); },
         [&] { return Call(schedule, QStringLiteral("UndeleteAppointment"), {deleted}); }},
        {"cancelling an appointment of the office where the right is held",
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {22500, Access, 'B'}},
         {{10030, Access, 'A'}, {10030, Access, 'B'}, {22500, Access, 'A'}},
         [&] { exec("UPDATE APPOINTMENT SET DELETED = 'N', STATUS = 'P' WHERE ID = ?", {appointment}); },
         [&] { return Call(schedule, QStringLiteral("ChangeAppointmentStatus"), {appointment, QStringLiteral("C"), 0, QString()}); }},
        {"ordering the resources of the office where the right is held",
         {{21111, Access, 'B'}},
         {{21111, Access, 'A'}},
         nullptr,
         [&] { return Call(schedule, QStringLiteral("ChangeResourceOrder"), {first, second}); }},
        {"sorting the resources of the office where the right is held",
         {{21111, Access, 'B'}},
         {{21111, Access, 'A'}},
         nullptr,
         [&] { return Call(schedule, QStringLiteral("SortResource"), {QStringLiteral("R"), OfficeB}); }},
        {"a shift given to the provider's twins too under the edit right at each office",
         {{11161, Access | Edit, 'A'}, {11161, Access | Edit, 'B'}},
         {{11161, Access | Edit, 'A'}},
         nullptr,
         [&] {
             // The same day is given twice. The provider's own resource is at the sign-in office
             // and the twin at B, so the short list, with the edit right at the sign-in office
             // alone, covers the first but not the second.
             return Call(schedule, QStringLiteral("SetResourceShift"),
                         {-1, provider, shiftDay, shiftDay, 600, 700, QStringLiteral("N"), QStringLiteral("Y"),
                          QStringLiteral("Y")});
         }},
        {"deleting a resource of the office where the right is held",
         {{11160, Access | Delete, 'B'}},
         {{11160, Access | Delete, 'A'}},
         [&] { exec("UPDATE RESOURCE SET DELETED = 'N' WHERE ID = ?", {spare}); },
         [&] { return Call(housekeeping, QStringLiteral("ArchiveResources"), {QString::number(spare)}); }},
    };
    // Checks inside the loop are EXPECTs, so one failing action does not keep the rest from
    // running.
    for (const TAction &a : actions) {
        // Adds the action's name to any failure reported in this round, as all actions share the
        // same checks.
        SCOPED_TRACE(a.What);
        if (a.Prepare)
            a.Prepare();
        // The refused call goes first: it must leave the records as Prepare made them, so the
        // accepted call can follow without setting them up again.
        Grant(a.Short);
        // Taken after Prepare and Grant, as both write to the database and would otherwise show up
        // as a difference.
        const QByteArray before = DatabaseHash(Server);
        const TSOAReply refused = a.Send();
        EXPECT_FALSE(refused.Ok) << "accepted short of the right";
        // A refusal is not enough by itself: a call that wrote something before it was turned down
        // would be caught here.
        EXPECT_EQ(DatabaseHash(Server), before);
        Grant(a.Rights);
        const TSOAReply accepted = a.Send();
        EXPECT_TRUE(accepted.Ok) << accepted.ErrorText.toStdString();
        // The control: a user holding every bit of each module named, at
        // both offices, is accepted as well (the records set up afresh).
        QList<TGrant> control;
        // Takes the modules of both lists, so a module named just in Short is covered too. For
        // deleting an appointment that is 3 + 3 grants at two offices, 12 entries. Some repeat a
        // module and office, but with the same full mask, so a repeat asks for nothing different.
        for (const QList<TGrant> *grants : {&a.Rights, &a.Short})
            for (const TGrant &g : *grants)
                for (char at : {'A', 'B'})
                    control << TGrant{g.Module, Access | Add | Edit | Delete, at};
        // Needed again because the accepted call has used up the records, for instance by deleting
        // the appointment or inserting incident 99401.
        if (a.Prepare)
            a.Prepare();
        Grant(control);
        const TSOAReply controlled = a.Send();
        // Tells two failures apart: if this call fails as well, the records or arguments of the
        // case are the likely cause; if just the one before fails, the rights listed for the
        // action are.
        EXPECT_TRUE(controlled.Ok) << "the control user: " << controlled.ErrorText.toStdString();
    }
}
