/*
 * Runs the options dialog that report screens derive from: it collects printer, page and fax
 * choices, gathers data batch by batch, and sends the result to a printer, preview, file, mail or
 * fax. Print, Email and Preview go through RunBatches, which for each batch resets the parameters,
 * calls PrepareData to fill data and load the template, then hands over to PrintBatch or
 * PreviewBatch. FReport holds the pages that the batches build and the preview shows. FPrintStyle
 * and FRunning decide which actions are available, and Finish leaves the result for the host in
 * the ModalResult property.
 */
#include "Classic/KalmoraReportDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DB.h"
#include "Finally.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/KalmoraReportRights.h"
#include "KalmoraCaches.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "Kit/KalmoraFaxReport.h"
#include "Kit/KalmoraFaxSettingDialog.h"
#include "Kit/KalmoraPdfPageCount.h"
#include "KalmoraUtils.h"
#include "Practice/KalmoraContactDocuments.h"
#include "KalmoraServerMail.h"
#include "ReportExport.h"
#include "ReportFunctions.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportTemplate.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportPrint.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QPageSize>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextStream>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace KalmoraReportDialogLocal {
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Item data of the fax entry in the printer list. IsFaxing tests for it, and ChosenPrinter finds
// no printer under it unless one bears that very name.
const QString FaxValue = QStringLiteral("@QVFAX");
// Options whose XML text is longer than this many characters are not saved at all; cutting them
// would leave broken XML.
constexpr int MaxOptionsLength = 4096;
// Faxing needs fewer batches than this: 99 enable the fax action, 100 do not.
constexpr int MaxFaxBatches = 100;
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;

// A text as the engine's expressions read it.
QString Quoted(const QString &AText)
{
    // Doubling each quote keeps it inside the literal: year's end becomes 'year''s end'. A single
    // quote left as it is would end the string early.
    QString t = AText;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Mode 1 prints the prepared pages, and any other mode opens the preview. The run methods reach it
// through the Output seam, so a replacement set there takes over both.
void DefaultOutput(TKalmoraReportDialog *ADialog, int AMode)
{
    if (AMode == 1) {
        // The file run has written (and sent) its file and said so; a listing
        // with no printer to go to is no failed print that holds the dialog.
        if (ADialog->FileRunWithoutPrinter())
            return;
        // A job the printer did not take (no printer, a page range past the
        // end, the print dialog cancelled) is never taken as printed; a run
        // without pages had nothing to print.
        if (ADialog->PreparedPages().Count() > 0 && !PrintReport(ADialog->PreparedPages(), ADialog->PrintOptions(), ADialog))
            ADialog->OutputFailed(QStringLiteral("Print"), QStringLiteral("The report could not be printed."),
                                  QStringLiteral("Check the printer and try again."));
        return;
    }
    ADialog->ShowPreview();
}
} // namespace KalmoraReportDialogLocal

// Captions are looked up by style number, so the array must keep the order of the constants from
// psPrint to psSend. The doubled ampersand is needed because Qt reads a single one in a button
// text as a shortcut mark.
QString PrintStyleCaption(int AStyle)
{
    static const char *const captions[] = {"Print", "Post && Print", "Email",        "Post && Email",   "Fax",
                                           "Post && Fax", "Prepare File", "Prepare && Send", "Export", "Send"};
    if (AStyle < psPrint || AStyle > psSend)
        return QStringLiteral("???");
    return QString::fromLatin1(captions[AStyle]);
}

bool TKalmoraReportDialog::DebugState()
{
    // The program started with -debug, as the report option screens read it.
    return Seams::Call(KalmoraReportSeams::DebugState, [] {
        return KalmoraGlobalResources &&
               KalmoraGlobalResources->ApplicationState().Contains(TKalmoraApplicationStateItem::iasDebug);
    });
}

QString TKalmoraReportDialog::ReportDateFormat()
{
    return ExpandYearFormat(DateFormatSettings().ShortDateFormat);
}

