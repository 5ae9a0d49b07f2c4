/*
 * Builds an options dialog for a ledger report and turns its choices into query parameters, report
 * datasets and export lines. The constructor creates and connects the fields, DialogShow fills
 * them, and UpdatePrintStyle then decides after a change whether printing and the export are open.
 * QueryParams and QueryValues read the fields afresh and serve both PrepareData and GetExportList,
 * so paper and file rest on the same filter. The account choice sets the shape of the result: -1
 * stands for all accounts, a positive ID for the trail of one. DialogShow has to come before
 * printing, because the lists are filled there.
 */
#include "Classic/KalmoraGeneralLedgerTrailReport.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace KalmoraGeneralLedgerTrailReportLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Accounts is the function queried for all accounts, Trail the one for a single account;
// PrepareData uses both names on every run.
const QString Accounts = QStringLiteral("GeneralLedgerPostingAuditTrailAccounts");
const QString Trail = QStringLiteral("GeneralLedgerPostingAuditTrail");

// "%10.2f" trimmed, with "+" from 0 up; the C formatting keeps the point in every locale.
QString SignedAmount(const Currency &AAmount)
{
    const QString text = QString::asprintf("%.2f", AAmount.RoundToCents().ToDouble());
    // The formatting already writes the minus, so only the plus is added here: 12.5 gives
    // "+12.50", 0 gives "+0.00" and -3 gives "-3.00".
    return AAmount >= Currency(0) ? QLatin1Char('+') + text : text;
}
} // namespace KalmoraGeneralLedgerTrailReportLocal

TKalmoraGeneralLedgerTrailReportForm::TKalmoraGeneralLedgerTrailReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraGeneralLedgerTrailReportForm"));
    setWindowTitle(QStringLiteral("General Ledger Posting & Audit Trail Options"));
    SetModuleID(ReportID);

    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    AddDateRange(rangeGrid, QStringLiteral("  Include activities from"), edtStartDate, "edtStartDate", edtEndDate,
                 "edtEndDate");
    // Both radio buttons have the group box as parent, which makes them exclusive in Qt. That is
    // why later code tests rbxByServiceDate alone and takes unchecked to mean the entry date.
    rbxByServiceDate = new QRadioButton(QStringLiteral(" Show everything taking place this period"), range);
    rbxByServiceDate->setObjectName(QStringLiteral("rbxByServiceDate"));
    rbxByServiceDate->setChecked(true);
    rbxByEntryDate = new QRadioButton(QStringLiteral(" Show everything entered this period"), range);
    rbxByEntryDate->setObjectName(QStringLiteral("rbxByEntryDate"));
    AddWide(rangeGrid, rbxByServiceDate);
    AddWide(rangeGrid, rbxByEntryDate);
    GeneralLayout->addWidget(range);

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *showGrid = new QGridLayout(show);
    cbxLedgerAccount = AddCombo(showGrid, QStringLiteral("  Ledger Account"), "cbxLedgerAccount");
    cbxLocation = AddCombo(showGrid, QStringLiteral("  Location"), "cbxLocation");
    cbxUser = AddCombo(showGrid, QStringLiteral("  User"), "cbxUser");
    cbxZone = AddCombo(showGrid, QStringLiteral("  Zone"), "cbxZone");
    GeneralLayout->addWidget(show);
    GeneralLayout->addStretch();

    TKalmoraGlobalSettings *global = GlobalSettings();
    // Without global settings the location stays locked, as it does for a single site. DialogShow
    // passes this enabled state on to FillLocations, so it must be set before the dialog is shown.
    cbxLocation->setEnabled(global && global->AllowMultipleSites());
    SetAllowExport(true);
    SetExportFileName(QStringLiteral("KMGLSUM.TXT"));

    for (QLineEdit *e : {edtStartDate, edtEndDate})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    // The zone is not connected because UpdatePrintStyle does not read it.
    for (QComboBox *c : {cbxLedgerAccount, cbxLocation, cbxUser})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
}

