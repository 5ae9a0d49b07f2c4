// Whose services a user may post, change or remove, whatever function writes
// them: a service of the user's own provider (or of none) takes the posting
// rights alone; another provider's needs the right to services of other
// providers (23110), except the appointment's own service, which the book
// posts when its status changes (22500). Charge lines that split a service
// otherwise than its amount (a credit line, shares above the amount) and a
// stored service's money need the right to change amounts (21900).
//
// Which caller needs what:
//   New Treatment, its edit and the multiple-service entry, the account views'
//   commits and deletions ("DeleteTransaction", "DeleteTransactions"), the
//   quick service entry and its roll-back, the recurring charges and the time
//   sheet posting: 23110 for another provider's services;
//   arrival and completion in the appointment book: 22500 (or 23110) for the
//   appointment's own services;
//   the quality-measure entry's commit of its batch: 23110 for another
//   provider's services in it;
//   applying interest (22700): 23110 when a charge it posts is another
//   provider's (the office's interest provider or the incident's own); the
//   server prices it, so it needs no 21900;
//   the note's services ("CreateNoteFee"): the note editor's rule (21502).
// A new service's amount is not priced again here: the posting screens price
// it from more than the fee's rate (the payor's billing rules, lowering it with
// the usage of the services entered beside it, a recurring charge's or a
// package's own rate, nothing for a timesheet's second provider), which only
// the poster knows.
#pragma once

#include "Catalogue/KalmoraActionRights.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerAccess.h"
#include "Catalogue/KalmoraModules.h"

#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace KalmoraServicePosting {

// The posting screens offer others' services on the same right.
constexpr int OthersServicesRight = KalmoraActionRights::PostForOtherProviders;
constexpr int AmountsRight = KalmoraActionRights::ChangeAmounts;
constexpr int BookStatusRight = KalmoraActionRights::ChangeAppointmentStatus;

// What a service says of whose it is.
struct TServiceOwner
{
    int Provider = 0;
    int Appointment = 0;
    int Incident = 0;
};

// The values of "CreateTransaction", in the order the client sends them:
// what a service is as posted. Other columns of the row are kept by other
// screens about it (its registry submission), not the service.
extern const char *const ServiceColumns[36];

// The rights (any one of them) a write of such a service needs besides the
// posting rights; nullopt when it is the caller's provider's or names none.
std::optional<std::vector<TKalmoraRight>> OwnerRights(QSqlDatabase &db, int ACallerProvider, const TServiceOwner &AOwner);

// The entries of the posting functions, each on top of the posting rights:
// a new service ("CreateTransaction", its provider and appointment among
// its values); a call whose first value names a stored service (its charge
// lines, commit, statistics, splits, update, deletion); a batch of them.
TKalmoraAccess NewServiceWrite(const TKalmoraAccess &ABase);
TKalmoraAccess StoredServiceWrite(const TKalmoraAccess &ABase);
TKalmoraAccess BatchWrite(const TKalmoraAccess &ABase);

// The services a call writes, as it names them (read on the database thread).
using TWrittenServices = std::function<std::vector<TServiceOwner>(QSqlDatabase &, const QVariantList &)>;
// The entry of a call that writes several services: on top of ABase, the
// rights the strictest of them asks.
TKalmoraAccess ServicesWrite(const TKalmoraAccess &ABase, TWrittenServices AServices);
// The stored services of these IDs (those gone are left out).
std::vector<TServiceOwner> StoredOwners(QSqlDatabase &db, const QList<int> &AServices);
// The stored services a query of their IDs answers.
std::vector<TServiceOwner> StoredOwners(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds);

// For a call that works out the services it posts inside its own
// transaction (interest): raises for a service whose owner the session may
// not post for. The session's rights are read when it is made, before the
// database run.
using TPosterCheck = std::function<void(QSqlDatabase &, const TServiceOwner &)>;
TPosterCheck PosterCheck(TKalmoraServer &server, const TKalmoraServerSession &ASession);

// Whether the session may change amounts (21900).
bool MayChangeAmounts(TKalmoraServer &server, const TKalmoraServerSession &ASession);
// The service AService (an alias of SERVICE_TRANSACTION) is of a fee
// chargeable to its client only: no payor is charged or invoiced for it.
QString ClientOnlyFeeCondition(const QString &AService = QStringLiteral("T"));
// A charge line ("CreateTransactionFee" values: service, party, amount, ...)
// splits its service: of the service's sign, the lines together within its
// amount. Raises for any other line unless the caller may change amounts,
// for a payor's line of a fee chargeable to the client only, and for the
// line of a payor that requires the incident's physician
// (INCIDENT_PHYSICIAN_REQUIRED) on an incident that names none (with the
// text below).
void CheckChargeLine(QSqlDatabase &db, bool AMayChangeAmounts, const QVariantList &ALine);
inline QString IncidentPhysicianRequiredText()
{
    return QStringLiteral("Incident physician is required.");
}

// A posted service's charge lines and splits change by editing the service
// (which posts it anew): raises for a committed one.
void CheckNotCommitted(QSqlDatabase &db, const QVariant &AService);

// The rules above on the rows of SERVICE_TRANSACTION written by their table
// (the generic save, "UpdateRecord", "DeleteRecord").
TKalmoraServer::TRowGuard ServiceRowGuard(TKalmoraServer &server, const TKalmoraServerSession &ASession);

} // namespace KalmoraServicePosting
