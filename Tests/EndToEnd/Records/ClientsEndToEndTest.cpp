// The client list and record against the development server with its demo
// data: the clients of both offices, a record opened, edited and saved, a
// new client, the list refreshed by the server's notice of a change, and a
// failing listing that leaves the list usable.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/TransportSignIn.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "KalmoraAppTransportClient.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "KalmoraClasses.User.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ClientsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }

    TKalmoraClientListModuleForm *OpenList()
    {
        Manager->ShowModule(QStringLiteral("M_A_1"));
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientListModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            // The list loads when it hears of its showing, a posted message.
            QCoreApplication::processEvents();
            WaitFor([form] { return !form->Loading(); });
        }
        return form;
    }

    TKalmoraClientDetailModuleForm *OpenRecord(int AClientID)
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {AClientID, 1});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientDetailModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }

    static QStringList Names(TKalmoraClientListModuleForm *AList)
    {
        QStringList names;
        TDataSet *ds = AList->ClientListing();
        if (!ds)
            return names;
        for (ds->First(); !ds->Eof(); ds->Next())
            names << ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
        return names;
    }

    static void ChooseLocation(TKalmoraClientListModuleForm *AList, int ALocationID)
    {
        AList->cbxLocations->setCurrentIndex(AList->cbxLocations->findData(ALocationID));
        emit AList->cbxLocations->activated(AList->cbxLocations->currentIndex());
        WaitFor([AList] { return !AList->Loading(); });
    }
};

} // namespace

TEST_F(ClientsEndToEnd, ListShowsTheClientsOfBothOfficesAndOpensARecord)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    // Signed in at the main office: its clients only.
    EXPECT_EQ(list->cbxLocations->currentData().toInt(), 1);
    QStringList names = Names(list);
    EXPECT_TRUE(names.contains(QStringLiteral("Anderson, Paul")));
    EXPECT_FALSE(names.contains(QStringLiteral("Hoffman, Greta")));
    EXPECT_FALSE(names.contains(QStringLiteral("Evans, Harold"))) << "discharged";

    ChooseLocation(list, -1);
    names = Names(list);
    EXPECT_TRUE(names.contains(QStringLiteral("Anderson, Paul")));
    EXPECT_TRUE(names.contains(QStringLiteral("Hoffman, Greta")));
    EXPECT_TRUE(list->colLocation->Visible());
    TDataSet *ds = list->ClientListing();
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 101));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("INCIDENT"))->AsString(), QStringLiteral("Low back pain"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRIMARY_PROVIDER"))->AsString(), QStringLiteral("Adams, Claire"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("LOCATION"))->AsString(), QStringLiteral("Kalmora Demo Clinic"));

    // Enter opens the record of the current row.
    list->grdList->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list->grdList, &enter);
    TKCustomModule *active = Manager->ActiveModule();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->ClassType()->ModuleName(), QStringLiteral("M_0_1"));
    EXPECT_EQ(active->GetContexts(QStringLiteral("ClientID")).toInt(), 101);
}

TEST_F(ClientsEndToEnd, AnAddressEditIsSavedOnLeavingTheTabAndShowsAfterReopening)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->edtLastName->AsValue(), QStringLiteral("Anderson"));
    // The card on file shows only its last four digits.
    EXPECT_EQ(record->Card1.AccountNo->Text(), QStringLiteral("************1111"));
    record->edtCity->ChangeValue(QStringLiteral("Chatham"));
    record->edtPostalCode->ChangeValue(QStringLiteral("62704"));
    EXPECT_TRUE(record->IsModified(QStringLiteral("Client.Contact")));
    record->pgcDetails->SetActivePage(record->tshDemographics);
    EXPECT_FALSE(record->IsModified());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CITY FROM CONTACT WHERE ID = 101")).toString(), QStringLiteral("Chatham"));

    // Back in the list, it shows the new postal code; reopened, the record shows the city.
    Manager->ActiveModule()->Close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Manager->ActiveModule());
    list = qobject_cast<TKalmoraClientListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    EXPECT_TRUE(WaitFor([list] {
        TDataSet *ds = list->ClientListing();
        return !list->Loading() && ds && ds->Locate(QStringLiteral("ID"), 101)
               && ds->FieldByName(QStringLiteral("POSTAL_CODE"))->AsString() == QLatin1String("62704");
    }));
    record = OpenRecord(101);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->edtCity->AsValue(), QStringLiteral("Chatham"));
    EXPECT_EQ(record->edtPostalCode->AsValue(), QStringLiteral("62704"));

    // A save of the client row leaves the card's security code as stored.
    record->Card1.Name->ChangeValue(QStringLiteral("P. Anderson"));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CARD1_NAME FROM CLIENT WHERE ID = 101")).toString(), QStringLiteral("P. Anderson"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CARD1_SECURITYCODE FROM CLIENT WHERE ID = 101")).toString(), QStringLiteral("737"));
}

