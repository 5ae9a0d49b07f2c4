// The client record's statistics page and the incident statistics dialog
// against the development server's demo codes: diagnoses listed with their
// codes, a move that keeps IDs and ordinals, the delisted-code question, the
// 7th letter following the code, archive delete, and the dialog's toggling
// soft delete.
#include "ClientRecordEndToEnd.h"
#include "DB.h"
#include "ListControls/OrbelComboBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraDiagnosisGrid.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "Records/KalmoraNewIncidentStatisticsDialog.h"
#include "StringList.h"

#include <QLabel>
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace DiagnosesEndToEndTestLocal {

// The 7th-letter dialog pressed "OK" at once.
class TOkRecurrenceDialog : public TKalmoraDialognosisRecurrenceDialogForm
{
public:
    using TKalmoraDialognosisRecurrenceDialogForm::TKalmoraDialognosisRecurrenceDialogForm;
    // Filled anew at each ShowModal from what the dialog displays at that moment. Shown counts the
    // calls, so a value of 0 after Execute means the dialog decided by itself not to appear.
    QString Caption, Title;
    int Shown = 0;
    // Stands in for the modal loop, so no test waits for input. Nothing is selected here before
    // mrOk is returned, so the result handed back by Execute is whatever entry the dialog had
    // preselected.
    TModalResult ShowModal() override
    {
        ++Shown;
        Caption = windowTitle();
        Title = lblTitle->text();
        return mrOk;
    }
};

class DiagnosesEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Reads the dataset's current row, so the caller has to position it first, for example with
    // First() or Locate().
    static QString Field(TKalmoraClientDetailModuleForm *ARecord, const char *AName)
    {
        return ARecord->dsDiagnoses->DataSet()->FieldByName(QString::fromLatin1(AName))->AsString();
    }
};

} // namespace DiagnosesEndToEndTestLocal

using namespace DiagnosesEndToEndTestLocal;

// Rows 601 and 602 exchange their contents, not their identities. Afterwards 601 holds diagnosis
// 706 with body part 725 but still has ordinal 1, and 602 holds diagnosis 702 with ordinal 2. The
// same is checked first in the dataset and then, after ApplyChanges, in the table.
TEST_F(DiagnosesEndToEnd, TheStatisticsPageListsTheDiagnosesAndAMoveKeepsIDsAndOrdinals)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(2);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshStatistics);
    TDataSet *rows = record->dsDiagnoses->DataSet();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RecordCount(), 2);
    // The rows store only IDs; the columns translate them into the text shown, here 702 into the
    // code M54.50.
    EXPECT_EQ(record->Diagnoses->colDiagnosis->LookupText(QStringLiteral("702")), QStringLiteral("M54.50"));
    EXPECT_EQ(record->Diagnoses->colDescription->LookupText(QStringLiteral("706")), QStringLiteral("Cervicalgia"));
    EXPECT_EQ(record->Diagnoses->colBodyPart->LookupText(QStringLiteral("721")), QStringLiteral("Lumbar spine"));

    rows->First();
    record->Diagnoses->Move(true);
    // The cursor goes along with the moved diagnosis, which is why the test returns to the first
    // row before it reads what has taken its place.
    EXPECT_EQ(rows->RecNo(), 2);
    rows->First();
    EXPECT_EQ(Field(record, "ID"), QStringLiteral("601"));
    EXPECT_EQ(Field(record, "ORDINAL"), QStringLiteral("1"));
    EXPECT_EQ(Field(record, "DIAGNOSIS_ID"), QStringLiteral("706"));
    EXPECT_EQ(Field(record, "BODYPART_ID"), QStringLiteral("725"));
    // The move must mark the statistics dataset as changed before the save; the two queries below
    // then confirm that both rows were written.
    EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.Statistics")));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DIAGNOSIS_ID || '/' || ORDINAL FROM INCIDENT_DIAGNOSIS WHERE ID = 601"))
                  .toString(),
              QStringLiteral("706/1"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DIAGNOSIS_ID || '/' || ORDINAL FROM INCIDENT_DIAGNOSIS WHERE ID = 602"))
                  .toString(),
              QStringLiteral("702/2"));

    // A delisted code is asked about; Cancel refuses it.
    EXPECT_FALSE(record->Diagnoses->AcceptDiagnosis(QStringLiteral("701")));
    // Res->Shown collects the messages that would otherwise wait on screen. Exactly one is
    // expected, so asking twice would fail here as well.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().toStdString(),
              "You have selected a delisted diagnostic code.|This could result in denial of claims.\r\n");
    Res->Shown.clear();
    // No answer hook is set yet, and the question about 701 has just ended in a refusal. 703 can
    // therefore be accepted only if it is not asked about.
    EXPECT_TRUE(record->Diagnoses->AcceptDiagnosis(QStringLiteral("703")));
    // The hook answers in place of the message. With a yes, the same code 701 that was refused
    // above is accepted.
    record->OnDelistedQuestion = [] { return true; };
    EXPECT_TRUE(record->Diagnoses->AcceptDiagnosis(QStringLiteral("701")));

    // Deleting archives the flagged row without a question and reloads.
    record->Selection()->Add(QStringLiteral("602"));
    // Works on the IDs in Selection(), not on the row under the cursor.
    record->DeleteIncidentDiagnoses();
    // The row stays in the table, marked 'Y'. Only the reloaded list drops it, going from two rows
    // to one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT_DIAGNOSIS WHERE ID = 602")).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(record->dsDiagnoses->DataSet()->RecordCount(), 1);
    // The flags must be emptied with the delete, or the next one would start with the ID of a row
    // no longer listed.
    EXPECT_EQ(record->Selection()->Count(), 0);
}

