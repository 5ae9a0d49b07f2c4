// An invoice run of a clinic's working day on a new client's flagged services,
// with keys on the dialogs a user fills in, against the development server and
// its demo practice. The rest of the day runs through the real main window in
// ClinicDaySchedule/.
#include "Records/ClientRecordEndToEnd.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "FieldFormat.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "ModalSteps.h"
#include "Records/KalmoraNewClientDialog.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Variants.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ClinicDayEndToEndLocal {

class ClinicDayEndToEnd : public TClientRecordEndToEnd
{
protected:
    void TearDown() override
    {
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientRecordEndToEnd::TearDown();
    }

    // Keys go where the focus lands: an edit of the control library types
    // into a line window of its own.
    static QWidget *Focused(QWidget *AWidget)
    {
        if (!AWidget->window()->isActiveWindow())
            QApplication::setActiveWindow(AWidget->window());
        AWidget->setFocus(Qt::TabFocusReason);
        QWidget *f = QApplication::focusWidget();
        return f && (f == AWidget || AWidget->isAncestorOf(f)) ? f : AWidget;
    }
    static void Type(QWidget *AWidget, const QString &AText)
    {
        QWidget *target = Focused(AWidget);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, AText);
    }
    // The quick new-client dialog, filled with keys.
    int NewClient(const QString &ALast, const QString &AFirst, const QString &AIncident)
    {
        TKalmoraNewClientDialogForm dialog;
        dialog.OnShowModal = [&](TKalmoraNewClientDialogForm *D) {
            D->show();
            QApplication::setActiveWindow(D);
            Type(D->edtLastName, ALast);
            Type(D->edtFirstName, AFirst);
            Type(D->edtBirthDate, QStringLiteral("03/21/1988"));
            Type(D->edtHomePhone, QStringLiteral("2175553003"));
            Type(D->edtIncidentDescription, AIncident);
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
            const int result = D->ModalResult();
            D->hide();
            return result;
        };
        int client = 0;
        EXPECT_TRUE(dialog.Execute(1, client, 221));
        return client;
    }

    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }
};

} // namespace ClinicDayEndToEndLocal

using ClinicDayEndToEndLocal::ClinicDayEndToEnd;

// An invoice run of flagged services names each one it leaves out and why:
// a service dated after the invoice date stays uninvoiced, with a word.
TEST_F(ClinicDayEndToEnd, AnInvoiceRunNamesTheFlaggedServicesItSkipped)
{
    RegisterAccountsDialogRunners();
    const int client = NewClient(QStringLiteral("Lind"), QStringLiteral("Ada"), QStringLiteral("Shoulder pain"));
    ASSERT_GT(client, 0);
    const int incident = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?"), {client}).toInt();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE) "
                               "VALUES (?, ?, ?, 1, 100)"),
                {incident, client, client});
    TKalmoraClientDetailModuleForm *record = nullptr;
    for (const auto &[code, amount] : {std::pair{"97140", "45"}, std::pair{"97110", "48"}}) {
        record = OpenRecord(client, false);
        ASSERT_TRUE(record);
        WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
            D->cbxFeeCodes->ChangeValue(QString::number(Fee(code)));
            Type(D->edtAmount, QString::fromLatin1(amount));
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
            if (D->ModalResult() != mrOk)
                D->SetModalResult(mrCancel);
        });
        record->actNewTreatment->Execute();
    }
    // The $48 visit is tomorrow's.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICE_DATE = ? WHERE INCIDENT_ID = ? AND AMOUNT = 48"),
                {tomorrow.toString(Qt::ISODate), incident});
    const QString fees = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.ID) FROM TRANSACTION_FEE F JOIN "
                                                      "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE "
                                                      "T.INCIDENT_ID = ?"),
                                         {incident})
                             .toString();
    ASSERT_EQ(fees.count(u',') + 1, 2) << fees.toStdString() << Res->Shown.join(u'#').toStdString();

    KalmoraBillingDialogs().ProduceIncidentInvoice = [](QObject *, const QString &, int &, int &, int &AParty, int &,
                                                        int &, int &, QDateTime &, QDateTime &, QDateTime &AInvoiceDate,
                                                        QString &, int &) {
        AParty = -1;
        AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return true;
    };
    Res->Shown.clear();
    int runIncident = incident;
    ASSERT_TRUE(record->ProduceIncidentInvoice(runIncident, fees));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(AMOUNT) FROM INVOICE WHERE INCIDENT_ID = ?"), {incident})
                  .toString()
                  .toStdString(),
              "45")
        << "today's service is invoiced, tomorrow's is not";
    ASSERT_FALSE(Res->Shown.isEmpty());
    EXPECT_EQ(Res->Shown.front().trimmed().toStdString(),
              QStringLiteral("One flagged service was not invoiced.|%1, %2: dated after the invoice date (%3)")
                  .arg(FieldFormat::DisplayDate(tomorrow), LocaleFormat::FormatMoney(Currency(48), 2),
                       FieldFormat::DisplayDate(QDate::currentDate()))
                  .toStdString());

    // Run again with nothing left that the date allows: the one left is named again.
    Res->Shown.clear();
    runIncident = incident;
    record->ProduceIncidentInvoice(runIncident, fees);
    ASSERT_FALSE(Res->Shown.isEmpty());
    EXPECT_TRUE(Res->Shown.front().startsWith(QLatin1String("One flagged service was not invoiced.|")));
    Res->Shown.clear();
}
