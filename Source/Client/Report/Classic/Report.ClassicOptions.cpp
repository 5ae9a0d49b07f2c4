/*
 * Supplies the building blocks from which the report dialogs assemble, fill and read their General
 * page. The Add functions place captioned controls on a grid of four columns: caption, control,
 * second caption, second control. The Fill functions then load the lists from the lookup service
 * and choose defaults, and the remaining functions turn the choices into dates, IDs, descriptions
 * and checks. The value -1 means "all" throughout, and a switched-off location list reads as -1
 * too. The functions keep no state of their own; what lasts lives in the controls, the dialog and
 * the string lists the caller passes in.
 */
#include "Classic/Report.ClassicOptions.h"

#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Classic/KalmoraReportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraClassicOptions {

namespace ClassicOptionsLocal {
// Built during static initialization, so the functions that use it must not be called from the
// constructors of static objects in other source files.
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int RunRight = 0x8000;

QLabel *Caption(QGridLayout *AGrid, const QString &ACaption, QWidget *ABuddy)
{
    auto *label = new QLabel(ACaption, AGrid->parentWidget());
    label->setBuddy(ABuddy);
    return label;
}

// The next free row (an empty grid says it has one row).
int NextRow(const QGridLayout *AGrid)
{
    // count() is the number of items in the grid, and a nested layout counts as one. Once row 0
    // holds something, rowCount() is 1, which is the index of the next row.
    return AGrid->count() == 0 ? 0 : AGrid->rowCount();
}

QLineEdit *NewDateEdit(QWidget *AParent, const char *AName)
{
    auto *edit = new QLineEdit(AParent);
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setPlaceholderText(TKalmoraReportDialog::ReportDateFormat());
    return edit;
}
} // namespace ClassicOptionsLocal

using namespace ClassicOptionsLocal;

void AddWide(QGridLayout *AGrid, QWidget *AControl)
{
    AGrid->addWidget(AControl, NextRow(AGrid), 0, 1, 4);
}

QCheckBox *AddCheck(QGridLayout *AGrid, const QString &ACaption, const char *AName, bool AChecked)
{
    auto *box = new QCheckBox(ACaption, AGrid->parentWidget());
    box->setObjectName(QString::fromLatin1(AName));
    box->setChecked(AChecked);
    AddWide(AGrid, box);
    return box;
}

QCheckBox *AddCheck(QVBoxLayout *ARows, const QString &ACaption, const char *AName, bool AChecked)
{
    auto *box = new QCheckBox(ACaption, ARows->parentWidget());
    box->setObjectName(QString::fromLatin1(AName));
    box->setChecked(AChecked);
    ARows->addWidget(box);
    return box;
}

QRadioButton *AddRadio(QGridLayout *AGrid, const QString &ACaption, const char *AName)
{
    auto *radio = new QRadioButton(ACaption, AGrid->parentWidget());
    radio->setObjectName(QString::fromLatin1(AName));
    AddWide(AGrid, radio);
    return radio;
}

QComboBox *AddCombo(QGridLayout *AGrid, const QString &ACaption, const char *AName)
{
    auto *combo = new QComboBox(AGrid->parentWidget());
    combo->setObjectName(QString::fromLatin1(AName));
    // The row is taken once, before anything is added. Putting the caption in row 2 raises the row
    // count to 3, so asking again would push the list one row below its caption.
    const int row = NextRow(AGrid);
    AGrid->addWidget(Caption(AGrid, ACaption, combo), row, 0);
    AGrid->addWidget(combo, row, 1, 1, 3);
    return combo;
}

QLineEdit *AddDateEdit(QGridLayout *AGrid, const QString &ACaption, const char *AName)
{
    QLineEdit *edit = NewDateEdit(AGrid->parentWidget(), AName);
    const int row = NextRow(AGrid);
    AGrid->addWidget(Caption(AGrid, ACaption, edit), row, 0);
    // The edit takes column 1 alone, unlike a list, which spans three. That leaves columns 2 and 3
    // free for the second half of a range in AddDateRange.
    AGrid->addWidget(edit, row, 1);
    return edit;
}

