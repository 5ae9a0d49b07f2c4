/*
 * Runs the folder choice, checks and progress display of a client export, while the work for one
 * client is left to ExportClient. The constructor builds the controls and ties the Export button
 * to btnExportClick, which checks the folder, fetches the client list and walks it twice, once to
 * count and once to export. ShowProgress switches the same controls between idle and running.
 * Messages gathered in FErrors during a run end up in one log file beside the exported data,
 * written through WriteExportFile.
 */
#include "Clinical/KalmoraClientExportDialog.h"

#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TKalmoraClientExportDialogModuleForm::TKalmoraClientExportDialogModuleForm(const QString &ACaption, const QString &ATitle,
                                                                           const QString &AMessageTitle, QObject *AOwner,
                                                                           QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent), FMessageTitle(AMessageTitle)
{
    setWindowTitle(ACaption);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, ATitle);
    auto *form = new QFormLayout;
    form->setContentsMargins(16, 8, 16, 8);
    edtFolder = new TKButtonEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setMinimumWidth(320);
    edtFolder->OnButtonClick = [this](QObject *) { ChooseFolder(); };
    ShowEllipsisButton(edtFolder);
    form->addRow(QStringLiteral(" Export Folder"), edtFolder);
    lblWait = new QLabel(QStringLiteral("Please wait while exporting..."), this);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    prgExport = new QProgressBar(this);
    prgExport->setObjectName(QStringLiteral("prgExport"));
    prgExport->setTextVisible(false);
    lblCounter = new QLabel(this);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblWait->setBuddy(prgExport);
    form->addRow(lblWait, prgExport);
    form->addRow(QString(), lblCounter);
    root->addLayout(form, 1);
    AddModuleButtonRow(this, root, {{&btnExport, "btnExport", "Export"}, {&btnDone, "btnDone", "Done"}});
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnDone, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    // Runs again when the view is initialized, because the server connection that decides whether
    // Export is enabled may have changed since construction.
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ShowProgress(false); };
    // Must follow AddModuleButtonRow: ShowProgress dereferences btnExport and btnDone, which are
    // set there.
    ShowProgress(false);
    resize(480, 200);
}

// Returns an empty string on success, otherwise the file's error text. An existing file is
// overwritten, and empty input leaves a file of zero bytes. Data goes out in pieces of at most
// 1048576 bytes, so 2621440 bytes take two full pieces and one of 524288.
QString TKalmoraClientExportDialogModuleForm::WriteExportFile(const QString &APath, const QByteArray &ABytes)
{
    constexpr qint64 CopyBufferSize = 1048576;
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    QBuffer source;
    source.setData(ABytes);
    source.open(QIODevice::ReadOnly);
    QByteArray chunk;
    while (!(chunk = source.read(CopyBufferSize)).isEmpty())
        if (file.write(chunk) != chunk.size())
            return file.errorString();
    // QFile buffers its writes, so an error such as a full disk may only show up here.
    return file.flush() ? QString() : file.errorString();
}

void TKalmoraClientExportDialogModuleForm::ChooseFolder()
{
    const QString folder = Seams::Call(
        KalmoraClientExportSeams::ChooseFolder,
        [](QWidget *AParent, const QString &AFolder) { return QFileDialog::getExistingDirectory(AParent, QString(), AFolder); },
        static_cast<QWidget *>(this), edtFolder->Text());
    // A cancelled picker returns an empty string; the folder entered before then stays.
    if (!folder.isEmpty())
        edtFolder->SetText(QDir::toNativeSeparators(folder));
}

void TKalmoraClientExportDialogModuleForm::ShowProgress(bool AShown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblWait, prgExport, lblCounter})
        w->setVisible(AShown);
    // Folder and Done are locked during a run, so neither can be used until the export ends.
    for (QWidget *w : std::initializer_list<QWidget *>{edtFolder, btnDone})
        w->setEnabled(!AShown);
    // Export asks the server for every client: without its connection it stays off.
    btnExport->setEnabled(!AShown && KalmoraCustomResources && KalmoraCustomResources->TransportClient());
}

void TKalmoraClientExportDialogModuleForm::btnExportClick()
{
    TKalmoraCustomResources *res = KalmoraCustomResources;
    const QString chosen = edtFolder->Text().trimmed();
    if (chosen.isEmpty()) {
        FHint.Show(edtFolder, QStringLiteral("Please select a export folder first."));
        return;
    }
    // With FCreatesFolder set, mkpath creates missing parent folders too and also succeeds when
    // the folder already exists. Otherwise the folder must already be there.
    if (FCreatesFolder ? !QDir().mkpath(chosen) : !QFileInfo(chosen).isDir()) {
        if (res)
            res->ShowMessage(mtError, FMessageTitle,
                             QStringLiteral("The export folder doesn't exist or your don't have permission to create it."),
                             QString());
        return;
    }
    std::unique_ptr<TDataSet> clients(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CLIENT_EXPORT"), {}, {}));
    if (!clients)
        return;
    if (clients->IsEmpty()) {
        if (res)
            res->ShowMessage(mtInformation, FMessageTitle, QStringLiteral("No client found to be exported."), QString());
        return;
    }
    // The trailing slash lets file names be appended directly: "C:/Export" becomes "C:/Export/".
    const QString folder = QDir(chosen).absolutePath() + QLatin1Char('/');
    // Drops the log of an earlier run, so that old errors aren't taken for those of this one.
    QFile::remove(folder + QLatin1String(LogName));
    FErrors.clear();
    int count = 0;
    // Counting leaves the dataset at its end, which is why the export loop starts with First
    // again.
    for (clients->First(); !clients->Eof(); clients->Next())
        ++count;
    // The count is at least 1 here; a range of 0 to 0 would turn the bar into a busy indicator.
    prgExport->setRange(0, count);
    prgExport->setValue(0);
    lblCounter->setText(QStringLiteral("0/%1").arg(count));
    ShowProgress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes the wait cursor and the running state however the function is left, exceptions
    // included. Override cursors stack, so each one set needs exactly one restore.
    const TFinally restore([this] {
        QApplication::restoreOverrideCursor();
        ShowProgress(false);
    });
    repaint();
    for (clients->First(); !clients->Eof(); clients->Next()) {
        ExportClient(clients->FieldByName(QStringLiteral("ID"))->AsInteger(), folder);
        prgExport->setValue(prgExport->value() + 1);
        lblCounter->setText(QStringLiteral("%1/%2").arg(prgExport->value()).arg(count));
        // The loop doesn't return to the event loop between clients, so the new count is painted
        // at once.
        repaint();
    }
    // A run without errors writes no log. Two messages "a" and "b" give two lines, each ending in
    // a newline.
    if (!FErrors.isEmpty())
        WriteExportFile(folder + QLatin1String(LogName), (FErrors.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}
