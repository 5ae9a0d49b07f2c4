/*
 * Runs a report from an options dialog: the chosen action loads data batch by batch, fills a
 * template and prints, previews, emails, exports or designs the result. PrintReport and
 * PreviewReport both go through RunBatches, which clears the old data for each batch, loads the
 * new and calls back to build pages; Output then receives the finished job. FPrintStyle decides
 * which actions are enabled, and FRunning blocks a second run while events are processed. Cancel
 * sets FTerminated, which is checked between batches. The static accessors hold hooks shared by
 * all dialogs.
 */
#include "KalmoraReportDialog.h"

#include "DB.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraResources.h"
#include "KalmoraReportOptionDialog.h"
#include "KalmoraReportResources.h"
#include "KalmoraEmailReport.h"
#include "KalmoraSMTPClient.h"
#include "ReportExport.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportTemplate.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportPrint.h"
#include "Variants.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextStream>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace KalmoraReportDialogLocal {
const QString ServiceReport = QStringLiteral("SERVICE_REPORT");
const QString FaxValue = QStringLiteral("@QVFAX");
constexpr int MaxOptionsLength = 4096;
constexpr int MaxFaxBatches = 100;
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;

// A text as the engine's expressions read it.
QString Quoted(const QString &AText)
{
    // Doubling the inner quotes keeps the text one literal: it's becomes 'it''s', where a lone
    // quote would end the literal after it.
    QString t = AText;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The stock handler behind Output(): mode 1 sends the prepared pages to the printer, any other
// mode opens a preview window. With no printer chosen the options keep their default printer name.
void DefaultOutput(TKalmoraReportDialog *ADialog, int AMode)
{
    if (AMode == 1) {
        TKPrintOptions options;
        const QString printer = ADialog->cbxPrinters->currentText();
        if (!printer.isEmpty())
            options.PrinterName = printer;
        PrintReport(ADialog->PreparedPages(), options, ADialog);
        return;
    }
    auto *preview = new TKReportPreview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(ADialog->windowTitle());
    preview->SetReport(ADialog->Report());
    preview->SetPages(&ADialog->PreparedPages());
    QObject::connect(ADialog, &QObject::destroyed, preview, &QWidget::close);
    preview->show();
}
} // namespace KalmoraReportDialogLocal

QString PrintStyleCaption(int AStyle)
{
    // Indexed by the style's value, so the order must match the enumeration, with psPrint at 0 and
    // psSend at 9; a style inserted in the middle needs its caption in the same place. The doubled
    // && shows as a single & on a button.
    static const char *const captions[] = {"Print", "Post && Print", "Email",        "Post && Email",   "Fax",
                                           "Post && Fax", "Prepare File", "Prepare && Send", "Export", "Send"};
    if (AStyle < psPrint || AStyle > psSend)
        return QStringLiteral("???");
    return QString::fromLatin1(captions[AStyle]);
}

// Where set, this supplies the template's bytes by report name, and RunTemplate does not turn to
// the client report resources. Like the other static accessors it returns a reference, so
// assigning through it changes the hook for every dialog.
std::function<QByteArray(const QString &)> &TKalmoraReportDialog::TemplateSource()
{
    static std::function<QByteArray(const QString &)> source;
    return source;
}

// Receives the dialog after a run: mode 1 from PrintReport, mode 2 from EndPreviewing. It starts
// as DefaultOutput and is called without a test for empty, so a replacement must be callable.
std::function<void(TKalmoraReportDialog *, int)> &TKalmoraReportDialog::Output()
{
    static std::function<void(TKalmoraReportDialog *, int)> output = KalmoraReportDialogLocal::DefaultOutput;
    return output;
}

// Set this before a dialog is built: the constructor decides the Designer button's visibility from
// it once, while UpdateActions reads it again for the enabled state.
bool &TKalmoraReportDialog::DebugState()
{
    static bool debug = false;
    return debug;
}

std::function<bool()> &TKalmoraReportDialog::RecordViewLog()
{
    static std::function<bool()> flag;
    return flag;
}

std::function<QStringList()> &TKalmoraReportDialog::PrinterNames()
{
    static std::function<QStringList()> names;
    return names;
}

