// "New Treatment" of a progress note (screen 20100) against the development
// server: the demo note of Sean Gallagher's visit on 10 December with its two
// services, opened by ID as the note editor opens it.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraNewQuickServiceDialogModule.h"
#include "Currency.h"
#include "DB.h"
#include "Exceptions.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Seams.h"
#include "Variants.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace QuickServiceEndToEndLocal {

using TForm = TKalmoraNewQuickServiceDialogModuleForm;

// Fixture shared by the tests below. SetUp puts itself between the client and the server, so a
// test can drive the real form and then check three things: which module functions were called,
// which charges were requested and with what arguments, and what the database holds afterwards.
// The refusal flags and Answer steer the outcome, and a test sets them before it presses OK.
class QuickServiceEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // SignIn asserts inside its own function, and a fatal failure there would only return from
        // that function. The macro passes it on, so SetUp ends here and the test body doesn't run
        // without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Replaces the display of task dialogs: the text goes into Asked and the dialog is
        // answered at once with Answer. The instruction is recorded only when the content is
        // blank, so an expected text in a test may be either of the two.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << (d.Content().trimmed().isEmpty() ? d.Instruction() : d.Content().trimmed());
            return Answer;
        };
        // The handler in place is copied before it is overwritten, and the new lambda holds that
        // copy by value. Capturing the member itself would make the lambda call itself without end
        // instead of reaching the server.
        const auto call = Manager->OnModuleCallFunc;
        Manager->OnModuleCallFunc = [this, call](TKModuleManager *M, TKCustomModule *C, const QString &AService,
                                                 const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // The name is noted before any refusal, so Sent lists attempts. A refused
            // CommitTransactions still appears in it, which is why the refusal tests can look for
            // the calls that follow it.
            Sent << AFunc;
            if (AFunc == QLatin1String("CommitTransactions") && RefuseCommit)
                throw Exception(QStringLiteral("The batch cannot be committed."));
            // Created receives the arguments only after the refusal check, so it counts the
            // charges passed on to the server. With RefuseSecondService the first call finds
            // Created empty and goes through; later calls throw and leave its size at 1.
            if (AFunc == QLatin1String("CreateTransaction")) {
                if (RefuseSecondService && !Created.isEmpty())
                    throw Exception(QStringLiteral("The service cannot be created."));
                Created << Args;
            }
            call(M, C, AService, AFunc, Args, Result);
        };
    }

    // The note's provider 221; a co-provider and the visit's duration when given.
    TForm *Open(int ACoProviderID = 0, int ATreatmentDuration = 0)
    {
        // The two lists are matched by position, so a new context name needs its value at the same
        // place. Times are minutes after midnight: 600 is 10:00 AM and 660 is 11:00 AM, which the
        // form's label shows as a 60 minute visit even though TreatmentDuration is 0 by default.
        Manager->ShowModule(20100, 0,
                            {QStringLiteral("ContextID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                             QStringLiteral("TreatingProviderID"), QStringLiteral("TimeIn"), QStringLiteral("TimeOut"),
                             QStringLiteral("ServiceDate"), QStringLiteral("CoProviderID"),
                             QStringLiteral("TreatmentDuration")},
                            {906, 107, 306, 221, 600, 660, QDateTime(QDate(2026, 12, 10), QTime()), ACoProviderID,
                             ATreatmentDuration});
        TKCustomModule *module = Manager->ActiveModule();
        // Gives null when no module became active or when its form is of another class, so callers
        // assert the result before using it.
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    QVariant Stored(const QString &ASql) { return Server.Scalar(ASql); }
    // Charges still made from the note's rows.
    int Linked()
    {
        // A charge and its row point at each other, and this adds up both directions: charges that
        // name row 9061 or 9062, and rows of note 906 that name a charge. One charge for each row
        // would give 2 + 2 = 4; 0 means that neither side kept a link after a batch was taken
        // back.
        return Stored(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE REFERENCE_ID IN (9061, 9062)")).toInt()
               + Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = 906 AND "
                                       "SERVICETRANSACTION_ID > 0"))
                     .toInt();
    }
    // A provider of the treating box other than AProviderID: its ID and caption.
    static std::pair<int, QString> OtherProvider(TForm *AForm, int AProviderID)
    {
        // The box keeps its entries as caption=ID lines. ValuePart reads the ID and section()
        // takes the text before the first equals sign. Entries without a positive ID are passed
        // over, and passing 0 as AProviderID therefore gives the first real provider. The result
        // is 0 with an empty caption when there is none, so callers that depend on it check the
        // ID.
        const TKEditStrings *items = AForm->cbxTreatingProviders->Items();
        for (int i = 0; i < items->Count(); ++i) {
            const QString line = items->Strings(i);
            const int id = TKCustomComboBox::ValuePart(line).toInt();
            if (id > 0 && id != AProviderID)
                return {id, line.section(QLatin1Char('='), 0, 0)};
        }
        return {0, QString()};
    }
    static QStringList Modifiers(const QVariantList &AArgs)
    {
        QStringList m;
        // Positions 13 to 16 of the CreateTransaction arguments carry the four modifiers in slot
        // order. value() is used rather than an index so that a shorter list doesn't run out of
        // range.
        for (int i = 13; i <= 16; ++i)
            m << VarToStr(AArgs.value(i));
        return m;
    }

    // These lists grow for as long as the test runs, across several forms. A test that opens the
    // form in a loop clears the ones it compares before each pass.
    QStringList Asked, Sent;
    QList<QVariantList> Created;
    // One reply for whatever dialog appears, so a test can't answer two questions of the same run
    // differently without changing it in between.
    int Answer = mrYes;
    // Both flags are off by default and act in the call hook, before the server sees the call.
    // They may be set after the form is open, since the hook reads them at each call.
    bool RefuseCommit = false;
    bool RefuseSecondService = false;
};

