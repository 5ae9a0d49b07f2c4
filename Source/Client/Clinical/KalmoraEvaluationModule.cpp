/*
 * Builds the pages of clinical evaluation forms from small layout helpers, then loads their data
 * and gets the grids ready for saving. A derived form calls the Build and grid functions to place
 * its controls, binding each to a data source that still has no rows. When the view initializes,
 * the datasets open in one chain and are attached to those sources: canned record, the form's own
 * steps, then goals. Accepted grid edits mark their dataset changed by name, so the name given
 * when a grid is built has to be the one given when it is opened. Before a save, the bound grids
 * hand over cells still being edited.
 */
#include "Clinical/KalmoraEvaluationModule.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraEvaluationModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// The two goal set names are used both when the goal grids mark changes and when the goal rows are
// opened, so keeping them here holds both sides to the same text.
const QString ShortTermSet = QStringLiteral("Document.ShortTermGoal");
const QString LongTermSet = QStringLiteral("Document.LongTermGoal");
const char *const YesNo = "Yes=Y|No=N";

// Splits a "display=code" list into its entries: "Yes=Y|No=N" gives "Yes=Y" and "No=N". Empty
// parts are dropped, so an empty text gives an empty list and not one blank item.
QStringList ItemsOf(const char *AItems)
{
    return QString::fromLatin1(AItems).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// A control's name from its field: "cbx" and "SPURLING_TEST" give "cbxSpurlingTest".
QString NameOf(const char *APrefix, const char *AField)
{
    QString name = QString::fromLatin1(APrefix);
    // The first letter of a part is kept as it stands and only the rest is lowered, so the result
    // relies on field names in capitals: "PMH_PSH" would give "PmhPsh". Doubled underscores leave
    // no trace.
    for (const QString &part : QString::fromLatin1(AField).split(QLatin1Char('_'), Qt::SkipEmptyParts))
        name += part.left(1) + part.mid(1).toLower();
    return name;
}

// A goal grid appends its first row when the user enters it empty.
class TGoalGrid : public TKDBGrid
{
public:
    using TKDBGrid::TKDBGrid;

protected:
    void focusInEvent(QFocusEvent *AEvent) override
    {
        // The base class handles the focus first, so the new row is added to a grid that already
        // has it. The dataset test comes before IsEmpty, so a grid whose rows were not opened gets
        // no row.
        TKDBGrid::focusInEvent(AEvent);
        if (!ReadOnly && IsDataSetAvailable() && IsEmpty())
            AddRow(1, nullptr, true);
    }
};

void AddColumn(TKDBGrid *AGrid, const TKalmoraEvaluationColumn &AColumn)
{
    using C = TKalmoraEvaluationColumn;
    // The kind picks the column class, and the common settings are then made through the base
    // pointer. Text and Heading both end in the text column; they differ only in whether the cell
    // may be edited.
    TKDBCustomColumn *column = nullptr;
    if (AColumn.Kind == C::Choice) {
        auto *combo = AGrid->AddColumn<TKDBComboBoxColumn>();
        combo->Style = TKDBComboStyle::kbsDropdownList;
        combo->Items = ItemsOf(AColumn.Items);
        column = combo;
    } else if (AColumn.Kind == C::Check) {
        column = AGrid->AddColumn<TKDBCheckBoxColumn>();
    } else {
        column = AGrid->AddColumn<TKDBTextColumn>();
    }
    // A header-only column has no field, and building a QLatin1String from the null pointer
    // further down is avoided because the editable test checks Field first.
    if (AColumn.Field)
        column->SetFieldName(QString::fromLatin1(AColumn.Field));
    // Zero means no limit is set here, so the column keeps its own default.
    if (AColumn.MaxLength > 0)
        column->SetMaxLength(AColumn.MaxLength);
    column->Header()->SetCaption(QString::fromLatin1(AColumn.Header));
    column->SetWidth(AColumn.Width);
    // DESCRIPTION holds the item's own text and stays read-only whatever kind it is given. A
    // column without a field or of kind Heading is read-only too.
    const bool editable = AColumn.Field && AColumn.Kind != C::Heading
                          && QLatin1String(AColumn.Field) != QLatin1String("DESCRIPTION");
    // Sorting is taken away in both cases, so a click on a header does not reorder the rows; only
    // the edit option depends on the column.
    column->SetOptions(editable ? (column->Options() - kcoCanSort) + kcoCanEdit
                                : column->Options() - kcoCanSort - kcoCanEdit);
}

// Takes a grid that is already created, so the plain item grid and TGoalGrid share one setup. Both
// option sets are replaced as a whole, so an option missing from these lists is off.
TKDBGrid *NewGrid(TKDBGrid *AGrid, const char *AName, TDataSource *ASource)
{
    AGrid->setObjectName(QString::fromLatin1(AName));
    AGrid->SetOptions({kgoHeader, kgoGrid, kgoNavigateCell, kgoColumnResizing, kgoUseDefaultValues});
    AGrid->SetDBOptions({kdoBufferRecords});
    AGrid->SetDataSource(ASource);
    // Check columns use the same Y and N codes as the YesNo choices.
    AGrid->TrueString = QStringLiteral("Y");
    AGrid->FalseString = QStringLiteral("N");
    AGrid->setMinimumHeight(90);
    return AGrid;
}

} // namespace KalmoraEvaluationModuleLocal

