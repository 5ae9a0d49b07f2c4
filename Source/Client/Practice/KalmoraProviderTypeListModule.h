// Provider types: a code-table list of the family, and for each type the
// daily activities its providers log, kept in a modal dialog. Activities
// are deleted softly (a mark, a stamp and the user) so a second delete of
// the same rows restores them; nothing reaches the server before OK.
#pragma once

#include "KalmoraCodeTableLists.h"
#include "Shell/KalmoraDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKDBImageColumn;
class TKDBTextColumn;
class TStringList;

class TKalmoraDailyActivityDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDailyActivityDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDailyActivityDialogForm() override;

    // Edits and, on OK, saves the activities of one provider type; a type
    // not yet saved (ID <= 0) has none to edit.
    void Execute(int ProviderTypeID, const QString &ProviderType);

    QLabel *lblTitle = nullptr;
    QToolBar *tbrActivities = nullptr;
    TKDBGrid *grdActivities = nullptr;
    TDataSource *dsActivities = nullptr;
    TKDBImageColumn *colFlag = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TCustomAction *actAddActivity = nullptr;
    TCustomAction *actDeleteActivities = nullptr;
    TCustomAction *actFlagCurrent = nullptr;
    TCustomAction *actUnflagCurrent = nullptr;
    TCustomAction *actFlagAll = nullptr;
    TCustomAction *actUnflagAll = nullptr;

    void AddActivity();
    // Flagged live rows are deleted softly, flagged deleted rows restored.
    void DeleteFlagged();
    void SetFlag(bool AFlagged, bool AAll);
    // The flag column's click on a row.
    void ToggleFlag(int ARow);

    TStringList *Selections() const { return FSelections.get(); }
    TDataSet *Activities() const { return FActivities.get(); }
    int ProviderTypeID() const { return FProviderTypeID; }

protected:
    // Sends the activities' changes (tests keep them instead).
    virtual void SendChanges(TDataSet *ADataSet);

private:
    void BuildActivityActions(QVBoxLayout *ARoot);
    void BuildActivityGrid(QVBoxLayout *ARoot);
    void WireActivityGrid();
    bool CanEdit() const;
    void PostPending();

    int FProviderTypeID = 0;
    std::unique_ptr<TStringList> FSelections;
    std::unique_ptr<TDataSet> FActivities;
};

class TKalmoraProviderTypeListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProviderTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TCustomAction *actDailyActivities = nullptr;
    bool DailyActivitiesEnabled() const;
    void EditDailyActivities();

protected:
    // Runs the dialog for one type (tests script it).
    virtual void RunDailyActivities(int AProviderTypeID, const QString &ADescription);
};

class TKalmoraProviderTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraProviderTypeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ProviderTypes; }
    static QString ModuleName() { return QStringLiteral("M_2_8"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Contacts\\Provider Types"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProviderTypeListModuleForm>(); }
};
