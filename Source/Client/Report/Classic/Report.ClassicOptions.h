// What the classic financial and trend report dialogs share on their
// "General" page: captioned option lists and date edits, the user's offices,
// the descriptions of the chosen filters, the title of a chosen office and
// the twelve-month window of the trend reports.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class TKalmoraDropDownComboBox;
class TKalmoraReportDialog;

namespace KalmoraClassicOptions {

// A named option list (or date edit) with its caption in the next free row
// of AGrid, the caption bound to it.
// A control across the next free row (radio buttons, check boxes).
void AddWide(QGridLayout *AGrid, QWidget *AControl);
QComboBox *AddCombo(QGridLayout *AGrid, const QString &ACaption, const char *AName);
QLineEdit *AddDateEdit(QGridLayout *AGrid, const QString &ACaption, const char *AName);
// A named check box or radio button across the next free row.
QCheckBox *AddCheck(QGridLayout *AGrid, const QString &ACaption, const char *AName, bool AChecked = false);
// A named check box on the next line of a column.
QCheckBox *AddCheck(QVBoxLayout *ARows, const QString &ACaption, const char *AName, bool AChecked);
QRadioButton *AddRadio(QGridLayout *AGrid, const QString &ACaption, const char *AName);
// A "from ... to" pair of date edits in one row.
void AddDateRange(QGridLayout *AGrid, const QString &ACaption, QLineEdit *&AFrom, const char *AFromName,
                  QLineEdit *&ATo, const char *AToName);

// A payor list with its "all" item that fetches the payors when it first drops down.
TKalmoraDropDownComboBox *AddPayorCombo(QGridLayout *AGrid, TKalmoraReportDialog *ADialog, QStringList &AItems);
// A client list with its "all" item that fetches the clients and groups when it first drops down.
TKalmoraDropDownComboBox *AddClientCombo(QGridLayout *AGrid, TKalmoraReportDialog *ADialog, QStringList &AItems);
// The "Show Options " group of the receivables dialogs on the General page:
// division, office (enabled only with several offices), payor and zone.
struct TPlaceLists
{
    QComboBox *Division = nullptr;
    QComboBox *Location = nullptr;
    TKalmoraDropDownComboBox *Payor = nullptr;
    QComboBox *Zone = nullptr;
};
TPlaceLists AddPlaceGroup(TKalmoraReportDialog *ADialog, QStringList &APayors);
// The descriptions of the chosen payor, division, office (empty while the
// office list is off) and zone as report parameters.
void AddPlaceDescriptions(TKalmoraReportDialog *ADialog, const TPlaceLists &APlaces);
// "LocationDesc": the chosen office's description, empty while the office list is off.
void AddLocationDescription(TKalmoraReportDialog *ADialog, const QComboBox *ALocation);
// Every change of these edits and lists runs the dialog's UpdatePrintStyle.
void UpdateOnChange(TKalmoraReportDialog *ADialog, std::initializer_list<QLineEdit *> AEdits,
                    std::initializer_list<QComboBox *> ALists);
// Divisions ("Description" "DIVISION"), offices and zones ("Description" "ZONE"), each with its "all" item.
void FillPlaces(TKalmoraReportDialog *ADialog, QComboBox *ADivision, QComboBox *ALocation, QComboBox *AZone,
                bool AMultipleSites);

// An edit that takes a whole number of at most ADigits digits and no sign.
void AcceptCountOnly(QLineEdit *AEdit, int ADigits);

// The day typed into a date edit; invalid when it reads as none.
QDate DateOf(const QLineEdit *AEdit);
QString DateText(const QDate &ADate);
// The day typed into a date edit; today when it reads as none.
QDate DateOrToday(const QLineEdit *AEdit);
// An option list with a chosen entry.
bool HasChoice(const QComboBox *ACombo);
// A range with both its days, the end not before the start.
bool RangeValid(const QLineEdit *AFrom, const QLineEdit *ATo);

// "SERVICE_LOOKUP" "UserLocations" with the "all" item, chosen when the user
// reports on all offices by default, else the login office (the first when it
// is not listed); disabled unless the practice has several offices.
void FillLocations(TKalmoraReportDialog *ADialog, QComboBox *ACombo, bool AMultipleSites);
// "SERVICE_LOOKUP" "Providers": a provider who reports on himself gets his
// own alone, chosen and locked; anyone else every provider and the "all" item.
void FillProviders(TKalmoraReportDialog *ADialog, QComboBox *ACombo);
// Whether an option control is enabled on its page, whatever the page: a run
// disables the option pages while it prepares its data.
bool EnabledOnPage(const QWidget *AControl);
// The chosen office while the list is enabled, else -1.
int LocationOf(const QComboBox *ACombo);
// AAll for the "all" value -1, else APrefix and the chosen text.
QString Described(const QComboBox *ACombo, const QString &AAll, const QString &APrefix);
// The office's own title block as "LocationInfoData" for an office above 0
// other than the login office.
void UseTitleLocation(TKalmoraReportDialog *ADialog, int ALocationID);
// Every list has a choice.
bool AllChosen(std::initializer_list<const QComboBox *> ALists);
// The signed-in user holds the report's access right at the office, or for
// all of them (-1) at some office, whose rows the server then shows.
bool MayRun(TKalmoraReportDialog *ADialog, int ALocationID);

// Twelve labels "Mmm yy", one per month from AMonth of AYear on.
QString TwelveMonthHeader(const QStringList &AMonthNames, int AMonth, int AYear);
// The year buttons: up from 0 or more, down only above 0; anything else stays.
void StepYear(QLineEdit *AYear, int AStep);

} // namespace KalmoraClassicOptions
