// What the clients area offers the other areas of the development server.
#pragma once

#include <QList>

class QSqlDatabase;
class TKalmoraServer;
struct TKalmoraServerSession;

// Whether a client (or group) still has appointments to come, services to
// invoice, invoices with a balance or unapplied payments: such a client may
// not be archived, by whatever call.
bool KalmoraClientMustStay(QSqlDatabase &db, int AClientID);

// The offices whose clients the session may list: those where it holds the
// access right of one of the screens (the client list's by default). The
// client list and its searches show no client of another office, "all
// offices" meaning all of these.
QList<int> KalmoraClientListOffices(TKalmoraServer &server, const TKalmoraServerSession &ASession,
                                    const QList<int> &AScreens = {10010});
