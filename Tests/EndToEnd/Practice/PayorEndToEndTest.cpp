// Payors against the development server: a new payor saved as its pair of
// rows under one contact ID and found again by the list; an existing payor
// saved row by row; the invoice-style, renewal and interest rules of the
// record; refused archives; adjusters written to both their tables; the
// list's batch invoicing in name order, its style groups, reprints and
// partial deletes; an edit on three tabs that comes back after a reload.
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "Practice/KalmoraPayorListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace PayorEndToEndLocal {

// Style with output group 2. The fixture registers it for IDs 2, 12, 13 and 14; the two style
// classes differ in this number alone, which is what the batch test relies on when it mixes
// payors.
class TPlainStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int Group() { return 2; }
};

// Style with output group 1, registered for IDs 9 and 17. Payors 502 (style 17) and 503 (style 9)
// can therefore share a batch, while 501 (style 2) cannot join them.
class TElectronicStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int Group() { return 1; }
};

// One call recorded by the hook that SignInAs installs. The service name is not kept, so tests
// tell calls apart by function name.
struct TServerCall
{
    QString Func;
    // Kept whole and in order because the batch test reads arguments by position, such as the
    // payor ID at index 1.
    QVariantList Args;
};

// Fixture for the payor screens. A test first adjusts rights or rows on the server, then calls
// SignInAs, then opens a screen; rights changed after signing in are not what these tests
// exercise.
class PayorEndToEnd : public TClientEndToEnd
{
protected:
    // ID of the first location, used for the sign-in and for the rights. The second location
    // exists so that per-office data has more than one row.
    int Office = 0;
    int Admin = 0;
    // Copy of the shared dialog hooks. Tests overwrite them with lambdas, one of which captures a
    // local by reference, so the originals must be back before the next test.
    TKalmoraBillingDialogs SavedDialogs;
    // Grows from the sign-in on, in call order. A test that counts calls for one step clears it
    // just before that step.
    std::vector<TServerCall> Calls;
    // The registrars are members, so the style IDs are registered before SetUp runs and before a
    // payor is loaded.
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> Generic{2};
    TKalmoraInvoiceStyleRegistrar<TElectronicStyle> Edi4010{9};
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> Teleplan{12};
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> Hcai{13};
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> Ohip{14};
    TKalmoraInvoiceStyleRegistrar<TElectronicStyle> Edi5010{17};

