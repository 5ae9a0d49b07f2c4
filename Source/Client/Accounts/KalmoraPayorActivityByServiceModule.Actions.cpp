// The actions of the payor account by service on the flagged rows.
#include "Accounts/KalmoraPayorActivityByServiceModule.h"

#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace KalmoraPayorActivityByServiceModuleActionsLocal {

const QString Operation = QStringLiteral("SERVICE_OPERATION");
constexpr int InvoiceRight = 20021;

// A published function: -1 asks whether it can run, anything else runs it.
QVariant Published(const QVariantList &Args, bool AAvailable, const std::function<void()> &ARun)
{
    if (VarToInt(Args.value(0)) == -1)
        return AAvailable;
    if (AAvailable)
        ARun();
    return QVariant();
}

} // namespace KalmoraPayorActivityByServiceModuleActionsLocal

void TKalmoraPayorActivityByServiceModuleForm::ClearFlagsAndUpdate()
{
    grdTransactions->NoSelection();
    ResetSelections(rsClear);
    if (TKCustomModule *m = Module())
        m->Update();
}

// The unbilled lines of unopened flagged incidents, then the flagged charge
// and transfer lines, each kept when it is still unbilled.
bool TKalmoraPayorActivityByServiceModuleForm::InvoiceCandidates(const TStringList &AUnbilled, QStringList &ACandidates)
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    QList<int> found;
    const auto take = [&](int AID) {
        if (AID > 0 && AUnbilled.IndexOfName(QString::number(AID)) >= 0 && !found.contains(AID))
            found << AID;
    };
    for (int i = 0; i < FIncidentSelections->Count(); ++i) {
        const auto *incident = static_cast<const TKalmoraTransaction *>(FIncidentSelections->Objects(i));
        if (!incident || incident->ChildCount() > 0)
            continue;
        std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_TRANSACTIONFEES"),
                                               {QStringLiteral("IncidentID"), QStringLiteral("PartyID")},
                                               {incident->IncidentID, PayorID()}));
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next())
            take(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    bool linesFlagged = FTransactionFeeSelections->Count() > 0;
    for (int i = 0; i < FTransactionFeeSelections->Count(); ++i)
        take(FTransactionFeeSelections->Strings(i).toInt());
    for (int i = 0; i < FTransferSelections->Count(); ++i)
        if (const int id = FTransferSelections->Strings(i).toInt(); id > 0) {
            linesFlagged = true;
            take(id);
        }
    std::sort(found.begin(), found.end());
    ACandidates.clear();
    for (const int id : found)
        ACandidates << QString::number(id);
    return !ACandidates.isEmpty() || !linesFlagged;
}

void TKalmoraPayorActivityByServiceModuleForm::ProduceInvoice()
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    ApplyChanges();
    const int payor = PayorID();
    TStringList unbilled;
    unbilled.SetText(VarToStr(CallFunc(L::Operation, QStringLiteral("PartyUnbilledServices"), {payor, -1, LocationContext()})));
    QStringList candidates;
    if (unbilled.Count() == 0 || !InvoiceCandidates(unbilled, candidates)) {
        WarnNothingToInvoice(QStringLiteral("Produce Invoice(s)"));
        return;
    }
    std::unique_ptr<TDataSet> detail(OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("PAYOR_DETAIL"),
                                               {QStringLiteral("PayorID")}, {payor}));
    if (!detail)
        return;
    int style = detail->IsEmpty() ? 0 : detail->FieldByName(QStringLiteral("PRIMARY_INVOICESTYLEID"))->AsInteger();
    int division = -1, provider = -1, billing = LocationContext(), service = -1, feeType = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    DoViewDeactivate();
    const TFinally activate([this] { DoViewActivate(); });
    if (!ExecutePayorInvoiceDialog(payor, candidates.join(QLatin1Char(',')), style, division, billing, service, provider,
                                   dateOption, start, end, invoiceDate, note, feeType))
        return;
    // One run per incident, in the order the incidents first appear.
    QList<int> incidents;
    QHash<int, QStringList> groups;
    for (int i = 0; i < unbilled.Count(); ++i) {
        const QString fee = unbilled.Names(i);
        const int incident = unbilled.ValueFromIndex(i).toInt();
        if (incident <= 0 || (!candidates.isEmpty() && !candidates.contains(fee)))
            continue;
        if (!groups.contains(incident))
            incidents << incident;
        groups[incident] << fee;
    }
    TStringList invoices;
    int batch = -1;
    {
        if (KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while invoicing..."), 0, int(incidents.size()),
                                              incidents.size() > 1);
        SuspendAutoLogout();
        const TFinally done([this] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
            ResumeAutoLogout();
        });
        batch = VarToInt(CallFunc(L::Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
        for (const int incident : incidents) {
            TStringList answer;
            answer.SetText(VarToStr(CallFunc(
                QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessPayorInvoice"),
                {batch, payor, incident, division, provider, groups.value(incident).join(QLatin1Char(',')), dateOption,
                 start, end, invoiceDate, style, billing, service, L::InvoiceRight, note, feeType})));
            for (int i = 0; i < answer.Count(); ++i)
                if (invoices.IndexOfName(answer.Names(i)) < 0)
                    invoices.Add(answer.Strings(i));
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
    }
    if (billing < 1)
        billing = service;
    PrintInvoices(batch, billing, invoices.Text(), false);
    ClearFlagsAndUpdate();
}

QVariant TKalmoraPayorActivityByServiceModuleForm::ProduceInvoices(const QVariantList &Args)
{
    actProduceInvoice->Update();
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, actProduceInvoice->Enabled(),
                                                                      [this] { ProduceInvoice(); });
}
