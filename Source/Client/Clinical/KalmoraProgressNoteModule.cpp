/*
 * Shows and edits one progress note: header fields bound to a data source, four rich-text sections
 * and the actions around them. Activation takes the note's lock, fills the lists and opens the
 * record; leaving sends the changes, and deactivation gives the lock back. Each section's text
 * lives in two editors, one on the SOAP page and one on its own page, which are brought level as
 * pages change. BeforeApply writes changed sections into the record, and AfterApply drops their
 * marks once the save went through. EditableNote decides who may write, from the lock holder, the
 * edit right, the signed statuses and the note's providers. Loading and copying run in an updating
 * state, which the change handlers test so as not to take them for typing.
 */
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "Catalogue/KalmoraActionRights.h"
#include "LocaleFormat.h"
#include "Records/KalmoraRecordsParts.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FieldFormat.h"
#include "FieldValue.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "KalmoraProvidersRecords.h"
#include "ListControls/OrbelComboBox.h"
#include "Messages.h"
#include "RichTextConvert.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace KalmoraProgressNoteModuleLocal {

// The name the note's data set is registered under. The change marks use it too, so AddDataSource,
// DataSetByName, MarkChanged, ForgetChange and IsModified must agree on it.
const QString NoteSet = QStringLiteral("PROGRESSNOTE");
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// Serves twice: as the key of the add, edit and delete rights, and as the process number under
// which notes are locked and their updates announced.
constexpr int ModuleID = KalmoraScreens::NoteEditor;
constexpr int UnlockRight = KalmoraActionRights::UnlockProgressNotes;
constexpr int OtherProvidersRight = KalmoraActionRights::OtherProvidersNotes;
constexpr int TransferRight = KalmoraActionRights::TransferProgressNotes;
constexpr int TransferModule = KalmoraActionRights::TransferNotesAndDocuments;
constexpr int DocumentationSettings = KalmoraScreens::CustomizeDocumentationSettings;
// Counts characters of plain text; the RTF stored beside it may be longer.
constexpr int MaxSectionLength = 10000;
// Section captions of a locked or completed note.
const QColor LockedColor(191, 97, 106);

// Field takes the RTF of a section and TextField the plain text of the same content; WriteSections
// fills or clears the two together.
struct TSectionDecl
{
    const char *Field, *TextField, *DurationField, *Caption, *Name;
};
// The order is shared: entry i belongs to Sections[i] and tab page i + 1, and the timing flags and
// custom captions are listed in the same sequence. Moving a row here means moving it there.
const TSectionDecl SectionDecls[4] = {
    {"SUBJECTIVE", "SUBJECTIVE_TEXT", "SUBJECTIVE_DURATION", "Subjective", "Subjective"},
    {"OBJECTIVE", "OBJECTIVE_TEXT", "OBJECTIVE_DURATION", "Objective", "Objective"},
    {"ASSESSMENT", "ASSESSMENT_TEXT", "ASSESSMENT_DURATION", "Assessment", "Assessment"},
    {"PLAN_NOTE", "PLAN_TEXT", "PLAN_DURATION", "Plan", "Plan"},
};

using KalmoraRecordsParts::Bound;

// The RTF of an editor as the writer puts it, so that a text loaded and
// written back unchanged compares equal.
QByteArray EditorRtf(const QTextEdit *AEditor)
{
    return RichText::WriteRTF(*AEditor->document());
}

// Blocking the editor's signals keeps a load from reaching textChanged, and so from being judged
// as an edit. The clear comes before the test, so an empty RTF leaves an empty editor and not the
// previous note's text.
void LoadEditor(QTextEdit *AEditor, const QByteArray &ARtf)
{
    const QSignalBlocker block(AEditor);
    AEditor->document()->clear();
    if (!ARtf.isEmpty())
        RichText::ReadRTF(ARtf, *AEditor->document());
}

} // namespace KalmoraProgressNoteModuleLocal

// ---------------------------------------------------------------------------
// Building

TKalmoraProgressNoteModuleForm::TKalmoraProgressNoteModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraProgressNoteModuleForm"));
    setWindowTitle(QStringLiteral("Progress Note"));
    // Created before the Build methods run, because the controls they make are given this data
    // source.
    dsProgressNote = new TKDataSource(this);
    dsProgressNote->setObjectName(QStringLiteral("dsProgressNote"));
    // The form leaves its ground to its children: one panel carries it all.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlNote"));
    panel->setAutoFillBackground(true);
    outer->addWidget(panel);
    auto *root = new QVBoxLayout(panel);
    root->setContentsMargins(4, 4, 4, 4);
    // The header, pages and format bar go into the same vertical layout, so the order of these
    // calls is their order on screen.
    BuildHeader(this, root);
    BuildPages(this, root);
    BuildFormatBar(this, root);
    BuildActions();
    OnViewResume = [this](QObject *, TKCustomModule *) { Resumed(); };
    // Loading also changes the data source; without the test a note just opened would at once be
    // marked as changed.
    dsProgressNote->OnChange = [this](QObject *) {
        if (!IsUpdating())
            UpdateChangeMark();
    };
}

TKalmoraProgressNoteModuleForm::~TKalmoraProgressNoteModuleForm() = default;

