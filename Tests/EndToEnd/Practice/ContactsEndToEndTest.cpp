// The provider, physician and other-contact lists and the doctor and other
// contact records against the development server on the demo database, as
// a new user meets them: the lists open from their menus with demo rows and
// zones, the searches find and flag, and a new doctor saved from the list
// comes back selected in it.
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Images/OrbelDBImage.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraDoctorDetailModule.h"
#include "Practice/KalmoraDoctorListModule.h"
#include "Practice/KalmoraOtherContactDetailModule.h"
#include "Practice/KalmoraLocationDetailModule.h"
#include "Practice/KalmoraLocationListModule.h"
#include "Practice/KalmoraProviderListModule.h"
#include "KalmoraClasses.User.h"
#include <QTemporaryDir>
#include <QFile>
#include "Practice/KalmoraTreatmentLocatoinDetailModule.h"
#include "Practice/KalmoraTreatmentLocationListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QImage>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace ContactsEndToEndLocal {

// Opens lists and records through the module manager as a user does, edits them through their own
// controls and actions, and then checks both the screen and the rows in the server's database.
// Each test gets its own server with demo data and an administrator signed in; some change tables
// directly and then reload what the client had already read. Messages that would stop a user are
// collected in Res->Shown, and a test clears them after checking so that the next count starts
// from zero.
class ContactsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Res->LoadSettings(); // as the main window does once signed in
    }

    // The screen is taken from the module that is active after ShowModule. The result is null when
    // no module is active or when its form is of another type, so callers check it before use.
    template <class T> T *Open(const char *AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(QString::fromLatin1(AName), AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<T *>(module->Form()) : nullptr;
    }

    // The record screen the list's "New" opens.
    template <class T> T *NewFromList(TKalmoraListModuleForm *AList)
    {
        // Updating first brings the action's enabled state up to date for the Execute that
        // follows.
        AList->actNewRecord->Update();
        if (!AList->actNewRecord->Execute() || !Manager->ActiveModule())
            return nullptr;
        return qobject_cast<T *>(Manager->ActiveModule()->Form());
    }

    // Flags the IDs and deletes them from the list; the server keeps at least
    // one, which the list tells once.
    void DeleteAndExpectARefusal(TKalmoraListModuleForm *AList, const QList<int> &AIDs)
    {
        // Flags are kept as text, so the numbers are converted before they are added.
        for (int id : AIDs)
            AList->Selections()->Add(QString::number(id));
        AList->actDeleteRecords->Update();
        ASSERT_TRUE(AList->actDeleteRecords->Execute());
        // One message is expected however many IDs were flagged.
        ASSERT_EQ(Res->Shown.size(), 1);
        EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Failed to delete location(s)!|")));
        // Emptied so that a second call in the same test can again expect exactly one message.
        Res->Shown.clear();
    }

    // Reads the values from the grid rather than from the data set, so the result has the order
    // and the filter that the user sees.
    static QStringList Column(TKalmoraListModuleForm *AForm, const char *AField)
    {
        QStringList out;
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            out << AForm->grdList->FieldByName(QString::fromLatin1(AField), r);
        return out;
    }
};

} // namespace ContactsEndToEndLocal

using ContactsEndToEnd = ContactsEndToEndLocal::ContactsEndToEnd;

