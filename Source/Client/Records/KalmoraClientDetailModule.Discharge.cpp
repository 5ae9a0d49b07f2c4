// The client record's "Discharge" and "Intake" incident pages: the
// incident's discharge information and survey dates (fields of the incident
// row, "Client.Incident") beside the answers of its discharge survey
// ("Client.Incident.Surveys"), and the intake questionnaire, also on the
// incident row. Everything waits for the screen's save.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleDischarge {

// LoadIncidentSurveys loads the survey rows under this name and the Answer column marks changes
// under it. The two uses have to agree, or an edited answer is marked under a name that its rows
// don't have.
const QString SurveysName = QStringLiteral("Client.Incident.Surveys");
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

using KalmoraRecordsParts::Bound;

using KalmoraRecordsParts::Labelled;

// A memo bound to one field of ASource, its height held between 44 and 60 pixels. That keeps a
// group with many questions short: Symptom Details alone stacks five of these memos.
TKMemo *Memo(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *m = Bound<TKMemo>(AParent, ASource, AName, AField);
    m->setMinimumHeight(44);
    m->setMaximumHeight(60);
    return m;
}

// A box for a fixed set of answers. Each item is a "caption=value" line, so "Moderately=3" is
// offered as Moderately and stands for the value 3 in the bound field. Captions can be reworded
// freely, but changing a value changes what the stored rows mean.
TKComboBox *Choice(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField,
                   const QStringList &AItems)
{
    auto *c = Bound<TKComboBox>(AParent, ASource, AName, AField);
    c->SetStyle(kbsDropdownList);
    c->SetItems(AItems);
    return c;
}

} // namespace KalmoraClientDetailModuleDischarge

// ---- discharge page ---------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::BuildDischargePage()
{
    using namespace KalmoraClientDetailModuleDischarge;
    QWidget *page = tshDischarge;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    // dsIncident has to exist already, because the controls are bound to it as they are made.
    // BuildIncidentsTab creates it before it calls this method.
    TKDataSource *ds = dsIncident;

    auto *info = new QGroupBox(QStringLiteral("Discharge Information"), page);
    info->setObjectName(QStringLiteral("grpDischargeInformation"));
    auto *g = new QGridLayout(info);
    Labelled(g, 0, QStringLiteral(" Discharge Date"),
             edtDischargeDate = Bound<TKCalendarEdit>(info, ds, "edtDischargeDate", "DISCHARGE_DATE"));
    // Kept in a local of its own class because OnRefill is set on it before it goes into the
    // member cbxDischargeStatus.
    auto *status = Bound<KalmoraRecordsParts::TKalmoraRefilledComboBox>(info, ds, "cbxDischargeStatus",
                                                                        "DISCHARGE_CATEGORYID");
    status->SetStyle(kbsDropdownList);
    // A status added on the code table meanwhile is offered too.
    status->OnRefill = [this] {
        // The handler fills the box through the member cbxDischargeStatus, which is assigned just
        // below, so it must not run before that assignment.
        TPageUpdating updating(this);
        cbxDischargeStatus->SetItems(VarToLines(CallFunc(KalmoraClientDetailModuleDischarge::Lookup, QStringLiteral("Description"),
                                                    {QStringLiteral("DISCHARGE_CATEGORY"), -1})));
    };
    Labelled(g, 1, QStringLiteral(" Discharge Status"), cbxDischargeStatus = status);
    Labelled(g, 2, QStringLiteral(" Discharge Comment"),
             edtDischargeComment = Memo(info, ds, "edtDischargeComment", "DISCHARGE_COMMENT"));
    Labelled(g, 3, QStringLiteral(" Survey Sent"), edtSurveySent = Bound<TKCalendarEdit>(info, ds, "edtSurveySent", "SURVEY_SENT"));
    Labelled(g, 4, QStringLiteral(" Survey Return"),
             edtSurveyReturn = Bound<TKCalendarEdit>(info, ds, "edtSurveyReturn", "SURVEY_RETURN"));
    Labelled(g, 5, QStringLiteral(" Survey Comment"), edtSurveyComment = Memo(info, ds, "edtSurveyComment", "SURVEY_COMMENT"));
    // This box gets no refill handler here, unlike the status box. Its list comes from
    // FillDischargeLookups, which runs with the other incident lookups.
    cbxDischargeProvider = Bound<TKComboBox>(info, ds, "cbxDischargeProvider", "DISCHARGE_PROVIDERID");
    cbxDischargeProvider->SetStyle(kbsDropdownList);
    Labelled(g, 6, QStringLiteral(" Discharge Provider"), cbxDischargeProvider);
    // The check box carries its own caption, so it bypasses Labelled and goes straight into column
    // 1 of row 7, with nothing in the caption column.
    chkNoFurtherContact = KalmoraRecordsParts::Check(info, ds, "chkNoFurtherContact", "NO_FURTHER_CONTACT", "No further contact");
    g->addWidget(chkNoFurtherContact, 7, 1);
    Labelled(g, 8, QStringLiteral(" Discharge Start Date"),
             edtDischargeStartDate = Bound<TKCalendarEdit>(info, ds, "edtDischargeStartDate", "DISCHARGE_STARTDATE"));
    // Row 9 is empty and takes all the spare height, so the rows above stay together at the top of
    // the group.
    g->setRowStretch(9, 1);
    row->addWidget(info, 1);

    auto *survey = new QGroupBox(QStringLiteral("Survey"), page);
    survey->setObjectName(QStringLiteral("grpSurvey"));
    auto *column = new QVBoxLayout(survey);
    // The survey rows have a source of their own, apart from dsIncident, because they are many
    // rows for one incident. It holds no dataset until LoadIncidentSurveys runs.
    dsSurveys = new TDataSource(this);
    grdSurveys = new TKDBGrid(survey);
    grdSurveys->setObjectName(QStringLiteral("grdSurveys"));
    grdSurveys->SetOptions({kgoHeader, kgoGrid, kgoNavigateCell, kgoSelectRow});
    // Moving past the last row must not append one, since the rows stand for the questions of the
    // survey.
    grdSurveys->AutoAppendAtEof = false;
    grdSurveys->SetDBOptions({kdoBufferRecords});
    // Appends a column and returns it, so that the caller can close or open it for editing. The
    // order of the calls fixes the column numbers: Code is 0, Description 1 and Answer 2.
    // LoadIncidentSurveys relies on Answer being 2, so a column added before it means changing
    // that number too.
    const auto text = [this](const char *AField, const char *ACaption, int AWidth) {
        auto *c = grdSurveys->AddColumn<TKDBTextColumn>();
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    // The questions come from the survey list; only the answers are typed.
    for (TKDBTextColumn *c : {text("CODE", "Code", 70), text("DESCRIPTION", "Description", 260)})
        c->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    TKDBTextColumn *answer = text("ANSWER", "Answer", 200);
    // Typing stops at 64 characters.
    answer->SetMaxLength(64);
    answer->SetOptions(answer->Options() + kcoCanEdit);
    // An answer typed into the grid does not pass through dsIncident, so its OnChange rule does
    // not see it; the survey rows are marked changed here instead. Without a saved client there is
    // nothing to store, and no mark is set.
    answer->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) {
        if (GetClientID() > 0)
            MarkChanged(KalmoraClientDetailModuleDischarge::SurveysName);
    };
    column->addWidget(grdSurveys, 1);
    row->addWidget(survey, 1);
}

