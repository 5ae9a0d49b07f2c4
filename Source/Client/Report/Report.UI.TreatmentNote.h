// The treatment note print options: the note screens' shared options (see
// Report.UI.ProgressNote) without the goal, body chart, test result and
// compact layout choices of the progress note.
#pragma once

#include "Report.UI.ProgressNote.h"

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
    : public TKalmoraTableReportModule<"TreatmentNote", TKalmoraTreatmentNoteReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString ProgressNotes MEMBER FProgressNotes)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;

private:
    int FClientID = 0;
    int FIncidentID = 0;
    QString FProgressNotes;
};
