// A clinic's working day at the front desk, driven through the real main
// window with mouse and keys against the development server in-process: a new
// client from the book's "New Client", found in the client list, charged with
// F10 (twice on one open record), paying with F12, invoiced with F11, both
// account views, an invoice run of flagged services from the account by
// service, the key-information panel following the record shown, a
// report's preview from its options screen, and a second program that hears
// of the new client.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Accounts/KalmoraProduceClientInvoiceDialog.h"
#include "Accounts/KalmoraProduceIncidentInvoiceDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraCustomizedDocumentModule.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "ClinicDayMainWindow.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.Charges.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "Messages.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "Records/KalmoraNewClientDialog.h"
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "ReportPreview.h"
#include "Kit/KalmoraCustomReport.h"
#include "Seams.h"
#include "FieldFormat.h"
#include "Pages/OrbelPageControl.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Variants.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ClinicDayRecordsTestLocal {


class ClinicDayRecords : public ClinicDayMainWindow::TMainWindowDay
{
protected:
    // The client list from its menu item, loaded.
    TKalmoraClientListModuleForm *OpenClientList()
    {
        auto *list = OpenScreen<TKalmoraClientListModuleForm>(TKalmoraClientListModule::ModuleName());
        if (list && !WaitFor([list] { return Loaded(list); }))
            ADD_FAILURE() << "the client list loads";
        return list;
    }
    static bool Loaded(TKalmoraClientListModuleForm *AList) { return !AList->grdList->ReadOnly && !AList->grdList->IsEmpty(); }

    // A client found by name in the client list and opened with Enter.
    TKalmoraClientDetailModuleForm *FindClient(const QString &AName)
    {
        TKalmoraClientListModuleForm *list = OpenClientList();
        if (!list)
            return nullptr;
        Type(list->edtName, AName);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(WaitFor([list] { return Loaded(list); }));
        list->grdList->setFocus();
        QTest::keyClick(list->grdList, Qt::Key_Return);
        QApplication::processEvents();
        return Showing<TKalmoraClientDetailModuleForm>();
    }