    void SetUp() override
    {
        SavedDialogs = KalmoraBillingDialogs();
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), Office);
        // Baseline rights for the user. Tests narrow or extend them by setting a privilege again:
        // 10021 without the 4 loses the payor's delete, and 11600, absent here, keeps the interest
        // tab hidden.
        for (int id : {10020, 10021, 10051, 20021, 20060, 31010, 33020})
            Server.SetPrivilege(Admin, Office, id, 0x8000 | 1 | 2 | 4);
        // The last three names differ in case on purpose. Sorted by character code they would run
        // ALPHA, Acme, beta; the batch test expects Acme, ALPHA, beta. "Beta Mutual" and "beta"
        // also give the name search two hits.
        const struct
        {
            int ID;
            const char *Name;
            int Style;
        } payors[] = {{501, "Beta Mutual", 2}, {502, "Acme Health", 17}, {503, "Alpha Care", 9},
                      {511, "beta", 17},       {512, "Acme", 17},        {513, "ALPHA", 17}};
        // A payor is a CONTACT row and a PAYOR row under the same ID, so both are inserted here.
        // Primary and subsequent style start equal, which lets a test change one and see its
        // effect alone.
        for (const auto &p : payors) {
            Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, STREET, CITY, "
                                       "REGION_ID, COUNTRY_ID, WORK_PHONE, FAX, DELETED) VALUES (?, 'PA', ?, ?, '12 Elm St', "
                                       "'Springfield', 14, 2, '2175550100', '2175550101', 'N')"),
                        {p.ID, QString::fromLatin1(p.Name), QString::fromLatin1(p.Name)});
            Server.Exec(QStringLiteral("INSERT INTO PAYOR (ID, PRIMARY_INVOICESTYLEID, SUBSEQUENT_INVOICESTYLEID, "
                                       "ALWAYS_CHARGE) VALUES (?, ?, ?, 'Y')"),
                        {p.ID, p.Style, p.Style});
        }
    }
    void TearDown() override
    {
        KalmoraBillingDialogs() = SavedDialogs;
        TClientEndToEnd::TearDown();
    }
    // Each extra pair is a privilege ID and its mask, written before the sign-in so that the
    // session starts with it. The helper asserts, and a fatal failure leaves just the helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void SignInAs(std::initializer_list<QPair<int, int>> AExtra = {})
    {
        for (const auto &r : AExtra)
            Server.SetPrivilege(Admin, Office, r.first, r.second);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), Office, true));
        Res->LoadSettings(); // as the main window does after signing in
        // Every server call the screens make is kept.
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // A call without a service name is neither recorded nor forwarded, and Result stays as
            // it came.
            if (AService.isEmpty())
                return;
            // Recorded before it is forwarded, so the call is kept even when the server refuses
            // it.
            Calls.push_back({AFunc, Args});
            Result = Res->CallFunc(AService, AFunc, Args);
        };
    }
    // Shows the module, then takes the form from whichever module is active afterwards. The result
    // is null when there is no active module or its form is of another type, so callers assert it
    // before use.
    template <class TForm>
    TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // An ID of -1 opens a new, unsaved payor; the tests for closing and reprinting use that.
    TKalmoraPayorDetailModuleForm *OpenPayor(int AID)
    {
        return Open<TKalmoraPayorDetailModuleForm>(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {AID});
    }
    // Names in call order with repeats kept, so count() tells how often a function was called.
    QStringList CalledFuncs() const
    {
        QStringList out;
        for (const TServerCall &c : Calls)
            out << c.Func;
        return out;
    }
    // Adds to the rows already selected, so a test that needs a fresh choice calls ClearSelections
    // first. An ID the list does not show is passed over silently.
    void Flag(TKalmoraPayorListModuleForm *AList, std::initializer_list<int> AIDs)
    {
        for (int id : AIDs)
            for (int r = 0; r < AList->grdList->RowCount(); ++r)
                if (AList->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == id)
                    AList->grdList->SetSelected(r, true);
    }
    // Returns the messages shown so far and empties the store, so the next check sees later
    // messages alone. An entry reads as title, bar, text; the trim touches the ends and leaves
    // inner line breaks.
    std::string TakeShown()
    {
        const QString shown = Res->Shown.join(QLatin1Char('\n')).trimmed();
        Res->Shown.clear();
        return shown.toStdString();
    }
    void ShowPage(TKalmoraPayorDetailModuleForm *AForm, TKCustomPage *APage)
    {
        // A hidden form's page control tells nobody of the change: do it as the shown one would.
        AForm->pgcDetails->SetActivePage(APage);
        AForm->pgcDetails->OnChange(AForm->pgcDetails);
    }
    // Finds a column by its exact field name, skipping columns that are not data-bound, and gives
    // -1 if there is none. Tests pass the result straight to the grid, so the field must be among
    // its columns.
    static int ColumnOf(TKDBGrid *AGrid, const QString &AField)
    {
        for (int i = 0; i < AGrid->Columns()->Count(); ++i)
            if (auto *c = qobject_cast<TKDBCustomColumn *>(AGrid->Columns()->GetItem(i)); c && c->FieldName() == AField)
                return i;
        return -1;
    }
};

} // namespace PayorEndToEndLocal

using PayorEndToEnd = PayorEndToEndLocal::PayorEndToEnd;

// Starts from the list's own New action instead of OpenPayor, so that a list module lies behind
// the record and can be told of the new ID after the save.
TEST_F(PayorEndToEnd, NewPayorIsSavedAsOnePairAndTheListFindsIt)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 6);
    list->actNewRecord->Execute();
    auto *payor = qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveForm());
    ASSERT_TRUE(payor);
    EXPECT_EQ(payor->DisplayName(), QStringLiteral("New Payor"));

    // Only the invoice style is typed: both rows go, under one new ID.
    payor->cbxPrimaryInvoiceStyle->ChangeValue(QStringLiteral("14"));
    EXPECT_EQ(payor->ChangedDataSetNames(), (QStringList{"Payor.Contact", "Payor.Detail"}));
    // Cleared here so that the count below covers the save and not the opening of the screens.
    Calls.clear();
    ASSERT_TRUE(payor->ApplyChanges());
    const int id = payor->GetPayorID();
    ASSERT_GT(id, 0);
    // One GetValue for two new rows: the pair shares a single ID. The queries that follow look up
    // both tables by that same ID.
    EXPECT_EQ(CalledFuncs().count(QStringLiteral("GetValue")), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString(), "PA");
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PRIMARY_INVOICESTYLEID FROM PAYOR WHERE ID = ?"), {id}).toInt(), 14);
    // Nobody typed this field; the "Y" is a default of the new record and has to reach the server
    // with the rest.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DIAGNOSIS_REQUIRED FROM PAYOR WHERE ID = ?"), {id}).toString(), "Y");

    // Back in the list, the new payor is the current row.
    TKCustomModule *previous = Manager->ActiveModule()->NextModule(-1);
    // NextModule(-1) steps back from the record to the list. Its ContextID must already hold the
    // new ID, since that is how the list knows which row to make current.
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->GetContexts(QStringLiteral("ContextID")).toInt(), id);
    EXPECT_EQ(previous->GetContexts(QStringLiteral("SearchBy")).toInt(), 0);
}