TKalmoraEvaluationModuleForm::TKalmoraEvaluationModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDocumentModuleForm(AOwner, AParent)
{
    // The sources are created before a derived constructor runs, so its page can bind controls and
    // grids to them at once; the datasets follow when the view initializes. The form is their
    // parent and deletes them.
    dsCannedDocument = new TKDataSource(this);
    dsCannedDocument->setObjectName(QStringLiteral("dsCannedDocument"));
    dsShortTermGoal = new TDataSource(this);
    dsLongTermGoal = new TDataSource(this);
    lblDocDate->setText(QStringLiteral("Evaluation Date:"));
}

// ---------------------------------------------------------------------------
// Page parts

QGridLayout *TKalmoraEvaluationModuleForm::Section()
{
    // The layout is created without a parent, and addLayout hands it to the page layout. Sections
    // therefore appear in the order of the calls. Column 1 takes the spare width, column 0 only
    // what the captions need.
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    PageLayout()->addLayout(grid);
    return grid;
}

void TKalmoraEvaluationModuleForm::AddCaptionedRow(QGridLayout *AGrid, const QString &ACaption, QWidget *AControl)
{
    auto *row = new QHBoxLayout;
    row->addWidget(AControl);
    row->addStretch(1);
    // The row number is read once, before anything is added, so caption and control share it; a
    // second call after addWidget would return the next row. A new QGridLayout already counts one
    // row, so the first entry lands in row 1 and the empty row 0 takes no space.
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(AControl, ACaption), at, 0);
    AGrid->addLayout(row, at, 1);
}

TKMemo *TKalmoraEvaluationModuleForm::AddMemo(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource,
                                             const char *AName, const char *AField)
{
    // The memo goes straight into column 1 and grows with it, unlike the controls that sit in a
    // row with a stretch. Its caption is held at the top because the memo is taller than one line.
    auto *memo = KalmoraRecordsParts::Bound<TKMemo>(pnlPage, ASource, AName, AField);
    memo->setMinimumHeight(48);
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(memo, ACaption), at, 0, Qt::AlignTop);
    AGrid->addWidget(memo, at, 1);
    return memo;
}

// Creates and binds the combo but does not place it: AddChoice, AddPair, AddChoiceWithText and the
// pain levels each lay it out in their own way.
TKComboBox *TKalmoraEvaluationModuleForm::Choice(TKDataSource *ASource, const char *AName, const char *AField,
                                                const char *AItems)
{
    auto *combo = KalmoraRecordsParts::Bound<TKComboBox>(pnlPage, ASource, AName, AField);
    combo->SetStyle(kbsDropdownList);
    combo->SetItems(KalmoraEvaluationModuleLocal::ItemsOf(AItems));
    combo->setMinimumWidth(120);
    return combo;
}

