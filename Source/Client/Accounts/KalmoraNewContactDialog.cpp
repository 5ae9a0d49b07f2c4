/*
 * Edits one contact record in a modal dialog and saves it to the server when the user accepts. The
 * constructor builds the controls and binds them to dsContact; Execute opens the record, attaches
 * it to dsContact, runs the dialog and detaches it again. FContact owns the data set, so dsContact
 * must let go of it before it is released. FUpdating is shared by Execute and the country handler:
 * while it is set, a change of country does not reload the regions.
 */
#include "Accounts/KalmoraNewContactDialog.h"

#include "Shell/KalmoraFormText.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraNewContactDialogLocal {
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
} // namespace KalmoraNewContactDialogLocal

TKalmoraNewContactDialogForm::TKalmoraNewContactDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewContactDialogForm"));
    setWindowTitle(QStringLiteral("New Contact"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("New Contact"));
    dsContact = new TKDataSource(this);
    dsContact->setObjectName(QStringLiteral("dsContact"));
    dsContact->SetNullString(QStringLiteral("<Null>"));
    AddTableDefaults();
    CreateContactFields(root);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    CloseOnOK(this, btnOK);
    ConnectControls();
    resize(620, 420);
}

// The captioned fields in two columns, in the order they show.
void TKalmoraNewContactDialogForm::CreateContactFields(QVBoxLayout *ARoot)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    ARoot->addLayout(grid);
    int row = 0;
    // Column 0 leaves the row open for a partner and column 1 closes it, so a field that stands
    // alone on the left needs its own ++row after it. Each field takes two grid columns, caption
    // and control: column 1 starts at grid column 2 and its control sits in 3.
    const auto place = [&](const QString &ACaption, QWidget *AControl, int AColumn = 0, QLabel **ALabel = nullptr) {
        QLabel *label = KalmoraAddCaptionedRow(grid, row, AColumn * 2, ACaption, AControl);
        if (ALabel)
            *ALabel = label;
        if (AColumn == 1)
            ++row;
    };
    // A null field name leaves the control unbound, as with edtLicense and cbxCategory. Their
    // values never reach the contact record through dsContact; Execute hands them to the caller
    // through License and CategoryID instead.
    const auto bound = [this](auto *AControl, const char *AName, const char *AField) {
        AControl->setObjectName(QString::fromLatin1(AName));
        if (AField) {
            AControl->SetDataSource(dsContact);
            AControl->SetFieldName(QString::fromLatin1(AField));
        }
        return AControl;
    };
    cbxSalutation = bound(new TKComboBox(this), "cbxSalutation", "SALUTATION");
    place(QStringLiteral(" Salutation"), cbxSalutation, 0);
    ++row;
    edtFirstName = bound(new TKTextEdit(this), "edtFirstName", "FIRST_NAME");
    place(QStringLiteral(" First Name"), edtFirstName, 0);
    edtMiddleName = bound(new TKTextEdit(this), "edtMiddleName", "MIDDLE_NAME");
    place(QStringLiteral(" Middle Name"), edtMiddleName, 1);
    chkPreferred = bound(new TKCheckBox(this), "chkPreferred", "IS_MIDDLE_PREFERRED");
    chkPreferred->SetCaption(QStringLiteral("Preferred?"));
    // The middle name has already closed its row, so the check box lands on the next one, in grid
    // column 3 straight under the middle name's control.
    grid->addWidget(chkPreferred, row++, 3);
    edtLastName = bound(new TKTextEdit(this), "edtLastName", "LAST_NAME");
    place(QStringLiteral(" Last Name"), edtLastName, 0);
    edtCompanyName = bound(new TKTextEdit(this), "edtCompanyName", "COMPANY_NAME");
    place(QStringLiteral(" Company Name"), edtCompanyName, 1);
    edtStreet = bound(new TKMemo(this), "edtStreet", "STREET");
    edtStreet->setFixedHeight(44);
    place(QStringLiteral(" Street"), edtStreet, 0);
    edtCity = bound(new TKTextEdit(this), "edtCity", "CITY");
    place(QStringLiteral(" City"), edtCity, 1);
    cbxRegion = bound(new TKComboBox(this), "cbxRegion", "REGION_ID");
    place(QStringLiteral(" Region"), cbxRegion, 0, &lblRegion);
    edtPostalCode = bound(new TKTextEdit(this), "edtPostalCode", "POSTAL_CODE");
    place(QStringLiteral(" Postal Code"), edtPostalCode, 1, &lblPostalCode);
    cbxCountry = bound(new TKComboBox(this), "cbxCountry", "COUNTRY_ID");
    place(QStringLiteral(" Country"), cbxCountry, 0);
    ++row;
    edtWorkPhone = bound(new TKPhoneEdit(this), "edtWorkPhone", "WORK_PHONE");
    place(QStringLiteral(" Work Phone"), edtWorkPhone, 0);
    edtOtherPhone = bound(new TKPhoneEdit(this), "edtOtherPhone", "OTHER_PHONE");
    place(QStringLiteral(" Other Phone"), edtOtherPhone, 1);
    edtFax = bound(new TKPhoneEdit(this), "edtFax", "FAX");
    place(QStringLiteral(" Fax"), edtFax, 0);
    edtWorkEmail = bound(new TKButtonEdit(this), "edtWorkEmail", "WORK_EMAIL");
    place(QStringLiteral(" Work E-mail"), edtWorkEmail, 1);
    edtLicense = bound(new TKTextEdit(this), "edtLicense", nullptr);
    edtLicense->SetMaxLength(32);
    place(QStringLiteral(" NPI #"), edtLicense, 0, &lblLicense);
    cbxCategory = bound(new TKComboBox(this), "cbxCategory", nullptr);
    place(QStringLiteral(" Category"), cbxCategory, 1, &lblCategory);
    edtCredentials = bound(new TKTextEdit(this), "edtCredentials", "CREDENTIALS");
    edtCredentials->SetMaxLength(32);
    place(QStringLiteral(" Credentials"), edtCredentials, 0, &lblCredentials);
    edtJobTitle = bound(new TKTextEdit(this), "edtJobTitle", "JOB_TITLE");
    edtJobTitle->SetMaxLength(64);
    place(QStringLiteral(" Job Title"), edtJobTitle, 1, &lblJobTitle);
}

