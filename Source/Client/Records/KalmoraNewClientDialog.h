// The quick new client with a first incident, for where the whole client
// record would interrupt the work (the appointment book books for the client
// it answers). Possible duplicates are reported, never refused; on OK the
// contact, the client, the incident and the note go to the server in turn.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Records/KalmoraNewIncidentDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TCustomAction;
class TDataSet;
class TKButtonEdit;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKDataSource;
class TKMemo;
class TKPhoneEdit;
class TKTextEdit;
class TKalmoraUser;
class QVBoxLayout;

class TKalmoraNewClientDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewClientDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewClientDialogForm() override;

    // True when a client was made; ClientID is then its ID, else -1.
    bool Execute(int LocationID, int &ClientID, int ProviderID);

    // ---- bound to dsContact -----------------------------------------------------
    TKComboBox *cbxSalutation = nullptr;
    TKTextEdit *edtFirstName = nullptr;
    TKTextEdit *edtMiddleName = nullptr;
    TKTextEdit *edtLastName = nullptr;
    TKCheckBox *chkMiddlePreferred = nullptr;
    TKMemo *memStreet = nullptr;
    TKTextEdit *edtCity = nullptr;
    QLabel *lblRegion = nullptr;
    TKComboBox *cbxRegion = nullptr;
    QLabel *lblPostalCode = nullptr;
    TKTextEdit *edtPostalCode = nullptr;
    TKComboBox *cbxCountry = nullptr;
    TKButtonEdit *edtHomeEmail = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKPhoneEdit *edtHomePhone = nullptr;
    TKPhoneEdit *edtWorkPhone = nullptr;
    TKPhoneEdit *edtOtherPhone = nullptr;
    TKPhoneEdit *edtFax = nullptr;
    TKComboBox *cbxAutoCallPhone = nullptr;
    TKComboBox *cbxAutoTextPhone = nullptr;
    // ---- bound to dsClient --------------------------------------------------------
    TKComboBox *cbxGender = nullptr;
    TKCalendarEdit *edtBirthDate = nullptr;
    QPushButton *btnCheckDuplicates = nullptr;
    TKTextEdit *edtFileNumber = nullptr;
    TKCheckBox *chkHomeEmailContact = nullptr;
    TKCheckBox *chkWorkEmailContact = nullptr;
    TKComboBox *cbxFamilyDoctor = nullptr;
    QLabel *lblDoctorPhone = nullptr;
    QLabel *lblDoctorFax = nullptr;
    TCustomAction *actAddFamilyDoctor = nullptr;
    TCustomAction *actEditFamilyDoctor = nullptr;
    TKTextEdit *edtEmergencyFirstName = nullptr;
    TKTextEdit *edtEmergencyLastName = nullptr;
    TKPhoneEdit *edtEmergencyPhone = nullptr;
    TKTextEdit *edtEmergencyRelationship = nullptr;
    TKCheckBox *chkRelationshipIsSpouse = nullptr;
    // ---- the first incident (unbound) ---------------------------------------------
    TKComboBox *cbxProviders = nullptr;
    TKTextEdit *edtIncidentDescription = nullptr;
    TKComboBox *cbxDivisions = nullptr;
    TKComboBox *cbxApptColors = nullptr;
    TKButtonEdit *edtReferralSource = nullptr;
    TKCalendarEdit *edtReferralDate = nullptr;
    TKMemo *edtClientNotes = nullptr;
    TKComboBox *cbxFeeCodes = nullptr;
    TKCalendarEdit *edtAssessmentDate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TKDataSource *dsContact = nullptr;
    TKDataSource *dsClient = nullptr;

    QString FReferralType;
    int FLocationID = -1;
    // The referral box's Tag: the chosen referral contact, 0 for none.
    int FReferralSourceTag = 0;

    void btnOKClick();
    void btnCheckDuplicatesClick();
    void actAddFamilyDoctorExecute();
    void actEditFamilyDoctorExecute();
    void cbxFamilyDoctorListItemChange();
    void cbxCountryListItemChange();
    void cbxApptColorsListItemChange();
    void edtReferralSourceButtonClick();
    void edtHomeEmailButtonClick(TKButtonEdit *AEdit);
    void dsContactChange();

    // Replacements for tests: the modal run (answers the modal result) and
    // the referral-source dialog.
    std::function<int(TKalmoraNewClientDialogForm *)> OnShowModal;
    TKalmoraIntakeDialogParts::TReferralDialog OnReferralSourceDialog;

protected:
    void KFormCreate() override;

private:
    void BuildClientGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn);
    void BuildContactGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn);
    void BuildFamilyDoctorRows(TKalmoraIntakeGroups &R);
    void BuildEmergencyGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn);
    void BuildIncidentGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn);
    void ConnectHandlers();
    void ConnectReferralSource();
    void FillLists(TKalmoraUser *AUser, int AProviderID);
    void OpenBlankRecords();
    int SaveClient();
    void SaveFirstIncident(int AClientID, TKalmoraUser *AUser);
    void LoadFamilyDoctors();
    void ShowDoctorPhoneFax(const QString &APhone, const QString &AFax);
    bool FFilling = false;
    std::unique_ptr<TDataSet> FContact;
    std::unique_ptr<TDataSet> FClient;
};
