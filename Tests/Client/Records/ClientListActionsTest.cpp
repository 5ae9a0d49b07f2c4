// The client list's searches, flags and actions: what each search sends,
// how flags keep their clients and offices, when the single-client actions
// are enabled, the invoicing loop, the client submenu and the published
// functions' availability question.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Records/KalmoraClientListModule.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Exercises the client list form through a subclass registered as a module of its own and opened
// by a fake screen host. The subclass sends no listing request and records module launches, so the
// rows come from the fixture and launches collect in Launches. Tests queue server answers by
// function name, call the form's actions and handlers directly, then read back the recorded calls,
// flags, labels and messages. Open must succeed before Form is used; Focus comes after it, where a
// test wants the grid focused.
struct TLaunch
{
    QString Name;
    QStringList Params;
    QVariantList Args;
};

class TClientActionsTestForm : public TKalmoraClientListModuleForm
{
    Q_OBJECT
public:
    using TKalmoraClientListModuleForm::TKalmoraClientListModuleForm;
    std::vector<TLaunch> Launches;
    using TKalmoraClientListModuleForm::MergeClientListing;

protected:
    // Sends nothing, so the rows merged by the fixture are not replaced by a listing answer.
    void StartListingRequest(const QVariantList &) override {}
    // Keeps the name, parameters and arguments of a launch instead of opening the module, so tests
    // can check where an action would have led.
    void LaunchModule(const QString &AName, const QStringList &Params, const QVariantList &Args) override
    {
        Launches.push_back({AName, Params, Args});
    }
};

// Ties the test form to a module name. Host.Open finds the module by that name, and FormClass
// makes it build the recording form in place of the real one.
class TClientActionsTestModule : public TKalmoraClientListModule
{
    Q_OBJECT
public:
    using TKalmoraClientListModule::TKalmoraClientListModule;
    static QString ModuleName() { return QStringLiteral("T_CLIENTACTIONS"); }
    static int ID() { return 99011; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TClientActionsTestForm>(); }
};
// Registration happens during static initialisation, before any test runs, so that Open can find
// the module by name.
TKalmoraModuleRegistrar<TClientActionsTestModule> ClientActionsTestRegistrar;

struct TClientRow
{
    int ID;
    const char *Name;
    int Location, Incident;
    const char *Gender;
};

// Builds a listing with just the fields these tests need, each row marked as not deleted.
// Appending leaves the cursor on the last row, so it is moved back to the first before the table
// is handed over.
TMemTable *Clients(std::initializer_list<TClientRow> ARows)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("DISPLAY_NAME", ftString, 128);
    t->FieldDefs().Add("LOCATION_ID", ftInteger);
    t->FieldDefs().Add("INCIDENT_ID", ftInteger);
    t->FieldDefs().Add("GENDER", ftString, 1);
    t->FieldDefs().Add("DELETED", ftString, 1);
    t->CreateDataSet();
    for (const TClientRow &r : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.ID);
        t->FieldByName("DISPLAY_NAME")->SetAsString(QString::fromLatin1(r.Name));
        t->FieldByName("LOCATION_ID")->SetAsInteger(r.Location);
        t->FieldByName("INCIDENT_ID")->SetAsInteger(r.Incident);
        t->FieldByName("GENDER")->SetAsString(QString::fromLatin1(r.Gender));
        t->FieldByName("DELETED")->SetAsString(QStringLiteral("N"));
        t->Post();
    }
    t->First();
    return t;
}

class ClientListActionsTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Set by Open and null until then. The form is reached through the module that the host opened
    // and is not deleted here.
    TClientActionsTestForm *Form = nullptr;

    // Signed in at office 3 of two, every right granted, the list showing all offices.
    void Open()
    {
        QList<QPair<int, int>> rights;
        for (int id : {10010, 10011, 20010, 20020, 20030, 21140, 22900, 23150, 20060, 31020, 30030})
            rights << qMakePair(id, 0x8000 | 7);
        Host.Resources.SignInWith(rights, 3);
        Host.Resources.User()->SetClientListingOption(1);
        Host.Resources.User()->Settings()->SetClientListingDefaultToAllLocations(true);
        for (int i = 0; i < 4; ++i)
            Host.Resources.Answer("UserLocations", QStringLiteral("North=3\r\nSouth=4"));
        // Rights, listing option and office answers are put in place first, so the form finds them
        // while it is being opened.
        TKCustomModule *module = Host.Open("T_CLIENTACTIONS");
        // A failed assert returns from Open only, not from the test, which is why the tests wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(module);
        Form = qobject_cast<TClientActionsTestForm *>(module->Form());
        ASSERT_TRUE(Form);
        // By name the order is Adams 11, Baker 14, Cole 13, Garcia 12. That differs from the order
        // by ID and from the order given here, so a test can recognise sorting by name. Cole is
        // the only client in office 4.
        Form->MergeClientListing(5, Clients({{11, "Adams, Bo", 3, 301, "M"},
                                             {12, "Garcia, Maria", 3, 302, "F"},
                                             {13, "Cole, Cy", 4, 303, "M"},
                                             {14, "Baker, Di", 3, 304, "F"}}));
    }

    // Qt gives keyboard focus only inside the active window, so the form is shown and its window
    // activated before the grid is focused.
    void Focus()
    {
        Form->show();
        QApplication::setActiveWindow(Form->window());
        Form->grdList->setFocus();
    }

    // Row numbers depend on how the grid sorts, so tests name a client by ID and look the row up
    // when they need it. An ID that is not listed gives -1.
    int RowOf(int AID)
    {
        for (int r = 0; r < Form->grdList->RowCount(); ++r)
            if (Form->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == AID)
                return r;
        return -1;
    }
};

} // namespace

// The first argument of SearchClient is the search mode: 1 for a name, 6 for a health number, 8
// for an e-mail address. Text that does not suit its mode is stopped in the form, and no request
// goes out.
TEST_F(ClientListActionsTest, SearchesSendWhatTheModeNeedsAndTheLabelCountsTheHits)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto &R = Host.Resources;
    // A name as typed, within the listing option and office.
    R.Answer("SearchClient", QStringLiteral("12"));
    Form->edtName->setText(QStringLiteral("gar"));
    Form->SearchBox(Form->edtName);
    // Mode 1 and the text as typed, then listing option 1 from Open, and -1 for the office because
    // the list shows all of them.
    EXPECT_EQ(R.LastCall("SearchClient")->Args, (QVariantList{1, QStringLiteral("gar"), 1, -1}));
    EXPECT_EQ(Form->lblFoundClients->text(), QStringLiteral("There is 1 client found."));
    EXPECT_EQ(Form->grdList->CurrentRow(), RowOf(12));
    EXPECT_EQ(Form->Module()->GetContexts(QStringLiteral("SearchBy")).toInt(), 1);

    // The dialogs: health number upper-cased, invoice numbers only whole and above 0.
    QString typed;
    // Stands in for the search dialog and accepts each time. It reads typed by reference, so
    // changing that variable before an action changes what the user is taken to have entered.
    Form->OnSearchDialog = [&](const QString &, const QString &, QString &AText) {
        AText = typed;
        return true;
    };
    typed = QStringLiteral("hn44120871");
    R.Answer("SearchClient", QStringLiteral("11\r\n12\r\n14"));
    Form->actFindClientByHealthNumber->Execute();
    EXPECT_EQ(R.LastCall("SearchClient")->Args.mid(0, 2), (QVariantList{6, QStringLiteral("HN44120871")}));
    EXPECT_EQ(Form->lblFoundClients->text(), QStringLiteral("There are 3 clients found."));
    typed = QStringLiteral("me@example.com");
    Form->actFindClientByEmail->Execute();
    EXPECT_EQ(R.LastCall("SearchClient")->Args.mid(0, 2), (QVariantList{8, QStringLiteral("me@example.com")}));
    // Earlier searches are already recorded, so the test compares with the count taken here and
    // not with zero.
    const int before = R.CallCount("SearchClient");
    typed = QStringLiteral("12a");
    Form->actFindClientByInvoice->Execute();
    EXPECT_EQ(R.CallCount("SearchClient"), before);

    // A birth date that is no date makes no call.
    Form->edtBirthDate->setText(QStringLiteral("31/31/31x"));
    EXPECT_FALSE(Form->SearchBy(7, Form->edtBirthDate->text()));
    EXPECT_EQ(R.CallCount("SearchClientByBirthDate"), 0);
    // The form is not shown in this test, so isVisibleTo asks whether the label would appear along
    // with it. The count from the last successful search must be gone.
    EXPECT_FALSE(Form->lblFoundClients->isVisibleTo(Form));

    // Entering a box clears the hits and all four boxes.
    R.Answer("SearchClient", QStringLiteral("13"));
    Form->SearchBy(2, QStringLiteral("2003"));
    Form->edtHomePhone->setText(QStringLiteral("555"));
    // Called directly in place of a focus change. The 555 sits in a different box from the one
    // entered, so the clearing has to reach beyond the entered box.
    Form->edtNameEnter();
    EXPECT_EQ(Form->SearchResults()->Count(), 0);
    for (QLineEdit *e : {Form->edtName, Form->edtBirthDate, Form->edtFileNumber, Form->edtHomePhone})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
}

