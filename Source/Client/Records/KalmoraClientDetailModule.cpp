/*
 * Loads a client's contact, client, guardian and contact list rows into the tabs of one record
 * form, tracks which of them were edited and creates new clients and guardians when they are
 * saved. The constructor builds sources, pages and handlers; KCustomModuleFormViewInitialize then
 * fills them, and tabs such as Guardian and Contacts are read again when shown. FLoading and the
 * update count keep the change handlers from taking loaded values for edits. Edits pass through
 * PairChanged into the change list, and ApplyDataSet creates missing rows on the way to the
 * server. Client, incident and location live in the module's contexts.
 */
#include "Records/KalmoraClientDetailModule.h"

#include "Shell/KalmoraPictureFile.h"
#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraClinicalControls.h"
#include "DB.h"
#include "FieldValue.h"
#include "Finally.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "EditMask.h"
#include "Exceptions.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Images/OrbelDBImage.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraContactRecordModule.h"
#include "Records/KalmoraClientDialogs.h"
#include "Records/KalmoraScannerFactory.h"
#include "Shell/KalmoraImageTable.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QStackedWidget>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QIcon>
#include <QPixmap>
#include <QEvent>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleLocal {
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The change list knows the datasets by these names: AddDataSource registers them, MarkChanged and
// ForgetChange take them, and ApplyDataSet tells by them which rows may have to be created. A
// different spelling in one place would go unnoticed.
const QString ClientContact = QStringLiteral("Client.Contact");
const QString ClientDetail = QStringLiteral("Client.Detail");
const QString GuardianContact = QStringLiteral("Client.Guardian.Contact");
const QString GuardianDetail = QStringLiteral("Client.Guardian.Detail");
const QString ClientContacts = QStringLiteral("Client.Contacts");
constexpr int PaymentInfoRight = KalmoraScreens::ClientPaymentInfo;
constexpr int PortalPasswordRight = KalmoraActionRights::ShowClientPortalPasswords;
constexpr int DischargeDialogID = KalmoraActionRights::DischargeIncident;
const QString BadPhone = QStringLiteral("Bad phone number");
const QString BadPostalCode = QStringLiteral("Bad Postal/Zip code");
} // namespace KalmoraClientDetailModuleLocal

namespace ClientDetailLocal = KalmoraClientDetailModuleLocal;

TKCustomModuleFormClass TKalmoraClientDetailModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraClientDetailModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraClientDetailModuleForm::TKalmoraClientDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
    , FSelection(std::make_unique<TStringList>())
    , FIncidentSelection(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraClientDetailModuleForm"));
    setWindowTitle(QStringLiteral("Client"));
    // Flags are stored as the texts "Y" and "N", as the test of WEB_APPROVED and the guardian's
    // default row also expect.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");

    // A person is split over two rows with the same ID: the contact row with name, address and
    // phones, and the client or guardian row with the rest. Their sources are handled in pairs,
    // here and in PairChanged.
    dsContact = AddRecordSource("dsContact");
    dsClient = AddRecordSource("dsClient");
    dsGuardianContact = AddRecordSource("dsGuardianContact");
    dsGuardian = AddRecordSource("dsGuardian");
    dsContacts = new TDataSource(this);
    // A second source over the client's own dataset. It is pointed there when a client is loaded
    // or created, so the photo is written into the client row without passing through the other
    // bound edits.
    dsPhoto = new TDataSource(this);
    dsPhoto->setObjectName(QStringLiteral("dsPhoto"));
    dsContact->OnChange = [this](QObject *) { dsClientPairChange(dsContact); };
    dsClient->OnChange = [this](QObject *) { dsClientPairChange(dsClient); };
    // The doctor's and employer's labels are no bound controls, so they are rewritten whenever the
    // client row is refreshed.
    dsClient->OnRefresh = [this](QObject *) { ShowLoadedContactLabels(); };
    dsGuardianContact->OnChange = [this](QObject *) { dsGuardianPairChange(dsGuardianContact); };
    dsGuardian->OnChange = [this](QObject *) { dsGuardianPairChange(dsGuardian); };

    tshGeneral->SetCaption(QStringLiteral("Client"));
    tshDemographics = AddDetailPage("tshDemographics", QStringLiteral("Demographics"));
    tsPaymentInfo = AddDetailPage("tsPaymentInfo", QStringLiteral("Payment Info"));
    tshGuardian = AddDetailPage("tshGuardian", QStringLiteral("Guardian"));
    tshContacts = AddDetailPage("tshContacts", QStringLiteral("Contacts"));
    tshIncidents = AddDetailPage("tshIncidents", QStringLiteral("Incidents"));
    // Comes before the tabs, because the client and demographics tabs place buttons for these
    // actions.
    BuildPickerActions();
    BuildClientTab();
    BuildDemographicsTab();
    BuildPaymentTab();
    BuildGuardianTab();
    BuildContactsTab();

    BuildPublicActions();
    BuildIncidentsTab();
    // These boxes and columns fetch their lines when their list is opened. The calls stand after
    // the build steps because they hook into controls made there, the incident ones by
    // BuildIncidentsTab.
    FetchOnOpen(cbxFamilyDoctor, [this] {
        return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("Doctors")));
    });
    FetchOnOpen(cbxEmployer, [this] {
        return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("Contact"), {QStringLiteral("XX")}));
    });
    FetchOnOpen(colContactName, [this] { return ContactNames(); });
    for (TKComboBox *box : {cbxIncidentDescription, cbxWebDescription})
        FetchOnOpen(box, [this] { return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("IncidentDescriptions"))); });
    FetchOnOpen(cbxDischargeProvider, [this] {
        return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1}));
    });
    FetchOnOpen(cbxDischargeStatus, [this] {
        return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("Description"), {QStringLiteral("DISCHARGE_CATEGORY"), -1}));
    });
    FetchOnOpen(cbxFunctionalityLevel, [this] {
        return VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("LevelOfFunactionality")));
    });
    FetchOnOpen(colIncident, [this] { return ContactIncidents(); });

    // The client's and the guardian's contact rows come from the same query and so share one set
    // of labels. ApplySettingCaptions follows these calls, so that the practice's own wording is
    // what stays.
    InitLabels(ClientDetailLocal::Contact, QStringLiteral("CONTACT_DETAIL"), dsContact, false);
    InitLabels(ClientDetailLocal::Contact, QStringLiteral("CONTACT_DETAIL"), dsGuardianContact, false);
    InitLabels(ClientDetailLocal::Contact, QStringLiteral("CLIENT_DETAIL"), dsClient, false);
    InitLabels(ClientDetailLocal::Contact, QStringLiteral("CLIENT_GUARDIAN"), dsGuardian, false);
    ApplySettingCaptions();

    // New rows take their defaults.
    TStringList contactDefaults;
    // The defaults are lines of the form FIELD=value. The contact type set here tells a client's
    // contact row (PT) from a guardian's (GU).
    contactDefaults.Add(QStringLiteral("CONTACT_TYPE=PT"));
    dsContact->SetDefaultValues(contactDefaults);
    TStringList guardianDefaults;
    guardianDefaults.Add(QStringLiteral("CONTACT_TYPE=GU"));
    dsGuardianContact->SetDefaultValues(guardianDefaults);
    TStringList sameDefaults;
    sameDefaults.Add(QStringLiteral("SAME_AS_CLIENT=N"));
    dsGuardian->SetDefaultValues(sameDefaults);

    // Leaving a tab saves it; leaving is always allowed.
    pgcDetails->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&) { pgcDetailsChanging(); };
    // OnChange tells of a move to another page; a press on the tab already showing is seen through
    // the event filter instead.
    pgcDetails->installEventFilter(this);
    // The base class's handler runs first; ActivePageChanged then loads what the new page shows.
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        ActivePageChanged();
    };
}

TKalmoraClientDetailModuleForm::~TKalmoraClientDetailModuleForm()
{
    // Grid and source are both destroyed along with the form. Detaching the grid first keeps it
    // from reaching for a source that has already gone.
    if (grdContacts)
        grdContacts->SetDataSource(nullptr);
}

// ---- layout ----------------------------------------------------------------------