void TKalmoraGeneralLedgerTrailReportForm::DialogShow()
{
    using namespace KalmoraGeneralLedgerTrailReportLocal;
    // Filling a list changes its current index, which would run UpdatePrintStyle on half-filled
    // lists. The blockers hold until the method returns, hence the explicit call at the end. The
    // zone needs no blocker, as its signal is not connected.
    const QSignalBlocker quietAccounts(cbxLedgerAccount), quietLocations(cbxLocation), quietUsers(cbxUser);
    const QString today = KalmoraClassicOptions::DateText(QDate::currentDate());
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    FillOptionList(cbxLedgerAccount, CallFunc(ServiceLookup, QStringLiteral("LedgerAccountList"), {}));
    FillOptionList(cbxUser, CallFunc(ServiceLookup, QStringLiteral("Users"), {}));
    TKalmoraUser *user = LoginUser();
    if (user && user->ViewType() == QLatin1String("S")) {
        // Users who see only their own work report only what they entered.
        const int own = cbxUser->findData(user->ID());
        cbxUser->setCurrentIndex(own);
        // This path adds no "All Users" item, and the locked combo keeps the user from picking
        // somebody else.
        cbxUser->setEnabled(false);
    } else {
        AddItemAllToOptionList(cbxUser, QStringLiteral("All Users"), true);
    }
    KalmoraClassicOptions::FillLocations(this, cbxLocation, cbxLocation->isEnabled());
    FillOptionList(cbxZone, CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    AddItemAllToOptionList(cbxLedgerAccount, QStringLiteral("All Ledger Accounts"), true);
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
    UpdatePrintStyle();
}

// Sets what the dialog offers for the current choices. Printing needs a valid date range, a chosen
// ledger account and MayRun agreeing for the chosen location; the export depends on the account
// choice alone.
void TKalmoraGeneralLedgerTrailReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // The same test for -1 guards GetExportList, so the two must change together.
    SetExportExtra(OptionValue(cbxLedgerAccount) == -1);
    // An index below 0 means nothing is selected, as with an empty account list.
    const bool enabled = RangeValid(edtStartDate, edtEndDate) && cbxLedgerAccount->currentIndex() >= 0 &&
                         MayRun(this, OptionValue(cbxLocation));
    SetPrintEnabled(enabled);
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Names and values are paired by position: the nine names here must keep the order of the nine
// entries in QueryValues.
QStringList TKalmoraGeneralLedgerTrailReportForm::QueryParams() const
{
    return {QStringLiteral("StartDate"),  QStringLiteral("EndDate"),  QStringLiteral("DateType"),
            QStringLiteral("LedgerAccountID"), QStringLiteral("LocationID"), QStringLiteral("ZoneID"),
            QStringLiteral("ActionID"),   QStringLiteral("SecurityUserID"), QStringLiteral("UserID")};
}

QVariantList TKalmoraGeneralLedgerTrailReportForm::QueryValues() const
{
    using namespace KalmoraClassicOptions;
    TKalmoraUser *user = LoginUser();
    // An unreadable date becomes today in the query, so the service gets a real date in either
    // case.
    const QDate start = DateOf(edtStartDate), end = DateOf(edtEndDate);
    // Two different users go into the list. SecurityUserID is whoever is logged in, or 0 without a
    // login, while the last value, UserID, is the choice in the user combo.
    return {start.isValid() ? start : QDate::currentDate(),
            end.isValid() ? end : QDate::currentDate(),
            rbxByServiceDate->isChecked() ? 1 : 2,
            OptionValue(cbxLedgerAccount),
            LocationOf(cbxLocation),
            OptionValue(cbxZone),
            ReportID,
            user ? user->ID() : 0,
            OptionValue(cbxUser)};
}

bool TKalmoraGeneralLedgerTrailReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraGeneralLedgerTrailReportLocal;
    // Any value below 1 counts as all accounts, -1 included. The flag picks both the ReportType
    // parameter (1 for all, 2 for one) and the dataset that is really queried.
    const bool all = OptionValue(cbxLedgerAccount) < 1;
    const int location = LocationOf(cbxLocation);
    UseTitleLocation(this, location);
    // The dates go to the template as the text in the fields; the queries get them as QDate values
    // through QueryValues.
    AddParam(QStringLiteral("StartDate"), rptString, edtStartDate->text());
    AddParam(QStringLiteral("EndDate"), rptString, edtEndDate->text());
    AddParam(QStringLiteral("DateType"), rptInteger, rbxByServiceDate->isChecked() ? 1 : 2);
    AddParam(QStringLiteral("ReportType"), rptInteger, all ? 1 : 2);
    AddParam(QStringLiteral("LedgerAccountDesc"), rptString,
             Described(cbxLedgerAccount, QStringLiteral("All Ledger Accounts"), QStringLiteral("Ledger Account: ")));
    AddLocationDescription(this, cbxLocation);
    AddParam(QStringLiteral("UserDesc"), rptString, Described(cbxUser, QStringLiteral("All Users"), QStringLiteral("Entered by: ")));
    AddParam(QStringLiteral("ZoneDesc"), rptString, Described(cbxZone, QStringLiteral("All Zones"), QStringLiteral("Zone: ")));
    // The template always finds both datasets; the one not asked for is empty.
    if (all) {
        AddDataSet(QStringLiteral("LedgerAccounts"), CreateQuery(ServiceReport, Accounts, QueryParams(), QueryValues()));
        AddDataSet(QStringLiteral("LedgerTrail"), CreateTable(ServiceReport, Trail));
    } else {
        AddDataSet(QStringLiteral("LedgerTrail"), CreateQuery(ServiceReport, Trail, QueryParams(), QueryValues()));
        AddDataSet(QStringLiteral("LedgerAccounts"), CreateTable(ServiceReport, Accounts));
    }
    // The base class runs last, when the parameters and datasets are in place, and its answer
    // decides the result.
    return TKalmoraReportDialog::PrepareData(AMode);
}

