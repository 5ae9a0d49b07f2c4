// The documents on file options: the period and which date it reads, the
// kinds of documents, and the provider, location, document type and status
// lists; Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraDocumentsOnFileReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentsOnFileReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByDocumentDate = nullptr;
    QRadioButton *rbxByCreateDate = nullptr;
    QCheckBox *chkShowScannedDocuments = nullptr;
    QCheckBox *chkShowNonScannedDocuments = nullptr;
    QCheckBox *chkShowClientUploadedDocuments = nullptr;
    TKComboBox *cbxDocumentType = nullptr;
    TKComboBox *cbxDocumentStatus = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // Any kind box clicked: the type list serves scanned and uploaded
    // documents, the status list those written in the program.
    void chkShowNonScannedDocumentsClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    void UpdateControls();
    bool CheckOptions();
};

class TKalmoraDocumentsOnFileReportModule
    : public TKalmoraTableReportModule<"M_433", TKalmoraDocumentsOnFileReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
