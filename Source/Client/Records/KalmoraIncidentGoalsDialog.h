// The sheet of goals and functional-test scores of one incident at one
// visit: the goals with their targets, this visit's work and their end, and
// the scores of the tests taken. Callers open it through one entry point and
// refresh their view when it answers that something was saved.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class TCustomAction;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKDBButtonColumn;
class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBImageColumn;
class TStringList;

class TKalmoraIncidentGoalsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraIncidentGoalsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraIncidentGoalsDialogForm() override;

    // ---- entry points ----------------------------------------------------------
    // A new sheet (goals proposed by the server); true when anything was saved.
    bool Add(int IncidentID, const QDateTime &ServiceDate, const QDateTime &IEPExpiryDate,
             const QDateTime &TriannualDueDate);
    bool Edit(int IncidentID, const QDateTime &ServiceDate);
    void View(int IncidentID, const QDateTime &ServiceDate);

    // ---- components -------------------------------------------------------------
    QLabel *lblTitle = nullptr;
    QLabel *lblIEPExpiryDate = nullptr;
    QLabel *lblTriannualDueDate = nullptr;
    QWidget *edtIEPExpiryDate = nullptr;
    QWidget *edtTriannualDueDate = nullptr;
    TKDBGrid *grdGoals = nullptr;
    TKDBGrid *grdTests = nullptr;
    TDataSource *dsGoals = nullptr;
    TDataSource *dsTests = nullptr;
    TKDBComboBoxColumn *colGoalCode = nullptr;
    TKDBButtonColumn *colDescription = nullptr;
    TKDBCheckBoxColumn *colShowGoal = nullptr;
    TKDBComboBoxColumn *colGoalTerm = nullptr;
    TKDBButtonColumn *colComments = nullptr;
    TKDBCheckBoxColumn *colToday = nullptr;
    TKDBCheckBoxColumn *colMet = nullptr;
    TKDBComboBoxColumn *colTestDescription = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TCustomAction *actNewGoal = nullptr;
    TCustomAction *actFlagGoal = nullptr;
    TCustomAction *actUnflagGoal = nullptr;
    TCustomAction *actFlagAllGoals = nullptr;
    TCustomAction *actUnflagAllGoals = nullptr;
    TCustomAction *actMoveGoalDown = nullptr;
    TCustomAction *actMoveGoalUp = nullptr;
    TCustomAction *actDeleteGoals = nullptr;
    TCustomAction *actNewTest = nullptr;
    TCustomAction *actFlagTest = nullptr;
    TCustomAction *actUnflagTest = nullptr;
    TCustomAction *actFlagAllTests = nullptr;
    TCustomAction *actUnflagAllTests = nullptr;
    TCustomAction *actDeleteTests = nullptr;

    // ---- operations (the buttons' and actions' work) ---------------------------
    void SaveSheet();
    // Swaps the current goal with its neighbour (-1 up, 1 down), keeping
    // each position's ID and ORDINAL.
    void MoveGoal(int ADelta);
    void DeleteFlaggedGoals();
    void DeleteFlaggedTests();
    void SetGoalFlag(bool AFlagged, bool AAll);
    void SetTestFlag(bool AFlagged, bool AAll);

    TStringList *GoalSelections() const { return FGoalSelections.get(); }
    TStringList *TestSelections() const { return FTestSelections.get(); }
    bool ReadOnly() const { return FReadOnly; }
    bool Changed() const { return FChanged; }
    TDataSet *Goals() const { return FGoals; }
    TDataSet *Tests() const { return FTests; }
    TDataSet *GoalHeader() const { return FIncidentGoalHeader; }
    TDataSet *TestHeader() const { return FIncidentTestHeader; }

    // The comment editor: true with the edited text; unset, the program's
    // comment dialog.
    std::function<bool(const QString &ATitle, int AMaxLen, bool AReadOnly, QString &AText)> EditText;
    // Runs in place of the modal show (tests script the user's work there).
    std::function<void(TKalmoraIncidentGoalsDialogForm &)> ModalRun;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    bool ShowSheet(int AIncidentID, bool ACreateNew, TDataSet *ATests, TDataSet *AGoals, bool AReadOnly,
                   const QDateTime &AServiceDate);
    bool OpenSheet(int AIncidentID, const QDateTime &AServiceDate, bool ACreateNew, bool AReadOnly,
                   const QVariant &AIEPExpiryDate, const QVariantList &AExtra);

private:
    TKDBImageColumn *BuildGoalsGrid(QVBoxLayout *ARoot);
    TKDBImageColumn *BuildTestsGrid(QVBoxLayout *ARoot);
    void BuildSheetActions();
    void BuildButtons(QVBoxLayout *ARoot);
    void BindGoalEvents(TDataSet *AGoals);
    void BindTestEvents(TDataSet *ATests);
    void ApplyLongTermRule();
    void Touch(TDataSet *AHeader);
    void EditDescription(bool AComments);
    bool CanDelete(TStringList *AFlags) const;
    int NextValue(const char *ASequence);

    // The "Current Visit" columns, framed after the goal grid paints.
    QList<QObject *> FCurrentVisitColumns;
    std::unique_ptr<TStringList> FGoalSelections;
    std::unique_ptr<TStringList> FTestSelections;
    bool FReadOnly = false;
    bool FCreateNew = false;
    bool FChanged = false;
    bool FInternal = false;
    bool FLongTermPending = false;
    int FIncidentID = 0;
    QDateTime FServiceDate;
    int FIncidentGoalHeaderID = 0;
    int FIncidentTestHeaderID = 0;
    TDataSet *FIncidentGoalHeader = nullptr;
    TDataSet *FIncidentTestHeader = nullptr;
    TDataSet *FGoals = nullptr;
    TDataSet *FTests = nullptr;
};
