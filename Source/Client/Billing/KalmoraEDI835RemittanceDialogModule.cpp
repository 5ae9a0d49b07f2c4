/*
 * Runs the import from file choice to report. ViewInitialize loads the code map, payors and
 * payment types; btnProcessClick checks the input, locks the controls and hands the decoded text
 * to ReadFile. There the reader fills groups, lines and adjustments, PostedBefore stops a repeat,
 * the row saver sends the rows in parts, and Post calls the server until no line is left. FBatchID
 * ties these steps together: reset at the start of a run and drawn before reading, it decides
 * whether Print is enabled and which result Done returns. Events are serviced during a run, so
 * SetRunning locks the controls first.
 */
#include "Billing/KalmoraEDI835RemittanceDialogModule.h"

#include "Billing/KalmoraEDI835RemittanceRows.h"
#include "Billing/KalmoraEDI835SelectPayorDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraRemittance.h"
#include "KalmoraUtils.h"
#include "Shell/KalmoraProgressWaitDialog.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace KalmoraEDI835RemittanceDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraEDI835RemittanceModule> Registrar;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Title = QStringLiteral("EDI835 Remittance");
// The invoice setting of the 837P claim files, whose payment types the import books with.
constexpr int ClaimSetting = 8;
// Sequence values drawn per call.
const QString PostingText = QStringLiteral("Please wait while processing payments...");

} // namespace KalmoraEDI835RemittanceDialogModuleLocal

TKalmoraEDI835RemittanceDialogModuleForm::TKalmoraEDI835RemittanceDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    setObjectName(QStringLiteral("KalmoraEDI835RemittanceDialogModuleForm"));
    setWindowTitle(Title);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, Title);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setColumnStretch(1, 1);
    // Puts the caption in column 0 and its control in column 1 of the same row; only column 1
    // stretches, so the controls take up the extra width.
    const auto add = [&](const QString &ACaption, QWidget *AControl, int ARow) {
        auto *caption = new TKControlLabel(this);
        caption->SetCaption(ACaption);
        caption->SetFocusControl(AControl);
        grid->addWidget(caption, ARow, 0);
        grid->addWidget(AControl, ARow, 1);
    };
    edtRemittanceFile = new TKButtonEdit(this);
    edtRemittanceFile->setObjectName(QStringLiteral("edtRemittanceFile"));
    ShowEllipsisButton(edtRemittanceFile);
    add(QStringLiteral(" Remittance File"), edtRemittanceFile, 0);
    edtPaymentDate = new TKCalendarEdit(this);
    edtPaymentDate->setObjectName(QStringLiteral("edtPaymentDate"));
    add(QStringLiteral(" Payment Date"), edtPaymentDate, 1);
    auto *note = new QLabel(QStringLiteral("Note: You may leave the payment date box blank if you want the default payment "
                                           "date specified in the remittance file."),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 2, 1);

    memRemittanceLog = NewFixedPitchLog(this, QStringLiteral("memRemittanceLog"), Title);
    chkApplyOverpayment = new QCheckBox(QStringLiteral("Apply overpayment to client balances during processing"), this);
    chkApplyOverpayment->setObjectName(QStringLiteral("chkApplyOverpayment"));
    add(QStringLiteral(" Log"), memRemittanceLog, 3);
    grid->setRowStretch(3, 1);
    grid->addWidget(chkApplyOverpayment, 4, 1);
    root->addLayout(grid, 1);

    AddModuleButtonRow(this, root,
                       {{&btnPrint, "btnPrint", "Print"}, {&btnProcess, "btnProcess", "Process"}, {&btnClose, "btnClose", "Done"}});
    // Process waits for a file name and Print for a batch number; OnChange below and SetRunning
    // turn them on.
    btnProcess->setEnabled(false);
    btnPrint->setEnabled(false);
    // Only an explicit "N" clears the box: without global settings the string is empty and the box
    // starts checked.
    const QString overpayment = GlobalSettings() ? GlobalSettings()->ApplyOverpaymentAfterEntry() : QString();
    chkApplyOverpayment->setChecked(overpayment != QLatin1String("N"));

    edtRemittanceFile->OnButtonClick = [this](QObject *) { edtRemittanceFileButtonClick(); };
    // Apart from SetRunning, which only turns Process off, this is the one place that sets it
    // after construction, so a finished run needs a change of the file field before the next one.
    edtRemittanceFile->OnChange = [this](QObject *) { btnProcess->setEnabled(!edtRemittanceFile->AsValue().isEmpty()); };
    connect(btnProcess, &QPushButton::clicked, this, [this] { btnProcessClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Once a batch is posted the screens that opened the dialog reload.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // The result hangs on a batch number being held, not on lines having been posted: ReadFile
        // sets FBatchID before it parses, and PostedBefore sets it to the earlier batch.
        setProperty("ModalResult", FBatchID > 0 ? mrOk : mrCancel);
        hide();
    });
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ViewInitialize(); };
    resize(900, 600);
}

