// The document editor's paragraph pane (stock paragraphs inserted into the
// field being edited, the library kept from here) and the actions that do not
// touch the document's status: transfer to another incident, a new treatment
// entry and deleting the document.
#include "Clinical/KalmoraDocumentModule.h"
#include "Catalogue/KalmoraActionRights.h"
#include "LocaleFormat.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "DB.h"
#include "Editors/OrbelEdit.h"
#include "FieldFormat.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace KalmoraDocumentModuleActions {

// Service name handed to CallFunc both for fetching a formatted paragraph and for deleting the
// document.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int ModuleID = KalmoraScreens::DocumentEditor;
// The paragraph library's rights, as in the note editor.
constexpr int EditRight = KalmoraActionRights::EditParagraphs;
constexpr int DeleteRight = KalmoraActionRights::DeleteParagraphs;
constexpr int TransferModule = KalmoraActionRights::TransferNotesAndDocuments;
constexpr int TransferRight = KalmoraActionRights::TransferDocuments;
constexpr int NewTreatmentModule = KalmoraActionRights::QuickServicesOfDocuments;
constexpr int OtherProvidersServicesRight = KalmoraActionRights::PostForOtherProviders;
// The launchers' rights that need more than the right itself.
constexpr int AlwaysRight = -1;
// Not a right number but a marker: LauncherAllowed turns it into GoalsRight checked for the add
// permission. It must keep its own case there, or -2 itself would be passed to Granted.
constexpr int GoalsAddRight = -2;
constexpr int GoalsRight = KalmoraScreens::GoalSheets;
constexpr int ContactLogsRight = KalmoraScreens::ContactLogs;
constexpr int PhysiotecRight = KalmoraActionRights::HomeExercisePlatform;
constexpr int ICDConversionRight = KalmoraActionRights::ConvertICD9ToICD10;
// Same value as the Right of the actProduceInvoice row, which is how that row reaches the
// two-right check in LauncherAllowed.
constexpr int InvoiceRight = KalmoraActionRights::ClientInvoicing;

using KalmoraClinicalControls::WarnAt;

// The library edit a focused window belongs to, if any.
TKCustomEdit *LibraryEdit(QWidget *AWidget)
{
    // The walk starts at the widget itself, so a library edit finds itself, and the inner line
    // that really holds the focus finds the edit around it. A null widget gives null.
    for (QWidget *w = AWidget; w; w = w->parentWidget())
        if (auto *edit = qobject_cast<TKCustomEdit *>(w))
            return edit;
    return nullptr;
}

// A grid's in-place editor sits inside the grid.
bool InGrid(QWidget *AWidget)
{
    // Starts at the widget itself as well, so a grid counts as being in a grid.
    for (QWidget *w = AWidget; w; w = w->parentWidget())
        if (qobject_cast<TKCustomGridControl *>(w))
            return true;
    return false;
}

// The library edit is asked first because its own ReadOnly is the answer wanted for the whole
// control, not that of the line inside it.
bool EditorReadOnly(QWidget *AEditor)
{
    if (auto *edit = qobject_cast<TKCustomEdit *>(AEditor))
        return edit->ReadOnly();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(AEditor))
        return memo->isReadOnly();
    auto *rich = qobject_cast<QTextEdit *>(AEditor);
    // Null or an unknown kind of widget counts as read-only, so callers never try to insert into
    // something PutText cannot handle.
    return !rich || rich->isReadOnly();
}

// The window a library edit types into (a line or a memo), else the editor.
QWidget *TypingWindow(QWidget *AEditor)
{
    // A null editor comes back as null, since qobject_cast accepts null. The callers cast the
    // result again and so need no check of their own.
    auto *edit = qobject_cast<TKCustomEdit *>(AEditor);
    return edit && edit->EditWindow() ? edit->EditWindow() : AEditor;
}

