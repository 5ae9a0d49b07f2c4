// The remittance report: what the server made of one imported 835 batch,
// line by line, with the file's name and the group-code legend.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

class QLabel;
class QListWidget;
class TKButtonEdit;
class TKalmoraEDI835RemittanceReportModule;

class TKalmoraEDI835RemittanceReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835RemittanceReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QString ReportName(int) override { return QStringLiteral("EDI835Remittance"); }
    bool PrepareData(int AMode) override;

    // The file dialog of the reprint: the chosen file, empty when cancelled.
    static constexpr TSeam<QString(QWidget *AParent, const QString &AFolder, const QString &AFile)> ChooseFile{
        "Report.Remittance.ChooseFile"};

    TKButtonEdit *edtRemittanceFile = nullptr;
    QLabel *lblProcessedOn = nullptr;
    QListWidget *lbxBatches = nullptr;
    QLabel *lblBatches = nullptr;

    void edtRemittanceFileButtonClick();
    // The batches posted from the file; the first is chosen.
    void LoadFile(const QString &AFileName);
    void lbxBatchesChange();

protected:
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule) override;

private:
    TKalmoraEDI835RemittanceReportModule *Choices() const;
    void BuildGeneralPage();
    void FileFailed(const QString &AReason);
    // The file's interchange control number; empty with a message when the
    // file cannot be read as an interchange.
    QString InterchangeNumber(const QString &AFileName);
    void ShowBatches(bool AAny);

    bool FSetUp = false;
    bool FWithBatch = false;
};

class TKalmoraEDI835RemittanceReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int BatchID MEMBER FBatchID)
    Q_PROPERTY(QString FileName MEMBER FFileName)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_T"); }
    static int ID() { return KalmoraScreens::ReprintEDI835RemittanceReport; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Reprint EDI835 Remittance Report..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEDI835RemittanceReportForm>(); }

    int FBatchID = 0;
    QString FFileName; // without its folder
};
