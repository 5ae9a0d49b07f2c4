// The incident's measures, authorized providers, discharge survey and intake
// against the development server with its demo data: the default measures
// imported only while the incident has none, a measure no longer used
// refused, new rows keyed and saved, flagged providers archived at once, the
// survey's answers and the discharge and intake fields saved with the screen.
#include "ClientRecordEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "StringList.h"
#include "Variants.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace IncidentListsEndToEndTestLocal {

// Drives one incident sub-page at a time through the record form's own actions, grids and boxes,
// then reads the rows back with SQL from the same server. Each test opens the record first, goes
// to a page by its number (2 statistics, 6 discharge, 8 intake, 9 authorized providers) and reads
// that page's lists after that. Grid edits pass through two stages: the grid's ApplyChanges puts
// them into the data set, and the record's ApplyChanges sends them to the server. Imports and
// deletes are different, they write at once without a save.
class IncidentListsEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Walks the whole data set and leaves it standing at its end, not on the row it had before. A
    // test that reads a single row afterwards has to position it again with First, SetRecNo or
    // Locate.
    static QStringList Column(TDataSet *ADataSet, const char *AField)
    {
        QStringList values;
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            values << ADataSet->FieldByName(QString::fromLatin1(AField))->AsString();
        return values;
    }
    // A null or missing value becomes an empty string here, so a comparison with a text such as
    // "Y" fails instead of passing by accident.
    QString Stored(const QString &ASql) { return Server.Scalar(ASql).toString(); }
};

} // namespace IncidentListsEndToEndTestLocal

using namespace IncidentListsEndToEndTestLocal;