TEST_F(QuickServiceEndToEnd, OpensOnTheNotesServicesWithTheClientAndTheVisitTimes)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    // The screen is shared, and the contexts decide which module class serves it: with a note's
    // contexts it is the progress note variant, whose form still passes the cast in Open.
    EXPECT_STREQ(Manager->ActiveModule()->metaObject()->className(), "TKalmoraNewProgressNoteQuickServiceDialogModule");
    EXPECT_EQ(form->lblTitle->text(),
              QStringLiteral("New Treatments for %1")
                  .arg(VarToStr(Stored(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = 107")))));
    EXPECT_EQ(form->lblTimes->text(), QStringLiteral("Time in: 10:00 AM / Time out: 11:00 AM / Duration: 60 mins"));
    ASSERT_TRUE(form->Services());
    EXPECT_EQ(form->Services()->RecordCount(), 2);
    EXPECT_EQ(form->cbxTreatingProviders->AsInteger(), 221);
    // Both fees start with the codes of the incident's latest charge.
    EXPECT_EQ(form->Statistics().keys(), (QList<int>{7, 8}));
    EXPECT_EQ(form->grdStatistics->RowCount(), 2);
    // Finds a footer by the column's field name, so the test doesn't depend on the column order.
    // Columns that aren't database columns fail the cast and are skipped; an unknown field gives
    // an empty string, which fails the comparisons below.
    const auto footer = [form](const char *AField) {
        for (int c = 0; c < form->grdServices->Columns()->Count(); ++c)
            if (auto *column = qobject_cast<TKDBCustomColumn *>(form->grdServices->Columns()->GetItem(c));
                column && column->FieldName() == QLatin1String(AField))
                return column->Footer()->Caption();
        return QString();
    };
    EXPECT_EQ(footer("DESCRIPTION"), QStringLiteral("Total: "));
    EXPECT_EQ(footer("UNITS"), QStringLiteral("4"));
    // The durations of the two services add up to 60 minutes, the length of the visit. The visit
    // time check further down relies on the same total.
    EXPECT_EQ(footer("DURATION"), QStringLiteral("60 min(s)"));
    SaveShot(form, "quick-service-entry", QSize(760, 560));
}

// A fee picked for a new row in the grid's fee cell, as a user picks it,
// brings the codes of the incident's latest charge like the note's own fees.
TEST_F(QuickServiceEndToEnd, AFeePickedInTheGridBringsTheIncidentsCodes)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    form->actNewServiceExecute();
    TKDBGrid *grid = form->grdServices;
    // The row index is read after the new service was added, because the new row is then the
    // current one and the edit has to land there.
    const int row = grid->CurrentRow();
    const int column = form->colFeeCode->Index();
    const QString before = grid->Cells(column, row);
    // Looks for the first fee with a positive ID that isn't 7 or 8. Those two already have codes
    // from the opening of the form, so picking one of them would prove nothing about the edit.
    int fee = 0;
    for (int i = 0; i < form->colFeeCode->Items.size() && fee == 0; ++i)
        if (const int id = TKCustomComboBox::ValuePart(form->colFeeCode->Items.at(i)).toInt(); id > 0 && id != 7 && id != 8)
            fee = id;
    ASSERT_GT(fee, 0);
    // As the grid applies a cell edit: the new value goes into the row first,
    // then the column hears of the edit with the old and the new value.
    grid->SetCell(column, row, QString::number(fee));
    ASSERT_TRUE(form->colFeeCode->OnEditExit);
    form->colFeeCode->OnEditExit(form->colFeeCode, row, before, QString::number(fee), true);
    ASSERT_TRUE(form->Statistics().contains(fee));
    // The values are pointers, so fee 7's entry is checked before it is dereferenced. The
    // comparison is of the codes themselves, not of the addresses, and the last check keeps two
    // empty lists from counting as a match.
    ASSERT_TRUE(form->Statistics().value(7));
    EXPECT_EQ(*form->Statistics().value(fee), *form->Statistics().value(7));
    EXPECT_FALSE(form->Statistics().value(fee)->isEmpty());
}

// New incident codes are read again once the incident's code dialog saved them.
TEST_F(QuickServiceEndToEnd, NewIncidentCodesShowOnceSaved)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    // Both cases run on the same form, and their order matters: the unsaved one expects the 2 rows
    // from the opening, the saved one 2 + 1 = 3. Reversed, the unsaved case would already find 3.
    const struct
    {
        bool Saved;
        int Rows;
    } cases[] = {{false, 2}, {true, 3}};
    for (const auto &c : cases) {
        int asked = 0;
        TSeamOverride edit(KalmoraQuickServiceSeams::NewIncidentStatistics, std::function<bool(int)>([&](int AIncident) {
                               ++asked;
                               EXPECT_EQ(AIncident, 306);
                               if (c.Saved)
                                   Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, "
                                                              "DELETED) SELECT 306, DIAGNOSIS_ID, 'N' FROM "
                                                              "INCIDENT_DIAGNOSIS WHERE ID = 612"));
                               return c.Saved;
                           }));
        QTest::mouseClick(form->btnNewIncidentStatistics, Qt::LeftButton);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(form->grdStatistics->RowCount(), c.Rows) << c.Saved;
    }
}

