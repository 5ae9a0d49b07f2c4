// What points at a record survives when an edit replaces the record, and a
// record that became read-only stays so. The biller changes the units of a
// service charged from a progress note (and of one charged from a document):
// the edit posts a replacement and removes the old service, and the note's
// (document's) line names the replacement, so the note never charges it
// again; every column of the schema that names a service is accounted for.
// A reversed payment, and its reversal, refuse a change of method at the
// screen and at the server, while a live payment takes it; one reversed at
// another desk while its "Edit Payment" is open takes every key there, the
// server refuses its OK, and the user closes the account freely.
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraEditTreatmentDialog.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "TransportSignIn.h"

#include <QApplication>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace LinkedRecordsEndToEndLocal {

class TUnitsEdit : public TKalmoraEditTreatmentDialogForm
{
public:
    using TKalmoraEditTreatmentDialogForm::TKalmoraEditTreatmentDialogForm;
    TModalResult ShowModal() override
    {
        edtUnits->SetAsValue(QStringLiteral("3"));
        edtUnits->OnExit(edtUnits);
        btnOK->click();
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// The user picks another method in "Edit Payment".
class TOtherMethod : public TKalmoraChangePaymentDialogForm
{
public:
    using TKalmoraChangePaymentDialogForm::TKalmoraChangePaymentDialogForm;
    static inline int Method = 0;
    TModalResult ShowModal() override
    {
        cbxMethods->ChangeValue(QString::number(Method));
        btnOK->click();
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// "Edit Payment" open while another desk reverses the payment: the user
// gives each field Delete, Backspace and a typed letter, then OK.
class TKeysAfterReversal : public TKalmoraChangePaymentDialogForm
{
public:
    using TKalmoraChangePaymentDialogForm::TKalmoraChangePaymentDialogForm;
    static inline std::function<void()> Meanwhile;
    TModalResult ShowModal() override
    {
        show();
        QApplication::setActiveWindow(this);
        if (Meanwhile)
            Meanwhile();
        for (QWidget *field : {static_cast<QWidget *>(cbxMethods), static_cast<QWidget *>(edtDescription)}) {
            field->setFocus();
            QCoreApplication::processEvents();
            QWidget *typed = QApplication::focusWidget() ? QApplication::focusWidget() : field;
            for (const Qt::Key key : {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Delete, Qt::Key_X})
                QTest::keyClick(typed, key);
        }
        if (!cbxMethods->ValueExists())
            cbxMethods->ChangeValue(QString::number(TOtherMethod::Method));
        btnOK->click();
        hide();
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// The demo's biller, as the demo sets his role, with the edit-payment action.
class LinkedRecords : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int biller = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'jpatel'")).toInt();
        ASSERT_GT(biller, 0);
        Server.SetPrivilege(biller, 1, 20200, 0x8000);
        // An edit that re-posts a service removes the old one: the client
        // account's delete right, which the demo's role leaves out.
        Server.SetPrivilege(biller, 1, 10012, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("jpatel"), QStringLiteral("Jay#2026"), 1));
    }

    // A committed service nothing was paid on, made one nothing was
    // invoiced on either, of another service than AOther.
    int FreeService(int AOther = 0)
    {
        const int service =
            Server
                .Scalar(QStringLiteral("SELECT MIN(S.ID) FROM SERVICE_TRANSACTION S WHERE S.BATCH_COMMITTED = 'Y' AND S.ID <> "
                                       "? AND COALESCE(S.REFERENCE_ID, 0) < 1 AND COALESCE(S.SOURCE_ID, 0) < 1 AND EXISTS "
                                       "(SELECT 1 FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = S.ID) AND NOT EXISTS "
                                       "(SELECT 1 FROM PAYMENT P JOIN TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID WHERE "
                                       "F.TRANSACTION_ID = S.ID)"),
                        {AOther})
                .toInt();
        Server.Exec(QStringLiteral("DELETE FROM INVOICE_LINE WHERE TRANSACTION_ID = ?"), {service});
        return service;
    }

    // Every column of the rows of ATable that AWhere picks, as stored.
    QString RowImage(const QString &ATable, const QString &AWhere)
    {
        const QString columns =
            Server
                .Scalar(QStringLiteral("SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM "
                                       "pragma_table_info(?)"),
                        {ATable})
                .toString();
        return Server
            .Scalar(QStringLiteral("SELECT group_concat(%1, char(10)) FROM (SELECT * FROM %2 WHERE %3 ORDER BY ID)")
                        .arg(columns, ATable, AWhere))
            .toString();
    }

    // The columns of the schema that name a service row, as "TABLE.COLUMN".
    QStringList ServiceLinks()
    {
        QStringList out;
        Server.Run([&](QSqlDatabase &db) {
            QSqlQuery tables(db);
            tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (tables.next()) {
                const QString table = tables.value(0).toString().toUpper();
                QSqlQuery columns(db);
                columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
                while (columns.next()) {
                    const QString column = columns.value(1).toString().toUpper();
                    static const QRegularExpression names(
                        QStringLiteral("^(SERVICE|ORIGINAL_)?TRANSACTION_?ID$"));
                    if (names.match(column).hasMatch())
                        out << table + QLatin1Char('.') + column;
                }
            }
        });
        return out;
    }
};

} // namespace LinkedRecordsEndToEndLocal

using namespace LinkedRecordsEndToEndLocal;

// A note's line and a document's line charged each: the units of both
// services changed in the edit dialog. Every column naming a service is one
// the edit carries to the replacement (checked), one the replacement gets
// rows of its own in (checked), or one let go with the user's consent.
TEST_F(LinkedRecords, ALineChargedFromANoteOrDocumentNamesTheServiceThatReplacesItsCharge)
{
    // What an edit that replaces a service does to each column naming it.
    enum class TWay { Carried, Rebuilt, Original, LetGo };
    const QMap<QString, TWay> ways{
        {QStringLiteral("PROGRESSNOTE_SERVICE.SERVICETRANSACTION_ID"), TWay::Carried},
        {QStringLiteral("DOCUMENT_SERVICE.SERVICETRANSACTION_ID"), TWay::Carried},
        {QStringLiteral("TIMESHEET_CHARGED.TRANSACTION_ID"), TWay::Carried},
        {QStringLiteral("TRANSACTION_STATISTIC.TRANSACTION_ID"), TWay::Rebuilt},
        {QStringLiteral("TRANSACTION_FEE.TRANSACTION_ID"), TWay::Rebuilt},
        {QStringLiteral("SERVICE_SPLITINFO.TRANSACTION_ID"), TWay::Rebuilt},
        {QStringLiteral("SERVICE_TRANSACTION.ORIGINAL_TRANSACTION_ID"), TWay::Original},
        // Invoices holding the service are invalidated and payments on it
        // unapplied: the dialog asked the user first.
        {QStringLiteral("INVOICE_LINE.TRANSACTION_ID"), TWay::LetGo},
        // A remittance keeps what the payer's file named; what it posted on
        // the service is unapplied as any payment is.
        {QStringLiteral("REMITTANCE.SERVICETRANSACTION_ID"), TWay::LetGo},
    };
    const QStringList links = ServiceLinks();
    QStringList unknown;
    for (const QString &link : links)
        if (!ways.contains(link))
            unknown << link;
    EXPECT_TRUE(unknown.isEmpty()) << "columns naming a service with no word on what an edit does to them: "
                                   << unknown.join(QStringLiteral(", ")).toStdString();

    struct TCharged
    {
        const char *Table;
        const char *RecordKey;
        const char *Record;
        const char *ServiceLink;
    } charged[] = {{"PROGRESSNOTE_SERVICE", "PROGRESSNOTE_ID", "SELECT MIN(ID) FROM PROGRESS_NOTE", "REFERENCE_ID"},
                   {"DOCUMENT_SERVICE", "DOCUMENT_ID", "SELECT MIN(ID) FROM DOCUMENT", "SOURCE_ID"}};
    int walked = 0, line = 990100, other = 0;
    for (const TCharged &c : charged) {
        SCOPED_TRACE(c.Table);
        const int service = FreeService(other);
        other = service;
        ASSERT_GT(service, 0);
        const int record = Server.Scalar(QString::fromLatin1(c.Record)).toInt();
        ASSERT_GT(record, 0);
        ++line;
        // As the record's charging leaves them: the line names its service, the service its line.
        Server.Exec(QStringLiteral("INSERT INTO %1 (ID, %2, FEE_ID, UNITS, SERVICETRANSACTION_ID) SELECT ?, ?, FEE_ID, "
                                   "UNITS, ID FROM SERVICE_TRANSACTION WHERE ID = ?")
                        .arg(QLatin1String(c.Table), QLatin1String(c.RecordKey)),
                    {line, record, service});
        Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET %1 = ? WHERE ID = ?").arg(QLatin1String(c.ServiceLink)),
                    {line, service});
        // A timesheet's block charged by the same service.
        Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_CHARGED (TIMESHEET_ID, TRANSACTION_ID) VALUES (?, ?)"), {line, service});

        TUnitsEdit dialog;
        EXPECT_GT(dialog.Edit(service), 0);
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        const int replacement =
            Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION WHERE ORIGINAL_TRANSACTION_ID = ?"), {service})
                .toInt();
        ASSERT_GT(replacement, 0) << "no replacement posted";
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {service}).toInt(), 0);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT UNITS FROM SERVICE_TRANSACTION WHERE ID = ?"), {replacement}).toInt(), 3);
        for (auto it = ways.cbegin(); it != ways.cend(); ++it) {
            const QString table = it.key().section(u'.', 0, 0), column = it.key().section(u'.', 1);
            if (!links.contains(it.key()))
                continue;
            SCOPED_TRACE(it.key().toStdString());
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);
            if (it.value() == TWay::Carried && table == QLatin1String("TIMESHEET_CHARGED")) {
                EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT TRANSACTION_ID FROM TIMESHEET_CHARGED WHERE TIMESHEET_ID = ?"),
                                        {line})
                              .toInt(),
                          replacement);
            } else if (it.value() == TWay::Carried && table == QLatin1String(c.Table)) {
                EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(column, table), {line}).toInt(),
                          replacement)
                    << "the line lost its charge: the next charging of the record charges it again";
                EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT %1 FROM SERVICE_TRANSACTION WHERE ID = ?")
                                            .arg(QLatin1String(c.ServiceLink)),
                                        {replacement})
                              .toInt(),
                          line);
            } else if (it.value() == TWay::Rebuilt && table == QLatin1String("TRANSACTION_FEE")) {
                EXPECT_GT(Server.Scalar(sql, {replacement}).toInt(), 0);
            } else if (it.value() == TWay::Original) {
                EXPECT_EQ(Server.Scalar(sql, {service}).toInt(), 1);
            }
            if (it.value() != TWay::LetGo)
                EXPECT_EQ(Server.Scalar(sql, {service}).toInt(), it.value() == TWay::Original ? 1 : 0)
                    << "still names the removed service";
            ++walked;
        }
        // Nothing of the record waits to be charged again.
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND COALESCE(SERVICETRANSACTION_ID, 0) < 1")
                                    .arg(QLatin1String(c.Table), QLatin1String(c.RecordKey)),
                                {record})
                      .toInt(),
                  0);
    }
    std::cout << "links walked: " << links.size() << " columns naming a service, " << walked
              << " checks over a note's and a document's charge\n";
}

