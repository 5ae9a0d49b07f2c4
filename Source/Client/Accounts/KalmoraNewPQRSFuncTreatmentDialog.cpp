/*
 * Collects the MIPS measure fees and functional testing fees of one incident and posts them as
 * services in one batch. Execute asks the server whether anything needs reporting, fills the grids
 * through LoadMeasures and shows the dialog; OK must pass CheckEntries, then RunBundles asks for
 * bundled fees, and after closing PostEntries posts the rows and commits the batch. FMeasures and
 * FFuncs own the rows the grids show, so a grid is detached before its data set is released.
 * FFeeCodes gathers code texts along the way for naming fees that fail.
 */
#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"

#include "Accounts/Kalmora3088FBundleDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DB.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraNewPQRSFuncTreatmentDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Caption = QStringLiteral("New PQRS/Func Treatment");
const QString DischargeCaption = QStringLiteral("Discharge Treatment");
// The right CheckEntries asks for when the chosen provider is not the logged-in user's own.
constexpr int OtherProviders = KalmoraActionRights::PostForOtherProviders;
// As the Option of LoadMeasures this selects the discharge fee list, just as a negative
// ForcePQRSFuncEntry does.
constexpr int DischargeOption = 99;
// The measure columns while no measure needs reporting.
constexpr TColor NotRequiredColor = 15788517;
constexpr TColor SelectedFeeColor = 11305310;

// Trimming lets a value padded with blanks still compare equal to "Y", and lets a modifier of
// blanks count as missing.
QString Trimmed(TDataSet *ds, const char *AField)
{
    return ds->FieldByName(QString::fromLatin1(AField))->AsString().trimmed();
}

int Int(TDataSet *ds, const char *AField)
{
    return ds->FieldByName(QString::fromLatin1(AField))->AsInteger();
}

// Turns a posting result into the reason shown to the user. The empty text stands for success, and
// PostMeasureFee relies on that, so a new result value needs its own case here or its failure
// would go unreported.
QString ResultText(TKalmoraReportingFeeResult AResult)
{
    switch (AResult) {
    case TKalmoraReportingFeeResult::NoRules:
    case TKalmoraReportingFeeResult::NoRuleInEffect:
        return QStringLiteral("no billing rule in effect on the service date");
    case TKalmoraReportingFeeResult::NoRate:
        return QStringLiteral("no rate");
    case TKalmoraReportingFeeResult::NotCreated:
        return QStringLiteral("the service was not created");
    case TKalmoraReportingFeeResult::FeeLineFailed:
        return QStringLiteral("the fee line was refused");
    case TKalmoraReportingFeeResult::Posted:
        break;
    }
    return QString();
}

// A grid of the server's rows: none are added here.
TKDBGrid *NewServerGrid(QGroupBox *AGroup, const char *AName)
{
    auto *g = new TKDBGrid(AGroup);
    g->setObjectName(QString::fromLatin1(AName));
    g->SetOptions({kgoHeader, kgoGrid, kgoMultiSelect});
    g->AutoAppendAtEof = false;
    // The server sends its flags as "Y" and "N"; CheckEntries compares the same letters when it
    // looks for required modifiers.
    g->TrueString = QStringLiteral("Y");
    g->FalseString = QStringLiteral("N");
    g->SelectionMoveDirection = kmdRight;
    g->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &AAllow) { AAllow = false; };
    // The group must already have a layout, which NewGridGroup gives it; without one this would
    // call through a null pointer.
    AGroup->layout()->addWidget(g);
    return g;
}

// Puts a titled group into the form, indented by 12 at both sides, and gives it an empty layout
// for the grid. Both groups are added with stretch 1, so they share the spare height equally.
QGroupBox *NewGridGroup(QWidget *AForm, QVBoxLayout *ARoot, const char *ACaption, const char *AName)
{
    auto *g = new QGroupBox(QString::fromLatin1(ACaption), AForm);
    g->setObjectName(QString::fromLatin1(AName));
    new QVBoxLayout(g);
    auto *margin = new QHBoxLayout;
    margin->setContentsMargins(12, 0, 12, 0);
    margin->addWidget(g);
    ARoot->addLayout(margin, 1);
    return g;
}