// A double click opens the payor of the row clicked; one on the empty space
// below the rows opens none, though a row is current.
TEST_F(PayorEndToEnd, ADoubleClickBelowTheRowsOpensNoPayor)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    // The form is given a size and shown so that cell rectangles and the viewport height are real;
    // the mouse positions below are worked out from them.
    list->resize(900, 700);
    list->show();
    QCoreApplication::processEvents();
    ASSERT_GT(list->grdList->RowCount(), 0);
    // With row 0 current, a handler that opened the current row instead of the clicked one would
    // open a payor here and fail the test.
    list->grdList->SetCurrentRow(0);
    // The click point lies 40 pixels under the last row. The assertion after it makes sure the
    // point is still inside the viewport; otherwise the click would prove nothing.
    const QRect last = list->grdList->GetCellRect(1, list->grdList->RowCount() - 1);
    const QPoint below(last.center().x(), last.bottom() + 40);
    ASSERT_LT(below.y(), list->grdList->viewport()->height()) << "the list leaves space below its rows";
    QTest::mouseDClick(list->grdList->viewport(), Qt::LeftButton, {}, below);
    QCoreApplication::processEvents();
    EXPECT_EQ(Manager->ActiveForm(), list) << "a payor was opened";
    // The control: the same on a row opens that payor.
    QTest::mouseDClick(list->grdList->viewport(), Qt::LeftButton, {}, list->grdList->GetCellRect(1, 0).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveForm()));
    EXPECT_TRUE(TakeShown().empty());
}

TEST_F(PayorEndToEnd, AnExistingPayorSendsOnlyTheRowThatChanged)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    EXPECT_EQ(payor->DisplayName(), QStringLiteral("Beta Mutual"));
    payor->edtFax->ChangeValue(QStringLiteral("2175559999"));
    // The fax number belongs to the CONTACT half of the pair, so the PAYOR half must not be listed
    // as changed.
    EXPECT_EQ(payor->ChangedDataSetNames(), QStringList{"Payor.Contact"});
    ASSERT_TRUE(payor->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FAX FROM CONTACT WHERE ID = 501")).toString(), "2175559999");
    // Typing the old value back leaves nothing to send.
    payor->edtCity->ChangeValue(QStringLiteral("Peoria"));
    // Changes are judged by comparing values, not by noting that a field was touched: Springfield
    // to Peoria and back leaves the data set unchanged.
    payor->edtCity->ChangeValue(QStringLiteral("Springfield"));
    EXPECT_TRUE(payor->ChangedDataSetNames().isEmpty());
}

