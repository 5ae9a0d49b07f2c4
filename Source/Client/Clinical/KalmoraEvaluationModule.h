// What the built-in evaluation forms share on top of the document editor:
// the canned record of history, pain and plan, the short- and long-term
// goal grids, the item grids whose rows are the server's list of items,
// opening their datasets one after another, posting the grids before a save
// and the check for today's goals before a document is completed.
#pragma once

#include "Clinical/KalmoraDocumentModule.h"

#include <functional>
#include <vector>

class QGridLayout;
class TDataSource;
class TKDBGrid;
class TKMemo;
class TKTextEdit;

// One column of an item grid: its field (none for a header-only column),
// header, width and what the cell holds.
struct TKalmoraEvaluationColumn
{
    enum TKind { Text, Choice, Check, Heading };
    const char *Field;
    const char *Header;
    int Width;
    TKind Kind = Text;
    // A choice's items, "display=code" joined by "|".
    const char *Items = "";
    int MaxLength = 0;
};

class TKalmoraEvaluationModuleForm : public TKalmoraDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraEvaluationModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsCannedDocument = nullptr;
    TDataSource *dsShortTermGoal = nullptr;
    TDataSource *dsLongTermGoal = nullptr;
    TKDBGrid *grdShortTermGoal = nullptr;
    TKDBGrid *grdLongTermGoal = nullptr;
    TKCalendarEdit *edtSignatureDate = nullptr;
    TKMemo *memCC = nullptr;
    TKTextEdit *edtFrequencyVisits = nullptr;
    TKTextEdit *edtFrequencyWeeks = nullptr;

    // Completing or signing asks for today's goals first when the practice
    // requires them; then the editor's own rules decide.
    bool AcceptStatus(bool AProvider, const QString &ACode) override;
    // The grids' pending cell edits reach their datasets at the start of a save.
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

protected:
    // After the editor's own loading, the canned record, the form's own
    // datasets (OpenSteps) and the goals open one after another.
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // One dataset of the opening chain: a single record (ARecord) or a grid's
    // rows (AGrid), with Kind when it is not -1; After runs once it opened.
    struct TOpenStep
    {
        QString Function;
        QString DataSetName;
        TKDataSource *Record = nullptr;
        TDataSource *Grid = nullptr;
        int Kind = -1;
        std::function<void()> After = {};
    };
    // Opens the steps in order; a dataset that does not come back stops the
    // chain, leaving the rest of the form unbound.
    void OpenChain(const std::vector<TOpenStep> &ASteps);
    // The grids posted before a save: every grid of the form bound to its
    // rows, so a score left in an open cell is sent whatever grid holds it.
    QList<TKDBGrid *> PostedGrids() const;
    // The form's own record and item grids in opening order.
    virtual std::vector<TOpenStep> OpenSteps() = 0;

    // Page parts. A section is a two-column grid of captions and fields.
    QGridLayout *Section();
    // A caption and a control of its natural width in a new row.
    void AddCaptionedRow(QGridLayout *AGrid, const QString &ACaption, QWidget *AControl);
    TKMemo *AddMemo(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource, const char *AName,
                    const char *AField);
    TKComboBox *AddChoice(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource, const char *AName,
                          const char *AField, const char *AItems);
    TKTextEdit *AddEdit(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource, const char *AName,
                        const char *AField, const QString &AUnit = QString());
    TKComboBox *Choice(TKDataSource *ASource, const char *AName, const char *AField, const char *AItems);
    // A caption with two choices in one row (right and left, side and
    // result); the controls are named after their fields.
    void AddPair(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource, const char *AFirstField,
                 const char *AFirstItems, const char *ASecondField, const char *ASecondItems);
    // A choice with a free text beside it, under one caption.
    TKMemo *AddChoiceWithText(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource, const char *AChoiceField,
                              const char *AItems, const char *ATextField);
    // The spine forms' questions on spreading pain, sleep and positions.
    void BuildSpineHistory(TKDataSource *AOwn);
    // Deviation during movement and the repeated flexion and extension.
    void BuildRepeatedMovements(TKDataSource *AOwn, const QString &AFlexion, const QString &AExtension);
    // The spine forms' posture and myotome grids.
    TKDBGrid *PostureGrid(TDataSource *ASource);
    TKDBGrid *MyotomesGrid(TDataSource *ASource);
    TKDBGrid *FunctionalTestGrid(TDataSource *ASource, const QString &ADataSetName);
    // A heading row of a section ("Right", "Left" over the pairs).
    void AddHeading(QGridLayout *AGrid, const QString &AFirst, const QString &ASecond = QString());
    // A grid of the server's items: no rows are added; an accepted edit in a
    // column AMarks accepts marks the dataset changed.
    TKDBGrid *ItemGrid(const char *AName, TDataSource *ASource, const QString &ADataSetName,
                       std::initializer_list<TKalmoraEvaluationColumn> AColumns,
                       std::function<bool(int ACol)> AMarks = {});
    // A caption above a grid (or any field) on the page.
    void AddCaptioned(const QString &ACaption, QWidget *AControl);
    // The canned history and pain questions; AEarlierPain adds the three
    // questions about earlier pain and treatment.
    void BuildHistory(bool AEarlierPain);
    // Problem list and assessment.
    void BuildAssessment();
    // The goal grids (ALongTerm: the long-term grid too).
    void BuildGoals(const QString &AShortTermCaption, bool ALongTerm);
    void BuildFrequency(QGridLayout *AGrid);
    // Recommendation, frequency, potential, treatment and discharge plans.
    void BuildPlan(const QString &ARecommendationCaption);
    // Signature date and CC.
    void BuildClosing();
    // The end of the three full evaluations: assessment, both goal grids,
    // plan and closing.
    void BuildAssessmentToClosing(const QString &ARecommendationCaption);

private:
    TKDBGrid *GoalGrid(const char *AName, TDataSource *ASource, const QString &ADataSetName, int AKind);
};