void SetColumn(TKDBCustomColumn *AColumn, const char *AName, const char *AField, const char *ACaption, int AWidth)
{
    AColumn->setObjectName(QString::fromLatin1(AName));
    AColumn->SetFieldName(QString::fromLatin1(AField));
    AColumn->Header()->SetCaption(QString::fromLatin1(ACaption));
    AColumn->SetWidth(AWidth);
}

// The server's texts and flags are shown, not edited.
void ShownColumn(TKDBCustomColumn *AColumn, const char *AName, const char *AField, const char *ACaption, int AWidth)
{
    SetColumn(AColumn, AName, AField, ACaption, AWidth);
    AColumn->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
}

// A choice column wide enough for its longest choice and its arrow, so the
// modifiers show whole whichever the user picks; the rows' keys and
// descriptions are what the dialog's opening size measures.
void WidenToChoices(TKDBGrid *AGrid)
{
    TKDBColumns *columns = AGrid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        auto *choice = qobject_cast<TKDBComboBoxColumn *>(columns->Items(i));
        if (!choice || !choice->Visible())
            continue;
        // The column only ever grows. With a row height of 20, a longest text of 180 pixels needs
        // 180 + 10 + 20 = 210, so a column of 130 becomes 210; a text of 150 needs 180, and a
        // column of 200 stays as it is.
        const QFontMetrics body(choice->Font());
        int need = choice->Width();
        for (const QString &item : choice->Items)
            need = qMax(need, body.horizontalAdvance(choice->GetDisplayText(0, TKCustomComboBox::ValuePart(item))) +
                                  10 + AGrid->RowHeight());
        choice->SetWidth(need);
    }
}

TKDBComboBoxColumn *ChoiceColumn(TKDBComboBoxColumn *AColumn, const char *AName, const char *AField, const char *ACaption,
                                 int AWidth)
{
    SetColumn(AColumn, AName, AField, ACaption, AWidth);
    AColumn->Style = TKDBComboStyle::kbsDropdownList;
    AColumn->DropDownCount = 20;
    return AColumn;
}
} // namespace KalmoraNewPQRSFuncTreatmentDialogLocal

TKalmoraNewPQRSFuncTreatmentDialogForm::TKalmoraNewPQRSFuncTreatmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FPoster(KalmoraCustomResources)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    setObjectName(QStringLiteral("KalmoraNewPQRSFuncTreatmentDialogForm"));
    setWindowTitle(Caption);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("MIPS/Func Treatment"));
    BuildEntryFields(root);
    BuildMeasureGroup(root);
    BuildFunctionalGroup(root);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // The click goes to btnOKClick rather than closing the dialog directly, so a failed check can
    // keep it open.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // FPoster knows nothing of the screen; its warnings reach the user through this handler, and
    // are dropped when there is no resources object.
    FPoster.OnWarning = [](const QString &ATitle, const QString &AInstruction, const QString &AContent) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
    };
    resize(640, 520);
}

// The entry's incident, date, providers and location.
void TKalmoraNewPQRSFuncTreatmentDialogForm::BuildEntryFields(QVBoxLayout *ARoot)
{
    auto *fields = new QGridLayout;
    fields->setContentsMargins(12, 0, 12, 0);
    int row = 0;
    const auto add = [&](const char *ACaption, QWidget *AControl, const char *AName) {
        AControl->setObjectName(QString::fromLatin1(AName));
        auto *label = new QLabel(QString::fromLatin1(ACaption), this);
        label->setBuddy(AControl);
        fields->addWidget(label, row, 0);
        fields->addWidget(AControl, row++, 1);
    };
    const auto combo = [this] {
        auto *c = new TKComboBox(this);
        c->SetStyle(kbsDropdownList);
        return c;
    };
    cbxIncidents = combo();
    // The incident is the entry's: shown, not chosen.
    cbxIncidents->setEnabled(false);
    add(" Incidents", cbxIncidents, "cbxIncidents");
    edtServiceDate = new TKCalendarEdit(this);
    add(" Service Date", edtServiceDate, "edtServiceDate");
    cbxProviders = combo();
    add(" Perform by", cbxProviders, "cbxProviders");
    cbxBillingProviders = combo();
    cbxBillingProviders->SetResetValueWhenNotInList(true);
    add(" Billing Provider", cbxBillingProviders, "cbxBillingProviders");
    cbxServiceLocations = combo();
    add(" Location Code", cbxServiceLocations, "cbxServiceLocations");
    fields->setColumnStretch(1, 1);
    ARoot->addLayout(fields);
}