TEST_F(PayorEndToEnd, InvoiceStyleRulesAndCoverageRenewal)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    // The seeded payor has ALWAYS_CHARGE "Y", so the clearing done by style 13 below is a visible
    // change.
    EXPECT_TRUE(payor->chkAlwaysCharge->Checked());
    EXPECT_TRUE(payor->cbxClearingHouse->isHidden());

    payor->cbxPrimaryInvoiceStyle->ChangeValue(QStringLiteral("13"));
    EXPECT_FALSE(payor->chkAlwaysCharge->Checked());
    EXPECT_FALSE(payor->chkAlwaysCharge->isEnabled());
    // The steps build on each other: style 13 has just locked the box, and moving to 14 must
    // unlock it again as well as tick its own.
    payor->cbxPrimaryInvoiceStyle->ChangeValue(QStringLiteral("14"));
    EXPECT_TRUE(payor->chkNotBillFromClient->Checked());
    EXPECT_TRUE(payor->chkAlwaysCharge->isEnabled());
    payor->cbxPrimaryInvoiceStyle->ChangeValue(QStringLiteral("12"));
    EXPECT_TRUE(payor->chkServiceLocationRequired->Checked());
    EXPECT_FALSE(payor->chkServiceLocationRequired->isEnabled());
    payor->cbxPrimaryInvoiceStyle->ChangeValue(QStringLiteral("2"));
    // The primary style is back at 2, for which the clearing house was hidden at the start, so it
    // is the subsequent style 9 alone that brings the field out.
    payor->cbxSubsequentInvoiceStyle->ChangeValue(QStringLiteral("9"));
    EXPECT_FALSE(payor->cbxClearingHouse->isHidden());

    // Box 32: including and excluding exclude each other.
    payor->chkHCFAIncludeBox32->SetChecked(true);
    payor->chkHCFAExcludeBox32->SetChecked(true);
    EXPECT_FALSE(payor->chkHCFAIncludeBox32->Checked());

    // "Every" with nothing chosen starts at January 1; "Never" clears both.
    payor->rbxCoverageRenewal->SetItemIndex(1);
    // The handler is called directly, so the check does not depend on setting the index from code
    // raising the change.
    payor->rbxCoverageRenewalChange();
    EXPECT_EQ(payor->cbxRenewalMonths->AsValue(), QStringLiteral("1"));
    EXPECT_EQ(payor->edtRenewalDay->AsValue(), QStringLiteral("1"));
    // The upper limit of the day follows the month: April gives 30 and December 31. February gives
    // 28, so the 29th cannot be chosen.
    const struct
    {
        const char *Month;
        int Days;
    } months[] = {{"4", 30}, {"2", 28}, {"12", 31}};
    for (const auto &m : months) {
        payor->cbxRenewalMonths->ChangeValue(QString::fromLatin1(m.Month));
        EXPECT_EQ(int(payor->edtRenewalDay->Max()), m.Days) << m.Month;
    }
    payor->rbxCoverageRenewal->SetItemIndex(0);
    payor->rbxCoverageRenewalChange();
    EXPECT_TRUE(payor->cbxRenewalMonths->AsValue().isEmpty());
    EXPECT_TRUE(payor->edtRenewalDay->AsValue().isEmpty());
    // Emptying is not enough: with "Never" both fields are locked too, so no day or month can be
    // entered without a renewal.
    EXPECT_FALSE(payor->edtRenewalDay->isEnabled());
    EXPECT_FALSE(payor->cbxRenewalMonths->isEnabled());
}

// SetUp grants no right 11600, and without it the interest tab is not shown at all.
TEST_F(PayorEndToEnd, InterestTabFollowsItsRights)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    EXPECT_FALSE(payor->tshInterest->TabVisible());
}

TEST_F(PayorEndToEnd, InterestTabReadOnlyWithoutTheEditBit)
{
    // With 0x8000 and none of the lower bits the tab appears, but its fields refuse editing.
    ASSERT_NO_FATAL_FAILURE(SignInAs({{11600, 0x8000}}));
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    EXPECT_TRUE(payor->tshInterest->TabVisible());
    EXPECT_TRUE(payor->edtInterestRate->ReadOnly());
    EXPECT_TRUE(payor->cbxInterestFee->ReadOnly());
}

TEST_F(PayorEndToEnd, RefusedArchiveKeepsTheRecordAndAnUnsavedPayorJustCloses)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    // A service still to invoice keeps the payor.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (9001, 9001, 501, "
                               "'40')"));
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    // Remembered so that, after the refusal, the test can tell that this very record is still the
    // active module and was not closed or reopened.
    TKCustomModule *record = Manager->ActiveModule();
    payor->DeletePayor();
    EXPECT_EQ(TakeShown(), std::string("Failed to Delete Payor(s)!|Possible Reason(s):\r\n\r\n1) Payor(s) has unbilled "
                                          "service(s), or\r\n2) Payor(s) has unpaid invoice(s), or\r\n3) Payor(s) has "
                                          "overpayments."));
    EXPECT_EQ(Manager->ActiveModule(), record);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CONTACT WHERE ID = 501")).toString(), "N");

    auto *fresh = OpenPayor(-1);
    ASSERT_TRUE(fresh);
    TKCustomModule *freshModule = Manager->ActiveModule();
    // Cleared after the form is open, so the empty list proves that closing an unsaved payor makes
    // no server call.
    Calls.clear();
    fresh->DeletePayor();
    EXPECT_TRUE(Calls.empty());
    EXPECT_NE(Manager->ActiveModule(), freshModule);
}

