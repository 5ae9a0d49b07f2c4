/*
 * Lays out and runs the record screen of one location, whose fields come from two data sources:
 * name and phones from dsContact, area and coordinates from dsDetail. The constructor first gives
 * the base form its names and texts, then creates the editors, and only then calls
 * InitContactRecord and adds the actions. Loading and deleting are driven by the base form through
 * the overridden methods, which fill the area list, refresh the caption and call the Contact
 * service.
 */
#include "KalmoraTreatmentLocatoinDetailModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "KalmoraClasses.User.h"
#include "KalmoraLocationListModule.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QRegularExpression>

namespace KalmoraTreatmentLocatoinDetailModuleLocal {

using KalmoraRecordsParts::Bound;

} // namespace KalmoraTreatmentLocatoinDetailModuleLocal

TKalmoraTreatmentLocationDetailModuleForm::TKalmoraTreatmentLocationDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactRecordForm(AOwner, AParent)
{
    using namespace KalmoraTreatmentLocatoinDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraTreatmentLocationDetailModuleForm"));
    setWindowTitle(QStringLiteral("Treatment Location Detail"));
    FContactType = QStringLiteral("TL");
    // The same name as the module's LocationID property and the context the list passes to Launch;
    // the three have to change together.
    FIDContext = QStringLiteral("LocationID");
    FContactSetName = QStringLiteral("TreatmentLocation.Contact");
    FDetailSetName = QStringLiteral("TreatmentLocation.Detail");
    FDetailFunc = QStringLiteral("LOCATION_DETAIL");
    FDetailParam = QStringLiteral("LocationID");
    // The ModuleName of the treatment location list.
    FListModuleName = QStringLiteral("M_7_7");
    FNewCaption = QStringLiteral("New Office");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete this location?");
    FRecordModuleID = KalmoraScreens::TreatmentLocationDetail;
    FSetsLoginRegion = true;
    FNavigationFunc = QStringLiteral("TreatmentLocations");

    QWidget *p = tshGeneral;
    TKalmoraRecordPageGrid g(p);
    g.Group(QStringLiteral("Name"));
    g.Add(QStringLiteral(" Facility Name"), edtCompanyName = Bound<TKTextEdit>(p, dsContact, "edtCompanyName", "COMPANY_NAME"));
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    g.NextColumn();
    g.Group(QStringLiteral("Address"));
    AddAddressRows(g, p);
    g.Group(QStringLiteral("Other"));
    // Stores the ID of the area, not its text; the captions come from the OfficeDistricts lookup,
    // which LoadLookups and the dropdown handler below both read.
    g.Add(QStringLiteral(" Area"), cbxDistrict = Bound<TKComboBox>(p, dsDetail, "cbxDistrict", "DISTRICT_ID"));
    g.Add(QStringLiteral(" Longitude"), edtLongitude = CoordinateEdit(p, dsDetail, "edtLongitude", "LONGITUDE"));
    g.Add(QStringLiteral(" Latitude"), edtLatitude = CoordinateEdit(p, dsDetail, "edtLatitude", "LATITUDE"));
    g.Finish();
    // The areas are read again whenever the list opens.
    cbxDistrict->OnDropdown = [this](QObject *) {
        cbxDistrict->SetItems(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("OfficeDistricts")))
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
    };
    // The list copies the pointers, so both phone editors must already exist here; filled earlier
    // it would hold nulls.
    PhoneEdits = {edtWorkPhone, edtFax};
    BindWarnings();

    InitContactRecord();

    // Each row hands over the address of its action member, a condition and the code to run;
    // separators have neither member nor code. The conditions are functions, so the rights and
    // RecordID are read when they are asked, not now. Deleting also needs an ID of at least 1,
    // which leaves it off for an unsaved record.
    AddActionRows(actPublics, {
        {&actNewLocation, "actNewLocation", "New Location", nullptr, -1,
         [this] { return Granted(KalmoraScreens::TreatmentLocationDetail, KALMORA_PERMISSION_ADD); }, [this] { NewRecord(); }},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actShowAll, "actShowAll", "Show all treatment locations", nullptr, -1,
         [this] { return Granted(KalmoraScreens::TreatmentLocations, KALMORA_PERMISSION_ACCESS); }, [this] { ShowAll(); }},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteLocation, "actDeleteLocation", "Delete location", nullptr, -1,
         [this] { return RecordID() >= 1 && Granted(KalmoraScreens::TreatmentLocationDetail, KALMORA_PERMISSION_DELETE); }, [this] { DeleteRecord(); }},
    }, TKalmoraActionHint::Caption);
}

QString TKalmoraTreatmentLocationDetailModuleForm::DisplayName() const
{
    // The new-record caption needs both an empty name and an ID of 0 or less. A saved record, say
    // ID 5, with an empty name gives an empty string, and a new one shows its name as soon as the
    // field holds text.
    const QString name = Field(dsContact, "COMPANY_NAME");
    return name.isEmpty() && RecordID() <= 0 ? FNewCaption : name;
}

void TKalmoraTreatmentLocationDetailModuleForm::LoadLookups()
{
    // The areas are loaded here as well as on dropdown, so the combo has its items before the user
    // first opens it.
    TKalmoraContactRecordForm::LoadLookups();
    cbxDistrict->SetItems(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("OfficeDistricts")))
                              .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
}

void TKalmoraTreatmentLocationDetailModuleForm::RecordLoaded()
{
    RefreshCaption();
}

bool TKalmoraTreatmentLocationDetailModuleForm::DeleteOnServer(int AID)
{
    // The server's answer is taken as a count: above 0 means deleted. Otherwise the user is told
    // here, so a caller that gets false need not report it again.
    if (VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DeleteLocation"), {AID})) > 0)
        return true;
    KalmoraOfficeMessages::FailedToDelete();
    return false;
}

namespace KalmoraTreatmentLocatoinDetailModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraTreatmentLocationDetailModule> Registrar;
} // namespace KalmoraTreatmentLocatoinDetailModuleLocal
