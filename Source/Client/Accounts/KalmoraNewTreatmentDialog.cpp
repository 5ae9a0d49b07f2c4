/*
 * Builds and runs the modal entry that prices service charges and posts them. Add fills it from a
 * "LastTransaction" query and Adjust from a service handed in; both load party rows, statistics,
 * rates and shares before the dialog shows. FCharges owns the charges, one for a fee or several
 * for a package. Change handlers write the controls into the charges and
 * CalculateBillingPartyAmounts writes the results back, with FUpdating stopping the echo between
 * the two. OK validates, posts into one batch and then commits charge by charge; a failure takes
 * back what is not yet committed.
 */
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "Accounts/KalmoraServiceFields.h"
#include "FieldValue.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "Accounts/KalmoraBillingPartyGrid.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Accounts/KalmoraNewTreatmentSplittingDialog.h"
#include "Accounts/KalmoraSplitInfoDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelBalloonHint.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraNewIncidentStatisticsDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QAction>
#include <algorithm>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace KalmoraNewTreatmentDialogLocal {
using KalmoraServiceFields::ReadChargeCounts;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int SeeAmounts = KalmoraActionRights::SeeAmounts, ChangeAmounts = KalmoraActionRights::ChangeAmounts, OtherProviders = KalmoraActionRights::PostForOtherProviders, OtherProvidersNotes = KalmoraActionRights::OtherProvidersNotes;

// Creates a right-sized number edit for the count row; the caller passes 0 decimals for counts and
// 2 for the amount. Negative input is allowed because a charge may lie below zero, a case
// AcceptPartyAmount handles with its own limits.
TKNumericEdit *CountEdit(QWidget *AParent, const char *AName, int APrecision)
{
    auto *e = new TKNumericEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetPrecision(APrecision);
    e->SetAllowNegative(true);
    e->setMinimumHeight(22);
    return e;
}

// A flag's box; its caption is a label of its own, set beside it.
TKCheckBox *FlagBox(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *c = new TKCheckBox(AParent);
    c->setObjectName(QString::fromLatin1(AName));
    // CreateFlagBoxes reads this property back to build the label beside the box, so the caption
    // is given in one place.
    c->setProperty("Caption", ACaption);
    c->setToolTip(ACaption);
    c->setMinimumSize(16, 16);
    return c;
}

// The mark starts hidden; UpdateRequiredLabels shows it when the fee of a single charge asks for
// that count.
QLabel *RequiredLabel(QWidget *AParent, const char *AName)
{
    auto *l = new QLabel(QStringLiteral("Required"), AParent);
    l->setObjectName(QString::fromLatin1(AName));
    l->setStyleSheet(QStringLiteral("color: #c0392b; font-size: 8pt;"));
    l->hide();
    return l;
}
} // namespace KalmoraNewTreatmentDialogLocal

// Shared by both ways a charge is read from a dataset. The extension type has a different column
// name in each, so the caller passes it: FEE_EXTENSIONTYPEID for "LastTransaction",
// EXTENSIONTYPE_ID for "SERVICE_CHARGE". With AEMR false the progress note flag stays off whatever
// the row says.
void KalmoraServiceFields::ReadChargeCounts(TKalmoraCharge &c, TDataSet *ds, const char *ATypeField, bool AEMR)
{
    c.Duration = FieldValue::Integer(ds, "DURATION");
    c.Visits = FieldValue::Integer(ds, "VISITS");
    c.Quantity = FieldValue::Integer(ds, "QUANTITY");
    c.Units = FieldValue::Money(ds, "UNITS");
    c.AllowCompensation = FieldValue::Yes(ds, "ALLOW_COMPENSATION");
    c.ProgressNoteRequired = AEMR && FieldValue::Yes(ds, "PROGRESSNOTE_REQUIRED");
    c.SplitInfoRequired = FieldValue::Yes(ds, "SPLITINFO_REQUIRED");
    c.IsTimedFeeCode = FieldValue::Yes(ds, "TIMED_FEECODE");
    c.ChargeClientOnly = FieldValue::Yes(ds, "CLIENT_ONLY");
    c.Modifier1 = FieldValue::Text(ds, "MODIFIER_CODE1");
    c.Modifier2 = FieldValue::Text(ds, "MODIFIER_CODE2");
    c.Modifier3 = FieldValue::Text(ds, "MODIFIER_CODE3");
    c.Modifier4 = FieldValue::Text(ds, "MODIFIER_CODE4");
    c.UnitDuration = FieldValue::Integer(ds, "UNIT_DURATION");
    c.FeeExtensionTypeID = FieldValue::Integer(ds, ATypeField);
}

// Controls are built before the Connect steps, because those dereference the control pointers and
// copy some of them into handlers. The fee list starts as an empty TStringList that collects the
// fee lines of posted charges until Add hands them to the caller.
TKalmoraNewTreatmentDialogForm::TKalmoraNewTreatmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FTransactionFees(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraNewTreatmentDialogForm"));
    setWindowTitle(QStringLiteral("New Treatments"));
    // No close box: the entry ends with OK or Cancel only.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinMaxButtonsHint)
                   & ~Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral(" New Treatments For "));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    root->addLayout(body, 1);

    // The entry's header and counts.
    auto *left = new QVBoxLayout;
    body->addLayout(left, 3);
    CreateEntryFields(left);
    CreateCountEdits(left);
    CreateModifierBoxes(left);
    CreateFlagBoxes(left);
    // Who pays, the incident's codes and what was charged before.
    auto *right = new QVBoxLayout;
    body->addLayout(right, 4);
    CreateSplittingGroup(right);
    CreateStatisticsGroup(right);
    CreateCurrentTransactionsGrid(root);
    CreateButtonRow(root);

    ConnectListSources();
    ConnectEditors();
    ConnectGrids();

    cbxForcePQRSFuncEntry->SetAsValue(QStringLiteral("0"));
    chkProgressNoteRequired->SetChecked(false);
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    chkProgressNoteRequired->setVisible(emr);
    // The caption is a separate label, found by the name CreateFlagBoxes gives it: the box's
    // object name followed by "Caption". Renaming either one would leave a lone caption standing
    // when the box is hidden.
    if (auto *caption = findChild<QLabel *>(QStringLiteral("chkProgressNoteRequiredCaption")))
        caption->setVisible(emr);
    resize(1060, 720);
}

// The incident, date, fee, description, providers and locations.
void TKalmoraNewTreatmentDialogForm::CreateEntryFields(QVBoxLayout *ALeft)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    auto *form = new QGridLayout;
    ALeft->addLayout(form);
    int row = 0;
    // Adds one captioned control and moves on to the next grid row, so the order of the calls
    // below is the order on screen.
    const auto field = [&](const QString &ACaption, QWidget *AControl, int ASpan = 3) {
        KalmoraAddCaptionedRow(form, row, 0, ACaption, AControl, ASpan);
        ++row;
    };
    cbxIncidents = Named(new TKComboBox(this), "cbxIncidents");
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        // The incident list draws its own items so that marked incidents can look different;
        // Handled tells the combo that the item is already painted.
        DrawMarkedListItem(*cbxIncidents->Items(), ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    field(QStringLiteral(" Incident"), cbxIncidents);
    edtServiceDate = new TKCalendarEdit(this);
    edtServiceDate->setObjectName(QStringLiteral("edtServiceDate"));
    field(QStringLiteral(" Service date"), edtServiceDate);
    cbxFeeCodes = Named(new TKComboBox(this), "cbxFeeCodes");
    cbxFeeCodes->SetDropdownCount(20);
    cbxFeeCodes->SetDropdownWidth(420);
    field(QStringLiteral(" Fee item"), cbxFeeCodes);
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetMaxLength(128);
    field(QStringLiteral(" Description"), edtDescription);
    cbxTreatingProviders = Named(new TKComboBox(this), "cbxTreatingProviders");
    // With this set, SetComboValue clears a provider ID that is not among the items. The location
    // combos do not set it and keep such a value.
    cbxTreatingProviders->SetResetValueWhenNotInList(true);
    field(QStringLiteral(" Performed by"), cbxTreatingProviders);
    cbxBillingProviders = Named(new TKComboBox(this), "cbxBillingProviders");
    cbxBillingProviders->SetResetValueWhenNotInList(true);
    field(QStringLiteral(" Billing provider"), cbxBillingProviders);
    cbxLocationCodes = Named(new TKComboBox(this), "cbxLocationCodes");
    field(QStringLiteral(" Location code"), cbxLocationCodes);
    cbxTreatmentLocations = Named(new TKComboBox(this), "cbxTreatmentLocations");
    field(QStringLiteral(" Treatment location"), cbxTreatmentLocations);
}

// Duration, visits, quantity, units and amount, each with its "Required" mark.
void TKalmoraNewTreatmentDialogForm::CreateCountEdits(QVBoxLayout *ALeft)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    edtDuration = CountEdit(this, "edtDuration", 0);
    edtVisits = CountEdit(this, "edtVisits", 0);
    edtQuantity = CountEdit(this, "edtQuantity", 0);
    edtUnits = CountEdit(this, "edtUnits", 0);
    edtAmount = CountEdit(this, "edtAmount", 2);
    lblDurationRequired = RequiredLabel(this, "lblDurationRequired");
    lblVisitsRequired = RequiredLabel(this, "lblVisitsRequired");
    lblQuantityRequired = RequiredLabel(this, "lblQuantityRequired");
    lblUnitsRequired = RequiredLabel(this, "lblUnitsRequired");
    lblAmountRequired = RequiredLabel(this, "lblAmountRequired");
    // Caption, edit and mark of one count share a column of the grid, so an entry's position here
    // is its place from left to right. The loop below runs to 5 and must follow the length of this
    // table.
    const struct
    {
        const char *Caption;
        TKNumericEdit *Edit;
        QLabel *Mark;
    } counts[] = {{" Duration", edtDuration, lblDurationRequired}, {" Visits", edtVisits, lblVisitsRequired},
                  {" Quantity", edtQuantity, lblQuantityRequired}, {" Units", edtUnits, lblUnitsRequired},
                  {"Amount", edtAmount, lblAmountRequired}};
    auto *countGrid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        countGrid->addWidget(KalmoraCaptionFor(counts[i].Edit, QLatin1String(counts[i].Caption)), 0, i);
        countGrid->addWidget(counts[i].Edit, 1, i);
        countGrid->addWidget(counts[i].Mark, 2, i);
    }
    ALeft->addLayout(countGrid);
}

// The four modifier combos.
void TKalmoraNewTreatmentDialogForm::CreateModifierBoxes(QVBoxLayout *ALeft)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    auto *modifiers = new QGridLayout;
    // Pointers to the member pointers, so that one loop can both create the four combos and store
    // them in their members.
    TKComboBox **boxes[] = {&cbxModifier1, &cbxModifier2, &cbxModifier3, &cbxModifier4};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = Named(new TKComboBox(this), QStringLiteral("cbxModifier%1").arg(i + 1).toLatin1().constData());
        modifiers->addWidget(KalmoraCaptionFor(*boxes[i], QStringLiteral(" Modifier %1").arg(i + 1)), 0, i);
        modifiers->addWidget(*boxes[i], 1, i);
    }
    ALeft->addLayout(modifiers);
}

// The flags, the forced measure entry and the special price note.
void TKalmoraNewTreatmentDialogForm::CreateFlagBoxes(QVBoxLayout *ALeft)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    auto *flags = new QGridLayout;
    chkAtHome = FlagBox(this, "chkAtHome", QStringLiteral("At home"));
    chkNoCompensation = FlagBox(this, "chkNoCompensation", QStringLiteral("No Compensation"));
    chkProgressNoteRequired = FlagBox(this, "chkProgressNoteRequired", QStringLiteral("Require Progress Note"));
    int col = 0;
    for (TKCheckBox *c : {chkAtHome, chkNoCompensation, chkProgressNoteRequired}) {
        auto *pair = new QHBoxLayout;
        pair->addWidget(c);
        auto *caption = new QLabel(c->property("Caption").toString(), this);
        // The label becomes the buddy of its box, which ties the two together for Qt although the
        // box itself shows no text.
        caption->setBuddy(c);
        // The caption goes with its box.
        caption->setObjectName(c->objectName() + QStringLiteral("Caption"));
        pair->addWidget(caption);
        pair->addStretch();
        flags->addLayout(pair, 0, col++);
    }
    lblForcePQRSFuncEntry = new QLabel(QStringLiteral(" Force MIPS/Functional Entry"), this);
    cbxForcePQRSFuncEntry = Named(new TKComboBox(this), "cbxForcePQRSFuncEntry");
    // Each item pairs a caption with its value after the equals sign. Add returns that value as a
    // number, so "Discharge" comes back as -1 and "None" as 0, the value the constructor selects.
    cbxForcePQRSFuncEntry->SetItems(
        QStringList{QStringLiteral("None=0"), QStringLiteral("Initial/Interim=1"), QStringLiteral("Discharge=-1")});
    flags->addWidget(lblForcePQRSFuncEntry, 1, 0);
    flags->addWidget(cbxForcePQRSFuncEntry, 1, 1);
    // Both stay hidden until LoadFromLastTransaction finds a row with a measure count of at least
    // 1 and the settings allow a forced entry.
    lblForcePQRSFuncEntry->hide();
    cbxForcePQRSFuncEntry->hide();
    ALeft->addLayout(flags);
    lblSpecialPrice = new QLabel(this);
    lblSpecialPrice->setObjectName(QStringLiteral("lblSpecialPrice"));
    lblSpecialPrice->hide();
    ALeft->addWidget(lblSpecialPrice);
}

