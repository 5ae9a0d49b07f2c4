// "Scanner": choose a scanner source and a format, scan one page and hand it
// back as a BMP or JPEG picture. Cancel while a page is coming in stops the
// scan and leaves the dialog open for another try; closing the window stops
// it too and ends the dialog without a picture.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QStringList>
#include <memory>

class QLabel;
class QPushButton;
class TKComboBox;
class TKalmoraScanner;

class TKalmoraScannerDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraScannerDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraScannerDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxScannerSource = nullptr;
    TKComboBox *cbxFormat = nullptr;
    QPushButton *btnLaunch = nullptr;
    QPushButton *btnSetDefaultSource = nullptr;
    QPushButton *btnCancel = nullptr;

    // Scans one page into AImage (written from its start) with its format in
    // AFormat ("BMP" or "JPEG"); false, with AImage as it was, when the user
    // cancelled.
    bool Execute(QByteArray &AImage, QString &AFormat);

    void LaunchScanner();
    void SetDefaultSource();
    // Cancel: stops a running scan, otherwise closes the dialog.
    void CancelClicked();
    bool Scanning() const { return FScanning; }
    // The warning shown at the source list ("" when none).
    const QString &LastHint() const { return FLastHint; }

protected:
    void DoClose(TCloseAction &Action) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ListSources();
    void ChooseSource(int AIndex);
    void KeepPicture(const QImage &AImage);

    std::shared_ptr<TKalmoraScanner> FScanner;
    QStringList FSources;
    QByteArray *FImage = nullptr;
    QString FFormat;
    bool FScanning = false;
    bool FCancelScan = false;
    QString FLastHint;
};

// Runs the dialog; what KalmoraScannerDialog() does in the program.
bool RunKalmoraScannerDialog(QByteArray &AStream, QString &AFormat);
