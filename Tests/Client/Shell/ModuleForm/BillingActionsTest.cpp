// The shared billing actions of the screens with their dialogs faked: the
// overpayment question after service entry, the quality-measure protection,
// the payment size limit and the failed payment (how invoices reach the
// invoice screen is tested with the report screens).
#include "../ScreenBases/ScreenFixtures.h"
#include "Currency.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "StringList.h"
#include "Variants.h"

#include <gtest/gtest.h>

namespace BillingActionsTestLocal {

// Uses the stock embedded form with no overrides, so the tests exercise the billing actions as the
// base form implements them.
class TBillingModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99071; }
    static QString ModuleName() { return QStringLiteral("T_BILLING"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEmbeddedModuleForm>(); }
};
// Registered during static initialization, which lets SetUp open the module by its name.
TKalmoraModuleRegistrar<TBillingModule> BillingModuleRegistrar;

// Opens a fresh screen host for each test and keeps plain pointers into it: Res is a member of
// Host, so it must not be used once Host is reset.
class BillingActions : public ::testing::Test
{
protected:
    std::unique_ptr<TScreenHost> Host;
    TKalmoraEmbeddedModuleForm *Form = nullptr;
    TFakeScreenResources *Res = nullptr;

    void SetUp() override
    {
        // The dialog hooks are shared by the whole process, so each test starts from a default set
        // rather than from fakes left by an earlier one.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        Host = std::make_unique<TScreenHost>();
        Res = &Host->Resources;
        Res->SignInWith({{20050, 0x8000}}, 1);
        TKCustomModule *module = Host->Open(QStringLiteral("T_BILLING"));
        // A fatal failure here makes the framework skip the test body, so the tests can use Form
        // without checking it.
        ASSERT_TRUE(module);
        Form = qobject_cast<TKalmoraEmbeddedModuleForm *>(module->Form());
        ASSERT_TRUE(Form);
    }
    void TearDown() override
    {
        // Some fakes capture local counters of the test body by reference. Those locals are gone
        // by now, so the hooks holding them are dropped.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        Host.reset();
    }

    // Enters services of incident 5 through the faked entry dialog.
    int EnterServices(int AForce = 0, int ABatch = 0)
    {
        // The hook stays installed after this method returns, so both parameters are captured by
        // value.
        KalmoraBillingDialogs().NewTreatment = [AForce, ABatch](QObject *, int, int, int, int) {
            TKalmoraServiceEntryResult r;
            r.IncidentID = 5;
            r.TransactionFees = QStringLiteral("11,12");
            r.BatchID = ABatch;
            r.ForcePQRSFuncEntry = AForce;
            return r;
        };
        // Passes client 17 and incident 5, and returns whatever AddTreatments reports; a
        // successful entry is expected to give back the incident, 5.
        return Form->AddTreatments(-1, -1, 17, 5, -1);
    }
};

} // namespace BillingActionsTestLocal

using namespace BillingActionsTestLocal;

// Runs one entry per setting: A offers the oldest overpayment first, Z the newest, and N asks
// nothing.
TEST_F(BillingActions, AnOverpaymentIsOfferedOldestOrNewestFirstAsTheSettingSays)
{
    const struct
    {
        const char *Setting;
        const char *Question; // empty: none asked
    } cases[] = {
        {"A", "This patient has $12.50 in overpayments. Would you like oldest automatically applied to the service(s)?"},
        {"Z", "This patient has $12.50 in overpayments. Would you like newest automatically applied to the service(s)?"},
        {"N", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Setting);
        // All rows share one host, so the recorded questions and calls are cleared; otherwise the
        // second row would still see the question of the first.
        Res->Questions.clear();
        Res->Calls.clear();
        Res->ConfirmAnswer = true;
        Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QString::fromLatin1(c.Setting));
        // The server answers 12.5, which the question has to show as $12.50.
        Res->Answer(QStringLiteral("GetIncidentClientOverpayment"), QStringLiteral("12.5"));
        EXPECT_EQ(EnterServices(), 5);
        if (!*c.Question) {
            EXPECT_TRUE(Res->Questions.isEmpty());
            // With N the amount is not even fetched from the server, although an answer for it is
            // ready.
            EXPECT_EQ(Res->CallCount(QStringLiteral("GetIncidentClientOverpayment")), 0);
            Res->Answers.remove(QStringLiteral("GetIncidentClientOverpayment"));
            continue;
        }
        EXPECT_EQ(Res->Questions, QStringList{QString::fromLatin1(c.Question)});
        const TScreenCall *apply = Res->LastCall(QStringLiteral("ApplyEntryOverpayment"));
        ASSERT_TRUE(apply);
        // The setting letter is passed on unchanged with the incident and the fee list, so the
        // order the user agreed to is the one applied.
        EXPECT_EQ(apply->Args, (QVariantList{5, QStringLiteral("11,12"), QString::fromLatin1(c.Setting)}));
    }
}