// The order matters: BuildPrinterPage creates btnConfig and BuildButtonRow the other buttons, and
// BuildActions then links them to their actions. FillPrinters needs the combo boxes of the printer
// page. The fax sender address is read last, so the fax entry is not added here but by a later
// UpdateActions.
TKalmoraReportDialog::TKalmoraReportDialog(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent), FReport(std::make_unique<TKReport>())
{
    setWindowTitle(QStringLiteral("Report Options"));
    resize(552, 456);
    // The title strip is the layout's first row, so the pages start under it
    // and the strip's height counts in the dialog's minimum size.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    lblTitle = AddCaptionStrip(root, KalmoraReportOptions::ReportTitle);
    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    tabGeneral = new QWidget(pgcOptions);
    GeneralLayout = new QVBoxLayout(tabGeneral);
    GeneralLayout->setContentsMargins(12, 12, 12, 12);
    pgcOptions->addTab(tabGeneral, QStringLiteral("General"));
    BuildPrinterPage();
    root->addWidget(pgcOptions, 1);
    BuildButtonRow(root);
    BuildActions();

    FFaxEntity.ContactID = -1;
    FFaxEntity.AddToContactLog = true;
    FillPrinters();
    TKalmoraCustomReport::RegisterTemplateFunctions(FReport->Functions());
    // Calls a template makes to these functions land in CallTemplateFunction. The lambda holds
    // this dialog, which owns FReport, so the engine does not outlive it.
    FReport->Functions().OnCall = [this](const QString &AName, const QVariantList &Args) {
        return CallTemplateFunction(AName, Args);
    };
    // The idle timer rests while the engine works on a document.
    FReport->OnBeginDoc = [this] { SuspendAutoLogout(); };
    FReport->OnEndDoc = [this] { ResumeAutoLogout(); };
    FReport->OnProgress = [this](TKReportProgress AKind, int) {
        // A single-batch preview has its own wait box; several batches share
        // the one BeginPreviewing opened.
        if (FReportState != irsPreviewing || BatchCount() > 1)
            return;
        if (AKind == TKReportProgress::Start)
            BeginOwnWait(QStringLiteral("Please wait while gathering the data..."), BatchCount());
        else if (AKind == TKReportProgress::Stop)
            EndOwnWait();
    };
    LoadFaxSettings();
    // The fax entry is offered only for a plausible sender address.
    TKalmoraUser *user = LoginUser();
    // The query hands over a data set the caller must free, hence the unique_ptr. Missing rows or
    // a missing column leave FFaxKey as it was.
    std::unique_ptr<TDataSet> fax(OpenQuery(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("FaxSettings"),
                                            {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                                            {user ? user->ID() : 0, user ? user->LoginLocationID() : 0}));
    if (fax && fax->Active() && !fax->Eof())
        if (TField *from = fax->FindField(QStringLiteral("FROM_ADDRESS")))
            FFaxKey = from->AsString().trimmed();
}

TKalmoraReportDialog::~TKalmoraReportDialog()
{
    // The preview shows this dialog's pages: it goes first.
    delete FPreview.data();
    FRunning = false;
    ClearReportData();
}

void TKalmoraReportDialog::BuildButtonRow(QVBoxLayout *ARoot)
{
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
    ARoot->addLayout(buttons);
}

// Triggers run the matching method; for the actions that have a button, a mirror keeps the
// button's state and text in step. Code that enables, disables or renames therefore works on the
// action, and the button follows.
void TKalmoraReportDialog::BuildActions()
{
    actPrint = Named(new QAction(QStringLiteral("Print"), this), "actPrint");
    actPreview = Named(new QAction(QStringLiteral("Preview"), this), "actPreview");
    actCancel = Named(new QAction(QStringLiteral("Cancel"), this), "actCancel");
    actDesigner = Named(new QAction(QStringLiteral("Designer"), this), "actDesigner");
    actConfig = Named(new QAction(QStringLiteral("Properties..."), this), "actConfig");
    actEmail = Named(new QAction(QStringLiteral("Email"), this), "actEmail");
    connect(actPrint, &QAction::triggered, this, [this] { PrintAction(); });
    connect(actPreview, &QAction::triggered, this, [this] { PreviewAction(); });
    connect(actCancel, &QAction::triggered, this, [this] { CancelAction(); });
    connect(actEmail, &QAction::triggered, this, [this] { EmailAction(); });
    connect(actDesigner, &QAction::triggered, this, [this] { DesignAction(); });
    // The buttons mirror their actions.
    auto mirror = [](QAction *AAction, QPushButton *AButton) {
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
    mirror(actConfig, btnConfig);
    connect(actConfig, &QAction::triggered, this, [this] { actConfigExecute(); });
    connect(chkExport, &QCheckBox::clicked, this, [this] { UpdatePrintStyle(); });
}

// The order of the items is a contract with ApplyPrintOptions, which reads page choice, order,
// duplex and mode by index rather than by item data. Inserting an entry in the middle would
// silently change what is printed.
void TKalmoraReportDialog::BuildPrinterGroups(QGridLayout *AGrid)
{
    auto *other = new QGroupBox(QStringLiteral(" Other "), tshPrinter);
    auto *otherLayout = new QGridLayout(other);
    auto combo = [](QWidget *AParent, const char *AName, const QStringList &AItems) {
        auto *c = new QComboBox(AParent);
        c->setObjectName(QString::fromLatin1(AName));
        // Each item is text and data around an equals sign: 'Odd pages=Odd' shows Odd pages and
        // stores Odd.
        for (const QString &item : AItems)
            c->addItem(item.section(u'=', 0, 0), item.section(u'=', 1));
        c->setCurrentIndex(c->count() ? 0 : -1);
        return c;
    };
    cbxPrintPages = combo(other, "cbxPrintPages",
                          {QStringLiteral("All range pages=All"), QStringLiteral("Odd pages=Odd"),
                           QStringLiteral("Even pages=Even")});
    cbxOrder = combo(other, "cbxOrder", {QStringLiteral("Front to Back=Direct"), QStringLiteral("Back to Front=Reverse")});
    cbxDuplex = combo(other, "cbxDuplex",
                      {QStringLiteral("Default=Default"), QStringLiteral("Vertical=Vert"),
                       QStringLiteral("Horizontal=Horz"), QStringLiteral("Simplex=Simplex")});
    otherLayout->addWidget(new QLabel(QStringLiteral("Print"), other), 0, 0);
    otherLayout->addWidget(cbxPrintPages, 0, 1);
    otherLayout->addWidget(new QLabel(QStringLiteral("Order"), other), 1, 0);
    otherLayout->addWidget(cbxOrder, 1, 1);
    otherLayout->addWidget(new QLabel(QStringLiteral("Duplex"), other), 2, 0);
    otherLayout->addWidget(cbxDuplex, 2, 1);
    AGrid->addWidget(other, 1, 1);

    gbxPrintMode = new QGroupBox(QStringLiteral(" Print mode "), tshPrinter);
    auto *mode = new QGridLayout(gbxPrintMode);
    cbxPrintMode = combo(gbxPrintMode, "cbxPrintMode", {});
    cbxPrintMode->setIconSize(QSize(64, 32));
    const QStringList modes{QStringLiteral("Default"), QStringLiteral("Split big pages"),
                            QStringLiteral("Join small pages"), QStringLiteral("Scale")};
    for (int i = 0; i < modes.size(); ++i)
        cbxPrintMode->addItem(QIcon(TKalmoraReportOptionDialogModuleForm::PrintModePicture(i)), modes[i], i);
    cbxPrintMode->setCurrentIndex(0);
    cbxPageSize = combo(gbxPrintMode, "cbxPageSize", {});
    mode->addWidget(cbxPrintMode, 0, 0, 1, 2);
    mode->addWidget(new QLabel(QStringLiteral("Print on paper"), gbxPrintMode), 1, 0);
    mode->addWidget(cbxPageSize, 1, 1);
    AGrid->addWidget(gbxPrintMode, 1, 0);

    gbxTraySelection = new QGroupBox(QStringLiteral(" Tray selection "), tshPrinter);
    auto *tray = new QGridLayout(gbxTraySelection);
    cbxPaperSources = combo(gbxTraySelection, "cbxPaperSources", {});
    tray->addWidget(new QLabel(QStringLiteral("Paper Source"), gbxTraySelection), 0, 0);
    tray->addWidget(cbxPaperSources, 0, 1);
    AGrid->addWidget(gbxTraySelection, 2, 0, 1, 2);
}

void TKalmoraReportDialog::BuildPrinterPage()
{
    tshPrinter = new QWidget(pgcOptions);
    tshPrinter->setObjectName(QStringLiteral("tshPrinter"));
    auto *page = new QVBoxLayout(tshPrinter);
    auto *printerRow = new QGridLayout;
    cbxPrinters = new QComboBox(tshPrinter);
    cbxPrinters->setObjectName(QStringLiteral("cbxPrinters"));
    btnConfig = new QPushButton(QStringLiteral("Properties..."), tshPrinter);
    btnConfig->setObjectName(QStringLiteral("btnConfig"));
    lblWhere = new QLabel(QStringLiteral("Where:"), tshPrinter);
    lblPort = new QLabel(tshPrinter);
    lblPort->setObjectName(QStringLiteral("lblWhere"));
    KalmoraAddCaptionedRow(printerRow, 0, 0, QStringLiteral("Name:"), cbxPrinters);
    printerRow->addWidget(btnConfig, 0, 2);
    printerRow->addWidget(lblWhere, 1, 0);
    printerRow->addWidget(lblPort, 1, 1, 1, 2);
    printerRow->setColumnStretch(1, 1);
    page->addLayout(printerRow);

    auto *grid = new QGridLayout;
    gbxPages = TKalmoraReportOptionDialogModuleForm::BuildPagesGroup(
        tshPrinter,
        {QStringLiteral("rbxAllPages"), QStringLiteral("rbxCurrentPage"), QStringLiteral("rbxPageNumber"),
         QStringLiteral("edtPageNumbers")},
        rbxAllPages, rbxCurrentPage, rbxPageNumber, edtPageNumbers);
    grid->addWidget(gbxPages, 0, 0);

    gbxPrintOptions = new QGroupBox(QStringLiteral(" Copies "), tshPrinter);
    auto *copies = new QGridLayout(gbxPrintOptions);
    edtCopies = new QSpinBox(gbxPrintOptions);
    edtCopies->setObjectName(QStringLiteral("edtCopies"));
    edtCopies->setRange(1, 999);
    chkCollate = new QCheckBox(QStringLiteral("Collate"), gbxPrintOptions);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    chkCollate->setChecked(true);
    imgCollate = new QLabel(gbxPrintOptions);
    copies->addWidget(new QLabel(QStringLiteral("Number of copies"), gbxPrintOptions), 0, 0);
    copies->addWidget(edtCopies, 0, 1);
    copies->addWidget(imgCollate, 1, 0);
    copies->addWidget(chkCollate, 1, 1);
    grid->addWidget(gbxPrintOptions, 0, 1);

    BuildPrinterGroups(grid);
    page->addLayout(grid);
    page->addStretch(1);
    pgcOptions->addTab(tshPrinter, QStringLiteral("Printer"));

    // Choosing the fax entry, or leaving it, turns Print into Fax and back at once.
    connect(cbxPrinters, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        cbxPrintersChange();
        UpdateActions();
    });
    connect(cbxPrintMode, qOverload<int>(&QComboBox::activated), this, [this] { cbxPrintModeClick(); });
    connect(edtCopies, &QSpinBox::valueChanged, this, [this] { edtCopiesChange(); });
    connect(chkCollate, &QCheckBox::toggled, imgCollate, [this](bool AOn) {
        imgCollate->setPixmap(TKalmoraReportOptionDialogModuleForm::CollatePicture(AOn));
    });
    imgCollate->setPixmap(TKalmoraReportOptionDialogModuleForm::CollatePicture(true));
}

// Rebuilds FPrinters from the seam's names or from the system and picks the first printer marked
// as default, else the first entry. Clearing the list also drops the fax entry, which
// UpdateActions adds again when it applies.
void TKalmoraReportDialog::FillPrinters()
{
    if (const auto names = Seams::Find(KalmoraReportSeams::PrinterNames)) {
        FPrinters.clear();
        for (const QString &name : names()) {
            TKalmoraPrinterInfo p;
            p.Name = name;
            FPrinters << p;
        }
    } else {
        FPrinters = TKalmoraReportOptionDialogModuleForm::Printers();
    }
    // Signals stay off while the list is rebuilt, or the steps would run cbxPrintersChange and
    // UpdateActions on a half-filled list. For that reason the handlers are called by hand below.
    const QSignalBlocker quiet(cbxPrinters);
    cbxPrinters->clear();
    int current = -1;
    for (int i = 0; i < FPrinters.size(); ++i) {
        cbxPrinters->addItem(FPrinters[i].Name, FPrinters[i].Name);
        if (FPrinters[i].IsDefault && current < 0)
            current = i;
    }
    cbxPrinters->setCurrentIndex(current >= 0 ? current : (cbxPrinters->count() ? 0 : -1));
    FillPageSizes();
    cbxPageSize->setEnabled(false);
    cbxPrintersChange();
    edtCopiesChange();
}

// Looks up the current entry by name in FPrinters. The answer is null for the fax entry or an
// empty list, and the pointer holds only until FillPrinters rebuilds FPrinters.
const TKalmoraPrinterInfo *TKalmoraReportDialog::ChosenPrinter() const
{
    const QString name = cbxPrinters->currentData().toString();
    for (const TKalmoraPrinterInfo &p : FPrinters)
        if (p.Name == name)
            return &p;
    return nullptr;
}

// Default is at index 0 in any case, so an index above 0 means a real paper of the chosen printer;
// ApplyPrintOptions and cbxPrintersChange rely on that.
void TKalmoraReportDialog::FillPageSizes()
{
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    const QSignalBlocker quiet(cbxPageSize);
    cbxPageSize->clear();
    cbxPageSize->addItem(QStringLiteral("Default"), QStringLiteral("Default"));
    if (printer)
        for (const QString &paper : printer->Papers)
            cbxPageSize->addItem(paper, paper);
    cbxPageSize->setCurrentIndex(0);
}

void TKalmoraReportDialog::cbxPrintersChange()
{
    // The fax entry is no printer: the page stays as it is.
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    if (!printer)
        return;
    // Remembers the last real paper picked, not a fall back to Default. With A5 chosen on a first
    // printer and a second without A5, the box shows Default, yet going back to the first restores
    // A5.
    if (cbxPageSize->currentIndex() > 0)
        FLastPaper = cbxPageSize->currentText();
    lblPort->setText(printer->Port);
    FillPageSizes();
    const int again = FLastPaper.isEmpty() ? -1 : cbxPageSize->findText(FLastPaper);
    cbxPageSize->setCurrentIndex(again > 0 ? again : 0);
    LoadPaperSources();
}

void TKalmoraReportDialog::LoadPaperSources()
{
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    cbxPaperSources->clear();
    if (printer)
        for (const auto &bin : printer->Bins)
            cbxPaperSources->addItem(bin.first, bin.second);
    gbxTraySelection->setVisible(cbxPaperSources->count() > 0);
    if (!printer || cbxPaperSources->count() == 0)
        return;
    int at = cbxPaperSources->findData(printer->CurrentBin);
    if (at < 0)
        at = cbxPaperSources->findData(printer->DefaultBin);
    cbxPaperSources->setCurrentIndex(at >= 0 ? at : 0);
}

// With the fax entry chosen the button opens the fax settings; otherwise it opens the printer's
// properties, whose answer can change both printer and duplex.
void TKalmoraReportDialog::actConfigExecute()
{
    if (IsFaxing()) {
        ShowFaxSettings();
        UpdateActions();
        return;
    }
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    if (!printer)
        return;
    QString name = printer->Name;
    int duplex = -1;
    if (!TKalmoraReportOptionDialogModuleForm::ShowPrinterProperties(this, name, duplex))
        return;
    // Duplex starts at -1 and only a value above 0 is taken, so neither a missing answer nor 0
    // resets a choice made in the dialog.
    if (duplex > 0)
        cbxDuplex->setCurrentIndex(duplex);
    const int at = cbxPrinters->findData(name);
    if (at >= 0)
        cbxPrinters->setCurrentIndex(at);
    cbxPrinters->setFocus();
    // Needed although the combo has a handler: choosing the same printer again raises no change
    // signal.
    LoadPaperSources();
}

// Default mode needs no paper, so the box goes back to Default and is locked. For the other modes
// a paper already chosen is kept; without one, A4 is proposed if the printer lists it.
void TKalmoraReportDialog::cbxPrintModeClick()
{
    if (cbxPrintMode->currentIndex() <= 0) {
        cbxPageSize->setCurrentIndex(0);
        cbxPageSize->setEnabled(false);
        return;
    }
    cbxPageSize->setEnabled(true);
    if (cbxPageSize->currentIndex() <= 0) {
        const int a4 = cbxPageSize->findText(QPageSize(QPageSize::A4).name());
        if (a4 > 0)
            cbxPageSize->setCurrentIndex(a4);
    }
}

void TKalmoraReportDialog::edtCopiesChange()
{
    chkCollate->setEnabled(edtCopies->value() > 1);
}

// Snapshots the printer page into FPrintOptions. RunTemplate calls it after loading the template,
// because the tray is passed on only when the template has pages. Printing, the fax PDF and
// printing from the preview all read the snapshot.
void TKalmoraReportDialog::ApplyPrintOptions()
{
    TKPrintOptions o;
    if (const TKalmoraPrinterInfo *printer = ChosenPrinter())
        o.PrinterName = printer->Name;
    o.Collate = chkCollate->isChecked();
    o.Copies = std::max(1, edtCopies->value());
    if (rbxPageNumber->isChecked())
        o.PageNumbers = edtPageNumbers->text();
    const int pages = cbxPrintPages->currentIndex();
    o.PrintPages = pages == 1 ? TKPrintPages::Odd : pages == 2 ? TKPrintPages::Even : TKPrintPages::All;
    o.Duplex = std::max(0, cbxDuplex->currentIndex());
    o.Mode = TKPrintMode(std::clamp(cbxPrintMode->currentIndex(), 0, 3));
    o.Reverse = cbxOrder->currentIndex() == 1;
    o.PageSize = cbxPageSize->currentIndex() > 0 ? cbxPageSize->currentText() : QStringLiteral("Default");
    if (cbxPaperSources->count() > 0 && cbxPaperSources->currentIndex() >= 0 && !FReport->Template().Pages.empty()) {
        bool isBin = false;
        const int bin = cbxPaperSources->currentData().toInt(&isBin);
        o.Bin = isBin ? bin : 7; // 7: the printer picks the tray itself
        o.BinName = cbxPaperSources->currentText();
    }
    FPrintOptions = o;
}

// DialogShow lets the derived screen fill its fields first, and UpdatePrintStyle then judges those
// values; the other way round the actions could reflect the old ones.
void TKalmoraReportDialog::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDialogModuleForm::KCustomModuleFormViewShowing(Sender, AModule);
    // A dialog without options of its own opens on its printer page.
    if (const int general = pgcOptions->indexOf(tabGeneral);
        general >= 0 && tabGeneral->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        pgcOptions->removeTab(general);
    pgcOptions->setCurrentIndex(0);
    DialogShow();
    UpdatePrintStyle();
}

void TKalmoraReportDialog::closeEvent(QCloseEvent *AEvent)
{
    // A run in progress stops before its next batch; the preview goes with the dialog.
    if (FRunning)
        CancelReport();
    if (FPreview)
        FPreview->close();
    TKalmoraDialogModuleForm::closeEvent(AEvent);
}

// The property is also how EmailAction tells a closed dialog from a failed mail, so it must be set
// only when the dialog is really done.
void TKalmoraReportDialog::Finish(int AResult)
{
    // Hidden, as the other report screens close: the host reads the result.
    setProperty("ModalResult", AResult);
    hide();
}

// Only stores the flag; the actions follow at the next UpdatePrintStyle or UpdateActions.
void TKalmoraReportDialog::SetPrintEnabled(bool Value)
{
    FPrintEnabled = Value;
}

bool TKalmoraReportDialog::Terminated() const
{
    QMutexLocker lock(&FLock);
    return FTerminated;
}

// isHidden is asked instead of isVisible because a check box in a dialog not yet shown is never
// visible, even when it has been switched on.
bool TKalmoraReportDialog::AllowExport() const
{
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

// Picks the style in order: export without print wins, then a ticked and enabled export box, then
// fax, then print. A ticked box that is disabled because printing is not allowed still gives the
// export style, so the button keeps the caption Export while it is grey. UpdateActions follows to
// carry the result to the actions.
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

// Derives captions and enabled states from FPrintStyle, FPrintEnabled, FRunning and the printer
// choice. It also adds or removes the fax entry, and it corrects FPrintStyle when the printer
// choice has changed since UpdatePrintStyle ran.
void TKalmoraReportDialog::UpdateActions()
{
    // Adding or dropping the fax entry below changes the choice, which runs this again.
    if (FUpdatingActions)
        return;
    const TFlagScope updating(FUpdatingActions);
    const bool faxing = IsFaxing();
    // Only printing and faxing are swapped for each other here. Export, file and send styles stay,
    // since they do not depend on whether the fax entry is chosen.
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
        print = FPrintEnabled && BatchCount() < KalmoraReportDialogLocal::MaxFaxBatches;
        break;
    default:
        break;
    }
    // A run in progress overrules the style, so the buttons stay grey even when an event calls
    // this method midway.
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
    // A file is saved (and sent), never faxed: only styles that print offer
    // the fax entry, which would else be the first choice where there is no
    // printer.
    if (!fileStyle) {
        if (faxAt < 0 && IsPlausibleEmailAddress(FFaxKey)) {
            // Offered, never chosen by itself: with no printer installed the
            // list would take its one entry as the choice and print by fax.
            const int chosen = cbxPrinters->currentIndex();
            cbxPrinters->addItem(FaxEntry.section(QLatin1Char('='), 0, 0), KalmoraReportDialogLocal::FaxValue);
            // Adding an item to an empty combo selects it at once; that choice is taken back
            // unless the dialog faxes only.
            if (chosen < 0 && !FFaxOnly)
                cbxPrinters->setCurrentIndex(-1);
        }
    } else if (faxAt >= 0) {
        // The entry must not be the current one when it goes, or Qt would pick a neighbour. The
        // system's default printer is chosen first, else the first entry.
        if (cbxPrinters->currentIndex() == faxAt) {
            const int system = cbxPrinters->findText(QPrinterInfo::defaultPrinterName());
            cbxPrinters->setCurrentIndex(system >= 0 && system != faxAt ? system : 0);
        }
        cbxPrinters->removeItem(faxAt);
        update();
    }
    if (FFaxOnly) {
        const int at = cbxPrinters->findData(KalmoraReportDialogLocal::FaxValue);
        if (at >= 0)
            cbxPrinters->setCurrentIndex(at);
        cbxPrinters->setEnabled(false);
    }
}

void TKalmoraReportDialog::AllowPrint(bool Allow)
{
    actPrint->setEnabled(Allow);
}

void TKalmoraReportDialog::AllowPreview(bool Allow)
{
    actPreview->setEnabled(Allow);
}

// ------------------------------------------------------------------ params

void TKalmoraReportDialog::AddParam(const QString &AParamName, TKalmoraReportParamType AKind, const QVariant &AValue)
{
    // Texts pass through KalmoraReportHeaderValue, which gets the office list as a callback and so
    // can fetch it on demand; other kinds are stored unchanged.
    const QVariant value =
        AKind == rptString ? KalmoraReportHeaderValue(AParamName, AValue, [this] { return OfficesOfAllLocations(); })
                           : AValue;
    // A name already present, in any case, is overwritten in place: adding StartDate and then
    // STARTDATE leaves one parameter with the first spelling and the second value.
    for (TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0) {
            p.Kind = AKind;
            p.Value = value;
            return;
        }
    TKalmoraReportParam p;
    p.Name = AParamName;
    p.Kind = AKind;
    p.Value = value;
    // Kept sorted without regard to case: the template sees them in that order.
    auto at = std::lower_bound(FParams.begin(), FParams.end(), AParamName,
                               [](const TKalmoraReportParam &A, const QString &B) {
                                   return A.Name.compare(B, Qt::CaseInsensitive) < 0;
                               });
    FParams.insert(at, p);
}

QString TKalmoraReportDialog::OfficesOfAllLocations()
{
    // Worked out once per dialog. The optional tells a result not yet fetched from an empty one,
    // so an empty answer is not asked for again.
    if (!FOfficesOfAllLocations) {
        const TKalmoraUser *user = LoginUser();
        FOfficesOfAllLocations = KalmoraOfficesOfAllLocations(user, ModuleID(), [&] {
            return VarToLines(
                CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), {ModuleID(), user->ID()}));
        });
    }
    return *FOfficesOfAllLocations;
}