    // The book's "New Client" (F9) with the new-client dialog typed in.
    int NewClientFromTheBook(const QString &ALast, const QString &AFirst, const QString &AIncident)
    {
        auto *book = OpenScreen<TKalmoraScheduleModuleForm>(TKalmoraScheduleModule::ModuleName());
        if (!book) {
            ADD_FAILURE() << "the book opens";
            return 0;
        }
        bool shown = false;
        WhenShown<TKalmoraNewClientDialogForm>([&](TKalmoraNewClientDialogForm *D) {
            shown = true;
            Type(D->edtLastName, ALast);
            Type(D->edtFirstName, AFirst);
            Type(D->edtBirthDate, QStringLiteral("03/21/1988"));
            Type(D->edtHomePhone, QStringLiteral("2175553003"));
            Type(D->edtIncidentDescription, AIncident);
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
        });
        PressKey(book->grdSchedules, Qt::Key_F9);
        EXPECT_TRUE(shown) << "F9 opens the new-client dialog";
        return Server
            .Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' AND LAST_NAME = ? AND FIRST_NAME = ?"),
                    {ALast, AFirst})
            .toInt();
    }

    // F10 on the record: the service entry with a fee, a typed date when
    // ADate is given, and a typed amount left with AKey, then OK; the amount
    // shown and the control with the focus after AKey.
    std::pair<QString, QString> Charge(QWidget *ARecord, const char *AFee, const QString &AAmount, Qt::Key AKey,
                                       bool AProviderMissing = false, const QDate &ADate = {})
    {
        std::pair<QString, QString> seen;
        bool shown = false;
        WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
            shown = true;
            D->cbxFeeCodes->ChangeValue(
                Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(AFee)}).toString());
            if (AProviderMissing) {
                // The incident has no provider yet: OK asks
                // for the one who treated him in a balloon over the box.
                QTest::mouseClick(D->btnOK, Qt::LeftButton);
                EXPECT_EQ(D->ModalResult(), 0);
                EXPECT_TRUE(Res->BalloonHint()->Active());
                EXPECT_EQ(Res->BalloonHint()->Header(), QStringLiteral("Provider is missing."));
                D->cbxTreatingProviders->ChangeValue(QStringLiteral("221"));
            }
            if (ADate.isValid())
                Type(D->edtServiceDate, FieldFormat::DisplayDate(ADate));
            Type(D->edtAmount, AAmount);
            QTest::keyClick(QApplication::focusWidget(), AKey);
            seen.first = D->edtAmount->Text();
            QWidget *f = QApplication::focusWidget();
            while (f && f->objectName().isEmpty())
                f = f->parentWidget();
            seen.second = f ? f->objectName() : QString();
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
            if (D->ModalResult() != mrOk)
                D->SetModalResult(mrCancel);
        });
        PressKey(ARecord, Qt::Key_F10);
        EXPECT_TRUE(shown) << "F10 opens the service entry";
        return seen;
    }

    // The Due footer of an account view opened from the record's tool bar,
    // and the sum of its top rows' dues.
    template <class TForm> std::pair<QString, Currency> Due(TCustomAction *AOpen, TKGrid *(*AGrid)(TForm *))
    {
        AOpen->trigger();
        QApplication::processEvents();
        auto *form = Showing<TForm>();
        if (!form) {
            ADD_FAILURE() << "the account view opens";
            return {};
        }
        TKGrid *grid = AGrid(form);
        Currency rows;
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->GetLevel(r) == 0)
                if (const TKalmoraTransaction *t = form->TransactionOf(r))
                    rows += t->Due;
        return {form->colDue->Footer()->Caption(), rows};
    }

    // The visible button of a window that shows AText.
    static QAbstractButton *Button(QWidget *AWindow, const QString &AText)
    {
        for (QAbstractButton *b : AWindow->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().remove(u'&') == AText)
                return b;
        return nullptr;
    }

    Currency Sum(const char *ASql, int AIncident)
    {
        Currency total;
        for (const QString &v : Server.Scalar(QString::fromLatin1(ASql), {AIncident}).toString().split(u',', Qt::SkipEmptyParts))
            total += Currency::Parse(v);
        return total;
    }
};