// Returns a new list that the caller owns, or null when there is nothing to write. A query that
// opens but has no rows gives an empty list, not null.
QStringList *TKalmoraGeneralLedgerTrailReportForm::GetExportList()
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraGeneralLedgerTrailReportLocal;
    if (OptionValue(cbxLedgerAccount) != -1)
        return nullptr;
    std::unique_ptr<TDataSet> rows(OpenQuery(ServiceReport, Accounts, QueryParams(), QueryValues()));
    // A summary that could not be read is no empty summary: no file is written.
    if (!rows || !rows->Active()) {
        // The message needs the shared resources object; without it the failure is silent, but
        // null is returned either way.
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Export File"),
                                                QStringLiteral("Failed to export the ledger summary."),
                                                QStringLiteral("The ledger accounts could not be read; no file was written."));
        return nullptr;
    }
    // The unique_ptr frees the list if reading a row throws; release hands it over only once it is
    // complete.
    auto lines = std::make_unique<QStringList>();
    // Month, day and year run together as eight digits without separators. In the line the end
    // date comes third and the start date last.
    const QString end = DateOf(edtEndDate).toString(QStringLiteral("MMddyyyy"));
    const QString start = DateOf(edtStartDate).toString(QStringLiteral("MMddyyyy"));
    for (rows->First(); !rows->Eof(); rows->Next())
        *lines << QStringList{QStringLiteral("S"), rows->FieldByName(QStringLiteral("GL_SUFFIX_CODE"))->AsString(), end,
                              SignedAmount(rows->FieldByName(QStringLiteral("BALANCE"))->AsCurrency()),
                              rows->FieldByName(QStringLiteral("LEDGER_CODE"))->AsString(), start}
                      .join(QLatin1Char(','));
    return lines.release();
}

namespace KalmoraGeneralLedgerTrailReportLocal {
// A namespace-scope object: its constructor runs during static initialisation, so the module needs
// no call from elsewhere in this code.
const TKalmoraModuleRegistrar<TKalmoraGeneralLedgerTrailReportModule> Registrar;
} // namespace KalmoraGeneralLedgerTrailReportLocal
