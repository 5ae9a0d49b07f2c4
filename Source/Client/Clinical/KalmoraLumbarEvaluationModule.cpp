/*
 * Builds the input page of a lumbar evaluation in code and lists the data sets that fill it. The
 * constructor creates the data sources before it calls the Build methods, which pass them on to
 * the fields and grids, and the order of those calls is the order of the page from top to bottom.
 * Single answers share dsLumbarEvaluation; the row lists have a data source apiece. OpenSteps then
 * names the data for those same sources, so a new list needs a source, a grid and a step.
 */
#include "Clinical/KalmoraLumbarEvaluationModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraLumbarEvaluationModuleLocal {

// Entries are split by '|', with the text before '=' and its code after it: "Yes=Y" pairs Yes with
// Y.
const char *const Reflex = "0=0|1+=1+|2+=2+|3+=3+";
const char *const YesNo = "Yes=Y|No=N";
// The dermatomes grid's own columns; the others head the reflexes and
// proprioception above it.
constexpr int DermatomeRight = 4;
// Both indexes count from 0 through the column list in BuildNeurology. Adding, removing or moving
// a column ahead of these two there means changing the numbers here.
constexpr int DermatomeLeft = 5;

} // namespace KalmoraLumbarEvaluationModuleLocal

namespace {
// Constructed during static initialisation and never named again; removing it as unused would take
// its registration away.
const TKalmoraModuleRegistrar<TKalmoraLumbarEvaluationModule> LumbarEvaluationModuleRegistrar;
}

TKalmoraLumbarEvaluationModuleForm::TKalmoraLumbarEvaluationModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEvaluationModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraLumbarEvaluationModuleForm"));
    setWindowTitle(QStringLiteral("LUMBAR EVALUATION"));
    dsLumbarEvaluation = new TKDataSource(this);
    dsLumbarEvaluation->setObjectName(QStringLiteral("dsLumbarEvaluation"));
    dsPosture = new TDataSource(this);
    dsRangeOfMotion = new TDataSource(this);
    dsFunctionalTest = new TDataSource(this);
    dsMyotomes = new TDataSource(this);
    dsDermatomes = new TDataSource(this);
    dsSpecialTest = new TDataSource(this);
    dsPalpation = new TDataSource(this);
    // The parts around the lumbar ones come from the base form. BuildSpineHistory is given the
    // main data source, so it has to follow the line that creates dsLumbarEvaluation.
    BuildHistory(true);
    BuildSpineHistory(dsLumbarEvaluation);
    BuildMovement();
    BuildNeurology();
    BuildTests();
    BuildAssessmentToClosing(QStringLiteral("Equipment Recommendations:"));
}

// Adds the posture, range of motion, repeated movement, functional test and myotome parts, in that
// order. The repeated movements are single answers of the main record and sit between two row
// lists, so moving that call moves them on the page.
void TKalmoraLumbarEvaluationModuleForm::BuildMovement()
{
    using C = TKalmoraEvaluationColumn;
    grdPosture = PostureGrid(dsPosture);
    // Resistance takes two columns: a level coded 0 or 1, and beside it, under an empty title,
    // whether it was painful. They are separate fields, RESISTANCE_LEVEL and RESISTANCE, so one
    // can be filled without the other.
    grdRangeOfMotion = ItemGrid("grdRangeOfMotion", dsRangeOfMotion, QStringLiteral("Document.RangeOfMotion"),
                                {{"DESCRIPTION", "Lumbar AROM", 200},
                                 {"AROM", "AROM", 90, C::Text, "", 128},
                                 {"RESISTANCE_LEVEL", "Resistance", 100, C::Choice, "Strong=0|Weak=1"},
                                 {"RESISTANCE", "", 100, C::Choice, "Painful=PL|Painless=PS"}});
    AddCaptioned(QStringLiteral("Range of Motion:"), grdRangeOfMotion);
    BuildRepeatedMovements(dsLumbarEvaluation, QStringLiteral("Repeated Lumbar Flexion:"),
                           QStringLiteral("Repeated Lumbar Extension:"));
    grdFunctionalTest = FunctionalTestGrid(dsFunctionalTest, QStringLiteral("Document.FunctionalTest"));
    grdMyotomes = MyotomesGrid(dsMyotomes);
}

