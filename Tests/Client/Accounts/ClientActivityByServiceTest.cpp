// The client account by service against scripted answers: the tree and its
// footers, flags that survive reloads and follow their service, the status
// and totals label, deletion in its parts (claims voided first), the
// balance transfer's offer of unapplied payments, the payment paths, the
// invoice-style menu and the published functions.
#include "InvoiceStyleNames.h"
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraClasses.Charges.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace ClientActivityByServiceTestLocal {

// The operation name given to the scripted transaction and active incident tables.
const QString Operation = QStringLiteral("SERVICE_OPERATION");
constexpr int Client = 5, Incident = 70, Payor = 9;

// One row of a scripted answer, filled by position, so the order of the fields matters. As used
// here, Type 1 is a service, 2 its charge line, 3 a tax, 5 an invoice, 6 a payment, 7 a payment
// header, 8 an unapplied payment, 9 a transfer and 10 the totals.
struct TRowSpec
{
    int Type, ID;
    const char *Charged = "0", *Paid = "0", *Due = "0";
    int Party = Client;
    int Style = 0;
    const char *Number = "";
    const char *ContactType = "PT";
    const char *Billed = "0";
};

// Builds a transaction table in the order given, which the tree depends on: a line belongs to the
// top row before it. The details of a single service use the same table.
TDataSet *Rows(const std::vector<TRowSpec> &ARows)
{
    TMemTable *t = TFakeResources::Table(Operation, QStringLiteral("IncidentTransactions"));
    for (const TRowSpec &r : ARows) {
        t->Append();
        const auto set = [t](const char *AField, const QVariant &AValue) {
            t->FieldByName(QLatin1String(AField))->SetValue(AValue);
        };
        set("ID", r.ID);
        set("TRANSACTION_TYPE", r.Type);
        set("TRANSACTION_DATE", QDate(2026, 11, 2));
        set("CLIENT_ID", Client);
        set("INCIDENT_ID", Incident);
        set("PARTY_ID", r.Party);
        set("INVOICESTYLE_ID", r.Style);
        set("CHARGED", Currency::Parse(QString::fromLatin1(r.Charged)).ToString());
        set("BILLED", Currency::Parse(QString::fromLatin1(r.Billed)).ToString());
        set("PAID", Currency::Parse(QString::fromLatin1(r.Paid)).ToString());
        set("DUE", Currency::Parse(QString::fromLatin1(r.Due)).ToString());
        set("CODE", QStringLiteral("C%1").arg(r.ID));
        set("DESCRIPTION", QStringLiteral("Row %1").arg(r.ID));
        set("CONTACT_TYPE", QString::fromLatin1(r.ContactType));
        // Without a number the field is left unset, so a row that is no invoice does not carry the
        // number 0.
        if (*r.Number)
            set("NUMBER", QString::fromLatin1(r.Number).toInt());
        t->Post();
    }
    // Appending leaves the cursor on the last row; rewinding lets the reader start at the first.
    t->First();
    return t;
}

// LAST_INCIDENTID is what leads the view to incident 70 when it is opened without one; the contact
// type decides between the client and group wording of the totals label.
TDataSet *ActiveIncident(const char *AContactType = "PT")
{
    TMemTable *t = TFakeResources::Table(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"));
    t->Append();
    t->FieldByName(QStringLiteral("DISPLAY_FULLNAME"))->SetAsString(QStringLiteral("Yusuf Ibrahim"));
    t->FieldByName(QStringLiteral("CONTACT_TYPE"))->SetAsString(QString::fromLatin1(AContactType));
    t->FieldByName(QStringLiteral("LAST_INCIDENTID"))->SetAsInteger(Incident);
    t->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->SetAsInteger(1);
    t->Post();
    t->First();
    return t;
}

TDataSet *IncidentDetails()
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentDetails"));
    t->Append();
    t->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->SetAsInteger(1);
    t->Post();
    t->First();
    return t;
}

// The answers of one view initialize (the incident's details are asked
// once the incident is known).
void AnswerView(TFakeScreenResources &R, const std::vector<TRowSpec> &ARows, const char *AContactType = "PT")
{
    R.Answer(QStringLiteral("CLIENT_ACTIVEINCIDENT"), QVariant(), ActiveIncident(AContactType));
    if (R.CallCount(QStringLiteral("CLIENT_ACTIVEINCIDENT")) > 0 || !R.Answers.value(QStringLiteral("CLIENT_ACTIVEINCIDENT")).empty())
        R.Answer(QStringLiteral("IncidentDetails"), QVariant(), IncidentDetails());
    // Lines of caption=ID. The second caption is wrapped in the markers of a greyed entry, which
    // the view has to strip before showing it.
    R.Answer(QStringLiteral("ClientIncidents"), QStringLiteral("11/1/2026  Elbow=70\r\n{*1/5/2025  Knee*}=60"));
    R.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows(ARows));
}

void AnswerDetails(TFakeScreenResources &R, const std::vector<TRowSpec> &ARows)
{
    R.Answer(QStringLiteral("GetTransactionDetails"), QVariant(), Rows(ARows));
}

// The closing totals row with all amounts 0; it feeds the footers and gets no grid row.
const TRowSpec Totals0{10, 0};

// Signs in with the rights the tests need. Right 20040 is left out on purpose of the test that
// expects ReversePayments to be refused, so adding it here would break that test.
void GrantAll(TScreenHost &AHost)
{
    AHost.Resources.SignInWith({{21800, 0x8000}, {10013, 0x8000}, {20011, 0x8000}, {20013, 0x8000}, {20014, 0x8000},
                                {20015, 0x8000}, {20030, 0x8000}, {20045, 0x8000}, {20050, 0x8000}, {20080, 0x8000},
                                {20140, 0x8000}, {20012, 0x8000}, {20060, 0x8000}, {20070, 0x8000}, {20200, 0x8000}});
}

