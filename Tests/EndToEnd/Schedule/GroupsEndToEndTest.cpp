// The therapy group screens against the development server with its demo
// groups: a new group saved in its three steps, reopened with its providers,
// schedule days and members; what each record change sends; the location
// lock, the location's time slots and days, the fee cascades into the
// schedule days and the provider order; deleting; the group list's search,
// bulk invoicing and launchers; the group types.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Schedule/KalmoraGroupCodeListModule.h"
#include "Schedule/KalmoraGroupDetailModule.h"
#include "Schedule/KalmoraGroupTypeListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QDate>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace GroupsEndToEndTestLocal {

// One request as the screens made it. Params holds the parameter names of a query and stays empty
// for a CallFunc, which passes its arguments by position only.
struct TSeenCall
{
    QString Func;
    QStringList Params;
    QVariantList Args;
};

// The client's own resources, recording what the screens ask of the server.
class TRecordingResources : public TEndToEndResources
{
public:
    // Kept in the order of the calls, across all three kinds of request.
    std::vector<TSeenCall> Seen;
    QSet<QString> Unanswered; // queries that give no dataset, as a failed request does
    QVariant CallFunc(const QString &S, const QString &AFunc, const QVariantList &Args) override
    {
        // Recorded before it is passed on, so a call that fails or throws on the server is still
        // in the list.
        Seen.push_back({AFunc, {}, Args});
        return TEndToEndResources::CallFunc(S, AFunc, Args);
    }
    TDataSet *OpenQuery(const QString &S, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override
    {
        // The request is recorded even when it is then refused, so a test can tell a query that
        // was never sent from one that got no answer.
        Seen.push_back({AFunc, Params, Args});
        if (Unanswered.contains(AFunc))
            return nullptr;
        return TEndToEndResources::OpenQuery(S, AFunc, Params, Args);
    }
    TDataSet *CreateQuery(const QString &S, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override
    {
        // Unanswered is not looked at here: only queries made through OpenQuery can be made to
        // fail.
        Seen.push_back({AFunc, Params, Args});
        return TEndToEndResources::CreateQuery(S, AFunc, Params, Args);
    }
    // Gives copies of the calls to one function in the order they were made. The service name is
    // not stored, so functions of the same name in two services would be counted together.
    std::vector<TSeenCall> Of(const QString &AFunc) const
    {
        std::vector<TSeenCall> out;
        for (const TSeenCall &c : Seen)
            if (c.Func == AFunc)
                out.push_back(c);
        return out;
    }
};

// The screens run on recording resources, so a test can check three things: what the form shows,
// what was sent to the server, and what the database holds afterwards.
class GroupsEndToEnd : public TClientEndToEnd
{
protected:
    // A borrowed pointer to the resources of the current sign-in. It changes with every
    // SignInRecording, and the calls recorded before that are gone.
    TRecordingResources *Rec = nullptr;
    // Each entry is the function's name, an equals sign and its first argument, such as
    // "AutoLogout=false".
    QStringList HostCalls;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignInRecording(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    // Signs in (again) with the recording resources; the demo admin holds every right everywhere.
    void SignInRecording(const QString &AUser, const QString &APassword, int ALocationID)
    {
        // The Manager with its screens goes first, then the old session signs out and its
        // resources are freed. In the other order screens would be left with resources that no
        // longer exist. On the first call there is no session yet, hence the check on Res.
        Manager.reset();
        if (Res)
            Res->SignOut();
        Res.reset();
        auto res = std::make_unique<TRecordingResources>();
        // The pointer has to be taken before the move below, which leaves res empty.
        Rec = res.get();
        // Args.value(0) gives an empty value when a call has no arguments, so the entry then ends
        // in the equals sign.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            HostCalls << AFunc + QLatin1Char('=') + Args.value(0).toString();
        };
        ASSERT_NO_FATAL_FAILURE(SignIn(AUser, APassword, ALocationID, true, std::move(res)));
    }
    void TearDown() override
    {
        // These dialog hooks are global to the process, and tests put lambdas there that refer to
        // their own locals. Resetting them keeps one test's hooks from being called in the next.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }

    template <class T>
    T *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        // Gives null when no module is active or when its form is of another type, so callers
        // assert the result before using it.
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<T *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            // The window is made the active one because several tests depend on keyboard focus and
            // on a box noticing that it is left.
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }
    TKalmoraGroupDetailModuleForm *OpenGroup(int AGroupID)
    {
        // The group's ID goes in as GID; -1 opens an empty record for a new group.
        return Open<TKalmoraGroupDetailModuleForm>(QStringLiteral("M_X_4"), {QStringLiteral("GID")}, {AGroupID});
    }
    static void SetCell(TDataSet *ARows, int ARecNo, const char *AField, const QVariant &AValue)
    {
        // Record numbers start at 1. The value is written to the dataset directly and not through
        // the grid, so tests also call MarkChanged for the dataset before they save.
        ARows->SetRecNo(ARecNo);
        ARows->Edit();
        ARows->FieldByName(QString::fromLatin1(AField))->SetValue(AValue);
        ARows->Post();
    }
    static QStringList Column(TDataSet *ARows, const char *AField)
    {
        QStringList out;
        // Walks through the whole dataset and leaves it at its end, so the current record is lost;
        // set it again before relying on it.
        for (ARows->First(); !ARows->Eof(); ARows->Next())
            out << ARows->FieldByName(QString::fromLatin1(AField))->AsString();
        return out;
    }
    int AddLocation(int AStart, int AEnd, int AInterval, bool AWeekdays)
    {
        // With an interval of 0 or less the location gets no schedule row at all, which is how a
        // test asks for the defaults. AWeekdays sets Monday to Friday together; Saturday and
        // Sunday are always off.
        const int location = Server.AddLocation(QStringLiteral("Clinic %1").arg(AStart), QString());
        if (AInterval > 0)
            Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, "
                                       "APPOINTMENT_LABEL_INTERVAL, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, "
                                       "SATURDAY, SUNDAY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', 'N')"),
                        {location, AStart, AEnd, AInterval, AWeekdays ? "Y" : "N", AWeekdays ? "Y" : "N",
                         AWeekdays ? "Y" : "N", AWeekdays ? "Y" : "N", AWeekdays ? "Y" : "N"});
        return location;
    }
    int Provider(const QString &AName)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) VALUES "
                                   "('P', 1, ?, 99)"),
                    {AName});
        // The new row is read back as the highest ID, which holds as long as nothing else inserts
        // a resource in between.
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
};

} // namespace GroupsEndToEndTestLocal