// The acceptance of the day: a new client made from the book, a $45 service
// (refused first while nobody is charged for the incident, then posted by a
// second F10 on the same open record), a $50 payment, both account views owe
// the same, the sum of their rows, and the database agrees to the cent; the
// invoice of the paid service owes nothing. The other program hears of the
// new client by itself.
TEST_F(ClinicDayRecords, ANewClientsServicePaymentAndInvoiceAgreeInBothAccountViews)
{
    RegisterAccountsDialogRunners();
    ASSERT_NO_FATAL_FAILURE(StartDay());
    TKalmoraAppTransportClient other;
    ClinicDayMainWindow::TChangeWatcher watcher(WM_KALMORA_PATIENT_UPDATE);
    ASSERT_NO_FATAL_FAILURE(StartOtherProgram(other, QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE"), &watcher));

    const int client = NewClientFromTheBook(QStringLiteral("Novak"), QStringLiteral("Ivo"), QStringLiteral("Knee pain"));
    ASSERT_GT(client, 0);
    EXPECT_TRUE(WaitFor([&] { return watcher.Locations.contains(1); })) << "the other program hears of the new client";
    const int incident = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?"), {client}).toInt();
    ASSERT_GT(incident, 0);

    QPointer<TKalmoraClientDetailModuleForm> record(FindClient(QStringLiteral("Novak")));
    ASSERT_TRUE(record);
    ASSERT_EQ(W->ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ClientID")).toInt(), client);
    const QString fortyFive = LocaleFormat::FormatMoney(Currency(45), 2);
    const char *services = "SELECT COUNT(*) || '/' || COALESCE(SUM(AMOUNT), 0) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?";

    // Booked from Dr. Claire Adams's column, the new incident has her provider.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?"), {incident}).toInt(),
              Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM RESOURCE WHERE DESCRIPTION = 'Dr. Claire Adams'")).toInt());
    // Nobody is charged for the new incident: the typed amount stays on Tab,
    // OK refuses with the reason, nothing is posted.
    auto [shown, focus] = Charge(record, "97140", QStringLiteral("45"), Qt::Key_Tab);
    EXPECT_EQ(shown.toStdString(), fortyFive.toStdString());
    EXPECT_EQ(focus, QStringLiteral("edtDuration")) << "Tab stays with the counts, not back up the form";
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.front().section(u'|', 1).trimmed().toStdString(),
              QStringLiteral("Warning(s) while applying billing rule!").toStdString())
        << Res->Shown.front().toStdString();
    EXPECT_EQ(Res->Contents.join(u'\n').trimmed().toStdString(),
              QStringLiteral("Manual therapy: no party is charged %1; add a billing rule to the incident.")
                  .arg(fortyFive)
                  .toStdString());
    Res->Contents.clear();
    Res->Shown.clear();
    EXPECT_EQ(Server.Scalar(QString::fromLatin1(services), {incident}).toString(), QStringLiteral("0/0"));

    // The client pays for the incident: a second F10 on the same record posts
    // the typed amount, confirmed with Enter.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE) "
                               "VALUES (?, ?, ?, 1, 100)"),
                {incident, client, client});
    ASSERT_TRUE(record);
    std::tie(shown, focus) = Charge(record, "97140", QStringLiteral("45"), Qt::Key_Return);
    EXPECT_EQ(shown.toStdString(), fortyFive.toStdString());
    EXPECT_EQ(focus, QStringLiteral("edtDuration")) << "Enter leads on to the other counts, as Tab does";
    EXPECT_EQ(Server.Scalar(QString::fromLatin1(services), {incident}).toString(), QStringLiteral("1/45"))
        << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.PARTY_ID || ':' || F.AMOUNT) FROM TRANSACTION_FEE F JOIN "
                                           "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ?"),
                            {incident})
                  .toString(),
              QStringLiteral("%1:45").arg(client))
        << "charged to the client";

    // F12: $50 in cash; the dialog offers what is owed.
    ASSERT_TRUE(record);
    Currency offered;
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        offered = D->edtAmount->AsCurrency();
        D->cbxMethods->ChangeValue(Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toString());
        Type(D->edtAmount, QStringLiteral("50"));
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    PressKey(record, Qt::Key_F12);
    EXPECT_EQ(offered, Currency(45)) << "what is owed";
    const Currency charged = Sum("SELECT GROUP_CONCAT(F.AMOUNT) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON "
                                 "T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID = ?",
                                 incident);
    const Currency received = Sum("SELECT GROUP_CONCAT(P.AMOUNT) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                  "P.PAYMENTHEADER_ID WHERE H.INCIDENT_ID = ? AND COALESCE(P.DELETED, 'N') <> 'Y'",
                                  incident);
    ASSERT_EQ(charged, Currency(45));
    ASSERT_EQ(received, Currency(50));
    const Currency owed = charged - received;

    // Both views, opened from the record's tool bar, owe the same: the sum of
    // their rows and the database's figure.
    const auto byService = [](TKalmoraClientActivityByServiceModuleForm *F) -> TKGrid * { return F->grdTransactions; };
    const auto byInvoice = [](TKalmoraClientActivityByInvoiceModuleForm *F) -> TKGrid * { return F->grdInvoices; };
    ASSERT_TRUE(record);
    const auto [serviceFooter, serviceRows] = Due<TKalmoraClientActivityByServiceModuleForm>(record->actActivityByService, byService);
    ASSERT_TRUE(record) << "the record stays open beside its views";
    const auto [invoiceFooter, invoiceRows] = Due<TKalmoraClientActivityByInvoiceModuleForm>(record->actActivityByInvoice, byInvoice);
    EXPECT_EQ(serviceRows, owed);
    EXPECT_EQ(invoiceRows, owed);
    EXPECT_FALSE(serviceFooter.isEmpty());
    EXPECT_EQ(invoiceFooter.toStdString(), serviceFooter.toStdString());

    // F11 on the record: the invoicing dialog, OK with today's date; the
    // invoice of the paid service owes nothing and the views still agree.
    record = FindClient(QStringLiteral("Novak"));
    ASSERT_TRUE(record);
    ASSERT_EQ(W->ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ClientID")).toInt(), client);
    bool asked = false;
    WhenShown<TKalmoraProduceClientInvoiceDialogForm>([&](TKalmoraProduceClientInvoiceDialogForm *D) {
        asked = true;
        QTest::mouseClick(D->rbxInvoiceDateToday, Qt::LeftButton);
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    // The new invoice goes to the invoice output screen: "Post Only".
    QString handed;
    WhenShown<TKalmoraInvoiceStyleReportDialog>([&](TKalmoraInvoiceStyleReportDialog *D) {
        handed = D->Batches().Text();
        QTest::mouseClick(D->btnPostOnly, Qt::LeftButton);
        if (D->isVisible())
            D->close();
    });
    PressKey(record, Qt::Key_F11);
    EXPECT_TRUE(asked) << "F11 opens the invoicing dialog";
    EXPECT_FALSE(handed.isEmpty()) << "the invoice output screen shows the new invoice";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT || '/' || BALANCE FROM INVOICE WHERE CLIENT_ID = ?"), {client})
                  .toString()
                  .toStdString(),
              "45/0");
    ASSERT_TRUE(record);
    const auto [invoicedFooter, invoicedRows] = Due<TKalmoraClientActivityByInvoiceModuleForm>(record->actActivityByInvoice, byInvoice);
    EXPECT_EQ(invoicedRows, owed);
    EXPECT_EQ(invoicedFooter.toStdString(), serviceFooter.toStdString());
    Res->Shown.clear();
    other.Logout();
}

// An invoice run from the client's account by service: both services of the
// day flagged with clicks into their flag cells, F11, the invoicing dialog
// with today's date. Today's service is invoiced; tomorrow's is left out and
// named with the reason, and named again when the run is repeated.
TEST_F(ClinicDayRecords, AnInvoiceRunNamesTheFlaggedServicesItSkipped)
{
    RegisterAccountsDialogRunners();
    ASSERT_NO_FATAL_FAILURE(StartDay());
    const int client = NewClientFromTheBook(QStringLiteral("Lind"), QStringLiteral("Ada"), QStringLiteral("Shoulder pain"));
    ASSERT_GT(client, 0);
    const int incident = Server.Scalar(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ?"), {client}).toInt();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE) "
                               "VALUES (?, ?, ?, 1, 100)"),
                {incident, client, client});
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    QPointer<TKalmoraClientDetailModuleForm> record(FindClient(QStringLiteral("Lind")));
    ASSERT_TRUE(record);
    // An incident without a provider asks for one on its first service.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = NULL WHERE ID = ?"), {incident});
    Charge(record, "97140", QStringLiteral("45"), Qt::Key_Return, true);
    ASSERT_TRUE(record);
    Charge(record, "97110", QStringLiteral("48"), Qt::Key_Return, false, tomorrow); // the provider is the incident's now
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(SERVICE_DATE || '/' || AMOUNT) FROM (SELECT * FROM "
                                           "SERVICE_TRANSACTION WHERE INCIDENT_ID = ? ORDER BY AMOUNT)"),
                            {incident})
                  .toString()
                  .toStdString(),
              QStringLiteral("%1/45,%2/48").arg(today.toString(Qt::ISODate), tomorrow.toString(Qt::ISODate)).toStdString())
        << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    Res->Questions.clear();

    // The account by service from the record's tool bar; the user flags
    // every service with a click into its flag cell and presses F11.
    ASSERT_TRUE(record);
    record->actActivityByService->trigger();
    QApplication::processEvents();
    auto *view = Showing<TKalmoraClientActivityByServiceModuleForm>();
    ASSERT_TRUE(view);
    const auto flagServices = [&] {
        TKGrid *grid = view->grdTransactions;
        int flagged = 0;
        for (int r = 0; r < grid->RowCount(); ++r)
            if (const TKalmoraTransaction *t = view->TransactionOf(r);
                t && grid->GetLevel(r) == 0 && t->TransType == TKalmoraClientActivityByServiceModuleForm::ttService) {
                if (!view->Flagged(r)) {
                    grid->ScrollToRow(r);
                    QApplication::processEvents();
                    const QRect cell = grid->GetCellRect(grid->Columns()->IndexOf(view->colSelection), r);
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    QApplication::processEvents();
                }
                flagged += view->Flagged(r);
            }
        return flagged;
    };
    const auto produce = [&] {
        WhenShown<TKalmoraProduceIncidentInvoiceDialogForm>([&](TKalmoraProduceIncidentInvoiceDialogForm *D) {
            QTest::mouseClick(D->rbxInvoiceDateToday, Qt::LeftButton);
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
            if (D->ModalResult() != mrOk)
                D->SetModalResult(mrCancel);
        });
        PressKey(view->grdTransactions, Qt::Key_F11);
    };
    ASSERT_EQ(flagServices(), 2) << "both services flagged";
    bool output = false;
    WhenShown<TKalmoraInvoiceStyleReportDialog>([&](TKalmoraInvoiceStyleReportDialog *D) {
        output = true;
        QTest::mouseClick(D->btnPostOnly, Qt::LeftButton);
        if (D->isVisible())
            D->close();
    });
    produce();
    EXPECT_TRUE(output) << "the new invoice goes to the invoice output screen";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(AMOUNT) FROM INVOICE WHERE INCIDENT_ID = ?"), {incident})
                  .toString()
                  .toStdString(),
              "45")
        << "today's service is invoiced, tomorrow's is not";
    const QString skipped = QStringLiteral("Produce Invoice(s)|One flagged service was not invoiced.");
    const QString why = QStringLiteral("%1, %2: dated after the invoice date (%3)")
                            .arg(FieldFormat::DisplayDate(tomorrow), LocaleFormat::FormatMoney(Currency(48), 2),
                                 FieldFormat::DisplayDate(today));
    ASSERT_EQ(Res->Shown.size(), 1) << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(Res->Shown.front().trimmed().toStdString(), skipped.toStdString());
    EXPECT_EQ(Res->Contents.join(u'\n').trimmed().toStdString(), why.toStdString());
    Res->Shown.clear();
    Res->Contents.clear();

    // The run again on both services (flags that survived the reload stay):
    // the one left is named again, and the run says it had nothing to invoice.
    view = Showing<TKalmoraClientActivityByServiceModuleForm>();
    ASSERT_TRUE(view);
    ASSERT_EQ(flagServices(), 2);
    produce();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = ?"), {incident}).toInt(), 1);
    ASSERT_EQ(Res->Shown.size(), 2) << Res->Shown.join(u'\n').toStdString();
    EXPECT_EQ(Res->Shown.front().trimmed().toStdString(), skipped.toStdString());
    EXPECT_EQ(Res->Shown.back().trimmed().toStdString(), "Produce Invoice(s)|Nothing to invoice!");
    EXPECT_EQ(Res->Contents.front().trimmed().toStdString(), why.toStdString());
    Res->Shown.clear();
    Res->Contents.clear();
    Res->Questions.clear();
}

