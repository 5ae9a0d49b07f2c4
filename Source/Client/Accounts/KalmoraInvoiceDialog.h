// The option dialogs asked before invoices are produced for an incident, a
// client (or all selected clients) or a payor (or all selected payors): the
// party and incident, which activities, the invoice date, where services
// come from and a note. They only collect options; the caller invoices.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TKCalendarEdit;
class TKComboBox;
class TStrings;

class TKalmoraProduceInvoiceDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraProduceInvoiceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraProduceInvoiceDialogForm() override;

    QLabel *lblTitle = nullptr;
    QLabel *lblIncidents = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    QLabel *lblParties = nullptr;
    TKComboBox *cbxParties = nullptr;
    QLabel *lblInvoiceStyles = nullptr;
    TKComboBox *cbxInvoiceStyles = nullptr;
    QRadioButton *rbxAllActivityDates = nullptr;
    QRadioButton *rbxActivityDateEndOfLastMonth = nullptr;
    QRadioButton *rbxOccurringBetween = nullptr;
    TKCalendarEdit *edtOccurringStartDate = nullptr;
    TKCalendarEdit *edtOccurringEndDate = nullptr;
    QRadioButton *rbxEnteredBetween = nullptr;
    TKCalendarEdit *edtEnteredStartDate = nullptr;
    TKCalendarEdit *edtEnteredEndDate = nullptr;
    QRadioButton *rbxInvoiceDateToday = nullptr;
    QRadioButton *rbxInvoiceDate = nullptr;
    TKCalendarEdit *edtInvoiceDate = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKComboBox *cbxDivisions = nullptr;
    QLabel *lblLocations = nullptr;
    TKComboBox *cbxLocations = nullptr;
    QLabel *lblServiceLocations = nullptr;
    TKComboBox *cbxServiceLocations = nullptr;
    TKComboBox *cbxFeeTypes = nullptr;
    QPlainTextEdit *memNote = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The day the dialog counts from (today unless a test sets another).
    QDate Today() const { return FToday; }
    void SetToday(const QDate &Value) { FToday = Value; }

    // The run-time captions of the two date choices.
    static QString LastMonthCaption(const QDate &AToday);
    static QString TodayCaption(const QDate &AToday);
    // The last millisecond of the last day of the month before AToday's.
    static QDateTime EndOfLastMonth(const QDate &AToday);

    // OK: the checks in order; the dialog closes with OK when they pass.
    void btnOKClick();
    bool CheckInput();

    // The last warning balloon shown by the checks (its control and header).
    QWidget *HintControl() const { return FHintControl; }
    const QString &HintText() const { return FHintText; }
    int InvoiceGroup() const { return FInvoiceGroup; }

protected:
    // The activity choices for the party's invoice style.
    void ApplyPartyInvoiceStyle(int APartyID, bool ARestrictToServices);
    // The dates and the note of the result.
    void ReadDates(int &DateOption, QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate) const;
    // What all three dialogs answer on OK: division, provider, fee type, dates and note.
    void ReadResult(int &DivisionID, int &ProviderID, int &FeeTypeID, int &DateOption, QDateTime &StartDate,
                    QDateTime &EndDate, QDateTime &InvoiceDate, QString &InvoiceNote) const;
    void SetDateCaptions();
    // "Produce Invoices for <party>", or "Produce Invoices" without one.
    void SetPartyTitle();
    // The "Nothing to invoice!" warning with its reasons under ATitle.
    void ShowNothingToInvoice(const QString &ATitle);
    // Fills the incidents of the client and selects AIncidentID; false, after
    // the warning, when the client has none.
    bool LoadClientIncidents(int AClientID, int AIncidentID);
    // Lines of a lookup answer ("caption=value").
    QStringList LookupLines(const QString &AFunc, const QVariantList &Args);
    // Fills a combo; AAllLine (when given) goes first.
    static void FillCombo(TKComboBox *ABox, const QStringList &ALines, const QString &AAllLine = QString());
    // The value of the selected line, -1 when none is selected.
    static int SelectedValue(const TKComboBox *ABox);
    // Selects the line of a value; false (nothing selected) when it has none.
    static bool SelectValue(TKComboBox *ABox, int AValue);
    void FillProvidersAndFeeTypes();
    QString NoteText() const;

    virtual void cbxIncidentsChange() {}
    virtual void cbxPartiesChange();

    int FInvoiceGroup = 0;
    QString FTransactionFees;

private:
    QGroupBox *BuildInvoiceToGroup();
    QGroupBox *BuildActivityDatesGroup();
    QGroupBox *BuildInvoiceDateGroup();
    QGroupBox *BuildSourcesGroup();
    QGroupBox *BuildNoteGroup();
    void HookChangeHandlers();
    void ShowWarningAt(QWidget *AControl, const QString &AMessage);
    void HideHint();
    void ClearRangeDates(bool AOccurring, bool AEntered);
    void SetRangeEnabled();
    void OccurringDateChange();
    void EnteredDateChange();

    QDate FToday;
    QPointer<QWidget> FHintControl;
    QString FHintText;
};