void TKalmoraClientDetailModuleForm::FillDischargeLookups()
{
    using namespace KalmoraClientDetailModuleDischarge;
    // With nobody logged in the provider list is asked for with -1 in place of a user ID.
    const int user = LoginUser() ? LoginUser()->ID() : -1;
    cbxDischargeProvider->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {user})));
    // The same query as in the status box's OnRefill handler. A change to the category or the
    // arguments has to be made in both places, or the list would change its content when it is
    // refilled.
    cbxDischargeStatus->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DISCHARGE_CATEGORY"), -1})));
}

// Loads page 6, the discharge page. The flags are cleared and the page's button is checked even
// when there is no module; only the loading of the rows needs one.
void TKalmoraClientDetailModuleForm::LoadIncidentSurveys()
{
    using namespace KalmoraClientDetailModuleDischarge;
    ClearAllSelections();
    // Clicking a page button leaves it unchecked, so the code that shows a page has to check it.
    // The lookup gives null when the button does not exist.
    if (QPushButton *b = IncidentPageButton(6))
        b->setChecked(true);
    if (!Module())
        return;
    TPageUpdating updating(this);
    // When rows are shown, the cursor goes to column 2, Answer, as the Code and Description
    // columns refuse editing.
    if (ShowIncidentRows(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_SATISFACTION"), SurveysName, dsSurveys,
                         grdSurveys))
        grdSurveys->SetCurrentColumn(2);
}

