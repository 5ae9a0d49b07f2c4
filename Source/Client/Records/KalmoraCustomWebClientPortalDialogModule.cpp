/*
 * Builds a tabbed settings dialog in code and binds it to one settings record plus five separately
 * loaded lists. The constructor makes the data sources and pages first, then one Build method
 * fills each page or pair of pages. KCustomModuleFormViewInitialize then loads the settings
 * record, the colours and the policies, and PageChanged loads the remaining lists through
 * LoadList, which keys each list by its dataset name. Edits go into the datasets: cell edits
 * through PostEdits, colours and wordings through their editors, and order changes through
 * MoveRow, which marks the list by that same name. FPolicySelections holds the flagged policies
 * apart from the data and is emptied at each page change.
 */
#include "Records/KalmoraCustomWebClientPortalDialogModule.h"
#include "Records/KalmoraRecordsParts.h"
#include "Records/KalmoraSheetRows.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraBoundRows.h"
#include "Shell/KalmoraResources.h"
#include "FormControls/OrbelCheckBox.h"
#include "ListControls/OrbelComboBox.h"
#include "Editors/OrbelEdits.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "Colors.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QColorDialog>
#include <QPushButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <type_traits>

namespace KalmoraCustomWebClientPortalDialogModuleLocal {

// Every list query and choice list in this form goes to this one service, so the calls differ only
// in function name and arguments.
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The rights checks use this ID, and the module class returns the same constant from ID(), so the
// rights tested belong to the screen that was opened.
constexpr int ModuleID = KalmoraScreens::CustomizeClientPortalSettings;

// The rows of one page or group; the portal's inputs are wider than a
// settings page's.
class TPortalRows : public TKalmoraBoundRows
{
public:
    using TKalmoraBoundRows::TKalmoraBoundRows;

    // Hides the base template of the same name, so the base call has to be qualified or it would
    // recurse. Check and Widget are used from the base unchanged.
    template <class T>
    T *Edit(const char *AName, const QString &ACaption, TKDataSource *ASource, const char *AField,
            const QString &AAfter = QString())
    {
        T *edit = TKalmoraBoundRows::Edit<T>(AName, ACaption, ASource, AField, AAfter);
        // The test is for exactly TKComboBox: a combo box gets at least 220 pixels and any other
        // editor 420, including a class derived from TKComboBox.
        edit->setMinimumWidth(std::is_same_v<T, TKComboBox> ? 220 : 420);
        return edit;
    }
};

// Adds a titled box to the page and returns its empty grid, ready for a TPortalRows to fill. The
// box belongs to the page, and the grid belongs to the box.
QGridLayout *Group(QWidget *APage, QVBoxLayout *APageLayout, const QString &ATitle)
{
    auto *box = new QGroupBox(ATitle, APage);
    auto *grid = new QGridLayout(box);
    // Column 2 alone is given a stretch here, so spare width collects there instead of pulling
    // captions and inputs apart.
    grid->setColumnStretch(2, 1);
    APageLayout->addWidget(box);
    return grid;
}

// Common setup for all five lists. The grid is not placed in a layout here, so each caller must
// add it, and each caller also sets OnBeforeAddRow to decide whether rows may be added.
TKDBGrid *ListGrid(QWidget *APage, const char *AName, TDataSource *ASource)
{
    auto *grid = new TKDBGrid(APage);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnResizing});
    // Y and N are the same letters the flag fields hold, such as the DELETED value given to a new
    // policy.
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    grid->AutoAppendAtEof = false;
    grid->SetDataSource(ASource);
    // No grid row can be deleted directly. Policies go through DeleteFlaggedPolicies instead, and
    // the other lists keep their rows.
    grid->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    return grid;
}

// Adds a bound column and returns it as its own type, so callers can go on to set a maximum
// length, items or a button handler. Field name and caption are read as Latin-1 text.
template <class T>
T *Column(TKDBGrid *AGrid, const char *AField, const char *ACaption, bool AEditable, int AWidth = 150)
{
    auto *c = AGrid->AddColumn<T>();
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    c->SetWidth(AWidth);
    // Only the edit option is added or removed; whatever other options the column type starts with
    // stay as they are.
    c->SetOptions(AEditable ? c->Options() + kcoCanEdit : c->Options() - kcoCanEdit);
    return c;
}