TEST_F(ContactsEndToEnd, ListsOpenWithDemoRowsZonesAndSearches)
{
    auto *providers =
        OpenFromMenu<TKalmoraProviderListModuleForm>("M_2_7", "HOUSEKEEPING", "Contacts", "Providers");
    ASSERT_TRUE(providers);
    SaveShot(providers, "40-provider-list", {1100, 720});
    EXPECT_TRUE(Column(providers, "DISPLAY_NAME").contains(QStringLiteral("Hart, Emily")));
    // isHidden tells whether the widget itself was hidden, whereas isVisible would also depend on
    // its window being shown.
    EXPECT_FALSE(providers->gbxOptionBar->isHidden());
    EXPECT_TRUE(providers->colZone->Visible());
    EXPECT_EQ(providers->colLicense->Header()->Caption(), QStringLiteral("NPI #"));
    // The demo provider with a six-digit phone carries the warning.
    const int sara = int(Column(providers, "DISPLAY_NAME").indexOf(QStringLiteral("Lindqvist, Sara")));
    const int emily = int(Column(providers, "DISPLAY_NAME").indexOf(QStringLiteral("Hart, Emily")));
    // indexOf gives -1 for a name that is not there, which must not go on as a row number.
    ASSERT_GE(sara, 0);
    EXPECT_EQ(providers->StatusImage(sara), 1);
    // -1 means no picture in the status column, and 1 is the warning.
    EXPECT_EQ(providers->StatusImage(emily), -1);
    EXPECT_TRUE(providers->SearchByLastName(QStringLiteral("ok")));
    // The module remembers which kind of search ran last: 1 after the last name here, 4 after the
    // licence search of the physicians below.
    EXPECT_EQ(providers->Module()->GetContexts(QStringLiteral("SearchBy")).toInt(), 1);

    // One zone: only its providers, the zone column hidden.
    const int zoneB = Server.Scalar(QStringLiteral("SELECT ID FROM ZONE WHERE DESCRIPTION = 'Zone B'")).toInt();
    // The entry is found by the zone's ID stored with it, so its place in the box does not matter.
    providers->cbxZones->setCurrentIndex(providers->cbxZones->findData(zoneB));
    // Qt sends activated when a user chooses an entry and not for setCurrentIndex, so the test
    // sends it itself.
    emit providers->cbxZones->activated(providers->cbxZones->currentIndex());
    EXPECT_EQ(providers->ZoneID(), zoneB);
    EXPECT_EQ(Column(providers, "DISPLAY_NAME"), QStringList{QStringLiteral("Okafor, Daniel")});
    // With one zone chosen each row would show the same zone, so the column goes away.
    EXPECT_FALSE(providers->colZone->Visible());

    auto *doctors = OpenFromMenu<TKalmoraDoctorListModuleForm>("M_A_6", "OPERATIONS", nullptr, "Physicians");
    ASSERT_TRUE(doctors);
    EXPECT_TRUE(Column(doctors, "DISPLAY_NAME").contains(QStringLiteral("Capital Sports Medicine")));
    SaveShot(doctors, "41-physician-list", {1100, 720});
    // The practice's words for region and postal code head their columns.
    EXPECT_EQ(doctors->grdList->GetColumnByName(QStringLiteral("colRegion"))->Header()->Caption(), "State");
    EXPECT_EQ(doctors->grdList->GetColumnByName(QStringLiteral("colPostalCode"))->Header()->Caption(), "Zip Code");
    EXPECT_TRUE(doctors->SearchByLicense(QStringLiteral("1902")));
    EXPECT_EQ(doctors->SearchResults()->Count(), 1);
    EXPECT_FALSE(doctors->SearchByLicense(QStringLiteral("0000")));
    // A search without a match empties the earlier result instead of leaving the one found for
    // 1902.
    EXPECT_EQ(doctors->SearchResults()->Count(), 0);
    EXPECT_EQ(doctors->Module()->GetContexts(QStringLiteral("SearchBy")).toInt(), 4);
    // Flagging by a category replaces the flags there were.
    doctors->Selections()->Add(QStringLiteral("5113"));
    // The category is read from doctor 5111, so the test does not depend on the number the demo
    // data gives it.
    const int referral = Server.Scalar(QStringLiteral("SELECT CATEGORY_ID FROM DOCTOR WHERE ID = 5111")).toInt();
    ASSERT_GT(referral, 0);
    // Takes the place of the category dialog: AID receives the choice, and true means it was
    // accepted.
    doctors->OnPickCategory = [referral](const QString &ACaption, const QString &ACategories, int &AID) {
        EXPECT_EQ(ACaption, QStringLiteral("Find Doctor by Category"));
        EXPECT_FALSE(ACategories.isEmpty());
        AID = referral;
        return true;
    };
    doctors->FlagByCategory();
    // Moreau and the clients' family physicians of her category.
    EXPECT_EQ(doctors->Selections()->CommaText(), QStringLiteral("201,202,203,5111"));

    auto *others = OpenFromMenu<TKalmoraOtherContactListModuleForm>("M_A_7", "OPERATIONS", nullptr, "Other Contacts");
    ASSERT_TRUE(others);
    SaveShot(others, "42-other-contact-list", {1100, 720});
    EXPECT_TRUE(Column(others, "CATEGORY").contains(QStringLiteral("Employer")));
    EXPECT_GT(others->cbxCategory->count(), 1);
    EXPECT_TRUE(others->SearchByPhone(QStringLiteral("555-0162")));
    // Search results are IDs kept as text.
    EXPECT_EQ(others->SearchResults()->Strings(0), QStringLiteral("5122"));
}

