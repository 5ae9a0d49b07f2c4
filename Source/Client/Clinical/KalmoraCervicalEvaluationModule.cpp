/*
 * Builds the cervical evaluation page and names the datasets behind it. The constructor creates
 * the data sources, then runs the section builders, which hand those sources to the grids, choice
 * boxes and memos they add. Single answers are bound to dsCervicalEvaluation, while posture, range
 * of motion, myotomes, dermatomes and functional tests are lists with a source and grid of their
 * own. OpenSteps pairs the same sources with the datasets to be opened, so a list added to the
 * page needs a source, a grid and a step there.
 */
#include "Clinical/KalmoraCervicalEvaluationModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraCervicalEvaluationModuleLocal {

// Choice lists are written as caption=stored value and joined with a bar: "Right=R|Left=L" offers
// Right and Left and stores R or L. Changing the part after "=" changes what is stored, not only
// what is shown.
const char *const Test = "+=+|-=-";
const char *const Side = "Right=R|Left=L";
const char *const Reflex = "0=0|1+=1+|2+=2+|3+=3+";

} // namespace KalmoraCervicalEvaluationModuleLocal

namespace {
// Constructed during static initialisation, before main runs. The module's own name, M_0_Q, is the
// one the document list launches for a document of kind -2.
const TKalmoraModuleRegistrar<TKalmoraCervicalEvaluationModule> CervicalEvaluationModuleRegistrar;
}

TKalmoraCervicalEvaluationModuleForm::TKalmoraCervicalEvaluationModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEvaluationModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCervicalEvaluationModuleForm"));
    setWindowTitle(QStringLiteral("CERVICAL EVALUATION"));
    // The sources come before the builders because those pass the pointers straight into the
    // controls they create; built later, the controls would be given null.
    dsCervicalEvaluation = new TKDataSource(this);
    dsCervicalEvaluation->setObjectName(QStringLiteral("dsCervicalEvaluation"));
    dsPosture = new TDataSource(this);
    dsRangeOfMotion = new TDataSource(this);
    dsMyotomes = new TDataSource(this);
    dsDermatomes = new TDataSource(this);
    dsFunctionalTest = new TDataSource(this);
    BuildHistory(true);
    BuildSpineHistory(dsCervicalEvaluation);
    BuildMovement();
    BuildNeurology();
    BuildSpecialTests();
    // The dataset name is spelled the same way here and in OpenSteps, so a change in one place has
    // to be made in the other.
    grdFunctionalTest = FunctionalTestGrid(dsFunctionalTest, QStringLiteral("Document.FuncationalTest"));
    BuildAssessmentToClosing(QStringLiteral("Equipment Recommendations:"));
}

void TKalmoraCervicalEvaluationModuleForm::BuildMovement()
{
    using C = TKalmoraEvaluationColumn;
    grdPosture = PostureGrid(dsPosture);
    // Resistance is two answers side by side: RESISTANCE_LEVEL holds 0 or 1 for strong or weak,
    // and RESISTANCE holds PL or PS for painful or painless. The second column has no caption, so
    // it reads as part of the first.
    grdRangeOfMotion = ItemGrid("grdRangeOfMotion", dsRangeOfMotion, QStringLiteral("Document.RangeOfMotion"),
                                {{"DESCRIPTION", "Cervical AROM", 200},
                                 {"AROM", "AROM", 90, C::Text, "", 128},
                                 {"PROM", "PROM", 90, C::Text, "", 128},
                                 {"RESISTANCE_LEVEL", "Resistance", 100, C::Choice, "Strong=0|Weak=1"},
                                 {"RESISTANCE", "", 100, C::Choice, "Painful=PL|Painless=PS"}});
    AddCaptioned(QStringLiteral("Range of Motion:"), grdRangeOfMotion);
    BuildRepeatedMovements(dsCervicalEvaluation, QStringLiteral("Repeated Cervical Flexion:"),
                           QStringLiteral("Repeated Cervical Extension:"));
    QGridLayout *grid = Section();
    AddChoice(grid, QStringLiteral("Pain during movement:"), dsCervicalEvaluation, "cbxPainDuringMovement",
              "PAIN_DURING_MOVEMENT", "Yes=Y|No=N");
    AddChoice(grid, QStringLiteral("End range pain:"), dsCervicalEvaluation, "cbxEndRangePain", "END_RANGE_PAIN",
              "Yes=Y|No=N");
}

void TKalmoraCervicalEvaluationModuleForm::BuildNeurology()
{
    using namespace KalmoraCervicalEvaluationModuleLocal;
    using C = TKalmoraEvaluationColumn;
    grdMyotomes = MyotomesGrid(dsMyotomes);
    // One list serves both columns, which keeps the codes for the right and the left side alike.
    const char *const feeling = "Intact=IT|Diminished=DD|Absent=AT";
    grdDermatomes = ItemGrid("grdDermatomes", dsDermatomes, QStringLiteral("Document.Dermatomes"),
                             {{"DESCRIPTION", "Dermatomes", 240},
                              {"RIGHT_VALUE", "Right", 110, C::Choice, feeling},
                              {"LEFT_VALUE", "Left", 110, C::Choice, feeling}});
    AddCaptioned(QStringLiteral("Dermatomes:"), grdDermatomes);
    QGridLayout *grid = Section();
    TKDataSource *s = dsCervicalEvaluation;
    AddMemo(grid, QStringLiteral("Palpation:"), s, "memPalpation", "PALPATION");
    // Row indexes start at 0, so rowCount() is the first free row; the label opens a new row
    // instead of landing on the memo above.
    grid->addWidget(new QLabel(QStringLiteral("Reflexes:"), pnlPage), grid->rowCount(), 0);
    AddHeading(grid, QStringLiteral("Right"), QStringLiteral("Left"));
    // In the reflex rows the right field goes first, to stand under the Right heading added just
    // above.
    AddPair(grid, QStringLiteral("(C5-6) Brachioradialis"), s, "BRACHIORADIALIS_RIGHT", Reflex, "BRACHIORADIALIS_LEFT",
            Reflex);
    AddPair(grid, QStringLiteral("(C5-6) Biceps"), s, "BICEPS_RIGHT", Reflex, "BICEPS_LEFT", Reflex);
    AddPair(grid, QStringLiteral("(C7)    Triceps"), s, "TRICEPS_RIGHT", Reflex, "TRICEPS_LEFT", Reflex);
    // Here the pair is not right and left: the first box says which extremity was tested, the
    // second what was found.
    AddPair(grid, QStringLiteral("Coordination:"), s, "COORDINATION_EXTREMITY", "Upper extremity=U|Lower extremity=L",
            "COORDINATION", "Slow=S|Absent=A|Intact=I");
    AddChoice(grid, QStringLiteral("Proprioception:"), s, "cbxProprioception", "PROPRIOCEPTION", "Intact=I|Not Intact=N");
}

