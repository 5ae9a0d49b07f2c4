// The quick new-client and new-incident dialogs, the ICD-9 to ICD-10
// conversion, the body map and the join-group dialog, each driven in place
// of its modal run against recorded requests.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Images/OrbelImage.h"
#include "KalmoraClasses.Schedule.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraNewClientDialog.h"
#include "Records/KalmoraNewIncidentDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs each intake dialog without a modal loop: the OnShowModal hook types into the controls,
// presses OK and returns the modal result that Execute acts on. Server answers are queued by
// function name on TIntakeResources before Execute, and the requests made pile up in Calls for the
// tests to read back. TRecordingDialog turns ApplyChange into entries of that same list, so table
// sends and plain calls share one order. Resources reused for several runs keep their calls, so a
// test clears Calls before it counts or orders those of the next run. The body map and join-group
// dialogs need no server answers and are checked by what Execute hands back.
const QString ContactService = QStringLiteral("SERVICE_CONTACT");

// Records validations and the dialogs' sends among the requests, in order.
class TIntakeResources : public TFakeScreenResources
{
public:
    // Only the instruction of a prompt is kept; the second argument is dropped, so tests can tell
    // which prompt came up but not its detail text.
    QStringList Validations;
    bool FixNow = false;
    // Answers at once with FixNow instead of showing a prompt. For the new-client dialog true
    // means going back to fix the entry, so OK sets no result, and false lets OK go through.
    bool ShowValidation(const QString &AInstruction, const QString &) override
    {
        Validations << AInstruction;
        return FixNow;
    }
    // User 7 at login location 3 is fixed here, and the new-incident test relies on both: 7 comes
    // back as USER_ID, and 3 as the service location when none is passed in. The view type
    // together with the provider ID decides whether a provider handed to Execute is used.
    void SignInAs(const QString &AViewType, int AProviderID, int ABillingLocation = 0)
    {
        QJsonObject u{{"userid", 7},          {"name", "tester"},          {"loginlocationid", 3},
                      {"viewtype", AViewType}, {"providerid", AProviderID}, {"billinglocationid", ABillingLocation}};
        User()->Signin(QStringLiteral("S1"), u);
    }
    // Reduces the recorded calls to their function names, since order checks would otherwise have
    // to spell out arguments and rows as well.
    QStringList Sequence() const
    {
        QStringList names;
        for (const TFakeCall &c : Calls)
            names << c.Func;
        return names;
    }
};

// Puts a recorder in place of the form's own ApplyChange and leaves the rest of the form as it is.
// The resources are held by reference, so they must be declared before the dialog and outlive it.
template <class TForm>
class TRecordingDialog : public TForm
{
public:
    TRecordingDialog(TIntakeResources &AResources) : TForm(), Resources(AResources) {}
    TIntakeResources &Resources;
    void ApplyChange(const QString &AService, const QString &AFunc, TDataSet *ds) override
    {
        // A null dataset fails the test and returns from here, before anything is recorded.
        ASSERT_TRUE(ds);
        QVariantList rows;
        // The row IDs stand in for the sent data in Calls, so a send shows both its place in the
        // order and the rows it carried.
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        Resources.Calls.push_back({AService, AFunc, {}, rows});
        Sent[AFunc] = ds;
        // Starts from an empty snapshot, so a second send under the same name cannot keep field
        // values from the first.
        Values[AFunc] = {};
        for (TField *f : ds->Fields())
            Values[AFunc].insert(f->FieldName(), f->AsString());
    }
    // Points at the dialog's datasets without owning them. Tests read field values from the text
    // copies in Values, taken at the moment of sending, which do not depend on a dataset still
    // existing after Execute.
    QHash<QString, TDataSet *> Sent;
    QHash<QString, QHash<QString, QString>> Values;
};

// Setting the date first lets the edit produce its own text, which then goes through ChangeValue
// as typed input does elsewhere in these tests. No test therefore has to know the edit's date
// format.
void TypeDate(TKCalendarEdit *AEdit, const QDate &ADate)
{
    AEdit->SetAsDate(ADate);
    AEdit->ChangeValue(AEdit->AsValue());
}

class NewClientDialogTest : public ::testing::Test
{
protected:
    TIntakeResources Resources;

