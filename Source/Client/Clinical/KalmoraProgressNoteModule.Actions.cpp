// The note editor's actions around the text: comments, the body chart, the
// client's signature, charging the visit, annotations, moving the note to
// another incident, the client portal, printing and pasting a section of a
// recent note; the shortcuts to the client's other screens.
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "LocaleFormat.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Clinical/KalmoraClinicalControls.h"
#include "Clinical/KalmoraSignatureDialog.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "RichTextConvert.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <memory>

namespace KalmoraProgressNoteModuleActions {

const QString NoteSet = QStringLiteral("PROGRESSNOTE");
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int ModuleID = KalmoraScreens::NoteEditor;
constexpr int BodyMapRight = KalmoraScreens::ProgressNoteBodyMap;
constexpr int QuickServiceModule = KalmoraActionRights::QuickServicesOfProgressNotes;
constexpr int OtherProvidersServicesRight = KalmoraActionRights::PostForOtherProviders;
constexpr int OtherProvidersNotesRight = KalmoraActionRights::OtherProvidersNotes;
constexpr int TransferRight = KalmoraActionRights::TransferProgressNotes;
constexpr int TransferModule = KalmoraActionRights::TransferNotesAndDocuments;
constexpr int PortalRight = KalmoraActionRights::ClientPortalAvailability;
constexpr int PrintRight = KalmoraScreens::ProgressNoteReport;
// Counts characters of the note's text only; the date in front and the dots behind come on top.
constexpr int RecentExcerptLength = 64;
// Indexed by the position of a section in Sections, so both must keep the same order: section 2
// asks the server for "A".
const char SectionLetters[] = "SOAP";

// The value of a time or number context: -1 when empty.
QVariant OrMinusOne(const QVariant &AValue)
{
    // A zero is a real value and passes through; only a missing or blank one becomes -1.
    return !AValue.isValid() || AValue.isNull() || VarToStr(AValue).isEmpty() ? QVariant(-1) : AValue;
}

// The plain text of a section's RTF.
QString RtfPlainText(const QString &ARtf)
{
    QTextDocument document;
    // Empty RTF skips the reader, and the untouched document then yields an empty string.
    if (!ARtf.isEmpty())
        RichText::ReadRTF(ARtf.toUtf8(), document);
    return document.toPlainText();
}

} // namespace KalmoraProgressNoteModuleActions

using KalmoraClinicalControls::WarnAt;

