// The workers' fund's account by payment against the development server,
// opened from the payor's record as a user would: the year and type
// choosers, a payment's details read when it is first opened, deleting a
// reversal by the rights held, the payor chooser and Enter.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraPayorActivityByPaymentModule.h"
#include "EventLoopWait.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QTest>

namespace PayorAccountByPaymentEndToEndLocal {

using TForm = TKalmoraPayorActivityByPaymentModuleForm;
// Bound as PARTY_ID in the seeded payments and passed as PayorID when the record is opened. The
// payor chooser test also spells 274 out in its text and its SQL, so the two must change together.
constexpr int Fund = 274;

// Each test gets its own fixture, so SetUp starts a new in-memory server and seeds it again;
// voiding or adding payments in one test cannot reach the next. Tests reach the screen through
// OpenFromRecord, change it through Choose or the grid, and read it back through Payments and
// RowOf.
class PayorAccountByPaymentEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Without the macro a failed assertion inside SignIn would end only SignIn, and SetUp
        // would go on to use a session that is not there.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Stands in for the user: the question is noted in Asked and Answer is returned at once,
        // so no dialog waits for a click. The instruction is noted only when the content is blank.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << (d.Content().trimmed().isEmpty() ? d.Instruction() : d.Content().trimmed());
            return Answer;
        };
        // Dates are counted from today's year so that the cases keep their meaning every year. 2
        // March and 1 April fall in the current year, 5 January in the next, and 31 December is
        // the last day of the one before.
        const int year = QDate::currentDate().year();
        ThisYear = AddPayment(QDate(year, 3, 2), "N", "Fund cheque this year");
        NextYear = AddPayment(QDate(year + 1, 1, 5), "N", "Fund cheque dated ahead");
        LastYear = AddPayment(QDate(year - 1, 12, 31), "N", "Fund cheque last year");
        Adjustment = AddPayment(QDate(year, 4, 1), "Y", "Fund write-off");
        // The payment's line has an ID of its own, apart from its header's. The reversal call
        // takes the line's ID, and the opened row is checked against it.
        ThisYearLine = Stored(QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = %1").arg(ThisYear)).toInt();
    }

    // An unapplied payment of the fund's for a client of the demo.
    int AddPayment(const QDate &ADate, const char *AWriteOff, const char *ADescription)
    {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (104, 304, ?, 1, ?, '25', ?, ?, 'N')"),
                    {Fund, ADate.toString(Qt::ISODate), QLatin1String(ADescription), QLatin1String(AWriteOff)});
        // The highest ID is the header just inserted as long as IDs rise and nothing else inserts
        // a header in between.
        const int header = Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, "
                                   "NULL, '25', 'N')"),
                    {header});
        return header;
    }
    QVariant Stored(const QString &ASql) { return Server.Scalar(ASql); }

    // Returns null when the record or the account does not become the active module, or when its
    // load does not finish in time. Callers must assert the result before using it.
    TForm *OpenFromRecord()
    {
        Manager->ShowModule(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {Fund});
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        record->actActivityByPayment->Execute();
        // The active module is asked for again because the action has replaced the payor's record
        // with the account.
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TForm *>(module->Form()) : nullptr;
        return form && Loaded(form) ? form : nullptr;
    }
    static bool Loaded(TForm *F) { return WaitFor([F] { return !F->FLoad->Loading(); }); }
    static bool Choose(TForm *F, QComboBox *ABox, int AIndex)
    {
        ABox->setCurrentIndex(AIndex);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand after the index is set.
        emit ABox->activated(AIndex);
        return Loaded(F);
    }
    // The test's payments at the top of the tree.
    QList<int> Payments(TForm *F) const
    {
        // IDs are kept in grid order, and the demo's own payments are passed over, so the expected
        // lists need name only the seeded ones.
        QList<int> ids;
        for (int r = 0; r < F->grdPayments->RowCount(); ++r)
            if (const auto *t = F->TransactionOf(r);
                t && !t->Parent() && QList<int>{ThisYear, NextYear, LastYear, Adjustment}.contains(t->ID))
                ids << t->ID;
        return ids;
    }
    // Searches top-level and opened rows alike and returns the first match from the top, or -1. A
    // row number holds only until rows are opened, closed or reloaded.
    static int RowOf(TForm *F, int AID)
    {
        for (int r = 0; r < F->grdPayments->RowCount(); ++r)
            if (const auto *t = F->TransactionOf(r); t && t->ID == AID)
                return r;
        return -1;
    }

    int ThisYear = 0, NextYear = 0, LastYear = 0, Adjustment = 0, ThisYearLine = 0;
    QStringList Asked;
    // Questions are answered with yes unless a test sets something else.
    int Answer = mrYes;
};

