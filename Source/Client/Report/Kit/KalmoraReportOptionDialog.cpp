#include "Kit/KalmoraReportOptionDialog.h"

#include "Calendar/OrbelCalendars.h"

#include "Editors/OrbelEdit.h"
#include "Editors/OrbelSpinEdit.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "Kit/KalmoraFaxReport.h"
#include "Kit/KalmoraReportResources.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollArea>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraReportOptionDialogLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);

// The trays of a CUPS printer ("InputSlot" of its options), numbered from 1;
// the starred one is the current.
void ReadTrays(TKalmoraPrinterInfo &APrinter)
{
    QProcess query;
    query.start(QStringLiteral("lpoptions"), {QStringLiteral("-p"), APrinter.Name, QStringLiteral("-l")});
    if (!query.waitForFinished(3000))
        return;
    for (const QString &line : QString::fromLocal8Bit(query.readAllStandardOutput()).split(u'\n')) {
        if (!line.startsWith(QLatin1String("InputSlot")))
            continue;
        const QStringList trays = line.section(u':', 1).split(u' ', Qt::SkipEmptyParts);
        for (int i = 0; i < trays.size(); ++i) {
            QString tray = trays[i];
            if (tray.startsWith(u'*')) {
                tray.remove(0, 1);
                APrinter.CurrentBin = i + 1;
            }
            APrinter.Bins << qMakePair(tray, i + 1);
        }
    }
    APrinter.DefaultBin = APrinter.Bins.isEmpty() ? -1 : 1;
}

QList<TKalmoraPrinterInfo> SystemPrinters()
{
    QList<TKalmoraPrinterInfo> list;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        TKalmoraPrinterInfo p;
        p.Name = info.printerName();
        p.Port = info.location().isEmpty() ? info.makeAndModel() : info.location();
        p.IsDefault = info.isDefault() || p.Name == fallback;
        for (const QPageSize &size : info.supportedPageSizes())
            if (size.id() != QPageSize::Custom)
                p.Papers << size.name();
        ReadTrays(p);
        list << p;
    }
    return list;
}

QPixmap CollatePicture(bool ACollated)
{
    QPixmap pix(64, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    const QString order = ACollated ? QStringLiteral("123") : QStringLiteral("112");
    for (int i = 0; i < 3; ++i) {
        const QRect r(2 + i * 20, 2 + (i % 2) * 2, 18, 26);
        p.fillRect(r, Qt::white);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, order.mid(i, 1));
    }
    return pix;
}

// The picture of a print mode: the report page(s) on the printer's paper.
QPixmap PrintModePicture(int AMode)
{
    QPixmap pix(64, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QColor(0x40, 0x40, 0x40));
    auto page = [&p](const QRect &r, const QColor &fill) {
        p.fillRect(r, fill);
        p.drawRect(r);
    };
    const QColor paper(0xff, 0xff, 0xff), report(0xc8, 0xdc, 0xf0);
    switch (AMode) {
    case 1: // one big report page over two sheets
        page(QRect(4, 3, 22, 26), paper);
        page(QRect(30, 3, 22, 26), paper);
        p.fillRect(QRect(6, 8, 44, 16), report);
        break;
    case 2: // two small report pages on one sheet
        page(QRect(18, 2, 24, 28), paper);
        p.fillRect(QRect(20, 4, 20, 11), report);
        p.fillRect(QRect(20, 17, 20, 11), report);
        break;
    case 3: // a report page scaled to the sheet
        page(QRect(18, 2, 24, 28), paper);
        p.fillRect(QRect(21, 5, 18, 22), report);
        p.drawLine(46, 16, 58, 16);
        p.drawLine(58, 16, 54, 12);
        p.drawLine(58, 16, 54, 20);
        break;
    default: // as the report lays it out
        page(QRect(18, 2, 24, 28), paper);
        p.fillRect(QRect(20, 4, 20, 24), report);
        break;
    }
    return pix;
}

void BindButton(QPushButton *AButton, QAction *AAction)
{
    auto sync = [AButton, AAction] {
        AButton->setText(AAction->text());
        AButton->setEnabled(AAction->isEnabled());
        AButton->setVisible(AAction->isVisible());
    };
    QObject::connect(AAction, &QAction::changed, AButton, sync);
    QObject::connect(AButton, &QPushButton::clicked, AAction, &QAction::trigger);
    sync();
}

// Entering the page-range edit chooses "Pages:" (by keyboard or mouse alike).
class TPagesEditFocus : public QObject
{
public:
    TPagesEditFocus(QLineEdit *AEdit, QRadioButton *APages) : QObject(AEdit), FPages(APages) {}

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::FocusIn && FPages && FPages->isEnabled())
            FPages->setChecked(true);
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QPointer<QRadioButton> FPages;
};

// A scroll area that asks for the whole of its pages and can shrink to a
// screen lower than they are.
class TOptionsScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int f = 2 * frameWidth();
        if (!widget())
            return QScrollArea::sizeHint();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(f, f);
    }
    QSize minimumSizeHint() const override
    {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        return QSize(qMin(content.width(), 400), qMin(content.height(), 160)) + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

} // namespace KalmoraReportOptionDialogLocal

// ---------------------------------------------------------------------------

std::unique_ptr<TKalmoraExportFileWriter> TKalmoraReportOptionDialogModuleForm::NewExportWriter()
{
    return std::unique_ptr<TKalmoraExportFileWriter>(
        Seams::Call(KalmoraReportSeams::ExportWriterFactory, [] { return new TKalmoraExportFileWriter; }));
}

QDateTime TKalmoraReportOptionDialogModuleForm::Now()
{
    return Seams::Call(KalmoraReportSeams::Clock, [] { return QDateTime::currentDateTime(); });
}

TKalmoraReportOptionDialogModuleForm::TKalmoraReportOptionDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraReportOptionDialogModuleForm"));
    setWindowTitle(QStringLiteral("Report Options"));

    // Resources of the signed-in user at the office he signed in to.
    if (const auto factory = Seams::Find(KalmoraReportSeams::ResourcesFactory)) {
        FResources.reset(factory());
    } else {
        TKalmoraUser *user = LoginUser();
        TKalmoraGlobalResources *global = GlobalResources();
        FResources.reset(CreateClientReportResources(global ? global->CountryID() : 0, user ? user->ID() : 0,
                                                     user ? user->LoginLocationID() : 0));
    }

    BuildActions();
    pgcOptions = new TKPageControl(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    BuildPrinterPage();
    BuildButtonRow();
    resize(552, 520);

    FState = rsNone;
    FillPrinterLists();
    speCopies->setValue(1);
    TKalmoraGlobalResources *global = GlobalResources();
    actDesigner->setVisible(global && global->ApplicationState().Contains(TKalmoraApplicationStateItem::iasDebug));
    FillTrays();

    // A view update runs the initialisation again (list screens reload that
    // way); here it sets the defaults and fills the lists, which would throw
    // away what the user has chosen, so it runs only when the screen opens.
    OnViewInitialize = [this](QObject *Sender, TKCustomModule *AModule) {
        if (FViewInitialized)
            return;
        FViewInitialized = true;
        KCustomModuleFormViewInitialize(Sender, AModule);
    };
}