// Opens the view; the module manager initializes it twice.
TKalmoraClientActivityByServiceModuleForm *OpenView(TScreenHost &AHost, const std::vector<TRowSpec> &ARows,
                                                    const char *AContactType = "PT")
{
    AnswerView(AHost.Resources, ARows, AContactType);
    AnswerView(AHost.Resources, ARows, AContactType);
    // The incident is passed as -1, so the view has to find it through the active incident answer;
    // the load is later seen to ask for 70.
    TKCustomModule *m = AHost.Open(QStringLiteral("M_0_3"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                   {Client, -1});
    // Null when the module does not open or holds another form, which is why the tests assert the
    // pointer before using it.
    return m ? qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(m->Form()) : nullptr;
}

// Looks a row up by type and ID together, because an ID alone is not unique: a charge line and its
// tax can both be 21. Gives -1 if no row matches.
int RowOfID(TKalmoraClientActivityByServiceModuleForm *F, int AType, int AID)
{
    for (int row = 0; row < F->grdTransactions->RowCount(); ++row)
        if (const TKalmoraTransaction *t = F->TransactionOf(row); t && t->TransType == AType && t->ID == AID)
            return row;
    return -1;
}

class ClientActivityByService : public ::testing::Test
{
protected:
    // A new host for each test, so scripted answers, recorded calls and messages do not carry
    // over.
    TScreenHost Host;

    void SetUp() override { GrantAll(Host); }

    TKalmoraClientActivityByServiceModuleForm *Open(const std::vector<TRowSpec> &ARows, const char *AContactType = "PT")
    {
        return OpenView(Host, ARows, AContactType);
    }
};


TEST_F(ClientActivityByService, LoadsTheTreeInServerOrderWithTheTotalsInTheFootersOnly)
{
    auto *f = Open({{2, 90, "5"}, // before any top row: not shown
                    {1, 11, "97.35", "5", "92.35"},
                    {2, 21, "19.47", "5", "14.47"},
                    {7, 70, "0", "20", "-20"},
                    {8, 51, "0", "20", "-20"},
                    Totals0});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ClientName(), QStringLiteral("Yusuf Ibrahim"));
    EXPECT_EQ(f->cbxIncidents->Items()->Strings(1), QStringLiteral("1/5/2025  Knee=60")) << "grey markers dropped";
    // Six rows were sent; the orphan line and the totals row are not shown, which leaves four.
    ASSERT_EQ(f->grdTransactions->RowCount(), 4);
    EXPECT_EQ(f->TransactionOf(0)->ID, 11);
    EXPECT_EQ(f->grdTransactions->GetParent(1), 0);
    EXPECT_EQ(f->TransactionOf(1)->Parent(), f->TransactionOf(0));
    EXPECT_EQ(f->grdTransactions->GetParent(3), 2) << "the unapplied payment hangs under its header";
    // Counts the top rows, service 11 and payment header 70, and not the rows under them.
    EXPECT_EQ(f->TotalItems(), 2);
    EXPECT_TRUE(f->HasOverpayments());
    EXPECT_EQ(Host.LastStatus(), QStringLiteral("2 transaction(s)"));
    // With all totals 0 only the Charged footer shows an amount.
    EXPECT_EQ(f->colCharged->Footer()->Caption(), QStringLiteral("$0.00"));
    for (TKCustomColumn *c : std::initializer_list<TKCustomColumn *>{f->colBilled, f->colAdjustments, f->colPaid,
                                                                     f->colDue, f->colQty})
        EXPECT_TRUE(c->Footer()->Caption().isEmpty());
    EXPECT_EQ(f->colDescription->Footer()->Caption(), QStringLiteral("<  TOTALS  >"));
    // The load asks for the incident found through the active incident, the default filter X and
    // the signed-in user.
    const TFakeCall *load = Host.Resources.LastCall(QStringLiteral("IncidentTransactions"));
    ASSERT_TRUE(load);
    EXPECT_EQ(load->Params, (QStringList{QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")}));
    EXPECT_EQ(load->Args, (QVariantList{Incident, QStringLiteral("X"), 7}));
    // Amount cells follow their kind's rules.
    EXPECT_EQ(f->DisplayText(14, 0), QStringLiteral("$97.35"));
    EXPECT_TRUE(f->DisplayText(15, 0).isEmpty()) << "nothing billed, no invoice";
    EXPECT_TRUE(f->DisplayText(14, 3).isEmpty()) << "no charge on an unapplied payment";
    // The due of -20 appears in parentheses instead of with a minus sign.
    EXPECT_EQ(f->DisplayText(18, 3), QStringLiteral("($20.00)"));
}

TEST_F(ClientActivityByService, FlagsSurviveAReloadAndGoWithTheirRows)
{
    const std::vector<TRowSpec> rows = {{1, 11, "97.35"}, {2, 21, "19.47"}, {1, 12, "45"}, Totals0};
    auto *f = Open(rows);
    ASSERT_TRUE(f);
    // One click sets two flags, the service's and its line's, but the status below counts one,
    // because the lines of a collapsed service are left out of it.
    f->SelectionClick(0);
    EXPECT_TRUE(f->Flagged(1)) << "the charge line goes with its service";
    EXPECT_EQ(Host.LastStatus(), QStringLiteral("2 transaction(s) (1 flagged)")) << "collapsed lines are not counted";

    // Each reload takes a new table, so the view has to match its flags to the new rows by ID and
    // not by the row objects it held before.
    Host.Resources.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows(rows));
    f->RefreshTransactions();
    ASSERT_EQ(f->grdTransactions->RowCount(), 3);
    EXPECT_TRUE(f->Flagged(0));
    EXPECT_TRUE(f->Flagged(1));
    // The selection list keeps the transaction beside its ID; if it still held the object from
    // before the reload, later actions would work on a row that is no longer in the grid.
    EXPECT_EQ(f->FeeSelections()->Objects(0), f->TransactionOf(1)) << "re-attached to the new row";

    // The service is gone: its flag and its line's flag go too.
    Host.Resources.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows({{1, 12, "45"}, Totals0}));
    f->RefreshTransactions();
    EXPECT_EQ(f->TransactionSelections()->Count(), 0);
    EXPECT_EQ(f->FeeSelections()->Count(), 0);
    EXPECT_EQ(Host.LastStatus(), QStringLiteral("1 transaction(s)"));
}

TEST_F(ClientActivityByService, AReloadKeepsTheExpandedServicesAndAnotherFilterForgetsThem)
{
    auto *f = Open({{1, 11, "97.35"}, {1, 12, "45"}, Totals0});
    ASSERT_TRUE(f);
    // Queued before the expand, which is the moment the view asks for the service's lines.
    AnswerDetails(Host.Resources, {{2, 21, "97.35"}});
    f->grdTransactions->SetExpanded(0, true);
    TKCustomModule *m = Host.Manager->ActiveModule();
    // The IDs of the open services are kept in the module's context, which is what lets a later
    // Update open them again.
    EXPECT_EQ(m->GetContexts(QStringLiteral("ExpandLevel0")).toString(), QStringLiteral("11"));

    // Coming back to the view: the same incident, filter and open service.
    AnswerView(Host.Resources, {{1, 11, "97.35"}, {1, 12, "45"}, Totals0});
    // Reopening service 11 fetches its lines again, so the return to the view needs a details
    // answer besides the view's own. That gives two services and one line, three rows.
    AnswerDetails(Host.Resources, {{2, 21, "97.35"}});
    m->Update();
    ASSERT_EQ(f->grdTransactions->RowCount(), 3);
    EXPECT_TRUE(f->grdTransactions->GetExpanded(0));
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("IncidentTransactions"))->Args.value(0), QVariant(Incident));

    // No details answer is queued this time: with another filter the remembered services are
    // dropped and nothing is expanded.
    Host.Resources.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows({{1, 11, "97.35"}, Totals0}));
    f->cbxOption->SetAsValue(QStringLiteral("Y"));
    f->OptionChange();
    EXPECT_EQ(m->GetContexts(QStringLiteral("Option")).toString(), QStringLiteral("Y"));
    EXPECT_TRUE(m->GetContexts(QStringLiteral("ExpandLevel0")).toString().isEmpty());
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("IncidentTransactions"))->Args.value(1), QVariant(QStringLiteral("Y")));
    EXPECT_FALSE(f->grdTransactions->GetExpanded(0));
}

