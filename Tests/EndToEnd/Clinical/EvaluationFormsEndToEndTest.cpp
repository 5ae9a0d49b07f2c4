// The four evaluation forms against the development server and Paul
// Anderson's demo evaluations 801-804 (client 101, incident 301, Claire
// Adams): each opens by its module name, loads its datasets under their
// names in order, saves an edit of its own record and of a grid cell still
// being edited, signs, locks, prints to PDF and reloads; goal grids start rows, item grids add
// none, the strength grid follows the document's style, and completing
// asks for today's goals when the practice requires them (the discharge
// summary too).
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "../../Support/ModalSteps.h"
#include "DocumentPrintToPdf.h"

#include "Clinical/KalmoraCervicalEvaluationModule.h"
#include "Clinical/KalmoraDischargeSummaryModule.h"
#include "Clinical/KalmoraGeneralEvaluationModule.h"
#include "Clinical/KalmoraLumbarEvaluationModule.h"
#include "Clinical/KalmoraReEvaluationModule.h"
#include "Portal/ClientPortal.Document.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ReportPreview.h"
#include "Modules/Clinical/Report.UI.Document.h"
#include "Seams.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"
#include "EditorEndToEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QMap>
#include <QTest>
#include <iostream>

namespace EvaluationFormsEndToEndTest {

// Passed to AdminIsProvider in SetUp and to SignInAsClinician in the last test, so both users act
// as the same provider.
constexpr int DemoProvider = 221;
constexpr int DemoIncident = 301;

// Each test starts signed in as a user with the document editor's rights. Tests change records
// through the open form and check them through Scalar, which asks the server directly, so a value
// that merely sits in the form cannot pass for a stored one.
class EvaluationFormsEndToEnd : public TEditorEndToEnd
{
protected:
    void SetUp() override
    {
        StartAsEditor();
        // ASSERT_NO_FATAL_FAILURE below is needed because a failed ASSERT inside a helper returns
        // from that helper only; the macro ends SetUp as well, and the test body is then skipped.
        AdminIsProvider(DemoProvider);
        // The attestation and the unlocking question are answered yes.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Rights({10017, 22601, 32170});
    }

    // T is the form class the caller wants to reach into. The predicate ties the wait to the
    // document number, so a form that still holds no record or another one does not count as
    // loaded. Callers check the result for null before using it.
    template <class T> T *Open(const QString &AModule, int ADocument)
    {
        return OpenLoadedEditor<T>(*Manager, AModule, {QStringLiteral("DocumentID")}, {ADocument},
                                   [&](T *AForm) { return AForm->LoadedDocumentID() == ADocument; });
    }

    // The common base class is enough for loops that run over several modules: memos and grids are
    // then found by object name instead of through members of the concrete form.
    TKalmoraEvaluationModuleForm *OpenAny(const QString &AModule, int ADocument)
    {
        return Open<TKalmoraEvaluationModuleForm>(AModule, ADocument);
    }

    // Closes whatever module is in front, not a given form, and does nothing when there is none.
    // Callers drop their form, memo and grid pointers after it and fetch new ones from the next
    // Open.
    void CloseActive()
    {
        if (TKCustomModule *module = Manager->ActiveModule())
            module->Close();
    }

    // Values in ABinds fill the question marks in order. Names of tables and columns cannot be
    // bound and have to be put into the text beforehand.
    QVariant Scalar(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }

