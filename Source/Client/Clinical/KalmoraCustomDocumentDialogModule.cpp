/*
 * Lays out two pages of controls, each setting tied to a field of one of two records:
 * GLOBAL_SETTING through dsGlobalSettings or USER_SETTING through dsUserSettings. The constructor
 * makes both data sources before the pages, since a bound control is given its source when it is
 * made. The records arrive later, in KCustomModuleFormViewInitialize, and reach the controls
 * through those sources. The check boxes and caption lines are driven by the tables at the top,
 * while the font controls feed UpdateSample, which restyles the sample label.
 */
#include "Clinical/KalmoraCustomDocumentDialogModule.h"
#include "Shell/KalmoraFormText.h"
#include "Records/KalmoraRecordsParts.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraModule.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KalmoraCustomDocumentDialogModuleLocal {

// The grey text an empty edit shows in place of a value.
void GreyText(QWidget *AEdit, const QString &AText)
{
    // The placeholder belongs to the line edit inside the composite control; a control without
    // such a child is left as it is.
    if (auto *line = AEdit->findChild<QLineEdit *>())
        line->setPlaceholderText(AText);
}

// A check box of the "General" page: caption, record (global or user), field.
struct TSettingCheck
{
    // Read as UTF-8 when the page is built.
    const char *Caption;
    bool Global;
    const char *Field;
};
// The boxes appear on the page in the order of these rows. The flag decides whose setting a row
// is: "GOAL_REQUIRED" is true and changes the practice's record for everybody, while
// "AUTO_EXPAND_PHRASES" is false and changes only the signed-in user's. Field must name a field of
// the record the flag selects.
const TSettingCheck GeneralChecks[] = {
    {"Enable Associated Fee Recognition", false, "ENABLE_FEERECOGNITION"},
    {"All Documentations and Progress Notes Reports to use service location in report headers", true,
     "REPORT_DOC_USE_SERVICELOCATION"},
    {"Can not change status of completed and signed progress notes", true, "PROGRESSNOTE_READONLY_COMPLETED"},
    {"Can not change status of completed and signed documents", true, "DOCUMENT_READONLY_COMPLETED"},
    {"List documents in order of create date.", false, "DOC_SORTBY_CREATEDATE"},
    {"Carry forward initial objective & functional status on re-evaluation report", true,
     "FORWARD_INITOBJ_ON_REVAL_REPORT"},
    {"Enable MIPS/Functional Testing Automation", true, "ENABLE_PQRSFUNC_AUTOMATION"},
    {"Show active goals only during progress note/document entry", false, "SHOW_ACTIVE_GOALS_ONLY"},
    {"Today's goals must be entered with each daily note/document", true, "GOAL_REQUIRED"},
    {"Expand phrases automatically", false, "AUTO_EXPAND_PHRASES"},
    {"Automatically bring forward Goal Therapeutic Interventions", false, "BRINGFORWARD_GOAL_COMMENTS"},
    {"Long term goal is required if short term is selected", true, "REQUIRE_LONGTERM_GOAL"},
    {"Calculate duration automatically", true, "AUTO_CALC_DURATION"},
    {"Show paragraph previews", false, "SHOW_PARAGRAPH_PREVIEWS"},
    {"Enable time cross-checking", true, "TIME_CROSS_CHECKING"},
    {"Enable provider matching", true, "ENABLE_PROVIDER_MATCHING"},
    {"Time in/out is required on daily notes", true, "TIMEINOUT_REQUIRED"},
    {"Force billing provider on daily notes", true, "DAILYNOTE_FORCE_BILLINGPROVIDER"},
    {"Force daily note and service duration to match", true, "FORCE_DURATION_MATCH"},
    {"Enable multiple daily notes per provider/client per day added from the scheduler", true,
     "PROGRESSNOTE_APPOINTMENTBASED"},
    {"Enable document locking once Completed/Signed", true, "ENABLE_DOCUMENT_LOCK"},
};