// Searches without regard to case, as AddParam does. The pointer goes stale as soon as a parameter
// is added or ClearReportData runs.
const TKalmoraReportParam *TKalmoraReportDialog::FindParam(const QString &AParamName) const
{
    for (const TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Keeps three places in step: the engine, the form's own list and FReportDataSets. Passing null
// removes the set under that name. The form's key is in upper case, so Reminder and REMINDER are
// one entry.
void TKalmoraReportDialog::AddDataSet(const QString &ADataSetName, TDataSet *ADataSet)
{
    const QString key = ADataSetName.toUpper();
    if (FReportDataSets.contains(key)) {
        // The engine lets go of the old set before the form replaces it, so it is not left with a
        // pointer to a set that is gone.
        FReport->RemoveDataSet(key);
        FReportDataSets.removeAll(key);
    }
    TKalmoraDialogModuleForm::AddDataSet(key, ADataSet);
    if (!ADataSet)
        return;
    FReport->AddDataSet(ADataSetName, ADataSet, true);
    FReportDataSets << key;
}

// Tries the upper-case key that AddDataSet uses, then the name as given, for sets stored in the
// form by another route.
TDataSet *TKalmoraReportDialog::DataSetByName(const QString &ADataSetName) const
{
    if (TDataSet *ds = TKalmoraDialogModuleForm::DataSetByName(ADataSetName.toUpper()))
        return ds;
    return TKalmoraDialogModuleForm::DataSetByName(ADataSetName);
}

// Empties parameters, data sets and variables and marks the template as not loaded. Clearing
// FTemplateLoaded is what keeps PrintBatch and PreviewBatch from building pages with an earlier
// batch's template.
void TKalmoraReportDialog::ClearReportData()
{
    FParams.clear();
    FReport->ClearDataSets();
    // The names are copied and the member emptied first, and the engine has already dropped its
    // sets above; only then are the form's entries released one by one.
    const QStringList names = FReportDataSets;
    FReportDataSets.clear();
    for (const QString &n : names)
        TKalmoraDialogModuleForm::AddDataSet(n, nullptr);
    FReport->ClearVariables();
    FTemplateLoaded = false;
}

// Starts each batch from an empty state. It must run before PrepareData, because ClearReportData
// would drop whatever the derived screen had added.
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
    TDataSet *info = OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ReportTitleInfo"),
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
    // The idle timer rests while a batch gathers its data, also when that fails.
    SuspendAutoLogout();
    TFinally restore{[this] { ResumeAutoLogout(); }};
    return PrepareData(AMode);
}

// The base step that a derived screen calls last, after adding its own data sets and parameters.
// Returning false makes RunBatches skip the batch; an empty report name does so before any
// template is looked for.
bool TKalmoraReportDialog::PrepareData(int AMode)
{
    const QString name = FIsFaxCover ? QStringLiteral("FaxCover") : ReportName(std::max(FCurrentBatchIndex, 0));
    if (name.isEmpty())
        return false;
    return RunTemplate(AMode);
}

// Loads the template, gives it the parameters as variables and takes over the print options. It
// needs at least one data set, for instance the location info from AddStandardParams; without one,
// or without template bytes, it returns false and leaves FTemplateLoaded alone.
bool TKalmoraReportDialog::RunTemplate(int)
{
    const QString name = FIsFaxCover ? QStringLiteral("FaxCover") : ReportName(std::max(FCurrentBatchIndex, 0));
    if (FReportDataSets.isEmpty())
        return false;
    QByteArray bytes;
    if (const auto source = Seams::Find(KalmoraReportSeams::TemplateSource)) {
        bytes = source(name);
    } else if (TKalmoraCustomReportResources *resources = Resources()) {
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
                             KalmoraReportDialogLocal::Quoted(FormatPhoneNumber(FFaxEntity.RecipientFax)));
        // The page count is a number and goes in bare, while the texts around it are quoted
        // because the engine reads them as expressions.
        FReport->SetVariable(category, QStringLiteral("ReportPages"), FFaxEntity.ReportPages);
        FReport->SetVariable(category, QStringLiteral("FaxComment"), KalmoraReportDialogLocal::Quoted(FFaxEntity.Comment));
        FReport->SetVariable(category, QStringLiteral("FaxFooter"), KalmoraReportDialogLocal::Quoted(FFaxEntity.Footer));
    } else {
        // Text values are quoted as expression literals, and other kinds keep their own type. A
        // date text with slashes would otherwise be read as arithmetic.
        for (const TKalmoraReportParam &p : FParams)
            FReport->SetVariable(category, p.Name,
                                 p.Kind == rptString ? QVariant(KalmoraReportDialogLocal::Quoted(p.Value.toString()))
                                                     : p.Value);
    }
    ApplyPrintOptions();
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
    // Set before the controls go grey, since UpdateActions checks it and would otherwise enable
    // them again. Cancel is left out of the list so that a run can be stopped.
    FRunning = true;
    pgcOptions->setEnabled(false);
    for (QAction *a : {actDesigner, actPrint, actEmail, actPreview})
        a->setEnabled(false);
}