QString SelectedOrAllText(QWidget *AEditor)
{
    QWidget *window = TypingWindow(AEditor);
    if (auto *line = qobject_cast<QLineEdit *>(window))
        return line->hasSelectedText() ? line->selectedText() : line->text();
    // QTextCursor returns a selection with U+2029 between paragraphs, while toPlainText already
    // uses line feeds. Selecting the two lines "a" and "b" gives "a", U+2029, "b", which becomes
    // "a\nb", so both branches deliver the same kind of text.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(window))
        return memo->textCursor().hasSelection()
                   ? memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n')
                   : memo->toPlainText();
    // Any other window, null included, yields an empty string, and that keeps Add paragraph
    // disabled.
    return QString();
}

// The text replaces the selection, or goes in at the caret, as if typed.
void PutText(QWidget *AEditor, const QString &AText)
{
    // For the memos, textCursor() returns a copy, but inserting through it edits the document
    // itself, so the cursor need not be set back.
    QWidget *window = TypingWindow(AEditor);
    if (auto *line = qobject_cast<QLineEdit *>(window))
        line->insert(AText);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(window))
        memo->textCursor().insertText(AText);
    else if (auto *rich = qobject_cast<QTextEdit *>(window))
        rich->textCursor().insertText(AText);
}

} // namespace KalmoraDocumentModuleActions

// ---------------------------------------------------------------------------
// The paragraph pane

void TKalmoraDocumentModuleForm::BuildParagraphPane(QHBoxLayout *ABody)
{
    // The host has to be complete before AddPane, which takes it by move; later changes to this
    // local would not reach the pane.
    TKalmoraParagraphTree::THost host = TKalmoraParagraphTree::THost::Of(this);
    // A document never charges a paragraph's fees.
    host.ShowFees = false;
    // A refused save of the document stops the library's delete or move, told, the document kept as typed.
    host.Settle = [this] { return SendChanges(); };
    // Runs a step with the module deactivated. TFinally reactivates it even when the step throws,
    // and Module() is asked again on the way out, so a module that has become null meanwhile is
    // skipped.
    host.Quiet = [this](const std::function<void()> &AStep) {
        if (Module())
            Module()->Deactivate();
        TFinally back{[this] {
            if (Module())
                Module()->Activate();
        }};
        AStep();
    };
    FParagraphs = TKalmoraParagraphTree::AddPane(this, ABody, std::move(host), [this](QGroupBox *APane) {
        // Painted in full, title and toolbar included, wherever the form sits.
        APane->setAutoFillBackground(true);
        BuildParagraphActions(APane);
    });
    // FocusMoved tells the pane from the page by these two pointers, so they are set before the
    // focus signal is connected.
    grdCategory = FParagraphs->Tree;
    memPreview = FParagraphs->Preview;
    connect(FParagraphs, &TKalmoraParagraphTree::InsertRequested, this, [this] { actInsertParagraph->Execute(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ANow) { FocusMoved(ANow); });
}

// Each action reaches FParagraphs only inside its lambdas, never while being built, because this
// method runs from the callback given to AddPane, whose result is what sets FParagraphs. Editing,
// deleting and moving are passed on to the tree; adding and inserting stay with the form, which
// knows the current editor.
void TKalmoraDocumentModuleForm::BuildParagraphActions(QWidget *APane)
{
    using namespace KalmoraDocumentModuleActions;
    QList<QAction *> bar;
    // The order of the add calls is the order of the buttons, as each action is appended to bar.
    // ARun is copied into OnExecute because it must outlive this method, whereas bar is only used
    // while building.
    const auto add = [this, &bar](const char *AName, const char *ACaption, std::function<void()> ARun) {
        auto *a = new TCustomAction(this);
        a->setObjectName(QString::fromLatin1(AName));
        a->SetCaption(QString::fromLatin1(ACaption));
        a->OnExecute = [ARun](TCustomAction *) { ARun(); };
        bar << a;
        return a;
    };
    actAddParagraph = add("actAddParagraph", "Add paragraph", [this] { AddParagraph(); });
    actEditParagraph = add("actEditParagraph", "Edit paragraph/category", [this] { FParagraphs->EditCurrent(); });
    actDeleteParagraph = add("actDeleteParagraph", "Delete Paragraph/Category", [this] { FParagraphs->DeleteCurrent(); });
    actMoveParagraphUp = add("actMoveParagraphUp", "Move category/paragraph up", [this] { FParagraphs->MoveCurrent(-1); });
    actMoveParagraphDown =
        add("actMoveParagraphDown", "Move category/paragraph down", [this] { FParagraphs->MoveCurrent(1); });
    actInsertParagraph = add("actInsertParagraph", "Insert Paragraph", [this] { InsertParagraph(); });
    // The pane is narrow: the buttons wrap rather than hide behind an arrow.
    static_cast<QVBoxLayout *>(APane->layout())->addLayout(KalmoraFlowToolButtons(APane, bar));
    // Inserting needs a writable field to receive the text and a paragraph, not a category,
    // selected in an active tree. The edit right is asked only for a document that is not new.
    actInsertParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentEditor && !EditorReadOnly(FCurrentEditor) && FParagraphs->Active()
                      && FParagraphs->CurrentTag() == TKalmoraParagraphTree::ParagraphTag
                      && (NewDoc() || Granted(ModuleID, KALMORA_PERMISSION_EDIT)));
    };
    // The text is only copied out of the field, so unlike inserting this also works from a
    // read-only one.
    actAddParagraph->OnUpdate = [this](TCustomAction *A) {
        // The paragraph dialog's save is what the library's rights guard, at the server.
        A->SetEnabled(FCurrentEditor && !SelectedOrAllText(FCurrentEditor).isEmpty());
    };
    actEditParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FParagraphs->Active() && Granted(EditRight, KALMORA_PERMISSION_ACCESS));
    };
    actDeleteParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FParagraphs->Active() && Granted(DeleteRight, KALMORA_PERMISSION_ACCESS));
    };
    // Direction is captured by value, so each button keeps its own: -1 for up, 1 for down, the
    // same numbers MoveCurrent gets. A button is enabled only when there is a sibling on that side
    // to change places with.
    for (const int direction : {-1, 1})
        (direction < 0 ? actMoveParagraphUp : actMoveParagraphDown)->OnUpdate = [this, direction](TCustomAction *A) {
            A->SetEnabled(FParagraphs->Active() && FParagraphs->Sibling(direction));
        };
}