TEST_F(DiagnosesEndToEnd, TheSeventhLetterFollowsTheCode)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(103);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(2);
    TDataSet *rows = record->dsDiagnoses->DataSet();
    // With a single row, row index 0 used by ApplyChange below and the current row read by Field()
    // are the same row.
    ASSERT_TRUE(rows && rows->RecordCount() == 1);
    EXPECT_EQ(Field(record, "LETTER_7TH"), QStringLiteral("A"));

    // A code with entries: "OK" without moving picks the first.
    TOkRecurrenceDialog *last = nullptr;
    // Keeps the dialog alive after the hook has returned, so that its counters and texts can still
    // be read through last. The next call of the hook replaces it and so starts again with Shown
    // at 0.
    std::unique_ptr<TOkRecurrenceDialog> dialog;
    // AID and ALetter are references: what Execute writes into them is the answer that
    // UpdateRecurrence puts into the row.
    record->OnRecurrenceDialog = [&](int ADiagnosisID, int &AID, QString &ALetter) {
        dialog = std::make_unique<TOkRecurrenceDialog>();
        last = dialog.get();
        dialog->Execute(ADiagnosisID, AID, ALetter);
    };
    // Changes only the code in the cell. The letter follows in the separate UpdateRecurrence call,
    // which reaches the hook above.
    record->grdDiagnoses->ApplyChange(QStringLiteral("DIAGNOSIS_ID"), 0, QStringLiteral("705"));
    record->Diagnoses->UpdateRecurrence(false);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Shown, 1);
    // The title names the code of diagnosis 705, which shows that the newly set ID, not the former
    // one, was passed to the dialog.
    EXPECT_EQ(last->Title, QStringLiteral("7th Letter Codes for S93.401"));
    EXPECT_EQ(last->Caption, QStringLiteral("Diagnostic Recurrence Codes"));
    // The letter was 'A' before the change too, so it proves little by itself; the recurrence ID
    // 744 tells which entry was taken.
    EXPECT_EQ(Field(record, "LETTER_7TH"), QStringLiteral("A"));
    EXPECT_EQ(Field(record, "DIAGNOSISRECURRENCE_ID"), QStringLiteral("744"));

    // A code without entries clears the letter; the dialog does not show.
    last = nullptr;
    record->grdDiagnoses->ApplyChange(QStringLiteral("DIAGNOSIS_ID"), 0, QStringLiteral("706"));
    record->Diagnoses->UpdateRecurrence(false);
    // The pointer was set to null before this round, so a value here proves that the hook ran
    // again. Shown at 0 then means that Execute was called but found no reason to show the dialog.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Shown, 0);
    EXPECT_TRUE(Field(record, "LETTER_7TH").isEmpty());
    EXPECT_TRUE(Field(record, "DIAGNOSISRECURRENCE_ID").isEmpty());
    record->Diagnoses->OnChanged();
    ASSERT_TRUE(record->ApplyChanges());
    // Joining NULL to a string in SQL gives NULL, so COALESCE turns a missing recurrence into '-'.
    // The expected '706/-' thus confirms both the new code and the cleared reference.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DIAGNOSIS_ID || '/' || COALESCE(DIAGNOSISRECURRENCE_ID, '-') FROM "
                                           "INCIDENT_DIAGNOSIS WHERE ID = 603"))
                  .toString(),
              QStringLiteral("706/-"));
}

