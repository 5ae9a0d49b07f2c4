/*
 * Posts the charges of timesheets up to a chosen date, for one provider or for all of them, as a
 * single batch. The click handler checks the entries, takes a process lock so that one person
 * posts at a time, fetches the chargeable rows and hands them to the row loop. Each row is priced,
 * passed through the billing rules and posted under the batch id held in FBatchID, which the
 * handler clears and the loop fills from the rows. A run that gets through its rows is then
 * committed, while one that stops or throws has its batch deleted. The dialog closes when the
 * commit succeeds or there was nothing to commit, and otherwise stays open for another try.
 */
#include "KalmoraTimeSheetPostDialogModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "KalmoraNewTransaction.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraChargePosting.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "KalmoraClasses.Charges.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace KalmoraTimeSheetPostDialogModuleLocal {

// Nothing here refers to this object again: its constructor runs during static initialisation, so
// removing it as unused would lose whatever the registrar does.
const TKalmoraModuleRegistrar<TKalmoraTimeSheetPostModule> Registrar;
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// Doubles as the key of the process lock. It is paired with record 0 whatever provider or date is
// chosen, so two runs for different providers still exclude each other.
constexpr int ProcessID = KalmoraActionRights::PostTimesheet;

void Show(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    // Without the resources object the message is dropped, so callers must not rely on it having
    // been seen.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

void Hint(QWidget *AControl, const QString &AText)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
}

} // namespace KalmoraTimeSheetPostDialogModuleLocal