using GroupsEndToEndTestLocal::GroupsEndToEnd;

// Follows one group through its whole life: contact and client first, the incident once a service
// location is chosen, then providers, days and members, a reopening from the database, and finally
// the deletes.
TEST_F(GroupsEndToEnd, ANewGroupIsSavedInThreeStepsAndReopensWithItsRows)
{
    auto *form = OpenGroup(-1);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->CheckDataIntegrity()) << "a new group with nothing typed may be left";
    form->edtName->ChangeValue(QStringLiteral("Yoga for Backs"));
    form->edtCode->ChangeValue(QStringLiteral("YOG1"));
    // A name marks the contact and a code marks the client. No incident is marked yet, unlike for
    // a stored group, where a changed code marks the incident as well.
    EXPECT_EQ(form->ChangedDataSetNames(), (QStringList{QStringLiteral("Group1.Contact"), QStringLiteral("Group2.Client")}));
    ASSERT_TRUE(form->ApplyChanges());
    // The save replaces the -1 of the new record by the ID the server gave, and later steps use it
    // as their key.
    const int gid = form->GetGroupID();
    ASSERT_GT(gid, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE || '|' || COMPANY_NAME FROM CONTACT WHERE ID = ?"), {gid})
                  .toString(),
              QStringLiteral("GP|Yoga for Backs"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CODE FROM CLIENT WHERE ID = ?"), {gid}).toString(),
              QStringLiteral("YOG1"));
    // The incident is not sent before a service location is known.
    EXPECT_TRUE(Rec->Of(QStringLiteral("SetGroupIncident")).empty());
    // Leaving needs a service location.
    EXPECT_FALSE(form->CheckDataIntegrity());
    EXPECT_EQ(form->FLastHint, QStringLiteral("Service location is missing."));
    EXPECT_EQ(form->FLastHintControl, form->cbxServiceLocations);

    // ChangeValue sets the box and the list handler is then called by hand, as picking the line
    // would do. Only after that does the save include the incident.
    form->cbxServiceLocations->ChangeValue(QStringLiteral("1"));
    form->cbxServiceLocationsListItemChange();
    ASSERT_TRUE(form->ApplyChanges());
    const auto sent = Rec->Of(QStringLiteral("SetGroupIncident"));
    // Exactly one call over both saves, so the first one sent none.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Params,
              (QStringList{QStringLiteral("GroupID"), QStringLiteral("Description"), QStringLiteral("LocationID"),
                           QStringLiteral("FeeTypeID"), QStringLiteral("FeeID"), QStringLiteral("FunctionLevelID"),
                           QStringLiteral("ColorID"), QStringLiteral("PayorID"), QStringLiteral("ExpiryDate"),
                           QStringLiteral("Freq"), QStringLiteral("Duration"), QStringLiteral("DischargeDate"),
                           QStringLiteral("DischargeCategoryID"), QStringLiteral("DischargeProviderID"),
                           QStringLiteral("DischargeComment"), QStringLiteral("TreatmentLocationID")}));
    // The arguments follow the names above by position: 0 is the group, 2 the location, 8 the
    // expiry date and 9 the frequency. The last two were never filled in and must go out as null,
    // not as zero or an empty text.
    EXPECT_EQ(sent[0].Args.value(0).toInt(), gid);
    EXPECT_EQ(sent[0].Args.value(2).toInt(), 1);
    EXPECT_TRUE(sent[0].Args.value(8).isNull());
    EXPECT_TRUE(sent[0].Args.value(9).isNull());
    // The save also brings back the incident's and the treatment plan's IDs. New schedule days
    // need the plan's ID, as checked below.
    EXPECT_GT(form->IncidentID(), 0);
    EXPECT_GT(form->TreatmentPlanID(), 0);
    EXPECT_TRUE(form->CheckDataIntegrity());

    // A provider and a schedule day lock the location.
    EXPECT_TRUE(form->cbxServiceLocations->isEnabled());
    const int ada = Provider(QStringLiteral("Ada Lund, PT"));
    form->LoadLocationSettings(1);
    ASSERT_TRUE(form->NewGridRow(form->grdProviders));
    TDataSet *providers = form->dsGroupProviders->DataSet();
    SetCell(providers, 1, "RESOURCE_ID", ada);
    // The provider was written to the dataset directly, so the lock is worked out again by hand.
    form->UpdateLocationLock();
    EXPECT_FALSE(form->cbxServiceLocations->isEnabled());
    // A schedule day needs a fee type.
    EXPECT_FALSE(form->NewGridRow(form->grdSchedules));
    EXPECT_EQ(form->FLastHint, QStringLiteral("Service type is missing."));
    // Items are given as name=value. The box gets one entry for value 3, so that the value can be
    // chosen.
    form->cbxFeeTypes->SetItems(QStringList{QStringLiteral("Group=3")});
    form->cbxFeeTypes->ChangeValue(QStringLiteral("3"));
    ASSERT_TRUE(form->NewGridRow(form->grdSchedules));
    TDataSet *days = form->dsGroupSchedules->DataSet();
    // A new day starts out with the plan of this group, not yet scheduled and with a length of 15
    // minutes.
    EXPECT_EQ(days->FieldByName(QStringLiteral("TREATMENTPLAN_ID"))->AsInteger(), form->TreatmentPlanID());
    EXPECT_EQ(days->FieldByName(QStringLiteral("SCHEDULED"))->AsString(), QStringLiteral("N"));
    EXPECT_EQ(days->FieldByName(QStringLiteral("DURATION"))->AsInteger(), 15);
    SetCell(days, 1, "DAY_OF_WEEK", 3);
    SetCell(days, 1, "DAY_TIME", 600);
    // SetCell bypasses the grids, so both datasets are marked here; otherwise the form would not
    // know that it has anything to save.
    form->MarkChanged(QStringLiteral("Group5.Schedule"));
    form->MarkChanged(QStringLiteral("Group4.Provider"));
    ASSERT_TRUE(form->ApplyChanges());

    // Two members, on their tab.
    form->pgcDetails->SetActivePage(form->tsMembers);
    // The member datasets are looked at only after their tab is opened.
    ASSERT_TRUE(form->dsGroupClients->DataSet());
    ASSERT_TRUE(form->NewGridRow(form->grdClients));
    // The two grids hold different kinds of member: one refers to a client by ID, the other
    // carries a typed name. Both end up in GROUP_MEMBER.
    SetCell(form->dsGroupClients->DataSet(), 1, "CLIENT_ID", 101);
    ASSERT_TRUE(form->NewGridRow(form->grdMembers));
    SetCell(form->dsGroupMembers->DataSet(), 1, "LAST_NAME", QStringLiteral("Helper"));
    form->MarkChanged(QStringList{QStringLiteral("Group7.Patient"), QStringLiteral("Group8.Other")});
    ASSERT_TRUE(form->ApplyChanges());
    SaveShot(form, "groups-members", QSize(1100, 700));
    // The module is closed so that the next opening has to read the group from the server again.
    Manager->ActiveModule()->Close();

    auto *again = OpenGroup(gid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->edtCode->AsValue(), QStringLiteral("YOG1"));
    EXPECT_EQ(again->cbxServiceLocations->AsInteger(), 1);
    // The lock is in place right after loading, worked out from the stored provider and day.
    EXPECT_FALSE(again->cbxServiceLocations->isEnabled());
    ASSERT_TRUE(again->dsGroupProviders->DataSet());
    EXPECT_EQ(Column(again->dsGroupProviders->DataSet(), "RESOURCE_ID"), QStringList{QString::number(ada)});
    EXPECT_EQ(Column(again->dsGroupSchedules->DataSet(), "DAY_TIME"), QStringList{QStringLiteral("600")});
    SaveShot(again, "groups-record", QSize(1100, 700));
    again->pgcDetails->SetActivePage(again->tsMembers);
    EXPECT_EQ(Column(again->dsGroupClients->DataSet(), "CLIENT_ID"), QStringList{QStringLiteral("101")});
    EXPECT_EQ(Column(again->dsGroupMembers->DataSet(), "LAST_NAME"), QStringList{QStringLiteral("Helper")});

    // Both member grids archive through the one table; deleting every provider
    // and day unlocks the location.
    again->ClientFlags->Flag(true, true);
    again->MemberFlags->Flag(true, true);
    again->DeleteGridRows(again->grdClients);
    again->MemberFlags->Flag(true, true);
    again->DeleteGridRows(again->grdMembers);
    const auto archives = Rec->Of(QStringLiteral("ArchiveRecord"));
    ASSERT_EQ(archives.size(), 2u);
    // The table name is compared exactly as it is sent, spelling included, so a change on either
    // side shows up here.
    EXPECT_EQ(archives[0].Args.value(0).toString(), QStringLiteral("TBL_GROUPMEMEBER"));
    EXPECT_EQ(archives[1].Args.value(0).toString(), QStringLiteral("TBL_GROUPMEMEBER"));
    // Archived members may stay in the table marked as deleted; only rows not so marked are
    // counted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM GROUP_MEMBER WHERE GROUP_ID = ? AND "
                                           "COALESCE(DELETED, 'N') <> 'Y'"),
                            {gid})
                  .toInt(),
              0);
    again->pgcDetails->SetActivePage(again->tshGeneral);
    again->ProviderFlags->Flag(true, true);
    again->DeleteGridRows(again->grdProviders);
    // The schedule day alone still holds the lock. The location is free only when both grids are
    // empty, as the last check shows.
    EXPECT_FALSE(again->cbxServiceLocations->isEnabled());
    again->ScheduleFlags->Flag(true, true);
    again->DeleteGridRows(again->grdSchedules);
    EXPECT_TRUE(again->cbxServiceLocations->isEnabled());
}