// OnShowModal takes the place of the modal loop: its body acts as the user, and the value it
// returns decides whether Execute sends the rows (mrOk) or drops them (mrCancel).
TEST_F(DiagnosesEndToEnd, TheStatisticsDialogTogglesDeletedRowsAndSendsOnOK)
{
    TKalmoraNewIncidentStatisticsDialogForm dialog;
    // Set at the end of the hook, so the test cannot pass with the checks inside it never run.
    bool toggled = false;
    dialog.OnShowModal = [&](TKalmoraNewIncidentStatisticsDialogForm *D) {
        TDataSet *rows = D->Rows();
        EXPECT_EQ(rows->RecordCount(), 2);
        D->FSelections->Add(QStringLiteral("602"));
        D->DeleteSelected();
        // The row is located again after each delete instead of relying on where DeleteSelected
        // leaves the cursor. That it can be found at all shows that a deleted row remains in this
        // dialog's dataset.
        EXPECT_TRUE(rows->Locate(QStringLiteral("ID"), 602));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y"));
        EXPECT_FALSE(rows->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_EQ(D->FSelections->Count(), 0);
        // Deleting again restores the row.
        D->FSelections->Add(QStringLiteral("602"));
        // The same call works as a toggle. Restoring has to clear DELETE_STAMP and DELETED_BY
        // along with the flag, or the row would be live yet still carry the traces of its
        // deletion.
        D->DeleteSelected();
        EXPECT_TRUE(rows->Locate(QStringLiteral("ID"), 602));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_TRUE(rows->FieldByName(QStringLiteral("DELETED_BY"))->IsNull());
        // A new row takes its ID, incident and "N".
        D->grdDiagnoses->AddRow(1, nullptr, false);
        // The incident comes from the argument of Execute(301), not from the row's editor.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), 301);
        EXPECT_EQ(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
        // New IDs start well above those of the demo rows used here, 601 to 603, and so cannot
        // collide with them.
        EXPECT_GE(rows->FieldByName(QStringLiteral("ID"))->AsInteger(), 1000);
        rows->Edit();
        rows->FieldByName(QStringLiteral("DIAGNOSIS_ID"))->SetAsInteger(703);
        // Posting completes the edit, so the code is part of the row by the time OK sends the
        // dataset.
        rows->Post();
        toggled = true;
        return int(mrOk);
    };
    EXPECT_TRUE(dialog.Execute(301));
    EXPECT_TRUE(toggled);
    // Three live rows: 601, the restored 602 and the new one. A NULL in DELETED counts as not
    // deleted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = 301 AND "
                                           "COALESCE(DELETED, 'N') = 'N'"))
                  .toInt(),
              3);
    // Cancel sends nothing.
    dialog.OnShowModal = [](TKalmoraNewIncidentStatisticsDialogForm *D) {
        D->FSelections->Add(QStringLiteral("601"));
        // Marks 601 in the dialog's dataset only. After mrCancel the table must still say 'N',
        // which shows that DeleteSelected itself writes nothing to the database.
        D->DeleteSelected();
        return int(mrCancel);
    };
    EXPECT_FALSE(dialog.Execute(301));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT_DIAGNOSIS WHERE ID = 601")).toString(),
              QStringLiteral("N"));
}

namespace DiagnosesEndToEndTestLocal {

// In a new row's open editor on the code column: the code ADiagnosisID picked
// from the list with the mouse.
void PickCode(TKDBGrid *AGrid, TKDBComboBoxColumn *AColumn, int ADiagnosisID)
{
    // A fatal assertion leaves only this function. A caller that must not go on after a failure
    // has to wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(AGrid->GridState().Contains(kgtEditing));
    EXPECT_EQ(AGrid->CurrentColumn(), AColumn->Index());
    auto *combo = qobject_cast<TKComboBox *>(AGrid->InplaceEdit());
    ASSERT_TRUE(combo);
    // The items have the form text=ID. The equals sign and the end anchor make the whole ID match:
    // 703 finds "...=703" but neither "...=1703" nor "...=7031".
    const int item = AColumn->Items.indexOf(QRegularExpression(QStringLiteral(".*=%1$").arg(ADiagnosisID)));
    ASSERT_GE(item, 0);
    combo->DropDown();
    TKComboBoxDropDownList *list = combo->DropDownList();
    ASSERT_TRUE(list);
    list->SetItemIndex(item);
    // The click in the middle of the item makes the pick pass through the list's own mouse
    // handling instead of ending with the index set above.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(item).center());
    // The list never takes the activation on a desktop; the offscreen
    // platform hands it over on the click, so it goes back to the form.
    QApplication::processEvents();
    QApplication::setActiveWindow(AGrid->window());
    QApplication::processEvents();
    // The editor's value is the ID, not the text it displays.
    EXPECT_EQ(combo->AsValue(), QString::number(ADiagnosisID));
}

// Counts in the database, not on the screen, so a row that is added but not yet saved does not
// appear. Rows marked 'Y' are left out, while NULL counts as live.
int LiveDiagnoses(TKalmoraServer &AServer, int AIncidentID, int ADiagnosisID)
{
    return AServer
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = %1 AND DIAGNOSIS_ID = %2 "
                               "AND COALESCE(DELETED, 'N') = 'N'")
                    .arg(AIncidentID)
                    .arg(ADiagnosisID))
        .toInt();
}

} // namespace DiagnosesEndToEndTestLocal