// Creates the note's actions as rows of target pointer, name, caption, image and two callbacks,
// one telling whether the action is enabled and one running it. The print action already exists
// and only gets its callbacks here. The recent-notes row has an empty run callback because its
// work is done by the menu attached below.
void TKalmoraProgressNoteModuleForm::BuildNoteActions()
{
    using namespace KalmoraProgressNoteModuleActions;
    AddActionRows(
        actPublics,
        {
            // A note another user holds open, or a colleague's without the
            // right to others' notes, takes no change from here: what was typed
            // would be refused at the save.
            {&actComments, "actComments", "Comments", nullptr, 65,
             [this] {
                 return LockedBy().isEmpty() && WorksOnNote(NoteRecord())
                        && (Granted(ModuleID, KALMORA_PERMISSION_ADD) || Granted(ModuleID, KALMORA_PERMISSION_EDIT));
             },
             [this] { EditComments(); }},
            {&actBodyMap, "actBodyMap", "Body map", nullptr, 80,
             [this] { return Granted(BodyMapRight, KALMORA_PERMISSION_ACCESS); }, [this] { EditBodyMap(); }},
            {&actClientSignature, "actClientSignature", "Client signature", nullptr, 98,
             [this] { return LockedBy().isEmpty() && WorksOnNote(NoteRecord()); }, [this] { EditClientSignature(); }},
            {&actNewTreatment, "actNewTreatment", "New Treatment", nullptr, -1,
             [this] {
                 // Both the user's right to quick services and the module's "Chargeable" context
                 // are needed, so a missing module also disables the action.
                 return Granted(QuickServiceModule, KALMORA_PERMISSION_ACCESS) && Module()
                        && VarToBool(Module()->GetContexts(QStringLiteral("Chargeable")));
             },
             [this] { NewTreatment(); }, QKeySequence(Qt::Key_F10)},
            {&actAnnotation, "actAnnotation", "Create progress note annotation", nullptr, -1,
             [this] { return Offers(KalmoraScreenActions::NoteAnnotation); }, [this] { CreateAnnotation(); }},
            {&actClientPortal, "actClientPortal", "Change portal availability", nullptr, 108,
             [this] {
                 // Only a note that is complete and signed can have its portal state changed.
                 return Granted(PortalRight, KALMORA_PERMISSION_ACCESS)
                        && VarToStr(NoteValue(QStringLiteral("STATUS"))) == KalmoraNoteStatus::CompleteSigned;
             },
             [this] { ToggleClientPortal(); }},
            {&actRecentNotes, "actRecentNotes", "Copy && Paste Recent Notes", nullptr, -1,
             [this] { return FCurrentEditor != nullptr; }, [] {}},
        });
    actPrint->OnUpdate = [this](TCustomAction *A) {
        // A new note without an ID can be printed once something was typed, because PrintNote
        // saves it first and so obtains the ID.
        A->SetEnabled(Granted(PrintRight, KALMORA_PERMISSION_ACCESS) && (ProgressNoteID() > 0 || IsModified()));
    };
    actPrint->OnExecute = [this](TCustomAction *) { PrintNote(); };
    mnuRecentNotes = new QMenu(this);
    mnuRecentNotes->setObjectName(QStringLiteral("mnuRecentNotes"));
    actRecentNotes->setMenu(mnuRecentNotes);
    // The menu is filled each time it opens, so it follows the section that is current then and
    // the notes the server holds at that moment.
    connect(mnuRecentNotes, &QMenu::aboutToShow, this, &TKalmoraProgressNoteModuleForm::FillRecentNotes);
    BuildShortcutActions();
    // Entering a section counts even where the cursor does not move (an empty section).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ANow) {
        // The cast is sound because the widget was just found equal to one of the sections' own
        // editors. Focus going to other widgets changes nothing, so the last section stays current
        // while a menu or toolbar is used.
        for (TSection &section : Sections)
            if (ANow && (ANow == section.Soap || ANow == section.Single))
                EditorEntered(static_cast<QTextEdit *>(ANow));
    });
}

TDataSet *TKalmoraProgressNoteModuleForm::NoteRecord() const
{
    // Callers need only one null test: an absent dataset and one without rows both give null.
    TDataSet *note = dsProgressNote->DataSet();
    return note && !note->IsEmpty() ? note : nullptr;
}

// Runs AStep with the module suspended after the pending changes went out.
void TKalmoraProgressNoteModuleForm::Suspended(bool AApplyFirst, const std::function<void()> &AStep)
{
    // Without a module the step does not run at all.
    if (!Module())
        return;
    Module()->Suspend();
    // Resuming is tied to leaving this scope, so it also happens after a refused save or an early
    // return in the step. The module is asked for again because the step may have run dialogs in
    // between.
    TFinally resume{[this] {
        if (Module())
            Module()->Resume();
    }};
    // A step that reads the note as saved stops at a refused save, told,
    // with what was typed kept.
    if (AApplyFirst && !SendChanges())
        return;
    AStep();
}

// ---------------------------------------------------------------------------
// Shortcuts to the client's other screens

