// What a client's account views share. The views by invoice and by payment
// derive from TKalmoraClientAccountViewForm: the client named in the caption
// bar and chosen there, the incident chooser, the module's contexts, opening
// on the client's incident behind a paused main window, the reload after a
// background answer or a remittance import and the list's Enter and Delete
// keys. Those views, the view by service and the account summary jump to the
// client's other views through TKalmoraClientJumps.
#pragma once

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Shell/KalmoraActionRows.h"

#include <QString>
#include <functional>
#include <initializer_list>

class QComboBox;
class QWidget;
class TKNumberColumn;

// Where a client's view can jump: the client's other views, the schedule,
// the appointment search, the client's record, discharging the incident and
// the exercise platform.
enum class TKalmoraClientJump { Services, Invoices, Payments, ProgressNotes, Documents, ContactLogs, Goals, Schedule,
                                SearchAppointments, Detail, AccountSummary, Discharge, Physiotec };

// The actions of a client view's jumps, one per TKalmoraClientJump; those a
// view does not offer stay null.
struct TKalmoraClientJumpActions
{
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actClientContactLogs = nullptr;
    TCustomAction *actActivityByGoal = nullptr;
    TCustomAction *actClientSchedule = nullptr;
    TCustomAction *actSearchAppointment = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actClientAccountSummary = nullptr;
    TCustomAction *actDischargeClient = nullptr;
    TCustomAction *actLaunchPhysiotec = nullptr;
};

// The jumps of one view. Each jump's action name, picture, key, right and
// step are one row of a table; the view gives only its own caption and hint,
// whether the screen's changes are sent first (without a module the jump
// then does nothing) and whether the jump waits for a positive client. The
// exercise platform always sends them first.
struct TKalmoraClientJumps
{
    TKalmoraEmbeddedModuleForm &Form;
    TKalmoraClientJumpActions &Actions;
    std::function<int()> Client, Incident, SelectedIncident;
    std::function<bool(int ARight)> Access;
    const QString &ContactType;
    // The status filter the progress notes open with.
    QString NoteStatus = QString();
    // Whether the jumps' actions show their pictures.
    bool Pictures = true;

    // The jump's row, making its action of Actions.
    TKalmoraActionRow Row(TKalmoraClientJump AJump, const char *ACaption, const char *AHint, bool AApplyFirst = false,
                          bool APositiveClient = false) const;
};

class TKalmoraClientAccountViewForm : public TKalmoraCustomActivitiesModuleForm, public TKalmoraClientJumpActions
{
    Q_OBJECT
public:
    explicit TKalmoraClientAccountViewForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientAccountViewForm() override;

    // ---- controls -------------------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QComboBox *cbxIncidents = nullptr;

    // ---- actions both views have (and the jumps) -------------------------------------------
    TCustomAction *actEditPayment = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actSelectCurrentLine = nullptr;
    TCustomAction *actDeselectCurrentLine = nullptr;
    TCustomAction *actComments = nullptr;
    TCustomAction *actDeleteServices = nullptr;

    // ---- state --------------------------------------------------------------------------
    QString FClientName;
    QString FContactType;
    int FTotalItems = 0;

    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void EventOccurred(int AEventID, int AEventResult) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // ---- the view's own steps --------------------------------------------------------------
    // The tree of the view.
    virtual QWidget *ViewGrid() const = 0;
    // Reads the tree again for the module's contexts.
    virtual void RefreshView() = 0;
    // Another client was chosen: the flags go.
    virtual void ClientSwitched() = 0;
    // Before the client is read on opening: what the contexts remember.
    virtual void RestoreContexts() {}
    // The client was read on opening (its service location decides whether
    // amounts show): the choosers set and the tree loaded.
    virtual void OpenView(int ALocationID) = 0;

    // The incident chooser of the option bar.
    QComboBox *CreateIncidentChooser();
    // The money columns show when the user may see amounts at the location.
    void ShowAmountColumns(int AServiceLocationID, std::initializer_list<TKNumberColumn *> AColumns);
    // The jumps of the view, for its client and incident contexts.
    TKalmoraClientJumps Jumps();
    void FillIncidents();
    void ClientDetail();
    void UpdateModule();
    // The contact whose account is shown.
    virtual int ClientID() const;
    int IncidentContext() const;
    int SelectedIncident() const;
};
