// The providers of the practice, of one zone or all: found by last name,
// flagged for labels or deleting, opened in their record screen.
#pragma once

#include "KalmoraContactListModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;

class TKalmoraProviderListModuleForm : public TKalmoraContactListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProviderListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // These pointers are filled by the constructor, so they are null only until it has run.
    QLineEdit *edtLastName = nullptr;
    TKDBTextColumn *colDisplayName = nullptr;
    TKDBTextColumn *colLicense = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actProviderContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;

    // False when the form has no module; otherwise the result of the search made through
    // edtLastName, the same box the user types in.
    bool SearchByLastName(const QString &LastName);
    void OpenRecord(int AID) override;
};

// The static functions describe the screen without an instance of it, and FormClass ties the
// module to the form above. Caption holds a single backslash at run time: Contacts\Providers.
class TKalmoraProviderListModule : public TKalmoraContactListModule
{
    Q_OBJECT
public:
    explicit TKalmoraProviderListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Providers; }
    static QString ModuleName() { return QStringLiteral("M_2_7"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Contacts\\Providers"); }
    static int LargeImageIndex() { return 7; }
    static int SmallImageIndex() { return 12; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProviderListModuleForm>(); }
};