TEST_F(PayorEndToEnd, AdjustersTakeThePayorsDefaultsAndAreSavedToBothTables)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    // The adjuster data set is examined after its tab has been shown; the assertion that follows
    // stops the test if the page brought none.
    ShowPage(payor, payor->tshAdjusters);
    ASSERT_TRUE(payor->dsAdjusters->DataSet());
    EXPECT_EQ(payor->dsAdjusters->DataSet()->RecordCount(), 0);

    // Deleting with nothing flagged asks and calls nothing.
    Calls.clear();
    payor->actDeleteAdjusters->Execute();
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("ArchiveRecord")));

    // The new row has its ID before anything is saved. The same number stands in ID and
    // ADJUSTER_ID, and the later queries use it to find the row in both tables.
    payor->actNewAdjuster->Execute();
    TKDBGrid *grid = payor->grdAdjusters;
    const int row = grid->CurrentRow();
    const int id = grid->FieldByName(QStringLiteral("ID"), row).toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, payor->AdjusterID());
    EXPECT_EQ(grid->FieldByName(QStringLiteral("ADJUSTER_ID"), row).toInt(), id);
    EXPECT_EQ(grid->FieldByName(QStringLiteral("CONTACT_TYPE"), row), QStringLiteral("AJ"));
    EXPECT_EQ(grid->FieldByName(QStringLiteral("PAYOR_ID"), row).toInt(), 501);
    // Street and phone are copied from the payor, so these values are the ones seeded for 501.
    EXPECT_EQ(grid->FieldByName(QStringLiteral("STREET"), row), QStringLiteral("12 Elm St"));
    EXPECT_EQ(grid->FieldByName(QStringLiteral("WORK_PHONE"), row), QStringLiteral("2175550100"));
    // The user has no region of his own: the payor's.
    EXPECT_EQ(grid->FieldByName(QStringLiteral("REGION_ID"), row).toInt(), 14);

    // Tab moves along the row's cells.
    grid->SetCurrentColumn(ColumnOf(grid, QStringLiteral("LAST_NAME")));
    // Read back from the grid instead of assumed, so the Tab check compares with the column that
    // is really current.
    const int column = grid->CurrentColumn();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->CurrentColumn(), column + 1);
    grid->SetCell(ColumnOf(grid, QStringLiteral("LAST_NAME")), row, QStringLiteral("Reyes"));
    grid->SetCell(ColumnOf(grid, QStringLiteral("FIRST_NAME")), row, QStringLiteral("Carmen"));
    // The cells were set from code, so the test marks the data set as changed itself before
    // saving.
    payor->MarkChanged(QStringLiteral("Payor.PayorAdjusters"));
    ASSERT_TRUE(payor->ApplyChanges());
    // Name and type are joined in one value, which shows that both sit in the same CONTACT row;
    // the next query checks the PAYOR_ADJUSTER half.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_NAME || '/' || CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString(),
              "Reyes/AJ");
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PAYOR_ID FROM PAYOR_ADJUSTER WHERE ID = ?"), {id}).toInt(), 501);

    // Flagged and deleted, the adjuster is archived and the list reloads without it.
    payor->LoadAdjusters();
    // The rows were just loaded again, so this counts what the server holds and not what was typed
    // into the grid.
    ASSERT_EQ(payor->dsAdjusters->DataSet()->RecordCount(), 1);
    payor->grdAdjusters->setFocus();
    payor->FlagAdjusters(true, true);
    payor->actDeleteAdjusters->Execute();
    // Archiving sets DELETED to "Y" and leaves the row in CONTACT.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CONTACT WHERE ID = ?"), {id}).toString(), "Y");
}