// Follows the posting to its end in the database. Each row must hold a charge ID, that charge must
// be marked as committed, and the row's fee must have its 2 codes stored with the note.
TEST_F(QuickServiceEndToEnd, OKPostsBothServicesIntoOneCommittedBatchLinkedToTheirRows)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << Asked.join('|').toStdString();
    ASSERT_EQ(Created.size(), 2);
    EXPECT_EQ(Created[0].size(), 36);
    // Position 33 carries the ID of the note's service row, which ties the charge to it. The order
    // of the calls follows the rows: 9061 first, then 9062.
    EXPECT_EQ(Created[0].value(33).toInt(), 9061);
    EXPECT_EQ(Created[1].value(33).toInt(), 9062);
    EXPECT_EQ(Created[0].value(34).toInt(), -1);
    for (const int row : {9061, 9062}) {
        const int charge = Stored(QStringLiteral("SELECT SERVICETRANSACTION_ID FROM PROGRESSNOTE_SERVICE WHERE ID = %1").arg(row)).toInt();
        ASSERT_GT(charge, 0) << row;
        EXPECT_EQ(VarToStr(Stored(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE ID = %1").arg(charge))),
                  QStringLiteral("Y"));
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM NOTE_SERVICE_STATISTIC WHERE NOTE_ID = 906 AND "
                                        "STATISTIC_ID > 0 AND FEE_ID = (SELECT FEE_ID FROM PROGRESSNOTE_SERVICE WHERE ID = %1)")
                             .arg(row))
                      .toInt(),
                  2);
    }
    // Charged rows are not offered again.
    TForm *again = Open();
    ASSERT_TRUE(again);
    // The second form is opened on the same note after the posting. Its OK must leave Created at
    // 2, otherwise the visit would be charged twice.
    QTest::mouseClick(again->btnOK, Qt::LeftButton);
    EXPECT_EQ(Created.size(), 2);
}