void TKalmoraEvaluationModuleForm::AddPair(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource,
                                          const char *AFirstField, const char *AFirstItems, const char *ASecondField,
                                          const char *ASecondItems)
{
    using namespace KalmoraEvaluationModuleLocal;
    // The byte arrays need names of their own, since constData() points into them and is used in
    // the statements below; a temporary would be gone by then. The object names come from the
    // fields, so using one field twice on a form would give two controls the same name.
    const QByteArray first = NameOf("cbx", AFirstField).toLatin1(), second = NameOf("cbx", ASecondField).toLatin1();
    TKComboBox *a = Choice(ASource, first.constData(), AFirstField, AFirstItems);
    TKComboBox *b = Choice(ASource, second.constData(), ASecondField, ASecondItems);
    auto *row = new QHBoxLayout;
    row->addWidget(a);
    // The second choice belongs to the row's caption as well.
    row->addWidget(KalmoraCaptionFor(b, QString()));
    row->addWidget(b);
    row->addStretch(1);
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(a, ACaption), at, 0);
    AGrid->addLayout(row, at, 1);
}

TKMemo *TKalmoraEvaluationModuleForm::AddChoiceWithText(QGridLayout *AGrid, const QString &ACaption,
                                                       TKDataSource *ASource, const char *AChoiceField,
                                                       const char *AItems, const char *ATextField)
{
    using namespace KalmoraEvaluationModuleLocal;
    // HAS_IT_SPREAD with HAS_IT_SPREAD_TEXT gives cbxHasItSpread and memHasItSpreadText. As in
    // AddPair, the arrays must outlive the pointers taken from them.
    const QByteArray choiceName = NameOf("cbx", AChoiceField).toLatin1(), textName = NameOf("mem", ATextField).toLatin1();
    TKComboBox *choice = Choice(ASource, choiceName.constData(), AChoiceField, AItems);
    auto *text = KalmoraRecordsParts::Bound<TKMemo>(pnlPage, ASource, textName.constData(), ATextField);
    text->setMinimumHeight(48);
    auto *row = new QHBoxLayout;
    row->addWidget(choice, 0, Qt::AlignTop);
    // The text beside belongs to the same caption.
    row->addWidget(KalmoraCaptionFor(text, QString()));
    row->addWidget(text, 1);
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(choice, ACaption), at, 0);
    AGrid->addLayout(row, at, 1);
    // The caller gets the memo, not the choice; the choice can be reached by its object name.
    return text;
}

void TKalmoraEvaluationModuleForm::BuildSpineHistory(TKDataSource *AOwn)
{
    // These fields belong to the form's own record passed in AOwn, not to the canned record that
    // BuildHistory uses.
    QGridLayout *grid = Section();
    AddMemo(grid, QStringLiteral("Discipline:"), AOwn, "memDiscipline", "DISCIPLINE");
    AddChoiceWithText(grid, QStringLiteral("Has it spread:"), AOwn, "HAS_IT_SPREAD", KalmoraEvaluationModuleLocal::YesNo,
                      "HAS_IT_SPREAD_TEXT");
    AddChoice(grid, QStringLiteral("Does the pain awaken you from sleep?"), AOwn, "cbxPainAwakenFromSleep",
              "PAIN_AWAKEN_FROM_SLEEP", "Yes=Y|No=N|Occasionally=O");
    AddEdit(grid, QStringLiteral("How many Pillows:"), AOwn, "edtPillows", "PILLOWS")->SetMaxLength(1024);
    AddEdit(grid, QStringLiteral("Positions:"), AOwn, "edtPositions", "POSITIONS")->SetMaxLength(1024);
}

void TKalmoraEvaluationModuleForm::BuildRepeatedMovements(TKDataSource *AOwn, const QString &AFlexion,
                                                          const QString &AExtension)
{
    QGridLayout *grid = Section();
    const char *const symptoms = "Symptomatic=S|Asymptomatic=A";
    AddMemo(grid, QStringLiteral("Deviation During Movement:"), AOwn, "memDeviationDuringMovement",
            "DEVIATION_DURING_MOVEMENT");
    // The fields are fixed while the captions come from the caller, so forms with different
    // wording still write to the same two fields.
    AddChoice(grid, AFlexion, AOwn, "cbxRepeatedFlexion", "REPEATED_CERVICAL_FLEXION", symptoms);
    AddChoice(grid, AExtension, AOwn, "cbxRepeatedExtension", "REPEATED_CERVICAL_EXTENSION", symptoms);
}