void TKalmoraProgressNoteModuleForm::BuildHeader(QWidget *AParent, QVBoxLayout *ARoot)
{
    using namespace KalmoraProgressNoteModuleLocal;
    auto *top = new QGridLayout;
    ARoot->addLayout(top);
    cbxPrimaryProviders = Bound<TKComboBox>(AParent, dsProgressNote, "cbxPrimaryProviders", "PROVIDER_ID");
    cbxCoProviders = Bound<TKComboBox>(AParent, dsProgressNote, "cbxCoProviders", "CO_PROVIDERID");
    cbxDoctors = Bound<TKComboBox>(AParent, dsProgressNote, "cbxDoctors", "DOCTOR_ID");
    cbxDoctors->SetDropdownCount(20);
    cbxDoctors->SetDropdownWidth(300);
    cbxIncidents = Bound<TKComboBox>(AParent, dsProgressNote, "cbxIncidents", "INCIDENT_ID");
    const std::pair<const char *, TKComboBox *> combos[] = {{"PROVIDER:", cbxPrimaryProviders},
                                                            {"CO PROVIDER:", cbxCoProviders},
                                                            {"DOCTOR:", cbxDoctors},
                                                            {"INCIDENT:", cbxIncidents}};
    // A caption and its box take a column each. The increment after the caption leaves col on the
    // box, so the stretch goes there: PROVIDER has columns 0 and 1, INCIDENT 6 and 7, with stretch
    // 2 on column 7.
    int col = 0;
    for (const auto &[caption, box] : combos) {
        top->addWidget(KalmoraCaptionFor(box, QString::fromLatin1(caption)), 0, col++);
        // The boxes take the spare width, not their captions; the incident,
        // with its date and description, twice as much.
        top->setColumnStretch(col, box == cbxIncidents ? 2 : 1);
        top->addWidget(box, 0, col++);
        box->SetStyle(kbsDropdownList);
    }
    cbxPrimaryStatus = Bound<TKComboBox>(AParent, dsProgressNote, "cbxPrimaryStatus", "STATUS_PRIMARY");
    cbxSecondaryStatus = Bound<TKComboBox>(AParent, dsProgressNote, "cbxSecondaryStatus", "STATUS_SECONDARY");
    edtServiceDate = Bound<TKCalendarEdit>(AParent, dsProgressNote, "edtServiceDate", "SERVICE_DATE");
    edtTimeIn = Bound<TKTimeEdit>(AParent, dsProgressNote, "edtTimeIn", "TIME_IN");
    edtTimeout = Bound<TKTimeEdit>(AParent, dsProgressNote, "edtTimeout", "TIME_OUT");
    edtTreatmentDuration = Bound<TKNumericEdit>(AParent, dsProgressNote, "edtTreatmentDuration", "TREATMENT_DURATION");
    edtTreatmentDuration->SetPrecision(0);
    edtServiceDate->setMinimumWidth(110);
    for (QWidget *w : std::initializer_list<QWidget *>{edtTimeIn, edtTimeout, edtTreatmentDuration})
        w->setMinimumWidth(64);
    lblAppointmentLength = new QLabel(AParent);
    lblAppointmentLength->setObjectName(QStringLiteral("lblAppointmentLength"));
    // Hidden until ShowAppointmentLength gets more than 0 minutes from the server.
    lblAppointmentLength->setVisible(false);
    // The statuses, dates and times wrap onto a second line where the
    // screen is too narrow for one, each caption staying with its box.
    auto *statusRow = new QWidget(AParent);
    statusRow->setObjectName(QStringLiteral("pnlNoteStatus"));
    auto *second = new TKalmoraFlowLayout(statusRow, 6);
    second->setContentsMargins(0, 0, 0, 0);
    ARoot->addWidget(statusRow);
    // One group widget for a caption and its field makes the flow layout wrap them as a unit.
    const auto pair = [statusRow, second](std::initializer_list<QWidget *> AWidgets) {
        auto *group = new QWidget(statusRow);
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : AWidgets)
            row->addWidget(w);
        second->addWidget(group);
    };
    pair({KalmoraCaptionFor(cbxPrimaryStatus, QStringLiteral("Provider status")), cbxPrimaryStatus});
    pair({KalmoraCaptionFor(cbxSecondaryStatus, QStringLiteral("Co-provider status")), cbxSecondaryStatus});
    pair({KalmoraCaptionFor(edtServiceDate, QStringLiteral("Service Date")), edtServiceDate, lblAppointmentLength});
    pair({KalmoraCaptionFor(edtTimeIn, QStringLiteral(" Time In")), edtTimeIn});
    pair({KalmoraCaptionFor(edtTimeout, QStringLiteral(" Time Out")), edtTimeout});
    pair({KalmoraCaptionFor(edtTreatmentDuration, QStringLiteral(" Treatment Duration")), edtTreatmentDuration,
          new QLabel(QStringLiteral("Mins"), AParent)});
    BindHeaderEvents();
}

// Picking a status runs in two steps: OnAcceptListItem checks the pick and has the server store
// it, then OnListItemChange brings the record, the controls and a wanted print into line. The
// lambdas are made once for each side, with provider telling which.
void TKalmoraProgressNoteModuleForm::BindHeaderEvents()
{
    for (TKComboBox *status : {cbxPrimaryStatus, cbxSecondaryStatus}) {
        status->SetStyle(kbsDropdownList);
        status->setMinimumWidth(150);
        const bool provider = status == cbxPrimaryStatus;
        // Built anew each time the list is asked for, because the signed choice depends on rights
        // and on the provider boxes as they stand.
        status->OnListSource = [this, provider](QObject *, TStrings *AList) {
            AList->Clear();
            for (const QString &line : StatusChoices(provider))
                AList->Add(line);
        };
        // The row picked is one of the list just shown, which the note's
        // provider decides as it stands now; the items follow that list, so
        // that the pick is found among them afterwards.
        status->OnAcceptListItem = [this, status, provider](QObject *, int AIndex, bool &AAccept) {
            const QStringList shown = StatusChoices(provider);
            status->SetItems(shown);
            // An index outside the list gives an empty letter, which AcceptStatus accepts without
            // sending anything.
            AAccept = AcceptStatus(provider, AIndex >= 0 && AIndex < shown.size()
                                                 ? TKCustomComboBox::ValuePart(shown.at(AIndex))
                                                 : QString());
        };
        status->OnListItemChange = [this, status](QObject *, const QString &) {
            if (IsUpdating())
                return;
            // A status is chosen from its list and stored by the server; a key
            // that blanks the box (Delete) chooses nothing: the box shows the
            // status held again, and no save is left to refuse it.
            const QString held = FieldValue::Text(NoteRecord(), status->FieldName().toLatin1().constData());
            // An empty FCommittedStatus tells a blanked box from a pick the server has just
            // stored. RemoveChange then takes back the pending change, as restoring the text alone
            // would leave a blank status waiting to be saved.
            if (status->AsValue().isEmpty() && FCommittedStatus.first.isEmpty() && !held.isEmpty()) {
                status->SetAsValue(held);
                dsProgressNote->RemoveChange(status->FieldName());
                return;
            }
            KalmoraClinicalControls::TakeServerStatus(dsProgressNote, FCommittedStatus);
            UpdateStatusControls();
            // Printing waits until the status is taken over and the controls are updated. The flag
            // is cleared before Execute, so a change event raised by the printing cannot print a
            // second time.
            if (FAutoPrint) {
                FAutoPrint = false;
                if (actPrint)
                    actPrint->Execute();
            }
        };
    }
    cbxCoProviders->OnListItemChange = [this](QObject *, const QString &) {
        if (!IsUpdating())
            CoProviderChanged();
    };
    // Loading and an emptied box are passed over; a provider chosen by the user removes a hint
    // still showing and asks for the appointment length again, which depends on him.
    cbxPrimaryProviders->OnListItemChange = [this](QObject *, const QString &AText) {
        if (IsUpdating() || AText.isEmpty())
            return;
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
        ShowAppointmentLength();
    };
    edtServiceDate->OnChange = [this](QObject *) {
        if (!IsUpdating() && !edtServiceDate->AsValue().isEmpty())
            ShowAppointmentLength();
    };
    // No updating test is needed here, as TimesChanged makes it itself.
    edtTimeIn->OnChange = [this](QObject *) { TimesChanged(); };
    edtTimeout->OnChange = [this](QObject *) { TimesChanged(); };
}