// ---- intake page ---------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::BuildIntakePage()
{
    using namespace KalmoraClientDetailModuleDischarge;
    // None of the intake controls is kept in a member: their binding to dsIncident carries the
    // values both ways. A new question therefore needs just a line here and a field of that name
    // in the incident row.
    QWidget *page = tshIntake;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    TKDataSource *ds = dsIncident;
    // Makes one of the three boxes side by side. They share the width equally, and the top
    // alignment lets each keep its own height instead of stretching to the tallest.
    const auto group = [page, row](const char *AName, const char *ACaption) {
        auto *box = new QGroupBox(QString::fromLatin1(ACaption), page);
        box->setObjectName(QString::fromLatin1(AName));
        row->addWidget(box, 1, Qt::AlignTop);
        return box;
    };

    QGroupBox *symptoms = group("grpSymptomDetails", "Symptom Details");
    {
        auto *g = new QGridLayout(symptoms);
        QWidget *p = symptoms;
        Labelled(g, 0, QStringLiteral(" Preferred Appointment Info"),
                 Memo(p, ds, "edtIntakeAppointmentInfo", "INTAKE_APPOINTMENTINFO"));
        Labelled(g, 1, QStringLiteral(" Client perception of symptoms"), Memo(p, ds, "edtIntakePerception", "INTAKE_PERCEPTION"));
        // Both "past 4 weeks" scales run from 1 for the least interference to 5 for the most.
        Labelled(g, 2, QStringLiteral(" Past 4 weeks - Work interference"),
                 Choice(p, ds, "cbxIntakePainInterfered", "INTAKE_PAIN_INTERFERED",
                        {QStringLiteral("Not at all=1"), QStringLiteral("A little bit=2"), QStringLiteral("Moderately=3"),
                         QStringLiteral("Quite a bit=4"), QStringLiteral("Extremely=5")}));
        Labelled(g, 3, QStringLiteral(" Past 4 weeks - Social interference"),
                 Choice(p, ds, "cbxIntakeConditionInterfered", "INTAKE_CONDITION_INTERFERED",
                        {QStringLiteral("None of the time=1"), QStringLiteral("A little of the time=2"),
                         QStringLiteral("Some of the time=3"), QStringLiteral("Most of the time=4"),
                         QStringLiteral("All of the time=5")}));
        Labelled(g, 4, QStringLiteral(" When did symptoms start"),
                 Bound<TKCalendarEdit>(p, ds, "edtIntakeSymptomsStartDate", "INTAKE_SYMPTOMS_STARTDATE"));
        Labelled(g, 5, QStringLiteral(" What caused the symptoms to start"),
                 Memo(p, ds, "edtIntakeSymptomsCause", "INTAKE_SYMPTOMS_CAUSE"));
        Labelled(g, 6, QStringLiteral(" What makes pain better"), Memo(p, ds, "edtIntakePainBetter", "INTAKE_MAKE_PAIN_BETTER"));
        Labelled(g, 7, QStringLiteral(" What makes pain worse"), Memo(p, ds, "edtIntakePainWorse", "INTAKE_MAKE_PAIN_WORSE"));
        // These values are codes, not a scale: 0 is no change, 1 is better and 2 is worse. Sorting
        // or averaging them would mislead.
        Labelled(g, 8, QStringLiteral(" How are symptoms changing"),
                 Choice(p, ds, "cbxIntakeSymptomsStatus", "INTAKE_SYMPTOMS_STATUS",
                        {QStringLiteral("Getting better=1"), QStringLiteral("Not changing=0"),
                         QStringLiteral("Getting worse=2")}));
    }
    QGroupBox *history = group("grpTreatmentHistory", "Treatment History");
    {
        auto *g = new QGridLayout(history);
        QWidget *p = history;
        auto *witness = Bound<TKTextEdit>(p, ds, "edtIntakeSymptomsWitness", "INTAKE_SYMPTOMS_WITNESS");
        // A single-line box with its length capped at 1024 characters, where the other free-text
        // answers on this page use memos without a cap set here.
        witness->SetMaxLength(1024);
        Labelled(g, 0, QStringLiteral(" Who have you seen for your symptoms"), witness);
        Labelled(g, 1, QStringLiteral(" What previous treatments have you received"),
                 Memo(p, ds, "edtIntakePreviousTreatments", "INTAKE_PREVIOUS_TREATMENTS"));
        Labelled(g, 2, QStringLiteral(" Xray Date"), Bound<TKCalendarEdit>(p, ds, "edtIntakeXrayDate", "INTAKE_XRAY_DATE"));
        Labelled(g, 3, QStringLiteral(" CT Scan Date"), Bound<TKCalendarEdit>(p, ds, "edtIntakeCTScanDate", "INTAKE_CTSCAN_DATE"));
        Labelled(g, 4, QStringLiteral(" MRI"), Bound<TKCalendarEdit>(p, ds, "edtIntakeMRI", "INTAKE_MRI"));
        Labelled(g, 5, QStringLiteral(" Other Details"), Memo(p, ds, "edtIntakeOther", "INTAKE_OTHER"));
        Labelled(g, 6, QStringLiteral(" Other test date"), Bound<TKCalendarEdit>(p, ds, "edtIntakeOtherDate", "INTAKE_OTHERDATE"));
    }
    QGroupBox *health = group("grpHealthInformation", "Health Information");
    {
        auto *g = new QGridLayout(health);
        QWidget *p = health;
        // This scale runs opposite to the order of its lines: Excellent is 5 and Poor is 1, so a
        // higher value means better health, whereas on the interference scales a higher value
        // means worse.
        Labelled(g, 0, QStringLiteral(" General Health"),
                 Choice(p, ds, "cbxIntakeGeneralHealth", "INTAKE_GENERALHEALTH",
                        {QStringLiteral("Excellent=5"), QStringLiteral("Very good=4"), QStringLiteral("Good=3"),
                         QStringLiteral("Fair=2"), QStringLiteral("Poor=1")}));
        Labelled(g, 1, QStringLiteral(" Medical History/Surgeries"), Memo(p, ds, "edtIntakeMedicalHistory", "INTAKE_MEDICALHISTORY"));
        Labelled(g, 2, QStringLiteral(" Current medications"),
                 Memo(p, ds, "edtIntakeCurrentMedications", "INTAKE_CURRENTMEDICATIONS"));
    }
}