    // Queues the two tables a new-client run loads. It is called again before each Execute, as
    // every run edits and sends its own rows.
    void AnswerTables()
    {
        Resources.Answer("CONTACT_DETAIL", QVariant(), TFakeResources::Table(ContactService, QStringLiteral("CONTACT_DETAIL")));
        Resources.Answer("CLIENT_DETAIL", QVariant(), TFakeResources::Table(ContactService, QStringLiteral("CLIENT_DETAIL")));
    }
};

} // namespace

// Takes the whole OK path twice, as view type A with a real note and as view type S with a note of
// blanks only. Both runs pass provider 222 to Execute while 221 is signed in: A sends 222 with the
// incident, S sends 221.
TEST_F(NewClientDialogTest, OKSendsTheRequestsInOrderWithTypedValuesWinning)
{
    const struct
    {
        const char *Note;
        const char *ViewType;
        bool NoteSent;
        int Provider;
    } cases[] = {{"Call before the first visit", "A", true, 222}, {"   ", "S", false, 221}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Note);
        Resources.Calls.clear();
        Resources.SignInAs(QString::fromLatin1(c.ViewType), 221);
        Resources.GlobalSettings()->SetAutoFileNumber(true);
        AnswerTables();
        Resources.Answer("Providers", QStringLiteral("Adams, Claire=221\r\nBrooks, Martin=222"));
        Resources.Answer("Description", QStringLiteral("Orthopaedics=1\r\nNeurology=3"));
        Resources.Answer("CheckDuplicatedClients", 0);
        // Answers under one name are handed out in the order queued. The first, 501, becomes the
        // client's ID; the second, 3001, must not end up in FILE_NUMBER, because F-77 was typed.
        Resources.Answer("GetValue", 501);
        Resources.Answer("GetValue", 3001);
        Resources.Answer("DivisionBillingLocation", 2);
        TRecordingDialog<TKalmoraNewClientDialogForm> dialog(Resources);
        dialog.OnShowModal = [&](TKalmoraNewClientDialogForm *D) {
            EXPECT_FALSE(D->btnOK->isEnabled()) << "OK needs a typed value";
            D->edtLastName->ChangeValue(QStringLiteral("Garcia"));
            D->edtFirstName->ChangeValue(QStringLiteral("Maria"));
            TypeDate(D->edtBirthDate, QDate(1988, 3, 21));
            D->edtFileNumber->ChangeValue(QStringLiteral("F-77"));
            EXPECT_TRUE(D->btnOK->isEnabled());
            D->cbxDivisions->SetAsInteger(3);
            D->edtClientNotes->SetAsValue(QString::fromLatin1(c.Note));
            // The click handler is called directly, and ModalResult afterwards tells whether it
            // accepted the entries. Returning that value makes Execute go on as after a real
            // click.
            D->btnOKClick();
            return D->ModalResult();
        };
        int client = 0;
        ASSERT_TRUE(dialog.Execute(3, client, 222));
        EXPECT_EQ(client, 501);
        QStringList expected{"CheckDuplicatedClients", "GetValue", "GetValue", "CONTACT_DETAIL", "CLIENT_DETAIL",
                             "DivisionBillingLocation", "UpdateClientIncident"};
        if (c.NoteSent)
            expected << "SetContactNote";
        QStringList sent = Resources.Sequence();
        // Whatever was requested before the duplicate check, such as lookups for filling the
        // boxes, is cut off here. The filter that follows drops names outside the expected list,
        // so the comparison is about the relative order of the named requests.
        sent = sent.mid(sent.indexOf(QStringLiteral("CheckDuplicatedClients")));
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [&](const QString &F) { return !expected.contains(F); }),
                   sent.end());
        EXPECT_EQ(sent, expected);
        // The duplicate check asks with the last name in upper case, while the row sent later
        // still holds Garcia as typed. The conversion must therefore work on a copy and not on the
        // field.
        EXPECT_EQ(Resources.LastCall("CheckDuplicatedClients")->Args,
                  (QVariantList{-1, QStringLiteral("GARCIA"), QDate(1988, 3, 21)}));
        EXPECT_EQ(dialog.Values["CONTACT_DETAIL"].value("LAST_NAME"), QStringLiteral("Garcia"));
        EXPECT_EQ(dialog.Values["CONTACT_DETAIL"].value("ID"), QStringLiteral("501"));
        EXPECT_EQ(dialog.Values["CLIENT_DETAIL"].value("FILE_NUMBER"), QStringLiteral("F-77")) << "typed wins";
        EXPECT_EQ(dialog.Values["CLIENT_DETAIL"].value("LOCATION_ID"), QStringLiteral("3"));
        const QVariantList incident = Resources.LastCall("UpdateClientIncident")->Args;
        ASSERT_EQ(incident.size(), 11);
        EXPECT_EQ(incident.mid(0, 5), (QVariantList{501, -1, c.Provider, QStringLiteral("New Incident"), 3}));
        EXPECT_EQ(incident.at(10).toInt(), 2) << "the division's billing location";
        if (c.NoteSent) {
            EXPECT_EQ(Resources.LastCall("SetContactNote")->Args,
                      (QVariantList{501, -1, QStringLiteral("Call before the first visit")}));
        }
    }
}