TEST_F(ClientActivityByService, TaxesFollowTheirServiceAndChildrenOfAFlaggedServiceStayFlagged)
{
    auto *f = Open({{1, 11, "97.35"}, Totals0});
    ASSERT_TRUE(f);
    // The tax carries the ID of its charge line, 21, and this is what ties the two together; the
    // payment has an ID of its own.
    AnswerDetails(Host.Resources, {{2, 21, "19.47"}, {3, 21, "0.97"}, {6, 41, "0", "5"}});
    f->grdTransactions->SetExpanded(0, true);
    ASSERT_EQ(Host.Resources.CallCount(QStringLiteral("GetTransactionDetails")), 1);
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("GetTransactionDetails"))->Args, QVariantList{11});
    ASSERT_EQ(f->grdTransactions->RowCount(), 4);
    // Holds the ID of each open service on a line of its own, and is empty again once the service
    // is collapsed.
    EXPECT_EQ(f->ExpandLevel0()->Text(), QStringLiteral("11\r\n"));

    f->SelectionClick(2); // the tax row
    EXPECT_FALSE(f->Flagged(2)) << "a tax is not flagged by a click";
    f->SelectionClick(0);
    EXPECT_TRUE(f->Flagged(2)) << "but with its service";
    // Flagging a service needs its lines, but the expand has already loaded them, so the call
    // count stays at one.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("GetTransactionDetails")), 1) << "children are fetched once";
    // The service and its three children, 1 + 3 = 4; after the collapse below, the same service
    // counts as one.
    EXPECT_EQ(Host.LastStatus(), QStringLiteral("1 transaction(s) (4 flagged)")) << "expanded: the lines count";
    // SetFlag reports the refusal through its result. To leave out a line, its service has to be
    // unflagged first.
    EXPECT_FALSE(f->SetFlag(1, false)) << "a line of a flagged service stays flagged";
    EXPECT_TRUE(f->Flagged(1));

    // Collapsing takes the flags off the children but leaves the service's own, so a flagged
    // service can end up with no flagged lines. The deletion and print tests rely on this state.
    f->grdTransactions->SetExpanded(0, false);
    EXPECT_TRUE(f->Flagged(0)) << "collapsing keeps the service flagged";
    EXPECT_FALSE(f->Flagged(1));
    EXPECT_FALSE(f->Flagged(2));
    EXPECT_EQ(f->FeeSelections()->Count(), 0);
    EXPECT_EQ(f->ExpandLevel0()->Count(), 0);
    EXPECT_EQ(Host.LastStatus(), QStringLiteral("1 transaction(s) (1 flagged)"));
}