// The measures to report, each with its fee code and modifier.
void TKalmoraNewPQRSFuncTreatmentDialogForm::BuildMeasureGroup(QVBoxLayout *ARoot)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    grpPQRS = NewGridGroup(this, ARoot, "MIPS", "grpPQRS");
    dsPQRS = new TDataSource(this);
    grdPQRS = NewServerGrid(grpPQRS, "grdPQRS");
    colMeasureDescription = grdPQRS->AddColumn<TKDBTextColumn>();
    ShownColumn(colMeasureDescription, "colMeasureDescription", "DESCRIPTION", "Description", 220);
    colPQRSModifierRequired = grdPQRS->AddColumn<TKDBCheckBoxColumn>();
    ShownColumn(colPQRSModifierRequired, "colPQRSModifierRequired", "MODIFIER_REQUIRED", "Modifier\nRequired", 64);
    colFeeCodes = ChoiceColumn(grdPQRS->AddColumn<TKDBComboBoxColumn>(), "colFeeCodes", "FEE_ID", "Fee Code", 200);
    colFeeCodes->DropDownWidth = 420;
    colFeeCodes->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect, int &,
                                         bool &AHandled) {
        if (AIndex < 0 || AIndex >= colFeeCodes->Items.size())
            return;
        // The codes of the current measure stand out from those of the others.
        const int current = FMeasures && !FMeasures->IsEmpty() ? Int(FMeasures.get(), "GROUP_ID") : 0;
        // FFeeGroups runs parallel to the column's Items, so the same index gives the measure
        // group of the drawn line. Lines of other groups are drawn pale, but this handler does not
        // keep the user from choosing them.
        const bool own = FFeeGroups.value(AIndex) == current;
        const QString line = colFeeCodes->Items.at(AIndex);
        ACanvas.save();
        ACanvas.fillRect(ARect, ASelected ? ColorToQColor(SelectedFeeColor) : QColor(Qt::white));
        ACanvas.setPen(own ? (ASelected ? QColor(Qt::white) : QColor(Qt::black))
                           : ColorToQColor(ASelected ? clBtnShadow : clBtnFace));
        // The ID follows the last equals sign, since the description may contain one too:
        // "A12|Gait=ok=52" is drawn as "A12|Gait=ok".
        const int eq = line.lastIndexOf(QLatin1Char('='));
        ACanvas.drawText(ARect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, eq >= 0 ? line.left(eq) : line);
        ACanvas.restore();
        // Tells the grid that the line is done, so its own drawing does not cover this one.
        AHandled = true;
    };
    colPQRSModifier =
        ChoiceColumn(grdPQRS->AddColumn<TKDBComboBoxColumn>(), "colPQRSModifier", "MODIFIER", "Modifier", 130);
    chkPQRSNotRequired = new TKCheckBox(this);
    chkPQRSNotRequired->setObjectName(QStringLiteral("chkPQRSNotRequired"));
    chkPQRSNotRequired->SetCaption(QStringLiteral("MIPS not required"));
    chkPQRSNotRequired->setMinimumSize(160, 22);
    chkPQRSNotRequired->OnClick = [this](QObject *) { chkPQRSNotRequiredClick(); };
    grpPQRS->layout()->addWidget(chkPQRSNotRequired);
}

void TKalmoraNewPQRSFuncTreatmentDialogForm::BuildFunctionalGroup(QVBoxLayout *ARoot)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    grpFuncs = NewGridGroup(this, ARoot, "Functional Testing Fee(s)", "grpFuncs");
    dsFuncs = new TDataSource(this);
    grdFuncs = NewServerGrid(grpFuncs, "grdFuncs");
    colCode = grdFuncs->AddColumn<TKDBTextColumn>();
    ShownColumn(colCode, "colCode", "FEE_CODE", "Code", 80);
    colFeeDescription = grdFuncs->AddColumn<TKDBTextColumn>();
    ShownColumn(colFeeDescription, "colFeeDescription", "FEE_DESCRIPTION", "Description", 260);
    colFuncModifierRequired = grdFuncs->AddColumn<TKDBCheckBoxColumn>();
    ShownColumn(colFuncModifierRequired, "colFuncModifierRequired", "MODIFIER_REQUIRED", "Modifier\nRequired", 64);
    colFuncModifier =
        ChoiceColumn(grdFuncs->AddColumn<TKDBComboBoxColumn>(), "colFuncModifier", "MODIFIER", "Modifier", 130);
}