TKDBGrid *TKalmoraEvaluationModuleForm::PostureGrid(TDataSource *ASource)
{
    using C = TKalmoraEvaluationColumn;
    // The codes must differ within the list: S is Superior, so Shallow has W.
    const char *const levels = "Superior=S|Inferior=I|Equal=E|Shallow=W|Deep=D";
    // The set name is fixed here, so a form using this grid has to open its rows under
    // "Document.Posture" for the change marks to reach them.
    TKDBGrid *grid = ItemGrid("grdPosture", ASource, QStringLiteral("Document.Posture"),
                              {{"DESCRIPTION", "Posture", 200},
                               {"STANDING", "Standing", 100, C::Choice, levels},
                               {"SUPINE", "Supine", 100, C::Choice, levels},
                               {"PRONE", "Prone", 100, C::Choice, levels},
                               {"SITTING", "Sitting", 100, C::Choice, levels}});
    AddCaptioned(QStringLiteral("Posture:"), grid);
    return grid;
}

TKDBGrid *TKalmoraEvaluationModuleForm::MyotomesGrid(TDataSource *ASource)
{
    using C = TKalmoraEvaluationColumn;
    const char *const painful = "Painful=PL|Painless=PS";
    // The strength columns have an empty header, so each reads as a continuation of the Right or
    // Left column before it. The level is free text of at most 32 characters, the strength one of
    // the two codes.
    TKDBGrid *grid = ItemGrid("grdMyotomes", ASource, QStringLiteral("Document.Myotomes"),
                              {{"DESCRIPTION", "Myotomes", 240},
                               {"RIGHT_LEVEL", "Right", 90, C::Text, "", 32},
                               {"RIGHT_STRENGTH", "", 100, C::Choice, painful},
                               {"LEFT_LEVEL", "Left", 90, C::Text, "", 32},
                               {"LEFT_STRENGTH", "", 100, C::Choice, painful}});
    AddCaptioned(QStringLiteral("Myotomes:"), grid);
    return grid;
}

TKDBGrid *TKalmoraEvaluationModuleForm::FunctionalTestGrid(TDataSource *ASource, const QString &ADataSetName)
{
    using C = TKalmoraEvaluationColumn;
    // The set name comes from the caller here, unlike the posture and myotome grids, and must
    // match the name in the caller's opening step.
    TKDBGrid *grid = ItemGrid("grdFunctionalTest", ASource, ADataSetName,
                              {{"DESCRIPTION", "Description", 300}, {"SCORE", "Score", 120, C::Text, "", 64}});
    AddCaptioned(QStringLiteral("Functional Outcome Tests:"), grid);
    return grid;
}

void TKalmoraEvaluationModuleForm::AddHeading(QGridLayout *AGrid, const QString &AFirst, const QString &ASecond)
{
    auto *row = new QHBoxLayout;
    // Both labels are made even when ASecond is empty. Their minimum width of 120 equals the one
    // Choice sets, which keeps the headings roughly over the combos of AddPair.
    for (const QString &text : {AFirst, ASecond}) {
        auto *label = new QLabel(text, pnlPage);
        label->setMinimumWidth(120);
        row->addWidget(label);
    }
    row->addStretch(1);
    AGrid->addLayout(row, AGrid->rowCount(), 1);
}

TKComboBox *TKalmoraEvaluationModuleForm::AddChoice(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource,
                                                   const char *AName, const char *AField, const char *AItems)
{
    TKComboBox *combo = Choice(ASource, AName, AField, AItems);
    AddCaptionedRow(AGrid, ACaption, combo);
    return combo;
}

TKTextEdit *TKalmoraEvaluationModuleForm::AddEdit(QGridLayout *AGrid, const QString &ACaption, TKDataSource *ASource,
                                                 const char *AName, const char *AField, const QString &AUnit)
{
    // The edit is returned so that the caller can go on setting it up, as BuildSpineHistory does
    // with SetMaxLength.
    auto *edit = KalmoraRecordsParts::Bound<TKTextEdit>(pnlPage, ASource, AName, AField);
    edit->setMinimumWidth(80);
    auto *row = new QHBoxLayout;
    row->addWidget(edit);
    if (!AUnit.isEmpty())
        row->addWidget(new QLabel(AUnit, pnlPage));
    row->addStretch(1);
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(edit, ACaption), at, 0);
    AGrid->addLayout(row, at, 1);
    return edit;
}