namespace KalmoraClientDetailModuleLocal {
// T must offer the source and field setters. The parent widget owns the control. The object name
// is more than a label: MarkField records faulty fields by it, so two edits must not share one.
template <class T>
T *Bound(QWidget *AParent, TKDataSource *ASource, const QByteArray &AName, const QByteArray &AField)
{
    auto *e = new T(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    return e;
}

// A picture of the program's image table for an action.
QIcon ActionPicture(TKalmoraImageList AList, int AIndex)
{
    // Builds the image list anew at each call and takes one picture; an index outside the list
    // gives an empty icon rather than an error.
    const QList<QImage> images = KalmoraBuildImageList(AList, KalmoraImageListBaseSize(AList));
    return AIndex >= 0 && AIndex < images.size() ? QIcon(QPixmap::fromImage(images.at(AIndex))) : QIcon();
}

// A row of picture buttons for actions, their captions as hints.
QHBoxLayout *ActionButtons(QWidget *AParent, std::initializer_list<TCustomAction *> AActions)
{
    // The layout has no parent yet; the page's grid takes it over when the caller adds it. The
    // buttons show no text, so the caption goes into the tool tip.
    auto *row = new QHBoxLayout;
    for (TCustomAction *a : AActions) {
        auto *b = new QToolButton(AParent);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(a->Caption());
        row->addWidget(b);
    }
    row->addStretch();
    return row;
}

TKCheckBox *Check(QWidget *AParent, TKDataSource *ASource, const QByteArray &AName, const QByteArray &AField,
                  const char *ACaption)
{
    auto *c = new TKCheckBox(AParent);
    c->setObjectName(QString::fromLatin1(AName));
    c->SetCaption(QString::fromLatin1(ACaption));
    // The box tells the layout no size of its own.
    c->setMinimumSize(c->fontMetrics().horizontalAdvance(QString::fromLatin1(ACaption)) + 24, 22);
    c->SetDataSource(ASource);
    c->SetFieldName(QString::fromLatin1(AField));
    return c;
}
} // namespace KalmoraClientDetailModuleLocal

void TKalmoraClientDetailModuleForm::BuildClientTab()
{
    using namespace KalmoraClientDetailModuleLocal;
    // g keeps the running row and column of the page. Add places a caption with its control and
    // moves down; a control without a caption is placed by hand in the column of the controls and
    // must count the row up itself, or the next one would lie on top of it.
    TKalmoraRecordPageGrid g(tshGeneral);
    QWidget *p = tshGeneral;
    g.Group(QStringLiteral("Name"));
    g.Add(QStringLiteral(" Salutation"), cbxSalutation = Bound<TKComboBox>(p, dsContact, "cbxSalutation", "SALUTATION"));
    g.Add(QStringLiteral(" First Name"), edtFirstName = Bound<TKTextEdit>(p, dsContact, "edtFirstName", "FIRST_NAME"));
    g.Add(QStringLiteral(" Middle Name"), edtMiddleName = Bound<TKTextEdit>(p, dsContact, "edtMiddleName", "MIDDLE_NAME"));
    g.Add(QStringLiteral(" Last Name"), edtLastName = Bound<TKTextEdit>(p, dsContact, "edtLastName", "LAST_NAME"));
    chkMiddlePreferred = Check(p, dsContact, "chkMiddlePreferred", "IS_MIDDLE_PREFERRED", "Preferred?");
    g.Grid->addWidget(chkMiddlePreferred, g.Row++, 1);
    // Hidden from the start. KCustomModuleFormViewInitialize shows it for a saved client whose
    // WEB_APPROVED is not "Y".
    chkWebApproved = Check(p, dsClient, "chkWebApproved", "WEB_APPROVED", "Patient self-entered. Approved?");
    chkWebApproved->hide();
    g.Grid->addWidget(chkWebApproved, g.Row++, 1);
    g.Group(QStringLiteral("Address"));
    g.Add(QStringLiteral(" Street"), edtStreet = Bound<TKMemo>(p, dsContact, "edtStreet", "STREET"));
    g.Add(QStringLiteral(" City"), edtCity = Bound<TKTextEdit>(p, dsContact, "edtCity", "CITY"));
    g.Add(QStringLiteral(" Province"), cbxRegion = Bound<TKComboBox>(p, dsContact, "cbxRegion", "REGION_ID"));
    g.Add(QStringLiteral(" Postal Code"), edtPostalCode = Bound<TKTextEdit>(p, dsContact, "edtPostalCode", "POSTAL_CODE"));
    g.Add(QStringLiteral(" Country"), cbxCountry = Bound<TKComboBox>(p, dsContact, "cbxCountry", "COUNTRY_ID"));
    g.NextColumn();
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Home Phone"), edtHomePhone = Bound<TKPhoneEdit>(p, dsContact, "edtHomePhone", "HOME_PHONE"));
    g.Add(QStringLiteral(" Work Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Other Phone"), edtOtherPhone = Bound<TKPhoneEdit>(p, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    // Each line is caption=value: the box shows "Home" and the row stores H. Choosing <None>
    // stores X, which differs from an empty field.
    const QStringList phones{QStringLiteral("Home=H"), QStringLiteral("Work=W"), QStringLiteral("Other=O"),
                             QStringLiteral("Fax=F"), QStringLiteral("<None>=X")};
    g.Add(QStringLiteral(" Auto Call Phone#"),
          cbxAutoCallPhone = Bound<TKComboBox>(p, dsContact, "cbxAutoCallPhone", "AUTOCALL_PHONE"));
    g.Add(QStringLiteral(" Auto Text Phone#"),
          cbxAutoTextPhone = Bound<TKComboBox>(p, dsContact, "cbxAutoTextPhone", "AUTOTEXT_PHONE"));
    cbxAutoCallPhone->SetItems(phones);
    cbxAutoTextPhone->SetItems(phones);
    g.Group(QStringLiteral("Email"));
    g.Add(QStringLiteral(" Home Email"), edtHomeEmail = Bound<TKButtonEdit>(p, dsContact, "edtHomeEmail", "HOME_EMAIL"));
    g.Grid->addWidget(chkHomeEmailContact = Check(p, dsClient, "chkHomeEmailContact", "HOMEEMAIL_CONTACT", "Contact?"),
                      g.Row++, g.Column + 1);
    g.Add(QStringLiteral(" Work Email"), edtWorkEmail = Bound<TKButtonEdit>(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    g.Grid->addWidget(chkWorkEmailContact = Check(p, dsClient, "chkWorkEmailContact", "WORKEMAIL_CONTACT", "Contact?"),
                      g.Row++, g.Column + 1);
    for (TKButtonEdit *e : {edtHomeEmail, edtWorkEmail}) {
        e->SetCharCase(TEditCharCase::ecLowerCase);
        // A whole address beside the mail button at the least; longer ones get the spare width below.
        KalmoraFitEmail(e, e->sizeHint().height());
    }
    g.Add(QStringLiteral(" Contact comments"), edtComments = Bound<TKMemo>(p, dsClient, "edtComments", "COMMENTS"));
    g.NextColumn();
    g.Group(QStringLiteral("Emergency Contact"));
    g.Add(QStringLiteral(" First Name"),
          edtEmergencyFirstName = Bound<TKTextEdit>(p, dsClient, "edtEmergencyFirstName", "EMERGENCY_CONTACT_FIRSTNAME"));
    g.Add(QStringLiteral(" Last Name"),
          edtEmergencyLastName = Bound<TKTextEdit>(p, dsClient, "edtEmergencyLastName", "EMERGENCY_CONTACT_LASTNAME"));
    g.Add(QStringLiteral(" Relationship"), edtEmergencyRelationship = Bound<TKTextEdit>(
                                               p, dsClient, "edtEmergencyRelationship", "EMERGENCY_RELATIONSHIP"));
    g.Add(QStringLiteral(" Phone"), edtEmergencyPhone = Bound<TKPhoneEdit>(p, dsClient, "edtEmergencyPhone", "EMERGENCY_PHONE"));
    g.Grid->addWidget(chkSpouse = Check(p, dsClient, "chkSpouse", "RELATIONSHIP_IS_SPOUSE", "Spouse?"), g.Row++, g.Column + 1);
    g.Group(QStringLiteral("Family Doctor"));
    g.Add(QStringLiteral(" Family Physician"),
          cbxFamilyDoctor = Bound<TKComboBox>(p, dsClient, "cbxFamilyDoctor", "FAMILY_DOCTORID"));
    lblDoctorPhone = new QLabel(p);
    lblDoctorFax = new QLabel(p);
    lblDoctorCredentials = new QLabel(p);
    for (QLabel *l : {lblDoctorPhone, lblDoctorFax, lblDoctorCredentials})
        g.Grid->addWidget(l, g.Row++, g.Column + 1);
    g.Grid->addLayout(ClientDetailLocal::ActionButtons(p, {actNewFamilyDoctor, actEditFamilyDoctor}), g.Row++, g.Column + 1);
    g.NextColumn();
    // Spare width goes to every column of boxes, most to the phones and e-mails, whose texts run longest.
    for (const int column : {1, 3, 5})
        g.Grid->setColumnStretch(column, column == 3 ? 2 : 1);
    // The handlers are hooked on last, since they need the boxes and labels made above.
    HookClientTabFields();
}

// The family doctor's labels follow the box; contact fields are checked on leaving and hint at their faults.
void TKalmoraClientDetailModuleForm::HookClientTabFields()
{
    // A doctor picked by the user needs a call for his labels. While a client is loading they come
    // from the client row instead, which saves that call. The actions are updated either way,
    // because "Edit family doctor" depends on the box.
    cbxFamilyDoctor->OnChange = [this](QObject *) {
        if (!FLoading)
            ShowDoctorLabels(cbxFamilyDoctor->AsInteger(), lblDoctorPhone, lblDoctorFax, lblDoctorCredentials);
        actContacts->UpdateActions();
    };
    cbxCountry->OnChange = [this](QObject *) { cbxCountryListItemChange(); };
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtPostalCode, edtHomePhone, edtWorkPhone,
                                                                 edtOtherPhone, edtFax, edtHomeEmail, edtWorkEmail})
        e->OnExit = [this](QObject *) { CheckClientContactFields(); };
    // The e-mail edits are marked when faulty but are left out here, since FieldHint has no text
    // for them.
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtPostalCode, edtHomePhone, edtWorkPhone,
                                                                 edtOtherPhone, edtFax})
        e->OnShowHint = [this](QObject *S, QList<QImage> &I, int &X, QString &M) { FieldShowHint(S, I, X, M); };
}

// Stays long: the demographics tab's captioned rows in reading order.
void TKalmoraClientDetailModuleForm::BuildDemographicsTab()
{
    using namespace KalmoraClientDetailModuleLocal;
    TKalmoraRecordPageGrid g(tshDemographics);
    QWidget *p = tshDemographics;
    g.Group(QStringLiteral("Basic Information"));
    edtFileNumber = Bound<TKTextEdit>(p, dsClient, "edtFileNumber", "FILE_NUMBER");
    g.Add(QStringLiteral(" File #"), edtFileNumber);
    btnAutoGenerate = new QPushButton(QStringLiteral("Auto Generate"), p);
    btnAutoGenerate->setObjectName(QStringLiteral("btnAutoGenerate"));
    g.Grid->addWidget(btnAutoGenerate, g.Row++, g.Column + 1);
    connect(btnAutoGenerate, &QPushButton::clicked, this, [this] { btnAutoGenerateClick(); });
    g.Add(QStringLiteral(" Birthdate"), edtBirthDate = Bound<TKCalendarEdit>(p, dsClient, "edtBirthDate", "BIRTH_DATE"));
    BuildDuplicateCheck(p, g.Grid, g.Row++, g.Column + 1);
    g.Add(QStringLiteral(" Gender"), cbxGender = Bound<TKComboBox>(p, dsClient, "cbxGender", "GENDER"));
    g.Add(QStringLiteral(" Marital Status"),
          cbxMaritalStatus = Bound<TKComboBox>(p, dsClient, "cbxMaritalStatus", "MARITAL_STATUS"));
    // A saved client's key information shows the gender chosen.
    cbxGender->OnChange = [this](QObject *) {
        if (!FLoading && !IsUpdating() && GetClientID() > 0)
            ShowKeyInformation(GetClientID(), -1);
    };
    cbxMaritalStatus->SetItems(QStringList{QStringLiteral("Single=S"), QStringLiteral("Married=M"), QStringLiteral("Other=X")});
    g.Add(QStringLiteral(" SSN"), edtSSN = Bound<TKTextEdit>(p, dsClient, "edtSSN", "SSN"));
    edtSSN->SetMaxLength(32);
    g.Add(QStringLiteral(" Preferred Language"),
          edtPreferLanguage = Bound<TKTextEdit>(p, dsClient, "edtPreferLanguage", "PREFER_LANGUAGE"));
    g.Add(QStringLiteral(" Race"), cbxRace = Bound<TKComboBox>(p, dsClient, "cbxRace", "RACE_ID"));
    g.Add(QStringLiteral(" Allergies/Red flags"), edtAllergies = Bound<TKMemo>(p, dsClient, "edtAllergies", "ALLERGIES"));
    g.Grid->addWidget(chkOnHold = Check(p, dsClient, "chkOnHold", "ON_HOLD", "Client On-Hold"), g.Row++, g.Column + 1);
    g.Add(QStringLiteral(" Preferred Pronoun"),
          edtPreferredPronoun = Bound<TKTextEdit>(p, dsClient, "edtPreferredPronoun", "PREFERRED_PRONOUN"));
    edtPreferredPronoun->SetMaxLength(64);
    g.NextColumn();
    g.Group(QStringLiteral("Employment/School Information"));
    g.Add(QStringLiteral(" Employment Status"),
          cbxEmploymentStatus = Bound<TKComboBox>(p, dsClient, "cbxEmploymentStatus", "EMPLOYMENT_STATUSID"));
    g.Add(QStringLiteral(" Employer/School"),
          cbxEmployer = Bound<TKComboBox>(p, dsClient, "cbxEmployer", "EMPLOYERSCHOOL_CONTACTID"));
    lblEmployerPhone = new QLabel(p);
    lblEmployerFax = new QLabel(p);
    g.Grid->addWidget(lblEmployerPhone, g.Row++, g.Column + 1);
    g.Grid->addWidget(lblEmployerFax, g.Row++, g.Column + 1);
    g.Grid->addLayout(ClientDetailLocal::ActionButtons(p, {actNewEmployer, actEditEmployer}), g.Row++, g.Column + 1);
    // Works like the family doctor's box. The page has no credentials or company label for the
    // employer, hence the two null pointers, which ShowContactLabels skips.
    cbxEmployer->OnChange = [this](QObject *) {
        if (!FLoading)
            ShowContactLabels(cbxEmployer->AsInteger(), lblEmployerPhone, lblEmployerFax, nullptr, nullptr);
        actContacts->UpdateActions();
    };
    g.Add(QStringLiteral(" Occupation"), edtOccupation = Bound<TKTextEdit>(p, dsClient, "edtOccupation", "OCCUPATION"));
    g.Add(QStringLiteral(" Job Title"), edtJobTitle = Bound<TKTextEdit>(p, dsContact, "edtJobTitle", "JOB_TITLE"));
    g.Add(QStringLiteral(" Supervisor"), edtSupervisor = Bound<TKTextEdit>(p, dsClient, "edtSupervisor", "SUPERVISOR"));
    g.Group(QStringLiteral("Client Portal"));
    g.Add(QStringLiteral(" User name"), edtWebUserName = Bound<TKTextEdit>(p, dsClient, "edtWebUserName", "WEB_USERNAME"));
    g.Add(QStringLiteral(" Password"),
          edtWebPassword = Bound<TKPasswordEdit>(p, dsClient, "edtWebPassword", "WEB_PASSWORD"));
    btnShowPassword = new QPushButton(QStringLiteral("Show"), p);
    btnShowPassword->setObjectName(QStringLiteral("btnShowPassword"));
    g.Grid->addWidget(btnShowPassword, g.Row++, g.Column + 1);
    // The right is asked again at the press, although loading a client already hides the button
    // from users without it.
    connect(btnShowPassword, &QPushButton::clicked, this, [this] {
        if (Granted(PortalPasswordRight, KALMORA_PERMISSION_ACCESS, -1))
            edtWebPassword->SetShowPassword(!edtWebPassword->ShowPassword());
    });
    g.NextColumn();
    BuildPhotoColumn(g);
}

// The client's photo, passport-sized, with its actions below.
void TKalmoraClientDetailModuleForm::BuildPhotoColumn(TKalmoraRecordPageGrid &g)
{
    QWidget *p = g.Page;
    g.Group(QStringLiteral("Photo"));
    imgPhoto = new TKDBImage(p);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    // A passport-sized box: it must not take the width the labels need.
    imgPhoto->setFixedSize(150, 180);
    imgPhoto->SetCaption(QStringLiteral("No Photo"));
    imgPhoto->SetShrinkToFit(true);
    // Changed only through the photo actions, which track the change.
    imgPhoto->SetReadOnly(true);
    imgPhoto->SetDataSource(dsPhoto);
    imgPhoto->SetDataField(QStringLiteral("PHOTO"));
    // The picture covers six grid rows and the buttons below cover three, the same numbers by
    // which g.Row is moved on; change a span and its step together.
    g.Grid->addWidget(imgPhoto, g.Row, g.Column, 6, 2, Qt::AlignLeft | Qt::AlignTop);
    g.Row += 6;
    BuildPhotoActions(p, g.Grid, g.Row, g.Column);
    g.Row += 3;
    g.NextColumn();
}

void TKalmoraClientDetailModuleForm::BuildPaymentTab()
{
    using namespace KalmoraClientDetailModuleLocal;
    TKalmoraRecordPageGrid g(tsPaymentInfo);
    QWidget *p = tsPaymentInfo;
    // Caption and value are the same text: %1 stands twice and arg fills both with two digits,
    // giving "01=01" to "12=12".
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1=%1").arg(m, 2, 10, QLatin1Char('0'));
    // Builds the same controls for either card, with names made from the number: for card 1 the
    // field "CARD1_TYPEID" and the box "cbxCard1Type". The controls are returned in C so that
    // rights and the primary rule can reach them later.
    const auto card = [&](TCardControls &C, int N) {
        const QByteArray f = "CARD" + QByteArray::number(N) + '_';
        const QByteArray n = "Card" + QByteArray::number(N);
        g.Group(QStringLiteral("Card %1").arg(N));
        g.Add(QStringLiteral(" Payment Type"), C.Type = Bound<TKComboBox>(p, dsClient, "cbx" + n + "Type", f + "TYPEID"));
        g.Add(QStringLiteral(" Account No."),
              C.AccountNo = Bound<TKalmoraCardNumberEdit>(p, dsClient, "edt" + n + "AccountNo", f + "ACCOUNTNO"));
        g.Add(QStringLiteral(" Expiry Month"), C.Month = Bound<TKComboBox>(p, dsClient, "cbx" + n + "Month", f + "MONTH"));
        C.Month->SetItems(months);
        g.Add(QStringLiteral(" Expiry Year"), C.Year = Bound<TKComboBox>(p, dsClient, "cbx" + n + "Year", f + "YEAR"));
        // The security code never shows in clear.
        g.Add(QStringLiteral(" Security Code"),
              C.SecurityCode = Bound<TKPasswordEdit>(p, dsClient, "edt" + n + "SecurityCode", f + "SECURITYCODE"));
        g.Add(QStringLiteral(" Name on Card (if different)"), C.Name = Bound<TKTextEdit>(p, dsClient, "edt" + n + "Name", f + "NAME"));
        g.Add(QStringLiteral(" Billing Address"),
              C.BillingAddress = Bound<TKComboBox>(p, dsClient, "cbx" + n + "BillingAddress", f + "BILLINGADDRESS"));
        C.BillingAddress->SetItems(QStringList{QStringLiteral("Client=PT"), QStringLiteral("Guardian=GU")});
        C.IsPrimary = Check(p, dsClient, "chk" + n + "IsPrimary", f + "IS_PRIMARY", "Primary?");
        g.Grid->addWidget(C.IsPrimary, g.Row++, g.Column + 1);
        // The number is captured by value, since the handler outlives this call. The argument says
        // whether the box of the first card was changed.
        C.IsPrimary->OnChange = [this, N](QObject *) { chkCardIsPrimaryChange(N == 1); };
        g.NextColumn();
    };
    card(Card1, 1);
    card(Card2, 2);
    g.Group(QString());
    chkNotRetainCard = Check(p, dsClient, "chkNotRetainCard", "NOT_RETAIN_CREDITCARD_INFO", "Don't retain credit card info.");
    g.Grid->addWidget(chkNotRetainCard, g.Row++, g.Column, 1, 2);
    g.Add(QStringLiteral(" Note"), edtPaymentNote = Bound<TKMemo>(p, dsClient, "edtPaymentNote", "PAYMENTINFO_NOTE"));
    g.NextColumn();
    // Spare width goes mostly to the cards' boxes, so whole account numbers show.
    for (const int column : {1, 3, 5})
        g.Grid->setColumnStretch(column, column == 5 ? 1 : 2);
}

void TKalmoraClientDetailModuleForm::BuildGuardianTab()
{
    using namespace KalmoraClientDetailModuleLocal;
    TKalmoraRecordPageGrid g(tshGuardian);
    QWidget *p = tshGuardian;
    // Name, address, phones and e-mails are bound to the guardian's contact row; the
    // same-as-client flag, SSN, birth date, gender and note are bound to the guardian row.
    TKDataSource *c = dsGuardianContact;
    g.Group(QStringLiteral("Name"));
    g.Add(QStringLiteral(" Salutation"), cbxGuardianSalutation = Bound<TKComboBox>(p, c, "cbxGuardianSalutation", "SALUTATION"));
    g.Add(QStringLiteral(" First Name"), edtGuardianFirstName = Bound<TKTextEdit>(p, c, "edtGuardianFirstName", "FIRST_NAME"));
    g.Add(QStringLiteral(" Middle Name"), edtGuardianMiddleName = Bound<TKTextEdit>(p, c, "edtGuardianMiddleName", "MIDDLE_NAME"));
    g.Add(QStringLiteral(" Last Name"), edtGuardianLastName = Bound<TKTextEdit>(p, c, "edtGuardianLastName", "LAST_NAME"));
    g.Group(QStringLiteral("Address"));
    g.Add(QStringLiteral(" Street"), edtGuardianStreet = Bound<TKMemo>(p, c, "edtGuardianStreet", "STREET"));
    g.Add(QStringLiteral(" City"), edtGuardianCity = Bound<TKTextEdit>(p, c, "edtGuardianCity", "CITY"));
    g.Add(QStringLiteral(" Province"), cbxGuardianRegion = Bound<TKComboBox>(p, c, "cbxGuardianRegion", "REGION_ID"));
    g.Add(QStringLiteral(" Postal Code"), edtGuardianPostalCode = Bound<TKTextEdit>(p, c, "edtGuardianPostalCode", "POSTAL_CODE"));
    g.Add(QStringLiteral(" Country"), cbxGuardianCountry = Bound<TKComboBox>(p, c, "cbxGuardianCountry", "COUNTRY_ID"));
    g.NextColumn();
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Home Phone"), edtGuardianHomePhone = Bound<TKPhoneEdit>(p, c, "edtGuardianHomePhone", "HOME_PHONE"));
    g.Add(QStringLiteral(" Work Phone"), edtGuardianWorkPhone = Bound<TKPhoneEdit>(p, c, "edtGuardianWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Other Phone"), edtGuardianOtherPhone = Bound<TKPhoneEdit>(p, c, "edtGuardianOtherPhone", "OTHER_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtGuardianFax = Bound<TKPhoneEdit>(p, c, "edtGuardianFax", "FAX"));
    g.Group(QStringLiteral("Email"));
    g.Add(QStringLiteral(" Home Email"), edtGuardianHomeEmail = Bound<TKButtonEdit>(p, c, "edtGuardianHomeEmail", "HOME_EMAIL"));
    g.Add(QStringLiteral(" Work Email"), edtGuardianWorkEmail = Bound<TKButtonEdit>(p, c, "edtGuardianWorkEmail", "WORK_EMAIL"));
    chkGuardianSameAsClient =
        Check(p, dsGuardian, "chkGuardianSameAsClient", "SAME_AS_CLIENT", "Guardian Address/Phone same as Client");
    g.Grid->addWidget(chkGuardianSameAsClient, g.Row++, g.Column, 1, 2);
    chkGuardianSameAsClient->OnClick = [this](QObject *) { chkGuardianSameAsClientClick(); };
    btnClearGuardian = new QPushButton(QStringLiteral("Clear Guardian"), p);
    btnClearGuardian->setObjectName(QStringLiteral("btnClearGuardian"));
    g.Grid->addWidget(btnClearGuardian, g.Row++, g.Column + 1);
    connect(btnClearGuardian, &QPushButton::clicked, this, [this] { btnClearGuardianClick(); });
    g.NextColumn();
    g.Group(QStringLiteral("Identification"));
    g.Add(QStringLiteral(" SSN"), edtGuardianSSN = Bound<TKTextEdit>(p, dsGuardian, "edtGuardianSSN", "SSN"));
    g.Add(QStringLiteral(" Birth date"),
          edtGuardianBirthDate = Bound<TKCalendarEdit>(p, dsGuardian, "edtGuardianBirthDate", "BIRTH_DATE"));
    g.Add(QStringLiteral(" Gender"), cbxGuardianGender = Bound<TKComboBox>(p, dsGuardian, "cbxGuardianGender", "GENDER"));
    g.Group(QStringLiteral("Additional Guardian Information"));
    g.Add(QString(), edtGuardianNote = Bound<TKMemo>(p, dsGuardian, "edtGuardianNote", "NOTE"));
    g.NextColumn();
    cbxGuardianCountry->OnChange = [this](QObject *) { cbxGuardianCountryListItemChange(); };
    const QList<QImage> editor = KalmoraResourceImages(TKalmoraImageList::Editor);
    for (TKButtonEdit *e : {edtGuardianHomeEmail, edtGuardianWorkEmail})
        KalmoraFitEmail(e, e->sizeHint().height());
    // Spare width goes to the boxes rather than beside their captions.
    for (const int column : {1, 3, 5})
        g.Grid->setColumnStretch(column, 1);
    // The client's two e-mail edits get their mail button here together with the guardian's, so
    // this tab has to be built after the client tab.
    for (TKButtonEdit *e : {edtHomeEmail, edtWorkEmail, edtGuardianHomeEmail, edtGuardianWorkEmail}) {
        e->SetImages(editor);
        e->SetImageIndex(10); // write e-mail
        e->OnButtonClick = [this, e](QObject *) { edtHomeEmailButtonClick(e); };
    }
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtGuardianPostalCode, edtGuardianHomePhone,
                                                                 edtGuardianWorkPhone, edtGuardianOtherPhone,
                                                                 edtGuardianFax, edtGuardianSSN})
        e->OnExit = [this](QObject *) { CheckGuardianContactFields(); };
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtGuardianPostalCode, edtGuardianHomePhone,
                                                                 edtGuardianWorkPhone, edtGuardianOtherPhone,
                                                                 edtGuardianFax})
        e->OnShowHint = [this](QObject *S, QList<QImage> &I, int &X, QString &M) { FieldShowHint(S, I, X, M); };
}

