// The progress note editor's spelling: live underlining of the section
// editors while the note may be edited, and the "Spelling Check" sequence.
#include "Clinical/KalmoraProgressNoteModule.h"

#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Shell/KalmoraSpellingDialog.h"

#include <QTabWidget>
#include <QTextEdit>

namespace KalmoraProgressNoteSpelling {

// The checker when spelling dictionaries are installed, else none.
TKalmoraSpellChecker *InstalledChecker()
{
    return KalmoraGlobalResources && KalmoraGlobalResources->DictionariesInstalled()
               ? KalmoraGlobalResources->SpellCheck()
               : nullptr;
}

} // namespace KalmoraProgressNoteSpelling

void TKalmoraProgressNoteModuleForm::BuildSpellingAction()
{
    actSpellCheck = actPublics->Add(QStringLiteral("actSpellCheck"), QStringLiteral("Spelling Check"));
    actSpellCheck->setObjectName(QStringLiteral("actSpellCheck"));
    actSpellCheck->SetVisible(false);
    actSpellCheck->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentEditor && Granted(TKalmoraProgressNoteModule::ID(), KALMORA_PERMISSION_EDIT)
                      && Editable() && KalmoraProgressNoteSpelling::InstalledChecker());
    };
    actSpellCheck->OnExecute = [this](TCustomAction *) { CheckSpelling(); };
}

void TKalmoraProgressNoteModuleForm::UpdateSpelling(bool AEditable)
{
    TKalmoraSpellChecker *checker = KalmoraProgressNoteSpelling::InstalledChecker();
    const bool live = AEditable && checker;
    actSpellCheck->SetVisible(live);
    if (!checker)
        return;
    for (TSection &s : Sections)
        for (QTextEdit *editor : {s.Soap, s.Single}) {
            if (live)
                checker->AttachEdit(editor);
            else
                checker->DetachEdit(editor);
        }
}

void TKalmoraProgressNoteModuleForm::CheckSpelling()
{
    TKalmoraSpellChecker *checker = KalmoraProgressNoteSpelling::InstalledChecker();
    if (!checker || !Editable())
        return;
    TKCustomModule *module = Module();
    if (module)
        module->Suspend();
    const TFinally resume{[module] {
        if (module)
            module->Resume();
    }};
    // Both views hold the same text: the words are asked about once, in the
    // editors of the view shown, and the other view is brought level after.
    const bool soapShown = pgcSOAP->currentIndex() == 0;
    TKalmoraSpellCheckRun run(*checker);
    run.Start();
    for (TSection &s : Sections)
        if (!run.Check(soapShown ? s.Soap : s.Single))
            break;
    run.Stop();
    CopyViews(!soapShown);
    for (TSection &s : Sections)
        SectionEdited(s);
}
