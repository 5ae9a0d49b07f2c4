/*
 * Builds the options dialog for the treatment statistics, fills its lists when it is shown, and
 * turns the choices into report parameters, one detail query and four summary queries. The widgets
 * hold the state: ConnectOptions ties them to UpdatePrintStyle, which enables the date ranges and
 * decides whether printing is allowed. On a run, PrepareData takes one snapshot through
 * ReadChoices and hands it to AddOptionParams and AddStatisticsData before the base class goes on.
 * A few plain check boxes and the date texts are still read straight from the widgets during the
 * run.
 */
#include "Classic/KalmoraTreatmentStatisticsReport.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraTreatmentStatisticsReportLocal {
// Answers the option lists and the title location; the statistics themselves come from
// ServiceReport.
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// The right UpdatePrintStyle asks for, together with the report and the location, before it allows
// printing.
constexpr int RunRight = 0x8000;
} // namespace KalmoraTreatmentStatisticsReportLocal

// Creates the widgets with empty lists; DialogShow fills them. The signals are connected last, so
// no handler can run while some of the widgets are still null.
TKalmoraTreatmentStatisticsReportForm::TKalmoraTreatmentStatisticsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTreatmentStatisticsReportForm"));
    setWindowTitle(QStringLiteral("Treatment Statistics Options"));
    resize(640, 560);
    // DialogShow passes ModuleID() along when it asks for the user's locations, so this must be
    // set before the dialog is shown.
    SetModuleID(ReportID);

    auto *top = new QHBoxLayout;
    auto *type = new QGroupBox(QStringLiteral("Patient Type "), tabGeneral);
    auto *typeLayout = new QVBoxLayout(type);
    cbxClientStatus = Named(new QComboBox(type), "cbxClientStatus");
    typeLayout->addWidget(cbxClientStatus);
    top->addWidget(type);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeLayout = new QGridLayout(range);
    edtServiceFrom = Named(new QLineEdit(range), "edtServiceFrom");
    edtServiceTo = Named(new QLineEdit(range), "edtServiceTo");
    edtDischargeFrom = Named(new QLineEdit(range), "edtDischargeFrom");
    edtDischargeTo = Named(new QLineEdit(range), "edtDischargeTo");
    rangeLayout->addWidget(new QLabel(QStringLiteral("Service from"), range), 0, 0);
    rangeLayout->addWidget(edtServiceFrom, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("to"), range), 0, 2);
    rangeLayout->addWidget(edtServiceTo, 0, 3);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Discharged from"), range), 1, 0);
    rangeLayout->addWidget(edtDischargeFrom, 1, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("to"), range), 1, 2);
    rangeLayout->addWidget(edtDischargeTo, 1, 3);
    top->addWidget(range, 1);
    GeneralLayout->addLayout(top);

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *showLayout = new QGridLayout(show);
    cbxDischargeCode = Named(new QComboBox(show), "cbxDischargeCode");
    cbxBodyPart = Named(new QComboBox(show), "cbxBodyPart");
    cbxDiagnosticCode = Named(new QComboBox(show), "cbxDiagnosticCode");
    cbxInjuryType = Named(new QComboBox(show), "cbxInjuryType");
    // Payor needs this special type for its OnDropDown hook, which ConnectOptions uses to load the
    // payors late. An ordinary QComboBox has no such member.
    cbxPayor = new TKalmoraDropDownComboBox(show);
    cbxPayor->setObjectName(QStringLiteral("cbxPayor"));
    cbxPayor->setProperty("Tag", 1);
    cbxProvider = Named(new QComboBox(show), "cbxProvider");
    cbxReferral = Named(new QComboBox(show), "cbxReferral");
    cbxDivision = Named(new QComboBox(show), "cbxDivision");
    cbxLocation = Named(new QComboBox(show), "cbxLocation");
    cbxZone = Named(new QComboBox(show), "cbxZone");
    // The order of this list is the order on the page, filled row by row with two pairs to a row.
    const QList<QPair<QString, QComboBox *>> rows{
        {QStringLiteral("Discharge Code"), cbxDischargeCode}, {QStringLiteral("Body Part"), cbxBodyPart},
        {QStringLiteral("Diagnostic Code"), cbxDiagnosticCode}, {QStringLiteral("Injury Type"), cbxInjuryType},
        {QStringLiteral("Payor"), cbxPayor},                   {QStringLiteral("Provider"), cbxProvider},
        {QStringLiteral("Referral"), cbxReferral},             {QStringLiteral("Division"), cbxDivision},
        {QStringLiteral("Location"), cbxLocation},             {QStringLiteral("Zone"), cbxZone}};
    // Each pair takes a label column and a box column. Provider, at index 5, lands in row 5 / 2 =
    // 2 with its label in column 2 and its box in column 3.
    for (int i = 0; i < rows.size(); ++i) {
        showLayout->addWidget(new QLabel(rows[i].first, show), i / 2, (i % 2) * 2);
        showLayout->addWidget(rows[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // Columns 1 and 3 hold the boxes, so they share the spare width and the labels stay narrow.
    showLayout->setColumnStretch(1, 1);
    showLayout->setColumnStretch(3, 1);
    GeneralLayout->addWidget(show);

    BuildDetailsGroup();
    GeneralLayout->addStretch();

    // Locations only where the practice has several.
    TKalmoraGlobalSettings *global = GlobalSettings();
    // Without global settings the box stays off. Its enabled state matters later: DialogShow keeps
    // it, and ReadChoices takes a disabled box to mean no location filter.
    cbxLocation->setEnabled(global && global->AllowMultipleSites());

    ConnectOptions();
}

// Appends its group to GeneralLayout, so the place of the call in the constructor decides where
// the group appears: below the show options and above the final stretch.
void TKalmoraTreatmentStatisticsReportForm::BuildDetailsGroup()
{
    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailsLayout = new QGridLayout(details);
    chkShowIncidentPhysician =
        Named(new QCheckBox(QStringLiteral(" Show Incident Physician"), details), "chkShowIncidentPhysician");
    chkShowDischargeComment =
        Named(new QCheckBox(QStringLiteral(" Show discharge comment"), details), "chkShowDischargeComment");
    chkBaseOnPrimaryDiagnosis =
        Named(new QCheckBox(QStringLiteral(" Only base on primary diagnosis"), details), "chkBaseOnPrimaryDiagnosis");
    chkUsePredictiveAmount =
        Named(new QCheckBox(QStringLiteral(" Use predictive amount"), details), "chkUsePredictiveAmount");
    // The one box that starts ticked. DialogShow does not touch the check boxes in this group, so
    // this default is set once, when the form is built.
    chkUsePredictiveAmount->setChecked(true);
    chkOnlyZeroClients =
        Named(new QCheckBox(QStringLiteral(" Show clients with $0 balances only"), details), "chkOnlyZeroClients");
    chkShowCostDetails =
        Named(new QCheckBox(QStringLiteral(" Show treatment cost details"), details), "chkShowCostDetails");
    chkIncludeDischargeProvider =
        Named(new QCheckBox(QStringLiteral(" Include discharge provider"), details), "chkIncludeDischargeProvider");
    const QList<QCheckBox *> boxes{chkShowIncidentPhysician, chkShowDischargeComment,  chkBaseOnPrimaryDiagnosis,
                                   chkUsePredictiveAmount,   chkOnlyZeroClients,       chkShowCostDetails,
                                   chkIncludeDischargeProvider};
    // Two boxes to a row; the seventh, at index 6, stands alone in row 3, column 0.
    for (int i = 0; i < boxes.size(); ++i)
        detailsLayout->addWidget(boxes[i], i / 2, i % 2);
    GeneralLayout->addWidget(details);
}

void TKalmoraTreatmentStatisticsReportForm::ConnectOptions()
{
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex. The preset in
    // DialogShow therefore neither moves the focus nor updates the ranges, and DialogShow has to
    // call UpdatePrintStyle itself.
    connect(cbxClientStatus, qOverload<int>(&QComboBox::activated), this, [this] {
        UpdatePrintStyle();
        // Relies on UpdatePrintStyle having just set the enabled states: Active and Both go to the
        // service start, Discharged to the discharge start.
        if (edtServiceFrom->isEnabled())
            edtServiceFrom->setFocus();
        else if (edtDischargeFrom->isEnabled())
            edtDischargeFrom->setFocus();
    });
    // textChanged also fires on setText, so the dates DialogShow fills in already run
    // UpdatePrintStyle, at first with the client status list still empty.
    for (QLineEdit *e : {edtServiceFrom, edtServiceTo, edtDischargeFrom, edtDischargeTo})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    // Location has to be among these because the right to print is checked for the chosen
    // location.
    for (QComboBox *c : {cbxLocation, cbxBodyPart, cbxDiagnosticCode, cbxInjuryType})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
    // Until the list is first dropped down, the box holds just the "All Payors" entry that
    // DialogShow adds.
    cbxPayor->OnDropDown = [this] { SetPayorList(cbxPayor, FPayors); };
}

// Fills every list and sets the defaults. The fills set off UpdatePrintStyle along the way while
// lists are incomplete, so the result that counts is the one from the explicit call at the end.
void TKalmoraTreatmentStatisticsReportForm::DialogShow()
{
    using namespace KalmoraTreatmentStatisticsReportLocal;
    // The dates are written in ReportDateFormat() and later parsed with the same format. Text in
    // another format would not parse, and an unreadable start date blocks printing.
    const QString today = QDate::currentDate().toString(ReportDateFormat());
    const QString farBack = GetFarBackDate().toString(ReportDateFormat());
    edtServiceFrom->setText(farBack);
    edtServiceTo->setText(today);
    edtDischargeFrom->setText(farBack);
    edtDischargeTo->setText(today);
    // Entries have the form "text=value"; OptionValue yields the number, and UpdatePrintStyle
    // depends on exactly these three: 1, 0 and -1.
    FillOptionList(cbxClientStatus,
                   QStringList{QStringLiteral("Active=1"), QStringLiteral("Discharged=0"), QStringLiteral("Both=-1")});
    // Index 1 is "Discharged=0", so the dialog opens with the discharge range enabled and the
    // service range disabled.
    cbxClientStatus->setCurrentIndex(1);

    TKalmoraGlobalResources *global = GlobalResources();
    FillOptionList(cbxDischargeCode, CallFunc(ServiceLookup, QStringLiteral("DischargeCategory"), {}));
    FillOptionList(cbxBodyPart, CallFunc(ServiceLookup, QStringLiteral("BodyParts"), {}));
    // The diagnosis codes are asked for by country, with 0 when there are no global resources.
    FillOptionList(cbxDiagnosticCode,
                   CallFunc(ServiceLookup, QStringLiteral("DiagnosisByCode"), {global ? global->CountryID() : 0}));
    FillOptionList(cbxInjuryType, CallFunc(ServiceLookup, QStringLiteral("Injuries"), {}));

    TKalmoraUser *user = LoginUser();
    // All three conditions and a provider ID of at least 1 are needed; otherwise the user gets the
    // full list with "All Providers" selected.
    if (user && user->ViewType() == QLatin1String("S") && user->SelfReports() && user->ProviderID() >= 1) {
        // A self-reporting provider sees his own work only.
        FillOptionList(cbxProvider, CallFunc(ServiceLookup, QStringLiteral("Providers"), {user->ID()}));
        const int own = cbxProvider->findData(user->ProviderID());
        cbxProvider->setCurrentIndex(own >= 0 ? own : 0);
        // Disabling only locks the choice. ReadChoices reads the provider without looking at the
        // enabled state, so the value still filters the queries.
        cbxProvider->setEnabled(false);
    } else {
        FillOptionList(cbxProvider, CallFunc(ServiceLookup, QStringLiteral("Providers"), {-1}));
        AddItemAllToOptionList(cbxProvider, QStringLiteral("All Providers"), true);
    }

    // Three separate answers are joined into one referral list, doctors first. Splitting on line
    // ends and skipping empty parts keeps an empty answer or a trailing line break from adding a
    // blank entry.
    QStringList referrals;
    for (const QVariant &answer :
         {CallFunc(ServiceLookup, QStringLiteral("Doctors"), {}),
          CallFunc(ServiceLookup, QStringLiteral("Contact"), {QStringLiteral("AJ")}),
          CallFunc(ServiceLookup, QStringLiteral("Contact"), {QStringLiteral("XX")})})
        referrals << VarToStr(answer).split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
    FillOptionList(cbxReferral, referrals);

    FillOptionList(cbxDivision, CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}));
    // Remembers what the constructor decided, so that the box can be switched off again after its
    // list has been filled.
    const bool multipleSites = cbxLocation->isEnabled();
    FillOptionList(cbxLocation,
                   CallFunc(ServiceLookup, QStringLiteral("UserLocations"), {ModuleID(), user ? user->ID() : 0}));
    // With this user setting the "All Locations" entry becomes the default, and AddOptionParams
    // then leaves out the title location data.
    const bool toAll = user && user->Settings() && user->Settings()->ReportDefaultToAllLocation();
    // Searched before "All Locations" is put on top, so the index found is one short afterwards. A
    // login location at index 2 is selected below as index 3.
    const int login = user ? cbxLocation->findData(user->LoginLocationID()) : -1;
    AddItemAllToOptionList(cbxLocation, QStringLiteral("All Locations"), toAll);
    // With only the "All Locations" entry in the list there is nothing else to select. If the
    // login location was not found, index 1, the first real location, is taken.
    if (!toAll && cbxLocation->count() > 1)
        cbxLocation->setCurrentIndex(login >= 0 ? login + 1 : 1);
    if (!multipleSites)
        cbxLocation->setEnabled(false);
    FillOptionList(cbxZone, CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));

    // The "All" entries go in after the fills, so they head finished lists. Their value is -1,
    // which the descriptions in AddOptionParams test for.
    AddItemAllToOptionList(cbxDischargeCode, QStringLiteral("All Discharge Codes"), true);
    AddItemAllToOptionList(cbxBodyPart, QStringLiteral("All Body Parts"), true);
    AddItemAllToOptionList(cbxDiagnosticCode, QStringLiteral("All Diagnostic Codes"), true);
    AddItemAllToOptionList(cbxInjuryType, QStringLiteral("All Injury Types"), true);
    AddItemAllToOptionList(cbxPayor, QStringLiteral("All Payors"), true);
    AddItemAllToOptionList(cbxReferral, QStringLiteral("All Referrals"), true);
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
    // Puts the payor lines back to the single "All" entry on each show; the drop-down handler
    // passes this list to SetPayorList.
    FPayors = QStringList{QStringLiteral("<All Payors>=-1")};
    UpdatePrintStyle();
}

