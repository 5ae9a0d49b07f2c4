// Which produced invoices to print again: a range of invoice dates or of
// invoice numbers (typing into one range empties the other), the location
// and division they belong to, and the print order.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDate>

class QPushButton;
class QRadioButton;
class TKCalendarEdit;
class TKComboBox;
class TKNumericEdit;

class TKalmoraInvoiceReprintOptionDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraInvoiceReprintOptionDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKNumericEdit *edtFromInvoice = nullptr;
    TKNumericEdit *edtToInvoice = nullptr;
    TKComboBox *cbxDivisions = nullptr;
    TKComboBox *cbxLocations = nullptr;
    QRadioButton *rbxOrderByInvoiceNumber = nullptr;
    QRadioButton *rbxOrderByName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // SearchMode -1 nothing chosen, 0 dates, 1 invoice numbers. LocationID
    // is read as the location to preselect. The dates, numbers, mode and
    // order are written whatever closed the dialog; division and location
    // only on OK. True on OK.
    bool Execute(int &SearchMode, QDate &StartDate, QDate &EndDate, int &FromInvoice, int &ToInvoice, int &DivisionID,
                 int &LocationID, bool &OrderByInvoiceNumber);

private:
    void InvoiceNumberChange(TKNumericEdit *AEdit);
    void DateChange(TKCalendarEdit *AEdit);
    bool HasNumbers() const;
    bool HasDates() const;
};