TEST_F(QuickServiceEndToEnd, AFeeWithoutItsRequiredDiagnosisIsRefusedBeforeAnythingIsSaved)
{
    // The update changes nothing when the incident has no billing rule, so a rule is inserted in
    // that case. Either way at least one rule of incident 306 demands a diagnosis before the form
    // opens.
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET DIAGNOSIS_REQUIRED = 'Y' WHERE INCIDENT_ID = 306"));
    if (Stored(QStringLiteral("SELECT COUNT(*) FROM BILLING_RULE WHERE INCIDENT_ID = 306")).toInt() == 0)
        Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (INCIDENT_ID, ORDINAL, PARTY_ID, DIAGNOSIS_REQUIRED) VALUES "
                                   "(306, 1, 107, 'Y')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    for (int r = 0; r < form->grdStatistics->RowCount(); ++r)
        form->SetStatisticChecked(r, false);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->Hint().Text(), QStringLiteral("Diagnosis code is required."));
    EXPECT_TRUE(Created.isEmpty());
    // Shows the order inside OK: the diagnosis check comes before the codes are written, so a
    // refusal leaves neither a charge nor a changed code list behind.
    EXPECT_FALSE(Sent.contains(QStringLiteral("UpdateProgressNoteStatistics")));
}

TEST_F(QuickServiceEndToEnd, ATimedFeeWithoutDurationIsRefused)
{
    // Row 9062 carries fee 8, so making that fee timed and clearing the row's duration makes the
    // second service the faulty one. The form must then move to that row as well as to the
    // duration column, and the first service must not have been charged before the check failed.
    Server.Exec(QStringLiteral("UPDATE FEE SET TIMED_FEECODE = 'Y' WHERE ID = 8"));
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET DURATION = NULL WHERE ID = 9062"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->Hint().Text(), QStringLiteral("Fee duration is required"));
    EXPECT_EQ(form->grdServices->CurrentColumn(), form->grdServices->GetColumnByName(QStringLiteral("colDuration"))->Index())
        << "the missing duration's cell is the current one";
    EXPECT_EQ(form->Services()->FieldByName(QStringLiteral("ID"))->AsInteger(), 9062);
    EXPECT_TRUE(Created.isEmpty());
}

TEST_F(QuickServiceEndToEnd, AnEmptyGridSavesTheDeletionsAndClosesWithOK)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    // Each call removes the current row, so two calls empty the grid of the note's two services.
    // OK then has nothing to post: it must still close with mrOk, leave no service rows in the
    // database and create no charge.
    form->actDeleteServiceExecute();
    form->actDeleteServiceExecute();
    EXPECT_TRUE(form->Services()->IsEmpty());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = 906")).toInt(), 0);
    EXPECT_TRUE(Created.isEmpty());
}

