// What the payor account views (by invoice, by service, by payment) share:
// the tree loaded in the background behind a progress box, flag lists that
// survive reloads, the memory of expanded top rows, and a payment posted
// over many lines in batches.
#pragma once

#include "Currency.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QComboBox;
class QEvent;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDataSet;
class TCustomAction;
class TKCustomModule;
class TKalmoraCustomActivitiesModuleForm;
class TKalmoraEmbeddedModuleForm;
class TKalmoraPayment;
class TKalmoraRequestAsyncDialogForm;
class TKalmoraTransaction;
class TKGrid;
class TKImageColumn;
class TKNumberColumn;
class TKTextColumn;
class TKTreeColumn;
class TStringList;

// One background load of a view's tree. While it runs the form's updating
// flag is set (a second Start does nothing), the view's choosers are off and
// the main window's auto-logout and toolbar are paused; every way it ends
// (an answer, a failed or empty request, no connection) undoes all of that
// exactly once. The tree is built on the main thread only, from the form's
// WM_SOA_ASYNC_RESULT.
class TKalmoraAccountTreeLoad : public QObject
{
public:
    explicit TKalmoraAccountTreeLoad(TKalmoraEmbeddedModuleForm *AForm);
    ~TKalmoraAccountTreeLoad() override;

    // Choosers and search boxes on (true) or off while loading.
    std::function<void(bool AEnabled)> OnChoosers;
    // Builds the tree from the answer (main thread).
    std::function<void(TDataSet *ADataSet)> OnLoad;
    // After every end, loaded or not.
    std::function<void()> OnEnded;

    // False when a load runs already.
    bool Start(const QString &AService, const QString &AFunc, const QStringList &Params, const QVariantList &Args);
    // The form's WM_SOA_ASYNC_RESULT: the parked answer's index.
    void ResultArrived(int AIndex);
    // The form's events: true, with the answer taken, for WM_SOA_ASYNC_RESULT.
    bool ResultEvent(QEvent *AEvent);
    bool Loading() const { return FActive; }

private:
    void End();
    void CloseDialog();

    TKalmoraEmbeddedModuleForm *FForm;
    QPointer<TKalmoraRequestAsyncDialogForm> FDialog;
    bool FActive = false;
};

// The flag lists of an account tree: per row kind a sorted list of
// transaction IDs as text, each with its row's transaction attached. Before
// a rebuild the transactions are detached (the IDs stay, each with the rows
// above its own); rows that come back re-attach by ID under the same rows;
// what stayed detached is dropped, also when the rebuild fails (TRebuild).
// A payment entry paying several invoices shows under each: every such row
// is flagged on its own (an entry per row, Keys names the entry once), so an
// action takes the lines of the rows flagged, before and after a reload.
class TKalmoraAccountFlags
{
public:
    explicit TKalmoraAccountFlags(int ACount);
    ~TKalmoraAccountFlags();

    TStringList *List(int AIndex) const { return FLists.at(size_t(AIndex)).get(); }
    void Clear();
    void Detach();
    void Purge();
    // A sorted flag list that keeps duplicates (one entry per row flagged).
    static std::unique_ptr<TStringList> NewList();
    // One list's steps of Detach and Purge, for a view that keeps its own lists.
    static void Detach(TStringList *AList);
    static void Purge(TStringList *AList);
    // Flags the ID in the list when it is there and was flagged under the
    // rows above ATransaction (a TKalmoraTransaction), attaching it.
    static bool Reattach(TStringList *AList, int AID, void *ATransaction);
    // Adds (attaching) or removes an ID.
    static void Set(TStringList *AList, int AID, void *ATransaction, bool AFlagged);
    // The IDs as comma text.
    static QString Keys(const TStringList *AList);
    // The transaction of the list's only entry; null with none, several or a detached one.
    static TKalmoraTransaction *Single(const TStringList *AList);

    class TRebuild
    {
    public:
        explicit TRebuild(TKalmoraAccountFlags &AFlags) : FFlags(AFlags) { FFlags.Detach(); }
        ~TRebuild() { FFlags.Purge(); }
        TRebuild(const TRebuild &) = delete;
        TRebuild &operator=(const TRebuild &) = delete;

