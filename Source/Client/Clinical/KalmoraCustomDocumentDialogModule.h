// "Customize Progress Notes/Documentations...": the practice's and the
// signed-in user's settings for progress notes and documents in one dialog.
#pragma once

#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

class QLabel;
class TKComboBox;
class TKDataSource;
class TKSpinEdit;
class TKTextEdit;
class TKCustomPage;

// Holds two settings records side by side. The controls are public and are made in the
// constructor, so their pointers are set as soon as a form exists, though their values come only
// with KCustomModuleFormViewInitialize.
class TKalmoraCustomDocumentDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomDocumentDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshProgressNotes = nullptr;
    // The practice's record: a change made through it applies to every user.
    TKDataSource *dsGlobalSettings = nullptr;
    // The record of the signed-in user, selected by the user's ID when it is opened.
    TKDataSource *dsUserSettings = nullptr;
    TKComboBox *cbxFontName = nullptr;
    TKSpinEdit *edtFontSize = nullptr;
    QLabel *lblSampleText = nullptr;
    TKTextEdit *edtProgressNoteTitle = nullptr;
    TKTextEdit *edtTreatmentNoteTitle = nullptr;
    TKSpinEdit *edtPreviousNotes = nullptr;
    TKComboBox *cbxReportStyle = nullptr;
    TKComboBox *cbxTimeInOut = nullptr;

    // The sample text in the chosen font; a size that is no number shows 10.
    void UpdateSample();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    void BuildProgressNotesPage();
    // Continues the grid of report titles from row 2; rows 0 and 1 must be filled by the caller.
    void BuildProgressNoteChoices(class QGridLayout *AGrid);
};

// Describes the dialog through static functions, so its ID, caption and place can be read without
// creating a module. FormClass links it to the form above, and the registrar in the .cpp announces
// it at startup.
class TKalmoraCustomDocumentDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeDocumentationSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_5"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static int GroupID() { return 4; }
    static QString Caption() { return QStringLiteral("Customize Progress Notes/Documentations..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomDocumentDialogModuleForm>(); }
};
