// The treatment locations (places where services are given, beside the
// offices): found by name, opened in their record screen, deleted at once.
#pragma once

#include "KalmoraContactListModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;

class TKalmoraTreatmentLocationListModuleForm : public TKalmoraContactListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraTreatmentLocationListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtName = nullptr;

    void SearchAll() override;
    bool SearchByName(const QString &AName);
    void OpenRecord(int AID) override;
    // Deletes without a question; locations the server keeps (clients under
    // them) are reported as the office list reports them.
    bool DeleteRecords(const QString &AIDs) override;
};

class TKalmoraTreatmentLocationListModule : public TKalmoraContactListModule
{
    Q_OBJECT
public:
    explicit TKalmoraTreatmentLocationListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::TreatmentLocations; }
    static QString ModuleName() { return QStringLiteral("M_7_7"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Scheduler\\Treatment Locations"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraTreatmentLocationListModuleForm>(); }
};
