/*
 * Builds the accounting settings dialog and sets up the ledger account and payment method lists.
 * The dialog's constructor makes one data source for practice-wide settings and one for the
 * signed-in user's, then fills four pages with controls that each name a source and a field. No
 * settings are read at that point. When the view is initialized, the choice lists are fetched
 * first and the two settings queries are then opened onto the sources, which brings the stored
 * values to the controls. Saving is left to the base dialog. The two list forms pass a screen ID
 * to the shared code-table form and adjust only printing, cell marking and column choices.
 */
#include "KalmoraAccountingSetup.h"


#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraAccountingSetupLocal {

// These three constants are internal to this file and nothing uses them by name, so their
// construction during static initialization is their whole purpose. Removing one as unused would
// drop its module.
const TKalmoraModuleRegistrar<TKalmoraCustomAccountingDialogModule> AccountingRegistrar;
const TKalmoraModuleRegistrar<TKalmoraLedgerAccountListModule> LedgerRegistrar;
const TKalmoraModuleRegistrar<TKalmoraPaymentMethodListModule> PaymentMethodRegistrar;

// Initialized after the registrars above, in order of definition, so nothing their constructors
// run may depend on it. It is read when a dialog or list view is being prepared.
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The settings boxes, each bound to one field of the global or the user settings.
TKCheckBox *AddCheck(QWidget *AParent, QLayout *ALayout, const char *AField, const QString &ACaption,
                     TKDataSource *ASource)
{
    // The layout parameter is the QLayout base class, so the same helper serves the vertical pages
    // and the horizontal rule rows. Callers use the returned pointer only to hide a box or to keep
    // it.
    TKCheckBox *c = KalmoraSettingsCheckBox(AParent, ASource, AField, ACaption);
    ALayout->addWidget(c);
    return c;
}

// Makes a combo box bound to one field and puts it with its caption on row ARow of the grid. Items
// are written as "text=code", so "No=N" shows No for the code N. An empty list is allowed: the
// boxes fed by lookups start that way and get their items in KCustomModuleFormViewInitialize.
TKComboBox *AddCombo(QWidget *AParent, QGridLayout *AGrid, int ARow, const char *AField, const QString &ACaption,
                     TKDataSource *ASource, const QStringList &AItems)
{
    auto *c = new TKComboBox(AParent);
    c->setObjectName(QStringLiteral("cbx") + QString::fromLatin1(AField));
    c->SetItems(AItems);
    c->SetDataSource(ASource);
    c->SetFieldName(QString::fromLatin1(AField));
    KalmoraAddCaptionedRow(AGrid, ARow, 0, ACaption, c);
    return c;
}

// Makes a bound radio group from "text=code" items. Unlike AddCheck and AddCombo it does not place
// the control, so the caller must add the result to a layout. Loaded comes last, once the caption,
// items and binding are set.
TKRadioGroup *NewRadios(QWidget *AParent, const char *AField, const QString &ACaption, TKDataSource *ASource,
                        const QStringList &AItems)
{
    auto *r = new TKRadioGroup(AParent);
    r->setObjectName(QStringLiteral("rgp") + QString::fromLatin1(AField));
    r->SetCaption(ACaption);
    r->SetItems(TStringList(AItems));
    r->SetDataSource(ASource);
    r->SetFieldName(QString::fromLatin1(AField));
    // Reserves 24 pixels for each option plus 24 more, so a group of two options is at least 72
    // pixels high.
    r->setMinimumHeight(24 * int(AItems.size()) + 24);
    r->Loaded();
    return r;
}

} // namespace KalmoraAccountingSetupLocal

