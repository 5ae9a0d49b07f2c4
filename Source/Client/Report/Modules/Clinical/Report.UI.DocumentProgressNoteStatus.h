// The document and progress note status options: the period and whether it
// counts services entered or attended visits, notes and/or documents, and
// the provider, division, location, status and document type lists.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraDocumentProgressNoteStatusReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentProgressNoteStatusReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServices = nullptr;
    QRadioButton *rbxByScheduler = nullptr;
    QCheckBox *chkIncludeDocuments = nullptr;
    QCheckBox *chkIncludeProgressNotes = nullptr;
    TKComboBox *cbxStatus = nullptr;
    TKComboBox *cbxDocumentType = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The document type is asked for only while documents are included.
    void chkIncludeDocumentsClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
};

class TKalmoraDocumentProgressNoteStatusReportModule
    : public TKalmoraTableReportModule<"M_431", TKalmoraDocumentProgressNoteStatusReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