TEST_F(PayorEndToEnd, BatchInvoicingChecksGroupsAndGoesInNameOrder)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    // Collects the style the dialog is opened with, one entry per opening, so its size also tells
    // how often the dialog came up.
    QList<int> presets;
    // The first opening is answered with cancel and later ones with OK, because the entry is added
    // before the size is compared with 1. The mixed-style step therefore invoices nothing, and the
    // last step goes through.
    KalmoraBillingDialogs().ProducePayorInvoice = [&](QObject *, int, const QString &, int &AStyle, int &, int &, int &,
                                                      int &, int &, QDateTime &, QDateTime &, QDateTime &, QString &, int &) {
        presets << AStyle;
        return presets.size() > 1;
    };
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);

    // Styles of two output groups cannot go together.
    Flag(list, {501, 502});
    Calls.clear();
    list->ProduceFlaggedInvoices();
    EXPECT_EQ(TakeShown(), std::string("Incompatible Invoice Styles|You have selected Invoice Styles that cannot be "
                                          "prepared at the same time. Please try again"));
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("CreateInvoiceBatch")));
    EXPECT_TRUE(presets.isEmpty());

    // Two styles of one group: the dialog opens with no style.
    list->ClearSelections();
    Flag(list, {502, 503});
    list->ProduceFlaggedInvoices();
    // Styles 17 and 9 are both in group 1 and so are allowed together, but neither can be the
    // preset, hence -1.
    EXPECT_EQ(presets, QList<int>{-1});

    // Flagged "beta", "Acme", "ALPHA": invoiced as ACME, ALPHA, BETA in one batch.
    list->ClearSelections();
    Flag(list, {511, 512, 513});
    Calls.clear();
    list->ProduceFlaggedInvoices();
    // All three payors have style 17, so the dialog starts with it. value() gives 0 when the
    // dialog did not open a second time, which fails the check without reading past the end.
    EXPECT_EQ(presets.value(1), 17);
    EXPECT_EQ(CalledFuncs().count(QStringLiteral("CreateInvoiceBatch")), 1);
    QList<int> invoiced;
    for (const auto &c : Calls)
        if (c.Func == QLatin1String("ProcessPayorInvoice")) {
            invoiced << c.Args.value(1).toInt();
            EXPECT_EQ(c.Args.size(), 16);
            EXPECT_EQ(c.Args.value(13).toInt(), 20021);
        }
    // Names are compared without regard to case: Acme (512), ALPHA (513), beta (511). A plain
    // character comparison would put 513 first, and the order of flagging would put 511 first.
    EXPECT_EQ(invoiced, (QList<int>{512, 513, 511}));
    TakeShown(); // nothing was billable: "Nothing to invoice!"
}

// Name and ID written together are the same for both payors: "ACME" with 12 and "ACME1" with 2
// each give "ACME12". A sort key built that way would lose one of them; both must come back, ACME
// first.
TEST_F(PayorEndToEnd, NamesThatRunTogetherStayTwoPayors)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, DELETED) VALUES "
                               "(12, 'PA', 'ACME', 'ACME', 'N'), (2, 'PA', 'ACME1', 'ACME1', 'N')"));
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    Flag(list, {2, 12});
    EXPECT_EQ(list->FlaggedPayorsInNameOrder(), (QList<int>{12, 2}));
}

TEST_F(PayorEndToEnd, ReprintWithoutDatesOrNumbersAsksTheServerNothing)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    // The dialog is accepted with mode -1 and leaves dates and numbers as they were, so there is
    // nothing to search by even though the user said OK.
    KalmoraBillingDialogs().InvoiceReprint = [](QObject *, int &AMode, QDate &, QDate &, QString &, QString &, int &, int &,
                                                bool &) {
        AMode = -1;
        return true;
    };
    const std::string nothing = "Failed to reproduce Invoice(s)!|Can not find any invoice.";
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    // An argument of -1 asks whether a reprint is offered and 0 carries it out. The first call
    // shows no dialog message, so one message is expected after the pair.
    EXPECT_TRUE(payor->ReproduceInvoices({-1}).toBool());
    payor->ReproduceInvoices({0});
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("InvoicesByDate")));
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("InvoicesByNumber")));
    EXPECT_EQ(TakeShown(), nothing);

    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    // The list offers a reprint once a payor is flagged; with none flagged the answer is false.
    EXPECT_FALSE(list->ReproduceInvoices({-1}).toBool());
    Flag(list, {501, 502});
    EXPECT_TRUE(list->ReproduceInvoices({-1}).toBool());
    Calls.clear();
    list->ReproduceInvoices({0});
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("InvoicesByDate")));
    EXPECT_FALSE(CalledFuncs().contains(QStringLiteral("InvoicesByNumber")));
    EXPECT_EQ(TakeShown(), nothing);

    // A new payor offers no reprint.
    auto *fresh = OpenPayor(-1);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->ReproduceInvoices({-1}).toBool());
}