TKalmoraCustomAccountingDialogModuleForm::TKalmoraCustomAccountingDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomAccountingDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Accounting"));
    // Both sources must exist before the Build methods run, because these hand the current pointer
    // to every control they make. Created later, the controls would have been bound to null.
    dsGlobalSettings = new TKDataSource(this);
    dsGlobalSettings->setObjectName(QStringLiteral("dsGlobalSettings"));
    dsUserSettings = new TKDataSource(this);
    dsUserSettings->setObjectName(QStringLiteral("dsUserSettings"));

    tshGeneral = pgcPages->AddPage(true);
    tshGeneral->SetCaption(QStringLiteral("General"));
    tshGeneralLedger = pgcPages->AddPage(false);
    tshGeneralLedger->SetCaption(QStringLiteral("General Ledger"));
    // Only the tab is hidden. The page still exists and BuildLedgerPage still fills it, so its
    // controls are created and bound like the others.
    tshGeneralLedger->SetTabVisible(false);
    tshSites = pgcPages->AddPage(false);
    tshSites->SetCaption(QStringLiteral("Sites"));
    tshAutoWriteOff = pgcPages->AddPage(false);
    tshAutoWriteOff->SetCaption(QStringLiteral("Auto Write Off"));

    // Each Build method installs a layout on its page, so the pages must already exist and each
    // method may run only once: a Qt widget accepts a single layout.
    BuildGeneralPage();
    BuildLedgerPage();
    BuildSitesPage();
    BuildWriteOffPage();
    resize(560, 640);
}

void TKalmoraCustomAccountingDialogModuleForm::BuildGeneralPage()
{
    using namespace KalmoraAccountingSetupLocal;
    auto *general = new QVBoxLayout(tshGeneral);
    rgpTreatments = NewRadios(tshGeneral, "MULTIPLE_ENTRIES", QStringLiteral("Treatments"), dsGlobalSettings,
                              {QStringLiteral("Enter a single treatment at a time=N"),
                               QStringLiteral("Enter multiple treatments at a time=Y")});
    general->addWidget(rgpTreatments);
    auto *lists = new QGridLayout;
    AddCombo(tshGeneral, lists, 0, "ENTRY_APPLYOVERPAYMENT", QStringLiteral(" Apply client overpayments during service entry"),
             dsGlobalSettings,
             {QStringLiteral("From oldest unapplied payment(s)=Y"), QStringLiteral("From most recent unapplied payment(s)=Z"),
              QStringLiteral("Same date as service unapplied payments=S"), QStringLiteral("No=N")});
    // This row belongs to the signed-in user although the row above it is a practice-wide setting.
    // The source argument alone decides whose setting a control edits.
    AddCombo(tshGeneral, lists, 1, "MULTI_PAYMENT_ENTRY_ORDER", QStringLiteral(" Multiple payment entry order"),
             dsUserSettings, {QStringLiteral("Entry order=E"), QStringLiteral("Fee code order=F")});
    general->addLayout(lists);
    // Each entry holds the field, the caption and whether the setting is the user's own. Boxes are
    // added in table order, so reordering the entries reorders the page.
    for (const auto &[field, caption, user] : std::initializer_list<std::tuple<const char *, const char *, bool>>{
             {"ENFORCE_BILLINGRULE", "Maximums to be enforced by default", false},
             {"ENTRY_LASTSERVICEDATE", "Default to last service date entered", false},
             {"FORCE_ONEVISIT_PERDAY", "Force only one visit count per day", false},
             {"USE_MULTIPLE_PAYMENT_PANEL", "Always use multiple-service payment panel", false},
             {"ENFORCE_MINIMUM_DURATION", "Force fee code duration", false},
             {"DURATION_CHARGE_USE_2_DECIMALS", "Calculate minutes/hour to 2 decimal points only", false},
             {"APPOINTMENT_BASED_VISITS", "Visit countdown based on Arrived/Completed appointment(s)", false},
             {"F6_SHOW_FILENUMBER", "Show claim # on Activities by Invoice", true},
             {"USE_FULL_SERVICE_ENTRY_ONLY", "Always use full service entry screen", true},
             {"ENHANCED_F5_SCREENS", "Enhanced Activity by Service listing", true}}) {
        // For example, F6_SHOW_FILENUMBER carries true and binds to dsUserSettings, while
        // ENFORCE_BILLINGRULE carries false and binds to dsGlobalSettings.
        TKCheckBox *c = AddCheck(tshGeneral, general, field, QString::fromLatin1(caption),
                                 user ? dsUserSettings : dsGlobalSettings);
        // Wrapped in QLatin1String so that the text is compared; comparing the two char pointers
        // directly would compare addresses. This is the one box of the loop that is kept in a
        // member.
        if (QLatin1String(field) == QLatin1String("USE_FULL_SERVICE_ENTRY_ONLY"))
            chkFullServiceEntry = c;
    }
    auto *styles = new QGroupBox(QStringLiteral("Default Invoice Style"), tshGeneral);
    auto *stylesGrid = new QGridLayout(styles);
    // Both style boxes start empty. They are held in members so that the view initialization can
    // give them the style list.
    cbxClientInvoiceStyle = AddCombo(styles, stylesGrid, 0, "DEFAULTCLIENT_INVOICESTYLEID",
                                     QStringLiteral(" Default Client Invoice Style"), dsGlobalSettings, {});
    cbxPayorInvoiceStyle = AddCombo(styles, stylesGrid, 1, "DEFAULTPAYOR_INVOICESTYLEID",
                                    QStringLiteral(" Default Payor Invoice Style"), dsGlobalSettings, {});
    general->addWidget(styles);
    auto *rules = new QGroupBox(QStringLiteral("Default Billing Rules"), tshGeneral);
    auto *rulesGrid = new QGridLayout(rules);
    int r = 0;
    // Each rule gets a row with two boxes bound to separate fields, the rule itself and its
    // "Force" companion, so either can be ticked without the other.
    for (const auto &[field, force, caption] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"DEDUCTIBLE_SHOWONLY", "DEDUCTIBLE_SHOWONLY_FORCE", "Client deductible is show only"},
             {"COPAY_SHOWONLY", "COPAY_SHOWONLY_FORCE", "Client copay is show only"}}) {
        auto *row = new QHBoxLayout;
        AddCheck(rules, row, field, QString::fromLatin1(caption), dsGlobalSettings);
        AddCheck(rules, row, force, QStringLiteral("Force"), dsGlobalSettings);
        rulesGrid->addLayout(row, r++, 0);
    }
    general->addWidget(rules);
    // The stretch takes up spare height, which keeps the controls together at the top when the
    // dialog is enlarged.
    general->addStretch(1);
}