// The grid comes first, then the actions that work on it, then what shows the actions. The buttons
// still end up above the grid, because BuildContactsButtons inserts them at position 0.
void TKalmoraClientDetailModuleForm::BuildContactsTab()
{
    auto *column = new QVBoxLayout(tshContacts);
    BuildContactsGrid(column);
    CreateContactActions();
    colContactName->OnEdit = [this](TKCustomColumn *, int, const QString &AValue) { colNameEdit(AValue); };

    BuildContactsButtons(column);
    BuildContactsPopup();
}

// The client's contacts with the flag column in front and the selection kept in FSelection.
void TKalmoraClientDetailModuleForm::BuildContactsGrid(QVBoxLayout *AColumn)
{
    grdContacts = new TKDBGrid(tshContacts);
    grdContacts->setObjectName(QStringLiteral("grdContacts"));
    grdContacts->SetDataSource(dsContacts);
    grdContacts->SetOptions({kgoGrid, kgoHeader, kgoMultiSelect, kgoSelectRow, kgoNavigateCell});
    AColumn->addWidget(grdContacts);
    // The flag column: the flag picture on the rows in FSelection.
    colContactFlag = grdContacts->AddColumn<TKDBImageColumn>();
    colContactFlag->setObjectName(QStringLiteral("colContactFlag"));
    // The flag has no field of its own. The column is bound to the row's ID, and the drawing
    // handler replaces it with a picture.
    colContactFlag->SetFieldName(QStringLiteral("ID"));
    colContactFlag->SetImages(KalmoraResourceImages(TKalmoraImageList::ToolBars));
    colContactFlag->SetWidth(26);
    colContactFlag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                         int &AIndex, bool &) { AIndex = ContactFlagImage(ARow); };
    // A click in the flag column toggles the flag: an ID not yet in FSelection is added, one
    // already there is removed. Rows without an ID cannot be flagged, and clicks during a multiple
    // selection are left to OnSetSelected.
    grdContacts->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol != 0 || ARow < 0 || grdContacts->MultiSelecting())
            return;
        const QString id = grdContacts->FieldByName(QStringLiteral("ID"), ARow);
        if (id.isEmpty())
            return;
        SetSelection(FSelection.get(), id, nullptr, FSelection->IndexOf(id) < 0, ARow);
        grdContacts->update();
        UpdateContactActions();
    };
    colContactName = grdContacts->AddColumn<TKDBComboBoxColumn>();
    colContactName->setObjectName(QStringLiteral("colContactName"));
    colContactName->SetFieldName(QStringLiteral("CONTACT_ID"));
    colReferenceNo = grdContacts->AddColumn<TKDBTextColumn>();
    colReferenceNo->SetFieldName(QStringLiteral("REFERENCE_NO"));
    colIncident = grdContacts->AddColumn<TKDBComboBoxColumn>();
    colIncident->SetFieldName(QStringLiteral("INCIDENT_ID"));
    colCategory = grdContacts->AddColumn<TKDBTextColumn>();
    colCategory->SetFieldName(QStringLiteral("CATEGORY"));
    colContactInfo = grdContacts->AddColumn<TKDBTextColumn>();
    colContactInfo->SetFieldName(QStringLiteral("CONTACT_INFO"));
    colContactInfo->SetOptions(colContactInfo->Options() + kcoAutoSize);
    // Lays out the phone and fax for display alone; the dataset keeps the raw text.
    colContactInfo->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText = TelephoneInfo(AText);
    };
    WireContactEdits();
    TKalmoraEmbeddedModuleForm::InitColumns(ClientDetailLocal::Contact, QStringLiteral("CLIENT_CONTACT"),
                                            grdContacts->Columns());
    // A refusal made before this handler stands. Otherwise a row needs a saved client to belong
    // to, as well as the right to add contacts at the current location.
    grdContacts->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) {
        Allow = Allow && GetClientID() > 0 && Offers(KalmoraScreenActions::ClientAppendContact, Context("LocationID"));
    };
    // Selected rows and flagged rows are the same thing: this handler writes the grid's selection
    // into FSelection and the next one reads it back, so the grid keeps no selection of its own to
    // go stale.
    grdContacts->OnSetSelected = [this](QObject *, int ARow, bool ASelected) {
        const QString id = grdContacts->FieldByName(QStringLiteral("ID"), ARow);
        if (!id.isEmpty())
            SetSelection(FSelection.get(), id, nullptr, ASelected, ARow);
    };
    grdContacts->OnGetSelected = [this](QObject *, int ARow, bool &ASelected) {
        ASelected = FSelection->IndexOf(grdContacts->FieldByName(QStringLiteral("ID"), ARow)) >= 0;
    };
}

void TKalmoraClientDetailModuleForm::CreateContactActions()
{
    // The order in which the actions are added is also the order of the buttons, and
    // BuildContactsButtons pairs its pictures with them by position.
    actClientContact = new TCustomActionList(this);
    actAddContact = actClientContact->Add(QStringLiteral("actAddContact"), QStringLiteral("New client contact"));
    actFlagContact = actClientContact->Add(QStringLiteral("actFlagContact"), QStringLiteral("Flag current client contact"));
    actUnflagContact =
        actClientContact->Add(QStringLiteral("actUnflagContact"), QStringLiteral("Unflag current client contact"));
    actFlagAllContacts = actClientContact->Add(QStringLiteral("actFlagAllContacts"), QStringLiteral("Flag all client contacts"));
    actUnflagAllContacts =
        actClientContact->Add(QStringLiteral("actUnflagAllContacts"), QStringLiteral("Unflag all client contacts"));
    actNewContact = actClientContact->Add(QStringLiteral("actNewContact"), QStringLiteral("New Contact"));
    actPrintContactLabels =
        actClientContact->Add(QStringLiteral("actPrintContactLabels"), QStringLiteral("Print contact label(s)"));
    actDeleteContacts = actClientContact->Add(QLatin1String(KalmoraScreenActions::ClientDeleteContacts.Action),
                                              QStringLiteral("Delete selected client contact(s)"));
    // Asked anew at each update, because both the client and the location in the context can
    // change while the form stays open.
    const auto editRight = [this] {
        return GetClientID() > 0 && Offers(KalmoraScreenActions::ClientAddContact, Context("LocationID"));
    };
    const auto hasRows = [this] {
        return GetClientID() > 0 && dsContacts->DataSet() && !dsContacts->DataSet()->IsEmpty();
    };
    actAddContact->OnUpdate = [editRight](TCustomAction *A) { A->SetEnabled(editRight()); };
    actAddContact->OnExecute = [this](TCustomAction *) { AddClientContactRow(); };
    for (TCustomAction *a : {actFlagContact, actUnflagContact, actFlagAllContacts, actUnflagAllContacts})
        a->OnUpdate = [hasRows](TCustomAction *A) { A->SetEnabled(hasRows()); };
    actFlagContact->OnExecute = [this](TCustomAction *) { FlagContacts(true, false); };
    actUnflagContact->OnExecute = [this](TCustomAction *) { FlagContacts(false, false); };
    actFlagAllContacts->OnExecute = [this](TCustomAction *) { FlagContacts(true, true); };
    actUnflagAllContacts->OnExecute = [this](TCustomAction *) { FlagContacts(false, true); };
    actNewContact->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Offers(KalmoraScreenActions::ClientNewContact));
    };
    actNewContact->OnExecute = [this](TCustomAction *) {
        // The dialog fills these variables and returns the new contact's ID; zero or less ends the
        // action. Of the details just the category is passed on here.
        int category = -1;
        QString phone, fax, license;
        const int id = ExecuteNewContactDialog(-1, QStringLiteral("New Contact"), QStringLiteral("XX"), QStringList(),
                                               phone, fax, license, category);
        if (id <= 0)
            return;
        CallAction(KalmoraScreenActions::ClientNewContact, ClientDetailLocal::Contact,
                   QLatin1String(KalmoraFunctionNames::AddOtherContact), {id, category});
        // The contact joins the contact file and the Name list, not the client's grid.
        QStringList names = VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("OtherContacts")))
                            + VarToLines(CallFunc(ClientDetailLocal::Lookup, QStringLiteral("Doctors")));
        // Two lists that may each be in order are joined, so the result is sorted again, without
        // regard to case, as ContactNames does.
        names.sort(Qt::CaseInsensitive);
        colContactName->Items = names;
        if (grdContacts->isVisible())
            grdContacts->setFocus();
    };
    actPrintContactLabels->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && FSelection->Count() > 0
                      && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_ACCESS, Context("LocationID")));
    };
    // Pending edits are applied before printing, because the labels are asked for by ID.
    actPrintContactLabels->OnExecute = [this](TCustomAction *) {
        ApplyChanges();
        PrintLabels(FSelection->CommaText(), QString(), QStringLiteral("Y"));
    };
    // The right to delete is asked for the client's own office, which can differ from the location
    // the user is working at.
    actDeleteContacts->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FSelection->Count() > 0 && GetClientID() > 0
                      && Offers(KalmoraScreenActions::ClientDeleteContacts, ClientOffice()));
    };
    actDeleteContacts->OnExecute = [this](TCustomAction *) { DeleteClientContacts(); };
}

