// The record screen of a provider: his contact row and provider row (names,
// address, licences and billing modifiers, pictures, holiday pay, the
// teletherapy credentials), the numbers he bills each payor under, his
// compensation per fee code and whether each timesheet status is paid.
// From here he is registered with the home-exercise platform and the
// messaging service, and gets his teletherapy API token.
#pragma once

#include "KalmoraContactRecordModule.h"
#include "Shell/KalmoraDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDataSource;
class TKCalendarEdit;
class TKCheckBox;
class TKDBComboBoxColumn;
class TKDBImage;
class TKDBNumberColumn;
class TKMemo;
class TKSpinEdit;

// Which fees a provider's compensation of one fee is copied to.
class TKalmoraCompensationCopyOptionDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraCompensationCopyOptionDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbProducts = nullptr;
    QRadioButton *rbNonProducts = nullptr;
    // 0 all, 1 products only, 2 non-products only; -1 when cancelled.
    int Execute();
    int Option() const;
};

class TKalmoraProviderDetailModuleForm : public TKalmoraContactRecordForm
{
    Q_OBJECT
public:
    explicit TKalmoraProviderDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // ---- page "Provider"
    TKTextEdit *edtLicensingName = nullptr;
    TKCustomEdit *edtHomePhone = nullptr;
    TKCustomEdit *edtWorkPhone = nullptr;
    TKCustomEdit *edtOtherPhone = nullptr;
    TKButtonEdit *edtHomeEmail = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKTextEdit *edtLicense = nullptr;
    TKControlLabel *lblLicense = nullptr;
    TKTextEdit *edtEmployeeNo = nullptr;
    TKTextEdit *edtTaxonomyCode = nullptr;
    TKTextEdit *edtSecondaryLicense = nullptr;
    TKComboBox *cbxProviderType = nullptr;
    TKComboBox *cbxServiceLocation = nullptr;
    TKComboBox *cbxSupervisingProvider = nullptr;
    TKComboBox *cbxModifiers[4] = {};
    TKCheckBox *chkCanNotBill = nullptr;
    TKCalendarEdit *edtBirthDate = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKTextEdit *edtSSN = nullptr;
    TKCheckBox *chkAIEnabled = nullptr;
    TKCheckBox *chkOwnProviderType = nullptr;
    TKTextEdit *edtVirtualTreatmentLink = nullptr;
    TKTextEdit *edtProviderVirtualLink = nullptr;
    TKDBImage *imgSignature = nullptr;
    TKDBImage *imgPhoto = nullptr;
    TDataSource *dsImages = nullptr;
    // ---- page "Web Information"
    TKCustomPage *tshWebInformation = nullptr;
    TKMemo *edtWebInformation = nullptr;
    // ---- page "Billing #'s"
    TKCustomPage *tshBillingNo = nullptr;
    QLineEdit *edtSearchPayor = nullptr;
    TKDBGrid *grdBillingNo = nullptr;
    TDataSource *dsBillingNo = nullptr;
    TKDBComboBoxColumn *colRefQualifier = nullptr;
    // ---- page "Compensation"
    TKCustomPage *tshCompensation = nullptr;
    QLineEdit *edtSearchCode = nullptr;
    TKDBGrid *grdCompensation = nullptr;
    TDataSource *dsCompensation = nullptr;
    TKDBNumberColumn *colRate = nullptr;
    TKDBComboBoxColumn *colLedgerAccount = nullptr;
    QPushButton *btnCopyCompensation = nullptr;
    // ---- page "Timesheet"
    TKCustomPage *tshTimesheet = nullptr;
    TKComboBox *cbxHolidayPay = nullptr;
    TKSpinEdit *edtWorkedHours = nullptr;
    TKSpinEdit *edtOutOfPossibleHours = nullptr;
    TKComboBox *cbxDefaultPostingClient = nullptr;
    TKDBGrid *grdTimesheet = nullptr;
    TDataSource *dsTimesheet = nullptr;
    // ---- page "Insig Teletherapy"
    TKCustomPage *tshInsig = nullptr;
    TKTextEdit *edtInsigUserName = nullptr;
    TKTextEdit *edtInsigPassword = nullptr;
    QPushButton *btnShowPassword = nullptr;
    TKTextEdit *edtInsigApiToken = nullptr;
    QPushButton *btnAuthorize = nullptr;

