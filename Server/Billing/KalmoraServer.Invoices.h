// What the invoicing area of the development server offers the other areas.
#pragma once

#include <QString>

class QSqlDatabase;

// Why a client or an incident cannot go: the reasons the screens list when a
// delete is refused. AColumn is "CLIENT_ID" (a client's incidents and
// payments) or "INCIDENT_ID" (one incident).
struct TKalmoraOpenBilling
{
    bool UnbilledServices = false; // fee lines not on an invoice yet
    bool UnpaidInvoices = false;   // invoices with a balance left
    bool Overpayments = false;     // committed payments not applied yet
    bool Any() const { return UnbilledServices || UnpaidInvoices || Overpayments; }
};
TKalmoraOpenBilling KalmoraOpenBilling(QSqlDatabase &db, const QString &AColumn, int AID);

// Whether a live invoice whose AColumn is AID still has a balance; balances
// are compared as money, never as floating point in SQL.
bool KalmoraAnyOwingInvoice(QSqlDatabase &db, const QString &AColumn, int AID);

// The condition "fee line F is on an invoice that was not removed", for the
// areas that count what is left to invoice.
QString KalmoraInvoicedFeeCondition();

#include <QHash>
#include <QList>
#include <QVariant>

#include <initializer_list>

class TKalmoraServer;
struct TSOAReply;
// Every row of a statement, by upper-case column name, and rows of that kind
// answered as the dataset a catalogue function declares.
QList<QHash<QString, QVariant>> KalmoraInvoiceRows(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds = {});
// The rows' stored dates as dates and stored amounts as money.
void KalmoraInvoiceRowsTyped(QList<QHash<QString, QVariant>> &ARows, std::initializer_list<const char *> ADates,
                             std::initializer_list<const char *> AMoney);
TSOAReply KalmoraInvoiceRowsAnswer(const QString &AService, const QString &AFunc,
                                   const QList<QHash<QString, QVariant>> &ARows);
// The invoice numbers of a list as SQL text for "IN (...)" (none: no row).
QString KalmoraInvoiceNumberList(const QList<int> &ANumbers);
// The invoice output's handlers (posting, removing, settings) and the rows
// its templates print; the invoicing area registers both.
void KalmoraInvoiceOutputRegister(TKalmoraServer &server);
void KalmoraInvoiceOutputRegisterRows(TKalmoraServer &server);
// The rows of the 837P claim files.
void KalmoraClaimsRegister(TKalmoraServer &server);
// The CMS-1500 form's rows of the invoices: one per service line with every
// box's value, six lines to a form (PAGE_NUMBER); A2014 for the 2014 form,
// APrintImage for the print-image file's rows.
QList<QHash<QString, QVariant>> KalmoraClaimFormRows(QSqlDatabase &db, const QList<int> &ANumbers, bool A2014,
                                                     bool APrintImage);