// For a stored group, checks which records a changed field sends, then how the same form moves to
// another group and to an empty record.
TEST_F(GroupsEndToEnd, AContactChangeSendsTheContactAndAClientChangeTheIncidentToo)
{
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->lblDescription->text(), QStringLiteral(" Exercise focus"));
    form->edtName->ChangeValue(QStringLiteral("Back School II"));
    EXPECT_EQ(form->ChangedDataSetNames(), QStringList{QStringLiteral("Group1.Contact")});
    ASSERT_TRUE(form->ApplyChanges());
    // A changed name belongs to the contact alone, so no incident is sent.
    EXPECT_TRUE(Rec->Of(QStringLiteral("SetGroupIncident")).empty());
    form->edtCode->ChangeValue(QStringLiteral("BACK2"));
    EXPECT_EQ(form->ChangedDataSetNames(), (QStringList{QStringLiteral("Group2.Client"), QStringLiteral("Group3.Incident")}));
    ASSERT_TRUE(form->ApplyChanges());
    // The changed code sends the client and the incident along with it.
    EXPECT_EQ(Rec->Of(QStringLiteral("SetGroupIncident")).size(), 1u);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CODE FROM CLIENT WHERE ID = 9001")).toString(), QStringLiteral("BACK2"));

    // A type without a detail phrase names the field "Description".
    form->cbxGroupTypes->ChangeValue(QStringLiteral("3"));
    form->cbxGroupTypesListItemChange();
    EXPECT_EQ(form->lblDescription->text(), QStringLiteral(" Description"));

    // The caption bar switches to another group; the same one changes nothing.
    int image = -1;
    QString option = QStringLiteral("Back School II=9001");
    // The option text carries the group as name=ID. 9001 is already open, so nothing changes here;
    // 9002 below loads the other group.
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(form->GetGroupID(), 9001);
    option = QStringLiteral("Balance Class=9002");
    form->ModuleOptions(3, option, image);
    EXPECT_EQ(form->GetGroupID(), 9002);
    EXPECT_EQ(form->edtCode->AsValue(), QStringLiteral("BAL2"));

    // "Create new group" empties the record for the next one.
    form->actNewGroupExecute();
    // Both IDs go back to -1, the same state as a form opened for a new group. Nothing is marked
    // as changed, so the form may be left without a question.
    EXPECT_EQ(form->GetGroupID(), -1);
    EXPECT_EQ(form->IncidentID(), -1);
    EXPECT_TRUE(form->edtCode->AsValue().isEmpty());
    EXPECT_TRUE(form->ChangedDataSetNames().isEmpty());
    EXPECT_TRUE(form->CheckDataIntegrity());
}