void TKalmoraCervicalEvaluationModuleForm::BuildSpecialTests()
{
    using namespace KalmoraCervicalEvaluationModuleLocal;
    QGridLayout *grid = Section();
    TKDataSource *s = dsCervicalEvaluation;
    // For tests with a single plus or minus answer. The control's name comes from the field, so
    // ROMBERG gives cbxROMBERG; the byte array is a named local so that its characters outlive the
    // AddChoice call.
    const auto test = [&](const char *ACaption, const char *AField) {
        const QByteArray name = QByteArray("cbx") + AField;
        AddChoice(grid, QString::fromLatin1(ACaption), s, name.constData(), AField, Test);
    };
    // For tests done on one side: the first box stores R or L in the side field, the second stores
    // + or - in the result field.
    const auto sided = [&](const char *ACaption, const char *ASideField, const char *AField) {
        AddPair(grid, QString::fromLatin1(ACaption), s, ASideField, Side, AField, Test);
    };
    test("Alar Ligament:", "ALAR_LIGAMENT");
    test("Cervical Compression:", "CERVICAL_COMPRESSION");
    sided("Spurling's Test:", "SPURLING_TEST_RIGHTLEFT", "SPURLING_TEST");
    sided("Adson's Test Scalene:", "ADSON_TEST_RIGHTLEFT", "ADSON_TEST");
    // Side fields do not follow one pattern (_RIGHTLEFT, _RL, _RIGHLEFT), so each call spells its
    // own out and none can be derived from the result field.
    sided("Occiput-Atlas Nodding test:", "OCCIPUT_ATLAS_NODDING_TEST_RL", "OCCIPUT_ATLAS_NODDING_TEST");
    test("Dura Test - Passive Neck Flexion:", "DURAL_TEST");
    test("Romberg:", "ROMBERG");
    sided("Clonus:", "CLONUS_RIGHTLEFT", "CLONUS");
    sided("TMJ Screen:", "TMJ_SCREEN_RIGHTLEFT", "TMJ_SCREEN");
    sided("VBI:", "VBI_RIGHLEFT", "VBI");
    test("Cervical Distraction:", "CERVICAL_DISTRACTION");
    sided("Quadrant Test:", "QUADRANT_TEST_RIGHTLEFT", "QUADRANT_TEST");
    sided("Costoclavicular:", "COSTOCLAVICULAR_RIGHTLEFT", "COSTOCLAVICULAR");
    sided("Pecs Minor:", "PECS_MINOR_RIGHLEFT", "PECS_MINOR");
    // Side and result share one field here, with N for negative, so neither helper above fits.
    AddChoice(grid, QStringLiteral("Atlas-Axis Rotation Test:"), s, "cbxAtlasAxisRotationTest", "ATLAS_AXIS_ROTATION_TEST",
              "Limited Right=R|Limited Left=L|Negative=N");
    test("Passive Scapular Adduction:", "PASSIVE_SCAPULAR_ADDUCTION");
    sided("Babinski:", "BABINSKI_RIGHTLEFT", "BABINSKI");
    AddMemo(grid, QStringLiteral("Special Tests/Imaging Results:"), s, "memSpecialTestsResults", "SPECIAL_TESTS_RESULTS");
}

std::vector<TKalmoraEvaluationModuleForm::TOpenStep> TKalmoraCervicalEvaluationModuleForm::OpenSteps()
{
    // The evaluation record goes into the third place, for a TKDataSource; the lists pass nullptr
    // there and put their plain TDataSource into the fourth. Swapping the two places would not
    // compile for a plain source.
    return {
        {QStringLiteral("CERVICAL_EVALUATION"), QStringLiteral("Document.CervicalEvaluation"), dsCervicalEvaluation},
        {QStringLiteral("DOCUMENT_POSTURE"), QStringLiteral("Document.Posture"), nullptr, dsPosture},
        {QStringLiteral("DOCUMENT_ROM"), QStringLiteral("Document.RangeOfMotion"), nullptr, dsRangeOfMotion, 1},
        {QStringLiteral("DOCUMENT_MOYOTOMES"), QStringLiteral("Document.Myotomes"), nullptr, dsMyotomes, 1},
        {QStringLiteral("DOCUMENT_DERMATOMES"), QStringLiteral("Document.Dermatomes"), nullptr, dsDermatomes, 1},
        {QStringLiteral("DOCUMENT_FUNCTIONALTEST"), QStringLiteral("Document.FuncationalTest"), nullptr, dsFunctionalTest},
    };
}