TEST_F(PayorAccountByPaymentEndToEnd, TheYearAndTypeChoosersPickThePaymentsShown)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxYears->currentText(), QString::number(QDate::currentDate().year()) + QLatin1Char('+'));
    const int year = QDate::currentDate().year();
    const struct
    {
        int Year;     // index in the year chooser
        int Type;     // index in the type chooser
        // Compared in order as well as content. With both types shown the rows run by date: 2
        // March, 1 April, then 5 January of the next year.
        QList<int> Shown;
    } cases[] = {
        // The current year has no end: a payment dated ahead shows too.
        {0, 0, {ThisYear, NextYear}},
        {1, 0, {LastYear}},
        {0, 1, {Adjustment}},
        {0, 2, {ThisYear, Adjustment, NextYear}},
    };
    for (const auto &c : cases) {
        // Year index in the tens, type index in the units: 10 is last year's payments, 2 is the
        // current year with both types.
        SCOPED_TRACE(c.Year * 10 + c.Type);
        ASSERT_TRUE(Choose(form, form->cbxYears, c.Year));
        // Both choosers are set for each case, so no case depends on what the one before left
        // behind.
        ASSERT_TRUE(Choose(form, form->cbxOptions, c.Type));
        EXPECT_EQ(Payments(form), c.Shown);
    }
    // These hold for the last case run, year index 0 and type index 2. A case added at the end of
    // the table may change both values.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("StartYear")).toInt(), year);
    EXPECT_EQ(VarToStr(form->Module()->GetContexts(QStringLiteral("PaymentType"))), QStringLiteral("*"));
}

// The demo fund's own cheques (entries 1 and 2, paid before any client was
// named) are payments: they show under "Payments" and "ALL", not "Adjustments".
TEST_F(PayorAccountByPaymentEndToEnd, TheFundsChequesWithoutAClientShowUnderPayments)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    const struct
    {
        int Type;
        bool Shown;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        ASSERT_TRUE(Choose(form, form->cbxOptions, c.Type));
        for (const int header : {1, 2})
            EXPECT_EQ(RowOf(form, header) >= 0, c.Shown) << header;
    }
}

TEST_F(PayorAccountByPaymentEndToEnd, APaymentsDetailsAreReadOnceWhenItIsFirstOpened)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    const int row = RowOf(form, ThisYear);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(form->grdPayments->HasChildren(row)) << "nothing read before it is opened";
    // The first opening reads the lines, and at this point the payment has just one.
    form->grdPayments->SetExpanded(row, true);
    // A line added after the first opening is not read again.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, "
                               "NULL, '5', 'N')"),
                {ThisYear});
    // Closing and opening again gives the grid its chance to read a second time.
    form->grdPayments->SetExpanded(row, false);
    form->grdPayments->SetExpanded(row, true);
    const int child = form->grdPayments->GetFirstChild(row);
    ASSERT_GE(child, 0);
    // No sibling means one child, though the table now holds two lines for this payment.
    EXPECT_EQ(form->grdPayments->GetNextSibling(child), -1);
    EXPECT_EQ(form->TransactionOf(child)->ID, ThisYearLine);
    EXPECT_EQ(form->grdPayments->GetCellDisplayText(form->colChargedTo->Index(), child), QStringLiteral("Dawson, Emily"));
    EXPECT_EQ(form->grdPayments->GetCellDisplayText(form->colChargedTo->Index(), row), QString());
}

