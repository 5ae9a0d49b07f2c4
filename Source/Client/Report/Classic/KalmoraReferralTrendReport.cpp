/*
 * Collects the options for a referral trend and turns them into report parameters and one query.
 * The month, year, division and location controls come from the trend base class; the constructor
 * adds the date type, source category and address choices to them. DialogShow fills the lists,
 * UpdatePrintStyle decides whether printing is allowed, and PrepareData reads everything at run
 * time. One category entry can stand for two query arguments, which CategoryFilter works out.
 */
#include "Classic/KalmoraReferralTrendReport.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraReferralTrendReportLocal {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
} // namespace KalmoraReferralTrendReportLocal

TKalmoraReferralTrendReportForm::TKalmoraReferralTrendReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTrendReportDialog(AOwner, AParent, QStringLiteral("  Print referrals from"))
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraReferralTrendReportForm"));
    setWindowTitle(QStringLiteral("Referral Trend Options"));
    SetModuleID(ReportID);
    // Each row holds the address of a member pointer, so the loop can create the button and store
    // it in the form. The order of the rows is the order on the page.
    const struct
    {
        QRadioButton **Radio;
        const char *Name, *Caption;
    } radios[] = {{&rbxShowByReferralDate, "rbxShowByReferralDate", " Show referrals by referral date"},
                  {&rbxShowByContactDate, "rbxShowByContactDate", " Show referrals by contact date"},
                  {&rbxShowByAssessmentDate, "rbxShowByAssessmentDate", " Show referrals by assessment date"}};
    for (const auto &r : radios) {
        *r.Radio = new QRadioButton(QString::fromLatin1(r.Caption), RangeGrid->parentWidget());
        (*r.Radio)->setObjectName(QString::fromLatin1(r.Name));
        AddWide(RangeGrid, *r.Radio);
    }
    // Possible only after the loop, which is what sets the pointer. The three buttons share a
    // parent and so exclude one another without a button group.
    rbxShowByReferralDate->setChecked(true);

    cbxReferralSourceType = AddCombo(ShowGrid, QStringLiteral("  Referral Source Type"), "cbxReferralSourceType");
    AddDivisionAndLocation();

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailsGrid = new QGridLayout(details);
    chkShowAddress = new QCheckBox(QStringLiteral(" Show addresses and phone numbers for referral sources"), details);
    chkShowAddress->setObjectName(QStringLiteral("chkShowAddress"));
    AddWide(detailsGrid, chkShowAddress);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();
}

void TKalmoraReferralTrendReportForm::DialogShow()
{
    using namespace KalmoraReferralTrendReportLocal;
    // Keeps the list from sending index changes while it is refilled; the print state is set by
    // the call at the end.
    const QSignalBlocker quiet(cbxReferralSourceType);
    FillDateAndPlaces();
    FillOptionList(cbxReferralSourceType, CallFunc(ServiceLookup, QStringLiteral("ReferralCategories"), {}));
    AddItemAllToOptionList(cbxReferralSourceType, QStringLiteral("All Categories"), true);
    UpdatePrintStyle();
}

void TKalmoraReferralTrendReportForm::UpdatePrintStyle()
{
    bool number = false;
    // The item data is read as text and then parsed. "12" gives location 12, while an entry
    // without a readable number leaves the flag false and MayRun gets -1.
    const int location = cbxLocation->currentData().toString().toInt(&number);
    SetPrintEnabled(MonthAndYearGiven() && KalmoraClassicOptions::MayRun(this, number ? location : -1));
    TKalmoraReportDialog::UpdatePrintStyle();
}

