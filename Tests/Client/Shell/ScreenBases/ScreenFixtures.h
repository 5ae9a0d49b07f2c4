// A host for screens under test: a module manager whose server calls go to
// the fake resources and whose host functions (empty service) are recorded,
// as the main window would receive them.
#pragma once

#include "FakeScreenResources.h"
#include "Modules/OrbelCustomModule.h"

#include <QPair>
#include <memory>
#include <vector>

struct THostCall
{
    QString Func;
    QVariantList Args;
};

class TScreenHost
{
public:
    TScreenHost()
    {
        Manager = std::make_unique<TKModuleManager>();
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Resources.CallFunc(AService, AFunc, Args);
            else if (!AFunc.isEmpty())
                HostCalls.push_back({AFunc, Args});
        };
    }
    ~TScreenHost() { Manager.reset(); }

    // The last arguments a host function got (empty when never called).
    QVariantList LastHost(const QString &AFunc) const
    {
        for (auto it = HostCalls.rbegin(); it != HostCalls.rend(); ++it)
            if (it->Func == AFunc)
                return it->Args;
        return {};
    }
    QString LastStatus() const
    {
        const QVariantList a = LastHost(QStringLiteral("ShowStatus"));
        return a.isEmpty() ? QString() : a.first().toString();
    }

    // Opens a module by name and runs its views to the end.
    TKCustomModule *Open(const QString &AName, const QStringList &Params = {}, const QVariantList &Args = {})
    {
        Manager->ShowModule(AName, Params, Args);
        TKCustomModule *module = Manager->ActiveModule();
        if (module)
            module->Update();
        return module;
    }

    TFakeScreenResources Resources;
    std::unique_ptr<TKModuleManager> Manager;
    std::vector<THostCall> HostCalls;
};