// Called twice for each section, with ASoap true for the SOAP page and false for the section's own
// page. The section's caption and field names must be filled before the first call, since object
// names and the duration binding are taken from them.
void TKalmoraProgressNoteModuleForm::BuildSectionParts(TSection &ASection, QWidget *AParent, QVBoxLayout *ALayout,
                                                       bool ASoap)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // Keeps the object names of the two views apart: edtPlan on the SOAP page, edtPlan2 on the
    // section's own page.
    const QString suffix = ASoap ? QString() : QStringLiteral("2");
    const QString name = ASection.Caption;
    auto *editor = new QTextEdit(AParent);
    editor->setObjectName(QStringLiteral("edt") + name + suffix);
    editor->setAcceptRichText(true);
    auto *duration = new TKNumericEdit(AParent);
    duration->setObjectName(QStringLiteral("edt") + name + QStringLiteral("Duration") + suffix);
    duration->SetDataSource(dsProgressNote);
    // Both views bind their duration box to the same field, so there is one duration for each
    // section, unlike the text, which is copied between two editors.
    duration->SetFieldName(ASection.DurationField);
    duration->SetPrecision(0);
    auto *label = new QLabel(QLatin1Char(' ') + name, AParent);
    label->setObjectName(QStringLiteral("lbl") + name + suffix);
    label->setBuddy(editor);
    auto *durationCaption = KalmoraCaptionFor(duration, QStringLiteral("Duration"));
    auto *mins = new QLabel(QStringLiteral("Mins"), AParent);
    auto *bar = new QHBoxLayout;
    bar->addWidget(label, 1);
    bar->addWidget(durationCaption);
    bar->addWidget(duration);
    bar->addWidget(mins);
    if (ASoap) {
        ASection.DictateButton = new QToolButton(AParent);
        ASection.DictateButton->setObjectName(QStringLiteral("btnDictate") + name);
        bar->addWidget(ASection.DictateButton);
    }
    ALayout->addLayout(bar);
    ALayout->addWidget(editor, 1);
    // After both calls the list holds six widgets, three for each view, so the start-up code can
    // show or hide a section's timing on both pages in one loop.
    ASection.DurationParts << durationCaption << duration << mins;
    if (ASoap) {
        ASection.Soap = editor;
        ASection.SoapLabel = label;
        ASection.SoapDuration = duration;
    } else {
        ASection.Single = editor;
        ASection.SingleLabel = label;
        ASection.SingleDuration = duration;
    }
    // The lambda below keeps this address, so the sections must stay where they are as long as the
    // editors live.
    TSection *section = &ASection;
    connect(editor, &QTextEdit::textChanged, this, [this, section, editor] {
        // A text of 10,050 characters loses the 50 after position 10,000. The removal raises
        // textChanged again from inside this handler; that inner run finds the length within the
        // limit and goes straight on to SectionEdited.
        if (editor->toPlainText().size() > MaxSectionLength) {
            // The stored section is limited; drop what was typed past it.
            QTextCursor c(editor->document());
            c.setPosition(MaxSectionLength);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        if (!IsUpdating())
            SectionEdited(*section);
    });
    // The cursor also moves when code changes a text; the focus test lets only the editor the user
    // is in become the current one.
    connect(editor, &QTextEdit::cursorPositionChanged, this, [this, editor] {
        if (editor->hasFocus())
            EditorEntered(editor);
    });
}

void TKalmoraProgressNoteModuleForm::BuildPages(QWidget *AParent, QVBoxLayout *ARoot)
{
    using namespace KalmoraProgressNoteModuleLocal;
    pgcSOAP = new QTabWidget(AParent);
    pgcSOAP->setObjectName(QStringLiteral("pgcSOAP"));
    auto *body = new QHBoxLayout;
    ARoot->addLayout(body, 1);
    body->addWidget(pgcSOAP, 1);
    BuildParagraphPane(AParent, body);
    tshSOAP = new QWidget(pgcSOAP);
    tshSOAP->setObjectName(QStringLiteral("tshSOAP"));
    auto *soap = new QVBoxLayout(tshSOAP);
    // The SOAP page must be the first tab. The methods that handle pages take index 0 for it and
    // read page n as Sections[n - 1], so a tab put in between would send text to the wrong
    // section.
    pgcSOAP->addTab(tshSOAP, QStringLiteral("SOAP"));
    for (int i = 0; i < 4; ++i) {
        // Copied from the declarations before the parts are built, because BuildSectionParts reads
        // the caption and the duration field from the section.
        TSection &s = Sections[i];
        s.Field = QString::fromLatin1(SectionDecls[i].Field);
        s.TextField = QString::fromLatin1(SectionDecls[i].TextField);
        s.DurationField = QString::fromLatin1(SectionDecls[i].DurationField);
        s.Caption = QString::fromLatin1(SectionDecls[i].Caption);
        BuildSectionParts(s, tshSOAP, soap, true);
    }
    for (TSection &s : Sections) {
        s.Page = new QWidget(pgcSOAP);
        s.Page->setObjectName(QStringLiteral("tsh") + s.Caption);
        auto *layout = new QVBoxLayout(s.Page);
        BuildSectionParts(s, s.Page, layout, false);
        pgcSOAP->addTab(s.Page, s.Caption);
    }
    // Connected after the tabs are in, as adding the first one already emits currentChanged, when
    // there is no page to copy text from.
    connect(pgcSOAP, &QTabWidget::currentChanged, this, [this](int AIndex) { PageChanged(AIndex); });
}

// Each row carries where to store the action, its name and caption, a test for enabling it and
// what it runs. A null entry is filled in elsewhere: actUnlock gets its update handler just below.
void TKalmoraProgressNoteModuleForm::BuildActions()
{
    using namespace KalmoraProgressNoteModuleLocal;
    AddActionRows(
        actPublics,
        {
            {&actPrevious, "actPrevious", "Previous progress note", nullptr, -1,
             [this] { return Offers(KalmoraScreenActions::NotePrevious); }, [this] { Navigate(-1); }},
            {&actToday, "actToday", "Today's progress note", nullptr, -1,
             [this] { return Offers(KalmoraScreenActions::NoteToday); }, [this] { Navigate(0); }},
            {&actNext, "actNext", "Next progress note", nullptr, -1,
             [this] { return Offers(KalmoraScreenActions::NoteNext); }, [this] { Navigate(1); }},
            {&actSave, "actSave", "Save", nullptr, 49, [this] { return IsModified(); }, [this] { SaveNote(); }},
            {&actDelete, "actDelete", "Delete progress note", nullptr, -1,
             [this] { return ProgressNoteID() > 0 && Granted(ModuleID, KALMORA_PERMISSION_DELETE); },
             [this] { DeleteNote(); }},
            {&actUnlock, "actUnlock", "Unlock", nullptr, -1, nullptr, [this] { UnlockNote(); }},
            // Bound by the note actions.
            {&actPrint, "actPrint", "Print progress note", nullptr, -1, nullptr, nullptr},
        });
    // Without the right the action is not shown at all; with it, it is enabled only while LockedBy
    // names a holder.
    actUnlock->OnUpdate = [this](TCustomAction *A) {
        A->SetVisible(Granted(UnlockRight, KALMORA_PERMISSION_ACCESS));
        A->SetEnabled(!LockedBy().isEmpty() && Granted(UnlockRight, KALMORA_PERMISSION_ACCESS));
    };
    // Stays disabled until the note actions bind it, which is why it must exist before
    // BuildNoteActions runs.
    actPrint->SetEnabled(false);
    BuildParagraphActions();
    BuildDictationActions();
    BuildSpellingAction();
    BuildNoteActions();
}

// ---------------------------------------------------------------------------
// Contexts and values

int TKalmoraProgressNoteModuleForm::ProgressNoteID() const
{
    // Gives -1 without a module, and DeleteNote sets -1 on purpose. Callers take any number not
    // above 0 as a note that is not stored.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ProgressNoteID"))) : -1;
}

int TKalmoraProgressNoteModuleForm::ClientID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ClientID"))) : -1;
}