// One line of the captions group: label, caption field, bring-forward field, timed field.
struct TCaptionLine
{
    // Caption and Timed are fields of the global record and BringForward one of the user's, so a
    // single line of the group edits both records. A null BringForward leaves out both check
    // boxes, and Timed is then not looked at.
    const char *Label, *Caption, *BringForward, *Timed;
};
const TCaptionLine CaptionLines[] = {
    {" Subjective", "SUBJECTIVE_CAPTION", "BRINGFORWARD_SUBJECTIVE", "SUBJECTIVE_TIMED"},
    {" Objective", "OBJECTIVE_CAPTION", "BRINGFORWARD_OBJECTIVE", "OBJECTIVE_TIMED"},
    {" Assessment", "ASSESSMENT_CAPTION", "BRINGFORWARD_ASSESSMENT", "ASSESSMENT_TIMED"},
    {" Plan", "PLAN_CAPTION", "BRINGFORWARD_PLAN", "PLAN_TIMED"},
    {" SOAP", "SOAP_CAPTION", nullptr, nullptr},
};

TKCheckBox *Check(QWidget *AParent, TKDataSource *ASource, const QString &ACaption, const char *AField)
{
    return KalmoraSettingsCheckBox(AParent, ASource, AField, ACaption);
}

using KalmoraRecordsParts::Bound;

} // namespace KalmoraCustomDocumentDialogModuleLocal

// The order matters: BuildGeneralPage and BuildProgressNotesPage pass the data sources on to the
// controls they create, so both sources must exist by then. No record is open yet at this point.
TKalmoraCustomDocumentDialogModuleForm::TKalmoraCustomDocumentDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomDocumentDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Progress Notes/Documentations"));
    dsGlobalSettings = new TKDataSource(this);
    dsGlobalSettings->setObjectName(QStringLiteral("dsGlobalSettings"));
    dsUserSettings = new TKDataSource(this);
    dsUserSettings->setObjectName(QStringLiteral("dsUserSettings"));
    BuildGeneralPage();
    BuildProgressNotesPage();
}

void TKalmoraCustomDocumentDialogModuleForm::BuildGeneralPage()
{
    using namespace KalmoraCustomDocumentDialogModuleLocal;
    tshGeneral = pgcPages->AddPage(true);
    tshGeneral->SetCaption(QStringLiteral("General"));
    auto *page = new QVBoxLayout(tshGeneral);
    // Each row picks its data source here, so moving a setting between the practice and the user
    // takes only a change of its flag, provided the other record has the field.
    for (const TSettingCheck &c : GeneralChecks)
        page->addWidget(Check(tshGeneral, c.Global ? dsGlobalSettings : dsUserSettings, QString::fromUtf8(c.Caption),
                              c.Field));
    page->addStretch(1);
}