// Makes combo entries whose text and value are the same number. The single arg call replaces both
// %1 marks, so Numbered(1, 3) gives "1=1", "2=2", "3=3". Both ends are included, and the list is
// empty when ATo is below AFrom.
QStringList Numbered(int AFrom, int ATo)
{
    QStringList items;
    for (int i = AFrom; i <= ATo; ++i)
        items << QStringLiteral("%1=%1").arg(i);
    return items;
}

} // namespace KalmoraCustomWebClientPortalDialogModuleLocal

// FPolicySelections is created in the initialiser list because BuildPoliciesPage passes its raw
// pointer to the flag column.
TKalmoraCustomWebClientPortalDialogModuleForm::TKalmoraCustomWebClientPortalDialogModuleForm(QObject *AOwner,
                                                                                               QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent), FPolicySelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraCustomWebClientPortalDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Web Client Portal"));
    dsClientPortal = new TKDataSource(this);
    dsClientPortal->SetNullString(QStringLiteral("<Null>"));
    dsColors = new TDataSource(this);
    dsPolicies = new TDataSource(this);
    dsFeeCodes = new TDataSource(this);
    dsGateways = new TDataSource(this);
    dsLocations = new TDataSource(this);

    // Pages are added in the order they are to appear. General must stay first, because the dialog
    // opens on page index 0.
    auto page = [this](const QString &ACaption) {
        TKCustomPage *p = pgcPages->AddPage(false);
        p->SetCaption(ACaption);
        return p;
    };
    tshGeneral = page(QStringLiteral("General"));
    tshColors = page(QStringLiteral("Color Schemes"));
    tshPolicies = page(QStringLiteral("Policies"));
    tshFeeCodes = page(QStringLiteral("Fee code order"));
    tshPaymentLink = page(QStringLiteral("Payment Link"));
    tshOpenEdge = page(QStringLiteral("OpenEdge"));
    tshPatientPolicies = page(QStringLiteral("Patient Portal Policies"));
    tshLocations = page(QStringLiteral("Location Order"));
    tshPostRegistration = page(QStringLiteral("Post registration instructions"));

    // The builders need the pages as parents and the data sources as binding targets, so both must
    // exist by now. No data is read yet: the grids are bound to sources that are still empty.
    BuildGeneralPage();
    BuildColorsPage();
    BuildPoliciesPage();
    BuildOrderPages();
    BuildPaymentLinkPage();
    BuildOpenEdgePage();
    BuildMemoPages();
    // These are the three grids with editable columns, the same set that PostEdits walks. The two
    // order grids have read-only columns and change only through MoveRow.
    FGrids << grdColors << grdPolicies << grdGateways;
    // Connected after everything is built, so PageChanged cannot run while the grids and actions
    // it works with are still null.
    pgcPages->OnChange = [this](QObject *) { PageChanged(); };
    resize(860, 600);
}