// The claim-code map, the ERA payors and the payment types of setting 8.
void TKalmoraEDI835RemittanceDialogModuleForm::ViewInitialize()
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    // Each query that fails ends the loading there and leaves the later settings as they were;
    // CheckSettings then refuses a run if a required payment type is below 1.
    std::unique_ptr<TDataSet> codes(OpenQuery(Housekeeping, QStringLiteral("EDI835_CLAIMCODE"), QStringList(), QVariantList()));
    if (!codes)
        return;
    FSettings.ClaimCodes.clear();
    // The key joins both codes in upper case with an asterisk, and only the reason code is
    // trimmed: "co" and " 45 " become "CO*45". A lookup has to build its key the same way to find
    // the payment method.
    for (codes->First(); !codes->Eof(); codes->Next())
        FSettings.ClaimCodes.insert(codes->FieldByName(QStringLiteral("CLAIM_CODE"))->AsString().toUpper() +
                                        QLatin1Char('*') +
                                        codes->FieldByName(QStringLiteral("REASON_CODE"))->AsString().toUpper().trimmed(),
                                    codes->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"))->AsInteger());
    std::unique_ptr<TDataSet> payors(OpenQuery(Housekeeping, QStringLiteral("EDI835_PAYOR"), QStringList(), QVariantList()));
    if (!payors)
        return;
    // Cleared only after the query has succeeded, so a failed reload keeps the payors already
    // known. Names are stored in upper case; two rows differing only in case share one entry, and
    // the later ID wins.
    FEDI835Payors.clear();
    for (payors->First(); !payors->Eof(); payors->Next())
        FEDI835Payors.insert(payors->FieldByName(QStringLiteral("PAYOR_NAME"))->AsString().toUpper(),
                             payors->FieldByName(QStringLiteral("ID"))->AsInteger());
    std::unique_ptr<TDataSet> setting(
        OpenQuery(Lookup, QStringLiteral("INVOICE_SETTING"), {QStringLiteral("SettingID")}, {ClaimSetting}));
    if (!setting || setting->IsEmpty())
        return;
    const auto id = [&](const char *AField) { return setting->FieldByName(QLatin1String(AField))->AsInteger(); };
    // The column numbers say nothing of their use, so the pairing is fixed here: 2 is the
    // write-off type, whose reference text comes from PAYMENT_DESCRIPTION2, 3 direct deposit, 4
    // other and 5 non-payment. The last is the only one CheckSettings does not require.
    FSettings.CheckPaymentTypeID = id("PAYMENTMETHOD_ID");
    FSettings.WriteOffTypeID = id("PAYMENTMETHOD_ID2");
    FSettings.WriteOffRef = setting->FieldByName(QStringLiteral("PAYMENT_DESCRIPTION2"))->AsString();
    FSettings.DirectDepositPaymentTypeID = id("PAYMENTMETHOD_ID3");
    FSettings.OtherPaymentTypeID = id("PAYMENTMETHOD_ID4");
    FSettings.NonPaymentTypeID = id("PAYMENTMETHOD_ID5");
}