// Two clients cover both sides of the rule: the incident of client 101 already has measure group
// 2, incident 302 of client 102 has none.
TEST_F(IncidentListsEndToEnd, DefaultMeasuresAreImportedOnlyWhileTheIncidentHasNone)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(2);
    EXPECT_EQ(record->edtContactDate->AsDate(), QDate(2026, 10, 2)) << "the page's dates show the incident's";
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("StatisticsPage.png")));
    ASSERT_TRUE(record->dsMeasures->DataSet());
    EXPECT_EQ(Column(record->dsMeasures->DataSet(), "MEASURE_GROUPID"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(record->Measures->colValue->LookupText(QStringLiteral("2")), QStringLiteral("Pain Assessment and Follow-Up"));
    // Update lets the action work out its state from the rows as they are now, so it comes before
    // each reading of Enabled.
    record->actImportMeasures->Update();
    EXPECT_FALSE(record->actImportMeasures->Enabled()) << "the incident reports a measure already";

    // From here the variable stands for client 102's record; the expectations above belong to
    // client 101.
    record = OpenRecord(102);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(2);
    ASSERT_TRUE(record->dsMeasures->DataSet());
    // The list has to exist and be empty. A missing data set would say nothing about the import
    // rule, hence the assertion before it.
    EXPECT_EQ(record->dsMeasures->DataSet()->RecordCount(), 0);
    record->actImportMeasures->Update();
    ASSERT_TRUE(record->actImportMeasures->Enabled());
    record->actImportMeasures->Execute();
    // The defaults still in use: the retired "Self Care" and the non-default "Falls" stay out.
    EXPECT_EQ(Column(record->dsMeasures->DataSet(), "MEASURE_GROUPID"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // No ApplyChanges runs between the import and this query, so finding "1,2" proves that the
    // import itself wrote the rows.
    EXPECT_EQ(Stored(QStringLiteral("SELECT GROUP_CONCAT(MEASURE_GROUPID) FROM (SELECT MEASURE_GROUPID FROM "
                                    "INCIDENT_MEASURE WHERE INCIDENT_ID = 302 ORDER BY MEASURE_GROUPID)")),
              QStringLiteral("1,2"));
    // With two measures now present the import must switch itself off, or a second press would add
    // the defaults again.
    record->actImportMeasures->Update();
    EXPECT_FALSE(record->actImportMeasures->Enabled());
}

// Follows one measure through its whole life: offered in the list, added, keyed, saved, flagged
// and archived.
TEST_F(IncidentListsEndToEnd, ARetiredMeasureIsRefusedAndANewMeasureIsKeyedAndSaved)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(2);
    TKDBComboBoxColumn *measure = record->Measures->colValue;
    // The column's lines read "caption=number". Matching the caption together with the equals sign
    // keeps a caption from matching a longer one that merely begins with the same words.
    const auto choosable = [measure](const QString &ACaption) {
        for (int i = 0; i < measure->Items.size(); ++i)
            if (measure->Items.at(i).startsWith(ACaption + QLatin1Char('='))) {
                // The handler answers through this reference. It starts as true, so a line counts
                // as choosable unless the handler turns it down.
                bool accept = true;
                measure->OnAcceptListItem(nullptr, i, accept);
                return accept;
            }
        // Without this failure a misspelt caption would return false and quietly satisfy the test
        // that expects a refusal.
        ADD_FAILURE() << "no line " << ACaption.toStdString();
        return false;
    };
    EXPECT_FALSE(choosable(QStringLiteral("Functional Limitation - Self Care")));
    // This measure is not among the imported defaults but is still in use, so it can be chosen by
    // hand.
    EXPECT_TRUE(choosable(QStringLiteral("Falls: Risk Assessment")));

    record->actNewMeasure->Update();
    ASSERT_TRUE(record->actNewMeasure->Enabled());
    record->actNewMeasure->Execute();
    TDataSet *rows = record->dsMeasures->DataSet();
    ASSERT_EQ(rows->RecordCount(), 2);
    // The grid counts rows from 0 and SetRecNo counts from 1: row 1 here and record 2 below are
    // the same new measure.
    record->grdMeasures->ApplyChange(QStringLiteral("MEASURE_GROUPID"), 1, QStringLiteral("3"));
    record->grdMeasures->ApplyChanges();
    rows->SetRecNo(2);
    // The key is read before the record is saved, so the new row must already carry its final
    // number and its incident at this point.
    const int id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GE(id, 1000) << "from SEQ_INCIDENT_MEASURE";
    EXPECT_EQ(rows->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), 301);
    EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.Measures")));
    ASSERT_TRUE(record->ApplyChanges());
    // Incident and measure are joined into one text, so a single value checks both columns:
    // incident 301 with measure 3 gives "301:3".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID || ':' || MEASURE_GROUPID FROM INCIDENT_MEASURE WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("301:3"));

    // Flagged and deleted: archived at once, the page loaded again without it.
    record->dsMeasures->DataSet()->Locate(QStringLiteral("ID"), id);
    // The action flags the row the data set stands on, which is why the row is located by its key
    // first.
    record->actSelectCurrentMeasure->Execute();
    record->actDeleteMeasures->Update();
    ASSERT_TRUE(record->actDeleteMeasures->Enabled());
    record->actDeleteMeasures->Execute();
    // Deleting keeps the row in the table and only sets its DELETED mark, so the query still finds
    // it by its key.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM INCIDENT_MEASURE WHERE ID = %1").arg(id)), QStringLiteral("Y"));
    // The data set is asked for again rather than read through the earlier pointer, since the page
    // was loaded anew after the delete. Of the two measures the first one is left.
    EXPECT_EQ(record->dsMeasures->DataSet()->RecordCount(), 1);
    // A flag that outlived its row would make the next delete act on a measure the user no longer
    // sees.
    EXPECT_EQ(record->FMeasureSelection->Count(), 0);
}

// The two incidents are made to point at each other before the record opens: 300 gets 301 and 301
// gets 300. Whichever incident the record starts on therefore has a previous one to show.
TEST_F(IncidentListsEndToEnd, ThePreviousIncidentShowsItsCaptionWhenTheRecordOpens)
{
    // Each of Paul's incidents names another one as its previous incident.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PREVIOUS_INCIDENTID = CASE WHEN ID = 300 THEN 301 ELSE 300 END WHERE "
                               "CLIENT_ID = 101"));
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    TDataSet *incident = record->dsIncidents->DataSet();
    ASSERT_TRUE(incident && !incident->IsEmpty());
    // The expected number is taken from the row the record stands on, so the test does not depend
    // on which incident that is.
    const QString previous = incident->FieldByName(QStringLiteral("PREVIOUS_INCIDENTID"))->AsString();
    ASSERT_FALSE(previous.isEmpty());
    EXPECT_GT(record->cbxPreviousIncident->Items()->Count(), 0) << "filled without a drop-down";
    EXPECT_EQ(record->cbxPreviousIncident->AsValue(), previous);
    EXPECT_FALSE(record->cbxPreviousIncident->Text().isEmpty());
    EXPECT_NE(record->cbxPreviousIncident->Text(), previous) << "the caption, not the number";
    EXPECT_FALSE(record->IsModified()) << "filling the list changes nothing";
}