// Booking, registration and self-booking defaults.
void TKalmoraCustomWebClientPortalDialogModuleForm::BuildGeneralPage()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    // All three groups edit the same dsClientPortal record, which the payment, OpenEdge and memo
    // pages share. A field added here therefore needs no loading or saving code of its own, only a
    // column in that record.
    auto *general = new QVBoxLayout(tshGeneral);
    L::TPortalRows defaults(tshGeneral, L::Group(tshGeneral, general, QStringLiteral("Client Portal Defaults")));
    cbxCanBook = defaults.Edit<TKComboBox>("cbxCanBook", QStringLiteral(" Clients can book appointments online"),
                                           dsClientPortal, "CAN_BOOK");
    // Each entry pairs the text shown with the code kept in the field: "Active incident(s) only"
    // stands for A in CAN_BOOK. The codes are stored data, so the texts may be reworded but the
    // letters may not be changed alone.
    cbxCanBook->SetItems(QStringList{QStringLiteral("Not Allow=N"), QStringLiteral("All incidents=Y"),
                                     QStringLiteral("Active incident(s) only=A")});
    defaults.Check("chkCanCancel", QStringLiteral("Clients can cancel appointments"), dsClientPortal, "CAN_CANCEL");
    chkCanChangeContact = defaults.Check("chkCanChangeContact", QStringLiteral("Clients can change contact info (future use)"),
                                         dsClientPortal, "CAN_CHANGE_CONTACT");
    // The stored value is still shown, but it cannot be changed here.
    chkCanChangeContact->setEnabled(false);
    cbxFinancialOption = defaults.Edit<TKComboBox>("cbxFinancialOption", QStringLiteral(" Financial info to show on the portal"),
                                                   dsClientPortal, "FINANCIAL_OPTION");
    cbxFinancialOption->SetItems(QStringList{QStringLiteral("None=N"), QStringLiteral("Total charge/Client portion=T"),
                                             QStringLiteral("Client portion only=C")});
    defaults.Check("chkShowBilledOnly", QStringLiteral("Show invoiced charges only"), dsClientPortal, "SHOW_BILLED_ONLY");
    L::TPortalRows registration(tshGeneral, L::Group(tshGeneral, general, QStringLiteral("Registration Defaults")));
    registration.Check("chkAllowRegistration", QStringLiteral("Allow new patient self registration"), dsClientPortal,
                       "ALLOW_REGISTRATION");
    registration.Check("chkCanEnterInsurance",
                       QStringLiteral("Clients can enter insurance information during registration"), dsClientPortal,
                       "CAN_ENTER_INSURANCE_INFO");
    registration.Check("chkCanReviewTerms", QStringLiteral("Clients can review terms and conditions during registration"),
                       dsClientPortal, "CAN_REVIEW_TERMS_CONDITIONS");
    L::TPortalRows weeks(tshGeneral, L::Group(tshGeneral, general,
                                              QStringLiteral("Weeks allowed for patient to self book appointments on the web")));
    cbxMaxWeeks = weeks.Edit<TKComboBox>("cbxMaxWeeks", QStringLiteral(" Allow to book"), dsClientPortal, "MAX_WEEKS",
                                         QStringLiteral("week(s)"));
    // Offers 1 to 26 weeks, with the number itself as the stored value.
    cbxMaxWeeks->SetItems(L::Numbered(1, 26));
    weeks.Check("chkConfirmationRequired", QStringLiteral("Confirmation required"), dsClientPortal, "CONFIRMATION_REQUIRED");
    weeks.Edit<TKTextEdit>("edtContactMessage", QStringLiteral(" Further contact message"), dsClientPortal, "CONTACT_MESSAGE")
        ->SetMaxLength(1024);
    weeks.Edit<TKTextEdit>("edtConfirmationMessage", QStringLiteral(" Confirmation message"), dsClientPortal,
                           "CONFIRMATION_MESSAGE")
        ->SetMaxLength(1024);
    weeks.Edit<TKTextEdit>("edtLandingPage", QStringLiteral(" Post booking landing Page"), dsClientPortal,
                           "POST_BOOKING_LANDING_PAGE")
        ->SetMaxLength(1024);
    // The stretch takes the spare height, keeping the three groups together at the top.
    general->addStretch(1);
}

void TKalmoraCustomWebClientPortalDialogModuleForm::BuildColorsPage()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    auto *colors = new QVBoxLayout(tshColors);
    grdColors = L::ListGrid(tshColors, "grdColors", dsColors);
    L::Column<TKDBTextColumn>(grdColors, "DESCRIPTION", "Description", false, 220);
    colColor = L::Column<TKDBColorColumn>(grdColors, "COLOR", "Color", true, 120);
    // The cell's button leads to EditColor, which repeats the edit-right check and writes the
    // chosen colour to the current row.
    colColor->OnButtonClick = [this](QObject *, const QString &) { EditColor(); };
    // Together with the delete refusal in ListGrid this fixes the set of colours: only the COLOR
    // value of an existing row can change.
    grdColors->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    colors->addWidget(grdColors);
}

