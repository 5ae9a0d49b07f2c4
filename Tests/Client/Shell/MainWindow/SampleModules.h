// Sample screens for the main window: an embedded screen with a toolbar
// (a plain action, a separator, an action with a drop-down) and caption
// answers, one without any toolbar, and a dialog module that is no screen.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Shell/KalmoraEmbeddedModule.h"

class TSampleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TSampleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TCustomActionList *Toolbar = nullptr;
    TCustomActionList *PrintMenu = nullptr;
    TCustomAction *actPrint = nullptr;
    QList<QPair<int, int>> Events;

    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void EventOccurred(int AEventID, int AEventResult) override { Events << qMakePair(AEventID, AEventResult); }

    // The data check before sign-out and closing.
    bool IntegrityOK = true;
    int IntegrityAsked = 0;
    bool CheckDataIntegrity() override
    {
        ++IntegrityAsked;
        return IntegrityOK;
    }

    // A published screen operation: -1 asks whether it is possible now.
    QVariantList FlagCalls;
    Q_INVOKABLE QVariant FlagSample(const QVariantList &Args)
    {
        FlagCalls << Args.value(0);
        return Args.value(0).toInt() == -1 ? QVariant(true) : QVariant();
    }
};

class TBareForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm;
    TCustomActionList *ModuleActions(int, TCustomAction *) override { return nullptr; }
};

class TSampleModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 0; }
    static int GroupIndex() { return 0; }
    static QString ModuleName() { return QStringLiteral("M_TEST_SAMPLE"); }
    static QString Caption() { return QStringLiteral("Tests\\Sample Screen"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TSampleForm>(); }
};

// The same screen under a numbered ID, opened by ID with its access right.
class TNumberedSampleModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99001; }
    static int GroupIndex() { return 0; }
    static QString ModuleName() { return QStringLiteral("M_TEST_NUMBERED"); }
    static QString Caption() { return QStringLiteral("Tests\\Numbered Screen"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TSampleForm>(); }
};

// A menu command on the active screen.
class TFlagSampleModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 99002; }
    static QString ModuleName() { return QStringLiteral("M_TEST_FLAG"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Flag Sample"); }
    static QString HotKey() { return QStringLiteral("Ctrl+Shift+F9"); }
    static QString Func() { return QStringLiteral("FlagSample"); }
};

// A screen with a hot key and no menu entry.
class THotKeyModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return 99003; }
    static QString ModuleName() { return QStringLiteral("M_TEST_HOTKEY"); }
    static QString Caption() { return QStringLiteral("Tests\\Hot Key Screen"); }
    static QString HotKey() { return QStringLiteral("Ctrl+Shift+F8"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TBareForm>(); }
};

class TBareModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return -7; }
    static QString ModuleName() { return QStringLiteral("M_TEST_BARE"); }
    static QString Caption() { return QStringLiteral("Tests\\Bare"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TBareForm>(); }
};

// A dialog module that closes itself with OK as soon as it shows.
class TQuickDialogForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TQuickDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TQuickDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return 99004; }
    static QString ModuleName() { return QStringLiteral("M_TEST_DIALOG"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TQuickDialogForm>(); }
};

// A module that is neither embedded nor a dialog.
class TPlainModule : public TKCustomModule
{
    Q_OBJECT
public:
    using TKCustomModule::TKCustomModule;
    static int ID() { return -8; }
    static QString ModuleName() { return QStringLiteral("M_TEST_PLAIN"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TBareForm>(); }
};