QString TKalmoraProgressNoteModuleForm::LockedBy() const
{
    // Reads what activation put into the context from LockProcess. Empty means that nobody else
    // holds the note, and EditableNote relies on that.
    return Module() ? VarToStr(Module()->GetContexts(QStringLiteral("LockedBy"))) : QString();
}

QVariant TKalmoraProgressNoteModuleForm::NoteValue(const QString &AField) const
{
    return dsProgressNote->ValueByName(AField);
}

int TKalmoraProgressNoteModuleForm::IntValue(const QString &AField) const
{
    const QVariant v = NoteValue(AField);
    // A missing or empty value becomes 0, so callers can test for "no provider" with < 1.
    return v.isValid() && !VarToStr(v).isEmpty() ? VarToInt(v) : 0;
}

int TKalmoraProgressNoteModuleForm::UserProviderID() const
{
    // A user who is not a provider, or no login at all, counts as 0.
    return LoginUser() ? LoginUser()->ProviderID() : 0;
}

// ---------------------------------------------------------------------------
// Life cycle

void TKalmoraProgressNoteModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const TKalmoraGlobalSettings *g = GlobalSettings();
    // Same order as the sections. Without global settings all four are false and the duration
    // parts are hidden.
    const bool timed[4] = {g && g->SubjectiveTimed(), g && g->ObjectiveTimed(), g && g->AssessmentTimed(),
                           g && g->PlanTimed()};
    for (int i = 0; i < 4; ++i)
        for (QWidget *w : Sections[i].DurationParts)
            w->setVisible(timed[i]);
    // With automatic calculation the total comes from the two times, so typing into it is closed.
    edtTreatmentDuration->SetReadOnly(g && g->AutoCalcDuration());
    // Under the update PageChanged still notes the page shown, but neither copies text between
    // views nor writes the context back.
    BeginUpdate();
    const int page = Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ActivePage"))) : 0;
    // A stored 2 opens the Objective page; anything outside 1 to 4 falls back to the SOAP page.
    pgcSOAP->setCurrentIndex(page >= 1 && page <= 4 ? page : 0);
    EndUpdate();
}

// The order counts: the lock is asked for first and its holder stored, because opening the note
// and setting the controls both depend on LockedBy. Then either the unsent text of the same note
// is kept, or everything is loaded afresh and the change marks are dropped.
void TKalmoraProgressNoteModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraProgressNoteModuleLocal;
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    SuspendMainWindow();
    // Runs on each way out, the early returns and an exception included, so the main window does
    // not stay suspended.
    TFinally resume{[this] { ResumeMainWindow(); }};
    const int note = ProgressNoteID();
    // Back on the note whose save failed when the screen was left: what the
    // user typed stays on screen for the next save, unless another user
    // holds the note by now.
    const bool unsent = FLockedNoteID <= 0 && note > 0 && FLoadedNoteID == note && NoteRecord() && IsModified();
    // Only who may add or change notes takes the lock (the server refuses
    // anyone else); a reader's screen is read-only anyway.
    // A new note, not stored yet, has nothing to lock.
    const bool mayLock =
        note > 0 && (Granted(ModuleID, KALMORA_PERMISSION_ADD) || Granted(ModuleID, KALMORA_PERMISSION_EDIT));
    const QString holder = mayLock ? LockProcess(ModuleID, note) : QString();
    if (Module())
        Module()->SetContexts(QStringLiteral("LockedBy"), holder);
    FLockedNoteID = mayLock ? note : -1;
    SubscribeMessage(KalmoraProcessUpdateMessage);
    // Returns before anything is reloaded, so the typed text and its marks survive. The caption
    // and the incident panels lie outside this form and may show another screen's data by now, so
    // they are set again.
    if (unsent && holder.isEmpty()) {
        ShowNoteCaption(NoteRecord());
        ShowIncidentPanels(NoteRecord());
        UpdateStatusControls();
        return;
    }
    // Cleared before loading: if the note cannot be opened, the next activation must not take the
    // old content for the unsent text of this note.
    FLoadedNoteID = -1;
    SetEditorFonts();
    BeginUpdate();
    LoadLists();
    const bool opened = OpenNote();
    EndUpdate();
    // Loading is no edit. The mark, FUnsent and the flags of the sections go together, because
    // UpdateChangeMark would set the mark again from any one left over.
    ForgetChange(NoteSet);
    FUnsent = false;
    for (TSection &s : Sections)
        s.Changed = false;
    if (!opened)
        return;
    FLoadedNoteID = note;
    LoadParagraphs();
    UpdateStatusControls();
    ShowAppointmentLength();
    // The editor is not visible when another page was restored, and a read-only one has no use for
    // the cursor.
    if (Sections[0].Soap->isVisible() && !Sections[0].Soap->isReadOnly())
        Sections[0].Soap->setFocus();
}

// Saves through ApplyChanges, whose exception goes on to the caller, where SaveOnLeave uses
// SendChanges and gets a yes or no. The release guard stands before the save, so it runs after it
// in both outcomes.
void TKalmoraProgressNoteModuleForm::KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraProgressNoteModuleLocal;
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewDeactivate(Sender, AModule);
    // The lock goes whatever the save does: a failed save must not leave
    // colleagues reading "Locked by" until this session ends. The text stays
    // on screen, marked, for the next save.
    const TFinally release{[this, locked = std::exchange(FLockedNoteID, -1)] {
        UnsubscribeMessage(KalmoraProcessUpdateMessage);
        if (locked <= 0)
            return;
        // The guard may run while the save's exception is on its way out; a second exception
        // leaving it then would end the program.
        try {
            UnlockProcess(ModuleID, locked);
        } catch (const std::exception &) {
            // The server drops the lock with the session; the save's error is the one to show.
        }
    }};
    // The view goes whatever the save does: its failure reaches the caller.
    if (Editable())
        ApplyChanges();
    else
        ClearChanges();
}

// Leaving sends what the user typed; a note he cannot edit sends nothing, not
// even a write of his that failed before (it would fail again on every
// leave, or land over the holder's text once the lock is gone). False when
// the send was refused: told, the text kept and marked, the note stays.
bool TKalmoraProgressNoteModuleForm::SaveOnLeave()
{
    if (Editable())
        return SendChanges();
    ClearChanges();
    return true;
}

bool TKalmoraProgressNoteModuleForm::Changing(TKCustomModule *, TKCustomModule *)
{
    // Either failure keeps the user on the screen. The save comes first, so the text may already
    // have been sent when wrong times hold him back.
    return SaveOnLeave() && CheckDataIntegrity();
}

void TKalmoraProgressNoteModuleForm::SetEditorFonts()
{
    const TKalmoraUserSettings *u = UserSettings();
    // The system font is the base; the user's font name and size each replace their part only when
    // set.
    QFont font = KalmoraGlobalResources ? KalmoraGlobalResources->SystemFont() : QWidget::font();
    const QString name = u ? u->ProgressNoteFontName() : QString();
    if (!name.isEmpty())
        font.setFamily(name);
    const int size = u ? u->ProgressNoteFontSize() : 0;
    if (size > 0)
        font.setPointSize(size);
    for (TSection &s : Sections)
        for (QTextEdit *e : {s.Soap, s.Single}) {
            e->setFont(font);
            e->document()->setDefaultFont(font);
        }
}