// A blank contact row of the client under a new number, to fill in the grid.
void TKalmoraClientDetailModuleForm::AddClientContactRow()
{
    TDataSet *ds = dsContacts->DataSet();
    if (!ds)
        return;
    // A cell still being edited is accepted and the row under it posted, so that the new row does
    // not start on top of an unfinished one.
    grdContacts->ApplyEditing();
    ds->CheckBrowseMode();
    // The grid's own new row (its ID and client from the grid's defaults):
    // Escape or a save with nothing entered takes it away, and the contact
    // accepted in it marks the change.
    if (!grdContacts->AddRow(1, nullptr, false))
        return;
    if (grdContacts->isVisible()) {
        grdContacts->setFocus();
        // The new row is filled in at once, from its name.
        grdContacts->EditCell(colContactName->Index(), grdContacts->CurrentRow(), true);
    }
    UpdateContactActions();
}

void TKalmoraClientDetailModuleForm::BuildContactsButtons(QVBoxLayout *AColumn)
{
    // The tab's buttons, in the actions' order; what one row cannot show wraps
    // onto the next, so the tab never widens the window nor hides an action.
    const int pictures[] = {0, 2, 3, 4, 5, 0, 7, 1}; // new, flags, new contact, label, delete
    // The i-th picture belongs to the i-th action added in CreateContactActions. There are eight
    // of each, and an action added there needs a picture here, since the loop runs over the
    // actions.
    QList<QAction *> bar;
    for (int i = 0; i < actClientContact->List().size(); ++i) {
        TCustomAction *a = actClientContact->List().at(i);
        a->setIcon(ClientDetailLocal::ActionPicture(TKalmoraImageList::ToolBars, pictures[i]));
        bar << a;
    }
    // Position 0 puts the buttons above the grid that is already in the layout.
    AColumn->insertLayout(0, KalmoraFlowToolButtons(tshContacts, bar, Qt::ToolButtonTextBesideIcon));
}

void TKalmoraClientDetailModuleForm::BuildContactsPopup()
{
    // The tab's actions, then the screen's public ones.
    popContacts = new QMenu(this);
    popContacts->setObjectName(QStringLiteral("popContacts"));
    connect(popContacts, &QMenu::aboutToShow, this, [this] { PrepareContactsPopup(); });
    grdContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdContacts, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popContacts->popup(grdContacts->mapToGlobal(APos)); });
}

void TKalmoraClientDetailModuleForm::PrepareContactsPopup()
{
    // The menu is filled anew each time it opens, after the actions have been updated, so that it
    // shows their present state.
    UpdateContactActions();
    actPublics->UpdateActions();
    popContacts->clear();
    BuildActionMenu(popContacts, actClientContact);
    popContacts->addSeparator();
    BuildActionMenu(popContacts, actPublics);
}

int TKalmoraClientDetailModuleForm::ContactFlagImage(int ARow) const
{
    const QString id = grdContacts->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && FSelection->IndexOf(id) >= 0 ? 2 : -1;
}

void TKalmoraClientDetailModuleForm::UpdateContactActions()
{
    actClientContact->UpdateActions();
    if (actContacts)
        actContacts->UpdateActions();
}

void TKalmoraClientDetailModuleForm::FlagContacts(bool AFlag, bool AAll)
{
    TDataSet *ds = dsContacts->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    // A row in edit is posted first, so that the IDs read below are those of finished rows.
    ds->CheckBrowseMode();
    const auto flag = [this, AFlag](int ARow) {
        const QString id = grdContacts->FieldByName(QStringLiteral("ID"), ARow);
        if (!id.isEmpty())
            SetSelection(FSelection.get(), id, nullptr, AFlag, ARow);
    };
    // Unflagging the whole list empties it in one step. Flagging the whole list walks the grid,
    // because the IDs have to be read row by row.
    if (AAll) {
        if (!AFlag)
            FSelection->Clear();
        else
            for (int row = 0; row < grdContacts->RowCount(); ++row)
                flag(row);
    } else {
        flag(grdContacts->CurrentRow());
    }
    // The grid draws its flags from FSelection and does not notice a change there, and the label
    // and delete actions depend on how many are flagged.
    grdContacts->update();
    UpdateContactActions();
}

// Runs when a name is accepted in the grid. It fills the category and the phone and fax of the
// same row, which belong to the contact picked and cannot be typed.
void TKalmoraClientDetailModuleForm::colNameEdit(const QString &AContactID)
{
    TDataSet *ds = dsContacts->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    QString category, info;
    // A picked name arrives as the contact's number. Free text converts to 0, so no query is made
    // and the category and contact info left from an earlier pick are emptied.
    const int id = AContactID.toInt();
    if (id > 0) {
        std::unique_ptr<TDataSet> detail(OpenQuery(ClientDetailLocal::Contact, QStringLiteral("CLEINTCONTACT_DETAIL"),
                                                   {QStringLiteral("ContactID")}, {id}));
        if (detail && !detail->IsEmpty()) {
            category = detail->FieldByName(QStringLiteral("CATEGORY"))->AsString();
            // Joined as "phone;fax", the form TelephoneInfo takes apart. The semicolon is there
            // even when one of them is empty, because it tells looked-up numbers from typed text.
            info = detail->FieldByName(QStringLiteral("WORK_PHONE"))->AsString() + QLatin1Char(';')
                   + detail->FieldByName(QStringLiteral("FAX"))->AsString();
        }
    }
    // The row is posted here just when this method opened it for editing. A row the user is still
    // working in stays open, so that Escape or the grid's own accept can finish it.
    const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
    if (!editing)
        ds->Edit();
    ds->FieldByName(QStringLiteral("CATEGORY"))->SetAsString(category);
    ds->FieldByName(QStringLiteral("CONTACT_INFO"))->SetAsString(info);
    if (!editing)
        ds->Post();
}

// ---- contexts -----------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::SetContext(const char *AName, const QVariant &AValue)
{
    // Without a module there is nowhere to keep the value, and the call does nothing.
    if (TKCustomModule *m = Module())
        m->SetContexts(QString::fromLatin1(AName), AValue);
}

int TKalmoraClientDetailModuleForm::Context(const char *AName) const
{
    TKCustomModule *m = Module();
    // A missing module gives 0, as does a value that is no number. The callers read 0 and below as
    // "none", so a new client is told by GetClientID() < 1 and not by one fixed value.
    return m ? m->GetContexts(QString::fromLatin1(AName)).toInt() : 0;
}

int TKalmoraClientDetailModuleForm::GetClientID() const
{
    return Context("ClientID");
}

int TKalmoraClientDetailModuleForm::GetIncidentID() const
{
    return Context("IncidentID");
}

int TKalmoraClientDetailModuleForm::ClientOffice() const
{
    // The office in the client's row wins; a client not loaded, or one without an office, is
    // judged by the location in the context.
    const int office = dsClient && dsClient->DataSet() ? VarToInt(dsClient->ValueByName(QStringLiteral("LOCATION_ID"))) : 0;
    return office > 0 ? office : Context("LocationID");
}

int TKalmoraClientDetailModuleForm::IncidentOffice() const
{
    return Context("LocationID");
}

int TKalmoraClientDetailModuleForm::BuildCountry() const
{
    return KalmoraPracticeCountry();
}

// ---- loading -----------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::FillExpiryYears()
{
    // In year Y the list runs from Y - 5 to Y + 19, 25 lines in all. The past years let the box
    // still show a stored card that has run out.
    QStringList years;
    const int now = QDate::currentDate().year();
    for (int y = now - 5; y <= now + 19; ++y)
        years << QStringLiteral("%1=%1").arg(y);
    Card1.Year->SetItems(years);
    Card2.Year->SetItems(years);
}

void TKalmoraClientDetailModuleForm::LoadLookups()
{
    using namespace KalmoraClientDetailModuleLocal;
    // Fills the boxes that do not depend on the client. It runs before the rows are attached, so
    // that a stored value finds its line when the box receives it.
    const QStringList gender = VarToLines(CallFunc(Lookup, QStringLiteral("Gender")));
    cbxGender->SetItems(gender);
    cbxSalutation->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Salutations"))));
    cbxEmploymentStatus->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("EmploymentStatus"))));
    const QStringList countries = VarToLines(CallFunc(Lookup, QStringLiteral("Country")));
    cbxCountry->SetItems(countries);
    cbxGuardianCountry->SetItems(countries);
    cbxRace->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("RACE")})));
    // One list serves both cards. The payment types are asked for by user, login location and
    // country; without a logged-in user -1 takes the place of the first two.
    const QStringList cards =
        VarToLines(CallFunc(Lookup, QStringLiteral("PaymentTypes"),
                       {QString(), LoginUser() ? LoginUser()->ID() : -1,
                        LoginUser() ? LoginUser()->LoginLocationID() : -1, BuildCountry()}));
    Card1.Type->SetItems(cards);
    Card2.Type->SetItems(cards);
    FillExpiryYears();
}

void TKalmoraClientDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraClientDetailModuleLocal;
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    // The main window is held still during loading and must be released on both ways out: after
    // the try block and in the catch before the exception goes on.
    SuspendMainWindow();
    try {
        // A freshly opened client has not been edited, so no duplicate search is due until a name
        // or birth date changes.
        FAutoCheckDuplicates = false;
        FMarked.clear();
        const int clientID = GetClientID();
        if (clientID > 0 && LoginUser()) {
            LoginUser()->SetScheduleLastClientID(clientID);
            LoginUser()->SetScheduleLastLocationID(0);
        }
        LoadLookups();
        // What was pending for the client shown before is dropped before the new rows arrive.
        ClearChanges();
        // From here to EndUpdate the change handlers return early, so filling the edits marks
        // nothing as changed and starts no lookups.
        FLoading = true;
        BeginUpdate();
        // For a new client the number finds no row. The dataset is attached all the same, since
        // CreateNewClient later appends to it.
        TDataSet *contact = OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {clientID});
        if (contact) {
            // A contact without a country, and a new client without any row, take the practice's
            // country for the postal mask and the regions.
            const int country = contact->IsEmpty() || contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger() < 1
                                    ? BuildCountry()
                                    : contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
            // Mask and regions are set before the row is attached, so that the stored postal code
            // and region are shown through them at once.
            SetPostalMask(edtPostalCode, PostalCodeFormat(country));
            cbxRegion->SetItems(VarToLines(GetCountryRegions(country)));
            AddDataSource(ClientContact, dsContact, contact);
            TDataSet *client = OpenQuery(Contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {clientID});
            if (client) {
                // A missing or zero guardian becomes -1, the single value this form uses for "no
                // guardian".
                FGuardianContactID = client->IsEmpty() ? -1 : client->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger();
                if (FGuardianContactID <= 0)
                    FGuardianContactID = -1;
                cbxFamilyDoctor->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Doctors"))));
                cbxEmployer->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("XX")})));
                AddDataSource(ClientDetail, dsClient, client);
                dsPhoto->SetDataSet(dsClient->DataSet());
                chkWebApproved->setVisible(clientID >= 1 && !client->IsEmpty()
                                           && client->FieldByName(QStringLiteral("WEB_APPROVED"))->AsString()
                                                  != QLatin1String("Y"));
            }
            // One site: the incident's billing and service locations are not a choice.
            cbxBillingLocation->setEnabled(MultipleSites());
            cbxServiceLocation->setEnabled(MultipleSites());
            // Without the right the portal password can be neither shown nor changed: the button
            // goes and the edit turns read-only.
            const bool clearPassword = Granted(PortalPasswordRight, KALMORA_PERMISSION_ACCESS, -1);
            btnShowPassword->setVisible(clearPassword);
            edtWebPassword->SetReadOnly(!clearPassword);
            // Each client opened starts with the password covered, however the button was left for
            // the one before.
            edtWebPassword->SetShowPassword(false);
            // The buttons that write at once are offered by their declarations.
            btnAutoGenerate->setEnabled(Offers(KalmoraScreenActions::ClientAutoGenerate));
            btnClearGuardian->setEnabled(Offers(KalmoraScreenActions::ClientClearGuardian));
        }
        EndUpdate();
        FLoading = false;
        // These steps run with FLoading off. The marks are worked out from the values just loaded,
        // and LoadGuardian needs the guardian's number read above and brackets its own loading.
        if (contact) {
            ShowLoadedContactLabels();
            CheckClientContactFields();
            LoadGuardian();
            // A record can open on this tab directly, in which case no tab change follows to load
            // the contacts.
            if (Context("ActivePage") == 5)
                LoadClientContacts();
            // The incidents are read when their tab is shown, not for every record opened.
            if (Context("ActivePage") == 6)
                LoadIncidents();
        }
    } catch (...) {
        FLoading = false;
        EndUpdate();
        ResumeMainWindow();
        throw;
    }
    ResumeMainWindow();
    // The text and image passed are placeholders: ShowCaption works both out from the edits, which
    // hold the new client by now.
    ShowCaption(GetClientID(), QString(), -1);
    // The key information follows the client shown, also when the record
    // opens another client on the tab that was showing.
    ShowKeyInformation(GetClientID(), -1);
    actPhoto->UpdateActions();
    UpdateContactActions();
    UpdateDuplicateCheck();
}

void TKalmoraClientDetailModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // Whether the home-exercise platform's actions show is the view's, not a tab's.
    UpdatePhysiotecActions();
    // The notes and documents are offered only where the practice keeps them.
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    // Hides the three actions rather than disabling them, and shows them again if the setting has
    // changed by the next activation.
    for (TCustomAction *a : {actActivityByProgressNote, actNewProgressNote, actActivityByDocument})
        a->SetVisible(emr);
    const int clientID = GetClientID();
    // Activation can come without loading, when the user returns to a record still open, so the
    // schedule's last client is set here too.
    if (clientID > 0 && LoginUser()) {
        LoginUser()->SetScheduleLastClientID(clientID);
        LoginUser()->SetScheduleLastLocationID(0);
    }
}

void TKalmoraClientDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // The practice can hide the payment page for everyone; otherwise the user's right decides.
    // Without settings it stays hidden.
    const bool payment = GlobalSettings() && !GlobalSettings()->HideClientPaymentInfo()
                         && Granted(ClientDetailLocal::PaymentInfoRight, KALMORA_PERMISSION_ACCESS, -1);
    tsPaymentInfo->SetTabVisible(payment);
    // Rights are checked for a saved client; a new one has no office yet to check them against.
    if (GetClientID() > 0)
        CheckEditRights(-1);
    actPhoto->UpdateActions();
    UpdateContactActions();
}

void TKalmoraClientDetailModuleForm::LoadGuardian()
{
    using namespace KalmoraClientDetailModuleLocal;
    // A new client has no guardian to read, so the page stays as it is until the client has a
    // number.
    if (GetClientID() <= 0)
        return;
    FLoading = true;
    BeginUpdate();
    try {
        // With FGuardianContactID at -1 the query names no guardian. The datasets are attached
        // nevertheless, so that the edits work and CreateNewGuardian has something to append to.
        TDataSet *contact =
            OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {FGuardianContactID});
        // Leaving early has to undo FLoading and the update count as well, or later edits on the
        // form would be ignored.
        if (!contact) {
            EndUpdate();
            FLoading = false;
            return;
        }
        const int country = contact->IsEmpty() || contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger() <= 0
                                ? BuildCountry()
                                : contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
        // The salutations are taken over from the client's box, which LoadLookups has filled by
        // now; this saves a second call.
        cbxGuardianSalutation->SetItems(*cbxSalutation->Items());
        SetPostalMask(edtGuardianPostalCode, PostalCodeFormat(country));
        cbxGuardianGender->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Gender"))));
        cbxGuardianRegion->SetItems(VarToLines(GetCountryRegions(country)));
        AddDataSource(GuardianContact, dsGuardianContact, contact);
        if (TDataSet *guardian =
                OpenQuery(Contact, QStringLiteral("CLIENT_GUARDIAN"), {QStringLiteral("GuardianID")}, {FGuardianContactID}))
            AddDataSource(GuardianDetail, dsGuardian, guardian);
    } catch (...) {
        EndUpdate();
        FLoading = false;
        throw;
    }
    EndUpdate();
    FLoading = false;
    // Comes after loading has ended and marks the faults of the guardian just shown, clearing
    // marks left by the one before.
    CheckGuardianContactFields();
}

void TKalmoraClientDetailModuleForm::WireContactEdits()
{
    // Name, reference and incident are typed or picked in the grid; an accepted
    // value of a saved client's row is a change to send.
    for (TKCustomColumn *c : std::initializer_list<TKCustomColumn *>{colContactName, colReferenceNo, colIncident})
        c->SetOptions(c->Options() + kcoCanEdit);
    // Makes the grid ask OnDefaultValue for the fields of a row it adds.
    grdContacts->SetOptions(grdContacts->Options() + kgoUseDefaultValues);
    // A new row gets its number from the server's sequence and the client it belongs to. Field
    // names are compared without regard to case; other fields keep the default they came with.
    grdContacts->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_CLIENTCONTACT"), 1}));
        else if (AField.compare(QLatin1String("CLIENT_ID"), Qt::CaseInsensitive) == 0)
            AValue = QString::number(GetClientID());
    };
    // Column 0 holds the flags, which are no data of the row. For the others an accepted value
    // puts the contact list on the change list, which a plain dataset source does not do by itself
    // here.
    grdContacts->OnEditAccept = [this](QObject *, int ACol, int, QString &AValue, bool &) {
        if (ACol > 0 && !AValue.isEmpty() && GetClientID() > 0)
            MarkChanged(ClientDetailLocal::ClientContacts);
    };
}

void TKalmoraClientDetailModuleForm::FetchOnOpen(TKComboBox *ABox, std::function<QStringList()> AFetch)
{
    // The pick is one of the lines just shown: the items take them, so the
    // value is found among them afterwards.
    auto shown = std::make_shared<QStringList>();
    // Both handlers share the fetched lines through a shared pointer, which lives as long as
    // either of them. The lines are fetched at each opening, so entries added meanwhile appear.
    ABox->OnListSource = [AFetch, shown](QObject *, TStrings *AList) {
        if (!AList)
            return;
        *shown = AFetch();
        AList->Clear();
        for (const QString &line : std::as_const(*shown))
            AList->Add(line);
    };
    // A handler set earlier is kept and asked first, since it may refuse the pick. The box takes
    // over the fetched lines just for an accepted pick, so a refused one leaves its items, and the
    // text shown for the old value, alone.
    ABox->OnAcceptListItem = [ABox, shown, accept = ABox->OnAcceptListItem](QObject *ASender, int AIndex, bool &AAccept) {
        if (accept)
            accept(ASender, AIndex, AAccept);
        if (AAccept && !shown->isEmpty())
            ABox->SetItems(*shown);
    };
}

void TKalmoraClientDetailModuleForm::FetchOnOpen(TKDBComboBoxColumn *AColumn, std::function<QStringList()> AFetch)
{
    // The column shows its cells from its items: they follow the list shown.
    AColumn->OnListSource = [AColumn, AFetch](QObject *, TStrings *AList) {
        // The items are replaced even when no list is passed, because the cells translate their
        // stored numbers into names by them.
        AColumn->Items = AFetch();
        if (!AList)
            return;
        AList->Clear();
        for (const QString &line : std::as_const(AColumn->Items))
            AList->Add(line);
    };
}

QStringList TKalmoraClientDetailModuleForm::ContactNames()
{
    using namespace KalmoraClientDetailModuleLocal;
    QStringList names = VarToLines(CallFunc(Lookup, QStringLiteral("OtherContacts"))) + VarToLines(CallFunc(Lookup, QStringLiteral("Doctors")));
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList TKalmoraClientDetailModuleForm::ContactIncidents()
{
    using namespace KalmoraClientDetailModuleLocal;
    // The short date format goes along so that dates in the lines can be written the way this
    // machine writes them.
    return VarToLines(CallFunc(Lookup, QStringLiteral("ClientIncidents"), {GetClientID(), -1, -1, FormatSettings().ShortDateFormat}));
}

void TKalmoraClientDetailModuleForm::LoadClientContacts()
{
    using namespace KalmoraClientDetailModuleLocal;
    // The two columns store numbers and show names, so their items are set before the rows arrive.
    colContactName->Items = ContactNames();
    colIncident->Items = ContactIncidents();
    // Flags name rows of the list shown before and must not carry over to the fresh one, where
    // they could be deleted unseen.
    ClearAllSelections();
    BeginUpdate();
    try {
        TDataSet *ds = OpenQuery(Contact, QStringLiteral("CLIENT_CONTACT"), {QStringLiteral("ClientID")}, {GetClientID()});
        // The grid is taken off the source while the dataset under it is exchanged and put back
        // afterwards, so that it does not draw rows of a set being replaced.
        if (ds)
            grdContacts->SetDataSource(nullptr);
        AddDataSource(ClientContacts, dsContacts, ds);
        grdContacts->SetDataSource(dsContacts);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (grdContacts->isVisible() && grdContacts->isEnabled())
        grdContacts->setFocus();
}

bool TKalmoraClientDetailModuleForm::DeleteClientContacts()
{
    // Pending edits are sent first, because the reload below would drop them. If they cannot be
    // sent, nothing is deleted.
    if (FSelection->Count() == 0 || !SendChanges())
        return false;
    // The rows are archived through the general housekeeping function, which is told the kind of
    // record and the flagged IDs as a comma-separated list.
    CallAction(KalmoraScreenActions::ClientDeleteContacts, QLatin1String(KalmoraServiceNames::Housekeeping),
               QLatin1String(KalmoraFunctionNames::ArchiveRecord),
               {QLatin1String(KalmoraRecordTags::ClientContact), FSelection->CommaText()});
    LoadClientContacts();
    return true;
}

void TKalmoraClientDetailModuleForm::ClearAllSelections()
{
    FSelection->Clear();
    FIncidentSelection->Clear();
    // These two lists and the grids below belong to other pages and may not exist yet, so the
    // pointers are tested. The treatment plans' flags are not among them; LoadTreatmentPlans
    // clears its own.
    for (TStringList *list : {FMeasureSelection.get(), FProviderSelection.get()})
        if (list)
            list->Clear();
    for (QWidget *grid : std::initializer_list<QWidget *>{grdContacts, grdIncidents, grdMeasures, grdProviders})
        if (grid)
            grid->update();
}

// ---- change tracking -------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::PairChanged(TKDataSource *ASource, TKDataSource *APartner, bool ARecordExists)
{
    // Decides for a pair of rows of one person which of them the next save sends. Sources without
    // a dataset name have nothing loaded, and then there is nothing to track.
    const QString name = ASource->DataSetName();
    const QString partner = APartner->DataSetName();
    if (name.isEmpty() || partner.isEmpty())
        return;
    // A side counts as changed by what it posted too (the photo, a new
    // client's office and file number), not only by what was typed into it.
    const bool mine = HasPendingEdits(ASource);
    const bool theirs = HasPendingEdits(APartner);
    if (mine) {
        MarkChanged(name);
        // For a saved record just the edited side is sent: a new phone number marks the contact
        // row and leaves the client row out. A new record sends both, since both rows have yet to
        // be stored.
        if (!ARecordExists || theirs)
            MarkChanged(partner);
        else
            ForgetChange(partner);
    } else if (!theirs) {
        // Neither side differs any more, for instance after a typed value was taken back, so the
        // record needs no saving.
        ForgetChange(name);
        ForgetChange(partner);
    } else {
        // This side is clean but the partner is not. If the last name is restored while a new
        // birth date stands, the client row stays marked and the contact row is dropped, unless
        // the record is new and needs both.
        MarkChanged(partner);
        if (ARecordExists)
            ForgetChange(name);
        else
            MarkChanged(name);
    }
}

void TKalmoraClientDetailModuleForm::dsClientPairChange(TKDataSource *ASource)
{
    // Stands before the guard, so that the duplicate check also follows values that arrive by
    // loading.
    UpdateDuplicateCheck();
    // Values set by loading, by a bulk update or by the save itself are no edits; without this
    // test opening or saving a client would mark it changed again.
    if (FLoading || IsUpdating() || IsApplying())
        return;
    PairChanged(ASource, ASource == dsContact ? dsClient : dsContact, GetClientID() > 0);
    // Just these three fields matter for finding duplicates. Setting the flag here spares
    // CheckDataIntegrity the server search when something else was edited.
    if (dsClient->Modified(QStringLiteral("BIRTH_DATE")) || dsContact->Modified(QStringLiteral("LAST_NAME"))
        || dsContact->Modified(QStringLiteral("FIRST_NAME")))
        FAutoCheckDuplicates = true;
}

void TKalmoraClientDetailModuleForm::dsGuardianPairChange(TKDataSource *ASource)
{
    if (FLoading || IsUpdating() || IsApplying())
        return;
    // Whether the guardian exists is told by his own number, since a saved client can have a new
    // guardian.
    PairChanged(ASource, ASource == dsGuardianContact ? dsGuardian : dsGuardianContact, FGuardianContactID > 0);
}

// ---- saving ----------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    using namespace KalmoraClientDetailModuleLocal;
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    // For a new client this is where the number is given and both rows are appended. For a saved
    // one CreateNewClient returns at once and nothing is logged.
    if (ADataSetName == ClientContact) {
        CreateNewClientAndLog();
    } else if (ADataSetName == ClientDetail) {
        // The client row is to be applied after the contact row, which has given the client a
        // number by then. Reaching this line without one means the order was broken, and storing
        // the row would leave it without an owner.
        if (GetClientID() < 1)
            throw Exception(QStringLiteral("Bug: Client ID is not defined!"));
        CreateNewClientAndLog();
    } else if (ADataSetName == GuardianContact) {
        CreateNewGuardian();
    } else if (ADataSetName == QLatin1String("Client.PolicyHolder")) {
        CreateNewPolicyHolder();
    } else if (ADataSetName == QLatin1String("Client.PolicyHolder.Claim")) {
        CompletePolicyClaim();
    }
}

bool TKalmoraClientDetailModuleForm::CreateNewClient()
{
    // Makes repeated calls harmless: whichever of the saving steps or photo actions comes first
    // creates the client, and the later ones get false.
    if (GetClientID() > 0)
        return false;
    // One number from the contact sequence serves as ID of both the contact and the client row,
    // which is what ties them together.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
    TDataSet *contact = dsContact->DataSet();
    TDataSet *client = dsClient->DataSet();
    // New rows, also after "New Client" from an open client: his rows stay
    // as loaded; the values typed stay pending and go into the new rows.
    if (contact) {
        dsContact->Append();
        contact->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        contact->Post();
    }
    if (client) {
        dsClient->Append();
        client->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        const int location = Context("LocationID");
        // The office comes from the context, else from the user's login, else it is -1.
        client->FieldByName(QStringLiteral("LOCATION_ID"))
            ->SetAsInteger(location > 0 ? location : (LoginUser() ? LoginUser()->LoginLocationID() : -1));
        // A typed file number wins over the practice's numbering.
        const bool typed = !dsClient->ValueByName(QStringLiteral("FILE_NUMBER")).toString().isEmpty()
                           || !edtFileNumber->AsValue().isEmpty();
        // The typed test above looks at the row and at the edit, because a number may still stand
        // in the edit alone. The next number is drawn from the sequence just when both are empty
        // and the practice numbers its files automatically.
        if (!typed && GlobalSettings() && GlobalSettings()->AutoFileNumber()) {
            const QString number = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                                     {QStringLiteral("SEQ_FILENUMBER"), 1}));
            // Written to the edit as well as to the row, so that an empty edit does not overwrite
            // the number when the pending values are applied.
            edtFileNumber->SetAsValue(number);
            client->FieldByName(QStringLiteral("FILE_NUMBER"))->SetAsString(number);
        }
        client->Post();
        // The photo source has to look at the dataset that now holds the new client's row.
        dsPhoto->SetDataSet(client);
    }
    // When the module before this one is M_A_1, its search is emptied and its context set to the
    // new number, so that an old search does not hide the new client there.
    if (TKCustomModule *module = Module()) {
        TKCustomModule *previous = module->NextModule(-1);
        if (previous && previous->ClassType()->ModuleName() == QLatin1String("M_A_1")) {
            previous->SetContexts(QStringLiteral("SearchContext"), QString());
            previous->SetContexts(QStringLiteral("SearchBy"), 0);
            previous->SetContexts(QStringLiteral("ContextID"), id);
        }
    }
    // Set after both rows are posted. From here on GetClientID, and with it PairChanged, treats
    // the client as existing.
    SetContext("ClientID", id);
    CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("UpdateLastScheduleClient"), {id});
    if (LoginUser()) {
        LoginUser()->SetScheduleLastClientID(id);
        LoginUser()->SetScheduleLastLocationID(0);
    }
    CallFunc(QString(), QStringLiteral("UpdateSettings"));
    return true;
}

