/*
 * Builds the input page of a therapy evaluation in code and lists the data sets that fill it. The
 * constructor creates the four data sources first, because the Build methods hand these pointers
 * to the fields and grids they make, then calls the Build methods in the order their parts follow
 * one another down the page. Single answers go through dsGeneralEvaluation, while the row lists
 * have a plain data source apiece. Strength rows have two grids on one source: OpenSteps binds
 * both, and its strength step carries the callback that leaves one of them shown and bound.
 */
#include "Clinical/KalmoraGeneralEvaluationModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraGeneralEvaluationModuleLocal {

// A choice list is one string: entries are split by '|', with the text before '=' and its code
// after it, so "Painful=PL" pairs Painful with PL. For reflexes the text and the code are the
// same.
const char *const Reflex = "0=0|1+=1+|2+=2+|3+=3+";
const char *const Painful = "Painful=PL|Painless=PS";
const char *const Balance = "Normal=NL|Abnormal=AL";
constexpr int DescriptionWidth = 200;
// Widths of the Level, Strength and ROM columns, in that order. The strength grids and
// PlaceSideTitles both read them, so a change here moves the side titles along with the columns.
constexpr int SideWidths[] = {90, 100, 90};

} // namespace KalmoraGeneralEvaluationModuleLocal

namespace {
// Nothing refers to this object by name; it has its effect by being constructed during static
// initialisation, so it must stay although it looks unused.
const TKalmoraModuleRegistrar<TKalmoraGeneralEvaluationModule> GeneralEvaluationModuleRegistrar;
}

TKalmoraGeneralEvaluationModuleForm::TKalmoraGeneralEvaluationModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEvaluationModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGeneralEvaluationModuleForm"));
    setWindowTitle(QStringLiteral("PHYSICAL/OCCUPATIONAL THERAPY EVALUATION"));
    dsGeneralEvaluation = new TKDataSource(this);
    dsGeneralEvaluation->setObjectName(QStringLiteral("dsGeneralEvaluation"));
    dsStrength = new TDataSource(this);
    dsRangeOfMotion = new TDataSource(this);
    dsFunctionalTest = new TDataSource(this);
    BuildHistory(false);
    BuildExamination();
    BuildGrids();
    BuildAssessmentToClosing(QStringLiteral("Adaptive Equipment Recommendation:"));
}

void TKalmoraGeneralEvaluationModuleForm::BuildExamination()
{
    QGridLayout *grid = Section();
    TKDataSource *s = dsGeneralEvaluation;
    AddMemo(grid, QStringLiteral("Palpation:"), s, "memPalpation", "PALPATION");
    AddChoiceWithText(grid, QStringLiteral("Sensation:"), s, "SENSATION_LEVEL",
                      "Intact=IT|Hyposensitive=HE|Hypersensitive=HY|Pins/Needles=PN", "SENSATION");
    // A caption with no field of its own. The grid already has rows, so rowCount() gives the next
    // free one, and Skin and Edema are added after it.
    grid->addWidget(new QLabel(QStringLiteral("Skin/Edema measurements:"), pnlPage), grid->rowCount(), 0);
    AddChoice(grid, QStringLiteral("Skin:"), s, "cbxSkinMeasurements", "SKIN_MEASUREMENTS", "Warm=WM|Normal to Touch=NT");
    AddChoice(grid, QStringLiteral("Edema:"), s, "cbxEdemaMeasurements", "EDEMA_MEASUREMENTS",
              "Red=RD|Blotchy=BY|Hematoma=HA|Discolored=DD|Bruised=BD|None=NO");
    AddMemo(grid, QStringLiteral("Posture:"), s, "memPosture", "POSTURE");
    // Both calls start sections of their own, so a row added to this grid after them would still
    // appear above the reflexes.
    BuildReflexes();
    BuildBalance();
}

void TKalmoraGeneralEvaluationModuleForm::BuildReflexes()
{
    using namespace KalmoraGeneralEvaluationModuleLocal;
    QGridLayout *grid = Section();
    // The grid is new here, so the label names row 0 outright; an empty QGridLayout already
    // reports one row, and rowCount() would put the label on row 1.
    grid->addWidget(new QLabel(QStringLiteral("Reflexes:"), pnlPage), 0, 0);
    AddHeading(grid, QStringLiteral("Right"), QStringLiteral("Left"));
    // One line per reflex: caption, right field, left field. The order matches the Right and Left
    // headings above and the order AddPair takes its fields in; swapping the two names would
    // record each side under the other.
    const struct
    {
        const char *Caption, *Right, *Left;
    } rows[] = {
        {"Biceps", "BICEPS_RIGHT", "BICEPS_LEFT"},
        {"Triceps", "TRICEPS_RIGHT", "TRICEPS_LEFT"},
        {"Brachioradialis", "BRACHIORADIALIS_RIGHT", "BRACHIORADIALIS_LEFT"},
        {"Patella", "PATELLA_RIGHT", "PATELLA_LEFT"},
        {"Achilles", "ACHILLES_RIGHT", "ACHILLES_LEFT"},
    };
    for (const auto &r : rows)
        AddPair(grid, QString::fromLatin1(r.Caption), dsGeneralEvaluation, r.Right, Reflex, r.Left, Reflex);
    AddMemo(grid, QStringLiteral("Tone:"), dsGeneralEvaluation, "memTone", "TONE");
}