void TKalmoraReportOptionDialogModuleForm::BuildActions()
{
    auto action = [this](const char *AName, const QString &ACaption, void (TKalmoraReportOptionDialogModuleForm::*AOn)()) {
        auto *a = new QAction(ACaption, this);
        a->setObjectName(QString::fromLatin1(AName));
        // A failure reaches the user once the run has ended and the main window is free again.
        connect(a, &QAction::triggered, this, [this, AOn] {
            try {
                (this->*AOn)();
            } catch (const EAbort &) {
            } catch (const std::exception &E) {
                if (KalmoraCustomResources)
                    KalmoraCustomResources->RaiseException(E);
            }
        });
        return a;
    };
    actPrint = action("actPrint", QStringLiteral("Print"), &TKalmoraReportOptionDialogModuleForm::Print);
    actPreview = action("actPreview", QStringLiteral("Preview"), &TKalmoraReportOptionDialogModuleForm::Preview);
    actCancel = action("actCancel", QStringLiteral("Cancel"), &TKalmoraReportOptionDialogModuleForm::Cancel);
    actDesigner = action("actDesigner", QStringLiteral("Designer"), &TKalmoraReportOptionDialogModuleForm::Designer);
    actProperties =
        action("actProperties", QStringLiteral("Properties..."), &TKalmoraReportOptionDialogModuleForm::Properties);
    actEmail = action("actEmail", QStringLiteral("Email"), &TKalmoraReportOptionDialogModuleForm::Email);
    actExport = action("actExport", QStringLiteral("Export"), &TKalmoraReportOptionDialogModuleForm::Export);
    actFax = action("actFax", QStringLiteral("Fax"), &TKalmoraReportOptionDialogModuleForm::Fax);
    actExport->setVisible(false);
    actFax->setVisible(false);
}

void TKalmoraReportOptionDialogModuleForm::BuildButtonRow()
{
    auto makeButton = [this](const char *AName, QAction *AAction) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(AName));
        KalmoraReportOptionDialogLocal::BindButton(b, AAction);
        return b;
    };
    btnDesigner = makeButton("btnDesigner", actDesigner);
    btnExport = makeButton("btnExport", actExport);
    btnFax = makeButton("btnFax", actFax);
    btnPrint = makeButton("btnPrint", actPrint);
    btnPreview = makeButton("btnPreview", actPreview);
    btnCancel = makeButton("btnCancel", actCancel);
    btnPrint->setDefault(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    scbOptions = new KalmoraReportOptionDialogLocal::TOptionsScrollArea(this);
    scbOptions->setObjectName(QStringLiteral("scbOptions"));
    scbOptions->setFrameShape(QFrame::NoFrame);
    scbOptions->setWidgetResizable(true);
    scbOptions->setWidget(pgcOptions);
    root->addWidget(scbOptions, 1);
    auto *buttons = new QHBoxLayout;
    // Without Export the designer's button takes its place: the row keeps its order.
    buttons->addWidget(btnDesigner);
    buttons->addWidget(btnExport);
    buttons->addStretch(1);
    buttons->addWidget(btnFax);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
}

void TKalmoraReportOptionDialogModuleForm::FillPrinterLists()
{
    cbxOrder->SetItems(QStringList{QStringLiteral("Front to Back=Direct"), QStringLiteral("Back to Front=Reverse")});
    cbxOrder->SetItemIndex(0);
    cbxPrintPages->SetItems(QStringList{QStringLiteral("All range pages=All"), QStringLiteral("Odd pages=Odd"),
                                        QStringLiteral("Even pages=Even")});
    cbxPrintPages->SetItemIndex(0);
    cbxDuplex->SetItems(QStringList{QStringLiteral("Default=Default"), QStringLiteral("Vertical=Vert"),
                                    QStringLiteral("Horizontal=Horz"), QStringLiteral("Simplex=Simplex")});
    cbxDuplex->SetItemIndex(0);
    cbxPrintMode->SetItems(QStringList{QStringLiteral("Default=0"), QStringLiteral("Split big pages=1"),
                                       QStringLiteral("Join small pages=2"), QStringLiteral("Scale=3")});
    cbxPrintMode->SetItemIndex(0);

    // The printers, the built-in fax when the fax account can send.
    FPrinters = Printers();
    QStringList names;
    int current = -1;
    for (int i = 0; i < FPrinters.size(); ++i) {
        names << FPrinters[i].Name;
        if (FPrinters[i].IsDefault)
            current = i;
    }
    const QString faxKey = FResources && FResources->FaxSettings() ? FResources->FaxSettings()->Key() : QString();
    cbxPrinter->SetItems(KalmoraReportOptions::PrinterItems(names, faxKey));
    if (current < 0 && !FPrinters.isEmpty())
        current = 0;
    if (current >= 0)
        cbxPrinter->SetItemIndex(current);
    FillPapers(ChosenPrinter());
    PrinterChanged();
    actPrint->setEnabled(cbxPrinter->Items()->Count() > 0);
}

TKalmoraReportOptionDialogModuleForm::~TKalmoraReportOptionDialogModuleForm()
{
    // The e-mail job, the fax job, the report, then the resources they used.
    delete FEmailReport.data();
    delete FFaxReport.data();
    if (FMainReport)
        FMainReport->ClosePreview();
    delete FMainReport.data();
    FResources.reset();
}

void TKalmoraReportOptionDialogModuleForm::BuildPrintPanel()
{
    pnlPrint = new QWidget(tshPrinter);
    pnlPrint->setObjectName(QStringLiteral("pnlPrint"));
    auto *grid = new QGridLayout(pnlPrint);
    grid->setContentsMargins(0, 0, 0, 0);

    grpPages = BuildPagesGroup(pnlPrint,
                               {QStringLiteral("rbtAll"), QStringLiteral("rbtCurrentPage"), QStringLiteral("rbtPages"),
                                QStringLiteral("edtPages")},
                               rbtAll, rbtCurrentPage, rbtPages, edtPages);
    grid->addWidget(grpPages, 0, 0);

    grpOther = new QGroupBox(QStringLiteral(" Other "), pnlPrint);
    auto *other = new QGridLayout(grpOther);
    auto combo = [](QWidget *AParent, const char *AName) {
        auto *c = new TKComboBox(AParent);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetStyle(kbsDropdownList);
        c->setMinimumWidth(150);
        c->setFixedHeight(22);
        return c;
    };
    cbxPrintPages = combo(grpOther, "cbxPrintPages");
    cbxOrder = combo(grpOther, "cbxOrder");
    cbxDuplex = combo(grpOther, "cbxDuplex");
    other->addWidget(new QLabel(QStringLiteral("Print"), grpOther), 0, 0);
    other->addWidget(cbxPrintPages, 0, 1);
    other->addWidget(new QLabel(QStringLiteral("Order"), grpOther), 1, 0);
    other->addWidget(cbxOrder, 1, 1);
    other->addWidget(new QLabel(QStringLiteral("Duplex"), grpOther), 2, 0);
    other->addWidget(cbxDuplex, 2, 1);
    grid->addWidget(grpOther, 0, 1);

    grpPrintMode = new QGroupBox(QStringLiteral(" Print mode "), pnlPrint);
    auto *mode = new QGridLayout(grpPrintMode);
    cbxPrintMode = combo(grpPrintMode, "cbxPrintMode");
    cbxPaper = combo(grpPrintMode, "cbxPaper");
    mode->addWidget(cbxPrintMode, 0, 0, 1, 2);
    mode->addWidget(new QLabel(QStringLiteral("Print on paper"), grpPrintMode), 1, 0);
    mode->addWidget(cbxPaper, 1, 1);
    grid->addWidget(grpPrintMode, 1, 0);

    grpTray = new QGroupBox(QStringLiteral(" Tray selection "), pnlPrint);
    auto *tray = new QGridLayout(grpTray);
    cbxTray = combo(grpTray, "cbxTray");
    tray->addWidget(new QLabel(QStringLiteral("Paper Source"), grpTray), 0, 0);
    tray->addWidget(cbxTray, 0, 1);
    grid->addWidget(grpTray, 1, 1);

    grpCopies = new QGroupBox(QStringLiteral(" Copies "), pnlPrint);
    auto *copies = new QGridLayout(grpCopies);
    speCopies = new QSpinBox(grpCopies);
    speCopies->setObjectName(QStringLiteral("speCopies"));
    speCopies->setRange(1, 999);
    chkCollate = new QCheckBox(QStringLiteral("Collate"), grpCopies);
    chkCollate->setObjectName(QStringLiteral("chkCollate"));
    imgCollate = new QLabel(grpCopies);
    imgCollate->setPixmap(CollatePicture(false));
    copies->addWidget(new QLabel(QStringLiteral("Number of copies"), grpCopies), 0, 0);
    copies->addWidget(speCopies, 0, 1);
    copies->addWidget(imgCollate, 1, 0);
    copies->addWidget(chkCollate, 1, 1);
    grid->addWidget(grpCopies, 2, 0, 1, 2);
}

