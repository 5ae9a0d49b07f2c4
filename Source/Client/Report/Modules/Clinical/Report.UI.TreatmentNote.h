// The treatment note print options: the note screens' shared options (see
// Report.UI.ProgressNote) without the goal, body chart, test result and
// compact layout choices of the progress note.
#pragma once

#include "Modules/Clinical/Report.UI.ProgressNote.h"

class TKalmoraTreatmentNoteReportModuleForm : public TKalmoraNoteReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraTreatmentNoteReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkGroupNotesByProvider = nullptr;

    TKalmoraReportClass KalmoraReportClass() const override;
    void LoadOptions(const QDomDocument &AXml) override;
    // The location code with services; notes by provider only for every provider of a period.
    void UpdateControlStates() override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void CopyOwnOptions(TKalmoraCustomReport *AReport) override;
    bool IsScreenReport(TKalmoraCustomReport *AReport) const override;
};

class TKalmoraTreatmentNoteReportModule
    : public TKalmoraTableReportModule<"TreatmentNote", TKalmoraTreatmentNoteReportModuleForm, TKalmoraNoteReportModule>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