// The hook returns mrCancel whatever the OK handler decided. One run can so check the handler's
// verdict, kept in result, and also that a cancelled Execute sends nothing and sets the client to
// -1.
TEST_F(NewClientDialogTest, DuplicatesAreAskedOnlyWithNameAndBirthDateAndCancelMakesNothing)
{
    Resources.SignInAs(QStringLiteral("A"), 0);
    // Fix NOW keeps the dialog open; Fix LATER closes it with OK.
    for (const bool fixNow : {true, false}) {
        Resources.Calls.clear();
        Resources.Validations.clear();
        Resources.FixNow = fixNow;
        AnswerTables();
        Resources.Answer("CheckDuplicatedClients", 2);
        TRecordingDialog<TKalmoraNewClientDialogForm> dialog(Resources);
        // Neither expected outcome, 0 or mrOk, equals -5, so a hook that did not run cannot pass
        // for one of them.
        int result = -5;
        dialog.OnShowModal = [&](TKalmoraNewClientDialogForm *D) {
            D->edtLastName->ChangeValue(QStringLiteral("Baker"));
            TypeDate(D->edtBirthDate, QDate(1979, 9, 23));
            D->btnOKClick();
            result = D->ModalResult();
            return mrCancel;
        };
        int client = 0;
        EXPECT_FALSE(dialog.Execute(1, client, -1));
        EXPECT_EQ(client, -1);
        EXPECT_EQ(Resources.Validations, QStringList{QStringLiteral("Duplicated client(s) were found.")});
        EXPECT_EQ(result, fixNow ? 0 : mrOk);
        EXPECT_EQ(Resources.CallCount("GetValue"), 0) << "Cancel sends nothing";
        EXPECT_TRUE(dialog.Sent.isEmpty());
    }
    // Without a birth date nothing is asked.
    Resources.Validations.clear();
    // Both earlier runs did check for duplicates, so their calls have to go before a count of zero
    // can say anything about this run.
    Resources.Calls.clear();
    AnswerTables();
    TRecordingDialog<TKalmoraNewClientDialogForm> dialog(Resources);
    dialog.OnShowModal = [](TKalmoraNewClientDialogForm *D) {
        D->edtLastName->ChangeValue(QStringLiteral("Baker"));
        D->btnOKClick();
        return D->ModalResult();
    };
    // The cancelled runs asked for no ID, so this is the first GetValue answer queued in this
    // test, and it becomes the client's ID.
    Resources.Answer("GetValue", 77);
    int client = 0;
    EXPECT_TRUE(dialog.Execute(1, client, -1));
    EXPECT_EQ(client, 77);
    EXPECT_TRUE(Resources.Validations.isEmpty());
    EXPECT_EQ(Resources.CallCount("CheckDuplicatedClients"), 0);
    EXPECT_EQ(Resources.LastCall("UpdateClientIncident")->Args.at(6).toInt(), 0) << "no referral";
}

