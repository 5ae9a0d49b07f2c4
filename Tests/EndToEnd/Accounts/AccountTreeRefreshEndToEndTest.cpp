// Every account view with a tree, walked alike as a biller: one payment entry
// pays lines of two invoices, so its ID shows on two rows of each tree (in
// the client's view by service, an invoice of two services shows under
// each). The second occurrence is flagged and every branch but the
// last is opened; brought up to date, the view shows the tree it showed,
// with the flag on the row chosen and the same branches open.
#include "ClientEndToEnd.h"
#include "EventLoopWait.h"
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"
#include "Accounts/KalmoraPayorActivityByPaymentModule.h"
#include "Accounts/KalmoraPayorActivityByServiceModule.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Charges.h"

#include <QSet>
#include <functional>
#include <cstdio>
#include <gtest/gtest.h>

namespace AccountTreeRefreshEndToEndLocal {

// The transaction of a row of a view's tree.
using TRowReader = std::function<const TKalmoraTransaction *(QObject *AForm, int ARow)>;

template <class TForm>
TRowReader RowsOf()
{
    return [](QObject *AForm, int ARow) -> const TKalmoraTransaction * {
        auto *form = qobject_cast<TForm *>(AForm);
        return form && ARow >= 0 ? form->TransactionOf(ARow) : nullptr;
    };
}

struct TScreen
{
    const char *Name;
    QString Module;
    QStringList Params;
    QVariantList Values;
    int Office;
    TRowReader Rows;
};

// The open view and how its rows read.
TRowReader Reader;
QObject *View = nullptr;

const TKalmoraTransaction *TransactionOf(const TKGrid *AGrid, int ARow)
{
    return ARow >= 0 && ARow < AGrid->RowCount() ? Reader(View, ARow) : nullptr;
}

// A row by its kind and ID and the rows above it.
QString KeyOf(const TKGrid *AGrid, int ARow)
{
    QStringList path;
    for (int r = ARow; r >= 0; r = AGrid->GetParent(r))
        if (const TKalmoraTransaction *t = TransactionOf(AGrid, r))
            path.prepend(QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID));
    return path.join(QLatin1Char('/'));
}

// What the tree shows: every row by key, open or flagged (a view may keep its
// flags apart from the rows: the grid asks it).
QStringList Shown(const TKGrid *AGrid)
{
    QStringList rows;
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (TransactionOf(AGrid, r))
            rows << KeyOf(AGrid, r) + (AGrid->GetExpanded(r) ? QStringLiteral(" open") : QString())
                        + (AGrid->Selected(r) ? QStringLiteral(" flagged") : QString());
    return rows;
}

QStringList Flagged(const TKGrid *AGrid)
{
    QStringList rows;
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (TransactionOf(AGrid, r) && AGrid->Selected(r))
            rows << KeyOf(AGrid, r);
    return rows;
}

class AccountTreeRefreshEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), QStringLiteral("Bo Biller"), 1);
        for (const int office : {1, 2})
            for (const int right : {10012, 10013, 10025, 10022, 10023, 10026, 21800})
                Server.SetPrivilege(Biller, office, right, 0x8000);
        // Emily's desk payment pays her third visit, invoiced on its own, too.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (7302, 1002, 0, "
                                   "'2026-11-03', 104, 304, 104, 1, '48.00', '48.00', 'Y', 'N')"));
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                                   "DESCRIPTION, AMOUNT) VALUES (7302, 5403, 6403, '2026-11-02', 'Manual therapy', '48.00')"));
        PayAlso(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401"), 6403);
        // And her entry of money not applied yet pays some of the first visit:
        // a line under two entries.
        PayAlso(QStringLiteral("SELECT P.PAYMENTHEADER_ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                               "WHERE H.INCIDENT_ID = 304 AND P.TRANSACTIONFEE_ID IS NULL"),
                6401);
        // The fund's cheque for the first visit pays the second invoice too.
        PayAlso(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6901"),
                Server.Scalar(QStringLiteral("SELECT MIN(TRANSACTIONFEE_ID) FROM INVOICE_LINE WHERE INVOICE_ID = (SELECT ID "
                                             "FROM INVOICE WHERE INVOICE_NO = 4902)"))
                    .toInt());
        PayAlso(QStringLiteral("SELECT P.PAYMENTHEADER_ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                               "WHERE H.PARTY_ID = 274 AND P.TRANSACTIONFEE_ID IS NULL"),
                6901);
    }

    void PayAlso(const QString &AEntry, int AFee)
    {
        const int entry = Server.Scalar(AEntry).toInt();
        ASSERT_GT(entry, 0);
        ASSERT_GT(AFee, 0);
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, ?, "
                                   "'10.00', 'N')"),
                    {entry, AFee});
        Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = AMOUNT + 10 WHERE ID = ?"), {entry});
    }

    // The screen open and loaded; its tree grid.
    TKGrid *Open(const TScreen &AScreen)
    {
        if (Res->SignIn(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), AScreen.Office) <= 0)
            return nullptr;
        Manager->ShowModule(AScreen.Module, AScreen.Params, AScreen.Values);
        TKCustomModule *module = Manager->ActiveModule();
        Form = module ? qobject_cast<TKalmoraEmbeddedModuleForm *>(module->Form()) : nullptr;
        if (!Form || !Loaded())
            return nullptr;
        View = Form;
        Reader = AScreen.Rows;
        return Form->findChild<TKGrid *>();
    }
    bool Loaded() const
    {
        return WaitFor([this] { return !Form->IsUpdating(); });
    }

    int Biller = 0;
    TKalmoraEmbeddedModuleForm *Form = nullptr;
};

