// The base of every screen the main window shows in its work space (lists,
// record screens, the schedule, the note editor, the account views): its
// public actions for the toolbar and pop-up menu, its hot-key line and
// caption, the answers to the caption bar's questions, the rule that
// leaving a screen saves it, the main window's host functions, column
// captions from the service catalogue and the launchers of other screens.
#pragma once

#include "Shell/KalmoraModule.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>

class QMenu;
class QVBoxLayout;
class QDate;
class TKalmoraPayment;
class TKalmoraWibbiClient;
class TStrings;
class TKColumns;
class QKeyEvent;
class QKeySequence;

// ---------------------------------------------------------------------------
// Actions: a QAction with an image index and the execute and update events
// screens bind; an action list keeps them in the order the screen declares.

class TCustomAction : public QAction
{
    Q_OBJECT
public:
    explicit TCustomAction(QObject *AOwner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &Value) { setText(Value); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    // Qt disables every hidden action; a hidden action of a screen (one the
    // grid runs on Enter or a double click) keeps the state its update gave.
    bool Enabled() const { return isVisible() ? isEnabled() : FEnabled; }
    void SetEnabled(bool Value)
    {
        FEnabled = Value;
        setEnabled(Value);
    }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool Value) { setVisible(Value); }

    // Lets OnUpdate set the enabled state; true when a handler ran.
    bool Update();
    // Updates, then runs OnExecute when enabled; true when it ran.
    bool Execute();

    std::function<void(TCustomAction *Sender)> OnExecute;
    std::function<void(TCustomAction *Sender)> OnUpdate;

private:
    int FImageIndex = -1;
    bool FEnabled = true;
};

// Runs the update of every action of AWindow that carries AKey. A key about
// to be matched against the shortcuts does this first (the actions' states
// follow the screen only when asked), so a key runs the action that has
// just become possible, and of two actions on one key the one that may run.
void UpdateActionsOnKey(QWidget *AWindow, const QKeySequence &AKey);
// The key combination of a key event that may be a shortcut (not a plain
// character typed into a text); an empty sequence for any other.
QKeySequence ShortcutKeyOf(const QKeyEvent *AEvent);

class TCustomActionList : public QObject
{
    Q_OBJECT
public:
    explicit TCustomActionList(QObject *AOwner = nullptr);

    // A new action of the list (owned by it).
    TCustomAction *Add(const QString &AName, const QString &ACaption);
    // Puts one of the list's actions after all the others.
    void MoveToEnd(TCustomAction *AAction);
    int Count() const { return int(FActions.size()); }
    TCustomAction *Actions(int Index) const { return FActions.value(Index); }
    const QList<TCustomAction *> &List() const { return FActions; }
    // Runs every action's update.
    void UpdateActions();

    // The images the actions' indexes refer to (not owned; null for none).
    const QList<QImage> *Images = nullptr;

private:
    QList<TCustomAction *> FActions;
};

// ---------------------------------------------------------------------------

class TKalmoraEmbeddedModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    // The display format of the screen's caption; module classes redeclare it.
    static QString DisplayFormat() { return QString(); }
};