void TKalmoraProgressNoteModuleForm::LoadLists()
{
    using namespace KalmoraProgressNoteModuleLocal;
    // One call fills both the provider and the co-provider box, as they offer the same people.
    const QStringList providers = VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
    cbxPrimaryProviders->SetItems(providers);
    cbxCoProviders->SetItems(providers);
    cbxDoctors->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Doctors"))));
    KalmoraClinicalControls::FillIncidentCombo(
        cbxIncidents,
        CallFunc(Lookup, QStringLiteral("ClientIncidents"), {ClientID(), -1, -1, FormatSettings().ShortDateFormat}));
    for (TKComboBox *box : {cbxPrimaryProviders, cbxCoProviders, cbxDoctors})
        box->OnItemNotFound = [this](QObject *, const QString &AValue, QString &AText) {
            // A stored number missing from the list would show no name, so the server is asked for
            // it. Zero or an empty value means nobody is chosen and costs no call.
            if (VarToInt(AValue) > 0)
                AText = VarToStr(CallFunc(Lookup, QStringLiteral("DisplayName"), {VarToInt(AValue)}));
        };
}

// The statuses offered depend on the note's provider: filled once the note
// is loaded, so that a signed note reads as signed.
void TKalmoraProgressNoteModuleForm::FillStatusLists()
{
    for (TKComboBox *status : {cbxPrimaryStatus, cbxSecondaryStatus})
        status->SetItems(StatusChoices(status == cbxPrimaryStatus));
}

// Returns false when the note cannot be read, and activation then stops. The total is worked out
// before the data set is attached, and the status lists are filled after it, because StatusChoices
// reads the provider boxes.
bool TKalmoraProgressNoteModuleForm::OpenNote()
{
    using namespace KalmoraProgressNoteModuleLocal;
    TDataSet *note = OpenQuery(Documentation, QStringLiteral("PROGRESSNOTE_DETAIL"), {QStringLiteral("ID")},
                               {ProgressNoteID()});
    if (!note || note->IsEmpty()) {
        // The data set has not been handed to AddDataSource yet, so it is freed here; deleting a
        // null pointer does nothing.
        delete note;
        return false;
    }
    ShowNoteCaption(note);
    ShowActionPictures(note);
    LoadSections(note);
    const TKalmoraGlobalSettings *g = GlobalSettings();
    TField *in = note->FieldByName(QStringLiteral("TIME_IN"));
    TField *out = note->FieldByName(QStringLiteral("TIME_OUT"));
    TField *total = note->FieldByName(QStringLiteral("TREATMENT_DURATION"));
    // Only a note this user may change takes the duration: on a signed one it
    // would stay pending and refuse every later save of the screen.
    if (g && g->AutoCalcDuration() && !in->IsNull() && !out->IsNull() && in->AsInteger() < out->AsInteger()
        && total->IsNull() && EditableNote(note)) {
        note->Edit();
        // The times count in minutes: in at 540 and out at 585 gives 45. A total already stored is
        // kept, and times that are equal or reversed give none.
        total->SetAsInteger(out->AsInteger() - in->AsInteger());
        note->Post();
    }
    AddDataSource(NoteSet, dsProgressNote, note);
    FillStatusLists();
    // The incident cannot be changed on this screen; UpdateStatusControls leaves this box alone,
    // so it stays closed for everyone.
    cbxIncidents->setEnabled(false);
    ShowIncidentPanels(note);
    return true;
}

// The main window's notes and key information follow the note's incident.
void TKalmoraProgressNoteModuleForm::ShowIncidentPanels(TDataSet *ANote)
{
    const int incident = ANote->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    // A note without an incident leaves the main window's panels as they are.
    if (incident > 0) {
        ShowNotes(ClientID(), QStringLiteral("PT"), incident);
        ShowKeyInformation(ClientID(), incident);
    }
}

void TKalmoraProgressNoteModuleForm::ShowNoteCaption(TDataSet *ANote)
{
    QString caption = ANote->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    if (ANote->FieldByName(QStringLiteral("KIND"))->AsInteger() == 1)
        caption += QStringLiteral(" (<color=pink>Annotation</color>)");
    ShowCaption(0, caption, -1);
}

void TKalmoraProgressNoteModuleForm::ShowActionPictures(TDataSet *ANote)
{
    const auto text = [ANote](const char *AField) { return ANote->FieldByName(QLatin1String(AField))->AsString(); };
    // The first picture stands for a note without comments, the second for one with them; the
    // signature and portal lines choose between a pair in the same way.
    actComments->SetImageIndex(text("COMMENTS").isEmpty() ? 65 : 66);
    actClientSignature->SetImageIndex(ANote->FieldByName(QStringLiteral("SIGNATURE"))->IsNull() ? 98 : 99);
    actClientPortal->SetImageIndex(text("CLIENT_PORTAL") == QLatin1String("Y") ? 109 : 108);
    // This action is found by its object name among the public ones; where none has it, nothing is
    // set.
    for (TCustomAction *a : actPublics->List())
        if (a->objectName() == QLatin1String("actGoals"))
            a->SetImageIndex(text("GOAL") == QLatin1String("N") ? 85 : 73);
}

// Puts the same RTF into both views of each section, so whichever page opens first shows the
// note's text.
void TKalmoraProgressNoteModuleForm::LoadSections(TDataSet *ANote)
{
    using namespace KalmoraProgressNoteModuleLocal;
    for (TSection &s : Sections) {
        const QByteArray rtf = ANote->FieldByName(s.Field)->AsString().toUtf8();
        LoadEditor(s.Soap, rtf);
        LoadEditor(s.Single, rtf);
        // Compared with what the writer makes of the same text, so an
        // untouched section never counts as edited.
        s.Saved = EditorRtf(s.Soap);
        s.Changed = false;
    }
}

// ---------------------------------------------------------------------------
// Editing

void TKalmoraProgressNoteModuleForm::SectionEdited(TSection &ASection)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // The user types into the view on screen and the other one lags until the page changes, so the
    // visible editor is the one to compare. Going back to exactly the saved text clears the flag
    // again.
    QTextEdit *editor = pgcSOAP->currentWidget() == ASection.Page ? ASection.Single : ASection.Soap;
    ASection.Changed = Editable() && EditorRtf(editor) != ASection.Saved;
    UpdateChangeMark();
}

void TKalmoraProgressNoteModuleForm::UpdateChangeMark()
{
    using namespace KalmoraProgressNoteModuleLocal;
    // What a failed save left in the record counts until a save sends it.
    bool changed = dsProgressNote->Modified() || FBodyChartChanged || FUnsent;
    for (const TSection &s : Sections)
        changed = changed || s.Changed;
    if (changed)
        MarkChanged(NoteSet);
    else
        ForgetChange(NoteSet);
}

void TKalmoraProgressNoteModuleForm::EditorEntered(QTextEdit *AEditor)
{
    // Formatting and inserted text go to this editor. The labels of both views turn bold, so the
    // section stays recognisable after a change of page.
    FCurrentEditor = AEditor;
    for (TSection &s : Sections) {
        const bool current = s.Soap == AEditor || s.Single == AEditor;
        for (QLabel *l : {s.SoapLabel, s.SingleLabel}) {
            QFont f = l->font();
            f.setBold(current);
            l->setFont(f);
        }
    }
    UpdateFormatButtons();
}

