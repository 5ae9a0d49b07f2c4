// The client record without a server: which rows a save sends, the new
// client's IDs and file number, the caption, the birth-date and duplicate
// checks, the field marks, the cards, the guardian and the contacts.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "DisplayFormatCases.h"
#include "Calendar/OrbelCalendars.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraDoctorDetailModule.h"
#include "Practice/KalmoraOtherContactDetailModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "Records/KalmoraDischargeIncidentDialogModule.h"
#include "Records/KalmoraScannerFactory.h"
#include "Editors/OrbelHintWindow.h"
#include "FormControls/OrbelLabel.h"
#include "Images/OrbelDBImage.h"
#include "MemTable.h"
#include "StringList.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Tests the client record by opening the real form in a subclass whose dialogs, hints, errors and
// mail calls are recorded or answered by fields. A small module registers that form under its own
// name so that the fake host can open it. The fixture queues contact, client and guardian rows
// before opening; the tests then edit through the controls and read the data sets, the names sent
// and the recorded server calls. Queued answers under one function name are used in order, so a
// changed order of reads in the form needs the same change here.
class TClientDetailTestForm : public TKalmoraClientDetailModuleForm
{
    Q_OBJECT
public:
    using TKalmoraClientDetailModuleForm::TKalmoraClientDetailModuleForm;
    // Data set names in the order they were sent; tests compare the order too.
    QStringList Sent;
    // Header and message joined by "|", so one string can be checked from both ends.
    QStringList Hints;
    QStringList Errors;
    // Taken from the front, one per question; once empty, the answer is 1. The duplicate test uses
    // 0 to go back and fix, -1 to delete and 1 to fix later.
    std::deque<int> DuplicateAnswers;
    int DuplicateQuestions = 0;
    QStringList Mailed;
    // The ID the faked new-contact dialog returns; -1 plays a cancelled dialog.
    int NewContactID = -1;
    QStringList NewContactCaptions;
    // The file the open-picture dialog gives; empty: cancelled.
    QString PhotoFile;

    // Records the name after the inherited send, so an exception there leaves it out of Sent.
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override
    {
        TKalmoraClientDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
        Sent << ADataSetName;
    }

protected:
    // Stands in for the question box. Counts before it answers, so questions met by the default
    // answer are counted too.
    int AskDuplicate() override
    {
        ++DuplicateQuestions;
        const int answer = DuplicateAnswers.empty() ? 1 : DuplicateAnswers.front();
        if (!DuplicateAnswers.empty())
            DuplicateAnswers.pop_front();
        return answer;
    }
    void ShowFieldHint(QWidget *, const QString &AHeader, const QString &AMessage) override
    {
        Hints << AHeader + QLatin1Char('|') + AMessage;
    }
    void ShowError(const QString &, const QString &AInstruction, const QString &) override { Errors << AInstruction; }
    void OpenMailTo(const QString &AAddress) override { Mailed << AAddress; }
    // The new-contact dialog: the next answer, with its phone and fax.
    int ExecuteNewContactDialog(int, const QString &ACaption, const QString &, const QStringList &, QString &WorkPhone,
                                QString &Fax, QString &License, int &CategoryID) override
    {
        // Noted even when the dialog is cancelled, so one cancelled and one accepted call give two
        // captions.
        NewContactCaptions << ACaption;
        // The details are filled in on a cancel as well; the caller has to judge by the returned
        // ID, not by these values.
        WorkPhone = QStringLiteral("2175550199");
        Fax = QStringLiteral("2175550198");
        License = QStringLiteral("L-1");
        CategoryID = 4;
        return NewContactID;
    }
    // The path is handed over in both cases, and the result says whether one was chosen.
    bool ChoosePhotoFile(QString &AFileName) override
    {
        AFileName = PhotoFile;
        return !PhotoFile.isEmpty();
    }
};

// Ties the test form to a module that the host can open by name; the rest of the behaviour is
// inherited.
class TClientDetailTestModule : public TKalmoraClientDetailModule
{
    Q_OBJECT
public:
    using TKalmoraClientDetailModule::TKalmoraClientDetailModule;
    // Must match the name given to Host.Open in the fixture and in the pickers test.
    static QString ModuleName() { return QStringLiteral("T_CLIENTDETAIL"); }
    static int ID() { return 99011; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TClientDetailTestForm>(); }
};
// A global object, so the module is registered before the tests run.
TKalmoraModuleRegistrar<TClientDetailTestModule> ClientDetailTestRegistrar;

// The doctor and contact records the pickers open (referenced so that
// their units, which register them, are linked in).
[[maybe_unused]] const QMetaObject *const RecordScreens[] = {&TKalmoraDoctorDetailModule::staticMetaObject,
                                                              &TKalmoraOtherContactDetailModule::staticMetaObject};

// Builds an in-memory table whose column types follow from the field names, with at most one row.
TMemTable *Table(const QStringList &AFields, const QVariantList &ARow = {})
{
    auto *t = new TMemTable;
    for (const QString &f : AFields) {
        // The "ID" ending alone decides: CLIENT_GUARDIANID and INCIDENT_ID become integers, while
        // FILE_NUMBER falls through to text. A new text field must not end in "ID".
        if (f == QLatin1String("ID") || f.endsWith(QLatin1String("_ID")) || f.endsWith(QLatin1String("ID")))
            t->FieldDefs().Add(f, ftInteger);
        else if (f == QLatin1String("BIRTH_DATE"))
            t->FieldDefs().Add(f, ftDate);
        else if (f == QLatin1String("PHOTO"))
            t->FieldDefs().Add(f, ftGraphic);
        else
            t->FieldDefs().Add(f, ftString, 64);
    }
    // The columns are made from the definitions, so these have to be complete first.
    t->CreateDataSet();
    // Without values the table stays empty, which is how a new client or a missing guardian looks
    // to the form.
    if (!ARow.isEmpty()) {
        t->Append();
        // Values go by position. A short row or an invalid QVariant leaves the field null, as with
        // the work phone in OpenSaved.
        for (int i = 0; i < ARow.size() && i < AFields.size(); ++i)
            if (ARow[i].isValid())
                t->FieldByName(AFields[i])->SetValue(ARow[i]);
        t->Post();
        // As a dataset read from the server: nothing of it waits to be sent.
        t->MergeChangeLog();
    }
    t->First();
    return t;
}

// Rows are matched to these names by position, so a field inserted in the middle shifts the values
// in OpenSaved and in the guardian row.
const QStringList ContactFields{"ID", "CONTACT_TYPE", "FIRST_NAME", "MIDDLE_NAME", "LAST_NAME", "IS_MIDDLE_PREFERRED",
                                "HOME_PHONE", "WORK_PHONE", "OTHER_PHONE", "FAX", "HOME_EMAIL", "WORK_EMAIL",
                                "POSTAL_CODE", "COUNTRY_ID", "CITY"};
// PHOTO stands last and the saved row stops before it, so that client opens without a picture.
const QStringList ClientFields{"ID", "FILE_NUMBER", "BIRTH_DATE", "GENDER", "LOCATION_ID", "CLIENT_GUARDIANID",
                               "WEB_APPROVED", "CARD1_IS_PRIMARY", "CARD2_IS_PRIMARY", "CARD1_ACCOUNTNO",
                               "CARD1_SECURITYCODE", "CARD1_NAME", "PHOTO"};

class ClientDetailTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Points into the module opened by Host; each opening sets it again, and it is null until
    // then.
    TClientDetailTestForm *Form = nullptr;

    // Opens a saved client (ID above 0) or a new one, with the rows given.
    void Open(int AClientID, TDataSet *AContact, TDataSet *AClient, int AGuardianID = -1)
    {
        Host.Resources.SignInWith({{10011, 0x8000 | 1 | 2 | 4}, {10027, 0x8000 | 2}}, 1);
        auto &r = Host.Resources;
        // The client's contact row has to be queued before the guardian's below, because both are
        // read under the name CONTACT_DETAIL.
        r.Answer("CONTACT_DETAIL", QVariant(), AContact);
        r.Answer("CLIENT_DETAIL", QVariant(), AClient);
        r.Answer("Gender", QStringLiteral("Male=M\r\nFemale=F"));
        // For a new client no guardian answers are queued; they would otherwise stay in the queue
        // for a later read.
        if (AClientID > 0) {
            // Only the key, type, first and last name are given; the guardian's phones and address
            // stay null until a test fills them.
            r.Answer("CONTACT_DETAIL", QVariant(),
                     AGuardianID > 0 ? Table(ContactFields, {AGuardianID, "GU", "Rita", QVariant(), "Smith"})
                                     : Table(ContactFields));
            r.Answer("CLIENT_GUARDIAN", QVariant(),
                     AGuardianID > 0 ? Table({"ID", "CLIENT_ID", "SAME_AS_CLIENT"}, {AGuardianID, AClientID, "N"})
                                     : Table({"ID", "CLIENT_ID", "SAME_AS_CLIENT"}));
        }
        TKCustomModule *module = Host.Open("T_CLIENTDETAIL", {"ClientID", "LocationID"}, {AClientID, 1});
        // A fatal failure leaves just this helper, not the test, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE before they use Form.
        ASSERT_TRUE(module);
        Form = qobject_cast<TClientDetailTestForm *>(module->Form());
        ASSERT_TRUE(Form);
    }

    // Client 55, John "Jack" Smith, with a seven-digit home phone and a primary first card. The
    // tests count on these values.
    void OpenSaved(int AGuardianID = -1)
    {
        Open(55,
             Table(ContactFields, {55, "PT", "John", "Jack", "Smith", "N", "5551234", QVariant(), QVariant(), QVariant(),
                                   QVariant(), QVariant(), QVariant(), 2}),
             Table(ClientFields, {55, "F-1", QDate(1970, 1, 2), "M", 1, AGuardianID, "Y", "Y", "N",
                                  "4111111111111111", "737", "John Smith"}),
             AGuardianID);
    }
};

} // namespace

// A new client with only a first name: both rows with one new ID, and the
// next file number unless one was typed.
void SaveNewClient(ClientDetailTest &T, TScreenHost &Host, TClientDetailTestForm *&Form, bool ATyped)
{
    // Lets the form draw a file number for a client saved without one.
    Host.Resources.GlobalSettings()->SetAutoFileNumber(true);
    // Both numbers come through GetValue, so the order of these answers is the order of the reads:
    // the contact's ID first, the file number second.
    Host.Resources.Answer("GetValue", 1234); // SEQ_CONTACT
    Host.Resources.Answer("GetValue", 777);  // SEQ_FILENUMBER
    Form->edtFirstName->ChangeValue(QStringLiteral("Ann"));
    if (ATyped)
        Form->edtFileNumber->ChangeValue(QStringLiteral("T-9"));
    // Only the name was typed, yet the client row is listed too, since a new client needs both
    // rows.
    EXPECT_EQ(Form->ChangedDataSetNames(), (QStringList{"Client.Contact", "Client.Detail"}));
    ASSERT_TRUE(Form->ApplyChanges());
    EXPECT_EQ(Form->Sent, (QStringList{"Client.Contact", "Client.Detail"}));
    EXPECT_EQ(Form->GetClientID(), 1234);
    // A typed file number saves the second sequence call, so no number is used up for nothing.
    EXPECT_EQ(Host.Resources.CallsOf("GetValue").size(), ATyped ? 1u : 2u);
    TDataSet *client = Form->DataSetByName("Client.Detail");
    TDataSet *contact = Form->DataSetByName("Client.Contact");
    EXPECT_EQ(contact->FieldByName("ID")->AsInteger(), 1234);
    EXPECT_EQ(contact->FieldByName("CONTACT_TYPE")->AsString(), QStringLiteral("PT"));
    EXPECT_EQ(client->FieldByName("ID")->AsInteger(), 1234);
    // The location comes from the LocationID context given at opening, not from an edit.
    EXPECT_EQ(client->FieldByName("LOCATION_ID")->AsInteger(), 1);
    // "T-9" is kept as typed; otherwise the sequence value 777 is stored as text.
    EXPECT_EQ(client->FieldByName("FILE_NUMBER")->AsString(), ATyped ? QStringLiteral("T-9") : QStringLiteral("777"));
    EXPECT_EQ(Host.Resources.CallsOf("UpdateLastScheduleClient").size(), 1u);
    Q_UNUSED(T);
}

// The untyped variant: both sequence answers are used, 1234 for the two rows and 777 for the file
// number.
TEST_F(ClientDetailTest, ANewClientSendsBothRowsWithOneNewIDAndTheNextFileNumber)
{
    ASSERT_NO_FATAL_FAILURE(Open(-1, Table(ContactFields), Table(ClientFields)));
    SaveNewClient(*this, Host, Form, false);
}

// The typed variant shares the helper; the queued 777 stays unused.
TEST_F(ClientDetailTest, ANewClientKeepsATypedFileNumber)
{
    ASSERT_NO_FATAL_FAILURE(Open(-1, Table(ContactFields), Table(ClientFields)));
    SaveNewClient(*this, Host, Form, true);
}

TEST_F(ClientDetailTest, EditingOnlyThePhoneOfASavedClientSendsOnlyTheContactRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    Form->edtHomePhone->ChangeValue(QStringLiteral("5559876"));
    EXPECT_EQ(Form->ChangedDataSetNames(), QStringList{"Client.Contact"});
    ASSERT_TRUE(Form->ApplyChanges());
    EXPECT_EQ(Form->Sent, QStringList{"Client.Contact"});
    // A saved client has its key and file number, so no sequence is asked.
    EXPECT_EQ(Host.Resources.CallsOf("GetValue").size(), 0u);
}

TEST_F(ClientDetailTest, IncidentsLoadWithTheirTabAndThePrintLabelHintFollowsTheGuardianTab)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    EXPECT_EQ(Host.Resources.CallsOf("INCIDENT").size(), 0u) << "the Client tab shows: no incidents read";
    // Tabs change as the user changes them: on a shown, active window.
    Form->show();
    // Focus and tab changes depend on an active window; the events are then processed so that the
    // form has settled before the first change.
    QApplication::setActiveWindow(Form->window());
    QCoreApplication::processEvents();
    struct
    {
        TKCustomPage *Page;
        const char *Hint;
    } tabs[] = {{Form->tshGuardian, "Print label for current guardian"},
                {Form->tshDemographics, "Print label for current client"},
                {Form->tshIncidents, "Print label for current client"}};
    // The guardian tab comes first and a client tab after it, so the hint is seen changing and
    // changing back.
    for (const auto &t : tabs) {
        Form->pgcDetails->SetActivePage(t.Page);
        EXPECT_EQ(Form->actPrintLabel->Hint(), QString::fromLatin1(t.Hint));
    }
    // One read in total, made when the incidents tab was opened as the last of the three.
    EXPECT_EQ(Host.Resources.CallsOf("INCIDENT").size(), 1u);
}

