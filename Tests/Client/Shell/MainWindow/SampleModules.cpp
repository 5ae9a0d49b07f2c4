/*
 * Builds the two action lists and the caption answer of the sample screen, and registers the
 * sample modules. The constructor fills both lists once, and ModuleActions hands out those same
 * objects on each request. The registrars are file-level statics, so they are constructed during
 * static initialization.
 */
#include "SampleModules.h"

#include "TaskDialog/OrbelTaskDialog.h"

#include <QTimer>

TSampleForm::TSampleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    Toolbar = new TCustomActionList(this);
    Toolbar->Add(QStringLiteral("actAdd"), QStringLiteral("Add"));
    Toolbar->Add(QStringLiteral("actSep"), QStringLiteral("-"));
    actPrint = Toolbar->Add(QStringLiteral("actPrint"), QStringLiteral("Print"));
    Toolbar->Add(QStringLiteral("actHidden"), QStringLiteral("Hidden"))->SetVisible(false);
    PrintMenu = new TCustomActionList(this);
    PrintMenu->Add(QStringLiteral("actList"), QStringLiteral("Listing"));
    PrintMenu->Add(QStringLiteral("actSep2"), QStringLiteral("-"));
    PrintMenu->Add(QStringLiteral("actLabels"), QStringLiteral("Labels"));
}

TCustomActionList *TSampleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    if (ModuleID == 0)
        return Toolbar;
    // The drop-down belongs to actPrint alone; -1 with another action falls through to null.
    if (ModuleID == -1 && AAction == actPrint)
        return PrintMenu;
    return nullptr;
}

bool TSampleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    if (OptionID != 0)
        return false;
    AOption = AOption + QStringLiteral(" (all)");
    AImageIndex = 4;
    return true;
}

TQuickDialogForm::TQuickDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    // The zero timer fires only once the event loop runs, after construction has finished. The
    // result is set before hiding, so it is in place when the form disappears.
    QTimer::singleShot(0, this, [this] {
        setProperty("ModalResult", int(mrOk));
        hide();
    });
}

static TKModuleRegistrar<TSampleModule> SampleRegistrar;
static TKModuleRegistrar<TNumberedSampleModule> NumberedRegistrar;
static TKModuleRegistrar<TBareModule> BareRegistrar;
static TKModuleRegistrar<TQuickDialogModule> QuickDialogRegistrar;
static TKModuleRegistrar<THotKeyModule> HotKeyRegistrar;
static TKModuleRegistrar<TFlagSampleModule> FlagRegistrar;
static TKModuleRegistrar<TPlainModule> PlainRegistrar;
