// "Import EDI835 Remittance...": reads an insurer's 835 remittance file into
// payment groups, paid service lines and adjustments, sends them to the
// server under a new batch and has the server post them to the charges the
// lines name.
#pragma once

#include "Billing/KalmoraEDI835Reader.h"
#include "Shell/KalmoraDialogModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QElapsedTimer>
#include <QStringList>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TDataSet;
class TKButtonEdit;
class TKCalendarEdit;

// The import's log of the segments read. A repaint and a turn of the event
// loop per segment cost a large file far more than its reading, so the
// segments are gathered and shown, with the window's pending events, every
// few hundredths of a second: the log still fills as the file is read.
class TKalmoraSegmentLog
{
public:
    static constexpr qint64 ShowEveryMs = 50;

    explicit TKalmoraSegmentLog(QPlainTextEdit *ALog);
    // What is left shows, without a turn of the event loop (the run may be
    // ending with an error).
    ~TKalmoraSegmentLog() { Show(); }
    void Add(const QString &ASegment);
    // Shows what was gathered and services the window (before a question,
    // at the end).
    void Flush();

private:
    void Show();

    QPlainTextEdit *FLog;
    QStringList FPending;
    QElapsedTimer FShown;
};

class TKalmoraEDI835RemittanceDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    // The remittance file the user picks in AFolder; empty when cancelled.
    static constexpr TSeam<QString(QWidget *AParent, const QString &AFolder, const QString &AFile)> ChooseFile{
        "Billing.Remittance.ChooseFile"};
    // The file dialog both remittance screens open: one existing file from
    // AFolder, AFile chosen first; empty when cancelled.
    static QString OpenFileDialog(QWidget *AParent, const QString &AFolder, const QString &AFile);

    explicit TKalmoraEDI835RemittanceDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void edtRemittanceFileButtonClick();
    void btnProcessClick();
    void btnPrintClick();

    int BatchID() const { return FBatchID; }

    TKButtonEdit *edtRemittanceFile = nullptr;
    TKCalendarEdit *edtPaymentDate = nullptr;
    QPlainTextEdit *memRemittanceLog = nullptr;
    QCheckBox *chkApplyOverpayment = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnProcess = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void ViewInitialize();
    void ImportFailed(const QString &AContent, bool AWithReason = true);
    bool CheckSettings(const QString &AFileName);
    void SetRunning(bool ARunning);
    void ReadFile(const QString &AText);
    int MatchPayor(const QString &AName, const QString &AStreet, const QString &ACityStateZip);
    void Post(const QString &AInterchange, int ALines);
    bool PostedBefore(const TKalmoraEDI835Reader &AReader);

    int FBatchID = -1;
    TKalmoraEDI835Settings FSettings;
    QMap<QString, int> FEDI835Payors;
};

class TKalmoraEDI835RemittanceModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_S"); }
    static int ID() { return KalmoraActionRights::ImportEDI835Remittance; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Import EDI835 Remittance..."); }
    static bool MenuSeparator() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEDI835RemittanceDialogModuleForm>(); }
};
