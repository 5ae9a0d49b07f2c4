// What the clients area offers the other areas of the development server.
#pragma once

#include <QList>
#include <QString>
#include "Catalogue/KalmoraModules.h"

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
                                    const QList<int> &AScreens = {KalmoraScreens::ClientList});

// SQL of a client's active incident, the one every screen takes when none is
// named (AClient: an SQL expression of the client's ID): the one the user
// made active while it is the client's and live, else the newest open one,
// else the newest; Null without one.
QString KalmoraClientActiveIncidentSql(const QString &AClient);
