// Recurring charges: the editable list of the charges a billing location
// bills every so many months, and the processing of the flagged ones. The
// server says which dates are due; every due row becomes a posted service
// through the rate of the incident, the billing rules and the transaction
// calls of a charge, one batch per recurring charge, and the server is told
// when a recurring charge has been charged.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class QLineEdit;
class TDataSet;
class TKalmoraBillingRules;
struct TKalmoraNewTransaction;
class TKComboBox;
class TKDBComboBoxColumn;
class TKDBCustomColumn;

class TKalmoraRecurringChargeListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The billing location listed; 0 for all.
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    explicit TKalmoraRecurringChargeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::RecurringCharge; }
    static QString ModuleName() { return QStringLiteral("M_B_U"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Recurring Charge"); }
    static bool MenuSeparator() { return true; }
    static int LargeImageIndex() { return 32; }
    static int SmallImageIndex() { return 44; }
    static TKCustomModuleFormClass FormClass();

    int FLocationID = 0;
};

// What one processing run left undone or wants the user to know; shown
// together when the run ends.
struct TKalmoraRecurringChargeRun
{
    QStringList Skipped;
    QStringList Warnings;
    // The run ended before every flagged charge was processed.
    bool Stopped = false;
};

class TKalmoraRecurringChargeListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraRecurringChargeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QWidget *gbxOptions = nullptr;
    TKComboBox *cbxLocations = nullptr;
    QLineEdit *edtName = nullptr;

    TCustomAction *actProcess = nullptr;
    TCustomAction *actProduceInvoices = nullptr;
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actAccountSummary = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actSearch = nullptr;

    TKDBComboBoxColumn *colIncident = nullptr;
    TKDBComboBoxColumn *colFee = nullptr;
    TKDBComboBoxColumn *colProvider = nullptr;
    TKDBComboBoxColumn *colPaymentMethod = nullptr;
    TKDBComboBoxColumn *colDayOfMonth = nullptr;

    void LoadList();
    void ChooseLocation(int ALocationID);
    bool SearchByName(const QString &AName);
    // The incident chosen in a row: its description and client follow.
    void SetRowIncident(int ARow, int AIncidentID);

    // Processes the flagged charges after the question; the run's report is
    // shown at its end.
    void ProcessSelected();
    // Whether every flagged charge is one the user may post (its provider).
    bool MayPostFlagged() const;
    // The processing itself (no question), for the flagged IDs in order.
    TKalmoraRecurringChargeRun ProcessCharges(const QStringList &AIDs);
    // The text of an incident entry of the incident column.
    static QString IncidentCaption(const QString &ADisplayName, const QDate &ABirthDate, const QString &ADescription);

    bool DeleteRecords(const QString &AIDs) override;
    void GetHotKeys(QString &AText) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void grdListEnter() override;

private:
    void BuildColumns();
    void BuildOptionBar();
    void BuildActions();
    void BindGrid();
    int RowInt(const char *AField) const;
    TKDBCustomColumn *AddColumn(TKDBCustomColumn *AColumn, const char *AField, const QString &ACaption, bool AEdit);
    // One recurring charge; false when the whole run has to end.
    bool ProcessCharge(int AID, TKalmoraRecurringChargeRun &ARun);
    // The steps of one charge: each due row is read, priced, billed and posted into the batch.
    enum class TChargeStep { Go, Skip, EndRun };
    // False when the whole run has to end.
    bool PostDueCharge(TDataSet &ADue, int ABatch, TKalmoraRecurringChargeRun &ARun);
    TDataSet *OpenChargeRules(const TKalmoraNewTransaction &ACharge);
    TChargeStep PriceDueCharge(TKalmoraNewTransaction &ACharge, const QVariant &AAskedRate, int APayorID,
                               TKalmoraRecurringChargeRun &ARun);
    bool ApplyChargeRules(TKalmoraNewTransaction &ACharge, TKalmoraBillingRules *ARules,
                          TKalmoraRecurringChargeRun &ARun);
    void CompleteDueCharge(TDataSet &ADue, int ABatch, TKalmoraNewTransaction &ACharge);
    void ShowRowNotes();

    int FNoteClientID = -1;
    int FNoteIncidentID = -1;
};
