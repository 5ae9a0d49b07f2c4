/*
 * Shows the 7th-letter entries of one diagnostic code in a modal list and hands back the chosen
 * one. Execute loads the entries, puts the cursor on the current or first one, runs the dialog and
 * reads the result from the record the cursor is left on. A double click and Enter both go through
 * btnOK, whose mrOk is the one result DoClose lets a modal run end with. KalmoraStoreRecurrence is
 * the separate second step that writes such a result to a diagnosis row.
 */
#include "Records/KalmoraDialognosisRecurrenceDialog.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraDialognosisRecurrenceDialogForm::TKalmoraDialognosisRecurrenceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDialognosisRecurrenceDialogForm"));
    setWindowTitle(QStringLiteral("Diagnostic Recurrence Codes"));
    // Only "OK" leaves: there is no close box.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    auto *root = NewDialogStripColumn(this, &lblTitle);
    dsRecurrences = new TDataSource(this);
    grdRecurrences = new TKDBGrid(this);
    grdRecurrences->setObjectName(QStringLiteral("grdRecurrences"));
    grdRecurrences->SetOptions({kgoSelectRow});
    grdRecurrences->AutoAppendAtEof = false;
    grdRecurrences->ReadOnly = true;
    grdRecurrences->SetDBOptions({kdoBufferRecords});
    auto *letter = grdRecurrences->AddColumn<TKDBTextColumn>();
    letter->SetFieldName(QStringLiteral("LETTER_7TH"));
    letter->SetWidth(40);
    auto *description = grdRecurrences->AddColumn<TKDBTextColumn>();
    description->SetFieldName(QStringLiteral("DESCRIPTION"));
    description->SetWidth(360);
    root->addWidget(grdRecurrences, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    row->addWidget(btnOK);
    root->addLayout(row);
    resize(440, 300);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    grdRecurrences->OnDblClick = [this](QObject *) { btnOK->click(); };
    // The grid keeps Enter from the dialog: on the chosen row it presses "OK".
    grdRecurrences->OnKeyDown = [this](QObject *, int &AKey, TKShiftState AShift) {
        if ((AKey == Qt::Key_Return || AKey == Qt::Key_Enter) && AShift.IsEmpty()) {
            AKey = 0;
            btnOK->click();
        }
    };
}

TKalmoraDialognosisRecurrenceDialogForm::~TKalmoraDialognosisRecurrenceDialogForm() = default;

void TKalmoraDialognosisRecurrenceDialogForm::DoClose(TCloseAction &Action)
{
    // Esc and the window manager cannot leave without a choice.
    if (IsModal() && ModalResult() != mrOk) {
        // Calling off the close keeps the dialog up, which is what lets Execute count on a choice
        // once ShowModal returns.
        Action = caNone;
        return;
    }
    TKalmoraDialogForm::DoClose(Action);
}

void TKalmoraDialognosisRecurrenceDialogForm::Execute(int ADiagnosisID, int &AID, QString &ALetter7th)
{
    // Cleared before the early returns, so a caller never keeps the letter of a former code.
    ALetter7th.clear();
    if (ADiagnosisID <= 0)
        return;
    FRows.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("DiagnosisRecurrence"),
                          {QStringLiteral("DiagnosisID")}, {ADiagnosisID}));
    if (!FRows || FRows->IsEmpty()) {
        AID = -1;
        return;
    }
    dsRecurrences->SetDataSet(FRows.get());
    grdRecurrences->SetDataSource(dsRecurrences);
    // The first entry is the fallback when AID is -1 or no longer among the rows. With entries 11,
    // 12 and 13, an AID of 12 starts on the second row and -1 on the first.
    FRows->First();
    if (AID > 0)
        FRows->Locate(QStringLiteral("ID"), AID);
    lblTitle->setText(QStringLiteral("7th Letter Codes for %1")
                       .arg(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CodeByID"),
                                              {QStringLiteral("DIAGNOSIS"), ADiagnosisID}))));
    ShowModal();
    // The grid is read-only and selects whole rows, so the current record is the choice.
    AID = FRows->FieldByName(QStringLiteral("ID"))->AsInteger();
    ALetter7th = FRows->FieldByName(QStringLiteral("LETTER_7TH"))->AsString();
    // The next Execute replaces FRows, so the grid lets go of these rows first.
    grdRecurrences->SetDataSource(nullptr);
}

void KalmoraStoreRecurrence(TDataSet *ADataSet, int AID, const QString &ALetter7th)
{
    // ADataSet must already be in edit or insert state, because the fields are written at once and
    // Post ends that state.
    TField *letter = ADataSet->FieldByName(QStringLiteral("LETTER_7TH"));
    TField *recurrence = ADataSet->FieldByName(QStringLiteral("DIAGNOSISRECURRENCE_ID"));
    if (AID > 0) {
        letter->SetAsString(ALetter7th);
        recurrence->SetAsInteger(AID);
    } else {
        letter->Clear();
        recurrence->Clear();
    }
    ADataSet->Post();
}