void TKalmoraNewContactDialogForm::ConnectControls()
{
    // OK becomes available only once the record differs from what was loaded, so an untouched
    // contact cannot be saved.
    dsContact->OnChange = [this](QObject *) { btnOK->setEnabled(dsContact->Modified()); };
    // Setting a country empties the region, which is right for a user's choice but would wipe the
    // stored region while a record loads. FUpdating blocks that case, and also keeps SetCountry
    // from starting the handler again.
    cbxCountry->OnChange = [this](QObject *) {
        if (FUpdating || !cbxCountry->ValueExists())
            return;
        FUpdating = true;
        SetCountry(cbxCountry->AsInteger());
        FUpdating = false;
    };
    edtWorkEmail->OnButtonClick = [this](QObject *) {
        const QString address = edtWorkEmail->AsValue().trimmed();
        if (!address.isEmpty() && KalmoraGlobalResources)
            KalmoraGlobalResources->OpenFile(this, QStringLiteral("mailto:") + address);
    };
}

// FContact is a member and goes before the base class deletes the child objects, dsContact among
// them. Detaching here covers a run of Execute that was left by an exception before its own
// clean-up.
TKalmoraNewContactDialogForm::~TKalmoraNewContactDialogForm()
{
    dsContact->SetDataSet(nullptr);
}

// Adds the default lines kept for the CONTACT table to those dsContact already holds. Without the
// resources object, or without a list for the table, nothing is added and new records start from
// the caller's lines alone.
void TKalmoraNewContactDialogForm::AddTableDefaults()
{
    if (!KalmoraCustomResources)
        return;
    if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CONTACT")))
        dsContact->DefaultValues().AddStrings(*defaults);
}

// Makes the postal code format and the region list follow the country. The old region is cleared
// first because its ID belongs to the previous country's list. The country box itself is not
// touched, so the caller has to keep the two in step.
void TKalmoraNewContactDialogForm::SetCountry(int ACountryID)
{
    edtPostalCode->SetDisplayFormat(PostalCodeFormat(ACountryID));
    cbxRegion->ClearValue();
    cbxRegion->SetItems(KalmoraLookupLines(GetCountryRegions(ACountryID)));
}