TEST_F(ClientsEndToEnd, AValueLeftInAGridCellIsSavedWithTheRecordAndReloads)
{
    const int other =
        Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = 101 AND ID <> 301 ORDER BY ID LIMIT 1")).toInt();
    ASSERT_GT(other, 0);
    auto contactRow = [](TKalmoraClientDetailModuleForm *ARecord) {
        for (int r = 0; r < ARecord->grdContacts->RowCount(); ++r)
            if (ARecord->grdContacts->FieldByName(QStringLiteral("ID"), r) == QLatin1String("401"))
                return r;
        return -1;
    };
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->pgcDetails->SetActivePage(record->tshContacts);
    const int row = contactRow(record);
    ASSERT_GE(row, 0);
    // The user opens the contact's incident cell and picks the other incident;
    // the cell is still being edited when Save is pressed.
    TKDBGrid *grid = record->grdContacts;
    const int column = record->colIncident->Index();
    grid->SetCurrentRow(row);
    grid->SetCurrentColumn(column);
    grid->EditCell(column, row, true);
    auto *editor = dynamic_cast<TKComboBox *>(grid->InplaceEdit());
    ASSERT_NE(editor, nullptr);
    editor->ChangeValue(QString::number(other));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM CLIENT_CONTACT WHERE ID = 401")).toInt(), other);

    Manager->ActiveModule()->Close();
    record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->pgcDetails->SetActivePage(record->tshContacts);
    const int reloaded = contactRow(record);
    ASSERT_GE(reloaded, 0);
    EXPECT_EQ(record->grdContacts->FieldByName(QStringLiteral("INCIDENT_ID"), reloaded), QString::number(other));
}

// The family doctor's labels follow the client row each time it refreshes,
// from the doctor's details the row carries.
TEST_F(ClientsEndToEnd, TheDoctorsLabelsFollowTheClientRowOnEachRefresh)
{
    const int doctor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'DR'")).toInt();
    ASSERT_GT(doctor, 0);
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WORK_PHONE = '5551234567' WHERE ID = ?"), {doctor});
    Server.Exec(QStringLiteral("UPDATE CLIENT SET FAMILY_DOCTORID = ? WHERE ID = 101"), {doctor});
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->lblDoctorPhone->text(), QStringLiteral("Phone: (555) 123-4567"));
    record->lblDoctorPhone->setText(QStringLiteral("Phone:"));
    record->dsClient->Refresh();
    EXPECT_EQ(record->lblDoctorPhone->text(), QStringLiteral("Phone: (555) 123-4567"));
}

// The Contacts tab: its grid takes the focus when it loads, and "New client
// contact" appends a row and opens its name to be picked.
TEST_F(ClientsEndToEnd, ANewClientContactIsAppendedAndEditedFromItsName)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->pgcDetails->SetActivePage(record->tshContacts);
    TKDBGrid *grid = record->grdContacts;
    EXPECT_TRUE(grid->hasFocus());
    const int rows = grid->RowCount();
    record->actAddContact->Update();
    ASSERT_TRUE(record->actAddContact->Enabled());
    record->actAddContact->Execute();
    EXPECT_EQ(grid->RowCount(), rows + 1);
    EXPECT_EQ(grid->EditingCell(), QPoint(record->colContactName->Index(), grid->CurrentRow()));
    EXPECT_NE(grid->InplaceEdit(), nullptr);
}