// Shows that flag, delete and reload fit together, and that the same provider number can be
// entered again after a delete.
TEST_F(IncidentListsEndToEnd, DeletingFlaggedAuthorizedProvidersArchivesThemAndLeavesNoFlag)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(9);
    ASSERT_EQ(record->pgcIncidents->currentWidget(), record->tshAuthProviders);
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("AuthProvidersPage.png")));
    TDataSet *rows = record->dsProviders->DataSet();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(record->Providers->colValue->LookupText(QStringLiteral("221")).isEmpty(), false);
    record->actDeleteProviders->Update();
    EXPECT_FALSE(record->actDeleteProviders->Enabled()) << "nothing flagged";
    rows->SetRecNo(1);
    // The row made current just before is the one that gets flagged: record 1 of the data set is
    // row 0 of the grid, whose flag image becomes 2.
    record->actSelectProvider->Execute();
    EXPECT_EQ(record->Providers->FlagImage(0), 2);
    record->actDeleteProviders->Update();
    ASSERT_TRUE(record->actDeleteProviders->Enabled());
    record->actDeleteProviders->Execute();
    // As with the measures there is no save in between; the delete action has already marked row
    // 451.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM INCIDENT_PROVIDER WHERE ID = 451")), QStringLiteral("Y"));
    ASSERT_TRUE(record->dsProviders->DataSet());
    // The source's data set is fetched anew because the delete loads the list again. One of two
    // rows is left, the one of provider 222.
    EXPECT_EQ(Column(record->dsProviders->DataSet(), "PROVIDER_ID"), QStringList{QStringLiteral("222")});
    EXPECT_EQ(record->FProviderSelection->Count(), 0);
    // The flags were dropped with the delete, so the action has nothing left to work on and must
    // be off again.
    record->actDeleteProviders->Update();
    EXPECT_FALSE(record->actDeleteProviders->Enabled());

    // A new authorized provider is saved with the screen.
    record->actNewProvider->Execute();
    // One provider is left after the delete and takes row 0, so the new line is row 1.
    record->grdProviders->ApplyChange(QStringLiteral("PROVIDER_ID"), 1, QStringLiteral("221"));
    record->grdProviders->ApplyChanges();
    ASSERT_TRUE(record->ApplyChanges());
    // A row never deleted may hold null instead of 'N', and COALESCE counts it as present. An
    // archived row for the same provider stays out, which leaves exactly the new one.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_PROVIDER WHERE INCIDENT_ID = 301 AND PROVIDER_ID = 221 "
                                    "AND COALESCE(DELETED, 'N') <> 'Y'")),
              QStringLiteral("1"));
}

