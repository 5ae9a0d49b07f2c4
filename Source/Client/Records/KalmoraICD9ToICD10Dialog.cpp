/*
 * Lets the user pick an ICD-10 code for the diagnoses of an incident and sends the picked ones to
 * the contact service. Execute loads the rows, binds them to the grid, runs the dialog and, after
 * OK, makes one call for each row that has a code. Meanwhile a pick in the ICD-10 column and a
 * click in the 7th-letter column both end in ChooseRecurrence, which writes to the same dataset.
 * That dataset is thus the one store of the user's choices, and it lives only as long as Execute
 * runs.
 */
#include "Records/KalmoraICD9ToICD10Dialog.h"

#include "Records/KalmoraRecordsParts.h"
#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraICD9ToICD10DialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr TColor ReadOnlyColor = 15788517;
constexpr TColor EditableColor = 16052204;

} // namespace KalmoraICD9ToICD10DialogLocal

TKalmoraICD9ToICD10DialogForm::TKalmoraICD9ToICD10DialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraICD9ToICD10DialogLocal;
    setObjectName(QStringLiteral("KalmoraICD9ToICD10DialogForm"));
    setWindowTitle(QStringLiteral("Existing Diagnostic Codes"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("ICD9 to ICD10 Conversion"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    root->addLayout(body, 1);
    dsDiagnosis = new TDataSource(this);
    grdDiagnosis = new TKDBGrid(this);
    grdDiagnosis->setObjectName(QStringLiteral("grdDiagnosis"));
    grdDiagnosis->SetOptions({kgoSelectRow});
    grdDiagnosis->AutoAppendAtEof = false;
    // Builds a display-only text column: it takes the read-only colour, and its edits are refused
    // before they begin.
    const auto text = [this](const char *AName, const char *AField, const char *ACaption, int AWidth) {
        auto *c = grdDiagnosis->AddColumn<TKDBTextColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        c->SetColor(ReadOnlyColor);
        c->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
        return c;
    };
    colCode = text("colCode", "CODE", "Existing Code", 90);
    colDiagnosisDescription = text("colDiagnosisDescription", "DESCRIPTION", "Description", 260);
    colDiagnosisDescription->SetOptions(colDiagnosisDescription->Options() + kcoAutoSize);
    colICD10 = grdDiagnosis->AddColumn<TKDBComboBoxColumn>();
    colICD10->setObjectName(QStringLiteral("colICD10"));
    colICD10->SetFieldName(QStringLiteral("ICD10"));
    colICD10->Header()->SetCaption(QStringLiteral("ICD 10"));
    colICD10->SetWidth(220);
    colICD10->Style = TKDBComboStyle::kbsDropdownList;
    colICD10->DropDownCount = 20;
    colICD10->DropDownWidth = 400;
    // The one column the user picks in: a click or a key opens its list.
    colICD10->SetOptions(colICD10->Options() + kcoCanEdit);
    col7thLetter = text("col7thLetter", "LETTER_7TH", "7th Letter", 60);
    col7thLetter->SetAlignment(taCenter);
    body->addWidget(grdDiagnosis, 1);
    lblNote = new QLabel(QStringLiteral("Note: approximate conversions between ICD-9-CM codes and ICD-10-CM/PCS codes may "
                                        "require clinical interpretation in order to determine the most appropriate "
                                        "conversion code(s) for your specific coding situation."),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    body->addWidget(lblNote);
    chkReplace = new QCheckBox(QStringLiteral("Replace existing ICD9 diagnostic codes"), this);
    chkReplace->setObjectName(QStringLiteral("chkReplace"));
    body->addWidget(chkReplace);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 6, 12, 0}, QStringLiteral("OK to add"));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(720, 380);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(chkReplace, &QCheckBox::toggled, this, [this] { chkReplaceClick(); });
    colICD10->OnBeforeEdit = [this](QObject *, int ARow, bool &Accept) { colICD10BeforeEdit(ARow, Accept); };
    colICD10->OnCellColoring = [this](TKCustomColumn *, int ARow, TColor &CellColor, TColor &GridColor,
                                      TKCellState State) { colICD10CellColoring(ARow, CellColor, GridColor, State); };
    colICD10->OnListSource = [this](QObject *, TStrings *AList) { colICD10ListSource(AList); };
    grdDiagnosis->OnAfterEdit = [this](QObject *, int ACol, int ARow, const QString &Value) {
        grdDiagnosisAfterEdit(ACol, ARow, Value);
    };
    col7thLetter->OnCellClick = [this](TKCustomColumn *, int ARow) { col7thLetterCellClick(ARow); };
    // The rows are the incident's own diagnoses, so the user may not add to them; AutoAppendAtEof
    // is off above for the same reason.
    grdDiagnosis->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
}

TKalmoraICD9ToICD10DialogForm::~TKalmoraICD9ToICD10DialogForm()
{
    // FRows is destroyed after this body but before the base class deletes the child widgets, so
    // the grid and the source must drop the dataset here or they would point to a freed one.
    grdDiagnosis->SetDataSource(nullptr);
    dsDiagnosis->SetDataSet(nullptr);
}

bool TKalmoraICD9ToICD10DialogForm::Execute(int IncidentID)
{
    using namespace KalmoraICD9ToICD10DialogLocal;
    FIncidentID = IncidentID;
    // FRows owns the dataset from here on. When the query gives none, the dialog is never shown
    // and the caller gets false.
    FRows.reset(OpenQuery(Lookup, QStringLiteral("INCIDENT_ICD9TOICD10"), {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!FRows)
        return false;
    FRows->First();
    // The general list for the practice's country; colICD10ListSource supplies the narrower one
    // for the old code of the row being edited.
    colICD10->Items = VarToLines(CallFunc(Lookup, QStringLiteral("ICD10"), {KalmoraPracticeCountry()}));
    dsDiagnosis->SetDataSet(FRows.get());
    grdDiagnosis->SetDataSource(dsDiagnosis);
    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    int sent = 0;
    if (modal == mrOk) {
        // The last pick may still sit in the grid's editor or in an unposted record, so both are
        // flushed before the loop below moves through the rows.
        grdDiagnosis->ApplyChanges();
        TDataSet *ds = FRows.get();
        if (ds->State() != dsBrowse)
            ds->Post();
        const bool replace = chkReplace->isChecked();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int icd10 = ds->FieldByName(QStringLiteral("ICD10"))->AsInteger();
            // A value of 0 or less means that no code was picked for the row, and the old
            // diagnosis stays as it is.
            if (icd10 <= 0)
                continue;
            const int recurrence = ds->FieldByName(QStringLiteral("DIAGNOSISRECURRENCE_ID"))->AsInteger();
            // The first argument decides between replacing and adding. A row with ID 57 and ICD10
            // 812 sends 57 and 812 when the box is checked, but -1 and 812 when it is not. A
            // recurrence of 0 or less goes out as an empty variant.
            CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("ICD9TOICD10"),
                     {replace ? ds->FieldByName(QStringLiteral("ID"))->AsInteger() : -1, icd10,
                      recurrence > 0 ? QVariant(recurrence) : QVariant(), IncidentID});
            ++sent;
        }
    }
    // The grid and the source are unbound before the reset destroys the dataset they show.
    grdDiagnosis->SetDataSource(nullptr);
    dsDiagnosis->SetDataSet(nullptr);
    FRows.reset();
    // OK with no code picked converted nothing: the callers have nothing to reload.
    return modal == mrOk && sent > 0;
}

// Adding closes the dialog at once, while replacing needs a confirmation first. If the user
// declines, or the resources object that asks the question is absent, the dialog stays open and
// nothing is sent.
void TKalmoraICD9ToICD10DialogForm::btnOKClick()
{
    if (chkReplace->isChecked()
        && !(KalmoraCustomResources
             && KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to replace these diagnostic "
                                                                        "codes? This may prevent you from re-submitting "
                                                                        "older claims."),
                                                         false)))
        return;
    SetModalResult(mrOk);
}

