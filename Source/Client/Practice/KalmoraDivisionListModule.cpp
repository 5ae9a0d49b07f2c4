/*
 * Lists divisions and opens a dialog that sets, for one division, which client fields are
 * required. The dialog builds its tabs and check boxes from one static table, and each box is
 * bound by field name to a shared data source. Execute opens the division's flags, attaches them
 * to that source, shows the dialog and sends the flags back only if something changed. The OK
 * button follows the source's modified state through its OnChange handler. The list form fills its
 * combo boxes before loading and decides when the dialog may be opened.
 */
#include "KalmoraDivisionListModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace KalmoraDivisionListModuleLocal {

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString RequiredFields = QStringLiteral("DIVISION_REQUIREDFIELDS");
constexpr int SeeAmountsRight = KalmoraActionRights::SeeAmounts;

// One check box of the dialog. A new required field needs only a new entry in the table below,
// provided the DIVISION_REQUIREDFIELDS data has a field of that name.
struct TRequiredField
{
    // Entries are grouped by this exact text, so a different spelling makes a separate tab.
    const char *Tab;
    const char *Caption;
    // Serves both as the dataset field and, after "chk", as the object name that BoxOf looks for.
    const char *Field;
};

// The order here is the order on screen: tabs appear as their first entry is met, and boxes fill
// each page in sequence. REGION and POSTAL_CODE must stay, since Execute uses their boxes without
// a null check.
const TRequiredField Fields[] = {
    {"Client", "First Name", "FIRST_NAME"},
    {"Client", "Last Name", "LAST_NAME"},
    {"Client", "Home Phone", "HOME_PHONE"},
    {"Client", "Street Name", "STREET"},
    {"Client", "City", "CITY"},
    {"Client", "Province", "REGION"},
    {"Client", "Postal Code", "POSTAL_CODE"},
    {"Client", "Family Doctor", "FAMILY_DOCTOR"},
    {"Client", "Emergency Contact", "EMERGENCY_CONTACT"},
    {"Client", "Email", "EMAIL"},
    {"Demographics", "Gender", "GENDER"},
    {"Demographics", "Birth Date", "BIRTH_DATE"},
    {"Demographics", "Health Number", "HEALTH_NUMBER"},
    {"Demographics", "Employer", "EMPLOYER"},
    {"Demographics", "File number", "FILE_NUMBER"},
    {"Demographics", "Guardian", "CLIENT_GUARDIAN"},
    {"Incident", "Incident Number", "INCIDENT_NUMBER"},
    {"Incident", "Incident Description", "INCIDENT_DESCRIPTION"},
    {"Incident", "Primary Provider", "PRIMARY_PROVIDER"},
    {"Incident", "Incident Doctor", "INCIDENT_DOCTOR"},
    {"Incident", "Referral Source", "REFERRAL_SOURCE"},
    {"Incident", "Referral Date", "REFERRAL_DATE"},
    {"Incident", "Division", "DIVISION"},
    {"Incident", "Cause of Injury", "CAUSE_OF_INJURY"},
    {"Statistics", "Injury Date", "INJURY_DATE"},
    {"Statistics", "Injury/Diagnosis", "INJURY_DIAGNOSIS"},
    {"Statistics", "Assessment Date", "ASSESSMENT_DATE"},
    {"Statistics", "Next Eval Due Date", "NEXT_EVAL_DUE_DATE"},
    {"Billing Rules", "Payor/Insurance Company", "PAYOR_NAME"},
    {"Policy/Claim", "Policy Number", "POLICY_NUMBER"},
    {"Policy/Claim", "ID Number", "ID_NUMBER"},
    {"Policy/Claim", "Claim Number", "CLAIM_NUMBER"},
    {"Policy/Claim", "Adjuster", "ADJUSTER"},
};

} // namespace KalmoraDivisionListModuleLocal

// ---------------------------------------------------------------------------

