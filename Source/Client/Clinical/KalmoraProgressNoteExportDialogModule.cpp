#include "Clinical/KalmoraProgressNoteExportDialogModule.h"

#include "DB.h"
#include "Graphics/OrbelGradient.h"
#include "Editors/OrbelButtonEdit.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "RichTextConvert.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraProgressNoteExportDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraProgressNoteExportModule> Registrar;
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Title = QStringLiteral("Export Progress Note(s)");
// Section files are written through a copy buffer of this size.
constexpr qint64 CopyBufferSize = 1048576;

// Copies the bytes into the file through the copy buffer; the error text, empty on success.
QString WriteFile(const QString &APath, const QByteArray &ABytes)
{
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
    return file.flush() ? QString() : file.errorString();
}

// The plain text of a section's RTF (empty when it cannot be read).
QString RtfText(const QString &ARtf)
{
    QTextDocument document;
    RichText::ReadRTF(ARtf.toUtf8(), document);
    return document.toPlainText();
}

} // namespace KalmoraProgressNoteExportDialogModuleLocal

TKalmoraProgressNoteExportDialogModuleForm::TKalmoraProgressNoteExportDialogModuleForm(QObject *AOwner,
                                                                                       QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    using namespace KalmoraProgressNoteExportDialogModuleLocal;
    setObjectName(QStringLiteral("KalmoraProgressNoteExportDialogModuleForm"));
    setWindowTitle(Title);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, Title);
    auto *form = new QFormLayout;
    form->setContentsMargins(16, 8, 16, 8);
    edtFolder = new TKButtonEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setMinimumWidth(320);
    edtFolder->OnButtonClick = [this](QObject *) { ChooseFolder(); };
    form->addRow(QStringLiteral(" Export Folder"), edtFolder);
    lblWait = new QLabel(QStringLiteral("Please wait while exporting..."), this);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    prgExport = new QProgressBar(this);
    prgExport->setObjectName(QStringLiteral("prgExport"));
    prgExport->setTextVisible(false);
    lblCounter = new QLabel(this);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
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
    OnViewInitialize = [this](QObject *, TKCustomModule *) {
        btnExport->setEnabled(KalmoraCustomResources != nullptr);
        ShowProgress(false);
    };
    ShowProgress(false);
    resize(480, 200);
}

void TKalmoraProgressNoteExportDialogModuleForm::ChooseFolder()
{
    const QString folder = Seams::Call(
        KalmoraProgressNoteExportSeams::ChooseFolder,
        [](QWidget *AParent, const QString &AFolder) { return QFileDialog::getExistingDirectory(AParent, QString(), AFolder); },
        static_cast<QWidget *>(this), edtFolder->Text());
    if (!folder.isEmpty())
        edtFolder->SetText(QDir::toNativeSeparators(folder));
}

void TKalmoraProgressNoteExportDialogModuleForm::ShowProgress(bool AShown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblWait, prgExport, lblCounter})
        w->setVisible(AShown);
    for (QWidget *w : std::initializer_list<QWidget *>{edtFolder, btnExport, btnDone})
        w->setEnabled(!AShown);
}

void TKalmoraProgressNoteExportDialogModuleForm::btnExportClick()
{
    using namespace KalmoraProgressNoteExportDialogModuleLocal;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    const QString chosen = edtFolder->Text().trimmed();
    if (chosen.isEmpty()) {
        FHint.Show(edtFolder, QStringLiteral("Please select a export folder first."));
        return;
    }
    if (!QDir().mkpath(chosen)) {
        if (res)
            res->ShowMessage(mtError, Title,
                             QStringLiteral("The export folder doesn't exist or your don't have permission to create it."),
                             QString());
        return;
    }
    std::unique_ptr<TDataSet> clients(OpenQuery(Lookup, QStringLiteral("CLIENT_EXPORT"), {}, {}));
    if (!clients)
        return;
    if (clients->IsEmpty()) {
        if (res)
            res->ShowMessage(mtInformation, Title, QStringLiteral("No client found to be exported."), QString());
        return;
    }
    const QString folder = QDir(chosen).absolutePath() + QLatin1Char('/');
    QFile::remove(folder + QLatin1String(LogName));
    FErrors.clear();
    int count = 0;
    for (clients->First(); !clients->Eof(); clients->Next())
        ++count;
    prgExport->setRange(0, count);
    prgExport->setValue(0);
    lblCounter->setText(QStringLiteral("0/%1").arg(count));
    ShowProgress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([this] {
        QApplication::restoreOverrideCursor();
        ShowProgress(false);
    });
    repaint();
    for (clients->First(); !clients->Eof(); clients->Next()) {
        ExportClient(clients->FieldByName(QStringLiteral("ID"))->AsInteger(), folder);
        prgExport->setValue(prgExport->value() + 1);
        lblCounter->setText(QStringLiteral("%1/%2").arg(prgExport->value()).arg(count));
        repaint();
    }
    if (!FErrors.isEmpty())
        WriteFile(folder + QLatin1String(LogName), (FErrors.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

void TKalmoraProgressNoteExportDialogModuleForm::ExportClient(int AClientID, const QString &AFolder)
{
    using namespace KalmoraProgressNoteExportDialogModuleLocal;
    std::unique_ptr<TDataSet> notes(
        OpenQuery(Lookup, QStringLiteral("PROGRESSNOTE_EXPORT"), {QStringLiteral("ClientID")}, {AClientID}));
    if (!notes)
        return;
    for (notes->First(); !notes->Eof(); notes->Next()) {
        QCoreApplication::processEvents();
        WriteSection(notes.get(), AFolder, "SUBJECTIVE", "SUBJECTIVE_TEXT");
        WriteSection(notes.get(), AFolder, "OBJECTIVE", "OBJECTIVE_TEXT");
        WriteSection(notes.get(), AFolder, "ASSESSMENT", "ASSESSMENT_TEXT");
        WriteSection(notes.get(), AFolder, "PLAN_NOTE", "PLAN_TEXT");
    }
}

void TKalmoraProgressNoteExportDialogModuleForm::WriteSection(TDataSet *ANote, const QString &AFolder, const char *AField,
                                                              const char *ATextField)
{
    using namespace KalmoraProgressNoteExportDialogModuleLocal;
    const QString id = ANote->FieldByName(QStringLiteral("ID"))->AsString();
    const QString path = AFolder + id + QLatin1Char('_') + QLatin1String(AField) + QStringLiteral(".TXT");
    const QString plain = ANote->FieldByName(QLatin1String(ATextField))->AsString();
    const QString rtf = ANote->FieldByName(QLatin1String(AField))->AsString();
    // A note whose plain copy was never kept, or kept empty, still has its
    // text in the RTF: the file is made from that (as UTF-8).
    const bool fromRtf = plain.isEmpty();
    const QString text = fromRtf ? (rtf.isEmpty() ? QString() : RtfText(rtf)) : plain;
    if (text.isEmpty())
        return;
    const QString error = WriteFile(path, text.toUtf8());
    if (!error.isEmpty())
        FErrors << id + QStringLiteral(" ,") + QLatin1String(fromRtf ? AField : ATextField) + QLatin1Char('=') + error;
}