// The data sets are members and are released before the base class deletes the child widgets, so
// the grids have to drop their sources first.
TKalmoraNewPQRSFuncTreatmentDialogForm::~TKalmoraNewPQRSFuncTreatmentDialogForm()
{
    grdPQRS->SetDataSource(nullptr);
    grdFuncs->SetDataSource(nullptr);
}

// The caller owns the dialog. RunBundles takes a new one for each bundle measure and lets it go at
// the end of that round, so no choice carries over to the next measure.
std::unique_ptr<TKalmora3088FBundleDialogForm> TKalmoraNewPQRSFuncTreatmentDialogForm::CreateBundleDialog()
{
    return std::make_unique<TKalmora3088FBundleDialogForm>(this);
}

// Reads the code from a line built by LoadMeasures: "A12|Gait=52" gives "A12". A line without a
// bar is cut at its last equals sign, so "A12=52" gives "A12" too, and an empty line gives an
// empty code.
QString TKalmoraNewPQRSFuncTreatmentDialogForm::FeeCodeOfLine(const QString &ALine)
{
    const QString text = ALine.trimmed();
    const int bar = text.indexOf(QLatin1Char('|'));
    return bar >= 0 ? text.left(bar) : text.left(text.lastIndexOf(QLatin1Char('=')));
}

// Answers true after OK, even when some fees were refused, and also when the server says there is
// nothing to enter and gives no warning. It answers false after Cancel, without an answer from the
// server, or when nothing is to be entered but the client has no measures attached. A caller
// therefore cannot read true as "fees were posted".
bool TKalmoraNewPQRSFuncTreatmentDialogForm::Execute(int BatchID, int ClientID, int IncidentID, int DefaultProviderID,
                                                     const QDate &DefaultServiceDate, int ForcePQRSFuncEntry)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    // A caller without a batch gets a new number from the sequence. The check, the postings and
    // the final commit must all use the same one, hence FBatchID.
    if (BatchID < 1)
        BatchID = VarToInt(
            CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_BATCH"), 1}));
    FBatchID = BatchID;
    // A negative value means a discharge. It changes the captions, loads the discharge fees
    // without any measures, and makes functional modifiers optional: rows left without one are
    // simply not posted.
    FDischarging = ForcePQRSFuncEntry < 0;
    FFailedFees.clear();
    FPostedFees.clear();
    if (FDischarging) {
        setWindowTitle(DischargeCaption);
        lblTitle->setText(DischargeCaption);
    }
    std::unique_ptr<TDataSet> check(OpenQuery(
        Operation, QStringLiteral("CheckIncidentPQRSFunc"),
        {QStringLiteral("BatchID"), QStringLiteral("IncidentID"), QStringLiteral("ForcePQRSFUNC"), QStringLiteral("ProviderID")},
        {BatchID, IncidentID, ForcePQRSFuncEntry, DefaultProviderID}));
    // An empty answer says no more than none.
    if (!check || check->IsEmpty())
        return false;
    const int option = Int(check.get(), "RESULT");
    // The server's date comes first, then the caller's, then today, so the editor opens with a
    // valid date.
    QDate date = check->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
    if (!date.isValid())
        date = DefaultServiceDate.isValid() ? DefaultServiceDate : QDate::currentDate();
    const int provider = Int(check.get(), "PROVIDER_ID");
    const int billingProvider = Int(check.get(), "BILLINGPROVIDER_ID");
    const int location = Int(check.get(), "SERVICELOCATION_ID");
    // Kept for PostEntries, which combines these four with the modifier chosen on each functional
    // row.
    FFunctionModifiers = {Trimmed(check.get(), "FUNC_MODIFIER_CODE1"), Trimmed(check.get(), "FUNC_MODIFIER_CODE2"),
                          Trimmed(check.get(), "FUNC_MODIFIER_CODE3"), Trimmed(check.get(), "FUNC_MODIFIER_CODE4")};
    bool result = true;
    // The warning alone does not stop the entry. The false result counts only when the option
    // below is -1; otherwise the dialog opens and its outcome decides.
    if (Int(check.get(), "WARNING") == -1) {
        result = false;
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtWarning, QStringLiteral("Incident Measure"),
                QStringLiteral("Warning: This Medicare client does not have any MIPS/Functional Reporting measures attached."),
                QString());
    }
    // Nothing is to be entered, so the dialog is never shown and the batch is left alone.
    if (option == -1)
        return result;

    const QStringList modifiers = KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("ModifierCodesByFunc")));
    colPQRSModifier->Items = modifiers;
    colFuncModifier->Items = modifiers;
    LoadMeasures(IncidentID, option);
    TStringList incidents;
    incidents.AddStrings(KalmoraLookupLines(CallFunc(
        Lookup, QStringLiteral("ClientIncidents"), {ClientID, -1, -1, FormatSettings().ShortDateFormat})));
    StripItemMarkers(incidents);
    cbxIncidents->SetItems(incidents);
    if (IncidentID > 0)
        cbxIncidents->SetAsInteger(IncidentID);
    edtServiceDate->SetAsDate(date);
    cbxProviders->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
    if (provider > 0)
        cbxProviders->SetAsInteger(provider);
    cbxBillingProviders->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("BillableProviders"))));
    if (billingProvider > 0) {
        cbxBillingProviders->SetAsInteger(billingProvider);
        // The proposed billing provider may be missing from the billable list; the box is then
        // emptied rather than left with a value that has no line.
        if (!cbxBillingProviders->ValueExists())
            cbxBillingProviders->ClearValue();
    }
    cbxServiceLocations->SetItems(
        KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("SERVICE_LOCATION")})));
    if (location > 0)
        cbxServiceLocations->SetAsInteger(location);

    // The widths are measured from the choices, so this has to follow the filling of both modifier
    // lists and LoadMeasures, which fills the fee codes.
    WidenToChoices(grdPQRS);
    WidenToChoices(grdFuncs);
    if (ShowModal() != mrOk)
        return false;
    PostEntries(IncidentID);
    return true;
}

