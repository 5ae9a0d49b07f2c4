// One client's goal sheets or functional-test sheets, per incident and
// visit: start a sheet, open one, delete sheets, mark the most recent goal
// sheet, with the client actions of the other activity screens.
#pragma once

#include "Records/KalmoraOptionListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

// Declares the list screen for one client's goal and functional-test sheets, together with the
// module class that identifies the screen and names its form. The module holds the client,
// incident and options as named properties, and FormClass ties it to the form that shows the rows.
// The form inherits its list behaviour from the option-list base and overrides deletion, the check
// before applying, hot keys and view start-up. Two function members let a caller take the place of
// the new-goals dialog or reach the sheet dialog.
class QComboBox;
class QLabel;
class TKDBCheckBoxColumn;
class TKDBDateColumn;
class TKDBTextColumn;
class TKalmoraNewGoalsDialogForm;
class TKalmoraIncidentGoalsDialogForm;
class TStringList;

class TKalmoraClientActivityByGoalModuleForm : public TKalmoraOptionListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByGoalModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByGoalModuleForm() override;

    // The controls, columns and actions from here on start null, so code that can run before they
    // are created has to test them first.
    QComboBox *cbxIncident = nullptr;
    QComboBox *cbxOptions = nullptr;
    TKDBDateColumn *colServiceDate = nullptr;
    TKDBTextColumn *colIncident = nullptr;
    TKDBDateColumn *colIEPExpiryDate = nullptr;
    TKDBDateColumn *colTriannualDueDate = nullptr;
    TKDBDateColumn *colLastModified = nullptr;
    TKDBCheckBoxColumn *colMostRecent = nullptr;
    TCustomAction *actNewGoals = nullptr;
    TCustomAction *actEditGoals = nullptr;
    TCustomAction *actClientDetail = nullptr;

    QString FClientName;
    QString FContactType;

    void OpenGoalTests(int AClientID, int AIncidentID);
    void cbxIncidentChange();
    void cbxOptionsChange();
    // Makes the current row the one most recent goal sheet.
    void SetMostRecent();

    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

    // Seams of the two dialogs (tests); unset, the real dialogs run modally.
    std::function<bool(TKalmoraNewGoalsDialogForm &, const TStringList &, int &, QDateTime &)> RunNewGoals;
    std::function<void(TKalmoraIncidentGoalsDialogForm &)> PrepareSheet;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    int ChosenIncident() const;
    void BuildActions();
    void AddGoalActionRows();
    void AddChargeActionRows();
    void AddActivityActionRows();
    void AddScheduleActionRows();
    void AddAccountActionRows();
    int GoalClient() const;
    bool CanAccess(int ARight);
    void NewGoals();
    void EditGoals();
    void ClientDetail();
    void Reload();
};

// Each property is bound straight to its field by MEMBER, so a caller can set it by name without a
// setter. No NOTIFY signal is declared, so a later write to a field is not announced. All three
// start at 0.
class TKalmoraClientActivityByGoalModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int Options MEMBER FOptions)
public:
    explicit TKalmoraClientActivityByGoalModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::GoalSheets; }
    static QString ModuleName() { return QStringLiteral("M_X_C"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Activity by Goals & Tests"); }
    static int LargeImageIndex() { return 33; }
    // The %s takes a name: "Smith" gives "Smith (Activity by Goals & Tests)".
    static QString DisplayFormat() { return QStringLiteral("%s (Activity by Goals & Tests)"); }
    // The template argument fixes the pairing at compile time, so replacing the form means
    // changing it here.
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraClientActivityByGoalModuleForm>();
    }

    int FClientID = 0;
    int FIncidentID = 0;
    int FOptions = 0;
};