TEST_F(ClientDetailTest, IncidentLocationsAreNoChoiceForASingleSite)
{
    // Set before opening, so the form finds the single-site setting when it sets up its location
    // boxes.
    Host.Resources.GlobalSettings()->SetAllowMultipleSites(false);
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    EXPECT_FALSE(Form->cbxBillingLocation->isEnabled());
    EXPECT_FALSE(Form->cbxServiceLocation->isEnabled());
}

TEST_F(ClientDetailTest, CaptionFromTheNameFields)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    QString caption;
    int image = -1;
    // Caption and image both follow the current edits, not the loaded row: the image is 24 for
    // "M", 25 for "F" and 10 with no gender.
    Form->GetClientCaption(55, image, caption);
    EXPECT_EQ(caption, QStringLiteral("Smith, John"));
    EXPECT_EQ(image, 24);
    // The middle name is added in quotes while the box is ticked; the first name stays in front of
    // it.
    Form->chkMiddlePreferred->SetChecked(true);
    Form->GetClientCaption(55, image, caption);
    EXPECT_EQ(caption, QStringLiteral("Smith, John \"Jack\""));
    Form->cbxGender->ChangeValue(QStringLiteral("F"));
    Form->GetClientCaption(55, image, caption);
    EXPECT_EQ(image, 25);
    // The casts give both pointers one type, which the braced list needs.
    for (TKCustomEdit *e : {static_cast<TKCustomEdit *>(Form->edtFirstName), static_cast<TKCustomEdit *>(Form->edtLastName)})
        e->ChangeValue(QString());
    Form->cbxGender->ChangeValue(QString());
    Form->GetClientCaption(55, image, caption);
    EXPECT_EQ(caption, QStringLiteral("<No Name>"));
    EXPECT_EQ(image, 10);
    // The ID passed in decides here: -1 gives the new-client caption although client 55 is open.
    Form->GetClientCaption(-1, image, caption);
    EXPECT_EQ(caption, QStringLiteral("New Client"));

    // A caption-bar entry that is no number keeps the current client.
    QString option = QStringLiteral("Somebody=abc");
    // The part after "=" is read as the client's ID; "abc" gives none, so client 55 stays.
    Form->ModuleOptions(3, option, image);
    EXPECT_EQ(Form->GetClientID(), 55);
}

TEST_F(ClientDetailTest, BirthDatesBeforeTheCalendarStartAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // One day below the limit: 29 December 1899 is refused and the 30th, tested further down, is
    // accepted.
    Form->edtBirthDate->SetAsDate(QDate(1899, 12, 29));
    EXPECT_FALSE(Form->CheckDataIntegrity());
    ASSERT_EQ(Form->Hints.size(), 1);
    // The start of the string is the hint's header and the "|" comes from the recorder; the date
    // between the two ends is left unchecked.
    EXPECT_TRUE(Form->Hints[0].startsWith(QStringLiteral("Invalidate birth date.|")));
    EXPECT_TRUE(Form->Hints[0].endsWith(QStringLiteral(" is not a valid date")));
    // A failed check brings up the tab that holds the faulty field.
    EXPECT_EQ(Form->pgcDetails->ActivePage(), Form->tshDemographics);
    Form->edtBirthDate->SetAsDate(QDate(1899, 12, 30));
    EXPECT_TRUE(Form->CheckDataIntegrity());
}

TEST_F(ClientDetailTest, DuplicatesAreAskedAboutUntilTheViewIsInitialisedAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    EXPECT_TRUE(Form->CheckDataIntegrity()) << "not armed before a name or birth-date edit";
    EXPECT_EQ(Form->DuplicateQuestions, 0);
    // An edit of the name arms the check; the call above passes without asking because nothing has
    // been edited yet.
    Form->edtLastName->ChangeValue(QStringLiteral("Smyth"));
    EXPECT_TRUE(Form->AutoCheckDuplicates());
    // One reply for each of the three checks below, in this order.
    Form->DuplicateAnswers = {0, -1, 1};
    // A count of 2 for each check, so that each one finds duplicates and asks.
    for (int i = 0; i < 3; ++i)
        Host.Resources.Answer("CheckDuplicatedClients", 2);
    // Moves away from the name's tab, so that the return to tshGeneral below proves the check
    // switched pages.
    Form->pgcDetails->SetActivePage(Form->tshGuardian);
    EXPECT_FALSE(Form->CheckDataIntegrity()) << "Fix NOW";
    EXPECT_EQ(Form->pgcDetails->ActivePage(), Form->tshGeneral);
    EXPECT_TRUE(Form->CheckDataIntegrity()) << "Delete";
    const auto archive = Host.Resources.CallsOf("ArchiveRecord");
    ASSERT_EQ(archive.size(), 1u);
    // Choosing to delete archives the open client itself, and the check then passes.
    EXPECT_EQ(archive[0].Args, (QVariantList{"TBL_CLIENT", 55}));
    EXPECT_TRUE(Form->CheckDataIntegrity()) << "Fix LATER";
    // Answering "later" did not stop the question before it was asked: all three checks asked.
    EXPECT_EQ(Form->DuplicateQuestions, 3);
    const auto checks = Host.Resources.CallsOf("CheckDuplicatedClients");
    ASSERT_FALSE(checks.empty());
    // The last name is the second argument and goes out in upper case, "SMYTH" for the typed
    // "Smyth".
    EXPECT_EQ(checks[0].Args.value(1).toString(), QStringLiteral("SMYTH"));
}

TEST_F(ClientDetailTest, FieldMarksOfPhonesAndEmails)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // No digits, 7, 10 and 11 digits pass; 8 and 9 are marked. An empty phone is no fault.
    const struct
    {
        const char *Phone;
        bool Marked;
    } phones[] = {{"", false}, {"5551234", false}, {"55512345", true}, {"555123456", true}, {"5551234567", false},
                  {"55512345678", false}};
    for (const auto &p : phones) {
        Form->edtWorkPhone->ChangeValue(QString::fromLatin1(p.Phone));
        // Runs the check by hand, since changing the value from code does not leave the edit.
        Form->CheckClientContactFields();
        // Mark and hint are compared in each pass, so a valid number after a bad one also shows
        // that both are taken away.
        EXPECT_EQ(Form->MarkedFields().contains("edtWorkPhone"), p.Marked) << p.Phone;
        EXPECT_EQ(Form->FieldHint(Form->edtWorkPhone), p.Marked ? QStringLiteral("Bad phone number") : QString())
            << p.Phone;
    }
    // No "@", so it is marked; the next value has one and the mark goes.
    Form->edtHomeEmail->ChangeValue(QStringLiteral("john.example.com"));
    Form->CheckClientContactFields();
    EXPECT_TRUE(Form->MarkedFields().contains("edtHomeEmail"));
    Form->edtHomeEmail->ChangeValue(QStringLiteral("john@example.com"));
    Form->CheckClientContactFields();
    EXPECT_FALSE(Form->MarkedFields().contains("edtHomeEmail"));

    // The e-mail buttons write to a non-empty address only.
    Form->edtHomeEmail->ButtonClick();
    // The guardian's work e-mail is empty, so the second click adds nothing to Mailed.
    Form->edtGuardianWorkEmail->ButtonClick();
    EXPECT_EQ(Form->Mailed, QStringList{"john@example.com"});
}

