// The print options of clinical documents: evaluations, re-evaluations,
// discharge summaries and customized documents print from the "General"
// page; imported or scanned files (stored files) can only be faxed, so a
// list of nothing but stored files opens in fax mode with the fax printer
// fixed. The server's lock state of the documents disables the options (all
// locked) or warns that they are ignored for the locked ones (some locked).
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/Clinical/Report.DocumentDetails.h"
#include "Kit/Report.Modules.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QTemporaryDir;

class TKalmoraDocumentReportModuleForm : public TKalmoraReportOptionDialogModuleForm, public TKalmoraDocumentDetailBoxes
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDocumentReportModuleForm() override;

    TKCustomPage *tshGeneral = nullptr;
    QGroupBox *grpDetails = nullptr;
    QLabel *lblLockedInfo = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    int GetFaxRecipients(TStrings *AList) override;
    // The stored files go to the fax job as attachments, written into a
    // folder of the user's own that goes when the fax has been sent or has failed.
    void SendFax(int &ErrCode, QString &ErrMsg) override;
    void LoadOptions(const QDomDocument &AXml) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The printable entries, the stored-file entries and the lock state (0
    // none, 1 all locked, 2 some locked).
    QStringList Documents() const { return FDocuments; }
    QStringList AttachedFiles() const { return FAttachedFiles; }
    int LockedStatus() const { return FLockedStatus; }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The base opens on the first page: fax mode stays on the "Printer" page.
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule) override;

private:
    // The entries into printable ones and stored files; whether a customized
    // document is among them and whether all are of one kind.
    void SortEntries(bool &ACustomized, bool &AOneKind);
    void ShowFaxMode(bool AOneKind, QString &AKindTitle);
    void ShowGeneralPage(bool ACustomized, bool AOneKind, QString &AKindTitle);
    void ShowLockState();
    // One stored file written into AFolder; empty when the file has nothing to send.
    QString WriteStoredFile(const QString &AEntry, const QString &AFolder, bool &AFailed);

    QStringList FDocuments;
    QStringList FAttachedFiles;
    int FLockedStatus = 0;
    bool FUpdating = false;
};

class TKalmoraDocumentReportModule
    : public TKalmoraTableReportModule<"DocumentList", TKalmoraDocumentReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(QString Documents MEMBER FDocuments)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;

private:
    QString FDocuments;
    int FIncidentID = 0;
    int FClientID = 0;
};