void TKalmoraGeneralEvaluationModuleForm::BuildBalance()
{
    using namespace KalmoraGeneralEvaluationModuleLocal;
    QGridLayout *grid = Section();
    TKDataSource *s = dsGeneralEvaluation;
    grid->addWidget(new QLabel(QStringLiteral("Balance"), pnlPage), 0, 0);
    AddChoice(grid, QStringLiteral("Static/Sit"), s, "cbxBalanceStatic", "BALANCE_STATIC", Balance);
    AddChoice(grid, QStringLiteral("Dynamic/Sit"), s, "cbxBalanceDynamic", "BALANCE_DYNAMIC", Balance);
    AddChoice(grid, QStringLiteral("Static/Stand"), s, "cbxBalanceStaticStand", "BALANCE_STATIC_STAND", Balance);
    AddChoice(grid, QStringLiteral("Dynamic/Stand"), s, "cbxBalanceDynamicStand", "BALANCE_DYNAMIC_STAND", Balance);
    grid->addWidget(new QLabel(QStringLiteral("Single leg stance time"), pnlPage), grid->rowCount(), 0);
    AddEdit(grid, QStringLiteral("Right"), s, "edtSingleLegRight", "SINGLE_LEG_STANCE_TIME_RIGHT", QStringLiteral("seconds"));
    AddEdit(grid, QStringLiteral("Left"), s, "edtSingleLegLeft", "SINGLE_LEG_STANCE_TIME_LEFT", QStringLiteral("seconds"));
    grid->addWidget(new QLabel(QStringLiteral("Tandem stance time"), pnlPage), grid->rowCount(), 0);
    AddEdit(grid, QStringLiteral("Right leg forward"), s, "edtTandemRight", "TANDEM_LEG_STANCE_TIME_RIGHT",
            QStringLiteral("seconds"));
    AddEdit(grid, QStringLiteral("Left leg forward"), s, "edtTandemLeft", "TANDEM_LEG_STANCE_TIME_LEFT",
            QStringLiteral("seconds"));
    AddMemo(grid, QStringLiteral("Special Tests/Imaging Results:"), s, "memSpecialTests", "SPECIAL_TESTS_IMAGING_RESULTS");
    AddMemo(grid, QStringLiteral("Precautions/Contraindications:"), s, "memContraindications", "CONTRAINDICATIONS");
    AddMemo(grid, QStringLiteral("Client's Stated Goals:"), s, "memClientStatedGoals", "CLIENT_STATED_GOALS");
}