// Follows one new doctor from the list's "New" through two saves, the payor numbers and back to
// the list. The order matters: the payor numbers belong to a stored doctor, and the list can
// select the new row just after it has been saved.
TEST_F(ContactsEndToEnd, ANewDoctorSavedFromTheListComesBackSelected)
{
    auto *doctors = OpenFromMenu<TKalmoraDoctorListModuleForm>("M_A_6", "OPERATIONS", nullptr, "Physicians");
    ASSERT_TRUE(doctors);
    auto *doctor = NewFromList<TKalmoraDoctorDetailModuleForm>(doctors);
    ASSERT_TRUE(doctor);
    EXPECT_EQ(doctor->DisplayName(), QStringLiteral("New Doctor"));
    doctor->cbxCompanyName->ChangeValue(QStringLiteral("Riverside Clinic"));
    EXPECT_TRUE(doctor->IsModified(QStringLiteral("Doctor.Contact")));
    // Just the company name was typed, yet the detail row counts as changed too: a new doctor
    // needs a row in both tables. Once saved, a change of the licence marks the detail row alone,
    // as checked further down.
    EXPECT_TRUE(doctor->IsModified(QStringLiteral("Doctor.Detail")));
    EXPECT_EQ(doctor->DisplayName(), QStringLiteral("Riverside Clinic"));
    ASSERT_TRUE(doctor->ApplyChanges());
    // Read after the save, because the server gives the number.
    const int id = doctor->RecordID();
    ASSERT_GE(id, 1000);
    // The two columns are joined into one text because Scalar returns a single value.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE || '/' || COMPANY_NAME FROM CONTACT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("DR/Riverside Clinic"));
    // a new doctor takes the practice's defaults of every contact beside its type
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AUTOCALL_PHONE || AUTOTEXT_PHONE FROM CONTACT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("XX"));
    // The doctor's own row is stored under the same ID as the contact row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCTOR WHERE ID = ?"), {id}).toInt(), 1);

    // Only the row that changes goes once saved; the payor numbers now take edits.
    doctor->edtLicense->ChangeValue(QStringLiteral("1234567890"));
    EXPECT_FALSE(doctor->IsModified(QStringLiteral("Doctor.Contact")));
    EXPECT_TRUE(doctor->IsModified(QStringLiteral("Doctor.Detail")));
    doctor->pgcDetails->SetActivePage(doctor->tshPayorNumbers);
    doctor->pgcDetails->OnChange(doctor->pgcDetails); // as a shown form's tab change reports it
    // The licence is in the table although ApplyChanges was not called after the edit: changing to
    // the payor numbers saved it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LICENSE FROM DOCTOR WHERE ID = ?"), {id}).toString(),
              QStringLiteral("1234567890"));
    EXPECT_FALSE(doctor->grdBillingNo->ReadOnly);
    ASSERT_TRUE(doctor->dsBillingNo->DataSet());
    EXPECT_GT(doctor->dsBillingNo->DataSet()->RecordCount(), 0);

    // The payor name box finds a payor by the start of its name.
    const int payors = doctor->grdBillingNo->RowCount();
    ASSERT_GT(payors, 1);
    // The first four letters of the last payor in the grid. With more than one payor the search
    // has to move away from row 0, where the cursor is put next.
    const QString prefix = doctor->grdBillingNo->FieldByName(QStringLiteral("PAYOR_NAME"), payors - 1).left(4);
    doctor->grdBillingNo->SetCurrentRow(0);
    // Typed in lower case, so the search must find the name whatever its case.
    QTest::keyClicks(doctor->edtSearchPayor, prefix.toLower());
    QTest::keyClick(doctor->edtSearchPayor, Qt::Key_Return);
    // Compares the start of the name and not the row number, since an earlier payor may begin with
    // the same four letters.
    EXPECT_TRUE(doctor->grdBillingNo->FieldByName(QStringLiteral("PAYOR_NAME"), doctor->grdBillingNo->CurrentRow())
                    .startsWith(prefix, Qt::CaseInsensitive))
        << prefix.toStdString();
    // Leaving the box finds the payor again, the same text too; entering it empties it.
    doctor->grdBillingNo->SetCurrentRow(0);
    // The focus events are sent directly to the box, so the check does not depend on the window
    // being active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(doctor->edtSearchPayor, &out);
    EXPECT_TRUE(doctor->grdBillingNo->FieldByName(QStringLiteral("PAYOR_NAME"), doctor->grdBillingNo->CurrentRow())
                    .startsWith(prefix, Qt::CaseInsensitive));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(doctor->edtSearchPayor, &in);
    EXPECT_TRUE(doctor->edtSearchPayor->text().isEmpty());

    // Back in the list, the new doctor is the current row.
    doctor->actPublics->UpdateActions();
    Manager->ActiveModule()->Close();
    // Closing the record must bring back the same list form, not a new one.
    ASSERT_EQ(Manager->ActiveModule()->Form(), doctors);
    doctors->DoViewActivate(); // what the manager does in an active application
    EXPECT_EQ(doctors->Module()->GetContexts(QStringLiteral("ContextID")).toInt(), id);
    // Both the remembered ID and the grid's current row are checked: the first tells which record
    // the list looks for, the second that it was found.
    EXPECT_EQ(doctors->grdList->FieldByName(QStringLiteral("ID"), doctors->grdList->CurrentRow()).toInt(), id);
}

