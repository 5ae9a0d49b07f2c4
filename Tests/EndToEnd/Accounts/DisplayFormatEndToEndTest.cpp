// Dates and money read in one format on every screen that lists them: the
// client list and the client's and the payor's account views. Emily Dawson
// gets a birth date, an incident, a visit she pays and one the fund is to pay,
// both invoiced, her payment and the fund's, all on the sample day for the
// sample amount; each screen is opened as a user would under both display settings
// and every cell that shows the day or the amount must read as the shared
// helpers write it.
#include "ClientEndToEnd.h"
#include "DisplayFormatCases.h"
#include "EventLoopWait.h"
#include "Grid/OrbelCustomGrid.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "Records/KalmoraClientDetailModule.h"

#include <QCoreApplication>
#include <QDate>
#include <functional>

namespace DisplayFormatEndToEndLocal {

using DisplayFormatCases::TDisplayCase;
constexpr int Emily = 104;
constexpr int Fund = 274;

// The texts of every row of every grid of a screen, one list per row.
QList<QStringList> ShownRows(QWidget *AForm)
{
    QList<QStringList> rows;
    for (TKCustomGrid *grid : AForm->findChildren<TKCustomGrid *>())
        for (int r = 0; r < grid->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->Columns()->Count(); ++c)
                cells << grid->GetCellDisplayText(c, r);
            rows << cells;
        }
    return rows;
}

class DisplayFormatEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        const QString day = DisplayFormatCases::Sample.date().toString(Qt::ISODate);
        const QString amount = QStringLiteral("1234.50");
        Server.Exec(QStringLiteral("UPDATE CLIENT SET BIRTH_DATE = ? WHERE ID = 104"), {day});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, "
                                   "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (62400, 104, 'Wrist', ?, 221, 1, 1)"),
                    {day});
        const struct
        {
            int Service, Party, Invoice, Payment;
        } visits[] = {{62401, Emily, 62411, 62421}, {62402, Fund, 62412, 62422}};
        for (const auto &v : visits) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, TAX, VISITS, "
                                       "BATCH_COMMITTED) VALUES (?, 62400, ?, 'Wrist visit', 221, 1, 1, 1, ?, ?, '0', 1, 'Y')"),
                        {v.Service, day, amount, amount});
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, INVOICESTYLE_ID, "
                                       "POSTED) VALUES (?, ?, ?, ?, 2, 'Y')"),
                        {v.Service, v.Service, v.Party, amount});
            Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                       "PARTY_ID, INVOICESTYLE_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (?, ?, 0, ?, "
                                       "104, 62400, ?, 2, ?, ?, 'Y', 'N')"),
                        {v.Invoice, v.Invoice, day, v.Party, amount, v.Party == Emily ? QStringLiteral("0") : amount});
            Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, "
                                       "SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES (?, ?, ?, ?, 'Wrist visit', ?)"),
                        {v.Invoice, v.Service, v.Service, day, amount});
            Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, "
                                       "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (?, "
                                       "104, 62400, ?, 1, ?, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), ?, "
                                       "'Wrist payment', 'N', 'N')"),
                        {v.Payment, v.Party, day, amount});
            // Hers pays her visit; the fund's is not applied yet, so its visit and
            // invoice stay open in the payor's views, which list what is open.
            Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                       "(?, ?, ?, 'N')"),
                        {v.Payment, v.Party == Emily ? QVariant(v.Service) : QVariant(), amount});
        }
    }

    void CloseScreens()
    {
        for (int i = 0; i < 8 && Manager->ActiveModule(); ++i) {
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
    }
    QWidget *ActiveForm() const
    {
        TKCustomModule *module = Manager->ActiveModule();
        return module ? module->Form() : nullptr;
    }
    // A view of the client record or the payor record, through its action.
    QWidget *FromClient(TCustomAction *TKalmoraClientDetailModuleForm::*AAction)
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Emily, 1});
        auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(ActiveForm());
        if (!record)
            return nullptr;
        (record->*AAction)->Execute();
        return ActiveForm();
    }
    QWidget *FromPayor(TCustomAction *TKalmoraPayorDetailModuleForm::*AAction)
    {
        Manager->ShowModule(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {Fund});
        auto *record = qobject_cast<TKalmoraPayorDetailModuleForm *>(ActiveForm());
        if (!record)
            return nullptr;
        (record->*AAction)->Execute();
        return ActiveForm();
    }
};

TEST_F(DisplayFormatEndToEnd, EveryScreenShowsTheSampleDayAndAmountInTheSettingsFormats)
{
    using TClient = TKalmoraClientDetailModuleForm;
    using TPayor = TKalmoraPayorDetailModuleForm;
    const struct
    {
        const char *Name;
        std::function<QWidget *()> Open;
        bool Money; // a row shows the amount beside the day
    } screens[] = {
        {"client list",
         [this] {
             Manager->ShowModule(QStringLiteral("M_A_1"));
             return ActiveForm();
         },
         false},
        {"client account by service", [this] { return FromClient(&TClient::actActivityByService); }, true},
        {"client account by invoice", [this] { return FromClient(&TClient::actActivityByInvoice); }, true},
        {"client account by payment", [this] { return FromClient(&TClient::actActivityByPayment); }, true},
        {"payor account by service", [this] { return FromPayor(&TPayor::actActivityByServices); }, true},
        {"payor account by invoice", [this] { return FromPayor(&TPayor::actActivityByInvoices); }, true},
        {"payor account by payment", [this] { return FromPayor(&TPayor::actActivityByPayment); }, true},
    };
    for (const TDisplayCase &c : DisplayFormatCases::Cases) {
        SCOPED_TRACE(c.Name);
        DisplayFormatCases::TDisplaySettingsScope settings(c.Settings);
        for (const auto &s : screens) {
            SCOPED_TRACE(s.Name);
            QWidget *form = s.Open();
            ASSERT_TRUE(form);
            // Shown as in the work space: a list loads once it hears of its showing.
            form->show();
            // Views load in the background: wait for the sample row.
            const auto sampleRow = [&] {
                for (const QStringList &row : ShownRows(form))
                    if (row.contains(c.Date) && (!s.Money || row.contains(c.Money)))
                        return true;
                return false;
            };
            EXPECT_TRUE(WaitFor(sampleRow)) << "no row shows " << c.Date.toStdString()
                                            << (s.Money ? " beside " + c.Money.toStdString() : std::string());
            // Nothing shows the day or the amount any other way.
            for (const QStringList &row : ShownRows(form))
                for (const QString &cell : row) {
                    if (cell.contains(QLatin1String("1234")) || cell.contains(QLatin1String("1,234"))) {
                        EXPECT_TRUE(cell == c.Money || cell == c.NegativeMoney) << cell.toStdString();
                    }
                    if (cell.contains(QLatin1String("2026-03-05")) || cell.contains(QLatin1String("3/5/26")) ||
                        cell.contains(QLatin1String("05/03/26")) || cell.contains(QLatin1String("03/05/2026"))) {
                        EXPECT_TRUE(cell.startsWith(c.Date)) << cell.toStdString();
                    }
                }
            CloseScreens();
        }
    }
}

} // namespace DisplayFormatEndToEndLocal
