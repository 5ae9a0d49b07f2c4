// The document print screen ("DocumentList"), replaced while a test runs by
// a stand-in that keeps the contexts the editors open it with.
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"

class TDocumentPrintStandInForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    using TKalmoraEmbeddedModuleForm::TKalmoraEmbeddedModuleForm;
};

class TDocumentPrintStandIn : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(QString Documents MEMBER Documents)
    Q_PROPERTY(int IncidentID MEMBER IncidentID)
    Q_PROPERTY(int ClientID MEMBER ClientID)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static QString ModuleName() { return QStringLiteral("DocumentList"); }
    static int ID() { return 32170; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TDocumentPrintStandInForm>(); }
    QString Documents;
    int IncidentID = 0, ClientID = 0;
};

// The stand-in takes the real screen's name for the scope's life.
class TDocumentPrintStandInScope
{
public:
    TDocumentPrintStandInScope() : FReal(TKModuleManager::ModuleByName(TDocumentPrintStandIn::ModuleName()))
    {
        if (FReal)
            UnregisterModuleClass(FReal);
        RegisterModuleClass(ModuleClassOf<TDocumentPrintStandIn>());
    }
    ~TDocumentPrintStandInScope()
    {
        UnregisterModuleClass(ModuleClassOf<TDocumentPrintStandIn>());
        if (FReal)
            RegisterModuleClass(FReal);
    }
    TDocumentPrintStandInScope(const TDocumentPrintStandInScope &) = delete;
    TDocumentPrintStandInScope &operator=(const TDocumentPrintStandInScope &) = delete;

private:
    TKCustomModuleClass FReal;
};