    QString PrintToPdf(TKalmoraDocumentModuleForm *AForm, const QTemporaryDir &ADir)
    {
        return DocumentPrintToPdf::PrintToPdf(*Manager, AForm, ADir);
    }
};

// Types into a memo as the user does and tells its data source.
void EnterText(TKMemo *AMemo, const QString &AText)
{
    AMemo->setFocus();
    // The value is set first and then reported with the same text, so the data source is told what
    // the memo already shows. The memo must be bound, since its data source is used unchecked.
    AMemo->SetAsValue(AText);
    AMemo->DataSource()->NotifyChange(AMemo, AMemo->FieldName(), AText);
}

// Leaves a cell's editor open with a new text, as a user who presses Save
// without leaving the cell does.
void TypeInCell(TKDBGrid *AGrid, int ACol, int ARow, const QString &AText)
{
    AGrid->setFocus();
    // The cell is made current before its editor opens, so that editor, current cell and typed
    // text belong together. Nothing here ends the editing: the text exists only in the open editor
    // until the caller applies the changes.
    AGrid->SetCurrentRow(ARow);
    AGrid->SetCurrentColumn(ACol);
    AGrid->EditCell(ACol, ARow, true);
    TKCustomEdit *editor = AGrid->InplaceEdit();
    // ASSERT_TRUE can only be used in a function that returns void, which is why the helper hands
    // back no editor.
    ASSERT_TRUE(editor);
    editor->SetAsValue(AText);
}

TEST_F(EvaluationFormsEndToEnd, EachDemoEvaluationOpensSavesSignsLocksPrintsAndReloads)
{
    // The lock dialog and the stored copy checked below belong to this setting; it is switched off
    // again after the loop.
    Res->GlobalSettings()->SetEnableDocumentLock(true);
    QTemporaryDir dir;
    // One row per form. Memo is typed into and must arrive in Field of Table; Col of row 0 in Grid
    // is typed into and must arrive where Stored looks. For 801 that is column 1 of
    // grdRangeOfMotion against AROM of ROM_ID 3130, so Stored has to name the record that the grid
    // shows first.
    const struct
    {
        const char *Module;
        int Document;
        const char *Caption, *DateCaption;
        // Looked up literally, so spellings such as "Document.LumberEvaluation" and
        // "Document.FuncationalTest" are part of the names and must match those the forms use.
        std::initializer_list<const char *> DataSets;
        const char *Memo, *Table, *Field;
        const char *Grid;
        int Col;
        const char *Stored;
    } cases[] = {
        {"M_0_P", 801, "PHYSICAL/OCCUPATIONAL THERAPY EVALUATION", "Evaluation Date:",
         {"Document.Canned", "Document.GeneralEvaluation", "Document.Strength", "Document.RangeOfMotion",
          "Document.FunctionalTest", "Document.ShortTermGoal", "Document.LongTermGoal"},
         "memPalpation", "INIT_EVALUATION", "PALPATION", "grdRangeOfMotion", 1,
         "SELECT AROM FROM DOCUMENT_ROM WHERE DOCUMENT_ID = 801 AND ROM_ID = 3130"},
        {"M_0_Q", 802, "CERVICAL EVALUATION", "Evaluation Date:",
         {"Document.Canned", "Document.CervicalEvaluation", "Document.Posture", "Document.RangeOfMotion",
          "Document.Myotomes", "Document.Dermatomes", "Document.FuncationalTest", "Document.ShortTermGoal",
          "Document.LongTermGoal"},
         "memPalpation", "CERVICAL_EVALUATION", "PALPATION", "grdMyotomes", 1,
         "SELECT RIGHT_LEVEL FROM DOCUMENT_MYOTOMES WHERE DOCUMENT_ID = 802 AND STRENGTH_ID = 3110"},
        {"M_0_R", 803, "LUMBAR EVALUATION", "Evaluation Date:",
         {"Document.Canned", "Document.LumberEvaluation", "Document.Posture", "Document.RangeOfMotion",
          "Document.FunctionalTest", "Document.Myotomes", "Document.Dermatomes", "Document.SpecialTest",
          "Document.Palpation", "Document.ShortTermGoal", "Document.LongTermGoal"},
         "memAdditionalTests", "LUMBAR_EVALUATION", "ADDITIONAL_TESTS", "grdPalpation", 3,
         "SELECT PLACE FROM DOCUMENT_PALPATION WHERE DOCUMENT_ID = 803 AND PALPATION_ID = 3178"},
        {"M_0_S", 804, "RE-EVALUATION", "Re-Evaluation Date:",
         {"Document.Canned", "Document.ReEvaluation", "Document.ShortTermGoal"}, "memSubjectiveStatus",
         "RE_EVALUATION", "SUBJECTIVE_STATUS", "grdShortTermGoal", 0,
         "SELECT GOAL_TEXT FROM DOCUMENT_GOALS WHERE ID = 3192"},
    };
    for (const auto &c : cases) {
        // Adds the module name to each failure reported in this pass; the assertions themselves
        // are the same for the four forms.
        SCOPED_TRACE(c.Module);
        const QString module = QString::fromLatin1(c.Module);
        TKalmoraEvaluationModuleForm *form = OpenAny(module, c.Document);
        ASSERT_TRUE(form);
        SaveShot(form, QByteArray("evaluation-").append(c.Module).constData(), QSize(1200, 1000));
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(form->lblDocDate->text(), QString::fromLatin1(c.DateCaption));
        QStringList names;
        for (const char *name : c.DataSets) {
            EXPECT_TRUE(form->DataSetByName(QLatin1String(name))) << name;
            names << QLatin1String(name);
        }
        if (c.Document == 804) {
            // The signed and locked re-evaluation is read-only until it is unsigned.
            EXPECT_TRUE(form->grdShortTermGoal->ReadOnly);
            // Moving the status away from the signed one also clears the lock, as the query below
            // confirms. Without this step the grid would still be read-only and the assertion
            // before the typing would end the test.
            PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
            EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT LOCKED FROM DOCUMENT WHERE ID = 804"))), QStringLiteral("N"));
        }
        // Both lookups go by object name and give null for a name the form does not have, hence
        // the assertion before either pointer is used.
        auto *memo = form->findChild<TKMemo *>(QLatin1String(c.Memo));
        auto *grid = form->findChild<TKDBGrid *>(QLatin1String(c.Grid));
        ASSERT_TRUE(memo && grid);
        ASSERT_FALSE(grid->ReadOnly);
        // The texts differ from case to case, for example "Checked on M_0_P" and "R 801", so a
        // value left by another form cannot satisfy the checks.
        const QString text = QStringLiteral("Checked on %1").arg(c.Module), cell = QStringLiteral("R %1").arg(c.Document);
        EnterText(memo, text);
        TypeInCell(grid, c.Col, 0, cell);
        // The grid's editor is still open at this point. The save has to collect its text itself,
        // otherwise the Stored query below would find the old value.
        ASSERT_TRUE(form->ApplyChanges());
        // Field and table come from the case table and are put into the text; for 801 it reads
        // SELECT PALPATION FROM INIT_EVALUATION WHERE ID = ?, with the number bound.
        EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(c.Field),
                                                                                      QLatin1String(c.Table)),
                                  {c.Document})),
                  text);
        EXPECT_EQ(VarToStr(Scalar(QString::fromLatin1(c.Stored))), cell);
        // A finished save leaves nothing pending, the text taken from the open cell included.
        EXPECT_FALSE(form->IsModified());

        // Signing offers the lock; the PDF is stored under the document's own ID.
        QString lockTitle;
        // Registered before the status is picked, because the dialog appears while PickFromList is
        // still running. The step writes to lockTitle by reference, and the title is compared
        // right after the pick.
        WhenShown<TKalmoraClientPortalDocumentDialogForm>([&lockTitle](TKalmoraClientPortalDocumentDialogForm *d) {
            lockTitle = d->lblTitle->text();
            d->btnExport->click();
        });
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("C"));
        EXPECT_EQ(lockTitle, QStringLiteral("Lock completed and signed document"));
        // Joins three flags into one value: status C, locked Y and compressed Y give "CYY". A NULL
        // in any of them makes the whole result NULL, so a missing flag fails too.
        EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT STATUS || LOCKED || COMPRESSED FROM DOCUMENT WHERE ID = ?"),
                                  {c.Document})),
                  QStringLiteral("CYY"));
        // Exactly one row: none would mean that the copy was not stored, two that it was stored
        // twice.
        EXPECT_EQ(VarToInt(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {c.Document})), 1);

        // Printed, the locked document comes from its stored copy, edit included.
        const QString printed = PrintToPdf(form, dir);
        // The memo's text was typed in this pass, so finding it in the print shows that the stored
        // copy was made after the save and not from the demo's earlier content.
        for (const QString &expected : {QString::fromLatin1(c.Caption), text})
            EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();
        CloseActive();

        // A second form of the same document shows what was really loaded back. Memo and grid are
        // looked up again, as the earlier pointers belonged to the form just closed.
        form = OpenAny(module, c.Document);
        ASSERT_TRUE(form);
        memo = form->findChild<TKMemo *>(QLatin1String(c.Memo));
        grid = form->findChild<TKDBGrid *>(QLatin1String(c.Grid));
        EXPECT_EQ(memo->AsValue(), text);
        // The grid is read by field name, so the name is taken from the column that was typed
        // into; row 0 is the same row as before.
        EXPECT_EQ(grid->FieldByName(grid->Columns()->Items(c.Col)->FieldName(), 0), cell);
        EXPECT_TRUE(memo->ReadOnly()) << "a signed document is read-only";
        EXPECT_TRUE(grid->ReadOnly);
        EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), QStringLiteral("Y"));
        CloseActive();
    }
    Res->GlobalSettings()->SetEnableDocumentLock(false);
}