// The paying parties and the split buttons.
void TKalmoraNewTreatmentDialogForm::CreateSplittingGroup(QVBoxLayout *ARight)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    gbxSplitting = new QGroupBox(QStringLiteral("Splitting"), this);
    auto *splitting = new QVBoxLayout(gbxSplitting);
    grdBillingParties = new TKGrid(gbxSplitting);
    grdBillingParties->setObjectName(QStringLiteral("grdBillingParties"));
    grdBillingParties->SetOptions({kgoHeader, kgoGrid, kgoSelectRow});
    grdBillingParties->TrueString = QStringLiteral("Y");
    grdBillingParties->FalseString = QStringLiteral("N");
    splitting->addWidget(grdBillingParties);
    auto *splitButtons = new QHBoxLayout;
    btnSplitting = new QPushButton(QStringLiteral("Manual Split..."), gbxSplitting);
    btnSplitting->setObjectName(QStringLiteral("btnSplitting"));
    btnSplitInfo = new QPushButton(QStringLiteral("Fee Split Info..."), gbxSplitting);
    btnSplitInfo->setObjectName(QStringLiteral("btnSplitInfo"));
    // Shown once a single charge is loaded whose fee requires split info and the user may see
    // amounts.
    btnSplitInfo->hide();
    splitButtons->addWidget(btnSplitting);
    splitButtons->addWidget(btnSplitInfo);
    splitButtons->addStretch();
    splitting->addLayout(splitButtons);
    ARight->addWidget(gbxSplitting, 2);
}

// The incident's diagnosis, injury and body part codes.
void TKalmoraNewTreatmentDialogForm::CreateStatisticsGroup(QVBoxLayout *ARight)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    GroupBox2 = new QGroupBox(QStringLiteral("Statistics"), this);
    auto *statistics = new QVBoxLayout(GroupBox2);
    grdStatistics = new TKGrid(GroupBox2);
    grdStatistics->setObjectName(QStringLiteral("grdStatistics"));
    grdStatistics->SetOptions({kgoHeader, kgoGrid});
    grdStatistics->TrueString = QStringLiteral("Y");
    grdStatistics->FalseString = QStringLiteral("N");
    {
        auto *tick = grdStatistics->AddColumn<TKCheckBoxColumn>();
        tick->SetName(QStringLiteral("colCheck"));
        tick->SetWidth(24);
        tick->SetOptions({kcoCanClick, kcoCanEdit});
        // The order is fixed in two places: the column constants such as colDiagCode index into
        // it, and LoadStatistics adds its cells in the same sequence after the tick. A column
        // inserted here has to be inserted there too.
        const struct
        {
            const char *Name, *Caption;
            int Width;
        } cols[] = {{"colDiagCode", "Diagnosis", 70},   {"colDiagDescrip", "Description", 180},
                    {"col7ThLetter", "7th", 28},        {"colBodyPart", "Body Part", 70},
                    {"colInjury", "Injury", 70},        {"colOriginalCheck", "", 0},
                    {"colDeleted", "", 0},              {"colDelisted", "", 0}};
        for (const auto &c : cols) {
            auto *column = grdStatistics->AddColumn<TKTextColumn>();
            column->SetName(QLatin1String(c.Name));
            column->Header()->SetCaption(QLatin1String(c.Caption));
            column->SetWidth(c.Width);
            // The description takes the width the codes leave.
            column->SetOptions(qstrcmp(c.Name, "colDiagDescrip") == 0 ? TKColumnOptions{kcoCanClick, kcoAutoSize}
                                                                      : TKColumnOptions{kcoCanClick});
            // Zero width marks the columns that carry data for the code and not for the user: the
            // tick as loaded, and the deleted and delisted flags that the cell formatting and
            // CheckStatistics read.
            if (c.Width == 0)
                column->SetVisible(false);
        }
        grdStatistics->Columns()->GetItem(col7ThLetter)->SetAlignment(taCenter);
    }
    statistics->addWidget(grdStatistics);
    auto *statButtons = new QHBoxLayout;
    btnNewIncidentStatistics = new QPushButton(QStringLiteral("New Incident Diagnosis, Injury, Body part Codes"), GroupBox2);
    btnNewIncidentStatistics->setObjectName(QStringLiteral("btnNewIncidentStatistics"));
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), GroupBox2);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    statButtons->addWidget(btnNewIncidentStatistics);
    statButtons->addWidget(btnSelectAll);
    statButtons->addStretch();
    statistics->addLayout(statButtons);
    ARight->addWidget(GroupBox2, 2);
}

// What was charged before.
void TKalmoraNewTreatmentDialogForm::CreateCurrentTransactionsGrid(QVBoxLayout *ARoot)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    grdCurrentTransactions = new TKGrid(this);
    grdCurrentTransactions->setObjectName(QStringLiteral("grdCurrentTransactions"));
    grdCurrentTransactions->SetOptions({kgoHeader, kgoGrid, kgoSelectRow, kgoFooter});
    // The user cannot edit what was charged before; LoadCurrentTransactions lifts this for a
    // moment to empty the grid.
    grdCurrentTransactions->ReadOnly = true;
    {
        // LoadCurrentTransactions fills the rows in this order and uses fixed positions: 1 and 2
        // carry the footer total, and 6 is the amount that ShowAmountColumns hides.
        const struct
        {
            const char *Name, *Caption;
            int Width;
        } cols[] = {{"SERVICE_DATE", "Date", 74},      {"CHARGED_TO", "Charged to", 200},
                    {"TRANS_COUNT", "Count", 60},      {"FEE_CODE", "Fee Code", 64},
                    {"FEE_DESCRIPTION", "Fee Description", 300}, {"PROVIDER", "Provider", 110},
                    {"AMOUNT", "Total", 64}};
        for (const auto &c : cols) {
            auto *column = grdCurrentTransactions->AddColumn<TKTextColumn>();
            column->SetName(QLatin1String(c.Name));
            column->Header()->SetCaption(QLatin1String(c.Caption));
            column->SetWidth(c.Width);
            // Who was charged and what for share the width the dates, counts and amounts leave.
            if (qstrcmp(c.Name, "CHARGED_TO") == 0 || qstrcmp(c.Name, "FEE_DESCRIPTION") == 0)
                column->SetOptions(column->Options() + kcoAutoSize);
        }
        grdCurrentTransactions->Columns()->GetItem(6)->SetAlignment(taRightJustify);
    }
    ARoot->addWidget(grdCurrentTransactions, 1);
}

// The hot key line, OK and Cancel, and the fee usage rule action.
void TKalmoraNewTreatmentDialogForm::CreateButtonRow(QVBoxLayout *ARoot)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    HotKeys = new QLabel(QStringLiteral(" <b>F4</b> - Fee usage rule"), this);
    HotKeys->setObjectName(QStringLiteral("HotKeys"));
    bottom->addWidget(HotKeys);
    bottom->addStretch();
    ARoot->addLayout(bottom);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, bottom, QMargins());
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Drops the connections the buttons came with, so that a click runs just the handlers below.
    // btnOKClick has to be able to refuse and keep the dialog open, which a plain accept on click
    // would not allow.
    btnOK->disconnect();
    btnCancel->disconnect();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    actFeeUsageRule = new QAction(QStringLiteral("Fee Usage Rule"), this);
    actFeeUsageRule->setObjectName(QStringLiteral("actFeeUsageRule"));
    actFeeUsageRule->setShortcut(Qt::Key_F4);
    // With the window context F4 works whichever field of the dialog has the focus.
    actFeeUsageRule->setShortcutContext(Qt::WindowShortcut);
    addAction(actFeeUsageRule);
    connect(actFeeUsageRule, &QAction::triggered, this, [this] { ShowFeeUsageRule(); });
    // Its own balloon: a rule is read at leisure and must not be taken away
    // by the hints of the checks, which share the application's balloon.
    UsageHint = new TKBalloonHint(this);
    UsageHint->setObjectName(QStringLiteral("UsageHint"));
}

// Combos whose lists are asked anew each time.
void TKalmoraNewTreatmentDialogForm::ConnectListSources()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // These lists are asked again whenever a combo builds its list: a
    // provider or location added meanwhile can be chosen.
    const auto listSource = [this](TKComboBox *ABox, const QString &AFunc, const QVariantList &Args) {
        ABox->OnListSource = [this, AFunc, Args](QObject *, TStrings *AList) {
            if (AList)
                AList->SetText(VarToStr(CallFunc(KalmoraNewTreatmentDialogLocal::Lookup, AFunc, Args)));
        };
    };
    listSource(cbxTreatingProviders, QStringLiteral("Providers"), {-1});
    listSource(cbxLocationCodes, QStringLiteral("Description"), {QStringLiteral("SERVICE_LOCATION"), -1});
    listSource(cbxTreatmentLocations, QStringLiteral("TreatmentLocations"), {});
}

// The change handlers of the entry's controls.
void TKalmoraNewTreatmentDialogForm::ConnectEditors()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // Loading code sets these same controls, so their handlers may fire without the user.
    // IncidentChanged and the others pass through Handle, which ignores such calls while FUpdating
    // is set.
    cbxIncidents->OnChange = [this](QObject *) { IncidentChanged(); };
    cbxFeeCodes->OnChange = [this](QObject *) {
        // Clearing the fee empties the description here because FeeChanged returns at once without
        // a fee. The charges of the former fee stay in FCharges, and ValidateCharges refuses the
        // entry until a fee is chosen again.
        if (cbxFeeCodes->AsValue().isEmpty())
            edtDescription->SetAsValue(QString());
        FeeChanged();
    };
    edtServiceDate->OnChange = [this](QObject *) { ServiceDateChanged(); };
    cbxTreatingProviders->OnChange = [this](QObject *) { TreatingProviderChanged(); };
    cbxBillingProviders->OnChange = [this](QObject *) { BillingProviderChanged(); };
    // A location code holds for the whole entry, so each charge of a package receives it; the
    // treatment location below works the same way.
    cbxLocationCodes->OnChange = [this](QObject *) {
        Handle([this] {
            for (auto &c : FCharges)
                c->LocationCodeID = KalmoraComboAsValue(cbxLocationCodes, 0);
        });
    };
    cbxTreatmentLocations->OnChange = [this](QObject *) {
        Handle([this] {
            for (auto &c : FCharges)
                c->TreatmentLocationID = KalmoraComboAsValue(cbxTreatmentLocations, 0);
        });
    };
    TKComboBox *const boxes[] = {cbxModifier1, cbxModifier2, cbxModifier3, cbxModifier4};
    for (int i = 0; i < 4; ++i) {
        TKComboBox *box = boxes[i];
        box->OnChange = [this, box, i](QObject *) {
            Handle([this, box, i] {
                for (auto &c : FCharges) {
                    // A reference to the member that belongs to this box, so the assignment below
                    // changes the charge itself and not a copy.
                    QString &m = i == 0 ? c->Modifier1 : i == 1 ? c->Modifier2 : i == 2 ? c->Modifier3 : c->Modifier4;
                    m = box->AsValue();
                }
            });
        };
    }
    chkAtHome->OnClick = [this](QObject *) {
        Handle([this] {
            // The flags describe one service. With a package of several charges the box has no
            // single charge to write to and the click changes nothing in them.
            if (FCharges.size() == 1)
                FCharges.front()->AtHome = chkAtHome->Checked();
        });
    };
    chkNoCompensation->OnClick = [this](QObject *) {
        Handle([this] {
            // The box says the opposite of the field: ticked means that the charge allows no
            // compensation.
            if (FCharges.size() == 1)
                FCharges.front()->AllowCompensation = !chkNoCompensation->Checked();
        });
    };
    chkProgressNoteRequired->OnClick = [this](QObject *) {
        Handle([this] {
            if (FCharges.size() == 1)
                FCharges.front()->ProgressNoteRequired =
                    chkProgressNoteRequired->Checked() && GlobalSettings() && GlobalSettings()->EMR();
        });
    };
    edtDescription->OnChange = [this](QObject *) {
        Handle([this] {
            if (FCharges.size() == 1)
                FCharges.front()->Description = edtDescription->AsValue();
        });
    };
    // While the user types only the control states are refreshed, through an empty step. The
    // number is taken over when the edit is left, so a charge is not priced again for each digit.
    for (TKNumericEdit *e : {edtDuration, edtVisits, edtQuantity, edtUnits}) {
        e->OnChange = [this](QObject *) { Handle([] {}); };
        e->OnExit = [this, e](QObject *) { CountLeft(e); };
    }
    edtAmount->OnChange = [this](QObject *) { Handle([] {}); };
    edtAmount->OnExit = [this](QObject *) { AmountLeft(); };
}

// The editing of the party and statistics grids, and the group buttons.
void TKalmoraNewTreatmentDialogForm::ConnectGrids()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // The party grid: only the amount of a party of a single charge is typed.
    grdBillingParties->OnBeforeEdit = [this](QObject *, int ACol, int, bool &Accept) {
        // Column 1 holds the party's amount. With several charges the grid shows their sum, which
        // could not be assigned back to one of them, so editing needs exactly one charge.
        Accept = ACol == 1 && FCharges.size() == 1 && Granted(SeeAmounts, 0x8000, -1);
    };
    grdBillingParties->OnEditAccept = [this](QObject *, int ACol, int ARow, QString &Value, bool &Accept) {
        if (ACol != 1)
            return;
        QString reason;
        // AcceptPartyAmount not only judges the value but also applies the share to the charge. A
        // refusal without a reason shows no hint.
        Accept = AcceptPartyAmount(ARow, Value, reason);
        if (!Accept && !reason.isEmpty() && KalmoraGlobalResources) {
            const QRect cell = grdBillingParties->GetCellRect(ACol, ARow);
            KalmoraGlobalResources->ShowHint(mtWarning, grdBillingParties, &cell, reason, QString());
        }
    };
    grdBillingParties->OnEditExit = [this](QObject *, int ACol, int, const QString &OldValue, const QString &NewValue,
                                           bool Accept) {
        // The share is already in the charge by now; this step brings the other rows and the count
        // edits in line with it. A cancelled or unchanged edit needs no new figures.
        if (ACol == 1 && Accept && OldValue != NewValue) {
            // The former state is put back instead of plain false, so the handler does not end an
            // update that began further out. While it is true, writing to the edits does not start
            // their change handlers.
            const bool updating = FUpdating;
            FUpdating = true;
            TFinally back{[this, updating] { FUpdating = updating; }};
            CalculateBillingPartyAmounts();
        }
        UpdateControlStates();
    };
    grdStatistics->OnAfterEdit = [this](QObject *, int ACol, int, const QString &) {
        if (ACol == colCheck)
            UpdateControlStates();
    };
    grdStatistics->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &TextColor, QFont &Font,
                                             TKCellState) {
        // Deleted takes precedence over delisted: a row with both flags is struck through in the
        // normal text colour, a row that is just delisted is greyed. The strike-out is set in both
        // branches so that it does not carry over from another cell.
        if (grdStatistics->GetCells(colDeleted, ARow) == QLatin1String("Y")) {
            Font.setStrikeOut(true);
            TextColor = clWindowText;
        } else {
            Font.setStrikeOut(false);
            if (grdStatistics->GetCells(colDelisted, ARow) == QLatin1String("Y"))
                TextColor = clBtnShadow;
        }
    };
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnNewIncidentStatistics, &QPushButton::clicked, this, [this] { btnNewIncidentStatisticsClick(); });
    connect(btnSplitInfo, &QPushButton::clicked, this, [this] { btnSplitInfoClick(); });
    connect(btnSplitting, &QPushButton::clicked, this, [this] { btnSplittingClick(); });
}