// The key-information panel beside the screens follows the client shown: his
// file number, the next client's after him on the Demographics tab, and
// nothing for a new client, whose record starts without the last one's family
// doctor.
TEST_F(ClinicDayRecords, TheKeyInformationPanelFollowsTheClientShown)
{
    const int doctor = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'DR'")).toInt();
    ASSERT_GT(doctor, 0);
    Server.Exec(QStringLiteral("UPDATE CONTACT SET WORK_PHONE = '2175550101', FAX = '2175550102', CREDENTIALS = 'MD' "
                               "WHERE ID = ?"),
                {doctor});
    Server.Exec(QStringLiteral("UPDATE CLIENT SET FAMILY_DOCTORID = ? WHERE ID = 101"), {doctor});
    ASSERT_NO_FATAL_FAILURE(StartDay());
    const auto fileNumber = [&](int AClient) {
        return Server.Scalar(QStringLiteral("SELECT FILE_NUMBER FROM CLIENT WHERE ID = ?"), {AClient}).toString();
    };

    TKalmoraClientDetailModuleForm *record = FindClient(QStringLiteral("Anderson"));
    ASSERT_TRUE(record);
    ASSERT_EQ(W->ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ClientID")).toInt(), 101);
    EXPECT_TRUE(W->pnlKeyInfo->isVisible());
    EXPECT_EQ(W->lblFileNumber->text(), fileNumber(101));
    EXPECT_TRUE(record->lblDoctorCredentials->text().contains(QLatin1String("MD")));
    const auto demographics = [&record] {
        record->pgcDetails->MakeTabVisible(record->tshDemographics);
        QTest::mouseClick(record->pgcDetails, Qt::LeftButton, {},
                          record->pgcDetails->GetTabRect(record->tshDemographics).center());
        QApplication::processEvents();
        return record->pgcDetails->ActivePage() == record->tshDemographics;
    };
    ASSERT_TRUE(demographics());
    EXPECT_EQ(W->lblFileNumber->text(), fileNumber(101));

    // Another client of the office, with a file number and a last name of his own.
    const int next = Server
                         .Scalar(QStringLiteral("SELECT MIN(C.ID) FROM CLIENT C JOIN CONTACT P ON P.ID = C.ID WHERE C.ID > 101 "
                                                "AND C.LOCATION_ID = 1 AND COALESCE(C.FILE_NUMBER, '') NOT IN ('', ?) AND "
                                                "P.LAST_NAME <> 'Anderson'"),
                                 {fileNumber(101)})
                         .toInt();
    ASSERT_GT(next, 0);
    record = FindClient(Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = ?"), {next}).toString());
    ASSERT_TRUE(record);
    ASSERT_EQ(W->ModuleMgr->ActiveModule()->GetContexts(QStringLiteral("ClientID")).toInt(), next);
    EXPECT_EQ(W->lblFileNumber->text(), fileNumber(next));
    ASSERT_TRUE(demographics());
    EXPECT_EQ(W->lblFileNumber->text(), fileNumber(next)) << "the panel follows the record on its Demographics tab";

    // The record's "New Client" (F9): an empty record, no key information.
    PressKey(record, Qt::Key_F9);
    record = Showing<TKalmoraClientDetailModuleForm>();
    ASSERT_TRUE(record);
    EXPECT_FALSE(W->pnlKeyInfo->isVisible());
    EXPECT_EQ(record->lblDoctorPhone->text(), QStringLiteral("Phone:"));
    EXPECT_EQ(record->lblDoctorFax->text(), QStringLiteral("Fax:"));
    EXPECT_EQ(record->lblDoctorCredentials->text(), QStringLiteral("Credentials:"));
    Res->Shown.clear();
    Res->Questions.clear();
}

// New Document from the main window's tool bar: the client list's
// "Documents" (F8) for Paul Anderson, the button's drop-down and the demo
// design in it make a customized document for his incident and open it in
// its editor.
TEST_F(ClinicDayRecords, NewDocumentFromTheToolBarMakesACustomizedDocument)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    TKalmoraClientListModuleForm *list = OpenClientList();
    ASSERT_TRUE(list);
    Type(list->edtName, QStringLiteral("Anderson"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([list] { return Loaded(list); }));
    PressKey(list->grdList, Qt::Key_F8);
    auto *documents = Showing<TKalmoraClientActivityByDocumentModuleForm>();
    ASSERT_TRUE(documents) << "F8 opens the client's documents";
    ASSERT_EQ(documents->DocumentModule()->FClientID, 101);
    const int incident = documents->cbxIncidents->currentData().toInt();
    ASSERT_GT(incident, 0);

    QToolButton *button = nullptr;
    for (QToolButton *b : W->MainToolBar->findChildren<QToolButton *>())
        if (b->isVisible() && b->defaultAction() == documents->actNewDocument && b->menu())
            button = b;
    ASSERT_TRUE(button) << "New Document drops down";
    emit button->menu()->aboutToShow();
    QAction *design = nullptr;
    for (QAction *a : button->menu()->actions())
        if (a->isVisible() && a->text() == QLatin1String("Knee Assessment"))
            design = a;
    ASSERT_TRUE(design && design->isEnabled()) << "the demo design is offered";
    EXPECT_FALSE(design->icon().isNull()) << "with its picture";
    const QString count = QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE CONTACT_ID = 101 AND INCIDENT_ID = ? AND "
                                         "DOCUMENTNAME_ID = 60300");
    const int before = Server.Scalar(count, {incident}).toInt();
    design->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Server.Scalar(count, {incident}).toInt(), before + 1);
    const int created = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM DOCUMENT")).toInt();
    auto *editor = Showing<TKalmoraCustomizedDocumentModuleForm>();
    ASSERT_TRUE(editor) << "the new document opens in its editor";
    EXPECT_TRUE(WaitFor([editor, created] { return editor->LoadedDocumentID() == created; }));
}

