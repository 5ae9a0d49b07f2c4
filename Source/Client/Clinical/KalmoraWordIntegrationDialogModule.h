// "Word Integration" ("M_X_6", 50020): fills a Word template for one of the
// client's incidents and the payors chosen, saves the document in the
// documents folder and opens it.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLabel;
class QPushButton;

class TKalmoraWordIntegrationDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWordIntegrationDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    QComboBox *cbxIncident = nullptr;
    QComboBox *cbxPrimaryPayor = nullptr;
    QComboBox *cbxSecondaryPayor = nullptr;
    QPushButton *btnGenerate = nullptr;
    QPushButton *btnCancel = nullptr;

    // The view for the module's contexts (Title, itdFile, ClientID, IncidentID).
    void LoadView(TKCustomModule *AModule);
    void FillPayors();
    // Generate: the document's full name, empty when none was made.
    QString btnGenerateClick();
    const TKalmoraWarningHint &Hint() const { return FHint; }

private:
    void CloseWith(int AResult);
    TKalmoraWarningHint FHint;
    QString FItdFile;
    bool FUpdating = false;
};

class TKalmoraMSWordIntegrationModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString Title MEMBER FTitle)
    Q_PROPERTY(QString itdFile MEMBER FItdFile)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::WordIntegration; }
    static QString ModuleName() { return QStringLiteral("M_X_6"); }
    static QString Category() { return QStringLiteral("WORDDOCUMENTS"); }
    static QString Caption() { return QStringLiteral("Word Integration"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWordIntegrationDialogModuleForm>(); }
    QString FTitle, FItdFile;
    int FClientID = 0;
    int FIncidentID = 0;
};