// A grid gets its source only when there is a data set behind it. On a discharge FMeasures is
// null, so the measure grid stays without rows. Each data source receives its set before the grid
// is attached to it.
void TKalmoraNewPQRSFuncTreatmentDialogForm::ShowGrids()
{
    dsPQRS->SetDataSet(FMeasures.get());
    grdPQRS->SetDataSource(FMeasures ? dsPQRS : nullptr);
    dsFuncs->SetDataSet(FFuncs.get());
    grdFuncs->SetDataSource(FFuncs ? dsFuncs : nullptr);
}

// Loads the rows of both grids and the fee codes that go with them. Either data set may end up
// null when its query gives nothing, so the other methods test them before use.
void TKalmoraNewPQRSFuncTreatmentDialogForm::LoadMeasures(int IncidentID, int Option)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    // The grids let go first, because the next lines delete the data sets they are showing.
    grdPQRS->SetDataSource(nullptr);
    grdFuncs->SetDataSource(nullptr);
    FMeasures.reset();
    FFuncs.reset();
    // The items and their groups are matched by index, so they have to be emptied together.
    colFeeCodes->Items.clear();
    FFeeGroups.clear();
    FFeeCodes.clear();
    if (Option == DischargeOption || FDischarging) {
        FFuncs.reset(OpenQuery(Lookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"), {QStringLiteral("IncidentID")},
                               {IncidentID}));
    } else {
        // The fee list is fetched twice with the same incident and option: "P" gives the choices
        // for the measures here, and "F" gives the functional rows below.
        std::unique_ptr<TDataSet> fees(OpenQuery(Lookup, QStringLiteral("PQRSFUNC_FEECODES"),
                                                 {QStringLiteral("IncidentID"), QStringLiteral("Option"),
                                                  QStringLiteral("PQRSFunc")},
                                                 {IncidentID, Option, QStringLiteral("P")}));
        if (fees)
            for (fees->First(); !fees->Eof(); fees->Next()) {
                const int id = Int(fees.get(), "FEE_ID");
                QString description = fees->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString();
                // Each fee must stay on one line of the drop-down. The pair is replaced before its
                // single characters, so "Gait\r\nspeed" becomes "Gait speed" with one blank and
                // not two.
                description.replace(QLatin1String("\r\n"), QLatin1String(" "));
                description.replace(QLatin1Char('\n'), QLatin1Char(' '));
                description.replace(QLatin1Char('\r'), QLatin1Char(' '));
                const QString code = Trimmed(fees.get(), "FEE_CODE");
                // The form is "code|description=ID". The drawing handler, FeeCodeOfLine and the
                // lookup in RunBundles all take it apart again, so a change here has to be made
                // there as well.
                colFeeCodes->Items << code + QLatin1Char('|') + description + QLatin1Char('=') + QString::number(id);
                // Added in the same step as the item, which keeps both lists at equal length and
                // order.
                FFeeGroups << Int(fees.get(), "MEASURE_GROUPID");
                FFeeCodes.insert(id, code);
            }
        FMeasures.reset(OpenQuery(Lookup, QStringLiteral("INCIDENT_PQRS_MEASURES"),
                                  {QStringLiteral("IncidentID"), QStringLiteral("Option")}, {IncidentID, Option}));
        FFuncs.reset(OpenQuery(Lookup, QStringLiteral("PQRSFUNC_FEECODES"),
                               {QStringLiteral("IncidentID"), QStringLiteral("Option"), QStringLiteral("PQRSFunc")},
                               {IncidentID, Option, QStringLiteral("F")}));
    }
    // The functional codes join the same table, so that a refused fee of either kind can be named
    // by its code.
    if (FFuncs)
        for (FFuncs->First(); !FFuncs->Eof(); FFuncs->Next())
            FFeeCodes.insert(Int(FFuncs.get(), "FEE_ID"), Trimmed(FFuncs.get(), "FEE_CODE"));
    // The loop above leaves its data set past the last row; the grids should open on the first.
    for (TDataSet *ds : {FMeasures.get(), FFuncs.get()})
        if (ds)
            ds->First();
    ShowGrids();
}