// Derives all enabled states from the client status first, then judges the ranges and the user's
// right. It can run at any moment while DialogShow fills the form, so it has to cope with empty
// boxes.
void TKalmoraTreatmentStatisticsReportForm::UpdatePrintStyle()
{
    using namespace KalmoraTreatmentStatisticsReportLocal;
    // An empty status box has index -1. Testing that separately keeps the result independent of
    // what OptionValue returns for a box without a selection.
    const bool chosen = cbxClientStatus->currentIndex() >= 0;
    const int status = OptionValue(cbxClientStatus);
    // Status 1 opens the service range, 0 the discharge range and -1 both.
    const bool service = chosen && (status == 1 || status == -1);
    const bool discharge = chosen && (status == 0 || status == -1);
    edtServiceFrom->setEnabled(service);
    edtServiceTo->setEnabled(service);
    edtDischargeFrom->setEnabled(discharge);
    edtDischargeTo->setEnabled(discharge);
    chkShowDischargeComment->setEnabled(discharge);
    // With the values 1, 0 and -1, "below 1" means Discharged or Both, the same cases in which the
    // discharge range is open.
    chkIncludeDischargeProvider->setEnabled(chosen && status < 1);

    // A range whose start is missing, or whose end lies before its start, cannot run.
    auto rangeValid = [](const QLineEdit *AFrom, const QLineEdit *ATo) {
        // A disabled range does not apply to the chosen status, so its text cannot block printing.
        // This is why the enabled states are set before the check.
        if (!AFrom->isEnabled())
            return true;
        const QDate from = QDate::fromString(AFrom->text().trimmed(), ReportDateFormat());
        const QDate to = QDate::fromString(ATo->text().trimmed(), ReportDateFormat());
        // A blank or unreadable end date passes, because AddStatisticsData puts today in its
        // place. Equal dates pass too; a start of 5 March with an end of 4 March does not.
        return from.isValid() && !(to.isValid() && to < from);
    };
    bool enabled = chosen && rangeValid(edtServiceFrom, edtServiceTo) && rangeValid(edtDischargeFrom, edtDischargeTo);
    TKalmoraUser *user = LoginUser();
    // The order matters: the user is tested for null before the right is asked for. Without a
    // logged-in user printing stays off.
    enabled = enabled && user && KalmoraGrantedForReport(user, ReportID, RunRight, OptionValue(cbxLocation));
    SetPrintEnabled(enabled);
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Defined here and only declared in the header, so fields can be added without touching the
// header. A field added here also has to be filled in ReadChoices.
struct TKalmoraTreatmentStatisticsReportForm::TChoices
{
    // For the list choices, -1 stands for "all". LocationID is also -1 when the location box is
    // disabled.
    int Status, DischargeCode, BodyPart, Diagnosis, Injury, Payor, Provider, Referral, Division, Zone, LocationID;
    // Location says whether the location box was enabled, not whether a particular location was
    // chosen.
    bool Location, ShowComment, DischargeProvider;
};

TKalmoraTreatmentStatisticsReportForm::TChoices TKalmoraTreatmentStatisticsReportForm::ReadChoices()
{
    // The run has disabled the page: what counts is each box's own state.
    using KalmoraClassicOptions::EnabledOnPage;
    TChoices c{};
    // A tick counts only while its box is enabled. One set under Both and left behind after
    // switching to Active is sent as not ticked.
    c.ShowComment = EnabledOnPage(chkShowDischargeComment) && chkShowDischargeComment->isChecked();
    c.DischargeProvider = EnabledOnPage(chkIncludeDischargeProvider) && chkIncludeDischargeProvider->isChecked();
    c.Status = OptionValue(cbxClientStatus);
    c.DischargeCode = OptionValue(cbxDischargeCode);
    c.BodyPart = OptionValue(cbxBodyPart);
    c.Diagnosis = OptionValue(cbxDiagnosticCode);
    c.Injury = OptionValue(cbxInjuryType);
    c.Payor = OptionValue(cbxPayor);
    c.Provider = OptionValue(cbxProvider);
    c.Referral = OptionValue(cbxReferral);
    c.Division = OptionValue(cbxDivision);
    c.Zone = OptionValue(cbxZone);
    c.Location = EnabledOnPage(cbxLocation);
    // A disabled location box means no filter by location, even though the box may still show an
    // entry.
    c.LocationID = c.Location ? OptionValue(cbxLocation) : -1;
    return c;
}

// Sends what the printed report says about its options. Which wording applies follows from the
// snapshot, while the names shown are the current texts of the boxes.
void TKalmoraTreatmentStatisticsReportForm::AddOptionParams(const TChoices &c)
{
    using namespace KalmoraTreatmentStatisticsReportLocal;
    TKalmoraUser *user = LoginUser();
    QStringList diagnosisDesc;
    // Testing for more than 0 leaves out both "All" and a zero value. With a body part and an
    // injury type chosen, the printed line reads "Body Part: ...; Injury Type: ..."; with none of
    // the three it is empty.
    if (c.BodyPart > 0)
        diagnosisDesc << QStringLiteral("Body Part: ") + cbxBodyPart->currentText();
    if (c.Diagnosis > 0)
        diagnosisDesc << QStringLiteral("Diagnostic Code: ") + cbxDiagnosticCode->currentText();
    if (c.Injury > 0)
        diagnosisDesc << QStringLiteral("Injury Type: ") + cbxInjuryType->currentText();
    auto described = [](int AValue, const QString &AAll, const QString &APrefix, const QComboBox *ACombo) {
        return AValue == -1 ? AAll : APrefix + ACombo->currentText();
    };

    // Reads the location from the box rather than from the snapshot, where it is -1 while the box
    // is disabled. A practice with one site thus still passes its own location for the title.
    if (cbxLocation->count() > 0 && !(user && user->Settings() && user->Settings()->ReportDefaultToAllLocation()))
        AddDataSet(QStringLiteral("LocationInfoData"),
                   CreateQuery(ServiceLookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("LocationID")},
                               {OptionValue(cbxLocation)}));

    // The report gets the dates as typed, whereas the queries get parsed dates with fallbacks. A
    // blank end date is therefore printed blank although the data runs to today.
    AddParam(QStringLiteral("ServiceFrom"), rptString, edtServiceFrom->text());
    AddParam(QStringLiteral("ServiceTo"), rptString, edtServiceTo->text());
    AddParam(QStringLiteral("DischargeFrom"), rptString, edtDischargeFrom->text());
    AddParam(QStringLiteral("DischargeTo"), rptString, edtDischargeTo->text());
    // The parameter types are mixed: this one and IncludeDischargeProvider go as booleans,
    // ShowDischargeComment and ShowCostDetails as text from BoolToYN. The detail query gets all
    // four as text.
    AddParam(QStringLiteral("ShowIncidentPhysician"), rptBoolean, chkShowIncidentPhysician->isChecked());
    AddParam(QStringLiteral("ShowDischargeComment"), rptString, BoolToYN(c.ShowComment));
    AddParam(QStringLiteral("ShowCostDetails"), rptString, BoolToYN(chkShowCostDetails->isChecked()));
    AddParam(QStringLiteral("IncludeDischargeProvider"), rptBoolean, c.DischargeProvider);
    AddParam(QStringLiteral("ClientStatusID"), rptInteger, c.Status);
    AddParam(QStringLiteral("ClientStatusDesc"), rptString, QStringLiteral("Client Status: ") + cbxClientStatus->currentText());
    // "All" gives an empty text here, unlike the payor, provider, referral, division and zone
    // descriptions, which spell it out.
    AddParam(QStringLiteral("DischargeDesc"), rptString,
             c.DischargeCode == -1 ? QString() : QStringLiteral("Discharge: ") + cbxDischargeCode->currentText());
    AddParam(QStringLiteral("IncidentDiagnosisDesc"), rptString, diagnosisDesc.join(QStringLiteral("; ")));
    AddParam(QStringLiteral("PayorDesc"), rptString, described(c.Payor, QStringLiteral("All Payors"), QStringLiteral("Payor: "), cbxPayor));
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             described(c.Provider, QStringLiteral("All Providers"), QStringLiteral("Provider: "), cbxProvider));
    AddParam(QStringLiteral("ReferralDesc"), rptString,
             described(c.Referral, QStringLiteral("All Referrals"), QStringLiteral("Referral: "), cbxReferral));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             described(c.Division, QStringLiteral("All Divisions"), QStringLiteral("Division: "), cbxDivision));
    // Three cases: a disabled box prints nothing, -1 prints "All Locations", and any other value
    // prints the name of the location.
    AddParam(QStringLiteral("LocationDesc"), rptString,
             !c.Location ? QString()
                         : described(c.LocationID, QStringLiteral("All Locations"), QStringLiteral("Location: "), cbxLocation));
    AddParam(QStringLiteral("ZoneDesc"), rptString, described(c.Zone, QStringLiteral("All Zones"), QStringLiteral("Zone: "), cbxZone));
}

