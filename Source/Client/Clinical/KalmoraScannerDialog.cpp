/*
 * Lets the user pick a source, scans one page and encodes it into the caller's byte array.
 * Execute() borrows that array, creates the scanner, lists its sources and shows the dialog;
 * LaunchScanner() then runs the scan and KeepPicture() stores the result and ends the dialog. The
 * scan runs on the window's own thread and handles events between parts of the page, so clicks and
 * even the closing of the window arrive in the middle of LaunchScanner(). FScanning and
 * FCancelScan carry the state between these nested calls.
 */
#include "Clinical/KalmoraScannerDialog.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Clinical/KalmoraScanner.h"
#include "Exceptions.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraScannerDialogLocal {

// The program's own list of sources, SANE having no dialog for it.
int ChooseFromList(QWidget *AParent, const QStringList &ASources, int AIndex)
{
    bool ok = false;
    // The list is not editable, so the answer is one of ASources. qMax turns "nothing selected"
    // (-1) into the first entry.
    const QString chosen = QInputDialog::getItem(AParent, QStringLiteral("Scanner"), QStringLiteral("Default scanner source"),
                                                 ASources, qMax(0, AIndex), false, &ok);
    return ok ? int(ASources.indexOf(chosen)) : -1;
}

} // namespace KalmoraScannerDialogLocal

