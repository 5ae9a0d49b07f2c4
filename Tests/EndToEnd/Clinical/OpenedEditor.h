// The document and note editors the end-to-end tests work in: opened by
// screen name, shown as the active window, once their record is loaded.
#pragma once

#include "../../Support/EventLoopWait.h"

#include "Modules/OrbelCustomModule.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

// The screen AName opens with these parameters, once ALoaded(form) holds;
// null when the screen is not of type T.
template <class T, class TManager, class TLoaded>
T *OpenLoadedEditor(TManager &AManager, const QString &AName, const QStringList &AParams, const QVariantList &AArgs,
                    TLoaded ALoaded)
{
    AManager.ShowModule(AName, AParams, AArgs);
    TKCustomModule *module = AManager.ActiveModule();
    auto *form = module ? qobject_cast<T *>(module->Form()) : nullptr;
    if (!form)
        return nullptr;
    form->show();
    QApplication::setActiveWindow(form->window());
    // The screen loads once the module manager has activated it.
    EXPECT_TRUE(WaitFor([&] { return ALoaded(form); }))
        << AName.toStdString() << ' ' << AArgs.value(0).toString().toStdString();
    return form;
}