// The one who keeps the groups (the group record's rights, one office) types
// and ticks in the member grids as a user does: a new member's name typed by
// keys, his Inactive box ticked by a click, a client member's box by Space;
// the save stores what was typed and ticked.
TEST_F(GroupsEndToEnd, MembersAreTypedAndTickedInTheirGridsByKeyAndClick)
{
    const int keeper = Server.AddUser(QStringLiteral("gwen"), QStringLiteral("Gwen#2026pw"), QStringLiteral("Gwen"), 1);
    // The right is given at office 1 only, under the group screen's own module ID.
    Server.SetPrivilege(keeper, 1, TKalmoraGroupDetailModule::ID(), 0x8000 | 7);
    // Signing in again replaces the admin's session, its Manager and the recording resources, so
    // Rec now points to a new, empty record of calls.
    ASSERT_NO_FATAL_FAILURE(SignInRecording(QStringLiteral("gwen"), QStringLiteral("Gwen#2026pw"), 1));
    // Inserted before the group is opened, so the form loads this member with the rest. The fixed
    // ID lets the test find the row again.
    Server.Exec(QStringLiteral("INSERT INTO GROUP_MEMBER (ID, GROUP_ID, CLIENT_ID, INACTIVED) VALUES (9801, 9001, 101, 'N')"));
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    form->resize(1200, 700);
    form->pgcDetails->SetActivePage(form->tsMembers);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->dsGroupClients->DataSet() && form->dsGroupMembers->DataSet());
    // Finds a column by its field, so the test does not depend on the order of the columns. Gives
    // -1 when the grid has none for that field.
    const auto column = [](TKDBGrid *AGrid, const char *AField) {
        for (int i = 0; i < AGrid->Columns()->Count(); ++i)
            if (auto *c = qobject_cast<TKDBCustomColumn *>(AGrid->Columns()->GetItem(i));
                c && c->FieldName() == QLatin1String(AField))
                return i;
        return -1;
    };

    // The client member's Inactive box, by Space on its cell.
    TKDBGrid *clients = form->grdClients;
    // Moves the dataset to the inserted member; the grid's current row follows and is remembered
    // for reading the cell later.
    ASSERT_TRUE(form->dsGroupClients->DataSet()->Locate(QStringLiteral("ID"), 9801));
    const int clientRow = clients->CurrentRow();
    clients->setFocus();
    clients->SetCurrentColumn(column(clients, "INACTIVED"));
    QTest::keyClick(clients, Qt::Key_Space);
    EXPECT_EQ(clients->Cells(column(clients, "INACTIVED"), clientRow), QStringLiteral("Y"));

    // A new other member: his name typed into the cell, his box clicked.
    TKDBGrid *members = form->grdMembers;
    ASSERT_TRUE(form->NewGridRow(members));
    const int row = members->CurrentRow();
    members->setFocus();
    members->SetCurrentColumn(column(members, "LAST_NAME"));
    // Each key goes where the focus is: the first opens the cell's editor.
    for (const QChar ch : QStringLiteral("Kent")) {
        // The first key opens an editor that takes over the focus, so the receiver is looked up
        // again for each letter. Sending all the keys to the grid would leave the editor out.
        QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : members;
        QTest::keyClicks(at, QString(ch));
    }
    ASSERT_TRUE(members->InplaceEdit()) << "the name cell opens its editor by a key";
    // Return goes to the editor, and the edit is then applied and closed, so that the typed name
    // is in the row before the mouse is used.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    members->ApplyEditing();
    members->EndEditing();
    const int inactive = column(members, "INACTIVED");
    const QString before = members->Cells(inactive, row);
    // The box may sit at the left of the cell or in its middle, so both places are tried. The loop
    // has to stop at the first change, because a second click would untick the box again.
    for (const int x : {members->GetCellRect(inactive, row).left() + 7, members->GetCellRect(inactive, row).center().x()}) {
        QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, QPoint(x, members->GetCellRect(inactive, row).center().y()));
        QCoreApplication::processEvents();
        if (members->Cells(inactive, row) != before)
            break;
    }
    EXPECT_EQ(members->Cells(inactive, row), QStringLiteral("Y")) << "a click ticks the box";

    ASSERT_TRUE(form->ApplyChanges());
    // The stored row is read as well, since the grid could show a tick that was never saved.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INACTIVED FROM GROUP_MEMBER WHERE ID = 9801")).toString(), QStringLiteral("Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(LAST_NAME, '') || '/' || INACTIVED FROM GROUP_MEMBER WHERE "
                                           "GROUP_ID = 9001 AND LAST_NAME = 'Kent'"))
                  .toString(),
              QStringLiteral("Kent/Y"));
}

