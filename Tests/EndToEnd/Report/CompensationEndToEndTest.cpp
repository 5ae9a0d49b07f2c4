// The compensation report as a new user meets it against the demo server:
// the administrator opens "Compensation Report..." from the Reports menu's
// Operations group and sees what Simone Hale earned at the Harbor Clinic
// three days ago, on screen and on paper; a user without the full report's
// right finds the provider version in the same place, which asks with its
// own right and never batches; the screen's choices as the report gets them.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Operations/Report.Compensation.h"
#include "Modules/Operations/Report.UI.CompensationProviderVersion.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace CompensationEndToEndTestLocal {

// Fixed once when the program starts, so the dates typed into the screen and the payments inserted
// by the last test name the same day even if midnight passes during the run. Started on the 10th,
// the day is the 7th.
const QDate CompensationDay = QDate::currentDate().addDays(-3);

class CompensationEndToEnd : public TReportEndToEnd
{
protected:

    // A template because the two modules open different form classes whose date, division and
    // location controls carry the same names. The menu path is the same for both, so AModule and
    // TForm must be given as a matching pair. Returns null when the form does not open; callers
    // assert on it before touching a control.
    template <class TForm> TForm *OpenForHarborClinic(const char *AModule)
    {
        auto *form = OpenFromMenu<TForm>(AModule, "REPORTS", "Operations", "Compensation Report...");
        if (!form)
            return nullptr;
        form->edtStartDate->SetAsDate(CompensationDay);
        form->edtEndDate->SetAsDate(CompensationDay);
        ChooseByName(form->cbxDivision, QStringLiteral("Harbor Clinic"));
        // Read only after the division is chosen, and set only where the screen would let a user
        // change it; a disabled box keeps what the screen put there.
        if (form->cbxLocation->isEnabled())
            form->cbxLocation->SetAsInteger(-1);
        return form;
    }

    // A missing action counts as not shown, so the "one entry" checks accept both an action that
    // is absent and one that is hidden.
    static bool Shown(QAction *AAction) { return AAction && AAction->isVisible(); }
};

} // namespace CompensationEndToEndTestLocal

using namespace CompensationEndToEndTestLocal;

TEST_F(CompensationEndToEnd, TheAdministratorSeesWhatSimoneHaleEarnedAndPrintsIt)
{
    // A fatal assertion inside a helper only leaves that helper. The wrapper makes a failed
    // sign-in end the test here, before the menus are used.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    auto *form = OpenForHarborClinic<TKalmoraCompensationReportModuleForm>("M_407_1");
    ASSERT_TRUE(form);
    // Both modules sit under the same caption, so if both actions were visible the administrator
    // would see the entry twice.
    EXPECT_FALSE(Shown(MainMenus()->ModuleAction(QStringLiteral("M_407_2")))) << "one entry";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Compensation Options"));
    // isVisibleTo asks whether the box would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_TRUE(form->chkProviderVersion->isVisibleTo(form));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("compensation-options.png")));

    // The name matters beyond this call: the PDF left under it in Dir is what pdftoppm turns into
    // a picture below.
    const QString text = PreviewText(form, QStringLiteral("compensation.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    // The columns are padded with a varying number of spaces, hence " +"; the dollar sign and the
    // point are escaped to stand for themselves.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Hale, Simone total +\\$100\\.00")))) << text.toStdString();
    // The dot does not match a line break, so the code and both amounts must stand on the client's
    // own line. Of the $120.00 charged the provider earns half, $60.00; the rest of the $100.00
    // total comes from other lines.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Kerr, Aiden +97112 .*\\$120\\.00 +\\$60\\.00"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Summary by Ledger Account"))) << text.toStdString();
    // The picture is only a by-product: execute waits for the tool, but its result is ignored, so
    // a machine without pdftoppm still passes. With -singlefile only one page is written, and its
    // name gets no page number.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), Dir.filePath(QStringLiteral("compensation.pdf")),
                                                       QDir(shots).filePath(QStringLiteral("compensation-preview"))});

    // The print job arrives as printed.pdf in Dir, which is read back below to show that paper
    // carries the same report as the screen.
    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
    const QString printed = ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Compensation Report"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Hale, Simone"))) << printed.toStdString();
}

