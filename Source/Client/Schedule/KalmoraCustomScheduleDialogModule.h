// "Customize Schedule...": the scheduling options of the practice and of the
// signed-in user, the default colours of the book, the named appointment
// colours and the exceptions to the timesheet round-up. Every switch is a
// field of the practice's or the user's settings row; OK sends the changed
// datasets in name order and has the main window reload the settings.
#pragma once

#include "Shell/KalmoraSettingsDialogs.h"
#include "KalmoraScheduleRowFlags.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QColor;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QListWidget;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;
class TKComboBox;
class TKDBColorColumn;
class TKDBTextColumn;
class TStringList;
class TCustomAction;
class TCustomActionList;
class TKDataSource;
namespace KalmoraCustomScheduleDialogModuleLocal {
struct TSwitch;
}

class TKalmoraCustomScheduleDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomScheduleDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraCustomScheduleDialogModuleForm() override;

    TKDataSource *dsGlobalSettings = nullptr;
    TKDataSource *dsUserSettings = nullptr;
    TDataSource *dsTimesheetException = nullptr;
    TDataSource *dsColorSchemes = nullptr;

    TKPageControl *pgcCustomScheduler = nullptr;
    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshColorSchemes = nullptr;

    TKComboBox *cbxFirstDayOfWeek = nullptr;
    TKComboBox *cbxProviderResources = nullptr;
    TKComboBox *cbxRoomResources = nullptr;
    TKComboBox *cbxEquipmentResources = nullptr;
    TKComboBox *cbxAppointmentStatus = nullptr;
    TKComboBox *cbxContactLogCategory = nullptr;
    TKSpinEdit *edtRoundUpInterval = nullptr;
    QListWidget *lbxCategory = nullptr;
    QStackedWidget *pgcOptions = nullptr;
    QWidget *tsEntry = nullptr;
    QWidget *tsCell = nullptr;
    QWidget *tsTimesheet = nullptr;
    QWidget *tsReport = nullptr;
    QWidget *tsMiscellaneous = nullptr;
    // The switches by the field they store.
    QHash<QString, TKCheckBox *> Switches;

    // The swatches and buttons of the four default colours, by field.
    QHash<QString, QFrame *> Swatches;
    QHash<QString, QPushButton *> ColorButtons;

    TKDBGrid *grdColorSchemes = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TKDBColorColumn *colColor = nullptr;
    TKDBGrid *grdTimeSheetException = nullptr;

    TCustomActionList *actColors = nullptr;
    TCustomAction *actNewColor = nullptr;
    TCustomAction *actSelectCurrentColor = nullptr;
    TCustomAction *actDeselectCurrentColor = nullptr;
    TCustomAction *actSelectAllColors = nullptr;
    TCustomAction *actDeselectAllColors = nullptr;
    TCustomAction *actDeleteColors = nullptr;
    TCustomAction *actNewException = nullptr;
    TCustomAction *actSelectException = nullptr;
    TCustomAction *actDeselectException = nullptr;
    TCustomAction *actSelectAllExceptions = nullptr;
    TCustomAction *actDeselectAllExceptions = nullptr;
    TCustomAction *actDeleteException = nullptr;

    std::unique_ptr<TKalmoraScheduleRowFlags> ColorFlags;
    std::unique_ptr<TKalmoraScheduleRowFlags> ExceptionFlags;

    // The category names offered (the timesheet page only with timesheets).
    QStringList Categories() const;
    void SelectCategory(int AIndex);
    // Loads the colour schemes once, on the first visit of their page.
    void LoadColorSchemes();
    // Flips the deletion of the flagged rows of a grid: deleted rows are
    // restored, the others stamped deleted by the signed-in user.
    void ToggleDeleted(TKDBGrid *AGrid, TKalmoraScheduleRowFlags &AFlags);
    // A default colour button: the colour dialog on the swatch's colour.
    void ChangeDefaultColor(const QString &AField);
    // Adds a row of the grid with a fresh ID of the sequence.
    void NewRow(TKDBGrid *AGrid);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The colour dialog; false when cancelled. Tests answer it.
    virtual bool PickColor(QColor &AColor, bool AFull);

private:
    void BuildGeneral();
    TKComboBox *SettingCombo(QWidget *AParent, QGridLayout *AGrid, int ARow, const char *AName,
                             const QString &ACaption, TKDataSource *ASource, const char *AField);
    void BuildFirstDayGroup(QHBoxLayout *ATop);
    void BuildViewGroup(QHBoxLayout *ATop);
    QWidget *OptionPage(const char *AName);
    void AddSwitches(QWidget *APage, const KalmoraCustomScheduleDialogModuleLocal::TSwitch *ABegin,
                     const KalmoraCustomScheduleDialogModuleLocal::TSwitch *AEnd);
    void AddContactLogCategory();
    struct TFlagAction
    {
        TCustomAction **Action;
        const char *Name, *Caption, *Hint;
    };
    void BuildFlagActions(TCustomActionList *AList, QToolBar *ABar, TKDBGrid *AGrid,
                          std::unique_ptr<TKalmoraScheduleRowFlags> &AFlags, const TFlagAction (&ARows)[6]);
    void BuildTimesheetExceptions();
    void BuildExceptionActions(QToolBar *ABar);
    void BuildColorSchemes();
    void BuildDefaultColors(QVBoxLayout *APage);
    void BuildColorGrid(QVBoxLayout *APage);
    void BuildColorActions(QToolBar *ABar);
    void SetUpSettingGrids();
    void DefaultResourceChosen(TKComboBox *AChosen);
    void UpdateSwatch(const QString &AField);
    bool FChoosingResource = false;
    std::unique_ptr<TStringList> FColorSelections;
    std::unique_ptr<TStringList> FExceptionSelections;
};

class TKalmoraCustomScheduleDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeScheduleSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_4"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Schedule..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomScheduleDialogModuleForm>(); }
};