// The payer's coding edit proposes modifier 59 for manual therapy after
// therapeutic exercise on the same day: it takes the first free slot.
TEST_F(QuickServiceEndToEnd, ACodingEditModifierTakesTheFirstFreeSlot)
{
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET ENABLE_CCI_CHECKING = 'Y' WHERE INCIDENT_ID = 306"));
    // Slot 1 of the second service is taken in advance, so the proposed 59 has to go to slot 2.
    // The result is GP, 59 and two empty slots; writing to slot 1 would lose GP.
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET MODIFIER_CODE1 = 'GP' WHERE ID = 9062"));
    // The pair names fee 8 first and fee 7 as its counterpart, and the modifier belongs to the
    // first. That is why only the second charge gets 59 while the charge for fee 7 keeps four
    // empty slots.
    Server.Exec(QStringLiteral("INSERT INTO CCI_CODEPAIR (FEE_ID, FEE_CODE, CCI_FEEID, CCI_FEECODE, PAYOR_ID, COUNTRY_ID, "
                               "CHECK_OPTION, CCI_OPTION, CCI_MODIFIER) VALUES (8, '97140', 7, '97110', 0, 0, -1, '1', '59')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    ASSERT_EQ(Created.size(), 2) << Asked.join('|').toStdString();
    EXPECT_EQ(Modifiers(Created[0]), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Modifiers(Created[1]), (QStringList{"GP", "59", "", ""}));
}

// A fee the payer does not allow stops the posting: nothing is committed and
// the charge already made in the batch is removed again.
TEST_F(QuickServiceEndToEnd, AnUnavailableFeeStopsThePostingAndDeletesTheBatch)
{
    // The disallowed fee belongs to the second service. The charge for fee 7 is therefore already
    // in the batch when the refusal comes, which gives Created a size of 1 and the deletion
    // something to remove.
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, FEE_ALLOWED) VALUES (8, 107, '10', 'N')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(Created.size(), 1);
    ASSERT_FALSE(Asked.isEmpty());
    EXPECT_TRUE(Asked.last().startsWith(QStringLiteral("Fee Code: 97140 is disallowed for "))) << Asked.last().toStdString();
    EXPECT_TRUE(Sent.contains(QStringLiteral("DeleteBatchTransaction")));
    EXPECT_FALSE(Sent.contains(QStringLiteral("CommitTransactions")));
    EXPECT_EQ(Linked(), 0);
    EXPECT_NE(form->property("ModalResult").toInt(), int(mrOk));
    // The rows and their codes stay saved with the note.
    EXPECT_GT(Stored(QStringLiteral("SELECT COUNT(*) FROM NOTE_SERVICE_STATISTIC WHERE NOTE_ID = 906")).toInt(), 0);
}

// In a package a fee the payer does not allow is only left out.
TEST_F(QuickServiceEndToEnd, AnUnavailableFeeOfAPackageIsSkippedAndTheRestIsPosted)
{
    // Fee 6 is a package that is posted as its single fees. With fee 2 disallowed, only fee 3 is
    // left of it, and row 9062 adds its own fee 8, so the fee IDs at position 3 of the calls read
    // 3, 8. The one dialog is the notice about the fee left out.
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET FEE_ID = 6 WHERE ID = 9061"));
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, FEE_ALLOWED) VALUES (2, 107, '10', 'N')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
    QList<int> fees;
    for (const QVariantList &c : Created)
        fees << c.value(3).toInt();
    EXPECT_EQ(fees, (QList<int>{3, 8}));
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Sent.contains(QStringLiteral("CommitTransactions")));
}

// A fee that needs its provider splits goes to the full service entry; when
// that is cancelled the quick entry ends with Abort and its batch is removed.
TEST_F(QuickServiceEndToEnd, ACancelledSplitEntryAbortsAndDeletesTheBatch)
{
    Server.Exec(QStringLiteral("UPDATE FEE SET SPLITINFO_REQUIRED = 'Y' WHERE ID = 8"));
    QList<int> adjusted;
    // Takes the place of the full service entry, and returning false means that the user cancelled
    // it. The adjustment must already carry a batch ID, since the entry is meant to add to the
    // batch that the first service went into.
    TSeamOverride adjust(KalmoraQuickServiceSeams::Adjust,
                         std::function<bool(const TKalmoraQuickServiceAdjustment &)>(
                             [&](const TKalmoraQuickServiceAdjustment &A) {
                                 adjusted << A.FeeID;
                                 EXPECT_GT(A.BatchID, 0);
                                 return false;
                             }));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(adjusted, QList<int>{8});
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Fee Split Info is required.")});
    // A cancelled entry closes the form with mrAbort, so the caller can tell it from a finished
    // posting. The batch is removed all the same.
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrAbort));
    EXPECT_TRUE(Sent.contains(QStringLiteral("DeleteBatchTransaction")));
    EXPECT_FALSE(Sent.contains(QStringLiteral("CommitTransactions")));
    EXPECT_EQ(Linked(), 0);
}

