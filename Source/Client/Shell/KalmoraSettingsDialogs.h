// The dialogs of the Settings menu that edit server-side settings straight
// through their datasets: the shared base, the notes bar of the signed-in
// user and the short forms of fees on the generic invoice for several
// clients. The preferences dialog lives in KalmoraSettingsPreferences.h.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>

class QLabel;
class QPushButton;
class TDataSource;
class TKCheckBox;
class TKCustomPage;
class TKDataSource;
class TKDBGrid;
class TKPageControl;
class TKSpinEdit;

// A per-location or per-fee settings grid column: the field, its caption, the
// longest text (0: no limit), whether it is edited and shown.
struct TKalmoraSettingsGridColumn
{
    const char *Field;
    const char *Caption;
    int MaxLength = 0;
    bool Editable = false;
    bool Visible = true;
    bool CheckBox = false;
};

// A settings dialog: OK saves every change and closes, Cancel closes without
// saving. A save the server refuses keeps the dialog open with the error, so
// the edits are not lost.
class TKalmoraSettingsDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSettingsDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Saves (and reloads the main window's settings where the dialog asks
    // for it); true when the dialog closed with OK.
    bool Save();
    void btnOKClick();
    void btnCancelClick();

    TKPageControl *pgcPages = nullptr;
    // The window title, over the title bar.
    QLabel *lblTitle = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // The message of the last failed save (empty after a good one).
    QString LastError() const { return FLastError; }

protected:
    // Opens a settings query of "SERVICE_LOOKUP" and binds it to the source
    // under the name; false (the controls stay unbound) when no dataset came.
    bool OpenSettings(const QString &ADataSetName, const QString &AFunc, TKDataSource *ASource,
                      const QStringList &AParams = {}, const QVariantList &AArgs = {});
    // Read-only for a user without the edit right; Cancel stays usable.
    void ApplyRights();
    void CloseWith(int AResult);
    // The grids post their open cell edits before the save.
    virtual void PostEdits();
    virtual void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule);
    // A grid over server rows that edits only what is there: no new or
    // deleted rows, the columns as given. Its cell edits are posted by OK.
    TKDBGrid *AddSettingsGrid(QWidget *AParent, const char *AName, TDataSource *ASource,
                              std::initializer_list<TKalmoraSettingsGridColumn> AColumns);

    // Escape cancels, as the Cancel button does.
    void keyPressEvent(QKeyEvent *event) override;

    bool FReloadSettings = true;
    // The user holds no edit right: the controls are shown greyed.
    bool FReadOnlySettings = false;
    QList<TKDBGrid *> FGrids;

private:
    QString FLastError;
};

// Room for the box and its caption as a fixed minimum, a little taller than
// the check box's own size hint (the settings pages' rows breathe).
void KalmoraSizeCheckBox(TKCheckBox *ACheck);
// A check box named AName bound to a field, sized as above.
TKCheckBox *KalmoraBoundCheckBox(QWidget *AParent, const QString &AName, const QString &ACaption, TKDataSource *ASource,
                                 const char *AField);
// A check box bound to a settings field, named "chk" and the field, sized as above.
TKCheckBox *KalmoraSettingsCheckBox(QWidget *AParent, TKDataSource *ASource, const char *AField, const QString &ACaption);

// ---------------------------------------------------------------------------

class TKalmoraCustomNotesDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomNotesDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKDataSource *dsUserSettings = nullptr;
    TKSpinEdit *edtNotesMaxLines = nullptr;
    TKCheckBox *chkShowInListViews = nullptr;
    TKCheckBox *chkShowCoverage = nullptr;
    TKCheckBox *chkShowReceivables = nullptr;
    TKCheckBox *chkShowLastUpdates = nullptr;
    TKCheckBox *chkShowAllIncidentsBalance = nullptr;
    TKCheckBox *chkShowExpired = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraCustomNotesDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeNotesSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_3"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Notes..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomNotesDialogModuleForm>(); }
};

// ---------------------------------------------------------------------------

class TKalmoraGenericMultipleClientInvoiceSettingModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGenericMultipleClientInvoiceSettingModuleForm(QObject *AOwner = nullptr,
                                                                    QWidget *AParent = nullptr);

    // The invoice setting of the generic invoice for several clients.
    static constexpr int InvoiceSettingID = 12;

    TKCustomPage *tshFees = nullptr;
    QLabel *lblFees = nullptr;
    TDataSource *dsFeeXCodes = nullptr;
    TKDBGrid *grdFeeXCodes = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraGenericMultipleClientInvoiceSettingModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::GenericInvoiceSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_A"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Generic Invoice (Multiple Clients) Invoice Settings..."); }
    static int SmallImageIndex() { return 31; }
    static bool MenuSeparator() { return true; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraGenericMultipleClientInvoiceSettingModuleForm>();
    }
};