// Cancels the code dialog under each protection setting: E rolls the batch back, Y asks but keeps
// the services, and N does not ask.
TEST_F(BillingActions, EnhancedProtectionTakesBackServicesWhoseCodesWereNotGiven)
{
    // Switches the overpayment question off so that it plays no part in these entries.
    Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QStringLiteral("N"));
    int asked = 0;
    KalmoraBillingDialogs().NewPQRSFuncTreatment = [&asked](QObject *, int ABatch, int AClient, int AIncident, int,
                                                            const QDate &, int AForce) {
        ++asked;
        EXPECT_EQ(ABatch, 77);
        EXPECT_EQ(AClient, 17);
        EXPECT_EQ(AIncident, 5);
        EXPECT_EQ(AForce, 1);
        return false; // cancelled
    };
    Res->GlobalSettings()->SetPQRSFLREntryProtection(QStringLiteral("E"));
    // Force 1 and batch 77 come back from the faked entry dialog and must reach the code dialog,
    // whose cancelling then rolls back that same batch.
    EnterServices(1, 77);
    const TScreenCall *rollback = Res->LastCall(QStringLiteral("RollbackTransactions"));
    ASSERT_TRUE(rollback);
    EXPECT_EQ(rollback->Args, QVariantList{77});

    // Removes the rollback recorded under E, so that the count of 0 below speaks for Y alone.
    Res->Calls.clear();
    Res->GlobalSettings()->SetPQRSFLREntryProtection(QStringLiteral("Y"));
    EnterServices(1, 77);
    EXPECT_EQ(Res->CallCount(QStringLiteral("RollbackTransactions")), 0);
    Res->GlobalSettings()->SetPQRSFLREntryProtection(QStringLiteral("N"));
    EnterServices(1, 77);
    // The count of 2 is one question under E and one under Y; the entry under N adds none.
    EXPECT_EQ(asked, 2) << "no codes asked without protection";
}

// Takes one form through three payments: one refused before the dialog, one the server fails to
// record, and one that is committed.
TEST_F(BillingActions, TooManyServicesOpenNoPaymentDialogAndAnUnrecordedPaymentIsNoSuccess)
{
    int dialogs = 0;
    KalmoraBillingDialogs().IncidentPayment = [&dialogs](QObject *, const QString &, bool, TKalmoraPayment &APayment,
                                                         int &, int &) {
        ++dialogs;
        APayment.Amount = Currency(40);
        return true;
    };
    TStringList services;
    // This is a single entry of 8093 digits without a comma, so it is the length of the list text,
    // not the number of services, that trips the limit.
    services.SetCommaText(QString(8093, QLatin1Char('1')));
    int incident = 5;
    EXPECT_FALSE(Form->ProduceIncidentPayment(17, true, incident, &services));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Res->Messages,
              QStringList{QStringLiteral("Payment|Too many services|Too many services are selected at a time.")});
    // Drops the size warning, so the single message counted below can only come from the failed
    // payment.
    Res->Messages.clear();

    // The server names no payment header: nothing to commit, and no success.
    services.SetCommaText(QStringLiteral("11,12"));
    Res->Answer(QStringLiteral("ApplyIncidentPayment"), QStringLiteral("0=failed"));
    EXPECT_FALSE(Form->ProduceIncidentPayment(17, true, incident, &services));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Res->CallCount(QStringLiteral("CommitPayment")), 0);
    EXPECT_EQ(Res->Messages.size(), 1);
    // The number before the equals sign is the payment header: 904 makes the call succeed and is
    // the value handed to CommitPayment.
    Res->Answer(QStringLiteral("ApplyIncidentPayment"), QStringLiteral("904=ok"));
    EXPECT_TRUE(Form->ProduceIncidentPayment(17, true, incident, &services));
    const TScreenCall *commit = Res->LastCall(QStringLiteral("CommitPayment"));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->Args, QVariantList{904});
}

// An invoice receipt is made under the incident's division and office: an
// incident that is not read back stops it, and the payment stands alone.
TEST_F(BillingActions, AnInvoiceReceiptNeedsItsIncidentReadBack)
{
    // The faked dialog accepts a payment of 40 and asks for an invoice receipt, which leads the
    // action on to the incident lookup.
    KalmoraBillingDialogs().IncidentPayment = [](QObject *, const QString &, bool, TKalmoraPayment &APayment, int &,
                                                 int &) {
        APayment.Amount = Currency(40);
        APayment.ProduceInvoiceReceipt = true;
        return true;
    };
    TStringList services;
    services.SetCommaText(QStringLiteral("11,12"));
    for (const bool readBack : {false, true}) {
        SCOPED_TRACE(readBack ? "incident read back" : "incident not read back");
        // Calls are counted per pass, so the first pass must not add to the second.
        Res->Calls.clear();
        Res->Answer(QStringLiteral("ApplyIncidentPayment"), QStringLiteral("904=ok"));
        // The table has one row with division 2 and office 1 when the incident is read back, and
        // no rows when it is not.
        Res->Answer(QStringLiteral("INCIDENT_CLIENT"), QVariant(),
                    readBack ? TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"),
                                                     {{{"DIVISION_ID", 2}, {"SERVICELOCATION_ID", 1}}})
                             : TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT")));
        Res->Answer(QStringLiteral("CreateInvoiceBatch"), 33);
        int incident = 5;
        // The result is true in both passes: a receipt that cannot be made does not undo the
        // payment or report it as failed.
        EXPECT_TRUE(Form->ProduceIncidentPayment(17, true, incident, &services)) << "the payment is recorded";
        EXPECT_EQ(Res->CallCount(QStringLiteral("CommitPayment")), 1);
        EXPECT_EQ(Res->CallCount(QStringLiteral("INCIDENT_CLIENT")), 1);
        // Without the incident row the action stops before creating a batch, so no empty invoice
        // batch is left behind.
        EXPECT_EQ(Res->CallCount(QStringLiteral("CreateInvoiceBatch")), readBack ? 1 : 0);
        const TScreenCall *invoice = Res->LastCall(QStringLiteral("ProcessIncidentInvoice"));
        // The fatal check covers both directions: an invoice must exist when the incident was read
        // and must be absent when it was not.
        ASSERT_EQ(invoice != nullptr, readBack);
        // Compares the first four arguments only: 33 is the batch just created, 5 the incident and
        // 2 the division from the incident row.
        if (invoice)
            EXPECT_EQ(invoice->Args.mid(0, 4), (QVariantList{33, 5, 2, -1}));
        Res->Answers.clear();
    }
}

#include "BillingActionsTest.moc"