TEST_F(CompensationEndToEnd, AUserWithoutTheFullReportsRightGetsTheProviderVersion)
{
    // The account and its rights are in place before the user signs in. GROUP_CONCAT gives the
    // office IDs as one text such as "1,2,3", and splitting it at the commas sets the privilege
    // once per office. The 30081 granted is the same number the report must later carry as its
    // ModuleID.
    const int user = Server.AddUser(QStringLiteral("simone"), QStringLiteral("s1mone-pw!"), QStringLiteral("Simone Hale"), 1);
    // The provider version at every office: the screen runs it for all of them.
    for (const QString &office : Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u','))
        Server.SetPrivilege(user, office.toInt(), 30081, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("simone"), QStringLiteral("s1mone-pw!"), 1));
    EXPECT_FALSE(Shown(MainMenus()->ModuleAction(QStringLiteral("M_407_1")))) << "one entry";
    auto *form = OpenForHarborClinic<TKalmoraCompensationProviderVersionReportModuleForm>("M_407_2");
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkProviderVersion->isVisibleTo(form));
    EXPECT_FALSE(form->chkShowProvidersIndividually->isVisibleTo(form));

    const QString text = PreviewText(form, QStringLiteral("provider.pdf"));
    // The provider form runs the same report class as the full one; the cast gives null if it ever
    // ran another, and the flags below could then not be read.
    auto *report = dynamic_cast<TKalmoraCompensationReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ReportID(), 30080) << "saved options and the log keep the full report's ID";
    EXPECT_EQ(report->ModuleID, 30081);
    // The two boxes that would set these flags are hidden on this form, so their values must come
    // from the form being the provider version and not from a choice.
    EXPECT_TRUE(report->IsProviderVersion);
    EXPECT_FALSE(report->ShowProvidersIndividually);
    EXPECT_EQ(report->BatchCount(), 1);
    // The dataset still exists under its name but holds no rows, which goes with the missing
    // ledger summary in the printed text.
    EXPECT_TRUE(report->DataSetByName(QStringLiteral("ByLedger"))->IsEmpty());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Hale, Simone total +\\$100\\.00")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Summary by Ledger Account"))) << text.toStdString();
}

TEST_F(CompensationEndToEnd, TheScreensChoicesReachTheReportAsTheUserLeftThem)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    const QDateTime applied(QDate(2026, 5, 4), QTime(9, 30));
    // Pins the report's clock, so that a time taken while the options are applied can be compared
    // exactly instead of within a margin.
    const TSeamOverride clock(KalmoraReportSeams::Clock, std::function([applied] { return applied; }));
    auto *form = OpenForHarborClinic<TKalmoraCompensationReportModuleForm>("M_407_1");
    ASSERT_TRUE(form);
    // A report apart from the one the form owns: ApplyOptions fills it from the screen, and its
    // fields can be read without running a preview.
    TKalmoraCompensationReport report;
    for (QRadioButton *type : {form->rbxByServiceDate, form->rbxByEntryDate}) {
        type->click();
        ASSERT_TRUE(form->ApplyOptions(&report, rsNone)) << form->LastHint().toStdString();
        // For these two types the service span is not taken from the dates on the screen, which
        // hold CompensationDay. Both ends get the moment of applying, here 4 May 2026 at 9:30.
        EXPECT_EQ(report.ServiceFrom, applied);
        EXPECT_EQ(report.ServiceTo, applied);
    }

    // The signed-notes span is checked as the paid span is.
    form->rbxSignedNotes->click();
    EXPECT_TRUE(form->edtSignedFrom->isEnabled());
    // With the start cleared, ApplyOptions must return false and leave its reason in LastHint.
    form->edtSignedFrom->SetAsValue(QString());
    EXPECT_FALSE(form->ApplyOptions(&report, rsNone));
    EXPECT_EQ(form->LastHint(), QStringLiteral("Start date is missing."));
    // Back to a type that does not need the signed-notes span; its start is still blank and would
    // make the next ApplyOptions fail.
    form->rbxByServiceDate->click();

    // One provider: no zone, no batches.
    form->cbxProvider->DropDown();
    TKComboBoxDropDownList *list = form->cbxProvider->DropDownList();
    ASSERT_TRUE(list);
    // Clicks the second row, as a user would, so the screen reacts to a real choice. The check for
    // -1 proves that a single provider was picked.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(1).center());
    ASSERT_NE(form->cbxProvider->AsInteger(), -1);
    EXPECT_FALSE(form->cbxProviderZone->isEnabled());
    EXPECT_FALSE(form->chkShowProvidersIndividually->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(&report, rsNone)) << form->LastHint().toStdString();
    EXPECT_EQ(report.ProviderZoneID, -1);
    EXPECT_EQ(report.ProviderZoneName, QString());
    // This report was never run by the screen, so it borrows the resources of the form's own
    // report before it can prepare its first batch.
    report.SetResources(form->MainReport()->Resources());
    report.PrepareDatasets(0);
    const TKalmoraReportParam *zone = report.FindParam(QStringLiteral("ProviderZoneDesc"));
    ASSERT_TRUE(zone);
    // The parameter must exist with an empty value; the assertion above rules out that it is
    // simply missing.
    EXPECT_EQ(zone->Value.toString(), QString());
}