void TKalmoraEvaluationModuleForm::AddCaptioned(const QString &ACaption, QWidget *AControl)
{
    // Goes to the page layout itself and not into a section, so the control gets the full width. A
    // section started earlier stays above it, even if rows are added to that section later.
    PageLayout()->addWidget(KalmoraCaptionFor(AControl, ACaption));
    PageLayout()->addWidget(AControl);
}

TKDBGrid *TKalmoraEvaluationModuleForm::ItemGrid(const char *AName, TDataSource *ASource, const QString &ADataSetName,
                                                std::initializer_list<TKalmoraEvaluationColumn> AColumns,
                                                std::function<bool(int ACol)> AMarks)
{
    using namespace KalmoraEvaluationModuleLocal;
    TKDBGrid *grid = NewGrid(new TKDBGrid(pnlPage), AName, ASource);
    // Moving past the last row must not append one either; the handlers below refuse adding and
    // deleting by other ways.
    grid->AutoAppendAtEof = false;
    for (const TKalmoraEvaluationColumn &c : AColumns)
        AddColumn(grid, c);
    // The rows are the server's items: none are added or taken away here.
    grid->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &AAllow) { AAllow = false; };
    grid->OnBeforeDeleteRow = [](QObject *, int, bool &AAllow) { AAllow = false; };
    // Without a filter, each column but the first marks the dataset: column 0 does not, column 1
    // and up do. The default has to be set before the lambda below copies AMarks, because calling
    // an empty std::function throws.
    if (!AMarks)
        AMarks = [](int ACol) { return ACol > 0; };
    // An edit that was already refused marks nothing. The set name and the filter are captured by
    // value, since the handler runs long after this call has returned.
    grid->OnEditAccept = [this, ADataSetName, AMarks](QObject *, int ACol, int, QString &, bool &AAccept) {
        if (AAccept && AMarks(ACol))
            MarkChanged(ADataSetName);
    };
    return grid;
}