TEST_F(ContactsEndToEnd, OtherContactNamesAndANewContactStartsWithFurtherContact)
{
    auto *contact = Open<TKalmoraOtherContactDetailModuleForm>("M_0_A", {QStringLiteral("ContactID")}, {5121});
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->DisplayName(), QStringLiteral("Brennan, Molly"));
    contact->edtMiddleName->ChangeValue(QStringLiteral("Kate"));
    contact->chkMiddlePreferred->Click();
    // With the middle name marked as preferred it is added in quotation marks: Molly with Kate
    // becomes Brennan, Molly "Kate". The name follows the edits before anything is saved.
    EXPECT_EQ(contact->DisplayName(), QStringLiteral("Brennan, Molly \"Kate\""));
    ASSERT_TRUE(contact->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT MIDDLE_NAME FROM CONTACT WHERE ID = 5121")).toString(), "Kate");

    contact->actNewContact->Update();
    // The new contact is started in the same form, so contact stays valid and now shows another
    // record.
    ASSERT_TRUE(contact->actNewContact->Execute());
    // -1 marks a record that the server has not numbered yet.
    EXPECT_EQ(contact->RecordID(), -1);
    EXPECT_EQ(contact->DisplayName(), QStringLiteral("New Contact"));
    EXPECT_TRUE(contact->edtLastName->AsValue().isEmpty());
    contact->edtLastName->ChangeValue(QStringLiteral("Ortiz"));
    ASSERT_TRUE(contact->ApplyChanges());
    const int id = contact->RecordID();
    ASSERT_GE(id, 1000);
    // Not set on the screen by this test: a new contact gets N by default.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NO_FURTHER_CONTACT FROM OTHER WHERE ID = ?"), {id}).toString(), "N");
    // Contact 5121 was shown in this form before. Emptying the fields for the new contact must not
    // have written into its row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT MIDDLE_NAME FROM CONTACT WHERE ID = 5121")).toString(), "Kate");
}