// The required fields are checked in a fixed order, division, referral source, referral date, and
// the check stops at the first one missing. Each failed OK adds a single hint and leaves the
// dialog open, so the list of hints shows that order. The finished row then draws on Execute's
// arguments, the signed-in user and the referral picker.
TEST(NewIncidentDialog, RequiredFieldsLocationsAndTheNewRow)
{
    TIntakeResources resources;
    resources.SignInAs(QStringLiteral("A"), 0);
    TKalmoraGlobalSettings *settings = resources.GlobalSettings();
    settings->SetDivisionRequired(true);
    settings->SetReferralSourceRequired(true);
    settings->SetReferralDateRequired(true);
    resources.Answer("INCIDENT_DETAIL", QVariant(), TFakeResources::Table(ContactService, QStringLiteral("INCIDENT_DETAIL")));
    resources.Answer("Description", QStringLiteral("Orthopaedics=1"));
    resources.Answer("GetValue", 912);
    TRecordingDialog<TKalmoraNewIncidentDialogForm> dialog(resources);
    QStringList hints;
    dialog.OnHint = [&](QWidget *, const QString &AMessage) { hints << AMessage; };
    // Stands in for the referral picker and accepts at once. Its ID 213 is held in
    // FReferralSourceTag and reaches the row as REFERRALSOURCE_ID.
    dialog.OnReferralSourceDialog = [](int &AID, QString &AType, QString &AName, QString &APhone, QString &AFax) {
        AID = 213;
        AType = QStringLiteral("XX");
        AName = QStringLiteral("Moreno, Lucia");
        APhone = QStringLiteral("2175550221");
        AFax.clear();
        return true;
    };
    dialog.OnShowModal = [&](TKalmoraNewIncidentDialogForm *D) {
        EXPECT_EQ(D->windowTitle(), QStringLiteral("New Incident for Garcia, Maria"));
        D->btnOKClick();
        EXPECT_EQ(hints, QStringList{QStringLiteral("Division is required.")}) << "the first failure only";
        D->cbxDivision->ChangeValue(QStringLiteral("1"));
        D->btnOKClick();
        D->edtReferralSourceButtonClick();
        EXPECT_EQ(D->FReferralSourceTag, 213);
        D->btnOKClick();
        // Entry 0 is the division hint checked above. The second press had a division but no
        // source, and the third, made after the pick, lacked only the date.
        EXPECT_EQ(hints.mid(1), (QStringList{QStringLiteral("Referral source is required."),
                                             QStringLiteral("Referral date is required.")}));
        // Backspace empties the box and removes the referral.
        int key = Qt::Key_Backspace;
        D->edtReferralSource->OnKeyDown(D->edtReferralSource, key, Qt::NoModifier);
        EXPECT_TRUE(D->edtReferralSource->AsValue().isEmpty());
        // An empty box is not enough: the referral ID must also stop counting as a change to the
        // row. The picker is used again afterwards because the row sent at the end has to carry
        // 213.
        EXPECT_FALSE(D->dsIncident->Modified(QStringLiteral("REFERRALSOURCE_ID")));
        D->edtReferralSourceButtonClick();
        TypeDate(D->edtReferralDate, QDate(2026, 12, 1));
        D->btnOKClick();
        return D->ModalResult();
    };
    EXPECT_EQ(dialog.Execute(QStringLiteral("Garcia, Maria"), 108, 0, 222), 912);
    const auto &row = dialog.Values["INCIDENT_DETAIL"];
    EXPECT_EQ(row.value("ID"), QStringLiteral("912"));
    EXPECT_EQ(row.value("CLIENT_ID"), QStringLiteral("108"));
    // Location 0 was passed to Execute, so login location 3 takes its place. The last run passes 1
    // and gets 1.
    EXPECT_EQ(row.value("SERVICELOCATION_ID"), QStringLiteral("3")) << "the login location";
    EXPECT_EQ(row.value("PRIMARY_PROVIDERID"), QStringLiteral("222"));
    EXPECT_EQ(row.value("REFERRALSOURCE_ID"), QStringLiteral("213"));
    EXPECT_EQ(row.value("DIVISION_ID"), QStringLiteral("1"));
    EXPECT_EQ(row.value("USER_ID"), QStringLiteral("7"));

    // Cancel answers -1 and sends nothing; a self-view provider's column provider is not used.
    resources.Calls.clear();
    resources.SignInAs(QStringLiteral("S"), 221);
    resources.Answer("INCIDENT_DETAIL", QVariant(), TFakeResources::Table(ContactService, QStringLiteral("INCIDENT_DETAIL")));
    TRecordingDialog<TKalmoraNewIncidentDialogForm> cancelled(resources);
    cancelled.OnShowModal = [](TKalmoraNewIncidentDialogForm *) { return mrCancel; };
    EXPECT_EQ(cancelled.Execute(QStringLiteral("Garcia, Maria"), 108, 1, 222), -1);
    // The ID is fetched only once a row is going to be sent, so cancelling uses up no number.
    EXPECT_EQ(resources.CallCount("GetValue"), 0);
    // The last run fills in just a description, and its OK would be stopped if the flags raised
    // for the first run were still on.
    settings->SetDivisionRequired(false);
    settings->SetReferralSourceRequired(false);
    settings->SetReferralDateRequired(false);
    resources.Answer("INCIDENT_DETAIL", QVariant(), TFakeResources::Table(ContactService, QStringLiteral("INCIDENT_DETAIL")));
    resources.Answer("GetValue", 913);
    TRecordingDialog<TKalmoraNewIncidentDialogForm> self(resources);
    self.OnShowModal = [](TKalmoraNewIncidentDialogForm *D) {
        D->edtDescription->ChangeValue(QStringLiteral("Hip pain"));
        D->btnOKClick();
        return D->ModalResult();
    };
    EXPECT_EQ(self.Execute(QStringLiteral("Garcia, Maria"), 108, 1, 222), 913);
    // The 222 handed to Execute is dropped under view type S, and the field stays empty instead of
    // taking the signed-in 221. The new-client dialog differs here, as it sends 221.
    EXPECT_TRUE(self.Values["INCIDENT_DETAIL"].value("PRIMARY_PROVIDERID").isEmpty());
    EXPECT_EQ(self.Values["INCIDENT_DETAIL"].value("SERVICELOCATION_ID"), QStringLiteral("1"));
}