// A colour list the server does not give leaves the group's own rows
// loaded; only the grids of the open page wait for the next load.
TEST_F(GroupsEndToEnd, AFailedColourListStillLoadsTheGroup)
{
    // Set before the form opens, because the colour list is asked for while the group is loading.
    Rec->Unanswered = {QStringLiteral("APPOINTMENT_COLOR")};
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    const QString name = Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM CONTACT WHERE ID = 9001")).toString();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(form->edtName->AsValue(), name);
    EXPECT_EQ(form->edtCode->AsValue(),
              Server.Scalar(QStringLiteral("SELECT CODE FROM CLIENT WHERE ID = 9001")).toString());
    EXPECT_GT(form->IncidentID(), 0);
    // Each detail query is sent exactly once: the failed list neither stops the load nor makes it
    // run twice.
    EXPECT_EQ(Rec->Of(QStringLiteral("CLIENT_DETAIL")).size(), 1u);
    EXPECT_EQ(Rec->Of(QStringLiteral("CONTACT_DETAIL")).size(), 1u);
    // The provider and member queries were never sent. Refused queries are recorded too, so an
    // empty result here means they were not asked.
    EXPECT_TRUE(Rec->Of(QStringLiteral("GROUP_PROVIDER")).empty());
    EXPECT_TRUE(Rec->Of(QStringLiteral("GroupMembers")).empty());
    Rec->Unanswered.clear();
}

TEST_F(GroupsEndToEnd, TimeSlotsAndDaysFollowTheLocation)
{
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    // Times are minutes after midnight: 480 is 8:00 and 1020 is 17:00. In steps of 30 that gives
    // (1020 - 480) / 30 = 18 slots, the last one starting at 990, since the end time itself is no
    // start.
    form->LoadLocationSettings(AddLocation(480, 1020, 30, true));
    EXPECT_EQ(form->FMinDuration, 30);
    ASSERT_EQ(form->colDayTime->Items.size(), 18);
    EXPECT_TRUE(form->colDayTime->Items.first().endsWith(QLatin1String("=480")));
    EXPECT_TRUE(form->colDayTime->Items.last().endsWith(QLatin1String("=990")));
    EXPECT_EQ(form->colDayOfWeek->Items,
              (QStringList{QStringLiteral("Monday=1"), QStringLiteral("Tuesday=2"), QStringLiteral("Wednesday=3"),
                           QStringLiteral("Thursday=4"), QStringLiteral("Friday=5")}));
    // This location has no schedule row, so the whole day is offered in steps of 15: 1440 / 15 =
    // 96 slots, the last at 1425, which is 23:45. No weekday is offered.
    form->LoadLocationSettings(AddLocation(0, 0, 0, false));
    EXPECT_EQ(form->FMinDuration, 15);
    ASSERT_EQ(form->colDayTime->Items.size(), 96);
    EXPECT_TRUE(form->colDayTime->Items.first().endsWith(QLatin1String("=0")));
    EXPECT_TRUE(form->colDayTime->Items.last().endsWith(QLatin1String("=1425")));
    EXPECT_TRUE(form->colDayOfWeek->Items.isEmpty());
}