void TKalmoraReportDialog::EnableControls()
{
    FRunning = false;
    pgcOptions->setEnabled(true);
    // Back to -1, meaning no batch. This has to wait for the end of the run, because PrintReport
    // still compares the index with the last batch before it decides on the fax.
    FCurrentBatchIndex = -1;
    UpdateActions();
}

void TKalmoraReportDialog::BeginPrinting(bool &Continue)
{
    FReportState = irsPrinting;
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
    if (BatchCount() > 1)
        BeginOwnWait(QStringLiteral("Please wait while gathering the data..."), BatchCount());
}

void TKalmoraReportDialog::EndPreviewing()
{
    // The wait box goes before the preview opens, so it does not cover the window.
    EndOwnWait();
    if (FPrepared > 0 && !Terminated())
        Seams::Call(KalmoraReportSeams::Output, KalmoraReportDialogLocal::DefaultOutput, this, 2);
    FReportState = irsNone;
}

// Turns the loaded batch into its output. Mail sends a PDF at once, fax collects PDF files in
// FAttchedFiles for FaxRun, and printing only adds pages to FReport, which PrintReport sends as
// one job afterwards. Mail is tested first, so emailing works even with the fax entry chosen.
void TKalmoraReportDialog::PrintBatch(int)
{
    if (FIsEmailing) {
        // Each batch goes as its own PDF.
        FEmailEntity.IsForEmail = true;
        if (FTemplateLoaded)
            FReport->PrepareReport(false);
        const QString file = FEmailEntity.AttachFiles.trimmed();
        if (FTemplateLoaded && !file.isEmpty()) {
            TKPdfExportOptions options = Resources() ? Resources()->PDFExport() : TKPdfExportOptions();
            options.PdfA = options.PdfA && FAllowPdfA;
            ExportReportPDF(FReport->PreparedPages(), file, options);
        }
        int code = 0;
        QString message;
        SendEmail(FEmailEntity, code, message);
        if (code != 0) {
            QString instruction = QStringLiteral("Code #%1: %2").arg(code).arg(QStringLiteral("Failed to email invoice notification(s)!"));
            // SendEmail gives -9002 for a missing recipient, a missing file or a failed sending,
            // so naming the party helps there; the account errors concern no recipient.
            if (code == -9002 && !FEmailEntity.PartyName.isEmpty())
                instruction += QStringLiteral(" to ") + FEmailEntity.PartyName;
            ShowEmailError(QStringLiteral("Email Invoice Notification"), instruction, message);
            // Marks the run as failed without stopping it: later batches are still mailed, and
            // PrintReport returns false at the end, which keeps the dialog open.
            FOutputFailed = true;
        }
        // The PDF was only for this message and is removed whether or not it was sent.
        if (!file.isEmpty() && QFile::exists(file))
            QFile::remove(file);
        return;
    }
    if (IsFaxing()) {
        // Each batch, and the cover, becomes a PDF of the fax.
        FEmailEntity.IsForEmail = false;
        // A file that already exists under FPseudoPrintFile is attached as it is in place of a
        // rendered batch; the cover is still rendered.
        if (!FIsFaxCover && !FPseudoPrintFile.isEmpty() && QFileInfo::exists(FPseudoPrintFile)) {
            FAttchedFiles << FPseudoPrintFile;
            return;
        }
        if (!FTemplateLoaded)
            return;
        FReport->PrepareReport(false);
        TKPdfExportOptions options = Resources() ? Resources()->PDFExport() : TKPdfExportOptions();
        options.PdfA = false;
        options.Background = false;
        options.PageNumbers = FPrintOptions.PageNumbers;
        const QString file = FIsFaxCover ? FFaxEntity.CoverFile : GetFaxDetailFileName();
        ExportReportPDF(FReport->PreparedPages(), file, options);
        // The cover is built last but must be the first attachment; FaxRun also looks for it at
        // the front when it throws away a failed attempt.
        if (FIsFaxCover)
            FAttchedFiles.prepend(file);
        else
            FAttchedFiles << file;
        return;
    }
    // Earlier batches' pages stay: the batches print as one job.
    if (FTemplateLoaded)
        FReport->PrepareReport(FCurrentBatchIndex > 0);
}

void TKalmoraReportDialog::ShowEmailError(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    Seams::Call(
        KalmoraReportSeams::EmailErrorShown,
        [](const QString &T, const QString &I, const QString &C) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtError, T, I, C);
        },
        ATitle, AInstruction, AContent);
}

// Reads the global mail account, or the fax account of the user and login location. IsValid is set
// only at the end, once an SMTP host was found; the early returns hand back the account as
// constructed, and SendEmail tests that flag.
TEmailAccountSettings TKalmoraReportDialog::GetEmailAccountSettings(bool AUseGlobal)
{
    TEmailAccountSettings account;
    TKalmoraUser *user = LoginUser();
    std::unique_ptr<TDataSet> rows(
        AUseGlobal ? OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"), QStringList(), {})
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
    // Text that is no number gives 0, so a blank field and 0 both end up as port 25, the standard
    // SMTP port.
    account.SMTPPort = port > 0 ? port : 25;
    account.SslType = text("SMTP_SSL_TYPE");
    account.AccountName = text("SMTP_USERNAME");
    account.Password = text("SMTP_PASSWORD");
    account.IsValid = true;
    return account;
}

// Reports its outcome through the two out arguments: 0 means sent, -9000 incomplete settings,
// -9001 a failed connection, and -9002 a problem with recipient, attachment or sending. What can
// be checked locally is checked before any connection is made, so one missing attachment stops the
// whole message.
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
    // With only a CC address, that address becomes the recipient, and the CC is emptied so the
    // message does not go there twice.
    if (to.isEmpty()) {
        to = cc;
        cc.clear();
    }
    if (to.isEmpty()) {
        AErrorCode = -9002;
        AErrorMessage = QStringLiteral("The email has no recipient.");
        return;
    }
    // The server sends through the account whose password it keeps.
    TKalmoraServerMailClient client(KalmoraCustomResources, AEntity.IsForEmail ? TKalmoraMailAccountKind::Practice
                                                                               : TKalmoraMailAccountKind::Fax);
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
        // Only a real mail carries greeting, header, text and footer. A Hello of 'Accounts' gives
        // 'Dear Accounts,' and a blank one 'Hello!'. A fax has its content in the attachments.
        if (AEntity.IsForEmail) {
            const QString hello = AEntity.Hello.trimmed();
            const QString greeting = hello.isEmpty() ? QStringLiteral("Hello!") : QStringLiteral("Dear %1,").arg(hello);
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
    // Only the very first copy of the first batch starts a new page list; batch 0 copy 1 and batch
    // 1 copy 0 are both appended, so the preview shows one continuous document.
    if (FTemplateLoaded)
        FReport->PrepareReport(!(ACopyIndex == 0 && FCurrentBatchIndex <= 0));
}

// Runs the batches in mode 1 and then sends the result out: printed pages go to the Output seam,
// faxes to FaxRun, while mails have already gone batch by batch. It returns false when a step has
// set FOutputFailed, which PrintAction uses to keep the dialog open.
bool TKalmoraReportDialog::PrintReport()
{
    FOutputFailed = false;
    DisableControls();
    bool go = true;
    BeginPrinting(go);
    if (!go) {
        // Nothing to run (a posting that left nothing to print) is no failure.
        EnableControls();
        return true;
    }
    // Runs on every way out after this point, also on an exception. EnableControls comes last
    // because it clears the batch index and refreshes the actions, which must not happen while the
    // run is still being wound up.
    TFinally finish{[this] {
        if (IsFaxing())
            DeleteFaxFiles();
        FIsFaxCover = false;
        EndPrinting();
        update();
        EnableControls();
    }};
    FIsFaxCover = false;
    FAttchedFiles.clear();
    int printed = 0;
    RunBatches(1, [this, &printed] {
        for (int c = 0; c < BatchCopies(); ++c)
            PrintBatch(c);
        // Counts only batches meant for the printer, so a mail or fax run never reaches the Output
        // seam.
        if (!FIsEmailing && !IsFaxing() && BatchCopies() >= 1)
            ++printed;
    });
    if (printed >= 1 && !Terminated())
        Seams::Call(KalmoraReportSeams::Output, KalmoraReportDialogLocal::DefaultOutput, this, 1);
    if (IsFaxing() && !FIsEmailing) {
        // The loop leaves the index at the last batch it started; after an earlier cancel it is
        // lower, and no partial fax is sent.
        if (FCurrentBatchIndex == BatchCount() - 1)
            FaxRun();
        // Each way a fax is not sent has said why already.
        if (!FFaxEntity.IsFaxed)
            FOutputFailed = true;
    }
    return !FOutputFailed;
}

void TKalmoraReportDialog::OutputFailed(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    FOutputFailed = true;
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, ATitle, AInstruction, AContent);
}