TEST_F(EvaluationFormsEndToEnd, ADatasetThatDoesNotOpenLeavesTheRestUnbound)
{
    // The failure is planted before the form opens, since the datasets are fetched during opening.
    // The function's name is matched as it is spelled here.
    Server.FailFunction(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_MOYOTOMES"),
                        QStringLiteral("Myotomes are not available"));
    // The user is told, and the screen stays open with what did load.
    auto *form = Open<TKalmoraCervicalEvaluationModuleForm>(QStringLiteral("M_0_Q"), 802);
    ASSERT_TRUE(form);
    // One message although five datasets stay unbound: loading stops at the first failure instead
    // of trying, and reporting, the later ones.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().contains(QStringLiteral("Myotomes are not available")));
    Res->Shown.clear();
    // These four precede the myotomes in the form's loading order, which the first test lists in
    // full for M_0_Q. The failing dataset and the four behind it make up the second list.
    for (const char *name : {"Document.Canned", "Document.CervicalEvaluation", "Document.Posture",
                             "Document.RangeOfMotion"})
        EXPECT_TRUE(form->DataSetByName(QLatin1String(name))) << name;
    for (const char *name : {"Document.Myotomes", "Document.Dermatomes", "Document.FuncationalTest",
                             "Document.ShortTermGoal", "Document.LongTermGoal"})
        EXPECT_FALSE(form->DataSetByName(QLatin1String(name))) << name;
}