void TKalmoraProgressNoteModuleForm::PageChanged(int AIndex)
{
    // Recorded before the updating test, so the page being left is known correctly even after a
    // switch made while loading.
    const int left = std::exchange(FShownPage, AIndex);
    FollowShownPage(AIndex);
    if (IsUpdating())
        return;
    // The page being left holds the latest text: the SOAP page all four
    // sections, a single page its own section only.
    if (left == 0)
        CopyViews(false);
    else if (left >= 1 && left <= 4)
        CopySection(Sections[left - 1], true);
    // Kept in the module's context, from which the form picks its page when it is initialized.
    if (Module())
        Module()->SetContexts(QStringLiteral("ActivePage"), AIndex);
}

// What the formatting bar, a paragraph or a recent note acts on is the
// editor the user sees: the section's own view on its page, its SOAP view on
// the SOAP page (a hidden view is overwritten when its page shows).
void TKalmoraProgressNoteModuleForm::FollowShownPage(int AIndex)
{
    QTextEdit *shown = nullptr;
    // On a section's page that section's own editor is taken. On the SOAP page it is the section
    // last worked in, whichever view that was; with none, or on any other page, no editor is
    // current.
    if (AIndex >= 1 && AIndex <= 4)
        shown = Sections[AIndex - 1].Single;
    else if (AIndex == 0)
        for (const TSection &s : Sections)
            if (FCurrentEditor == s.Soap || FCurrentEditor == s.Single)
                shown = s.Soap;
    if (shown == FCurrentEditor)
        return;
    if (shown)
        EditorEntered(shown);
    else
        FCurrentEditor = nullptr;
}

// The other views brought level with the page shown.
void TKalmoraProgressNoteModuleForm::LevelViews()
{
    const int shown = pgcSOAP->currentIndex();
    if (shown >= 1 && shown <= 4)
        CopySection(Sections[shown - 1], true);
    else
        CopyViews(false);
}

void TKalmoraProgressNoteModuleForm::CopyViews(bool AToSoap)
{
    for (TSection &s : Sections)
        CopySection(s, AToSoap);
}

void TKalmoraProgressNoteModuleForm::CopySection(TSection &ASection, bool AToSoap)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // Copying a view is no edit, so the section's flag and the change mark must not react.
    const TFlagScope updating(FUpdating);
    QTextEdit *from = AToSoap ? ASection.Single : ASection.Soap;
    QTextEdit *to = AToSoap ? ASection.Soap : ASection.Single;
    const QByteArray rtf = EditorRtf(from);
    // Loading clears the document, and with it the cursor position and the undo history, so an
    // editor that already holds the same text is left alone.
    if (rtf != EditorRtf(to))
        LoadEditor(to, rtf);
}

void TKalmoraProgressNoteModuleForm::TimesChanged()
{
    if (IsUpdating())
        return;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    const TKalmoraGlobalSettings *g = GlobalSettings();
    if (!g || !g->AutoCalcDuration())
        return;
    const QString in = edtTimeIn->AsValue(), out = edtTimeout->AsValue();
    QString total;
    // Times 540 and 585 give 45. With a time missing, or an end not after the start, the total is
    // emptied, so that no length of earlier times is left standing.
    if (!in.isEmpty() && !out.isEmpty() && in.toInt() < out.toInt())
        total = QString::number(out.toInt() - in.toInt());
    edtTreatmentDuration->SetAsValue(total);
    // Setting the box from code is reported to the data source as a change of this field, so the
    // new total is saved with the note.
    dsProgressNote->NotifyChange(edtTreatmentDuration, QStringLiteral("TREATMENT_DURATION"), total);
}

// ---------------------------------------------------------------------------
// Saving

bool TKalmoraProgressNoteModuleForm::CheckDataIntegrity()
{
    // A note that is not stored has no times to hold the user back for, which also lets the screen
    // close after DeleteNote set the number to -1.
    if (ProgressNoteID() <= 0)
        return true;
    const QString in = edtTimeIn->AsValue(), out = edtTimeout->AsValue();
    // Checked only with both times filled. Equal times pass: 540 and 540 is accepted, 585 and 540
    // is refused.
    if (in.isEmpty() || out.isEmpty() || out.toInt() >= in.toInt())
        return true;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, edtTimeout, nullptr, QString(),
                                           QStringLiteral("The end time is less than the start time."));
    return false;
}

// The sections go into the record only where the user may edit the note: a
// viewer's save (of a comment, say) never rewrites the text of a note that is
// signed or that another user holds.
void TKalmoraProgressNoteModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // The base goes first because it may withdraw the permission, which the next line then
    // respects. Only the call without a data set name writes the sections.
    TKalmoraEmbeddedModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!ADataSetName.isEmpty() || !AAllow || !Editable())
        return;
    TDataSet *note = DataSetByName(NoteSet);
    if (!note || note->IsEmpty())
        return;
    bool any = false;
    for (TSection &s : Sections) {
        // A note that never had its plain text gets it at the next save.
        if (!s.Changed && note->FieldByName(s.TextField)->AsString().isEmpty()
            && (!s.Soap->toPlainText().isEmpty() || !s.Single->toPlainText().isEmpty()))
            s.Changed = true;
        any = any || s.Changed;
    }
    if (!any)
        return;
    {
        // Writing the record and levelling an editor raise change events; under the flag they are
        // not taken for typing.
        const TFlagScope updating(FUpdating);
        WriteSections(note);
    }
    // The handlers were silenced during the write, so the mark is set by hand; it is needed where
    // a section was flagged just above without any edit by the user.
    MarkChanged(NoteSet);
}

// A section counts as saved once the record reached the server: after a
// failed save it stays changed, so no later edit can forget the mark while
// the text is still unsent. (The end of a failed save is reported as allowed
// too; the mark the failed record keeps tells it apart.)
void TKalmoraProgressNoteModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    using namespace KalmoraProgressNoteModuleLocal;
    TKalmoraEmbeddedModuleForm::AfterApply(ADataSetName, AAllowed);
    if (!ADataSetName.isEmpty())
        return;
    // A mark still standing after the call means the record did not go out. UpdateChangeMark reads
    // FUnsent, so undoing an edit later cannot drop that mark.
    FUnsent = IsModified(NoteSet);
    if (!AAllowed || FUnsent)
        return;
    for (TSection &s : Sections) {
        // The text now stored becomes the one later edits are compared with. The SOAP view can be
        // used for it because WriteSections has just levelled it with the page shown.
        if (s.Changed)
            s.Saved = EditorRtf(s.Soap);
        s.Changed = false;
    }
    // The body map went with the record.
    FBodyChartChanged = false;
}

