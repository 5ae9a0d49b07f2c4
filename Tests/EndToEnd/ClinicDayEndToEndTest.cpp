// A clinic's working day as a new user goes through it, with keys and clicks
// on the widgets he would touch, against the development server and its demo
// practice: a new client with an incident, a service charged to it with its
// typed amount, a payment, and both account views agreeing on what he owes.
#include "Records/ClientRecordEndToEnd.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "FieldFormat.h"
#include "Grid/OrbelColumns.h"
#include "KalmoraClasses.Charges.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "ModalSteps.h"
#include "Records/KalmoraNewClientDialog.h"
#include "KalmoraCustomReport.h"
#include "KalmoraReportOptionDialog.h"
#include "Seams.h"
#include "Report.UI.PatientFallOff.h"
#include "ReportPreview.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Variants.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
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
    // The control that has the focus, by name (an edit's line window has none).
    static QString FocusName()
    {
        QWidget *w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    static void Press(QWidget *AWidget, Qt::Key AKey)
    {
        QWidget *f = QApplication::focusWidget();
        QTest::keyClick(f && (f == AWidget || AWidget->isAncestorOf(f)) ? f : AWidget, AKey);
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

    // The Due footer of an account view and the sum of its top rows' dues.
    template <class TForm> static std::pair<QString, Currency> DueOf(TForm *AForm, TKGrid *AGrid)
    {
        Currency rows;
        for (int r = 0; r < AGrid->RowCount(); ++r)
            if (AGrid->GetLevel(r) == 0)
                if (const TKalmoraTransaction *t = AForm->TransactionOf(r))
                    rows += t->Due;
        return {AForm->colDue->Footer()->Caption(), rows};
    }

    template <class TForm> TForm *OpenView(TCustomAction *AAction)
    {
        EXPECT_TRUE(AAction->Execute());
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }

    // The button of a window that shows AText (a push button or a tool button).
    static QAbstractButton *Button(QWidget *AWindow, const QString &AText)
    {
        for (QAbstractButton *b : AWindow->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().remove(u'&') == AText)
                return b;
        return nullptr;
    }

    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }
};

} // namespace ClinicDayEndToEndLocal

using ClinicDayEndToEndLocal::ClinicDayEndToEnd;

TEST_F(ClinicDayEndToEnd, ANewClientsServiceKeepsItsTypedAmount)
{
    RegisterAccountsDialogRunners();
    const int client = NewClient(QStringLiteral("Novak"), QStringLiteral("Ivo"), QStringLiteral("Knee pain"));
    ASSERT_GT(client, 0);
    const int incident = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?"), {client}).toInt();
    TKalmoraClientDetailModuleForm *record = OpenRecord(client, false);
    ASSERT_TRUE(record);
    record->actNewTreatment->Update();
    ASSERT_TRUE(record->actNewTreatment->Enabled());
    const QString fortyFive = LocaleFormat::FormatMoney(Currency(45), 2);
    const auto services = [&] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(AMOUNT), 0) FROM SERVICE_TRANSACTION "
                                            "WHERE INCIDENT_ID = ?"),
                             {incident})
            .toString();
    };

    // Types $45 for the fee, leaves the amount with AKey, then presses OK.
    QString shown, focus;
    const auto charge = [&](Qt::Key AKey) {
        WhenShown<TKalmoraNewTreatmentDialogForm>([&, AKey](TKalmoraNewTreatmentDialogForm *D) {
            D->cbxFeeCodes->ChangeValue(QString::number(Fee("97140")));
            Type(D->edtAmount, QStringLiteral("45"));
            Press(D->edtAmount, AKey);
            shown = D->edtAmount->Text();
            focus = FocusName();
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
            if (D->ModalResult() != mrOk)
                D->SetModalResult(mrCancel);
        });
        record->actNewTreatment->Execute();
    };

    // The new incident has nobody to charge: the amount stays, OK refuses.
    charge(Qt::Key_Tab);
    EXPECT_EQ(shown.toStdString(), fortyFive.toStdString());
    EXPECT_EQ(focus, QStringLiteral("edtDuration")) << "Tab stays with the counts, not back up the form";
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.front().trimmed().toStdString(),
              "Warning(s) while applying billing rule!|Manual therapy: no party is charged " + fortyFive.toStdString()
                  + "; add a billing rule to the incident.");
    Res->Shown.clear();
    EXPECT_EQ(services().toStdString(), "0/0") << "nothing posted";

    // With the client paying for the incident the typed amount posts on Enter.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE) "
                               "VALUES (?, ?, ?, 1, 100)"),
                {incident, client, client});
    // Enter moves on to the next field, as Tab does, and keeps the amount.
    charge(Qt::Key_Return);
    EXPECT_EQ(shown.toStdString(), fortyFive.toStdString());
    EXPECT_EQ(focus, QStringLiteral("edtDuration")) << "the marked amount leads on to the other counts";
    EXPECT_EQ(services().toStdString(), "1/45");
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.PARTY_ID || ':' || F.AMOUNT) FROM TRANSACTION_FEE F JOIN "
                                           "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ?"),
                            {incident})
                  .toString()
                  .toStdString(),
              QStringLiteral("%1:45").arg(client).toStdString())
        << "charged to the client";
}