// The shortcut rows, in the order the menu shows them, and one loop.
void TKalmoraProgressNoteModuleForm::BuildShortcutActions()
{
    using TForm = TKalmoraProgressNoteModuleForm;
    // The table is static and shared by all instances of the form, so its callbacks capture
    // nothing and get the form, the client and the incident as arguments. AddShortcutAction reads
    // the flags that decide on suspending, saving first and needing a client.
    static const TShortcutRow rows[] = {
        {"actActivityByService", "Activity by Service", Qt::Key_F5, KalmoraScreens::ClientServices, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientServices(C, I); }},
        {"actActivityByInvoice", "Activity by Invoice", Qt::Key_F6, KalmoraScreens::ClientInvoices, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientInvoices(C, I); }},
        {"actActivityByProgressNote", "Activity by progress note", Qt::Key_F7, KalmoraScreens::ClientNotes, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientProgressNotes(C, I, QString()); }},
        {"actActivityByDocument", "Activity by document", Qt::Key_F8, KalmoraScreens::ClientDocuments, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientDocuments(C, I); }},
        {"actActivityByPayment", "Activity by payment", 0, KalmoraScreens::ClientPayments, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientPayments(C, I); }},
        {"actActivityByGoal", "Activity by goal", 0, KalmoraScreens::GoalSheets, true, false, false,
         [](TForm *F, int C, int I) { F->OpenClientGoals(C, I); }},
        {"actContactLogs", "Client contact logs", 0, KalmoraScreens::ContactLogs, false, false, true,
         [](TForm *F, int C, int) { F->OpenContactLogs(C); }},
        {"actAccountSummary", "Client account summary", 0, KalmoraScreens::ClientAccountSummary, false, false, true,
         [](TForm *F, int C, int) { F->OpenClientAccountSummary(C); }},
        {"actClientSchedule", "Client schedule", 0, KalmoraScreens::Schedule, true, false, false,
         [](TForm *F, int C, int I) {
             // The client is tested here as well, so without one the schedule is not opened.
             if (C > 0)
                 F->OpenSchedule(C, 0, I, -1, 0);
         }},
        {"actSearchAppointments", "Search client appointments", 0, KalmoraActionRights::FindAppointments, true, true, false,
         [](TForm *F, int C, int) {
             if (C > 0)
                 F->FindAppointment(C, -1, 0, -1, -1, true);
         }},
        {"actPrintLabel", "Print client label", 0, KalmoraScreens::ClientLabelsReport, false, true, false,
         [](TForm *F, int C, int) { F->PrintContactLabel(C, -1); }},
        {"actPrintAccountStatements", "Print Account Statements", 0, KalmoraScreens::AccountStatementsReport, false, true, false,
         [](TForm *F, int C, int I) { F->PrintAccountStatements(QString(), QString::number(C), I, -1); }},
        {"actPrintClientStatements", "Print Client Statements", 0, KalmoraScreens::ClientStatementsReport, false, true, false,
         [](TForm *F, int C, int I) { F->PrintClientStatements(QString::number(C), I, -1); }},
        {"actProduceInvoice", "Produce invoice", Qt::Key_F11, KalmoraActionRights::ClientInvoicing, true, true, false,
         [](TForm *F, int, int I) {
             // The note's data must pass its check before an invoice is made from the incident.
             if (F->CheckDataIntegrity())
                 F->ProduceIncidentInvoice(I, QString());
         }},
        {"actMakePayment", "Make payment", Qt::Key_F12, KalmoraActionRights::Payments, true, true, false,
         [](TForm *F, int C, int I) { F->ProduceIncidentPayment(C, true, I, nullptr); }},
        {"actSendMessages", "Send messages", 0, KalmoraActionRights::SendMessages, true, true, false,
         [](TForm *, int C, int I) {
             // Messaging belongs to the shared resources and not to the form, so it needs both a
             // client and those resources.
             if (C > 0 && KalmoraGlobalResources)
                 KalmoraGlobalResources->OutsideServices().WiredClientMessaging(C, I, 0, QString(), false);
         }},
        {"actLaunchPhysiotec", "Launch Physiotec", 0, KalmoraActionRights::HomeExercisePlatform, true, false, true,
         [](TForm *F, int C, int I) { F->LaunchExercises(C, I); }},
        {"actGoals", "Goals", 0, 0, false, true, false, [](TForm *F, int, int I) { F->AddIncidentGoals(I); }},
        {"actIncidentMeasure", "Incident Measure", 0, -1, false, true, false,
         [](TForm *F, int, int I) { F->ShowIncidentMeasure(I); }},
    };
    actPublics->Add(QStringLiteral("actSepShortcuts"), QStringLiteral("-"));
    for (const TShortcutRow &row : rows)
        AddShortcutAction(row);
}

