// "Apply Interest..." from the Actions menu against the development server:
// the stamps it shows, the checks before it asks, "No" sending nothing, and
// an interest run charging Emily Dawson's overdue invoice line.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraApplyInterestDialogModule.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QComboBox>
#include <QLabel>

namespace ApplyInterestEndToEndLocal {

using TForm = TKalmoraApplyInterestDialogModuleForm;

// Runs the real menu item and server call, with two hooks that record what passes through. Task
// dialogs end up in Asked and are answered by Answer; the option of an "ApplyInterests" call ends
// up in Options before the call goes on to the server. A test can so tell "asked but not sent"
// from "sent" without any window waiting for a click.
class ApplyInterestEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // Answer is read when a question comes up, not when the hook is set, so a test may change
        // it between two clicks.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Content();
            return Answer;
        };
        // The hook already in place has to be copied before it is replaced: the new one forwards
        // to this copy, and without it the call would not reach the server.
        const auto call = Manager->OnModuleCallFunc;
        Manager->OnModuleCallFunc = [this, call](TKModuleManager *M, TKCustomModule *C, const QString &AService,
                                                 const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // The option is the second argument; value(1) gives a null variant instead of failing
            // if the list is shorter.
            if (AFunc == QLatin1String("ApplyInterests"))
                Options << VarToStr(Args.value(1));
            call(M, C, AService, AFunc, Args, Result);
        };
        // The main office charges 2% a month on invoices 30 days overdue.
        Fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE")).toInt();
        // The fee is bound as a parameter because its ID is looked up; the tests later find the
        // interest charges by that same fee.
        Server.Exec(QStringLiteral("UPDATE LOCATION SET INTEREST_RATE = '2', INTEREST_DUEDAYS = 30, INTEREST_FEEID = ?, "
                                   "INTEREST_MINIMUM_CHARGE = '0' WHERE ID = 1"),
                    {Fee});
    }
    TForm *Open() { return OpenFromMenu<TForm>("M_C_A", "ACTIONS", nullptr, "Apply Interest..."); }
    QVariant Stamp(const char *AColumn) { return Server.Scalar(QStringLiteral("SELECT %1 FROM KALMORA").arg(QLatin1String(AColumn))); }
    // findData answers -1 for a value the list lacks, and index -1 clears the choice, so a
    // mistyped value shows up as "no option chosen".
    static void Choose(TForm *F, const char *AValue) { F->cbxOptions->setCurrentIndex(F->cbxOptions->findData(QLatin1String(AValue))); }

    // Fee under which interest is charged, set by SetUp and used to find and count the charges.
    int Fee = 0;
    QStringList Asked, Options;
    int Answer = mrYes;
};

TEST_F(ApplyInterestEndToEnd, NothingIsSentUntilTheDateTheOptionAndTheQuestionAreAnswered)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->lblLastPayorDate->text(), QStringLiteral("<Not yet applied>"));
    EXPECT_EQ(form->lblLastClientDate->text(), QStringLiteral("<Not yet applied>"));
    EXPECT_EQ(form->edtEffectiveDate->AsDate(), QDate::currentDate());
    EXPECT_EQ(form->cbxOptions->currentIndex(), -1);

    // The first two cases each leave out one input and expect a hint. The third fills in both but
    // answers "No", so the question itself is the last barrier.
    const struct
    {
        bool Date;
        const char *Option, *Hint;
        int Answer;
    } cases[] = {{false, "PA", "Effective date is missing.", mrYes},
                 {true, nullptr, "Apply option is missing", mrYes},
                 {true, "PT", "", mrNo}};
    for (const auto &c : cases) {
        form->edtEffectiveDate->SetAsDate(c.Date ? QDate::currentDate() : QDate());
        if (c.Option)
            Choose(form, c.Option);
        else
            form->cbxOptions->setCurrentIndex(-1);
        Answer = c.Answer;
        Asked.clear();
        form->btnApplyClick();
        // An empty Hint means that no hint is expected; its text is then not compared.
        if (*c.Hint) {
            EXPECT_EQ(form->Hint().Text(), QLatin1String(c.Hint));
        }
        // Hint and question exclude each other: with "Apply option is missing" Asked stays empty,
        // while the "PT" case has no hint and must have asked.
        EXPECT_EQ(Asked.isEmpty(), *c.Hint != 0) << c.Hint;
        EXPECT_TRUE(Options.isEmpty()) << c.Hint;
        EXPECT_NE(form->property("ModalResult").toInt(), int(mrOk));
    }
    // Asked is emptied at the start of each case, so this is the question of the last one alone.
    EXPECT_EQ(Asked.join('|').trimmed(), QStringLiteral("Are you sure you want to proceed and apply interest?"));
    EXPECT_TRUE(Stamp("LAST_PAYOR_INTEREST_STAMP").isNull() && Stamp("LAST_CLIENT_INTEREST_STAMP").isNull());
}

TEST_F(ApplyInterestEndToEnd, PayorAndClientInterestGoAsNoOptionAndChargeTheOverdueLines)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    Choose(form, "*");
    form->btnApplyClick();
    // One entry with empty text: the call was made once and the "*" of the list was turned into no
    // option at all.
    EXPECT_EQ(Options, QStringList{QString()}) << "never \"*\"";
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
    // Emily's invoice of 26 October owes $45.00 on its second line: 2% of it.
    EXPECT_EQ(VarToStr(Server.Scalar(QStringLiteral("SELECT F.AMOUNT FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE F ON "
                                                     "F.TRANSACTION_ID = T.ID WHERE T.INCIDENT_ID = 304 AND T.FEE_ID = ? "
                                                     "AND F.PARTY_ID = 104 AND T.SERVICE_DATE = ?"),
                                      {Fee, QDate::currentDate().toString(Qt::ISODate)})),
              QStringLiteral("0.9"));
    EXPECT_FALSE(Stamp("LAST_PAYOR_INTEREST_STAMP").isNull());
    EXPECT_FALSE(Stamp("LAST_CLIENT_INTEREST_STAMP").isNull());
    // A second run the same day charges nothing more; the stamps show next time.
    const int charges = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE FEE_ID = ?"), {Fee}).toInt();
    TForm *again = Open();
    ASSERT_TRUE(again);
    // The fixture shows no dialog, so the menu returns to the module it left
    // open (the main window frees a closed dialog; ApplyInterestMainWindow
    // covers its reopening): Update runs the opening again.
    again->Module()->Update();
    EXPECT_EQ(again->lblLastClientDate->text(), FieldFormat::DisplayDate(QDate::currentDate()));
    EXPECT_EQ(again->cbxOptions->currentIndex(), -1) << "each opening starts with no option chosen";
    Choose(again, "PA");
    again->btnApplyClick();
    EXPECT_EQ(Options.last(), QStringLiteral("PA"));
    // The run did reach the server, as Options shows, so an equal count means that the server
    // found nothing more to charge for today.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE FEE_ID = ?"), {Fee}).toInt(), charges);
}

} // namespace ApplyInterestEndToEndLocal