bool TKalmoraReportDialog::FileRunWithoutPrinter() const
{
    return (FPrintStyle == psPrepareFile || FPrintStyle == psPrepareAndSend || FPrintStyle == psSend)
           && FPrinters.isEmpty();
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
    // The guard repeats what EndPreviewing does, because an exception in a batch would skip that
    // call. Closing the wait box twice does nothing more, as EndOwnWait stops at zero.
    TFinally finish{[this] {
        EndOwnWait();
        FReportState = irsNone;
        EnableControls();
    }};
    RunBatches(2, [this] {
        for (int c = 0; c < BatchCopies(); ++c)
            PreviewBatch(c);
    });
    EndPreviewing();
}

// Prepares batch after batch and calls AOutput for each one that loaded. AMode reaches
// PrepareData: 1 for printing, 2 for previewing. FCurrentBatchIndex is set before the data is
// gathered, as report names, page appending and fax file names depend on it.
void TKalmoraReportDialog::RunBatches(int AMode, const std::function<void()> &AOutput)
{
    // Counted per run: a run that prepares nothing must not show or print the
    // pages of the one before it (the buttons start runs without Run()).
    FPrepared = 0;
    const int batches = BatchCount();
    for (int i = 0; i < batches; ++i) {
        // Cancel can be pressed between batches.
        QCoreApplication::processEvents();
        if (Terminated()) {
            StopReport();
            break;
        }
        FCurrentBatchIndex = i;
        AddStandardParams();
        // A batch without data or template is passed over and the rest still run; it does not
        // count in FPrepared.
        if (!LoadReportData(AMode))
            continue;
        ++FPrepared;
        AOutput();
        if (FWaitLevels > 0 && KalmoraCustomResources)
            KalmoraCustomResources->WaitForNext();
    }
}

// Entry point for Print, and through EmailAction for Email. Export takes its own path and never
// starts a run; a fax without a verified number goes through the settings first; the rest goes to
// PrintReport and, on success, to AfterPrint.
void TKalmoraReportDialog::PrintAction()
{
    if (FRunning)
        return;
    if (FPrintStyle == psExportFile) {
        ExportToFile();
        return;
    }
    // Cancelling the settings dialog ends the action here. Mail skips the question, as it needs no
    // fax number.
    if (IsFaxing() && !FIsEmailing && !FFaxEntity.Verified && !ShowFaxSettings())
        return;
    BeforePrint();
    // Only a run whose pages, mails or fax went keeps its options, is logged
    // and closes the dialog: after a failure, said by the run, it stays open
    // for another printer or address.
    if (PrintReport())
        AfterPrint();
}

void TKalmoraReportDialog::AfterPrint()
{
    SaveOptions();
    // The access log tells the outputs apart: 4 for mail, 5 for fax, 0 for print and preview;
    // ExportToFile writes 3.
    LogAccess(FIsEmailing ? 4 : IsFaxing() ? 5 : 0);
    // A Cancel during the run has closed the dialog with Cancel already.
    if (!Terminated())
        Finish(KalmoraReportDialogLocal::ModalOk);
}

// The open preview shows pages of FReport that the coming run replaces, so it is closed first.
void TKalmoraReportDialog::BeforePrint()
{
    if (FPreview)
        FPreview->close();
}

void TKalmoraReportDialog::PreviewAction()
{
    if (FRunning)
        return;
    // One preview at a time: an open one comes back instead.
    if (FPreview && FPreview->isVisible()) {
        if (FPreview->isMinimized())
            FPreview->showMaximized();
        return;
    }
    BeforePreview();
    TFinally after{[this] { AfterPreview(); }};
    PreviewReport();
}

void TKalmoraReportDialog::AfterPreview()
{
    SaveOptions();
    LogAccess(0);
}

void TKalmoraReportDialog::DesignAction()
{
    if (FRunning)
        return;
    BeforeDesign();
    // The two guards unwind in reverse order: FIsFaxCover is reset first, then the controls come
    // back and AfterDesign resumes the idle timer that BeforeDesign stopped.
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
    TFinally cover{[this] { FIsFaxCover = false; }};
    AddStandardParams();
    if (LoadReportData(3))
        DesignReport();
}

void TKalmoraReportDialog::BeforeDesign()
{
    if (FPreview)
        FPreview->close();
    SuspendAutoLogout();
}

void TKalmoraReportDialog::AfterDesign()
{
    if (FPreview)
        FPreview->close();
    FReportState = irsNone;
    ResumeAutoLogout();
}

// The dialog is modal and built on the stack, so the designer, which works directly on FReport, is
// gone before DesignAction restores the controls.
void TKalmoraReportDialog::DesignReport()
{
    if (const auto designer = Seams::Find(KalmoraReportSeams::Designer)) {
        designer(this);
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReportDesignerDialog"));
    dialog.setWindowTitle(QStringLiteral("Report Designer - %1").arg(FReport->TemplateName()));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(CreateDesigner(&dialog));
    dialog.resize(1000, 700);
    dialog.exec();
}

TKReportDesigner *TKalmoraReportDialog::CreateDesigner(QWidget *AParent)
{
    auto *designer = new TKReportDesigner(FReport.get(), AParent);
    TKDesignerDefaults defaults;
    defaults.Paper = QStringLiteral("A4");
    defaults.Landscape = false;
    defaults.FontName = QStringLiteral("Arial");
    designer->SetDefaults(defaults);
    for (TKDesignerObject kind : {TKDesignerObject::Check, TKDesignerObject::Rich, TKDesignerObject::CrossTab,
                                  TKDesignerObject::DBCrossTab, TKDesignerObject::PdfPage})
        designer->SetObjectAvailable(kind, true);
    if (FReport->Template().Source.isEmpty())
        designer->NewTemplate(FReport->TemplateName());
    else
        designer->SetTemplateText(FReport->Template().Source);
    designer->OnSave = [this](const QByteArray &AXml) { return ReportDesignerSaveReport(AXml); };
    return designer;
}

// Saves under the name RunTemplate set last, so with the fax entry chosen it is the cover template
// FaxCover that is written, not the report's own.
bool TKalmoraReportDialog::ReportDesignerSaveReport(const QByteArray &ATemplate)
{
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("SaveReport"),
             {FReport->TemplateName(), ATemplate});
    return true;
}

// Reuses the print run with FIsEmailing set: PrintAction then skips the fax settings, PrintBatch
// takes its mail branch and AfterPrint logs mail. Whether the dialog is done is read from
// ModalResult, which Finish sets on success or Cancel.
void TKalmoraReportDialog::EmailAction()
{
    const bool printEnabled = FPrintEnabled;
    FIsEmailing = true;
    FPrintEnabled = false;
    PrintAction();
    // A failed mail leaves the dialog open as it was, for another try.
    if (!property("ModalResult").isValid()) {
        FIsEmailing = false;
        FPrintEnabled = printEnabled;
        UpdateActions();
    }
}

// Cancel both stops a run and closes the dialog: the flag ends RunBatches at the next batch, the
// engine is told to stop the current one, and the guard sets ModalCancel.
void TKalmoraReportDialog::CancelAction()
{
    BeforeCancel();
    TFinally after{[this] { AfterCancel(); }};
    CancelReport();
}

void TKalmoraReportDialog::BeforeCancel()
{
    SuspendAutoLogout();
}

void TKalmoraReportDialog::AfterCancel()
{
    ResumeAutoLogout();
    Finish(KalmoraReportDialogLocal::ModalCancel);
}

void TKalmoraReportDialog::CancelReport()
{
    {
        QMutexLocker lock(&FLock);
        FTerminated = true;
    }
    StopReport();
}

void TKalmoraReportDialog::StopReport()
{
    FReport->Cancel();
}

// Lets code start a run as the buttons would, with mode 1 for print and anything else for preview.
// True means at least one batch was prepared, not that the output succeeded.
bool TKalmoraReportDialog::Run(int AMode)
{
    UpdatePrintStyle();
    QAction *action = AMode == 1 ? actPrint : actPreview;
    if (!action->isEnabled())
        return false;
    // Reset here too, because PrintAction may return before RunBatches does so, and an old count
    // would then pass for success.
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
    return FOptions ? FOptions->documentElement() : QDomElement();
}

// Takes the stored XML for this module from the server. Empty or unreadable text gives a fresh
// document whose root carries the report name, so the option methods find a root either way.
void TKalmoraReportDialog::LoadOptions()
{
    FOptions = std::make_unique<QDomDocument>();
    const QString text = CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("ReportOptions"),
                                  {ModuleID()}).toString();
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