void TKalmoraProgressNoteModuleForm::AddShortcutAction(const TShortcutRow &row)
{
    // Turns one row into an action. The callbacks hold their own copy of the row and read the
    // form's state when they run.
    TCustomAction *a = actPublics->Add(QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption));
    a->setObjectName(QString::fromLatin1(row.Name));
    // A key of 0 means the action has no shortcut.
    if (row.Key)
        a->setShortcut(QKeySequence(row.Key));
    // Each shortcut is offered from its declaration.
    const TKalmoraScreenAction *declared =
        KalmoraFindScreenAction(QLatin1String(KalmoraScreenNames::ProgressNoteEditor), QLatin1String(row.Name));
    // With a declaration, the declaration decides and the row's right is not looked at; the row
    // only adds its need for a client. Without one, ShortcutAllowed judges by the row's right.
    a->OnUpdate = [this, row, declared](TCustomAction *A) {
        A->SetEnabled(declared ? (!row.NeedsClient || ClientID() > 0) && Offers(*declared)
                               : ShortcutAllowed(row.Right, row.NeedsClient));
    };
    a->OnExecute = [this, row](TCustomAction *) {
        // Client and incident are read when the step runs and not when it is created, so after a
        // save they are the values the form holds then.
        const auto step = [this, row] { row.Run(this, ClientID(), KalmoraComboAsValue(cbxIncidents)); };
        if (row.Suspend)
            Suspended(row.Save, step);
        else {
            // A refused save stops the shortcut, just as Suspended does for rows that suspend the
            // module.
            if (row.Save && !SendChanges())
                return;
            step();
        }
    };
}

// ARight: the screen's right, 0 for the goals' add bit, -1 for always.
bool TKalmoraProgressNoteModuleForm::ShortcutAllowed(int ARight, bool ANeedsClient) const
{
    // The client test comes first, so even a row that needs no right stays disabled without a
    // client if it asks for one.
    if (ANeedsClient && ClientID() <= 0)
        return false;
    if (ARight < 0)
        return true;
    if (ARight == 0)
        return Granted(KalmoraScreens::GoalSheets, KALMORA_PERMISSION_ADD);
    // Either of the two invoicing rights produces an invoice.
    return Granted(ARight, KALMORA_PERMISSION_ACCESS) || (ARight == KalmoraActionRights::ClientInvoicing && Granted(KalmoraActionRights::PayorInvoicing, KALMORA_PERMISSION_ACCESS));
}

void TKalmoraProgressNoteModuleForm::LaunchExercises(int AClientID, int AIncidentID)
{
    // The provider comes from the box as it stands on screen. Below 1 means none is chosen, and
    // the platform is not opened.
    const int provider = KalmoraComboAsValue(cbxPrimaryProviders);
    if (provider < 1) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("Provider is missing."));
        return;
    }
    LaunchWibbi(AClientID, AIncidentID, provider);
}