TEST_F(GroupsEndToEnd, FeeChangesReachTheScheduleDaysAndMovingKeepsThePositions)
{
    // Three days of Back School: two with the usual fee 7, one with 8.
    Server.Exec(QStringLiteral("UPDATE TREATMENTPLAN_DAY SET FEE_ID = 7 WHERE ID IN (90010, 90011)"));
    // The third day has to go into the same treatment plan as the demo's two, or the group would
    // not load it.
    const int plan = Server.Scalar(QStringLiteral("SELECT TREATMENTPLAN_ID FROM TREATMENTPLAN_DAY WHERE ID = 90010")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (ID, TREATMENTPLAN_ID, DAY_OF_WEEK, DAY_TIME, DURATION, "
                               "FEE_ID, DELETED) VALUES (90019, ?, 5, 600, 60, 8, 'N')"),
                {plan});
    // The demo's own providers are removed, so the order test works on exactly the two rows
    // inserted below.
    Server.Exec(QStringLiteral("DELETE FROM GROUP_PROVIDER WHERE GROUP_ID = 9001"));
    const int first = Provider(QStringLiteral("First PT")), second = Provider(QStringLiteral("Second PT"));
    Server.Exec(QStringLiteral("INSERT INTO GROUP_PROVIDER (ID, GROUP_ID, RESOURCE_ID, ORDINAL) VALUES (501, 9001, ?, "
                               "11), (502, 9001, ?, 12)"),
                {first, second});
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    TDataSet *days = form->dsGroupSchedules->DataSet();
    ASSERT_TRUE(days);
    EXPECT_EQ(Column(days, "FEE_ID"), (QStringList{QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("8")}));

    // Changes the fee from 7 to 9. Only the days that held the old fee follow; the day with fee 8
    // was set on its own and keeps it.
    form->cbxFeesChangeValue(QStringLiteral("7"), QStringLiteral("9"));
    EXPECT_EQ(Column(days, "FEE_ID"), (QStringList{QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("8")}));
    EXPECT_TRUE(form->IsModified(QStringLiteral("Group5.Schedule")));
    // A new fee type empties the fee of every day, the day with its own fee included.
    form->cbxFeeTypesListItemChange();
    EXPECT_EQ(Column(days, "FEE_ID"), (QStringList{QString(), QString(), QString()}));

    TDataSet *providers = form->dsGroupProviders->DataSet();
    ASSERT_TRUE(providers && providers->RecordCount() == 2);
    // Grid rows count from 0, so this is the second provider, and -1 moves it up by one.
    form->grdProviders->SetCurrentRow(1);
    form->MoveProvider(-1);
    // Moving swaps only the RESOURCE_ID of the two rows. IDs and positions stay where they are:
    // row 501 keeps position 11 and now holds the second provider.
    EXPECT_EQ(Column(providers, "ID"), (QStringList{QStringLiteral("501"), QStringLiteral("502")}));
    EXPECT_EQ(Column(providers, "ORDINAL"), (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    EXPECT_EQ(Column(providers, "RESOURCE_ID"), (QStringList{QString::number(second), QString::number(first)}));
    ASSERT_TRUE(form->ApplyChanges());
    // Position 11 has to hold the moved provider in the database too, not just in the grid.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_ID FROM GROUP_PROVIDER WHERE ORDINAL = 11")).toInt(), second);
}

TEST_F(GroupsEndToEnd, ARefusedDeleteKeepsTheScreenAndAnUnsavedGroupJustCloses)
{
    // An appointment two days ahead gives the server a reason to refuse the delete of group 9002.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (99001, 1, 1, 9002, ?, 600, 60)"),
                {QDate::currentDate().addDays(2).toString(Qt::ISODate)});
    auto *form = OpenGroup(9002);
    ASSERT_TRUE(form);
    form->actDeleteGroupExecute();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().trimmed().toStdString(),
              QStringLiteral("Failed to Delete Group(s)!|Possible Reason(s):\r\n\r\n1) Group(s) has unbilled service(s), "
                             "or\r\n2) Group(s) has unpaid invoice(s), or\r\n3) Group(s) has overpayments, or\r\n4) "
                             "Group(s) has appointment(s) booked.").toStdString());
    // The expected message is taken out, so that the list holds only what the steps after it show.
    Res->Shown.clear();
    // After a refusal the same form is still the active one.
    EXPECT_EQ(Manager->ActiveModule()->Form(), form);

    auto *fresh = OpenGroup(-1);
    ASSERT_TRUE(fresh);
    fresh->edtName->ChangeValue(QStringLiteral("Never kept"));
    // All three kinds of request are recorded, so an unchanged count shows that the delete sent
    // nothing.
    const size_t before = Rec->Seen.size();
    fresh->actDeleteGroupExecute();
    EXPECT_EQ(Rec->Seen.size(), before) << "no server call for a group never saved";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE COMPANY_NAME = 'Never kept'")).toInt(), 0);
}