// One save has to reach two places: the answers have a table of their own, while the sent date and
// the contact mark are columns of the incident.
TEST_F(IncidentListsEndToEnd, TheDischargePageSavesTheSurveysAnswersAndTheIncidentsDischargeFields)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(6);
    ASSERT_EQ(record->pgcIncidents->currentWidget(), record->tshDischarge);
    TDataSet *survey = record->dsSurveys->DataSet();
    ASSERT_TRUE(survey);
    EXPECT_EQ(Column(survey, "CODE"), (QStringList{QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")}));
    // Collecting the codes left the data set at its end, so it goes back to Q1 before the
    // question's text is read.
    survey->First();
    EXPECT_EQ(survey->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Were you seen on time?"));
    EXPECT_FALSE(record->cbxDischargeStatus->Items()->Count() == 0);
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("DischargePage.png")));

    // Row 1 is the second question, Q2, as the codes were listed in the order Q1, Q2, Q3.
    record->grdSurveys->ApplyChange(QStringLiteral("ANSWER"), 1, QStringLiteral("Very"));
    record->grdSurveys->ApplyChanges();
    // No cell editor is opened in this test, so the column's after-edit event is called by hand
    // with the row and text an editor would hand over.
    record->grdSurveys->Columns()->GetItem(2)->OnAfterEdit(nullptr, 1, QStringLiteral("Very"));
    // Typed as the user sees dates.
    record->edtSurveySent->SetAsDate(QDate(2026, 12, 1));
    // The box itself turns the date into the user's format. Its text is kept, the box emptied and
    // the same text entered again, so the test holds whatever date format is set.
    const QString typed = record->edtSurveySent->AsValue();
    record->edtSurveySent->SetAsValue(QString());
    record->edtSurveySent->ChangeValue(typed);
    record->chkNoFurtherContact->SetChecked(true);
    EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.Surveys")));
    ASSERT_TRUE(record->ApplyChanges());
    // The answer is found through the question's code, so the survey's own row numbers need not be
    // known.
    EXPECT_EQ(Stored(QStringLiteral("SELECT A.ANSWER FROM INCIDENT_SATISFACTION A JOIN SATISFACTION S ON S.ID = "
                                    "A.SATISFACTION_ID WHERE A.INCIDENT_ID = 301 AND S.CODE = 'Q2'")),
              QStringLiteral("Very"));
    // However the date was typed, it must arrive as year, month and day, here "2026-12-01", with
    // the mark stored as "Y".
    EXPECT_EQ(Stored(QStringLiteral("SELECT SURVEY_SENT || ':' || NO_FURTHER_CONTACT FROM INCIDENT WHERE ID = 301")),
              QStringLiteral("2026-12-01:Y"));
}

TEST_F(IncidentListsEndToEnd, TheIntakeStoresTheNumberOfEachAnswer)
{
    // Set before the record opens, because without intakes page 8 gives way to the statistics page
    // and the boxes below would not be on the shown page.
    Res->GlobalSettings()->SetShowClientIntake(true);
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(8);
    ASSERT_EQ(record->pgcIncidents->currentWidget(), record->tshIntake);
    EXPECT_FALSE(record->IncidentPageButton(8)->isHidden());
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("IntakePage.png")));
    // These boxes are found by their object names; a renamed one gives null and stops the test at
    // the assertion below.
    auto *health = record->findChild<TKComboBox *>(QStringLiteral("cbxIntakeGeneralHealth"));
    auto *status = record->findChild<TKComboBox *>(QStringLiteral("cbxIntakeSymptomsStatus"));
    ASSERT_TRUE(health && status);
    health->ChangeValue(QStringLiteral("3"));
    EXPECT_EQ(health->AsText(), QStringLiteral("Good"));
    // Zero is a real answer here and must not be mistaken for an empty box.
    status->ChangeValue(QStringLiteral("0"));
    EXPECT_EQ(status->AsText(), QStringLiteral("Not changing"));
    ASSERT_TRUE(record->ApplyChanges());
    // Joining with a null gives null in SQL, so this also fails when only one of the two answers
    // was stored.
    EXPECT_EQ(Stored(QStringLiteral("SELECT INTAKE_GENERALHEALTH || ':' || INTAKE_SYMPTOMS_STATUS FROM INCIDENT WHERE ID = 301")),
              QStringLiteral("3:0"));
}

// The page asked for and the page shown differ here, and the lists must follow the page shown.
TEST_F(IncidentListsEndToEnd, WithoutIntakesARecordOpenedOnTheIntakeShowsTheStatisticsWithTheirLists)
{
    Res->GlobalSettings()->SetShowClientIntake(false);
    // The names and the values are matched by position: page 6 of the record, sub-page 8, for
    // incident 301 of client 101. The module is opened directly so that the intake is asked for
    // from the very start, not reached by a button.
    Manager->ShowModule(QStringLiteral("M_0_1"),
                        {QStringLiteral("ClientID"), QStringLiteral("LocationID"), QStringLiteral("IncidentID"),
                         QStringLiteral("ActivePage"), QStringLiteral("SubActivePage")},
                        {101, 1, 301, 6, 8});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshStatistics);
    EXPECT_TRUE(record->IncidentPageButton(8)->isHidden());
    // Loading by the number asked for would leave these lists empty, so both are checked: two
    // diagnoses and one measure.
    ASSERT_TRUE(record->dsDiagnoses->DataSet());
    EXPECT_EQ(record->dsDiagnoses->DataSet()->RecordCount(), 2);
    ASSERT_TRUE(record->dsMeasures->DataSet());
    EXPECT_EQ(record->dsMeasures->DataSet()->RecordCount(), 1);
}