TKalmoraNewTreatmentDialogForm::~TKalmoraNewTreatmentDialogForm()
{
    // Empties the charges together with the sets that hold bare pointers to them.
    ClearCharges();
}

TKalmoraCharge *TKalmoraNewTreatmentDialogForm::Charge(int AIndex) const
{
    // Returns a pointer that FCharges still owns, or null for an index out of range. It must not
    // be kept across a new fee, date or incident, since those replace the charges.
    return AIndex >= 0 && AIndex < int(FCharges.size()) ? FCharges[AIndex].get() : nullptr;
}

void TKalmoraNewTreatmentDialogForm::showEvent(QShowEvent *event)
{
    TKalmoraDialogForm::showEvent(event);
    // The date is the first thing to fill in for a new entry. Adjust disables it because the date
    // is given, and then the focus is left where Qt puts it.
    if (edtServiceDate->isEnabled())
        edtServiceDate->setFocus();
    cbxModifier1->setVisible(true);
    cbxModifier2->setVisible(cbxModifier1->isVisible());
    cbxModifier3->setVisible(cbxModifier2->isVisible());
    cbxModifier4->setVisible(cbxModifier3->isVisible());
}

// ---------------------------------------------------------------- small helpers

QStringList TKalmoraNewTreatmentDialogForm::LookupLines(const QString &AFunc, const QVariantList &Args)
{
    return KalmoraLookupLines(CallFunc(KalmoraNewTreatmentDialogLocal::Lookup, AFunc, Args));
}

// Replaces a combo's items without losing the choice: the value is put aside, the items are
// exchanged and the value is set again. An empty combo stays empty.
void TKalmoraNewTreatmentDialogForm::FillCombo(TKComboBox *ABox, const QStringList &ALines)
{
    const QString keep = ABox->AsValue();
    ABox->ClearValue();
    ABox->SetItems(ALines);
    if (!keep.isEmpty())
        ABox->SetAsValue(keep);
}

// Sets a combo by ID. Values below 1 stand for no choice, so both the 0 of an empty field and the
// -1 of a missing key clear the box.
void TKalmoraNewTreatmentDialogForm::SetComboValue(TKComboBox *ABox, int AValue)
{
    if (AValue < 1) {
        ABox->ClearValue();
        return;
    }
    ABox->SetAsValue(QString::number(AValue));
    // A value that is not one of the items is no choice.
    if (!ABox->ValueExists() && ABox->ResetValueWhenNotInList())
        ABox->ClearValue();
}

void TKalmoraNewTreatmentDialogForm::ShowWarnings(const TStrings &AWarnings)
{
    // An empty list shows nothing, so callers can pass their warnings on without checking the
    // count first.
    if (AWarnings.Count() == 0 || !KalmoraCustomResources)
        return;
    QStringList lines;
    for (int i = 0; i < AWarnings.Count(); ++i)
        lines << AWarnings.Strings(i);
    KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Billing Rule"),
                                        QStringLiteral("Warning(s) while applying billing rule!"),
                                        lines.join(QLatin1Char('\n')));
}

// Besides showing the balloon, this records the control and the text of the refusal.
// ValidateCharges clears both at its start, so after a check they describe that check. ARect
// narrows the target to a part of the control; null means the whole control.
void TKalmoraNewTreatmentDialogForm::ShowValidationHint(QWidget *AControl, const QString &AHeader, const QRect *ARect)
{
    FHintControl = AControl;
    FHintText = AHeader;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, ARect, AHeader, QString());
}

// The frame around the steps of the change handlers. While one step runs, changes it makes to
// other controls come back here and are dropped. For example, IncidentChanged sets the fee combo,
// whose FeeChanged would otherwise load and price the charges a second time.
void TKalmoraNewTreatmentDialogForm::Handle(const std::function<void()> &AStep)
{
    if (FUpdating)
        return;
    // Declared before the flag is raised, so the flag falls again and the control states are
    // refreshed even when the step returns early or throws. Without this one failed server call
    // would leave the form deaf to further input.
    const TFinally end{[this] {
        FUpdating = false;
        UpdateControlStates();
    }};
    FUpdating = true;
    AStep();
}

// ---------------------------------------------------------------- opening

int TKalmoraNewTreatmentDialogForm::Add(int ApptID, int ProgressNoteID, int ClientID, int IncidentID,
                                        QDate &ServiceDate, QString &TransactionFees, int &BatchID,
                                        int &TreatingProviderID, int &ForcePQRSFuncEntry)
{
    // No batch yet: CreateTransactions draws a number when the first charge is about to be posted,
    // so an entry cancelled before that uses none up.
    FBatchID = 0;
    FAppointmentID = ApptID;
    ForcePQRSFuncEntry = 0;
    // Starts as the caller's incident and is replaced by the one the loaded rows name, which may
    // differ. The steps below use the loaded one.
    int incident = IncidentID, location = -1;
    {
        const TFinally end{[this] { FUpdating = false; }};
        FUpdating = true;
        // The lists come first, because SetComboValue clears a provider that is not among the
        // items; loading the rows before would lose the provider.
        FillEntryLists();
        LoadFromLastTransaction(ApptID, ProgressNoteID, ClientID, IncidentID, incident, location);
        // These steps depend on each other: the columns must stand before the rows, the rows
        // before the amounts, and ApplyCharges must price the charges before
        // CalculateBillingPartyAmounts can show the shares.
        SetupBillingPartyColumns(incident, location);
        LoadBillingParties(incident);
        LoadStatistics(incident, -1, false);
        TStringList warnings;
        ApplyCharges(&warnings, true);
        CalculateBillingPartyAmounts();
        ShowWarnings(warnings);
    }
    LoadCurrentTransactions(incident);
    UpdateControlStates();
    TransactionFees.clear();
    // On Cancel the caller sees a batch of -1, an empty fee list and -1 as the result. ServiceDate
    // and TreatingProviderID keep what the caller passed in.
    BatchID = -1;
    if (ShowModal() != mrOk)
        return -1;
    ServiceDate = edtServiceDate->AsDate();
    TransactionFees = FTransactionFees->CommaText();
    BatchID = FBatchID;
    TreatingProviderID = KalmoraComboAsValue(cbxTreatingProviders, 0);
    ForcePQRSFuncEntry = KalmoraComboAsValue(cbxForcePQRSFuncEntry, 0);
    return KalmoraComboAsValue(cbxIncidents, 0);
}

bool TKalmoraNewTreatmentDialogForm::Adjust(int BatchID, const QDate &ServiceDate, int IncidentID, int LocationID,
                                            int ClientID, int FeeID, int ApptID, int FeePackageID, int GroupIndex,
                                            int ProviderID, int BillingProviderID, int LocationCodeID,
                                            int TreatmentLocationID, const QString &ClientName,
                                            const QString &FeeDescription, const QString &AtHome, int Duration,
                                            int Visits, int Quantity, Currency Units, const QString &Modifier1,
                                            const QString &Modifier2, const QString &Modifier3,
                                            const QString &Modifier4, bool ProgressNoteRequired,
                                            bool SplitInfoRequired, TStrings *AStatistics)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // The service joins the caller's batch: with a number above 0 CreateTransactions posts into it
    // and draws none of its own.
    FBatchID = BatchID;
    FClientID = ClientID;
    FLocationID = LocationID;
    FAppointmentID = ApptID;
    LockAdjustedEntry(LocationID);
    {
        const TFinally end{[this] { FUpdating = false; }};
        // Raised for the whole fill. Without it, setting the incident or the fee would run their
        // handlers, which replace FCharges with charges read from the server.
        FUpdating = true;
        FClientName = ClientName;
        lblTitle->setText(QStringLiteral("New Treatments for %1").arg(ClientName));
        LoadClientIncidents(ClientID);
        SetComboValue(cbxIncidents, IncidentID);
        if (ServiceDate.isValid())
            edtServiceDate->SetAsDate(ServiceDate);
        cbxFeeCodes->SetItems(KalmoraLookupLines(LookUpFees(-1, true)));
        SetComboValue(cbxFeeCodes, FeeID);
        edtDescription->SetAsValue(FeeDescription);
        // Must precede the providers below, whose values are cleared when the list does not hold
        // them.
        FillEntryLists();
        SetComboValue(cbxBillingProviders, BillingProviderID);
        SetComboValue(cbxTreatingProviders, ProviderID);
        SetComboValue(cbxLocationCodes, LocationCodeID);
        SetComboValue(cbxTreatmentLocations, TreatmentLocationID);
        cbxTreatmentLocations->setEnabled(TreatmentLocationID > 0);
        chkAtHome->SetChecked(AtHome == QLatin1String("Y"));

        ClearCharges();
        // The charge is built from the arguments and not from a query, since the caller already
        // has the counts and modifiers. The bare pointer taken further down stays valid after the
        // move, as the object itself does not change its place.
        auto charge = std::make_unique<TKalmoraCharge>(FeePackageID, ApptID);
        charge->IncidentID = IncidentID;
        charge->ServiceDate = ServiceDate;
        charge->GroupIndex = GroupIndex;
        charge->FeeID = FeeID;
        charge->Description = FeeDescription;
        charge->SetTreatingProviderID(ProviderID);
        charge->BillingProviderID = BillingProviderID;
        charge->LocationCodeID = LocationCodeID;
        charge->Duration = Duration;
        charge->Visits = Visits;
        charge->Quantity = Quantity;
        charge->Units = Units;
        charge->AllowCompensation = true;
        charge->ProgressNoteRequired = ProgressNoteRequired && GlobalSettings() && GlobalSettings()->EMR();
        charge->SplitInfoRequired = SplitInfoRequired;
        charge->Modifier1 = Modifier1;
        charge->Modifier2 = Modifier2;
        charge->Modifier3 = Modifier3;
        charge->Modifier4 = Modifier4;
        TKalmoraCharge *c = charge.get();
        FCharges.push_back(std::move(charge));
        // Comes after the fields are set and before ApplyCharges, which asks the charge for its
        // active rule to find the rate.
        c->UpdateBillingRules();

        SetupBillingPartyColumns(IncidentID, LocationID);
        LoadStatistics(IncidentID, -1, false);
        // Runs after LoadStatistics, because loading rebuilds the rows and sets the ticks from the
        // query; the other way round the caller's choice would be overwritten.
        CheckListedStatistics(AStatistics);
        LoadBillingParties(IncidentID);
        TStringList warnings;
        ApplyCharges(&warnings, true);
        CalculateBillingPartyAmounts();
        ShowWarnings(warnings);
    }
    UpdateRequiredLabels();
    btnSplitInfo->setVisible(FCharges.size() == 1 && FCharges.front()->SplitInfoRequired
                             && Granted(SeeAmounts, 0x8000, LocationID));
    LoadCurrentTransactions(IncidentID);
    UpdateControlStates();
    return ShowModal() == mrOk;
}

// The adjusted service is mostly given: only the rest stays open to the user.
void TKalmoraNewTreatmentDialogForm::LockAdjustedEntry(int ALocationID)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    for (QWidget *w : std::initializer_list<QWidget *>{cbxIncidents, edtServiceDate, cbxFeeCodes, edtDescription,
                                                       cbxTreatingProviders, edtDuration, edtVisits, edtQuantity,
                                                       edtUnits, edtAmount, chkNoCompensation,
                                                       chkProgressNoteRequired})
        w->setEnabled(false);
    // Without the right to see amounts the edit disappears instead of being merely disabled, as a
    // greyed edit would still show the figure.
    edtAmount->setVisible(Granted(SeeAmounts, 0x8000, ALocationID));
}

// Ticks the statistics rows named in AStatistics and clears the others; no
// list (or an empty one) leaves them as loaded.
void TKalmoraNewTreatmentDialogForm::CheckListedStatistics(TStrings *AStatistics)
{
    if (!AStatistics || AStatistics->Count() == 0)
        return;
    // Rows are matched by the line ID kept in Tag, compared as text. With "12" and "15" in the
    // list, the rows tagged 12 and 15 are ticked and a row tagged 14 is cleared, whatever the
    // query had selected.
    for (int r = 0; r < grdStatistics->RowCount(); ++r)
        grdStatistics->SetCells(colCheck, r,
                                BoolToYN(AStatistics->IndexOf(QString::number(grdStatistics->GetRows(r)->Tag)) >= 0));
}