TEST_F(QuickServiceEndToEnd, ACommitTheServerRefusesDeletesTheBatchAndReportsTheError)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    RefuseCommit = true;
    // The handler is called directly instead of through a mouse click, because Qt doesn't support
    // exceptions that leave an event handler. The error must reach the caller after the clean-up.
    EXPECT_THROW(form->btnOKClick(), std::exception);
    // The deletion has to be the last call made: it comes after the refused commit, and no further
    // step of the posting may follow it.
    EXPECT_EQ(Sent.lastIndexOf(QStringLiteral("DeleteBatchTransaction")), Sent.size() - 1);
    EXPECT_EQ(Linked(), 0);
    EXPECT_NE(form->property("ModalResult").toInt(), int(mrOk));
}

TEST_F(QuickServiceEndToEnd, AServerErrorOnALaterServiceTakesBackTheServicesAlreadyMade)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    RefuseSecondService = true;
    EXPECT_THROW(form->btnOKClick(), std::exception);
    // The first charge went through and the second was refused, so there is one charge to take
    // back. The commit must not have been tried at all.
    ASSERT_EQ(Created.size(), 1);
    EXPECT_TRUE(Sent.contains(QStringLiteral("DeleteBatchTransaction")));
    EXPECT_FALSE(Sent.contains(QStringLiteral("CommitTransactions")));
    EXPECT_EQ(Linked(), 0);
    EXPECT_NE(form->property("ModalResult").toInt(), int(mrOk));
}

// After the commit: the client's overpayment is offered for the new charges
// by the setting's order; "E" takes the batch back when the measures are refused.
TEST_F(QuickServiceEndToEnd, TheOverpaymentOfferAndTheMeasureEntryFollowTheSettings)
{
    // The expected question names an exact amount, so the payment is computed from what the
    // incident already has. With 5.00 on it, 22.40 would be added to reach 27.40. The assertion
    // below stops the test if the existing amount leaves nothing to add.
    const Currency before = VarToCurrency(
        Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("GetIncidentClientOverpayment"), {306, QString()}));
    const Currency add = Currency::Parse(QStringLiteral("27.40")) - before;
    ASSERT_GT(add, Currency());
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (107, 306, 107, 1, '2026-12-01', ?, 'Cash', "
                               "'N', 'N')"),
                {add.ToString()});
    // The payment line has no charge, which is what makes the amount an overpayment. MAX(ID) picks
    // the header inserted just before, so nothing may insert another header in between.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES ((SELECT "
                               "MAX(ID) FROM PAYMENT_HEADER), NULL, ?, 'N')"),
                {add.ToString()});
    // The first case asks about the overpayment and has no measure entry; the second asks nothing,
    // but its measure entry is refused and the batch is rolled back. Each case thus tests one of
    // the two steps after the commit with the other one silent.
    const struct
    {
        const char *Setting, *Protection;
        bool Entered;
        const char *Question;
        bool RolledBack;
    } cases[] = {{"Z", "N", true,
                  "This patient has $27.40 in overpayments. Would you like newest automatically applied to the service(s)?",
                  false},
                 {"N", "E", false, "", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Setting);
        // Takes the links off the rows so that they are offered again. Without this the second
        // case would find only charged rows, post nothing and never reach the steps after the
        // commit.
        Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET SERVICETRANSACTION_ID = NULL WHERE PROGRESSNOTE_ID = 906"));
        Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QLatin1String(c.Setting));
        Res->GlobalSettings()->SetPQRSFLREntryProtection(QLatin1String(c.Protection));
        Res->GlobalSettings()->SetEnablePQRSFuncAutomation(true);
        int measures = 0;
        TSeamOverride entry(KalmoraQuickServiceSeams::MeasureEntry,
                            std::function<bool(int, int, int, int, const QDate &, int)>(
                                [&](int ABatch, int, int AIncident, int, const QDate &, int) {
                                    ++measures;
                                    EXPECT_GT(ABatch, 0);
                                    EXPECT_EQ(AIncident, 306);
                                    return c.Entered;
                                }));
        Asked.clear();
        Sent.clear();
        // The question is answered with No, so the test covers the offer alone and no
        // ApplyEntryOverpayment may be sent.
        Answer = mrNo;
        TForm *form = Open();
        ASSERT_TRUE(form);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        // The form closes with mrOk even in the case that is rolled back, so ModalResult alone
        // doesn't show whether the charges remain. The count of linked rows below does: 2 when
        // kept, 0 after the rollback.
        EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
        EXPECT_EQ(Asked.join('|'), QLatin1String(c.Question));
        EXPECT_FALSE(Sent.contains(QStringLiteral("ApplyEntryOverpayment")));
        EXPECT_EQ(measures, *c.Protection == 'N' ? 0 : 1);
        EXPECT_EQ(Sent.contains(QStringLiteral("RollbackTransactions")), c.RolledBack);
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = 906 AND "
                                        "SERVICETRANSACTION_ID > 0"))
                      .toInt(),
                  c.RolledBack ? 0 : 2);
    }
}

