// The housekeeping list of group types: each type's description and the
// detail phrase the group record shows as the caption of a group's
// description. Rows are edited in place; flagged rows are archived without
// a question.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class TKalmoraGroupTypeListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGroupTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Saves what is pending, then loads the types again.
    void RefreshList();
    bool DeleteRecords(const QString &AIDs) override;
    void grdListDefaultValue(const QString &AFieldName, QString &AValue);
    void grdListEditAccept(int ACol, bool AAccept);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraGroupTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraGroupTypeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::GroupTypes; }
    static QString ModuleName() { return QStringLiteral("M_7_1"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Scheduler\\Group Types"); }
    static int GroupID() { return 2; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraGroupTypeListModuleForm>(); }
};