// Opens every branch with a box, top rows first, but those of the last top
// row.
void OpenAllButTheLast(TKGrid *AGrid)
{
    int lastTop = -1;
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (AGrid->GetLevel(r) == 0)
            lastTop = r;
    const QString last = lastTop >= 0 ? KeyOf(AGrid, lastTop) : QString();
    QSet<QString> tried;
    for (bool opened = true; opened;) {
        opened = false;
        for (int r = 0; r < AGrid->RowCount(); ++r) {
            const QString key = KeyOf(AGrid, r);
            if (tried.contains(key) || key == last || key.startsWith(last + QLatin1Char('/')) || AGrid->GetExpanded(r))
                continue;
            tried.insert(key);
            AGrid->SetExpanded(r, true);
            // Rows below have moved: start again from the top.
            if ((opened = AGrid->GetExpanded(r)))
                break;
        }
    }
}

// The second row whose kind and ID another row shows too, and that takes a
// flag; in a tree where every ID shows once (the views by payment list each
// payment line once), the second line that takes one.
int SecondOccurrence(TKGrid *AGrid, bool &ATwice)
{
    QSet<QString> seen;
    for (int r = 0; r < AGrid->RowCount(); ++r) {
        const TKalmoraTransaction *t = TransactionOf(AGrid, r);
        if (!t || t->ID <= 0)
            continue;
        const QString id = QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID);
        if (seen.contains(id)) {
            AGrid->SetSelected(r, true);
            if (AGrid->Selected(r)) {
                ATwice = true;
                return r;
            }
        }
        seen.insert(id);
    }
    ATwice = false;
    for (int r = 0, lines = 0; r < AGrid->RowCount(); ++r)
        if (TransactionOf(AGrid, r) && AGrid->GetLevel(r) > 0 && ++lines >= 2) {
            AGrid->SetSelected(r, true);
            if (AGrid->Selected(r))
                return r;
        }
    return -1;
}

} // namespace AccountTreeRefreshEndToEndLocal

using namespace AccountTreeRefreshEndToEndLocal;

TEST_F(AccountTreeRefreshEndToEnd, EveryAccountTreeBringsBackTheRowsFlaggedAndOpenedByKey)
{
    const QString client = QStringLiteral("ClientID"), incident = QStringLiteral("IncidentID"),
                  payor = QStringLiteral("PayorID");
    const TScreen screens[] = {
        {"the client's account by invoice",
         TKalmoraClientActivityByInvoiceModule::ModuleName(),
         {client, incident},
         {104, 304},
         1,
         RowsOf<TKalmoraClientActivityByInvoiceModuleForm>()},
        {"the client's account by service",
         TKalmoraClientActivityByServiceModule::ModuleName(),
         {client, incident},
         {104, 304},
         1,
         RowsOf<TKalmoraClientActivityByServiceModuleForm>()},
        {"the client's account by payment",
         TKalmoraClientActivityByPaymentModule::ModuleName(),
         {client, incident},
         {104, 304},
         1,
         RowsOf<TKalmoraClientActivityByPaymentModuleForm>()},
        {"the payor's account by invoice",
         TKalmoraPayorActivityByInvoiceModule::ModuleName(),
         {payor},
         {274},
         2,
         RowsOf<TKalmoraPayorActivityByInvoiceModuleForm>()},
        {"the payor's account by service",
         TKalmoraPayorActivityByServiceModule::ModuleName(),
         {payor},
         {274},
         2,
         RowsOf<TKalmoraPayorActivityByServiceModuleForm>()},
        {"the payor's account by payment",
         TKalmoraPayorActivityByPaymentModule::ModuleName(),
         {payor},
         {274},
         2,
         RowsOf<TKalmoraPayorActivityByPaymentModuleForm>()},
    };
    int walked = 0;
    for (const TScreen &screen : screens) {
        SCOPED_TRACE(screen.Name);
        TKGrid *grid = Open(screen);
        ASSERT_TRUE(grid);
        OpenAllButTheLast(grid);
        bool twice = false;
        const int second = SecondOccurrence(grid, twice);
        ASSERT_GE(second, 0) << "a line to flag\n" << Shown(grid).join(u'\n').toStdString();
        ASSERT_EQ(Flagged(grid), QStringList{KeyOf(grid, second)});
        const std::string chosen = Shown(grid).join(u'\n').toStdString();
        for (int round = 0; round < 2; ++round) {
            Form->Module()->Update();
            ASSERT_TRUE(Loaded());
            EXPECT_EQ(Shown(grid).join(u'\n').toStdString(), chosen) << "refresh " << round + 1;
        }
        std::printf("%s: %s flagged%s\n", screen.Name, qPrintable(KeyOf(grid, second)),
                    twice ? " (its ID on two rows)" : "");
        ++walked;
        Form->Module()->Close();
        QCoreApplication::processEvents();
    }
    std::printf("account trees walked: %d\n", walked);
}