TEST_F(ClientDetailTest, CardsKeepOnePrimaryAndTwentyFiveExpiryYears)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    EXPECT_TRUE(Form->Card1.IsPrimary->Checked());
    // Ticking the second card must untick the first, which was loaded as primary.
    Form->Card2.IsPrimary->SetChecked(true);
    EXPECT_TRUE(Form->Card2.IsPrimary->Checked());
    EXPECT_FALSE(Form->Card1.IsPrimary->Checked());
    // Opens the record again to show that the year lists are filled afresh: 25 entries each time,
    // not 50.
    for (int i = 0; i < 2; ++i) {
        OpenSaved();
        EXPECT_EQ(Form->Card1.Year->Items()->Count(), 25);
        EXPECT_EQ(Form->Card2.Year->Items()->Count(), 25);
    }
    // The list starts five years back and uses the year as both caption and value: in 2026 the
    // first entry is "2021=2021".
    EXPECT_EQ(Form->Card1.Year->Items()->Strings(0),
              QStringLiteral("%1=%1").arg(QDate::currentDate().year() - 5));
}

TEST_F(ClientDetailTest, AGuardianWhoHoldsAPolicyIsKept)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved(77));
    EXPECT_EQ(Form->GuardianContactID(), 77);
    // 0 means the server kept the guardian. The form has to report it and leave its own data as it
    // was.
    Host.Resources.Answer("DeleteClientGuardian", 0);
    Form->btnClearGuardianClick();
    EXPECT_EQ(Form->Errors, QStringList{"Failed to delete the guardian."});
    EXPECT_EQ(Form->GuardianContactID(), 77);
    // The edits are checked as well as the ID, since clearing them too early would leave the tab
    // empty beside a guardian who still exists.
    EXPECT_EQ(Form->edtGuardianFirstName->AsValue(), QStringLiteral("Rita"));
    TDataSet *client = Form->dsClient->DataSet();
    EXPECT_EQ(client->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger(), 77);

    // Once no policy holds it, the guardian goes and the tab is empty.
    Host.Resources.Answer("DeleteClientGuardian", 1);
    // Empty tables for the guardian, read again after the successful delete.
    Host.Resources.Answer("CONTACT_DETAIL", QVariant(), Table(ContactFields));
    Host.Resources.Answer("CLIENT_GUARDIAN", QVariant(), Table({"ID", "CLIENT_ID", "SAME_AS_CLIENT"}));
    Form->btnClearGuardianClick();
    const auto deletes = Host.Resources.CallsOf("DeleteClientGuardian");
    ASSERT_EQ(deletes.size(), 2u);
    // The call carries the guardian's contact ID, 77, not the client's 55.
    EXPECT_EQ(deletes[1].Args, QVariantList{77});
    EXPECT_EQ(Form->GuardianContactID(), -1);
    EXPECT_EQ(Form->edtGuardianFirstName->AsValue(), QString());
    // The loaded client row forgets the guardian too, without a change to send.
    EXPECT_TRUE(client->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->IsNull());
    EXPECT_FALSE(Form->IsModified(QStringLiteral("Client.Detail")));
}

TEST_F(ClientDetailTest, SameAsClientCopiesAddressPhonesAndEmailsIntoTheGuardian)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved(77));
    Form->edtHomeEmail->ChangeValue(QStringLiteral("john@example.com"));
    Form->edtCity->ChangeValue(QStringLiteral("Chatham"));
    // Saves the client's edits first, so what gets copied is the client's saved data.
    ASSERT_TRUE(Form->ApplyChanges());
    // Setting the box and running its click handler are separate steps here; the handler does the
    // copying.
    Form->chkGuardianSameAsClient->SetChecked(true);
    Form->chkGuardianSameAsClientClick();
    EXPECT_EQ(Form->edtGuardianHomeEmail->AsValue(), QStringLiteral("john@example.com"));
    EXPECT_EQ(Form->edtGuardianCity->AsValue(), QStringLiteral("Chatham"));
    // This phone was not edited in the test: it comes from the loaded contact row.
    EXPECT_EQ(Form->edtGuardianHomePhone->AsValue(), QStringLiteral("5551234"));
    EXPECT_EQ(Form->edtGuardianFirstName->AsValue(), QStringLiteral("Rita")) << "the guardian keeps her first name";
    // The copied values count as a change to the guardian, so the next save sends them.
    EXPECT_TRUE(Form->IsModified(QStringLiteral("Client.Guardian.Contact")));
}

TEST_F(ClientDetailTest, ClearGuardianWithoutASavedGuardianEmptiesItsEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // A guardian typed in but not saved yet, so there is an edit to drop and no record to delete.
    Form->edtGuardianFirstName->ChangeValue(QStringLiteral("Rita"));
    EXPECT_TRUE(Form->IsModified(QStringLiteral("Client.Guardian.Contact")));
    Host.Resources.Answer("CONTACT_DETAIL", QVariant(), Table(ContactFields));
    Host.Resources.Answer("CLIENT_GUARDIAN", QVariant(), Table({"ID", "CLIENT_ID", "SAME_AS_CLIENT"}));
    Form->btnClearGuardianClick();
    // No guardian ID exists, so the server must not be asked to delete one.
    EXPECT_TRUE(Host.Resources.CallsOf("DeleteClientGuardian").empty());
    EXPECT_EQ(Form->edtGuardianFirstName->AsValue(), QString());
    // Asked without a name, this covers the whole form: the dropped edit leaves no change behind.
    EXPECT_FALSE(Form->IsModified());
}

TEST_F(ClientDetailTest, ContactsShowTelephoneInfoAndDeleteFlaggedRows)
{
    // The part before ";" is the phone and gets "T:", the part after it the fax and "F:". An empty
    // part is left out with its letter.
    EXPECT_EQ(TKalmoraClientDetailModuleForm::TelephoneInfo("5551234567;"), QStringLiteral("T: (555) 123-4567"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::TelephoneInfo(";5551234567"), QStringLiteral("F: (555) 123-4567"));
    // Phone and fax joined by one blank; a text without ";" as it is.
    EXPECT_EQ(TKalmoraClientDetailModuleForm::TelephoneInfo("5551234567;5559876543"),
              QStringLiteral("T: (555) 123-4567 F: (555) 987-6543"));
    EXPECT_EQ(TKalmoraClientDetailModuleForm::TelephoneInfo("5551234567 ext 4"), QStringLiteral("5551234567 ext 4"));
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    const QStringList fields{"ID", "CLIENT_ID", "CONTACT_ID", "REFERENCE_NO", "INCIDENT_ID", "CATEGORY", "CONTACT_INFO"};
    // The first row is full and the other two get just a key, which is enough for flagging and
    // deleting.
    auto *rows = Table(fields, {12, 55, 3, "A", QVariant(), "Lawyer", "5551234567;"});
    rows->Append();
    rows->FieldByName("ID")->SetAsInteger(15);
    rows->Post();
    rows->Append();
    rows->FieldByName("ID")->SetAsInteger(16);
    rows->Post();
    Host.Resources.Answer("CLIENT_CONTACT", QVariant(), rows);
    Form->LoadClientContacts();
    Form->grdContacts->SetSelected(0, true);
    Form->grdContacts->SetSelected(1, true);
    EXPECT_EQ(Form->Selection()->Count(), 2);
    // What the server returns after the delete: only contact 16, which was not flagged.
    Host.Resources.Answer("CLIENT_CONTACT", QVariant(), Table(fields, {16, 55, 3}));
    EXPECT_TRUE(Form->DeleteClientContacts());
    const auto archive = Host.Resources.CallsOf("ArchiveRecord");
    ASSERT_EQ(archive.size(), 1u);
    // The keys of rows 0 and 1 go out in one call as "12,15".
    EXPECT_EQ(archive[0].Args, (QVariantList{"TBL_CLIENTCONTACT", "12,15"}));
    EXPECT_EQ(Form->Selection()->Count(), 0);
    EXPECT_EQ(Form->DataSetByName("Client.Contacts")->RecordCount(), 1);
}

// The contacts' incident column lists the incidents with the dates in the
// display settings' short date format.
TEST_F(ClientDetailTest, ContactsListIncidentsInTheDisplayDateFormat)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    for (const DisplayFormatCases::TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        // Lives for one pass of the loop, so loading happens under this case's settings.
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        // An empty contact list is enough: the incident column asks for its choices even without
        // rows.
        Host.Resources.Answer("CLIENT_CONTACT", QVariant(), Table({"ID", "CLIENT_ID", "CONTACT_ID"}));
        Form->LoadClientContacts();
        // Calls pile up over the passes, so the latest one belongs to this case.
        const auto asked = Host.Resources.CallsOf("ClientIncidents");
        ASSERT_FALSE(asked.empty());
        // Checked first because the next line reads the fourth argument.
        ASSERT_EQ(asked.back().Args.size(), 4);
        EXPECT_EQ(asked.back().Args[3].toString(), c.Settings.ShortDateFormat);
    }
}