// Never shown in this build.
void TKalmoraCustomAccountingDialogModuleForm::BuildLedgerPage()
{
    using namespace KalmoraAccountingSetupLocal;
    auto *ledger = new QVBoxLayout(tshGeneralLedger);
    auto *system = new QGroupBox(QStringLiteral("System Ledger Setup"), tshGeneralLedger);
    auto *systemLayout = new QVBoxLayout(system);
    // Hidden on its own account, apart from the hidden tab: Qt keeps an explicitly hidden child
    // hidden when its parent is shown, so showing the tab would reveal only the export box.
    AddCheck(system, systemLayout, "GL_WRITEDOWN", QStringLiteral("Record write-downs against the original revenue account"),
             dsGlobalSettings)
        ->setVisible(false);
    AddCheck(system, systemLayout, "GL_EXPORT", QStringLiteral("Export GL to file"), dsGlobalSettings);
    ledger->addWidget(system);
    ledger->addStretch(1);
}

void TKalmoraCustomAccountingDialogModuleForm::BuildSitesPage()
{
    using namespace KalmoraAccountingSetupLocal;
    auto *sites = new QVBoxLayout(tshSites);
    auto *text = new QLabel(QStringLiteral("Kalmora can optionally support separate billing and service locations for "
                                           "centralized billing."),
                            tshSites);
    text->setWordWrap(true);
    sites->addWidget(text);
    // The order of the options matters. The view initialization disables button 0 by index, which
    // must remain the "Do not use multiple sites" choice.
    rgpMultipleSites = NewRadios(tshSites, "MULTIPLE_SITE", QStringLiteral("Multiple Sites"), dsGlobalSettings,
                                 {QStringLiteral("Do not use multiple sites=N"), QStringLiteral("Use multiple sites=Y")});
    sites->addWidget(rgpMultipleSites);
    AddCheck(tshSites, sites, "REPORT_DEFAULT_ALLLOCATION", QStringLiteral("All reports to default to ALL locations"),
             dsUserSettings);
    sites->addStretch(1);
}