TEST_F(EvaluationFormsEndToEnd, AnEmptyGoalGridStartsARowWithItsDefaults)
{
    // Removes goals of either kind before the form opens, so that the grid is empty from the
    // start.
    Server.Exec(QStringLiteral("DELETE FROM DOCUMENT_GOALS WHERE DOCUMENT_ID = 803"));
    // The sequence holds the last number given out, so the next row takes one more: a stored 40
    // would mean ID 41. It has to be read before the click, which uses the number up.
    const int next = VarToInt(Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_DOCUMENT_GOAL'"))) + 1;
    auto *form = Open<TKalmoraLumbarEvaluationModuleForm>(QStringLiteral("M_0_R"), 803);
    ASSERT_TRUE(form);
    TDataSet *goals = form->DataSetByName(QStringLiteral("Document.ShortTermGoal"));
    ASSERT_TRUE(goals);
    ASSERT_EQ(goals->RecordCount(), 0);
    QTest::mouseClick(form->grdShortTermGoal->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(goals->RecordCount(), 1) << "entering the empty grid starts a goal";
    // Moves to the only record, so the fields read below are those of the row the click created.
    goals->First();
    EXPECT_EQ(goals->FieldByName(QStringLiteral("ID"))->AsInteger(), next);
    EXPECT_EQ(goals->FieldByName(QStringLiteral("DOCUMENT_ID"))->AsInteger(), 803);
    // The grid supplies the kind along with the document number. The user types only the goal
    // text, so these defaults are what ties the row to this document and list.
    EXPECT_EQ(goals->FieldByName(QStringLiteral("KIND"))->AsString(), QStringLiteral("0"));
    EXPECT_EQ(goals->FieldByName(QStringLiteral("MET"))->AsString(), QStringLiteral("N"));

    TypeInCell(form->grdShortTermGoal, 0, 0, QStringLiteral("Stand for 20 minutes"));
    // The first goal is applied through the grid before the next click. The second one is left in
    // its open editor on purpose, so that the form's own save has to pick it up.
    form->grdShortTermGoal->ApplyChanges();
    // A click below the last row starts another.
    const QRect body = form->grdShortTermGoal->GetBodyRect();
    // The bottom of a QRect is its last pixel inside, so two less is still in the body: a body
    // from 20 with height 200 ends at 219 and the click lands at 217, far below a single row.
    QTest::mouseClick(form->grdShortTermGoal->viewport(), Qt::LeftButton, {}, QPoint(40, body.bottom() - 2));
    EXPECT_EQ(goals->RecordCount(), 2);
    TypeInCell(form->grdShortTermGoal, 0, 1, QStringLiteral("Climb one flight of stairs"));
    ASSERT_TRUE(form->ApplyChanges());
    // The inner query sorts by ID, which follows the order of creation, before the rows are
    // joined. Each goal appears as text, colon, kind and met flag, hence "Stand for 20
    // minutes:0N".
    EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT GROUP_CONCAT(GOAL_TEXT || ':' || KIND || MET, ', ') FROM (SELECT * "
                                             "FROM DOCUMENT_GOALS WHERE DOCUMENT_ID = 803 ORDER BY ID)"))),
              QStringLiteral("Stand for 20 minutes:0N, Climb one flight of stairs:0N"));
}