    private:
        TKalmoraAccountFlags &FFlags;
    };

private:
    std::vector<std::unique_ptr<TStringList>> FLists;
};

// The rows of one tree level the user expanded, kept in a module context
// ("ExpandLevel0" unless named) as comma-separated IDs.
class TKalmoraExpandMemory
{
public:
    explicit TKalmoraExpandMemory(const QString &AContext = QStringLiteral("ExpandLevel0"));
    ~TKalmoraExpandMemory();
    void Load(TKCustomModule *AModule);
    bool Contains(int AID) const;
    void Set(TKCustomModule *AModule, int AID, bool AExpanded);
    void Clear(TKCustomModule *AModule);

private:
    void Store(TKCustomModule *AModule) const;
    QString FContext;
    std::unique_ptr<TStringList> FIDs;
};

// A payment spread over a payer's unpaid lines: "ApplyIncidentPayment" takes
// them 100 at a time, each call continuing the header of the first and
// spending what the one before left; with no line paid the amount is kept
// unapplied. The wait box shows one step per batch. Answers the header (0
// when the server recorded none); a charged card whose posting fails is
// reported as the party payment does and answers 0.
struct TKalmoraBatchPayment
{
    static constexpr int BatchSize = 100;
    int LocationID = -1, ClientID = -1, IncidentID = -1, PartyID = -1;
    static int Post(TKalmoraEmbeddedModuleForm &AForm, const TKalmoraBatchPayment &AWhere, TKalmoraPayment &APayment,
                    const QStringList &AUnpaid);
    // Post, then the header committed and the receipt the payment asks for printed.
    static void PostAndCommit(TKalmoraEmbeddedModuleForm &AForm, const TKalmoraBatchPayment &AWhere,
                              TKalmoraPayment &APayment, const QStringList &AUnpaid);
    // A payor's single payment: the party payment dialog for the chosen lines
    // (AChosen's IDs), then, with an amount, PostAndCommit over AUnpaid at the
    // login location. False when the dialog was cancelled or gave no amount.
    static bool AskAndPost(TKalmoraEmbeddedModuleForm &AForm, int APayorID, const TStringList &AChosen,
                           const QStringList &AUnpaid);
};

// A transaction of an account tree read from a server row ("PayorTransactions"
// fields); BILLED is both its charged and billed amount.
void ReadAccountTransaction(TKalmoraTransaction &ATransaction, TDataSet *ADataSet);

// The billing locations the user may see in the view AModuleID go into the
// chooser (disabled with one; "<All Locations>" first when the setting allows
// and there are several); the "LocationID" context is chosen (0: the login
// location) and written back.
void FillAccountLocations(TKalmoraEmbeddedModuleForm &AForm, QComboBox *ACombo, int AModuleID);

// Where the balances of lines of one incident can go, as "name=party" lines:
// the incident's parties, or the client (-1) and the next payor (-2) when
// the lines are of several incidents (AIncident not above 0).
QStringList AccountTransferTargets(TKalmoraEmbeddedModuleForm &AForm, int AIncident);
// Asks the transfer's date and comment and moves the balances of the lines
// (comma-separated IDs) to the target; a move to the client offers to apply
// the client's overpayments when the setting says so. False when cancelled.
bool TransferAccountBalance(TKalmoraCustomActivitiesModuleForm &AForm, const QString &ALines, int ATarget);

// A published function of the Actions menu: -1 asks whether it can run,
// anything else runs it.
QVariant PublishedAction(const QVariantList &Args, bool AAvailable, const std::function<void()> &ARun);

// The tree grid of an account view on AForm: read-only look, footer,
// multi-select, the form's pop-up menu and the form watching its keys.
TKGrid *CreateAccountTreeGrid(TKalmoraEmbeddedModuleForm *AForm);
// Columns of an account tree grid: clickable text, image and money columns.
TKTextColumn *AddAccountTextColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth);
TKImageColumn *AddAccountImageColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth,
                                     const QList<QImage> *AImages);
TKNumberColumn *AddAccountAmountColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth,
                                       bool AHideZero);

