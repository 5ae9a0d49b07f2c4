// The offices of the practice: found by name or code, opened in their
// record screen, deleted when no client is under them. A second office is
// only added when the practice keeps several sites.
#pragma once

#include "KalmoraContactListModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;

class TKalmoraLocationListModuleForm : public TKalmoraContactListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraLocationListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtName = nullptr;

    void SearchAll() override;
    bool SearchByName(const QString &AName);
    void OpenRecord(int AID) override;
    // A new office: only on an empty list or when several sites are allowed.
    void NewLocation();
    bool DeleteRecords(const QString &AIDs) override;
};

class TKalmoraLocationListModule : public TKalmoraContactListModule
{
    Q_OBJECT
public:
    explicit TKalmoraLocationListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Offices; }
    static QString ModuleName() { return QStringLiteral("M_2_6"); }
    static int LargeImageIndex() { return 0; }
    static int SmallImageIndex() { return 7; }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Contacts\\Offices"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLocationListModuleForm>(); }
};

// The warnings the office screens share.
namespace KalmoraOfficeMessages {
void CantAddLocation();
void FailedToDelete();
} // namespace KalmoraOfficeMessages