TKalmoraTimeSheetPostDialogModuleForm::TKalmoraTimeSheetPostDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTimeSheetPostDialogModuleForm"));
    setWindowTitle(QStringLiteral("Timesheet Post Options"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddTitleStrip(root, QStringLiteral("Post Timesheet"));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 0);
    const auto add = [&](const QString &ACaption, QWidget *AControl, int ARow) {
        auto *l = new TKControlLabel(this);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        grid->addWidget(l, ARow, 0);
        grid->addWidget(AControl, ARow, 1);
    };
    cbxProviders = new TKComboBox(this);
    cbxProviders->setObjectName(QStringLiteral("cbxProviders"));
    cbxProviders->SetStyle(kbsDropdownList);
    add(QStringLiteral(" Provider"), cbxProviders, 0);
    edtDate = new TKCalendarEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    add(QStringLiteral(" Up to date"), edtDate, 1);
    root->addLayout(grid);

    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress2 = new QLabel(this);
    lblProgress2->setObjectName(QStringLiteral("lblProgress2"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // Hidden from the start; SetIdle brings the dialog back to this same state after a run.
    for (QWidget *w : {static_cast<QWidget *>(lblProgress), static_cast<QWidget *>(lblProgress2),
                       static_cast<QWidget *>(ProgressBar)}) {
        w->setVisible(false);
        root->addWidget(w);
    }
    root->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    btnPost = new QPushButton(QStringLiteral("Post"), this);
    btnPost->setObjectName(QStringLiteral("btnPost"));
    btnClose = new QPushButton(QStringLiteral("Done"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnPost);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnPost, &QPushButton::clicked, this, [this] { btnPostClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Set before hiding, so that whatever reacts to the dialog going away already finds the
        // result.
        setProperty("ModalResult", mrCancel);
        hide();
    });
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ViewInitialize(); };
    resize(420, 240);
}

// Fills the provider list and preselects an entry. Without a login user the lookup is made for
// user 0, nothing is preselected here and the list stays disabled.
void TKalmoraTimeSheetPostDialogModuleForm::ViewInitialize()
{
    TKalmoraUser *user = LoginUser();
    const int userID = user ? user->ID() : 0;
    QStringList providers =
        VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Providers"), {userID}));
    // Only a user who sees every provider and may post others' services
    // posts for all of them.
    const bool all = user && user->ViewType() == QLatin1String("A")
                     && user->Granted(KalmoraActionRights::PostForOtherProviders, KALMORA_PERMISSION_ACCESS, -1);
    // The -1 behind the equals sign is the value of the entry, and the posting query later
    // receives it as its ProviderID.
    if (all)
        providers.prepend(QStringLiteral("<All Providers>=-1"));
    cbxProviders->SetItems(providers);
    if (all)
        cbxProviders->SetAsInteger(-1);
    else if (user)
        cbxProviders->SetAsInteger(user->ProviderID());
    // Locking the list is what holds other users to the provider preselected for them.
    cbxProviders->setEnabled(all);
    edtDate->SetAsDate(QDate::currentDate());
}

// Stops at the first missing entry and points at its control. It runs before the lock is taken, so
// a refusal leaves nothing to undo.
bool TKalmoraTimeSheetPostDialogModuleForm::CheckEntries()
{
    using namespace KalmoraTimeSheetPostDialogModuleLocal;
    if (!edtDate->AsDate().isValid()) {
        Hint(edtDate, QStringLiteral("Date is missing."));
        return false;
    }
    if (!cbxProviders->ValueExists()) {
        Hint(cbxProviders, QStringLiteral("Provider is missing."));
        return false;
    }
    return true;
}

// Runs from the clean-up guard of btnPostClick, and so also after a failed query or an exception;
// without it the buttons would stay disabled.
void TKalmoraTimeSheetPostDialogModuleForm::SetIdle()
{
    btnPost->setEnabled(true);
    btnClose->setEnabled(true);
    lblProgress->setVisible(false);
    lblProgress2->setVisible(false);
    ProgressBar->setVisible(false);
}

void TKalmoraTimeSheetPostDialogModuleForm::btnPostClick()
{
    using namespace KalmoraTimeSheetPostDialogModuleLocal;
    if (!CheckEntries())
        return;
    // An empty answer means the lock is now ours; otherwise it names the holder. The refusal
    // returns before the guard below exists, so somebody else's lock is never released from here.
    const QString holder = LockProcess(ProcessID, 0);
    if (!holder.isEmpty()) {
        Show(mtError, QStringLiteral("Timesheet"), QStringLiteral("Unable to post timesheet(s)"),
             QStringLiteral("%1 is posting timesheets. Only one person can process at same time.").arg(holder));
        return;
    }
    // Keeps a second click from starting another run inside this one, should events be handled
    // while the calls below wait.
    btnPost->setEnabled(false);
    btnClose->setEnabled(false);
    // The dialog can stay open after a failed run, and PostRows takes a batch id from the rows
    // only while this is below 1. A leftover id would put the new charges into the old batch.
    FBatchID = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SuspendAutoLogout();
    // The lock, the cursor and the auto-logout are given back on every way out.
    bool unlocked = false;
    // Called once by hand before the closing messages and again by the guard. The flag makes the
    // second call do nothing; otherwise it would pop an override cursor that this run did not set
    // and unlock twice.
    const auto release = [&] {
        if (unlocked)
            return;
        unlocked = true;
        UnlockProcess(ProcessID, 0);
        QApplication::restoreOverrideCursor();
        ResumeAutoLogout();
    };
    TFinally cleanUp{[&] {
        release();
        SetIdle();
    }};
    lblProgress->setText(QStringLiteral("Please wait while retrieving the data..."));
    lblProgress->setVisible(true);
    std::unique_ptr<TDataSet> rows(OpenQuery(
        QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TIMESHEET_CHARGE"),
        {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")},
        {cbxProviders->AsInteger(), edtDate->AsDate(), QStringLiteral("Y")}));
    lblProgress->setVisible(false);
    if (!rows)
        return;
    // Stays true when the query finds no rows, so the dialog then simply closes with mrOk. A
    // stopped run or a failed commit turns it false and keeps the dialog open.
    bool close = true;
    bool stopped = false;
    if (!rows->IsEmpty()) {
        stopped = PostRows(rows.get()) == TRunEnd::Stopped;
        rows.reset();
        close = !stopped && CommitBatch();
    }
    // Given back before the warning, so that nobody else is kept from posting, and no wait cursor
    // shows, while the message waits for an answer.
    release();
    // A stopped run gets no message here. With that ruled out, close is false only when
    // CommitBatch failed on an existing batch.
    if (!close && FBatchID > 0 && !stopped)
        Show(mtWarning, QStringLiteral("New Treatment"), QStringLiteral("Failed to create timesheet charge(s)!"),
             QStringLiteral("1) No timesheet found, or\n2) Timesheet(s) have not yet been finalized."));
    if (close) {
        setProperty("ModalResult", mrOk);
        hide();
    }
}

// Posts the rows in query order and reports whether the run got through. On Stopped the batch has
// already been deleted, including charges of earlier rows, so the caller must not commit it.
TKalmoraTimeSheetPostDialogModuleForm::TRunEnd TKalmoraTimeSheetPostDialogModuleForm::PostRows(TDataSet *ARows)
{
    // The upper bound is one less than the row count, 11 for 12 rows, and is kept from going below
    // 0.
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while posting timesheet(s)..."), 0,
                                          std::max(0, ARows->RecordCount() - 1), true, false);
    TFinally closeWait{[] {
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
    }};
    TRunEnd end = TRunEnd::Done;
    try {
        for (ARows->First(); !ARows->Eof(); ARows->Next()) {
            // The first positive BATCH_ID becomes the batch of the whole run; ids in later rows
            // are ignored. It must be set before PostRow, which copies it into the charge.
            if (FBatchID < 1)
                FBatchID = ARows->FieldByName(QStringLiteral("BATCH_ID"))->AsInteger();
            const TRowOutcome outcome = PostRow(ARows);
            if (outcome == TRowOutcome::Stop) {
                end = TRunEnd::Stopped;
                break;
            }
            if (outcome == TRowOutcome::Posted && KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
    } catch (...) {
        end = TRunEnd::Stopped;
        // Charges of a batch that is never committed must not stay behind.
        if (FBatchID > 0)
            CallFunc(KalmoraTimeSheetPostDialogModuleLocal::Operation, QStringLiteral("DeleteBatchTransaction"),
                     {FBatchID});
        // Passed on after the deletion, so the wait window closes and the guard in btnPostClick
        // still gives back the lock.
        throw;
    }
    // The same deletion for a stop without an exception. It stands outside the try block, so a
    // failure of this call does not trigger a second deletion.
    if (end == TRunEnd::Stopped && FBatchID > 0)
        CallFunc(KalmoraTimeSheetPostDialogModuleLocal::Operation, QStringLiteral("DeleteBatchTransaction"),
                 {FBatchID});
    return end;
}

// Commits the charges first, then has the timesheets posted for the same batch. A result of 0 from
// that second call counts as failure and leads to the caller's warning.
bool TKalmoraTimeSheetPostDialogModuleForm::CommitBatch()
{
    // No row carried a batch id, so there is nothing to commit; this counts as success and lets
    // the dialog close.
    if (FBatchID < 1)
        return true;
    KalmoraCommitChargeBatch(*this, FBatchID, QStringLiteral("N"));
    return VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("PostTimeSheet"), {FBatchID})) >= 1;
}

// Turns one row into a charge. Skipped passes over this row only, while Stop ends the run and
// costs the whole batch, so a new early return must choose between them with care.
TKalmoraTimeSheetPostDialogModuleForm::TRowOutcome TKalmoraTimeSheetPostDialogModuleForm::PostRow(TDataSet *ARow)
{
    using namespace KalmoraTimeSheetPostDialogModuleLocal;
    const auto field = [ARow](const char *AName) { return ARow->FieldByName(QString::fromLatin1(AName)); };
    TKalmoraNewTransaction t;
    t.FeeID = field("SERVICE_FEEID")->AsInteger();
    if (t.FeeID <= 0)
        return TRowOutcome::Skipped;
    t.IncidentID = field("INCIDENT_ID")->AsInteger();
    t.ServiceDate = field("APPOINTMENT_DATE")->AsDate();
    t.FeePackageID = field("FEEPACKAGE_ID")->AsInteger();
    t.Duration = field("DURATION")->AsInteger();
    t.Visits = field("VISITS")->AsInteger();
    t.Quantity = field("QUANTITY")->AsInteger();
    QStringList statistics;
    if (!KalmoraReadChargeStatistics(*this, t.IncidentID, statistics))
        return TRowOutcome::Stop;
    // Names and values are matched by position, so both lists must change together. TransactionID
    // is -1 because the row has no charge yet, and the units come from the row because t.Units is
    // not filled until the rate is fetched.
    std::unique_ptr<TDataSet> ruleRows(OpenQuery(
        Operation, QStringLiteral("BILLING_RULES_TIMESHEET"),
        {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"),
         QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Duration"), QStringLiteral("Visits"),
         QStringLiteral("Quantity"), QStringLiteral("Units")},
        {-1, t.IncidentID, t.ServiceDate, t.FeePackageID, t.FeeID, t.Duration, t.Visits, t.Quantity,
         CurrencyToVariant(field("UNITS")->AsCurrency())}));
    if (!ruleRows)
        return TRowOutcome::Stop;
    std::unique_ptr<TKalmoraBillingRules> rules =
        CreateBillingRules(KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0, ruleRows.get());
    // May be null when no rule is active on the service date; the rate is then asked for with
    // party -1.
    TKalmoraBillingRuleEntry *active = rules ? rules->ActiveRule(t.ServiceDate) : nullptr;
    bool special = false;
    try {
        // Only this call is inside the try block. Exceptions from the other steps go up to
        // PostRows, which deletes the batch.
        t.Rate = GetIncidentRate(t.IncidentID, t.FeePackageID, t.FeeID, t.Duration, t.Visits, t.Quantity,
                                 field("UNITS")->AsCurrency(), active ? active->PartyID : -1, QVariant(), t.Rate4,
                                 t.Units, t.HourlyRate, special, t.ExtensionTypeID);
    } catch (const std::exception &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        if (kind != QLatin1String(KalmoraErrorKind::FeeIsNotAvailable)) {
            // Any other refusal prices the charge at nothing.
            t.Rate = t.Rate4 = t.HourlyRate = t.Units = Currency();
            t.ExtensionTypeID = -1;
        } else {
            Show(mtWarning, QStringLiteral("New Treatment"), QStringLiteral("Invalid fee code."),
                 QStringLiteral("Fee Code: ") + FeeNotAvailableText(message));
            // With FeePackageID 12 an unavailable fee loses just this row; with 0 it stops the run
            // and the batch is deleted.
            return t.FeePackageID > 0 ? TRowOutcome::Skipped : TRowOutcome::Stop;
        }
    }
    t.ProviderID = field("PROVIDER_ID")->AsInteger();
    // Of a service given by several providers only the lead provider's charge carries money.
    if (t.ProviderID == field("LEAD_PROVIDERID")->AsInteger()) {
        // Must come before the rules are applied, as they work on Amount and Amount4. With a rate
        // of 80.00 and lead provider 7, the row of provider 7 gets 80.00, while that of provider 9
        // keeps the initial amounts although its Rate is also 80.00.
        t.Amount = t.OriginalAmount = t.Rate;
        t.Amount4 = t.OriginalAmount4 = t.Rate4;
    }
    TStringList warnings;
    if (!rules || !rules->Apply(t.ServiceDate, t.Amount, t.Amount4, t.Visits, t.Units, &warnings))
        return TRowOutcome::Posted;
    t.Description = field("FEE_DESCRIPTION")->AsString();
    t.LocationID = field("SERVICELOCATION_ID")->AsInteger();
    t.Modifiers = {field("MODIFIER_CODE1")->AsString(), field("MODIFIER_CODE2")->AsString(),
                   field("MODIFIER_CODE3")->AsString(), field("MODIFIER_CODE4")->AsString()};
    t.AllowCompensation = true;
    // Anything other than exactly Y, an empty field included, counts as no; AT_HOME below is read
    // the same way.
    t.ProgressNoteRequired = field("PROGRESSNOTE_REQUIRED")->AsString() == QLatin1String("Y");
    t.GroupIndex = field("GROUP_INDEX")->AsInteger();
    t.ActualDuration = field("ACTUAL_DURATION")->AsInteger();
    t.TreatmentLocationID = field("TREATMENTLOCATION_ID")->AsInteger();
    t.AtHome = field("AT_HOME")->AsString() == QLatin1String("Y");
    // Ties the charge to the run: both the commit and DeleteBatchTransaction find their charges by
    // this id alone.
    t.BatchID = FBatchID;
    KalmoraPostCharge(*this, t, statistics, *rules, QStringLiteral("Y"));
    return TRowOutcome::Posted;
}