namespace ClientDetailTestLocal {
// A tiny 4 by 3 picture encoded in the named format, made in memory so that no image file is
// needed.
QByteArray PictureBytes(const char *AFormat)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes to an open device, and the buffer puts its output into the byte array
    // returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, AFormat);
    return bytes;
}

// A scanner that gives the picture passed, or is cancelled.
struct TFakeScanner
{
    explicit TFakeScanner(const QByteArray &APicture, bool AConfirm = true)
    {
        // Replaces the program's scanner hook. The picture is captured by value, so it stays valid
        // after the constructor returns. It is handed over on a cancel too, which shows that the
        // form goes by the result.
        KalmoraScannerDialog() = [APicture, AConfirm](QByteArray &AStream, QString &AFormat) {
            AStream = APicture;
            AFormat = QStringLiteral("BMP");
            return AConfirm;
        };
    }
    // Clears the hook, so the scanner is gone at the end of the scope. It does not restore an
    // earlier one, so two of these must not be nested.
    ~TFakeScanner() { KalmoraScannerDialog() = nullptr; }
};

// The raw field content, so a test can compare it byte for byte with the source picture.
QByteArray Photo(TClientDetailTestForm *AForm)
{
    return AForm->DataSetByName("Client.Detail")->FieldByName("PHOTO")->AsBytes();
}

// Every message the program logs while it lives.
struct TLogCapture
{
    QStringList Lines;
    QtMessageHandler Previous;
    // qInstallMessageHandler takes a plain function pointer, so its lambda cannot capture the
    // object and reaches it through this static. One capture at a time.
    static TLogCapture *&Current()
    {
        static TLogCapture *current = nullptr;
        return current;
    }
    TLogCapture()
    {
        // Set before the handler is installed, as a message may arrive at once and the handler
        // uses the pointer unchecked.
        Current() = this;
        Previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &AText) { Current()->Lines << AText; });
    }
    ~TLogCapture()
    {
        // The reverse of the constructor: the old handler is back before the pointer is cleared.
        // While the object lives, messages are collected and not passed on.
        qInstallMessageHandler(Previous);
        Current() = nullptr;
    }
};

// Whether the change log of the client row modifies AField.
bool ChangeModifies(TDataSet *AData, const QString &AField)
{
    auto *table = qobject_cast<TMemTable *>(AData);
    // The log stores a row's values by field position, so the name is turned into an index first.
    const int at = AData->Fields().IndexOf(AData->FieldByName(AField));
    // Looks at modified rows only and compares new with old: a code of "737" written back as "737"
    // does not count as changed.
    for (const TChangeLogEntry &e : table->ChangeLog())
        if (e.Kind == usModified && e.Values.value(at) != e.OriginalValues.value(at))
            return true;
    return false;
}
} // namespace ClientDetailTestLocal