TEST_F(EvaluationFormsEndToEnd, OnlyEditsOfAnItemsScoresMarkTheGrid)
{
    // Marks says whether an accepted edit in Col counts as a change. The columns are specific to
    // the form: grdDermatomes marks at column 2 in the cervical evaluation, but at 4 and 5 and not
    // at 1, 3 or 7 in the lumbar one.
    const struct
    {
        const char *Module;
        int Document;
        const char *Grid, *DataSet;
        int Col;
        bool Marks;
    } cases[] = {
        {"M_0_P", 801, "grdRangeOfMotion", "Document.RangeOfMotion", 0, false},
        {"M_0_P", 801, "grdRangeOfMotion", "Document.RangeOfMotion", 1, true},
        {"M_0_Q", 802, "grdDermatomes", "Document.Dermatomes", 0, false},
        {"M_0_Q", 802, "grdDermatomes", "Document.Dermatomes", 2, true},
        {"M_0_R", 803, "grdDermatomes", "Document.Dermatomes", 1, false},
        {"M_0_R", 803, "grdDermatomes", "Document.Dermatomes", 3, false},
        {"M_0_R", 803, "grdDermatomes", "Document.Dermatomes", 4, true},
        {"M_0_R", 803, "grdDermatomes", "Document.Dermatomes", 5, true},
        {"M_0_R", 803, "grdDermatomes", "Document.Dermatomes", 7, false},
    };
    for (const auto &c : cases) {
        TKalmoraEvaluationModuleForm *form = OpenAny(QString::fromLatin1(c.Module), c.Document);
        ASSERT_TRUE(form);
        auto *grid = form->findChild<TKDBGrid *>(QLatin1String(c.Grid));
        ASSERT_TRUE(grid && grid->OnEditAccept);
        QString value = QStringLiteral("x");
        bool accept = true;
        // The handler is called directly, without opening an editor, so the outcome depends on its
        // decision about the column alone. That is also why its presence is asserted first.
        grid->OnEditAccept(grid, c.Col, 0, value, accept);
        // Asks about the named dataset only; a change noted under another name would not count.
        EXPECT_EQ(form->IsModified(QLatin1String(c.DataSet)), c.Marks) << c.Module << " column " << c.Col;
        // Item grids take no new rows.
        EXPECT_FALSE(grid->AddRow(1, nullptr, false));
        // Drops the mark before closing, so that no pending change meets the close or reaches the
        // next case, which may open the same document.
        form->ClearChanges();
        CloseActive();
    }
}

TEST_F(EvaluationFormsEndToEnd, TheStrengthGridFollowsTheDocumentsStyle)
{
    for (const bool old : {true, false}) {
        // The style is written before the form opens, because the form chooses its strength grid
        // from the loaded document. Both passes use the same record, so only this flag differs.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET OLD_STYLE = ? WHERE ID = 801"),
                    {old ? QStringLiteral("Y") : QStringLiteral("N")});
        auto *form = Open<TKalmoraGeneralEvaluationModuleForm>(QStringLiteral("M_0_P"), 801);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->grdStrengthOld->isVisible(), old);
        EXPECT_EQ(form->grdStrength->isVisible(), !old);
        EXPECT_EQ(form->lblLeft->isVisible(), !old);
        EXPECT_EQ(form->lblRight->isVisible(), !old);
        TKDBGrid *shown = old ? form->grdStrengthOld : form->grdStrength;
        TKDBGrid *hidden = old ? form->grdStrength : form->grdStrengthOld;
        // The two grids share one data source, and only the visible one is bound to it. The hidden
        // one must have none, or both would show and edit the same records.
        EXPECT_EQ(shown->DataSource(), form->dsStrength);
        EXPECT_EQ(hidden->DataSource(), nullptr);
        // The same first score is expected in either style: the flag changes the presentation, not
        // the data.
        EXPECT_EQ(shown->FieldByName(QStringLiteral("STRENGTH_LEVEL"), 0), QStringLiteral("4/5"));
        if (!old) {
            EXPECT_LT(form->lblLeft->x(), form->lblRight->x());
        }
        CloseActive();
    }
}

