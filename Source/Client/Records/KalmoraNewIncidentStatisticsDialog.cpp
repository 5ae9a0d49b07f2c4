/*
 * Runs a modal grid in which an incident's diagnoses are added, ordered, flagged and marked
 * deleted. Execute opens the rows, hands them to the grid through the data source, and sends them
 * in one call after "OK"; until then every change stays in that local row set. The toolbar actions
 * work on it through the grid helper or through DeleteSelected. The helper and DeleteSelected
 * share FSelections, the IDs of the flagged rows. The grid has to let go of the rows before they
 * are freed, both in Execute and in the destructor.
 */
#include "Records/KalmoraNewIncidentStatisticsDialog.h"

#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "Records/KalmoraDiagnosisGrid.h"
#include "Records/KalmoraRecordsParts.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Stays long: one dialog's controls laid out in reading order.
TKalmoraNewIncidentStatisticsDialogForm::TKalmoraNewIncidentStatisticsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraNewIncidentStatisticsDialogForm"));
    setWindowTitle(QStringLiteral("Incident Statistics"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("Injuries & Diagnoses"));

    actDiagnoses = new TCustomActionList(this);
    actNewDiagnosis = actDiagnoses->Add(QStringLiteral("actNewDiagnosis"), QStringLiteral("New incident diagnosis"));
    actSelectDiagnosis =
        actDiagnoses->Add(QStringLiteral("actSelectDiagnosis"), QStringLiteral("Flag current incident diagnosis"));
    actDeselectDiagnosis =
        actDiagnoses->Add(QStringLiteral("actDeselectDiagnosis"), QStringLiteral("Unflag current incident diagnosis"));
    actSelectAllDiagnosis =
        actDiagnoses->Add(QStringLiteral("actSelectAllDiagnosis"), QStringLiteral("Flag all incident diagnosis"));
    actDeselectAllDiagnosis =
        actDiagnoses->Add(QStringLiteral("actDeselectAllDiagnosis"), QStringLiteral("Unflag all incident diagnosis"));
    actMoveDownDiagnosis = actDiagnoses->Add(QStringLiteral("actMoveDownDiagnosis"), QStringLiteral("Move diagnostic code down"));
    actMoveUpDiagnosis = actDiagnoses->Add(QStringLiteral("actMoveUpDiagnosis"), QStringLiteral("Move diagnostic code up"));
    actDeleteIncidentDiagnosis =
        actDiagnoses->Add(QStringLiteral("actDeleteIncidentDiagnosis"), QStringLiteral("Delete selected incident diagnosis"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    // The statistics page's pictures, so the buttons stay small.
    const int pictures[] = {0, 2, 3, 4, 5, 11, 10, 7};
    // The array holds eight picture numbers for the eight actions added above, so an action added
    // there needs a number here too.
    bar->addWidget(KalmoraRecordsParts::PictureToolBar(this, "tbrDiagnoses", actDiagnoses, pictures));
    bar->addStretch();
    root->addLayout(bar);

    dsDiagnoses = new TDataSource(this);
    grdDiagnoses = new TKDBGrid(this);
    grdDiagnoses->setObjectName(QStringLiteral("grdDiagnoses"));
    Diagnoses = new TKalmoraDiagnosisGrid(grdDiagnoses, FSelections.get(), this);
    Diagnoses->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    Diagnoses->AskDelisted = &TKalmoraDiagnosisGrid::ConfirmDelisted;
    // The choice comes back through the AID and ALetter references. The dialog is a local object,
    // so it is gone before its parent form can delete it as a child.
    Diagnoses->ChooseRecurrence = [this](int ADiagnosisID, int &AID, QString &ALetter) {
        TKalmoraDialognosisRecurrenceDialogForm dialog(this, this);
        dialog.Execute(ADiagnosisID, AID, ALetter);
    };
    auto *grid = new QHBoxLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    grid->addWidget(grdDiagnoses);
    root->addLayout(grid, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // "OK" only ends the modal run; Execute does the sending once the run has returned.
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(760, 380);

    // The handlers below copy this lambda by value, because the local one is gone when the
    // constructor returns.
    const auto notEmpty = [this] { return grdDiagnoses->IsDataSetAvailable() && !grdDiagnoses->IsEmpty(); };
    // A new row needs an incident and opened rows, but not a filled grid, or the first diagnosis
    // could never be added. FRows is read at each update, as it is still null here.
    actNewDiagnosis->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FIncidentID > 0 && FRows); };
    actNewDiagnosis->OnExecute = [this](TCustomAction *) { grdDiagnoses->AddRow(1, nullptr, true); };
    for (TCustomAction *a : {actSelectDiagnosis, actDeselectDiagnosis, actSelectAllDiagnosis, actDeselectAllDiagnosis})
        a->OnUpdate = [this, notEmpty](TCustomAction *A) { A->SetEnabled(FIncidentID > 0 && notEmpty()); };
    // The first argument sets or clears the flag, the second widens the action from the current
    // row to all of them.
    actSelectDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Flag(true, false); };
    actDeselectDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Flag(false, false); };
    actSelectAllDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Flag(true, true); };
    actDeselectAllDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Flag(false, true); };
    // Moving needs no right here: the rows go nowhere without "OK".
    actMoveDownDiagnosis->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdDiagnoses->hasFocus() && Diagnoses->CanMove(true));
    };
    actMoveDownDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Move(true); };
    actMoveUpDiagnosis->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdDiagnoses->hasFocus() && Diagnoses->CanMove(false));
    };
    actMoveUpDiagnosis->OnExecute = [this](TCustomAction *) { Diagnoses->Move(false); };
    actDeleteIncidentDiagnosis->OnUpdate = [this](TCustomAction *A) {
        // Deleting depends on the flagged rows, not on the focused one, so the action stays
        // disabled until something is flagged.
        A->SetEnabled(FIncidentID > 0 && FSelections->Count() > 0);
    };
    actDeleteIncidentDiagnosis->OnExecute = [this](TCustomAction *) { DeleteSelected(); };
}