void TKalmoraProgressNoteModuleForm::AddIncidentGoals(int AIncidentID)
{
    // Incident and date are checked before the save, so a missing one is reported at its control
    // and nothing has been sent yet. The save then comes before the goal sheet opens.
    if (!CheckDataIntegrity())
        return;
    if (AIncidentID <= 0) {
        WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    const QDate date = edtServiceDate->AsDate();
    if (!date.isValid()) {
        WarnAt(edtServiceDate, QStringLiteral("Service date is missing."));
        return;
    }
    if (!SendChanges())
        return;
    TKalmoraIncidentGoalsDialogForm sheet(this);
    // The screen is reloaded only when goals were really added; a cancelled sheet leaves it as it
    // is.
    if (sheet.Add(AIncidentID, date.startOfDay(), QDateTime(), QDateTime()) && Module())
        Module()->Refresh();
}

void TKalmoraProgressNoteModuleForm::ShowIncidentMeasure(int AIncidentID)
{
    if (!CheckDataIntegrity())
        return;
    // An incident box without a choice gives no usable ID, so the warning goes to that box and no
    // dialog opens.
    if (AIncidentID <= 0) {
        WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    TKalmoraIncidentMeasureDialogForm dialog(this);
    dialog.Execute(AIncidentID);
}

// ---------------------------------------------------------------------------
// Comments, body chart and signature

void TKalmoraProgressNoteModuleForm::EditComments()
{
    using namespace KalmoraProgressNoteModuleActions;
    if (!CheckDataIntegrity())
        return;
    // The pending changes go out first, and the module stays suspended while the dialog is open. A
    // refused save means the dialog never appears.
    Suspended(true, [this] {
        if (!NoteRecord())
            return;
        QString text = VarToStr(NoteValue(QStringLiteral("COMMENTS")));
        bool attachment = false;
        TKalmoraCommentDialogForm dialog(this);
        // The record is read again after the dialog: the screen may have reloaded meanwhile.
        if (!dialog.Execute(QStringLiteral("Comments"), false, text, attachment, 1024, false) || !NoteRecord())
            return;
        // The pointer is taken fresh after the dialog and must not be carried over from before it.
        TDataSet *note = NoteRecord();
        TField *field = note->FieldByName(QStringLiteral("COMMENTS"));
        note->Edit();
        // Text of blanks only is stored as null, so the null test for the icon below also treats
        // it as no comment.
        if (text.trimmed().isEmpty())
            field->Clear();
        else
            field->SetAsString(text);
        note->Post();
        // Image 65 stands for no comment, as in the action's row, and 66 for a note that has one.
        actComments->SetImageIndex(field->IsNull() ? 65 : 66);
        // The record set is marked after the post and before the apply, the same order as for the
        // body chart and the signature.
        MarkChanged(NoteSet);
        ApplyChanges();
    });
}

void TKalmoraProgressNoteModuleForm::EditBodyMap()
{
    using namespace KalmoraProgressNoteModuleActions;
    if (!CheckDataIntegrity())
        return;
    Suspended(true, [this] {
        // The ID is read inside the step, after the save, so a new note already has the ID its
        // marks are stored under.
        const int noteID = ProgressNoteID();
        std::unique_ptr<TDataSet> rows(OpenQuery(Documentation, QStringLiteral("PROGRESSNOTE_BODYMAP"),
                                                 {QStringLiteral("ProgressNoteID")}, {noteID}));
        TKalmoraBodyMapDialogForm::TBodyMaps marks = TKalmoraBodyMapDialogForm::ReadMarks(rows.get());
        // The marks are already read into memory, so the query is released before the dialog can
        // stay open for long.
        rows.reset();
        const QDate date = edtServiceDate->AsDate();
        const QString title = date.isValid()
                                  ? QStringLiteral("Progress Note Body Map for %1").arg(FieldFormat::DisplayDate(date))
                                  : QStringLiteral("Progress Note Body Map");
        // The dialog gets this buffer for the drawn chart; its bytes become the note's picture
        // below.
        QBuffer chart;
        chart.open(QIODevice::ReadWrite);
        TKalmoraBodyMapDialogForm dialog(this);
        // Without a logged-in user the dialog gets no privileges. Cancelling leaves both marks and
        // picture untouched.
        if (!dialog.Execute(title, marks, LoginUser() ? LoginUser()->Privileges(BodyMapRight, -1) : 0, &chart))
            return;
        bool left = false;
        // Every mark goes to the server, including those with a negative ratio, which do not count
        // as left on the chart. With marks at (0.4, 0.6) and (-1, -1) both are sent, and the first
        // alone makes "left" true.
        for (const auto &m : marks) {
            CallFunc(Documentation, QStringLiteral("SetProgressNoteBodyMap"), TKalmoraBodyMapDialogForm::MarkValues(*m, noteID));
            left = left || (m->XRatio >= 0 && m->YRatio >= 0);
        }
        // The record is fetched only now, after the dialog and the server calls, since a pointer
        // from before them could be stale.
        TDataSet *note = NoteRecord();
        if (!note)
            return;
        TField *picture = note->FieldByName(QStringLiteral("BODY_MAP"));
        note->Edit();
        // The picture is stored only if a mark is left and the bytes decode as an image. Otherwise
        // the field is cleared, so a chart whose marks were all removed keeps no old picture.
        if (left && !chart.data().isEmpty() && !QImage::fromData(chart.data()).isNull())
            picture->SetAsBytes(chart.data());
        else
            picture->Clear();
        note->Post();
        FBodyChartChanged = true;
        MarkChanged(NoteSet);
        ApplyChanges();
    });
}

void TKalmoraProgressNoteModuleForm::EditClientSignature()
{
    if (!CheckDataIntegrity())
        return;
    // Unlike comments and body chart, this step does not save first. The signature helper gets a
    // function and not a pointer, so it can fetch the record anew whenever it needs it.
    Suspended(false, [this] {
        if (!EditRecordSignature(this, [this] { return NoteRecord(); }))
            return;
        const bool none = NoteRecord()->FieldByName(QStringLiteral("SIGNATURE"))->IsNull();
        // The icon follows the record after signing: 98 when the signature is null, as in the
        // action's row, and 99 when there is one.
        actClientSignature->SetImageIndex(none ? 98 : 99);
        MarkChanged(QStringLiteral("PROGRESSNOTE"));
        ApplyChanges();
    });
}

// ---------------------------------------------------------------------------
// Charges, annotations and transfers

void TKalmoraProgressNoteModuleForm::NewTreatment()
{
    using namespace KalmoraProgressNoteModuleActions;
    if (!CheckDataIntegrity())
        return;
    // Provider and rights are checked before the module is suspended, so a refusal neither saves
    // nor reloads anything.
    const int provider = VarToInt(cbxPrimaryProviders->AsValue());
    if (provider < 1) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("Provider is missing."));
        return;
    }
    // Without the right to post for others, the note's provider must be the user's own provider.
    if (!Granted(OtherProvidersServicesRight, KALMORA_PERMISSION_ACCESS) && provider != UserProviderID()) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("You are not allowed to create/modify services for other providers"));
        return;
    }
    // The provider is captured by value from the check above, while client and incident are read
    // after the save.
    Suspended(true, [this, provider] {
        const int client = ClientID(), incident = IntValue(QStringLiteral("INCIDENT_ID"));
        if (client <= 0)
            return;
        // The user's setting picks the full entry screen; then the quick one is skipped and the
        // note is reloaded only if a service was added.
        if (UserSettings() && UserSettings()->AlwaysUseFullServiceEntryScreen()) {
            if (AddTreatments(-1, ProgressNoteID(), client, incident, -1) > 0 && Module())
                Module()->Refresh();
            return;
        }
        // Names and values are matched by position, so both lists must change together. ContextID
        // carries the note's ID, and an empty co-provider, date, time or duration is passed as -1.
        Launch(QuickServiceModule, 0,
               {QStringLiteral("ContextID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                QStringLiteral("TreatingProviderID"), QStringLiteral("CoProviderID"), QStringLiteral("ServiceDate"),
                QStringLiteral("TimeIn"), QStringLiteral("TimeOut"), QStringLiteral("TreatmentDuration")},
               {ProgressNoteID(), client, incident, provider, OrMinusOne(cbxCoProviders->AsValue()),
                edtServiceDate->AsDate().isValid() ? QVariant(edtServiceDate->AsDate().startOfDay()) : QVariant(-1),
                OrMinusOne(edtTimeIn->AsValue()), OrMinusOne(edtTimeout->AsValue()),
                OrMinusOne(edtTreatmentDuration->AsValue())});
    });
}