// F12 in the client list, with a client flagged after the list loaded and
// no menu opened: the list's own "Payments" opens the payment dialog, not
// an ambiguous key that the Actions menu's "Payments..." also claims.
TEST_F(ClinicDayRecords, F12InTheLoadedClientListTakesAPayment)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    TKalmoraClientListModuleForm *list = OpenClientList();
    ASSERT_TRUE(list);
    Type(list->edtName, QStringLiteral("Anderson"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([list] { return Loaded(list); }));
    bool shown = false;
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        shown = true;
        D->SetModalResult(mrCancel);
    });
    // Paul Anderson flagged with a click into his flag cell, then F12 at once.
    QTest::mouseClick(list->grdList->viewport(), Qt::LeftButton, {}, list->grdList->GetCellRect(0, 0).center());
    ASSERT_EQ(list->Selections()->Count(), 1);
    PressKey(list->grdList, Qt::Key_F12);
    EXPECT_TRUE(shown) << "F12 opens the payment dialog";
}

// While the client list loads in the background the main window blocks
// "Sign out"; once the list is there, "Sign out" ends the session on the
// server, and closing the window while the list still loads ends it too.
TEST_F(ClinicDayRecords, SigningOutAroundTheClientListsLoadEndsTheSession)
{
    for (const bool closeWhileLoading : {false, true}) {
        SCOPED_TRACE(closeWhileLoading);
        ASSERT_NO_FATAL_FAILURE(StartDay());
        auto *list = OpenScreen<TKalmoraClientListModuleForm>(TKalmoraClientListModule::ModuleName());
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->grdList->ReadOnly) << "still loading";
        EXPECT_FALSE(W->actSignout->isEnabled()) << "blocked while the list loads";
        if (closeWhileLoading) {
            W->close();
            EXPECT_FALSE(W->FActived);
            EXPECT_EQ(Server.SessionCount(), 0) << "closing the window ends the session";
        } else {
            ASSERT_TRUE(WaitFor([list] { return Loaded(list); }));
            EXPECT_TRUE(W->actSignout->isEnabled()) << "back once the list is there";
        }
        EndDay(); // "Sign out"; the session ends on the server
    }
}

