/*
 * Builds and runs the record screen of one contact of type XX. The constructor first sets the
 * names the inherited record form works from, then lays out the page with its controls bound to
 * the contact row or the detail row, and calls InitContactRecord once they exist. Label, logs and
 * documents go through savedThen, so they work on a saved contact. When a record opens,
 * DetailOpened fills the category choices and RecordLoaded refreshes the caption.
 */
#include "KalmoraOtherContactDetailModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "SOATransportClient.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QRegularExpression>

namespace KalmoraOtherContactDetailModuleLocal {

using KalmoraRecordsParts::Bound;

using KalmoraRecordsParts::Check;

} // namespace KalmoraOtherContactDetailModuleLocal

TKalmoraOtherContactDetailModuleForm::TKalmoraOtherContactDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactRecordForm(AOwner, AParent)
{
    using namespace KalmoraOtherContactDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraOtherContactDetailModuleForm"));
    setWindowTitle(QStringLiteral("Other Contacts"));
    FContactType = QStringLiteral("XX");
    FIDContext = QStringLiteral("ContactID");
    FContactSetName = QStringLiteral("OtherContact.Contact");
    FDetailSetName = QStringLiteral("OtherContact.Detail");
    FDetailFunc = QStringLiteral("OTHER_DETAIL");
    FDetailParam = QStringLiteral("OtherID");
    FListModuleName = QStringLiteral("M_A_7");
    FNewCaption = QStringLiteral("New Contact");
    FArchiveTag = QStringLiteral("TBL_OTHER");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete this contact?");
    FRecordModuleID = KalmoraScreens::OtherContactRecord;
    FNavigationFunc = QStringLiteral("Contact");
    FNavigationArgs = {QStringLiteral("XX")};

    tshGeneral->SetCaption(QStringLiteral("Other Contacts"));
    QWidget *p = tshGeneral;
    TKalmoraRecordPageGrid g(p);
    g.Group(QStringLiteral("Name"));
    AddFirstNameRows(g, p);
    // Stands between the two inherited calls so that the page reads first, middle, last name.
    g.Add(QStringLiteral(" Middle Name"), edtMiddleName = Bound<TKTextEdit>(p, dsContact, "edtMiddleName", "MIDDLE_NAME"));
    g.AddBelow(chkMiddlePreferred = Check(p, dsContact, "chkMiddlePreferred", "IS_MIDDLE_PREFERRED", "Preferred?"));
    AddLastNameRows(g, p);
    g.Add(QStringLiteral(" Company Name"), edtCompanyName = Bound<TKTextEdit>(p, dsContact, "edtCompanyName", "COMPANY_NAME"));
    g.Group(QStringLiteral("Address"));
    AddAddressRows(g, p);
    // This mark, the web site and the category are bound to dsDetail; the other fields this
    // constructor binds itself belong to dsContact. An edit can therefore touch either row or
    // both.
    g.AddBelow(chkNoFurtherContact = Check(p, dsDetail, "chkNoFurtherContact", "NO_FURTHER_CONTACT", "No futher contact"));
    g.Add(QStringLiteral(" Zone"), cbxZone = Bound<TKComboBox>(p, dsContact, "cbxZone", "ZONE_ID"));
    g.NextColumn();
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Work Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    g.Add(QStringLiteral(" Other Phone"), edtOtherPhone = Bound<TKPhoneEdit>(p, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    g.Group(QStringLiteral("Email"));
    g.Add(QStringLiteral(" Home E-mail"), edtHomeEmail = EmailEdit(p, dsContact, "edtHomeEmail", "HOME_EMAIL"));
    g.Add(QStringLiteral(" Work E-mail"), edtWorkEmail = EmailEdit(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    g.Add(QStringLiteral(" Web site"), edtWebSite = WebsiteEdit(p, dsDetail, "edtWebSite", "WEBSITE"));
    g.Group(QStringLiteral("Contact Category"));
    g.Add(QStringLiteral(" Category"), cbxCategory = Bound<TKComboBox>(p, dsDetail, "cbxCategory", "CATEGORY_ID"));
    g.Finish();
    // The list copies the pointers as they are now, so it can only be filled after the three edits
    // have been made.
    PhoneEdits = {edtWorkPhone, edtFax, edtOtherPhone};
    BindWarnings();

    InitContactRecord();
    TStringList otherDefaults;
    // Defaults are given as FIELD=value lines. A new detail row starts with the mark off.
    otherDefaults.Add(QStringLiteral("NO_FURTHER_CONTACT=") + QStringLiteral("N"));
    dsDetail->SetDefaultValues(otherDefaults);

    BuildActions();
}

void TKalmoraOtherContactDetailModuleForm::BuildActions()
{
    // Saves and shows the saved contact, then runs the step for it.
    const auto savedThen = [this](bool ANeedsModule, std::function<void()> AStep) {
        // The caption and key information are refreshed before the step runs, because saving a new
        // contact changes both its name and its id on the screen.
        return SavedThen(std::move(AStep), ANeedsModule, [this] {
            RefreshCaption();
            ShowKeyInformation(RecordID(), -1);
        });
    };
    using namespace KalmoraScreenActions;
    const auto name = [](const TKalmoraScreenAction &AAction) { return AAction.Action; };
    // The rows are in menu order, and a row with "-" is a separator without pointer, rights or
    // step. New asks Offers because it needs no record, while the other actions ask RecordOffers.
    AddActionRows(
        actPublics,
        {
            {&actNewContact, name(OtherContactNew), "New contact", "New contact", -1,
             [this] { return Offers(OtherContactNew); }, [this] { NewRecord(); }},
            {nullptr, "Sep1", "-", nullptr, -1, nullptr, nullptr},
            {&actPrintLabel, name(OtherContactLabel), "Print contact label(s)", "Print label for current contact", -1,
             RecordOffers(OtherContactLabel), savedThen(true, [this] { PrintContactLabel(RecordID(), -1); })},
            {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
            {&actContactLogs, name(OtherContactLogs), "Contact logs", "Contact logs", -1,
             RecordOffers(OtherContactLogs), savedThen(false, [this] { OpenContactLogs(RecordID()); })},
            {&actDocuments, name(OtherContactDocuments), "Contact Documents", "Contact Documents", -1,
             RecordOffers(OtherContactDocuments),
             savedThen(true, [this] { Launch(QStringLiteral("M_X_B"), {QStringLiteral("ContactID")}, {RecordID()}); })},
            {nullptr, "Sep3", "-", nullptr, -1, nullptr, nullptr},
            {&actDeleteContact, name(OtherContactDelete), "Delete current contact", "Delete current contact", -1,
             RecordOffers(OtherContactDelete),
             [this] {
                 // The scope object lives until the lambda ends, so DeleteRecord runs completely
                 // inside the named action.
                 TSOAActionScope action(OtherContactDelete.Name());
                 DeleteRecord();
             }},
        });
}

QString TKalmoraOtherContactDetailModuleForm::DisplayName() const
{
    // Last "Doe", first "Jane" and preferred middle "May" give Doe, Jane "May". With the first
    // name alone there is no comma in front of it.
    const QString last = Field(dsContact, "LAST_NAME"), first = Field(dsContact, "FIRST_NAME");
    QString name = last;
    if (!first.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(", ")) + first;
    const QString middle = Field(dsContact, "MIDDLE_NAME");
    // The middle name is only added to a name that is already there, so a contact with nothing but
    // a middle name goes on to the company name below.
    if (!name.isEmpty() && Field(dsContact, "IS_MIDDLE_PREFERRED") == QLatin1String("Y") && !middle.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(middle);
    if (name.isEmpty())
        name = Field(dsContact, "COMPANY_NAME");
    // Reached when the company name is empty too: an id of 0 or less shows the caption of a new
    // contact, a saved one shows <No Name>.
    if (name.isEmpty())
        name = RecordID() <= 0 ? FNewCaption : QStringLiteral("<No Name>");
    return name;
}

void TKalmoraOtherContactDetailModuleForm::DetailOpened(TDataSet *ADetail)
{
    // The record's own category goes along with the request for the choices. -1 is sent when there
    // is no saved row to read it from: a new contact, a null data set or an empty one.
    const int current = RecordID() > 0 && ADetail && !ADetail->IsEmpty()
                            ? ADetail->FieldByName(QStringLiteral("CATEGORY_ID"))->AsInteger()
                            : -1;
    // The answer is one text with a line for each choice. Splitting at runs of CR and LF copes
    // with either line ending and leaves no blank choices.
    cbxCategory->SetItems(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                            {QStringLiteral("CONTACT_CATEGORY"), current}))
                              .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
}

void TKalmoraOtherContactDetailModuleForm::RecordLoaded()
{
    RefreshCaption();
}

namespace KalmoraOtherContactDetailModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraOtherContactDetailModule> Registrar;
} // namespace KalmoraOtherContactDetailModuleLocal
