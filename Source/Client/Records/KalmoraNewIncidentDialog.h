// The quick new incident of an existing client, opened where the client
// record would interrupt the work (the appointment book books under the
// incident it answers). The practice's settings decide which of division,
// referral source and referral date are required.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class TDataSet;
class TKButtonEdit;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKDataSource;
class TKTextEdit;
class TKalmoraUser;
class QGridLayout;
class QVBoxLayout;

// What the quick new-client and new-incident dialogs share: the appointment
// colours, a contact's phone and fax, and the referral-source dialog.
struct TKalmoraIntakeDialogParts
{
    // Fills the box from "APPOINTMENT_COLOR" ("DESCRIPTION=ID" items, each
    // with its colour as the item's object).
    static void FillAppointmentColors(TKalmoraDialogForm *AForm, TKComboBox *ABox);
    // Draws the colour items as swatches; the list is 16 scaled pixels wider.
    static void DrawColors(TKalmoraDialogForm *AForm, TKComboBox *ABox);
    // The colour of the chosen item (0 when none).
    static quint32 ChosenColor(const TKComboBox *ABox);
    // "Phone:"/"Fax:", and for a contact the formatted numbers of its row.
    static void ShowContactPhoneFax(TKalmoraDialogForm *AForm, int AContactID, QLabel *APhone, QLabel *AFax);
    // The referral-source dialog: true on OK with the contact chosen.
    using TReferralDialog = std::function<bool(int &ContactID, QString &ContactType, QString &ContactName,
                                               QString &WorkPhone, QString &Fax)>;
    static bool RunReferralDialog(TKalmoraDialogForm *AForm, const TReferralDialog &AReplacement, int &ContactID,
                                  QString &ContactType, QString &ContactName, QString &WorkPhone, QString &Fax);
    // The integer value of a box, -1 when nothing is chosen.
    static int BoxValue(const TKComboBox *ABox);
    // ACount columns of equal stretch side by side, below what ARoot holds.
    static QList<QVBoxLayout *> AddColumns(QVBoxLayout *ARoot, int ACount);
};

// The intake dialogs' groups as they fill: a caption beside each control, wide
// rows in the control column, controls bound to Source unless told another.
struct TKalmoraIntakeGroups
{
    QWidget *Form;
    TKDataSource *Source = nullptr;
    QGridLayout *Grid = nullptr;
    QWidget *Box = nullptr;
    int Row = 0;

    void Group(QVBoxLayout *AColumn, const char *ACaption);
    QLabel *Add(const char *ACaption, QWidget *AControl);
    void Wide(QWidget *AControl);
    template <class T>
    T *Bound(T *AControl, TKDataSource *ASource, const char *AName, const char *AField)
    {
        AControl->setObjectName(QString::fromLatin1(AName));
        AControl->SetDataSource(ASource);
        AControl->SetFieldName(QString::fromLatin1(AField));
        return AControl;
    }
    template <class T>
    T *Bound(T *AControl, const char *AName, const char *AField)
    {
        return Bound(AControl, Source, AName, AField);
    }
    TKCheckBox *Check(TKDataSource *ASource, const char *AName, const char *AField, const char *ACaption);
    TKCheckBox *Check(const char *AName, const char *AField, const char *ACaption)
    {
        return Check(Source, AName, AField, ACaption);
    }
    QLabel *Label(const char *AName, const char *AText = "");
};

class TKalmoraNewIncidentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewIncidentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewIncidentDialogForm() override;

    // The new incident's ID, -1 when cancelled.
    int Execute(const QString &ClientName, int ClientID, int LocationID, int ProviderID);

    QLabel *lblTitle = nullptr;
    TKTextEdit *edtIncidentNumber = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxPrimaryProvider = nullptr;
    TKComboBox *cbxCauseOfInjury = nullptr;
    TKComboBox *cbxDivision = nullptr;
    TKComboBox *cbxAppointmentColor = nullptr;
    QWidget *shpAppointmentColor = nullptr;
    TKComboBox *cbxIncidentDoctor = nullptr;
    QLabel *lblDoctorPhone = nullptr;
    QLabel *lblDoctorFax = nullptr;
    TKCheckBox *chkSameAsFamilyDoctor = nullptr;
    TKButtonEdit *edtReferralSource = nullptr;
    QLabel *lblReferralPhone = nullptr;
    QLabel *lblReferralFax = nullptr;
    TKCalendarEdit *edtReferralDate = nullptr;
    TKCheckBox *chkReferralSameAsDoctor = nullptr;
    TKCheckBox *chkSameAsIncidentPhysician = nullptr;
    TKComboBox *cbxBillingLocation = nullptr;
    TKComboBox *cbxServiceLocation = nullptr;
    TKCheckBox *chkDoNotProduceStatement = nullptr;
    TKComboBox *cbxDoNotInvoice = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TKDataSource *dsIncident = nullptr;

    int FClientID = -1;
    int FLocationID = -1;
    int FProviderID = -1;
    int FFamilyDoctorID = -1;
    QString FFamilyDoctorName;
    QString FReferralType;
    // The referral box's Tag: the chosen referral contact.
    int FReferralSourceTag = -1;

    void btnOKClick();
    void cbxDivisionListItemChange();
    void cbxIncidentDoctorListItemChange();
    void chkSameAsFamilyDoctorChange();
    void chkReferralSameAsDoctorChange();
    void chkSameAsIncidentPhysicianChange();
    void edtReferralSourceButtonClick();
    void edtReferralSourceChange();
    void ClearReferralSource();
    void ShowContactPhoneFax(int AContactID, QLabel *APhone, QLabel *AFax);
    // The row being made (the empty "INCIDENT_DETAIL" result while the dialog runs).
    TDataSet *Incident() const { return FIncident.get(); }

    // Replacements for tests: the modal run (answers the modal result), the
    // referral-source dialog and the hint at a faulty control.
    std::function<int(TKalmoraNewIncidentDialogForm *)> OnShowModal;
    TKalmoraIntakeDialogParts::TReferralDialog OnReferralSourceDialog;
    std::function<void(QWidget *AControl, const QString &AMessage)> OnHint;

protected:
    void KFormCreate() override;

private:
    void FillLists(TKalmoraUser *AUser);
    void PresetLocations(int ABilling, int ALocationID);
    void LoadFamilyDoctor(int AClientID);
    int SaveIncident(int AClientID, int AProviderID, TKalmoraUser *AUser);
    void BuildDetailsColumn(TKalmoraIntakeGroups &AGroups, QVBoxLayout *AColumn);
    void BuildReferralColumn(TKalmoraIntakeGroups &AGroups, QVBoxLayout *AColumn);
    void BuildInvoicingRow(TKalmoraIntakeGroups &AGroups, QVBoxLayout *ARoot);
    void BindControls();
    void SetReferral(int AContactID, const QString &AName);
    void Hint(QWidget *AControl, const QString &AMessage);
    std::unique_ptr<TDataSet> FIncident;
};