TEST_F(ContactsEndToEnd, TreatmentLocationsAreSavedAndDeletedAndARefusalIsTold)
{
    auto *list = OpenFromMenu<TKalmoraTreatmentLocationListModuleForm>("M_7_7", "HOUSEKEEPING", "Scheduler",
                                                                      "Treatment Locations");
    ASSERT_TRUE(list);
    EXPECT_EQ(Column(list, "COMPANY_NAME"), (QStringList{"Main gym", "Pool"}));
    SaveShot(list, "44-treatment-location-list", {1100, 720});
    EXPECT_TRUE(list->gbxOptionBar->isHidden());
    auto *location = NewFromList<TKalmoraTreatmentLocationDetailModuleForm>(list);
    ASSERT_TRUE(location);
    // A new treatment location carries the same provisional name as an office.
    EXPECT_EQ(location->DisplayName(), QStringLiteral("New Office"));
    location->edtCompanyName->ChangeValue(QStringLiteral("Rooftop track"));
    ASSERT_TRUE(location->ApplyChanges());
    const int id = location->RecordID();
    ASSERT_GE(id, 1000);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATION WHERE ID = ?"), {id}).toInt(), 1);
    // Treatment locations share the LOCATION table and are told apart by the type TL in their
    // contact row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString(), "TL");
    Manager->ActiveModule()->Close();
    list->DoViewActivate();
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(), id);

    // No question; a location with a client under it stays and is reported.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 5131 WHERE ID = (SELECT MIN(ID) FROM CLIENT)"));
    // If the deletion asked a question, it would now be answered with no and nothing would go. The
    // new location does go, so none was asked.
    Res->AnswerQuestions = false;
    // One refusal does not stop the rest: 5131 has a client and stays, while the location added
    // above is deleted.
    ASSERT_NO_FATAL_FAILURE(DeleteAndExpectARefusal(list, {5131, id}));
    EXPECT_EQ(Column(list, "COMPANY_NAME"), (QStringList{"Main gym", "Pool"}));
}

TEST_F(ContactsEndToEnd, OfficesRefuseBadHoursASecondSiteAndALargeLogo)
{
    // A practice of one site (the demo runs with several).
    Server.Exec(QStringLiteral("UPDATE KALMORA SET MULTIPLE_SITE = 'N'"));
    // The settings were already read in SetUp, so the change made in the table has to be loaded
    // again.
    Res->LoadSettings();
    auto *list = OpenFromMenu<TKalmoraLocationListModuleForm>("M_2_6", "HOUSEKEEPING", "Contacts", "Offices");
    ASSERT_TRUE(list);
    EXPECT_EQ(Column(list, "CODE"), (QStringList{"MAIN", "NORTH"}));
    SaveShot(list, "43-office-list", {1100, 720});
    list->NewLocation();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Can't add new location|")));
    Res->Shown.clear();

    auto *office = Open<TKalmoraLocationDetailModuleForm>("M_0_9", {QStringLiteral("LocationID")}, {1});
    ASSERT_TRUE(office);
    EXPECT_EQ(office->DisplayName(), QStringLiteral("MAIN"));
    // The login office's region is the signed-in user's.
    const int indiana = Server.Scalar(QStringLiteral("SELECT ID FROM REGIONS WHERE CODE = 'IN'")).toInt();
    // The region box takes the ID of the region as text, not its code.
    office->cbxRegion->ChangeValue(QString::number(indiana));
    ASSERT_TRUE(office->ApplyChanges());
    // The signed-in user keeps a copy of the office's region, which must follow the save without a
    // new sign-in.
    EXPECT_EQ(Res->User()->RegionID(), indiana);

    // Start 9:00 and end 9:00: refused before anything is sent, and the office is kept.
    office->cbxStartTime->ChangeValue(QStringLiteral("540"));
    office->cbxEndTime->ChangeValue(QStringLiteral("540"));
    EXPECT_FALSE(office->ApplyChanges());
    EXPECT_FALSE(office->CheckDataIntegrity());
    // ApplyChanges and CheckDataIntegrity both refused, yet the user is told once.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Invalid office close time.")));
    Res->Shown.clear();
    // The stored hours are still those from before, 480 to 1080, which is 8:00 to 18:00.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME || '-' || END_TIME FROM LOCATION WHERE ID = 1")).toString(),
              "480-1080");

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("logo.png"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte more than 100 x 1024 = 102400.
    f.write(QByteArray(102401, 'x'));
    // Closed before the import so that all bytes are in the file when it is read.
    f.close();
    EXPECT_FALSE(office->LoadPictureFile(QStringLiteral("LOGO"), big));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Failed to import logo file.|")));
    Res->Shown.clear();
    // 1020 is 17:00, later than the start of 9:00 still standing in the form. The refused edit was
    // kept, so correcting one field is enough to save.
    office->cbxEndTime->ChangeValue(QStringLiteral("1020"));
    EXPECT_TRUE(office->ApplyChanges());
}