    TCustomAction *actNewProvider = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actShowProviderList = nullptr;
    TCustomAction *actProviderContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;
    TCustomAction *actPhysiotecRegisterProvider = nullptr;
    TCustomAction *actPhysiotecProviderInfo = nullptr;
    TCustomAction *actPhysiotecActivateProvider = nullptr;
    TCustomAction *actDeactivatePhysiotecProvider = nullptr;
    TCustomAction *actWiredClient = nullptr;
    TCustomAction *actMessaging = nullptr;
    TCustomAction *actDeleteProvider = nullptr;
    TCustomActionList *actImages = nullptr;
    TCustomAction *actLoadSignature = nullptr;
    TCustomAction *actClearSignature = nullptr;
    TCustomAction *actLoadPhoto = nullptr;
    TCustomAction *actClearPhoto = nullptr;
    TCustomAction *actScanPhoto = nullptr;

    // The largest photo a provider keeps.
    static constexpr qint64 MaxPhotoSize = 102400;
    // The REF01 qualifiers of a billing number, caption=code.
    static QStringList RefQualifiers();
    // The rate as the grid shows it: "$" and the number, or the number and
    // "%" for a percentage; nothing for no rate.
    static QString RateText(const QString &ARate, bool APercentage);
    // Whether a cell edit changed the value (rates compared as amounts).
    static bool CompensationChanged(const QString &AField, const QString &AOld, const QString &ANew);

    QString DisplayName() const override;
    void CreateProvider() { CreateRecord(); }

    void LoadBillingNumbers();
    void LoadCompensation();
    void LoadTimesheetStatuses();
    // A basis ticked on the current compensation row clears the others.
    void BasisTicked(const QString &AField);
    // A compensation cell edit ended: the row's USER_ID follows a real change.
    void CompensationEdited(const QString &AField, const QString &AOld, const QString &ANew);
    void CopyCompensation();
    void HolidayPayChanged();

    // Picture files: a photo over the limit is refused; a new provider is
    // saved first. False when nothing was stored.
    bool LoadPhotoFile(const QString &AFileName);
    bool LoadSignatureFile(const QString &AFileName);
    void ScanPhoto();
    void ClearPicture(const QString &AField);

    void RegisterPhysiotecProvider();
    void ActivatePhysiotecProvider(bool AActivate);
    void SendToWiredClient();
    void SendMessages();
    void AuthorizeInsig();

    // Seams of the outside services (the central data module's unless a test sets them).
    std::function<int(int AProviderID)> OnRegisterWiredStaff;
    std::function<QString(const QString &AEmail, const QString &APassword)> OnCreateInsigApiToken;
    std::function<int(const QString &ACaption)> OnCopyOption;
    // The picture file asked for (a test answers instead of the dialog).
    std::function<QString(bool APhoto)> OnChoosePicture;

    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void SetReadOnly(bool Value) override;

protected:
    void LoadLookups() override;
    void DetailOpened(TDataSet *ADetail) override;
    void RecordLoaded() override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;

private:
    // The pages and actions the constructor builds, in order.
    void BuildProviderPage();
    void BuildPictures(TKalmoraRecordPageGrid &g);
    void BindPictureActions();
    void BuildWebInformationPage();
    void BuildBillingNoPage();
    void BuildCompensationPage();
    void BuildTimesheetPage();
    void BuildInsigPage();
    void BuildActions();
    TKControlLabel *FSSNLabel = nullptr;
    void SaveIfNew();
    void StorePicture(const QString &AField, const QByteArray &ABytes, bool AMarkContact);
    void LoadPageGrid();
    // The provider saved first; false for one that is not (yet).
    bool SavedForPhysiotec();
    // Signs in to the platform under the wait cursor and runs AStep with the
    // provider's user number there and whether he is registered.
    void WithPhysiotec(const std::function<void(TKalmoraWibbiClient &, int, bool)> &AStep);
    QString FClmID;
    QString FUserName;
    QString FPassword;
};

class TKalmoraProviderDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int ProviderID MEMBER FProviderID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::ProviderDetail; }
    static QString ModuleName() { return QStringLiteral("M_0_C"); }
    static int LargeImageIndex() { return 7; }
    static int SmallImageIndex() { return 12; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProviderDetailModuleForm>(); }
    int FProviderID = -1;
};