void AddDateRange(QGridLayout *AGrid, const QString &ACaption, QLineEdit *&AFrom, const char *AFromName,
                  QLineEdit *&ATo, const char *AToName)
{
    AFrom = AddDateEdit(AGrid, ACaption, AFromName);
    ATo = NewDateEdit(AGrid->parentWidget(), AToName);
    // AddDateEdit has just opened a new last row, so the last row is the one that holds the start
    // date. NextRow would give the row below it.
    const int row = AGrid->rowCount() - 1;
    AGrid->addWidget(Caption(AGrid, QStringLiteral("to"), ATo), row, 2);
    AGrid->addWidget(ATo, row, 3);
}

namespace ClassicOptionsLocal {
// A list that holds only its "all" item until it first drops down; the base
// keeps it enabled meanwhile (tag 1).
TKalmoraDropDownComboBox *AddDropDownCombo(QGridLayout *AGrid, const QString &ACaption, const char *AName,
                                           const QString &AAllItem, QStringList &AItems)
{
    auto *combo = new TKalmoraDropDownComboBox(AGrid->parentWidget());
    combo->setObjectName(QString::fromLatin1(AName));
    combo->setProperty("Tag", 1);
    const int row = NextRow(AGrid);
    AGrid->addWidget(Caption(AGrid, ACaption, combo), row, 0);
    AGrid->addWidget(combo, row, 1, 1, 3);
    // The caller's list starts with the "all" item alone and is handed to the dialog again on
    // drop-down, so its earlier content is replaced here.
    AItems = QStringList{AAllItem};
    TKalmoraReportDialog::FillOptionList(combo, AItems);
    return combo;
}
} // namespace ClassicOptionsLocal

TKalmoraDropDownComboBox *AddPayorCombo(QGridLayout *AGrid, TKalmoraReportDialog *ADialog, QStringList &AItems)
{
    auto *combo = AddDropDownCombo(AGrid, QStringLiteral("  Payor"), "cbxPayor", QStringLiteral("<All Payors>=-1"), AItems);
    // The handler keeps a reference to the caller's AItems and runs long after this function has
    // returned. The list must therefore live as long as the combo, for instance as a member of the
    // dialog, and never as a local variable.
    combo->OnDropDown = [ADialog, combo, &AItems] { ADialog->SetPayorList(combo, AItems); };
    return combo;
}

TKalmoraDropDownComboBox *AddClientCombo(QGridLayout *AGrid, TKalmoraReportDialog *ADialog, QStringList &AItems)
{
    auto *combo =
        AddDropDownCombo(AGrid, QStringLiteral("  Client"), "cbxClient", QStringLiteral("<All Clients>=-1"), AItems);
    // As with the payors, AItems is held by reference and must outlive the combo.
    combo->OnDropDown = [ADialog, combo, &AItems] { ADialog->SetClientList(combo, AItems); };
    return combo;
}

// The controls belong to the new group box, and the returned struct merely points to them. APayors
// is passed on to AddPayorCombo and must outlive the payor list. The division, location and zone
// lists are still empty here; FillPlaces loads them.
TPlaceLists AddPlaceGroup(TKalmoraReportDialog *ADialog, QStringList &APayors)
{
    auto *show = new QGroupBox(QStringLiteral("Show Options "), ADialog->tabGeneral);
    auto *grid = new QGridLayout(show);
    TPlaceLists lists;
    lists.Division = AddCombo(grid, QStringLiteral("  Division"), "cbxDivision");
    lists.Location = AddCombo(grid, QStringLiteral("  Location"), "cbxLocation");
    lists.Payor = AddPayorCombo(grid, ADialog, APayors);
    lists.Zone = AddCombo(grid, QStringLiteral("  Zone"), "cbxZone");
    ADialog->GeneralLayout->addWidget(show);
    TKalmoraGlobalSettings *global = ADialog->GlobalSettings();
    lists.Location->setEnabled(global && global->AllowMultipleSites());
    return lists;
}

void AddPlaceDescriptions(TKalmoraReportDialog *ADialog, const TPlaceLists &APlaces)
{
    ADialog->AddParam(QStringLiteral("PayorDesc"), rptString,
                      Described(APlaces.Payor, QStringLiteral("All Payors"), QStringLiteral("Payor: ")));
    ADialog->AddParam(QStringLiteral("DivisionDesc"), rptString,
                      Described(APlaces.Division, QStringLiteral("All Divisions"), QStringLiteral("Division: ")));
    AddLocationDescription(ADialog, APlaces.Location);
    ADialog->AddParam(QStringLiteral("ZoneDesc"), rptString,
                      Described(APlaces.Zone, QStringLiteral("All Zones"), QStringLiteral("Zone: ")));
}