void TKalmoraReportOptionDialogModuleForm::BuildPrinterPage()
{
    using namespace KalmoraReportOptionDialogLocal;
    tshPrinter = pgcOptions->AddPage(true);
    tshPrinter->setObjectName(QStringLiteral("tshPrinter"));
    tshPrinter->SetCaption(QStringLiteral("Printer"));
    auto *page = new QVBoxLayout(tshPrinter);

    auto *printerRow = new QGridLayout;
    cbxPrinter = new TKComboBox(tshPrinter);
    cbxPrinter->setObjectName(QStringLiteral("cbxPrinter"));
    cbxPrinter->SetStyle(kbsDropdownList);
    btnProperties = new QPushButton(tshPrinter);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    BindButton(btnProperties, actProperties);
    lblWhere = new QLabel(QStringLiteral("Where:"), tshPrinter);
    lblPort = new QLabel(tshPrinter);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    auto *printerName = new QLabel(QStringLiteral("Name:"), tshPrinter);
    printerName->setBuddy(cbxPrinter);
    printerRow->addWidget(printerName, 0, 0);
    printerRow->addWidget(cbxPrinter, 0, 1);
    printerRow->addWidget(btnProperties, 0, 2);
    printerRow->addWidget(lblWhere, 1, 0);
    printerRow->addWidget(lblPort, 1, 1, 1, 2);
    printerRow->setColumnStretch(1, 1);
    page->addLayout(printerRow);

    BuildPrintPanel();
    page->addWidget(pnlPrint);

    pnlFax = new TKalmoraFaxRecipientPanel(tshPrinter);
    pnlFax->hide();
    page->addWidget(pnlFax);
    page->addStretch(1);

    cbxPrinter->OnChangeValue = [this](QObject *, const QString &, const QString &) { PrinterChanged(); };
    cbxPrintMode->OnChangeValue = [this](QObject *, const QString &, const QString &) { PrintModeChanged(); };
    // Each mode with its picture in the drop-down list.
    cbxPrintMode->SetItemHeight(34);
    cbxPrintMode->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        Canvas.fillRect(ARect, Selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
        Canvas.drawPixmap(ARect.left() + 2, ARect.top() + 1, KalmoraReportOptionDialogLocal::PrintModePicture(Index));
        Canvas.setPen(Selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
        const QString caption = cbxPrintMode->DisplayCaption(cbxPrintMode->Items()->Names(Index));
        Canvas.drawText(QRect(ARect.left() + 74, ARect.top() + 10, ARect.width() - 74, ARect.height() - 10),
                        Qt::AlignLeft | Qt::AlignTop, caption);
        Handled = true;
    };
    edtPages->installEventFilter(this);
    connect(chkCollate, &QCheckBox::toggled, imgCollate,
            [this](bool on) { imgCollate->setPixmap(KalmoraReportOptionDialogLocal::CollatePicture(on)); });
    connect(pnlFax->cbxRecipient, qOverload<int>(&QComboBox::activated), this, [this] { UpdateFaxPanelState(); });
}

// ---------------------------------------------------------------- jobs

void TKalmoraReportOptionDialogModuleForm::CreateJob(TKalmoraCustomReport *AJob)
{
    AJob->SetResources(FResources.get());
    AJob->OnBeginDoc = [] {};
    AJob->OnEndDoc = [] {};
    AJob->OnProgress = [](TKReport *, TKReportProgress, int) {};
    QPointer<TKalmoraCustomReport> job(AJob);
    AJob->OnPreview = [this, job] {
        if (job)
            HookPreview(job);
    };
    AJob->OnProgressStart = [this](TKReport *AReport, TKReportProgress AKind, int) { ProgressStart(AReport, int(AKind)); };
    AJob->OnProgressStop = [this](TKReport *, TKReportProgress, int) { ProgressStop(); };
}

TKalmoraCustomReport *TKalmoraReportOptionDialogModuleForm::MainReport()
{
    if (!FMainReport) {
        if (const TKalmoraReportClass make = KalmoraReportClass()) {
            FMainReport = make(this);
            CreateJob(FMainReport);
            FMainReport->SetFaxing(FaxChosen());
        }
    }
    return FMainReport;
}

TKalmoraFaxReport *TKalmoraReportOptionDialogModuleForm::FaxReport()
{
    if (!FFaxReport) {
        FFaxReport = new TKalmoraFaxReport(this);
        CreateJob(FFaxReport);
    }
    return FFaxReport;
}

TKalmoraEmailReport *TKalmoraReportOptionDialogModuleForm::EmailReport()
{
    if (!FEmailReport) {
        FEmailReport = new TKalmoraEmailReport(this);
        CreateJob(FEmailReport);
    }
    return FEmailReport;
}

// ---------------------------------------------------------------- showing

void TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(QObject *, TKCustomModule *)
{
    if (pgcOptions->PageCount() > 0)
        pgcOptions->SetActivePageIndex(0);
}

void TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomDialogModuleForm::KCustomModuleFormViewShowing(Sender, AModule);
    if (!FOptionsLoaded) {
        FOptionsLoaded = true;
        if (pgcOptions->PageCount() > 0)
            pgcOptions->SetActivePageIndex(0);
        LoadStoredOptions();
    }
}

void TKalmoraReportOptionDialogModuleForm::LoadStoredOptions()
{
    if (!MainReport())
        return;
    const QString text = CallFunc(KalmoraReportOptionDialogLocal::ServiceReport, QStringLiteral("ReportOptions"),
                                  {MainReport()->ReportID()})
                             .toString();
    if (text.isEmpty())
        return;
    QDomDocument xml;
    if (xml.setContent(text))
        LoadOptions(xml);
}

void TKalmoraReportOptionDialogModuleForm::closeEvent(QCloseEvent *event)
{
    if (FMainReport)
        FMainReport->ClosePreview();
    TKalmoraCustomDialogModuleForm::closeEvent(event);
}

bool TKalmoraReportOptionDialogModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == edtPages && AEvent->type() == QEvent::FocusIn)
        rbtPages->setChecked(true);
    return TKalmoraCustomDialogModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraReportOptionDialogModuleForm::LoadOptions(const QDomDocument &) {}

void TKalmoraReportOptionDialogModuleForm::LoadOptionValue(const QDomDocument &AXml, const QString &AName,
                                                           QWidget *AControl)
{
    if (!AControl)
        return;
    const QDomElement report = AXml.documentElement().tagName() == QLatin1String("report")
                                   ? AXml.documentElement()
                                   : AXml.documentElement().firstChildElement(QStringLiteral("report"));
    const QDomElement node = report.firstChildElement(AName);
    if (node.isNull())
        return;
    const QString text = node.text();
    if (auto *check = qobject_cast<QCheckBox *>(AControl))
        check->setChecked(text == QLatin1String("Y"));
    else if (auto *edit = qobject_cast<TKCustomEdit *>(AControl))
        edit->SetAsValue(text);
    else if (auto *line = qobject_cast<QLineEdit *>(AControl))
        line->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(AControl))
        memo->setPlainText(text);
}