void TKalmoraProgressNoteModuleForm::WriteSections(TDataSet *ANote)
{
    using namespace KalmoraProgressNoteModuleLocal;
    TDataSet *note = ANote;
    note->Edit();
    for (TSection &s : Sections) {
        // Sections without changes keep their stored text exactly, as they are not written again.
        if (!s.Changed)
            continue;
        // The page on screen holds the newest text of its section. The other sections need no copy
        // here, because PageChanged levelled them when their pages were left.
        if (pgcSOAP->currentWidget() == s.Page)
            LoadEditor(s.Soap, EditorRtf(s.Single));
        const QString text = s.Soap->toPlainText();
        // A text of blanks alone counts as none: both fields become null, so the RTF and the plain
        // text cannot disagree about whether the section has content.
        if (text.trimmed().isEmpty()) {
            note->FieldByName(s.Field)->Clear();
            note->FieldByName(s.TextField)->Clear();
        } else {
            note->FieldByName(s.Field)->SetAsString(QString::fromLatin1(EditorRtf(s.Soap)));
            note->FieldByName(s.TextField)->SetAsString(text);
        }
    }
    note->Post();
}

void TKalmoraProgressNoteModuleForm::SaveNote()
{
    if (!CheckDataIntegrity() || !Module())
        return;
    // While the module is suspended, an update notice for this note only sets FStatusChanged, so
    // no reload runs in the middle of the save; Resumed catches up afterwards.
    Module()->Suspend();
    TFinally resume{[this] {
        // Asked again because the module may have gone while the save was running.
        if (Module())
            Module()->Resume();
    }};
    // A refused save is told; the note stays as typed, marked.
    SendChanges();
}

// ---------------------------------------------------------------------------
// Read-only rules

// The one rule of every write into the note: typing, dictation, the note
// assistant, paragraphs, formatting and the save of the sections. It reads
// the note as the server holds it (the statuses it answered, the providers
// it stored), so a provider chosen on screen does not take the text being
// typed away from its author.
bool TKalmoraProgressNoteModuleForm::Editable() const
{
    return EditableNote(NoteRecord());
}

bool TKalmoraProgressNoteModuleForm::EditableNote(const TDataSet *note) const
{
    using namespace KalmoraProgressNoteModuleLocal;
    // A holder's name, a missing right or no record closes the note before the statuses are looked
    // at.
    if (!note || !LockedBy().isEmpty() || !Granted(ModuleID, KALMORA_PERMISSION_EDIT))
        return false;
    // One signed side is enough to close the text for both providers, whatever the setting that
    // freezes the status boxes says.
    if (FieldValue::Text(note, "STATUS_PRIMARY") == KalmoraNoteStatus::CompleteSigned
        || FieldValue::Text(note, "STATUS_SECONDARY") == KalmoraNoteStatus::CompleteSigned)
        return false;
    return WorksOnNote(note);
}

bool TKalmoraProgressNoteModuleForm::WorksOnNote(const TDataSet *note) const
{
    using namespace KalmoraProgressNoteModuleLocal;
    if (!note)
        return false;
    const auto stored = [note](const char *AField) {
        const TField *field = FieldValue::Find(note, AField);
        // OldValue leaves out a change still pending, so choosing another provider on screen does
        // not alter the answer until it is stored. A field that is missing counts as 0, that is,
        // nobody.
        return field ? VarToInt(field->OldValue()) : 0;
    };
    // Another provider's note (its provider and its co-provider both set,
    // neither the user's) takes the right to other providers' notes, as the
    // server holds it.
    return KalmoraMayEditProvidersRecord(stored("PROVIDER_ID"), stored("CO_PROVIDERID"), UserProviderID(),
                                         Granted(OtherProvidersRight, KALMORA_PERMISSION_ACCESS));
}

// Brings every control into line with the rules and is called after anything they depend on
// changes: loading, a status, the co-provider. The fields and texts follow Editable; the two
// status boxes have rules of their own, so that a signed note can still be given another status
// where the practice allows it.
void TKalmoraProgressNoteModuleForm::UpdateStatusControls()
{
    using namespace KalmoraProgressNoteModuleLocal;
    const bool editable = Editable();
    const bool locked = !LockedBy().isEmpty();
    const bool edit = Granted(ModuleID, KALMORA_PERMISSION_EDIT);
    const QString first = VarToStr(NoteValue(QStringLiteral("STATUS_PRIMARY")));
    const QString second = VarToStr(NoteValue(QStringLiteral("STATUS_SECONDARY")));
    for (TSection &s : Sections) {
        s.Soap->setReadOnly(!editable);
        s.Single->setReadOnly(!editable);
        s.SoapDuration->setEnabled(editable);
        s.SingleDuration->setEnabled(editable);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cbxPrimaryProviders, cbxCoProviders, cbxDoctors, edtServiceDate,
                                                       edtTimeIn, edtTimeout, edtTreatmentDuration})
        w->setEnabled(editable);
    UpdateSpelling(editable);
    ApplySectionCaptions(locked, first == KalmoraNoteStatus::CompleteSigned
                                     || second == KalmoraNoteStatus::CompleteSigned);
    const TKalmoraGlobalSettings *g = GlobalSettings();
    // With this setting a signed side also closes its own status box; without it the box stays
    // open, though the text is closed either way.
    const bool frozen = g && g->DisableProgressNoteWhenCompleteSigned();
    const int provider = IntValue(QStringLiteral("PROVIDER_ID"));
    const int coProvider = IntValue(QStringLiteral("CO_PROVIDERID"));
    const int own = UserProviderID();
    const bool others = Granted(OtherProvidersRight, KALMORA_PERMISSION_ACCESS);
    // Here the providers come from the screen's data source, not from the stored values
    // WorksOnNote uses, so the status boxes follow a provider as soon as he is chosen.
    const bool mine = provider < 1 || provider == own || others;
    cbxPrimaryStatus->setEnabled(!locked && edit && !(first == KalmoraNoteStatus::CompleteSigned && frozen) && mine);
    // The co-provider reaches his own status even on a note that is not his otherwise. User 7
    // without the wider right, on a note of provider 12 and co-provider 7, finds the first box
    // closed and the second open.
    cbxSecondaryStatus->setEnabled(!locked && edit && !(second == KalmoraNoteStatus::CompleteSigned && frozen)
                                   && (mine || coProvider < 1 || coProvider == own));
}

void TKalmoraProgressNoteModuleForm::ApplySectionCaptions(bool ALocked, bool ACompleted)
{
    using namespace KalmoraProgressNoteModuleLocal;
    const TKalmoraGlobalSettings *g = GlobalSettings();
    const QString captions[4] = {g ? g->SubjectiveCaption() : QString(), g ? g->ObjectiveCaption() : QString(),
                                 g ? g->AssessmentCaption() : QString(), g ? g->PlanCaption() : QString()};
    if (g && !g->SOAPCaption().isEmpty())
        pgcSOAP->setTabText(0, g->SOAPCaption().trimmed());
    QString suffix;
    // The lock is named first: on a note both locked and completed, who holds it is what the user
    // needs to see.
    if (ALocked)
        suffix = QStringLiteral(" (Locked by %1)").arg(LockedBy());
    else if (ACompleted)
        suffix = QStringLiteral(" (Completed)");
    for (int i = 0; i < 4; ++i) {
        TSection &s = Sections[i];
        // A caption the practice has set replaces the built-in one on labels and tabs; the object
        // names keep the built-in one.
        const QString caption = captions[i].isEmpty() ? s.Caption : captions[i];
        if (!captions[i].isEmpty())
            pgcSOAP->setTabText(i + 1, captions[i].trimmed());
        for (QLabel *l : {s.SoapLabel, s.SingleLabel}) {
            l->setText(QLatin1Char(' ') + caption + suffix);
            QPalette pal = l->palette();
            // The normal colour is put back as well, since these labels are reused when the next
            // note is neither locked nor completed.
            pal.setColor(QPalette::WindowText, suffix.isEmpty() ? palette().color(QPalette::WindowText) : LockedColor);
            l->setPalette(pal);
        }
    }
}