// AddParagraph calls this again after its dialog has saved, so that the tree shows the new
// paragraph.
void TKalmoraDocumentModuleForm::LoadParagraphs()
{
    FParagraphs->Load(UserProviderID(), UserSettings());
}

void TKalmoraDocumentModuleForm::ShowParagraphPreview()
{
    FParagraphs->ShowPreview();
}

// The focus left for a control of the form: the edit or memo it belongs to
// is where paragraphs go; the pane itself keeps the editor.
void TKalmoraDocumentModuleForm::FocusMoved(QWidget *ANow)
{
    using namespace KalmoraDocumentModuleActions;
    // The signal covers the whole application: ANow is null when the application loses the focus,
    // and a dialog's widgets belong to another window. Returning here keeps FCurrentEditor in both
    // cases, so the target field survives a dialog.
    if (!ANow || !isAncestorOf(ANow))
        return;
    if (ANow == grdCategory || ANow == memPreview || grdCategory->isAncestorOf(ANow)) {
        // Returning before FCurrentEditor is assigned is what lets the user pick a paragraph in
        // the tree without losing the field it should go into.
        ShowFocusRing(true);
        return;
    }
    // The library edit is looked for first, so a memo inside one is represented by the edit; a
    // memo standing alone represents itself.
    QWidget *editor = LibraryEdit(ANow);
    if (!editor && (qobject_cast<QPlainTextEdit *>(ANow) || qobject_cast<QTextEdit *>(ANow)))
        editor = ANow;
    // Only fields on the page can take paragraphs. Focusing an edit elsewhere on the form, or a
    // control that is no edit, clears the target and thereby disables adding and inserting.
    FCurrentEditor = editor && pnlPage->isAncestorOf(editor) ? editor : nullptr;
    ShowFocusRing(false);
    // Has to follow the assignment of FCurrentEditor, which the tracking lambda compares with the
    // line that sent the signal.
    TrackSelection(FCurrentEditor);
}