TEST_F(ContactsEndToEnd, OfficeLogoAndQRCodeFollowTheEditRightAndTheBillingSheetStaysOpen)
{
    // Returns the names of the enabled picture actions in the order of the action list. Each is
    // updated first, because the enabled state is worked out from the user's rights at that
    // moment.
    const auto enabled = [](TKalmoraLocationDetailModuleForm *AOffice) {
        QStringList out;
        for (TCustomAction *a : AOffice->actImages->List()) {
            a->Update();
            if (a->isEnabled())
                out << a->objectName();
        }
        return out;
    };
    auto *office = Open<TKalmoraLocationDetailModuleForm>("M_0_9", {QStringLiteral("LocationID")}, {1});
    ASSERT_TRUE(office);
    // An administrator may load and clear each of the three pictures.
    EXPECT_EQ(enabled(office), (QStringList{"actLoadLOGO", "actClearLOGO", "actLoadQRCODE", "actClearQRCODE",
                                            "actLoadBILLING_SHEET", "actClearBILLING_SHEET"}));

    // A user who may only look at offices.
    const int viewer = Server.AddUser(QStringLiteral("viewer"), QStringLiteral("view3r-pw"), QString(), 1);
    Server.SetPrivilege(viewer, 1, 11141, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("viewer"), QStringLiteral("view3r-pw"), 1, true));
    Res->LoadSettings();
    // Opened again under the viewer's sign-in; the form from the administrator's session is not
    // used after this.
    office = Open<TKalmoraLocationDetailModuleForm>("M_0_9", {QStringLiteral("LocationID")}, {1});
    ASSERT_TRUE(office);
    // The logo and the QR code need the right to edit offices, while the billing sheet can be
    // changed without it.
    EXPECT_EQ(enabled(office), (QStringList{"actLoadBILLING_SHEET", "actClearBILLING_SHEET"}));
}

// A tax charged at a rate but booked to no ledger account carries the
// warning in the tax grid's status column.
TEST_F(ContactsEndToEnd, ATaxWithARateAndNoLedgerAccountIsMarked)
{
    auto *office = Open<TKalmoraLocationDetailModuleForm>("M_0_9", {QStringLiteral("LocationID")}, {1});
    ASSERT_TRUE(office);
    // Shown, as the user chooses the tab: the page control tells a shown form only.
    office->show();
    // Lets the form finish being shown before the tab is changed.
    QCoreApplication::processEvents();
    office->pgcDetails->SetActivePage(office->tshTaxes);
    ASSERT_GE(office->grdTaxes->RowCount(), 2);
    EXPECT_EQ(office->grdTaxes->Columns()->GetItem(0), office->colTaxStatus);
    EXPECT_EQ(office->colTaxStatus->Header()->Caption(), QStringLiteral("!"));
    // Kept by tax code, so the order of the rows in the grid does not matter.
    QMap<QString, int> images;
    for (int r = 0; r < office->grdTaxes->RowCount(); ++r)
        images.insert(office->grdTaxes->FieldByName(QStringLiteral("CODE"), r), office->TaxStatusImage(r));
    // The demo charges GST at 5 without an account; PST has no rate here.
    EXPECT_EQ(images.value(QStringLiteral("GST")), 1);
    // 0 stands for a tax that is not in the grid. It differs from both 1 and -1, so a missing row
    // fails instead of passing for an unmarked one.
    EXPECT_EQ(images.value(QStringLiteral("PST"), 0), -1);
    Server.Exec(QStringLiteral("UPDATE LOCATION_TAX SET LEDGER_ACCOUNT_ID = (SELECT MIN(ID) FROM LEDGERACCOUNT) "
                               "WHERE LOCATION_ID = 1"));
    // The update went to the server behind the form's back, so the taxes are read again before the
    // marks are checked.
    office->LoadTaxes();
    for (int r = 0; r < office->grdTaxes->RowCount(); ++r)
        EXPECT_EQ(office->TaxStatusImage(r), -1) << r;
}

