// The discharge summary against the development server and its demo document
// 805 of Paul Anderson (client 101, incident 301, Claire Adams): its records
// load under their names, edits are saved to their tables, the "Discharge
// Incident" box discharges the incident once and only after a save that
// reached the server, and a read-only document locks the framed findings.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"

#include "Clinical/KalmoraDischargeSummaryModule.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace DischargeSummaryEndToEndTest {

constexpr int DischargeDocument = 805;
constexpr int DemoIncident = 301;
constexpr int DemoProvider = 221;

class DischargeSummaryEndToEnd : public TEditorEndToEnd
{
protected:
    void SetUp() override
    {
        StartAsEditor();
        AdminIsProvider(DemoProvider);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Rights({10017});
    }

    TKalmoraDischargeSummaryModuleForm *Open()
    {
        return OpenLoadedEditor<TKalmoraDischargeSummaryModuleForm>(
            *Manager, TKalmoraDischargeModule::ModuleName(), {QStringLiteral("DocumentID")}, {DischargeDocument},
            [&](TKalmoraDischargeSummaryModuleForm *AForm) { return AForm->LoadedDocumentID() == DischargeDocument; });
    }

    // Types a finding as the user does and marks the summary changed.
    static void EnterFinding(TKalmoraDischargeSummaryModuleForm *AForm, const QString &AText)
    {
        AForm->memDischargeObjectiveFindings->setFocus();
        AForm->memDischargeObjectiveFindings->SetAsValue(AText);
        AForm->dsDischargeSummary->NotifyChange(AForm->memDischargeObjectiveFindings,
                                                QStringLiteral("DISCHARGE_OBJECTIVE_FINDINGS"), AText);
    }

    QVariant DischargeDate()
    {
        return Server.Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = ?"), {DemoIncident});
    }

    QString Finding()
    {
        return VarToStr(Server.Scalar(
            QStringLiteral("SELECT DISCHARGE_OBJECTIVE_FINDINGS FROM DISCHARGE_SUMMARY WHERE ID = ?"), {DischargeDocument}));
    }
};

TEST_F(DischargeSummaryEndToEnd, LoadsItsRecordsUnderTheirNamesAndSavesEdits)
{
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    SaveShot(form, "discharge-summary", QSize(1200, 1000));
    EXPECT_EQ(form->lblDocDate->text(), QStringLiteral("Discharge Date:"));
    for (const char *name : {"Document.Base", "Document.Canned", "Document.DischargeSummary", "Document.ShortTermGoal",
                             "Document.LongTermGoal"})
        EXPECT_TRUE(form->DataSetByName(QLatin1String(name))) << name;
    EXPECT_EQ(form->memEvaluationObjectiveFindings->AsValue(), QStringLiteral("Lumbar flexion limited to 40 degrees."));
    EXPECT_EQ(form->cbxHomeExerciseProgram->AsValue(), QStringLiteral("Y"));
    EXPECT_EQ(form->DataSetByName(QStringLiteral("Document.ShortTermGoal"))->RecordCount(), 1);
    EXPECT_EQ(form->DataSetByName(QStringLiteral("Document.LongTermGoal"))
                  ->FieldByName(QStringLiteral("GOAL_TEXT"))
                  ->AsString(),
              QStringLiteral("Return to full duty at work"));
    EXPECT_FALSE(form->IsModified());

    EnterFinding(form, QStringLiteral("Full lumbar range, pain free."));
    EXPECT_TRUE(form->IsModified(QStringLiteral("Document.DischargeSummary")));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Finding(), QStringLiteral("Full lumbar range, pain free."));
    // Without the box the incident stays open.
    EXPECT_TRUE(DischargeDate().isNull());
}

TEST_F(DischargeSummaryEndToEnd, DischargesTheIncidentOnceAfterASaveThatReachedTheServer)
{
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(DischargeDate().isNull());
    QTest::mouseClick(form->chkDischargeIncident, Qt::LeftButton);
    ASSERT_TRUE(form->chkDischargeIncident->Checked());

    // A save the server refuses discharges nothing; the edit stays pending.
    EnterFinding(form, QStringLiteral("Goals met."));
    Server.FailFunction(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DISCHARGE_SUMMARY"),
                        QStringLiteral("The summary cannot be saved now"));
    EXPECT_ANY_THROW(form->ApplyChanges());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().contains(QStringLiteral("The summary cannot be saved now")));
    Res->Shown.clear();
    EXPECT_TRUE(form->IsModified(QStringLiteral("Document.DischargeSummary")));
    EXPECT_TRUE(DischargeDate().isNull());
    EXPECT_FALSE(form->FDischarged);

    // The next good save does, under the document's provider, as of today.
    Server.ClearFailures();
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Finding(), QStringLiteral("Goals met."));
    EXPECT_EQ(VarToDate(DischargeDate()), QDate::currentDate());
    EXPECT_EQ(VarToInt(Server.Scalar(QStringLiteral("SELECT DISCHARGE_PROVIDERID FROM INCIDENT WHERE ID = ?"),
                                     {DemoIncident})),
              DemoProvider);
    EXPECT_TRUE(form->FDischarged);

    // A second save does not ask again: a cleared date stays cleared.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = NULL WHERE ID = ?"), {DemoIncident});
    EnterFinding(form, QStringLiteral("Goals met; home program issued."));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Finding(), QStringLiteral("Goals met; home program issued."));
    EXPECT_TRUE(DischargeDate().isNull());
}