QString TKalmoraEDI835RemittanceDialogModuleForm::OpenFileDialog(QWidget *AParent, const QString &AFolder,
                                                                const QString &AFile)
{
    QFileDialog dialog(AParent, QString(), AFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!AFile.isEmpty())
        dialog.selectFile(AFile);
    // value(0) yields an empty string for an empty list, so callers need to test only for
    // emptiness, whether the dialog was cancelled or returned nothing.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

TKalmoraSegmentLog::TKalmoraSegmentLog(QPlainTextEdit *ALog) : FLog(ALog)
{
    // The clock has to run before the first Add, which compares its elapsed time with ShowEveryMs.
    FShown.start();
}

// Time is looked at only when a segment arrives. After a flush at 0 ms, a segment at 20 ms is
// held; one at 60 ms passes the 50 ms mark and both are shown together. Segments held after the
// last Add wait for Flush or the destructor.
void TKalmoraSegmentLog::Add(const QString &ASegment)
{
    FPending << ASegment;
    if (FShown.elapsed() >= ShowEveryMs)
        Flush();
}

void TKalmoraSegmentLog::Show()
{
    // One append for the joined text changes the document once, however many segments were
    // gathered. Without a log widget the segments are dropped by the clear below.
    if (!FPending.isEmpty() && FLog)
        FLog->appendPlainText(FPending.join(QLatin1Char('\n')));
    FPending.clear();
}

void TKalmoraSegmentLog::Flush()
{
    Show();
    QApplication::processEvents();
    // Restarted after the events are handled, so the time they took does not count towards the
    // next interval; otherwise a slow repaint could make every following Add flush again.
    FShown.restart();
}

void TKalmoraEDI835RemittanceDialogModuleForm::edtRemittanceFileButtonClick()
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    const int location = LoginUser() ? LoginUser()->BillingLocationID() : -1;
    // The folder is remembered per billing location and claim setting; without a logged-in user
    // the location is -1, both here and when the folder is stored below.
    const QString folder =
        VarToStr(CallFunc(Lookup, QStringLiteral("LastRemittanceDirectory"), {ClaimSetting, location}));
    const QString file = Seams::Call(ChooseFile, &TKalmoraEDI835RemittanceDialogModuleForm::OpenFileDialog, this, folder,
                                     edtRemittanceFile->AsValue());
    if (file.isEmpty())
        return;
    edtRemittanceFile->ChangeValue(file);
    QString chosenFolder = QFileInfo(file).absolutePath();
    // absolutePath ends in a slash only for a root folder. "/era/in/a.835" gives "/era/in" and is
    // stored as "/era/in/", while "/" stays as it is instead of becoming "//".
    if (!chosenFolder.endsWith(QLatin1Char('/')))
        chosenFolder += QLatin1Char('/');
    CallFunc(Operation, QStringLiteral("SetRemittanceDirectory"), {chosenFolder, ClaimSetting, location});
    // The log still holds the segments of the file read before, which would otherwise stand beside
    // the new file name.
    memRemittanceLog->clear();
}

// AWithReason puts the "Possible Reason(s)" heading above the text; callers pass false when the
// text already states the exact cause. Without the resources object nothing is shown, so callers
// must stop by their own return and not rely on the message.
void TKalmoraEDI835RemittanceDialogModuleForm::ImportFailed(const QString &AContent, bool AWithReason)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, KalmoraEDI835RemittanceDialogModuleLocal::Title,
                                            QStringLiteral("Failed to import remittance file."),
                                            AWithReason ? QStringLiteral("Possible Reason(s):\n\n") + AContent : AContent);
}

// The payment date, the file and the four payment types the import cannot do
// without, in order.
bool TKalmoraEDI835RemittanceDialogModuleForm::CheckSettings(const QString &AFileName)
{
    // A payment date typed wrong is no blank one: the default date would
    // post every payment on a day the user did not mean.
    if (!edtPaymentDate->IsTextValid()) {
        ImportFailed(QStringLiteral("The payment date \"%1\" is not a valid date.").arg(edtPaymentDate->Text()), false);
        edtPaymentDate->setFocus();
        return false;
    }
    if (!QFileInfo::exists(AFileName)) {
        ImportFailed(QStringLiteral("The file \"%1\" does not exist!").arg(AFileName));
        return false;
    }
    // The order of the entries is the order of reporting: the loop stops at the first type below
    // 1, so a user with two missing types sees the second only after the first is defined.
    const std::pair<int, const char *> required[] = {
        {FSettings.CheckPaymentTypeID, "Default check payment type is not defined."},
        {FSettings.WriteOffTypeID, "Default write off payment type is not defined."},
        {FSettings.DirectDepositPaymentTypeID, "Default direct deposit payment type is not defined."},
        {FSettings.OtherPaymentTypeID, "Default other payment type is not defined."}};
    for (const auto &[id, reason] : required)
        if (id < 1) {
            ImportFailed(QLatin1String(reason));
            return false;
        }
    return true;
}