void TKalmoraReportOptionDialogModuleForm::LoadOptionValues(const QDomDocument &AXml,
                                                            std::initializer_list<TStoredOption> AOptions)
{
    for (const TStoredOption &option : AOptions)
        LoadOptionValue(AXml, QLatin1String(option.Name), option.Control);
}

void TKalmoraReportOptionDialogModuleForm::AddItemAllToOptionList(TKComboBox *ACombo, const QString &ALabel,
                                                                  bool ASelect)
{
    if (!ACombo)
        return;
    ACombo->Items()->Insert(0, QStringLiteral("<%1>=-1").arg(ALabel));
    if (ASelect)
        ACombo->SetItemIndex(0);
    const bool enabled = ACombo->property("Tag").toInt() == 1 || ACombo->Items()->Count() > 1;
    ACombo->setEnabled(enabled);
    if (!enabled) {
        ACombo->SetColor(TColor(16052204));
        ACombo->setProperty("Tag", 9999);
    }
}

// ---------------------------------------------------------------- printer page

const TKalmoraPrinterInfo *TKalmoraReportOptionDialogModuleForm::ChosenPrinter() const
{
    const QString name = cbxPrinter->AsValue();
    for (const TKalmoraPrinterInfo &p : FPrinters)
        if (p.Name == name)
            return &p;
    return nullptr;
}

bool TKalmoraReportOptionDialogModuleForm::FaxChosen() const
{
    return cbxPrinter->AsValue() == KalmoraReportOptions::FaxPrinterValue;
}

void TKalmoraReportOptionDialogModuleForm::FillPapers(const TKalmoraPrinterInfo *APrinter)
{
    QStringList items{QStringLiteral("Default")};
    if (APrinter)
        items << APrinter->Papers;
    for (QString &item : items)
        item = item + u'=' + item;
    cbxPaper->SetItems(items);
    cbxPaper->SetItemIndex(0);
    cbxPaper->setEnabled(cbxPrintMode->ItemIndex() > 0);
}

void TKalmoraReportOptionDialogModuleForm::PrinterChanged()
{
    if (const TKalmoraPrinterInfo *printer = ChosenPrinter()) {
        const QString paper = cbxPaper->ItemIndex() > 0 ? cbxPaper->AsValue() : QString();
        if (!paper.isEmpty())
            FLastPaper = paper;
        lblPort->setText(printer->Port);
        const bool enabled = cbxPaper->isEnabled();
        FillPapers(printer);
        cbxPaper->setEnabled(enabled);
        if (!FLastPaper.isEmpty() && printer->Papers.contains(FLastPaper))
            cbxPaper->SetAsValue(FLastPaper);
        FillTrays();
    }
    const bool fax = FaxChosen();
    if (FMainReport)
        FMainReport->SetFaxing(fax);
    actFax->setVisible(fax);
    actPrint->setVisible(!fax);
    actPreview->setVisible(!fax);
    lblWhere->setVisible(!fax && ChosenPrinter());
    lblPort->setVisible(!fax && ChosenPrinter());
    pnlPrint->setVisible(!fax);
    const bool wasHidden = pnlFax->isHidden();
    pnlFax->setVisible(fax);
    if (fax && wasHidden)
        FillFaxPanel();
    PrinterSwitched();
}

void TKalmoraReportOptionDialogModuleForm::PrintModeChanged()
{
    if (cbxPrintMode->ItemIndex() <= 0) {
        cbxPaper->SetItemIndex(0);
        cbxPaper->setEnabled(false);
        return;
    }
    cbxPaper->setEnabled(true);
    if (cbxPaper->ItemIndex() <= 0) {
        const QString a4 = QPageSize(QPageSize::A4).name();
        if (cbxPaper->ItemExists(a4))
            cbxPaper->SetAsValue(a4);
    }
}

void TKalmoraReportOptionDialogModuleForm::FillTrays()
{
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    QStringList items;
    if (printer)
        for (const auto &bin : printer->Bins)
            items << bin.first + u'=' + QString::number(bin.second);
    cbxTray->SetItems(items);
    grpTray->setVisible(!items.isEmpty());
    if (items.isEmpty())
        return;
    if (cbxTray->ItemExists(QString::number(printer->CurrentBin)))
        cbxTray->SetAsInteger(printer->CurrentBin);
    else if (cbxTray->ItemExists(QString::number(printer->DefaultBin)))
        cbxTray->SetAsInteger(printer->DefaultBin);
    else
        cbxTray->SetItemIndex(0);
}

void TKalmoraReportOptionDialogModuleForm::Properties()
{
    if (FaxChosen()) {
        if (pnlFax->isHidden()) {
            pnlFax->show();
            FillFaxPanel();
        }
        if (pnlFax->cbxRecipient->isEnabled())
            pnlFax->cbxRecipient->setFocus();
        else
            pnlFax->edtRecipientName->setFocus();
        return;
    }
    const TKalmoraPrinterInfo *printer = ChosenPrinter();
    if (!printer)
        return;
    QString name = printer->Name;
    int duplex = -1;
    if (!ShowPrinterProperties(this, name, duplex))
        return;
    if (duplex > 0)
        cbxDuplex->SetItemIndex(duplex);
    if (cbxPrinter->ItemExists(name))
        cbxPrinter->SetAsValue(name);
    cbxPrinter->setFocus();
    FillTrays();
}

QList<TKalmoraPrinterInfo> TKalmoraReportOptionDialogModuleForm::Printers()
{
    return Seams::Call(KalmoraReportSeams::PrinterSource, KalmoraReportOptionDialogLocal::SystemPrinters);
}