// Reloading the screen keeps the box checked; the save after it must not
// discharge the incident again.
TEST_F(DischargeSummaryEndToEnd, AReloadDoesNotDischargeTheIncidentAgain)
{
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->chkDischargeIncident, Qt::LeftButton);
    EnterFinding(form, QStringLiteral("Goals met."));
    ASSERT_TRUE(form->ApplyChanges());
    ASSERT_FALSE(DischargeDate().isNull());

    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = NULL WHERE ID = ?"), {DemoIncident});
    form->Module()->InitializeView();
    ASSERT_EQ(form->LoadedDocumentID(), DischargeDocument);
    ASSERT_TRUE(form->chkDischargeIncident->Checked());
    EnterFinding(form, QStringLiteral("Goals met after the reload."));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Finding(), QStringLiteral("Goals met after the reload."));
    EXPECT_TRUE(DischargeDate().isNull());
}

// The "Met" box of a goal's row as the screen draws it.
QImage MetBox(TKDBGrid *AGrid, int ARow)
{
    const QRect cell = AGrid->GetCellRect(1, ARow);
    const int side = qMin(cell.width(), cell.height()) - 2;
    return AGrid->viewport()->grab().toImage().copy(
        QRect(cell.center() - QPoint(side / 2, side / 2), QSize(side, side)));
}

// The goals of the demo summary as a user marks them: the goal stored as met
// shows ticked, Space on its box and a click on the other's turn each over,
// and the save stores the goals' own "Y" and "N" and nothing else of theirs.
TEST_F(DischargeSummaryEndToEnd, TheMetColumnShowsTheStoredFlagAndStoresWhatTheUserTicks)
{
    constexpr int MetGoal = 8051, OpenGoal = 8052;
    const auto stored = [&](int AGoal) { return RowImage(Server, QStringLiteral("DOCUMENT_GOALS"), AGoal); };
    const auto met = [&](int AGoal) {
        return VarToStr(Server.Scalar(QStringLiteral("SELECT MET FROM DOCUMENT_GOALS WHERE ID = ?"), {AGoal}));
    };
    ASSERT_EQ(met(MetGoal), QStringLiteral("Y"));
    ASSERT_EQ(met(OpenGoal), QStringLiteral("N"));
    const QString metBefore = stored(MetGoal), openBefore = stored(OpenGoal);
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->resize(1200, 1400);
    QApplication::processEvents();
    TKDBGrid *shortTerm = form->grdShortTermGoal, *longTerm = form->grdLongTermGoal;
    ASSERT_EQ(shortTerm->RowCount(), 1);
    ASSERT_EQ(longTerm->RowCount(), 1);
    const QImage ticked = MetBox(shortTerm, 0), unticked = MetBox(longTerm, 0);
    EXPECT_NE(ticked, unticked) << "the goal stored as met shows ticked, the other not";

    QTest::mouseClick(shortTerm->viewport(), Qt::LeftButton, {}, shortTerm->GetCellRect(0, 0).center());
    QTest::keyClick(shortTerm, Qt::Key_Right);
    QTest::keyClick(shortTerm, Qt::Key_Space);
    QTest::mouseClick(longTerm->viewport(), Qt::LeftButton, {}, longTerm->GetCellRect(1, 0).center());
    EXPECT_TRUE(form->IsModified());

    form->actSave->Update();
    ASSERT_TRUE(form->actSave->Execute());
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(met(MetGoal), QStringLiteral("N"));
    EXPECT_EQ(met(OpenGoal), QStringLiteral("Y"));
    // Loaded again, each shows what it holds now.
    form->Module()->Update();
    form->sbxPage->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(MetBox(shortTerm, 0), unticked);
    EXPECT_EQ(MetBox(longTerm, 0), ticked);
    // Nothing else of the goals changed.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT_GOALS SET MET = CASE ID WHEN ? THEN 'Y' ELSE 'N' END WHERE ID IN (?, ?)"),
                {MetGoal, MetGoal, OpenGoal});
    EXPECT_EQ(stored(MetGoal), metBefore);
    EXPECT_EQ(stored(OpenGoal), openBefore);
}

TEST_F(DischargeSummaryEndToEnd, ServerDischargesOnlyAnOpenIncidentOfALiveDocument)
{
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    const auto discharge = [&](int ADocument) {
        return VarToInt(Res->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DischargeIncidentByDocument"),
                                      {ADocument}));
    };
    EXPECT_EQ(discharge(99999), 0);
    EXPECT_EQ(discharge(DischargeDocument), 101);
    EXPECT_FALSE(DischargeDate().isNull());
    // Discharged already: nothing more to do.
    EXPECT_EQ(discharge(DischargeDocument), 0);
}

TEST_F(DischargeSummaryEndToEnd, AReadOnlyDocumentLocksTheFramedFindings)
{
    TKalmoraDischargeSummaryModuleForm *form = Open();
    ASSERT_TRUE(form);
    const QList<TKMemo *> framed{form->memEvaluationObjectiveFindings, form->memDischargeObjectiveFindings,
                                 form->memResolvedFunctionalOutcomes, form->memUnresolvedFunctionalOutcomes};
    for (const bool readOnly : {true, false}) {
        form->SetDocumentReadOnly(readOnly);
        for (TKMemo *memo : framed)
            EXPECT_EQ(memo->ReadOnly(), readOnly) << memo->objectName().toStdString();
        EXPECT_EQ(form->memCC->ReadOnly(), readOnly);
        EXPECT_EQ(form->chkDischargeIncident->isEnabled(), !readOnly);
    }
}

} // namespace DischargeSummaryEndToEndTest