TKalmoraScannerDialogForm::TKalmoraScannerDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraScannerDialogForm"));
    setWindowTitle(QStringLiteral("Scanner"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Please select scanner device"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid);
    cbxScannerSource = new TKComboBox(this);
    cbxScannerSource->setObjectName(QStringLiteral("cbxScannerSource"));
    cbxFormat = new TKComboBox(this);
    cbxFormat->setObjectName(QStringLiteral("cbxFormat"));
    // Each item is "caption=value"; KeepPicture() compares the value, not the caption.
    cbxFormat->SetItems(QStringList{QStringLiteral("Bitmap=BMP"), QStringLiteral("JPEG=JPEG")});
    KalmoraClinicalControls::AddCaptionRows(grid, {{" Scanner source", cbxScannerSource}, {" Scan format", cbxFormat}});
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 8, 10, 0);
    buttons->addStretch();
    const auto button = [this, buttons](const char *AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromLatin1(AName));
        buttons->addWidget(b);
        return b;
    };
    btnLaunch = button("btnLaunch", QStringLiteral("Launch Scanner"));
    btnSetDefaultSource = button("btnSetDefaultSource", QStringLiteral("Set default source"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    root->addLayout(buttons);
    // Stays disabled until ListSources() has found at least one source.
    btnLaunch->setEnabled(false);
    btnLaunch->setDefault(true);
    connect(btnLaunch, &QPushButton::clicked, this, [this] { LaunchScanner(); });
    connect(btnSetDefaultSource, &QPushButton::clicked, this, [this] { SetDefaultSource(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
    // A hint about the source no longer applies once another one is chosen.
    cbxScannerSource->OnChange = [this](QObject *) {
        FLastHint.clear();
    };
    resize(460, 170);
}

TKalmoraScannerDialogForm::~TKalmoraScannerDialogForm() = default;

void TKalmoraScannerDialogForm::ChooseSource(int AIndex)
{
    // An item's value is its index as text, so index 2 selects the value "2". An index outside the
    // list, such as the -1 of a scanner without sources, leaves the selection alone.
    if (AIndex >= 0 && AIndex < cbxScannerSource->Items()->Count())
        cbxScannerSource->SetAsValue(QString::number(AIndex));
}

void TKalmoraScannerDialogForm::ListSources()
{
    QStringList items;
    try {
        FSources = FScanner->Sources();
        // The position becomes the value: a second source named "Flatbed" is listed as
        // "Flatbed=1". LaunchScanner() turns that value back into the index Scan() expects.
        for (int i = 0; i < FSources.size(); ++i)
            items << FSources.at(i) + QLatin1Char('=') + QString::number(i);
        cbxScannerSource->SetItems(items);
        if (!items.isEmpty()) {
            ChooseSource(FScanner->DefaultSource());
            btnLaunch->setEnabled(true);
        }
    } catch (const std::exception &e) {
        // A failed listing does not stop the dialog: it still opens, with Launch disabled because
        // the line enabling it was not reached.
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Scanner"), QStringLiteral("Unable to detect scanner(s)."),
                                                QString::fromUtf8(e.what()));
    }
}

void TKalmoraScannerDialogForm::SetDefaultSource()
{
    if (FSources.isEmpty())
        return;
    // The choice starts from the source selected in the dialog, not from the remembered default.
    const int chosen = Seams::Call(KalmoraScannerSourceChoiceSeam, KalmoraScannerDialogLocal::ChooseFromList, this,
                                   FSources, cbxScannerSource->AsValue().toInt());
    if (chosen < 0)
        return;
    // The chosen source is also selected for the coming scan, besides being remembered for later
    // ones.
    ChooseSource(chosen);
    FScanner->SetDefaultSource(chosen);
}

void TKalmoraScannerDialogForm::LaunchScanner()
{
    // Events are handled during a scan, so this method can be entered again before the first call
    // has returned.
    if (FScanning)
        return;
    const QString value = cbxScannerSource->AsValue();
    if (value.isEmpty() || value.toInt() < 0) {
        FLastHint = QStringLiteral("Please select a scanner source.");
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHintAt(mtWarning, cbxScannerSource, nullptr, FLastHint, QString());
        return;
    }
    QImage image;
    QString error;
    // The scanner stays alive whatever becomes of the dialog while the page
    // comes in, and it is told to stop once the dialog is gone.
    const std::shared_ptr<TKalmoraScanner> scanner = FScanner;
    // Becomes null when the dialog is destroyed, which the events handled during the scan can
    // bring about. From the scan on, it has to be checked before any member is touched.
    const QPointer<TKalmoraScannerDialogForm> self(this);
    FScanning = true;
    // Clears what an earlier Cancel left behind; otherwise the new scan would stop at its first
    // callback.
    FCancelScan = false;
    btnLaunch->setEnabled(false);
    TKalmoraScanner::TScanResult result;
    {
        // Runs at the end of this inner block, also when Scan() throws, so the dialog is ready for
        // another try before the result is dealt with. A destroyed dialog is left untouched.
        TFinally stopped([this, self] {
            if (!self)
                return;
            FScanning = false;
            btnLaunch->setEnabled(true);
        });
        // The order matters: events come first, as they may set FCancelScan or destroy the dialog,
        // and self is tested before the flag is read through it.
        result = scanner->Scan(value.toInt(), image, error, [self] {
            QCoreApplication::processEvents();
            return self && !self->FCancelScan;
        });
    }
    // A page that came in after Cancel or after the window was closed is not kept.
    if (!self || FCancelScan)
        return;
    // A scan reported as cancelled matches neither case: no message appears and the dialog stays
    // open.
    if (result == TKalmoraScanner::TScanResult::Acquired)
        KeepPicture(image);
    else if (result == TKalmoraScanner::TScanResult::Failed && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Scanner"), QStringLiteral("The page was not scanned."), error);
}

void TKalmoraScannerDialogForm::KeepPicture(const QImage &AImage)
{
    // Without a chosen format the page is saved as JPEG.
    const QString format = cbxFormat->AsValue().isEmpty() ? QStringLiteral("JPEG") : cbxFormat->AsValue();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The default JPEG quality of the picture writer.
    AImage.save(&buffer, format == QLatin1String("BMP") ? "BMP" : "JPEG");
    // The picture is encoded into a local array and assigned whole, so nothing of the caller's old
    // content remains. FImage is set only while Execute() runs.
    if (FImage)
        *FImage = bytes;
    // Execute() hands this on once the dialog has ended with mrOk, so it is set before the modal
    // result.
    FFormat = format;
    SetModalResult(mrOk);
}

// While a page comes in, Cancel only stops the scan; the window's close
// button still ends the dialog (DoClose tells the scan to stop).
void TKalmoraScannerDialogForm::closeEvent(QCloseEvent *event)
{
    if (FScanning) {
        // Goes straight to TCustomForm, passing over TKalmoraDialogForm's handling, which applies
        // only when no page is coming in.
        TCustomForm::closeEvent(event);
        return;
    }
    TKalmoraDialogForm::closeEvent(event);
}

void TKalmoraScannerDialogForm::DoClose(TCloseAction &Action)
{
    // Closing the window while a page comes in stops the scanner too: the
    // window goes at once, Execute returns once the scanner has let go.
    if (FScanning)
        FCancelScan = true;
    TKalmoraDialogForm::DoClose(Action);
}

void TKalmoraScannerDialogForm::CancelClicked()
{
    // Only raises the flag. The scan sees it at its next callback, and LaunchScanner() then drops
    // the page and leaves the dialog open.
    if (FScanning)
        FCancelScan = true;
    else
        SetModalResult(mrCancel);
}

bool TKalmoraScannerDialogForm::Execute(QByteArray &AImage, QString &AFormat)
{
    // The format is empty whenever this returns false, while AImage is not touched before
    // KeepPicture().
    AFormat.clear();
    FImage = &AImage;
    // The borrowed pointer must not outlive this call. Letting go of the scanner here is harmless
    // to a running scan, as LaunchScanner() holds a reference of its own.
    TFinally done([this] {
        FImage = nullptr;
        FScanner.reset();
    });
    FScanner = CreateKalmoraScanner();
    cbxFormat->SetAsValue(QStringLiteral("JPEG"));
    // Listed before the dialog is shown, so it opens with the default source already selected.
    if (FScanner)
        ListSources();
    if (ShowModal() != mrOk)
        return false;
    AFormat = FFormat;
    return true;
}

bool RunKalmoraScannerDialog(QByteArray &AStream, QString &AFormat)
{
    TKalmoraScannerDialogForm dialog(nullptr, QApplication::activeWindow());
    return dialog.Execute(AStream, AFormat);
}