// "New client contact" as a front-desk user holding only the client record's
// rights: the row it adds is the grid's until a contact is entered in it, so
// Escape takes it away and a save sends nothing for it; a contact picked is
// stored with the client.
TEST_F(ClientsEndToEnd, ANewClientContactRowIsStoredOnlyWithAContact)
{
    const int desk = Server.AddUser(QStringLiteral("dora"), QStringLiteral("dora-pw1!"), QStringLiteral("Dora"), 1);
    Server.SetPrivilege(desk, 1, 10011, 0x8000 | 7);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("dora"), QStringLiteral("dora-pw1!"), 1), 0);
    const int contact = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM OTHER")).toInt();
    ASSERT_GT(contact, 0);
    const auto stored = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT_CONTACT WHERE CLIENT_ID = 101")).toInt();
    };
    const struct
    {
        const char *How;
        std::function<void(TKalmoraClientDetailModuleForm *)> Then;
        int Added;
    } cases[] = {
        {"Escape", [](TKalmoraClientDetailModuleForm *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
         0},
        {"saved untouched", [](TKalmoraClientDetailModuleForm *) {}, 0},
        {"a contact picked",
         [&](TKalmoraClientDetailModuleForm *ARecord) {
             TKCustomEdit *editor = ARecord->grdContacts->InplaceEdit();
             ASSERT_TRUE(editor);
             editor->SetAsValue(QString::number(contact));
             ARecord->grdContacts->ApplyEditing();
             ARecord->grdContacts->EndEditing();
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        ASSERT_TRUE(record);
        record->pgcDetails->SetActivePage(record->tshContacts);
        TKDBGrid *grid = record->grdContacts;
        const int rows = grid->RowCount(), before = stored();
        record->actAddContact->Update();
        ASSERT_TRUE(record->actAddContact->Enabled());
        record->actAddContact->Execute();
        ASSERT_EQ(grid->RowCount(), rows + 1);
        c.Then(record);
        if (qstrcmp(c.How, "Escape") == 0)
            EXPECT_EQ(grid->RowCount(), rows) << "the row stays after Escape";
        EXPECT_TRUE(record->ApplyChanges());
        EXPECT_EQ(stored(), before + c.Added);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT_CONTACT WHERE CLIENT_ID = 101 AND "
                                               "CONTACT_ID IS NULL"))
                      .toInt(),
                  0)
            << "a contact line without a contact";
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        record->Module()->Close();
        QApplication::processEvents();
    }
}

// Down past the contacts' last row appends a contact row only for a user
// holding the record's edit right at its office, as "New client contact":
// a user with the add right alone gets no row to type into and lose.
TEST_F(ClientsEndToEnd, TheContactsGridAppendsARowOnlyUnderTheRecordsEditRight)
{
    const struct
    {
        const char *User;
        int Bits;
        bool Appends;
    } cases[] = {{"adda", 0x8000 | 1, false}, {"edie", 0x8000 | 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        const int user = Server.AddUser(QLatin1String(c.User), QStringLiteral("Secret#2026"), QString(), 1);
        Server.SetPrivilege(user, 1, 10011, c.Bits);
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QLatin1String(c.User), QStringLiteral("Secret#2026"), 1), 0);
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        ASSERT_TRUE(record);
        record->pgcDetails->SetActivePage(record->tshContacts);
        TKDBGrid *grid = record->grdContacts;
        const int rows = grid->RowCount();
        grid->setFocus();
        grid->AddRow(1, nullptr, false);
        EXPECT_EQ(grid->RowCount(), rows + (c.Appends ? 1 : 0));
        record->actAddContact->Update();
        EXPECT_EQ(record->actAddContact->Enabled(), c.Appends);
        record->ClearChanges();
    }
}