void TKalmoraCustomAccountingDialogModuleForm::BuildWriteOffPage()
{
    using namespace KalmoraAccountingSetupLocal;
    auto *writeOff = new QGridLayout(tshAutoWriteOff);
    cbxWriteOffPaymentMethod = AddCombo(tshAutoWriteOff, writeOff, 0, "AUTO_WRITEOFF_PAYMENTMETHODID",
                                        QStringLiteral(" Payment method"), dsGlobalSettings, {});
    // Row 0 holds the payment method, so the two code fields take rows 1 and 2. The counter ends
    // at 3, and that empty row receives the stretch which pushes the others up.
    int w = 1;
    for (const auto &[field, caption] : std::initializer_list<std::pair<const char *, const char *>>{
             {"AUTO_WRITEOFF_CLAIMCODE", " Claim code"}, {"AUTO_WRITEOFF_REASONCODE", " Reason code"}}) {
        auto *e = new TKTextEdit(tshAutoWriteOff);
        e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(field));
        // Limits either code to 16 characters while typing.
        e->SetMaxLength(16);
        e->SetDataSource(dsGlobalSettings);
        e->SetFieldName(QString::fromLatin1(field));
        KalmoraAddCaptionedRow(writeOff, w++, 0, QString::fromLatin1(caption), e);
    }
    writeOff->setRowStretch(w, 1);
}

// Runs the base initialization, loads the choices and only then opens the settings, so the lists
// are in place when the stored values reach the controls.
void TKalmoraCustomAccountingDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraAccountingSetupLocal;
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    cbxWriteOffPaymentMethod->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PaymentTypes"), {QString(), -1, -1, KalmoraPracticeCountry()})));
    TStringList styles;
    GetInvoiceStyleList(&styles);
    cbxClientInvoiceStyle->SetItems(styles);
    cbxPayorInvoiceStyle->SetItems(styles);
    // Only the number of lines is used, for the button rule at the end: with 0 or 1 location "Do
    // not use multiple sites" stays selectable, with 2 or more it is disabled.
    const int locations = VarToLines(CallFunc(Lookup, QStringLiteral("Locations"))).size();
    OpenSettings(QStringLiteral("Settings.Global"), QStringLiteral("GLOBAL_SETTING"), dsGlobalSettings);
    // Without a signed-in user the ID becomes 0, and the user settings are still requested with
    // that value.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    OpenSettings(QStringLiteral("Settings.User"), QStringLiteral("USER_SETTING"), dsUserSettings, {QStringLiteral("UserID")},
                 {userID});
    // With two or more offices multiple sites cannot be switched off here.
    rgpMultipleSites->SetButtonEnabled(0, locations < 2);
}

// ---------------------------------------------------------------------------

TKalmoraLedgerAccountListModule::TKalmoraLedgerAccountListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("account(s)");
}

TKalmoraPaymentMethodListModule::TKalmoraPaymentMethodListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("type(s)");
}

TKalmoraLedgerAccountListModuleForm::TKalmoraLedgerAccountListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::LedgerAccounts)
{
    setWindowTitle(QStringLiteral("Ledger Accounts"));
    // The listing needs its right only, rows or not.
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::LedgerAccountsReport, KALMORA_PERMISSION_ACCESS, -1)); };
}

// The screen ID given to the base form is the same one the module class returns from ID(), so the
// two must be changed together.
TKalmoraPaymentMethodListModuleForm::TKalmoraPaymentMethodListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::PaymentAdjustmentMethods)
{
    setWindowTitle(QStringLiteral("Payment Methods"));
    // Printing depends on the access right to the report, which is separate from the right to this
    // list. The handler is assigned after the base constructor has run, so it replaces one set
    // there.
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::PaymentMethodsReport, KALMORA_PERMISSION_ACCESS, -1)); };
    // A method without a ledger account is marked.
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        // Reads the row being painted, not the current record. An account ID of 12 gives an empty
        // text; 0 or a negative ID gives "0".
        AText = VarToInt(grdList->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"), ARow)) > 0 ? QString()
                                                                                             : QStringLiteral("0");
    };
}

void TKalmoraPaymentMethodListModuleForm::BeforeLoad()
{
    // The choices are one string with a line for each item, again as "text=code": Payment stands
    // for P and Adjustment for A.
    SetComboItems(QStringLiteral("STYLE"), QStringLiteral("Payment=P\nAdjustment=A"));
    // The ledger account choices come from the lookup service each time this runs, so accounts
    // added since the last load can be offered.
    SetComboItems(QStringLiteral("LEDGERACCOUNT_ID"),
                  VarToStr(CallFunc(KalmoraAccountingSetupLocal::Lookup, QStringLiteral("Description"),
                                    {QStringLiteral("LEDGERACCOUNT"), -1})));
}