// Both directions leave Process disabled, which keeps a file from being run twice by a second
// click. Print comes back only with a positive FBatchID, so that field must have its final value
// before the call with false.
void TKalmoraEDI835RemittanceDialogModuleForm::SetRunning(bool ARunning)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtRemittanceFile, edtPaymentDate, btnClose})
        w->setEnabled(!ARunning);
    btnPrint->setEnabled(!ARunning && FBatchID > 0);
    btnProcess->setEnabled(false);
}

void TKalmoraEDI835RemittanceDialogModuleForm::btnProcessClick()
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    const QString fileName = edtRemittanceFile->AsValue();
    if (!CheckSettings(fileName))
        return;
    // The guards are destroyed in reverse order on every way out, exceptions included: the
    // controls are unlocked first, then the automatic logout resumes. Both are set up after
    // CheckSettings, so a refused run changes neither.
    SuspendAutoLogout();
    const TFinally resume([this] { ResumeAutoLogout(); });
    // Forgets the batch of the previous run; if the file cannot be opened, SetRunning(false) then
    // leaves Print disabled instead of offering the old report.
    FBatchID = -1;
    memRemittanceLog->clear();
    SetRunning(true);
    const TFinally end([this] { SetRunning(false); });
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ImportFailed(QStringLiteral("The file \"%1\" does not exist!").arg(fileName));
        return;
    }
    ReadFile(QString::fromUtf8(file.readAll()));
}