// The service's tax (a row of its own) is the client's to pay.
TEST(ClientActivityByServiceCases, TheTotalsLabelSplitsTheClientsShareFromTheInsurers)
{
    const std::vector<TRowSpec> lines{{2, 21, "19.47", "5", "14.47"}, {2, 22, "77.88", "0", "77.88", Payor}};
    std::vector<TRowSpec> taxed = lines;
    taxed.insert(taxed.begin() + 1, TRowSpec{3, 21, "0.97", "0", "0.97"});
    struct TCase
    {
        const char *ContactType;
        std::vector<TRowSpec> Lines;
        QString Text;
    } cases[] = {
        {"PT", lines, QStringLiteral("Client charged: $19.47, $14.47 unpaid. Insurer(s) charged: $77.88, $77.88 unpaid.")},
        {"GP", lines, QStringLiteral("Group charged: $19.47, $14.47 unpaid. Insurer(s) charged: $77.88, $77.88 unpaid.")},
        {"PT", taxed, QStringLiteral("Client charged: $20.44, $15.44 unpaid. Insurer(s) charged: $77.88, $77.88 unpaid.")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TScreenHost host;
        host.Resources.SignInWith({{21800, 0x8000}});
        // Two sets of answers, as in OpenView, because the view is initialized twice; the host is
        // built by hand here to sign in with a single right.
        AnswerView(host.Resources, {{1, 11, "97.35"}, Totals0}, c.ContactType);
        AnswerView(host.Resources, {{1, 11, "97.35"}, Totals0}, c.ContactType);
        TKCustomModule *m = host.Open(QStringLiteral("M_0_3"), {QStringLiteral("ClientID")}, {Client});
        auto *f = m ? qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(m->Form()) : nullptr;
        ASSERT_TRUE(f);
        // The label stays hidden while nothing is flagged.
        EXPECT_FALSE(f->lblTotalCharges->isVisibleTo(f));
        // The service is still collapsed, so the click itself fetches these lines; without them
        // there would be nothing to split.
        AnswerDetails(host.Resources, c.Lines);
        f->SelectionClick(0);
        EXPECT_TRUE(f->lblTotalCharges->isVisibleTo(f)) << c.ContactType;
        EXPECT_EQ(f->lblTotalCharges->text(), c.Text);
    }
}

TEST_F(ClientActivityByService, DeletingAServiceAndATransferDeletesEachUnderItsOwnFunction)
{
    auto *f = Open({{1, 11, "50"}, {1, 12, "45"}, Totals0});
    ASSERT_TRUE(f);
    // Details answers are taken in the order queued. The first goes to service 12, expanded here,
    // the second to service 11, fetched when its flag is set. Swapping them would give each
    // service the other's lines.
    AnswerDetails(Host.Resources, {{2, 22, "45"}, {9, -31, "-20"}});
    f->grdTransactions->SetExpanded(1, true);
    AnswerDetails(Host.Resources, {{2, 21, "50"}, {6, 41, "0", "10"}});
    f->SelectionClick(0);
    // Flags the transfer under service 12 but not the service, so service 12 itself has to survive
    // the deletion.
    f->SelectionClick(RowOfID(f, 9, -31));
    EXPECT_EQ(f->PaymentSelections()->Count(), 1) << "flagged with its service";
    // The action works out its enabled state in Update, so that has to run before the state is
    // read.
    f->actDeleteServices->Update();
    ASSERT_TRUE(f->actDeleteServices->Enabled());

    Host.Resources.ConfirmAnswer = true;
    // Services and transfers are deleted in separate queues, in this order, and each takes one of
    // the two answers.
    Host.Resources.Answer(QStringLiteral("BeginQueue"), 41); // the services' lines
    Host.Resources.Answer(QStringLiteral("BeginQueue"), 42); // the transfer
    Host.Resources.Answer(QStringLiteral("DeleteTransactions"), 1);
    Host.Resources.Answer(QStringLiteral("DeleteTransfers"), 1);
    // For the reload that follows the deletion.
    AnswerView(Host.Resources, {{1, 12, "45"}, Totals0});
    f->actDeleteServices->Execute();
    EXPECT_EQ(Host.Resources.Questions,
              QStringList{QStringLiteral("Are you sure you want to delete selected service(s), transfer(s), payment(s)?")});
    ASSERT_EQ(Host.Resources.CallCount(QStringLiteral("DeleteTransactions")), 1);
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("DeleteTransactions"))->Args, QVariantList{QStringLiteral("11")});
    ASSERT_EQ(Host.Resources.CallCount(QStringLiteral("DeleteTransfers")), 1);
    // The row's ID is -31, but the server is given 31 without the sign.
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("DeleteTransfers"))->Args, QVariantList{QStringLiteral("31")})
        << "a transfer to another payer goes under the transfer it stands for";
    // Payment 41 was flagged along with service 11; a call of its own would undo it a second time.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("UnapplyPayments")), 0) << "left to the service's deletion";
    EXPECT_EQ(f->TransactionSelections()->Count(), 0) << "flags cleared";
}