// Refills the combos from the server and keeps the values they hold. The result tells whether
// service locations and treatment locations exist at all, in this order.
TKalmoraNewTreatmentDialogForm::TEntryLists TKalmoraNewTreatmentDialogForm::FillEntryLists()
{
    FillCombo(cbxTreatingProviders, LookupLines(QStringLiteral("Providers"), {-1}));
    FillCombo(cbxBillingProviders, LookupLines(QStringLiteral("BillableProviders"), {}));
    const QStringList locations = LookupLines(QStringLiteral("Description"), {QStringLiteral("SERVICE_LOCATION"), -1});
    FillCombo(cbxLocationCodes, locations);
    const QStringList treatmentLocations = LookupLines(QStringLiteral("TreatmentLocations"), {});
    FillCombo(cbxTreatmentLocations, treatmentLocations);
    const QStringList modifiers = LookupLines(QStringLiteral("ModifierCodes"), {});
    for (TKComboBox *b : {cbxModifier1, cbxModifier2, cbxModifier3, cbxModifier4})
        FillCombo(b, modifiers);
    return {!locations.isEmpty(), !treatmentLocations.isEmpty()};
}

void TKalmoraNewTreatmentDialogForm::LoadClientIncidents(int AClientID)
{
    TStringList incidents;
    incidents.AddStrings(LookupLines(QStringLiteral("ClientIncidents"),
                                     {AClientID, -1, -1, FormatSettings().ShortDateFormat}));
    StripItemMarkers(incidents);
    cbxIncidents->SetItems(incidents);
}

void TKalmoraNewTreatmentDialogForm::ShowAmountColumns(int ALocationID)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    const bool amounts = Granted(SeeAmounts, 0x8000, ALocationID);
    edtAmount->setVisible(amounts);
    TKCustomColumn *wide = grdCurrentTransactions->Columns()->GetItem(1);
    TKCustomColumn *amount = grdCurrentTransactions->Columns()->GetItem(6);
    // The amount column disappears together with the amount edit, so the grid does not reveal what
    // the entry hides.
    amount->SetVisible(amounts);
    // The column takes the width of the hidden amount, once: the entry shows
    // again for every incident chosen.
    if (FWideColumnWidth < 0)
        FWideColumnWidth = wide->Width();
    // Always counted from the width kept at the first call. With 200 for the wide column and 64
    // for the amount, a user without the right gets 264, and still 264 after the next incident
    // instead of 328.
    wide->SetWidth(FWideColumnWidth + (amounts ? 0 : amount->Width()));
}

int TKalmoraNewTreatmentDialogForm::LoadFromLastTransaction(int ApptID, int ProgressNoteID, int ClientID,
                                                            int IncidentID, int &AIncidentID, int &ALocationID)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // The client is unknown until the first row names one. ClientID arrived by value, so
    // IncidentChanged can pass FClientID itself and the query below still receives the old number
    // after this reset.
    FClientID = -1;
    ALocationID = -1;
    ClearCharges();
    int last = -1;
    FClientName.clear();
    // IncidentChanged passes -1 for the appointment and the note, which leaves the client and the
    // incident to select the rows. Without a logged-in user the user ID is -1.
    std::unique_ptr<TDataSet> ds(OpenQuery(Lookup, QStringLiteral("LastTransaction"),
                                           {QStringLiteral("ApptID"), QStringLiteral("ProgressNoteID"),
                                            QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                                            QStringLiteral("CheckModifiers"), QStringLiteral("UserID")},
                                           {ApptID, ProgressNoteID, ClientID, IncidentID, QStringLiteral("Y"),
                                            LoginUser() ? LoginUser()->ID() : -1}));
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    if (ds) {
        ds->First();
        // True when the setting reads "N", and then the forced entry is not offered. btnOKClick
        // tests the same setting and sends 0 in that case, so both places have to agree.
        const bool protect = GlobalSettings() && GlobalSettings()->PQRSFLREntryProtection() == QLatin1String("N");
        const bool force = !FEditing && !ds->Eof() && FieldValue::Integer(ds.get(), "MEASURE_COUNT") >= 1 && !protect;
        lblForcePQRSFuncEntry->setVisible(force);
        cbxForcePQRSFuncEntry->setVisible(force);
        // The first row decides the location, which in turn selects the fee list below. An empty
        // result gives -1.
        ALocationID = ds->Eof() ? -1 : FieldValue::Integer(ds.get(), "INCIDENT_LOCATIONID");
        FLocationID = ALocationID;
        cbxFeeCodes->ClearValue();
        cbxFeeCodes->SetItems(KalmoraLookupLines(LookUpFees(ALocationID, true)));
        for (; !ds->Eof(); ds->Next()) {
            // The method returns the ID of the last row read, or -1 when there was none.
            last = FieldValue::Integer(ds.get(), "ID");
            const TKalmoraCharge &c = ReadLastTransactionRow(ds.get(), ApptID, emr);
            // The incident of the last row reaches the caller. Without rows the caller's own value
            // stays untouched.
            AIncidentID = c.IncidentID;
            // ShowFirstCharge sets FClientID, so this test normally holds for the first row alone
            // and the header controls are filled once.
            if (FClientID < 1)
                ShowFirstCharge(c, ds.get());
        }
        // A row without a fee only names the client and the incident.
        std::erase_if(FCharges, [](const std::unique_ptr<TKalmoraCharge> &c) { return c->FeeID <= 0; });
        // Follows the removal of rows without a fee, because it goes by the number of charges
        // left: just a single one has its modifiers remembered.
        KeepLastFeeAndModifiers();
        UpdateRequiredLabels();
        btnSplitInfo->setVisible(FCharges.size() == 1 && FCharges.front()->SplitInfoRequired
                                 && Granted(SeeAmounts, 0x8000, ALocationID));
    }
    // Comes after the rows, so a service location that they name wins over the provider's default.
    TakeProviderLocationCode();
    lblTitle->setText(QStringLiteral("New Treatments for %1").arg(FClientName));
    ShowAmountColumns(ALocationID);
    UpdateControlStates();
    return last;
}

// One row of "LastTransaction" as a new charge of the entry.
const TKalmoraCharge &TKalmoraNewTreatmentDialogForm::ReadLastTransactionRow(TDataSet *ds, int ApptID, bool AEMR)
{
    // The charge goes into FCharges at once and the caller gets a reference to it. Adding more
    // charges moves the owning pointers but not the objects; the reference ends when the row is
    // erased or the charges are cleared.
    auto owned = std::make_unique<TKalmoraCharge>(FieldValue::Integer(ds, "FEEPACKAGE_ID"), ApptID);
    TKalmoraCharge *c = owned.get();
    FCharges.push_back(std::move(owned));
    c->IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    c->PackageDescription = FieldValue::Text(ds, "PACKAGE_DESCRIPTION");
    c->ServiceDate = ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date();
    c->FeeID = FieldValue::Integer(ds, "FEE_ID");
    c->Description = FieldValue::Text(ds, "FEE_DESCRIPTION");
    // A row without a provider falls to the logged-in user, provided that user is a provider.
    // Otherwise the charge keeps its initial state and ValidateCharges asks for one.
    const int provider = FieldValue::Integer(ds, "PROVIDER_ID");
    if (provider > 0)
        c->SetTreatingProviderID(provider);
    else if (LoginUser() && LoginUser()->ProviderID() > 0)
        c->SetTreatingProviderID(LoginUser()->ProviderID());
    c->BillingProviderID = FieldValue::Integer(ds, "BILLINGPROVIDER_ID");
    c->LocationCodeID = FieldValue::Integer(ds, "SERVICELOCATION_ID");
    c->TreatmentLocationID = FieldValue::Integer(ds, "TREATMENTLOCATION_ID");
    c->AtHome = FieldValue::Yes(ds, "AT_HOME");
    KalmoraNewTreatmentDialogLocal::ReadChargeCounts(*c, ds, "FEE_EXTENSIONTYPEID", AEMR);
    // Billing rules belong to an incident and a fee. A row lacking either is not priced; one
    // without a fee is removed again after the loop.
    if (c->FeeID > 0 && c->IncidentID > 0)
        c->UpdateBillingRules();
    return *c;
}

// The first row names the client and fills the entry's controls.
void TKalmoraNewTreatmentDialogForm::ShowFirstCharge(const TKalmoraCharge &c, TDataSet *ds)
{
    FClientID = FieldValue::Integer(ds, "CLIENT_ID");
    FClientName = FieldValue::Text(ds, "CLIENT_NAME");
    cbxIncidents->ClearValue();
    LoadClientIncidents(FClientID);
    SetComboValue(cbxIncidents, c.IncidentID);
    // For a package the fee combo shows the package itself, through PACKAGE_ID, together with the
    // package's description. The fees it consists of appear only as separate charges in FCharges.
    if (c.FeePackageID() > 0) {
        SetComboValue(cbxFeeCodes, FieldValue::Integer(ds, "PACKAGE_ID"));
        edtDescription->SetAsValue(c.PackageDescription);
    } else if (c.FeeID > 0) {
        SetComboValue(cbxFeeCodes, c.FeeID);
        edtDescription->SetAsValue(c.Description);
    } else {
        cbxFeeCodes->ClearValue();
        edtDescription->SetAsValue(QString());
    }
    edtDescription->setEnabled(FieldValue::Yes(ds, "CAN_MODIFY_DESCRIPTION"));
    // A date that is not valid empties the edit instead of leaving the one from the former
    // incident there.
    if (c.ServiceDate.isValid())
        edtServiceDate->SetAsDate(c.ServiceDate);
    else
        edtServiceDate->SetAsValue(QString());
    SetComboValue(cbxTreatingProviders, c.TreatingProviderID());
    SetComboValue(cbxBillingProviders, c.BillingProviderID);
    SetComboValue(cbxLocationCodes, c.LocationCodeID);
    SetComboValue(cbxTreatmentLocations, c.TreatmentLocationID);
    chkAtHome->SetChecked(c.AtHome);
}

// A single fee (no package) is remembered with its modifiers.
void TKalmoraNewTreatmentDialogForm::KeepLastFeeAndModifiers()
{
    // A package, or no charge at all, leaves the remembered fee as it was. LoadFeeCharges compares
    // against it when a fee is loaded.
    if (FCharges.size() != 1 || FCharges.front()->FeePackageID() > 0)
        return;
    const TKalmoraCharge &c = *FCharges.front();
    FLastFeeID = c.FeeID;
    FLastModifier1 = c.Modifier1;
    FLastModifier2 = c.Modifier2;
    FLastModifier3 = c.Modifier3;
    FLastModifier4 = c.Modifier4;
}

// Without a service location of its own the entry takes the treating provider's.
void TKalmoraNewTreatmentDialogForm::TakeProviderLocationCode()
{
    // Steps in when a provider is chosen and no service location is, so a location that came with
    // the row is not replaced.
    if (KalmoraComboAsValue(cbxTreatingProviders, 0) <= 0 || KalmoraComboAsValue(cbxLocationCodes, 0) > 0)
        return;
    std::unique_ptr<TDataSet> provider(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("PROVIDER_DETAIL"),
                                                 {QStringLiteral("ProviderID")}, {KalmoraComboAsValue(cbxTreatingProviders, 0)}));
    if (provider && !provider->Eof()) {
        SetComboValue(cbxLocationCodes, FieldValue::Integer(provider.get(), "SERVICELOCATION_ID"));
        // Read back from the combo and not from the dataset, so the charges carry the same value
        // the user sees.
        for (auto &c : FCharges)
            c->LocationCodeID = KalmoraComboAsValue(cbxLocationCodes, 0);
    }
}

void TKalmoraNewTreatmentDialogForm::LoadFeeCharges()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // Rebuilds FCharges for the chosen incident, fee and date; FeeChanged and ServiceDateChanged
    // call it before pricing. Header values come from the controls, counts and descriptions from
    // the query, and a package brings one charge for each row.
    const int incident = KalmoraComboAsValue(cbxIncidents, 0);
    const int fee = KalmoraComboAsValue(cbxFeeCodes, 0);
    QDate date = edtServiceDate->AsDate();
    // Without a valid date the charges are read and stamped for today, so that a fee can be priced
    // before the date is filled in. ValidateCharges still refuses to post without a date.
    if (!date.isValid())
        date = QDate::currentDate();
    if (incident <= 0 || fee <= 0)
        return;
    std::unique_ptr<TDataSet> ds(OpenQuery(Operation, QStringLiteral("SERVICE_CHARGE"),
                                           {QStringLiteral("IncidentID"), QStringLiteral("FeeID"),
                                            QStringLiteral("ServiceDate"), QStringLiteral("CheckModifiers"),
                                            QStringLiteral("TransactionID")},
                                           {incident, fee, date, QStringLiteral("Y"), FCurrentTransactionID}));
    if (!ds)
        return;
    // The old charges go only after the query has delivered a dataset. An exception or a null
    // result above leaves the entry as it was.
    ClearCharges();
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    bool canModify = false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto owned = std::make_unique<TKalmoraCharge>(FieldValue::Integer(ds.get(), "FEEPACKAGE_ID"), FAppointmentID);
        TKalmoraCharge *c = owned.get();
        FCharges.push_back(std::move(owned));
        c->TransactionID = FCurrentTransactionID;
        c->PackageDescription = FieldValue::Text(ds.get(), "PACKAGE_DESCRIPTION");
        c->IncidentID = incident;
        c->ServiceDate = date;
        c->FeeID = FieldValue::Integer(ds.get(), "FEE_ID");
        c->Description = FieldValue::Text(ds.get(), "DESCRIPTION");
        c->SetTreatingProviderID(KalmoraComboAsValue(cbxTreatingProviders, 0));
        c->BillingProviderID = KalmoraComboAsValue(cbxBillingProviders, 0);
        c->LocationCodeID = KalmoraComboAsValue(cbxLocationCodes, 0);
        c->TreatmentLocationID = KalmoraComboAsValue(cbxTreatmentLocations, 0);
        c->AtHome = chkAtHome->Checked();
        ReadChargeCounts(*c, ds.get(), "EXTENSIONTYPE_ID", emr);
        // Each row overwrites this, so the last one decides for a package. With no rows the
        // description stays locked.
        canModify = FieldValue::Yes(ds.get(), "CAN_MODIFY_DESCRIPTION");
        c->UpdateBillingRules();
    }
    // A package is described by its own text, repeated on its rows; a single fee by its
    // description. An empty result clears the edit.
    if (!FCharges.empty() && FCharges.front()->FeePackageID() > 0)
        edtDescription->SetAsValue(FCharges.front()->PackageDescription);
    else
        edtDescription->SetAsValue(fee > 0 && !FCharges.empty() ? FCharges.front()->Description : QString());
    edtDescription->setEnabled(canModify);
    // Brings back the modifiers the entry was opened with. If it opened with fee 40 and modifier
    // 59, and the user picks fee 55 and then 40 again, the charge carries 59 once more in place of
    // what the fee itself suggests.
    if (FCharges.size() == 1 && FCharges.front()->FeePackageID() <= 0 && FCharges.front()->FeeID == FLastFeeID) {
        TKalmoraCharge &c = *FCharges.front();
        c.Modifier1 = FLastModifier1;
        c.Modifier2 = FLastModifier2;
        c.Modifier3 = FLastModifier3;
        c.Modifier4 = FLastModifier4;
    }
    UpdateRequiredLabels();
    btnSplitInfo->setVisible(FCharges.size() == 1 && FCharges.front()->SplitInfoRequired
                             && Granted(SeeAmounts, 0x8000, -1));
}