TKalmoraDivisionRequiredFieldsDialogForm::TKalmoraDivisionRequiredFieldsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraDivisionListModuleLocal;
    setObjectName(QStringLiteral("KalmoraDivisionRequiredFieldsDialogForm"));
    setWindowTitle(QStringLiteral("Required Fields"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    AddDialogTitleStrip(this, root, QStringLiteral("Required Fields"));

    dsFields = new TKDataSource(this);
    pgcFields = new QTabWidget(this);
    pgcFields->setObjectName(QStringLiteral("pgcFields"));
    // Every tab's caption whole: the dialog widens to the tabs instead of
    // scrolling them.
    pgcFields->setUsesScrollButtons(false);
    pgcFields->setElideMode(Qt::ElideNone);
    // The layout of each tab made so far, and below it the number of boxes already placed there.
    // Both are needed only while building.
    QHash<QString, QGridLayout *> pages;
    QHash<QString, int> counts;
    for (const TRequiredField &f : Fields) {
        const QString tab = QString::fromLatin1(f.Tab);
        if (!pages.contains(tab)) {
            auto *page = new QWidget(pgcFields);
            auto *grid = new QGridLayout(page);
            grid->setContentsMargins(12, 12, 12, 12);
            // Boxes use rows 0 to 5, so the empty row 6 takes the spare height and keeps them
            // together at the top.
            grid->setRowStretch(6, 1);
            pgcFields->addTab(page, tab);
            pages.insert(tab, grid);
        }
        QGridLayout *grid = pages.value(tab);
        const int n = counts.value(tab);
        counts[tab] = n + 1;
        auto *box = new TKCheckBox(grid->parentWidget());
        box->setObjectName(QStringLiteral("chk") + QString::fromLatin1(f.Field));
        box->SetCaption(QString::fromLatin1(f.Caption));
        box->SetDataSource(dsFields);
        box->SetFieldName(QString::fromLatin1(f.Field));
        box->setMinimumHeight(20);
        box->setMinimumWidth(180);
        // Fills downwards, six boxes to a column. On the Client tab, Province is n = 5 and goes to
        // row 5, column 0; Postal Code is n = 6 and starts column 1 at row 0; Email, n = 9, lands
        // in row 3 of that column.
        grid->addWidget(box, n % 6, n / 6);
        Boxes << box;
    }
    // These two are kept because Execute may replace their captions. The lookup works only after
    // the loop has filled Boxes.
    chkRegion = BoxOf(QStringLiteral("REGION"));
    chkPostalCode = BoxOf(QStringLiteral("POSTAL_CODE"));
    root->addWidget(pgcFields, 1);

    btnOK = AddDialogFootButtons(this, root).OK;
    // Connected last because UpdateOK uses btnOK, which doesn't exist before the line above.
    dsFields->OnChange = [this](QObject *) { UpdateOK(); };
}

TKalmoraDivisionRequiredFieldsDialogForm::~TKalmoraDivisionRequiredFieldsDialogForm()
{
    // The handler goes first so that detaching the dataset can't call UpdateOK during destruction.
    // The source itself is a child object and outlives FFields, so it must not keep the pointer.
    dsFields->OnChange = nullptr;
    dsFields->SetDataSet(nullptr);
}

TKCheckBox *TKalmoraDivisionRequiredFieldsDialogForm::BoxOf(const QString &AField) const
{
    for (TKCheckBox *box : Boxes)
        if (box->objectName() == QStringLiteral("chk") + AField)
            return box;
    // Null means that no entry of the table has this field.
    return nullptr;
}

void TKalmoraDivisionRequiredFieldsDialogForm::UpdateOK()
{
    // Also keeps OK disabled while no dataset is open.
    btnOK->setEnabled(FFields && dsFields->Modified());
}

void TKalmoraDivisionRequiredFieldsDialogForm::SendChanges(TDataSet *ADataSet)
{
    ApplyChange(KalmoraDivisionListModuleLocal::Housekeeping, KalmoraDivisionListModuleLocal::RequiredFields, ADataSet);
}

bool TKalmoraDivisionRequiredFieldsDialogForm::Execute(int ADivisionID, const QString &ADescription)
{
    using namespace KalmoraDivisionListModuleLocal;
    // A description of blanks counts as missing and gives the plain title. Otherwise it is
    // inserted as it came, untrimmed: "North" gives "Required Fields for North".
    const QString title = ADescription.trimmed().isEmpty() ? QStringLiteral("Required Fields")
                                                           : QStringLiteral("Required Fields for %1").arg(ADescription);
    setWindowTitle(title);
    if (QLabel *label = findChild<QLabel *>(QStringLiteral("lblTitle")))
        label->setText(title);
    // The practice may have its own words for these two fields. An empty setting leaves the
    // caption from the table, "Province" or "Postal Code".
    if (TKalmoraGlobalSettings *settings = GlobalSettings()) {
        if (!settings->RegionCaption().isEmpty())
            chkRegion->SetCaption(settings->RegionCaption());
        if (!settings->PostalCodeCaption().isEmpty())
            chkPostalCode->SetCaption(settings->PostalCodeCaption());
    }
    FFields.reset(OpenQuery(Housekeeping, RequiredFields, {QStringLiteral("DivisionID")}, {ADivisionID}));
    // Without a dataset the dialog isn't shown and nothing counts as sent.
    if (!FFields)
        return false;
    btnOK->setEnabled(false);
    dsFields->SetDataSet(FFields.get());
    // Sets the button explicitly, so its first state doesn't depend on whether attaching the
    // dataset raised OnChange.
    UpdateOK();
    bool sent = false;
    // OK alone isn't enough: with nothing modified, nothing is sent and the result is false.
    if (ShowModal() == mrOk && dsFields->Modified()) {
        // The source hands its changes to the dataset first, because SendChanges sees only the
        // dataset.
        dsFields->ApplyChanges();
        SendChanges(FFields.get());
        sent = true;
    }
    // Detached before the reset below frees the dataset, so the check boxes never refer to freed
    // data.
    dsFields->SetDataSet(nullptr);
    FFields.reset();
    return sent;
}

// ---------------------------------------------------------------------------

TKalmoraDivisionListModuleForm::TKalmoraDivisionListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Divisions)
{
    actRequiredFields = actPublics->Add(QStringLiteral("actRequiredFields"), QStringLiteral("Required Fields"));
    actRequiredFields->SetHint(QStringLiteral("Required Fields"));
    // The state is worked out afresh at each update, so it follows the current row and the user's
    // rights.
    actRequiredFields->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(RequiredFieldsEnabled()); };
    actRequiredFields->OnExecute = [this](TCustomAction *) { EditRequiredFields(); };
}

