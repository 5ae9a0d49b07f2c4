// The generic receipt: one receipt per invoice number the account screens
// hand over (InvoiceIDs, one number a line), headed by the invoice's billing
// office and laid out by the practice's receipt settings.
#pragma once

#include "Currency.h"
#include "Classic/KalmoraReportDialog.h"

#include <QStringList>

class TKalmoraGenericReceiptReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraGenericReceiptReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QString ReportName(int) override { return QStringLiteral("GenericReceipt"); }
    int BatchCount() override { return int(FInvoiceList.size()); }
    bool PrepareData(int AMode) override;

    const QStringList &InvoiceList() const { return FInvoiceList; }

protected:
    void DialogShow() override;

private:
    // The receipt settings, read once when the dialog is shown; empty texts
    // and zero margins when the settings query answers nothing.
    void ReadSettings();

    QStringList FInvoiceList;
    QString FShowNextAppointment, FShowBirthDate, FShowPhysician, FShowReferralDate, FShowIncident, FShowPolicyInfo,
        FShowDiagcodes, FShowClaimInfo, FShowInjuryDate, FShowCPT, FShowUnappliedPayment, FBottomMessage;
    Currency FTopMargin, FBottomMargin;
};

class TKalmoraGenericReceiptReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString InvoiceIDs MEMBER FInvoiceIDs)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static QString ModuleName() { return QStringLiteral("GenericReceipt"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Generic Receipt Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraGenericReceiptReportForm>(); }

    QString FInvoiceIDs; // invoice numbers, one a line
};