void TKalmoraClientDetailModuleForm::CreateNewGuardian()
{
    // The guardian's row carries the client's number, so the client must have been created earlier
    // in the same save.
    if (GetClientID() < 1)
        throw Exception(QStringLiteral("Bug: Client ID is not defined!"));
    // Called once for the guardian's contact row; an existing guardian, whose number is positive,
    // just has his changes stored.
    if (FGuardianContactID > 0)
        return;
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
    // New rows: a guardian shown before (another client's, or one cleared
    // from this client) keeps his rows.
    if (TDataSet *contact = dsGuardianContact->DataSet()) {
        dsGuardianContact->Append();
        contact->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        contact->Post();
    }
    if (TDataSet *guardian = dsGuardian->DataSet()) {
        // The guardian row shares its ID with the contact row above and points to the client
        // through CLIENT_ID.
        dsGuardian->Append();
        guardian->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        guardian->FieldByName(QStringLiteral("CLIENT_ID"))->SetAsInteger(GetClientID());
        guardian->Post();
    }
    // Remembering the number makes later calls return early and lets dsGuardianPairChange treat
    // the guardian as saved.
    FGuardianContactID = id;
}

// ---- checks ------------------------------------------------------------------------------

int TKalmoraClientDetailModuleForm::AskDuplicate()
{
    // CheckDataIntegrity reads the answer: 0 goes back to the last name, -1 archives this client,
    // and other values let the save go on.
    TKalmoraDuplicateClientDialogForm dialog(this);
    return dialog.Execute();
}

void TKalmoraClientDetailModuleForm::ShowFieldHint(QWidget *AControl, const QString &AHeader, const QString &AMessage)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtError, AControl, nullptr, AHeader, AMessage);
}

void TKalmoraClientDetailModuleForm::ShowError(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, ATitle, AInstruction, AContent);
}

// Runs the checks from cheap to costly and stops at the first that fails: the birth date, the
// duplicate search on the server, the incident, then those of the base class.
bool TKalmoraClientDetailModuleForm::CheckDataIntegrity()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // Dates before 30 December 1899 are not dates the practice can keep.
    const QDate born = edtBirthDate->AsDate();
    // The day itself still passes, the day before does not. The page is changed first, because the
    // hint is attached to an edit that may be on a hidden tab.
    if (born.isValid() && born < QDate(1899, 12, 30)) {
        pgcDetails->SetActivePage(tshDemographics);
        ShowFieldHint(edtBirthDate, QStringLiteral("Invalidate birth date."),
                      edtBirthDate->Text() + QStringLiteral(" is not a valid date"));
        return false;
    }
    const int clientID = GetClientID();
    // The search is made for a saved client whose name or birth date was edited, and needs both
    // values. Without a last name or a valid date it would have nothing to compare.
    if (FAutoCheckDuplicates && clientID > 0 && !edtLastName->AsValue().trimmed().isEmpty() && born.isValid()) {
        const int count = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("CheckDuplicatedClients"),
                                            {clientID, edtLastName->AsValue().toUpper(), born}));
        if (count > 0) {
            // Asked just when the server found others. Going back returns false and so stops the
            // save, with the cursor in the last name if that edit can take it.
            switch (AskDuplicate()) {
            case 0:
                pgcDetails->SetActivePage(tshGeneral);
                if (edtLastName->isVisible() && edtLastName->isEnabled())
                    edtLastName->setFocus();
                return false;
            case -1:
                // This record is given up as the duplicate. The method returns true right away, so
                // the incident and base class checks are not made for it.
                CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                         {QStringLiteral("TBL_CLIENT"), clientID});
                return true;
            default:
                break;
            }
        }
    }
    if (!ValidateIncident())
        return false;
    return TKalmoraDetailModuleForm::CheckDataIntegrity();
}

bool TKalmoraClientDetailModuleForm::ValidEmail(const QString &AText)
{
    // An empty address is accepted, since e-mail is optional. Otherwise an @ is all that is asked
    // for; the result sets a mark beside the field and does not stop a save.
    return AText.isEmpty() || AText.contains(QLatin1Char('@'));
}

void TKalmoraClientDetailModuleForm::SetPostalMask(TKCustomEdit *AEdit, const QString &AMask)
{
    // Kept for each edit, because client, guardian and policy holder can live in countries with
    // different masks, and MarkContactFields and FieldHint look the mask up later.
    FPostalMasks.insert(AEdit, AMask);
    // The edit shows its text through the country's mask, as the check reads it.
    AEdit->SetDisplayFormat(AMask);
}

void TKalmoraClientDetailModuleForm::MarkField(TKCustomEdit *AEdit, bool AFaulty)
{
    // The set holds object names, so it can be emptied for a new client without touching the
    // edits.
    if (AFaulty)
        FMarked.insert(AEdit->objectName());
    else
        FMarked.remove(AEdit->objectName());
    // The label of the field shows the mark.
    for (TKControlLabel *label : findChildren<TKControlLabel *>())
        if (label->FocusControl() == AEdit) {
            // The status pictures are given to a label when its field is first found faulty;
            // afterwards changing the index is enough, with -1 showing no picture.
            if (AFaulty && label->Images().isEmpty())
                label->SetImages(StatusImages());
            label->SetImageIndex(AFaulty ? 1 : -1);
        }
}

// The postal code that does not fit its country's mask, the phone numbers
// and the e-mail addresses of one contact, each marked when faulty.
void TKalmoraClientDetailModuleForm::MarkContactFields(TKCustomEdit *APostalCode,
                                                       std::initializer_list<TKCustomEdit *> APhones,
                                                       std::initializer_list<TKCustomEdit *> AEmails)
{
    const QString postal = APostalCode->AsValue().trimmed();
    const QString mask = FPostalMasks.value(APostalCode);
    // MatchEditMask answers 0 for a text that fits. An empty code and a country without a mask
    // both count as correct, so neither is marked.
    MarkField(APostalCode, !postal.isEmpty() && !mask.isEmpty() && MatchEditMask(mask, postal) != 0);
    for (TKCustomEdit *e : APhones)
        MarkField(e, !IsValidPhoneNumber(e->AsValue()));
    for (TKCustomEdit *e : AEmails)
        MarkField(e, !ValidEmail(e->AsValue()));
}

void TKalmoraClientDetailModuleForm::CheckClientContactFields()
{
    MarkContactFields(edtPostalCode, {edtHomePhone, edtWorkPhone, edtOtherPhone, edtFax}, {edtHomeEmail, edtWorkEmail});
}

void TKalmoraClientDetailModuleForm::CheckGuardianContactFields()
{
    MarkContactFields(edtGuardianPostalCode,
                      {edtGuardianHomePhone, edtGuardianWorkPhone, edtGuardianOtherPhone, edtGuardianFax},
                      {edtGuardianHomeEmail, edtGuardianWorkEmail});
}

void TKalmoraClientDetailModuleForm::CheckPolicyHolderContactFields()
{
    MarkContactFields(edtHolderPostalCode, {edtHolderHomePhone, edtHolderWorkPhone},
                      {edtHolderHomeEmail, edtHolderWorkEmail});
}

QString TKalmoraClientDetailModuleForm::FieldHint(TKCustomEdit *AEdit) const
{
    // Repeats the test of MarkContactFields, so that the hint appears on exactly those postal
    // codes that carry the mark.
    if (AEdit == edtPostalCode || AEdit == edtGuardianPostalCode || AEdit == edtHolderPostalCode) {
        const QString text = AEdit->AsValue().trimmed();
        const QString mask = FPostalMasks.value(AEdit);
        return !text.isEmpty() && !mask.isEmpty() && MatchEditMask(mask, text) != 0 ? ClientDetailLocal::BadPostalCode
                                                                                    : QString();
    }
    // A phone edit is recognized by its class, so one added to a page later needs no entry here.
    if (qobject_cast<TKPhoneEdit *>(AEdit))
        return IsValidPhoneNumber(AEdit->AsValue()) ? QString() : ClientDetailLocal::BadPhone;
    return QString();
}

bool TKalmoraClientDetailModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == pgcDetails && AEvent->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(AEvent);
        // The filter just watches: the event goes on to the base class in either case, so the page
        // control still handles the press itself.
        if (press->button() == Qt::LeftButton && pgcDetails->TabAtPos(press->position().toPoint()) == tshIncidents)
            pgcDetailsIncidentsTabPressed();
    }
    return TKalmoraDetailModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraClientDetailModuleForm::pgcDetailsIncidentsTabPressed()
{
    // A press on the tab of the page already showing goes back to the incident list.
    if (pgcDetails->ActivePage() != tshIncidents || pgcIncidents->currentWidget() == tshIncidentList || !Module())
        return;
    // The incident page in view may hold unsaved edits. If they cannot be sent, the user stays on
    // it.
    if (!SendChanges())
        return;
    ClearAllSelections();
    {
        // The block ends the update as soon as the list is loaded, also when loading throws, and
        // before the page is switched below.
        BeginUpdate();
        TFinally done{[this] { EndUpdate(); }};
        LoadIncidentSelector(true);
    }
    // The context is set along with the page, so that a later reload opens the incident list
    // again.
    SetContext("SubActivePage", 1);
    ShowIncidentPage(1);
    if (grdIncidents->isVisible() && grdIncidents->isEnabled())
        grdIncidents->setFocus();
}

bool TKalmoraClientDetailModuleForm::MultipleSites() const
{
    return GlobalSettings() && GlobalSettings()->AllowMultipleSites();
}

void TKalmoraClientDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // An empty name means that no single dataset is meant but the save as a whole. The open edits
    // are gathered at that point, and not if the base class has refused the save.
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (ADataSetName.isEmpty() && AAllow)
        CommitVisibleEdits();
}

void TKalmoraClientDetailModuleForm::CommitVisibleEdits()
{
    // A value still in a grid cell or an edit of the page in view reaches the change list before the save.
    const auto grid = [](TKDBGrid *AGrid) {
        if (AGrid && AGrid->IsDataSetAvailable())
            AGrid->ApplyChanges();
    };
    const auto source = [](TKDataSource *ASource) {
        if (ASource)
            ASource->ApplyChanges();
    };
    // Looking at the page in view is enough, because leaving a tab applies its changes.
    TKCustomPage *page = pgcDetails->ActivePage();
    if (page == tshContacts)
        grid(grdContacts);
    if (page != tshIncidents)
        return;
    QWidget *sub = pgcIncidents->currentWidget();
    // The sources and grids follow what each incident page can edit. A page that gains an editable
    // grid needs its line here, or a value still in a cell would miss the save.
    if (sub == tshIncidentList) {
        source(dsIncident);
        grid(grdIncidents);
    } else if (sub == tshStatistics) {
        source(dsIncident);
        grid(grdDiagnoses);
        grid(grdMeasures);
    } else if (sub == tshIntake || sub == tshTreatmentPlans) {
        // Neither page has an editable grid to commit: the plans grid is read-only, and the
        // frequency edits below it are bound to the incident.
        source(dsIncident);
    } else if (sub == tshBillingRules) {
        source(dsBillingRule);
        grid(grdBillingRules);
    } else if (sub == tshDischarge) {
        source(dsIncident);
        grid(grdSurveys);
    } else if (sub == tshTasks) {
        grid(grdTasks);
    } else if (sub == tshAuthProviders) {
        grid(grdProviders);
    }
}

// ---- labels -----------------------------------------------------------------------------

QString TKalmoraClientDetailModuleForm::TelephoneInfo(const QString &AInfo)
{
    // Only the "phone;fax" of a picked contact is laid out; a typed text stays as typed.
    const int at = AInfo.indexOf(QLatin1Char(';'));
    // Without a semicolon the text was typed by the user and is returned as it is, not even
    // trimmed.
    if (at < 0)
        return AInfo;
    const QString phone = AInfo.left(at).trimmed();
    const QString fax = AInfo.mid(at + 1).trimmed();
    // "PHONE;FAX" becomes "T: PHONE F: FAX", and "PHONE;" becomes "T: PHONE". With nothing on
    // either side the cell stays empty.
    QStringList parts;
    if (!phone.isEmpty())
        parts << QStringLiteral("T: ") + FormatPhone(phone);
    if (!fax.isEmpty())
        parts << QStringLiteral("F: ") + FormatPhone(fax);
    return parts.join(QLatin1Char(' ')).trimmed();
}

void TKalmoraClientDetailModuleForm::ShowContactLabels(int AContactID, QLabel *APhone, QLabel *AFax,
                                                       QLabel *ACredentials, QLabel *ACompany)
{
    // The bare captions are written first, so that an empty pick or a query without a row does not
    // leave the previous contact's numbers standing.
    APhone->show();
    AFax->show();
    APhone->setText(QStringLiteral("Phone:"));
    AFax->setText(QStringLiteral("Fax:"));
    if (ACredentials)
        ACredentials->setText(QStringLiteral("Credentials:"));
    if (ACompany)
        ACompany->setText(QStringLiteral("Company:"));
    // No contact is chosen; the labels keep their bare captions and no call is made.
    if (AContactID <= 0)
        return;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(ClientDetailLocal::Contact, QStringLiteral("CONTACT_LABEL"), {QStringLiteral("ContactID")}, {AContactID}));
    if (!ds || ds->IsEmpty())
        return;
    APhone->setText(QStringLiteral("Phone: ") + FormatPhone(ds->FieldByName(QStringLiteral("WORK_PHONE"))->AsString()));
    AFax->setText(QStringLiteral("Fax: ") + FormatPhone(ds->FieldByName(QStringLiteral("FAX"))->AsString()));
    if (ACredentials)
        ACredentials->setText(QStringLiteral("Credentials: ") + ds->FieldByName(QStringLiteral("CREDENTIALS"))->AsString());
    if (ACompany) {
        // The text grows from the caption set above: with a name and a category it reads "Company:
        // NAME (CATEGORY)", with a category alone "Company: (CATEGORY)".
        QString text = ACompany->text();
        const QString company = ds->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString();
        if (!company.isEmpty())
            text += QLatin1Char(' ') + company;
        const QString category = ds->FieldByName(QStringLiteral("CATEGORY"))->AsString();
        if (!category.isEmpty())
            text = text.trimmed() + QStringLiteral(" (") + category + QLatin1Char(')');
        ACompany->setText(text);
    }
}

