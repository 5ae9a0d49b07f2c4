// The list of therapy groups (all, active or discharged), the way into the
// group records: a search by group code, new and delete, and the client-style
// actions on the current or the flagged groups, invoicing several flagged
// groups in one batch in the order of their names. The list never saves rows.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <memory>

class QLineEdit;
class TStringList;

class TKalmoraGroupCodeListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGroupCodeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraGroupCodeListModuleForm() override;

    QLineEdit *edtCode = nullptr;
    TCustomAction *actSearch = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actMakePayment = nullptr;
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actGroupContactLogs = nullptr;
    TCustomAction *actActivityByGoal = nullptr;
    TCustomAction *actGroupSchedule = nullptr;
    TCustomAction *actSearchAppointment = nullptr;
    TCustomAction *actGroupAccountSummary = nullptr;
    TCustomAction *actDischargeGroup = nullptr;

    // "All Groups=0", "Active Groups=1", "Discharged Group(s)=2".
    std::unique_ptr<TStringList> FGroupOptions;
    // Per flagged group its upper-cased name and ID, the ID as object.
    std::unique_ptr<TStringList> FSelectedGroups;
    // Per location of flagged groups the number of them, as object.
    std::unique_ptr<TStringList> FSelectedLocations;
    int FNoteGroupID = -1;

    int Options() const;
    void ResetSearch();
    bool SearchByCode(const QString &ACode);
    void SetCurrentGroup(int AGroupID);
    void OpenCurrentGroup();
    void actProduceInvoiceExecute();

    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey) override;
    bool DeleteRecords(const QString &AIDs) override;
    void ClearSelections() override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildActions();
    void BuildListActions();
    bool RowReady() const;
    void Suspended(const std::function<void()> &ARun);
    void BuildChargeActions();
    TCustomAction *Launcher(const char *AName, const char *ACaption, int AKey, int ARight,
                            std::function<void(int AGroup)> ARun);
    void BuildActivityLaunchers();
    void BuildAppointmentLaunchers();
    void BuildAccountActions();
    int RowInt(const QString &AField, int ARow) const;
    int CurrentID() const;
    // The row's location for the rights, the login location when it has none.
    int RowLocation() const;
    int SingleFlagged() const;
    int LocationOfGroup(int AGroupID) const;
    void RefreshNotes();
};

class TKalmoraGroupCodeListModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int Options MEMBER FOptions)
public:
    explicit TKalmoraGroupCodeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::GroupList; }
    static QString ModuleName() { return QStringLiteral("M_A_5"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Groups"); }
    static int GroupID() { return 2; }
    static int LargeImageIndex() { return 29; }
    static int SmallImageIndex() { return 42; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraGroupCodeListModuleForm>(); }

    int FOptions = 1;
};