void AddLocationDescription(TKalmoraReportDialog *ADialog, const QComboBox *ALocation)
{
    ADialog->AddParam(QStringLiteral("LocationDesc"), rptString,
                      EnabledOnPage(ALocation)
                          ? Described(ALocation, QStringLiteral("All Locations"), QStringLiteral("Location: "))
                          : QString());
}

void UpdateOnChange(TKalmoraReportDialog *ADialog, std::initializer_list<QLineEdit *> AEdits,
                    std::initializer_list<QComboBox *> ALists)
{
    // The dialog is the context object of these connections, so they end when it is destroyed and
    // the captured pointer is not used after that.
    for (QLineEdit *e : AEdits)
        QObject::connect(e, &QLineEdit::textChanged, ADialog, [ADialog] { ADialog->UpdatePrintStyle(); });
    for (QComboBox *c : ALists)
        QObject::connect(c, qOverload<int>(&QComboBox::currentIndexChanged), ADialog,
                         [ADialog] { ADialog->UpdatePrintStyle(); });
}

void FillPlaces(TKalmoraReportDialog *ADialog, QComboBox *ADivision, QComboBox *ALocation, QComboBox *AZone,
                bool AMultipleSites)
{
    TKalmoraReportDialog::FillOptionList(
        ADivision, ADialog->CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1}));
    TKalmoraReportDialog::AddItemAllToOptionList(ADivision, QStringLiteral("All Divisions"), true);
    FillLocations(ADialog, ALocation, AMultipleSites);
    TKalmoraReportDialog::FillOptionList(AZone,
                                         ADialog->CallFunc(ServiceLookup, QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    TKalmoraReportDialog::AddItemAllToOptionList(AZone, QStringLiteral("All Zones"), true);
}

QDate DateOf(const QLineEdit *AEdit)
{
    // The whole text must match the report date format, so an empty or half-typed edit gives an
    // invalid date, which RangeValid and DateOrToday then handle.
    return QDate::fromString(AEdit->text().trimmed(), TKalmoraReportDialog::ReportDateFormat());
}

QString DateText(const QDate &ADate)
{
    // An invalid date gives an empty string.
    return ADate.toString(TKalmoraReportDialog::ReportDateFormat());
}

QDate DateOrToday(const QLineEdit *AEdit)
{
    const QDate day = DateOf(AEdit);
    return day.isValid() ? day : QDate::currentDate();
}

bool HasChoice(const QComboBox *ACombo)
{
    return ACombo->currentIndex() >= 0;
}

void AcceptCountOnly(QLineEdit *AEdit, int ADigits)
{
    AEdit->setMaxLength(ADigits);
    // The pattern allows zero digits, so the edit can be left blank and readers have to cope with
    // that. For five digits it becomes [0-9]{0,5}. The edit is the parent of the validator and
    // deletes it.
    AEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(ADigits)), AEdit));
}

bool RangeValid(const QLineEdit *AFrom, const QLineEdit *ATo)
{
    const QDate from = DateOf(AFrom), to = DateOf(ATo);
    // Equal days pass, so a range may cover a single day.
    return from.isValid() && to.isValid() && to >= from;
}

void FillLocations(TKalmoraReportDialog *ADialog, QComboBox *ACombo, bool AMultipleSites)
{
    TKalmoraUser *user = ADialog->LoginUser();
    TKalmoraReportDialog::FillOptionList(
        ACombo, ADialog->CallFunc(ServiceLookup, QStringLiteral("UserLocations"), {ADialog->ModuleID(), user ? user->ID() : 0}));
    const bool toAll = user && user->Settings() && user->Settings()->ReportDefaultToAllLocation();
    // This position is found before the "all" item goes in at the top, which is why one is added
    // to it below: a login location found at 2 ends up at 3.
    const int login = user ? ACombo->findData(user->LoginLocationID()) : -1;
    TKalmoraReportDialog::AddItemAllToOptionList(ACombo, QStringLiteral("All Locations"), toAll);
    // A count above 1 means there is at least one location besides the "all" item. If the login
    // location was not found, 1 is the first of them.
    if (!toAll && ACombo->count() > 1)
        ACombo->setCurrentIndex(login >= 0 ? login + 1 : 1);
    ACombo->setEnabled(AMultipleSites);
}