namespace {
// Rows 0 and 1 hold ICD-9 codes and row 2 an ICD-10 code, so the edit guard meets both kinds. The
// target code and the seventh letter are left unset for the dialog to fill. Each case edits these
// rows and therefore builds its own table.
TMemTable *ConversionRows()
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("INCIDENT_ICD9TOICD10"));
    const struct
    {
        int ID;
        const char *Code, *Type;
    } rows[] = {{661, "722.10", "09"}, {662, "840.4", "09"}, {663, "M54.2", "10"}};
    for (const auto &r : rows) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(r.ID);
        t->FieldByName(QStringLiteral("CODE"))->SetAsString(QString::fromLatin1(r.Code));
        t->FieldByName(QStringLiteral("CODE_TYPE"))->SetAsString(QString::fromLatin1(r.Type));
        t->Post();
    }
    return t;
}
} // namespace

// Adding sends without a question, replacing asks first, and a refused question sends nothing and
// keeps the dialog open. The first argument sent tells the two apart: -1 to add beside the old
// diagnosis, or the old row's ID, 661, to replace it.
TEST(ICD9ToICD10Dialog, AddsBesideOrReplacesAfterTheQuestion)
{
    const struct
    {
        bool Replace, Confirm;
        bool Sent;
        QVariant FirstArg;
    } cases[] = {{false, false, true, -1}, {true, true, true, 661}, {true, false, false, QVariant()}};
    for (const auto &c : cases) {
        TIntakeResources resources;
        // The adding case is set to answer no as well, so its request going out shows that no
        // question stood in the way.
        resources.ConfirmAnswer = c.Confirm;
        resources.Answer("INCIDENT_ICD9TOICD10", QVariant(), ConversionRows());
        resources.Answer("ICD10ByICD9", QStringLiteral("M51.26 Lumbar=763\r\nM51.27 Lumbosacral=764"));
        TKalmoraICD9ToICD10DialogForm dialog;
        // Only diagnosis 763 yields recurrence 771. Any other ID passed in would show up as -1 in
        // the arguments sent.
        dialog.OnRecurrenceDialog = [](int ADiagnosis, int &AID, QString &ALetter) {
            AID = ADiagnosis == 763 ? 771 : -1;
            ALetter = QStringLiteral("A");
        };
        bool stayedOpen = false;
        dialog.OnShowModal = [&](TKalmoraICD9ToICD10DialogForm *D) {
            // Starts as true so that the guard has to refuse row 2 by itself. The same variable
            // then enters the row 0 check as false, so the guard must also set it back.
            bool accept = true;
            D->colICD10BeforeEdit(2, accept);
            EXPECT_FALSE(accept) << "an ICD-10 row cannot be edited";
            D->colICD10BeforeEdit(0, accept);
            EXPECT_TRUE(accept);
            // The list is looked up for the current row, so the row has to be chosen first. Row 0
            // holds 722.10, which goes out as 72210 without its point.
            D->grdDiagnosis->SetCurrentRow(0);
            TStringList list;
            D->colICD10ListSource(&list);
            EXPECT_EQ(list.Count(), 2);
            EXPECT_EQ(resources.LastCall("ICD10ByICD9")->Args.first(), QStringLiteral("72210"));
            TDataSet *rows = D->Rows();
            rows->First();
            rows->Edit();
            rows->FieldByName(QStringLiteral("ICD10"))->SetAsInteger(763);
            rows->Post();
            // No grid editor is open, so the test posts 763 to the row itself and then calls the
            // handler that follows an edit. That handler asks for the recurrence and writes the
            // letter checked next.
            D->grdDiagnosisAfterEdit(D->colICD10->Index(), 0, QStringLiteral("763"));
            rows->First();
            EXPECT_EQ(rows->FieldByName(QStringLiteral("LETTER_7TH"))->AsString(), QStringLiteral("A"));
            D->chkReplace->setChecked(c.Replace);
            EXPECT_EQ(D->btnOK->text(), c.Replace ? QStringLiteral("OK to replace") : QStringLiteral("OK to add"));
            D->btnOKClick();
            // A refused OK still has to end the hook, which it does with mrCancel. This flag keeps
            // the refusal visible after Execute has returned.
            stayedOpen = D->ModalResult() != mrOk;
            return stayedOpen ? mrCancel : D->ModalResult();
        };
        EXPECT_EQ(dialog.Execute(301), c.Sent);
        EXPECT_EQ(stayedOpen, !c.Sent);
        ASSERT_EQ(resources.CallCount("ICD9TOICD10"), c.Sent ? 1 : 0);
        if (c.Sent) {
            // For a replacement this is 661, 763, 771, 301: old row, chosen diagnosis, recurrence,
            // and the value given to Execute. Row 662 has no choice made for it, so a single
            // request goes out.
            EXPECT_EQ(resources.LastCall("ICD9TOICD10")->Args, (QVariantList{c.FirstArg, 763, 771, 301}));
        }
        EXPECT_EQ(resources.Questions.size(), c.Replace ? 1 : 0);
    }
}