void TKalmoraLumbarEvaluationModuleForm::BuildNeurology()
{
    using namespace KalmoraLumbarEvaluationModuleLocal;
    using C = TKalmoraEvaluationColumn;
    QGridLayout *grid = Section();
    TKDataSource *s = dsLumbarEvaluation;
    // Row 0 is named outright because the grid is new; the Proprioception label further down uses
    // rowCount() to go below the reflex rows.
    grid->addWidget(new QLabel(QStringLiteral("Reflexes"), pnlPage), 0, 0);
    AddHeading(grid, QStringLiteral("Right"), QStringLiteral("Left"));
    // The right field is passed before the left one, matching the headings. Swapping them would
    // record each side under the other.
    AddPair(grid, QStringLiteral("(L4) Patella"), s, "PATELLA_RIGHT", Reflex, "PATELLA_LEFT", Reflex);
    AddPair(grid, QStringLiteral("(S1) Achilles"), s, "ACHILLES_RIGHT", Reflex, "ACHILLES_LEFT", Reflex);
    grid->addWidget(new QLabel(QStringLiteral("Proprioception"), pnlPage), grid->rowCount(), 0);
    AddHeading(grid, QStringLiteral("Right"), QStringLiteral("Left"));
    // Intact, Impaired and Absent are not one choice of three: each has its own Yes/No answer per
    // side, six fields in all.
    AddPair(grid, QStringLiteral("Intact"), s, "INTACT_RIGHT", YesNo, "INTACT_LEFT", YesNo);
    AddPair(grid, QStringLiteral("Impaired"), s, "IMPAIRED_RIGHT", YesNo, "IMPAIRED_LEFT", YesNo);
    AddPair(grid, QStringLiteral("Absent"), s, "ABSENT_RIGHT", YesNo, "ABSENT_LEFT", YesNo);
    // A pointer to a string literal, which lives as long as the program, so columns may go on
    // using it after this method returns.
    const char *const feeling = "Hypo=HO|Hyper=HR|Normal=NL";
    // Columns with a null field name are headings that show no data. Counted from 0, the headings
    // take 0 to 2, DESCRIPTION is 3, the two choices are 4 and 5, and more headings take 6 to 8.
    // The function at the end is therefore true for the two choices alone, and false for
    // DESCRIPTION although that column has a field.
    grdDermatomes = ItemGrid("grdDermatomes", dsDermatomes, QStringLiteral("Document.Dermatomes"),
                             {{nullptr, "Reflexes", 90, C::Heading},
                              {nullptr, "Right", 50, C::Heading},
                              {nullptr, "Left", 50, C::Heading},
                              {"DESCRIPTION", "Dermatomes", 200},
                              {"RIGHT_VALUE", "Right", 90, C::Choice, feeling},
                              {"LEFT_VALUE", "Left", 90, C::Choice, feeling},
                              {nullptr, "Proprioception", 100, C::Heading},
                              {nullptr, "Right", 50, C::Heading},
                              {nullptr, "Left", 50, C::Heading}},
                             [](int ACol) { return ACol == DermatomeRight || ACol == DermatomeLeft; });
    AddCaptioned(QStringLiteral("Dermatomes:"), grdDermatomes);
}

void TKalmoraLumbarEvaluationModuleForm::BuildTests()
{
    using C = TKalmoraEvaluationColumn;
    // Shared by the right and left columns so that both sides offer the same codes.
    const char *const result = "Positive=PE|Negative=NE";
    grdSpecialTest = ItemGrid("grdSpecialTest", dsSpecialTest, QStringLiteral("Document.SpecialTest"),
                              {{"DESCRIPTION", "Special Tests", 200},
                               {"RIGHT_VALUE", "Right", 90, C::Choice, result},
                               {"RIGHT_DEGREES", "Degrees", 70},
                               {"LEFT_VALUE", "Left", 90, C::Choice, result},
                               {"LEFT_DEGREES", "Degrees", 70}});
    AddCaptioned(QStringLiteral("Special Tests:"), grdSpecialTest);
    // Yes and No are two check columns with a field apiece, so a row can also have neither ticked,
    // which differs from a No.
    grdPalpation = ItemGrid("grdPalpation", dsPalpation, QStringLiteral("Document.Palpation"),
                            {{"DESCRIPTION", "Palpation/Observation", 200},
                             {"ANSWER_YES", "YES", 50, C::Check},
                             {"ANSWER_NO", "NO", 50, C::Check},
                             {"PLACE", "Where", 300, C::Text, "", 1024}});
    AddCaptioned(QStringLiteral("Palpation/Observation:"), grdPalpation);
    // These memos belong to the main record and not to a row list, so they get a section of their
    // own below the grids.
    QGridLayout *grid = Section();
    AddMemo(grid, QStringLiteral("Additional Tests:"), dsLumbarEvaluation, "memAdditionalTests", "ADDITIONAL_TESTS");
    AddMemo(grid, QStringLiteral("Special Tests/Imaging Results:"), dsLumbarEvaluation, "memSpecialTests",
            "SPECIAL_TESTS_IMAGING_RESULTS");
}

std::vector<TKalmoraEvaluationModuleForm::TOpenStep> TKalmoraLumbarEvaluationModuleForm::OpenSteps()
{
    // The main record uses the third place of its step; the seven row lists leave it null and use
    // the fourth. Each data source made in the constructor appears here once. The "Document."
    // names are the ones given to the grids built above, so renaming one means changing both
    // places.
    return {
        {QStringLiteral("LUMBAR_EVALUATION"), QStringLiteral("Document.LumberEvaluation"), dsLumbarEvaluation},
        {QStringLiteral("DOCUMENT_POSTURE"), QStringLiteral("Document.Posture"), nullptr, dsPosture},
        {QStringLiteral("DOCUMENT_ROM"), QStringLiteral("Document.RangeOfMotion"), nullptr, dsRangeOfMotion, 2},
        {QStringLiteral("DOCUMENT_FUNCTIONALTEST"), QStringLiteral("Document.FunctionalTest"), nullptr, dsFunctionalTest},
        {QStringLiteral("DOCUMENT_MOYOTOMES"), QStringLiteral("Document.Myotomes"), nullptr, dsMyotomes, 2},
        {QStringLiteral("DOCUMENT_DERMATOMES"), QStringLiteral("Document.Dermatomes"), nullptr, dsDermatomes, 2},
        {QStringLiteral("DOCUMENT_SPECIALTEST"), QStringLiteral("Document.SpecialTest"), nullptr, dsSpecialTest},
        {QStringLiteral("DOCUMENT_PALPATION"), QStringLiteral("Document.Palpation"), nullptr, dsPalpation},
    };
}