void TKalmoraProgressNoteModuleForm::CreateAnnotation()
{
    using namespace KalmoraProgressNoteModuleActions;
    if (!CheckDataIntegrity())
        return;
    // The incident is taken from the note's record and not from the box, though the warning points
    // at the box.
    const int incident = IntValue(QStringLiteral("INCIDENT_ID"));
    if (incident <= 0) {
        WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    // A note without a valid service date is annotated under today's date, and the question shows
    // the date that will be used.
    const QDate date = edtServiceDate->AsDate().isValid() ? edtServiceDate->AsDate() : QDate::currentDate();
    // Without the shared resources the question cannot be asked, which counts as a no.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("You have asked to create an Annotated Progress Note for %1, Continue to process?")
                .arg(FieldFormat::DisplayDate(date))))
        return;
    // The note is saved before the annotation is made: a refused save makes none.
    if (!SendChanges())
        return;
    // A positive answer is the ID of the new note. -1 and -3 are explained at the provider box,
    // and other answers below 1 end the action without a message.
    const int answer =
        VarToInt(CallAction(KalmoraScreenActions::NoteAnnotation, Documentation, QStringLiteral("CreateProgressNote"),
                            {incident, VarToInt(cbxPrimaryProviders->AsValue()), VarToInt(cbxCoProviders->AsValue()),
                             date.startOfDay(), QStringLiteral("N"), 1, -1}));
    if (answer == -1) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("Progress note provider is missing."));
        return;
    }
    if (answer == -3) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("You are not allow to create/modify daily notes for other providers."));
        return;
    }
    if (answer <= 0)
        return;
    // The new note is logged only when view logging is on and the user has access to the note
    // editor.
    if (GlobalSettings() && GlobalSettings()->RecordViewLog() && Granted(ModuleID, KALMORA_PERMISSION_ACCESS))
        CallFunc(Documentation, QStringLiteral("LogDocument"), {answer, -1, QDateTime::currentDateTime(), 1, 0});
    OpenProgressNote(answer, ClientID(), !ChargesAndNotesExclusive());
}

