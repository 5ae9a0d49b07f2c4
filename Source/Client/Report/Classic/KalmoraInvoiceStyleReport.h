// The invoice output screen: the produced or reprinted invoices grouped into
// output batches by style, each batch's report data from its invoice style;
// the invoices are posted before the first real output, and produced
// invoices the user leaves without posting are removed again.
#pragma once

#include "Billing/KalmoraHeldBackClaim.h"
#include "Classic/KalmoraReportDialog.h"
#include "StringList.h"

#include <QSet>
#include <map>

class QComboBox;
class QHideEvent;
class QPushButton;

class TKalmoraInvoiceStyleReportDialog : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraInvoiceStyleReportDialog(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraInvoiceStyleReportDialog() override;

    QPushButton *btnPostOnly = nullptr;
    QPushButton *btnEmail = nullptr;
    QAction *actPostOnly = nullptr;
    QWidget *tsReprintOptions = nullptr;
    QComboBox *cbxInvoiceStyles = nullptr;

    // The screen's invoices ("number=style" lines), the batch that produced
    // them, the office they are posted under and whether they are reprinted.
    void Setup(const QString &AInvoices, int ABatchID, int ALocationID, bool AReproducing);
    // Groups the invoices into output batches; false when nothing is left to
    // output (silent invoices are posted on the way).
    bool ProcessInvoiceBatch();
    // Keeps the claims a payer would refuse out of the posting: their
    // invoices are removed unposted, so their services wait for the next run.
    void HoldBackClaims();
    // Posts the invoices; stops between invoices when the run is cancelled.
    void PostInvoices();
    void PostOnly();
    void EmailInvoices();
    void ReprintStyleChosen();
    // Removes the produced invoices still unposted.
    void RemoveUnposted();

    const TStringList &Batches() const { return FInvoices; }
    bool Posted() const { return FPosted; }

    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;
    QString ReportName(int) override { return FReportName; }
    int BatchCount() override { return FInvoices.Count(); }
    bool EmailAllowed() override;
    QString GetFaxRecipientList() override;
    void DisableControls() override;
    void EnableControls() override;
    void BeginPrinting(bool &Continue) override;
    void DoViewPrepare(TKCustomModule *AModule, bool &Prepared) override;
    void AfterCancel() override;

protected:
    void hideEvent(QHideEvent *AEvent) override;

private:
    void BuildReprintPage();
    void FillReprintStyles(const QString &ACommonStyle);
    void AppendGroupedBatches(std::map<int, QStringList> &ALists);
    void OfferClearingHouse(const QStringList &AClaims);
    int PostingLocation() const;
    void TellClaimsHeldBackAlone();

    TStringList FInvoices;
    TStringList FOriginalInvoices;
    TStringList FInvalidInvoices;
    std::map<int, QList<TKalmoraHeldBackClaim>> FHeldBack;
    // The file batches whose file the screen has written.
    QSet<QString> FWrittenBatches;
    QString FReportName;
    TPrintStyle FInvoicePrintStyle = psPostAndPrint;
    int FBatchID = 0;
    int FLocationID = 0;
    bool FReproducing = false;
    bool FPosted = false;
};

class TKalmoraInvoiceStyleModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString Invoices MEMBER FInvoices)
    Q_PROPERTY(int BatchID MEMBER FBatchID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(bool IsReproducing MEMBER FIsReproducing)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static QString ModuleName() { return QStringLiteral("Invoice"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraInvoiceStyleReportDialog>(); }
    QString FInvoices;
    int FBatchID = 0;
    int FLocationID = 0;
    bool FIsReproducing = false;
};
