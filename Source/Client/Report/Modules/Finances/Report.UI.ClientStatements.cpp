/*
 * Builds the options form for client statements on top of the shared statements form and copies
 * the user's choices into the report. The constructor has the base build the pages, which calls
 * back into this class for its extra rows. On opening, the module's client, incident and location
 * IDs are copied into the form before the shared set-up runs. Later changes go through
 * UpdateControls, which does nothing while FUpdating is set. ApplyOptions checks first and writes
 * to the report only when the checks pass.
 */
#include "Modules/Finances/Report.UI.ClientStatements.h"

#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.ClientStatements.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ReportUIClientStatementsLocal {

// The constructor of this constant runs during static initialization, with no call from elsewhere,
// so it must stay although nothing refers to it by name.
const TKalmoraModuleRegistrar<TKalmoraClientStatementsReportModule> Registrar;

} // namespace ReportUIClientStatementsLocal

TKalmoraClientStatementsReportModuleForm::TKalmoraClientStatementsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraStatementsReportModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"ClientStatements").OptionsCaption));
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's AddDetails and AddShowRows. The lines below need its results: FZeroCredit and
    // cbxProviderInfo are set once it returns.
    BuildPages(QStringLiteral("chkNoZeroCreditStatements"), QStringLiteral("  Service Location"));
    chkNoZeroCreditStatements = FZeroCredit;
    // Joins the two entries from AddShowRows as the last one, so index 0 below still selects "Show
    // all provider info=N".
    cbxProviderInfo->Items()->Add(QStringLiteral("Don't show provider NPI#=Y"));
    cbxProviderInfo->SetItemIndex(0);
}

// Names the same report type that ApplyOptions looks for; the two must be changed together.
TKalmoraReportClass TKalmoraClientStatementsReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraClientStatementsReport>;
}

void TKalmoraClientStatementsReportModuleForm::AddDetails(QVBoxLayout *ARows)
{
    using namespace KalmoraReportControls;
    // AddButtons fills the three members through the addresses given, which is why the billing
    // provider box can be ticked straight afterwards.
    AddButtons<QCheckBox>(
        ARows, {{&chkUseBillingProvider, "chkUseBillingProvider", " Show billing provider on service line"},
                {&chkShowPayorPaymentDetail, "chkShowPayorPaymentDetail", " Show insurance payment/adjustment detail"},
                {&chkOnlyClientCharges, "chkOnlyClientCharges", " Only show client-related charges"}});
    chkUseBillingProvider->setChecked(true);
}

void TKalmoraClientStatementsReportModuleForm::AddShowRows(QGridLayout *AGrid, int &ARow)
{
    using namespace KalmoraReportControls;
    cbxProviderInfo = Named(new TKComboBox, "cbxProviderInfo");
    cbxProviderInfo->Items()->Add(QStringLiteral("Show all provider info=N"));
    cbxProviderInfo->Items()->Add(QStringLiteral("Don't show provider info=X"));
    AGrid->addWidget(CaptionFor(cbxProviderInfo, QStringLiteral("  Provider Info")), ARow, 0);
    // Label and list share a row, and ARow moves on only after the second one is placed. With ARow
    // at 3 both land in row 3, columns 0 and 1, and the caller continues at 4.
    AGrid->addWidget(cbxProviderInfo, ARow++, 1);
}

// Pairs this class's own four widgets with fixed keys. The pointers are read at the time of the
// call, so the pages must have been built before.
std::vector<std::pair<const char *, QWidget *>> TKalmoraClientStatementsReportModuleForm::OwnOptions() const
{
    return {{"providerinfo", cbxProviderInfo},
            {"usebillingprovider", chkUseBillingProvider},
            {"showpayorpaymentdetail", chkShowPayorPaymentDetail},
            {"onlyclientcharges", chkOnlyClientCharges}};
}

void TKalmoraClientStatementsReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraStatementsReportModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    // A module of another type leaves the form's IDs as they were.
    if (const auto *m = qobject_cast<const TKalmoraClientStatementsReportModule *>(Module())) {
        FClientIDs = KalmoraReportControls::ContextIDs(m->FClientIDs);
        FIncidentID = m->FIncidentID;
        FServiceLocationID = m->FServiceLocationID;
    }
    // From the payor view by service the list holds incidents: the party is asked for with 0.
    FIsEmailAllowed = CheckEmailAllowed(FClientIDs, !FClientIDs.isEmpty(), FIncidentID == -2 ? 0 : -1, FIncidentID);
    InitializeShared();
    // A location of 0 or the default -1 leaves the list as InitializeShared set it.
    if (FServiceLocationID > 0)
        PresetLocation(cbxLocation, FServiceLocationID);
    // A return added between the two assignments has to clear the flag as well, or UpdateControls
    // would go on ignoring changes.
    FUpdating = false;
    UpdateEmailAction();
}

void TKalmoraClientStatementsReportModuleForm::UpdateControls()
{
    using KalmoraReportControls::Ticked;
    if (FUpdating)
        return;
    UpdateShared({chkShowDiagnosticDetails, chkShowDayTotalsOnly, chkPrintTearOffSection, lblNote, memStatementNote,
                  chkNoZeroCreditStatements, chkNoAging, chkShowPayorPaymentDetail, chkOnlyClientCharges});
    // The phrase needs day totals on and visit-history-only off; with both boxes ticked it is
    // disabled. This line and the next run after UpdateShared, so they settle the state of their
    // two widgets.
    edtDayVisitPhrase->setEnabled(chkShowDayTotalsOnly->isChecked() && !chkPrintVisitHistoryOnly->isChecked());
    chkIncludeModifiers->setEnabled(!Ticked(chkShowDayTotalsOnly));
}

bool TKalmoraClientStatementsReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using KalmoraReportControls::Ticked;
    // Passed as a callable, so CheckShared decides when the provider info check runs among its
    // own.
    const auto providerInfo = [this] {
        return CheckRequired(cbxProviderInfo, cbxProviderInfo->AsValue(), QStringLiteral("The provider info is missing."));
    };
    if (!CheckShared(!chkPrintVisitHistoryOnly->isChecked(), providerInfo,
                     QStringLiteral("You are not allowed to access Client Statements report at this location.")))
        return false;
    // For a report of another class nothing is copied, but the base call at the end still runs.
    if (auto *r = ReportOfClass<TKalmoraClientStatementsReport>(AReport)) {
        ApplyShared(*r, AState);
        r->ProviderInfo = cbxProviderInfo->AsValue();
        // Unticking day totals keeps the phrase of the last run with them.
        if (Ticked(chkShowDayTotalsOnly))
            r->DayVisitPhrase = edtDayVisitPhrase->text();
        r->NoZeroCreditStatements = Ticked(chkNoZeroCreditStatements);
        r->UseBillingProvider = chkUseBillingProvider->isChecked();
        r->ShowPayorPaymentDetail = Ticked(chkShowPayorPaymentDetail);
        r->OnlyClientCharges = Ticked(chkOnlyClientCharges);
    }
    // Calls the dialog's version by name, bypassing the statements form in between; the shared
    // statement work is already done by CheckShared and ApplyShared.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