void TKalmoraDivisionListModuleForm::BeforeLoad()
{
    using namespace KalmoraDivisionListModuleLocal;
    const int country = KalmoraPracticeCountry();
    // The choices for the three lookup columns are fetched at each load, before the rows, so the
    // stored IDs have captions to show.
    SetComboItems(QStringLiteral("LEDGERACCOUNT_ID"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("RevenueLedgerAccounts"))));
    SetComboItems(QStringLiteral("BILLINGLOCATION_ID"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), {-1})));
    // The fee list depends on the practice's country and on whether the user may see amounts; that
    // right is passed to the service, which returns the list.
    SetComboItems(QStringLiteral("FEE_ID"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("FeesOnly"),
                                    {country, -1, Granted(SeeAmountsRight, KALMORA_PERMISSION_ACCESS, -1)})));
}

bool TKalmoraDivisionListModuleForm::RequiredFieldsEnabled() const
{
    TKCustomModule *module = Module();
    if (!module || grdList->IsEmpty())
        return false;
    // A row with a positive ID, say 12, passes by itself. An ID of 0, or text that toInt can't
    // read, passes only if IsModified(QString()) is true.
    const bool saved = RowID(grdList->CurrentRow()).toInt() > 0 || IsModified(QString());
    return saved && Granted(TKalmoraDivisionListModule::ID(), KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT, -1);
}

bool TKalmoraDivisionListModuleForm::RunRequiredFieldsDialog(int ADivisionID, const QString &ADescription)
{
    // Owned by the form but deleted at once, so each call starts with a new dialog and no state
    // from the division edited before.
    auto *dialog = new TKalmoraDivisionRequiredFieldsDialogForm(this);
    const bool result = dialog->Execute(ADivisionID, ADescription);
    delete dialog;
    return result;
}

void TKalmoraDivisionListModuleForm::EditRequiredFields()
{
    // Checked again because the method is public and can be called without going through the
    // action.
    if (!RequiredFieldsEnabled())
        return;
    // Comes before the row is read, so that the ID and description passed on include what was just
    // edited.
    ApplyChanges();
    const int row = grdList->CurrentRow();
    // The result isn't used: unlike the diagnosis list after its dialog, this list isn't reloaded.
    RunRequiredFieldsDialog(RowID(row).toInt(), grdList->FieldByName(QStringLiteral("DESCRIPTION"), row));
}

TKalmoraDivisionListModule::TKalmoraDivisionListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("division(s)");
}

namespace KalmoraDivisionListModuleLocal {
// Registers the module through its constructor during static initialisation, so it is needed
// although nothing here uses its name.
const TKalmoraModuleRegistrar<TKalmoraDivisionListModule> Registrar;
} // namespace KalmoraDivisionListModuleLocal