// Ticking the box locks the measure grid and greys its two choice columns, but keeps what was
// entered, so unticking brings it back into play. While it is ticked, CheckEntries, RunBundles and
// PostEntries all pass over the measures.
void TKalmoraNewPQRSFuncTreatmentDialogForm::chkPQRSNotRequiredClick()
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    const bool notRequired = chkPQRSNotRequired->Checked();
    grdPQRS->ReadOnly = notRequired;
    colFeeCodes->SetColor(notRequired ? NotRequiredColor : clDefault);
    colPQRSModifier->SetColor(notRequired ? NotRequiredColor : clDefault);
    grdPQRS->update();
}

void TKalmoraNewPQRSFuncTreatmentDialogForm::Warn(QWidget *AControl, const QString &AText)
{
    FHint.Show(AControl, AText);
}

// Stops at the first problem and points a hint at it. In the row loops the data set is left on the
// failing row, which is how the hint finds its cell, since ShowAtCell is given only a column.
bool TKalmoraNewPQRSFuncTreatmentDialogForm::CheckEntries()
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // A value still being edited in a cell has to reach its row first, or the checks below would
    // read the older one.
    grdPQRS->ApplyChanges();
    grdFuncs->ApplyChanges();
    if (!edtServiceDate->AsDate().isValid()) {
        Warn(edtServiceDate, QStringLiteral("Service date is missing."));
        return false;
    }
    // A box without a chosen line counts as -1 and is refused along with any other ID of 0 or
    // less.
    const int provider = cbxProviders->ItemIndex() >= 0 ? cbxProviders->AsInteger() : -1;
    if (provider <= 0) {
        Warn(cbxProviders, QStringLiteral("Provider is missing."));
        return false;
    }
    // The provider is above 0 by now, so without a logged-in user the -1 matches nobody and only
    // the granted right lets the entry through.
    const int own = LoginUser() ? LoginUser()->ProviderID() : -1;
    if (!Granted(OtherProviders, KALMORA_PERMISSION_ACCESS, -1) && provider != own) {
        Warn(cbxProviders, QStringLiteral("You are not allowed to create/modify services for other providers"));
        return false;
    }
    // Each measure needs a fee, while a modifier is demanded only where the row is flagged "Y".
    // With the box ticked the measures are not looked at.
    if (!chkPQRSNotRequired->Checked() && FMeasures)
        for (FMeasures->First(); !FMeasures->Eof(); FMeasures->Next()) {
            if (Int(FMeasures.get(), "FEE_ID") <= 0) {
                FHint.ShowAtCell(grdPQRS, colFeeCodes->Index(), QStringLiteral("Fee code is missing."));
                return false;
            }
            if (Trimmed(FMeasures.get(), "MODIFIER").isEmpty() && Trimmed(FMeasures.get(), "MODIFIER_REQUIRED") == QLatin1String("Y")) {
                FHint.ShowAtCell(grdPQRS, colPQRSModifier->Index(), QStringLiteral("A modifier is required."));
                return false;
            }
        }
    // A discharge skips this check because PostEntries leaves out its functional rows that have no
    // modifier.
    if (!FDischarging && FFuncs)
        for (FFuncs->First(); !FFuncs->Eof(); FFuncs->Next())
            if (Trimmed(FFuncs.get(), "MODIFIER").isEmpty() && Trimmed(FFuncs.get(), "MODIFIER_REQUIRED") == QLatin1String("Y")) {
                FHint.ShowAtCell(grdFuncs, colFuncModifier->Index(), QStringLiteral("A modifier is required."));
                return false;
            }
    return true;
}