TEST_F(ClientDetailTest, APhotoLoadedOnANewClientGivesItsIDFirstAndACancelDoesNothing)
{
    using namespace ClientDetailTestLocal;
    ASSERT_NO_FATAL_FAILURE(Open(-1, Table(ContactFields), Table(ClientFields)));
    EXPECT_TRUE(Form->actLoadPhoto->isEnabled());
    EXPECT_FALSE(Form->actClearPhoto->isEnabled()) << "nothing to clear on a new client";
    // PhotoFile is still empty, so this is the cancelled dialog; the client must not get an ID for
    // it.
    Form->actLoadPhotoExecute();
    EXPECT_EQ(Form->GetClientID(), -1) << "the dialog was cancelled";
    EXPECT_TRUE(Host.Resources.CallsOf("GetValue").empty());

    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(QStringLiteral("notes.png"));
    {
        // The block closes the file, so its content is on disk before the form reads it.
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    Form->PhotoFile = notAPicture;
    // The name ends in .png but the content cannot be decoded. The failure has to come before an
    // ID is drawn, as the next check shows.
    EXPECT_ANY_THROW(Form->actLoadPhotoExecute());
    EXPECT_EQ(Form->GetClientID(), -1) << "an unreadable file creates no client";

    const QByteArray png = PictureBytes("PNG");
    Form->PhotoFile = dir.filePath(QStringLiteral("face.png"));
    {
        QFile f(Form->PhotoFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    // With this setting on, the new client's view is logged, which the single LogContact call
    // below shows.
    Host.Resources.GlobalSettings()->SetRecordViewLog(true);
    Host.Resources.Answer("GetValue", 1234); // SEQ_CONTACT
    Form->actLoadPhotoExecute();
    EXPECT_EQ(Form->GetClientID(), 1234);
    // The file's own bytes are stored, not a picture encoded again.
    EXPECT_EQ(Photo(Form), png);
    EXPECT_FALSE(Form->imgPhoto->Picture().Empty());
    EXPECT_EQ(Host.Resources.CallsOf("LogContact").size(), 1u);
    // Both rows are pending: loading a photo gives the client an ID but saves nothing yet.
    EXPECT_EQ(Form->ChangedDataSetNames(), (QStringList{"Client.Contact", "Client.Detail"}));
    EXPECT_TRUE(Form->actClearPhoto->isEnabled());
}

TEST_F(ClientDetailTest, AScannedPictureIsStoredAndClearingEmptiesThePhoto)
{
    using namespace ClientDetailTestLocal;
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    Form->actClearPhoto->Update();
    EXPECT_FALSE(Form->actClearPhoto->isEnabled()) << "a saved client without a photo";
    const QByteArray bmp = PictureBytes("BMP");
    {
        // A cancelled scan still delivers the picture; neither the photo nor the modified state
        // may follow it.
        TFakeScanner cancelled(bmp, false);
        Form->actScannerExecute();
        EXPECT_TRUE(Photo(Form).isEmpty());
        EXPECT_FALSE(Form->IsModified());
    }
    {
        TFakeScanner scanner(bmp);
        // Runs through the action this time, so its link to the scanner code is tested along with
        // the code itself.
        EXPECT_TRUE(Form->actScanner->Execute());
    }
    EXPECT_EQ(Photo(Form), bmp);
    EXPECT_EQ(Form->ChangedDataSetNames(), QStringList{"Client.Detail"});
    EXPECT_EQ(Form->GetClientID(), 55);
    EXPECT_TRUE(Host.Resources.CallsOf("GetValue").empty());

    // Saved first, so the change found after clearing comes from the clearing alone.
    ASSERT_TRUE(Form->ApplyChanges());
    EXPECT_TRUE(Form->actClearPhoto->Execute());
    // Clearing stores null in the field, and the image control is emptied with it.
    EXPECT_TRUE(Form->DataSetByName("Client.Detail")->FieldByName("PHOTO")->IsNull());
    EXPECT_TRUE(Form->imgPhoto->Picture().Empty());
    EXPECT_EQ(Form->ChangedDataSetNames(), QStringList{"Client.Detail"});
    EXPECT_FALSE(Form->actClearPhoto->isEnabled()) << "cleared";
}

TEST_F(ClientDetailTest, LabelsFollowThePracticesCountry)
{
    TKalmoraGlobalSettings *settings = Host.Resources.GlobalSettings();
    // The captions and the mask are set before opening, when the form takes them over.
    settings->SetPostalCodeCaption(QStringLiteral("Zip Code"));
    settings->SetRegionCaption(QStringLiteral("State"));
    settings->SetSSNCaption(QStringLiteral("SSN"));
    settings->SetSSNFormat(QStringLiteral("999-99-9999"));
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    QStringList captions;
    // Labels are found through the control they belong to. The outer loop fixes the order of the
    // captions whatever order the labels come in.
    for (QWidget *control : std::initializer_list<QWidget *>{Form->edtPostalCode, Form->cbxGuardianRegion, Form->edtGuardianSSN})
        for (TKControlLabel *l : Form->findChildren<TKControlLabel *>())
            if (l->FocusControl() == control)
                captions << l->Caption();
    EXPECT_EQ(captions, (QStringList{" Zip Code", " State", " SSN"}));
    // The mask changes the display only: "123-45-6789" is shown and the nine digits stay the
    // value.
    Form->edtSSN->SetAsValue(QStringLiteral("123456789"));
    EXPECT_EQ(Form->edtSSN->Text(), QStringLiteral("123-45-6789"));
    EXPECT_EQ(Form->edtSSN->AsValue(), QStringLiteral("123456789"));
}

TEST_F(ClientDetailTest, FaultyFieldsShowTheMarkOnTheirLabelAndAHintWhenHovered)
{
    // Country ID, "=", then its postal-code mask; 3 is the ID Canada has in the list below.
    Host.Resources.PostalCodeFormats()->Add(QStringLiteral("3=X9X 9X9"));
    Host.Resources.Answer("Country", QStringLiteral("USA=2\r\nCanada=3"));
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // The label linked to the edit, or null. The cast gives both returns the same type, which the
    // lambda's deduced type needs.
    const auto label = [this](QWidget *AEdit) {
        for (TKControlLabel *l : Form->findChildren<TKControlLabel *>())
            if (l->FocusControl() == AEdit)
                return l;
        return static_cast<TKControlLabel *>(nullptr);
    };
    // Hides before showing, so a window left from an earlier hint is not read. An empty text means
    // no hint came up.
    const auto hint = [](TKCustomEdit *AEdit) {
        AEdit->HideHintWindow();
        AEdit->ShowHintWindow();
        const QString text = AEdit->HintWindow() ? AEdit->HintWindow()->HintMessage() : QString();
        AEdit->HideHintWindow();
        return text;
    };
    // The lines below use the label unchecked, so a missing one stops the test here.
    ASSERT_TRUE(label(Form->edtWorkPhone));
    Form->edtWorkPhone->ChangeValue(QStringLiteral("55512345"));
    EXPECT_EQ(label(Form->edtWorkPhone)->ImageIndex(), -1) << "marks wait for the edit to be left";
    // Calls the exit handler directly, which runs the check without moving the focus.
    Form->edtWorkPhone->OnExit(Form->edtWorkPhone);
    // Index 1 is the mark and -1 is no picture.
    EXPECT_EQ(label(Form->edtWorkPhone)->ImageIndex(), 1);
    EXPECT_FALSE(label(Form->edtWorkPhone)->Images().isEmpty());
    EXPECT_EQ(hint(Form->edtWorkPhone), QStringLiteral("Bad phone number"));
    EXPECT_EQ(hint(Form->edtHomePhone), QString()) << "seven digits are a phone number";
    Form->edtWorkPhone->ChangeValue(QStringLiteral("5551234567"));
    Form->edtWorkPhone->OnExit(Form->edtWorkPhone);
    EXPECT_EQ(label(Form->edtWorkPhone)->ImageIndex(), -1);
    EXPECT_EQ(hint(Form->edtWorkPhone), QString());

    // Another country brings its postal-code mask at once.
    Form->edtPostalCode->ChangeValue(QStringLiteral("62704"));
    // Switches the country from 2 to 3. "62704" does not fit "X9X 9X9", so the mark appears
    // without the postal code being left.
    Form->cbxCountry->ChangeValue(QStringLiteral("3"));
    EXPECT_EQ(label(Form->edtPostalCode)->ImageIndex(), 1);
    EXPECT_EQ(hint(Form->edtPostalCode), QStringLiteral("Bad Postal/Zip code"));
    // The country's mask is the edit's mask too: a code typed plain shows masked.
    EXPECT_EQ(Form->edtPostalCode->DisplayFormat(), QStringLiteral("X9X 9X9"));
    // Typed without a blank and in lower case, the code is shown in upper case with the mask's
    // blank.
    EXPECT_EQ(Form->edtPostalCode->FormatDisplayText(QStringLiteral("k1a0b1")), QStringLiteral("K1A 0B1"));
    Form->edtPostalCode->ChangeValue(QStringLiteral("K1A 0B1"));
    Form->edtPostalCode->OnExit(Form->edtPostalCode);
    EXPECT_EQ(label(Form->edtPostalCode)->ImageIndex(), -1);
    EXPECT_EQ(hint(Form->edtPostalCode), QString());
}

TEST_F(ClientDetailTest, CardNumbersShowTheirLastFourDigitsAndAnUntouchedSecurityCodeStaysHome)
{
    using namespace ClientDetailTestLocal;
    // Made before the form opens, so messages logged while the card data loads are caught as well.
    TLogCapture log;
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // The row as the server gave it: what a save sends is its change.
    qobject_cast<TMemTable *>(Form->DataSetByName("Client.Detail"))->MergeChangeLog();
    TKTextEdit *number = Form->Card1.AccountNo;
    EXPECT_EQ(number->AsValue(), QStringLiteral("4111111111111111"));
    // Only the display is masked: 16 digits become 12 stars and the last four, while the value
    // above stays whole.
    EXPECT_EQ(number->Text(), QStringLiteral("************1111"));
    EXPECT_EQ(Form->Card1.SecurityCode->AsValue(), QStringLiteral("737"));
    EXPECT_EQ(Form->Card1.SecurityCode->findChild<QLineEdit *>()->echoMode(), QLineEdit::Password);

    // Edited in clear, masked again once left.
    Form->show();
    QApplication::setActiveWindow(Form->window());
    Form->pgcDetails->SetActivePage(Form->tsPaymentInfo);
    // Needs the shown, active window and the payment tab in front, or the edit could not take the
    // focus.
    number->setFocus();
    QCoreApplication::processEvents();
    // The focus lies on a widget inside the editor, hence the ancestor test. Without focus the
    // text checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(number->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(number->Text(), QStringLiteral("4111111111111111"));
    Form->Card1.Name->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(number->Text(), QStringLiteral("************1111"));
    EXPECT_EQ(number->AsValue(), QStringLiteral("4111111111111111"));

    // A save of another card field sends the stored code back unchanged.
    Form->Card1.Name->ChangeValue(QStringLiteral("J. Smith"));
    // Changed while another control has the focus, so the new number is shown masked straight
    // away.
    number->ChangeValue(QStringLiteral("5500000000000004"));
    EXPECT_EQ(number->Text(), QStringLiteral("************0004"));
    ASSERT_TRUE(Form->ApplyChanges());
    TDataSet *client = Form->DataSetByName("Client.Detail");
    // Read from the change log after the save: the name and the number differ from the loaded row,
    // the code does not.
    EXPECT_TRUE(ChangeModifies(client, "CARD1_NAME"));
    EXPECT_TRUE(ChangeModifies(client, "CARD1_ACCOUNTNO"));
    EXPECT_FALSE(ChangeModifies(client, "CARD1_SECURITYCODE"));
    EXPECT_EQ(client->FieldByName("CARD1_SECURITYCODE")->AsString(), QStringLiteral("737"));
    Form->hide();

    // Looks through each captured line for the old number, the new number and the security code.
    for (const QString &line : log.Lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("4111111111111111")) || line.contains(QStringLiteral("5500000000000004")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("737"))) << line.toStdString();
    }
}

TEST_F(ClientDetailTest, PickersAddAndOpenTheFamilyDoctorAndTheEmployer)
{
    // Opens the record itself instead of using OpenSaved, because the doctor and contact screens
    // need rights that the fixture does not give.
    Host.Resources.SignInWith({{10011, 0x8000 | 1 | 2 | 4}, {10041, 0x8000 | 1 | 2}, {10051, 0x8000 | 1 | 2}}, 1);
    // A list of "name=ID" pairs, the form in which the picker's choices arrive.
    Host.Resources.Answer("Doctors", QStringLiteral("Patel, Ravi=201"));
    Host.Resources.Answer("CONTACT_DETAIL", QVariant(), Table(ContactFields, {55, "PT", "John", QVariant(), "Smith"}));
    Host.Resources.Answer("CLIENT_DETAIL", QVariant(), Table(ClientFields, {55}));
    TKCustomModule *module = Host.Open("T_CLIENTDETAIL", {"ClientID", "LocationID"}, {55, 1});
    ASSERT_TRUE(module);
    Form = qobject_cast<TClientDetailTestForm *>(module->Form());
    ASSERT_TRUE(Form);
    Form->actContacts->UpdateActions();
    EXPECT_TRUE(Form->actNewFamilyDoctor->isEnabled());
    // The pickers' buttons show pictures, their captions as hints.
    int pictureButtons = 0;
    // Picks out the tool buttons whose default action belongs to the contact pickers, so other
    // buttons on the form are not counted.
    for (QToolButton *b : Form->findChildren<QToolButton *>())
        if (Form->actContacts->List().contains(b->defaultAction())) {
            ++pictureButtons;
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            EXPECT_FALSE(b->icon().isNull()) << b->defaultAction()->text().toStdString();
            EXPECT_EQ(b->toolTip(), static_cast<TCustomAction *>(b->defaultAction())->Caption());
        }
    // Guards the loop above: without matching buttons its checks would pass unseen.
    EXPECT_EQ(pictureButtons, 4);
    EXPECT_FALSE(Form->actEditFamilyDoctor->isEnabled()) << "no doctor chosen";

    // A cancelled dialog adds nothing; a new doctor becomes the client's, as a user edit.
    Form->actNewFamilyDoctor->Execute();
    EXPECT_TRUE(Host.Resources.CallsOf("AddDoctorContact").empty());
    Form->NewContactID = 301;
    // The doctor list for the read after adding; it holds 301, so the new doctor can be chosen by
    // name.
    Host.Resources.Answer("Doctors", QStringLiteral("Patel, Ravi=201\r\nWu, Lin=301"));
    Form->actNewFamilyDoctor->Execute();
    const auto added = Host.Resources.CallsOf("AddDoctorContact");
    ASSERT_EQ(added.size(), 1u);
    // The new ID, then the licence and category that the faked dialog filled in.
    EXPECT_EQ(added[0].Args, (QVariantList{301, "L-1", 4}));
    EXPECT_EQ(Form->cbxFamilyDoctor->AsInteger(), 301);
    EXPECT_TRUE(Form->IsModified(QStringLiteral("Client.Detail")));
    // The dialog's phone, 2175550199, formatted beside the picker.
    EXPECT_EQ(Form->lblDoctorPhone->text(), QStringLiteral("Phone: (217) 555-0199"));
    EXPECT_EQ(Form->NewContactCaptions, (QStringList{"New Family Doctor", "New Family Doctor"}));

    // The edit buttons open the doctor's and the employer's records.
    ASSERT_TRUE(Form->actEditFamilyDoctor->Execute());
    ASSERT_TRUE(Host.Manager->ActiveModule());
    EXPECT_EQ(Host.Manager->ActiveModule()->ClassType()->ModuleName(), QStringLiteral("M_0_5"));
    // The chosen doctor's ID travels as a context of the opened module.
    EXPECT_EQ(Host.Manager->ActiveModule()->GetContexts(QStringLiteral("DoctorID")).toInt(), 301);
    // Closing must bring the client record back to the front, since the employer part below goes
    // on with it.
    Host.Manager->ActiveModule()->Close();
    ASSERT_EQ(Host.Manager->ActiveModule(), module);

    Form->NewContactID = 411;
    Host.Resources.Answer("Contact", QStringLiteral("Prairie Logistics=211\r\nLakeview School=411"));
    Form->actNewEmployer->Execute();
    // Other contacts take the ID and the category, without the licence a doctor has.
    EXPECT_EQ(Host.Resources.CallsOf("AddOtherContact").back().Args, (QVariantList{411, 4}));
    EXPECT_EQ(Form->cbxEmployer->AsInteger(), 411);
    ASSERT_TRUE(Form->actEditEmployer->Execute());
    EXPECT_EQ(Host.Manager->ActiveModule()->ClassType()->ModuleName(), QStringLiteral("M_0_A"));
    EXPECT_EQ(Host.Manager->ActiveModule()->GetContexts(QStringLiteral("ContactID")).toInt(), 411);
}

TEST_F(ClientDetailTest, ContactsGridFlagsRowsAndAChosenNameBringsItsDetails)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    const QStringList fields{"ID", "CLIENT_ID", "CONTACT_ID", "REFERENCE_NO", "INCIDENT_ID", "CATEGORY", "CONTACT_INFO"};
    // Two contacts, the second with just a key: enough to tell a flag on one row from a flag on
    // both.
    auto *rows = Table(fields, {12, 55, 3, "A", QVariant(), "Lawyer", "5551234567;"});
    rows->Append();
    rows->FieldByName("ID")->SetAsInteger(15);
    rows->Post();
    rows->First();
    Host.Resources.Answer("CLIENT_CONTACT", QVariant(), rows);
    Form->LoadClientContacts();
    Form->actClientContact->UpdateActions();
    EXPECT_EQ(Form->actClientContact->Actions(0)->Caption(), QStringLiteral("New client contact"));
    ASSERT_TRUE(Form->actFlagAllContacts->Execute());
    EXPECT_EQ(Form->Selection()->Count(), 2);
    Form->actClientContact->UpdateActions();
    EXPECT_TRUE(Form->actDeleteContacts->isEnabled());
    // Takes the flag off one row, going from 2 to 1, unlike the action below, which empties the
    // selection.
    ASSERT_TRUE(Form->actUnflagContact->Execute());
    EXPECT_EQ(Form->Selection()->Count(), 1);
    ASSERT_TRUE(Form->actUnflagAllContacts->Execute());
    EXPECT_EQ(Form->Selection()->Count(), 0);

    // The flag column shows the flag of a flagged row; a click on it toggles the row.
    ASSERT_TRUE(Form->grdContacts->OnCellClick);
    // Column 0 and row 1: the flag column of the contact with ID 15.
    Form->grdContacts->OnCellClick(Form->grdContacts, 0, 1);
    EXPECT_EQ(Form->Selection()->CommaText(), QStringLiteral("15"));
    // Row 0 is not flagged and gets no picture, -1; the flagged row gets picture 2.
    EXPECT_EQ(Form->ContactFlagImage(0), -1);
    EXPECT_EQ(Form->ContactFlagImage(1), 2);
    Form->grdContacts->OnCellClick(Form->grdContacts, 2, 0);
    EXPECT_EQ(Form->Selection()->Count(), 1) << "other columns do not flag";
    Form->grdContacts->OnCellClick(Form->grdContacts, 0, 1);
    EXPECT_EQ(Form->Selection()->Count(), 0);

    // The grid's pop-up: the tab's actions in their order, a separator, the screen's public actions.
    Form->PrepareContactsPopup();
    const QList<QAction *> items = Form->popContacts->actions();
    // Asserted because indexes 0 to 8 are read below: eight actions and the separator.
    ASSERT_GT(items.size(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(items[i], Form->actClientContact->Actions(i));
    EXPECT_TRUE(items[8]->isSeparator());
    EXPECT_TRUE(items.contains(Form->actNewClient));

    auto *detail = Table({"ID", "CATEGORY", "WORK_PHONE", "FAX"}, {9, "Case Manager", "2175550221", "2175550222"});
    Host.Resources.Answer("CLEINTCONTACT_DETAIL", QVariant(), detail);
    // Takes the chosen contact's ID as text, reads its details and writes them into the current
    // row.
    Form->colNameEdit(QStringLiteral("9"));
    TDataSet *ds = Form->DataSetByName("Client.Contacts");
    EXPECT_EQ(ds->FieldByName("CATEGORY")->AsString(), QStringLiteral("Case Manager"));
    // Phone and fax joined by ";", the form that TelephoneInfo splits again for display.
    EXPECT_EQ(ds->FieldByName("CONTACT_INFO")->AsString(), QStringLiteral("2175550221;2175550222"));
    EXPECT_EQ(Host.Resources.CallsOf("CLEINTCONTACT_DETAIL").size(), 1u);
    Form->colNameEdit(QString());
    // Clearing the name also clears the category, so no details of the former contact stay behind.
    EXPECT_EQ(ds->FieldByName("CATEGORY")->AsString(), QString());
}

// A right-click on each list of the incident offers the list's own actions in
// their order, a separator, then the screen's public actions.
TEST_F(ClientDetailTest, EachIncidentListsPopupOffersItsActionsThenThePublicOnes)
{
    ASSERT_NO_FATAL_FAILURE(OpenSaved());
    // Each grid with the action list its menu must offer; a new list on the incident tab needs a
    // pair here.
    const std::pair<QWidget *, TCustomActionList *> lists[] = {
        {Form->grdIncidents, Form->actIncidents},           {Form->grdDiagnoses, Form->actIncidentDiagnosis},
        {Form->grdTreatmentPlan, Form->actTreatmentPlans},   {Form->grdBillingRules, Form->actBillingRules},
        {Form->grdMeasures, Form->actIncidentMeasures},     {Form->grdProviders, Form->actIncidentProviders}};
    for (const auto &[grid, actions] : lists) {
        SCOPED_TRACE(grid->objectName().toStdString());
        EXPECT_EQ(grid->contextMenuPolicy(), Qt::CustomContextMenu);
        // Direct children only, so a menu belonging to a widget inside the grid is not taken for
        // the grid's own.
        auto *menu = grid->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(menu);
        // The menu is filled when it is about to show. Emitting the signal fills it without
        // opening a window.
        emit menu->aboutToShow();
        QStringList want, shown;
        // Hidden actions are left out of the expected list, since the menu must not offer them.
        for (TCustomAction *a : actions->List())
            if (a->isVisible())
                want << a->Caption();
        want << QStringLiteral("-");
        for (QAction *item : menu->actions())
            shown << (item->isSeparator() ? QStringLiteral("-") : item->text());
        // Compares the beginning alone, up to and including the separator; what follows are the
        // public actions.
        EXPECT_EQ(shown.mid(0, want.size()), want);
        EXPECT_TRUE(menu->actions().contains(Form->actNewClient));
    }
}

#include "ClientDetailTest.moc"

// A party's default coverage ends its duration (years of 365 days, weeks,
// months of 30 days) after the start date, else the assessment, else today.
TEST(ClientDetailBillingRules, CoverageEndCountsTheDurationFromTheFirstDateGiven)
{
    // A fixed day passed in, so the case without dates does not depend on when the test runs.
    const QDate today(2026, 12, 12);
    // A null date means not given. One year from 1 February 2024 is 365 days and ends on 31
    // January 2025, as 29 February lies between. Three months are 90 days, from 10 January to 9
    // April. With both dates given, the start date wins.
    const struct
    {
        int Duration;
        const char *Period;
        QDate Start, Assessment, End;
    } cases[] = {
        {1, "Y", QDate(2024, 2, 1), QDate(), QDate(2025, 1, 31)},
        {3, "M", QDate(), QDate(2024, 1, 10), QDate(2024, 4, 9)},
        {2, "W", QDate(), QDate(2024, 3, 1), QDate(2024, 3, 15)},
        {2, "W", QDate(2024, 5, 1), QDate(2024, 3, 1), QDate(2024, 5, 15)},
        {10, "D", QDate(), QDate(), today.addDays(10)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraClientDetailModuleForm::CoverageEnd(c.Duration, QString::fromLatin1(c.Period), c.Start,
                                                              c.Assessment, today),
                  c.End)
            << c.Duration << c.Period;
}

// A functional fee's charge keeps the incident's four modifiers; its own one
// takes the first empty place, or the fourth when all are taken.
TEST(ClientDetailDischarge, ChargeModifiersPlaceTheRowsModifier)
{
    // The cases in turn: "GP" takes the second place after "59"; with four taken it replaces "CQ"
    // in the fourth; one already present is not entered twice; and " CH " is trimmed before it is
    // placed.
    const struct
    {
        QStringList Incident;
        const char *Row;
        QStringList Charge;
    } cases[] = {
        {{"59", "", "", ""}, "GP", {"59", "GP", "", ""}},
        {{"GN", "GO", "KX", "CQ"}, "GP", {"GN", "GO", "KX", "GP"}},
        {{"GP", "", "", ""}, "GP", {"GP", "", "", ""}},
        {{"", "", "", ""}, " CH ", {"CH", "", "", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraDischargeIncidentDialogModuleForm::ChargeModifiers(c.Incident, QString::fromLatin1(c.Row)),
                  c.Charge)
            << c.Row;
    // The server's text is filled in place, never read as a format.
    EXPECT_EQ(TKalmoraDischargeIncidentDialogModuleForm::FeeDisallowedText(QStringLiteral("97110 %s payor %d 100%s")),
              QStringLiteral("Fee Code: 97110 is disallowed for payor %d 100%s"));
}
