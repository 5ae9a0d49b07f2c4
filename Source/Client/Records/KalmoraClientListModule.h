// The client list: every client of one office (or of all the user's
// offices) for one listing option. The active-clients listing is kept in a
// cache for the whole sign-in and only the rows changed since its revision
// travel; the request runs behind a wait box on a worker thread, and the
// server's notice of changed clients reloads the list.
#pragma once

#include "KalmoraListModule.h"

#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TDataSet;
class TKDBTextColumn;
class TKalmoraRequestAsyncDialogForm;
class TStringList;

class TKalmoraClientListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraClientListModule(QObject *AOwner = nullptr);
    static int ID() { return 10010; }
    static QString ModuleName() { return QStringLiteral("M_A_1"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Clients"); }
    static int GroupID() { return 1; }
    static int LargeImageIndex() { return 10; }
    static int SmallImageIndex() { return 8; }
    static TKCustomModuleFormClass FormClass();
};

class TKalmoraClientListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientListModuleForm() override;

    // ---- components ---------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    QLabel *lblFoundClients = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocations = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtBirthDate = nullptr;
    QLineEdit *edtFileNumber = nullptr;
    QLineEdit *edtHomePhone = nullptr;
    TKDBTextColumn *colName = nullptr;
    TKDBTextColumn *colBirthDate = nullptr;
    TKDBImageColumn *colGender = nullptr;
    TKDBTextColumn *colAge = nullptr;
    TKDBTextColumn *colFileNumber = nullptr;
    TKDBTextColumn *colPrimaryProvider = nullptr;
    TKDBTextColumn *colHomePhone = nullptr;
    TKDBTextColumn *colDivision = nullptr;
    TKDBTextColumn *colIncidentDescription = nullptr;
    TKDBTextColumn *colLocation = nullptr;
    TCustomAction *actRefresh = nullptr;

    // ---- operations -----------------------------------------------------------
    void LoadClientListing();
    // The answer of a listing request: the new revision and its rows (null
    // when none came; the form takes them over).
    void MergeClientListing(int ARev, TDataSet *AAnswer);
    // A notice that a client of the office changed.
    void ClientsChanged(int ALocationID);
    void ListingRequestStarted(QObject *Sender);
    void ListingRequestEnded(QObject *Sender);
    void SelectClient(int AClientID);
    void OpenCurrentClient();
    void ClearSearch();

    // The key of a cached listing: "<location>.<option>".
    static QString CacheKey(int ALocationID, int AOption);
    int ListingOption() const;
    int ListingLocationID() const;
    // The listing shown, and whether it belongs to the cache.
    TDataSet *ClientListing() const { return dsClientListing; }
    bool ListingCached() const { return FListingTag > 0; }
    bool Loading() const { return IsUpdating(); }
    bool DataChanged() const { return FDataChanged; }
    TStringList *UserLocations() const { return FUserLocations.get(); }

    // What the grid shows for a row: the status image (-1 none), the sex
    // image and the incident text.
    int StatusImage(int ARow) const;
    int GenderImage(int ARow) const;
    QString IncidentText(int ARow) const;
    // Whether a client's data needs care: a postal code that breaks its
    // country's mask, or a phone number of the wrong length.
    bool NeedsCare(int ARow) const;

    // ---- overrides ---------------------------------------------------------------
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void GetHotKeys(QString &AText) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void RestorePosition() override;
    void FocusFirstControl() override;
    void ClearSelections() override;
    void ClearSearchResults() override;

protected:
    // Starts the request behind a wait box; the answer comes as a window
    // message. Tests answer it themselves.
    virtual void StartListingRequest(const QVariantList &AArgs);
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule);
    void KCustomModuleFormViewResume(QObject *Sender, TKCustomModule *AModule);
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    void cbxLocationsListItemChange();
    void grdListKeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool &AHandled);

private:
    void ShowListing(TDataSet *ADataSet, int ATag, bool AClear);
    void SetSearchBoxesEnabled(bool AEnabled);
    void SetSearchBoxesReadOnly(bool AReadOnly);
    void ReadOnlyWhileLoading(bool ALoading);
    // Ends the loading state once per request, whichever comes first: the
    // answer or the end of the request.
    void EndLoading();
    void CloseWaitBox();
    int RowInt(const QString &AField, int ARow) const;
    QString RowText(const QString &AField, int ARow) const;

    TDataSet *dsClientListing = nullptr;
    int FListingTag = 0; // 1: the cache's dataset, never freed here
    QPointer<TKalmoraRequestAsyncDialogForm> FDialog;
    bool FDataChanged = false;
    bool FRequestEnded = true; // the running request's end has been handled
    int FNoteClientID = -1;
    std::unique_ptr<TStringList> FUserLocations;
    std::unique_ptr<TStringList> FClientListOptions;
    std::unique_ptr<TStringList> FSelectedClients;
    std::unique_ptr<TStringList> FSelectedLocations;
};
