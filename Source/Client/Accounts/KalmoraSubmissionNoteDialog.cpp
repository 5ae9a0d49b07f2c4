/*
 * Asks for a submission code, a reference number and a note for one invoice style and returns them
 * through Execute's reference parameters. Execute takes the caption and the visibility of the
 * reference row from two static functions of the style id, then reads the codes of the style's
 * setting. The same rows fill the combo and FNoteRequired, which CheckOK consults when OK is
 * clicked, so both must be loaded before the dialog shows. The caller's strings change only after
 * OK or when the setting has no codes.
 */
#include "Accounts/KalmoraSubmissionNoteDialog.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TKalmoraSubmissionNoteDialogForm::TKalmoraSubmissionNoteDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSubmissionNoteDialogForm"));
    setWindowTitle(QStringLiteral("Submission Note"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Submission Note"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid, 1);
    cbxSubmissionCode = new TKComboBox(this);
    cbxSubmissionCode->setObjectName(QStringLiteral("cbxSubmissionCode"));
    cbxSubmissionCode->SetStyle(kbsDropdownList);
    cbxSubmissionCode->setMinimumWidth(320);
    KalmoraAddCaptionedRow(grid, 0, 0, QStringLiteral(" Submission Code"), cbxSubmissionCode);
    lblReferenceNo = new QLabel(QStringLiteral(" Original Ref. No"), this);
    lblReferenceNo->setObjectName(QStringLiteral("lblReferenceNo"));
    edtReferenceNo = new TKTextEdit(this);
    edtReferenceNo->setObjectName(QStringLiteral("edtReferenceNo"));
    edtReferenceNo->SetMaxLength(32);
    lblReferenceNo->setBuddy(edtReferenceNo);
    grid->addWidget(lblReferenceNo, 1, 0);
    grid->addWidget(edtReferenceNo, 1, 1);
    lblNote = new QLabel(QStringLiteral("Submission Note (Maximum 400 characters)"), this);
    grid->addWidget(lblNote, 2, 0, 1, 2);
    memNote = new TKMemo(this);
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->SetMaxLength(400);
    lblNote->setBuddy(memNote);
    memNote->setMinimumHeight(90);
    grid->addWidget(memNote, 3, 0, 1, 2);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // A failed check sets no modal result, so the dialog stays open with what was typed.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckOK())
            SetModalResult(mrOk);
    });
}

QString TKalmoraSubmissionNoteDialogForm::StyleCaption(int AInvoiceStyleID)
{
    switch (AInvoiceStyleID) {
    case 7:
        return QStringLiteral("HCFA(Legacy) Submission Note");
    case 8:
        return QStringLiteral("EHCFA(Legacy) Submission Note");
    case 9:
    case 10:
    case 17:
        return QStringLiteral("EDI837 Submission Note");
    case 12:
        return QStringLiteral("MSP Submission Note");
    case 14:
        return QStringLiteral("OHIP Submission Note");
    case 19:
        return QStringLiteral("HCFA(2014) Submission Note");
    case 20:
        return QStringLiteral("EHCFA(2014) Submission Note");
    default:
        return QStringLiteral("Submission Note");
    }
}

// Works by exclusion: only 12 and 14 hide the reference row, so an id that StyleCaption doesn't
// list, such as 11, shows it under the plain caption.
bool TKalmoraSubmissionNoteDialogForm::StyleShowsReference(int AInvoiceStyleID)
{
    return AInvoiceStyleID != 12 && AInvoiceStyleID != 14;
}

bool TKalmoraSubmissionNoteDialogForm::Execute(const QString &ATitle, int AInvoiceStyleID, QString &Code,
                                               QString &ReferenceNo, QString &Note)
{
    // The style is looked up before any widget changes, as it also supplies the setting whose
    // codes are queried below.
    const TKalmoraInvoiceStyleClass *style = FindInvoiceStyleClass(AInvoiceStyleID);
    if (!style)
        return false;
    QString caption = StyleCaption(AInvoiceStyleID);
    lblTitle->setText(caption);
    const bool reference = StyleShowsReference(AInvoiceStyleID);
    // Hiding the row doesn't empty it. The edit is still loaded and read back below, so for style
    // 12 the caller's reference number passes through it.
    lblReferenceNo->setVisible(reference);
    edtReferenceNo->setVisible(reference);

    // A style without an InvoiceSetting function asks for the codes of setting 0. The unique_ptr
    // frees the dataset on each way out.
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("SUBMISSION_CODE"),
                                           {QStringLiteral("SettingID")},
                                           {style->InvoiceSetting ? style->InvoiceSetting() : 0}));
    if (!ds)
        return false;
    // With no codes there is nothing to choose, so values the caller passed in are dropped rather
    // than kept.
    if (ds->IsEmpty()) {
        Code.clear();
        ReferenceNo.clear();
        Note.clear();
        return true;
    }
    QStringList items;
    // The set outlives one Execute; codes left from an earlier style would demand notes for this
    // one.
    FNoteRequired.clear();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString code = ds->FieldByName(QStringLiteral("CODE"))->AsString();
        // The code stands on both sides of the equals sign: description "Replacement" with code
        // "7" gives "Replacement|7=7". CheckOK looks the combo's value up among bare codes, so the
        // part after the sign must be the code alone.
        items << ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('|') + code + QLatin1Char('=')
                     + code;
        if (ds->FieldByName(QStringLiteral("NOTE_REQUIRED"))->AsString() == QLatin1String("Y"))
            FNoteRequired.insert(code);
    }
    cbxSubmissionCode->SetItems(items);
    // The title strip was set above, so the added title appears only in the window's caption.
    if (!ATitle.isEmpty())
        caption += QStringLiteral(" (") + ATitle + QLatin1Char(')');
    setWindowTitle(caption);
    cbxSubmissionCode->SetAsValue(Code);
    edtReferenceNo->SetText(ReferenceNo);
    memNote->SetText(Note);
    if (ShowModal() != mrOk)
        return false;
    Code = cbxSubmissionCode->ValueExists() ? cbxSubmissionCode->AsValue() : QString();
    ReferenceNo = edtReferenceNo->Text();
    // The claim carries the note on one line.
    QString note = memNote->Text();
    // The pair goes first so that one line break becomes one space; replacing the single
    // characters first would turn "a\r\nb" into "a", two spaces and "b".
    note.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    note.replace(QLatin1Char('\n'), QLatin1Char(' '));
    note.replace(QLatin1Char('\r'), QLatin1Char(' '));
    Note = note;
    return true;
}

bool TKalmoraSubmissionNoteDialogForm::CheckOK()
{
    // Reads the combo the same way Execute does, so the code checked is the code returned.
    const QString code = cbxSubmissionCode->ValueExists() ? cbxSubmissionCode->AsValue() : QString();
    // Trimming is for the test only: a note of blanks counts as missing, but an accepted note
    // keeps its outer spaces.
    if (FNoteRequired.contains(code) && memNote->Text().trimmed().isEmpty()) {
        FHint.Show(memNote, QStringLiteral("Note is required for the submission"));
        return false;
    }
    return true;
}