TEST_F(EvaluationFormsEndToEnd, CompletingAsksForTodaysGoalsOnlyWhenThePracticeRequiresThem)
{
    // Compared as a whole with the recorded message, so the closing bar belongs to the expected
    // text.
    const QString warning = QStringLiteral("Today's goal(s) must be entered in order to complete the document.|");
    // The evaluations and the discharge summary alike.
    for (const auto &[module, document] : {std::pair{"M_0_Q", 802}, std::pair{"M_0_T", 805}}) {
        SCOPED_TRACE(module);
        // A structured binding cannot be captured implicitly in C++17, so document is copied into
        // a variable of the same name. The lambda asks the server anew at each call.
        const auto stored = [&, document = document] {
            return VarToStr(Scalar(QStringLiteral("SELECT STATUS_PRIMARY FROM DOCUMENT WHERE ID = ?"), {document}));
        };
        // Without the setting the goals are never asked about.
        Server.FailFunction(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CheckTodayGoals"),
                            QStringLiteral("asked"));
        // The wider form class lets one loop serve an evaluation and the discharge summary; the
        // status box is all that is needed of it.
        auto *form = Open<TKalmoraDocumentModuleForm>(QString::fromLatin1(module), document);
        ASSERT_TRUE(form);
        Res->GlobalSettings()->SetRequiredTodayGoals(false);
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
        EXPECT_EQ(stored(), QStringLiteral("U"));
        Res->GlobalSettings()->SetRequiredTodayGoals(true);
        // "Incomplete" is never checked.
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("X"));
        EXPECT_EQ(stored(), QStringLiteral("X"));
        // Had either pick called CheckTodayGoals, the planted failure would have been shown here
        // as "asked". The empty list therefore proves that the check was not made, not merely that
        // it passed.
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();

        // From here on the real check answers. The document has no goal sheet for its day yet, so
        // the next pick is refused.
        Server.ClearFailures();
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
        EXPECT_EQ(Res->Shown, QStringList{warning});
        Res->Shown.clear();
        // A refusal undoes the choice on both sides: the box returns to X and the stored status
        // was never changed to U.
        EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("X"));
        EXPECT_EQ(stored(), QStringLiteral("X"));

        // With a goal sheet of the document's day it completes.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL_HEADER (INCIDENT_ID, SERVICE_DATE, DELETED) SELECT ?, "
                                   "DOC_DATE, 'N' FROM DOCUMENT WHERE ID = ?"),
                    {DemoIncident, document});
        // The sheet's date was copied from the document inside the INSERT, so the two match
        // whatever date the demo data carries.
        PickFromList(form->cbxPrimaryStatus, QStringLiteral("U"));
        EXPECT_TRUE(Res->Shown.isEmpty());
        EXPECT_EQ(stored(), QStringLiteral("U"));
        Res->GlobalSettings()->SetRequiredTodayGoals(false);
        CloseActive();
    }
}