// Builds the page from top to bottom: the font group with its sample, the captions group and then
// a grid of titles. That grid is handed on to BuildProgressNoteChoices, which continues it below
// the two title rows.
void TKalmoraCustomDocumentDialogModuleForm::BuildProgressNotesPage()
{
    using namespace KalmoraCustomDocumentDialogModuleLocal;
    tshProgressNotes = pgcPages->AddPage(false);
    tshProgressNotes->SetCaption(QStringLiteral("Progress Notes"));
    auto *page = new QVBoxLayout(tshProgressNotes);
    auto *fonts = new QGroupBox(QStringLiteral(" Progress note default font settings "), tshProgressNotes);
    page->addWidget(fonts);
    auto *fontRow = new QHBoxLayout(fonts);
    cbxFontName = Bound<TKComboBox>(fonts, dsUserSettings, "cbxFontName", "PROGRESSNOTE_FONT_NAME");
    QStringList families;
    // Items have the form "shown=stored", and both halves are the family name cut to 32
    // characters. "Arial" becomes "Arial=Arial"; a name of 40 characters loses its last 8 in both
    // halves, so what is shown and what is stored stay the same.
    for (const QString &family : QFontDatabase::families())
        families << family.left(32) + QLatin1Char('=') + family.left(32);
    cbxFontName->SetItems(families);
    edtFontSize = Bound<TKSpinEdit>(fonts, dsUserSettings, "edtFontSize", "PROGRESSNOTE_FONT_SIZE");
    lblSampleText = new QLabel(QStringLiteral("Sample Text"), fonts);
    lblSampleText->setObjectName(QStringLiteral("lblSampleText"));
    fontRow->addWidget(KalmoraCaptionFor(cbxFontName, QStringLiteral(" Font Name")));
    fontRow->addWidget(cbxFontName, 1);
    fontRow->addWidget(KalmoraCaptionFor(edtFontSize, QStringLiteral(" Font Size")));
    fontRow->addWidget(edtFontSize);
    fontRow->addWidget(lblSampleText, 1);
    // Either control refreshes the sample, and UpdateSample reads both, so the order in which they
    // are changed does not matter.
    cbxFontName->OnChange = [this](QObject *) { UpdateSample(); };
    edtFontSize->OnChange = [this](QObject *) { UpdateSample(); };

    auto *captions = new QGroupBox(QStringLiteral("Progress note captions"), tshProgressNotes);
    page->addWidget(captions);
    auto *grid = new QGridLayout(captions);
    int row = 0;
    for (const TCaptionLine &line : CaptionLines) {
        // The field name serves as the object name too, so each caption edit can be found by the
        // field it edits.
        auto *edit = Bound<TKTextEdit>(captions, dsGlobalSettings, line.Caption, line.Caption);
        grid->addWidget(KalmoraCaptionFor(edit, QString::fromLatin1(line.Label)), row, 0);
        grid->addWidget(edit, row, 1);
        // The SOAP line has no flags and fills only columns 0 and 1 of its row.
        if (line.BringForward) {
            grid->addWidget(Check(captions, dsUserSettings, QStringLiteral("Bring forward"), line.BringForward), row, 2);
            grid->addWidget(Check(captions, dsGlobalSettings, QStringLiteral("Timed"), line.Timed), row, 3);
        }
        ++row;
    }
    auto *titles = new QGridLayout;
    page->addLayout(titles);
    edtProgressNoteTitle = Bound<TKTextEdit>(tshProgressNotes, dsGlobalSettings, "edtProgressNoteTitle",
                                            "PROGRESSNOTE_REPORT_TITLE");
    edtTreatmentNoteTitle = Bound<TKTextEdit>(tshProgressNotes, dsGlobalSettings, "edtTreatmentNoteTitle",
                                             "TREATMENTNOTE_REPORT_TITLE");
    titles->addWidget(KalmoraCaptionFor(edtProgressNoteTitle, QStringLiteral(" Progress note Report Title")), 0, 0);
    titles->addWidget(edtProgressNoteTitle, 0, 1);
    titles->addWidget(KalmoraCaptionFor(edtTreatmentNoteTitle, QStringLiteral(" Treatment note Report Title")), 1, 0);
    titles->addWidget(edtTreatmentNoteTitle, 1, 1);
    // What an empty title prints as, shown without being stored.
    GreyText(edtProgressNoteTitle, QStringLiteral("PROGRESS NOTE"));
    GreyText(edtTreatmentNoteTitle, QStringLiteral("TREATMENT NOTE"));
    // Rows 0 and 1 of the grid are taken by now; the callee counts on that and starts at row 2.
    BuildProgressNoteChoices(titles);
    page->addStretch(1);
}

