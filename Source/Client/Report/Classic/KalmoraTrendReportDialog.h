// What the twelve-month trend dialogs share: the start month and year with
// the year buttons, the division and office lists, the window from the first
// day of the chosen month to the day before the same month a year later, and
// the twelve column titles of the template ("ReportHeader").
#pragma once

#include "Classic/KalmoraReportDialog.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

class TKalmoraTrendReportDialog : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    TKalmoraTrendReportDialog(QObject *AOwner, QWidget *AParent, const QString &AFromCaption);

    QComboBox *cbxMonth = nullptr;
    QLineEdit *edtYear = nullptr;
    QPushButton *btnMinusYear = nullptr;
    QPushButton *btnAddYear = nullptr;
    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxLocation = nullptr;

    // The chosen month (1 when none) and year (this year when none).
    int Month() const;
    int Year() const;
    QDate StartDate() const { return QDate(Year(), Month(), 1); }
    QDate EndDate() const { return StartDate().addYears(1).addDays(-1); }
    QString DateDesc() const;
    QString ReportHeader() const;
    // Month and year both given.
    bool MonthAndYearGiven() const;

protected:
    // The groups the dialogs fill: the date range (month row first) and the show options.
    QGridLayout *RangeGrid = nullptr;
    QGridLayout *ShowGrid = nullptr;
    // Division and office rows under the dialog's own show options.
    void AddDivisionAndLocation();
    // Months, year, divisions and offices; the dialog fills its own lists after.
    void FillDateAndPlaces();
};