namespace {
// Builds a mark that counts as stored when its ID is above 0. Positions are fractions of the map's
// width and height. Pain level 5 and frequency 2 differ from the values the tests set or expect on
// new marks, so a mix-up would show.
std::unique_ptr<TKalmoraBodyMap> StoredMark(int AID, double AX, double AY)
{
    auto m = std::make_unique<TKalmoraBodyMap>();
    m->ID = AID;
    m->XRatio = AX;
    m->YRatio = AY;
    m->PainLevel = 5;
    m->HowOften = 2;
    return m;
}

QPoint At(TKalmoraBodyMapDialogForm *D, double AX, double AY)
{
    return QPoint(int(AX * D->BodyMap->width()), int(AY * D->BodyMap->height()));
}
} // namespace

// Execute changes the caller's list in place. Deleted marks stay in it with ratios of -1, so the
// caller can see what to remove, and new marks are appended with ID 0.
TEST(BodyMapDialog, MarksAreAddedDeletedAndKeptByPermission)
{
    TKalmoraBodyMapDialogForm::TBodyMaps marks;
    marks.push_back(StoredMark(41, 0.375, 0.47));
    marks.push_back(StoredMark(42, 0.36, 0.66));
    TKalmoraBodyMapDialogForm dialog;
    QBuffer chart;
    chart.open(QIODevice::ReadWrite);
    dialog.OnShowModal = [&](TKalmoraBodyMapDialogForm *D) {
        D->show();
        EXPECT_EQ(D->BodyMap->ItemCount(), 2);
        // A new mark, given details, then a second one added and deleted again.
        QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, At(D, 0.625, 0.3));
        // A click on a bare spot adds a mark and also makes it the current one, so the pain level
        // and symptom clicked next belong to it.
        EXPECT_TRUE(D->gbxDetails->isEnabled());
        D->grpPainLevel->button(7)->click();
        D->chkBurning->click();
        QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, At(D, 0.9, 0.8));
        D->btnDeleteClick();
        EXPECT_FALSE(D->gbxDetails->isEnabled());
        // A stored mark deleted.
        QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, At(D, 0.36, 0.66));
        // The click falls on the second stored mark, ID 42, and selects it instead of adding
        // another on top.
        EXPECT_EQ(D->lblNumber->text(), QStringLiteral("2"));
        D->btnDeleteClick();
        // Two stored and two new marks less two deleted leaves two on the map, although all four
        // go back to the caller.
        EXPECT_EQ(D->BodyMap->ItemCount(), 2);
        return mrOk;
    };
    ASSERT_TRUE(dialog.Execute(QStringLiteral("Body Map for Low back pain"), marks, 7, &chart));
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[1]->ID, 42);
    EXPECT_EQ(marks[1]->XRatio, -1);
    EXPECT_EQ(marks[2]->ID, 0);
    EXPECT_EQ(marks[2]->PainLevel, 7);
    EXPECT_TRUE(marks[2]->SymptomBurning);
    EXPECT_EQ(marks[2]->HowOften, 0);
    EXPECT_EQ(marks[3]->ID, 0) << "added and deleted: sent with ID 0";
    EXPECT_EQ(marks[3]->YRatio, -1);
    // Decoding the buffer shows that a readable PNG was written to it. The second run passes
    // nullptr and asks for no picture.
    const QImage picture = QImage::fromData(chart.data(), "PNG");
    EXPECT_EQ(picture.size(), QSize(599, 377));
    // Left in the temp folder for looking at; no check depends on it.
    picture.save(QDir::temp().filePath(QStringLiteral("kalmora-bodymap-dialog.png")));

    // Only the edit bit: details of stored marks change, marks neither come nor go.
    TKalmoraBodyMapDialogForm::TBodyMaps stored;
    stored.push_back(StoredMark(41, 0.375, 0.47));
    TKalmoraBodyMapDialogForm editOnly;
    editOnly.OnShowModal = [&](TKalmoraBodyMapDialogForm *D) {
        D->show();
        QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, At(D, 0.7, 0.2));
        EXPECT_EQ(D->BodyMap->ItemCount(), 1);
        QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, At(D, 0.375, 0.47));
        EXPECT_TRUE(D->gbxDetails->isEnabled());
        D->grpPainLevel->button(3)->click();
        EXPECT_FALSE(D->btnDelete->isEnabled());
        // Calls the handler although its button is disabled, so the handler has to respect the
        // permission too.
        D->btnDeleteClick();
        return mrOk;
    };
    ASSERT_TRUE(editOnly.Execute(QStringLiteral("Body Map"), stored, 2, nullptr));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->PainLevel, 3);
    // Deletion would have set the ratio to -1, so a positive value shows that the mark was kept.
    EXPECT_GT(stored[0]->XRatio, 0);
}

TEST(JoinGroupDialog, OKNeedsATickAndAnswersTheIDsInListOrder)
{
    TKalmoraJoinGroupDialogForm dialog;
    dialog.OnShowModal = [](TKalmoraJoinGroupDialogForm *D) {
        // The first group is already the current row, but being current is not a tick, so OK stays
        // disabled.
        EXPECT_FALSE(D->btnOK->isEnabled());
        EXPECT_EQ(D->lstGroups->currentRow(), 0);
        D->lstGroups->item(2)->setCheckState(Qt::Checked);
        D->lstGroups->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(D->btnOK->isEnabled());
        return mrOk;
    };
    QString chosen;
    ASSERT_TRUE(dialog.Execute({QStringLiteral("Back School=251901"), QStringLiteral("Balance=251902"),
                                QStringLiteral("Pool=x")},
                               chosen));
    // The third entry was ticked before the first, yet the answer follows the list. Pool=x has no
    // number after the equals sign and comes out as 0.
    EXPECT_EQ(chosen, QStringLiteral("251901,0"));
}