// Reads the file into the three sets and, when the file is sound, sends
// them and has the server post the batch.
void TKalmoraEDI835RemittanceDialogModuleForm::ReadFile(const QString &AText)
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    // These sets receive the first part of each kind of row. They are opened before a batch number
    // is drawn, so a failed query uses up no sequence value.
    std::unique_ptr<TDataSet> groups(OpenQuery(Operation, QStringLiteral("REMITTANCE_GROUP"), QStringList(), QVariantList()));
    std::unique_ptr<TDataSet> lines(OpenQuery(Operation, QStringLiteral("REMITTANCE"), QStringList(), QVariantList()));
    std::unique_ptr<TDataSet> adjustments(
        OpenQuery(Operation, QStringLiteral("REMITTANCE_ADJUSTMENT"), QStringList(), QVariantList()));
    if (!groups || !lines || !adjustments)
        return;
    // Works on a copy because remove changes the string in place; the reader still gets AText with
    // its line breaks.
    if (QString(AText).remove(QStringLiteral("\r\n")).trimmed().isEmpty()) {
        ImportFailed(QStringLiteral("The file is empty."));
        return;
    }
    // From here on FBatchID is positive, so Print is enabled at the end even when the reading
    // fails or the user declines to post.
    FBatchID = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_BATCH"), 1}));
    // The entered date and today's date go into a copy, so they hold for this run only and
    // FSettings stays as ViewInitialize loaded it.
    TKalmoraEDI835Settings settings = FSettings;
    settings.EnteredPaymentDate = edtPaymentDate->AsDate();
    settings.Today = QDate::currentDate();
    TKalmoraEDI835Reader reader(settings);
    reader.EDI835Payors = FEDI835Payors;
    // Row IDs come from the server's sequences a block at a time.
    QHash<QString, std::pair<int, int>> drawn; // sequence -> next, last
    // GetValue returns the last number of the block drawn. If IDBlock were 100 and the call
    // returned 500, the IDs 401 to 500 would be handed out before the next call. A sequence met
    // for the first time has next at 0, which forces a draw. Numbers left over at the end of the
    // run are not used, so gaps in the IDs are normal.
    reader.NextID = [this, &drawn](const QString &ASequence) {
        auto &[next, last] = drawn[ASequence];
        if (next == 0 || next > last) {
            last = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {ASequence, KalmoraRemittance::IDBlock}));
            next = last - KalmoraRemittance::IDBlock + 1;
        }
        return next++;
    };
    TKalmoraSegmentLog log(memRemittanceLog);
    // Flushes first, so the log shows the segments up to the payor in question while the user
    // decides.
    reader.MatchPayor = [this, &log](const QString &AName, const QString &AStreet, const QString &ACityStateZip) {
        log.Flush();
        return MatchPayor(AName, AStreet, ACityStateZip);
    };
    reader.OnSegment = [&log](int, const QString &ASegment) { log.Add(ASegment); };
    const bool read = reader.Read(AText);
    log.Flush();
    // Taken back before the result is tested, so payors the reader has linked stay known to the
    // next run even when this file fails.
    FEDI835Payors = reader.EDI835Payors;
    if (!read) {
        // The reason alone, as the import's messages state it; the segment
        // at fault is the last one the remittance log shows.
        const bool interchange = reader.Error.startsWith(QLatin1String("Interchange Control Number"));
        ImportFailed(reader.Error, !interchange);
        return;
    }
    // Has to come before the saver: rows sent for a remittance already posted would need
    // discarding again.
    if (PostedBefore(reader))
        return;
    try {
        if (KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(PostingText, 0, int(reader.Lines.size()), true, true);
        // Declared inside the try block, so leaving it by an exception closes the wait box before
        // a handler below shows its message.
        const TFinally idle([] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        });
        TKalmoraRemittanceRowSaver saver;
        // The saver knows no server functions itself; these callbacks give it the Operation
        // service. Discard covers failures within Save only: when Post fails afterwards, the saved
        // rows are kept.
        saver.Open = [this](const QString &AFunc) { return OpenQuery(Operation, AFunc, QStringList(), QVariantList()); };
        saver.Apply = [this](const QString &, TDataSet *ARows) { ApplyChange(ARows); };
        saver.PartSaved = [] { QApplication::processEvents(); };
        saver.Discard = [this] { CallFunc(Operation, QStringLiteral("DiscardRemittanceRows"), {FBatchID}); };
        saver.Save(reader, FBatchID, QDateTime::currentDateTime(), groups.get(), lines.get(), adjustments.get());
        Post(reader.InterchangeNumber, int(reader.Lines.size()));
    } catch (const EAbort &) {
        // Ends quietly: the user has declined the question in Post, or a set for a further part
        // could not be opened.
        return;
    } catch (const std::exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, Title, QStringLiteral("Failed to process."),
                                                QString::fromUtf8(e.what()));
        return;
    }
    // The guard in btnProcessClick would unlock the controls only after this method returns, too
    // late for the test of btnPrint below. Its second call repeats the same state and changes
    // nothing.
    SetRunning(false);
    if (btnPrint->isEnabled())
        btnPrintClick();
}

// A remittance posted before is not run again: the user is told when, and
// Print shows that posting's report.
bool TKalmoraEDI835RemittanceDialogModuleForm::PostedBefore(const TKalmoraEDI835Reader &AReader)
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    // One key per payment group, sent with the interchange number, so the server can compare the
    // payments themselves as well.
    QStringList payments;
    for (const TKalmoraRemittanceGroup &group : AReader.Groups)
        payments << KalmoraRemittance::PaymentKey(group.CheckNo, group.Amount);
    const QString before = VarToStr(CallFunc(Lookup, QStringLiteral("EDI835PostedBefore"),
                                             {AReader.InterchangeNumber, payments.join(QLatin1Char('\n'))}));
    // The answer is the batch number, an equals sign and an ISO date-time: "412=" and a stamp
    // gives batch 412. An empty answer converts to 0, which means not posted before.
    const int batch = before.section(QLatin1Char('='), 0, 0).toInt();
    if (batch <= 0)
        return false;
    // Replaces the number drawn for this run, which stays unused; Print and the dialog's result
    // now refer to the earlier batch.
    FBatchID = batch;
    const QDateTime stamp = QDateTime::fromString(before.section(QLatin1Char('='), 1), Qt::ISODate);
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtWarning, Title, KalmoraRemittance::PostedBeforeText(),
            QStringLiteral("It was posted on %1: nothing of it is posted again. Print shows the report of that posting.")
                .arg(FieldFormat::DisplayDateTime(stamp)));
    return true;
}

