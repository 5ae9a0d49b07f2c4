// "New Treatment" of a progress note (screen 20100) against the development
// server: the demo note of Paul Anderson's visit on 10 December with its two
// services, opened by ID as the note editor opens it.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraNewQuickServiceDialogModule.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace QuickServiceEndToEndLocal {

using TForm = TKalmoraNewQuickServiceDialogModuleForm;

class QuickServiceEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << (d.Content().trimmed().isEmpty() ? d.Instruction() : d.Content().trimmed());
            return Answer;
        };
        const auto call = Manager->OnModuleCallFunc;
        Manager->OnModuleCallFunc = [this, call](TKModuleManager *M, TKCustomModule *C, const QString &AService,
                                                 const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            Sent << AFunc;
            if (AFunc == QLatin1String("CreateTransaction"))
                Created << Args;
            call(M, C, AService, AFunc, Args, Result);
        };
    }

    TForm *Open()
    {
        Manager->ShowModule(20100, 0,
                            {QStringLiteral("ContextID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                             QStringLiteral("TreatingProviderID"), QStringLiteral("TimeIn"), QStringLiteral("TimeOut"),
                             QStringLiteral("ServiceDate")},
                            {906, 101, 301, 221, 600, 660, QDateTime(QDate(2026, 12, 10), QTime())});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    QVariant Stored(const QString &ASql) { return Server.Scalar(ASql); }

    QStringList Asked, Sent;
    QList<QVariantList> Created;
    int Answer = mrYes;
};

TEST_F(QuickServiceEndToEnd, OpensOnTheNotesServicesWithTheClientAndTheVisitTimes)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_STREQ(Manager->ActiveModule()->metaObject()->className(), "TKalmoraNewProgressNoteQuickServiceDialogModule");
    EXPECT_EQ(form->lblTitle->text(),
              QStringLiteral("New Treatments for %1")
                  .arg(VarToStr(Stored(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = 101")))));
    EXPECT_EQ(form->lblTimes->text(), QStringLiteral("Time in: 10:00 AM / Time out: 11:00 AM / Duration: 60 mins"));
    ASSERT_TRUE(form->Services());
    EXPECT_EQ(form->Services()->RecordCount(), 2);
    EXPECT_EQ(form->cbxTreatingProviders->AsInteger(), 221);
    // Both fees start with the codes of the incident's latest charge.
    EXPECT_EQ(form->Statistics().keys(), (QList<int>{7, 8}));
    EXPECT_EQ(form->grdStatistics->RowCount(), 2);
}

TEST_F(QuickServiceEndToEnd, OKPostsBothServicesIntoOneCommittedBatchLinkedToTheirRows)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << Asked.join('|').toStdString();
    ASSERT_EQ(Created.size(), 2);
    EXPECT_EQ(Created[0].size(), 36);
    EXPECT_EQ(Created[0].value(33).toInt(), 9061);
    EXPECT_EQ(Created[1].value(33).toInt(), 9062);
    EXPECT_EQ(Created[0].value(34).toInt(), -1);
    for (const int row : {9061, 9062}) {
        const int charge = Stored(QStringLiteral("SELECT SERVICETRANSACTION_ID FROM PROGRESSNOTE_SERVICE WHERE ID = %1").arg(row)).toInt();
        ASSERT_GT(charge, 0) << row;
        EXPECT_EQ(VarToStr(Stored(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE ID = %1").arg(charge))),
                  QStringLiteral("Y"));
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM NOTE_SERVICE_STATISTIC WHERE NOTE_ID = 906 AND "
                                        "STATISTIC_ID > 0 AND FEE_ID = (SELECT FEE_ID FROM PROGRESSNOTE_SERVICE WHERE ID = %1)")
                             .arg(row))
                      .toInt(),
                  2);
    }
    // Charged rows are not offered again.
    TForm *again = Open();
    ASSERT_TRUE(again);
    QTest::mouseClick(again->btnOK, Qt::LeftButton);
    EXPECT_EQ(Created.size(), 2);
}

TEST_F(QuickServiceEndToEnd, AFeeWithoutItsRequiredDiagnosisIsRefusedBeforeAnythingIsSaved)
{
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET DIAGNOSIS_REQUIRED = 'Y' WHERE INCIDENT_ID = 301"));
    if (Stored(QStringLiteral("SELECT COUNT(*) FROM BILLING_RULE WHERE INCIDENT_ID = 301")).toInt() == 0)
        Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE (INCIDENT_ID, ORDINAL, PARTY_ID, DIAGNOSIS_REQUIRED) VALUES "
                                   "(301, 1, 101, 'Y')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    for (int r = 0; r < form->grdStatistics->RowCount(); ++r)
        form->SetStatisticChecked(r, false);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->Hint().Text(), QStringLiteral("Diagnosis code is required."));
    EXPECT_TRUE(Created.isEmpty());
    EXPECT_FALSE(Sent.contains(QStringLiteral("UpdateProgressNoteStatistics")));
}

TEST_F(QuickServiceEndToEnd, ATimedFeeWithoutDurationIsRefused)
{
    Server.Exec(QStringLiteral("UPDATE FEE SET TIMED_FEECODE = 'Y' WHERE ID = 8"));
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET DURATION = NULL WHERE ID = 9062"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->Hint().Text(), QStringLiteral("Fee duration is required"));
    EXPECT_TRUE(Created.isEmpty());
}

TEST_F(QuickServiceEndToEnd, AnEmptyGridSavesTheDeletionsAndClosesWithOK)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    form->actDeleteServiceExecute();
    form->actDeleteServiceExecute();
    EXPECT_TRUE(form->Services()->IsEmpty());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = 906")).toInt(), 0);
    EXPECT_TRUE(Created.isEmpty());
}

} // namespace QuickServiceEndToEndLocal