// "New location" shows empty pictures and puts the cursor in the first
// field; the office shown before keeps its logo.
TEST_F(ContactsEndToEnd, ANewOfficeShowsNoPicturesOfTheOneBeforeAndStartsInItsFirstField)
{
    // Set in the client's settings for this session. In a practice of one site a new office would
    // be refused with a message.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *office = Open<TKalmoraLocationDetailModuleForm>("M_0_9", {QStringLiteral("LocationID")}, {1});
    ASSERT_TRUE(office);
    office->show();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    // A small real picture, since it has to be shown afterwards; the file type follows from the
    // .png ending.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(office->LoadPictureFile(QStringLiteral("LOGO"), file));
    ASSERT_TRUE(office->ApplyChanges());
    // Makes sure that there is a logo to clear; without it the empty pictures checked below would
    // prove nothing.
    ASSERT_FALSE(office->imgLogo->Picture().Empty());

    office->actNewLocation->Update();
    ASSERT_TRUE(office->actNewLocation->Execute());
    EXPECT_EQ(office->RecordID(), -1);
    for (TKDBImage *image : {office->imgLogo, office->imgQRCode, office->imgBillingSheet})
        EXPECT_TRUE(image->Picture().Empty()) << image->objectName().toStdString();
    // A window remembers which of its widgets has the focus even while it is not the active
    // window, so this works off screen.
    QWidget *focused = office->window()->focusWidget();
    // The edit may hand the focus to a widget inside it, so one of its children counts as well.
    EXPECT_TRUE(focused == office->edtCompanyName || office->edtCompanyName->isAncestorOf(focused))
        << (focused ? focused->objectName().toStdString() : std::string("none"));
    // Emptying the pictures must not count as an edit of the new office.
    EXPECT_FALSE(office->IsModified());
    // Office 1 still has its logo in the table: the pictures were cleared on the screen and not in
    // its record.
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT LENGTH(LOGO) FROM LOCATION WHERE ID = 1")).toInt(), 0);
}

TEST_F(ContactsEndToEnd, DeletingThreeOfficesOfWhichTwoGoReloadsTheListAndWarns)
{
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *list = OpenFromMenu<TKalmoraLocationListModuleForm>("M_2_6", "HOUSEKEEPING", "Contacts", "Offices");
    ASSERT_TRUE(list);
    // Two offices added from the list, as a user adds them.
    QList<int> added;
    // Each pass saves an office, closes its record and activates the list again by hand, so the
    // second one starts from a list that already shows the first.
    for (const char *code : {"EAST", "WEST"}) {
        auto *office = NewFromList<TKalmoraLocationDetailModuleForm>(list);
        ASSERT_TRUE(office);
        office->edtCode->ChangeValue(QString::fromLatin1(code));
        office->edtCompanyName->ChangeValue(QStringLiteral("%1 office").arg(QString::fromLatin1(code)));
        ASSERT_TRUE(office->ApplyChanges());
        added << office->RecordID();
        ASSERT_GE(added.last(), 1000);
        Manager->ActiveModule()->Close();
        ASSERT_EQ(Manager->ActiveModule()->Form(), list);
        list->DoViewActivate();
    }
    // The list is sorted by code, so the new offices stand around the two of the demo data.
    EXPECT_EQ(Column(list, "CODE"), (QStringList{"EAST", "MAIN", "NORTH", "WEST"}));

    // The main office has clients under it: the server keeps it and deletes the other two.
    ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE LOCATION_ID = 1")).toInt(), 0);
    // Any question asked before deleting is answered with yes.
    Res->AnswerQuestions = true;
    ASSERT_NO_FATAL_FAILURE(DeleteAndExpectARefusal(list, {1, added[0], added[1]}));
    EXPECT_EQ(Column(list, "CODE"), (QStringList{"MAIN", "NORTH"}));
    // The flags are dropped with the reload, so the IDs of deleted offices do not stay selected
    // for the next action.
    EXPECT_EQ(list->Selections()->Count(), 0);
    // A deleted office keeps its contact row, marked with DELETED = 'Y', which is why two rows are
    // still found.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID IN (?, ?) AND DELETED = 'Y'"),
                            {added[0], added[1]})
                  .toInt(),
              2);

    // Nothing deleted at all: still warned, and the list stays as it was.
    ASSERT_NO_FATAL_FAILURE(DeleteAndExpectARefusal(list, {1}));
    EXPECT_EQ(Column(list, "CODE"), (QStringList{"MAIN", "NORTH"}));
}