// Aiden Kerr pays $100.00 of his $120.00 service three days ago and the rest
// is written off: paid in the period, Simone Hale earns half of what was
// paid, and half of the write-off too only with "Include adjustments"
// ticked on the screen.
TEST_F(CompensationEndToEnd, PaidInThePeriodCountsTheWriteOffOnlyWhenTheScreenAsksForIt)
{
    // The two amounts add up to the whole $120.00 service: $100.00 as an ordinary payment, $20.00
    // as a write-off.
    for (const auto &[amount, writeOff] : {std::pair{"100.00", "N"}, std::pair{"20.00", "Y"}}) {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "AMOUNT, WRITE_OFF, COMMITTED) VALUES (70901, 70911, 70901, 1, ?, ?, ?, 'Y')"),
                    {CompensationDay.toString(Qt::ISODate), QLatin1String(amount), QLatin1String(writeOff)});
        // last_insert_rowid() is the header inserted just before, so no other insert may come
        // between the two statements. Both payments go to the same transaction fee.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                   "(last_insert_rowid(), 709450, ?, 'N')"),
                    {QLatin1String(amount)});
    }
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // Unticked, the provider earns half of $100.00, which is $50.00; ticked, half of $100.00 plus
    // $20.00, which is $60.00.
    for (const bool ticked : {false, true}) {
        auto *form = OpenForHarborClinic<TKalmoraCompensationReportModuleForm>("M_407_1");
        ASSERT_TRUE(form);
        if (!form->rbxPaidByPeriod->isChecked()) { // the screen keeps the last run's choices
            EXPECT_FALSE(form->chkIncludeAdjustments->isEnabled()) << "only for what was paid";
            form->rbxPaidByPeriod->click();
        }
        ASSERT_TRUE(form->chkIncludeAdjustments->isEnabled());
        // The service span is separate from the paid period, which stays the single
        // CompensationDay. It reaches 30 days further back and ends on that day, so the service
        // itself falls inside.
        form->edtServiceFrom->SetAsDate(CompensationDay.addDays(-30));
        form->edtServiceTo->SetAsDate(CompensationDay);
        // A click toggles, and the box may still hold an earlier run's state, so it is clicked
        // only when it differs from what this pass needs.
        if (ticked != form->chkIncludeAdjustments->isChecked())
            form->chkIncludeAdjustments->click();
        // Each pass gets a file of its own, compensation-paid-0.pdf and compensation-paid-1.pdf.
        const QString pdf = QStringLiteral("compensation-paid-%1.pdf").arg(int(ticked));
        const QString text = PreviewText(form, pdf);
        // The amount is put into the pattern with its point already escaped, giving "\$50\.00" or
        // "\$60\.00" after the spaces.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Hale, Simone total +\\$%1").arg(QLatin1String(ticked ? "60\\.00" : "50\\.00")))))
            << text.toStdString();
        if (ticked && !shots.isEmpty()) {
            form->grab().save(QDir(shots).filePath(QStringLiteral("compensation-adjustments-options.png")));
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                           QStringLiteral("-singlefile"), Dir.filePath(pdf),
                                                           QDir(shots).filePath(QStringLiteral("compensation-adjustments-preview"))});
        }
    }
}