void TKalmoraClientDetailModuleForm::ShowDoctorLabels(int ADoctorID, QLabel *APhone, QLabel *AFax, QLabel *ACredentials)
{
    APhone->show();
    AFax->show();
    // As in ShowContactLabels, the captions are reset before anything can fail. The doctor has a
    // query of his own because his licence number is shown too.
    APhone->setText(QStringLiteral("Phone:"));
    AFax->setText(QStringLiteral("Fax:"));
    ACredentials->setText(QStringLiteral("Credentials:"));
    if (ADoctorID <= 0)
        return;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(ClientDetailLocal::Contact, QStringLiteral("DOCTOR_LABEL"), {QStringLiteral("DoctorID")}, {ADoctorID}));
    if (!ds || ds->IsEmpty())
        return;
    APhone->setText(QStringLiteral("Phone: ") + FormatPhone(ds->FieldByName(QStringLiteral("WORK_PHONE"))->AsString()));
    AFax->setText(QStringLiteral("Fax: ") + FormatPhone(ds->FieldByName(QStringLiteral("FAX"))->AsString()));
    ShowDoctorCredentials(ACredentials, ds->FieldByName(QStringLiteral("CREDENTIALS"))->AsString(),
                          ds->FieldByName(QStringLiteral("LICENSE"))->AsString());
}

void TKalmoraClientDetailModuleForm::ShowDoctorCredentials(QLabel *ALabel, const QString &ACredentials,
                                                           const QString &ALicense)
{
    // Both parts give "Credentials: MD, NPI #: 123", a licence alone gives "NPI #: 123". With
    // neither the label is left as it was, so the callers set the bare caption beforehand.
    QString text;
    if (!ACredentials.isEmpty())
        text = QStringLiteral("Credentials: ") + ACredentials;
    if (!ALicense.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("NPI #: ") + ALicense;
    text = text.trimmed();
    if (!text.isEmpty())
        ALabel->setText(text);
}

// The family doctor's and the employer's labels from the client row's
// looked-up fields, each time the row is refreshed (no call to the server).
void TKalmoraClientDetailModuleForm::ShowLoadedContactLabels()
{
    // Reset first, because a new client or an empty row returns below and must not show the doctor
    // and employer of the client before.
    lblDoctorPhone->setText(QStringLiteral("Phone:"));
    lblDoctorFax->setText(QStringLiteral("Fax:"));
    lblDoctorCredentials->setText(QStringLiteral("Credentials:"));
    lblEmployerPhone->setText(QStringLiteral("Phone:"));
    lblEmployerFax->setText(QStringLiteral("Fax:"));
    TDataSet *ds = dsClient->DataSet();
    // The looked-up fields can be read just from an open dataset with a row in it.
    if (GetClientID() <= 0 || !ds || !ds->Active() || ds->IsEmpty())
        return;
    const auto text = [ds](const char *AName) { return FieldValue::Text(ds, AName); };
    lblDoctorPhone->setText(QStringLiteral("Phone: ") + FormatPhone(text("FAMILYDOCTOR_PHONE")));
    lblDoctorFax->setText(QStringLiteral("Fax: ") + FormatPhone(text("FAMILYDOCTOR_FAX")));
    ShowDoctorCredentials(lblDoctorCredentials, text("FAMILYDOCTOR_CREDENTIALS"), text("FAMILYDOCTOR_LICENSE"));
    lblEmployerPhone->setText(QStringLiteral("Phone: ") + FormatPhone(text("EMPLOYER_PHONE")));
    lblEmployerFax->setText(QStringLiteral("Fax: ") + FormatPhone(text("EMPLOYER_FAX")));
}

// ---- caption ---------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::GetClientCaption(int AClientID, int &AImageIndex, QString &ACaption) const
{
    // Read from the edits and not from the stored row, so the caption follows what is being typed
    // and works for a client not saved yet.
    const QString last = edtLastName->AsValue().trimmed();
    const QString first = edtFirstName->AsValue().trimmed();
    const QString middle = edtMiddleName->AsValue().trimmed();
    // Builds LAST, FIRST "MIDDLE". The middle name joins when it is marked as preferred and there
    // is a name to join to; with no last or first name at all a placeholder shows whether the
    // client is new or just nameless.
    ACaption = last;
    if (!first.isEmpty())
        ACaption += (ACaption.isEmpty() ? QString() : QStringLiteral(", ")) + first;
    if (!ACaption.isEmpty() && chkMiddlePreferred->Checked() && !middle.isEmpty())
        ACaption += QStringLiteral(" \"") + middle + QLatin1Char('"');
    if (ACaption.isEmpty())
        ACaption = AClientID <= 0 ? QStringLiteral("New Client") : QStringLiteral("<No Name>");
    const QString gender = cbxGender->AsValue();
    // The image goes by the stored gender code; a value other than M or F, empty included, takes
    // the third image.
    AImageIndex = gender == QLatin1String("M") ? 24 : (gender == QLatin1String("F") ? 25 : 10);
}

// The caption and image passed in are ignored and worked out here, which is why the callers in
// this form pass an empty text and -1.
void TKalmoraClientDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int)
{
    QString caption;
    int image = -1;
    GetClientCaption(ACaptionID, image, caption);
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, caption, image);
}

bool TKalmoraClientDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    // The result of the base class is what the caller gets; the cases below just fill AOption and
    // AImageIndex or act on them.
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    QString caption;
    int image = -1;
    switch (OptionID) {
    case 0:
        // Edits are applied before the client is reported, so a new one already has his number in
        // the "caption=number" text.
        ApplyChanges();
        GetClientCaption(GetClientID(), image, caption);
        AOption = caption + QLatin1Char('=') + QString::number(GetClientID());
        AImageIndex = image;
        ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
        ShowKeyInformation(GetClientID(), -1);
        break;
    case 1:
        ApplyChanges();
        if (Caches())
            AOption = Caches()->LookupClientGroupNames(QStringLiteral("PT"));
        break;
    case 3: {
        if (!Module())
            break;
        QString name, value;
        // Case 3 switches the record to another client, whose number is taken from the option
        // text; zero or less means none was chosen.
        const int id = ParseOption(AOption, name, value);
        // Another client replaces this one only once what waits unsaved went.
        if (!CheckDataIntegrity() || (id > 0 && !SendChanges())) {
            // The switch is refused, so the option text is set back to the client that stays on
            // the form.
            GetClientCaption(GetClientID(), image, caption);
            AOption = caption + QLatin1Char('=') + QString::number(GetClientID());
            break;
        }
        if (id <= 0)
            break;
        // Incident and payor belong to the client left behind and are reset in the same step. All
        // contexts are set before Update, which loads the record by them.
        SetContext("ClientID", id);
        SetContext("IncidentID", -1);
        SetContext("PayorID", -1);
        SetContext("SubActivePage", 1);
        if (LoginUser()) {
            LoginUser()->SetScheduleLastClientID(id);
            LoginUser()->SetScheduleLastLocationID(0);
        }
        Module()->Update();
        // Has to follow Update: the caption is read from the edits, which hold the previous client
        // until then.
        GetClientCaption(id, image, caption);
        AOption = caption + QLatin1Char('=') + QString::number(id);
        AImageIndex = image;
        ShowNotes(id, QStringLiteral("PT"), -1);
        ShowKeyInformation(id, -1);
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraClientDetailModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraDetailModuleForm::EventOccurred(AEventID, AEventResult);
    // A discharge that ended with result 1 was carried out by the dialog, not by this form, so the
    // record is read again to show it.
    if (AEventID == ClientDetailLocal::DischargeDialogID && AEventResult == 1 && Module())
        Module()->Refresh();
}

void TKalmoraClientDetailModuleForm::CheckEditRights(int ALocationID)
{
    const int location = ALocationID >= 1 ? ALocationID : Context("LocationID");
    // Without a location there is no office to ask the rights for, and the base class decides.
    if (location < 1) {
        TKalmoraDetailModuleForm::CheckEditRights(ALocationID);
        return;
    }
    CheckIncidentPageRights(location);
    // Without the right to edit, the whole form turns read-only and the payment right below no
    // longer matters.
    if (!Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, location)) {
        SetReadOnly(true);
        return;
    }
    // Card details have a right of their own. It is applied both ways, so edits locked for one
    // client open again for the next.
    const bool cards = Granted(ClientDetailLocal::PaymentInfoRight, KALMORA_PERMISSION_EDIT, location);
    for (const TCardControls *c : {&Card1, &Card2}) {
        for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{c->Type, c->AccountNo, c->Month, c->Year,
                                                                     c->SecurityCode, c->Name, c->BillingAddress})
            e->SetReadOnly(!cards);
        c->IsPrimary->SetReadOnly(!cards);
    }
}

// ---- tabs -------------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::pgcDetailsChanging()
{
    ApplyChanges();
}

void TKalmoraClientDetailModuleForm::ActivePageChanged()
{
    actPrintLabel->SetHint(pgcDetails->ActivePage() == tshGuardian ? QStringLiteral("Print label for current guardian")
                                                                   : QStringLiteral("Print label for current client"));
    ShowCaption(GetClientID(), QString(), -1);
    ShowKeyInformation(GetClientID(), -1);
    // Flags belong to the tab on which they were set and are dropped on leaving it.
    ClearAllSelections();
    TKCustomPage *page = pgcDetails->ActivePage();
    if (page != tshIncidents)
        ShowNotes(GetClientID(), QStringLiteral("PT"), -1);
    if (page == tshIncidents) {
        // The incident page always starts at its list when its tab is opened. The return keeps the
        // reset to 0 below from undoing this.
        SetContext("SubActivePage", 1);
        LoadIncidents();
        return;
    }
    SetContext("SubActivePage", 0);
    // These two tabs are read anew each time they are shown. The changes of the tab left have been
    // applied by pgcDetailsChanging before this point.
    if (page == tshGuardian)
        LoadGuardian();
    else if (page == tshContacts)
        LoadClientContacts();
}

// ---- handlers -----------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::cbxCountryListItemChange()
{
    // While a client is loading, KCustomModuleFormViewInitialize sets mask and regions itself.
    if (FLoading || IsUpdating() || !Module())
        return;
    const int country = cbxCountry->AsInteger();
    // The mask goes first, since the check at the end tests the postal code against the mask then
    // stored. A code of the old country is therefore marked at once.
    SetPostalMask(edtPostalCode, PostalCodeFormat(country));
    KalmoraOfferDependentLines(cbxRegion, VarToLines(GetCountryRegions(country)));
    CheckClientContactFields();
}

void TKalmoraClientDetailModuleForm::cbxGuardianCountryListItemChange()
{
    if (FLoading || IsUpdating() || !Module())
        return;
    const int country = cbxGuardianCountry->AsInteger();
    SetPostalMask(edtGuardianPostalCode, PostalCodeFormat(country));
    KalmoraOfferDependentLines(cbxGuardianRegion, VarToLines(GetCountryRegions(country)));
    CheckGuardianContactFields();
}

void TKalmoraClientDetailModuleForm::chkGuardianSameAsClientClick()
{
    // Removing the tick leaves the copied values in place; they are not taken back.
    if (chkGuardianSameAsClient->Checked())
        CopyClientToGuardian();
}

void TKalmoraClientDetailModuleForm::CopyClientToGuardian()
{
    // The order matters: setting the country changes the guardian's region lines and postal mask,
    // so it comes before the region and postal code. The last name and e-mails are copied too, the
    // first name is not.
    const QPair<TKCustomEdit *, TKCustomEdit *> pairs[] = {
        {edtStreet, edtGuardianStreet},       {edtCity, edtGuardianCity},
        {cbxCountry, cbxGuardianCountry},     {cbxRegion, cbxGuardianRegion},
        {edtPostalCode, edtGuardianPostalCode}, {edtHomePhone, edtGuardianHomePhone},
        {edtWorkPhone, edtGuardianWorkPhone}, {edtOtherPhone, edtGuardianOtherPhone},
        {edtFax, edtGuardianFax},             {edtLastName, edtGuardianLastName},
        {edtHomeEmail, edtGuardianHomeEmail}, {edtWorkEmail, edtGuardianWorkEmail}};
    // Equal values are skipped, so they do not count as edits. ChangeValue is used because a
    // copied value has to be saved like a typed one.
    for (const auto &p : pairs)
        if (p.first->AsValue() != p.second->AsValue())
            p.second->ChangeValue(p.first->AsValue());
    CheckGuardianContactFields();
}

void TKalmoraClientDetailModuleForm::btnClearGuardianClick()
{
    using KalmoraScreenActions::ClientClearGuardian;
    if (!Module() || !Offers(ClientClearGuardian))
        return;
    // A stored guardian is deleted on the server before anything on the page is emptied, so a
    // refusal leaves the page as it was.
    if (GetClientID() > 0 && FGuardianContactID > 0) {
        const int answer =
            VarToInt(CallAction(ClientClearGuardian, ClientDetailLocal::Contact,
                                QLatin1String(KalmoraFunctionNames::DeleteClientGuardian), {FGuardianContactID}));
        // The answer 0 means the server kept the guardian; the message gives the likely reason and
        // the method stops.
        if (answer == 0) {
            ShowError(QStringLiteral("Client Guardian"), QStringLiteral("Failed to delete the guardian."),
                      QStringLiteral("Possible Reason(s):\n\nThe guardian is one of the policy holders."));
            return;
        }
        // The loaded row would still name the deleted guardian; the field is looked up, never sent.
        KalmoraClinicalControls::WriteServerValue(dsClient->DataSet(), QStringLiteral("CLIENT_GUARDIANID"), QString());
    }
    // Without a saved guardian the button simply empties the guardian's edits.
    for (TKDataSource *source : {dsGuardianContact, dsGuardian}) {
        // Pending edits are withdrawn before the fields are emptied, so that nothing typed for the
        // old guardian is left to be saved.
        source->CancelChanges();
        source->Clear();
    }
    // With -1 the next values typed on the page create a new guardian instead of changing the
    // deleted one.
    FGuardianContactID = -1;
    // Emptying the edits may have marked both rows as changed; the marks are removed, since there
    // is nothing to send.
    ForgetChange(QStringList{ClientDetailLocal::GuardianContact, ClientDetailLocal::GuardianDetail});
    LoadGuardian();
}

void TKalmoraClientDetailModuleForm::btnAutoGenerateClick()
{
    // The button asks for the next number, also in place of one typed before.
    using KalmoraScreenActions::ClientAutoGenerate;
    if (!Module() || edtFileNumber->ReadOnly() || !Offers(ClientAutoGenerate))
        return;
    const QString number =
        VarToStr(CallAction(ClientAutoGenerate, QLatin1String(KalmoraServiceNames::Sequence),
                            QLatin1String(KalmoraFunctionNames::GetValue), {QStringLiteral("SEQ_FILENUMBER"), 1}));
    // ChangeValue counts as an edit by the user, so the number is saved with the client row.
    edtFileNumber->ChangeValue(number);
}