// Both results are assigned on every path, so the values the caller passes in do not matter.
void TKalmoraReferralTrendReportForm::CategoryFilter(QString &ACategoryType, int &APhysicianTypeID) const
{
    ACategoryType = cbxReferralSourceType->currentData().toString();
    APhysicianTypeID = -1;
    // "~DR" is an entry of the list only: the query gets "**" with physician type 2 instead. "DR"
    // keeps its category and adds type 1. Any other category goes through unchanged with type -1.
    // The comparison is exact, including case.
    if (ACategoryType == QLatin1String("~DR")) {
        ACategoryType = QStringLiteral("**");
        APhysicianTypeID = 2;
    } else if (ACategoryType == QLatin1String("DR")) {
        APhysicianTypeID = 1;
    }
}

bool TKalmoraReferralTrendReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    // Only a number above 0 adds the title dataset below; with any other value the report gets no
    // LocationInfoData from this method.
    const int location = LocationOf(cbxLocation);
    // The chosen office heads the report, even the one signed in at.
    if (location > 0)
        AddDataSet(QStringLiteral("LocationInfoData"),
                   CreateQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ReportTitleInfo"),
                               {QStringLiteral("LocationID")}, {location}));
    // Here the assessment date is what remains when neither of the other two buttons is checked.
    const int dateType = rbxShowByReferralDate->isChecked() ? 1 : rbxShowByContactDate->isChecked() ? 2 : 3;
    // The tick counts only while EnabledOnPage accepts the box. The same text goes to the report
    // and to the query.
    const QString showAddress = BoolToYN(EnabledOnPage(chkShowAddress) && chkShowAddress->isChecked());
    QString category;
    int physician = -1;
    CategoryFilter(category, physician);
    // Index 0 has to be the entry for all categories, since it is recognised by position and not
    // by its data. Another entry with data gives, for example, "Category: Hospitals". An entry
    // without data, or no selection at all, gives "No Category".
    const QString categoryDesc = cbxReferralSourceType->currentIndex() == 0
                                     ? GetItemAllDescription(cbxReferralSourceType->currentText())
                                 : cbxReferralSourceType->currentData().isValid()
                                     ? QStringLiteral("Category: ") + cbxReferralSourceType->currentText()
                                     : QStringLiteral("No Category");
    AddParam(QStringLiteral("DateDesc"), rptString, DateDesc());
    AddParam(QStringLiteral("DateType"), rptInteger, dateType);
    AddParam(QStringLiteral("ShowAddress"), rptString, showAddress);
    AddParam(QStringLiteral("ReportHeader"), rptString, ReportHeader());
    AddParam(QStringLiteral("CategoryDesc"), rptString, categoryDesc);
    // The wording for all divisions is taken from the first entry of the list, so that entry has
    // to stay in first place.
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             Described(cbxDivision, GetItemAllDescription(cbxDivision->itemText(0)), QStringLiteral("Division: ")));
    // The description is left blank when the location list is not enabled on the page.
    AddParam(QStringLiteral("LocationDesc"), rptString,
             EnabledOnPage(cbxLocation)
                 ? Described(cbxLocation, GetItemAllDescription(cbxLocation->itemText(0)), QStringLiteral("Location: "))
                 : QString());
    TKalmoraUser *user = LoginUser();
    // Ten names and ten values are matched by position. CategoryType and PhysicianTypeID belong
    // together: for "~DR" the category sent is only "**", and the 2 beside it carries the rest of
    // the choice. UserID is 0 when there is no login user.
    AddDataSet(QStringLiteral("ReferralTrend"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ReferralTrend"),
                           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                            QStringLiteral("ShowAddress"), QStringLiteral("CategoryType"),
                            QStringLiteral("PhysicianTypeID"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"), QStringLiteral("UserID")},
                           {StartDate(), EndDate(), dateType, showAddress, category, physician,
                            OptionValue(cbxDivision), location, ReportID, user ? user->ID() : 0}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraReferralTrendReportLocal {
// Constructed during static initialisation; no other code in this file refers to it.
const TKalmoraModuleRegistrar<TKalmoraReferralTrendReportModule> Registrar;
} // namespace KalmoraReferralTrendReportLocal