bool TKalmoraReportOptionDialogModuleForm::ShowPrinterProperties(QWidget *AParent, QString &APrinter, int &ADuplex)
{
    QPrinter qprinter(QPrinterInfo::printerInfo(APrinter));
    int duplex = qprinter.duplex();
    if (const auto answer = Seams::Find(KalmoraReportSeams::PrinterPropertiesDialog)) {
        if (!answer(qprinter, duplex))
            return false;
    } else {
        QPrintDialog dialog(&qprinter, AParent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        duplex = qprinter.duplex();
    }
    // What the printer's own dialog set for duplex shows in the "Duplex" list.
    switch (duplex) {
    case QPrinter::DuplexNone: ADuplex = 3; break;
    case QPrinter::DuplexLongSide: ADuplex = 1; break;
    case QPrinter::DuplexShortSide: ADuplex = 2; break;
    default: ADuplex = -1; break;
    }
    if (!qprinter.printerName().isEmpty())
        APrinter = qprinter.printerName();
    return true;
}

QGroupBox *TKalmoraReportOptionDialogModuleForm::BuildPagesGroup(QWidget *AParent, const QStringList &ANames,
                                                                  QRadioButton *&AAll, QRadioButton *&ACurrent,
                                                                  QRadioButton *&APages, QLineEdit *&AEdit)
{
    auto *group = new QGroupBox(QStringLiteral(" Pages "), AParent);
    auto *pages = new QGridLayout(group);
    AAll = new QRadioButton(QStringLiteral("All"), group);
    AAll->setObjectName(ANames.value(0));
    AAll->setChecked(true);
    ACurrent = new QRadioButton(QStringLiteral("Current page"), group);
    ACurrent->setObjectName(ANames.value(1));
    ACurrent->setEnabled(false);
    APages = new QRadioButton(QStringLiteral("Pages:"), group);
    APages->setObjectName(ANames.value(2));
    AEdit = new QLineEdit(group);
    AEdit->setObjectName(ANames.value(3));
    auto *hint =
        new QLabel(QStringLiteral("Enter page numbers and/or page ranges, separated by commas. E.g, 1,3,5-12"), group);
    hint->setWordWrap(true);
    pages->addWidget(AAll, 0, 0);
    pages->addWidget(ACurrent, 1, 0);
    pages->addWidget(APages, 2, 0);
    pages->addWidget(AEdit, 2, 1);
    pages->addWidget(hint, 3, 0, 1, 2);
    // Clicking "Pages:" goes to the edit; entering the edit (or typing there) chooses "Pages:".
    QObject::connect(APages, &QRadioButton::clicked, AEdit, [AEdit] { AEdit->setFocus(); });
    AEdit->installEventFilter(new KalmoraReportOptionDialogLocal::TPagesEditFocus(AEdit, APages));
    QObject::connect(AEdit, &QLineEdit::textEdited, APages, [APages] { APages->setChecked(true); });
    return group;
}

QPixmap TKalmoraReportOptionDialogModuleForm::CollatePicture(bool ACollated)
{
    return KalmoraReportOptionDialogLocal::CollatePicture(ACollated);
}

QPixmap TKalmoraReportOptionDialogModuleForm::PrintModePicture(int AMode)
{
    return KalmoraReportOptionDialogLocal::PrintModePicture(AMode);
}

// ---------------------------------------------------------------- fax panel

int TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(TStrings *AList)
{
    if (AList)
        AList->Clear();
    return 0;
}

void TKalmoraReportOptionDialogModuleForm::FillFaxPanel()
{
    using namespace KalmoraReportOptionDialogLocal;
    pnlFax->raise();
    TKalmoraFaxReport *fax = FaxReport();
    fax->SetJobID(MainReport() ? MainReport()->JobID() : QString());
    fax->SetResources(FResources.get());
    fax->Clear();
    if (MainReport())
        fax->AddReport(MainReport());
    int incident = 0;
    if (TKCustomModule *module = Module())
        if (module->metaObject()->indexOfProperty("IncidentID") >= 0)
            incident = module->GetContexts(QStringLiteral("IncidentID")).toInt();
    fax->IncidentID = incident;

    TStringList list;
    const int contact = GetFaxRecipients(&list);
    fax->ContactID = contact;
    fax->AddToContactLog = contact > 0;
    pnlFax->SetRecipients(list.ToQStringList(), false);
    if (fax->RecipientIndex >= 0 && fax->RecipientIndex < list.Count())
        pnlFax->cbxRecipient->setCurrentIndex(fax->RecipientIndex);
    pnlFax->ShowContactLog(contact > 0, fax->AddToContactLog);

    if (contact > 0) {
        QStringList categories = VarToLines(CallFunc(ServiceLookup, QStringLiteral("CommentCategory")));
        pnlFax->SetCategories(categories, fax->ContactLogCategoryID);
        TKalmoraUser *user = LoginUser();
        pnlFax->SetResponsibleParties(VarToLines(CallFunc(ServiceLookup, QStringLiteral("Users"))),
                                      fax->ResponsiblePartyID > 0 ? fax->ResponsiblePartyID : (user ? user->ID() : 0));
    }
    const QDate followup = fax->FollowupDate;
    pnlFax->LoadFrom(*fax);
    pnlFax->edtFollowupDate->setDate(followup.isValid() ? followup : QDate::currentDate());
}

void TKalmoraReportOptionDialogModuleForm::UpdateFaxPanelState() {}

// ---------------------------------------------------------------- options

bool TKalmoraReportOptionDialogModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState)
{
    if (!AReport)
        return false;
    AReport->Collate = chkCollate->isChecked();
    AReport->Copies = std::max(1, speCopies->value());
    if (rbtAll->isChecked())
        AReport->PageNumbers.clear();
    else if (rbtCurrentPage->isEnabled() && rbtCurrentPage->isChecked())
        AReport->PageNumbers = MainReport() ? MainReport()->CurrentPageNumber() : QString();
    else if (rbtPages->isChecked())
        AReport->PageNumbers = edtPages->text();
    AReport->PrintPages = std::max(0, cbxPrintPages->ItemIndex());
    AReport->Duplex = std::max(0, cbxDuplex->ItemIndex());
    AReport->PrintMode = std::max(0, cbxPrintMode->ItemIndex());
    AReport->Reverse = cbxOrder->ItemIndex() == 1;
    AReport->PageSize = cbxPaper->AsText().isEmpty() ? QStringLiteral("Default") : cbxPaper->AsText();
    AReport->PaperSources = grpTray->isHidden() || !cbxTray->ValueExists() ? QString() : cbxTray->AsValue();
    // The chosen printer is where the job goes; the fax entry is no printer.
    if (const TKalmoraPrinterInfo *printer = ChosenPrinter())
        AReport->PrinterName = printer->Name;

    if (AReport == FFaxReport.data()) {
        if (pnlFax->isHidden())
            return false;
        const QString fault =
            KalmoraReportOptions::FaxPanelFault(pnlFax->edtRecipientName->text(), pnlFax->edtFaxNumber->text(),
                                                pnlFax->ContactLogEnabled(), pnlFax->ResponsiblePartyID());
        if (!fault.isEmpty()) {
            QWidget *at = fault.startsWith(QLatin1String("Recipient name")) ? static_cast<QWidget *>(pnlFax->edtRecipientName)
                          : fault.startsWith(QLatin1String("Recipient fax")) ? static_cast<QWidget *>(pnlFax->edtFaxNumber)
                                                                             : pnlFax->cbxResponsibleParty;
            ShowFaultAt(at, fault, tshPrinter->PageIndex());
            return false;
        }
        TKalmoraFaxReport *fax = FFaxReport;
        fax->SetJobID(MainReport() ? MainReport()->JobID() : QString());
        fax->SetResources(FResources.get());
        fax->Clear();
        if (MainReport())
            fax->AddReport(MainReport());
        if (TKCustomModule *module = Module())
            if (module->metaObject()->indexOfProperty("IncidentID") >= 0)
                fax->IncidentID = module->GetContexts(QStringLiteral("IncidentID")).toInt();
        pnlFax->SaveTo(*fax);
        return true;
    }
    return true;
}

bool TKalmoraReportOptionDialogModuleForm::ApplyOptionsToTree(TKalmoraCustomReport *AReport,
                                                              TKalmoraReportState AState)
{
    if (!ApplyOptions(AReport, AState))
        return false;
    for (int i = 0; AReport && i < AReport->ReportCount(); ++i)
        if (TKalmoraCustomReport *sub = AReport->Reports(i))
            if (sub != AReport && !ApplyOptionsToTree(sub, AState))
                return false;
    return true;
}

QString TKalmoraReportOptionDialogModuleForm::GetJobID()
{
    return KalmoraReportOptions::JobID(windowTitle(), Now());
}

QString TKalmoraReportOptionDialogModuleForm::TitleWithoutOptions() const
{
    return KalmoraReportOptions::ReportTitle(windowTitle());
}

QString TKalmoraReportOptionDialogModuleForm::NormalizeFaxNumber(const QString &ANumber)
{
    QString digits = TKalmoraCustomFaxReport::FaxDigits(ANumber);
    if (digits.size() == 10 && digits.front() != u'1')
        digits.prepend(u'1');
    return digits;
}

// ---------------------------------------------------------------- run state

void TKalmoraReportOptionDialogModuleForm::SetActionsEnabled(bool AEnabled)
{
    for (QAction *a : {actPrint, actPreview, actDesigner, actProperties, actEmail, actExport, actFax})
        a->setEnabled(AEnabled);
    actCancel->setEnabled(true);
    if (AEnabled)
        actPrint->setEnabled(cbxPrinter->Items()->Count() > 0);
}

void TKalmoraReportOptionDialogModuleForm::BeginReport(TKalmoraReportState AState)
{
    FState = AState;
    if (MainReport())
        MainReport()->SetJobID(GetJobID());
    SetActionsEnabled(false);
    CallFunc(QString(), QStringLiteral("Lock"));
}