TEST_F(GroupsEndToEnd, TheListSearchesByCodeInvoicesFlaggedGroupsInNameOrderAndOpensTheBook)
{
    // A third active group whose name sorts first.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = NULL WHERE CLIENT_ID = 9003"));
    // The name is in lower case on purpose. It comes before "Back School" only when case is
    // ignored, as a plain byte order puts small letters after capitals.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET COMPANY_NAME = 'aqua fit' WHERE ID = 9003"));
    auto *list = Open<TKalmoraGroupCodeListModuleForm>(QStringLiteral("M_A_5"));
    ASSERT_TRUE(list);
    // Three rows, because group 9003 is no longer discharged. The invoicing test further down
    // leaves it as it was and gets two.
    ASSERT_EQ(list->grdList->RowCount(), 3);
    SaveShot(list, "groups-list", QSize(1100, 500));

    // The search box is the code column's in-place edit, in the grid's input row.
    TKCustomColumn *code = nullptr;
    for (int i = 0; i < list->grdList->Columns()->Count(); ++i)
        if (list->grdList->Columns()->GetItem(i)->objectName() == QLatin1String("colCODE"))
            code = list->grdList->Columns()->GetItem(i);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->InplaceControl(), list->edtCode);
    // Both rectangles are measured in the parent's coordinates, so they can be compared only while
    // the box and the grid share one parent.
    const QRect box = list->edtCode->geometry(), grid = list->grdList->geometry();
    EXPECT_TRUE(grid.contains(box)) << "the box lies on the grid";
    EXPECT_GE(box.top(), grid.top() + list->grdList->HeaderSize());
    QAction *button = list->edtCode->findChild<QAction *>(QStringLiteral("edtCodeButton"));
    ASSERT_TRUE(button);
    // Its button searches; without a hit the box keeps the focus.
    list->edtCode->setFocus();
    list->edtCode->setText(QStringLiteral("zz"));
    // Triggers the action of the box's button directly, without a mouse click.
    button->trigger();
    EXPECT_EQ(list->SearchResults()->Count(), 0);
    EXPECT_TRUE(list->edtCode->hasFocus());
    // Leaving it searches too, upper-cased, and the list goes to the first hit.
    list->edtCode->setText(QStringLiteral("ba"));
    // Moving the focus to the grid is what leaves the box and starts the search.
    list->grdList->setFocus();
    const auto search = Rec->Of(QStringLiteral("SearchGroupByCode"));
    // One search by the button and one by leaving the box; moving the focus may not send a third.
    ASSERT_EQ(search.size(), 2u);
    EXPECT_EQ(search.back().Args, (QVariantList{QStringLiteral("BA"), 1}));
    EXPECT_EQ(list->SearchResults()->Count(), 2);
    EXPECT_TRUE(list->IsSearchHit(list->grdList->CurrentRow()));
    // Entering the box again clears the last search.
    list->edtCode->setFocus();
    EXPECT_TRUE(list->edtCode->text().isEmpty());
    EXPECT_EQ(list->SearchResults()->Count(), 0);

    list->grdList->setFocus();
    for (int r = 0; r < 3; ++r)
        list->grdList->SetSelected(r, true);
    // Locations are counted once each: the three flagged groups share one.
    EXPECT_EQ(list->FSelectedLocations->Count(), 1);
    list->actMakePayment->Update();
    EXPECT_FALSE(list->actMakePayment->Enabled()) << "payments need exactly one flagged group";
    list->actDischargeGroup->Update();
    EXPECT_FALSE(list->actDischargeGroup->Enabled());

    int asked = 0;
    // Takes the place of the invoice dialog. It fills in only the location and the invoice date
    // through its reference parameters, and returns true as OK would. The client comes in as -1,
    // since several groups are invoiced at once.
    KalmoraBillingDialogs().ProduceClientInvoice = [&asked](QObject *, int AClient, int &, int &, int &ALocation,
                                                            int &, int &, QDateTime &, QDateTime &, QDateTime &AInvoiceDate,
                                                            QString &, int &) {
        ++asked;
        EXPECT_EQ(AClient, -1);
        ALocation = 1;
        AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return true;
    };
    // Emptied here, so that only the host calls of the invoice run are looked at below.
    HostCalls.clear();
    list->actProduceInvoiceExecute();
    EXPECT_EQ(asked, 1);
    // One batch covers the whole run, and each flagged group then gets its own call within it.
    EXPECT_EQ(Rec->Of(QStringLiteral("CreateInvoiceBatch")).size(), 1u);
    QList<int> order;
    for (const auto &c : Rec->Of(QStringLiteral("ProcessClientInvoice"))) {
        // Argument 1 is the group, so the list built here shows the order in which the groups were
        // invoiced.
        order << c.Args.value(1).toInt();
        EXPECT_EQ(c.Args.value(9).toInt(), 20020);
    }
    // Name order with case ignored: "aqua fit" 9003, then Back School 9001 and Balance Class 9002.
    EXPECT_EQ(order, (QList<int>{9003, 9001, 9002}));
    EXPECT_TRUE(HostCalls.contains(QStringLiteral("AutoLogout=false")));
    // The automatic sign-out is switched off for the run, and the last call has to switch it on
    // again.
    EXPECT_EQ(HostCalls.filter(QStringLiteral("AutoLogout")).last(), QStringLiteral("AutoLogout=true"));
    // The demo groups have nothing to invoice: the invoice run says so.
    Res->Shown.clear();
    // The run may leave another module in front. It is closed only when it is not the list itself.
    if (TKCustomModule *invoice = Manager->ActiveModule(); invoice && invoice->Form() != list)
        invoice->Close();

    // The book opens on the current group.
    list = Open<TKalmoraGroupCodeListModuleForm>(QStringLiteral("M_A_5"));
    ASSERT_TRUE(list);
    list->grdList->setFocus();
    // Row 1 is Back School, 9001, because "aqua fit" sorts into row 0. The book is expected to
    // open on that ID.
    list->grdList->SetCurrentRow(1);
    list->actGroupSchedule->Update();
    ASSERT_TRUE(list->actGroupSchedule->Enabled());
    list->actGroupSchedule->Execute();
    TKCustomModule *book = Manager->ActiveModule();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ClassType()->ModuleName(), QStringLiteral("M_A_3"));
    EXPECT_EQ(book->GetContexts(QStringLiteral("ClientID")).toInt(), 9001);
}

