// The ICD-9 to ICD-10 dialog driven as its user does, from the client list:
// the "ICD 10" cell opens its list by click or key, a proposal is picked,
// its 7th letter chosen in the letter dialog with the keys, and OK sends the
// conversion. OK with nothing picked converts nothing and claims nothing.
// The user holds only the conversion's right and the client screens'.
#include "ClientRecordEndToEnd.h"
#include "ModalSteps.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientListModule.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Variants.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace ICD10ConversionEndToEndTest {

constexpr int Incident = 302, OldRow = 662, Proposal = 765; // 840.4, proposed as S46.011

class ICD10ConversionEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int clerk = Server.AddUser(QStringLiteral("cody"), QStringLiteral("Cody#2026pw"), QString(), 1);
        Server.SetPrivilege(clerk, 1, 22900, 0x8000);         // the conversion
        Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2); // the client record, whose diagnoses it adds or edits
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cody"), QStringLiteral("Cody#2026pw"), 1));
    }

    QString Diagnoses()
    {
        return RowsText(QStringLiteral("INCIDENT_DIAGNOSIS"), QStringLiteral("INCIDENT_ID = ?"), {Incident});
    }

    // The recurrence entry of S46.011 with that letter.
    int Recurrence(const char *ALetter)
    {
        return Server
            .Scalar(QStringLiteral("SELECT ID FROM DIAGNOSIS_RECURRENCE WHERE DIAGNOSIS_CODE = 'S46.011' AND "
                                   "LETTER_7TH = ?"),
                    {QString::fromLatin1(ALetter)})
            .toInt();
    }
};

int RowOf(TKDBGrid *AGrid, int AID)
{
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (AGrid->FieldByName(QStringLiteral("ID"), r).toInt() == AID)
            return r;
    return -1;
}

// Opens the "ICD 10" cell's editor of the row as the user does: a click on
// its arrow, or the keys (the row clicked, Right to the column, a letter).
void OpenCodeEditor(TKalmoraICD9ToICD10DialogForm *D, int ARow, bool AByKey)
{
    TKDBGrid *grid = D->grdDiagnosis;
    const int col = D->colICD10->Index();
    if (AByKey) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->GetCellRect(0, ARow).center());
        while (grid->CurrentColumn() < col && !grid->GridState().Contains(kgtEditing)) {
            const int was = grid->CurrentColumn();
            QTest::keyClick(grid, Qt::Key_Right);
            if (grid->CurrentColumn() == was)
                break;
        }
        ASSERT_EQ(grid->CurrentColumn(), col) << "Right reaches the ICD 10 column";
        QTest::keyClick(grid, Qt::Key_S);
    } else {
        const QRect cell = grid->GetCellRect(col, ARow);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - cell.height() / 2, cell.center().y()));
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid->GridState().Contains(kgtEditing)) << "the ICD 10 cell opens its editor";
    ASSERT_EQ(grid->CurrentColumn(), col);
}

// In the open editor: the code picked from its list with the mouse.
void PickCode(TKalmoraICD9ToICD10DialogForm *D, int ADiagnosisID)
{
    auto *combo = qobject_cast<TKComboBox *>(D->grdDiagnosis->InplaceEdit());
    ASSERT_TRUE(combo);
    if (!combo->DropDownList() || !combo->DropDownList()->isVisible())
        combo->DropDown();
    TKComboBoxDropDownList *list = combo->DropDownList();
    ASSERT_TRUE(list);
    int item = -1;
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (TKCustomComboBox::ValuePart(list->Items()->Strings(i)) == QString::number(ADiagnosisID))
            item = i;
    ASSERT_GE(item, 0) << "the proposals list the code";
    list->SetItemIndex(item);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(item).center());
    QApplication::processEvents();
    QApplication::setActiveWindow(D);
    QApplication::processEvents();
}