void TKalmoraNewTreatmentDialogForm::ClearCharges()
{
    // The committed set and the fee lines are keyed by the address of a charge. They have to go
    // with the charges, or a later charge created at the same address would count as committed and
    // never be posted.
    FCharges.clear();
    FCommitted.clear();
    FChargeFees.clear();
}

void TKalmoraNewTreatmentDialogForm::UpdateRequiredLabels()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // With a package no mark is shown, since its counts are sums and cannot be typed.
    bool duration = false, visits = false, quantity = false, units = false, amount = false;
    if (FCharges.size() == 1) {
        const TKalmoraCharge &c = *FCharges.front();
        const int t = c.FeeExtensionTypeID;
        duration = t == 9 || c.IsTimedFeeCode;
        visits = t == 8;
        quantity = t == 7;
        // Type 10 counts units or minutes depending on the fee: with a UnitDuration of 15 the
        // duration is marked, with 0 the units are.
        if (t == 10) {
            if (c.UnitDuration <= 0)
                units = true;
            else
                duration = true;
        }
        amount = t == 6 && Granted(SeeAmounts, 0x8000, -1);
    }
    lblDurationRequired->setVisible(duration);
    lblVisitsRequired->setVisible(visits);
    lblQuantityRequired->setVisible(quantity);
    lblUnitsRequired->setVisible(units);
    lblAmountRequired->setVisible(amount);
    // The entry order leads from the location code to the last marked count,
    // then round the other counts to the modifiers; the treatment
    // location comes before the location code so that no field is skipped and
    // Tab never leads back up the form.
    TKNumericEdit *const counts[] = {edtDuration, edtVisits, edtQuantity, edtUnits, edtAmount};
    // Tested from the rightmost count to the left, so the last marked one wins. A fee that needs
    // both duration and quantity leads to the quantity first; with nothing marked it is the
    // duration.
    TKNumericEdit *next = amount     ? edtAmount
                          : units    ? edtUnits
                          : quantity ? edtQuantity
                          : visits   ? edtVisits
                                     : edtDuration;
    QList<QWidget *> order{cbxBillingProviders, cbxTreatmentLocations, cbxLocationCodes};
    const int first = int(std::find(std::begin(counts), std::end(counts), next) - std::begin(counts));
    // Starts at the chosen count and wraps round at the end. With units marked, first is 3 and the
    // order becomes units, amount, duration, visits, quantity.
    for (int i = 0; i < 5; ++i)
        order << counts[(first + i) % 5];
    order << cbxModifier1;
    // Qt chains widgets in pairs, so the pairs are set from front to back; each call relies on the
    // place the one before gave its widget.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TKalmoraNewTreatmentDialogForm::ApplyProviderModifiers(int AProviderID)
{
    // Lays the provider's own modifiers over those of the charges. A cleared provider changes
    // nothing, so modifiers taken from an earlier one remain.
    if (AProviderID <= 0)
        return;
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("PROVIDER_DETAIL"),
                                           {QStringLiteral("ProviderID")}, {AProviderID}));
    if (!ds || ds->Eof())
        return;
    TKComboBox *boxes[] = {cbxModifier1, cbxModifier2, cbxModifier3, cbxModifier4};
    for (int i = 0; i < 4; ++i) {
        const QString m = FieldValue::Text(ds.get(), QStringLiteral("MODIFIER%1").arg(i + 1).toLatin1().constData());
        // A blank default does not erase the modifier in that position; just the positions the
        // provider fills are replaced.
        if (m.trimmed().isEmpty())
            continue;
        for (auto &c : FCharges)
            (i == 0 ? c->Modifier1 : i == 1 ? c->Modifier2 : i == 2 ? c->Modifier3 : c->Modifier4) = m;
        boxes[i]->SetAsValue(m);
    }
}

// Adds the unit to a count, so "3" of type "V" becomes "3 visit(s)". An unknown type gives an
// empty text and not a bare number whose unit nobody could tell.
QString TKalmoraNewTreatmentDialogForm::FormatTransactionCount(const QString &ACount, const QString &AType)
{
    if (AType == QLatin1String("U"))
        return ACount + QStringLiteral(" unit(s)");
    if (AType == QLatin1String("V"))
        return ACount + QStringLiteral(" visit(s)");
    if (AType == QLatin1String("I"))
        return ACount + QStringLiteral(" item(s)");
    if (AType == QLatin1String("M"))
        return ACount + QStringLiteral(" min(s)");
    return QString();
}

void TKalmoraNewTreatmentDialogForm::LoadCurrentTransactions(int IncidentID)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    FCurrentTransactions.reset();
    // A read-only grid keeps its rows; the list is read anew every time.
    grdCurrentTransactions->ReadOnly = false;
    grdCurrentTransactions->ClearRows(true);
    grdCurrentTransactions->ReadOnly = true;
    // Names the service itself when the single charge has been stored, and -1 otherwise.
    const int single = FCharges.size() == 1 ? FCharges.front()->TransactionID : -1;
    QStringList names{QStringLiteral("IncidentID"), QStringLiteral("TransactionID")};
    QVariantList values{IncidentID, single > 0 ? single : -1};
    // A dialog that posts as it goes lists its own batch before the commit.
    if (FListOwnBatch && FBatchID > 0) {
        names << QStringLiteral("BatchID");
        values << FBatchID;
    }
    FCurrentTransactions.reset(OpenQuery(Operation, QStringLiteral("CURRENT_TRANSACTIONS"), names, values));
    TKColumns *cols = grdCurrentTransactions->Columns();
    // Emptied before the query result is looked at, so that no total of the former incident
    // remains when there is nothing to add up.
    cols->GetItem(1)->Footer()->SetCaption(QString());
    cols->GetItem(2)->Footer()->SetCaption(QString());
    if (!FCurrentTransactions)
        return;
    TDataSet *ds = FCurrentTransactions.get();
    // The count total holds while every row counts in the first row's unit.
    Currency total;
    QString firstType;
    ds->First();
    if (!ds->Eof())
        firstType = FieldValue::Text(ds, "COUNT_TYPE");
    for (; !ds->Eof(); ds->Next()) {
        // Counts of different kinds cannot be added. Two visits followed by one unit reset the sum
        // to zero and end the loop, and the footer stays empty; 2 and 3 visits give "5 visit(s)".
        if (FieldValue::Text(ds, "COUNT_TYPE") != firstType) {
            total = Currency();
            break;
        }
        total += FieldValue::Money(ds, "TRANS_COUNT");
    }
    // Sums of zero or below, as after a charge and its reversal, show no total.
    if (total > Currency()) {
        cols->GetItem(1)->Footer()->SetCaption(QStringLiteral("Count total") + QStringLiteral(": "));
        cols->GetItem(2)->Footer()->SetCaption(FormatTransactionCount(total.FormatFloat(QStringLiteral("0.##")), firstType));
    }
    // Newest first.
    QList<QStringList> rows;
    // Filled in step with the rows, both by prepending, so an index finds the ID that belongs to a
    // row.
    QList<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ids.prepend(FieldValue::Integer(ds, "ID"));
        // Trailing zeros are dropped, so 2.00 reads "2", and a plain "0" is shown as an empty cell
        // further down.
        const QString count = FieldValue::Money(ds, "TRANS_COUNT").FormatFloat(QStringLiteral("0.##"));
        const QDate date = ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date();
        rows.prepend({FieldFormat::DisplayDate(date), FieldValue::Text(ds, "CHARGED_TO"),
                      count.isEmpty() || count == QLatin1String("0") ? QString()
                                                                      : FormatTransactionCount(count, FieldValue::Text(ds, "COUNT_TYPE")),
                      FieldValue::Text(ds, "FEE_CODE"), FieldValue::Text(ds, "FEE_DESCRIPTION"), FieldValue::Text(ds, "PROVIDER"),
                      LocaleFormat::FormatMoney(FieldValue::Money(ds, "AMOUNT"), 2)});
    }
    grdCurrentTransactions->BeginUpdate();
    for (int i = 0; i < rows.size(); ++i) {
        grdCurrentTransactions->AddCells(rows[i]);
        // The row keeps the ID of its service in Tag, as the cells hold just display text.
        grdCurrentTransactions->GetRows(grdCurrentTransactions->RowCount() - 1)->Tag = ids[i];
    }
    grdCurrentTransactions->EndUpdate();
    ds->First();
    if (grdCurrentTransactions->RowCount() > 0)
        grdCurrentTransactions->SetCurrentRow(grdCurrentTransactions->RowCount() - 1);
}

// ---------------------------------------------------------------- change handlers

void TKalmoraNewTreatmentDialogForm::Recalculate(bool AWithWarnings, bool ACheckRate)
{
    // Prices the charges and shows the result; callers run it inside Handle because it writes to
    // the edits. Without ACheckRate the amounts in the charges stand, which is what a typed amount
    // needs.
    TStringList warnings;
    ApplyCharges(AWithWarnings ? &warnings : nullptr, ACheckRate);
    CalculateBillingPartyAmounts();
    // Follows CalculateBillingPartyAmounts, which fills the modifier boxes from the charges. The
    // billing provider's modifiers then replace them in both the charges and the boxes, also after
    // a new fee has brought its own.
    ApplyProviderModifiers(KalmoraComboAsValue(cbxBillingProviders, 0));
    if (AWithWarnings)
        ShowWarnings(warnings);
}

void TKalmoraNewTreatmentDialogForm::IncidentChanged()
{
    const int incident = KalmoraComboAsValue(cbxIncidents, 0);
    // An emptied box keeps the loaded entry on screen. ValidateCharges refuses to post without an
    // incident.
    if (cbxIncidents->AsValue().isEmpty() || incident <= 0)
        return;
    Handle([this, incident] {
        // Location is filled in by the load and used for the columns right after, as the right to
        // see amounts is asked for the incident's location.
        int loaded = incident, location = -1;
        LoadFromLastTransaction(-1, -1, FClientID, incident, loaded, location);
        SetupBillingPartyColumns(incident, location);
        LoadBillingParties(incident);
        LoadStatistics(incident, -1, false);
        Recalculate(true, true);
        LoadCurrentTransactions(incident);
    });
}

void TKalmoraNewTreatmentDialogForm::FeeChanged()
{
    if (cbxFeeCodes->AsValue().isEmpty())
        return;
    Handle([this] {
        // The whole charge is read again, not just its price, because a different fee may be a
        // package with several charges.
        LoadFeeCharges();
        Recalculate(true, true);
    });
}

void TKalmoraNewTreatmentDialogForm::ServiceDateChanged()
{
    if (edtServiceDate->IsEmpty())
        return;
    Handle([this] {
        // The date is a key of the charge query and of the choice of billing rule, so a new date
        // means new charges. Counts typed before are replaced by those of the fee.
        LoadFeeCharges();
        Recalculate(true, true);
    });
}

void TKalmoraNewTreatmentDialogForm::TreatingProviderChanged()
{
    Handle([this] {
        const int provider = KalmoraComboAsValue(cbxTreatingProviders, 0);
        // Leaves just the step; Handle still lowers the flag and refreshes the controls.
        if (provider <= 0)
            return;
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("PROVIDER_DETAIL"),
                                               {QStringLiteral("ProviderID")}, {provider}));
        if (!ds)
            return;
        // A provider without a service location leaves the chosen one standing instead of clearing
        // it.
        if (!ds->Eof() && !FieldValue::Text(ds.get(), "SERVICELOCATION_ID").isEmpty())
            SetComboValue(cbxLocationCodes, FieldValue::Integer(ds.get(), "SERVICELOCATION_ID"));
        // Nothing is priced here, since neither the rate query nor the choice of the active rule
        // takes the treating provider as input.
        for (auto &c : FCharges) {
            c->SetTreatingProviderID(provider);
            c->LocationCodeID = KalmoraComboAsValue(cbxLocationCodes, 0);
        }
    });
}

void TKalmoraNewTreatmentDialogForm::BillingProviderChanged()
{
    Handle([this] {
        const int provider = KalmoraComboAsValue(cbxBillingProviders, 0);
        // A cleared box stores 0. CheckTransactionAnswer then falls back to the treating provider.
        for (auto &c : FCharges)
            c->BillingProviderID = provider;
        ApplyProviderModifiers(provider);
    });
}