void TKalmoraReportOptionDialogModuleForm::EndReport()
{
    FState = rsNone;
    if (FMainReport)
        FMainReport->SetJobID(QString());
    SetActionsEnabled(true);
    CallFunc(QString(), QStringLiteral("Unlock"));
}

void TKalmoraReportOptionDialogModuleForm::RunGuarded(TKalmoraReportState AState, const std::function<void()> &ARun)
{
    BeginReport(AState);
    // The idle state comes back also when the report raises.
    TFinally end{[this] {
        EndWait(true);
        EndReport();
    }};
    ARun();
}

void TKalmoraReportOptionDialogModuleForm::BeginWait(const QString &APrompt, int AMax)
{
    if (KalmoraCustomResources) {
        KalmoraCustomResources->BeginWait(APrompt, 0, AMax);
        ++FWaitLevels;
    }
}

void TKalmoraReportOptionDialogModuleForm::EndWait(bool AForce)
{
    if (!KalmoraCustomResources || FWaitLevels <= 0)
        return;
    if (AForce) {
        while (FWaitLevels > 0) {
            KalmoraCustomResources->EndWait(false);
            --FWaitLevels;
        }
        return;
    }
    KalmoraCustomResources->EndWait(false);
    --FWaitLevels;
}

bool TKalmoraReportOptionDialogModuleForm::PassesChecks(std::initializer_list<TOptionCheck> AChecks)
{
    for (const TOptionCheck &c : AChecks)
        if (c.Fault) {
            ShowFaultAt(c.Control, QLatin1String(c.Message), 0);
            return false;
        }
    return true;
}

void TKalmoraReportOptionDialogModuleForm::ShowFaultAt(QWidget *AControl, const QString &AMessage, int APageIndex)
{
    FLastHint = AMessage;
    FLastHintControl = AControl;
    if (APageIndex >= 0)
        pgcOptions->SetActivePageIndex(APageIndex);
    if (KalmoraGlobalResources && AControl)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
    else if (AControl)
        AControl->setFocus();
}

void TKalmoraReportOptionDialogModuleForm::ShowError(const QString &ATitle, const QString &AInstruction,
                                                     const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, ATitle, AInstruction, AContent);
}

void TKalmoraReportOptionDialogModuleForm::ShowInformation(const QString &ATitle, const QString &AInstruction)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtInformation, ATitle, AInstruction, QString());
}

void TKalmoraReportOptionDialogModuleForm::CloseWith(int AResult)
{
    if (FMainReport && AResult != mrOk)
        FMainReport->ClosePreview();
    setProperty("ModalResult", AResult);
    hide();
}

void TKalmoraReportOptionDialogModuleForm::DoShow()
{
    // The sizes the screens ask for were measured with narrower fonts: fields
    // squeezed below their own width show only their buttons.
    if (!FFitted && isWindow()) {
        FFitted = true;
        // A date box keeps room for a whole date beside its button.
        if (layout())
            layout()->activate();
        const QString widest = FieldFormat::DisplayDate(QDate(2026, 12, 28));
        for (TKCalendarEdit *e : findChildren<TKCalendarEdit *>()) {
            const QWidget *text = e->EditWindow();
            if (!text)
                continue;
            const int button = qMax(0, e->width() - text->width());
            e->setMinimumWidth(qMax(e->minimumWidth(), text->fontMetrics().horizontalAdvance(widest) + button + 8));
        }
        TKalmoraDialogForm::FitToScreen(this);
    }
    TKalmoraCustomDialogModuleForm::DoShow();
}

// ---------------------------------------------------------------- actions

void TKalmoraReportOptionDialogModuleForm::Print()
{
    if (!MainReport())
        return;
    MainReport()->ClosePreview();
    RunGuarded(rsPrint, [this] {
        if (!ApplyOptionsToTree(MainReport(), rsPrint))
            return;
        BeginWait(QStringLiteral("Please wait while printing..."), MainReport()->BatchCount());
        // The idle sign-out waits while the job runs, however long it takes.
        SuspendAutoLogout();
        bool printed = false;
        {
            TFinally resume{[this] { ResumeAutoLogout(); }};
            printed = MainReport()->Print();
        }
        EndWait();
        // A failed job leaves the screen open so the user can choose another printer.
        if (!printed) {
            ShowError(QStringLiteral("Print"), QStringLiteral("The report could not be printed."),
                      QStringLiteral("Check the printer and try again."));
            return;
        }
        CloseWith(mrOk);
    });
}

void TKalmoraReportOptionDialogModuleForm::Preview()
{
    if (!MainReport())
        return;
    MainReport()->ClosePreview();
    RunGuarded(rsPreview, [this] {
        if (!ApplyOptionsToTree(MainReport(), rsPreview))
            return;
        BeginWait(QStringLiteral("Please wait while gathering the data..."), MainReport()->BatchCount());
        SuspendAutoLogout();
        TFinally resume{[this] { ResumeAutoLogout(); }};
        MainReport()->Preview();
        EndWait();
        // A run without pages opens no preview; the user is told instead of
        // being left wondering whether the button worked.
        if (MainReport() && !MainReport()->PreviewForm() && !MainReport()->Terminated()
            && MainReport()->PreviewPages().Count() == 0)
            ShowInformation(QStringLiteral("Preview"), QStringLiteral("There is nothing to print."));
    });
}

void TKalmoraReportOptionDialogModuleForm::Cancel()
{
    if (FMainReport) {
        SuspendAutoLogout();
        FMainReport->Cancel();
        ResumeAutoLogout();
        CallFunc(QString(), QStringLiteral("Unlock"));
        FMainReport->SetJobID(QString());
    }
    CloseWith(mrCancel);
    EndWait(false);
}

void TKalmoraReportOptionDialogModuleForm::Designer()
{
    TKalmoraCustomReport *job = FaxChosen() ? static_cast<TKalmoraCustomReport *>(FaxReport()) : MainReport();
    if (!job)
        return;
    job->ClosePreview();
    if (!ApplyOptions(job, rsDesign))
        return;
    SuspendAutoLogout();
    TFinally resume{[this] { ResumeAutoLogout(); }};
    if (auto *resources = dynamic_cast<TKalmoraClientReportResources *>(FResources.get())) {
        QPointer<TKalmoraCustomReport> target(job);
        resources->OnSaveReport = [target](TKReport *Report, bool SaveAs) {
            return target && target->OnSaveReport(Report, SaveAs);
        };
    }
    job->Design();
}

void TKalmoraReportOptionDialogModuleForm::SendEmail(int &ErrCode, QString &ErrMsg)
{
    ErrMsg.clear();
    ErrMsg = EmailReport()->EmailAIO(ErrCode);
}

void TKalmoraReportOptionDialogModuleForm::SendFax(int &ErrCode, QString &ErrMsg)
{
    ErrMsg = FaxReport()->SendFax(ErrCode);
}

void TKalmoraReportOptionDialogModuleForm::Deliver(TKalmoraReportState AState, TKalmoraCustomEmailReport *AJob,
                                                   const QString &AWait, const QString &ATitle,
                                                   const QString &AFailed, const QString &ASent,
                                                   const std::function<bool()> &ASetUp,
                                                   const std::function<void(int &, QString &)> &ASend)
{
    RunGuarded(AState, [&] {
        if (MainReport())
            MainReport()->ClosePreview();
        if (!ApplyOptionsToTree(MainReport(), AState) || !ApplyOptions(AJob, AState))
            return;
        SuspendAutoLogout();
        TFinally resume{[this] { ResumeAutoLogout(); }};
        BeginWait(AWait, 0);
        AJob->Title = TitleWithoutOptions();
        int code = 0;
        QString message;
        if (!ASetUp()) {
            // Closing without a word would look like a sent message.
            code = TKalmoraCustomEmailReport::ErrNoMailServer;
            message = QStringLiteral("Email Account was not setup properly");
        } else {
            ASend(code, message);
        }
        EndWait();
        // A failed send leaves the screen open for another try, as a failed print does.
        if (code != 0) {
            ShowError(ATitle, AFailed, message.isEmpty() ? QStringLiteral("The message could not be sent.") : message);
            return;
        }
        ShowInformation(ATitle, ASent);
        CloseWith(mrOk);
    });
}

