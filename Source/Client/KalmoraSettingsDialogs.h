// The dialogs of the Settings menu that edit server-side settings straight
// through their datasets: the notes bar of the signed-in user (and the bases
// the other settings dialogs share).
#pragma once

#include "KalmoraDialogModule.h"

class QPushButton;
class TKCheckBox;
class TKCustomPage;
class TKDataSource;
class TKPageControl;
class TKSpinEdit;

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
    // Grids post their open cell edits before the save (none here).
    virtual void PostEdits() {}
    virtual void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule);

    bool FReloadSettings = true;

private:
    QString FLastError;
};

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
    static int ID() { return 40040; }
    static QString ModuleName() { return QStringLiteral("M_Z_3"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Notes..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomNotesDialogModuleForm>(); }
};