TKDBGrid *TKalmoraEvaluationModuleForm::GoalGrid(const char *AName, TDataSource *ASource, const QString &ADataSetName,
                                                int AKind)
{
    using namespace KalmoraEvaluationModuleLocal;
    // Rows may be added here, so the refusing handlers of ItemGrid are left out and TGoalGrid
    // supplies the first row.
    TKDBGrid *grid = NewGrid(new TGoalGrid(pnlPage), AName, ASource);
    AddColumn(grid, {"GOAL_TEXT", "Goal", 640, TKalmoraEvaluationColumn::Text, "", 1024});
    grid->OnDefaultValue = [this, AKind](QObject *, const QString &AField, QString &AValue) {
        // Field names are compared in capitals, so the case the dataset uses does not matter. A
        // field not listed keeps the value it came with.
        const QString field = AField.toUpper();
        // Asking for the default of ID calls the sequence service, so a new row has its key before
        // it is saved. DocumentID() is likewise read at that moment, not when the grid is built.
        if (field == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_DOCUMENT_GOAL"), 1}));
        else if (field == QLatin1String("DOCUMENT_ID"))
            AValue = QString::number(DocumentID());
        else if (field == QLatin1String("KIND"))
            AValue = QString::number(AKind);
        else if (field == QLatin1String("MET"))
            AValue = QStringLiteral("N");
    };
    // A click below the last row starts a new goal.
    grid->OnBeforeMouseDown = [grid](QObject *, Qt::MouseButton AButton, TKShiftState, int AX, int AY, bool &AHandled) {
        // Clicks on existing rows are left to the grid: with three rows, a result of 0 to 2
        // returns here, and 3 or more adds a goal. A read-only grid, one without its dataset, and
        // clicks outside the body are left alone too.
        if (AButton != Qt::LeftButton || grid->ReadOnly || !grid->IsDataSetAvailable()
            || !grid->GetBodyRect().contains(AX, AY) || grid->GetRowAtPos(AX, AY) < grid->RowCount())
            return;
        grid->AddRow(1, nullptr, true);
        // Stops the grid from handling the same click again after the row was added.
        AHandled = true;
    };
    grid->OnEditAccept = [this, ADataSetName](QObject *, int, int, QString &, bool &AAccept) {
        if (AAccept)
            MarkChanged(ADataSetName);
    };
    return grid;
}

void TKalmoraEvaluationModuleForm::BuildHistory(bool AEarlierPain)
{
    QGridLayout *grid = Section();
    TKDataSource *s = dsCannedDocument;
    AddMemo(grid, QStringLiteral("History of Diagnosis:"), s, "memHistoryOfDiagnosis", "HISTORY_OF_DIAGNOSIS");
    AddMemo(grid, QStringLiteral("Chief Complaint:"), s, "memChiefComplaint", "CHIEF_COMPLAINT");
    AddMemo(grid, QStringLiteral("PMH/PSH:"), s, "memPMHPSH", "PMH_PSH");
    AddMemo(grid, QStringLiteral("Complications/Precautions:"), s, "memComplications", "COMPLICATIONS_PRECAUTIONS");
    AddMemo(grid, QStringLiteral("Medications:"), s, "memMedications", "MEDICATIONS");
    AddMemo(grid, QStringLiteral("Location of pain/symptoms:"), s, "memSymptomsLocation", "SYMPTOMS_LOCATION");
    AddChoice(grid, QStringLiteral("Is the pain:"), s, "cbxPainStyle", "PAIN_STYLE",
              "Constant=C|Intermittent=I|Improving=V|Worsening=W|Not changing=X");
    AddChoice(grid, QStringLiteral("Is pain worse:"), s, "cbxPainTime", "PAIN_TIME", "AM=A|Noon=N|PM=P|At night=X");
    // The three levels share one caption row.
    const char *const levels = "0=0|1=1|2=2|3=3|4=4|5=5|6=6|7=7|8=8|9=9|10=10";
    auto *row = new QHBoxLayout;
    const struct
    {
        const char *Caption, *Name, *Field;
    } pain[] = {{"Now: ", "cbxNowLevel", "NOW_LEVEL"}, {"Best:", "cbxBestLevel", "BEST_LEVEL"},
                {"Worst:", "cbxWorstLevel", "WORST_LEVEL"}};
    QWidget *first = nullptr;
    for (const auto &p : pain) {
        TKComboBox *combo = Choice(s, p.Name, p.Field, levels);
        // Replaces the minimum of 120 set by Choice, so the three short lists fit side by side.
        combo->setMinimumWidth(60);
        first = first ? first : combo;
        row->addWidget(KalmoraCaptionFor(combo, QString::fromLatin1(p.Caption)));
        row->addWidget(combo);
    }
    row->addStretch(1);
    const int at = grid->rowCount();
    // A plain label, because each of the three combos already has its own caption from
    // KalmoraCaptionFor.
    grid->addWidget(new QLabel(QStringLiteral("Pain Level (0-10):"), pnlPage), at, 0);
    grid->addLayout(row, at, 1);
    AddMemo(grid, QStringLiteral("What makes pain/symptoms worse?"), s, "memPainWorse", "PAIN_WORSE_REASON");
    AddMemo(grid, QStringLiteral("What makes pain/symptoms better?"), s, "memPainBetter", "PAIN_BETTER_REASON");
    if (AEarlierPain) {
        using KalmoraEvaluationModuleLocal::YesNo;
        AddChoice(grid, QStringLiteral("Have you had this pain before?"), s, "cbxHadPainBefore", "HAD_PAIN_BEFORE", YesNo);
        AddChoice(grid, QStringLiteral("Have you had treatment for this pain before?"), s, "cbxHadTreatmentBefore",
                  "HAD_TREATMENT_BEFORE", YesNo);
        AddChoice(grid, QStringLiteral("Was it helpful?"), s, "cbxWasItHelpful", "WAS_IT_HELPFUL", YesNo);
    }
    AddMemo(grid, QStringLiteral("Occupation/job requirements:"), s, "memJobRequirements", "JOB_REQUIPMENTS");
    auto *lastWork = KalmoraRecordsParts::Bound<TKCalendarEdit>(pnlPage, s, "edtLastWorkDate", "LAST_WORK_DATE");
    AddCaptionedRow(grid, QStringLiteral("When did you last go to work?"), lastWork);
    AddMemo(grid, QStringLiteral("Prior functional status:"), s, "memPriorFunctionalStatus", "PRIOR_FUNCTIONAL_STATUS");
    AddMemo(grid, QStringLiteral("Gait/Assistive Device:"), s, "memAssistiveDevice", "ASSISTIVE_DEVICE");
}

void TKalmoraEvaluationModuleForm::BuildAssessment()
{
    QGridLayout *grid = Section();
    AddMemo(grid, QStringLiteral("Problem List:"), dsCannedDocument, "memProblemList", "PROBLEM_LIST");
    AddMemo(grid, QStringLiteral("Assessment:"), dsCannedDocument, "memAssessment", "ASSESSMENT");
}

void TKalmoraEvaluationModuleForm::BuildGoals(const QString &AShortTermCaption, bool ALongTerm)
{
    using namespace KalmoraEvaluationModuleLocal;
    // The last argument is the goal kind that new rows receive: 0 for short term, 1 for long term.
    // It must equal the Kind used when the rows are opened, or a new goal would come back in the
    // other grid or in neither.
    grdShortTermGoal = GoalGrid("grdShortTermGoal", dsShortTermGoal, ShortTermSet, 0);
    AddCaptioned(AShortTermCaption, grdShortTermGoal);
    // grdLongTermGoal then stays null, and the opening code reads that as a sign not to load
    // long-term rows.
    if (!ALongTerm)
        return;
    grdLongTermGoal = GoalGrid("grdLongTermGoal", dsLongTermGoal, LongTermSet, 1);
    AddCaptioned(QStringLiteral("Long Term Goals"), grdLongTermGoal);
}

void TKalmoraEvaluationModuleForm::BuildFrequency(QGridLayout *AGrid)
{
    edtFrequencyVisits = KalmoraRecordsParts::Bound<TKTextEdit>(pnlPage, dsCannedDocument, "edtFrequencyVisits",
                                                                "FREQUENCY_VISITS");
    edtFrequencyVisits->SetMaxLength(128);
    edtFrequencyWeeks = KalmoraRecordsParts::Bound<TKTextEdit>(pnlPage, dsCannedDocument, "edtFrequencyWeeks",
                                                               "FREQUENCY_WEEKS");
    for (TKTextEdit *e : {edtFrequencyVisits, edtFrequencyWeeks})
        e->setMinimumWidth(60);
    auto *row = new QHBoxLayout;
    row->addWidget(edtFrequencyVisits);
    // The caption of the second field joins both into one phrase: with 3 and 6 the row reads
    // "Frequency 3 visits per week for 6 weeks".
    row->addWidget(KalmoraCaptionFor(edtFrequencyWeeks, QStringLiteral("visits per week for")));
    row->addWidget(edtFrequencyWeeks);
    row->addWidget(new QLabel(QStringLiteral("weeks"), pnlPage));
    row->addStretch(1);
    const int at = AGrid->rowCount();
    AGrid->addWidget(KalmoraCaptionFor(edtFrequencyVisits, QStringLiteral("Frequency")), at, 0);
    AGrid->addLayout(row, at, 1);
}

void TKalmoraEvaluationModuleForm::BuildPlan(const QString &ARecommendationCaption)
{
    QGridLayout *grid = Section();
    TKDataSource *s = dsCannedDocument;
    AddMemo(grid, ARecommendationCaption, s, "memRecommendation", "RECOMMENDATION");
    // Adds its row to this same section, so the place of the call decides where the frequency
    // appears.
    BuildFrequency(grid);
    AddChoice(grid, QStringLiteral("Rehabilitation Potential:"), s, "cbxRHPotential", "RH_POTENTIAL",
              "Excellent=ET|Good=GD|Fair=FR|Poor=PR|Guarded=GU");
    AddMemo(grid, QStringLiteral("Treatment Plan:"), s, "memTreatmentPlan", "TREATMENT_PLAN");
    AddMemo(grid, QStringLiteral("Discharge Plan:"), s, "memDischargePlan", "DISCHARGE_PLAN");
}

void TKalmoraEvaluationModuleForm::BuildAssessmentToClosing(const QString &ARecommendationCaption)
{
    // The order of these calls is the order on the page. The stretch has to come last: it takes
    // the spare height and keeps the parts together at the top.
    BuildAssessment();
    BuildGoals(QStringLiteral("Short Term Goals:"), true);
    BuildPlan(ARecommendationCaption);
    BuildClosing();
    PageLayout()->addStretch(1);
}

void TKalmoraEvaluationModuleForm::BuildClosing()
{
    QGridLayout *grid = Section();
    // The signature date is bound to the document record, while CC below belongs to the canned
    // record, so the two are kept in different datasets.
    edtSignatureDate = KalmoraRecordsParts::Bound<TKCalendarEdit>(pnlPage, dsDocument, "edtSignatureDate", "SIGNATURE_DATE");
    AddCaptionedRow(grid, QStringLiteral("Therapist Signature Date:"), edtSignatureDate);
    memCC = AddMemo(grid, QStringLiteral("CC:"), dsCannedDocument, "memCC", "CC");
}

// ---------------------------------------------------------------------------
// Opening and saving

void TKalmoraEvaluationModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraEvaluationModuleLocal;
    // The base class must load first, since the steps below ask for rows by the document's ID. A
    // negative loaded ID means there is no document to ask for, and nothing more is opened.
    TKalmoraDocumentModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (LoadedDocumentID() < 0)
        return;
    BeginUpdate();
    // Ends the update on each way out, including an exception thrown while the chain is opening.
    TFinally done{[this] { EndUpdate(); }};
    std::vector<TOpenStep> steps{{QStringLiteral("CANNED_DOCUMENT"), QStringLiteral("Document.Canned"), dsCannedDocument}};
    for (TOpenStep &step : OpenSteps())
        steps.push_back(std::move(step));
    const QString goals = QStringLiteral("DOCUMENT_GOAL_BYTERM");
    // Both goal sets come from the same function and differ only in Kind. The null Record sends
    // the rows to the grid source.
    steps.push_back({goals, ShortTermSet, nullptr, dsShortTermGoal, 0});
    if (grdLongTermGoal)
        steps.push_back({goals, LongTermSet, nullptr, dsLongTermGoal, 1});
    OpenChain(steps);
}

