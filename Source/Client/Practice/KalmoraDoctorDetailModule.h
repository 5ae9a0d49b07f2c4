// The record screen of a physician: his contact row and doctor row, and on
// a second page the number and qualifier he is known under at each payor.
#pragma once

#include "KalmoraContactRecordModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;
class TDataSource;
class TKDBComboBoxColumn;
class TKMemo;

// The base form drives the record and calls back through the overrides below; this class adds the
// doctor's own controls, payor grid and actions. The pointers start as null and are filled by the
// private build methods, which the constructor calls.
class TKalmoraDoctorDetailModuleForm : public TKalmoraContactRecordForm
{
    Q_OBJECT
public:
    explicit TKalmoraDoctorDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKTextEdit *edtMiddleName = nullptr;
    TKComboBox *cbxCompanyName = nullptr;
    TKCustomEdit *edtWorkPhone = nullptr;
    TKCustomEdit *edtFax = nullptr;
    TKCustomEdit *edtOtherPhone = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKTextEdit *edtContactName = nullptr;
    TKButtonEdit *edtWebSite = nullptr;
    TKTextEdit *edtLicense = nullptr;
    TKControlLabel *lblLicense = nullptr;
    // Its choices come from DetailOpened, not from LoadLookups, which fills the company names.
    TKComboBox *cbxCategory = nullptr;

    TKCustomPage *tshPayorNumbers = nullptr;
    // Emptied by the first callback given to HookRecordPages.
    QLineEdit *edtSearchPayor = nullptr;
    TKDBGrid *grdBillingNo = nullptr;
    TDataSource *dsBillingNo = nullptr;
    TKDBComboBoxColumn *colQualifier = nullptr;

    TCustomAction *actNewDoctor = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actDoctorContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;
    TCustomAction *actDeleteDoctor = nullptr;

    // The X12 qualifiers of a doctor's payor number, caption=code.
    static QStringList Qualifiers();
    // Replaces the grid's rows by a fresh query for the current RecordID(); does nothing without a
    // module.
    void LoadBillingNumbers();
    // Can withhold the payor numbers from saving by setting AAllow to false; it does not set it to
    // true itself.
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

protected:
    void LoadLookups() override;
    void DetailOpened(TDataSet *ADetail) override;
    void RecordLoaded() override;

private:
    void BuildPhysiciansPage();
    void BuildPayorNumbersPage();
    void BuildActions();
};

// Ties the form to its module ID, name and icons. The DoctorID property has the same name as the
// ID context the form sets in its constructor, so the two must be renamed together.
class TKalmoraDoctorDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int DoctorID MEMBER FDoctorID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::DoctorRecord; }
    static QString ModuleName() { return QStringLiteral("M_0_5"); }
    static int LargeImageIndex() { return 4; }
    static int SmallImageIndex() { return 9; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDoctorDetailModuleForm>(); }
    // Stays at -1, which is no saved doctor, until the property is set.
    int FDoctorID = -1;
};