// The element is passed by value, but copies of a QDomElement share one node, so the write reaches
// its document. A missing child is created and an existing one emptied first, so repeated calls
// replace the text and do not add to it.
void TKalmoraReportDialog::WriteOptionText(QDomElement ANode, const QString &AName, const QString &AText)
{
    if (ANode.isNull())
        return;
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
    WriteOptionText(ANode, AName, BoolToYN(AValue));
}

// Nothing is sent when no option has been written, as the root then has no children. Text of 4096
// characters is still saved, 4097 is not.
void TKalmoraReportDialog::SaveOptions()
{
    const QDomElement root = OptionsRoot();
    if (root.isNull() || !root.hasChildNodes())
        return;
    // Without the declaration and white space, as the server keeps it.
    QString text;
    QTextStream out(&text);
    root.save(out, -1);
    text = text.trimmed();
    if (text.size() > KalmoraReportDialogLocal::MaxOptionsLength)
        return;
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("UpdateReportOptions"),
             {ModuleID(), ReportName(-1), text});
}

void TKalmoraReportDialog::LogAccess(int AMode)
{
    TKalmoraGlobalSettings *global = GlobalSettings();
    const bool recorded =
        Seams::Call(KalmoraReportSeams::RecordViewLog, [global] { return global && global->RecordViewLog(); });
    if (ModuleID() <= 0 || !recorded)
        return;
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("LogReport"),
             {ModuleID(), QDateTime::currentDateTime(), AMode});
}

// Writes the lines of GetExportList to a file, without a template or batches. The dialog closes
// only when the file was written; giving up in the save dialog leaves it open.
void TKalmoraReportDialog::ExportToFile()
{
    if (!AllowExport())
        return;
    if (FExportFile.isEmpty())
        FExportFile = ReportName(0);
    QString title = windowTitle();
    title.remove(QStringLiteral("Options"), Qt::CaseInsensitive);
    BeginOwnWait(QStringLiteral("Please wait while exporting %1...").arg(title.trimmed()), 0);
    SuspendAutoLogout();
    std::unique_ptr<QStringList> rows;
    {
        // The inner block ends before the save dialog opens, so the wait box is gone and the idle
        // timer runs again while the user picks a file.
        TFinally restore{[this] {
            ResumeAutoLogout();
            EndOwnWait();
        }};
        // The list returned is owned here; null means nothing to export and skips the writer.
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
    const std::unique_ptr<TKalmoraExportFileWriter> writer = TKalmoraReportOptionDialogModuleForm::NewExportWriter();
    writer->ExportPath = TKalmoraCustomReport::DefaultExportPath();
    // Print and Cancel wait for the file; a user who gives up gets them back.
    actPrint->setEnabled(false);
    actCancel->setEnabled(false);
    TFinally restore{[this] {
        actCancel->setEnabled(true);
        UpdateActions();
    }};
    return writer->SaveExportFile(AFileName, ALines, AOpenExportFile, AShowSaveDialog);
}

// ------------------------------------------------------------------ lists and records

void TKalmoraReportDialog::AddItemAllToOptionList(QComboBox *AOptionComboBox, const QString &ADescription,
                                                  bool ADefaultByAll)
{
    if (!AOptionComboBox)
        return;
    // The entry carries -1, which OptionValue also returns for no choice, so a caller can treat
    // both as no filter.
    AOptionComboBox->insertItem(0, QStringLiteral("<%1>").arg(ADescription), -1);
    if (ADefaultByAll)
        AOptionComboBox->setCurrentIndex(0);
    // With the new entry alone the count is 1 and the box is greyed; a Tag of 1 set beforehand
    // keeps it enabled.
    const bool enabled = AOptionComboBox->property("Tag").toInt() == 1 || AOptionComboBox->count() > 1;
    AOptionComboBox->setEnabled(enabled);
    if (!enabled) {
        // Marked as a list with nothing to choose, as on the other report screens.
        QPalette palette = AOptionComboBox->palette();
        palette.setColor(QPalette::Base, ColorToQColor(TColor(16052204)));
        palette.setColor(QPalette::Button, ColorToQColor(TColor(16052204)));
        AOptionComboBox->setPalette(palette);
        AOptionComboBox->setProperty("Tag", 9999);
    }
}

// Gives one line per recipient, name and fax number joined by an equals sign. As a side effect
// FFaxEntity.ContactID takes the contact of each row in turn, so the last row's stays.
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
    // The values are matched by position, so their order is fixed by the server call; the comment
    // is cut to 4096 characters first.
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("CreateFaxContactLog"),
             {AContactID, ACategoryID, AContactDate, AComment.left(4096), AResponsiblePartyID, AFollowupDate,
              BoolToYN(ACompleted), AUserID});
}

// Replaces the addresses and texts of the message in one go. BodyText and IsForEmail keep what
// they had, so callers set them separately, as SendFax does with IsForEmail.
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

