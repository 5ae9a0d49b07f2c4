// The note editor's paragraph library: the tree of categories and paragraphs
// at the right, its preview, inserting a paragraph into the current section,
// a paragraph made from selected note text, and editing, deleting and
// reordering the library.
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "DB.h"
#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraProgressNoteParagraphs {

// Connects the paragraph library to the note. The tree object FParagraphs holds the selection and
// does the library's own editing, deleting and moving, while the methods here carry text between
// it and FCurrentEditor. Inserting asks the documentation service for a paragraph's text and puts
// it at the cursor; the other way, selected text goes through a dialog into the library.
// BuildParagraphPane() must have set FParagraphs before an action updates or runs, and both
// transfers run with the module suspended.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int ModuleID = KalmoraScreens::NoteEditor;
constexpr int EditRight = KalmoraActionRights::EditParagraphs;
constexpr int DeleteRight = KalmoraActionRights::DeleteParagraphs;

// Runs AStep with the module suspended, so that push messages wait.
template <class F>
void Suspended(TKCustomModule *AModule, F AStep)
{
    // A null module is allowed: AStep then runs without suspension. The resume sits in a TFinally
    // so that it also happens when AStep throws, otherwise push messages would stay held back.
    if (AModule)
        AModule->Suspend();
    TFinally resume{[AModule] {
        if (AModule)
            AModule->Resume();
    }};
    AStep();
}

} // namespace KalmoraProgressNoteParagraphs

void TKalmoraProgressNoteModuleForm::BuildParagraphPane(QWidget *AParent, QHBoxLayout *ABody)
{
    TKalmoraParagraphTree::THost host = TKalmoraParagraphTree::THost::Of(this);
    // Module() is asked at each call, not captured once, so the step suspends whichever module the
    // form has at that moment.
    host.Quiet = [this](const std::function<void()> &AStep) { KalmoraProgressNoteParagraphs::Suspended(Module(), AStep); };
    // A refused save of the note stops the library's delete or move, told, the note kept as typed.
    host.Settle = [this] { return SendChanges(); };
    FParagraphs = TKalmoraParagraphTree::AddPane(AParent, ABody, std::move(host));
    // These two fields are shortcuts to widgets that FParagraphs set up, not separate controls.
    grdCategory = FParagraphs->Tree;
    memPreview = FParagraphs->Preview;
    // Enter or a double click.
    connect(FParagraphs, &TKalmoraParagraphTree::InsertRequested, this, [this] { actInsertParagraph->Execute(); });
}

void TKalmoraProgressNoteModuleForm::BuildParagraphActions()
{
    using namespace KalmoraProgressNoteParagraphs;
    // Pairs each action's field with the method it runs through member pointers, so one loop
    // creates all four. A new action of this kind needs a row here and its OnUpdate below.
    struct TRow
    {
        TCustomAction *TKalmoraProgressNoteModuleForm::*Field;
        const char *Name, *Caption;
        void (TKalmoraProgressNoteModuleForm::*Run)();
    };
    const TRow rows[] = {
        {&TKalmoraProgressNoteModuleForm::actInsertParagraph, "actInsertParagraph", "Insert Paragraph",
         &TKalmoraProgressNoteModuleForm::InsertParagraph},
        {&TKalmoraProgressNoteModuleForm::actNewParagraph, "actNewParagraph", "Paragraph",
         &TKalmoraProgressNoteModuleForm::ParagraphFromSelection},
        {&TKalmoraProgressNoteModuleForm::actEditParagraph, "actEditParagraph", "Edit paragraph/category",
         &TKalmoraProgressNoteModuleForm::EditParagraph},
        {&TKalmoraProgressNoteModuleForm::actDeleteParagraph, "actDeleteParagraph", "Delete Paragraph/Category",
         &TKalmoraProgressNoteModuleForm::DeleteParagraph},
    };
    for (const TRow &row : rows) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption));
        a->setObjectName(QString::fromLatin1(row.Name));
        // The method pointer is copied into the lambda because rows is a local and no longer
        // exists when the action runs.
        a->OnExecute = [this, run = row.Run](TCustomAction *) { (this->*run)(); };
        this->*row.Field = a;
    }
    actInsertParagraph->OnUpdate = [this](TCustomAction *A) {
        // A category cannot be inserted, so the tag must be that of a paragraph. This action needs
        // edit permission on the note editor, while the next three need access under the library's
        // own rights.
        A->SetEnabled(FCurrentEditor && Editable() && FParagraphs->Active()
                      && FParagraphs->CurrentTag() == TKalmoraParagraphTree::ParagraphTag
                      && Granted(ModuleID, KALMORA_PERMISSION_EDIT));
    };
    actNewParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentEditor && FCurrentEditor->textCursor().hasSelection()
                      && Granted(EditRight, KALMORA_PERMISSION_ACCESS));
    };
    actEditParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FParagraphs->Active() && Granted(EditRight, KALMORA_PERMISSION_ACCESS));
    };
    actDeleteParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FParagraphs->Active() && Granted(DeleteRight, KALMORA_PERMISSION_ACCESS));
    };
    actMoveParagraphUp = actPublics->Add(QStringLiteral("actMoveParagraphUp"), QStringLiteral("Move category/paragraph up"));
    actMoveParagraphDown =
        actPublics->Add(QStringLiteral("actMoveParagraphDown"), QStringLiteral("Move category/paragraph down"));
    // Direction -1 is up and 1 is down, the same values Sibling() and MoveCurrent() receive. With
    // no sibling on that side, the action is disabled.
    for (const int direction : {-1, 1}) {
        TCustomAction *a = direction < 0 ? actMoveParagraphUp : actMoveParagraphDown;
        a->setObjectName(direction < 0 ? QStringLiteral("actMoveParagraphUp") : QStringLiteral("actMoveParagraphDown"));
        a->OnUpdate = [this, direction](TCustomAction *A) {
            A->SetEnabled(FParagraphs->Active() && FParagraphs->Sibling(direction));
        };
        a->OnExecute = [this, direction](TCustomAction *) { MoveParagraph(direction); };
    }
}