struct TKalmoraAccountTreeEvents;

// The grid and columns of an account tree by invoice, alike in the client's
// and the payor's view; each view adds its own name column.
struct TKalmoraInvoiceTreeGrid
{
    TKGrid *grdInvoices = nullptr;
    TKTreeColumn *colTreeNode = nullptr;
    TKImageColumn *colSelection = nullptr;
    TKImageColumn *colStatus = nullptr;
    TKImageColumn *colTransactionType = nullptr;
    TKTextColumn *colDate = nullptr;
    TKTextColumn *colQuantity = nullptr;
    TKTextColumn *colCode = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKTextColumn *colProvider = nullptr;
    TKNumberColumn *colBilled = nullptr;
    TKNumberColumn *colPaid = nullptr;
    TKNumberColumn *colDue = nullptr;

    // The cells of row ARow that its transaction's kind shows, its name in
    // AName; an invoice shows its quantity only with AInvoiceQuantity.
    void FillTreeRow(int ARow, const TKalmoraTransaction *ATransaction, TKTextColumn *AName, bool AInvoiceQuantity) const;
    // The footers from the load's totals row: Billed shows a zero total once
    // an invoice was loaded, Paid and Due never.
    void SetTreeFooters(TDataSet *ADataSet, bool AInvoiceSeen) const;
    // The tree's own flag and open rules: a deleted row takes no flag; while
    // AInvoiceLinesOnly() a line under an invoice takes none of its own; a
    // payment under a flagged group of unapplied payments (7) keeps its flag,
    // and closing an unflagged group drops its payments' flags. Top rows
    // opened or closed are remembered in AExpanded for AForm's module (not
    // while AEvents.Building()), and the status follows outside of updates.
    void SetTreeRules(const TKalmoraAccountTreeEvents &AEvents, TKalmoraEmbeddedModuleForm *AForm,
                      TKalmoraExpandMemory *AExpanded, const std::function<bool()> &AInvoiceLinesOnly) const;
    // Reads the lines of every flagged row (ALoad, last row first, in one
    // update behind the wait cursor); the row that was current stays current.
    void LoadFlaggedRows(const std::function<TKalmoraTransaction *(int ARow)> &ATransactionOf,
                         const std::function<void(int ARow)> &ALoad) const;
    // Flags the current row; once it holds the flag, ALoad reads its lines.
    void FlagCurrentRow(const std::function<void(int ARow)> &ALoad) const;
    // Flags every row; meanwhile AInvoiceLinesOnly holds, so lines under
    // invoices go with their invoice, never on their own.
    void FlagAllRows(bool &AInvoiceLinesOnly) const;
};

// What the account tree grids handle alike: invoices (5) show their box
// before their lines are read and read them when opened; deleted rows are
// struck through; a payment line (6) with nothing paid shows a zero paid
// amount; an unapplied payment (8) hints its comments; the group of unapplied
// payments (7) takes its payments' flags along; a click on the flag column
// toggles the row (but for a tax line, 3) and reads the lines of a flagged
// invoice.
struct TKalmoraAccountTreeEvents
{
    TKGrid *Grid = nullptr;
    TKTreeColumn *TreeNode = nullptr;
    TKImageColumn *Selection = nullptr, *Status = nullptr;
    TKNumberColumn *Paid = nullptr;
    int FlagImage = 2;
    std::function<TKalmoraTransaction *(int ARow)> TransactionOf;
    std::function<void(TKalmoraTransaction *ATransaction, bool ASelected)> UpdateSelection;
    // After a group and its payments changed their flags.
    std::function<void()> UpdateStatus;
    // Reads an invoice's lines when the tree is not being built.
    std::function<void(int ARow)> LoadDetail;
    std::function<bool()> Building;
};
void SetAccountTreeEvents(const TKalmoraAccountTreeEvents &AEvents);