int TKalmoraEDI835RemittanceDialogModuleForm::MatchPayor(const QString &AName, const QString &AStreet,
                                                          const QString &ACityStateZip)
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    // Ignored, the payor stays unlinked and is asked for again at its next N4.
    QStringList payors;
    TKalmoraEDI835SelectPayorDialogForm dialog;
    // A cancelled dialog and a confirmed one without a selection both count as ignored and create
    // nothing on the server.
    if (!dialog.Execute(AName, AStreet, ACityStateZip, payors) || payors.isEmpty())
        return -1;
    // The name goes up in upper case, the form ViewInitialize uses for its keys. All payors picked
    // are sent as one comma-separated list, and the call's result becomes the reader's payor ID.
    return VarToInt(CallFunc(Operation, QStringLiteral("CreateEDI835Payor"),
                             {-1, AName.toUpper(), AStreet, ACityStateZip, payors.join(QLatin1Char(','))}));
}

// Has the server post the batch a part at a time, the wait box counting the
// lines posted. When the lines do not add up to the payment the server
// posts nothing and says why; the user may then post them as they are.
void TKalmoraEDI835RemittanceDialogModuleForm::Post(const QString &AInterchange, int ALines)
{
    using namespace KalmoraEDI835RemittanceDialogModuleLocal;
    // Once true it goes with every later call, so the question is asked at most once per batch.
    bool accepted = false;
    for (;;) {
        int left = 0;
        try {
            // Each call posts at most one part and returns how many lines are left; the loop ends
            // when that reaches 0, so it relies on the server bringing the number down.
            left = VarToInt(CallFunc(Operation, QStringLiteral("EDI835_RemittanceByClient"),
                                     QVariantList{FBatchID, AInterchange, BoolToYN(chkApplyOverpayment->isChecked()),
                                                  LoginUser() ? LoginUser()->LoginLocationID() : -1, BoolToYN(accepted),
                                                  KalmoraRemittance::PostLinesPerCall}));
        } catch (const std::exception &e) {
            const QString why = QString::fromUtf8(e.what());
            // The server's sentence may stand behind other text in the exception, so it is
            // searched for and the question shows the message from there on. Any other error, or
            // the same one after the user has agreed, goes on to ReadFile.
            const qsizetype at = why.indexOf(KalmoraRemittance::TotalsDifferText());
            if (accepted || at < 0)
                throw;
            // Declined, the saved rows stay as read and nothing of them posts
            // (the batch's report says so); the file may be imported again.
            if (!KalmoraCustomResources ||
                !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Confirmation"), why.mid(at),
                                                          QStringLiteral("Post the service lines as they are?"), false))
                throw EAbort();
            // The question closed the wait box.
            KalmoraCustomResources->BeginWait(PostingText, 0, ALines, true, true);
            accepted = true;
            continue;
        }
        // With 120 lines and 70 left the box stands at 50. The lower limit of 0 covers a server
        // count above ALines.
        if (TKalmoraProgressWaitDialogForm *wait = GlobalResources() ? GlobalResources()->ProgressDialog() : nullptr)
            wait->SetPosition(std::max(0, ALines - left));
        QApplication::processEvents();
        if (left <= 0)
            return;
    }
}

void TKalmoraEDI835RemittanceDialogModuleForm::btnPrintClick()
{
    // Also called by ReadFile after a successful run. The report gets the bare file name, without
    // its folder.
    if (FBatchID > 0)
        Launch(QStringLiteral("M_B_T"), {QStringLiteral("BatchID"), QStringLiteral("FileName")},
               {FBatchID, QFileInfo(edtRemittanceFile->AsValue()).fileName()});
}