TEST(ClientActivityByServiceCases, AnUnappliedPaymentIsVoidedAloneOrWithItsWholePayment)
{
    const QString caution = QStringLiteral(
        "\r\n\r\nCAUTION: When deleting unapplied payment(s). It would delete all other applied/unapplied ones within "
        "the same payment as well!\r\n\r\nIf you just want to reverse the one only without deleting all others, you may "
        "choose \"No\" and select \"Reverse Payment...\" from Action main menu.");
    // The answer of ValidatePayment picks the path. With 0 the flagged payment is voided by its
    // own ID, 51, after the caution; with 3 that number is passed on as the header to void, and
    // the caution is left out.
    struct TCase
    {
        int Validation;
        const char *Function;
        QVariant FirstArgument;
        bool Caution;
    } cases[] = {{0, "VoidPayments", QStringLiteral("51"), true}, {3, "VoidPaymentHeader", 3, false}};
    for (const TCase &c : cases) {
        TScreenHost host;
        host.Resources.SignInWith({{21800, 0x8000}, {20014, 0x8000}});
        const std::vector<TRowSpec> rows = {{7, 70, "0", "20"}, {8, 51, "0", "20"}, Totals0};
        AnswerView(host.Resources, rows);
        AnswerView(host.Resources, rows);
        TKCustomModule *m = host.Open(QStringLiteral("M_0_3"), {QStringLiteral("ClientID")}, {Client});
        auto *f = m ? qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(m->Form()) : nullptr;
        ASSERT_TRUE(f);
        // Row 1 is the unapplied payment; row 0, its header, is not clicked.
        f->SelectionClick(1);
        host.Resources.Answer(QStringLiteral("ValidatePayment"), c.Validation);
        host.Resources.ConfirmAnswer = true;
        AnswerView(host.Resources, rows);
        f->DeleteServices();
        ASSERT_EQ(host.Resources.Questions.size(), 1);
        EXPECT_EQ(host.Resources.Questions.first(),
                  QStringLiteral("Are you sure you want to delete selected payment(s)?") + (c.Caution ? caution : QString()));
        const TFakeCall *voiding = host.Resources.LastCall(QLatin1String(c.Function));
        ASSERT_TRUE(voiding) << c.Function;
        // Apart from the function and its first argument, both paths send the same arguments.
        EXPECT_EQ(voiding->Args, (QVariantList{c.FirstArgument, QString(), -1, QString(), QString(), 1}));
    }
}

// A claim that its payor refuses to void.
class TStuckClaim : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    bool Invalidate(const QString &) override { return false; }
};

TEST_F(ClientActivityByService, ADeletionThatDeletesNothingSaysWhy)
{
    // A service whose lines were unflagged by collapsing it.
    auto *f = Open({{1, 11, "50"}, Totals0});
    ASSERT_TRUE(f);
    AnswerDetails(Host.Resources, {{2, 21, "50"}});
    // Expanding, flagging and collapsing leaves the service flagged and its line not.
    // DeleteServices then finds no line to delete, so it sends nothing and has to say so.
    f->grdTransactions->SetExpanded(0, true);
    f->SelectionClick(0);
    f->grdTransactions->SetExpanded(0, false);
    Host.Resources.ConfirmAnswer = true;
    f->DeleteServices();
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("DeleteTransactions")), 0);
    ASSERT_FALSE(Host.Resources.Messages.isEmpty());
    EXPECT_TRUE(Host.Resources.Messages.last().startsWith(QStringLiteral("Delete|Nothing was deleted.|")));

    // A service whose claim cannot be voided is kept, and the user is told.
    TKalmoraInvoiceStyleRegistrar<TStuckClaim> telus(21);
    // Cleared so that the comparison below sees the messages of this deletion alone.
    Host.Resources.Messages.clear();
    Host.Resources.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows({{1, 12, "50"}, Totals0}));
    f->RefreshTransactions();
    // The line is billed to the payor on invoice 700 in style 21, the style registered above with
    // a claim that refuses to be voided.
    AnswerDetails(Host.Resources, {{2, 22, "50", "0", "50", Payor, 21, "700"}});
    f->SelectionClick(0);
    Host.Resources.Answer(QStringLiteral("BeginQueue"), 43);
    f->DeleteServices();
    // The claim is tried before the service is deleted, so a refusal stops the deletion before it
    // reaches the server.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("DeleteTransactions")), 0);
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Deleting Invoice(s)...|There is one Telus claim that cannot be voided.|700")});

    // A service another user deleted meanwhile: the server deletes nothing.
    Host.Resources.Messages.clear();
    Host.Resources.Answer(QStringLiteral("IncidentTransactions"), QVariant(), Rows({{1, 13, "50"}, Totals0}));
    f->RefreshTransactions();
    AnswerDetails(Host.Resources, {{2, 23, "50"}});
    f->grdTransactions->SetExpanded(0, true);
    f->SelectionClick(0);
    Host.Resources.Answer(QStringLiteral("BeginQueue"), 45);
    // The answer is the number of rows deleted; 0 stands for a service that had already gone and
    // must not pass for success.
    Host.Resources.Answer(QStringLiteral("DeleteTransactions"), 0);
    f->DeleteServices();
    // Calls are counted over the whole test: the two deletions before this one did not reach the
    // server, so this is the first.
    ASSERT_EQ(Host.Resources.CallCount(QStringLiteral("DeleteTransactions")), 1);
    ASSERT_EQ(Host.Resources.Messages.size(), 1);
    EXPECT_TRUE(Host.Resources.Messages.first().startsWith(QStringLiteral("Delete|Nothing was changed.|")))
        << qPrintable(Host.Resources.Messages.first());
}