// Code lines deleted from the incident stay listed, struck out.
TEST_F(QuickServiceEndToEnd, DeletedCodeLinesAreDrawnStruckOut)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->grdStatistics->RowCount(), 2);
    // The last column holds the deleted flag. It is set in the grid only, for the second row, so
    // the first row serves as the comparison.
    const int deleted = form->grdStatistics->Columns()->Count() - 1;
    form->grdStatistics->SetCells(deleted, 1, QStringLiteral("Y"));
    const struct
    {
        int Row;
        bool Struck;
    } cases[] = {{0, false}, {1, true}};
    for (const auto &c : cases)
        for (const int column : {1, 2}) {
            QString text;
            TColor color{};
            QFont font;
            // The font starts with the opposite of the expected state. The handler must therefore
            // set the strike-out for row 1 and also clear it for row 0; a handler that only ever
            // switches it on would fail.
            font.setStrikeOut(!c.Struck);
            form->grdStatistics->OnCellFormatting(form->grdStatistics, column, c.Row, text, color, font, TKCellState{});
            EXPECT_EQ(font.strikeOut(), c.Struck) << c.Row << ":" << column;
        }
}

// A warning at a field closes once the user changes the provider, a code
// check, presses "Select All" or deletes a service row.
TEST_F(QuickServiceEndToEnd, TheWarningClosesWhenTheUserChangesTheEntry)
{
    const struct
    {
        const char *Name;
        std::function<void(TForm *)> Change;
    } cases[] = {
        {"treating provider",
         [](TForm *F) {
             // The box stands at 0 here, so the first real provider counts as a change. Its
             // caption is typed and confirmed with Return because the warning has to close on the
             // user's own input, not on a value set by code.
             const auto [id, caption] = OtherProvider(F, 0);
             F->cbxTreatingProviders->setFocus();
             QTest::keyClicks(F->cbxTreatingProviders->EditWindow(), caption);
             QTest::keyClick(F->cbxTreatingProviders->EditWindow(), Qt::Key_Return);
             EXPECT_EQ(F->cbxTreatingProviders->AsInteger(), id);
         }},
        {"check", [](TForm *F) { F->SetStatisticChecked(0, false); }},
        {"Select All", [](TForm *F) { QTest::mouseClick(F->btnSelectAll, Qt::LeftButton); }},
        {"delete", [](TForm *F) { F->btnDeleteService->click(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TForm *form = Open();
        ASSERT_TRUE(form);
        // An empty treating provider makes OK fail with a known warning. The text is asserted
        // before the change is made, otherwise an absent warning would pass as a closed one.
        form->cbxTreatingProviders->SetAsInteger(0);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        ASSERT_EQ(form->Hint().Text(), QStringLiteral("Treating provider is missing."));
        c.Change(form);
        EXPECT_TRUE(form->Hint().Text().isEmpty()) << form->Hint().Text().toStdString();
        EXPECT_TRUE(Created.isEmpty());
        form->btnCancelClick();
    }
}

// Services for another provider need right 23110; with the settings on, the
// providers must match the note's and the durations the visit's.
TEST_F(QuickServiceEndToEnd, TheProviderAndVisitTimeChecksRefuseTheOK)
{
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk-pass-1"), QStringLiteral("Clerk"), 1);
    // The clerk gets these rights once for the whole test. Right 23110 is left out here and
    // switched on or off in each case, so it is the only difference between the two clerk cases.
    for (int right : {21800, 21900, 20010, 10000, 10012, 10080, 10016})
        Server.SetPrivilege(clerk, 1, right, 0x8000 | 7);
    const char *other = "You are not allowed to create/modify services for other providers";
    const char *provider = "Service Treating/Billing Providers do not match note/document provider.";
    const char *coProvider = "Service Treating/Billing Providers do not match note/document co-provider.";
    const char *time = "The duration total from all services does not equal the total duration of the visit.";
    // Each case changes as little as possible from an accepted one. CoProvider is only a marker:
    // any value but 0 means that the other provider found at run time is used. The two services
    // last 60 minutes together, so a visit of 60 passes and one of 45 is refused, but only with
    // TimeChecking on.
    const struct
    {
        const char *Name;
        bool Clerk, OtherRight, Matching, TimeChecking, OtherTreatingAndBilling;
        int CoProvider, Duration;
        const char *Hint, *Message;
    } cases[] = {
        {"clerk without 23110", true, false, false, false, false, 0, 0, other, ""},
        {"clerk with 23110", true, true, false, false, false, 0, 0, "", ""},
        {"matching note provider", false, false, true, false, false, 0, 0, "", ""},
        {"providers differ from the note's", false, false, true, false, true, 0, 0, "", provider},
        {"co-provider differs", false, false, true, false, false, -1, 0, "", coProvider},
        {"co-provider without the setting", false, false, false, false, false, -1, 0, "", ""},
        {"durations equal the visit", false, false, false, true, false, 0, 60, "", ""},
        {"durations differ from the visit", false, false, false, true, false, 0, 45, "", time},
        {"durations differ, setting off", false, false, false, false, false, 0, 45, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET SERVICETRANSACTION_ID = NULL WHERE PROGRESSNOTE_ID = 906"));
        // The right is changed before the new sign-in, so the session starts with it. Signing out
        // first is needed because the cases switch between clerk and admin.
        Server.SetPrivilege(clerk, 1, 23110, c.OtherRight ? 0x8000 | 7 : 0);
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QLatin1String(c.Clerk ? "clerk" : "admin"), QLatin1String(c.Clerk ? "clerk-pass-1" : "admin"), 1), 0);
        Res->GlobalSettings()->SetMatchingProvider(c.Matching);
        Res->GlobalSettings()->SetTimeCrossChecking(c.TimeChecking);
        Asked.clear();
        Created.clear();
        TForm *form = Open(0, c.Duration);
        ASSERT_TRUE(form);
        const int otherProvider = OtherProvider(form, 221).first;
        ASSERT_GT(otherProvider, 0);
        // The other provider's ID is known only once the form and its provider box exist, so the
        // co-provider is put into the open module's contexts instead of being passed to Open.
        if (c.CoProvider)
            form->Module()->SetContexts(QStringLiteral("CoProviderID"), otherProvider);
        if (c.OtherTreatingAndBilling) {
            form->cbxTreatingProviders->SetAsInteger(otherProvider);
            form->cbxBillingProviders->SetAsInteger(otherProvider);
            // Makes sure that the billing box took the value. If it lacked that provider, the
            // refusal could come from a missing billing provider and not from the mismatch under
            // test.
            ASSERT_EQ(form->cbxBillingProviders->AsInteger(), otherProvider);
        }
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        // The missing right is reported as a hint at the field, the other checks as a dialog. Both
        // texts are compared in each case, so a check that reports in the wrong place, or a second
        // message, fails too.
        EXPECT_EQ(form->Hint().Text(), QLatin1String(c.Hint));
        EXPECT_EQ(Asked.join('|'), QLatin1String(c.Message));
        const bool refused = *c.Hint || *c.Message;
        EXPECT_EQ(Created.size(), refused ? 0 : 2);
        EXPECT_EQ(form->property("ModalResult").toInt() == int(mrOk), !refused);
        // A refused form is still open, so it is cancelled before the next case signs out and
        // opens another one.
        if (refused)
            form->btnCancelClick();
    }
}

} // namespace QuickServiceEndToEndLocal