// Acceptance: after a $45 service and a $50 payment on a new client both
// account views show the same amount owed, the sum of their rows, and the
// database agrees to the cent.
TEST_F(ClinicDayEndToEnd, AfterAServiceAndAPaymentBothAccountViewsOweTheSame)
{
    RegisterAccountsDialogRunners();
    const int client = NewClient(QStringLiteral("Berg"), QStringLiteral("Lea"), QStringLiteral("Neck pain"));
    ASSERT_GT(client, 0);
    const int incident = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?"), {client}).toInt();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE) "
                               "VALUES (?, ?, ?, 1, 100)"),
                {incident, client, client});
    TKalmoraClientDetailModuleForm *record = OpenRecord(client);
    ASSERT_TRUE(record);
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        D->cbxFeeCodes->ChangeValue(QString::number(Fee("97140")));
        Type(D->edtAmount, QStringLiteral("45"));
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        EXPECT_EQ(D->edtAmount->AsCurrency(), Currency(45)) << "what is owed";
        D->cbxMethods->ChangeValue(Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toString());
        Type(D->edtAmount, QStringLiteral("50"));
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    record->actMakePayment->Execute();

    // The database: $45 charged to her, $50 received from her.
    const auto sum = [&](const char *ASql) {
        Currency total;
        for (const QString &v : Server.Scalar(QString::fromLatin1(ASql), {incident}).toString().split(u',', Qt::SkipEmptyParts))
            total += Currency::Parse(v);
        return total;
    };
    const Currency charged = sum("SELECT GROUP_CONCAT(F.AMOUNT) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                 "T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ?");
    const Currency received = sum("SELECT GROUP_CONCAT(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                  "P.PAYMENTHEADER_ID WHERE H.INCIDENT_ID = ? AND COALESCE(P.DELETED, 'N') <> 'Y'");
    ASSERT_EQ(charged, Currency(45));
    ASSERT_EQ(received, Currency(50));
    const Currency owed = charged - received;

    auto *byService = OpenView<TKalmoraClientActivityByServiceModuleForm>(record->actActivityByService);
    ASSERT_TRUE(byService);
    const auto [serviceFooter, serviceRows] = DueOf(byService, byService->grdTransactions);
    EXPECT_EQ(serviceRows, owed);
    const QString shownByService = serviceFooter;

    record = OpenRecord(client, false);
    ASSERT_TRUE(record);
    auto *byInvoice = OpenView<TKalmoraClientActivityByInvoiceModuleForm>(record->actActivityByInvoice);
    ASSERT_TRUE(byInvoice);
    const auto [invoiceFooter, invoiceRows] = DueOf(byInvoice, byInvoice->grdInvoices);
    EXPECT_EQ(invoiceRows, owed);
    EXPECT_EQ(invoiceFooter.toStdString(), shownByService.toStdString());
    EXPECT_FALSE(shownByService.isEmpty());

    // Invoicing the paid service: the invoice owes nothing, the views agree still.
    KalmoraBillingDialogs().ProduceClientInvoice = [](QObject *, int, int &, int &, int &, int &, int &, QDateTime &,
                                                      QDateTime &, QDateTime &AInvoiceDate, QString &, int &) {
        AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return true;
    };
    record = OpenRecord(client, false);
    ASSERT_TRUE(record);
    record->actProduceInvoice->Execute();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT || '/' || BALANCE FROM INVOICE WHERE CLIENT_ID = ?"), {client})
                  .toString()
                  .toStdString(),
              "45/0");
    record = OpenRecord(client, false);
    ASSERT_TRUE(record);
    byInvoice = OpenView<TKalmoraClientActivityByInvoiceModuleForm>(record->actActivityByInvoice);
    ASSERT_TRUE(byInvoice);
    const auto [invoicedFooter, invoicedRows] = DueOf(byInvoice, byInvoice->grdInvoices);
    EXPECT_EQ(invoicedRows, owed);
    EXPECT_EQ(invoicedFooter.toStdString(), shownByService.toStdString());
    Res->Shown.clear();
}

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