// Builds the name and value lists from shared pieces, so the detail and the summaries filter
// alike. Names and values pair by position, so a change to one list needs the same change at the
// same place in the other.
void TKalmoraTreatmentStatisticsReportForm::AddStatisticsData(const TChoices &c)
{
    using namespace KalmoraTreatmentStatisticsReportLocal;
    // Replaces a blank or unreadable date. This also covers a range that is disabled, since
    // UpdatePrintStyle does not check its text but its dates are still sent.
    auto day = [](const QLineEdit *AEdit, const QDate &AFallback) {
        const QDate d = QDate::fromString(AEdit->text().trimmed(), ReportDateFormat());
        return d.isValid() ? d : AFallback;
    };
    const QDate serviceFrom = day(edtServiceFrom, GetFarBackDate()), serviceTo = day(edtServiceTo, QDate::currentDate());
    const QDate dischargeFrom = day(edtDischargeFrom, GetFarBackDate()),
                dischargeTo = day(edtDischargeTo, QDate::currentDate());
    TKalmoraUser *user = LoginUser();
    // The summaries take the detail's options less the display-only ones.
    const QStringList head{QStringLiteral("ServiceFrom"), QStringLiteral("ServiceTo"), QStringLiteral("DischargeFrom"),
                           QStringLiteral("DischargeTo")};
    const QVariantList headValues{serviceFrom, serviceTo, dischargeFrom, dischargeTo};
    // Thirteen names, matched one for one by tailValues. ActionID gets the report's own ID, and
    // UserID is 0 when nobody is logged in.
    const QStringList tail{QStringLiteral("ClientStatusID"), QStringLiteral("DischargeCategoryID"),
                           QStringLiteral("BodyPartID"),     QStringLiteral("DiagnosisID"),
                           QStringLiteral("InjuryID"),       QStringLiteral("PayorID"),
                           QStringLiteral("ProviderID"),     QStringLiteral("ReferralID"),
                           QStringLiteral("DivisionID"),     QStringLiteral("LocationID"),
                           QStringLiteral("ZoneID"),         QStringLiteral("ActionID"),
                           QStringLiteral("UserID")};
    const QVariantList tailValues{c.Status,   c.DischargeCode, c.BodyPart,   c.Diagnosis, c.Injury,
                                  c.Payor,    c.Provider,      c.Referral,   c.Division,  c.LocationID,
                                  c.Zone,     ReportID,        user ? user->ID() : 0};
    const QString base = BoolToYN(chkBaseOnPrimaryDiagnosis->isChecked()),
                  predictive = BoolToYN(chkUsePredictiveAmount->isChecked()),
                  zero = BoolToYN(chkOnlyZeroClients->isChecked()), cost = BoolToYN(chkShowCostDetails->isChecked());

    // The detail query takes the full set: 4 dates, 7 display and calculation options and the 13
    // shared filters, 24 names in all.
    const QStringList detailNames =
        head +
        QStringList{QStringLiteral("ShowIncidentPhysician"), QStringLiteral("ShowDischargeComment"),
                    QStringLiteral("BaseOnPrimaryDiagnosis"), QStringLiteral("UsePredictiveAmount"),
                    QStringLiteral("OnlyZeroClients"), QStringLiteral("ShowCostDetails"),
                    QStringLiteral("IncludeDischargeProvider")} +
        tail;
    const QVariantList detailValues = headValues +
                                      QVariantList{BoolToYN(chkShowIncidentPhysician->isChecked()),
                                                   BoolToYN(c.ShowComment), base, predictive, zero, cost,
                                                   BoolToYN(c.DischargeProvider)} +
                                      tailValues;
    // Opened at once, unlike the summaries, because the row count is needed on the next line.
    TDataSet *detail = OpenQuery(ServiceReport, QStringLiteral("TreatmentStatistics"), detailNames, detailValues);
    // Counts the rows of the detail query; if it did not open, the report gets 0.
    AddParam(QStringLiteral("PatientCount"), rptInteger, detail && detail->Active() ? detail->RecordCount() : 0);
    AddDataSet(QStringLiteral("Discharge"), detail);

    // The short set leaves out the incident physician, discharge comment, cost details and
    // discharge provider options: 4 + 3 + 13 = 20 names.
    const QStringList summaryNames = head +
                                     QStringList{QStringLiteral("BaseOnPrimaryDiagnosis"),
                                                 QStringLiteral("UsePredictiveAmount"), QStringLiteral("OnlyZeroClients")} +
                                     tail;
    const QVariantList summaryValues = headValues + QVariantList{base, predictive, zero} + tailValues;
    QStringList costNames = summaryNames;
    QVariantList costValues = summaryValues;
    // Position 4 + 3 = 7 lies just after OnlyZeroClients and before ClientStatusID. Both copies
    // take their insert at the same index, or every later value would slip to the wrong name.
    costNames.insert(head.size() + 3, QStringLiteral("ShowCostDetails"));
    costValues.insert(head.size() + 3, cost);
    // The diagnosis summary is the one that gets the short lists; the other three also receive
    // ShowCostDetails.
    AddDataSet(QStringLiteral("SummaryByDiagnosis"),
               CreateQuery(ServiceReport, QStringLiteral("TreatmentStatisticsSumByDiagnosis"), summaryNames, summaryValues));
    // The data set is called SummaryByCode although the query behind it groups by discharge; the
    // report finds the data by the former name.
    AddDataSet(QStringLiteral("SummaryByCode"),
               CreateQuery(ServiceReport, QStringLiteral("TreatmentStatisticsSumByDischarge"), costNames, costValues));
    AddDataSet(QStringLiteral("SummaryByDivision"),
               CreateQuery(ServiceReport, QStringLiteral("TreatmentStatisticsSumByDivision"), costNames, costValues));
    AddDataSet(QStringLiteral("SummaryByVisit"),
               CreateQuery(ServiceReport, QStringLiteral("TreatmentStatisticsSumByVisit"), costNames, costValues));
}

// Parameters and data sets are added before the base class takes over, and its result alone
// decides whether the run goes on, since the two steps before it return nothing.
bool TKalmoraTreatmentStatisticsReportForm::PrepareData(int AMode)
{
    const TChoices choices = ReadChoices();
    AddOptionParams(choices);
    AddStatisticsData(choices);
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraTreatmentStatisticsReportLocal {
// A namespace-level object whose constructor runs at program start; nothing in this code refers to
// it by name, so it is there for that effect alone.
const TKalmoraModuleRegistrar<TKalmoraTreatmentStatisticsReportModule> Registrar;
} // namespace KalmoraTreatmentStatisticsReportLocal