TEST_F(ClientActivityByService, InvoicesGoOnlyOnceTheirClaimIsVoided)
{
    TKalmoraInvoiceStyleRegistrar<TStuckClaim> telus(21);
    // Invoice 1001 has the style whose claim refuses, 1002 another style. With both flagged, the
    // refusal has to hold back its own invoice and no other.
    auto *f = Open({{1, 11, "50"},
                    {5, 81, "0", "0", "50", Payor, 21, "1001", "PA", "50"},
                    {5, 82, "0", "0", "0", Payor, 2, "1002", "PA", "50"},
                    Totals0});
    ASSERT_TRUE(f);
    f->SelectionClick(RowOfID(f, 5, 81));
    f->SelectionClick(RowOfID(f, 5, 82));
    Host.Resources.ConfirmAnswer = true;
    Host.Resources.Answer(QStringLiteral("BeginQueue"), 44);
    AnswerView(Host.Resources, {{1, 11, "50"}, Totals0});
    f->DeleteServices();
    EXPECT_EQ(Host.Resources.Questions, QStringList{QStringLiteral("Are you sure you want to delete selected invoice(s)?")});
    const TFakeCall *deleted = Host.Resources.LastCall(QStringLiteral("DeleteInvoices"));
    ASSERT_TRUE(deleted);
    // The server is given the printed invoice number, 1002, and not the row's ID, 82.
    EXPECT_EQ(deleted->Args, QVariantList{QStringLiteral("1002")}) << "the claim that stays keeps its invoice";
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Deleting Invoice(s)...|There is one Telus claim that cannot be voided.|1001")});
}

TEST(ClientActivityByServiceCases, ATransferToTheClientOffersItsUnappliedPaymentsByTheSetting)
{
    // Party -1 sends the balance to the client. Z offers the newest payments first, Y the oldest,
    // and N asks nothing; a transfer to a payor asks nothing either, even under Z.
    struct TCase
    {
        const char *Setting;
        int Party;
        QString Question; // empty: none asked
    } cases[] = {
        {"Z", -1, QStringLiteral("This patient has $8.75 in overpayments. Would you like newest automatically applied to "
                                 "the service(s)?")},
        {"Y", -1, QStringLiteral("This patient has $8.75 in overpayments. Would you like oldest automatically applied to "
                                 "the service(s)?")},
        {"N", -1, QString()},
        {"Z", Payor, QString()},
    };
    for (const TCase &c : cases) {
        TScreenHost host;
        GrantAll(host);
        TKalmoraGlobalSettings *settings = host.Resources.GlobalSettings();
        ASSERT_TRUE(settings);
        settings->SetApplyOverpaymentAfterEntry(QString::fromLatin1(c.Setting));
        auto *f = OpenView(host, {{1, 11, "50"}, {2, 21, "50"}, Totals0});
        ASSERT_TRUE(f);
        f->SelectionClick(1);
        // The answer 77 names what the transfer created; it comes back below as the second
        // argument of ApplyEntryOverpayment, so the payments go to the moved balance and not to
        // the old line.
        host.Resources.Answer(QStringLiteral("TransferBalance"), QStringLiteral("77"));
        host.Resources.Answer(QStringLiteral("GetIncidentClientOverpayment"), QStringLiteral("8.75"));
        // Yes is given in advance in every case, so the cases without an apply call show that no
        // question was asked, not that it was declined.
        host.Resources.ConfirmAnswer = true;
        AnswerView(host.Resources, {{1, 11, "50"}, Totals0});
        f->TransferBalanceTo(c.Party, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QStringLiteral("moved"));
        const TFakeCall *transfer = host.Resources.LastCall(QStringLiteral("TransferBalance"));
        ASSERT_TRUE(transfer);
        EXPECT_EQ(transfer->Args.value(0), QVariant(QStringLiteral("21")));
        EXPECT_EQ(transfer->Args.value(1), QVariant(c.Party));
        EXPECT_EQ(host.Resources.Questions, c.Question.isEmpty() ? QStringList() : QStringList{c.Question})
            << c.Setting << c.Party;
        const TFakeCall *apply = host.Resources.LastCall(QStringLiteral("ApplyEntryOverpayment"));
        if (c.Question.isEmpty()) {
            EXPECT_FALSE(apply);
        } else {
            ASSERT_TRUE(apply);
            EXPECT_EQ(apply->Args, (QVariantList{Incident, QStringLiteral("77"), QString::fromLatin1(c.Setting)}));
        }
        // Holds in all cases, whether or not a payment was applied.
        EXPECT_EQ(f->FeeSelections()->Count(), 0) << "flags cleared";
    }
}