void TKalmoraReportOptionDialogModuleForm::Email()
{
    if (!FResources)
        return;
    TKalmoraEmailReport *mail = EmailReport();
    Deliver(
        rsEmail, mail, QStringLiteral("Please wait while emailing..."), QStringLiteral("Email"),
        QStringLiteral("Failed to send email(s)"), QStringLiteral("The email has been sent successfully!"),
        [this, mail] {
            mail->SetJobID(MainReport() ? MainReport()->JobID() : QString());
            mail->SetResources(FResources.get());
            mail->Clear();
            if (MainReport())
                mail->AddReport(MainReport());
            const TKalmoraEmailSettings *settings = FResources->EmailSettings();
            mail->SMTPHost = settings ? settings->SMTPHost.trimmed() : QString();
            if (mail->SMTPHost.isEmpty())
                return false;
            mail->SMTPPort = settings->SMTPPort > 0 ? settings->SMTPPort : 25;
            mail->SSLType = settings->SSLType;
            mail->Account = settings->AccountName;
            mail->Password = settings->Password;
            return true;
        },
        [this](int &ErrCode, QString &ErrMsg) { SendEmail(ErrCode, ErrMsg); });
}

void TKalmoraReportOptionDialogModuleForm::Fax()
{
    if (!MainReport() || !FResources)
        return;
    TKalmoraFaxReport *fax = FaxReport();
    Deliver(
        rsFax, fax, QStringLiteral("Please wait while faxing..."), QStringLiteral("Faxing"),
        QStringLiteral("Failed to send fax!"), QStringLiteral("Fax has been sent successfully!"),
        [this, fax] {
            const TKalmoraFaxSettings *settings = FResources->FaxSettings();
            fax->SMTPHost = settings ? settings->SMTPHost().trimmed() : QString();
            if (fax->SMTPHost.isEmpty())
                return false;
            fax->SMTPPort = settings->SMTPPort();
            fax->SSLType = settings->SSLType();
            fax->Account = settings->Account();
            fax->Password = settings->Password();
            fax->FromName = settings->FromName();
            fax->FromAddress = settings->FromAddress();
            fax->ToAddress = NormalizeFaxNumber(fax->RecipientFax) + settings->DestinationDomain();
            fax->ArchiveFiles = settings->Archive();
            QString folder = settings->ArchivePath();
            if (!folder.isEmpty() && !folder.endsWith(u'/'))
                folder += u'/';
            fax->SetExportPath(folder);
            fax->Body = QStringList{QStringLiteral("Fax email body is left BLANK!")};
            fax->Subject = QStringLiteral("Fax Ref#: ") + fax->JobID();
            return true;
        },
        [this](int &ErrCode, QString &ErrMsg) { SendFax(ErrCode, ErrMsg); });
}

void TKalmoraReportOptionDialogModuleForm::Export()
{
    if (!MainReport())
        return;
    RunGuarded(rsExport, [this] {
        MainReport()->ClosePreview();
        if (!ApplyOptionsToTree(MainReport(), rsExport))
            return;
        const QString name = TitleWithoutOptions();
        SuspendAutoLogout();
        TFinally close{[this] {
            ResumeAutoLogout();
            CloseWith(mrOk);
        }};
        BeginWait(QStringLiteral("Please wait while exporting %1...").arg(name), 0);
        TStringList lines;
        QString file = MainReport()->ExportData(lines);
        if (file.isEmpty())
            file = MainReport()->ReportName(0);
        EndWait(true);
        if (lines.Count() > 0 && !file.isEmpty() && SaveExportFile(file, lines.ToQStringList(), true, true))
            MainReport()->Log(3);
    });
}

bool TKalmoraReportOptionDialogModuleForm::SaveExportFile(const QString &AFileName, const QStringList &ALines,
                                                          bool AOpen, bool AAsk)
{
    const std::unique_ptr<TKalmoraExportFileWriter> writer = NewExportWriter();
    writer->ExportPath = MainReport() ? MainReport()->ExportPath() : QString();
    return writer->SaveExportFile(AFileName, ALines, AOpen, AAsk);
}

QString TKalmoraReportOptionDialogModuleForm::GetAssociatedProgram(const QString &AExtension)
{
    // The desktop's default application for the type of such files.
    QString ext = AExtension;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + ext.toLower(),
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    if (!query.waitForFinished(3000))
        return QString();
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// ---------------------------------------------------------------- preview

void TKalmoraReportOptionDialogModuleForm::HookPreview(TKalmoraCustomReport *AReport)
{
    TKReportPreview *preview = AReport->PreviewForm();
    if (!preview)
        return;
    QPointer<TKalmoraCustomReport> report(AReport);
    preview->OnExportPDF = [this, report] {
        if (report)
            ExportPreview(report, 0);
    };
    preview->OnExportXLS = [this, report] {
        if (report)
            ExportPreview(report, 1);
    };
    preview->OnExportXLSX = [this, report] {
        if (report)
            ExportPreview(report, 2);
    };
    if (AReport->PreviewPages().Count() == 0)
        EndWait(true);
}

bool TKalmoraReportOptionDialogModuleForm::ChooseExportFile(QWidget *AParent, int AKind, QString &AFileName,
                                                            bool &AOpen, bool &ANewStyle)
{
    if (const auto chooser = Seams::Find(KalmoraReportSeams::ExportFileChooser))
        return chooser(AKind, AFileName, AOpen, ANewStyle);
    if (AKind == 0) {
        TKalmoraPDFExportDialogForm dialog(AParent);
        return dialog.Execute(AFileName, AOpen);
    }
    TKalmoraXLSExportDialogForm dialog(AParent);
    return dialog.Execute(AFileName, AOpen, ANewStyle);
}

void TKalmoraReportOptionDialogModuleForm::ExportPreview(TKalmoraCustomReport *AReport, int AKind)
{
    // Kind 0 PDF, 1 XLS, 2 XLSX: the Excel dialog asks in the style of the command.
    QString file = MainReport() ? MainReport()->ReportName(0) : AReport->ReportName(0);
    bool open = false, newStyle = AKind == 2;
    if (!ChooseExportFile(this, AKind == 0 ? 0 : 1, file, open, newStyle) || file.isEmpty())
        return;
    const QString folder = MainReport() ? MainReport()->ExportPath() : QString();
    if (QFileInfo(file).isRelative() && !folder.isEmpty())
        file = QDir(folder).filePath(file);
    if (AKind == 0)
        AReport->ExportPDFFile(file, open);
    else if (newStyle)
        AReport->ExportXLSXFile(file, open);
    else
        AReport->ExportXLSFile(file, open);
}

void TKalmoraReportOptionDialogModuleForm::ProgressStart(TKReport *, int)
{
    // Printing from an open preview: the pages are ready, only the printer works.
    if (FState == rsPreview && FMainReport && FMainReport->PreviewForm())
        BeginWait(QStringLiteral("Please wait while printing..."), FMainReport->BatchCount());
}

void TKalmoraReportOptionDialogModuleForm::ProgressStop()
{
    if (FState == rsPreview && FMainReport && FMainReport->PreviewForm())
        EndWait();
}

// ---------------------------------------------------------------------------

TKalmoraReportOptionDialogModuleFormW::TKalmoraReportOptionDialogModuleFormW(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    tshGeneral = pgcOptions->AddPage(false);
    tshGeneral->setObjectName(QStringLiteral("tshGeneral"));
    tshGeneral->SetCaption(QStringLiteral("General"));
    tshGeneral->SetPageIndex(0);
    pgcOptions->SetActivePageIndex(0);
    resize(794, height());
}

// ---------------------------------------------------------------- steps the report screens share

int TKalmoraReportOptionDialogModuleForm::ReportModuleID() const
{
    const TKCustomModule *module = Module();
    return module && module->ClassType() ? module->ClassType()->ID() : -1;
}

void TKalmoraReportOptionDialogModuleForm::ApplySiteSwitch(TKComboBox *ALocation)
{
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    if (ALocation)
        ALocation->setEnabled(settings && settings->AllowMultipleSites());
}

QStringList TKalmoraReportOptionDialogModuleForm::ListLines(const QString &AService, const QString &AFunc,
                                                            const QVariantList &Args)
{
    return VarToLines(CallFunc(AService, AFunc, Args));
}

bool TKalmoraReportOptionDialogModuleForm::FillProviderList(TKComboBox *AProvider)
{
    const QSignalBlocker quiet(AProvider);
    AProvider->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("Providers")));
    const TKalmoraUser *user = LoginUser();
    const bool usable = !(user && user->SelfReports());
    AProvider->setEnabled(usable);
    if (usable)
        AddItemAllToOptionList(AProvider, QStringLiteral("All Providers"), true);
    else if (AProvider->Items()->Count() > 0)
        AProvider->SetItemIndex(0);
    return usable;
}

