/*
 * Writes each note of a client to text files, one per non-empty section. The base dialog takes the
 * title three times and calls ExportClient with a client and a folder; that method walks the
 * client's notes and hands the four sections of each to WriteSection. A section's text comes from
 * its plain copy, or from its RTF when that copy is empty. A failed write adds a line to FErrors
 * and the export goes on with the next section.
 */
#include "Clinical/KalmoraProgressNoteExportDialogModule.h"

#include "DB.h"
#include "RichTextConvert.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <memory>

namespace KalmoraProgressNoteExportDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraProgressNoteExportModule> Registrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Title = QStringLiteral("Export Progress Note(s)");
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
    : TKalmoraClientExportDialogModuleForm(KalmoraProgressNoteExportDialogModuleLocal::Title,
                                           KalmoraProgressNoteExportDialogModuleLocal::Title,
                                           KalmoraProgressNoteExportDialogModuleLocal::Title, AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProgressNoteExportDialogModuleForm"));
    // The notes go only into a folder that is already there: a mistyped path is refused, not made.
    FCreatesFolder = false;
}

void TKalmoraProgressNoteExportDialogModuleForm::ExportClient(int AClientID, const QString &AFolder)
{
    using namespace KalmoraProgressNoteExportDialogModuleLocal;
    std::unique_ptr<TDataSet> notes(
        OpenQuery(Lookup, QStringLiteral("PROGRESSNOTE_EXPORT"), {QStringLiteral("ClientID")}, {AClientID}));
    // No result set means there is nothing to write for this client, and no error is logged.
    if (!notes)
        return;
    for (notes->First(); !notes->Eof(); notes->Next()) {
        // Pending events are handled once per note, so the window keeps painting during a long
        // export.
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
    // The folder must already end with its separator, because none is added here. Note 42 gives
    // "42_SUBJECTIVE.TXT" in it.
    const QString path = AFolder + id + QLatin1Char('_') + QLatin1String(AField) + QStringLiteral(".TXT");
    const QString plain = ANote->FieldByName(QLatin1String(ATextField))->AsString();
    const QString rtf = ANote->FieldByName(QLatin1String(AField))->AsString();
    // A note whose plain copy was never kept, or kept empty, still has its
    // text in the RTF: the file is made from that (as UTF-8).
    const bool fromRtf = plain.isEmpty();
    const QString text = fromRtf ? (rtf.isEmpty() ? QString() : RtfText(rtf)) : plain;
    // An empty section leaves no file behind, so a missing file is not an error.
    if (text.isEmpty())
        return;
    const QString error = WriteExportFile(path, text.toUtf8());
    // The log names the field the text was taken from: "42 ,SUBJECTIVE_TEXT=..." for the plain
    // copy, "42 ,SUBJECTIVE=..." for the RTF.
    if (!error.isEmpty())
        FErrors << id + QStringLiteral(" ,") + QLatin1String(fromRtf ? AField : ATextField) + QLatin1Char('=') + error;
}