void TKalmoraCustomWebClientPortalDialogModuleForm::BuildPoliciesPage()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    auto *policies = new QVBoxLayout(tshPolicies);
    auto *policyBar = new QToolBar(tshPolicies);
    policies->addWidget(policyBar);
    actNewPolicy = AddToolBarAction(this, policyBar, QStringLiteral("New web policy"));
    policyBar->addSeparator();
    actFlagPolicy = AddToolBarAction(this, policyBar, QStringLiteral("Flag current web policy"));
    actUnflagPolicy = AddToolBarAction(this, policyBar, QStringLiteral("Unflag current web policy"));
    actFlagAllPolicies = AddToolBarAction(this, policyBar, QStringLiteral("Flag all web policies"));
    actUnflagAllPolicies = AddToolBarAction(this, policyBar, QStringLiteral("Unflag all web policies"));
    policyBar->addSeparator();
    actDeletePolicies = AddToolBarAction(this, policyBar, QStringLiteral("Delete selected web policy(s)"));
    grdPolicies = L::ListGrid(tshPolicies, "grdPolicies", dsPolicies);
    auto *policyFlags = grdPolicies->AddColumn<TKDBImageColumn>();
    policyFlags->SetWidth(24);
    policyFlags->SetOptions({kcoCanClick});
    policyFlags->ScaleImages = false;
    // Without the shared resources the column simply gets no image list; the flags still work
    // through the toolbar.
    if (KalmoraGlobalResources)
        policyFlags->SetImages(KalmoraGlobalResources->imgToolBars);
    // The column keeps working with the very list that SetPolicyFlag, DeleteFlaggedPolicies and
    // PageChanged use. That list may be cleared but must not be replaced by another object while
    // the grid is alive.
    KalmoraRecordsParts::HookFlagColumn(policyFlags, FPolicySelections.get(), grdPolicies);
    auto *policyName = L::Column<TKDBTextColumn>(grdPolicies, "POLICY_NAME", "Policy", true, 260);
    policyName->SetMaxLength(128);
    // The cell itself is read-only because wordings can run long; the text is changed through the
    // button and EditWording.
    colWording = L::Column<TKDBButtonColumn>(grdPolicies, "POLICY_WORDING", "Wording", false, 360);
    colWording->OnButtonClick = [this](QObject *, const QString &) { EditWording(); };
    // The two columns have different types, so both are cast to their common base to fit one
    // initialiser list and share a handler.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(policyName), static_cast<TKCustomColumn *>(colWording)})
        c->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
            // The stamp is read for the row being painted, not the current record. Availability is
            // tested first, since the grid can be painted before its list is loaded.
            if (grdPolicies->IsDataSetAvailable() && !grdPolicies->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
                AFont.setStrikeOut(true);
        };
    // Either right is enough to add a policy, and the New action uses the same test. Keep the two
    // alike, or the grid and the toolbar would disagree.
    grdPolicies->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) {
        Allow = Granted(KalmoraCustomWebClientPortalDialogModuleLocal::ModuleID, KALMORA_PERMISSION_ADD)
                || EditGranted();
    };
    policies->addWidget(grdPolicies);
    // A source with no dataset yet, a closed dataset and an empty one all count as having no rows.
    // The order of the tests matters, as the later ones need a dataset.
    const auto hasRows = [](TDataSource *ASource) {
        return ASource->DataSet() && ASource->DataSet()->Active() && !ASource->DataSet()->IsEmpty();
    };
    actNewPolicy->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Granted(KalmoraCustomWebClientPortalDialogModuleLocal::ModuleID, KALMORA_PERMISSION_ADD)
                      || EditGranted());
    };
    actNewPolicy->OnExecute = [this](TCustomAction *) {
        // Append starts the record, and the OnNewRecord handler set in LoadList gives it its ID
        // and DELETED value.
        if (dsPolicies->DataSet())
            dsPolicies->DataSet()->Append();
    };
    for (TCustomAction *a : {actFlagPolicy, actUnflagPolicy, actFlagAllPolicies, actUnflagAllPolicies})
        a->OnUpdate = [this, hasRows](TCustomAction *A) { A->SetEnabled(hasRows(dsPolicies)); };
    // The first argument says whether to flag or unflag, the second whether to do so for all rows
    // or just the current one.
    actFlagPolicy->OnExecute = [this](TCustomAction *) { SetPolicyFlag(true, false); };
    actUnflagPolicy->OnExecute = [this](TCustomAction *) { SetPolicyFlag(false, false); };
    actFlagAllPolicies->OnExecute = [this](TCustomAction *) { SetPolicyFlag(true, true); };
    actUnflagAllPolicies->OnExecute = [this](TCustomAction *) { SetPolicyFlag(false, true); };
    actDeletePolicies->OnUpdate = [this, hasRows](TCustomAction *A) {
        // Deleting needs a flagged policy, not merely a current row, and it needs the edit right:
        // the add right alone does not enable it.
        A->SetEnabled(hasRows(dsPolicies) && FPolicySelections->Count() > 0 && EditGranted());
    };
    actDeletePolicies->OnExecute = [this](TCustomAction *) { DeleteFlaggedPolicies(); };
}