// Follows the flags from one step to the next: client 13 is flagged by hand, the criteria search
// replaces that with 12 and 11, and both are then unflagged. The set of offices has to follow
// every change. The single-client actions are checked last, starting from no flags.
TEST_F(ClientListActionsTest, FlagsKeepTheirClientsAndOfficesAndSingleClientActionsFollowTheCurrentRow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto &R = Host.Resources;
    // Criteria flagging replaces the flags; the box's office stands in for none chosen.
    Form->grdList->SetSelected(RowOf(13), true);
    // The answer lists Garcia before Adams, so 11,12 coming back from FlaggedIDs shows sorting by
    // name and not the order of the answer.
    TMemTable *found = TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClientByCriteria"));
    for (const auto &r : {qMakePair(12, "Garcia, Maria"), qMakePair(11, "Adams, Bo")}) {
        found->Append();
        found->FieldByName("ID")->SetAsInteger(r.first);
        found->FieldByName("DISPLAY_NAME")->SetAsString(QString::fromLatin1(r.second));
        found->FieldByName("LOCATION_ID")->SetAsInteger(3);
        found->Post();
    }
    R.Answer("SearchClientByCriteria", QVariant(), found);
    Form->OnCriteriaDialog = [](int &AProvider, int &, int &ALocation, int &) {
        AProvider = 221;
        ALocation = -1;
        return true;
    };
    Form->actSelectByFilterExecute();
    const TFakeCall *criteria = R.LastCall("SearchClientByCriteria");
    ASSERT_TRUE(criteria);
    // Provider 221 comes from the dialog. The office stays -1 because none was chosen there and
    // the office box is itself showing all offices.
    EXPECT_EQ(criteria->Args, (QVariantList{221, -1, -1, 0, 1}));
    EXPECT_EQ(Form->Selections()->Count(), 2);
    EXPECT_EQ(Form->FlaggedIDs(), QStringLiteral("11,12")) << "name order";
    // Both clients found are in office 3, so it is listed once. Office 4 went when client 13 lost
    // its flag.
    ASSERT_EQ(Form->SelectedLocations()->Count(), 1);
    EXPECT_EQ(Form->SelectedLocations()->Strings(0), QStringLiteral("3"));

    // Unflagging one of two clients of an office keeps the office.
    Form->grdList->SetSelected(RowOf(12), false);
    EXPECT_EQ(Form->SelectedLocations()->Count(), 1);
    Form->grdList->SetSelected(RowOf(11), false);
    EXPECT_EQ(Form->SelectedLocations()->Count(), 0);

    // Payments and discharge: one flag, and it is the current row.
    Focus();
    Form->grdList->SetSelected(RowOf(12), true);
    Form->grdList->SetCurrentRow(RowOf(11));
    for (TCustomAction *a : {Form->actMakePayment, Form->actDischargeClient}) {
        // Enabled is worked out in Update, so that has to run after each change of flag or current
        // row before the state is read.
        a->Update();
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
    }
    Form->grdList->SetCurrentRow(RowOf(12));
    for (TCustomAction *a : {Form->actMakePayment, Form->actDischargeClient}) {
        a->Update();
        EXPECT_TRUE(a->Enabled()) << a->objectName().toStdString();
    }
    Form->grdList->SetSelected(RowOf(13), true);
    Form->actMakePayment->Update();
    EXPECT_FALSE(Form->actMakePayment->Enabled()) << "two flags";

    // A partial archive shows the four reasons.
    R.ConfirmAnswer = true;
    R.Answer("ArchivePartyRecord", 1);
    // The result is true even though some records could not be archived; the failure is told by
    // the message checked below.
    EXPECT_TRUE(Form->DeleteRecords(QStringLiteral("12,13")));
    ASSERT_FALSE(R.Messages.isEmpty());
    EXPECT_EQ(R.Messages.last(), QStringLiteral("Delete Client(s)|Failed to Delete Client(s)!|Possible Reason(s):\r\n\r\n"
                                                "1) Client(s) has unbilled service(s), or\r\n2) Client(s) has unpaid "
                                                "invoice(s), or\r\n3) Client(s) has overpayments, or\r\n4) Client(s) has "
                                                "appointment(s) booked."));
}