void TKalmoraEvaluationModuleForm::OpenChain(const std::vector<TOpenStep> &ASteps)
{
    using namespace KalmoraEvaluationModuleLocal;
    for (const TOpenStep &step : ASteps) {
        QStringList names{QStringLiteral("DocumentID")};
        QVariantList values{DocumentID()};
        // Zero is a real kind, short term, so the test is for zero or more; the default of -1
        // leaves the parameter out.
        if (step.Kind >= 0) {
            names << QStringLiteral("Kind");
            values << step.Kind;
        }
        TDataSet *rows = nullptr;
        // Only EAbort is absorbed, leaving rows null so that the chain ends just below. Other
        // exceptions pass on to the caller, and datasets opened before stay attached.
        try {
            rows = OpenQuery(Documentation, step.Function, names, values);
        } catch (const EAbort &) {
            // The user was told; the document and its statuses stay workable.
        }
        if (!rows)
            return;
        if (step.Record)
            AddDataSource(step.DataSetName, step.Record, rows);
        else
            AddDataSource(step.DataSetName, step.Grid, rows);
        // Runs when this step's rows are attached and before the next step is queried, so it can
        // rely on this dataset and the earlier ones but not on later ones.
        if (step.After)
            step.After();
    }
}

void TKalmoraEvaluationModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // The base class may refuse the save, and then the open cells are left as they are. A call
    // naming a single dataset does not post the grids; only the one with an empty name does.
    TKalmoraDocumentModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!ADataSetName.isEmpty() || !AAllow)
        return;
    for (TKDBGrid *grid : PostedGrids())
        grid->ApplyChanges();
}

QList<TKDBGrid *> TKalmoraEvaluationModuleForm::PostedGrids() const
{
    QList<TKDBGrid *> grids;
    // The search covers nested children and runs afresh on each call, so grids added by a derived
    // form are found without being registered. TGoalGrid objects match as well, being TKDBGrids; a
    // grid with no source is passed over.
    for (TKDBGrid *grid : findChildren<TKDBGrid *>())
        if (grid->DataSource())
            grids << grid;
    return grids;
}

bool TKalmoraEvaluationModuleForm::AcceptStatus(bool AProvider, const QString &ACode)
{
    // The goal check comes first: if goals are missing, the status is refused and the base class
    // is not asked at all.
    return !TodaysGoalsMissing(ACode) && TKalmoraDocumentModuleForm::AcceptStatus(AProvider, ACode);
}