// The events' grid, columns, rows and flags of a form with the account tree's
// members (grdInvoices, colTreeNode, colSelection, colStatus, colPaid,
// TransactionOf, UpdateSelection); the form adds the rest.
template <class TForm>
TKalmoraAccountTreeEvents AccountTreeEventsOf(TForm *AForm)
{
    TKalmoraAccountTreeEvents events;
    events.Grid = AForm->grdInvoices;
    events.TreeNode = AForm->colTreeNode;
    events.Selection = AForm->colSelection;
    events.Status = AForm->colStatus;
    events.Paid = AForm->colPaid;
    events.TransactionOf = [AForm](int ARow) { return AForm->TransactionOf(ARow); };
    events.UpdateSelection = [AForm](TKalmoraTransaction *t, bool ASelected) { AForm->UpdateSelection(t, ASelected); };
    return events;
}

// Invoice styles whose lines can be tagged for resubmission, and those that
// carry a submission code and note.
bool ResubmittableStyle(int AStyle);
bool SubmissionNoteStyle(int AStyle);
// Asks the submission code, reference and note of a charge line (starting
// from what the server holds) and saves them; nothing when the line is unknown.
void EditSubmissionNote(TKalmoraCustomActivitiesModuleForm &AForm, int AFeeLineID, int AStyle);

// Asks and saves the comment of a service (1, with its attachment flag) or
// an unapplied payment (8) of an account tree; true when it was saved.
bool CommentAccountTransaction(TKalmoraEmbeddedModuleForm &AForm, TKalmoraTransaction &ATransaction);

// The incident chooser of a client's account view filled from the
// "ClientIncidents" lines (caption=ID; greyed items drawn grey), its
// change signal held back.
void FillIncidentChooser(QComboBox *ABox, const QVariant &ALines);
// The chooser filled with the incidents of the module's "ClientID" context,
// its "IncidentID" context chosen.
void FillClientIncidents(TKalmoraEmbeddedModuleForm &AForm, QComboBox *ABox);
// A client account view's WM_SOA_ASYNC_RESULT: the parked answer is not the
// view's to keep, and the view reloads (AReload) with its module suspended.
// False for any other event.
bool ClientAccountAsyncResult(TKalmoraEmbeddedModuleForm &AForm, QEvent *AEvent, const std::function<void()> &AReload);

// A remittance import changed what the account's payments and invoices stand at.
inline bool RemittanceImported(int AEventID, int AEventResult) { return AEventID == KalmoraActionRights::ImportEDI835Remittance && AEventResult == 1; }

// The status line of an account tree: "N transaction(s)", with " (M flagged)"
// when any are; empty without rows.
QString AccountTreeStatus(int ATotal, int AFlagged);

// The apply-overpayment controls of a payor view: the image, the unapplied
// and the applied amount (read-only boxes with their captions) and the
// buttons "Apply Payment", "Auto Apply Oldest" and "Close", hidden until the
// view enters the mode.
struct TKalmoraOverpaymentControls
{
    QLabel *imgOverpayment = nullptr;
    QLabel *lblUnappliedPayments = nullptr, *lblAppliedPayments = nullptr;
    QLineEdit *edtTotalOverpayments = nullptr, *edtAppliedPayments = nullptr;
    QPushButton *btnApplyPayment = nullptr, *btnAutoApplyOldest = nullptr, *btnCloseApply = nullptr;

    // Adds them to ALayout (of AParent), hidden; the amount boxes are read-only.
    void Create(QWidget *AParent, QBoxLayout *ALayout);
    void SetVisible(bool AVisible) const;
    // With exactly one unapplied payment flagged (APayments, keyed above 0):
    // its amount, and what applying it to the payor's flagged lines (ALines
    // answers them comma-separated, asked only then; none: no call) would
    // take, a refusal counting as nothing. Both boxes empty otherwise; a zero
    // applied amount shows empty.
    void ShowAmounts(TKalmoraEmbeddedModuleForm &AForm, int APayorID, const TStringList *APayments,
                     const std::function<QString()> &ALines) const;
    void ClearAmounts() const;
};

// "Auto Apply Oldest": the one flagged unapplied payment (keyed above 0) goes
// to the payor's oldest lines; the server's refusal is explained. Answers
// the server's answer (above 0 applied; 0 also when nothing was sent).
int ApplyOldestOverpayment(TKalmoraCustomActivitiesModuleForm &AForm, int APayorID, const TStringList *APayments);