// The front desk types a task's comment and a survey's answer straight into
// their cells on the incident's pages, as a user does (the first key opens
// the cell's editor, the rest go to it); the save stores what was typed.
TEST_F(ClientsEndToEnd, ATasksCommentAndASurveysAnswerAreTypedIntoTheirCellsAndStored)
{
    const int desk = Server.AddUser(QStringLiteral("dora"), QStringLiteral("dora-pw1!"), QStringLiteral("Dora"), 1);
    Server.SetPrivilege(desk, 1, 10011, 0x8000 | 7);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("dora"), QStringLiteral("dora-pw1!"), 1), 0);
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, APPLICABLE) SELECT 301, MIN(ID), 'N' FROM TASK"));
    const struct
    {
        int Page;
        const char *Field, *Typed, *Stored;
        std::function<TKDBGrid *(TKalmoraClientDetailModuleForm *)> Grid;
    } cases[] = {
        {7, "TASK_COMMENT", "Called back", "SELECT TASK_COMMENT FROM INCIDENT_TASK WHERE INCIDENT_ID = 301",
         [](TKalmoraClientDetailModuleForm *R) { return R->grdTasks; }},
        {6, "ANSWER", "Very", "SELECT group_concat(ANSWER) FROM INCIDENT_SATISFACTION WHERE INCIDENT_ID = 301",
         [](TKalmoraClientDetailModuleForm *R) { return R->grdSurveys; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        ASSERT_TRUE(record);
        record->resize(1400, 900);
        record->pgcDetails->SetActivePage(record->tshIncidents);
        record->IncidentPageButtonClick(c.Page);
        QApplication::processEvents();
        TKDBGrid *grid = c.Grid(record);
        ASSERT_GT(grid->RowCount(), 0);
        int col = -1;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (auto *column = qobject_cast<TKDBCustomColumn *>(grid->Columns()->GetItem(i));
                column && column->FieldName() == QLatin1String(c.Field))
                col = i;
        ASSERT_GE(col, 0);
        grid->setFocus();
        grid->SetCurrentRow(0);
        grid->SetCurrentColumn(col);
        for (const QChar ch : QString::fromLatin1(c.Typed))
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : grid, QString(ch));
        ASSERT_TRUE(grid->InplaceEdit()) << "a key opens the cell's editor";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(record->ApplyChanges());
        EXPECT_EQ(Server.Scalar(QString::fromLatin1(c.Stored)).toString(), QLatin1String(c.Typed));
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        record->Module()->Close();
        QApplication::processEvents();
    }
}

TEST_F(ClientsEndToEnd, AnotherProgramsEditRefreshesTheListOnThePush)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitFor([this] { return Res->TransportClient()->MessagingActive(); }));
    // The list's subscription reaches the server.
    ASSERT_TRUE(WaitFor([this] { return Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE")) > 0; }));

    // A second program signs in and saves an address and a name as the record does.
    std::unique_ptr<TKalmoraAppTransportClient> other;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    std::unique_ptr<TDataSet> contact(
        other->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {101}));
    ASSERT_TRUE(contact && !contact->IsEmpty());
    contact->Edit();
    contact->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Andersen"));
    contact->FieldByName(QStringLiteral("POSTAL_CODE"))->SetAsString(QStringLiteral("62711"));
    contact->Post();
    other->ApplyChange(QStringLiteral("Client.Contact"), contact.get());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT POSTAL_CODE FROM CONTACT WHERE ID = 101")).toString(), QStringLiteral("62711"));

    // This program's list hears of it and shows the change without a click.
    EXPECT_TRUE(WaitFor([list] {
        TDataSet *ds = list->ClientListing();
        return !list->Loading() && Names(list).contains(QStringLiteral("Andersen, Paul")) && ds->Locate(QStringLiteral("ID"), 101)
               && ds->FieldByName(QStringLiteral("POSTAL_CODE"))->AsString() == QLatin1String("62711");
    }));
    EXPECT_FALSE(Names(list).contains(QStringLiteral("Anderson, Paul")));
    other->Logout();
}

TEST_F(ClientsEndToEnd, TwoUsersOnOneRecordKeepTheirFieldsAndNeverOverwriteEachOtherSilently)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    std::unique_ptr<TKalmoraAppTransportClient> other;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    // The second user opens the same client and saves one field.
    const auto otherSaves = [&](const QString &AField, const QString &AValue) {
        std::unique_ptr<TDataSet> contact(other->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"),
                                                           {QStringLiteral("ContactID")}, {101}));
        ASSERT_TRUE(contact && !contact->IsEmpty());
        contact->Edit();
        contact->FieldByName(AField)->SetAsString(AValue);
        contact->Post();
        other->ApplyChange(QStringLiteral("Client.Contact"), contact.get());
    };
    const auto stored = [&](const char *AColumn) {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM CONTACT WHERE ID = 101").arg(QLatin1String(AColumn))).toString();
    };

    // Different fields: the other user the e-mail, this one the home phone; both stay.
    ASSERT_NO_FATAL_FAILURE(otherSaves(QStringLiteral("HOME_EMAIL"), QStringLiteral("paul@other.example")));
    record->edtHomePhone->ChangeValue(QStringLiteral("5551230000"));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_TRUE(stored("HOME_PHONE").contains(QStringLiteral("123")));
    EXPECT_EQ(stored("HOME_EMAIL"), QStringLiteral("paul@other.example"));
    EXPECT_TRUE(Res->Shown.isEmpty());

    // The same field: the later save is refused with a message and keeps its edit.
    const QString phoneNow = stored("HOME_PHONE");
    ASSERT_NO_FATAL_FAILURE(otherSaves(QStringLiteral("HOME_PHONE"), QStringLiteral("5559990000")));
    record->edtHomePhone->ChangeValue(QStringLiteral("5554440000"));
    EXPECT_THROW(record->ApplyChanges(), Exception);
    EXPECT_TRUE(record->IsModified());
    EXPECT_TRUE(stored("HOME_PHONE").contains(QStringLiteral("999")));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].contains(QStringLiteral("changed by another user"))) << Res->Shown[0].toStdString();
    Res->Shown.clear();
    EXPECT_TRUE(record->edtHomePhone->Text().contains(QStringLiteral("444")));
    EXPECT_NE(phoneNow, stored("HOME_PHONE"));
    other->Logout();
}