void TKalmoraNewTreatmentDialogForm::CountLeft(TKNumericEdit *AEdit)
{
    // Runs when an edit is left and again from btnOKClick. With a package the edit shows a sum,
    // which must not be written into one of its charges.
    if (FUpdating || FCharges.size() != 1)
        return;
    TKalmoraCharge &c = *FCharges.front();
    bool changed = false;
    if (AEdit == edtUnits) {
        const Currency v = AEdit->AsCurrency();
        // Compared with the charge and not with the former text, so passing through the edit
        // without a change costs no server call, nor does the repeated call on OK.
        changed = v != c.Units;
        if (changed)
            c.Units = v;
    } else {
        int &field = AEdit == edtDuration ? c.Duration : AEdit == edtVisits ? c.Visits : c.Quantity;
        const int v = AEdit->AsInteger();
        changed = v != field;
        if (changed)
            field = v;
    }
    if (!changed)
        return;
    // The reference to the charge is safe to use in the step, as Recalculate changes charges in
    // place and does not replace them. The rules are renewed first, because the rate is asked for
    // the party they name.
    Handle([this, &c] {
        c.UpdateBillingRules();
        Recalculate(false, true);
    });
}

void TKalmoraNewTreatmentDialogForm::AmountLeft()
{
    if (FUpdating || FCharges.size() != 1)
        return;
    TKalmoraCharge &c = *FCharges.front();
    const Currency v = edtAmount->AsCurrency();
    // Equal amounts end here, so leaving the edit untouched does not turn a computed rate into a
    // typed one.
    if (v == c.Amount())
        return;
    Handle([this, &c, v] {
        c.SetAmount(v);
        c.Amount4 = v;
        c.UpdateBillingRules();
        // The rate is deliberately not read: LoadRate would overwrite the typed amount. If the fee
        // costs 95 and the user enters 80, the parties share 80.
        Recalculate(false, false);
    });
}

void TKalmoraNewTreatmentDialogForm::UpdateControlStates()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // A warning balloon speaks of the state before the change, so it goes as soon as the entry
    // changes.
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // For a package these controls show sums or shared values that cannot be assigned to one
    // charge, so they are disabled.
    const bool one = FCharges.size() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{edtDuration, edtVisits, edtQuantity, edtUnits, edtAmount,
                                                       chkNoCompensation, chkProgressNoteRequired, cbxModifier1,
                                                       cbxModifier2, cbxModifier3, cbxModifier4})
        w->setEnabled(one);
    const bool change = Granted(ChangeAmounts, 0x8000, -1);
    edtAmount->SetReadOnly(!change);
    grdBillingParties->ReadOnly = !(one && change);
    // Follows the read-only state set just above, so the order of the two lines matters.
    // CalculateBillingPartyAmounts repeats this line, as the number of rows may differ after it.
    btnSplitting->setEnabled(!grdBillingParties->ReadOnly && grdBillingParties->RowCount() > 2);
    actFeeUsageRule->setEnabled(!cbxFeeCodes->AsValue().isEmpty());
}

// ---------------------------------------------------------------- pricing

bool TKalmoraNewTreatmentDialogForm::ApplyCharges(TStrings *AWarnings, bool ACheckRate)
{
    // Charges are priced in their order, because each takes over the usage left by the one before
    // it. The result is true when at least one was applied.
    bool result = false;
    for (auto &owned : FCharges) {
        TKalmoraCharge *c = owned.get();
        CarryOverUsage(c);
        // Stops the loop and does not skip to the next charge: the following ones would build on
        // usage that was never worked out.
        if (ACheckRate && !LoadRate(c))
            break;
        if (c->Apply(AWarnings)) {
            // Called with 1 here while pricing and with 0 in CreateTransactions, where a false
            // answer leaves the charge out.
            c->CCIChecking(FCurrentTransactionID, 1);
            result = true;
        }
    }
    return result;
}

void TKalmoraNewTreatmentDialogForm::CarryOverUsage(TKalmoraCharge *ACharge)
{
    // The charges of one entry are not stored while they are priced, so their effect on a party's
    // limits is carried along here. If the prior charge starts at 4 used visits and takes 1, this
    // one starts at 5. The totals are copied before adding, so the usage of earlier charges passes
    // down the chain.
    int p = -1;
    for (int i = 0; i < int(FCharges.size()); ++i)
        if (FCharges[i].get() == ACharge)
            p = i;
    // The first charge has no predecessor and keeps the usage its rules came with.
    if (p < 1)
        return;
    const TKalmoraCharge *prior = FCharges[p - 1].get();
    for (int i = 0; i < ACharge->RuleCount(); ++i) {
        TKalmoraBillingRuleEntry *e = ACharge->GetBillingRuleEntry(i);
        const TKalmoraBillingRuleEntry *m = nullptr;
        for (int j = 0; j < prior->RuleCount() && !m; ++j)
            if (prior->GetBillingRuleEntry(j)->PartyID == e->PartyID)
                m = prior->GetBillingRuleEntry(j);
        // A party that takes part only in this charge keeps its own usage.
        if (!m)
            continue;
        e->TotalUsedAmount = m->TotalUsedAmount;
        e->TotalUsedVisits = m->TotalUsedVisits;
        e->TotalUsedUnits = m->TotalUsedUnits;
        e->TotalUsedDeductible = m->TotalUsedDeductible;
        e->AmountOnServiceDate = m->AmountOnServiceDate;
        e->UnitsOnServiceDate = m->UnitsOnServiceDate;
        e->CoPayOnServiceDate = m->CoPayOnServiceDate;
        // A party that bears nothing of the prior charge passes on the usage it started with and
        // adds none.
        if (!m->IsChargeable(prior->Amount()))
            continue;
        // The predicted amount counts against the total when it is set and not above the charge.
        // For a charge of 100, a prediction of 80 adds 80, while 120 or zero adds 100. The amount
        // for the day further down takes the full charge in each case.
        e->TotalUsedAmount += !m->PredictiveAmount.IsZero() && m->PredictiveAmount <= m->Charge ? m->PredictiveAmount
                                                                                                : m->Charge;
        e->TotalUsedVisits += m->Visits;
        e->TotalUsedUnits += m->Units;
        e->TotalUsedDeductible += m->ClientDeductible;
        e->AmountOnServiceDate += m->Charge;
        e->UnitsOnServiceDate += m->Units;
        e->CoPayOnServiceDate += m->ClientCoPay;
    }
}

bool TKalmoraNewTreatmentDialogForm::QueryRate(const TKalmoraCharge &ACharge, int APartyID, const QString &AFeeCaption,
                                               std::unique_ptr<TDataSet> &ARate)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // Server refusals become a message and a false result here, so callers need no handler of
    // their own. Other exception types pass through.
    try {
        ARate.reset(OpenQuery(Operation, QStringLiteral("INCIDENT_RATE"),
                              {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"),
                               QStringLiteral("Rate"), QStringLiteral("Duration"), QStringLiteral("Visits"),
                               QStringLiteral("Quantity"), QStringLiteral("Units"), QStringLiteral("PayorID")},
                              {ACharge.IncidentID, ACharge.FeePackageID(), ACharge.FeeID, QVariant(), ACharge.Duration,
                               ACharge.Visits, ACharge.Quantity, CurrencyToVariant(ACharge.Units), APartyID}));
        // True means that the call went through, not that a rate was found: the dataset may be
        // null or without rows, which LoadRate tests itself.
        return true;
    } catch (const EKalmoraException &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        if (!KalmoraCustomResources)
            return false;
        // The one refusal the user can act on gets its own wording with the fee caption in front;
        // anything else is shown as the server put it.
        if (kind == QLatin1String(KalmoraErrorKind::FeeIsNotAvailable))
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Treatment"),
                                                QStringLiteral("Invalid fee code."),
                                                AFeeCaption + QStringLiteral(": ") + FeeNotAvailableText(message));
        else
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Treatment"), QStringLiteral("System Error"),
                                                ExceptionMessage(E));
        return false;
    }
}

bool TKalmoraNewTreatmentDialogForm::LoadRate(TKalmoraCharge *ACharge)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // The rate may depend on who pays, so the party of the rule in force on the service date goes
    // into the query, or -1 when no rule is.
    const TKalmoraBillingRuleEntry *active = ACharge->ActiveRule(ACharge->ServiceDate);
    const int party = active ? active->PartyID : -1;
    std::unique_ptr<TDataSet> ds;
    if (!QueryRate(*ACharge, party, QStringLiteral("Fee"), ds))
        return false;
    if (!ds)
        return false;
    ds->First();
    // No row means no price. ApplyCharges then leaves this charge and those after it as they are.
    if (ds->Eof())
        return false;
    const Currency rate = FieldValue::Money(ds.get(), "RATE");
    ACharge->SetAmount(rate);
    ACharge->Amount4 = FieldValue::Money(ds.get(), "RATE_4");
    // The rate is kept a second time beside the amount, so it is still known after the amount has
    // been changed by hand.
    ACharge->OriginalAmount = rate;
    ACharge->OriginalAmount4 = FieldValue::Money(ds.get(), "RATE_4");
    // The units typed by the user went into the query, and the server's answer replaces them, so
    // the charge holds the units that the rate was worked out for.
    ACharge->Units = FieldValue::Money(ds.get(), "RATE_UNITS");
    ACharge->HourlyRate = FieldValue::Money(ds.get(), "HOURLY_RATE");
    ACharge->ExtensionTypeID = FieldValue::Integer(ds.get(), "EXTENSIONTYPE_ID");
    // Hidden before the test, so that the note of a former fee does not stay beside one without a
    // special price.
    lblSpecialPrice->hide();
    if (FCharges.size() == 1 && FieldValue::Yes(ds.get(), "SPECIAL") && Granted(SeeAmounts, 0x8000, -1)) {
        lblSpecialPrice->setText(QStringLiteral("The patient has the special price %1 for the selected fee code")
                                     .arg(LocaleFormat::FormatMoney(rate, 2)));
        lblSpecialPrice->show();
    }
    return true;
}

void TKalmoraNewTreatmentDialogForm::SetupBillingPartyColumns(int IncidentID, int LocationID)
{
    const bool amounts = Granted(KalmoraNewTreatmentDialogLocal::SeeAmounts, 0x8000, LocationID);
    // Returns the position of the total column, which CalculateBillingPartyAmounts needs. The
    // columns therefore have to be set up before amounts are computed.
    FTotalColumn = SetupBillingPartyGrid(*this, grdBillingParties, IncidentID, amounts);
    btnSplitting->setVisible(amounts);
}

void TKalmoraNewTreatmentDialogForm::LoadBillingParties(int IncidentID)
{
    LoadBillingPartyRows(*this, grdBillingParties, IncidentID);
}

void TKalmoraNewTreatmentDialogForm::CalculateBillingPartyAmounts()
{
    std::vector<TKalmoraCharge *> charges;
    for (auto &c : FCharges)
        charges.push_back(c.get());
    // When the party rows cannot be worked out the edits below keep their contents.
    if (!CalculateBillingPartyRows(*this, grdBillingParties, FTotalColumn, charges))
        return;
    int duration = 0, visits = 0, quantity = 0;
    Currency units, amount;
    bool anyCompensation = false, note = false;
    // The edits show the whole entry: two charges of 30 and 15 minutes read 45. Callers keep
    // FUpdating raised, since writing these sums would otherwise start the handlers that write
    // controls back into the charges.
    for (auto &c : FCharges) {
        duration += c->Duration;
        visits += c->Visits;
        quantity += c->Quantity;
        units += c->Units;
        amount += c->Amount();
        anyCompensation = anyCompensation || c->AllowCompensation;
        note = note || c->ProgressNoteRequired;
    }
    // Zero is shown as an empty edit. ValidateCharges relies on this when it tests edtDuration for
    // being empty to refuse a timed fee without minutes.
    edtDuration->SetAsValue(duration ? QString::number(duration) : QString());
    edtVisits->SetAsValue(visits ? QString::number(visits) : QString());
    edtQuantity->SetAsValue(quantity ? QString::number(quantity) : QString());
    edtUnits->SetAsValue(units.IsZero() ? QString() : units.FormatFloat(QStringLiteral("0.##")));
    edtAmount->SetAsCurrency(amount);
    // Ticked when none of the charges allows compensation; one that does is enough to clear it.
    chkNoCompensation->SetChecked(!anyCompensation);
    chkProgressNoteRequired->SetChecked(note && GlobalSettings() && GlobalSettings()->EMR());
    TKComboBox *boxes[] = {cbxModifier1, cbxModifier2, cbxModifier3, cbxModifier4};
    for (int i = 0; i < 4; ++i) {
        const auto modifier = [i](const TKalmoraCharge &c) {
            return i == 0 ? c.Modifier1 : i == 1 ? c.Modifier2 : i == 2 ? c.Modifier3 : c.Modifier4;
        };
        // A box shows a modifier when the charges agree on it and is empty when they differ. The
        // empty text must not reach the handlers of the boxes, which would erase the modifier in
        // each charge.
        QString common = FCharges.empty() ? QString() : modifier(*FCharges.front());
        for (auto &c : FCharges)
            if (modifier(*c) != common)
                common.clear();
        boxes[i]->SetAsValue(common);
    }
    btnSplitting->setEnabled(!grdBillingParties->ReadOnly && grdBillingParties->RowCount() > 2);
}

