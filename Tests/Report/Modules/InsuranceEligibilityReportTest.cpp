// The insurance eligibility print: a 271 answer of three subscribers, two of
// them with benefits, gives a row per benefit in order with its subscriber's
// details; the answer is read the same when wrapped in blanks and line
// breaks; without the report's right at the login location nothing runs.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "DB.h"
#include "Modules/Finances/Report.InsuranceEligibility.h"
#include "Modules/Finances/Report.UI.InsuranceEligibility.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace InsuranceEligibilityReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Emily with three benefits, Rachel with two, Tom without any.
const QString Answer = QStringLiteral(
    "ISA*00*          *00*          *ZZ*HOUSE          *ZZ*CLINIC01       *240305*1407*^*00501*000000041*0*T*:~"
    "GS*HB*HOUSE*CLINIC01*20240305*1407*41*X*005010X279A1~ST*271*0001*005010X279A1~BHT*0022*11*10001234*20240305*1407~"
    "HL*1**20*1~NM1*PR*2*Great Plains Benefit Plan*****PI*GP001~HL*2*1*21*1~NM1*1P*1*ADAMS*CLAIRE****XX*1234567893~"
    "HL*3*2*22*0~NM1*IL*1*DAWSON*EMILY****MI*GPX104~EB*1*IND*30~EB*C*IND*30***23*500~EB*A*IND*30****-5*0.2~"
    "HL*4*2*22*0~NM1*IL*1*DAWSON*RACHEL****MI*GPX105~EB*1*IND*30~EB*F*IND*30~HSD*VS*2*WK~"
    "HL*5*2*22*0~NM1*IL*1*DAWSON*TOM****MI*GPX106~AAA*N**72*C~SE*16*0001~GE*1*41~IEA*1*000000041~");

// Reads each row's subscriber and payer as one "first|last|member id|payer" string, so a test can
// compare content and order in one step. The walk leaves the data set at its end, so call First()
// again before reading a field directly.
QStringList Rows(TDataSet *ARows)
{
    QStringList rows;
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        QStringList cells;
        for (const char *f : {"SUBSCRIBER_FIRSTNAME", "SUBSCRIBER_LASTNAME", "SUBSCRIBER_MEMBERID", "PAYOR_NAME"})
            cells << ARows->FieldByName(QLatin1String(f))->AsString();
        rows << cells.join(u'|');
    }
    return rows;
}

class InsuranceEligibilityScreen : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Members are destroyed in reverse order, so both overrides go before Host.
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory, std::function([]() -> TKalmoraCustomReportResources * {
                              return new TScriptedResources;
                          })};
    // A fixed list of one default printer, so the screen does not depend on the printers of the
    // machine that runs the test.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    // Signs in, loads one permission and opens the report's module with its contexts. Returns null
    // when the module does not open or its form is of another class, so a test asserts the result
    // before using it.
    TKalmoraInsuranceEligibilityReportModuleForm *Open(bool AGranted, const QString &AResponse)
    {
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"loginlocationid", 2}});
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        // The right is stored as location, dot, right number. Granted gives "2.32500", which
        // matches the login location 2 set above; otherwise "1.32500" holds the same right at
        // location 1 only, so a refusal comes from the location and not from an empty permission
        // list.
        t->AppendRecord({QStringLiteral("%1.32500").arg(AGranted ? 2 : 1), 0x8000});
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        delete t;
        // The two lists pair by position: the first name gets 41, the last gets AResponse. Keep
        // them in the same order and of the same length.
        TKCustomModule *module = Host.Open(
            QStringLiteral("InsuranceEligibility"),
            {QStringLiteral("InterchangeControlNumber"), QStringLiteral("PayerID"), QStringLiteral("PayerName"),
             QStringLiteral("ProviderEntity"), QStringLiteral("EDI271Response")},
            {41, QStringLiteral("GP001"), QStringLiteral("Great Plains Benefit Plan"), QStringLiteral("1"), AResponse});
        return module ? qobject_cast<TKalmoraInsuranceEligibilityReportModuleForm *>(module->Form()) : nullptr;
    }
};

} // namespace InsuranceEligibilityReportTestLocal

using namespace InsuranceEligibilityReportTestLocal;

TEST(InsuranceEligibilityReport, ARowPerBenefitOfEachSubscriberInOrder)
{
    // R is declared before the report, so it outlives it even when an ASSERT leaves the test
    // early.
    TScriptedResources R;
    TKalmoraInsuranceEligibilityReport report;
    report.SetResources(&R);
    report.PayerName = QStringLiteral("Great Plains Benefit Plan");
    report.ProviderEntity = QStringLiteral("1");
    EXPECT_FALSE(report.PrepareDatasets(0)) << "no answer, nothing to print";
    report.EDI271Response = Answer;
    report.PrepareDatasets(0);
    TDataSet *rows = report.DataSetByName(QStringLiteral("EDI271"));
    ASSERT_TRUE(rows);
    const QString emily = QStringLiteral("EMILY|DAWSON|GPX104|Great Plains Benefit Plan");
    const QString rachel = QStringLiteral("RACHEL|DAWSON|GPX105|Great Plains Benefit Plan");
    // Each EB segment makes a row: three for Emily, two for Rachel. Rachel's HSD segment adds no
    // row of its own, and Tom, who has an AAA segment but no EB, gives none.
    EXPECT_EQ(Rows(rows), (QStringList{emily, emily, emily, rachel, rachel}));
    // Rows() stopped at the end of the set; the field checks below need a current row.
    rows->First();
    // The number comes from the provider's NM1*1P segment, which stands once above the
    // subscribers, yet it is found on a subscriber's benefit row.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("PROVIDER_NPI"))->AsString(), QStringLiteral("1234567893"));
    EXPECT_FALSE(rows->FieldByName(QStringLiteral("BENEFIT_PLAN"))->AsString().isEmpty());
    EXPECT_EQ(report.FindParam(QStringLiteral("PayerName"))->Value.toString(), QStringLiteral("Great Plains Benefit Plan"));
    EXPECT_EQ(report.FindParam(QStringLiteral("ProviderEntity"))->Value.toString(), QStringLiteral("1"));
    report.SetResources(nullptr);
}

// Only the outer blanks and line breaks may go. The ISA segment is padded with blanks inside, and
// the comparison with Answer fails if those are touched.
TEST_F(InsuranceEligibilityScreen, TheContextsGoToTheReportWithTheAnswerTrimmed)
{
    auto *form = Open(true, QStringLiteral("\r\n  ") + Answer + QStringLiteral("\r\n  "));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Insurance Eligibility"));
    TKalmoraInsuranceEligibilityReport report;
    ASSERT_TRUE(form->ApplyOptions(&report, rsPreview));
    EXPECT_EQ(report.EDI271Response, Answer);
    EXPECT_EQ(report.InterchangeControlNumber, 41);
    EXPECT_EQ(report.PayerID, QStringLiteral("GP001"));
    EXPECT_EQ(report.ProviderEntity, QStringLiteral("1"));
}

// The form still opens without the right; the refusal comes from ApplyOptions, before the answer
// reaches the report.
TEST_F(InsuranceEligibilityScreen, WithoutTheRightAtTheLoginLocationNothingRuns)
{
    auto *form = Open(false, Answer);
    ASSERT_TRUE(form);
    TKalmoraInsuranceEligibilityReport report;
    EXPECT_FALSE(form->ApplyOptions(&report, rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Insurance Eligibility report at this location."));
    EXPECT_TRUE(report.EDI271Response.isEmpty()) << "nothing copied";
}