TEST_F(ClientsEndToEnd, ANewClientIsSavedAsOneContactAndOneClientRowAndTheListFindsIt)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    TKalmoraClientDetailModuleForm *record = OpenRecord(-1);
    ASSERT_TRUE(record);
    record->edtFirstName->ChangeValue(QStringLiteral("Zoe"));
    ASSERT_TRUE(record->ApplyChanges());
    const int id = record->GetClientID();
    ASSERT_GT(id, 1000);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FIRST_NAME FROM CONTACT WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Zoe"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString(),
              QStringLiteral("PT"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM CLIENT WHERE ID = ?"), {id}).toInt(), 1);

    // The list one step back shows the new client as its current row.
    Manager->ActiveModule()->Close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Manager->ActiveModule());
    list = qobject_cast<TKalmoraClientListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Module()->GetContexts(QStringLiteral("ContextID")).toInt(), id);
    EXPECT_TRUE(WaitFor([list, id] {
        TDataSet *ds = list->ClientListing();
        return !list->Loading() && ds && !ds->IsEmpty()
               && ds->FieldByName(QStringLiteral("ID"))->AsInteger() == id;
    })) << "the current row is the new client";
}

TEST_F(ClientsEndToEnd, AFailingListingLeavesTheListUsable)
{
    Server.FailFunction(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ClientListingByRev"),
                        QStringLiteral("The listing is not available."));
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(WaitFor([list] { return !list->Loading(); }));
    EXPECT_TRUE(list->edtName->isEnabled());
    // The failure was reported to the user; it is expected here.
    Res->Shown.clear();
    Server.ClearFailures();
    list->LoadClientListing();
    EXPECT_TRUE(WaitFor([list] { return !list->Loading(); }));
    EXPECT_TRUE(Names(list).contains(QStringLiteral("Anderson, Paul")));
}

namespace {

// A front desk of the main office only: its client list shows that office.
class MainOfficeClientsEndToEnd : public ClientsEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int desk = Server.AddUser(QStringLiteral("dora"), QStringLiteral("Dora#2026pw"), QString(), 1);
        Server.SetPrivilege(desk, 1, TKalmoraClientListModule::ID(), 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("dora"), QStringLiteral("Dora#2026pw"), 1, true));
    }
};

} // namespace

// A client moved to another office leaves the main office's list at once: the
// notice of the move reaches the office he left, whose list then drops him.
TEST_F(MainOfficeClientsEndToEnd, AClientMovedToAnotherOfficeLeavesTheListHeLeft)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(Names(list).contains(QStringLiteral("Anderson, Paul")));
    ASSERT_TRUE(WaitFor([this] { return Res->TransportClient()->MessagingActive(); }));
    ASSERT_TRUE(WaitFor([this] { return Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE")) > 0; }));

    std::unique_ptr<TKalmoraAppTransportClient> other;
    ASSERT_NO_FATAL_FAILURE(SignInTransport(other, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    std::unique_ptr<TDataSet> client(
        other->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {101}));
    ASSERT_TRUE(client && !client->IsEmpty());
    client->Edit();
    client->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(2);
    client->Post();
    other->ApplyChange(QStringLiteral("Client.Detail"), client.get());
    ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM CONTACT WHERE ID = 101")).toInt(), 2);

    EXPECT_TRUE(WaitFor([list] { return !list->Loading() && !Names(list).contains(QStringLiteral("Anderson, Paul")); }));
    other->Logout();
}

namespace {

// The demo clinician, whose view is her own clients: those she is the primary
// provider of an incident of.
class ViewSelfClientsEndToEnd : public ClientsEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1, true));
        // The active clients: the listing kept between loads and refreshed by revision.
        Res->User()->SetClientListingOption(1);
    }
};

} // namespace