// A step through a search's hits: the first, the last, or the next and the
// previous one wrapping round. AGo shows the hit of the index reached; false
// without hits (the index then stays).
enum class TKalmoraSearchStep { First, Last, Next, Previous };
bool StepSearchHits(const QStringList &AHits, int &AIndex, TKalmoraSearchStep AStep, const std::function<bool(int)> &AGo);

// The payor chooser of a payor view's caption bar (ModuleOptions): option 0
// answers the payor as "name=ID", 1 the payors to choose from when none were
// handed in, 3 switches to the chosen payor (the number after the last "=")
// when its ID is above 0 and another: the "PayorID" context set,
// "ClientName" emptied, ASwitched (the view's own steps, such as clearing its
// flags) run and the module updated.
void PayorChooserOption(TKalmoraEmbeddedModuleForm &AForm, int AOptionID, QString &AOption, const QString &APayorName,
                        const std::function<void()> &ASwitched);
// A payor view's tree loaded: the payor's notes and key information beside
// it, and the focus into the grid when it shows and is enabled.
void ShowPayorViewPanels(TKalmoraEmbeddedModuleForm &AForm, int APayorID, QWidget *AGrid);

// The option bar above an account view's grid (its colour, no border) with
// its row of controls in ALayout; its labels are black and bound to their box
// (the client's views write them bold).
QWidget *CreateAccountOptionBar(QWidget *AParent, QHBoxLayout *&ALayout);
QLabel *AccountOptionLabel(QWidget *ABar, const QString &AText, QWidget *ABuddy, bool ABold = false);

// What a payor view shows of its contexts when it opens: the client name
// searched for and the option ("Y" unless one is stored), chosen without a
// signal. Answers the payor's name.
QString ShowPayorViewContexts(TKalmoraEmbeddedModuleForm &AForm, QLineEdit *AClientName, QComboBox *AOption);

// The question before deleting what is flagged in an account tree: the
// services, transfers, invoices and payments among it.
QString AccountDeleteQuestion(bool AServices, bool ATransfers, bool AInvoices, bool APayments);
// Unapplies the flagged payment entries of an account tree (APaymentHeaders):
// the whole entries, or, when the user says No, only the flagged payment
// lines. True when something was unapplied.
bool UnapplyAccountPayments(TKalmoraEmbeddedModuleForm &AForm, const TStringList *APaymentHeaders);
// Voids the flagged unapplied payments (AOverpayments) after asking: with
// their payment entry when the server names one, else each after a caution.
// True when voided.
bool VoidAccountOverpayments(TKalmoraEmbeddedModuleForm &AForm, const TStringList *AOverpayments);

// The numbers of the flagged invoices (AInvoices' transactions), each once
// and none without a number; as "number=style" lines with AWithStyle.
QStringList AccountInvoiceNumbers(const TStringList *AInvoices, bool AWithStyle);
// Deletes the flagged invoices of an account tree (AInvoices) once AValidate
// (their numbers' comma text; null: the form's own check) allows it.
// Electronic claims (style 21) are voided through their style first: one it
// refuses to void stays, with a warning; without the style there is nothing
// to void and the invoice goes like any other. True when the server took the
// deletion.
bool DeleteAccountInvoices(TKalmoraCustomActivitiesModuleForm &AForm, const TStringList *AInvoices,
                           const std::function<bool(const QString &ANumbers)> &AValidate = {});

// Whether a service's treatment may be edited: not while it has a payment
// line (6) and ARight(20015) fails, nor an invoice (5) and ARight(20013)
// fails; the refusal is shown.
bool TreatmentEditable(const TKalmoraTransaction *AService, const std::function<bool(int ARight)> &ARight);

class QMenu;

// "Change Invoice Style" for an invoice row (5) billed to a party other than
// its client and not below zero, when AAllowed: the enabled styles the
// invoice does not have, each running AChange with its style; the menu is
// named AName when one is given. Null when the row takes no other style.
QMenu *InvoiceStyleMenu(QWidget *AParent, const TKalmoraTransaction *ATransaction, bool AAllowed, const QString &AName,
                        const std::function<void(int AStyle)> &AChange);
