/*
 * Lets the user write or change one contact note in a modal box and stores it through the
 * Operation service. Execute first fetches a row, the note itself when editing or the contact's
 * details when writing, because that row supplies the name in the title. The editor is then
 * filled, spell checking is attached for as long as the dialog runs, and the text is sent off
 * after OK. KalmoraCustomResources must be set, otherwise Execute gives up before showing
 * anything.
 */
#include "Shell/KalmoraNoteDialog.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

TKalmoraNotesDialogForm::TKalmoraNotesDialogForm(QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("KalmoraNotesDialogForm"));
    resize(460, 260);
    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setTextFormat(Qt::PlainText);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    // The note column holds at most this many characters.
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memNotes->toPlainText();
        // setPlainText fires textChanged again; the nested call finds exactly MaxNoteLength
        // characters and stops, so the recursion is one level deep. Pasting 1030 characters keeps
        // the first 1024. Replacing the text resets the cursor, hence the move to the end.
        if (text.size() > MaxNoteLength) {
            memNotes->setPlainText(text.left(MaxNoteLength));
            memNotes->moveCursor(QTextCursor::End);
        }
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(lblTitle);
    layout->addWidget(memNotes, 1);
    layout->addWidget(buttons);
}

bool TKalmoraNotesDialogForm::Execute(int NoteID, int ContactID, int /*IncidentID*/)
{
    if (!KalmoraCustomResources)
        return false;
    std::unique_ptr<TDataSet> ds;
    QString title;
    if (NoteID > 0) {
        setWindowTitle(QStringLiteral("Edit Note"));
        ds.reset(KalmoraCustomResources->OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CONTACT_NOTE"),
                                                   {QStringLiteral("NoteID")}, {NoteID}));
        title = QStringLiteral("Edit Note for %1");
    } else {
        setWindowTitle(QStringLiteral("New Note"));
        ds.reset(KalmoraCustomResources->OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                   {QStringLiteral("ContactID")}, {ContactID}));
        title = QStringLiteral("New Note For %1");
    }
    if (!ds || ds->IsEmpty())
        return false;
    TField *name = ds->FieldByName(QStringLiteral("DISPLAY_NAME"));
    // The name is inserted as it stands: a "%" in it is no format marker.
    lblTitle->setText(title.arg(name ? name->AsString() : QString()));
    TField *note = NoteID > 0 ? ds->FieldByName(QStringLiteral("NOTE")) : nullptr;
    memNotes->setPlainText(note ? note->AsString() : QString());
    // Both texts are copied out by now, so the dataset is not held open while the user types.
    ds.reset();

    // Spelling is checked while the dialog is open.
    TKalmoraSpellChecker *speller = KalmoraGlobalResources ? KalmoraGlobalResources->SpellCheck() : nullptr;
    if (speller)
        speller->AttachEdit(memNotes);
    bool ok = false;
    // The speller must let go of the editor on an exception too, so it is detached before the
    // rethrow.
    try {
        ok = RunModal ? RunModal(*this) : exec() == QDialog::Accepted;
    } catch (...) {
        if (speller)
            speller->DetachEdit(memNotes);
        throw;
    }
    if (speller)
        speller->DetachEdit(memNotes);
    // Cancel and an emptied editor both end here with nothing saved, so a note can't be blanked
    // this way.
    const QString text = memNotes->toPlainText();
    if (!ok || text.isEmpty())
        return false;
    return KalmoraCustomResources
               ->CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("SetContactNote"),
                          {ContactID, NoteID, text})
               .toInt()
        > 0;
}
