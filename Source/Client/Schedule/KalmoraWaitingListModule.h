// The waiting list: the clients of one office (or of all the user's
// offices) who wait for an appointment, in their waiting order. The list
// finds clients by name, moves an entry up or down the order, opens an entry
// in its record screen, deletes entries, opens the client record, texts the
// client and opens the appointment finder for the client or for the free
// times that fit the entry's preferred days and times. The entries
// themselves are written by the entry screen; this one posts only the order
// and deletions.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBDateColumn;
class TKDBNumberColumn;
class TKDBPhoneColumn;
class TKDBTextColumn;
class TStringList;
struct TKalmoraScreenAction;

// How the waiting list screens open the appointment finder (the form's
// FindAppointment); tests put their own here.
using TKalmoraWaitingListFinder =
    std::function<void(TKalmoraModuleForm *AForm, int ClientID, int LocationID, int IncidentID,
                       int TreatmentPlanScheduleID, int WaitingListID, bool NoAvailableTimes)>;
TKalmoraWaitingListFinder &WaitingListFinder();
// Opens the finder for a waiting client with the main window suspended
// around it; nothing without client or location. AEntryID above 0 searches
// the free times that fit that entry, else the client's appointments.
void OpenWaitingListFinder(TKalmoraEmbeddedModuleForm *AForm, int AClientID, int ALocationID, int AIncidentID,
                           int AEntryID);

class TKalmoraWaitingListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWaitingListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraWaitingListModuleForm() override;

    QWidget *gbxOptionBar = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocations = nullptr;
    QLabel *lblFoundClients = nullptr;
    QLineEdit *edtName = nullptr;
    TKDBTextColumn *colClientName = nullptr;
    TKDBTextColumn *colDivision = nullptr;
    TKDBPhoneColumn *colHomePhone = nullptr;
    TKDBTextColumn *colComments = nullptr;
    TKDBDateColumn *colRequestDate = nullptr;
    TKDBDateColumn *colExpiryDate = nullptr;
    TKDBComboBoxColumn *colWaitingListType = nullptr;
    TKDBNumberColumn *colDuration = nullptr;
    TKDBTextColumn *colProvider = nullptr;
    TKDBTextColumn *colProviderType = nullptr;
    TKDBCheckBoxColumn *colScheduled = nullptr;
    TKDBTextColumn *colUser = nullptr;

    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;
    TCustomAction *actFindAppointment = nullptr;
    TCustomAction *actSearchAvailableTimes = nullptr;
    TCustomAction *actSearchClient = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actTextMessage = nullptr;

    // The location combo's value (0 all locations, -1 none chosen).
    int LocationValue() const;
    // A value of the current row (0 / empty without rows).
    int RowInt(const char *AField) const;
    // Name search: true when the first hit was found.
    bool SearchName();
    void ClearNameSearch();
    // Swaps the current entry with the one above (-1) or below (1).
    void MoveEntry(int AStep);
    // Opens the current entry in the entry screen.
    void OpenCurrentEntry();
    // The finder for the current row: its client (false) or the free times
    // of its entry (true).
    void FindForRow(bool AAvailableTimes);
    // The look of a row: grey when expired, struck out when discharged.
    void RowLook(int ARow, TColor &ATextColor, QFont &AFont) const;

    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    bool DeleteRecords(const QString &AIDs) override;
    void ClearSearchResults() override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildColumns();
    void WireGrid();
    void SetListActions();
    void BuildPublicActions();
    // The current entry can swap with the one above (-1) or below (1).
    bool CanMoveEntry(int AStep);
    // The current row names a client and location the finder may open.
    bool CanFindForRow(const TKalmoraScreenAction &AAction);
    // The declared move up (AStep below 0) or down.
    static const TKalmoraScreenAction &MoveAction(int AStep);
    void SendRowMessage();
    void LocationChosen();
    void ShowClientPanels();
    int FNoteClientID = -1;
    int FNoteIncidentID = -1;
    // "All List=0" and "Active List=1": the choices of the caption bar.
    std::unique_ptr<TStringList> FWaitingListOptions;
};

class TKalmoraWaitingListModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int ActiveList MEMBER FActiveList)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    explicit TKalmoraWaitingListModule(QObject *AOwner = nullptr);
    static QString ModuleName() { return QStringLiteral("M_A_4"); }
    static int ID() { return KalmoraScreens::WaitingList; }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Waiting List"); }
    static int LargeImageIndex() { return 28; }
    static int SmallImageIndex() { return 41; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWaitingListModuleForm>(); }

    int FActiveList = 1;
    int FLocationID = -1;
};