// Reprinting by invoice number ordered by number hands the invoices over in
// the order of their numbers, 950 before 1050, from the payor's record and
// from the payor list alike.
TEST_F(PayorEndToEnd, AReprintOrderedByNumberPutsTheSmallerNumberFirst)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    // The larger number goes in first, so insertion order would be wrong. Sorting as text would be
    // wrong too, since "1050" comes before "950" there.
    for (const int number : {1050, 950})
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (INVOICE_NO, PARTY_ID, INVOICE_DATE, INVOICESTYLE_ID, POSTED, "
                                   "DELETED) VALUES (?, 501, '2026-11-02', 2, 'Y', 'N')"),
                    {number});
    // Mode 1 is the choice by number. The range 900 to 1100 takes in both invoices, and AByNumber
    // asks for them in number order.
    KalmoraBillingDialogs().InvoiceReprint = [](QObject *, int &AMode, QDate &, QDate &, QString &AFirst, QString &ALast,
                                                int &ADivision, int &ALocation, bool &AByNumber) {
        AMode = 1;
        ADivision = -1;
        ALocation = -1;
        AFirst = QStringLiteral("900");
        ALast = QStringLiteral("1100");
        AByNumber = true;
        return true;
    };
    // What the invoice screen was handed; it is left again for the next run.
    const auto handed = [this] {
        // Gives an empty string if another screen is active, so a reprint that opened nothing
        // fails the comparison. Closing the module keeps the second run from reading the first
        // run's result.
        TKCustomModule *module = Manager->ActiveModule();
        if (!module || !qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form()))
            return QString();
        const QString invoices = module->GetContexts(QStringLiteral("Invoices")).toString();
        module->Close();
        return invoices;
    };
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    payor->ReproduceInvoices({0});
    // Each line is an invoice number and its style, here style 2 as inserted, separated by a
    // carriage return and line feed.
    EXPECT_EQ(handed(), QStringLiteral("950=2\r\n1050=2"));
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    Flag(list, {501});
    list->ReproduceInvoices({0});
    EXPECT_EQ(handed(), QStringLiteral("950=2\r\n1050=2"));
}

TEST_F(PayorEndToEnd, ListDeleteWarnsOnceAndKeepsTheRefusedPayor)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    // An open balance of 25 makes the server refuse payor 502, while 501 and 503 have nothing that
    // holds them back.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, PARTY_ID, BALANCE, DELETED) VALUES (7001, 502, '25', 'N')"));
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    Flag(list, {501, 502, 503});
    list->actDeleteRecordsExecute(list->actDeleteRecords);
    // Three payors are deleted in one go and one is refused: that must give one message, and the
    // refusal must not stop the other two.
    EXPECT_EQ(Res->Shown.size(), 1);
    // rfind with start 0 can match at the beginning alone, so this checks the message's title and
    // ignores its reasons.
    EXPECT_EQ(TakeShown().rfind("Failed to Delete Payor(s)!", 0), 0u);
    QList<int> listed;
    for (int r = 0; r < list->grdList->RowCount(); ++r)
        listed << list->grdList->FieldByName(QStringLiteral("ID"), r).toInt();
    EXPECT_TRUE(listed.contains(502));
    EXPECT_FALSE(listed.contains(501));
    EXPECT_FALSE(listed.contains(503));
}

// "Delete selected payor(s)" follows the payor record's delete right, not the
// list's: with the list's alone nothing is offered, and the Delete key asks
// nothing either.
TEST_F(PayorEndToEnd, ListDeleteFollowsThePayorRecordsDeleteRight)
{
    // Replaces the mask from SetUp before the sign-in and leaves out the 4. The list's own rights
    // stay complete, so the outcome depends on 10021.
    Server.SetPrivilege(Admin, Office, 10021, 0x8000 | 1 | 2);
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    // A payor is flagged so that the disabled action below cannot be put down to an empty
    // selection.
    Flag(list, {501});
    auto *del = list->findChild<TCustomAction *>(QStringLiteral("actDeletePayors"));
    ASSERT_TRUE(del);
    del->Update();
    EXPECT_FALSE(del->isEnabled()) << "the list's own delete right is not the payor's";
    // The key goes straight to the grid, a second way to delete beside the action, and it must
    // respect the same right.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(list->grdList, &key);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM CONTACT WHERE ID = 501")).toString(),
              QStringLiteral("N"));
    EXPECT_TRUE(Res->Shown.isEmpty());
}