bool TKalmoraNewTreatmentDialogForm::AcceptPartyAmount(int ARow, const QString &AText, QString &AReason)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    AReason.clear();
    // With several charges the share could not be assigned to one of them, and a row out of range
    // names no party.
    if (FCharges.size() != 1 || ARow < 0 || ARow >= grdBillingParties->RowCount())
        return false;
    const Currency v = ParseTypedAmount(AText);
    TKalmoraCharge &c = *FCharges.front();
    // Nothing is priced yet without an incident and a fee, so the typed value is accepted and has
    // no effect on the charge. A party without a rule entry is treated the same way below.
    if (c.IncidentID <= 0 || c.FeeID <= 0)
        return true;
    const int party = grdBillingParties->GetRows(ARow)->Tag;
    TKalmoraBillingRuleEntry *e = nullptr;
    for (int i = 0; i < c.RuleCount() && !e; ++i)
        if (c.GetBillingRuleEntry(i)->PartyID == party)
            e = c.GetBillingRuleEntry(i);
    if (!e)
        return true;
    const Currency amount = c.Amount();
    if (e->ChargeToClientOnly) {
        // Under a client-only rule the client's share may not be zero unless the charge is, and
        // any other party's share has to be zero.
        const bool refused = e->PartyID == e->ClientID ? v.IsZero() && !amount.IsZero() : !v.IsZero();
        if (refused) {
            AReason = QStringLiteral(" The fee must be charged to the client only.");
            return false;
        }
    }
    // A share lies between 0 and the charge, on the charge's side of 0.
    const bool outside = amount >= Currency() ? (v > amount || v < Currency()) : (v < amount || v > Currency());
    // For a charge of 100, 120 exceeds it and -5 has the wrong sign; for one of -50, -60 exceeds
    // it and 10 has the wrong sign. The inner test picks the matching message.
    if (outside) {
        if (amount >= Currency() ? v > amount : v < amount)
            AReason = QStringLiteral("Amount can not exceed the total amount of %1").arg(LocaleFormat::FormatMoney(amount, 2));
        else
            AReason = QStringLiteral("Amount can not be of the opposite sign of the total amount of %1")
                          .arg(LocaleFormat::FormatMoney(amount, 2));
        return false;
    }
    // An unchanged share is accepted without running the rules again.
    if (v == e->Charge)
        return true;
    // The typed share is put into the rule entry first, so that Modify works from it when it deals
    // with the charge again.
    SetPartyShare(*e, c, v);
    c.Modify(e->PartyID, c.ServiceDate, c.Amount(), c.Amount4, c.Visits, c.Units, nullptr);
    UpdateControlStates();
    return true;
}

// ---------------------------------------------------------------- statistics

void TKalmoraNewTreatmentDialogForm::LoadStatistics(int IncidentID, int TransactionID, bool IncludeDelisted)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    TKGrid *g = grdStatistics;
    g->BeginUpdate();
    // Ends the grid's update on each way out, including the return without data and an exception
    // from the server.
    const TFinally end{[g] { g->EndUpdate(); }};
    g->ClearRows(true);
    std::unique_ptr<TDataSet> ds(OpenQuery(Operation, QStringLiteral("TRANSACTION_STATISTICS"),
                                           {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"),
                                            QStringLiteral("IncludeDelisted")},
                                           {IncidentID, TransactionID,
                                            BoolToYN(IncludeDelisted)}));
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // The cells follow the column order of CreateStatisticsGroup. SELECTED is stored twice: in
        // the visible tick, which the user changes, and in the hidden column, which keeps the tick
        // as loaded.
        g->AddCells({FieldValue::Text(ds.get(), "SELECTED"), FieldValue::Text(ds.get(), "DIAGNOSIS"), FieldValue::Text(ds.get(), "DESCRIPTION"),
                     FieldValue::Text(ds.get(), "LETTER_7TH"), FieldValue::Text(ds.get(), "BODYPART"), FieldValue::Text(ds.get(), "INJURY"),
                     FieldValue::Text(ds.get(), "SELECTED"), FieldValue::Text(ds.get(), "DELETED"), FieldValue::Text(ds.get(), "DELISTED")});
        // Tag carries the line ID; CreateTransactions posts the Tags of the ticked rows and
        // CheckListedStatistics looks them up.
        g->GetRows(g->RowCount() - 1)->Tag = FieldValue::Integer(ds.get(), "ID");
    }
    if (g->RowCount() > 0)
        g->SetCurrentRow(0);
}

void TKalmoraNewTreatmentDialogForm::btnSelectAllClick()
{
    for (int r = 0; r < grdStatistics->RowCount(); ++r)
        grdStatistics->SetCells(colCheck, r, QStringLiteral("Y"));
    UpdateControlStates();
}

void TKalmoraNewTreatmentDialogForm::btnNewIncidentStatisticsClick()
{
    const int incident = KalmoraComboAsValue(cbxIncidents, 0);
    if (incident <= 0) {
        ShowValidationHint(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    TKalmoraNewIncidentStatisticsDialogForm dialog(this);
    // Read again only when the dialog reports a change. The new rows take their ticks from the
    // query, so ticks set by hand before are replaced.
    if (dialog.Execute(incident))
        LoadStatistics(incident, -1, false);
}

void TKalmoraNewTreatmentDialogForm::ShowFeeUsageRule()
{
    const int fee = KalmoraComboAsValue(cbxFeeCodes, 0);
    if (fee <= 0)
        return;
    const QString rule = VarToStr(CallFunc(KalmoraNewTreatmentDialogLocal::Lookup, QStringLiteral("FeeUsageRules"), {fee}));
    if (rule.trimmed().isEmpty())
        return;
    // Sized at the form's current scale, so it follows a move to another display.
    const double scale = ScaleFactor();
    UsageHint->ScaleFactor = scale;
    // Scaled by hand, as the balloon takes pixels: at a scale of 1.5 it may be 750 wide and the
    // margin below is 12.
    UsageHint->MaxWidth = qRound(500 * scale);
    if (KalmoraGlobalResources)
        UsageHint->Images = KalmoraGlobalResources->imgToolBars;
    const int margin = qRound(8 * scale);
    const QRect area = edtDescription->rect().adjusted(margin, 0, -margin, 0);
    UsageHint->ActivateHint(edtDescription, &area, QStringLiteral("\n") + rule, 12, QStringLiteral("Fee Usage Rule: "),
                            30000);
}

// ---------------------------------------------------------------- checking

bool TKalmoraNewTreatmentDialogForm::CheckRules(bool &ADiagnosis, bool &ABodyPart, bool &AInjury,
                                                bool &AServiceLocation)
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // Goes through the charges and their parties in rule order, raising the caller's flags for
    // codes and location that the paying parties require. The flags are only ever raised, so one
    // party is enough to make a code required for the whole entry.
    for (auto &owned : FCharges) {
        TKalmoraCharge &c = *owned;
        const Currency amount = c.Amount();
        // Nobody to charge (an incident without billing rules, or a zero
        // amount the rules do not take): posting would store a service
        // without a fee line.
        if (!c.HasChargeableParty()) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(
                    mtWarning, QStringLiteral("Billing Rule"), QStringLiteral("Warning(s) while applying billing rule!"),
                    QStringLiteral("%1: no party is charged %2; add a billing rule to the incident.")
                        .arg(c.Description.isEmpty() ? edtDescription->AsValue() : c.Description,
                             LocaleFormat::FormatMoney(amount, 2)));
            return false;
        }
        // The first party besides the client whose rule still has room. The loop goes on after it
        // is found, since the requirements and the running sum need the later parties too.
        const TKalmoraBillingRuleEntry *payor = nullptr;
        Currency running;
        for (int i = 0; i < c.RuleCount(); ++i) {
            const TKalmoraBillingRuleEntry *e = c.GetBillingRuleEntry(i);
            // Decided by the whole charge, not by the share. The "R1" test below works with it:
            // for a charge of 100, 60 borne by earlier parties and 30 by this one leave 10 open,
            // and the entry is refused.
            const bool chargeable = e->IsChargeable(amount);
            // "No further charges": the parties up to this one must cover the charge.
            if (FCharges.size() == 1 && c.AppliedAmount != amount && e->Rule().Action == QLatin1String("R1")
                && amount != running + (chargeable ? e->Charge : Currency())) {
                if (KalmoraCustomResources)
                    KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Billing Rule"),
                                                        QStringLiteral("Warning(s) while applying billing rule!"),
                                                        e->PartyName + QStringLiteral(": ")
                                                            + QStringLiteral("No further charges."));
                return false;
            }
            // Added after the "R1" test, which counts this party's share itself; adding it earlier
            // would count it twice.
            if (chargeable)
                running += e->Charge;
            // The client's own entry is the one whose party ID equals its client ID. Code
            // requirements come from the others, and just when they bear part of the charge.
            const bool isPayor = e->PartyID != e->ClientID;
            if (isPayor && chargeable) {
                ADiagnosis = ADiagnosis || e->DiagnosisRequired;
                ABodyPart = ABodyPart || e->BodyPartRequired;
                AInjury = AInjury || e->InjuryRequired;
                AServiceLocation = AServiceLocation || e->ServiceLocationRequired;
            }
            if (!isPayor || payor)
                continue;
            const TKalmoraRule &r = e->Rule();
            // A rule with this action is taken without a look at its dates or limits.
            if (r.Action == QLatin1String("R2")) {
                payor = e;
                continue;
            }
            // An open start or end does not restrict. Outside its period the rule cannot supply
            // the payor.
            if ((r.StartDate.isValid() && c.ServiceDate < r.StartDate) || (r.EndDate.isValid() && c.ServiceDate > r.EndDate))
                continue;
            // One limit with room left is enough. With 10 visits allowed and 10 used, but 50 a day
            // allowed and 20 used, the party still qualifies. A limit of zero counts as not set.
            if ((r.TotalAmount > Currency() && r.TotalAmount > e->TotalUsedAmount)
                || (r.AmountPerDay > Currency() && r.AmountPerDay > e->AmountOnServiceDate)
                || (r.Visits > 0 && r.Visits > e->TotalUsedVisits)
                || (r.UnitPerDay > Currency() && r.UnitPerDay > e->UnitsOnServiceDate)
                || (r.Units > Currency() && r.Units > e->TotalUsedUnits) || r.Percentage > Currency())
                payor = e;
        }
        // When the client alone bears the charge there is no payor to ask a rate for.
        if (!payor)
            continue;
        std::unique_ptr<TDataSet> rate;
        // Only the answer matters here, the rate is not used: the server refuses a fee that the
        // payor does not have, and QueryRate has then told the user why.
        if (!QueryRate(c, payor->PartyID, QStringLiteral("Fee Code"), rate))
            return false;
    }
    return true;
}

bool TKalmoraNewTreatmentDialogForm::CheckStatistics(bool ADiagnosis, bool ABodyPart, bool AInjury)
{
    // Codes are looked at only when a paying party requires one, as found by CheckRules.
    if (!ADiagnosis && !ABodyPart && !AInjury)
        return true;
    TKGrid *g = grdStatistics;
    bool diagnosis = false, bodyPart = false, injury = false;
    for (int r = 0; r < g->RowCount(); ++r) {
        if (g->GetCells(colCheck, r) != QLatin1String("Y"))
            continue;
        if (g->GetCells(colDelisted, r) == QLatin1String("Y")) {
            // The row is selected and scrolled into view first, because the hint needs the
            // rectangle of a cell on screen.
            g->SetCurrentRow(r);
            g->ScrollToRow(r);
            const QRect cell = g->GetCellRect(colDiagCode, r);
            ShowValidationHint(g, QStringLiteral("The diagnostic code that you have selected is no longer valid."), &cell);
            return false;
        }
        // The codes may come from different rows: a diagnosis in one ticked row and a body part in
        // another meet both requirements.
        diagnosis = diagnosis || !g->GetCells(colDiagCode, r).trimmed().isEmpty();
        bodyPart = bodyPart || !g->GetCells(colBodyPart, r).trimmed().isEmpty();
        injury = injury || !g->GetCells(colInjury, r).trimmed().isEmpty();
    }
    // Spans the height of the grid, as the hint concerns the whole column and not a particular
    // row.
    const auto columnRect = [g](int ACol) {
        const QRect header = g->GetCellRect(ACol, 0);
        return QRect(header.left(), 0, header.width(), g->height());
    };
    if (ADiagnosis && !diagnosis) {
        const QRect r = columnRect(colDiagCode);
        ShowValidationHint(g, QStringLiteral("Diagnosis code is required."), &r);
        return false;
    }
    if (ABodyPart && !bodyPart) {
        const QRect r = columnRect(colBodyPart);
        ShowValidationHint(g, QStringLiteral("Body part code is required."), &r);
        return false;
    }
    if (AInjury && !injury) {
        const QRect r = columnRect(colInjury);
        ShowValidationHint(g, QStringLiteral("Injury code is required."), &r);
        return false;
    }
    return true;
}

int TKalmoraNewTreatmentDialogForm::CheckTransactionAnswer()
{
    // The billing provider is the one checked; without one the treating provider takes its place.
    const int provider = KalmoraComboAsValue(cbxBillingProviders, 0) > 0 ? KalmoraComboAsValue(cbxBillingProviders, 0)
                                                              : KalmoraComboAsValue(cbxTreatingProviders, 0);
    QDateTime date(edtServiceDate->AsDate(), QTime(0, 0));
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    // Hands back the server's number for ValidateCharges to interpret. A transaction ID goes along
    // when the single charge has one, so that the server can tell it from other services.
    return VarToInt(CallFunc(KalmoraNewTreatmentDialogLocal::Operation, QStringLiteral("CheckTransaction"),
                             {FCharges.size() == 1 && FCharges.front()->TransactionID > 0 ? FCharges.front()->TransactionID
                                                                                          : -1,
                              QString::number(KalmoraComboAsValue(cbxIncidents, 0)), date, KalmoraComboAsValue(cbxFeeCodes, 0), provider}));
}