void TKalmoraICD9ToICD10DialogForm::chkReplaceClick()
{
    btnOK->setText(chkReplace->isChecked() ? QStringLiteral("OK to replace") : QStringLiteral("OK to add"));
}

// A row whose CODE_TYPE is already 10 has nothing to convert, so its list does not open.
void TKalmoraICD9ToICD10DialogForm::colICD10BeforeEdit(int ARow, bool &Accept)
{
    Accept = grdDiagnosis->FieldByName(QStringLiteral("CODE_TYPE"), ARow) != QLatin1String("10");
}

void TKalmoraICD9ToICD10DialogForm::colICD10CellColoring(int ARow, TColor &CellColor, TColor &, TKCellState CellState)
{
    using namespace KalmoraICD9ToICD10DialogLocal;
    // Empty and highlighted cells keep the grid's own colours. The others use the same CODE_TYPE
    // test as colICD10BeforeEdit, so the colour tells which cells accept a pick.
    if (CellState.Contains(kcsEmpty) || CellState.Contains(kcsHighlighted))
        return;
    CellColor = grdDiagnosis->FieldByName(QStringLiteral("CODE_TYPE"), ARow) == QLatin1String("10") ? ReadOnlyColor
                                                                                                   : EditableColor;
}

void TKalmoraICD9ToICD10DialogForm::colICD10ListSource(TStrings *AListSource)
{
    using namespace KalmoraICD9ToICD10DialogLocal;
    // The event passes no row, so the grid's current one is used. The code is sent without its
    // dots: 724.2 becomes 7242.
    const QString code = grdDiagnosis->FieldByName(QStringLiteral("CODE"), grdDiagnosis->CurrentRow()).remove(QLatin1Char('.'));
    AListSource->SetText(VarToStr(CallFunc(Lookup, QStringLiteral("ICD10ByICD9"), {code, KalmoraPracticeCountry()})));
}