TEST(ClientActivityByServiceCases, PaymentsTakeTheMultiServicePanelForSeveralServicesOrBySetting)
{
    // Rows 1 and 3 are the lines of two different services. Two services need the panel for
    // several; a single one goes there just because of the setting. With no flags, both lines are
    // offered.
    struct TCase
    {
        std::vector<int> Flag; // rows to flag
        bool Setting;
        int Multi, Single;
        QString Rows;
    } cases[] = {
        {{1, 3}, false, 1, 0, QStringLiteral("21,22")},
        {{1}, false, 0, 1, QStringLiteral("21")},
        {{1}, true, 1, 0, QStringLiteral("21")},
        {{}, true, 1, 0, QStringLiteral("21,22")},
    };
    TKalmoraBillingDialogs &dialogs = KalmoraBillingDialogs();
    // The runners are global and get replaced in the loop by lambdas that refer to its local
    // variables. They have to be put back afterwards, or a later test could call into variables
    // that no longer exist.
    const auto keptRunner = dialogs.IncidentPayment;
    for (const TCase &c : cases) {
        TScreenHost host;
        GrantAll(host);
        host.Resources.GlobalSettings()->SetAlwaysUseMultiServicePaymentPanel(c.Setting);
        auto *f = OpenView(host, {{1, 11, "50"}, {2, 21, "50"}, {1, 12, "45"}, {2, 22, "45"}, Totals0});
        ASSERT_TRUE(f);
        for (int row : c.Flag)
            f->SelectionClick(row);
        int multi = 0, single = 0;
        QStringList offered;
        // Returning false stands for a cancelled dialog, so the test sees which one was opened and
        // with what lines, without a payment being posted.
        KalmoraActivitiesDialogs().ApplyByIncident = [&](QObject *, TStrings *ARows, int AIncident, int AClient, int &,
                                                         TKalmoraPayment &, TKalmoraPayment &, QDateTime &, QString &) {
            ++multi;
            EXPECT_EQ(AIncident, Incident);
            EXPECT_EQ(AClient, Client);
            for (int i = 0; i < ARows->Count(); ++i)
                offered << ARows->Strings(i);
            return false;
        };
        dialogs.IncidentPayment = [&](QObject *, const QString &AFees, bool, TKalmoraPayment &, int &, int &) {
            ++single;
            // This dialog takes the lines as one comma-separated text, the other as a list; both
            // end up in offered for the same comparison.
            offered = AFees.split(QLatin1Char(','));
            return false;
        };
        f->Payments();
        EXPECT_EQ(multi, c.Multi);
        EXPECT_EQ(single, c.Single);
        EXPECT_EQ(offered.join(QLatin1Char(',')), c.Rows);
    }
    dialogs.IncidentPayment = keptRunner;
    KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
}

// Adds nothing of its own; it serves to register a style number.
class TPlainStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
};

// Rebuilds the menu for the current row and returns the captions under Change Invoice Style. The
// result is empty when the entry is missing, so set the current row before calling.
QStringList StyleMenu(TKalmoraClientActivityByServiceModuleForm *F)
{
    F->BuildContextMenu();
    for (QAction *a : F->popTransactions->actions())
        if (a->menu() && a->text() == QStringLiteral("Change Invoice Style")) {
            QStringList items;
            for (QAction *item : a->menu()->actions())
                items << item->text();
            return items;
        }
    return {};
}

TEST_F(ClientActivityByService, ChangeInvoiceStyleListsTheOtherStylesOfAPayorInvoice)
{
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> generic(2);
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> red(19);
    TKalmoraInvoiceStyleRegistrar<TPlainStyle> ebill(20);
    // Three invoices that differ in who pays and what was billed: a payor's with 50, a client's
    // with 10 and a payor's with -10. The first alone may change its style.
    auto *f = Open({{1, 11, "50"},
                    {5, 81, "0", "0", "50", Payor, 19, "1001", "PA", "50"},
                    {5, 82, "0", "0", "0", Client, 2, "1002", "PT", "10"},
                    {5, 83, "0", "0", "0", Payor, 19, "1003", "PA", "-10"},
                    Totals0});
    ASSERT_TRUE(f);
    f->grdTransactions->SetCurrentRow(RowOfID(f, 5, 81));
    // Every other enabled style of the program.
    const QStringList others = OtherInvoiceStyleNames(19);
    EXPECT_EQ(StyleMenu(f), others);
    f->grdTransactions->SetCurrentRow(RowOfID(f, 5, 82));
    EXPECT_TRUE(StyleMenu(f).isEmpty()) << "a client's invoice";
    f->grdTransactions->SetCurrentRow(RowOfID(f, 5, 83));
    EXPECT_TRUE(StyleMenu(f).isEmpty()) << "billed below 0";

    f->grdTransactions->SetCurrentRow(RowOfID(f, 5, 81));
    AnswerView(Host.Resources, {{1, 11, "50"}, Totals0});
    f->ChangeInvoiceStyleClick(20);
    const TFakeCall *change = Host.Resources.LastCall(QStringLiteral("ChangeInvoiceStyle"));
    ASSERT_TRUE(change);
    // The change is sent with the invoice number, 1001, and the new style; 81 is the row's ID and
    // is not used.
    EXPECT_EQ(change->Args, (QVariantList{1001, 20}));
}

TEST_F(ClientActivityByService, PrintAndEditFollowWhatIsFlagged)
{
    auto *f = Open({{1, 11, "50"}, {2, 21, "50"}, {5, 81, "0", "0", "50", Client, 1, "1001", "PT", "50"}, {6, 41, "0", "10"},
                    {7, 70, "0", "20"}, {8, 51, "0", "20"}, Totals0});
    ASSERT_TRUE(f);
    const QString activities = QStringLiteral("Print Client Activities by Service");
    // The caption follows the kind of the flagged rows. A header whose payment lost its flag
    // through the collapse leaves nothing printable, so the caption names all kinds and the action
    // is off.
    struct TCase
    {
        int Type, ID;
        bool CollapseAfter; // the flagged row collapsed again (its children unflagged)
        QString Caption;
        bool Enabled;
    } cases[] = {
        {1, 11, false, activities, true},
        {5, 81, false, QStringLiteral("Print Invoice(s)"), true},
        {8, 51, false, QStringLiteral("Print Receipt(s)"), true},
        {7, 70, false, activities, true},
        {7, 70, true, QStringLiteral("Print Client Activities by Service/Invoice(s)/Payment Simple Receipt(s)"), false},
    };
    for (const TCase &c : cases) {
        // Starts each case without flags, since a click on a row that is still flagged would take
        // its flag off.
        f->FlagAll(false);
        const int row = RowOfID(f, c.Type, c.ID);
        f->SelectionClick(row);
        if (c.CollapseAfter)
            f->grdTransactions->SetExpanded(row, false);
        // Caption, hint and enabled state are all worked out in Update.
        f->actPrint->Update();
        EXPECT_EQ(f->actPrint->Caption(), c.Caption) << c.Type << ":" << c.ID;
        EXPECT_EQ(f->actPrint->Hint(), c.Caption);
        EXPECT_EQ(f->actPrint->Enabled(), c.Enabled) << c.Type << ":" << c.ID;
    }

    // Edit: the one flagged service while it is the current row, or the one flagged payment.
    f->FlagAll(false);
    f->SelectionClick(0);
    f->grdTransactions->SetCurrentRow(0);
    EXPECT_TRUE(f->CanEditTreatment());
    // The service is still the one flagged row; moving the current row to the payment is enough to
    // turn Edit off.
    f->grdTransactions->SetCurrentRow(RowOfID(f, 6, 41));
    EXPECT_FALSE(f->CanEditTreatment()) << "the current row is not the flagged service";
    f->FlagAll(false);
    f->SelectionClick(RowOfID(f, 6, 41));
    EXPECT_TRUE(f->CanEditTreatment());
    // Adds a second flag instead of replacing the first, so two payments of different kinds are
    // now flagged.
    f->SelectionClick(RowOfID(f, 8, 51));
    EXPECT_FALSE(f->CanEditTreatment()) << "a payment and an unapplied payment";
}