TEST_F(PayorEndToEnd, ListSearchesByNameAndFiltersByZone)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    Server.Exec(QStringLiteral("INSERT INTO ZONE (ID, DESCRIPTION, DELETED) VALUES (1, 'North', 'N'), (2, 'South', 'N')"));
    // Zone 1 gets payors 501 and 511 and zone 2 the other four, so the filter has something to
    // leave out.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET ZONE_ID = CASE WHEN ID IN (501, 511) THEN 1 ELSE 2 END WHERE CONTACT_TYPE "
                               "= 'PA'"));
    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->cbxZones->isHidden());
    // Two zones give three entries; the box holds one more than the zones themselves.
    EXPECT_EQ(list->cbxZones->count(), 3);
    list->SearchByPayor(QStringLiteral("beta"));
    // The search ignores case and matches the start of a longer name: "Beta Mutual" and "beta" are
    // found. The first hit becomes the current row.
    EXPECT_EQ(list->SearchResults()->Count(), 2);
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(),
              list->SearchResults()->Strings(0).toInt());

    // The filter is set as a context of the module and takes effect with Update, which reloads the
    // rows.
    Manager->ActiveModule()->SetContexts(QStringLiteral("ZoneID"), 1);
    Manager->ActiveModule()->Update();
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 2);
}

TEST_F(PayorEndToEnd, EditOnThreeTabsIsSavedAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    auto *payor = OpenPayor(501);
    ASSERT_TRUE(payor);
    payor->edtCity->ChangeValue(QStringLiteral("Peoria"));
    ShowPage(payor, payor->tshDataPreferences);
    payor->FlagBoxes.value(QStringLiteral("TAX_EXEMPT"))->SetChecked(true);
    ShowPage(payor, payor->tshPayorNumbers);
    TKDBGrid *numbers = payor->grdGroupNumbers;
    ASSERT_EQ(numbers->RowCount(), 2); // one row per office
    // The group number is typed in the first office's row alone, yet the last query expects two
    // stored rows: the save writes one for each office.
    numbers->SetCell(ColumnOf(numbers, QStringLiteral("GROUP_NUMBER")), 0, QStringLiteral("G-77"));
    payor->MarkChanged(QStringLiteral("Payor.Numbers"));
    ASSERT_TRUE(payor->ApplyChanges());

    // Reloads the record, so the values checked next come from the server and not from what is
    // still in the controls.
    Manager->ActiveModule()->Update();
    EXPECT_EQ(payor->edtCity->AsValue(), QStringLiteral("Peoria"));
    EXPECT_TRUE(payor->FlagBoxes.value(QStringLiteral("TAX_EXEMPT"))->Checked());
    EXPECT_EQ(payor->grdGroupNumbers->FieldByName(QStringLiteral("GROUP_NUMBER"), 0), QStringLiteral("G-77"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR_GROUPNUMBER WHERE PAYOR_ID = 501")).toInt(), 2);
}

TEST_F(PayorEndToEnd, CriteriaFlagThePayorsOfAKindWithTheirOwnStyles)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs());
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_BILLINGKIND (ID, COUNTRY_ID, DESCRIPTION) VALUES (7, 2, 'Government')"));
    // The two payors of this kind have different styles, 2 and 9, so a single style applied to the
    // whole selection would show up below.
    Server.Exec(QStringLiteral("UPDATE PAYOR SET BILLINGKIND_ID = 7 WHERE ID IN (501, 503)"));

    // The dialog offers OK once something is chosen.
    TKalmoraPayorCriteriaDialogForm dialog;
    dialog.LoadItems();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.cbxKind->Items()->Count(), 1);
    dialog.cbxKind->ChangeValue(QStringLiteral("7"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());

    auto *list = Open<TKalmoraPayorListModuleForm>(QStringLiteral("M_A_2"));
    ASSERT_TRUE(list);
    // Answers the list's criteria dialog with kind 7 and -1 for the other three, so payors are
    // chosen by kind alone; true means accepted.
    list->CriteriaDialog = [](int &AStyle, int &AKind, int &ANetwork, int &AHouse) {
        AStyle = -1;
        AKind = 7;
        ANetwork = -1;
        AHouse = -1;
        return true;
    };
    list->SelectByCriteria();
    // Alpha Care comes before Beta Mutual, so the order is by name and not by ID.
    EXPECT_EQ(list->FlaggedPayorsInNameOrder(), (QList<int>{503, 501}));
    ASSERT_TRUE(list->FlaggedPayor(501));
    EXPECT_EQ(list->FlaggedPayor(501)->InvoiceStyleID(), 2);
    EXPECT_EQ(list->FlaggedPayor(503)->InvoiceStyleID(), 9);
    // Matches the group number of style 9, the value that decides which payors may be invoiced
    // together.
    EXPECT_EQ(list->FlaggedPayor(503)->CompatibleMode(), 1);
}