// Remembers the caret and selection of a line edit, because a QLineEdit drops its selection when
// the focus goes to another widget such as the paragraph tree. Memos keep theirs and are not
// tracked. A start of -1 means that nothing has been recorded for the current editor.
void TKalmoraDocumentModuleForm::TrackSelection(QWidget *AEditor)
{
    using namespace KalmoraDocumentModuleActions;
    FSelStart = -1;
    FSelLength = 0;
    auto *line = qobject_cast<QLineEdit *>(TypingWindow(AEditor));
    // The property marks a line that is already connected; without it every return of the focus
    // would add another pair of connections.
    if (!line || line->property("kalmoraSelectionTracked").toBool())
        return;
    line->setProperty("kalmoraSelectionTracked", true);
    const auto keep = [this, line] {
        // Losing the focus clears the selection and so raises the signal once more. That late
        // signal, or one from a line that is no longer the current editor, must not overwrite what
        // was recorded.
        if (!line->hasFocus() || TypingWindow(FCurrentEditor) != line)
            return;
        // In "left knee" with "knee" selected this stores start 5 and length 4; with nothing
        // selected and the caret at the end it stores 9 and 0.
        FSelStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        FSelLength = line->hasSelectedText() ? int(line->selectedText().size()) : 0;
    };
    connect(line, &QLineEdit::selectionChanged, this, keep);
    connect(line, &QLineEdit::cursorPositionChanged, this, keep);
}

void TKalmoraDocumentModuleForm::RestoreSelection(QWidget *AEditor)
{
    using namespace KalmoraDocumentModuleActions;
    auto *line = qobject_cast<QLineEdit *>(TypingWindow(AEditor));
    // The recorded range is used only if it still fits the text: 5 + 4 = 9 fits "left knee", but
    // not a text since cut to "left". A length of 0 selects nothing and merely puts the caret
    // back.
    if (line && FSelStart >= 0 && FSelStart + FSelLength <= line->text().size())
        line->setSelection(FSelStart, FSelLength);
}

void TKalmoraDocumentModuleForm::InsertParagraph()
{
    using namespace KalmoraDocumentModuleActions;
    // Taken once, so the text and the focus go to the same field even if FCurrentEditor changes
    // during the server call.
    QWidget *editor = FCurrentEditor;
    // Checked here again because a request from the tree arrives without the button, whose enabled
    // state is only as recent as its last update.
    if (!editor || EditorReadOnly(editor) || FParagraphs->CurrentTag() != TKalmoraParagraphTree::ParagraphTag)
        return;
    const QString text = VarToStr(CallFunc(Documentation, QStringLiteral("GetFormattedParagraph"),
                                           {FParagraphs->CurrentID(), ClientID()}));
    // Must come directly before PutText, which replaces the selection or inserts at the caret.
    // Without it a line edit that lost its selection to the tree would get the paragraph without
    // the selected words being replaced.
    RestoreSelection(editor);
    PutText(editor, text);
    if (editor->isEnabled())
        editor->setFocus();
}

void TKalmoraDocumentModuleForm::AddParagraph()
{
    using namespace KalmoraDocumentModuleActions;
    if (!FCurrentEditor)
        return;
    // Restored before reading, or SelectedOrAllText would find no selection in a line edit and
    // take the whole text instead of the chosen part.
    RestoreSelection(FCurrentEditor);
    const QString text = SelectedOrAllText(FCurrentEditor);
    if (Module())
        Module()->Deactivate();
    // Declared before the dialog, so it runs after the dialog has been destroyed, and the tree is
    // reloaded while the module is still inactive.
    TFinally back{[this] {
        if (Module())
            Module()->Activate();
    }};
    TKalmoraParagraphDialogForm dialog;
    if (dialog.Execute(-1, text, false) > 0)
        LoadParagraphs();
}

