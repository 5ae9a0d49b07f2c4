/*
 * Builds the provider list screen out of a shared contact-list form, and registers its module with
 * the shell. Nearly everything happens once, in the form's constructor: it fills in the inherited
 * settings that tell the base form what to list and which record screen to use, then adds columns,
 * a last-name search and the provider actions. The lambdas stored there run later and read the
 * zone, the flags and the user's rights at that moment. Searches go to the contact service, while
 * an opened row ends in OpenProvider.
 */
#include "KalmoraProviderListModule.h"

#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"

#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLineEdit>

namespace KalmoraProviderListModuleLocal {
constexpr int ProviderRecord = KalmoraScreens::ProviderDetail;
// This id and the next serve below as the subject of a rights check, so a user needs access to the
// report itself before its print action is enabled.
constexpr int ListingReport = KalmoraScreens::ProviderListingReport;
constexpr int LabelReport = KalmoraScreens::ProviderLabelsReport;
constexpr int ContactLogs = KalmoraScreens::ContactLogs;
constexpr int ProviderDocuments = KalmoraScreens::ProviderActivityByDocument;
} // namespace KalmoraProviderListModuleLocal

TKalmoraProviderListModule::TKalmoraProviderListModule(QObject *AOwner) : TKalmoraContactListModule(AOwner)
{
    FUnitName = QStringLiteral("provider(s)");
}

TKalmoraProviderListModuleForm::TKalmoraProviderListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactListModuleForm(AOwner, AParent)
{
    using namespace KalmoraProviderListModuleLocal;
    setObjectName(QStringLiteral("KalmoraProviderListModuleForm"));
    setWindowTitle(QStringLiteral("Providers"));
    // The last-name search below sends this type along with the typed text, so both must keep
    // meaning provider contacts.
    FContactType = QStringLiteral("PR");
    FListFunc = QStringLiteral("PROVIDER");
    FListName = QStringLiteral("List.Providers");
    FRecordModuleID = ProviderRecord;
    FArchiveTag = QStringLiteral("TBL_PROVIDER");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete the provider(s)?");
    FPhoneFields = {QStringLiteral("HOME_PHONE"), QStringLiteral("WORK_PHONE"), QStringLiteral("OTHER_PHONE")};
    FDetailHotKey = QStringLiteral("Provider Detail");

    colDisplayName = AddColumn("colDisplayName", "DISPLAY_NAME");
    // Added to the column's existing options; passing kcoAutoSize alone would drop the others.
    colDisplayName->SetOptions(colDisplayName->Options() + kcoAutoSize);
    colLicense = AddColumn("colLicense", "LICENSE");
    colZone = AddZoneColumn();
    InitColumns(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("PROVIDER"));
    // Set after InitColumns so that this is the later assignment should that call set captions
    // too. The field behind the column is still LICENSE.
    colLicense->Header()->SetCaption(QStringLiteral("NPI #"));
    edtLastName = AddSearchEdit("edtLastName", QStringLiteral("Last Name"), 1,
                                [this](const QString &AText) {
                                    // The text is sent in upper case, so "smith" and "Smith" both
                                    // search for "SMITH". ZoneID() is read on each search, so a
                                    // changed zone counts from the next one.
                                    return CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("SearchContactByName"),
                                                    {AText.toUpper(), FContactType, ZoneID()});
                                });

    actNewRecord->SetCaption(QStringLiteral("New provider"));
    actNewRecord->SetHint(QStringLiteral("New provider"));
    SetActionCaptions({{actSelectCurrent, QStringLiteral("Flag current provider")},
                       {actDeselectCurrent, QStringLiteral("Unflag current provider")},
                       {actSelectAll, QStringLiteral("Flag all providers")},
                       {actDeselectAll, QStringLiteral("Unflag all providers")},
                       {actPrint, QStringLiteral("Print provider listing")},
                       {actDeleteRecords, QStringLiteral("Delete selected provider(s)")}});
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(ListingReport, KALMORA_PERMISSION_ACCESS)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("ProviderListing")); };
    actPrintLabels = actPublics->Add(QStringLiteral("actPrintLabels"), QStringLiteral("Print provider label(s)"));
    actPrintLabels->SetCaption(QStringLiteral("Print provider label(s)"));
    actPrintLabels->OnUpdate = [this](TCustomAction *A) {
        // Needs both a flagged row and the right to the label report; the current row alone is not
        // enough.
        A->SetEnabled(Selections()->Count() > 0 && Granted(LabelReport, KALMORA_PERMISSION_ACCESS));
    };
    actPrintLabels->OnExecute = [this](TCustomAction *) { PrintFlaggedLabels(); };
    AddActionRows(actPublics,
                  {{&actProviderContactLogs, "actProviderContactLogs", "Provider contact logs", nullptr, -1,
                    FocusedRowGranted(ContactLogs), ForCurrentRow([this](int AID) { OpenContactLogs(AID); })},
                   {&actDocuments, "actDocuments", "Provider Documents", nullptr, -1,
                    FocusedRowGranted(ProviderDocuments), ForCurrentRow([this](int AID) {
                        // Parameter names and values are two lists matched by position, so a new
                        // parameter must be added to both.
                        LaunchGranted(ProviderDocuments, {QStringLiteral("ContactID")}, {AID});
                    })}});
}

bool TKalmoraProviderListModuleForm::SearchByLastName(const QString &LastName)
{
    // Without a module the search is refused before the edit box is touched.
    if (!Module())
        return false;
    return SearchWith(edtLastName, LastName);
}

void TKalmoraProviderListModuleForm::OpenRecord(int AID)
{
    OpenProvider(AID);
}

namespace KalmoraProviderListModuleLocal {
// Constructing this object at program start is what registers the module. No other code here
// refers to it, so it must not be removed as unused.
const TKalmoraModuleRegistrar<TKalmoraProviderListModule> Registrar;
} // namespace KalmoraProviderListModuleLocal