TKalmoraNewIncidentStatisticsDialogForm::~TKalmoraNewIncidentStatisticsDialogForm()
{
    // FRows is freed right after this body, while the grid lives on as a child until the base
    // class deletes it. Detaching first keeps the grid from reaching a freed data set.
    grdDiagnoses->SetDataSource(nullptr);
}

// Each flagged row is switched on its own, so a mixed selection goes both ways: with row 12 at "N"
// and row 15 at "Y", row 12 becomes deleted and row 15 is restored.
void TKalmoraNewIncidentStatisticsDialogForm::DeleteSelected()
{
    // The grid's pending edit goes in first, since Locate below leaves the current row.
    grdDiagnoses->ApplyChanges();
    TDataSet *ds = FRows.get();
    if (!ds)
        return;
    // Without a logged-in user, DELETED_BY gets -1.
    const int user = LoginUser() ? LoginUser()->ID() : -1;
    // Locate moves the current record, so its number is kept to return to after the loop.
    const int keep = ds->RecNo();
    for (int i = 0; i < FSelections->Count(); ++i) {
        // A flagged ID that is not among the rows is skipped, and the others are still handled.
        if (!ds->Locate(QStringLiteral("ID"), FSelections->Strings(i).toInt()))
            continue;
        ds->Edit();
        // Any text other than "Y" counts as not deleted. Both branches set the three delete fields
        // together, so a restored row keeps no stamp or user.
        if (ds->FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y")) {
            ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
            ds->FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
            ds->FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(user);
        } else {
            ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
            ds->FieldByName(QStringLiteral("DELETE_STAMP"))->Clear();
            ds->FieldByName(QStringLiteral("DELETED_BY"))->Clear();
        }
        ds->Post();
    }
    // Record numbers start at 1. With 5 records, a kept 3 returns to the third row, while a 0
    // leaves the cursor on the row last located.
    if (keep >= 1 && keep <= ds->RecordCount())
        ds->SetRecNo(keep);
    // Dropping the flags also disables the delete action, so a second press cannot undo the first
    // by accident; restoring takes flagging the rows again.
    FSelections->Clear();
    grdDiagnoses->update();
}

// False covers both a cancelled dialog and rows that could not be opened, so a caller cannot tell
// these apart.
bool TKalmoraNewIncidentStatisticsDialogForm::Execute(int AIncidentID)
{
    FIncidentID = AIncidentID;
    // The grid helper keeps its own copy of the incident ID, while the actions test FIncidentID;
    // both must be set for each run.
    Diagnoses->IncidentID = AIncidentID;
    Diagnoses->FillLists(KalmoraPracticeCountry());
    // FRows takes ownership of the opened result. When it is null, the dialog is not shown at all.
    FRows.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DIAGNOSIS"),
                          {QStringLiteral("IncidentID")}, {AIncidentID}));
    if (!FRows)
        return false;
    dsDiagnoses->SetDataSet(FRows.get());
    grdDiagnoses->SetDataSource(dsDiagnoses);
    const int result = OnShowModal ? OnShowModal(this) : int(ShowModal());
    bool sent = false;
    if (result == mrOk) {
        // A cell still being edited when "OK" is pressed must reach the rows before they are sent.
        grdDiagnoses->ApplyChanges();
        ApplyChange(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DIAGNOSIS"), FRows.get());
        sent = true;
    }
    // The binding is undone from the grid inwards, and the rows are freed last. After a cancel
    // this is what discards the edits.
    grdDiagnoses->SetDataSource(nullptr);
    dsDiagnoses->SetDataSet(nullptr);
    FRows.reset();
    return sent;
}
