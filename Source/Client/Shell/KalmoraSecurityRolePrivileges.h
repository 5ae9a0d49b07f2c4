// One privilege tab of the security screens (role detail and user detail):
// the privileges of one category (data screens, functions, reports,
// settings) of a role or user at one location, in an editable grid of Y/N
// check columns, with its location selector, "Select All" / "Clear All" and
// the two copy buttons. The owning screen says whose privileges are shown
// (role or user ID, "R" or "U"), which module's edit right makes the grid
// editable, and under which names the datasets are kept.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKComboBox;
class TKControlLabel;
class TKDBCheckBoxColumn;
class TKDBGrid;
class TKDBTextColumn;
class TKalmoraModuleForm;

enum class TKalmoraPrivilegeCategory { Data, Functions, Reports, Settings };

// What the owning screen tells its privilege tabs.
struct TKalmoraPrivilegeOwner
{
    // Whose rights decide whether a grid may be edited: 11201 roles, 11191 users.
    int ModuleID = 0;
    // "R" for a role's rows, "U" for a user's.
    QString PrivilegeType;
    // The dataset names, in the order Data, Functions, Reports, Settings.
    QStringList DataSetNames;
    // The role or user shown (below 1: not saved yet).
    std::function<int()> OwnerID;
    // Saves the screen's pending changes (before a location change or a copy).
    std::function<void()> ApplyChanges;
    // "Select All" / "Clear All" of the functions tab also focus its grid.
    bool FocusFunctionsGrid = false;
};

class TKalmoraPrivilegeTab : public QWidget
{
    Q_OBJECT
public:
    TKalmoraPrivilegeTab(TKalmoraModuleForm *AForm, TKalmoraPrivilegeCategory ACategory,
                         const TKalmoraPrivilegeOwner &AOwner, QWidget *AParent);
    ~TKalmoraPrivilegeTab() override;

    TKControlLabel *lblLocations = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKDBGrid *grdPrivileges = nullptr;
    TDataSource *dsPrivileges = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    // The check columns in the order shown.
    QList<TKDBCheckBoxColumn *> CheckColumns;
    QPushButton *btnCopyPrivileges = nullptr;
    QPushButton *btnCopyPrivilegesByZone = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnClearAll = nullptr;
    QLabel *lblNotice = nullptr;

    TKalmoraPrivilegeCategory Category() const { return FCategory; }
    QString DataSetName() const;
    // "DATA_PERMISSIONS" ...
    QString QueryFunc() const;
    // "CopyDataPermissions" / "CopyDataPermissionsByZone" ...
    QString CopyFunc(bool AByZone) const;
    // The fields "Select All" and "Clear All" set.
    QStringList SelectFields() const;

    // The location lines (name=ID) of the selector; the selection is cleared.
    void SetLocations(const QString &ALines);
    // The selected location's ID (0 without one).
    int LocationID() const;

    // Loads the privileges of the selected location (the sign-in location,
    // else the first, when none is selected) and sets the read-only state of
    // grid and buttons.
    void Load();
    // The selector's pick: saves pending changes, then loads again.
    void LocationChange();
    // Sets every row's category fields to "Y" or "N" and marks the dataset changed.
    void SelectAll(bool AValue);
    // Copies this category of the shown location to the other locations (or
    // those of the same zone) on the server, after saving.
    void Copy(bool AByZone);
    // Writes a pending in-place edit of the grid into its row.
    void PostEdit();
    // Whether the grid may not be edited.
    bool GridReadOnly() const;
    // Whether a check box is drawn for the row under the column (VISIBILITY bits).
    bool CheckBoxVisible(TKDBCheckBoxColumn *AColumn, int ARow) const;

private:
    void BuildColumns();
    void UpdateButtons();

    TKalmoraModuleForm *FForm;
    TKalmoraPrivilegeCategory FCategory;
    TKalmoraPrivilegeOwner FOwner;
};