// ---------------------------------------------------------------------------
// Launchers

void TKalmoraDocumentModuleForm::BuildLauncherActions()
{
    using namespace KalmoraDocumentModuleActions;
    using TForm = TKalmoraDocumentModuleForm;
    // Right: the screen's right; AlwaysRight for none. Apply: the other
    // screen reads what this one has saved. A caption "-" is a separator.
    struct TRow
    {
        // A Key of 0 means no shortcut. Run is a plain function pointer, so the lambdas in the
        // table cannot capture anything and receive the form as an argument.
        const char *Name, *Caption;
        int Image, Key, Right;
        bool EMROnly, Apply;
        void (*Run)(TForm *AForm, int AClientID, int AIncidentID);
    };
    // The table is static and shared by every instance of the form, so it may hold no state of one
    // form. The order of the rows is the order in which the actions are added.
    static const TRow rows[] = {
        {"actPrintStatement", "Print client statement", 21, 0, KalmoraScreens::AccountStatementsReport, false, true,
         [](TForm *F, int C, int I) { F->PrintAccountStatements(QString(), QString::number(C), I, C); }},
        {"actPrintLabel", "Print client label", 7, 0, KalmoraScreens::ClientLabelsReport, false, false,
         [](TForm *F, int C, int) { F->PrintContactLabel(C, -1); }},
        {"actSepBilling", "-", 0, 0, 0, false, false, nullptr},
        {"actProduceInvoice", "Produce invoice", 16, Qt::Key_F11, KalmoraActionRights::ClientInvoicing, false, true,
         [](TForm *F, int, int I) { F->ProduceIncidentInvoice(I, QString()); }},
        {"actMakePayment", "Make payment", 17, Qt::Key_F12, KalmoraActionRights::Payments, false, true,
         [](TForm *F, int C, int I) { F->ProduceIncidentPayment(C, true, I, nullptr); }},
        {"actSepLaunchers", "-", 0, 0, 0, false, false, nullptr},
        {"actActivityByService", "Activity by Service", 13, Qt::Key_F5, KalmoraScreens::ClientServices, false, true,
         [](TForm *F, int C, int I) { F->OpenClientServices(C, I); }},
        {"actActivityByInvoice", "Activity by Invoice", 18, Qt::Key_F6, KalmoraScreens::ClientInvoices, false, true,
         [](TForm *F, int C, int I) { F->OpenClientInvoices(C, I); }},
        {"actActivityByPayment", "Activity by payment", 69, 0, KalmoraScreens::ClientPayments, false, true,
         [](TForm *F, int C, int I) { F->OpenClientPayments(C, I); }},
        {"actActivityByDocument", "Activity by document", 38, Qt::Key_F8, KalmoraScreens::ClientDocuments, true, true,
         [](TForm *F, int C, int I) { F->OpenClientDocuments(C, I > 0 ? I : 0); }},
        {"actActivityByProgressNote", "Activity by Progress Note", 37, Qt::Key_F7, KalmoraScreens::ClientNotes, true, true,
         [](TForm *F, int C, int I) { F->OpenClientProgressNotes(C, I, QString()); }},
        {"actContactLogs", "Client contact logs", 45, 0, ContactLogsRight, false, false,
         [](TForm *F, int C, int) { F->OpenContactLogs(C); }},
        {"actActivityByGoal", "Activity by goal", 81, 0, GoalsRight, false, true,
         [](TForm *F, int C, int I) { F->OpenClientGoals(C, I); }},
        {"actGoals", "Goals", 73, 0, GoalsAddRight, false, false, [](TForm *F, int, int I) { F->AddIncidentGoals(I); }},
        {"actIncidentMeasure", "Incident Measure", 87, 0, AlwaysRight, false, false,
         [](TForm *F, int, int I) { F->ShowIncidentMeasure(I); }},
        {"actICD9ToICD10", "ICD9 to ICD10 conversion", 90, 0, ICDConversionRight, false, true,
         [](TForm *F, int, int I) { F->ConvertICD9ToICD10(I); }},
        {"actSepSchedule", "-", 0, 0, 0, false, false, nullptr},
        {"actClientSchedule", "Client schedule", 28, 0, KalmoraScreens::Schedule, false, true,
         [](TForm *F, int C, int I) {
             // LauncherAllowed does not look at the client for this right, so the action can run
             // without one and the check has to be made here.
             if (C > 0)
                 F->OpenSchedule(C, 0, I, -1, 0);
         }},
        {"actSearchAppointments", "Search client appointments", 15, 0, KalmoraActionRights::FindAppointments, false, true,
         [](TForm *F, int C, int) {
             if (C > 0)
                 F->FindAppointment(C, -1, 0, -1, -1, true);
         }},
    };
    for (const TRow &row : rows) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption));
        a->setObjectName(QString::fromLatin1(row.Name));
        // Separators stop here: they get a name and a caption, but no image, shortcut or handlers.
        if (!row.Run)
            continue;
        a->SetImageIndex(row.Image);
        if (row.Key)
            a->setShortcut(QKeySequence(row.Key));
        // The row is copied into the handlers. Visibility is touched only for rows marked EMROnly,
        // and these are hidden while there are no global settings.
        a->OnUpdate = [this, row](TCustomAction *A) {
            const TKalmoraGlobalSettings *g = GlobalSettings();
            if (row.EMROnly)
                A->SetVisible(g && g->EMR());
            A->SetEnabled(LauncherAllowed(row.Right));
        };
        a->OnExecute = [this, row](TCustomAction *) {
            // A refused save stops the launch: the other screen would show
            // the stored document, not what is typed here.
            if (row.Apply && !SendChanges())
                return;
            // Client and incident are read at each run, after any save, so a launcher follows the
            // current choice in the combo. The incident may be 0 or less here; the methods that
            // need one check it themselves.
            row.Run(this, ClientID(), KalmoraComboAsValue(cbxIncidents));
        };
    }
}