// The clients are flagged as 14, 12, 11 but must be invoiced as 11, 14, 12. The dialog is asked
// once for the whole run, and its answers serve all three clients.
TEST_F(ClientListActionsTest, InvoicingWalksTheFlaggedClientsInNameOrderAndAskingNeverRuns)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto &R = Host.Resources;
    Focus();
    for (int id : {14, 12, 11})
        Form->grdList->SetSelected(RowOf(id), true);
    int dialogs = 0;
    const auto saved = KalmoraBillingDialogs().ProduceClientInvoice;
    // Fills in just the division, location and invoice date, and leaves the other values as the
    // form passed them. With several clients flagged no single one is named, so the client arrives
    // as -1.
    KalmoraBillingDialogs().ProduceClientInvoice = [&](QObject *, int AClient, int &ADivision, int &, int &ALocation,
                                                        int &, int &, QDateTime &, QDateTime &, QDateTime &AInvoiceDate, QString &,
                                                        int &) {
        ++dialogs;
        EXPECT_EQ(AClient, -1) << "several flagged";
        ADivision = 1;
        ALocation = 3;
        AInvoiceDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
        return true;
    };
    // Asking never runs.
    for (const char *f : {"ProduceInvoices", "NewTreatment", "ProducePayments", "FindClientByEmail", "ReproduceInvoices",
                          "DisconnectWiredClient"}) {
        QVariant answer;
        // The functions are called by name through Qt's meta-object system. An argument of -1 only
        // asks whether the function is available and must bring back a bool; 1, used further down,
        // runs it.
        ASSERT_TRUE(QMetaObject::invokeMethod(Form, f, Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariantList, QVariantList{-1})))
            << f;
        EXPECT_EQ(answer.typeId(), QMetaType::Bool) << f;
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(R.CallCount("DisconnectWiredClient"), 0);
    R.Answer("CreateInvoiceBatch", 77);
    R.Answer("ProcessClientInvoice", QStringLiteral("1001=17"));
    // Answers are taken in order, so this empty one falls to the second client, Baker. The loop
    // has to carry on to Garcia all the same, which makes three requests in total.
    R.Answer("ProcessClientInvoice", QString());
    R.Answer("ProcessClientInvoice", QStringLiteral("1002=17"));
    QVariant ran;
    QMetaObject::invokeMethod(Form, "ProduceInvoices", Q_RETURN_ARG(QVariant, ran), Q_ARG(QVariantList, QVariantList{1}));
    // The hooks are shared by the whole program and the lambda refers to locals of this test. They
    // are put back ahead of the asserts below, which could otherwise end the test with it still
    // installed.
    KalmoraBillingDialogs().ProduceClientInvoice = saved;
    EXPECT_EQ(dialogs, 1);
    const auto calls = R.CallsOf(QStringLiteral("ProcessClientInvoice"));
    ASSERT_EQ(calls.size(), 3u);
    QVariantList clients;
    for (const auto &c : calls) {
        ASSERT_EQ(c.Args.size(), 12);
        clients << c.Args.at(1);
        EXPECT_EQ(c.Args.at(0).toInt(), 77);
        EXPECT_EQ(c.Args.at(9).toInt(), 20020);
    }
    EXPECT_EQ(clients, (QVariantList{11, 14, 12})) << "Adams, Baker, Garcia";
}