bool TKalmoraNewTreatmentDialogForm::ValidateCharges()
{
    using namespace KalmoraNewTreatmentDialogLocal;
    // Checks stop at the first problem, with a hint at the control concerned. Those that need just
    // the controls come first and the question to the server last, so a missing field costs no
    // call.
    FHintControl = nullptr;
    FHintText.clear();
    if (!cbxIncidents->ValueExists() || KalmoraComboAsValue(cbxIncidents, 0) <= 0) {
        ShowValidationHint(cbxIncidents, QStringLiteral("Incident is missing."));
        return false;
    }
    if (edtServiceDate->IsEmpty() || !edtServiceDate->AsDate().isValid()) {
        ShowValidationHint(edtServiceDate, QStringLiteral("Service date is missing."));
        return false;
    }
    if (cbxFeeCodes->AsValue().isEmpty() || FCharges.empty()) {
        ShowValidationHint(cbxFeeCodes, QStringLiteral("Fee code is missing."));
        return false;
    }
    const int provider = KalmoraComboAsValue(cbxTreatingProviders, 0);
    if (provider <= 0) {
        ShowValidationHint(cbxTreatingProviders, QStringLiteral("Provider is missing."));
        return false;
    }
    // Without a user this is -1, which equals no chosen provider, as those are above 0 here. Such
    // an entry then needs the right to post for others.
    const int own = LoginUser() ? LoginUser()->ProviderID() : -1;
    if (!Granted(OtherProviders, 0x8000, -1) && provider != own) {
        ShowValidationHint(cbxTreatingProviders,
                           QStringLiteral("You are not allowed to create/modify services for other providers"));
        return false;
    }
    if (chkProgressNoteRequired->Checked() && !Granted(OtherProvidersNotes, 0x8000, -1) && provider != own) {
        ShowValidationHint(cbxTreatingProviders,
                           QStringLiteral("You are not allow to create/modify daily notes for other providers."));
        return false;
    }
    bool diagnosis = false, bodyPart = false, injury = false, serviceLocation = false;
    // Has to run before the location and code checks, which use the flags it raises. It reports
    // its own refusals.
    if (!CheckRules(diagnosis, bodyPart, injury, serviceLocation))
        return false;
    if (serviceLocation && KalmoraComboAsValue(cbxLocationCodes, 0) <= 0) {
        ShowValidationHint(cbxLocationCodes, QStringLiteral("Service location is missing."));
        return false;
    }
    if (!CheckStatistics(diagnosis, bodyPart, injury))
        return false;
    // Split info and the timed duration belong to one service, so a package is not checked for
    // them.
    if (FCharges.size() == 1) {
        const TKalmoraCharge &c = *FCharges.front();
        // A user without the right to see amounts does not get the split button, so the info
        // cannot be demanded from that user. A zero amount has nothing to split.
        if (c.SplitInfoRequired && !c.Amount().IsZero() && c.SplitInfoCount() == 0 && Granted(SeeAmounts, 0x8000, -1)) {
            ShowValidationHint(btnSplitInfo, QStringLiteral("Fee split info is required"));
            return false;
        }
        if (c.IsTimedFeeCode && edtDuration->IsEmpty()) {
            ShowValidationHint(edtDuration, QStringLiteral("Fee duration is required"));
            return false;
        }
    }
    // -3 and -2 are questions the user may answer with yes, -1 is final, and other answers let the
    // entry pass. Without the message service a question counts as refused.
    switch (CheckTransactionAnswer()) {
    case -3:
        return KalmoraCustomResources
               && KalmoraCustomResources->ShowConfirmation(
                   QStringLiteral("The same service has been entered already for the same day,") + QLatin1Char('\n')
                       + QStringLiteral("Do you want to continue to process?"),
                   true);
    case -2:
        return KalmoraCustomResources
               && KalmoraCustomResources->ShowConfirmation(QStringLiteral("The service incident was discharged,")
                                                               + QLatin1Char('\n')
                                                               + QStringLiteral("Do you want to continue to process?"),
                                                           true);
    case -1:
        ShowBillingProviderRefusal();
        return false;
    default:
        return true;
    }
}

// ---------------------------------------------------------------- posting

void TKalmoraNewTreatmentDialogForm::ShowBillingProviderRefusal()
{
    KalmoraShowBillingProviderRefusal(QStringLiteral("New Treatment"), edtDescription->AsValue());
}

void TKalmoraNewTreatmentDialogForm::CreateTransactions()
{
    // Begins each attempt anew, so a code declined at one OK is asked about again at the next.
    FDeclined.clear();
    if (FCharges.empty())
        return;
    // -1 marks a fee outside a package. The charges of a package share one group number, either
    // the one an adjusted service brought along or a new one from the sequence.
    int group = -1;
    if (FCharges.front()->FeePackageID() > 0) {
        group = FCharges.front()->GroupIndex;
        if (group < 1)
            group = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                      {QStringLiteral("SEQ_GROUPINDEX"), 1}));
    }
    // The ticked codes are collected once and go with each charge of the entry.
    TStringList statistics;
    for (int r = 0; r < grdStatistics->RowCount(); ++r)
        if (grdStatistics->GetCells(colCheck, r) == QLatin1String("Y"))
            statistics.Add(QString::number(grdStatistics->GetRows(r)->Tag));
    for (auto &owned : FCharges) {
        TKalmoraCharge *c = owned.get();
        // A charge committed by an earlier OK is never posted twice.
        if (IsCommitted(c))
            continue;
        // Drawn at the first charge that is to be posted and kept in the form, so the further
        // charges and a repeated OK use the same batch.
        if (FBatchID < 1)
            FBatchID = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                         {QStringLiteral("SEQ_BATCH"), 1}));
        c->GroupIndex = group;
        // Reset before posting so that btnOKClick can read the outcome from it: above 0 posted,
        // below 0 refused for the billing provider, 0 not posted.
        c->TransactionID = 0;
        if (!c->CCIChecking(FCurrentTransactionID, 0)) {
            // Remembered as left out on purpose, which keeps btnOKClick from taking the zero ID
            // for a failure.
            FDeclined.insert(c);
            continue;
        }
        const int before = FTransactionFees->Count();
        c->CreateTransaction(FBatchID, FCurrentTransactionID, &statistics, FTransactionFees.get());
        QStringList &fees = FChargeFees[c];
        fees.clear();
        for (int i = before; i < FTransactionFees->Count(); ++i)
            fees << FTransactionFees->Strings(i);
    }
}

void TKalmoraNewTreatmentDialogForm::DeleteTransaction(int ATransactionID)
{
    // IDs of 0 and below stand for charges that were not posted, so there is nothing to delete.
    if (ATransactionID <= 0)
        return;
    // An entry's services wait uncommitted in its batch: taken back there,
    // under the right that posted them, not the right to delete services.
    if (FBatchID > 0)
        CallFunc(KalmoraNewTreatmentDialogLocal::Operation, QStringLiteral("DeleteBatchTransaction"),
                 {FBatchID, QString::number(ATransactionID)});
    else
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DeleteRecord"),
                 {QStringLiteral("TBL_TRANSACTION"), ATransactionID});
}

void TKalmoraNewTreatmentDialogForm::RollBackPostings()
{
    // Takes back the postings of this attempt and leaves committed charges alone. A deletion that
    // fails is reported inside the loop, so the remaining charges still get their turn.
    for (auto &c : FCharges) {
        if (IsCommitted(c.get()))
            continue;
        if (c->TransactionID > 0) {
            try {
                DeleteTransaction(c->TransactionID);
            } catch (const std::exception &E) {
                if (KalmoraCustomResources)
                    KalmoraCustomResources->RaiseException(E);
            }
        }
        // The charge counts as not posted from here on, and the next OK handles it like a new one.
        c->TransactionID = 0;
    }
    // Only the fee lines of committed services remain to be offered.
    FTransactionFees->Clear();
    for (const QString &f : std::as_const(FCommittedFees))
        FTransactionFees->Add(f);
}

void TKalmoraNewTreatmentDialogForm::btnOKClick()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // Enter presses OK without leaving the edit: what was typed counts.
    for (TKNumericEdit *e : {edtDuration, edtVisits, edtQuantity, edtUnits})
        CountLeft(e);
    AmountLeft();
    // Validation and posting share one handler. If validation throws, nothing has been posted in
    // this attempt and the rollback finds nothing to delete.
    try {
        if (!ValidateCharges())
            return;
        CreateTransactions();
    } catch (const std::exception &E) {
        // A posting cut short leaves nothing of the entry behind.
        RollBackPostings();
        // EAbort is the silent exception: the work is undone but no message appears.
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->RaiseException(E);
        return;
    }
    // A single charge explains itself: a negative ID brings the billing provider message, while 0
    // passes silently, as after a declined coding question. Either way the dialog stays open.
    if (FCharges.size() == 1 && !IsCommitted(FCharges.front().get()) && FCharges.front()->TransactionID < 1) {
        if (FCharges.front()->TransactionID < 0)
            ShowBillingProviderRefusal();
        FCharges.front()->TransactionID = 0;
        return;
    }
    // A package is charged whole or not at all: one charge that did not post
    // takes the others' postings back. A code the user declined at the
    // coding-edit question is left out on purpose, not a failure; with every
    // code declined nothing was posted and the entry stays open.
    bool failed = false, posted = false;
    for (auto &c : FCharges) {
        if (IsCommitted(c.get()) || FDeclined.contains(c.get()))
            continue;
        // Despite its name, posted below says that a charge was tried in this attempt; failed
        // tells that at least one of those got no ID.
        failed = failed || c->TransactionID < 1;
        posted = true;
    }
    if (!posted && !FDeclined.isEmpty())
        return;
    if (failed) {
        RollBackPostings();
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("New Treatment"),
                                                QStringLiteral("Failed to create service charge."),
                                                QStringLiteral("Not every service of %1 could be posted; none was "
                                                               "charged. Correct the entry and press OK again.")
                                                    .arg(edtDescription->AsValue()));
        return;
    }
    // Sends 0 when the setting reads "N", whatever the hidden combo holds.
    const int force = GlobalSettings() && GlobalSettings()->PQRSFLREntryProtection() == QLatin1String("N")
                          ? 0
                          : KalmoraComboAsValue(cbxForcePQRSFuncEntry, 0);
    // Posting and committing are separate passes, so no charge of a package is committed before
    // each one that was not declined has been posted.
    for (auto &owned : FCharges) {
        TKalmoraCharge *c = owned.get();
        if (IsCommitted(c) || c->TransactionID <= 0)
            continue;
        // When a commit fails, this charge and those not yet committed are taken back. Charges
        // committed before it stay, and FCommitted makes the next OK skip them.
        try {
            CallFunc(KalmoraNewTreatmentDialogLocal::Operation, QStringLiteral("CommitTransaction"),
                     {c->TransactionID, QStringLiteral("Y"), force});
        } catch (const std::exception &E) {
            try {
                DeleteTransaction(c->TransactionID);
            } catch (const std::exception &) {
            }
            // Cleared before the rollback, which would otherwise delete the same transaction
            // again.
            c->TransactionID = 0;
            RollBackPostings();
            if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
                KalmoraCustomResources->RaiseException(E);
            return;
        }
        // Recorded right after the commit and not at the end, so a failure at the next charge
        // already finds this one protected. Its fee lines are kept too, each once, for the list
        // that the rollback restores.
        FCommitted.insert(c);
        for (const QString &f : FChargeFees.value(c))
            if (!FCommittedFees.contains(f))
                FCommittedFees << f;
    }
    // Reached after the commits went through, so Add and Adjust report success for a stored entry
    // only.
    SetModalResult(mrOk);
}

void TKalmoraNewTreatmentDialogForm::btnCancelClick()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    SetModalResult(mrCancel);
}

// ---------------------------------------------------------------- provider splits

void TKalmoraNewTreatmentDialogForm::btnSplitInfoClick()
{
    // Splits divide the amount of one service among providers, so they need a single charge and an
    // amount other than zero.
    if (FCharges.size() != 1 || FCharges.front()->Amount().IsZero())
        return;
    TKalmoraCharge &c = *FCharges.front();
    std::unique_ptr<TDataSet> table(CreateTable(KalmoraNewTreatmentDialogLocal::Operation, QStringLiteral("SERVICE_SPLITINFO")));
    if (!table)
        return;
    if (!table->Active())
        table->Open();
    // Writes one provider's share as a row for the dialog, marked as not deleted.
    const auto add = [&table](int AProvider, Currency AAmount, Currency AAmount4) {
        table->Append();
        table->FieldByName(QStringLiteral("PROVIDER_ID"))->SetAsInteger(AProvider);
        table->FieldByName(QStringLiteral("AMOUNT"))->SetAsCurrency(AAmount);
        table->FieldByName(QStringLiteral("AMOUNT_4"))->SetAsCurrency(AAmount4);
        table->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        table->Post();
    };
    // Opens with the splits entered before. Without such splits the treating provider starts with
    // the whole amount, so for a charge of 90 the dialog shows one row of 90 to divide further.
    if (c.SplitInfoCount() > 0)
        for (int i = 0; i < c.SplitInfoCount(); ++i)
            add(c.GetSplitInfo(i)->ProviderID, c.GetSplitInfo(i)->Amount, c.GetSplitInfo(i)->Amount4);
    else if (c.TreatingProviderID() > 0)
        add(c.TreatingProviderID(), c.Amount(), c.Amount4);
    TKalmoraSplitInfoDialogForm dialog(this);
    // Cancelling leaves the charge's splits as they were, because the dialog works on the rows of
    // the table and the charge is changed just by the step below.
    if (!dialog.Execute(c.Amount(), table.get()))
        return;
    ApplySplitInfoRows(c, table.get());
}

void TKalmoraNewTreatmentDialogForm::btnSplittingClick()
{
    if (FCharges.size() != 1)
        return;
    TKalmoraNewTreatmentSplittingDialogForm dialog(this);
    // The dialog gets the charge itself, not a copy, so after OK only the party rows and the edits
    // need to be brought up to date.
    if (dialog.Execute(lblTitle->text(), FCharges.front().get())) {
        const bool updating = FUpdating;
        // Keeps the edit handlers quiet while the new shares are shown; the former state returns
        // when the block ends.
        FUpdating = true;
        TFinally back{[this, updating] { FUpdating = updating; }};
        CalculateBillingPartyAmounts();
    }
}