void TKalmoraClientDetailModuleForm::chkCardIsPrimaryChange(bool AFirst)
{
    if (FLoading || IsUpdating())
        return;
    // Unticking the other box calls this method again with the roles exchanged. Its "mine" is
    // unticked then, so the second call changes nothing and the chain ends.
    TKCheckBox *mine = AFirst ? Card1.IsPrimary : Card2.IsPrimary;
    TKCheckBox *other = AFirst ? Card2.IsPrimary : Card1.IsPrimary;
    // At most one card is the primary one.
    if (mine->Checked() && other->Checked())
        other->SetChecked(false);
}

namespace {
// Nothing refers to this object; it exists for what its constructor does when the program starts,
// before the form is needed.
TKalmoraModuleRegistrar<TKalmoraClientDetailModule> ClientDetailRegistrar;
} // namespace

// ---- field hints ----------------------------------------------------------------------------

QList<QImage> TKalmoraClientDetailModuleForm::StatusImages()
{
    return KalmoraResourceImages(TKalmoraImageList::Status);
}

void TKalmoraClientDetailModuleForm::FieldShowHint(QObject *ASender, QList<QImage> &AImages, int &AImageIndex,
                                                   QString &AMessage)
{
    const QString hint = FieldHint(qobject_cast<TKCustomEdit *>(ASender));
    // The output arguments stay untouched for a field without a fault, so the edit shows no error.
    if (hint.isEmpty())
        return;
    AImages = StatusImages();
    AImageIndex = 1;
    AMessage = hint;
}

// ---- stored cards ---------------------------------------------------------------------------

TKalmoraCardNumberEdit::TKalmoraCardNumberEdit(QWidget *AParent) : TKTextEdit(AParent) {}

QString TKalmoraCardNumberEdit::FormatDisplayText(const QString &AText) const
{
    // Up to four characters are shown as they are. Longer numbers keep their length and last four:
    // ten characters "1234567890" become "******7890". Just the display changes, the value stays
    // whole.
    if (AText.size() <= 4)
        return AText;
    return QString(AText.size() - 4, QLatin1Char('*')) + AText.right(4);
}

void TKalmoraCardNumberEdit::DoEnter()
{
    // Edited in clear; a read-only number stays masked.
    if (!ReadOnly())
        SetWindowTextQuiet(AsValue());
    TKTextEdit::DoEnter();
}

// ---- photo ------------------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::BuildPhotoActions(QWidget *APage, QGridLayout *AGrid, int ARow, int AColumn)
{
    using namespace KalmoraClientDetailModuleLocal;
    actPhoto = new TCustomActionList(this);
    actLoadPhoto = actPhoto->Add(QStringLiteral("actLoadPhoto"), QStringLiteral("Load client photo"));
    actClearPhoto = actPhoto->Add(QStringLiteral("actClearPhoto"), QStringLiteral("Clear client photo"));
    actScanner = actPhoto->Add(QStringLiteral("actScanner"), QStringLiteral("Scan client picture"));
    // ARights is a set of bits, and holding one of the rights named in it is enough. Without a
    // module the answer is no.
    const auto editable = [this](int ARights) {
        if (!Module())
            return false;
        for (int right : {KALMORA_PERMISSION_ADD, KALMORA_PERMISSION_EDIT})
            if ((ARights & right) && Granted(TKalmoraClientDetailModule::ID(), right, -1))
                return true;
        return false;
    };
    actLoadPhoto->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Module() && Offers(KalmoraScreenActions::ClientLoadPhoto));
    };
    actScanner->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Module() && Offers(KalmoraScreenActions::ClientScanPhoto));
    };
    // Besides the right, clearing needs a saved client and a stored picture, which StorePhoto
    // leaves as null once it has been cleared.
    actClearPhoto->OnUpdate = [this, editable](TCustomAction *A) {
        // Nothing to clear on a client without a photo.
        TDataSet *client = dsPhoto->DataSet();
        const bool photo = client && !client->IsEmpty() && client->FindField(QStringLiteral("PHOTO"))
                           && !client->FieldByName(QStringLiteral("PHOTO"))->IsNull();
        A->SetEnabled(GetClientID() > 0 && photo && editable(KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT));
    };
    actLoadPhoto->OnExecute = [this](TCustomAction *) { actLoadPhotoExecute(); };
    actClearPhoto->OnExecute = [this](TCustomAction *) { actClearPhotoExecute(); };
    actScanner->OnExecute = [this](TCustomAction *) { actScannerExecute(); };
    auto *column = new QVBoxLayout;
    // The buttons stand in this order, not in the order in which the actions were added: the two
    // ways to get a picture first, then the one to remove it.
    for (TCustomAction *a : {actLoadPhoto, actScanner, actClearPhoto}) {
        auto *b = new QToolButton(APage);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(150);
        column->addWidget(b);
    }
    AGrid->addLayout(column, ARow, AColumn, 3, 2, Qt::AlignLeft | Qt::AlignTop);
}

bool TKalmoraClientDetailModuleForm::ChoosePhotoFile(QString &AFileName)
{
    AFileName = KalmoraChoosePictureFile(this, QStringLiteral("Image files (*.jpeg *.jpg *.bmp *.ico *.png)"));
    // Cancelling gives an empty name. A name can also be typed for a file that is not there, so
    // its existence is tested before it is read.
    return !AFileName.isEmpty() && QFile::exists(AFileName);
}

void TKalmoraClientDetailModuleForm::CreateNewClientAndLog()
{
    // The order of the tests matters: the client is created first, whether or not the practice
    // logs views. An existing client gives false, so an entry is written once, at the creation.
    if (CreateNewClient() && GetClientID() > 0 && GlobalSettings() && GlobalSettings()->RecordViewLog())
        CallFunc(ClientDetailLocal::Contact, QStringLiteral("LogContact"),
                 {GetClientID(), QDateTime::currentDateTime(), 1, 0});
}

void TKalmoraClientDetailModuleForm::StorePhoto(const QByteArray &ABytes)
{
    TDataSet *client = dsPhoto->DataSet();
    if (!client)
        return;
    // An empty dataset has no row to edit, so one is appended to hold the picture.
    if (client->IsEmpty())
        client->Append();
    else
        client->Edit();
    // No bytes means no photo: the field is set to null rather than to an empty value, which is
    // what the clear action tests for.
    if (ABytes.isEmpty())
        client->FieldByName(QStringLiteral("PHOTO"))->Clear();
    else
        client->FieldByName(QStringLiteral("PHOTO"))->SetAsBytes(ABytes);
    client->Post();
    // The picture is written straight into the dataset, not typed into a bound edit, so the change
    // has to be reported here.
    MarkChanged(ClientDetailLocal::ClientDetail);
    actPhoto->UpdateActions();
}

void TKalmoraClientDetailModuleForm::actLoadPhotoExecute()
{
    QString file;
    if (!ChoosePhotoFile(file))
        return;
    // A file that is no picture leaves the photo as it was (and creates no client).
    const QByteArray bytes = KalmoraReadPictureFile(file);
    AdoptPhoto(bytes);
}

void TKalmoraClientDetailModuleForm::AdoptPhoto(const QByteArray &ABytes)
{
    // Noted before the next call, which gives the client a number and would make a new one look
    // saved.
    const bool created = GetClientID() <= 0;
    // The photo needs a client row to go into. For a saved client this call does nothing.
    CreateNewClientAndLog();
    StorePhoto(ABytes);
    // A client created for its picture saves its contact row too.
    if (created)
        MarkChanged(ClientDetailLocal::ClientContact);
}

void TKalmoraClientDetailModuleForm::actScannerExecute()
{
    QByteArray stream;
    QString format;
    // A cancelled or empty scan must end here, because StorePhoto takes empty bytes as the order
    // to clear the photo.
    if (!ExecuteScannerDialog(stream, format) || stream.isEmpty())
        return;
    AdoptPhoto(stream);
}

void TKalmoraClientDetailModuleForm::actClearPhotoExecute()
{
    // Without a saved client there is no photo to clear, and StorePhoto would append a row for
    // nothing.
    if (GetClientID() <= 0)
        return;
    StorePhoto(QByteArray());
}

// ---- e-mail ---------------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::edtHomeEmailButtonClick(TKButtonEdit *AEdit)
{
    const QString address = AEdit ? AEdit->AsValue().trimmed() : QString();
    if (!address.isEmpty())
        OpenMailTo(address);
}

void TKalmoraClientDetailModuleForm::OpenMailTo(const QString &AAddress)
{
    // The system's mail program opens with the address filled in; nothing is sent from here.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + AAddress));
}

// ---- captions of the practice's country ------------------------------------------------------

void TKalmoraClientDetailModuleForm::ApplySettingCaptions()
{
    // Without settings the built-in captions stay.
    TKalmoraGlobalSettings *settings = GlobalSettings();
    if (!settings)
        return;
    // The label is found through the edit it belongs to. An empty setting leaves its caption
    // alone, and the leading space matches the captions given when the tabs were built.
    const auto caption = [this](QWidget *AControl, const QString &AText) {
        if (AText.trimmed().isEmpty())
            return;
        for (TKControlLabel *label : findChildren<TKControlLabel *>())
            if (label->FocusControl() == AControl)
                label->SetCaption(QLatin1Char(' ') + AText.trimmed());
    };
    for (QWidget *e : std::initializer_list<QWidget *>{edtPostalCode, edtGuardianPostalCode})
        caption(e, settings->PostalCodeCaption());
    for (QWidget *e : std::initializer_list<QWidget *>{cbxRegion, cbxGuardianRegion})
        caption(e, settings->RegionCaption());
    // The number's display format varies with the practice as its caption does, so client and
    // guardian get both together.
    for (TKTextEdit *e : {edtSSN, edtGuardianSSN}) {
        caption(e, settings->SSNCaption());
        e->SetDisplayFormat(settings->SSNFormat());
    }
    caption(edtOccupation, settings->OccupationLabel());
    caption(edtSupervisor, settings->SupervisorLabel());
}

// ---- family doctor and employer ----------------------------------------------------------------

void TKalmoraClientDetailModuleForm::BuildPickerActions()
{
    using namespace KalmoraClientDetailModuleLocal;
    actContacts = new TCustomActionList(this);
    actNewFamilyDoctor = actContacts->Add(QStringLiteral("actNewFamilyDoctor"), QStringLiteral("New family doctor"));
    actEditFamilyDoctor = actContacts->Add(QStringLiteral("actEditFamilyDoctor"), QStringLiteral("Edit family doctor"));
    actNewEmployer = actContacts->Add(QStringLiteral("actNewEmployer"), QStringLiteral("New employer"));
    actEditEmployer = actContacts->Add(QStringLiteral("actEditEmployer"), QStringLiteral("Edit current employer/school"));
    // The pickers' buttons show pictures only: add and edit, as beside an edit.
    for (TCustomAction *a : {actNewFamilyDoctor, actNewEmployer})
        a->setIcon(ActionPicture(TKalmoraImageList::Editor, 0));
    for (TCustomAction *a : {actEditFamilyDoctor, actEditEmployer})
        a->setIcon(ActionPicture(TKalmoraImageList::Editor, 1));
    // A constexpr value can be used in the lambda below without being captured.
    constexpr int DoctorsModule = KalmoraScreens::DoctorRecord;
    actNewFamilyDoctor->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Offers(KalmoraScreenActions::ClientNewFamilyDoctor));
    };
    // Editing opens a record in the doctors' module, so it takes that module's right and a doctor
    // chosen in the box.
    actEditFamilyDoctor->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(cbxFamilyDoctor->AsInteger() > 0 && Granted(DoctorsModule, KALMORA_PERMISSION_EDIT, -1));
    };
    actNewEmployer->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Offers(KalmoraScreenActions::ClientNewEmployer));
    };
    actEditEmployer->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && cbxEmployer->AsInteger() > 0
                      && Offers(KalmoraScreenActions::ClientEditEmployer));
    };
    // The dialog returns the number of the contact along with what was typed. The second call then
    // adds him as a doctor with licence and category, where a contact of another kind gets a
    // category alone.
    actNewFamilyDoctor->OnExecute = [this](TCustomAction *) {
        int category = -1;
        QString phone, fax, license;
        const int id = ExecuteNewContactDialog(-1, QStringLiteral("New Family Doctor"), QStringLiteral("DR"), QStringList(),
                                               phone, fax, license, category);
        if (id <= 0)
            return;
        CallAction(KalmoraScreenActions::ClientNewFamilyDoctor, Contact,
                   QLatin1String(KalmoraFunctionNames::AddDoctorContact), {id, license, category});
        // The doctors are fetched again, so that the new one is among the lines before the box is
        // set to him.
        PickNewContact(cbxFamilyDoctor, VarToLines(CallFunc(Lookup, QStringLiteral("Doctors"))), id, lblDoctorPhone, phone,
                       lblDoctorFax, fax);
    };
    actEditFamilyDoctor->OnExecute = [this](TCustomAction *) { OpenDoctor(cbxFamilyDoctor->AsInteger()); };
    // Follows the same path as the new family doctor, but with contact kind "XX", which is also
    // the kind the employer box lists.
    actNewEmployer->OnExecute = [this](TCustomAction *) {
        int category = -1;
        QString phone, fax, license;
        const int id = ExecuteNewContactDialog(-1, QStringLiteral("New Employer/School"), QStringLiteral("XX"),
                                               QStringList(), phone, fax, license, category);
        if (id <= 0)
            return;
        CallAction(KalmoraScreenActions::ClientNewEmployer, Contact,
                   QLatin1String(KalmoraFunctionNames::AddOtherContact), {id, category});
        PickNewContact(cbxEmployer, VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("XX")})), id,
                       lblEmployerPhone, phone, lblEmployerFax, fax);
    };
    actEditEmployer->OnExecute = [this](TCustomAction *) { OpenOtherContact(cbxEmployer->AsInteger()); };
}

void TKalmoraClientDetailModuleForm::PickNewContact(TKComboBox *APicker, const QStringList &AItems, int AContactID,
                                                     QLabel *APhone, const QString &APhoneText, QLabel *AFax,
                                                     const QString &AFaxText)
{
    // Replacing the lines may fire the box's change handler; with FLoading set it does not fetch
    // labels for a value about to be replaced. The flag is off again before the new value is set,
    // so that this one counts as an edit.
    FLoading = true;
    APicker->SetItems(AItems);
    FLoading = false;
    // A user edit: the client row is saved with it. The labels show what the dialog took.
    APicker->ChangeValue(QString::number(AContactID));
    // Written after the value is changed, because the box's own handler then rewrites the same
    // labels.
    APhone->setText(QStringLiteral("Phone: ") + FormatPhone(APhoneText));
    AFax->setText(QStringLiteral("Fax: ") + FormatPhone(AFaxText));
    actContacts->UpdateActions();
}