void TKalmoraReportOptionDialogModuleForm::FillDivisionList(TKComboBox *ADivision, const QVariantList &Args,
                                                            bool AWithAll)
{
    const QSignalBlocker quiet(ADivision);
    ADivision->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), Args));
    if (AWithAll)
        AddItemAllToOptionList(ADivision, QStringLiteral("All Divisions"), true);
}

void TKalmoraReportOptionDialogModuleForm::FillLocationList(TKComboBox *ALocation, const QVariantList &Args)
{
    const QSignalBlocker quiet(ALocation);
    ALocation->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), Args));
    const TKalmoraUser *user = LoginUser();
    const bool allByDefault = user && user->Settings() && user->Settings()->ReportDefaultToAllLocation();
    AddItemAllToOptionList(ALocation, QStringLiteral("All Locations"), allByDefault);
    PresetLocation(ALocation, user ? user->LoginLocationID() : -1);
    ApplySiteSwitch(ALocation);
}

void TKalmoraReportOptionDialogModuleForm::PresetLocation(TKComboBox *ALocation, int AID)
{
    const TKalmoraUser *user = LoginUser();
    if ((user && user->Settings() && user->Settings()->ReportDefaultToAllLocation()) || ALocation->Items()->Count() == 0)
        return;
    if (ALocation->ItemExists(QString::number(AID)))
        ALocation->SetAsValue(QString::number(AID));
    else
        ALocation->SetItemIndex(0);
}

bool TKalmoraReportOptionDialogModuleForm::CheckRequired(QWidget *AControl, const QString &AValue,
                                                         const QString &AMessage)
{
    if (!AValue.isEmpty())
        return true;
    ShowFaultAt(AControl, AMessage, 0);
    return false;
}

bool TKalmoraReportOptionDialogModuleForm::CheckDateSpan(TKCalendarEdit *AStart, TKCalendarEdit *AEnd,
                                                         const QString &AOrderMessage)
{
    if (!AStart->AsDate().isValid())
        return CheckRequired(AStart, QString(), QStringLiteral("Start date is missing."));
    if (!AEnd->AsDate().isValid())
        return CheckRequired(AEnd, QString(), QStringLiteral("End date is missing."));
    if (AEnd->AsDate() < AStart->AsDate())
        return CheckRequired(AEnd, QString(), AOrderMessage);
    return true;
}

void TKalmoraReportOptionDialogModuleForm::SetPeriodToToday(TKCalendarEdit *AStart, TKCalendarEdit *AEnd)
{
    const QDate today = QDate::currentDate();
    AStart->SetAsDate(today);
    AEnd->SetAsDate(today);
}

int TKalmoraReportOptionDialogModuleForm::WholeNumber(const TKSpinEdit *AEdit)
{
    bool ok = false;
    const double value = AEdit->AsValue().toDouble(&ok);
    return ok ? int(std::trunc(value)) : 0;
}

bool TKalmoraReportOptionDialogModuleForm::CheckLocationRights(TKComboBox *ALocation, const QString &AMessage)
{
    if (!ALocation || !ALocation->isEnabled())
        return true;
    if (!CheckRequired(ALocation, ALocation->AsValue(), QStringLiteral("Location is missing.")))
        return false;
    // "All Locations" runs where the right holds at some office: the server
    // shows the rows of those offices.
    const TKalmoraUser *user = LoginUser();
    if (!user || !KalmoraGrantedForReport(user, ReportModuleID(), KALMORA_PERMISSION_ACCESS, ALocation->AsInteger())) {
        ShowFaultAt(ALocation, AMessage, 0);
        return false;
    }
    return true;
}

TKalmoraReportOptionDialogModuleForm::TListChoice
TKalmoraReportOptionDialogModuleForm::AllNameChoice(const TKComboBox *ACombo, const QString &AAllName,
                                                    bool AAllUpToZero)
{
    const int id = ACombo->AsInteger();
    const bool all = AAllUpToZero ? id <= 0 : id < 0;
    return {id, all ? AAllName : ACombo->AsText()};
}

TKalmoraReportOptionDialogModuleForm::TListChoice
TKalmoraReportOptionDialogModuleForm::ShownTextChoice(const TKComboBox *ACombo)
{
    return {ACombo->AsInteger(), ACombo->AsText()};
}

TKalmoraReportOptionDialogModuleForm::TListChoice
TKalmoraReportOptionDialogModuleForm::EnabledShownChoice(const TKComboBox *ACombo)
{
    return ACombo->isEnabled() ? ShownTextChoice(ACombo) : TListChoice{-1, QString()};
}

void TKalmoraReportOptionDialogModuleForm::CopyShownChoices(std::initializer_list<TChoiceTarget> ATargets)
{
    for (const TChoiceTarget &t : ATargets) {
        const TListChoice choice = ShownTextChoice(t.Combo);
        *t.ID = choice.ID;
        *t.Name = choice.Name;
    }
}

void TKalmoraReportOptionDialogModuleForm::CopyEnabledChoices(std::initializer_list<TChoiceTarget> ATargets)
{
    for (const TChoiceTarget &t : ATargets) {
        const TListChoice choice = EnabledShownChoice(t.Combo);
        *t.ID = choice.ID;
        *t.Name = choice.Name;
    }
}

TKalmoraReportOptionDialogModuleForm::TListChoice
TKalmoraReportOptionDialogModuleForm::LocationChoice(const TKComboBox *ALocation, const QString &AAllName) const
{
    if (!ALocation->isEnabled())
        return {-1, QString()};
    TListChoice choice = AllNameChoice(ALocation, AAllName, true);
    if (choice.ID <= 0)
        if (const QString offices = OfficesOfAllLocations(ALocation); !offices.isEmpty())
            choice.Name = offices;
    return choice;
}

QString TKalmoraReportOptionDialogModuleForm::OfficesOfAllLocations(const TKComboBox *ALocation) const
{
    // A run for all offices shows the rows of the offices where the user
    // holds the report's right: the header names them when that is some
    // offices only.
    QStringList lines;
    for (int i = 0; i < ALocation->Items()->Count(); ++i)
        lines << ALocation->Items()->Strings(i);
    return KalmoraOfficesOfAllLocations(LoginUser(), ReportModuleID(), lines);
}