// Fee code and location order.
void TKalmoraCustomWebClientPortalDialogModuleForm::BuildOrderPages()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    const auto hasRows = [](TDataSource *ASource) {
        return ASource->DataSet() && ASource->DataSet()->Active() && !ASource->DataSet()->IsEmpty();
    };
    // Builds one order page and hands its two actions back through the reference parameters. The
    // handlers outlive this call, so they capture the source pointer and dataset name by value.
    // They ask for the dataset each time they run, because it is loaded long after the page is
    // built.
    auto orderPage = [this, hasRows](TKCustomPage *APage, const char *AName, TDataSource *ASource, const char *AField,
                         const char *ACaption, const QString &AUp, const QString &ADown, const QString &ADataSetName,
                         TCustomAction *&AUpAction, TCustomAction *&ADownAction) {
        auto *layout = new QVBoxLayout(APage);
        auto *bar = new QToolBar(APage);
        layout->addWidget(bar);
        AUpAction = AddToolBarAction(this, bar, AUp);
        ADownAction = AddToolBarAction(this, bar, ADown);
        TKDBGrid *grid = L::ListGrid(APage, AName, ASource);
        grid->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
        layout->addWidget(grid);
        AUpAction->OnUpdate = [ASource, hasRows](TCustomAction *A) {
            // RecNo counts from 1. In a list of three, "up" is off on row 1, "down" is off on row
            // 3, and both are on at row 2.
            A->SetEnabled(hasRows(ASource) && ASource->DataSet()->RecNo() > 1);
        };
        ADownAction->OnUpdate = [ASource, hasRows](TCustomAction *A) {
            A->SetEnabled(hasRows(ASource) && ASource->DataSet()->RecNo() < ASource->DataSet()->RecordCount());
        };
        // ADataSetName must be the name PageChanged gives LoadList for this page, since MoveRow
        // marks the change under it.
        AUpAction->OnExecute = [this, ASource, ADataSetName](TCustomAction *) { MoveRow(ASource, ADataSetName, -1); };
        ADownAction->OnExecute = [this, ASource, ADataSetName](TCustomAction *) { MoveRow(ASource, ADataSetName, 1); };
        return std::make_pair(grid, ACaption ? AField : AField);
    };
    grdFeeCodes = orderPage(tshFeeCodes, "grdFeeCodes", dsFeeCodes, "CODE", "Code", QStringLiteral("Move fee code up"),
                            QStringLiteral("Move fee code down"), QStringLiteral("Web.FeeCodeOrder"), actFeeUp, actFeeDown)
                      .first;
    L::Column<TKDBTextColumn>(grdFeeCodes, "CODE", "Code", false, 120);
    L::Column<TKDBTextColumn>(grdFeeCodes, "DESCRIPTION", "Description", false, 360);
    grdLocations = orderPage(tshLocations, "grdLocations", dsLocations, "LOCATION", "Location",
                             QStringLiteral("Move location up"), QStringLiteral("Move location down"),
                             QStringLiteral("Web.LocationOrder"), actLocationUp, actLocationDown)
                       .first;
    L::Column<TKDBTextColumn>(grdLocations, "LOCATION", "Location", false, 360);
}

void TKalmoraCustomWebClientPortalDialogModuleForm::BuildPaymentLinkPage()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    auto *payment = new QVBoxLayout(tshPaymentLink);
    auto *paymentGrid = new QGridLayout;
    payment->addLayout(paymentGrid);
    payment->addStretch(1);
    L::TPortalRows paymentRows(tshPaymentLink, paymentGrid);
    paymentRows.Edit<TKTextEdit>("edtPaymentWording", QStringLiteral(" Portal Payment Wording"), dsClientPortal,
                                 "PAYMENT_WORDING");
    paymentRows.Edit<TKTextEdit>("edtPaymentWebsite", QStringLiteral(" Portal Payment Website"), dsClientPortal,
                                 "PAYMENT_WEBSITE");
}