// Opens the bundle dialog for each measure whose chosen fee has the bundle code, and stores the
// two extra fees and modifiers in the measure's own row, where PostEntries picks them up.
void TKalmoraNewPQRSFuncTreatmentDialogForm::RunBundles()
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    if (chkPQRSNotRequired->Checked() || !FMeasures || FMeasures->IsEmpty())
        return;
    for (FMeasures->First(); !FMeasures->Eof(); FMeasures->Next()) {
        const QString id = QString::number(Int(FMeasures.get(), "FEE_ID"));
        QString line;
        // The row holds only the fee's ID, so the code is found through the drop-down line with
        // that ID. If none matches, the line stays empty, its code is empty too, and the measure
        // is passed over.
        for (const QString &l : colFeeCodes->Items)
            if (TKCustomComboBox::ValuePart(l) == id) {
                line = l;
                break;
            }
        // The bundle's code is written both ways in the practices' fee lists.
        if (FeeCodeOfLine(line).toUpper() != QLatin1String("3288F"))
            continue;
        // A value of -1 means no fee: if the bundle dialog leaves it so, it is stored in the row
        // and PostEntries ignores it.
        int bundle1 = -1, bundle2 = -1;
        QString modifier1, modifier2;
        std::unique_ptr<TKalmora3088FBundleDialogForm> bundle = CreateBundleDialog();
        bundle->Execute(FMeasures->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
                        Trimmed(FMeasures.get(), "MODIFIER_REQUIRED") == QLatin1String("Y"), bundle1, bundle2, modifier1,
                        modifier2);
        // The bundled fees need not be in the drop-down, so their codes are noted here for the
        // list of failed fees.
        if (TDataSet *rows = bundle->Rows())
            for (rows->First(); !rows->Eof(); rows->Next())
                FFeeCodes.insert(Int(rows, "ID"), Trimmed(rows, "CODE"));
        FMeasures->Edit();
        FMeasures->FieldByName(QStringLiteral("FEE_BUNDLE_1"))->SetAsInteger(bundle1);
        FMeasures->FieldByName(QStringLiteral("MODIFIER_BUNDLE_1"))->SetAsString(modifier1);
        FMeasures->FieldByName(QStringLiteral("FEE_BUNDLE_2"))->SetAsInteger(bundle2);
        FMeasures->FieldByName(QStringLiteral("MODIFIER_BUNDLE_2"))->SetAsString(modifier2);
        FMeasures->Post();
    }
}

// The bundle questions come after the checks, so the user is not asked about them while an entry
// is still incomplete. A failed check returns without a modal result and leaves the dialog open.
void TKalmoraNewPQRSFuncTreatmentDialogForm::btnOKClick()
{
    if (!CheckEntries())
        return;
    RunBundles();
    SetModalResult(mrOk);
}

// A fee whose code was never loaded is named by its ID, so fee 52 reads "#52" in the message.
QString TKalmoraNewPQRSFuncTreatmentDialogForm::FeeCode(int AFeeID) const
{
    const QString code = FFeeCodes.value(AFeeID);
    return code.isEmpty() ? QStringLiteral("#%1").arg(AFeeID) : code;
}

bool TKalmoraNewPQRSFuncTreatmentDialogForm::LoadRate(int IncidentID, int FeeID, int PayorID, Currency &Rate,
                                                      Currency &Rate4)
{
    return FPoster.LoadRate(IncidentID, FeeID, PayorID, Rate, Rate4);
}