// Every evaluation form of the registry, each grid of it: a score left in an
// open cell (the user presses Save without leaving it) is what the save
// stores and what the form shows when opened again. Typed as a clinician who
// holds only the document editor's rights.
TEST_F(EvaluationFormsEndToEnd, EveryGridOfEveryEvaluationSavesAValueLeftInItsOpenCell)
{
    // Replaces the administrator signed in by SetUp, so the saves below run under this narrower
    // set of rights.
    ASSERT_NO_FATAL_FAILURE(SignInAsClinician({{10017, 0x8000 | 7}}, DemoProvider));
    // The grid counter runs on across the forms, because the typed values are derived from it.
    int grids = 0, forms = 0;
    // Walking the registry brings a newly registered evaluation form into the test without a
    // change here. Modules without a form class, or with a form of another family, are passed
    // over.
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc || !fc->MetaObject()->inherits(&TKalmoraEvaluationModuleForm::staticMetaObject))
            continue;
        const QString module = c->ModuleName();
        SCOPED_TRACE(module.toStdString());
        // The lowest number of this kind among client 101's documents. With no match MIN yields
        // NULL, and the assertion below stops the test before a form is opened for it.
        const int document = VarToInt(Scalar(QStringLiteral("SELECT MIN(ID) FROM DOCUMENT WHERE CONTACT_ID = 101 AND "
                                                            "DOCUMENTNAME_ID = ?"),
                                             {TKalmoraDocumentModuleForm::PrintCodeOf(module)}));
        ASSERT_GT(document, 0) << "no demo evaluation";
        // Makes the record unsigned and unlocked before it is loaded. Re-evaluation 804 is locked
        // in the demo data and would otherwise offer no editable grid.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS = 'X', STATUS_PRIMARY = 'X', LOCKED = 'N', SIGN_STAMP = "
                                   "NULL WHERE ID = ?"),
                    {document});
        TKalmoraEvaluationModuleForm *form = OpenAny(module, document);
        ASSERT_TRUE(form);
        ++forms;
        // Grid name -> (field, typed) for each grid a score was left open in.
        QMap<QString, QPair<QString, QString>> typed;
        for (TKDBGrid *grid : form->findChildren<TKDBGrid *>()) {
            // Leaves out grids that a user could not type into. In the general evaluation, for
            // instance, the strength grid of the other style has no data source and is hidden.
            if (!grid->DataSource() || grid->RowCount() == 0 || grid->ReadOnly || !grid->isVisible())
                continue;
            // The first column whose text editor holds a score the save sends.
            int col = -1;
            // The test on col ends the search at the first match.
            for (int i = 0; i < grid->Columns()->Count() && col < 0; ++i) {
                if (!grid->Columns()->Items(i)->Options().Contains(kcoCanEdit))
                    continue;
                // Opens the cell briefly to learn the kind of its editor, then closes it. Changes
                // are cleared at once, so that a mark found further down can only come from the
                // handler.
                grid->EditCell(i, 0, true);
                const bool text = qobject_cast<TKCustomTextEdit *>(grid->InplaceEdit()) != nullptr;
                grid->EndEditing();
                form->ClearChanges();
                QString value = QStringLiteral("x");
                bool accept = true;
                if (text && grid->OnEditAccept)
                    grid->OnEditAccept(grid, i, 0, value, accept);
                // Asks about the whole form, as the dataset behind the grid is not known here. A
                // column whose edit leaves no mark would not be sent by the save and is no use for
                // the test.
                if (text && form->IsModified())
                    col = i;
                form->ClearChanges();
            }
            if (col < 0)
                continue;
            // The first grid gets 61, the second 62 and so on across the forms, so a score stored
            // in the wrong grid is noticed.
            const QString value = QStringLiteral("%1").arg(61 + grids);
            TypeInCell(grid, col, 0, value);
            // Saved grid by grid while its own cell is open. One save after the loop would leave
            // only the last grid with an open editor.
            ASSERT_TRUE(form->ApplyChanges()) << grid->objectName().toStdString();
            typed.insert(grid->objectName(), {grid->Columns()->Items(col)->FieldName(), value});
            ++grids;
        }
        EXPECT_FALSE(typed.isEmpty()) << "no grid takes a score";
        CloseActive();
        form = OpenAny(module, document);
        ASSERT_TRUE(form);
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            // The reopened form has new grid objects, which is why the scores were kept by object
            // name.
            auto *grid = form->findChild<TKDBGrid *>(it.key());
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->FieldByName(it.value().first, 0), it.value().second) << it.key().toStdString();
        }
        CloseActive();
    }
    // Guards against an empty run: if the registry offered no evaluation forms, the loop would
    // pass without checking anything.
    EXPECT_GE(forms, 4);
    std::cout << "evaluation forms: " << forms << ", grids saving a value left in an open cell: " << grids << "\n";
}

} // namespace EvaluationFormsEndToEndTest