// Asks for the recurrence and 7th letter of a code and stores both in the row. ARecurrenceID is
// the value the choice starts from. Without a dataset, or with a row outside it, nothing is asked.
void TKalmoraICD9ToICD10DialogForm::ChooseRecurrence(int ARow, int ADiagnosisID, int ARecurrenceID)
{
    TDataSet *ds = FRows.get();
    if (!ds || ARow < 0 || ARow >= ds->RecordCount())
        return;
    int id = ARecurrenceID;
    QString letter;
    if (OnRecurrenceDialog) {
        OnRecurrenceDialog(ADiagnosisID, id, letter);
    } else {
        TKalmoraDialognosisRecurrenceDialogForm dialog(this, this);
        dialog.Execute(ADiagnosisID, id, letter);
    }
    // Grid rows count from 0 and records from 1, so row 0 is record 1. The record is selected
    // after the dialog has closed, so the edit lands on ARow whichever record was current in
    // between.
    ds->SetRecNo(ARow + 1);
    ds->Edit();
    KalmoraStoreRecurrence(ds, id, letter);
    grdDiagnosis->update();
}

// A newly picked code makes the row's earlier recurrence meaningless, so the choice starts from
// -1. Text that is not a number is passed on as diagnosis 0.
void TKalmoraICD9ToICD10DialogForm::grdDiagnosisAfterEdit(int ACol, int ARow, const QString &Value)
{
    if (ACol != colICD10->Index())
        return;
    bool ok = false;
    const int diagnosis = Value.trimmed().toInt(&ok);
    ChooseRecurrence(ARow, ok ? diagnosis : 0, -1);
}

// Reopens the choice for a row that already has an ICD-10 code, starting from its stored
// recurrence; rows without a code ignore the click.
void TKalmoraICD9ToICD10DialogForm::col7thLetterCellClick(int ARow)
{
    const int icd10 = grdDiagnosis->FieldByName(QStringLiteral("ICD10"), ARow).toInt();
    if (icd10 <= 0)
        return;
    ChooseRecurrence(ARow, icd10, grdDiagnosis->FieldByName(QStringLiteral("DIAGNOSISRECURRENCE_ID"), ARow).toInt());
}
