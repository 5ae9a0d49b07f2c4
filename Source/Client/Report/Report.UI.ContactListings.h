// The options screens of the contact listings the contact list screens
// print: a contact category and a zone, and the export.
#pragma once

#include "KalmoraReportOptionDialog.h"
#include "Report.ContactListings.h"
#include "Report.Modules.h"

class TTKalmoraOtherContactListingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TTKalmoraOtherContactListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxZone = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraOtherContactListingReportModule
    : public TKalmoraTableReportModule<"OtherContactlisting", TTKalmoraOtherContactListingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