// "New incident diagnosis" on the statistics page adds a row with its editor
// open on the code; a code picked from the list, then a click on another
// field, reaches the database with the screen's save: for a demo client with
// diagnoses and for a new client's new incident.
TEST_F(DiagnosesEndToEnd, ANewDiagnosisOnTheStatisticsPageIsPickedInItsCellAndSaved)
{
    for (const bool newClient : {false, true}) {
        SCOPED_TRACE(newClient ? "new client" : "demo client");
        TKalmoraClientDetailModuleForm *record = OpenRecord(newClient ? -1 : 101, !newClient);
        ASSERT_TRUE(record);
        if (newClient) {
            record->edtFirstName->ChangeValue(QStringLiteral("Ivo"));
            record->edtLastName->ChangeValue(QStringLiteral("Novak"));
            record->pgcDetails->SetActivePage(record->tshIncidents);
            // The record was opened with -1 for a new client. It must have a real ID by the time
            // the incidents page is active, before an incident is created for it.
            ASSERT_GT(record->GetClientID(), 0);
            record->actNewIncident->Update();
            ASSERT_TRUE(record->actNewIncident->Execute());
        }
        record->IncidentPageButtonClick(2);
        QApplication::processEvents();
        // Answers the 7th-letter question with no entry and no letter, so that picking a code does
        // not stop at a modal dialog.
        record->OnRecurrenceDialog = [](int, int &AID, QString &ALetter) {
            AID = -1;
            ALetter.clear();
        };
        TDataSet *rows = record->dsDiagnoses->DataSet();
        ASSERT_TRUE(rows);
        const int before = rows->RecordCount();
        const int incident = record->GetIncidentID();
        ASSERT_GT(incident, 0);
        // The baseline for the final check: the one row found after the save can only be the one
        // added here.
        ASSERT_EQ(LiveDiagnoses(Server, incident, 703), 0);
        ASSERT_TRUE(record->actNewDiagnosis->Execute());
        EXPECT_EQ(rows->RecordCount(), before + 1);
        ASSERT_NO_FATAL_FAILURE(PickCode(record->grdDiagnoses, record->Diagnoses->colDiagnosis, 703));
        // The click on another field is what ends the editing. The picked code has to reach the
        // row by that alone, as nothing here posts it explicitly.
        QTest::mouseClick(record->edtInjuryDate, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(record->grdDiagnoses->GridState().Contains(kgtEditing));
        EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.Statistics")));
        ASSERT_TRUE(record->ApplyChanges());
        EXPECT_EQ(LiveDiagnoses(Server, incident, 703), 1);
    }
}

// The statistics dialog (as New Treatment opens it): its "New incident
// diagnosis" button adds a row whose code is picked in place, and "OK" sends it.
TEST_F(DiagnosesEndToEnd, ANewDiagnosisInTheStatisticsDialogIsPickedInItsCellAndSentOnOK)
{
    ASSERT_EQ(LiveDiagnoses(Server, 301, 703), 0);
    TKalmoraNewIncidentStatisticsDialogForm dialog;
    dialog.OnShowModal = [&](TKalmoraNewIncidentStatisticsDialogForm *D) {
        D->show();
        QApplication::setActiveWindow(D);
        QApplication::processEvents();
        QToolButton *add = nullptr;
        // The button is found through the object name of its action, so the test does not depend
        // on its caption or position.
        for (QToolButton *b : D->findChildren<QToolButton *>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("actNewDiagnosis"))
                add = b;
        EXPECT_TRUE(add && add->isEnabled());
        // The hook returns a value, so ASSERT_TRUE, which returns nothing, cannot be used in it. A
        // missing button is reported by the EXPECT above and then ends the dialog as cancelled.
        if (!add)
            return int(mrCancel);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(D->Rows()->RecordCount(), 3);
        PickCode(D->grdDiagnoses, D->Diagnoses->colDiagnosis, 703);
        // OK is clicked while the cell's editor is still open, so the click must also close the
        // editor and bring the picked code into the row before Execute sends it.
        QTest::mouseClick(D->btnOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(D->grdDiagnoses->GridState().Contains(kgtEditing));
        return int(mrOk);
    };
    EXPECT_TRUE(dialog.Execute(301));
    EXPECT_EQ(LiveDiagnoses(Server, 301, 703), 1);
}