// Edit Payment on a live payment changes its method; on a reversed payment,
// or on its reversal, the screen says so and changes nothing, and the server
// refuses the change whoever sends it.
TEST_F(LinkedRecords, AReversedPaymentAndItsReversalKeepTheirMethodAtTheScreenAndTheServer)
{
    const int paid = Server.Scalar(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401")).toInt();
    const int refunded = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Card payment refunded'")).toInt();
    const int refund = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = ?"), {refunded}).toInt();
    ASSERT_GT(paid * refunded * refund, 0) << "the demo account";
    TOtherMethod::Method = Server.Scalar(QStringLiteral("SELECT MIN(M.ID) FROM PAYMENTMETHOD M WHERE COALESCE(M.DELETED, 'N') <> "
                                                        "'Y' AND M.LEDGERACCOUNT_ID > 0 AND UPPER(M.DESCRIPTION) LIKE '%VISA%'"))
                               .toInt();
    ASSERT_GT(TOtherMethod::Method, 0);
    const auto kept = KalmoraActivitiesDialogs().ChangePayment;
    KalmoraActivitiesDialogs().ChangePayment = [](QObject *AOwner) {
        return std::unique_ptr<TKalmoraChangePaymentDialogForm>(std::make_unique<TOtherMethod>(AOwner));
    };
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {104, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    record->actActivityByPayment->Execute();
    auto *view = qobject_cast<TKalmoraCustomActivitiesModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(view);
    const auto method = [this](int AHeader) {
        return Server.Scalar(QStringLiteral("SELECT PAYMENTMETHOD_ID FROM PAYMENT_HEADER WHERE ID = ?"), {AHeader}).toInt();
    };
    struct TCase
    {
        const char *What;
        int Header;
        bool Changes;
    } cases[] = {{"a live payment", paid, true}, {"a reversed payment", refunded, false}, {"its reversal", refund, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const int before = method(c.Header);
        ASSERT_NE(before, TOtherMethod::Method);
        Res->Shown.clear();
        EXPECT_EQ(view->EditPaymentMethod(c.Header, -1), c.Changes);
        EXPECT_EQ(method(c.Header), c.Changes ? TOtherMethod::Method : before);
        if (!c.Changes) {
            EXPECT_EQ(Res->Shown.join(u'\n').trimmed().toStdString(), "This payment is reversed or voided and cannot change.|");
            // The server holds the same rule, whatever a screen sends.
            Res->Shown.clear();
            EXPECT_ANY_THROW(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ChangePaymentMethod"),
                                           {c.Header, TOtherMethod::Method, QStringLiteral("Visa")}));
            EXPECT_EQ(method(c.Header), before);
        }
    }
    KalmoraActivitiesDialogs().ChangePayment = kept;
    Res->Shown.clear();
}

TEST_F(LinkedRecords, APaymentReversedAtAnotherDeskWhileItsEditIsOpenRefusesTheOKAndTheAccountClosesFreely)
{
    const int paid =
        Server.Scalar(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401")).toInt();
    ASSERT_GT(paid, 0) << "the demo account";
    TOtherMethod::Method =
        Server
            .Scalar(QStringLiteral("SELECT MIN(M.ID) FROM PAYMENTMETHOD M WHERE COALESCE(M.DELETED, 'N') <> "
                                   "'Y' AND M.LEDGERACCOUNT_ID > 0 AND UPPER(M.DESCRIPTION) LIKE '%VISA%'"))
            .toInt();
    const QString lines =
        Server
            .Scalar(QStringLiteral("SELECT group_concat(ID) FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND "
                                   "COALESCE(DELETED, 'N') <> 'Y'"),
                    {paid})
            .toString();
    const int cash = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    ASSERT_FALSE(lines.isEmpty());
    std::unique_ptr<TKalmoraAppTransportClient> otherDesk;
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(otherDesk, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    // The payment's rows once the other desk reversed it: what stays.
    QString reversed;
    const auto image = [this, paid] {
        return RowImage(QStringLiteral("PAYMENT_HEADER"), QStringLiteral("ID = %1").arg(paid))
               + RowImage(QStringLiteral("PAYMENT"), QStringLiteral("PAYMENTHEADER_ID = %1").arg(paid));
    };
    TKeysAfterReversal::Meanwhile = [&] {
        otherDesk->CallFunc(
            QStringLiteral("SERVICE_OPERATION"),
            lines.contains(u',') ? QStringLiteral("ReversePayments") : QStringLiteral("ReversePayment"),
            {lines, QDate::currentDate(), cash, QStringLiteral("Returned at the front desk"), QString(), QString(), 1});
        reversed = image();
    };
    const auto kept = KalmoraActivitiesDialogs().ChangePayment;
    KalmoraActivitiesDialogs().ChangePayment = [](QObject *AOwner) {
        return std::unique_ptr<TKalmoraChangePaymentDialogForm>(std::make_unique<TKeysAfterReversal>(AOwner));
    };
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {104, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    record->actActivityByPayment->Execute();
    auto *view = qobject_cast<TKalmoraCustomActivitiesModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(view);
    bool changed = true;
    try {
        changed = view->EditPaymentMethod(paid, -1);
    } catch (const EAbort &) {
        changed = false; // the user was told
    }
    KalmoraActivitiesDialogs().ChangePayment = kept;
    TKeysAfterReversal::Meanwhile = nullptr;
    EXPECT_FALSE(changed);
    ASSERT_FALSE(reversed.isEmpty()) << "the other desk's reversal";
    EXPECT_EQ(image(), reversed) << "the OK changed a reversed payment";
    EXPECT_TRUE(Res->Shown.join(u'\n').contains(QStringLiteral("is reversed or voided and cannot change")))
        << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    // Nothing holds the user: the account and the record close.
    for (int i = 0; i < 2 && Manager->ActiveModule(); ++i)
        Manager->Close();
    EXPECT_EQ(Manager->ActiveModule(), nullptr);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    otherDesk->Logout();
}