// The result stays -1 until OK is pressed. When the query gives no data set, the method leaves
// early with License emptied and CategoryID at -1, while WorkPhone and Fax keep what the caller
// passed in.
int TKalmoraNewContactDialogForm::Execute(int ContactID, const QString &ACaption, const QString &ContactType,
                                          const QStringList &DefaultValues, QString &WorkPhone, QString &Fax,
                                          QString &License, int &CategoryID)
{
    using namespace KalmoraNewContactDialogLocal;
    License.clear();
    CategoryID = -1;
    int result = -1;
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    FContact.reset(OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {ContactID}));
    if (!FContact)
        return -1;
    // The table's defaults, then the caller's: later lines win.
    AddTableDefaults();
    dsContact->DefaultValues().AddStrings(DefaultValues);

    // A practice may name these two fields its own way; a blank caption in the settings keeps the
    // built-in text.
    if (TKalmoraGlobalSettings *settings = GlobalSettings()) {
        if (!settings->RegionCaption().trimmed().isEmpty())
            lblRegion->setText(QLatin1Char(' ') + settings->RegionCaption().trimmed());
        if (!settings->PostalCodeCaption().trimmed().isEmpty())
            lblPostalCode->setText(QLatin1Char(' ') + settings->PostalCodeCaption().trimmed());
    }
    lblLicense->setText(QStringLiteral(" NPI #"));
    // "DR" shows the licence, credentials, job title and category; "XX" shows the category alone;
    // any other type shows none of them.
    const bool doctor = ContactType == QLatin1String("DR");
    const bool category = doctor || ContactType == QLatin1String("XX");
    for (QWidget *w : std::initializer_list<QWidget *>{edtLicense, lblLicense, edtCredentials, lblCredentials,
                                                       edtJobTitle, lblJobTitle})
        w->setVisible(doctor);
    cbxCategory->setVisible(category);
    lblCategory->setVisible(category);

    // Held from here until the record is attached and refreshed, so that filling the lists and
    // showing the stored country does not count as a user's change.
    FUpdating = true;
    cbxSalutation->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("Salutations"))));
    cbxCountry->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("Country"))));
    cbxCategory->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("CONTACT_CATEGORY"), -1})));
    const bool adding = ContactID <= 0;
    const int program = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    // A new contact, or an ID that finds no record, starts with the regions of the program's
    // country; an existing one uses its own. This runs while dsContact has no data set, so
    // clearing the region box cannot alter the record.
    const int country = adding || FContact->IsEmpty() ? program : FContact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
    SetCountry(country);

    dsContact->SetDataSet(FContact.get());
    if (adding) {
        // The new record is posted to the local data set before the dialog opens. The type and
        // country are set on the data set directly, so the Refresh is needed for the controls to
        // show them.
        dsContact->Append();
        FContact->FieldByName(QStringLiteral("CONTACT_TYPE"))->SetAsString(ContactType);
        // Without a default the new contact lives in the program's country.
        if (FContact->FieldByName(QStringLiteral("COUNTRY_ID"))->IsNull() && program > 0)
            FContact->FieldByName(QStringLiteral("COUNTRY_ID"))->SetAsInteger(program);
        FContact->Post();
        dsContact->Refresh();
    }
    FUpdating = false;
    btnOK->setEnabled(false);

    if (ShowModal() == mrOk) {
        if (adding) {
            // The ID is drawn from the sequence only after OK, so a cancelled contact uses up no
            // number. It must be in the record before ApplyChange sends it.
            result = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_CONTACT"), 1}));
            FContact->Edit();
            FContact->FieldByName(QStringLiteral("ID"))->SetAsInteger(result);
            FContact->Post();
        } else {
            result = ContactID;
        }
        WorkPhone = edtWorkPhone->AsValue();
        Fax = edtFax->AsValue();
        License = edtLicense->AsValue();
        CategoryID = cbxCategory->ValueExists() ? cbxCategory->AsInteger() : -1;
        // The data source's changes are applied first, so that the record sent by ApplyChange
        // holds what the user typed. Cancel skips this whole block and nothing is sent.
        dsContact->ApplyChanges();
        ApplyChange(Contact, QStringLiteral("CONTACT_DETAIL"), FContact.get());
    }
    // Detach before the release: dsContact lives on with the dialog and would otherwise keep a
    // pointer to a deleted data set.
    dsContact->SetDataSet(nullptr);
    FContact.reset();
    return result;
}