class TKalmoraEmbeddedModuleForm : public TKalmoraModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraEmbeddedModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraEmbeddedModuleForm() override;

    // The screen's public actions (toolbar, pop-up menu, hot keys).
    TCustomActionList *actPublics = nullptr;
    // Rebuilt from actPublics whenever the screen becomes active.
    QMenu *popMenu = nullptr;

    // ---- what the main window asks ----------------------------------------
    // "<b>Del</b> [Delete]  <b>F3</b> [Search] ": one entry per visible
    // action with a shortcut, two blanks between entries.
    virtual void GetHotKeys(QString &AText);
    // Sends the caption to the caption bar (the part after the first
    // backslash; image below 0: the module's large image).
    virtual void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex);
    // After a dialog module ran modally: its module ID and modal result.
    virtual void EventOccurred(int AEventID, int AEventResult);
    // False while the data are not valid to be left.
    virtual bool CheckDataIntegrity();
    // 0: the toolbar's actions; -1 with an action: its drop-down actions.
    virtual TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction);
    // Caption bar questions (0 focus, 1 drop-down list, 2 accepted caption,
    // 3 caption changed); true when the main window applies the answers.
    virtual bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex);
    // Leaving the screen: saves without asking, then CheckDataIntegrity.
    virtual bool Changing(TKCustomModule *AModule, TKCustomModule *DestModule);
    // Becoming active: rebuilds popMenu.
    virtual void Change(TKCustomModule *AModule);
    // Shows the screen's record again as the server holds it, once what the
    // screen holds has reached the server (ALater: after the events waiting
    // now): a settings dialog or another step that reloads the view never
    // drops what the user typed. False, and nothing reloaded, when the send
    // failed; the edits stay on screen, marked.
    bool ReloadAfterSave(bool ALater = false);

    // ---- host functions of the main window ----------------------------------
    void SuspendMainWindow();
    void ResumeMainWindow();
    void ShowNotes(int AContactID, const QString &AContactType, int AIncidentID);
    void ShowKeyInformation(int AContactID, int AIncidentID);
    void ShowHotKeys(const QString &AText);
    void ShowStatus(const QString &AText);

    // ---- launchers ------------------------------------------------------------
    void OpenClient(int ClientID, int LocationID);
    void OpenClientAccountSummary(int ClientID);
    void OpenClientDocuments(int ClientID, int IncidentID);
    void OpenClientGoals(int ClientID, int IncidentID);
    void OpenClientInvoices(int ClientID, int IncidentID);
    void OpenClientPayments(int ClientID, int IncidentID);
    void OpenClientServices(int ClientID, int IncidentID);
    void OpenClientProgressNotes(int ClientID, int IncidentID, const QString &Status);
    void OpenProgressNote(int ProgressNoteID, int ClientID, bool Chargeable);
    void OpenSchedule(int ClientID, int LocationID, int IncidentID, int ResourceID, double CurrentDate);
    void OpenContactLogs(int ContactID);
    void OpenGroup(int GroupID);
    // "Client/Group detail" of a client view: the client's or the group's
    // record, for a user allowed to see that client.
    void OpenClientOrGroupDetail(int ClientID, const QString &AContactType);
    void DischargeIncident(int ClientID, int IncidentID);
    void OpenOtherContact(int ContactID);
    void OpenPayor(int PayorID);
    void OpenPayorInvoices(int PayorID, const QString &ClientName);
    void OpenPayorPayments(int PayorID, const QString &ClientName);
    void OpenPayorServices(int PayorID, const QString &ClientName);
    void OpenProvider(int ProviderID);
    void OpenDoctor(int DoctorID);
    void OpenWordDocument(const QString &Title, const QString &itdFile, int ClientID, int IncidentID);
    // The new-contact dialog: the contact's ID, or -1 when cancelled, with the
    // phone, fax, licence and category (-1 none) typed. Nothing is added until
    // the contact screens bring the dialog.
    virtual int ExecuteNewContactDialog(int ContactID, const QString &ACaption, const QString &ContactType,
                                        const QStringList &DefaultValues, QString &WorkPhone, QString &Fax,
                                        QString &License, int &CategoryID);
    // Labels of the contacts (IDs joined by ","), with attention lines and
    // whether they are contacts of a client ("Y"/"N").
    virtual void PrintLabels(const QString &IDs, const QString &Attns, const QString &IsClientContact);
    // ---- shared billing actions (KalmoraEmbeddedModule.Billing.cpp) --------
    // The dialog runners (KalmoraBillingDialogs.h); true on OK.
    bool ExecuteClientInvoiceDialog(int ClientID, int &DivisionID, int &IncidentID, int &LocationID, int &ProviderID,
                                    int &DateOption, QDateTime &StartDate, QDateTime &EndDate,
                                    QDateTime &InvoiceDate, QString &InvoiceNote, int &FeeTypeID);
    bool ExecutePayorInvoiceDialog(int PayorID, const QString &TransactionFees, int &InvoiceStyleID, int &DivisionID,
                                   int &BillingLocationID, int &ServiceLocationID, int &ProviderID, int &DateOption,
                                   QDateTime &StartDate, QDateTime &EndDate, QDateTime &InvoiceDate,
                                   QString &InvoiceNote, int &FeeTypeID);
    bool ExecuteIncidentPaymentDialog(const QString &TransactionFees, bool DefaultToClient, TKalmoraPayment &APayment,
                                      int &PartyID, int &IncidentID);
    bool ExecutePartyPaymentDialog(const QString &TransactionFees, int PartyID, TKalmoraPayment &APayment,
                                   int &IncidentID);
    bool ExecuteInvoiceReprintDialog(int &SearchMode, QDate &StartDate, QDate &EndDate, QString &FromInvoice,
                                     QString &ToInvoice, int &DivisionID, int &LocationID, bool &OrderByInvoiceNumber);
    // Services entered for a client: the incident they went to, -1 when cancelled.
    int AddTreatments(int ApptID, int ProgressNoteID, int ClientID, int IncidentID, int LocationID);
    bool ProduceIncidentPayment(int ClientID, bool DefaultToClient, int &IncidentID, const TStrings *Services);
    bool ProduceIncidentInvoice(int &IncidentID, const QString &TransactionFees);
    bool ProducePayorInvoice(int PayorID, int InvoiceStyleID);
    bool CheckUnbilledServicesByIncident(int IncidentID, const QString &TransactionFees);
    bool CheckUnbilledServicesByParty(int PartyID);
    // The "Nothing to invoice!" warning with its possible reasons, under ATitle.
    static void WarnNothingToInvoice(const QString &ATitle);
    // A hook screens call after deleting invoices.
    virtual void ProcessDeletedInvoices(const QString &AInvoiceIDs, int AUserID);
    void PrintInvoices(int BatchID, int LocationID, const QString &Invoices, bool IsReproducing);
    // Invoices the clients (a group is a client too) in one batch, in the
    // order given, with what the client invoice dialog answered, then prints
    // the batch. The idle logout is off meanwhile; AAfter runs when the work
    // ends, also when it fails.
    void ProduceClientInvoices(const QList<int> &ClientIDs, int DivisionID, int ProviderID, int DateOption,
                               const QDateTime &StartDate, const QDateTime &EndDate, const QDateTime &InvoiceDate,
                               int LocationID,
                               const QString &InvoiceNote, int FeeTypeID, const std::function<void()> &AAfter);
    void PrintAccountStatements(const QString &PayorIDs, const QString &ClientIDs, int IncidentID, int DefaultPayorID);
    void PrintClientStatements(const QString &ClientIDs, int IncidentID, int ServiceLocationID);
    void PrintDocuments(const QString &Documents, int IncidentID, int ClientID);
    void PrintPaymentReceipt(const QString &PaymentHeaderIDs, const QString &PaymentIDs, int IncidentID,
                             bool WithPayment);
    void PrintPaymentReceipt(int PaymentHeaderID);
    void PrintProgressNotes(const QString &ProgressNotes, int ClientID, int IncidentID);
    void PrintContactLabel(int ContactID, int AttnID);
    // Opens the home-exercise platform for a client (the incident's primary
    // provider when ProviderID is 0 or below).
    void LaunchWibbi(int ClientID, int IncidentID, int ProviderID);
    // The contact's ID at the home-exercise platform (its own ID when it has none there).
    int PhysiotecID(int AContactID);
    // A home-exercise platform client signed in for the facility; null, with
    // the refusal shown, when the platform refused the credentials.
    std::unique_ptr<TKalmoraWibbiClient> WibbiLogin(const QString &AFacility, const QString &AUserName,
                                                    const QString &APassword);
    // Longest list of services a payment or invoice takes at a time.
    static constexpr int MaxTransactionFeesLength = 8092;

    // Opens a list module that re-locates the row of ContextID.
    void LocateInList(const QString &AModuleName, int ContextID);
    void PrintListing(const QString &AModuleName);

    // ---- other operations -------------------------------------------------------
    // Whether the signed-in user may see the client.
    bool CheckOwnership(int ClientID, int AOther = -1);
    // Column captions and maximum lengths from the service catalogue.
    void InitColumns(const QString &AServiceName, const QString &AFunc, TKColumns *Columns);
    // Fills a menu from the visible actions of a list.
    void BuildActionMenu(QMenu *AMenu, TCustomActionList *AActions);
    // Splits at the first "=": the value trimmed as a number, -1 when it is
    // none or there is no "=" (then the whole text is the name).
    static int ParseOption(const QString &AText, QString &AName, QString &AValue);
    // The client chooser on a client view's option bar: option 0 names the
    // client shown, 1 lists the clients (or groups) to choose from, 3 takes
    // the choice. Answers the client newly chosen, remembered as the user's
    // last one, or 0 when nothing changed.
    int ClientChooserOption(int OptionID, QString &AOption, const QString &AClientName, int AClientID,
                            const QString &AContactType);

protected:
    // The view handlers of the base; derived forms call the inherited one first.
    virtual void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule);
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;

    // Opens a module by ID (group 0) when the user has its access right at
    // the login location; silently nothing otherwise.
    void LaunchGranted(int AModuleID, const QStringList &Params, const QVariantList &Args);

    // The panel ("Panel1") that fills the screen without margins, and its
    // column layout in ALayout.
    QWidget *AddFillPanel(QVBoxLayout *&ALayout);
};

// A home-exercise platform client for the facility, signed in with the
// program's platform settings; null when the platform refused the
// credentials (a reply that cannot be read is a refusal too).
std::unique_ptr<TKalmoraWibbiClient> OpenWibbiClient(const QString &AFacility, const QString &AUserName,
                                                     const QString &APassword);