// Her client handed to a colleague leaves her list on the push that tells of
// it, and stays out of it when she refreshes and when the list loads anew.
TEST_F(ViewSelfClientsEndToEnd, AClientHandedToAnotherProviderLeavesHerListOnEveryRoad)
{
    const int own = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I JOIN CLIENT CL ON CL.ID = "
                                                 "I.CLIENT_ID AND CL.LOCATION_ID = 1 WHERE I.PRIMARY_PROVIDERID = 221 AND "
                                                 "I.DISCHARGE_DATE IS NULL AND NOT EXISTS (SELECT 1 FROM INCIDENT O WHERE "
                                                 "O.CLIENT_ID = I.CLIENT_ID AND O.PRIMARY_PROVIDERID <> 221)"))
                        .toInt();
    const int colleague = Server.Scalar(QStringLiteral("SELECT MIN(PRIMARY_PROVIDERID) FROM INCIDENT WHERE "
                                                       "PRIMARY_PROVIDERID <> 221 AND PRIMARY_PROVIDERID > 0"))
                              .toInt();
    ASSERT_GT(own, 0);
    ASSERT_GT(colleague, 0);
    const QString name = Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {own}).toString();
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(Names(list).contains(name)) << Names(list).join(u',').toStdString();
    ASSERT_TRUE(WaitFor([this] { return Res->TransportClient()->MessagingActive(); }));
    ASSERT_TRUE(WaitFor([this] { return Server.MessagingSubscriberCount(QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE")) > 0; }));

    // His visits go to another column with him (one booked with her keeps him hers).
    Server.Exec(QStringLiteral(
                    "UPDATE APPOINTMENT SET RESOURCE_ID = (SELECT MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND "
                    "PROVIDER_ID <> 221 AND LOCATION_ID = 1) WHERE CLIENT_ID = ? AND RESOURCE_ID IN (SELECT ID FROM "
                    "RESOURCE WHERE PROVIDER_ID = 221)"),
                {own});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = ? WHERE CLIENT_ID = ?"), {colleague, own});
    EXPECT_TRUE(WaitFor([&] { return !list->Loading() && !Names(list).contains(name); })) << "on the push";
    list->LoadClientListing();
    ASSERT_TRUE(WaitFor([list] { return !list->Loading(); }));
    EXPECT_FALSE(Names(list).contains(name)) << "on a refresh";
    list->Module()->Close();
    QApplication::processEvents();
    list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(Names(list).contains(name)) << "on a new load";
}

namespace {

// A front desk who lists clients and adds client records, at a practice that
// logs every record opened.
class FrontDeskClientsEndToEnd : public ClientsEndToEnd
{
protected:
    int Desk = 0;
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Desk = Server.AddUser(QStringLiteral("fred"), QStringLiteral("Fred#2026pw"), QString(), 1);
        Server.SetPrivilege(Desk, 1, TKalmoraClientListModule::ID(), 0x8000);
        Server.SetPrivilege(Desk, 1, 10011, 0x8000 | 1);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("fred"), QStringLiteral("Fred#2026pw"), 1, true));
        Res->GlobalSettings()->SetRecordViewLog(true);
    }
};

} // namespace

// "Copy && paste" opens the copy as every record is opened: the view log has it.
TEST_F(FrontDeskClientsEndToEnd, TheCopyOfAClientOpensAsEveryRecordAndIsLogged)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    int row = -1;
    for (int r = 0; r < list->grdList->RowCount() && row < 0; ++r)
        if (list->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == 101)
            row = r;
    ASSERT_GE(row, 0);
    list->grdList->SetCurrentRow(row);
    const int before = Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM CONTACT")).toInt();
    list->actCloneClientExecute();
    const int copy = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'")).toInt();
    ASSERT_GT(copy, before);
    TKCustomModule *active = Manager->ActiveModule();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->GetContexts(QStringLiteral("ClientID")).toInt(), copy);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_VIEW_LOG WHERE CONTACT_ID = ? AND USER_ID = ?"),
                            {copy, Desk})
                  .toInt(),
              1);
}