// Also run after a paragraph is made from a selection, so that the tree shows the new entry.
void TKalmoraProgressNoteModuleForm::LoadParagraphs()
{
    FParagraphs->Load(UserProviderID(), UserSettings());
}

void TKalmoraProgressNoteModuleForm::InsertParagraph()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTextEdit *editor = FCurrentEditor;
    // Tests again what the action's OnUpdate tested, as the state may have changed since the last
    // update, and the tree's Enter or double click also leads here.
    if (!editor || !Editable() || FParagraphs->CurrentTag() != TKalmoraParagraphTree::ParagraphTag)
        return;
    const int paragraph = FParagraphs->CurrentID();
    Suspended(Module(), [&] {
        // One call both gives the text to insert and deals with the paragraph's fee for this note,
        // so it must run once per insertion.
        const QString text = VarToStr(CallFunc(Documentation, QStringLiteral("CreateNoteFee"),
                                                {ProgressNoteID(), paragraph, QStringLiteral("Y")}));
        // Replaces the selection if there is one, else inserts at the cursor. The text goes into
        // the editor alone; no save is made here.
        editor->textCursor().insertText(text);
        editor->setFocus();
    });
}

void TKalmoraProgressNoteModuleForm::ParagraphFromSelection()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTextEdit *editor = FCurrentEditor;
    if (!editor || !editor->textCursor().hasSelection())
        return;
    Suspended(Module(), [&] {
        // Qt separates paragraphs in selectedText() with U+2029, so "Stable" and "No fever" on two
        // lines arrive joined by that character and become "Stable\nNo fever". The text is read
        // before the save and the dialog, so neither can alter what is handed over.
        const QString selected = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        // The paragraph's fee goes onto the note as saved.
        if (!SendChanges())
            return;
        TKalmoraParagraphDialogForm dialog;
        // An id of 0 or less ends the step with no fee and no reload. The return leaves just the
        // lambda, and Suspended() still resumes the module.
        const int id = dialog.Execute(-1, selected, true);
        if (id <= 0)
            return;
        // The returned text is ignored because the note already contains it. Without an existing
        // note there is nothing to put a fee on, but the paragraph is in the library and the tree
        // is still reloaded.
        if (NoteExists())
            CallFunc(Documentation, QStringLiteral("CreateNoteFee"), {ProgressNoteID(), id, QStringLiteral("Y")});
        LoadParagraphs();
    });
}

void TKalmoraProgressNoteModuleForm::EditParagraph()
{
    FParagraphs->EditCurrent();
}

// The tree calls back through host.Settle, so unsaved note changes are sent first and a refused
// save stops the deletion.
void TKalmoraProgressNoteModuleForm::DeleteParagraph()
{
    FParagraphs->DeleteCurrent();
}

void TKalmoraProgressNoteModuleForm::MoveParagraph(int ADirection)
{
    FParagraphs->MoveCurrent(ADirection);
}