// A report's preview opened from its options screen, itself modal over the
// main window, is a window of its own: its own title, the mouse works in it,
// its PDF button writes the file, and Escape closes only it.
TEST_F(ClinicDayRecords, AReportPreviewFromItsOptionsScreenIsAWindowOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartDay());
    QTemporaryDir dir;
    const TSeamOverride chooser(KalmoraReportSeams::ExportFileChooser,
                                std::function([](int AKind, QString &AFile, bool &AOpen, bool &) {
                                    EXPECT_EQ(AKind, 0);
                                    AFile = QStringLiteral("falloff.pdf");
                                    AOpen = false;
                                    return true;
                                }));
    bool shown = false;
    WhenShown<TKalmoraPatientFallOffReportModuleForm>([&](TKalmoraPatientFallOffReportModuleForm *form) {
        shown = true;
        EXPECT_EQ(QApplication::activeModalWidget(), form) << "the options screen is modal over the main window";
        Type(form->edtSinceDate, FieldFormat::DisplayDate(QDate(2026, 11, 15)));
        Type(form->edtLastVisitDate, FieldFormat::DisplayDate(QDate(2026, 1, 1)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form->edtSinceDate->AsDate(), QDate(2026, 11, 15));
        EXPECT_EQ(form->edtLastVisitDate->AsDate(), QDate(2026, 1, 1));
        QAbstractButton *previewButton = Button(form, QStringLiteral("Preview"));
        ASSERT_TRUE(previewButton);
        QTest::mouseClick(previewButton, Qt::LeftButton);
        QPointer<TKReportPreview> preview = form->MainReport()->PreviewForm();
        ASSERT_TRUE(preview);
        EXPECT_TRUE(preview->isWindow());
        EXPECT_NE(preview->windowTitle(), form->windowTitle());
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Patient Fall-Off")) << "its caption, not the template's name";
        EXPECT_EQ(QApplication::activeModalWidget(), preview.data()) << "the options screen waits, the preview takes input";

        // The mouse: zooming in from the tool bar.
        const double zoom = preview->Zoom();
        QAbstractButton *zoomIn = Button(preview, QStringLiteral("Zoom in"));
        ASSERT_TRUE(zoomIn);
        QTest::mouseClick(zoomIn, Qt::LeftButton);
        EXPECT_GT(preview->Zoom(), zoom) << "the click reached the preview";

        // The PDF button writes the file.
        form->MainReport()->SetExportPath(dir.path() + QLatin1Char('/'));
        QAbstractButton *pdf = Button(preview, QStringLiteral("PDF"));
        ASSERT_TRUE(pdf);
        QTest::mouseClick(pdf, Qt::LeftButton);
        const QString written = QDir(dir.path()).filePath(QStringLiteral("falloff.pdf"));
        EXPECT_GT(QFileInfo(written).size(), 0);
        // scripts/screenshots.sh keeps the preview's picture and its PDF.
        if (const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QApplication::processEvents(); // the thumbnails are drawn once the page shows
            preview->grab().save(shots + QStringLiteral("/report-preview.png"));
            QFile::remove(shots + QStringLiteral("/report-preview.pdf"));
            QFile::copy(written, shots + QStringLiteral("/report-preview.pdf"));
        }

        // Escape closes the preview and leaves the options screen.
        QApplication::setActiveWindow(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(!preview || !preview->isVisible());
        EXPECT_TRUE(form->isVisible()) << "the options screen stays open";
        QAbstractButton *cancel = Button(form, QStringLiteral("Cancel"));
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(TKalmoraPatientFallOffReportModule::ModuleName());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Patient Fall-Off Report..."));
    W->ModuleMenus->UpdateActions();
    item->trigger();
    EXPECT_TRUE(shown) << "the menu item opens the options screen";
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->isModal()) << w->metaObject()->className();
}

} // namespace ClinicDayRecordsTestLocal