// OpenEdge: the gateway account of each office.
void TKalmoraCustomWebClientPortalDialogModuleForm::BuildOpenEdgePage()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    auto *openEdge = new QVBoxLayout(tshOpenEdge);
    auto *openEdgeGrid = new QGridLayout;
    openEdge->addLayout(openEdgeGrid);
    L::TPortalRows openEdgeRows(tshOpenEdge, openEdgeGrid);
    cbxGlobalPayments = openEdgeRows.Edit<TKComboBox>("cbxGlobalPayments", QStringLiteral(" Base Global Payments on"),
                                                      dsClientPortal, "ZARIRUDARIRED_LOCATION");
    cbxGlobalPayments->SetItems(QStringList{QStringLiteral("Billing location=B"), QStringLiteral("Service location=S")});
    // Explains why the combo box above may be disabled: KCustomModuleFormViewInitialize locks it
    // while the pending payment query returns rows.
    auto *note = new QLabel(
        QStringLiteral("NOTE: Changing location setting will be available only if all online payments are applied."),
        tshOpenEdge);
    note->setWordWrap(true);
    openEdgeRows.Widget(note);
    grdGateways = L::ListGrid(tshOpenEdge, "grdGateways", dsGateways);
    grdGateways->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    L::Column<TKDBTextColumn>(grdGateways, "LOCATION", "Location", false, 200);
    L::Column<TKDBTextColumn>(grdGateways, "XCHARGE_AUTHKEY", "Auth Key", true)->SetMaxLength(32);
    L::Column<TKDBTextColumn>(grdGateways, "XCHARGE_WEBID", "Web ID", true, 100)->SetMaxLength(16);
    L::Column<TKDBTextColumn>(grdGateways, "XCHARGE_TERMINALID", "Terminal ID", true, 100)->SetMaxLength(8);
    L::Column<TKDBTextColumn>(grdGateways, "XCHARGE_EMAIL", "Notification Email", true, 180)->SetMaxLength(64);
    // The choices of this column and the next are not known yet; KCustomModuleFormViewInitialize
    // fills them from the service.
    colPaymentMethod = L::Column<TKDBComboBoxColumn>(grdGateways, "XCHARGE_PAYMENTMETHOD", "Payment Method", true);
    colWebUser = L::Column<TKDBComboBoxColumn>(grdGateways, "XCHARGE_WEB_USERID", "Automatically\r\nApplied by User", true);
    // The grid takes all the spare height, so the settings rows above it keep their natural size.
    openEdge->addWidget(grdGateways, 1);
}

// The two policy memos and the post-registration instructions.
void TKalmoraCustomWebClientPortalDialogModuleForm::BuildMemoPages()
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    // Binds one memo to a text field of the settings record. Each row gets stretch 1, so the two
    // memos on the patient page share the height equally and a lone memo fills its page.
    auto memo = [this](TKCustomPage *APage, QGridLayout *AGrid, int ARow, const char *AName, const QString &ACaption,
                       const char *AField) {
        auto *m = new TKMemo(APage);
        m->setObjectName(QString::fromLatin1(AName));
        m->SetDataSource(dsClientPortal);
        m->SetFieldName(QString::fromLatin1(AField));
        KalmoraAddCaptionedRow(AGrid, ARow, 0, ACaption, m);
        AGrid->setRowStretch(ARow, 1);
    };
    auto *patient = new QGridLayout(tshPatientPolicies);
    memo(tshPatientPolicies, patient, 0, "memPatientPolicy", QStringLiteral("\r\nPatient\r\nPortal Policy"), "PATIENT_POLICY");
    memo(tshPatientPolicies, patient, 1, "memCancellationPolicy",
         QStringLiteral("\r\nPatient Online\r\nCancellation\r\nPolicy"), "PATIENT_CANCELLATION_POLICY");
    auto *postReg = new QGridLayout(tshPostRegistration);
    memo(tshPostRegistration, postReg, 0, "memPostRegistration", QStringLiteral("\r\nPost \r\nRegistration \r\nInstructions"),
         "PATIENT_POSTREG_POLICY");
}

// Defined here and not in the header, where TStringList is only declared: destroying the
// unique_ptr needs the complete type.
TKalmoraCustomWebClientPortalDialogModuleForm::~TKalmoraCustomWebClientPortalDialogModuleForm() = default;

bool TKalmoraCustomWebClientPortalDialogModuleForm::EditGranted() const
{
    return Granted(KalmoraCustomWebClientPortalDialogModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT);
}