void TKalmoraGeneralEvaluationModuleForm::BuildGrids()
{
    using namespace KalmoraGeneralEvaluationModuleLocal;
    using C = TKalmoraEvaluationColumn;
    const QString strength = QStringLiteral("Document.Strength");
    // The one-sided layout, built on the same data source and the same unprefixed fields as the
    // first half of grdStrength below.
    grdStrengthOld = ItemGrid("grdStrengthOld", dsStrength, strength,
                              {{"DESCRIPTION", "Strength", DescriptionWidth},
                               {"STRENGTH_LEVEL", "Level", SideWidths[0], C::Text, "", 128},
                               {"STRENGTH", "Strength", SideWidths[1], C::Choice, Painful},
                               {"RANGE_OF_MOTION", "ROM", SideWidths[2], C::Text, "", 128}});
    AddCaptioned(QStringLiteral("Strength:"), grdStrengthOld);
    // The two sides' titles sit over the new grid's column groups.
    pnlStrengthSides = new QWidget(pnlPage);
    pnlStrengthSides->setObjectName(QStringLiteral("pnlStrengthSides"));
    // The two labels are placed with move() and not by a layout, so the panel gets no height from
    // them. Without this minimum the page layout could squeeze the titles away. A font 16 pixels
    // high gives 20.
    pnlStrengthSides->setMinimumHeight(fontMetrics().height() + 4);
    lblLeft = new QLabel(QStringLiteral("Left"), pnlStrengthSides);
    lblRight = new QLabel(QStringLiteral("Right"), pnlStrengthSides);
    // grdStrength does not exist yet, so its offset is taken as 0; ChooseStrengthGrid places the
    // titles again from the real positions.
    PlaceSideTitles(0);
    PageLayout()->addWidget(pnlStrengthSides);
    // Here the left side comes first, the reverse of the reflexes: the unprefixed fields stand
    // under "Left" and the R_ fields under "Right". Both halves use the same three widths, which
    // PlaceSideTitles relies on.
    grdStrength = ItemGrid("grdStrength", dsStrength, strength,
                           {{"DESCRIPTION", "Strength", DescriptionWidth},
                            {"STRENGTH_LEVEL", "Level", SideWidths[0], C::Text, "", 128},
                            {"STRENGTH", "Strength", SideWidths[1], C::Choice, Painful},
                            {"RANGE_OF_MOTION", "ROM", SideWidths[2], C::Text, "", 128},
                            {"R_STRENGTH_LEVEL", "Level", SideWidths[0], C::Text, "", 128},
                            {"R_STRENGTH", "Strength", SideWidths[1], C::Choice, Painful},
                            {"R_RANGE_OF_MOTION", "ROM", SideWidths[2], C::Text, "", 128}});
    PageLayout()->addWidget(grdStrength);
    grdRangeOfMotion = ItemGrid("grdRangeOfMotion", dsRangeOfMotion, QStringLiteral("Document.RangeOfMotion"),
                                {{"DESCRIPTION", "Range of Motion", DescriptionWidth},
                                 {"AROM", "ROM", 200, C::Text, "", 128}});
    AddCaptioned(QStringLiteral("Range of Motion:"), grdRangeOfMotion);
    grdFunctionalTest = FunctionalTestGrid(dsFunctionalTest, QStringLiteral("Document.FunctionalTest"));
}

void TKalmoraGeneralEvaluationModuleForm::ChooseStrengthGrid()
{
    using namespace KalmoraGeneralEvaluationModuleLocal;
    // FOldStyle must already be set for the current document. Exactly one grid stays visible, the
    // side titles go with the two-sided one, and the hidden grid is taken off dsStrength so that
    // it no longer follows the rows.
    grdStrengthOld->setVisible(FOldStyle);
    grdStrength->setVisible(!FOldStyle);
    pnlStrengthSides->setVisible(!FOldStyle);
    (FOldStyle ? grdStrength : grdStrengthOld)->SetDataSource(nullptr);
    // The titles are positioned inside their panel, so the grid's x is turned into an offset from
    // the panel: a grid at 12 and a panel at 10 give 2.
    if (!FOldStyle)
        PlaceSideTitles(grdStrength->x() - pnlStrengthSides->x());
}

// "Left" over the first column after the description, "Right" over the
// first of the right side's columns.
void TKalmoraGeneralEvaluationModuleForm::PlaceSideTitles(int AGridLeft)
{
    using namespace KalmoraGeneralEvaluationModuleLocal;
    // With AGridLeft at 0, "Left" lands at 200, past the description, and "Right" at 200 + 90 +
    // 100 + 90 = 480, where R_STRENGTH_LEVEL begins.
    const int left = AGridLeft + DescriptionWidth;
    lblLeft->move(left, 0);
    lblRight->move(left + SideWidths[0] + SideWidths[1] + SideWidths[2], 0);
}

// Both grids are bound again because ChooseStrengthGrid unbinds one. Without this, a form that had
// shown a document of one style would have no rows in the grid of the other style.
std::vector<TKalmoraEvaluationModuleForm::TOpenStep> TKalmoraGeneralEvaluationModuleForm::OpenSteps()
{
    // Both strength grids show the rows until the document's style picks one.
    grdStrengthOld->SetDataSource(dsStrength);
    grdStrength->SetDataSource(dsStrength);
    // The main record fills the third place of its step; the row lists leave that null and use the
    // fourth. The "Document." names repeat those given to the grids and have to stay equal to
    // them. The callback captures this, so the steps must not outlive the form.
    return {
        {QStringLiteral("INIT_EVALUATION"), QStringLiteral("Document.GeneralEvaluation"), dsGeneralEvaluation},
        {QStringLiteral("DOCUMENT_STRENGTH"), QStringLiteral("Document.Strength"), nullptr, dsStrength, 0,
         [this] { ChooseStrengthGrid(); }},
        {QStringLiteral("DOCUMENT_ROM"), QStringLiteral("Document.RangeOfMotion"), nullptr, dsRangeOfMotion, 0},
        {QStringLiteral("DOCUMENT_FUNCTIONALTEST"), QStringLiteral("Document.FunctionalTest"), nullptr, dsFunctionalTest},
    };
}