bool TKalmoraDocumentModuleForm::LauncherAllowed(int ARight) const
{
    using namespace KalmoraDocumentModuleActions;
    switch (ARight) {
    case AlwaysRight:
        return true;
    case GoalsAddRight:
        // The goals right serves two launchers: actGoals carries -2 and needs the add permission,
        // while actActivityByGoal carries GoalsRight itself and needs only access through the
        // default branch.
        return Granted(GoalsRight, KALMORA_PERMISSION_ADD);
    case ContactLogsRight:
    case PhysiotecRight:
        return ClientID() > 0 && Granted(ARight, KALMORA_PERMISSION_ACCESS);
    case ICDConversionRight:
        // A conversion works on one incident, so the button stays disabled until one is chosen,
        // whatever the rights.
        return KalmoraComboAsValue(cbxIncidents) > 0 && Granted(ARight, KALMORA_PERMISSION_ACCESS);
    case InvoiceRight:
        // Either of the two invoicing rights produces an invoice.
        return Granted(InvoiceRight, KALMORA_PERMISSION_ACCESS) || Granted(InvoiceRight + 1, KALMORA_PERMISSION_ACCESS);
    default:
        return Granted(ARight, KALMORA_PERMISSION_ACCESS);
    }
}

void TKalmoraDocumentModuleForm::AddIncidentGoals(int AIncidentID)
{
    using namespace KalmoraDocumentModuleActions;
    // The button is not disabled for a missing incident, so the user is told here, at the combo
    // that needs filling.
    if (AIncidentID <= 0) {
        WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    // The launcher's row has Apply off, so the save is made here, after the incident check: a
    // missing incident is reported without saving anything.
    if (!SendChanges())
        return;
    // Read after the save. A document without a valid date passes a null QDateTime instead of a
    // day.
    const QDate day = VarToDateTime(DocumentValue(QStringLiteral("DOC_DATE"))).date();
    TKalmoraIncidentGoalsDialogForm sheet(this);
    sheet.Add(AIncidentID, day.isValid() ? day.startOfDay() : QDateTime(), QDateTime(), QDateTime());
}

void TKalmoraDocumentModuleForm::ShowIncidentMeasure(int AIncidentID)
{
    using namespace KalmoraDocumentModuleActions;
    // Neither the launcher's row nor this method saves, so what is typed in the document stays
    // pending while the dialog is open.
    if (AIncidentID <= 0) {
        WarnAt(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    TKalmoraIncidentMeasureDialogForm dialog(this);
    dialog.Execute(AIncidentID);
}

void TKalmoraDocumentModuleForm::ConvertICD9ToICD10(int AIncidentID)
{
    if (AIncidentID <= 0)
        return;
    const bool converted = Seams::Call(
        TKalmoraClientDetailModuleForm::ICD9ToICD10Dialog,
        [](TKalmoraModuleForm *AForm, int AIncident) {
            TKalmoraICD9ToICD10DialogForm dialog(AForm, AForm);
            return dialog.Execute(AIncident);
        },
        this, AIncidentID);
    // Only a successful conversion leads on to the incident's notes; otherwise the user stays in
    // the document.
    if (converted)
        ShowNotes(ClientID(), QStringLiteral("PT"), AIncidentID);
}

void TKalmoraDocumentModuleForm::LaunchExercises()
{
    using namespace KalmoraDocumentModuleActions;
    // Without a provider the launch takes the incident's own.
    if (!SendChanges())
        return;
    if (ClientID() > 0)
        LaunchWibbi(ClientID(), KalmoraComboAsValue(cbxIncidents), KalmoraComboAsValue(cbxPrimaryProviders));
}

// ---------------------------------------------------------------------------
// Spelling

bool TKalmoraDocumentModuleForm::SpellingInstalled()
{
    // The order matters: the resources are checked for null before they are used. CheckSpelling
    // dereferences SpellCheck() relying on this result.
    return KalmoraGlobalResources && KalmoraGlobalResources->DictionariesInstalled() && KalmoraGlobalResources->SpellCheck();
}

// Every memo of the page in tab order and every library edit's line that is
// not a grid's in-place editor, each asked about word by word; the view comes
// back whatever the check does.
void TKalmoraDocumentModuleForm::CheckSpelling()
{
    if (!SpellingInstalled())
        return;
    // The pointer is kept, so the very module that was deactivated is the one activated again.
    TKCustomModule *module = Module();
    if (module)
        module->Deactivate();
    const TFinally back{[module] {
        if (module)
            module->Activate();
    }};
    TKalmoraSpellCheckRun run(*KalmoraGlobalResources->SpellCheck());
    run.Start();
    // The focus chain is a ring through the whole window. The walk starts after the page panel and
    // ends on coming round to it again, or as soon as the user cancels.
    for (QWidget *w = pnlPage->nextInFocusChain(); w && w != pnlPage && !run.Cancelled(); w = w->nextInFocusChain()) {
        // The ring also passes controls outside the page, and hidden ones, which are stepped over
        // rather than ending the walk.
        if (!pnlPage->isAncestorOf(w) || !w->isVisible())
            continue;
        const bool memo = qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
        const bool line = qobject_cast<QLineEdit *>(w) && KalmoraDocumentModuleActions::LibraryEdit(w)
                          && !KalmoraDocumentModuleActions::InGrid(w);
        // A check that returns false ends the whole run, not just this control; Stop below is
        // still reached.
        if ((memo || line) && !run.Check(w))
            break;
    }
    run.Stop();
}

// ---------------------------------------------------------------------------
// Transfer, new treatment, deleting

TCustomActionList *TKalmoraDocumentModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    using namespace KalmoraDocumentModuleActions;
    // ModuleID is the parameter here and hides the constant of the same name from the namespace.
    // Other modules, and users without the transfer right, get the base class's actions.
    if (ModuleID != TransferModule || !Granted(TransferRight, KALMORA_PERMISSION_ACCESS))
        return TKalmoraEmbeddedModuleForm::ModuleActions(ModuleID, AAction);
    return BuildTransferActions();
}

// Asks the server for the client's incidents at every call, so the list follows the current
// client. The two lambdas decide when a transfer is enabled and carry it out.
TCustomActionList *TKalmoraDocumentModuleForm::BuildTransferActions()
{
    using namespace KalmoraDocumentModuleActions;
    return KalmoraClinicalControls::RebuildTransferActions(
        this, actTransfer,
        CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientActiveIncidents"),
                 {ClientID(), QStringLiteral("Y"), -1, FormatSettings().ShortDateFormat}),
        [this] { return DocumentID() > 0 && Granted(TransferRight, KALMORA_PERMISSION_ACCESS); },
        [this](int AIncidentID) { TransferDocument(AIncidentID); });
}

void TKalmoraDocumentModuleForm::TransferDocument(int AIncidentID)
{
    // The move reloads the document: what the save refused would be lost
    // with it, so the document stays where it is.
    if (!SendChanges())
        return;
    // Looked at after the save, so an ID that the save gave to a new document counts.
    if (AIncidentID <= 0 || DocumentID() <= 0)
        return;
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferDocument"), {AIncidentID, DocumentID()});
    if (Module())
        Module()->Update();
}

void TKalmoraDocumentModuleForm::DeleteDocument()
{
    // Without the resources object the question cannot be asked, and then nothing is deleted.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this document?")))
        return;
    CallFunc(KalmoraDocumentModuleActions::Documentation, QStringLiteral("DeleteDocuments"), {DocumentID()});
    // Comes after the call, so a deletion that throws leaves the typed changes in place, and
    // before Close, so no changes to the deleted document are pending when the module closes.
    ClearChanges();
    if (!Module())
        return;
    // The context must stop naming the deleted document before the module closes.
    Module()->SetContexts(QStringLiteral("DocumentID"), -1);
    Module()->Close();
}

void TKalmoraDocumentModuleForm::NewTreatment()
{
    using namespace KalmoraDocumentModuleActions;
    const int provider = KalmoraComboAsValue(cbxPrimaryProviders);
    if (provider < 1) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("Provider is missing."));
        return;
    }
    // The right is needed only for somebody else's services: a user who is provider 12 may go on
    // with 12 chosen, but with 15 chosen gets the warning.
    if (!Granted(OtherProvidersServicesRight, KALMORA_PERMISSION_ACCESS) && provider != UserProviderID()) {
        WarnAt(cbxPrimaryProviders, QStringLiteral("You are not allowed to create/modify services for other providers"));
        return;
    }
    // SendChanges stands first, so the document is saved even when the missing client then stops
    // the launch.
    if (!SendChanges() || ClientID() <= 0)
        return;
    const QDate day = VarToDateTime(DocumentValue(QStringLiteral("DOC_DATE"))).date();
    // Names and values are matched by position, eight of each, so a new entry must go into both
    // lists at the same place. Without a valid document date, ServiceDate is sent as an empty
    // QVariant.
    Launch(NewTreatmentModule, 0,
           {QStringLiteral("ContextID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
            QStringLiteral("TreatingProviderID"), QStringLiteral("CoProviderID"), QStringLiteral("ServiceDate"),
            QStringLiteral("TimeIn"), QStringLiteral("TimeOut")},
           {DocumentID(), ClientID(), KalmoraComboAsValue(cbxIncidents), provider, KalmoraComboAsValue(cbxCoProviders),
            day.isValid() ? QVariant(day.startOfDay()) : QVariant(), -1, -1});
}
