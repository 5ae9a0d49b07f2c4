// The code list of functional tests whose scores the goal and test sheets
// record.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class TKDBTextColumn;

class TKalmoraFunctionalTestListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFunctionalTestListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Null until the constructor has built the column; the form's own code limits its text to 128
    // characters.
    TKDBTextColumn *colDescription = nullptr;

    // Sends AIDs on as the one string received, so its format is a matter between the caller and
    // the archive call.
    bool DeleteRecords(const QString &AIDs) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraFunctionalTestListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraFunctionalTestListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::FunctionalTests; }
    static QString ModuleName() { return QStringLiteral("M_1_5"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    // The doubled backslash is one character at run time, so the text reads Clinical\Functional
    // Tests.
    static QString Caption() { return QStringLiteral("Clinical\\Functional Tests"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraFunctionalTestListModuleForm>(); }
};