// A flagged reversal is voided only with the unapply right, under its question.
TEST_F(PayorAccountByPaymentEndToEnd, AReversalIsVoidedOnlyWithTheUnapplyRight)
{
    // The reversal is made by the server operation from the payment's line, which leaves a header
    // whose REVERSAL_OF is the payment's header.
    Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ReversePayment"),
                  {QString::number(ThisYearLine), QDate::currentDate().toString(Qt::ISODate), -1,
                   QStringLiteral("Refund"), QString(), QString(), 1});
    const int reversal = Stored(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = %1").arg(ThisYear)).toInt();
    // A missing reversal reads as 0 and stops the test here.
    ASSERT_GT(reversal, 0);
    const struct
    {
        // The two sets differ only in 20015. The refused case must come first, because the second
        // leaves the reversal voided.
        QList<int> Rights;
        QStringList Asked;
        const char *Voided;
    } cases[] = {
        {{10021, 10026, 20014}, {}, "N"},
        {{10021, 10026, 20014, 20015}, {QStringLiteral("Are you sure you want to unapply selected payment(s)?")}, "Y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Voided);
        Rights(c.Rights);
        TForm *form = OpenFromRecord();
        ASSERT_TRUE(form);
        const int row = RowOf(form, ThisYear);
        ASSERT_GE(row, 0);
        form->grdPayments->SetExpanded(row, true);
        // The reversal is a child row, so it can be found only after its payment has been opened.
        const int child = RowOf(form, reversal);
        ASSERT_GE(child, 0);
        form->grdPayments->SetSelected(child, true);
        // Drops anything asked while opening the screen, leaving only what the delete action asks.
        Asked.clear();
        form->actDeleteServices->Execute();
        EXPECT_EQ(Asked, c.Asked);
        EXPECT_EQ(Stored(QStringLiteral("SELECT COALESCE(VOIDED, 'N') FROM PAYMENT_HEADER WHERE ID = %1").arg(reversal))
                      .toString(),
                  QLatin1String(c.Voided));
    }
}

TEST_F(PayorAccountByPaymentEndToEnd, EnterOnTheGridOpensThePayorsRecord)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    QTest::keyClick(form->grdPayments, Qt::Key_Return);
    TKCustomModule *record = Manager->ActiveModule();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ClassType()->ModuleName(), QStringLiteral("M_0_B"));
    EXPECT_EQ(record->GetContexts(QStringLiteral("PayorID")).toInt(), Fund);
}

// Back from the payor's record, the screen shows again and reads the payments
// anew: one entered meanwhile is listed. The test shows and hides the forms
// as the main window's module space does.
TEST_F(PayorAccountByPaymentEndToEnd, PaymentsAreReadAgainWhenTheScreenShowsAgain)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Loaded(form));
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    ASSERT_EQ(Payments(form), (QList<int>{ThisYear, NextYear}));
    QTest::keyClick(form->grdPayments, Qt::Key_Return);
    ASSERT_NE(Manager->ActiveModule()->Form(), form);
    form->hide();
    const int later = AddPayment(QDate(QDate::currentDate().year(), 5, 6), "N", "Fund cheque entered meanwhile");
    ASSERT_TRUE(Manager->GotoModule(-1));
    // The same form must come back. A newly made one would read the payments anyway and prove
    // nothing about showing again.
    ASSERT_EQ(Manager->ActiveModule()->Form(), form);
    form->show();
    // Waits for the row as well as the end of loading, since Loading may still be false just after
    // show, before the new read has begun.
    EXPECT_TRUE(WaitFor([&] { return !form->FLoad->Loading() && RowOf(form, later) >= 0; }));
}

TEST_F(PayorAccountByPaymentEndToEnd, ThePayorChooserSwitchesOnlyToARealPayor)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    int image = -1;
    QString option;
    form->ModuleOptions(0, option, image);
    EXPECT_TRUE(option.endsWith(QStringLiteral("=274"))) << option.toStdString();
    const int other = Stored(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND ID <> 274")).toInt();
    ASSERT_GT(other, 0);
    const struct
    {
        QString Entry;
        // The cases run on one form in turn: the first must leave the fund in place, the second
        // moves away from it, and so the third has to switch back to pass.
        int Shown;
    } cases[] = {{QStringLiteral("<None>=0"), Fund},
                 {QStringLiteral("Other=%1").arg(other), other},
                 // A name holding "=" itself: the ID is what follows the last one.
                 {QStringLiteral("Fund = Trust=%1").arg(Fund), Fund}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Entry.toStdString());
        // ModuleOptions takes its text by reference and the case is const, so it is given a copy.
        QString entry = c.Entry;
        form->ModuleOptions(3, entry, image);
        ASSERT_TRUE(Loaded(form));
        EXPECT_EQ(form->PayorID(), c.Shown);
    }
}

} // namespace PayorAccountByPaymentEndToEndLocal