// A payment is edited alone: with services flagged besides it, Edit stays off.
TEST_F(ClientActivityByService, EditIsOffForAPaymentFlaggedWithServices)
{
    auto *f = Open({{1, 11, "50"}, {1, 12, "30"}, {6, 41, "0", "10"}, Totals0});
    ASSERT_TRUE(f);
    const int payment = RowOfID(f, 6, 41);
    // The number of services flagged beside the payment; Edit is expected with 0 and refused with
    // 1 and 2.
    for (int services : {0, 1, 2}) {
        SCOPED_TRACE(services);
        f->FlagAll(false);
        if (services >= 1)
            f->SelectionClick(RowOfID(f, 1, 11));
        if (services >= 2)
            f->SelectionClick(RowOfID(f, 1, 12));
        f->SelectionClick(payment);
        // The payment is the current row in each run, so a difference in the result comes from the
        // flags alone.
        f->grdTransactions->SetCurrentRow(payment);
        EXPECT_EQ(f->CanEditTreatment(), services == 0);
    }
}

TEST_F(ClientActivityByService, PublishedFunctionsAndTheCommitKey)
{
    auto *f = Open({{1, 11, "50"}, {7, 70, "0", "20"}, {8, 51, "0", "20"}, {8, 52, "0", "5", "0", 241, 0, "", "PA"}, Totals0});
    ASSERT_TRUE(f);
    QVariant answer;
    // Calls the function by name, as a published function is reached, with -1 to ask whether it is
    // available; passing 1, as further down, carries it out. The outer check fails if the form has
    // no such function.
    const auto ask = [&](const char *AName) {
        EXPECT_TRUE(QMetaObject::invokeMethod(f, AName, Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariantList, QVariantList{-1})));
        return answer.toBool();
    };
    EXPECT_FALSE(ask("TransferPayment")) << "nothing flagged";
    f->SelectionClick(RowOfID(f, 8, 51));
    EXPECT_TRUE(ask("TransferPayment"));
    EXPECT_FALSE(ask("ReversePayments")) << "right 20040 is not held";
    f->SelectionClick(RowOfID(f, 8, 52));
    EXPECT_FALSE(ask("TransferPayment")) << "two flagged";
    // The second click takes the flag off payment 51, which leaves 52, the payment of payor 241.
    // It may be applied but not transferred.
    f->SelectionClick(RowOfID(f, 8, 51));
    EXPECT_FALSE(ask("TransferPayment")) << "a payor's payment";
    EXPECT_TRUE(ask("ApplyOverpayments"));

    // Reversing hands the unapplied payments first, then the payments.
    AnswerDetails(Host.Resources, {{2, 21, "50"}, {6, 41, "0", "10"}});
    f->grdTransactions->SetExpanded(0, true);
    f->SelectionClick(RowOfID(f, 6, 41));
    // Flagged after 52, so the unapplied payments are handed over as 52, 51: the order of
    // flagging, not of the rows. Payment 41 comes last although it was flagged before 51.
    f->SelectionClick(RowOfID(f, 8, 51));
    QString reversed;
    // Keeps the IDs it is given and returns false, so the refund goes no further. The runner
    // refers to a local variable and is reset right after the call.
    KalmoraActivitiesDialogs().Refund = [&](QObject *, const QString &APayments, TKalmoraPayment &) {
        reversed = APayments;
        return false;
    };
    QMetaObject::invokeMethod(f, "ReversePayments", Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariantList, QVariantList{1}));
    KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
    EXPECT_EQ(reversed, QStringLiteral("52,51,41"));

    // Ctrl+F12 on the service commits it and reloads.
    const int loads = Host.Resources.CallCount(QStringLiteral("IncidentTransactions"));
    f->grdTransactions->SetCurrentRow(0);
    AnswerView(Host.Resources, {{1, 11, "50"}, Totals0});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    // sendEvent delivers the key before it returns, so the calls can be checked at once.
    QApplication::sendEvent(f->grdTransactions, &key);
    const TFakeCall *commit = Host.Resources.LastCall(QStringLiteral("CommitTransaction"));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->Args, (QVariantList{11, QStringLiteral("N"), 0}));
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("IncidentTransactions")), loads + 1);
}

} // namespace ClientActivityByServiceTestLocal