TKalmoraReportDialog::TKalmoraReportDialog(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent), FReport(std::make_unique<TKReport>())
{
    setWindowTitle(QStringLiteral("Report Options"));
    resize(552, 456);
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    if (!root) {
        root = new QVBoxLayout(this);
        root->setContentsMargins(0, 40, 0, 0);
    }
    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    tabGeneral = new QWidget(pgcOptions);
    GeneralLayout = new QVBoxLayout(tabGeneral);
    GeneralLayout->setContentsMargins(12, 12, 12, 12);
    pgcOptions->addTab(tabGeneral, QStringLiteral("General"));
    tshPrinter = new QWidget(pgcOptions);
    tshPrinter->setObjectName(QStringLiteral("tshPrinter"));
    auto *printerLayout = new QHBoxLayout(tshPrinter);
    printerLayout->addWidget(new QLabel(QStringLiteral("Name:"), tshPrinter));
    cbxPrinters = new QComboBox(tshPrinter);
    cbxPrinters->setObjectName(QStringLiteral("cbxPrinters"));
    printerLayout->addWidget(cbxPrinters, 1);
    printerLayout->setAlignment(Qt::AlignTop);
    pgcOptions->addTab(tshPrinter, QStringLiteral("Printer"));
    root->addWidget(pgcOptions, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    btnDesigner = new QPushButton(QStringLiteral("Designer"), this);
    btnDesigner->setObjectName(QStringLiteral("btnDesigner"));
    btnDesigner->setVisible(DebugState());
    chkExport = new QCheckBox(QStringLiteral(" Do you want to export? "), this);
    chkExport->setObjectName(QStringLiteral("chkExport"));
    chkExport->setVisible(false);
    buttons->addWidget(btnDesigner);
    buttons->addWidget(chkExport);
    buttons->addStretch();
    btnPreview = new QPushButton(QStringLiteral("Preview"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    auto action = [this](const QString &AName, const QString &ACaption) {
        auto *a = new QAction(ACaption, this);
        a->setObjectName(AName);
        return a;
    };
    actPrint = action(QStringLiteral("actPrint"), QStringLiteral("Print"));
    actPreview = action(QStringLiteral("actPreview"), QStringLiteral("Preview"));
    actCancel = action(QStringLiteral("actCancel"), QStringLiteral("Cancel"));
    actDesigner = action(QStringLiteral("actDesigner"), QStringLiteral("Designer"));
    actConfig = action(QStringLiteral("actConfig"), QStringLiteral("Properties..."));
    actEmail = action(QStringLiteral("actEmail"), QStringLiteral("Email"));
    connect(actPrint, &QAction::triggered, this, [this] { PrintAction(); });
    connect(actPreview, &QAction::triggered, this, [this] { PreviewAction(); });
    connect(actCancel, &QAction::triggered, this, [this] { CancelAction(); });
    connect(actEmail, &QAction::triggered, this, [this] { EmailAction(); });
    connect(actDesigner, &QAction::triggered, this, [this] { DesignAction(); });
    // The buttons mirror their actions.
    auto mirror = [](QAction *AAction, QPushButton *AButton) {
        // State flows from action to button and clicks flow back, so the rest of the class sets
        // only the actions: disabling actPrint greys btnPrint too.
        connect(AAction, &QAction::changed, AButton, [AAction, AButton] {
            AButton->setEnabled(AAction->isEnabled());
            AButton->setText(AAction->text());
        });
        connect(AButton, &QPushButton::clicked, AAction, &QAction::trigger);
    };
    mirror(actPrint, btnPrint);
    mirror(actPreview, btnPreview);
    mirror(actCancel, btnCancel);
    mirror(actDesigner, btnDesigner);
    connect(chkExport, &QCheckBox::clicked, this, [this] { UpdatePrintStyle(); });

    FFaxEntity.ContactID = -1;
    FFaxEntity.AddToContactLog = true;
    FillPrinters();
    // The fax entry is offered only for a plausible sender address.
    TKalmoraUser *user = LoginUser();
    // Without a login the query still runs, with 0 for both ids. Only the trimmed address is kept,
    // in FFaxKey, which UpdateActions tests before it adds the fax entry.
    std::unique_ptr<TDataSet> fax(OpenQuery(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("FaxSettings"),
                                            {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                                            {user ? user->ID() : 0, user ? user->LoginLocationID() : 0}));
    if (fax && fax->Active() && !fax->Eof())
        if (TField *from = fax->FindField(QStringLiteral("FROM_ADDRESS")))
            FFaxKey = from->AsString().trimmed();
}

TKalmoraReportDialog::~TKalmoraReportDialog()
{
    // Done in the body, while the report and the base class still exist, because ClearReportData
    // removes the data sets from both.
    FRunning = false;
    ClearReportData();
}

void TKalmoraReportDialog::FillPrinters()
{
    QStringList names = PrinterNames() ? PrinterNames()() : QPrinterInfo::availablePrinterNames();
    cbxPrinters->clear();
    for (const QString &n : names)
        cbxPrinters->addItem(n, n);
    const QString current = PrinterNames() ? QString() : QPrinterInfo::defaultPrinterName();
    const int at = cbxPrinters->findText(current);
    // Falls back to the first entry when the default printer is not listed, or to -1 for an empty
    // list. With the PrinterNames hook set the searched text is empty, so the first entry is
    // normally chosen.
    cbxPrinters->setCurrentIndex(at >= 0 ? at : (cbxPrinters->count() ? 0 : -1));
}

void TKalmoraReportDialog::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDialogModuleForm::KCustomModuleFormViewShowing(Sender, AModule);
    pgcOptions->setCurrentIndex(0);
    // DialogShow comes before UpdatePrintStyle so that anything it changes in the options counts
    // when the style and the actions are worked out.
    DialogShow();
    UpdatePrintStyle();
}

void TKalmoraReportDialog::closeEvent(QCloseEvent *AEvent)
{
    // A run in progress stops before its next batch.
    if (FRunning)
        CancelReport();
    TKalmoraDialogModuleForm::closeEvent(AEvent);
}

void TKalmoraReportDialog::Finish(int AResult)
{
    // Hidden, as the other report screens close: the host reads the result.
    setProperty("ModalResult", AResult);
    hide();
}

void TKalmoraReportDialog::SetPrintEnabled(bool Value)
{
    FPrintEnabled = Value;
}

bool TKalmoraReportDialog::Terminated() const
{
    // CancelReport writes the flag under the same lock; read it through this method rather than
    // directly.
    QMutexLocker lock(&FLock);
    return FTerminated;
}

bool TKalmoraReportDialog::AllowExport() const
{
    // isHidden tells whether the box itself was switched off; isVisible would also be false
    // whenever the dialog is not on screen, for instance when Run is called without showing it.
    return FExportWithoutPrint || !chkExport->isHidden();
}

void TKalmoraReportDialog::SetAllowExport(bool Value)
{
    chkExport->setVisible(Value);
}

bool TKalmoraReportDialog::IsFaxing() const
{
    return cbxPrinters->count() > 0 && cbxPrinters->currentData().toString() == KalmoraReportDialogLocal::FaxValue;
}

// Works out the style by precedence: export without print wins, then a ticked and enabled export
// box, then the fax entry, and plain printing is what remains. With printing off and no fax entry
// chosen, a ticked box still means export, though the box is then disabled.
void TKalmoraReportDialog::UpdatePrintStyle()
{
    chkExport->setEnabled(!FExportWithoutPrint && FPrintEnabled && FExportExtra);
    const bool exportChecked = !chkExport->isHidden() && chkExport->isChecked();
    if (FExportWithoutPrint)
        FPrintStyle = psExportFile;
    else if (exportChecked && chkExport->isEnabled())
        FPrintStyle = psExportFile;
    else if (IsFaxing())
        FPrintStyle = psFax;
    else
        FPrintStyle = !FPrintEnabled && exportChecked ? psExportFile : psPrint;
    UpdateActions();
}

void TKalmoraReportDialog::UpdateActions()
{
    const bool faxing = IsFaxing();
    // The printer entry alone turns Print into Fax and back, and does the same for the Post pair;
    // other styles keep their value. EnableControls relies on this, as it comes here without
    // UpdatePrintStyle.
    if (FPrintStyle == psPrint || FPrintStyle == psFax)
        FPrintStyle = faxing ? psFax : psPrint;
    else if (FPrintStyle == psPostAndPrint || FPrintStyle == psPostAndFax)
        FPrintStyle = faxing ? psPostAndFax : psPostAndPrint;
    QString caption = PrintStyleCaption(FPrintStyle);
    if ((FPrintStyle == psFax || FPrintStyle == psPostAndFax) && FFaxEntity.Verified)
        caption += QStringLiteral("...");
    actPrint->setText(caption);

    bool print = false;
    switch (FPrintStyle) {
    case psPrint:
    case psPostAndPrint:
    case psPrepareFile:
    case psPrepareAndSend:
    case psExportFile:
    case psSend:
        print = FPrintEnabled;
        break;
    case psFax:
    case psPostAndFax:
        // The test is strict, so 99 batches can still be faxed and 100 cannot.
        print = FPrintEnabled && BatchCount() < KalmoraReportDialogLocal::MaxFaxBatches;
        break;
    // The two email styles land here, so with them every action but Cancel is disabled.
    default:
        break;
    }
    if (FRunning)
        print = false;
    actPrint->setEnabled(print);
    actConfig->setEnabled(print);
    const bool preview = print && FPrintStyle != psExportFile && !FFaxOnly;
    actPreview->setEnabled(preview);
    actDesigner->setEnabled(print && DebugState());
    actEmail->setEnabled(print && EmailAllowed());
    actCancel->setEnabled(true);

    const int faxAt = cbxPrinters->findData(KalmoraReportDialogLocal::FaxValue);
    const bool fileStyle = FPrintStyle == psPrepareFile || FPrintStyle == psPrepareAndSend ||
                           FPrintStyle == psExportFile || FPrintStyle == psSend;
    // Prepare File with its preview enabled keeps the fax entry; Export never has a preview and
    // loses it. The entry is added only when it is not there yet and the sender address is
    // plausible.
    if (preview || !fileStyle) {
        if (faxAt < 0 && IsPlausibleEmailAddress(FFaxKey))
            cbxPrinters->addItem(FaxEntry.section(QLatin1Char('='), 0, 0), KalmoraReportDialogLocal::FaxValue);
    } else if (faxAt >= 0) {
        // Another printer is selected before the current entry is removed: the system default if
        // listed, otherwise the first. With the fax entry at index 3 and the default at 1, index 1
        // is chosen.
        if (cbxPrinters->currentIndex() == faxAt) {
            const int system = cbxPrinters->findText(QPrinterInfo::defaultPrinterName());
            cbxPrinters->setCurrentIndex(system >= 0 && system != faxAt ? system : 0);
        }
        cbxPrinters->removeItem(faxAt);
        update();
    }
    if (FFaxOnly) {
        // Looked up again, as the lines above may have added or removed the entry and faxAt would
        // be stale.
        const int at = cbxPrinters->findData(KalmoraReportDialogLocal::FaxValue);
        if (at >= 0)
            cbxPrinters->setCurrentIndex(at);
        cbxPrinters->setEnabled(false);
    }
}

void TKalmoraReportDialog::AllowPrint(bool Allow)
{
    // Lasts only until the next UpdateActions, which computes the state anew from the style and
    // FPrintEnabled.
    actPrint->setEnabled(Allow);
}

void TKalmoraReportDialog::AllowPreview(bool Allow)
{
    actPreview->setEnabled(Allow);
}

// ------------------------------------------------------------------ params

void TKalmoraReportDialog::AddParam(const QString &AParamName, TKalmoraReportParamType AKind, const QVariant &AValue)
{
    // A name already present, in whatever case, has its kind and value replaced in place and keeps
    // its first spelling, so adding userVU after UseRVU leaves one entry.
    for (TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0) {
            p.Kind = AKind;
            p.Value = AValue;
            return;
        }
    TKalmoraReportParam p;
    p.Name = AParamName;
    p.Kind = AKind;
    p.Value = AValue;
    // Kept sorted without regard to case: the template sees them in that order.
    auto at = std::lower_bound(FParams.begin(), FParams.end(), AParamName,
                               [](const TKalmoraReportParam &A, const QString &B) {
                                   return A.Name.compare(B, Qt::CaseInsensitive) < 0;
                               });
    FParams.insert(at, p);
}

// Returns null for an unknown name. The pointer refers into FParams, so do not keep it across
// AddParam or ClearReportData, which runs at the start of every batch.
const TKalmoraReportParam *TKalmoraReportDialog::FindParam(const QString &AParamName) const
{
    for (const TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TKalmoraReportDialog::AddDataSet(const QString &ADataSetName, TDataSet *ADataSet)
{
    // Names are kept in upper case, so Visits and VISITS are one set and the later one replaces
    // the earlier. A null set only takes the name out: it is passed to the base class but not to
    // the report.
    const QString key = ADataSetName.toUpper();
    if (FReportDataSets.contains(key)) {
        FReport->RemoveDataSet(key);
        FReportDataSets.removeAll(key);
    }
    TKalmoraDialogModuleForm::AddDataSet(key, ADataSet);
    if (!ADataSet)
        return;
    FReport->AddDataSet(ADataSetName, ADataSet, true);
    FReportDataSets << key;
}

TDataSet *TKalmoraReportDialog::DataSetByName(const QString &ADataSetName) const
{
    if (TDataSet *ds = TKalmoraDialogModuleForm::DataSetByName(ADataSetName.toUpper()))
        return ds;
    return TKalmoraDialogModuleForm::DataSetByName(ADataSetName);
}

// Drops what the last batch left behind: parameters, data sets, variables and the loaded template.
// The report lets go of the sets before the base class is given null for each name, and resetting
// FTemplateLoaded keeps PrintBatch and PreviewBatch from building pages until RunTemplate succeeds
// again.
void TKalmoraReportDialog::ClearReportData()
{
    FParams.clear();
    FReport->ClearDataSets();
    const QStringList names = FReportDataSets;
    FReportDataSets.clear();
    for (const QString &n : names)
        TKalmoraDialogModuleForm::AddDataSet(n, nullptr);
    FReport->ClearVariables();
    FTemplateLoaded = false;
}

// Starts each batch from nothing, so parameters or data sets added before this call are lost; a
// report's own go in afterwards, before RunTemplate copies the parameters into the template.
void TKalmoraReportDialog::AddStandardParams()
{
    ClearReportData();
    AddParam(QStringLiteral("IsUSEdition"), rptBoolean, true);
    AddParam(QStringLiteral("IsVelmara"), rptBoolean, false);
    AddParam(QStringLiteral("IsFaxing"), rptBoolean, IsFaxing());
    AddParam(QStringLiteral("IsDeveloppingMode"), rptBoolean, DebugState());
    TKalmoraGlobalSettings *global = GlobalSettings();
    AddParam(QStringLiteral("UseRVU"), rptBoolean, global && global->UseRVU());
    TKalmoraUser *user = LoginUser();
    // Not held by a smart pointer like the other queries here, because the set is registered under
    // its name and must stay usable for the template until ClearReportData.
    TDataSet *info = OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReportTitleInfo"),
                               {QStringLiteral("LocationID")}, {user ? user->LoginLocationID() : 0});
    if (!info)
        return;
    AddDataSet(QStringLiteral("LocationInfoData"), info);
    if (info->Active() && !info->Eof())
        if (TField *footer = info->FindField(QStringLiteral("FAX_FOOTER")))
            FFaxEntity.Footer = footer->AsString();
}

bool TKalmoraReportDialog::LoadReportData(int AMode)
{
    ResumeAutoLogout();
    // Suspends again on every way out, including an exception thrown while the data loads.
    TFinally restore{[this] { SuspendAutoLogout(); }};
    return PrepareData(AMode);
}

bool TKalmoraReportDialog::PrepareData(int AMode)
{
    // The index is -1 between runs, so max turns it into 0 before a name is asked for. With an
    // empty name the answer is false, and RunBatches skips the batch.
    const QString name = FIsFaxCover ? QStringLiteral("FaxCover") : ReportName(std::max(FCurrentBatchIndex, 0));
    if (name.isEmpty())
        return false;
    return RunTemplate(AMode);
}

// Turns the current name, data sets and parameters into a loaded template, and returns false if
// there are no data sets or no template bytes. FTemplateLoaded is set only at the end, so after a
// failed load no pages are built for the batch.
bool TKalmoraReportDialog::RunTemplate(int)
{
    const QString name = FIsFaxCover ? QStringLiteral("FaxCover") : ReportName(std::max(FCurrentBatchIndex, 0));
    if (FReportDataSets.isEmpty())
        return false;
    QByteArray bytes;
    if (TemplateSource()) {
        bytes = TemplateSource()(name);
    } else {
        TKalmoraUser *user = LoginUser();
        TKalmoraGlobalResources *global = GlobalResources();
        std::unique_ptr<TKalmoraCustomReportResources> resources(
            CreateClientReportResources(global ? global->CountryID() : 0, user ? user->ID() : 0,
                                        user ? user->LoginLocationID() : 0));
        if (std::unique_ptr<QBuffer> stream = resources->LoadReport(name))
            bytes = stream->data();
    }
    if (bytes.isEmpty())
        return false;
    FReport->LoadFromXml(bytes, name);
    FReport->SetTemplateName(name);
    FReport->ClearVariables();
    const QString category = QStringLiteral(" Parameters");
    if (FIsFaxCover) {
        FReport->SetVariable(category, QStringLiteral("RecipientName"),
                             KalmoraReportDialogLocal::Quoted(FFaxEntity.RecipientName));
        FReport->SetVariable(category, QStringLiteral("RecipientNumber"),
                             KalmoraReportDialogLocal::Quoted(FFaxEntity.RecipientFax));
        FReport->SetVariable(category, QStringLiteral("ReportPages"), FFaxEntity.ReportPages);
        FReport->SetVariable(category, QStringLiteral("FaxComment"), KalmoraReportDialogLocal::Quoted(FFaxEntity.Comment));
        FReport->SetVariable(category, QStringLiteral("FaxFooter"), KalmoraReportDialogLocal::Quoted(FFaxEntity.Footer));
    } else {
        // Only string parameters are quoted: the engine reads a value as an expression, so Main
        // Office must arrive as 'Main Office', while true or 12 go in as they are.
        for (const TKalmoraReportParam &p : FParams)
            FReport->SetVariable(category, p.Name,
                                 p.Kind == rptString ? QVariant(KalmoraReportDialogLocal::Quoted(p.Value.toString()))
                                                     : p.Value);
    }
    FTemplateLoaded = true;
    return true;
}

TKPreparedPages &TKalmoraReportDialog::PreparedPages() const
{
    return FReport->PreparedPages();
}

// ------------------------------------------------------------------ runs

void TKalmoraReportDialog::DisableControls()
{
    // While this is set, UpdateActions keeps printing, preview, design and email off even if
    // something calls it during the run.
    FRunning = true;
    pgcOptions->setEnabled(false);
    for (QAction *a : {actDesigner, actPrint, actEmail, actPreview})
        a->setEnabled(false);
}

void TKalmoraReportDialog::EnableControls()
{
    FRunning = false;
    pgcOptions->setEnabled(true);
    FCurrentBatchIndex = -1;
    UpdateActions();
}

void TKalmoraReportDialog::BeginPrinting(bool &Continue)
{
    FReportState = irsPrinting;
    // Left false, it would make PrintReport enable the controls again and return before any batch.
    Continue = true;
}

void TKalmoraReportDialog::EndPrinting()
{
    FReportState = irsNone;
}

void TKalmoraReportDialog::BeginPreviewing(bool &Continue)
{
    FReportState = irsPreviewing;
    Continue = true;
}

void TKalmoraReportDialog::EndPreviewing()
{
    // The pages are shown once for the whole run, and only if a batch was prepared and the run was
    // not cancelled; the state is reset either way.
    if (FPrepared > 0 && !Terminated())
        Output()(this, 2);
    FReportState = irsNone;
}

void TKalmoraReportDialog::PrintBatch(int)
{
    // An emailed batch is complete in itself: build the pages, write the PDF, send it, show any
    // error, delete the file. An error from SendEmail does not stop the batches that follow.
    if (FIsEmailing) {
        // Each batch goes as its own PDF.
        FEmailEntity.IsForEmail = true;
        if (FTemplateLoaded)
            FReport->PrepareReport(false);
        const QString file = FEmailEntity.AttachFiles.trimmed();
        if (FTemplateLoaded && !file.isEmpty())
            ExportReportPDF(FReport->PreparedPages(), file, TKPdfExportOptions());
        int code = 0;
        QString message;
        SendEmail(FEmailEntity, code, message);
        if (code != 0) {
            QString instruction = QStringLiteral("Code #%1: %2").arg(code).arg(QStringLiteral("Failed to email invoice notification(s)!"));
            // SendEmail uses -9002 for a missing recipient or attachment and for a failed send;
            // the party's name is added for that code only.
            if (code == -9002 && !FEmailEntity.PartyName.isEmpty())
                instruction += QStringLiteral(" to ") + FEmailEntity.PartyName;
            if (EmailErrorShown())
                EmailErrorShown()(QStringLiteral("Email Invoice Notification"), instruction, message);
        }
        // Removed whether or not the send worked, so AttachFiles must name a file made for this
        // mail alone.
        if (!file.isEmpty() && QFile::exists(file))
            QFile::remove(file);
        return;
    }
    // Earlier batches' pages stay: the batches print as one job.
    if (FTemplateLoaded)
        FReport->PrepareReport(FCurrentBatchIndex > 0);
}

std::function<void(const QString &, const QString &, const QString &)> &TKalmoraReportDialog::EmailErrorShown()
{
    static std::function<void(const QString &, const QString &, const QString &)> shown =
        [](const QString &ATitle, const QString &AInstruction, const QString &AContent) {
            QMessageBox::critical(nullptr, ATitle, AInstruction + QStringLiteral("\n\n") + AContent);
        };
    return shown;
}

TEmailAccountSettings TKalmoraReportDialog::GetEmailAccountSettings(bool AUseGlobal)
{
    TEmailAccountSettings account;
    TKalmoraUser *user = LoginUser();
    // Report emails use the global settings, other mail the user's fax settings. Without a row or
    // a host the account goes back before IsValid is set to true, and SendEmail answers an invalid
    // account with -9000.
    std::unique_ptr<TDataSet> rows(
        AUseGlobal ? OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"), QStringList(), {})
                   : OpenQuery(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("FaxSettings"),
                               {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                               {user ? user->ID() : 0, user ? user->LoginLocationID() : 0}));
    if (!rows || !rows->Active() || rows->Eof())
        return account;
    auto text = [&rows](const char *AName) {
        TField *f = rows->FindField(QString::fromLatin1(AName));
        return f ? f->AsString() : QString();
    };
    account.SMTPHost = text("SMTP_HOST").trimmed();
    if (account.SMTPHost.isEmpty())
        return account;
    const int port = text("SMTP_PORT").toInt();
    // Missing, zero, negative or unreadable text gives port 25, since toInt answers 0 when it
    // cannot parse.
    account.SMTPPort = port > 0 ? port : 25;
    account.SslType = text("SMTP_SSL_TYPE");
    account.AccountName = text("SMTP_USERNAME");
    account.Password = text("SMTP_PASSWORD");
    account.IsValid = true;
    return account;
}

// Reports through AErrorCode and AErrorMessage: 0 is success, -9000 incomplete settings, -9001 a
// failed connection and -9002 the rest, including standard exceptions raised while connecting or
// sending. Recipients and files are checked first, so no connection is opened for a mail that
// lacks either.
void TKalmoraReportDialog::SendEmail(const TEmailEntity &AEntity, int &AErrorCode, QString &AErrorMessage)
{
    AErrorCode = 0;
    AErrorMessage.clear();
    const TEmailAccountSettings account = GetEmailAccountSettings(AEntity.IsForEmail);
    if (!account.IsValid) {
        AErrorCode = -9000;
        AErrorMessage = QStringLiteral("The Email Account settings are incomplete!");
        return;
    }
    // Neither To nor CC: said, never silently dropped.
    QString to = AEntity.ToAddress.trimmed();
    QString cc = AEntity.CCAddress.trimmed();
    if (to.isEmpty()) {
        // An empty To takes over the CC, which is then cleared so that the same address is not
        // given twice.
        to = cc;
        cc.clear();
    }
    if (to.isEmpty()) {
        AErrorCode = -9002;
        AErrorMessage = QStringLiteral("The email has no recipient.");
        return;
    }
    TKalmoraSMTPClient client;
    client.Host = account.SMTPHost;
    client.Port = QString::number(account.SMTPPort);
    client.SslType = account.SslType == QLatin1String("I")   ? sslImplicit
                     : account.SslType == QLatin1String("E") ? sslExplicity
                                                             : sslNone;
    client.CAFile = TKalmoraCustomEmailReport::SMTPCAFile();
    QStringList files;
    const QString attach = AEntity.AttachFiles.trimmed();
    if (!attach.isEmpty())
        files = attach.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // Each line is one path, and the check runs from the last to the first. With files 1 and 3 of
    // three missing, the message names file 3 and nothing is sent.
    for (int i = int(files.size()) - 1; i >= 0; --i) {
        files[i] = files[i].trimmed();
        if (!QFileInfo::exists(files[i])) {
            AErrorCode = -9002;
            AErrorMessage = QStringLiteral("Can't find attachment file \"%1\"!").arg(files[i]);
            return;
        }
    }
    try {
        if (!client.Connect(account.AccountName, account.Password)) {
            AErrorCode = -9001;
            AErrorMessage = client.ErrorMessage();
            return;
        }
        client.EmailFrom = AEntity.FromAddress;
        client.EmailFromFullName = AEntity.FromName;
        QString body;
        if (AEntity.IsForEmail) {
            const QString hello = AEntity.Hello.trimmed();
            const QString greeting = hello.isEmpty() ? QStringLiteral("Hello!") : QStringLiteral("Dear %1,").arg(hello);
            // Each pair of empty strings becomes two blank lines between the parts once joined.
            body = QStringList{greeting, QString(), QString(), AEntity.Header, QString(), QString(), AEntity.BodyText,
                               QString(), QString(), AEntity.Footer}
                       .join(QStringLiteral("\r\n"));
        } else {
            body = QStringLiteral("Fax email body is left BLANK!");
        }
        const QString answer = client.MailSync(to, cc, AEntity.Subject, body, files);
        client.Disconnect();
        if (!answer.isEmpty()) {
            AErrorCode = -9002;
            AErrorMessage = answer;
        }
    } catch (const std::exception &e) {
        AErrorCode = -9002;
        AErrorMessage = QString::fromUtf8(e.what());
    }
}

void TKalmoraReportDialog::PreviewBatch(int ACopyIndex)
{
    // False, which starts the pages afresh, goes only to the first copy of the first batch. Two
    // batches of two copies give false, true, true, true, so the preview holds all four.
    if (FTemplateLoaded)
        FReport->PrepareReport(!(ACopyIndex == 0 && FCurrentBatchIndex <= 0));
}

void TKalmoraReportDialog::PrintReport()
{
    DisableControls();
    bool go = true;
    BeginPrinting(go);
    if (!go) {
        EnableControls();
        return;
    }
    // Declared after the early return, so EndPrinting is paired only with a run that went ahead.
    // It also runs if a batch throws, which keeps the dialog from staying locked.
    TFinally finish{[this] {
        EndPrinting();
        EnableControls();
    }};
    FIsFaxCover = false;
    int printed = 0;
    RunBatches(1, [this, &printed] {
        for (int c = 0; c < BatchCopies(); ++c)
            PrintBatch(c);
        // Counts batches bound for a printer; emailed and faxed ones are left out, so Output is
        // not called for them. Three printed batches still mean one Output call, made after the
        // last.
        if (!FIsEmailing && !IsFaxing() && BatchCopies() >= 1)
            ++printed;
    });
    if (printed >= 1 && !Terminated())
        Output()(this, 1);
}

void TKalmoraReportDialog::PreviewReport()
{
    DisableControls();
    bool go = true;
    BeginPreviewing(go);
    if (!go) {
        EnableControls();
        return;
    }
    TFinally finish{[this] { EnableControls(); }};
    RunBatches(2, [this] {
        for (int c = 0; c < BatchCopies(); ++c)
            PreviewBatch(c);
    });
    EndPreviewing();
}

// Drives one run. BatchCount is read once, and a batch whose data does not load is skipped without
// stopping the others or counting in FPrepared. With three batches of which the second has no
// data, AOutput runs for indexes 0 and 2.
void TKalmoraReportDialog::RunBatches(int AMode, const std::function<void()> &AOutput)
{
    const int batches = BatchCount();
    for (int i = 0; i < batches; ++i) {
        // Cancel can be pressed between batches.
        QCoreApplication::processEvents();
        if (Terminated()) {
            StopReport();
            break;
        }
        // Set before loading, because PrepareData and RunTemplate ask ReportName for this index.
        FCurrentBatchIndex = i;
        AddStandardParams();
        if (!LoadReportData(AMode))
            continue;
        ++FPrepared;
        AOutput();
    }
}

void TKalmoraReportDialog::PrintAction()
{
    // A click can arrive from processEvents in the middle of a run; without this test a second run
    // would start inside the first.
    if (FRunning)
        return;
    // Export takes its own path and does its own logging and closing, so BeforePrint and
    // AfterPrint are not called.
    if (FPrintStyle == psExportFile) {
        ExportToFile();
        return;
    }
    BeforePrint();
    {
        TFinally after{[this] { AfterPrint(); }};
        PrintReport();
    }
}

void TKalmoraReportDialog::AfterPrint()
{
    SaveOptions();
    // Emailing is tested before faxing, so an emailed run is logged as 4 even with the fax entry
    // chosen; a preview also logs 0 and an export 3.
    LogAccess(FIsEmailing ? 4 : IsFaxing() ? 5 : 0);
    // A Cancel during the run has closed the dialog with Cancel already.
    if (!Terminated())
        Finish(KalmoraReportDialogLocal::ModalOk);
}

void TKalmoraReportDialog::PreviewAction()
{
    if (FRunning)
        return;
    BeforePreview();
    TFinally after{[this] { AfterPreview(); }};
    PreviewReport();
}

void TKalmoraReportDialog::AfterPreview()
{
    // Unlike AfterPrint, this does not call Finish, so the dialog stays open for another preview
    // or a print.
    SaveOptions();
    LogAccess(0);
}

void TKalmoraReportDialog::DesignAction()
{
    if (FRunning)
        return;
    BeforeDesign();
    TFinally after{[this] {
        FReportState = irsNone;
        EnableControls();
        AfterDesign();
    }};
    DisableControls();
    FReportState = irsDesigning;
    FCurrentBatchIndex = 0;
    // With the fax entry chosen the cover page is designed.
    FIsFaxCover = IsFaxing();
    // Guards run in reverse order, so FIsFaxCover is false again before the controls are enabled
    // and AfterDesign is called.
    TFinally cover{[this] { FIsFaxCover = false; }};
    AddStandardParams();
    if (LoadReportData(3))
        DesignReport();
}

void TKalmoraReportDialog::BeforeDesign()
{
    ResumeAutoLogout();
}

void TKalmoraReportDialog::AfterDesign()
{
    FReportState = irsNone;
    SuspendAutoLogout();
}

// Needs a template loaded by RunTemplate, whose name and source it uses. The save callback
// captures this, which is fine for a modal dialog on the stack: exec() returns only once the
// dialog has closed.
void TKalmoraReportDialog::DesignReport()
{
    if (Designer()) {
        Designer()(this);
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReportDesignerDialog"));
    dialog.setWindowTitle(QStringLiteral("Report Designer - %1").arg(FReport->TemplateName()));
    auto *layout = new QVBoxLayout(&dialog);
    auto *designer = new TKReportDesigner(FReport.get(), &dialog);
    layout->addWidget(designer);
    designer->SetTemplateText(FReport->Template().Source);
    designer->OnSave = [this](const QByteArray &AXml) { return ReportDesignerSaveReport(AXml); };
    dialog.resize(1000, 700);
    dialog.exec();
}

bool TKalmoraReportDialog::ReportDesignerSaveReport(const QByteArray &ATemplate)
{
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("SaveReport"),
             {FReport->TemplateName(), ATemplate});
    return true;
}

std::function<void(TKalmoraReportDialog *)> &TKalmoraReportDialog::Designer()
{
    static std::function<void(TKalmoraReportDialog *)> designer;
    return designer;
}

void TKalmoraReportDialog::EmailAction()
{
    FIsEmailing = true;
    FPrintEnabled = false;
    PrintAction();
}

void TKalmoraReportDialog::CancelAction()
{
    BeforeCancel();
    TFinally after{[this] { AfterCancel(); }};
    CancelReport();
}

void TKalmoraReportDialog::BeforeCancel()
{
    ResumeAutoLogout();
}

void TKalmoraReportDialog::AfterCancel()
{
    SuspendAutoLogout();
    Finish(KalmoraReportDialogLocal::ModalCancel);
}

void TKalmoraReportDialog::CancelReport()
{
    {
        // The lock is released before StopReport, so the report's own cancelling does not run
        // under it. RunBatches sees the flag before its next batch.
        QMutexLocker lock(&FLock);
        FTerminated = true;
    }
    StopReport();
}

void TKalmoraReportDialog::StopReport()
{
    FReport->Cancel();
}

// Starts a run from code as the buttons would: 1 prints, any other mode previews. FPrepared is
// reset so that the result tells whether this run prepared at least one batch; a disabled action
// returns false without touching it.
bool TKalmoraReportDialog::Run(int AMode)
{
    UpdatePrintStyle();
    QAction *action = AMode == 1 ? actPrint : actPreview;
    if (!action->isEnabled())
        return false;
    FPrepared = 0;
    if (AMode == 1)
        PrintAction();
    else
        PreviewAction();
    return FPrepared > 0;
}

// ------------------------------------------------------------------ options

QDomElement TKalmoraReportDialog::OptionsRoot() const
{
    // A null element until LoadOptions has run; WriteOptionText and SaveOptions both accept that
    // and do nothing.
    return FOptions ? FOptions->documentElement() : QDomElement();
}

void TKalmoraReportDialog::LoadOptions()
{
    FOptions = std::make_unique<QDomDocument>();
    const QString text = CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("ReportOptions"),
                                  {ModuleID()}).toString();
    // Empty or unreadable text falls through to a fresh document with just a report root, so after
    // this call OptionsRoot has an element to write into.
    if (!text.isEmpty() && FOptions->setContent(text))
        return;
    FOptions = std::make_unique<QDomDocument>();
    FOptions->appendChild(
        FOptions->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = FOptions->createElement(QStringLiteral("report"));
    root.setAttribute(QStringLiteral("name"), ReportName(-1));
    FOptions->appendChild(root);
}

void TKalmoraReportDialog::LoadOptionValue(const QString &AName, QWidget *AControl)
{
    if (FOptions)
        TKalmoraReportOptionDialogModuleForm::LoadOptionValue(*FOptions, AName, AControl);
}

void TKalmoraReportDialog::WriteOptionText(QDomElement ANode, const QString &AName, const QString &AText)
{
    if (ANode.isNull())
        return;
    // ANode is a handle, so changing this copy changes the document itself. Old children are
    // removed below, so writing a name twice keeps one element with the last text.
    QDomElement child = ANode.firstChildElement(AName);
    if (child.isNull()) {
        child = ANode.ownerDocument().createElement(AName);
        ANode.appendChild(child);
    }
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    child.appendChild(ANode.ownerDocument().createTextNode(AText));
}

void TKalmoraReportDialog::WriteOptionFlag(QDomElement ANode, const QString &AName, bool AValue)
{
    WriteOptionText(ANode, AName, AValue ? QStringLiteral("Y") : QStringLiteral("N"));
}

void TKalmoraReportDialog::SaveOptions()
{
    const QDomElement root = OptionsRoot();
    // A root without children holds no options, so no call is made and what the server has stored
    // stays as it is.
    if (root.isNull() || !root.hasChildNodes())
        return;
    // Without the declaration and white space, as the server keeps it.
    QString text;
    QTextStream out(&text);
    root.save(out, -1);
    text = text.trimmed();
    // Text over the limit is not saved at all; cutting it to length would leave broken XML.
    if (text.size() > KalmoraReportDialogLocal::MaxOptionsLength)
        return;
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("UpdateReportOptions"),
             {ModuleID(), ReportName(-1), text});
}

void TKalmoraReportDialog::LogAccess(int AMode)
{
    // Without a module id above 0 nothing is logged. The hook is tested before it is called, since
    // calling an empty std::function throws.
    if (ModuleID() <= 0 || !RecordViewLog() || !RecordViewLog()())
        return;
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("LogReport"),
             {ModuleID(), QDateTime::currentDateTime(), AMode});
}

void TKalmoraReportDialog::ExportToFile()
{
    if (!AllowExport())
        return;
    if (FExportFile.isEmpty())
        FExportFile = ReportName(0);
    ResumeAutoLogout();
    std::unique_ptr<QStringList> rows;
    {
        TFinally restore{[this] { SuspendAutoLogout(); }};
        // The returned list belongs to this method. Null means there is nothing to write, and the
        // dialog then stays open, as it does when SaveExportFile answers false; the attempt is
        // logged as 3 either way.
        rows.reset(GetExportList());
    }
    const bool written = rows && SaveExportFile(FExportFile, *rows, true, true);
    LogAccess(3);
    if (written)
        Finish(KalmoraReportDialogLocal::ModalOk);
}

bool TKalmoraReportDialog::SaveExportFile(const QString &AFileName, const QStringList &ALines, bool AShowSaveDialog,
                                          bool AOpenExportFile)
{
    // One writer with the other report screens: same dialogs, retry box and folder.
    auto &factory = TKalmoraReportOptionDialogModuleForm::ExportWriterFactory();
    std::unique_ptr<TKalmoraExportFileWriter> writer(factory ? factory() : new TKalmoraExportFileWriter);
    const QString exports = QCoreApplication::applicationDirPath() + QStringLiteral("/Exports");
    if (QFileInfo(exports).isDir())
        writer->ExportPath = exports;
    // The writer takes its two flags in the opposite order to this method; both are bool, so the
    // compiler would not notice a swap.
    return writer->SaveExportFile(AFileName, ALines, AOpenExportFile, AShowSaveDialog);
}

// ------------------------------------------------------------------ lists and records

void TKalmoraReportDialog::AddItemAllToOptionList(QComboBox *AOptionComboBox, const QString &ADescription,
                                                  bool ADefaultByAll)
{
    if (!AOptionComboBox)
        return;
    AOptionComboBox->insertItem(0, QStringLiteral("<%1>").arg(ADescription), -1);
    if (ADefaultByAll)
        AOptionComboBox->setCurrentIndex(0);
    // The count includes the item just inserted: a list with one real entry has 2 and is enabled,
    // an empty one has 1 and is disabled unless its Tag is 1.
    AOptionComboBox->setEnabled(AOptionComboBox->property("Tag").toInt() == 1 || AOptionComboBox->count() > 1);
}

// Gives one line per row in the form Front Desk=5550100, or an empty string for an id of 0 or
// less. As a side effect the contact id of the last row read stays in FFaxEntity.
QString TKalmoraReportDialog::GetFaxRecipients(int AID, int AKind)
{
    if (AID <= 0)
        return QString();
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("FaxRecipientList"),
                                             {QStringLiteral("ID"), QStringLiteral("IDType")}, {AID, AKind}));
    QStringList lines;
    if (rows && rows->Active()) {
        TField *name = rows->FindField(QStringLiteral("RECIPIENT_NAME"));
        TField *fax = rows->FindField(QStringLiteral("FAX"));
        TField *contact = rows->FindField(QStringLiteral("CONTACT_ID"));
        for (rows->First(); name && fax && !rows->Eof(); rows->Next()) {
            lines << name->AsString() + QLatin1Char('=') + fax->AsString();
            if (contact)
                FFaxEntity.ContactID = contact->AsInteger();
        }
    }
    return lines.join(QStringLiteral("\r\n")).trimmed();
}

void TKalmoraReportDialog::CreateContactLog(int AContactID, int ACategoryID, const QDateTime &AContactDate,
                                            const QString &AComment, int AResponsiblePartyID,
                                            const QDateTime &AFollowupDate, bool ACompleted, int AUserID)
{
    // Only the first 4096 characters of the comment are sent.
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("CreateFaxContactLog"),
             {AContactID, ACategoryID, AContactDate, AComment.left(4096), AResponsiblePartyID, AFollowupDate,
              ACompleted ? QStringLiteral("Y") : QStringLiteral("N"), AUserID});
}

// Call this before the email run. It leaves BodyText and IsForEmail alone; PrintBatch sets the
// latter itself, and treats AAttachFiles as the path of the PDF it writes, sends and deletes.
void TKalmoraReportDialog::SetEmailInfo(const QString &AHello, const QString &AToFullName, const QString &AToAddress,
                                        const QString &ACCAddress, const QString &AFromAddress,
                                        const QString &AFromName, const QString &ASubject, const QString &AHeader,
                                        const QString &AFooter, const QString &AAttachFiles)
{
    FEmailEntity.Hello = AHello;
    FEmailEntity.PartyName = AToFullName;
    FEmailEntity.ToAddress = AToAddress;
    FEmailEntity.CCAddress = ACCAddress;
    FEmailEntity.FromAddress = AFromAddress;
    FEmailEntity.FromName = AFromName;
    FEmailEntity.Subject = ASubject;
    FEmailEntity.Header = AHeader;
    FEmailEntity.Footer = AFooter;
    FEmailEntity.AttachFiles = AAttachFiles;
}