void TKalmoraProgressNoteModuleForm::ShowAppointmentLength()
{
    const QDate date = edtServiceDate->AsDate();
    // Asks the server on each call, for the date shown, the client and the note's provider. With
    // no appointment length found the label is hidden again.
    const int minutes = VarToInt(CallFunc(KalmoraProgressNoteModuleLocal::Lookup, QStringLiteral("AppointmentLength"),
                                          {date, ClientID(), IntValue(QStringLiteral("PROVIDER_ID"))}));
    lblAppointmentLength->setText(QStringLiteral("Appt length: %1 mins").arg(minutes));
    lblAppointmentLength->setVisible(minutes > 0);
}

// ---------------------------------------------------------------------------
// Navigation, deleting, the lock

void TKalmoraProgressNoteModuleForm::Navigate(int ADirection)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // Today's note, direction 0, skips the check of the times, but a refused save holds the user
    // back in any direction.
    if ((ADirection != 0 && !CheckDataIntegrity()) || !SaveOnLeave())
        return;
    const int note = VarToInt(CallFunc(Lookup, QStringLiteral("NextProgressNote"), {ProgressNoteID(), ADirection}));
    // No further note, or the same one again, leaves everything in place, the lock included.
    if (note <= 0 || note == ProgressNoteID() || !Module())
        return;
    // The lock of the note being left goes with it.
    if (FLockedNoteID > 0)
        UnlockProcess(ModuleID, FLockedNoteID);
    FLockedNoteID = -1;
    // Set after the unlock and before Update, so the reload works on the new note and takes a lock
    // of its own.
    Module()->SetContexts(QStringLiteral("ProgressNoteID"), note);
    CallFunc(Documentation, QStringLiteral("LogDocument"), {note, -1, QDateTime::currentDateTime(), 0, 0});
    Module()->Update();
}

void TKalmoraProgressNoteModuleForm::DeleteNote()
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this progress note?")))
        return;
    // Dropped before the record is archived, so that closing the screen does not try to save a
    // note just deleted.
    ClearChanges();
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
             {QStringLiteral("TBL_PROGRESSNOTE"), ProgressNoteID()});
    if (FLockedNoteID > 0)
        UnlockProcess(KalmoraProgressNoteModuleLocal::ModuleID, FLockedNoteID);
    FLockedNoteID = -1;
    if (Module()) {
        // From here the number counts as not stored, so the checks made on closing find nothing to
        // hold the screen open.
        Module()->SetContexts(QStringLiteral("ProgressNoteID"), -1);
        Module()->Close();
    }
}

void TKalmoraProgressNoteModuleForm::UnlockNote()
{
    // The action is enabled while another user holds the note. Editable is false then, so
    // SaveOnLeave drops this user's own pending changes and sends none.
    if (!CheckDataIntegrity() || !SaveOnLeave())
        return;
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Unlock progress note"), QStringLiteral("Are you sure you want to unlock the progress note?"),
            QStringLiteral("Please note! If you unlock a note that another user is editing, they will lose all of "
                           "their changes.")))
        return;
    TakeoverProcess(KalmoraProgressNoteModuleLocal::ModuleID, ProgressNoteID());
}

bool TKalmoraProgressNoteModuleForm::NoteExists()
{
    return VarToBool(
        CallFunc(KalmoraProgressNoteModuleLocal::Lookup, QStringLiteral("ProgressNoteExists"), {ProgressNoteID()}));
}

void TKalmoraProgressNoteModuleForm::ReloadOrClose()
{
    if (!Module())
        return;
    // A note deleted in the meantime cannot be shown again, so the screen closes.
    if (!NoteExists())
        Module()->Close();
    else
        Module()->Update();
}

bool TKalmoraProgressNoteModuleForm::event(QEvent *AEvent)
{
    if (auto *m = TMessageEvent::Cast(AEvent, WM_KALMORA_PROCESS_UPDATE)) {
        ProcessUpdateMessage(int(m->WParam), int(m->LParam));
        // Handled here for good; the message does not go on to the base.
        return true;
    }
    return TKalmoraEmbeddedModuleForm::event(AEvent);
}

void TKalmoraProgressNoteModuleForm::ProcessUpdateMessage(int AProcessID, int ARecordID)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // Notices come for every process and record; only the one for this screen's note counts, and
    // none while the form is updating itself.
    if (!Module() || IsUpdating() || AProcessID != ModuleID || ARecordID != ProgressNoteID())
        return;
    // The notice of her own lock may come after she began typing: a reload
    // would throw the text away. What waits is kept; if another user took
    // the note meanwhile, the server refuses its save and she is told.
    if (IsModified())
        return;
    if (Module()->Suspended()) {
        // Remembered for Resumed, as a suspended module must not be reloaded underneath what it is
        // waiting for.
        FStatusChanged = true;
        return;
    }
    ReloadOrClose();
}

void TKalmoraProgressNoteModuleForm::Resumed()
{
    if (!Module())
        return;
    // Checked before the delayed refresh, because the note may have been deleted while the module
    // was suspended.
    if (!NoteExists()) {
        Module()->Close();
        return;
    }
    if (FStatusChanged) {
        // Cleared before the refresh, so a notice arriving during it is kept for the next time.
        FStatusChanged = false;
        Module()->Refresh();
    }
}

void TKalmoraProgressNoteModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    using namespace KalmoraProgressNoteModuleLocal;
    if (!Module())
        return;
    if (!NoteExists()) {
        // A suspended module is left alone; Resumed makes the same check and closes it then.
        if (!Module()->Suspended())
            Module()->Close();
        return;
    }
    // Changed documentation settings affect captions, timing and required entries, so the screen
    // is built up again, after its changes are saved.
    if (AEventID == DocumentationSettings && AEventResult == 1)
        ReloadAfterSave(true);
}

void TKalmoraProgressNoteModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::Change(AModule);
    // Comes after the base has set up the module, so that a user without the edit right ends up
    // with a read-only screen.
    if (!Granted(KalmoraProgressNoteModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT))
        SetReadOnly(true);
}

QVariant TKalmoraProgressNoteModuleForm::TransferProgressNoteOrDocuments(const QVariantList &Args)
{
    using namespace KalmoraProgressNoteModuleLocal;
    // A single argument of -1 is a question, answered with whether a stored note is open and the
    // user may transfer it. Other calls get an invalid variant, which means no answer.
    if (Args.size() == 1 && VarToInt(Args.first()) == -1)
        return ProgressNoteID() > 0 && Granted(TransferRight, KALMORA_PERMISSION_ACCESS);
    return QVariant();
}

namespace KalmoraProgressNoteModuleLocal {
// Its constructor runs while the program starts, before any code here is called, and that is what
// registers the module; nothing else refers to the object.
const TKalmoraModuleRegistrar<TKalmoraProgressNoteModule> Registrar;
} // namespace KalmoraProgressNoteModuleLocal