// Opens a list once and registers it under ADataSetName. A name already registered answers true
// without a query, so edits made to a loaded list survive later page visits, and new arguments
// have no effect on it. A failed query registers nothing and answers false, so the next visit
// tries again.
bool TKalmoraCustomWebClientPortalDialogModuleForm::LoadList(const QString &ADataSetName, const QString &AFunc,
                                                             TDataSource *ASource, const QStringList &AParams,
                                                             const QVariantList &AArgs)
{
    if (DataSetByName(ADataSetName))
        return true;
    TDataSet *ds = OpenQuery(KalmoraCustomWebClientPortalDialogModuleLocal::Lookup, AFunc, AParams, AArgs);
    if (!ds)
        return false;
    AddDataSource(ADataSetName, ASource, ds);
    // A new policy is numbered and live, whenever its list was loaded.
    if (ADataSetName == QLatin1String("Web.Policies")) {
        // Any handler already on the dataset is kept and called first, so what it sets up is not
        // lost and the values below have the last word.
        auto tracked = ds->OnNewRecord;
        ds->OnNewRecord = [this, tracked](TDataSet &D) {
            if (tracked)
                tracked(D);
            // The number is fetched when the row is created, not when it is saved, so an unsaved
            // policy already has its ID. This costs one service call for each new row.
            D.FieldByName(QStringLiteral("ID"))->SetAsInteger(VarToInt(CallFunc(
                QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_WEBPORTAL_POLICY"), 1})));
            D.FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        };
    }
    return true;
}

void TKalmoraCustomWebClientPortalDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                  TKCustomModule *AModule)
{
    namespace L = KalmoraCustomWebClientPortalDialogModuleLocal;
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const int country = KalmoraPracticeCountry();
    // The payment types depend on the practice's country. Both choice lists are filled before the
    // gateways are loaded, so their codes can be shown as text from the start.
    colPaymentMethod->Items = VarToLines(CallFunc(L::Lookup, QStringLiteral("PaymentTypes"), {QString(), -1, -1, country}));
    colWebUser->Items = VarToLines(CallFunc(L::Lookup, QStringLiteral("Users"), {}));
    // The query only answers whether rows exist, and the unique_ptr frees it at the end of the
    // statement. The location choice is open only with no rows and with the edit right; if the
    // query cannot be opened, the combo box is left as it was.
    if (std::unique_ptr<TDataSet> pending{OpenQuery(L::Lookup, QStringLiteral("PENDINGPAYMENT_EXISTS"), QStringList{},
                                                    QVariantList{})})
        cbxGlobalPayments->setEnabled(pending->IsEmpty() && EditGranted());
    // Each load runs only if the one before succeeded, so a failure does not set off further
    // queries. Colours and policies are thus loaded at opening, and PageChanged normally finds
    // them already there.
    if (OpenSettings(QStringLiteral("Web.ClientPortal"), QStringLiteral("WEB_SETTINGS"), dsClientPortal)
        && LoadList(QStringLiteral("Web.Colors"), QStringLiteral("WEB_COLORS"), dsColors))
        LoadList(QStringLiteral("Web.Policies"), QStringLiteral("WEB_POLICIES"), dsPolicies);
    // Without the edit right everything shows and only Cancel works.
    if (!EditGranted()) {
        // This has to come before the next line, which turns Cancel back on so that the dialog can
        // still be closed.
        SetReadOnly(true);
        btnCancel->setEnabled(true);
    }
    pgcPages->SetActivePageIndex(0);
}

void TKalmoraCustomWebClientPortalDialogModuleForm::ShowPage(TKCustomPage *APage)
{
    pgcPages->SetActivePage(APage);
    // Called directly so the page is prepared even if selecting it raised no change event. Running
    // twice does no harm: the flags are already clear and the list is already registered.
    PageChanged();
}

void TKalmoraCustomWebClientPortalDialogModuleForm::PageChanged()
{
    // Flags never outlive a page change, so a delete cannot act on policies that were flagged
    // before the user went elsewhere.
    FPolicySelections->Clear();
    TKCustomPage *page = pgcPages->ActivePage();
    // Stays null for pages without a list, such as General and the memo pages, which then load
    // nothing and leave the focus alone.
    TKDBGrid *grid = nullptr;
    if (page == tshColors) {
        LoadList(QStringLiteral("Web.Colors"), QStringLiteral("WEB_COLORS"), dsColors);
        grid = grdColors;
    } else if (page == tshPolicies) {
        LoadList(QStringLiteral("Web.Policies"), QStringLiteral("WEB_POLICIES"), dsPolicies);
        grid = grdPolicies;
    } else if (page == tshFeeCodes) {
        // The fee codes are the one list that takes an argument, the practice's country.
        const int country = KalmoraPracticeCountry();
        LoadList(QStringLiteral("Web.FeeCodeOrder"), QStringLiteral("WEBPORTAL_FEES"), dsFeeCodes,
                 {QStringLiteral("CountryID")}, {country});
        grid = grdFeeCodes;
    } else if (page == tshOpenEdge) {
        LoadList(QStringLiteral("Web.ZariruDarired"), QStringLiteral("WEBPORTAL_ZARIRUDARIREDS"), dsGateways);
        grid = grdGateways;
    } else if (page == tshLocations) {
        LoadList(QStringLiteral("Web.LocationOrder"), QStringLiteral("WEBPORTAL_LOCATIONS"), dsLocations);
        grid = grdLocations;
    }
    // The grid may not be on screen or may be disabled; the focus is then left where it is.
    if (grid && grid->isVisible() && grid->isEnabled())
        grid->setFocus();
}

// Moves values still being typed in a grid cell into the dataset, so that they are part of what is
// saved. Grids whose list was never loaded have no dataset and are passed over.
void TKalmoraCustomWebClientPortalDialogModuleForm::PostEdits()
{
    for (TKDBGrid *grid : {grdColors, grdPolicies, grdGateways})
        if (grid->IsDataSetAvailable())
            grid->ApplyChanges();
}

void TKalmoraCustomWebClientPortalDialogModuleForm::SetPolicyFlag(bool AFlagged, bool AAll)
{
    KalmoraSetRowFlags(dsPolicies->DataSet(), FPolicySelections.get(), AFlagged, AAll);
    // The flags live in FPolicySelections and not in the dataset, so the grid is told to repaint.
    grdPolicies->update();
}

// Works on the flagged rows, not the current one. The edit right is tested again because the
// method is public and can be called without the action.
void TKalmoraCustomWebClientPortalDialogModuleForm::DeleteFlaggedPolicies()
{
    if (!dsPolicies->DataSet() || !EditGranted())
        return;
    // A name still being typed is applied first, so the rows are complete before they are marked.
    grdPolicies->ApplyChanges();
    // The user's ID is passed along with the rows, or 0 when nobody is logged in. Rows that carry
    // a DELETE_STAMP afterwards stay in the list, struck out by the cell formatting.
    KalmoraToggleDeleted(dsPolicies->DataSet(), FPolicySelections.get(), false, LoginUser() ? LoginUser()->ID() : 0,
                         nullptr);
    grdPolicies->update();
}

void TKalmoraCustomWebClientPortalDialogModuleForm::MoveRow(TDataSource *ASource, const QString &ADataSetName, int ADelta)
{
    // The list is marked as changed only if a swap took place, so a refused move causes no save.
    // With row 3 current, -1 trades it with row 2 and 1 with row 4.
    if (KalmoraSwapRows(ASource->DataSet(), ADelta))
        MarkChanged(ADataSetName);
}

void TKalmoraCustomWebClientPortalDialogModuleForm::EditColor()
{
    TDataSet *ds = dsColors->DataSet();
    if (!ds || ds->IsEmpty() || !EditGranted())
        return;
    // The field holds a TColor as an integer while the dialog works with QColor, so the value is
    // converted here and back again before it is written.
    QColor color = ColorToQColor(TColor(ds->FieldByName(QStringLiteral("COLOR"))->AsInteger()));
    bool ok = false;
    // When PickColor is set it replaces the dialog; it changes the colour in place and answers
    // whether to keep it.
    if (PickColor) {
        ok = PickColor(color);
    } else {
        const QColor chosen = QColorDialog::getColor(color, this, QString());
        // QColorDialog returns an invalid colour on Cancel. The method then leaves before anything
        // is written.
        ok = chosen.isValid();
        color = chosen;
    }
    if (!ok)
        return;
    // The record is put into edit state only after the choice is made, so a cancelled dialog
    // leaves the row untouched.
    ds->Edit();
    ds->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(int(QColorToColor(color)));
    ds->Post();
}

void TKalmoraCustomWebClientPortalDialogModuleForm::EditWording()
{
    TDataSet *ds = dsPolicies->DataSet();
    // Applies a policy name still being typed, so the title built below shows the new name.
    grdPolicies->ApplyChanges();
    if (!ds || ds->IsEmpty() || !EditGranted())
        return;
    // Closes a pending edit or insert before the editor opens. A new policy is therefore posted to
    // the dataset even if the wording is then cancelled.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Post();
    const QString title = QStringLiteral("Wording for %1").arg(ds->FieldByName(QStringLiteral("POLICY_NAME"))->AsString());
    QString text = ds->FieldByName(QStringLiteral("POLICY_WORDING"))->AsString();
    bool ok = false;
    if (EditText) {
        ok = EditText(title, text);
    } else {
        TKalmoraCommentDialogForm dialog(this);
        // The comment dialog requires this variable, but its value is not used afterwards; only
        // the text is kept.
        bool attachment = false;
        ok = dialog.Execute(title, false, text, attachment, 0);
    }
    if (!ok)
        return;
    ds->Edit();
    ds->FieldByName(QStringLiteral("POLICY_WORDING"))->SetAsString(text);
    ds->Post();
}

namespace KalmoraCustomWebClientPortalDialogModuleLocal {
// Constructed during static initialisation, so no other code here has to call it. The template
// argument names the module class, whose FormClass leads to the form above.
const TKalmoraModuleRegistrar<TKalmoraCustomWebClientDialogModule> Registrar;
} // namespace KalmoraCustomWebClientPortalDialogModuleLocal