TCustomActionList *TKalmoraProgressNoteModuleForm::ModuleActions(int AModuleID, TCustomAction *AAction)
{
    // The transfer entry gets its own list of incidents; other modules keep what the base class
    // offers.
    if (AModuleID == KalmoraProgressNoteModuleActions::TransferModule)
        return BuildTransferActions();
    return TKalmoraEmbeddedModuleForm::ModuleActions(AModuleID, AAction);
}

TCustomActionList *TKalmoraProgressNoteModuleForm::BuildTransferActions()
{
    using namespace KalmoraProgressNoteModuleActions;
    // The list is rebuilt on each request from the client's active incidents, so it follows a
    // change of client. Its entries are enabled only for a note that already has an ID.
    KalmoraClinicalControls::RebuildTransferActions(
        this, FTransferActions,
        CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientActiveIncidents"),
                 {ClientID(), QStringLiteral("N"), -1, FormatSettings().ShortDateFormat}),
        [this] { return ProgressNoteID() > 0 && Granted(TransferRight, KALMORA_PERMISSION_ACCESS); },
        [this](int AIncidentID) { TransferTo(AIncidentID); });
    // The enabled states are worked out at once, so the returned list is correct before it is
    // first shown.
    FTransferActions->UpdateActions();
    return FTransferActions;
}

void TKalmoraProgressNoteModuleForm::TransferTo(int AIncidentID)
{
    using namespace KalmoraProgressNoteModuleActions;
    // The move reloads the note: a refused save keeps it where it is.
    if (!CheckDataIntegrity() || !SendChanges())
        return;
    const int provider = VarToInt(cbxPrimaryProviders->AsValue());
    if (provider < 1) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("Provider is missing."));
        return;
    }
    // The ownership test applies only while the provider box is enabled. With the box disabled, a
    // user without the right to others' notes still gets past this point.
    if (!Granted(OtherProvidersNotesRight, KALMORA_PERMISSION_ACCESS) && cbxPrimaryProviders->isEnabled()
        && provider != UserProviderID()) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("You are not allow to create/modify daily notes for other providers."));
        return;
    }
    // Both IDs must be real; otherwise the method ends without a message before the server is
    // called.
    if (AIncidentID <= 0 || ProgressNoteID() <= 0)
        return;
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferProgressNote"), {AIncidentID, ProgressNoteID()});
    // The server made the move, so the reload brings the note back with its new incident.
    if (Module())
        Module()->Refresh();
}

// ---------------------------------------------------------------------------
// Portal, printing and recent notes

void TKalmoraProgressNoteModuleForm::ToggleClientPortal()
{
    // The portal shows the note as saved: a refused save publishes nothing.
    if (!CheckDataIntegrity() || !SendChanges())
        return;
    const int style = GlobalSettings() ? GlobalSettings()->ProgressNoteReportStyle() : 0;
    // A false answer leaves the record and the icon as they were.
    if (!Seams::Call(KalmoraProgressNoteSeams::PortalToggle, [](int, int) { return false; }, ProgressNoteID(), style))
        return;
    TDataSet *note = NoteRecord();
    if (!note)
        return;
    // The server already holds the new state: the record only follows it.
    TField *portal = note->FieldByName(QStringLiteral("CLIENT_PORTAL"));
    // Anything other than "Y" counts as unpublished, so an empty field becomes "Y" on the first
    // toggle and "N" on the next.
    const bool published = portal->AsString() != QLatin1String("Y");
    {
        // The flag is held just for this edit. Neither MarkChanged nor ApplyChanges follows,
        // because the new value must not be sent to the server a second time.
        const TFlagScope updating(FUpdating);
        note->Edit();
        portal->SetAsString(BoolToYN(published));
        note->Post();
    }
    actClientPortal->SetImageIndex(published ? 109 : 108);
}