void FillProviders(TKalmoraReportDialog *ADialog, QComboBox *ACombo)
{
    TKalmoraUser *user = ADialog->LoginUser();
    // All four conditions must hold before the list is narrowed to the user's own entry; otherwise
    // the full list is loaded.
    if (user && user->ViewType() == QLatin1String("S") && user->SelfReports() && user->ProviderID() > 0) {
        TKalmoraReportDialog::FillOptionList(ACombo, ADialog->CallFunc(ServiceLookup, QStringLiteral("Providers"), {user->ID()}));
        const int own = ACombo->findData(user->ProviderID());
        ACombo->setCurrentIndex(own >= 0 ? own : 0);
        ACombo->setEnabled(false);
        // Leaving here keeps the "all" item out of the locked list.
        return;
    }
    TKalmoraReportDialog::FillOptionList(ACombo, ADialog->CallFunc(ServiceLookup, QStringLiteral("Providers"), {-1}));
    TKalmoraReportDialog::AddItemAllToOptionList(ACombo, QStringLiteral("All Providers"), true);
}

bool EnabledOnPage(const QWidget *AControl)
{
    // WA_ForceDisabled marks a widget that was switched off itself, while isEnabled() would also
    // report false for a widget whose parent is off. The walk checks the control and its parents
    // below the tab widget and stops there, so switching off the tab widget as a whole does not
    // make a location look unavailable while the data is prepared.
    for (const QWidget *w = AControl; w && !qobject_cast<const QTabWidget *>(w); w = w->parentWidget())
        if (w->testAttribute(Qt::WA_ForceDisabled))
            return false;
    return true;
}

int LocationOf(const QComboBox *ACombo)
{
    // A disabled list may still show a location, but it counts as -1, the same value as the "all"
    // item.
    return EnabledOnPage(ACombo) ? TKalmoraReportDialog::OptionValue(ACombo) : -1;
}

QString Described(const QComboBox *ACombo, const QString &AAll, const QString &APrefix)
{
    return TKalmoraReportDialog::OptionValue(ACombo) == -1 ? AAll : APrefix + ACombo->currentText();
}

void UseTitleLocation(TKalmoraReportDialog *ADialog, int ALocationID)
{
    TKalmoraUser *user = ADialog->LoginUser();
    // For -1 or the user's login location no data set is added.
    if (ALocationID <= 0 || (user && user->LoginLocationID() == ALocationID))
        return;
    ADialog->AddDataSet(QStringLiteral("LocationInfoData"),
                        ADialog->CreateQuery(ServiceLookup, QStringLiteral("ReportTitleInfo"),
                                             {QStringLiteral("LocationID")}, {ALocationID}));
}

bool AllChosen(std::initializer_list<const QComboBox *> ALists)
{
    // An empty set of lists counts as fully chosen, since all_of is true when there is nothing to
    // test.
    return std::all_of(ALists.begin(), ALists.end(), HasChoice);
}

bool MayRun(TKalmoraReportDialog *ADialog, int ALocationID)
{
    TKalmoraUser *user = ADialog->LoginUser();
    return user && KalmoraGrantedForReport(user, ADialog->ModuleID(), RunRight, ALocationID);
}

QString TwelveMonthHeader(const QStringList &AMonthNames, int AMonth, int AYear)
{
    QString header;
    for (int i = 0; i < 12; ++i) {
        // Counts months from zero and carries the overflow into the year. For month 11 of 2024, i
        // = 0 gives index 10 and 2024, while i = 2 gives 12, so index 0 and 2025. AMonth has to be
        // from 1 to 12, which the Month method of the trend dialog ensures.
        const int month = (AMonth - 1 + i) % 12;
        const int year = AYear + (AMonth - 1 + i) / 12;
        // The labels follow each other with no separator: "Nov 24Dec 24Jan 25". With names of
        // three letters or more each one is six characters wide, and the zero padding keeps that
        // width for years such as 2005, shown as "05".
        header += AMonthNames.value(month).left(3) + QLatin1Char(' ') +
                  QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    }
    return header;
}

void StepYear(QLineEdit *AYear, int AStep)
{
    bool number = false;
    const int year = AYear->text().trimmed().toInt(&number);
    // Blank text fails the conversion and is left alone, and stepping down stops at 0, so the
    // buttons never produce a minus sign that the digit-only edit could not take.
    if (!number || year < 0 || (AStep < 0 && year == 0))
        return;
    // Setting the text sends textChanged, which is how the dialog learns of the new year.
    AYear->setText(QString::number(year + AStep));
}

} // namespace KalmoraClassicOptions