// Posts one fee with the date, providers and location shown in the dialog, and does not report a
// refusal to its caller. The reason goes to FFailedFees, which PostEntries shows once at the end.
// Boxes without a chosen line are passed on as -1.
void TKalmoraNewPQRSFuncTreatmentDialogForm::PostMeasureFee(int IncidentID, int FeeID, const QString &Description,
                                                            const QString &Modifier1, const QString &Modifier2,
                                                            const QString &Modifier3, const QString &Modifier4)
{
    TKalmoraReportingFee fee;
    fee.IncidentID = IncidentID;
    fee.FeeID = FeeID;
    fee.Description = Description;
    fee.Modifiers = {Modifier1, Modifier2, Modifier3, Modifier4};
    fee.ServiceDate = edtServiceDate->AsDate();
    fee.ProviderID = cbxProviders->ItemIndex() >= 0 ? cbxProviders->AsInteger() : -1;
    fee.LocationCodeID = cbxServiceLocations->ItemIndex() >= 0 ? cbxServiceLocations->AsInteger() : -1;
    fee.BillingProviderID = cbxBillingProviders->ItemIndex() >= 0 ? cbxBillingProviders->AsInteger() : -1;
    fee.BatchID = FBatchID;
    QString reason;
    try {
        reason = KalmoraNewPQRSFuncTreatmentDialogLocal::ResultText(FPoster.Post(fee));
    } catch (const std::exception &E) {
        // One refused service must not cost the user the others.
        QString message, kind;
        // The readable part of the server's error is preferred; when the parser finds none, the
        // whole exception text is kept, so the reason is not lost.
        ParseServerError(ExceptionMessage(E), message, kind);
        reason = message.isEmpty() ? ExceptionMessage(E) : message;
    }
    if (!reason.isEmpty())
        FFailedFees << FeeCode(FeeID) + QStringLiteral(": ") + reason;
}

void TKalmoraNewPQRSFuncTreatmentDialogForm::PostEntries(int IncidentID)
{
    using namespace KalmoraNewPQRSFuncTreatmentDialogLocal;
    // Several measures may name the same fee, and it is charged once: if two rows both have fee
    // 52, the second is skipped and the first row's modifier stands. The ID is noted before
    // posting, so a refused fee is neither tried nor listed again. Functional rows do not pass
    // through here.
    const auto postOnce = [&](int AFee, const QString &AModifier) {
        if (AFee <= 0 || FPostedFees.contains(AFee))
            return;
        FPostedFees.insert(AFee);
        PostMeasureFee(IncidentID, AFee, QString(), AModifier, QString(), QString(), QString());
    };
    if (!chkPQRSNotRequired->Checked() && FMeasures)
        for (FMeasures->First(); !FMeasures->Eof(); FMeasures->Next()) {
            postOnce(Int(FMeasures.get(), "FEE_ID"), Trimmed(FMeasures.get(), "MODIFIER"));
            postOnce(Int(FMeasures.get(), "FEE_BUNDLE_1"), Trimmed(FMeasures.get(), "MODIFIER_BUNDLE_1"));
            postOnce(Int(FMeasures.get(), "FEE_BUNDLE_2"), Trimmed(FMeasures.get(), "MODIFIER_BUNDLE_2"));
        }
    // The measures are finished with; the grid lets go before the rows are deleted.
    grdPQRS->SetDataSource(nullptr);
    FMeasures.reset();
    if (FFuncs)
        for (FFuncs->First(); !FFuncs->Eof(); FFuncs->Next()) {
            const QString own = Trimmed(FFuncs.get(), "MODIFIER");
            if (own.isEmpty() && FDischarging)
                continue;
            // The four items read below require ChargeModifiers to answer with at least four
            // entries, blank ones included.
            const QStringList m = TKalmoraReportingFeePoster::ChargeModifiers(FFunctionModifiers, own);
            PostMeasureFee(IncidentID, Int(FFuncs.get(), "FEE_ID"),
                           FFuncs->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString(), m[0], m[1], m[2], m[3]);
        }
    grdFuncs->SetDataSource(nullptr);
    FFuncs.reset();
    // Runs once after all postings, even if some were refused, so that the accepted services of
    // the batch are not held back by the others.
    CallFunc(Operation, QStringLiteral("CommitPQRSFuncTransactions"), {FBatchID});
    // Shown after the commit, so the accepted fees do not wait for the user to close the message.
    if (!FFailedFees.isEmpty() && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, windowTitle(),
                                            QStringLiteral("Some fees could not be posted."),
                                            QStringLiteral("Fee Code(s):\r\n") + FFailedFees.join(QStringLiteral("\r\n")));
}