// Adds the number of previous notes at row 2 and the two choice combos at rows 3 and 4 of AGrid.
// The row numbers are fixed, so the caller must not have used them, and a row added to the titles
// means shifting these.
void TKalmoraCustomDocumentDialogModuleForm::BuildProgressNoteChoices(QGridLayout *AGrid)
{
    using namespace KalmoraCustomDocumentDialogModuleLocal;
    edtPreviousNotes = Bound<TKSpinEdit>(tshProgressNotes, dsUserSettings, "edtPreviousNotes", "SHOW_LASTPROGRESSNOTE_NUMBER");
    auto *previous = new QHBoxLayout;
    previous->addWidget(edtPreviousNotes);
    previous->addWidget(new QLabel(QStringLiteral("to be seen in bring-forward on SOAP note."), tshProgressNotes), 1);
    AGrid->addWidget(KalmoraCaptionFor(edtPreviousNotes, QStringLiteral(" # of previous notes")), 2, 0);
    AGrid->addLayout(previous, 2, 1);
    cbxReportStyle = Bound<TKComboBox>(tshProgressNotes, dsGlobalSettings, "cbxReportStyle", "PROGRESSNOTE_REPORT_STYLE");
    cbxReportStyle->SetItems(QStringList{QStringLiteral("Progress Note Report=0"), QStringLiteral("Treatment Note Report=1")});
    cbxTimeInOut = Bound<TKComboBox>(tshProgressNotes, dsUserSettings, "cbxTimeInOut", "PROGRESSNOTE_TIMEINOUT_OPTION");
    // The letter after "=" is the stored code: choosing "Scheduled Time" stores S. Changing a
    // letter would orphan the settings already saved with it.
    cbxTimeInOut->SetItems(QStringList{QStringLiteral("None=N"), QStringLiteral("Check In/Check Out=C"),
                                       QStringLiteral("Scheduled Time=S")});
    // Shown while no option is stored; like the grey titles, it writes nothing to the record.
    GreyText(cbxTimeInOut, QStringLiteral("Check In/Check Out"));
    const std::pair<const char *, TKComboBox *> choices[] = {{" Daily note Report Style", cbxReportStyle},
                                                             {" Auto time in/out based on", cbxTimeInOut}};
    int row = 3;
    for (const auto &[caption, box] : choices) {
        // A drop-down list takes no free text, so only the codes offered above can be entered.
        box->SetStyle(kbsDropdownList);
        AGrid->addWidget(KalmoraCaptionFor(box, QString::fromLatin1(caption)), row, 0);
        AGrid->addWidget(box, row++, 1);
    }
}

// Starts from the label's present font and replaces only what the controls give, so an empty font
// name keeps the family shown last. It reads the controls rather than the record and can therefore
// follow edits that are not saved yet.
void TKalmoraCustomDocumentDialogModuleForm::UpdateSample()
{
    QFont font = lblSampleText->font();
    const QString name = cbxFontName->AsValue();
    if (!name.isEmpty())
        font.setFamily(name);
    // An empty size leaves the sample's size as it is; one that is no number shows 10.
    const QString text = edtFontSize->AsValue().trimmed();
    if (!text.isEmpty()) {
        bool number = false;
        const int size = text.toInt(&number);
        // QFont takes only point sizes above zero, hence the fallback: "14" gives 14, while "0",
        // "-3" and "abc" all give 10.
        font.setPointSize(number && size > 0 ? size : 10);
    }
    lblSampleText->setFont(font);
}

// Runs the inherited initialisation, shows the General page whichever page was open before, and
// then opens the records in two steps. The user's settings are asked for only when the global ones
// could be opened, so a failure of the first does not lead to a second request.
void TKalmoraCustomDocumentDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    pgcPages->SetActivePage(tshGeneral);
    // Without a signed-in user the settings are requested for UserID 0.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    if (OpenSettings(QStringLiteral("Documentation.GlobalSetting"), QStringLiteral("GLOBAL_SETTING"), dsGlobalSettings))
        OpenSettings(QStringLiteral("Documentation.UserSetting"), QStringLiteral("USER_SETTING"), dsUserSettings,
                     {QStringLiteral("UserID")}, {userID});
    // Called explicitly so that the sample matches the stored font without waiting for a change in
    // either control. It runs even when the settings could not be opened.
    UpdateSample();
}

namespace KalmoraCustomDocumentDialogModuleLocal {
// Constructed during static initialisation, before any form exists, which makes the module known
// without a call from elsewhere.
const TKalmoraModuleRegistrar<TKalmoraCustomDocumentDialogModule> Registrar;
} // namespace KalmoraCustomDocumentDialogModuleLocal