// A record shows nothing of the client seen before it: the key information
// follows the client shown, and a new client's record starts without the
// family doctor's phone, fax and credentials.
TEST_F(ClinicDayEndToEnd, ARecordShowsNothingOfThePreviousClient)
{
    const QStringList doctors = VarToLines(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Doctors"), {}));
    ASSERT_FALSE(doctors.isEmpty());
    const int doctor = doctors.front().section(u'=', -1).toInt();
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WORK_PHONE = '2175550101', FAX = '2175550102', CREDENTIALS = 'MD' "
                               "WHERE ID = ?"),
                {doctor});
    Server.Exec(QStringLiteral("UPDATE CLIENT SET FAMILY_DOCTORID = ? WHERE ID = 101"), {doctor});
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->lblDoctorCredentials->text().contains(QLatin1String("MD")))
        << record->lblDoctorCredentials->text().toStdString();
    EXPECT_NE(record->lblDoctorFax->text(), QStringLiteral("Fax:"));

    // Another client on the same tab: the key information follows him.
    QList<int> keyInformation;
    OnHostCall = [&](const QString &AFunc, const QVariantList &Args) {
        if (AFunc == QLatin1String("ShowKeyInformation") && !Args.isEmpty())
            keyInformation << Args.front().toInt();
    };
    record->pgcDetails->SetActivePage(record->tshDemographics);
    record = OpenRecord(112, false);
    ASSERT_TRUE(record);
    ASSERT_FALSE(keyInformation.isEmpty());
    EXPECT_EQ(keyInformation.back(), 112);

    record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    EXPECT_EQ(keyInformation.back(), -1) << "a new client has no key information yet";
    EXPECT_EQ(record->lblDoctorPhone->text(), QStringLiteral("Phone:"));
    EXPECT_EQ(record->lblDoctorFax->text(), QStringLiteral("Fax:"));
    EXPECT_EQ(record->lblDoctorCredentials->text(), QStringLiteral("Credentials:"));
    Res->Shown.clear();
}

// A report's preview opened from its modal options screen is a window of its
// own: its own title, the mouse works in it, Escape closes only it and its
// PDF button writes the file.
TEST_F(ClinicDayEndToEnd, AReportPreviewFromItsModalOptionsScreenIsUsable)
{
    auto *form = OpenFromMenu<TKalmoraPatientFallOffReportModuleForm>("M_422", "REPORTS", "Scheduling",
                                                                      "Patient Fall-Off Report...");
    ASSERT_TRUE(form);
    QWidget *screen = form->window();
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
    QApplication::setActiveWindow(screen);
    form->edtSinceDate->SetAsDate(QDate(2026, 11, 15));
    form->edtLastVisitDate->SetAsDate(QDate(2026, 1, 1));
    QAbstractButton *previewButton = Button(screen, QStringLiteral("Preview"));
    ASSERT_TRUE(previewButton);
    QTest::mouseClick(previewButton, Qt::LeftButton);
    QPointer<TKReportPreview> preview = form->MainReport()->PreviewForm();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_NE(preview->windowTitle(), screen->windowTitle());
    EXPECT_EQ(preview->windowTitle(), form->MainReport()->ReportName(0));
    EXPECT_EQ(QApplication::activeModalWidget(), preview.data()) << "the options screen waits, the preview takes input";

    // The mouse: zooming in from the tool bar.
    const double zoom = preview->Zoom();
    QAbstractButton *zoomIn = Button(preview, QStringLiteral("Zoom in"));
    ASSERT_TRUE(zoomIn);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_GT(preview->Zoom(), zoom) << "the click reached the preview";

    // The PDF button writes the file.
    QTemporaryDir dir;
    form->MainReport()->SetExportPath(dir.path() + QLatin1Char('/'));
    const TSeamOverride chooser(KalmoraReportSeams::ExportFileChooser,
                                std::function([](int AKind, QString &AFile, bool &AOpen, bool &) {
                                    EXPECT_EQ(AKind, 0);
                                    AFile = QStringLiteral("falloff.pdf");
                                    AOpen = false;
                                    return true;
                                }));
    QAbstractButton *pdf = Button(preview, QStringLiteral("PDF"));
    ASSERT_TRUE(pdf);
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("falloff.pdf"))).size() > 0);

    // Escape closes the preview and leaves the options screen.
    QApplication::setActiveWindow(preview);
    QTest::keyClick(preview, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!preview || !preview->isVisible());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(form->property("ModalResult").isValid()) << "the options screen stays open";
    screen->hide();
    Res->Shown.clear();
}