TEST_F(GroupsEndToEnd, InvoicingFlaggedGroupsNeedsTheRightAtEachOfTheirLocations)
{
    // Balance Class meets at a second clinic where the front desk may not invoice.
    const int north = Server.AddLocation(QStringLiteral("Clinic North"), QStringLiteral("N"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE CLIENT_ID = 9002"), {north});
    const int desk = Server.AddUser(QStringLiteral("desk"), QStringLiteral("d3sk-pw!"), QString(), 1);
    // The right to the list and the one numbered 20030 are given at both clinics; 20020 below is
    // given at the first alone. That difference is what the checks on the invoice action rest on.
    for (int office : {1, north}) {
        Server.SetPrivilege(desk, office, TKalmoraGroupCodeListModule::ID(), 0x8000);
        Server.SetPrivilege(desk, office, 20030, 0x8000);
    }
    Server.SetPrivilege(desk, 1, 20020, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignInRecording(QStringLiteral("desk"), QStringLiteral("d3sk-pw!"), 1));

    auto *list = Open<TKalmoraGroupCodeListModuleForm>(QStringLiteral("M_A_5"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->grdList->RowCount(), 2);
    int backSchool = -1, balance = -1;
    // The condition picks which variable receives the row number. There are only two rows, so the
    // one that is not 9001 is Balance Class.
    for (int r = 0; r < 2; ++r)
        (list->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == 9001 ? backSchool : balance) = r;
    ASSERT_EQ(list->grdList->FieldByName(QStringLiteral("LOCATION_ID"), balance).toInt(), north);
    list->grdList->setFocus();
    // Update works out the enabled state again for the rows flagged at that moment, so it has to
    // run before Enabled is read.
    const auto invoicing = [list] {
        list->actProduceInvoice->Update();
        return list->actProduceInvoice->Enabled();
    };

    list->grdList->SetSelected(backSchool, true);
    EXPECT_TRUE(invoicing()) << "one group at a clinic where the user may invoice";
    list->grdList->SetSelected(balance, true);
    EXPECT_EQ(list->FSelectedLocations->Count(), 2);
    EXPECT_FALSE(invoicing()) << "two groups, one of them at a clinic without the right";
    list->grdList->SetSelected(backSchool, false);
    EXPECT_EQ(list->FSelectedLocations->Count(), 1);
    EXPECT_FALSE(invoicing()) << "the one flagged group meets where the user may not invoice";
    // Payments hold their own right, which the user has at both clinics.
    list->actMakePayment->Update();
    EXPECT_TRUE(list->actMakePayment->Enabled());

    // The F11 key runs the action: refused, nothing reaches the server.
    bool asked = false;
    KalmoraBillingDialogs().ProduceClientInvoice = [&asked](QObject *, int, int &, int &, int &, int &, int &,
                                                            QDateTime &, QDateTime &, QDateTime &, QString &, int &) {
        asked = true;
        return true;
    };
    // Balance Class is still flagged from above, so both groups are flagged again when the action
    // is run.
    list->grdList->SetSelected(backSchool, true);
    EXPECT_FALSE(list->actProduceInvoice->Execute());
    EXPECT_FALSE(asked);
    // Neither the dialog nor the batch was reached, so the refusal comes before the first step of
    // the run.
    EXPECT_TRUE(Rec->Of(QStringLiteral("CreateInvoiceBatch")).empty());
}

TEST_F(GroupsEndToEnd, AFailingInvoiceRunStillRearmsTheIdleSignOut)
{
    auto *form = OpenGroup(9001);
    ASSERT_TRUE(form);
    // Accepts at once and leaves all values as they came in, so the run goes straight on to the
    // server.
    KalmoraBillingDialogs().ProduceClientInvoice = [](QObject *, int, int &, int &, int &, int &, int &, QDateTime &,
                                                      QDateTime &, QDateTime &, QString &, int &) { return true; };
    // Makes the server fail the call that invoices the group, after the automatic sign-out has
    // been switched off.
    Server.FailFunction(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessClientInvoice"),
                        QStringLiteral("invoice store unavailable"), 1);
    HostCalls.clear();
    // The error leaves the action and reaches the caller. The sign-out must be switched on again
    // on that way out too, which the exact pair of calls below proves.
    EXPECT_ANY_THROW(form->actProduceInvoiceExecute());
    Server.ClearFailures();
    EXPECT_EQ(HostCalls.filter(QStringLiteral("AutoLogout")),
              (QStringList{QStringLiteral("AutoLogout=false"), QStringLiteral("AutoLogout=true")}));
    Res->Shown.clear();
}

TEST_F(GroupsEndToEnd, GroupTypesAreEditedInPlaceAndArchivedWithoutAQuestion)
{
    // No question may come up in this test: Shown must still be empty after the delete.
    Res->AnswerQuestions = false;
    auto *list = Open<TKalmoraGroupTypeListModuleForm>(QStringLiteral("M_7_1"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->grdList->RowCount(), 3);
    // Flags the first row, which is what the delete action works on.
    list->grdList->SetSelected(0, true);
    list->actDeleteRecords->Execute();
    EXPECT_TRUE(Res->Shown.isEmpty());
    EXPECT_EQ(list->grdList->RowCount(), 2);
    // The list drops from three rows to two, but the record stays in the table and is only marked
    // as deleted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM GROUP_TYPE WHERE DELETED = 'Y'")).toInt(), 1);
}