TEST_F(ContactsEndToEnd, ANewOfficeIsListedAtSignInAndSignedInTo)
{
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *list = OpenFromMenu<TKalmoraLocationListModuleForm>("M_2_6", "HOUSEKEEPING", "Contacts", "Offices");
    ASSERT_TRUE(list);
    auto *office = NewFromList<TKalmoraLocationDetailModuleForm>(list);
    ASSERT_TRUE(office);
    office->edtCode->ChangeValue(QStringLiteral("LAKE"));
    office->edtCompanyName->ChangeValue(QStringLiteral("Lakeside Clinic"));
    ASSERT_TRUE(office->ApplyChanges());
    const int id = office->RecordID();
    ASSERT_GE(id, 1000);

    // The office list of the sign-in screen, as it asks for it before anyone signs in.
    const QStringList offices =
        VarToStr(Res->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Locations"), {}))
            .remove(u'\r')
            .split(u'\n');
    EXPECT_TRUE(offices.contains(QStringLiteral("Lakeside Clinic=%1").arg(id))) << offices.join(u'|').toStdString();
    // LOCATIONS is not the LOCATION table read in the other tests; a saved office must show up
    // there too, first with its code and then with its new name.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CODE FROM LOCATIONS WHERE ID = ?"), {id}).toString(),
              QStringLiteral("LAKE"));

    // A renamed office goes by its new name there.
    office->edtCompanyName->ChangeValue(QStringLiteral("Lakeside Physio"));
    ASSERT_TRUE(office->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Lakeside Physio"));

    // A second client beside the one signed in by SetUp, as if the program were started at another
    // desk.
    TEndToEndResources other;
    ASSERT_EQ(other.Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), Server.Port()), 1);
    // The new office's ID goes in as the office to sign in to; a result above 0 means that the
    // server accepted it.
    EXPECT_GT(other.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), id), 0);
}

TEST_F(ContactsEndToEnd, WithoutZonesTheZoneBarAndColumnHideAndAnUnnamedDoctorIsNoName)
{
    // Contacts let go of their zones before the zones are deleted, so none refers to a zone that
    // is gone.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET ZONE_ID = NULL"));
    Server.Exec(QStringLiteral("DELETE FROM ZONE"));
    // The screen is asked for zone 2 on purpose, although there are no zones left.
    auto *providers = Open<TKalmoraProviderListModuleForm>("M_2_7", {QStringLiteral("ZoneID")}, {2});
    ASSERT_TRUE(providers);
    EXPECT_TRUE(providers->gbxOptionBar->isHidden());
    EXPECT_FALSE(providers->colZone->Visible());
    // The zone asked for is dropped and 0 stands for no zone, so the list is not filtered by it.
    EXPECT_EQ(providers->ZoneID(), 0);
    // Daniel Okafor was in Zone B; he is listed now that no zone filter applies.
    EXPECT_TRUE(Column(providers, "DISPLAY_NAME").contains(QStringLiteral("Okafor, Daniel")));

    auto *doctors = Open<TKalmoraDoctorListModuleForm>("M_A_6");
    ASSERT_TRUE(doctors);
    EXPECT_TRUE(doctors->gbxOptionBar->isHidden());
    auto *doctor = NewFromList<TKalmoraDoctorDetailModuleForm>(doctors);
    ASSERT_TRUE(doctor);
    EXPECT_EQ(doctor->DisplayName(), QStringLiteral("New Doctor"));
    // The licence is the one field filled in, so the doctor is saved without a person's or a
    // company's name.
    doctor->edtLicense->ChangeValue(QStringLiteral("5550001111"));
    ASSERT_TRUE(doctor->ApplyChanges());
    ASSERT_GE(doctor->RecordID(), 1000);
    // "New Doctor" holds until the first save; after it a record without a name is shown as "<No
    // Name>".
    EXPECT_EQ(doctor->DisplayName(), QStringLiteral("<No Name>"));
}