// More than one line in AItems means the list was loaded before, and the server is not asked
// again. A single line, such as a leading entry for all, still lets the payors be appended.
void TKalmoraReportDialog::SetPayorList(QComboBox *AComboBox, QStringList &AItems)
{
    if (!AComboBox || AItems.size() > 1)
        return;
    const QString payors = CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Contact"), {QStringLiteral("PA")}).toString();
    for (const QString &line : payors.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        AItems << line;
    FillOptionList(AComboBox, AItems);
}

void TKalmoraReportDialog::SetClientList(QComboBox *AComboBox, QStringList &AItems)
{
    if (!AComboBox || AItems.size() > 1)
        return;
    // Every office's clients and groups: the server leaves out those of
    // offices where the user holds no right.
    const QString clients = Caches() ? Caches()->LookupClientGroupNames(QStringLiteral("CG")) : QString();
    for (const QString &line : clients.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        AItems << line;
    FillOptionList(AComboBox, AItems);
}

// ------------------------------------------------------------------ template functions

TKalmoraCustomReportResources *TKalmoraReportDialog::Resources()
{
    // Made at first use and then kept. The result is null when there are no global resources and
    // no factory, so callers check it before use.
    if (FResources)
        return FResources.get();
    if (const auto factory = Seams::Find(KalmoraReportSeams::ResourcesFactory)) {
        FResources.reset(factory());
    } else if (TKalmoraGlobalResources *global = GlobalResources()) {
        // Over the central connection; without one there is no server to ask.
        TKalmoraUser *user = LoginUser();
        FResources.reset(CreateClientReportResources(global->CountryID(), user ? user->ID() : 0,
                                                     user ? user->LoginLocationID() : 0));
    }
    return FResources.get();
}

// Two functions are answered here, as they need this dialog's data sets or no resources at all;
// the rest goes to the resources. These two names are compared without regard to case, and without
// resources any other name gives an invalid QVariant.
QVariant TKalmoraReportDialog::CallTemplateFunction(const QString &AName, const QVariantList &Args)
{
    auto is = [&AName](const char *AFunction) { return AName.compare(QLatin1String(AFunction), Qt::CaseInsensitive) == 0; };
    // Args.value gives an invalid variant for a missing argument, so a call with too few arguments
    // reads as an empty name, 0 and an empty text instead of failing.
    if (is("DataField"))
        return TKalmoraCustomReport::DataFieldOf(DataSetByName(Args.value(0).toString()), Args.value(1).toInt(),
                                                 Args.value(2).toString());
    if (is("RichTextToPlainText"))
        return TKalmoraCustomReport::RichTextToPlainText(Args.value(0));
    TKalmoraCustomReportResources *resources = Resources();
    if (!resources)
        return QVariant();
    bool known = false;
    return TKalmoraCustomReport::ResourcesFunction(*resources, AName, Args, known);
}

QString TKalmoraReportDialog::FormatPhoneNumber(const QString &APhoneNumber)
{
    return TKalmoraCustomReportResources::FormatPhoneNumber(APhoneNumber);
}

// Without resources the code is returned as it came, so a report shows it unformatted rather than
// blank.
QString TKalmoraReportDialog::FormatPostalCode(const QString &APostalCode)
{
    return Resources() ? Resources()->FormatPostalCode(APostalCode) : APostalCode;
}

QString TKalmoraReportDialog::FormatPostalCodeByCountry(const QString &APostalCode, int ACountryID)
{
    return Resources() ? Resources()->FormatPostalCode(APostalCode, ACountryID) : APostalCode;
}

QString TKalmoraReportDialog::FormatPostalCodeByFormat(const QString &APostalCode, const QString &AFormat)
{
    return TKalmoraCustomReportResources::FormatPostalCodeByFormat(APostalCode, AFormat);
}

QString TKalmoraReportDialog::GetAddress(const QString &AStreet, const QString &ACity, const QString &ARegion,
                                         const QString &APostalCode, int ACountryID, int ALines)
{
    return Resources() ? Resources()->GetAddress(AStreet, ACity, ARegion, APostalCode, ACountryID, ALines) : QString();
}

QString TKalmoraReportDialog::GetReportHeaderAddress(const QString &AStreet, const QString &ACity,
                                                     const QString &ARegion, const QString &APostalCode,
                                                     int ACountryID, const QString &APhoneNo, const QString &AFaxNo,
                                                     const QString &AEmail, const QString &AWebSite,
                                                     bool APhoneFaxAtALine, int ATotalLines)
{
    return Resources() ? Resources()->GetReportHeaderAddress(AStreet, ACity, ARegion, APostalCode, ACountryID, APhoneNo,
                                                             AFaxNo, AEmail, AWebSite, APhoneFaxAtALine, ATotalLines)
                       : QString();
}

int TKalmoraReportDialog::GetFieldHeight(const QString &AText, const QString &AFontName, int AFontSize,
                                         double AFieldWidth)
{
    return TKalmoraCustomReportResources::GetFieldHeight(AText, AFontName, AFontSize, AFieldWidth);
}

// ------------------------------------------------------------------ wait box and preview

void TKalmoraReportDialog::BeginOwnWait(const QString &APrompt, int AMax)
{
    // The level is counted only if a box was really opened, so EndOwnWait closes exactly as many
    // as were begun here.
    if (!KalmoraCustomResources)
        return;
    KalmoraCustomResources->BeginWait(APrompt, 0, AMax);
    ++FWaitLevels;
}

// Closes all levels at once, so one call suffices however many were opened, and a second call does
// nothing.
void TKalmoraReportDialog::EndOwnWait()
{
    while (FWaitLevels > 0 && KalmoraCustomResources) {
        KalmoraCustomResources->EndWait(true);
        --FWaitLevels;
    }
    FWaitLevels = 0;
}

TKReportPreview *TKalmoraReportDialog::PreviewWindow() const
{
    return FPreview.data();
}

// The window deletes itself on closing, and the guarded pointer FPreview then becomes null by
// itself. It is given the address of the pages inside FReport, so it must be gone before this
// dialog is.
void TKalmoraReportDialog::ShowPreview()
{
    if (FPreview)
        FPreview->close();
    auto *preview = new TKReportPreview;
    FPreview = preview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The report's own title, not the options screen's.
    preview->setWindowTitle(ReportName(0));
    preview->SetReport(FReport.get());
    preview->SetPages(&FReport->PreparedPages());
    HookPreview(preview);
    ShowReportPreviewWindow(preview);
}

void TKalmoraReportDialog::HookPreview(TKReportPreview *APreview)
{
    APreview->OnExportPDF = [this] { ExportPreview(0); };
    APreview->OnExportXLS = [this] { ExportPreview(1); };
    APreview->OnExportXLSX = [this] { ExportPreview(2); };
    // Printing from the preview asks for the printer and rests the idle timer meanwhile.
    APreview->OnPrint = [this] {
        SuspendAutoLogout();
        BeginOwnWait(QStringLiteral("Please wait while gathering the data..."), BatchCount());
        TFinally end{[this] {
            EndOwnWait();
            ResumeAutoLogout();
        }};
        // A copy, so that asking for the printer here does not turn the print dialog on for later
        // runs.
        TKPrintOptions options = FPrintOptions;
        options.ShowDialog = true;
        ::PrintReport(FReport->PreparedPages(), options, FPreview.data());
    };
}

void TKalmoraReportDialog::ExportPreview(int AKind)
{
    // The export dialogs of the other report screens; kind 0 PDF, 1 XLS, 2 XLSX.
    QString file = ReportName(0);
    bool open = false, newStyle = AKind == 2;
    // Which sheet format is written depends afterwards on newStyle as the dialog leaves it, not on
    // AKind, so a user who began with XLS can end with XLSX.
    if (!TKalmoraReportOptionDialogModuleForm::ChooseExportFile(this, AKind == 0 ? 0 : 1, file, open, newStyle) ||
        file.isEmpty())
        return;
    // A bare name such as ReminderList goes to the export folder, which is created if needed; a
    // full path is used as given.
    if (QFileInfo(file).isRelative()) {
        const QString exports = TKalmoraCustomReport::DefaultExportPath();
        QDir().mkpath(exports);
        file = QDir(exports).filePath(file);
    }
    TKalmoraCustomReportResources *resources = Resources();
    bool written = false;
    if (AKind == 0) {
        written = ExportReportPDF(FReport->PreparedPages(), file,
                                  resources ? resources->PDFExport() : TKPdfExportOptions());
    } else if (newStyle) {
        TKSheetExportOptions options = resources ? resources->XLSXExport() : TKSheetExportOptions();
        options.CreationTime = QDateTime::currentDateTime();
        written = ExportReportXLSX(FReport->PreparedPages(), file, options);
    } else {
        written = ExportReportXLS(FReport->PreparedPages(), file,
                                  resources ? resources->XLSExport() : TKSheetExportOptions());
    }
    if (written && open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// ------------------------------------------------------------------ fax

QString TKalmoraReportDialog::FaxStamp() const
{
    // Goes down to the millisecond, 17 digits in all, so names made at different moments differ.
    return TKalmoraReportOptionDialogModuleForm::Now().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// Fills sender, domain and ArchivePath. Archiving decides the folder: kept faxes go to the
// configured or shared folder, others to a private or temporary one, from which DeleteFaxFiles
// removes them after sending.
void TKalmoraReportDialog::LoadFaxSettings()
{
    FFaxEntity.ArchiveFaxes = false;
    QString folder;
    TKalmoraUser *user = LoginUser();
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("FaxSettings"),
                                             {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                                             {user ? user->ID() : 0, user ? user->LoginLocationID() : 0}));
    if (rows && rows->Active() && !rows->Eof()) {
        auto text = [&rows](const char *AName) {
            TField *f = rows->FindField(QString::fromLatin1(AName));
            return f ? f->AsString() : QString();
        };
        QString domain = text("FAX_DESTINATION_DOMAIN").trimmed();
        // The domain is appended straight to the fax number to form the address, so it has to
        // begin with the at sign.
        if (!domain.startsWith(u'@'))
            domain.prepend(u'@');
        FFaxEntity.FaxDestinationDomain = domain;
        FFaxEntity.FromAddress = text("FROM_ADDRESS");
        FFaxEntity.FromName = QStringLiteral("Quorvane");
        FFaxEntity.ArchiveFaxes = text("ARCHIVE_FAXES") == QLatin1String("Y");
        if (FFaxEntity.ArchiveFaxes)
            folder = text("FAX_DIRECTORY").trimmed();
    }
    // Faxes not kept are clinical pages all the same: the user's private
    // folder of stored documents, never the shared temporary one.
    QString temp = ViewedDocumentsFolder();
    if (temp.isEmpty())
        temp = GetTempFolder();
    if (!FFaxEntity.ArchiveFaxes) {
        FFaxEntity.ArchivePath = temp;
        return;
    }
    if (folder.isEmpty()) {
        // The shared fax folder of the workstation, else the temporary one.
        const QString shared = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                               QStringLiteral("/Quorvane/Fax/");
        // mkpath succeeds for a folder that already exists, so the temporary folder is used only
        // when the shared one cannot be made.
        folder = QDir().mkpath(shared) ? shared : temp;
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    FFaxEntity.ArchivePath = folder;
}

// Asks for the recipient and prepares FFaxEntity and FEmailEntity for the run; cancelling returns
// false before any of the assignments below.
bool TKalmoraReportDialog::ShowFaxSettings()
{
    const QStringList recipients =
        GetFaxRecipientList().split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    TKalmoraFaxSettingDialogModuleForm dialog(nullptr, this);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (!dialog.Execute(recipients, FFaxEntity.RecipientIndex, FFaxEntity.Comment, FFaxEntity.AddToContactLog,
                        FFaxEntity.ContactID, FFaxEntity.ContactLogCategoryID, FFaxEntity.ResponsiblePartyID,
                        FFaxEntity.FollowupDate.date(), FFaxEntity.CreateReminder, FFaxEntity.Completed))
        return false;
    const QString stamp = FaxStamp();
    FFaxEntity.FaxID = ReportName(0) + stamp;
    FFaxEntity.CoverFile = FFaxEntity.ArchivePath + QStringLiteral("FaxCover") + stamp + QStringLiteral(".pdf");
    FFaxEntity.RecipientIndex = dialog.RecipientIndex();
    FFaxEntity.RecipientName = dialog.pnlFax->edtRecipientName->text().trimmed();
    // The gateway's rule: ten digits not starting with 1 get the leading 1.
    FFaxEntity.RecipientFax = TKalmoraCustomFaxReport::GatewayFaxNumber(dialog.pnlFax->edtFaxNumber->text());
    FFaxEntity.Comment = dialog.pnlFax->memComment->toPlainText().trimmed().left(4096);
    if (FFaxEntity.Comment.isEmpty())
        FFaxEntity.Comment = QStringLiteral("<N/A>");
    QString id;
    // Keeps only digits and capital letters. ReminderList with its 17-digit stamp becomes RL and
    // the 17 digits, 19 characters. Keeping the right-hand 32 characters preserves the stamp,
    // which tells faxes apart.
    for (const QChar c : std::as_const(FFaxEntity.FaxID))
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            id += c;
    FFaxEntity.FaxID = id.right(32);
    FFaxEntity.IsFaxed = false;
    FFaxEntity.AddToContactLog = dialog.pnlFax->chkAddToContactLog->isChecked();
    // The contact log fields are taken over only with a known contact; otherwise they keep their
    // earlier values.
    if (FFaxEntity.AddToContactLog && FFaxEntity.ContactID > 0) {
        FFaxEntity.ContactLogCategoryID = dialog.ContactLogCategoryID();
        FFaxEntity.ResponsiblePartyID = dialog.pnlFax->ResponsiblePartyID();
        FFaxEntity.FollowupDate = QDateTime(dialog.FollowupDate(), QTime(0, 0));
        FFaxEntity.CreateReminder = dialog.CreateReminder();
        FFaxEntity.Completed = dialog.pnlFax->chkCompleted->isChecked();
    }
    // Eleven digits is the length GatewayFaxNumber gives a ten-digit number after adding the
    // leading 1. PrintAction asks for the settings again as long as this is false.
    FFaxEntity.Verified = FFaxEntity.RecipientFax.size() == 11;
    FEmailEntity.IsForEmail = false;
    FEmailEntity.PartyName = FFaxEntity.RecipientName;
    FEmailEntity.ToAddress = FFaxEntity.RecipientFax + FFaxEntity.FaxDestinationDomain;
    FEmailEntity.FromAddress = FFaxEntity.FromAddress;
    FEmailEntity.FromName = FFaxEntity.FromName;
    return true;
}

QString TKalmoraReportDialog::GetFaxDetailFileName()
{
    // With 3 batches the second file begins Detail001_, while a single batch gives Detail_ without
    // a number. The padding keeps the files in batch order when sorted by name.
    const QString number =
        BatchCount() > 1 ? QStringLiteral("%1").arg(std::max(FCurrentBatchIndex, 0), 3, 10, QLatin1Char('0')) : QString();
    return FFaxEntity.ArchivePath + QStringLiteral("Detail") + number + u'_' +
           ReportName(std::max(FCurrentBatchIndex, 0)) + FaxStamp() + QStringLiteral(".pdf");
}

// Gives -1 when nothing was attached and 0 when no attached file exists any more, and FaxRun words
// its warning accordingly. An unreadable PDF counts as 1: a 3-page PDF, an unreadable one and an
// image add up to 5.
int TKalmoraReportDialog::CountAttachmentPages() const
{
    if (FAttchedFiles.isEmpty())
        return -1;
    int pages = 0;
    for (const QString &file : FAttchedFiles) {
        if (!QFileInfo::exists(file))
            continue;
        pages += QFileInfo(file).suffix().toUpper() == QLatin1String("PDF") ? std::max(1, GetPdfPageCount(file)) : 1;
    }
    return pages;
}

void TKalmoraReportDialog::ShowWarning(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

// Finishes a fax after the batches: counts the detail pages, builds the cover, sends, and logs.
// The order is forced, since the cover prints the page count and the log is written only for a fax
// that went. PrintReport reads IsFaxed afterwards to learn the outcome.
void TKalmoraReportDialog::FaxRun()
{
    QCoreApplication::processEvents();
    if (Terminated()) {
        StopReport();
        return;
    }
    FFaxEntity.ReportPages = CountAttachmentPages();
    if (FFaxEntity.ReportPages == -1) {
        ShowWarning(QStringLiteral("Fax Detail Page"), QStringLiteral("Attachment list is empty!"),
                    QStringLiteral("Failed to create fax detail page(s)! No fax will be sent."));
        return;
    }
    if (FFaxEntity.ReportPages == 0) {
        ShowWarning(QStringLiteral("Fax Attachment"), QStringLiteral("Failed to get attachment file(s)!"),
                    QStringLiteral("No fax will be sent."));
        return;
    }
    // The cover page last: it tells how many pages follow.
    AddStandardParams();
    // Set before LoadReportData, so RunTemplate picks the FaxCover template and its own variables;
    // the guard in PrintReport resets it.
    FIsFaxCover = true;
    int coverPages = 0;
    if (LoadReportData(1)) {
        // Rendering is repeated up to 10 times until the cover reads as a PDF with at least one
        // page. With the default wait of 300 ms that adds at most about 3 seconds of waiting.
        for (int attempt = 0; attempt < 10 && coverPages < 1; ++attempt) {
            if (attempt > 0) {
                // A failed cover is deleted and taken off the list before a new name is used, or
                // the fax would carry it as well.
                if (!FAttchedFiles.isEmpty() && FAttchedFiles.first() == FFaxEntity.CoverFile) {
                    QFile::remove(FFaxEntity.CoverFile);
                    FAttchedFiles.removeFirst();
                }
                FFaxEntity.CoverFile =
                    FFaxEntity.ArchivePath + QStringLiteral("FaxCover") + FaxStamp() + QStringLiteral(".pdf");
            }
            PrintBatch(0);
            QCoreApplication::processEvents();
            coverPages = WaitForCoverPage(Seams::Call(KalmoraReportSeams::FaxCoverDelay, [] { return 300; }));
        }
    }
    if (coverPages < 1) {
        ShowWarning(QStringLiteral("Fax Cover Page"),
                    QStringLiteral("Failed to create a valid fax cover page after trying 10 times!"),
                    QStringLiteral("No fax will be sent."));
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally cursor{[] { QGuiApplication::restoreOverrideCursor(); }};
    update();
    FFaxEntity.ReportPages += coverPages;
    SendFax();
    if (!FFaxEntity.IsFaxed)
        return;
    const QDateTime now = TKalmoraReportOptionDialogModuleForm::Now();
    // 0 stands for no reminder; a time replaces it only for a known contact with a valid follow-up
    // date and the reminder ticked.
    QVariant remind = 0;
    if (FFaxEntity.ContactID >= 1 && FFaxEntity.CreateReminder && FFaxEntity.FollowupDate.isValid()) {
        const QDateTime at = TKalmoraFaxReport::ReminderTimeOf(FFaxEntity.FollowupDate.date(), now);
        remind = at;
    }
    int incident = 0;
    if (TKCustomModule *module = Module(); module && module->ContextExists(QStringLiteral("IncidentID")))
        incident = module->GetContexts(QStringLiteral("IncidentID")).toInt();
    CreateFaxLog(FFaxEntity.FaxID, FFaxEntity.RecipientFax, FFaxEntity.Comment, incident, ModuleID(),
                 FFaxEntity.AddToContactLog, FFaxEntity.ContactID, FFaxEntity.ContactLogCategoryID, now,
                 FFaxEntity.RecipientName, FFaxEntity.ResponsiblePartyID, FFaxEntity.FollowupDate, FFaxEntity.Completed,
                 remind);
}

// Returns the page count, or a value below 1 if time runs out. A wait of 0 or less gives one
// reading without any loop.
int TKalmoraReportDialog::WaitForCoverPage(int AWaitMs)
{
    // The window keeps painting and answering while the file settles; the
    // wait ends as soon as the cover reads as a PDF.
    int pages = GetPdfPageCount(FFaxEntity.CoverFile);
    if (pages >= 1 || AWaitMs <= 0)
        return pages;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        pages = GetPdfPageCount(FFaxEntity.CoverFile);
        if (pages >= 1)
            loop.quit();
    });
    QTimer::singleShot(AWaitMs, &loop, &QEventLoop::quit);
    // Polls every 50 ms, so a wait of 300 ms allows about six readings.
    poll.start(std::min(AWaitMs, 50));
    loop.exec();
    // One last reading catches a cover finished between the last poll and the end of the wait.
    return pages >= 1 ? pages : GetPdfPageCount(FFaxEntity.CoverFile);
}

// Mails the collected PDFs to the fax gateway, with number and domain as the address. IsFaxed
// becomes true only when SendEmail reports code 0, and the files are deleted after the attempt
// unless faxes are archived.
void TKalmoraReportDialog::SendFax()
{
    FFaxEntity.IsFaxed = false;
    qint64 total = 0;
    for (const QString &file : std::as_const(FAttchedFiles)) {
        QFileInfo info(file);
        if (!info.exists())
            break;
        total += info.size();
    }
    if (total > TKalmoraFaxReport::MaxFaxBytes) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Faxing"), QStringLiteral("Attachment is too large."),
                                                QStringLiteral("The total size of attchment can not exceed 20 Megabytes."));
        return;
    }
    QString title = windowTitle();
    // Cuts the seven letters of Options: 'Reminder Options' and an ID of RL123 give the subject
    // 'Reminder #RL123'.
    title.chop(7);
    SetEmailInfo(QString(), FFaxEntity.RecipientName, FFaxEntity.RecipientFax + FFaxEntity.FaxDestinationDomain,
                 QString(), FFaxEntity.FromAddress, FFaxEntity.FromName,
                 title + QStringLiteral("#") + FFaxEntity.FaxID, QString(), QString(),
                 FAttchedFiles.join(QStringLiteral("\r\n")));
    FEmailEntity.IsForEmail = false;
    int code = 0;
    QString message;
    SendEmail(FEmailEntity, code, message);
    FFaxEntity.IsFaxed = code == 0;
    if (code != 0) {
        QString instruction =
            QStringLiteral("Code #%1: %2").arg(code).arg(QStringLiteral("Fax failure notification(s)!"));
        if (code == -9002 && !FEmailEntity.PartyName.isEmpty())
            instruction += QStringLiteral(" to ") + FEmailEntity.PartyName;
        ShowEmailError(QStringLiteral("Email Invoice Notification"), instruction, message);
    }
    DeleteFaxFiles();
}

// Called after sending and again at the end of PrintReport, so a file that could not be removed
// the first time gets a second try; entries leave the list only when their file is gone.
void TKalmoraReportDialog::DeleteFaxFiles()
{
    if (FFaxEntity.ArchiveFaxes)
        return;
    // Runs backwards, so removing an entry does not shift those still to be checked.
    for (int i = int(FAttchedFiles.size()) - 1; i >= 0; --i)
        if (!QFileInfo::exists(FAttchedFiles[i]) || QFile::remove(FAttchedFiles[i]))
            FAttchedFiles.removeAt(i);
}

void TKalmoraReportDialog::CreateFaxLog(const QString &AFaxID, const QString &AFaxNumber, const QString &AFaxComment,
                                        int AIncidentID, int AModuleID, bool AContactLogRequired, int AContactID,
                                        int ACategoryID, const QDateTime &AContactDate, const QString &ARecipientName,
                                        int AResponsiblePartyID, const QDateTime &AFollowupDate, bool ACompleted,
                                        const QVariant &ARemindTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    CallFunc(KalmoraReportDialogLocal::ServiceReport, QStringLiteral("CreateFaxLog"),
             {AFaxID, now.date(), now, AFaxNumber, AFaxComment.left(4096), AIncidentID, AModuleID,
              BoolToYN(AContactLogRequired), AContactID, ACategoryID, AContactDate,
              ARecipientName, AResponsiblePartyID, AFollowupDate, BoolToYN(ACompleted),
              ARemindTime});
}

// OnDropDown runs before the list opens, so a screen can fill the items at that moment and the
// popup already shows them.
void TKalmoraDropDownComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

// Refills the combo from lines of text and value and keeps the current choice if its value is
// still there, else takes the first entry. Signals are off meanwhile, so a caller that depends on
// the choice must react itself.
void TKalmoraReportDialog::FillOptionList(QComboBox *ACombo, const QStringList &ALines)
{
    const QVariant chosen = ACombo->currentData();
    const QSignalBlocker quiet(ACombo);
    ACombo->clear();
    for (const QString &line : ALines) {
        // The last equals sign separates, so the text may contain others: 'A=B=12' shows A=B with
        // the value 12. Lines without one, or with nothing before it, are skipped.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool number = false;
        const int id = line.mid(eq + 1).trimmed().toInt(&number);
        // Numbers are stored as int, which is what OptionValue reads back; other values stay text.
        ACombo->addItem(line.left(eq), number ? QVariant(id) : QVariant(line.mid(eq + 1)));
    }
    const int at = chosen.isValid() ? ACombo->findData(chosen) : -1;
    ACombo->setCurrentIndex(at >= 0 ? at : (ACombo->count() ? 0 : -1));
}

void TKalmoraReportDialog::FillOptionList(QComboBox *ACombo, const QVariant &AAnswer)
{
    FillOptionList(ACombo, VarToStr(AAnswer).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts));
}

// Gives -1 for a missing combo, no choice or an entry without data, the same value the entry for
// all carries. Text data that is no number gives 0.
int TKalmoraReportDialog::OptionValue(const QComboBox *ACombo)
{
    return ACombo && ACombo->currentIndex() >= 0 && ACombo->currentData().isValid() ? ACombo->currentData().toInt() : -1;
}
