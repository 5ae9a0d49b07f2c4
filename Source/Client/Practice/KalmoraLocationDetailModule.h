// The record screen of an office: its contact row and location row (codes
// printed on claims, logo, QR code and billing sheet, opening days and
// appointment hours, interest rules, the portal's description) and its
// rate for each tax. Hours whose start is not before their end are never
// sent and keep the user on the office.
#pragma once

#include "KalmoraContactRecordModule.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class TDataSource;
class TKCheckBox;
class TKDBImage;
class TKDBImageColumn;
class TKMemo;
class TKSpinEdit;

class TKalmoraLocationDetailModuleForm : public TKalmoraContactRecordForm
{
    Q_OBJECT
public:
    explicit TKalmoraLocationDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKTextEdit *edtCompanyName = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKButtonEdit *edtWebSite = nullptr;
    TKCustomEdit *edtWorkPhone = nullptr;
    TKCustomEdit *edtFax = nullptr;
    TKTextEdit *edtCode = nullptr;
    TKTextEdit *edtBusinessNumber = nullptr;
    TKTextEdit *edtPayorNo = nullptr;
    TKTextEdit *edtAdminContact = nullptr;
    TKTextEdit *edtGLSuffixCode = nullptr;
    TKMemo *edtComments = nullptr;
    TKCheckBox *chkSSN = nullptr;
    TKCheckBox *chkBillingLocation = nullptr;
    TKCheckBox *chkNameInLogo = nullptr;
    TKCheckBox *chkDays[7] = {};
    TKComboBox *cbxStartTime = nullptr;
    TKComboBox *cbxEndTime = nullptr;
    TKSpinEdit *edtLabelInterval = nullptr;
    TKDBImage *imgLogo = nullptr;
    TKCustomPage *tshLocation = nullptr;
    TKComboBox *cbxDistrict = nullptr;
    TKNumericEdit *edtLongitude = nullptr;
    TKNumericEdit *edtLatitude = nullptr;
    TKDBImage *imgQRCode = nullptr;
    TKCustomPage *tshTaxes = nullptr;
    TKDBGrid *grdTaxes = nullptr;
    TDataSource *dsTaxes = nullptr;
    TKDBImageColumn *colTaxStatus = nullptr;
    TKDBComboBoxColumn *colLedgerAccount = nullptr;
    TKCustomPage *tshBillingSheet = nullptr;
    TKDBImage *imgBillingSheet = nullptr;
    TKCustomPage *tshInterest = nullptr;
    TKTextEdit *edtInterestRate = nullptr;
    TKSpinEdit *edtInterestDueDays = nullptr;
    TKTextEdit *edtInterestMinimum = nullptr;
    TKComboBox *cbxInterestFee = nullptr;
    TKComboBox *cbxInterestProvider = nullptr;
    TKCheckBox *chkInterestAutoBilled = nullptr;
    TKCustomPage *tshPortal = nullptr;
    TKMemo *edtPortalDescription = nullptr;
    TDataSource *dsImages = nullptr;

    TCustomAction *actNewLocation = nullptr;
    TCustomAction *actShowLocationList = nullptr;
    TCustomAction *actDeleteLocation = nullptr;
    TCustomActionList *actImages = nullptr;

    static constexpr qint64 MaxPictureSize = 102400;

    QString DisplayName() const override;
    // Start and end both set and the start not before the end: refused.
    bool HoursValid() const;
    bool CheckDataIntegrity() override;
    void NewRecord() override;
    void LoadTaxes();
    // The tax grid's status image: 1 for a rate without a ledger account, else -1.
    int TaxStatusImage(int ARow) const;
    // The logo, QR code (both limited in size) and billing sheet.
    bool LoadPictureFile(const QString &AField, const QString &AFileName);
    void ClearPicture(const QString &AField);
    // A picture file asked for (tests answer instead of the dialog).
    std::function<QString(const QString &AField)> OnChoosePicture;

    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

protected:
    void LoadLookups() override;
    void DetailOpened(TDataSet *ADetail) override;
    void RecordLoaded() override;
    bool DeleteOnServer(int AID) override;
    void RecordCreated(int AID) override;

private:
    // The pages and actions the constructor builds, in order.
    void BuildOfficePage();
    void BuildLocationPage();
    void BuildTaxesPage();
    void BuildBillingSheetPage();
    void BuildInterestPage();
    void BuildPortalPage();
    void BuildActions();
    // A read-only picture of the images' data source, and its load and clear buttons.
    TKDBImage *PictureBox(QWidget *AParent, const char *AName, const char *AField, const char *ACaption);
    QWidget *PictureButtons(QWidget *AParent, const char *AField, const char *ALoad, const char *AClear);
    TKControlLabel *FPayorNoLabel = nullptr;
    void ReportHours();
    bool FHoursReported = false;
};

class TKalmoraLocationDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::OfficeDetail; }
    static QString ModuleName() { return QStringLiteral("M_0_9"); }
    static int LargeImageIndex() { return 0; }
    static int SmallImageIndex() { return 7; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLocationDetailModuleForm>(); }
    int FLocationID = -1;
};