// A new progress note goes to the current row's incident for today; a note
// the server refuses is told with its reason and nothing is logged or opened.
TEST_F(ClientListActionsTest, ANewProgressNoteTheServerRefusesIsToldAndNothingOpens)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto &R = Host.Resources;
    Focus();
    Form->grdList->SetCurrentRow(RowOf(12));
    // Recorded messages join their parts with bars. Only the last part, the reason, differs
    // between the refusals.
    const QString failed = QStringLiteral("Create new progress note|Failed to create progress note.|");
    const struct
    {
        int Answer;
        QString Shown;
    } cases[] = {
        {-1, failed + QStringLiteral("Progress note provider is missing.")},
        {-3, failed + QStringLiteral("You are not allow to create/modify daily notes for other providers.")},
        {0, QString()},
    };
    for (const auto &c : cases) {
        R.Messages.clear();
        R.Answer("CreateProgressNote", c.Answer);
        Form->actNewProgressNoteExecute();
        const TFakeCall *call = R.LastCall("CreateProgressNote");
        ASSERT_TRUE(call) << c.Answer;
        // Incident 302 belongs to client 12, the current row; no client is flagged here.
        EXPECT_EQ(call->Args, (QVariantList{302, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1})) << c.Answer;
        EXPECT_EQ(R.Messages, c.Shown.isEmpty() ? QStringList() : QStringList{c.Shown}) << c.Answer;
    }
    EXPECT_EQ(R.CallCount("LogDocument"), 0);
    EXPECT_TRUE(Form->Launches.empty());
}

TEST_F(ClientListActionsTest, TheClientSubmenuNamesTheClientAndOpensTheRecordAtItsPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Focus();
    Form->grdList->SetCurrentRow(RowOf(12));
    // The submenu is built for the client that is current when the menu pops up, so the row is
    // chosen before this call.
    Form->popMenuPopup();
    EXPECT_EQ(Form->mnuClientInfo->title(), QStringLiteral("Garcia, Maria's Account"));
    EXPECT_EQ(Form->mnuClientInfo->property("ImageIndex").toInt(), 53);
    EXPECT_EQ(Form->popMenu->actions().first(), Form->mnuClientInfo->menuAction());
    // The action is looked up by its caption, so rewording the caption makes the assert below fail
    // before anything is executed.
    TCustomAction *rules = nullptr;
    for (TCustomAction *a : Form->actClients->List())
        if (a->Caption() == QLatin1String("Current billing rules"))
            rules = a;
    ASSERT_TRUE(rules);
    rules->Execute();
    ASSERT_EQ(Form->Launches.size(), 1u);
    EXPECT_EQ(Form->Launches.back().Name, QStringLiteral("M_0_1"));
    EXPECT_EQ(Form->Launches.back().Params,
              (QStringList{"ClientID", "LocationID", "IncidentID", "ActivePage", "SubActivePage"}));
    // Values pair with the parameter names by position: client 12, office 3 and incident 302 come
    // from Garcia's row, while 6 and 4 are the page and sub-page to open.
    EXPECT_EQ(Form->Launches.back().Args, (QVariantList{12, 3, 302, 6, 4}));

    // The copy opens as every record is opened (the view log's step), not
    // through the list's own launcher: the end-to-end test of the copy sees it.
    Host.Resources.Answer("CloneContact", 900);
    Form->actCloneClient->Execute();
    EXPECT_EQ(Host.Resources.LastCall("CloneContact")->Args, QVariantList{12});
    EXPECT_EQ(Form->Launches.size(), 1u);
}

#include "ClientListActionsTest.moc"