void TKalmoraProgressNoteModuleForm::PrintNote()
{
    // The save comes first, so a new note has its ID by the time it is tested, and the printout is
    // made from the saved note.
    Suspended(true, [this] {
        if (ProgressNoteID() > 0)
            PrintProgressNotes(QString::number(ProgressNoteID()), ClientID(), IntValue(QStringLiteral("INCIDENT_ID")));
    });
}

void TKalmoraProgressNoteModuleForm::FillRecentNotes()
{
    using namespace KalmoraProgressNoteModuleActions;
    mnuRecentNotes->clear();
    // Finds which section the current editor belongs to; a section can be edited in either of its
    // two editors.
    int section = -1;
    for (int i = 0; i < 4; ++i)
        if (FCurrentEditor && (Sections[i].Soap == FCurrentEditor || Sections[i].Single == FCurrentEditor))
            section = i;
    // Without a current section the menu stays empty, since the old entries are already cleared.
    if (section < 0)
        return;
    // The query is limited to this incident and this section's letter, and is told the current
    // note and the user; -1 stands for no user.
    std::unique_ptr<TDataSet> rows(OpenQuery(
        Documentation, QStringLiteral("LAST_NOTES"),
        {QStringLiteral("IncidentID"), QStringLiteral("SOAP"), QStringLiteral("CurrentNoteID"), QStringLiteral("UserID")},
        {IntValue(QStringLiteral("INCIDENT_ID")), QString(QLatin1Char(SectionLetters[section])), ProgressNoteID(),
         LoginUser() ? LoginUser()->ID() : -1}));
    if (!rows)
        return;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString rtf = rows->FieldByName(QStringLiteral("SOAP_NOTE"))->AsString();
        QString excerpt = rows->FieldByName(QStringLiteral("SOAP_TEXT"))->AsString();
        // Notes without a plain copy get their excerpt from the RTF, as the entry needs something
        // readable.
        if (excerpt.isEmpty())
            excerpt = RtfPlainText(rtf);
        excerpt = excerpt.left(RecentExcerptLength);
        // Each line break character becomes one blank, so the entry stays on one line and the
        // length does not change; a CR LF pair leaves two blanks.
        excerpt.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A note with only blanks in its excerpt gets no entry.
        if (excerpt.trimmed().isEmpty())
            continue;
        const QDate day = rows->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date();
        // A single "&" in a menu text would mark a shortcut letter and vanish, so it is doubled:
        // "R&D" is passed as "R&&D" and shown as "R&D".
        QAction *item = mnuRecentNotes->addAction(
            QStringLiteral("(%1) %2...").arg(FieldFormat::DisplayDate(day), excerpt).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(rows->FieldByName(QStringLiteral("PROGRESSNOTE_ID"))->AsInteger());
        item->setToolTip(rtf);
        // The RTF is captured by value because the query's rows are gone by the time the entry is
        // clicked.
        connect(item, &QAction::triggered, this, [this, rtf] { PasteRecentNote(rtf); });
    }
}

void TKalmoraProgressNoteModuleForm::PasteRecentNote(const QString &ARtf)
{
    // Tested when the entry is clicked, not only when the menu was filled, since the note may no
    // longer be editable by then.
    if (!FCurrentEditor || !Editable())
        return;
    QTextDocument hidden;
    RichText::ReadRTF(ARtf.toUtf8(), hidden);
    // Inserting a document fragment keeps the formatting of the old note. It goes in at the cursor
    // and replaces selected text.
    FCurrentEditor->textCursor().insertFragment(QTextDocumentFragment(&hidden));
}