// Each way to open the code's list, and whether the old code is replaced:
// the code and the letter chosen with Down and Enter reach the incident.
TEST_F(ICD10ConversionEndToEnd, ACodePickedInItsCellWithItsSeventhLetterIsSentByOK)
{
    const struct
    {
        const char *Name;
        bool ByKey, Replace;
    } cases[] = {{"click, added", false, false}, {"keys, replacing", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Exec(QStringLiteral("DELETE FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = ? AND ID <> ?"), {Incident, OldRow});
        Server.Exec(QStringLiteral("UPDATE INCIDENT_DIAGNOSIS SET DIAGNOSIS_ID = 762, DIAGNOSISRECURRENCE_ID = NULL "
                                   "WHERE ID = ?"),
                    {OldRow});
        Res->AnswerQuestions = c.Replace;
        TKalmoraICD9ToICD10DialogForm dialog;
        WhenShown<TKalmoraICD9ToICD10DialogForm>([&](TKalmoraICD9ToICD10DialogForm *D) {
            const auto close = qScopeGuard([D] {
                if (D->isVisible() && D->ModalResult() == 0)
                    D->btnCancel->click();
            });
            const int row = RowOf(D->grdDiagnosis, OldRow);
            ASSERT_GE(row, 0);
            // The letter dialog comes up on the pick: the second entry by
            // Down, taken by Enter.
            bool lettered = false;
            WhenShown<TKalmoraDialognosisRecurrenceDialogForm>([&](TKalmoraDialognosisRecurrenceDialogForm *R) {
                lettered = true;
                R->grdRecurrences->setFocus();
                QTest::keyClick(R->grdRecurrences, Qt::Key_Down);
                QTest::keyClick(R->grdRecurrences, Qt::Key_Return);
                if (R->isVisible())
                    R->btnOK->click(); // Enter failed: let the run go on to report it
            });
            ASSERT_NO_FATAL_FAILURE(OpenCodeEditor(D, row, c.ByKey));
            ASSERT_NO_FATAL_FAILURE(PickCode(D, Proposal));
            // Another row's cell ends the edit, as a click away does.
            if (D->grdDiagnosis->GridState().Contains(kgtEditing))
                QTest::mouseClick(D->grdDiagnosis->viewport(), Qt::LeftButton, {},
                                  D->grdDiagnosis->GetCellRect(0, row).center());
            QApplication::processEvents();
            EXPECT_TRUE(lettered) << "the pick opens the 7th-letter dialog";
            EXPECT_EQ(D->grdDiagnosis->FieldByName(QStringLiteral("LETTER_7TH"), row), QStringLiteral("D"));
            if (c.Replace)
                D->chkReplace->click();
            EXPECT_EQ(D->btnOK->text(), c.Replace ? QStringLiteral("OK to replace") : QStringLiteral("OK to add"));
            D->btnOK->click();
        });
        EXPECT_TRUE(dialog.Execute(Incident));
        const int letterD = Recurrence("D");
        ASSERT_GT(letterD, 0);
        const int converted =
            Server
                .Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = ? AND DIAGNOSIS_ID = ? "
                                       "AND DIAGNOSISRECURRENCE_ID = ? AND COALESCE(DELETED, 'N') = 'N'"),
                        {Incident, Proposal, letterD})
                .toInt();
        EXPECT_EQ(converted, 1);
        const int oldKept = Server
                                .Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE ID = ? AND "
                                                       "DIAGNOSIS_ID = 762 AND COALESCE(DELETED, 'N') = 'N'"),
                                        {OldRow})
                                .toInt();
        EXPECT_EQ(oldKept, c.Replace ? 0 : 1);
    }
}

// OK with no code picked, and Cancel: nothing sent, nothing claimed.
TEST_F(ICD10ConversionEndToEnd, OKWithNothingPickedSendsNothingAndClaimsNothing)
{
    for (const bool ok : {true, false}) {
        const QString before = Diagnoses();
        TKalmoraICD9ToICD10DialogForm dialog;
        WhenShown<TKalmoraICD9ToICD10DialogForm>([ok](TKalmoraICD9ToICD10DialogForm *D) {
            (ok ? D->btnOK : D->btnCancel)->click();
        });
        EXPECT_FALSE(dialog.Execute(Incident)) << (ok ? "OK" : "Cancel");
        EXPECT_EQ(Diagnoses(), before);
    }
}

} // namespace ICD10ConversionEndToEndTest
