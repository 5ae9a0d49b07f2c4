// Whose services a user may post, change or remove (see the header): the
// rights each posting call needs from what it names, and the same rules on
// service rows written by their table.
#include "Accounts/KalmoraServer.PostingRights.h"

#include "Accounts/KalmoraServer.Ledger.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Currency.h"
#include "Exceptions.h"
#include "Variants.h"

#include <QSqlQuery>

#include <algorithm>

// PostedColumn matches a row write's columns against these names to tell whether it touches the
// service as posted. The order counts too: NewServiceWrite reads the call's values by position,
// and indexes 1, 5 and 19 here are INCIDENT_ID, PROVIDER_ID and APPOINTMENT_ID. The header repeats
// the size 36, so adding or dropping a column changes both places.
const char *const KalmoraServicePosting::ServiceColumns[36] = {
    "ORIGINAL_TRANSACTION_ID", "INCIDENT_ID", "SERVICE_DATE", "FEE_ID", "DESCRIPTION", "PROVIDER_ID",
    "SERVICELOCATION_ID", "DURATION", "VISITS", "QUANTITY", "UNITS", "AMOUNT", "AMOUNT_4", "MODIFIER1",
    "MODIFIER2", "MODIFIER3", "MODIFIER4", "ALLOW_COMPENSATION", "PROGRESSNOTE_REQUIRED", "APPOINTMENT_ID",
    "FEEPACKAGE_ID", "GROUP_INDEX", "CHARGED", "CHARGED_4", "TAX", "TREATMENTLOCATION_ID", "AT_HOME",
    "ORIGINAL_AMOUNT", "ORIGINAL_AMOUNT_4", "HOURLY_RATE", "EXTENSIONTYPE_ID", "BATCH_ID", "BILLINGPROVIDER_ID",
    "REFERENCE_ID", "SOURCE_ID", "COMMENTS"};

namespace KalmoraServerPostingRightsArea {

using namespace KalmoraServicePosting;
using TRowWrite = TKalmoraServer::TRowWrite;
using TResolved = std::optional<std::vector<TKalmoraRight>>;

// Shared by the row guard and PosterCheck, so a user reads the same refusal whichever way the
// service is written.
const QString OthersServicesRefusal = QStringLiteral("You are not allowed to create/modify services for other providers");
// Raised by CheckRowWrite for a stored service's money and by CheckChargeLine for a line that does
// not split its service.
const QString AmountsRefusal = QStringLiteral("You have no right to change the amounts of services.");

// The provider linked to the session's user, which OwnerRights compares with the service's. A
// result of 0 cannot match another provider's service, because OwnerRights deals with owners of 0
// or below before it compares.
int CallerProvider(TKalmoraServer &server, const TKalmoraServerSession &ASession)
{
    return VarToInt(
        server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"), {ASession.UserID}));
}

std::optional<TServiceOwner> StoredOwner(QSqlDatabase &db, const QVariant &AService)
{
    // The columns are selected in the order of TServiceOwner's fields, since the result is filled
    // by position.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT PROVIDER_ID, APPOINTMENT_ID, INCIDENT_ID FROM SERVICE_TRANSACTION "
                                         "WHERE ID = ?"),
                          {VarToInt(AService)});
    // No row is told apart from a row without a provider: the first gives nullopt, the second an
    // owner that OwnerRights lets pass.
    if (!q.next())
        return std::nullopt;
    return TServiceOwner{VarToInt(q.value(0)), VarToInt(q.value(1)), VarToInt(q.value(2))};
}

// The entry's extra rights from one value of the call, read on the database thread.
TKalmoraAccess Resolved(std::function<TResolved(QSqlDatabase &, int, const QVariantList &)> ARights)
{
    // The lambda keeps its own copy of ARights, because it is called for requests after this
    // function has returned.
    return ResolvedRight(TKalmoraFunctionKind::Write,
                         [ARights](TKalmoraServer &server, const TSOARequest &ARequest,
                                   const TKalmoraServerSession &ASession) -> TResolved {
                             const int provider = CallerProvider(server, ASession);
                             // Stays nullopt, which asks for nothing beyond the base rights,
                             // unless ARights gives a list. The database run fills it by
                             // reference.
                             TResolved rights;
                             server.Run([&](QSqlDatabase &db) { rights = ARights(db, provider, ARequest.Args); });
                             return rights;
                         });
}

TResolved StoredServiceRights(QSqlDatabase &db, int AProvider, const QVariant &AService)
{
    // The owner comes from the stored row and not from the call, so a caller cannot name a
    // different provider for it. A service that is not stored adds no right to the base ones.
    const std::optional<TServiceOwner> owner = StoredOwner(db, AService);
    return owner ? OwnerRights(db, AProvider, *owner) : std::nullopt;
}

// Whether a charge line splits its service (see the header).
bool SplitsItsService(QSqlDatabase &db, const QVariantList &ALine)
{
    // A line's values come as service, party, amount: indexes 0 and 2 are read here, 0 and 1 in
    // CheckChargeLine.
    const QVariant service = ALine.value(0);
    // With no such service there is no amount to compare, and the line is not refused for want of
    // the right to change amounts.
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT AMOUNT FROM SERVICE_TRANSACTION WHERE ID = ?"), {VarToInt(service)});
    if (!q.next())
        return true;
    const Currency amount = VarToCurrency(q.value(0));
    const Currency line = VarToCurrency(ALine.value(2));
    // The new line starts the sum, and the loop adds the service's lines that are not marked
    // deleted, so the test is on the total and not on this line alone.
    Currency lines = line;
    QSqlQuery others = SQLExec(db,
                               QStringLiteral("SELECT F.AMOUNT FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = ? AND "
                                              "COALESCE(F.DELETED, 'N') <> 'Y' AND %1")
                                   .arg(KalmoraPaymentLedger::OwnLineCondition()),
                               {VarToInt(service)});
    while (others.next())
        lines = lines + VarToCurrency(others.value(0));
    // The line must have the service's sign and the total must stay within its amount. For a
    // service of 100 with 60 already charged, a line of 40 passes (100 <= 100), 50 fails (110) and
    // -10 fails by its sign. For a service of -100 the comparisons turn round: -40 on top of -60
    // passes, -50 does not.
    return amount < Currency() ? line <= Currency() && lines >= amount : line >= Currency() && lines <= amount;
}

// What the service is as posted, and whether it counts on the account.
bool PostedColumn(const QString &AColumn)
{
    // Not one of the 36 posted values, but BatchWrite and CheckNotCommitted go by it, so changing
    // it is checked like them.
    if (AColumn.compare(QLatin1String("BATCH_COMMITTED"), Qt::CaseInsensitive) == 0)
        return true;
    return std::any_of(std::begin(ServiceColumns), std::end(ServiceColumns),
                       [&AColumn](const char *c) { return AColumn.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; });
}

// The stored money of a service, and who holds the rights the rules ask.
bool MoneyColumn(const QString &AColumn)
{
    // Each of these is in ServiceColumns too, and has to be: CheckRowWrite leaves an update early
    // when no posted column changed, so a money column absent from that list would not reach this
    // test on its own.
    static const QStringList columns{QStringLiteral("AMOUNT"),          QStringLiteral("AMOUNT_4"),
                                     QStringLiteral("CHARGED"),         QStringLiteral("CHARGED_4"),
                                     QStringLiteral("TAX"),             QStringLiteral("ORIGINAL_AMOUNT"),
                                     QStringLiteral("ORIGINAL_AMOUNT_4"), QStringLiteral("HOURLY_RATE")};
    return columns.contains(AColumn.toUpper());
}

// A snapshot of the caller's rights, copied into the checks that PosterCheck and ServiceRowGuard
// return. A right given or withdrawn after that does not change a check already made.
struct TCallerRights
{
    int Provider = 0;
    bool OthersServices = false, BookStatus = false, Amounts = false;

    bool HoldsOne(const TResolved &ARights) const
    {
        // Nullopt means no extra right is asked, so it passes; an empty list would fail, as
        // nothing in it can be held.
        if (!ARights)
            return true;
        // One match is enough. For the list 23110 and 22500 a caller with 22500 alone passes; for
        // 23110 alone the same caller does not.
        for (const TKalmoraRight &r : *ARights)
            if ((r.Module == OthersServicesRight && OthersServices) || (r.Module == BookStatusRight && BookStatus)
                || (r.Module == AmountsRight && Amounts))
                return true;
        return false;
    }
};

// The written columns whose values differ from the stored row's; nullopt when it is not stored.
std::optional<QStringList> ChangedColumns(QSqlDatabase &db, const TRowWrite &AWrite, TServiceOwner &AOwner)
{
    // The owner columns are read along with the written ones, because a write need not name them
    // and the owner must be known whatever it changes.
    const std::optional<QHash<QString, QVariant>> stored =
        AWrite.Stored(db, QStringList{QStringLiteral("PROVIDER_ID"), QStringLiteral("APPOINTMENT_ID"),
                                      QStringLiteral("INCIDENT_ID")}
                              + AWrite.Columns);
    // AOwner is left as it was here, so the caller must look at the result before using it.
    if (!stored)
        return std::nullopt;
    AOwner = {VarToInt(stored->value(QStringLiteral("PROVIDER_ID"))), VarToInt(stored->value(QStringLiteral("APPOINTMENT_ID"))),
              VarToInt(stored->value(QStringLiteral("INCIDENT_ID")))};
    QStringList changed;
    // Columns and Values run side by side by index, and the stored row is looked up by upper-case
    // name. A column sent back with its stored value drops out, so a save of the whole row is
    // judged by what it alters.
    for (qsizetype i = 0; i < AWrite.Columns.size(); ++i)
        if (!SameStoredValue(stored->value(AWrite.Columns[i].toUpper()), AWrite.Values.value(i)))
            changed << AWrite.Columns[i].toUpper();
    return changed;
}

// The caller's rights the rules ask, read once before a database run.
TCallerRights RightsOf(TKalmoraServer &server, const TKalmoraServerSession &ASession)
{
    // Read through the server and the session, which the checks run later do not have: they get
    // just the open database and this copy.
    TCallerRights rights;
    rights.Provider = CallerProvider(server, ASession);
    rights.OthersServices = server.HasRight(ASession, {OthersServicesRight}, KalmoraRightBits::Access);
    rights.BookStatus = server.HasRight(ASession, {BookStatusRight}, KalmoraRightBits::Access);
    rights.Amounts = KalmoraServicePosting::MayChangeAmounts(server, ASession);
    return rights;
}

// Judges a write in three steps: the owner as stored, the owner as it would become, then the
// money. It returns quietly when the write may go on and raises otherwise.
void CheckRowWrite(QSqlDatabase &db, const TCallerRights &ARights, const TRowWrite &AWrite)
{
    // A new service comes through the posting, which refuses a row insert.
    if (AWrite.Kind == TRowWrite::TKind::Insert)
        return;
    TServiceOwner owner;
    const std::optional<QStringList> changed = ChangedColumns(db, AWrite, owner);
    // A row that is not stored has no owner to check. An update that changes no posted column,
    // such as one of the registry submission, passes as well; a deletion goes on to the owner
    // check even though it changes nothing.
    if (!changed || (AWrite.Kind == TRowWrite::TKind::Update && std::none_of(changed->begin(), changed->end(), PostedColumn)))
        return;
    // The stored owner comes first, so writing one's own provider into another's service does not
    // get round the rule.
    if (!ARights.HoldsOne(OwnerRights(db, ARights.Provider, owner)))
        throw Exception(OthersServicesRefusal);
    // A service handed to another provider or appointment is theirs to post.
    TServiceOwner after = owner;
    // Only a changed column replaces the stored value, so the owner after the write mixes new and
    // kept values.
    const auto moved = [&](const char *AColumn, int &AValue) {
        if (changed->contains(QLatin1String(AColumn)))
            AValue = VarToInt(AWrite.Written(QLatin1String(AColumn)));
    };
    moved("PROVIDER_ID", after.Provider);
    moved("APPOINTMENT_ID", after.Appointment);
    moved("INCIDENT_ID", after.Incident);
    // Example: provider 221 sets PROVIDER_ID to 305 on their own service. The first check passes,
    // this one asks for 23110. The appointment and incident matter as well, since OwnerRights
    // offers 22500 only when all three fit together.
    if (!ARights.HoldsOne(OwnerRights(db, ARights.Provider, after)))
        throw Exception(OthersServicesRefusal);
    // Applies to one's own services too: owning a service does not give the right to change its
    // stored money.
    if (!ARights.Amounts && std::any_of(changed->begin(), changed->end(), MoneyColumn))
        throw Exception(AmountsRefusal);
}

} // namespace KalmoraServerPostingRightsArea

std::optional<std::vector<TKalmoraRight>> KalmoraServicePosting::OwnerRights(QSqlDatabase &db, int ACallerProvider,
                                                                             const TServiceOwner &AOwner)
{
    // Nullopt, not an empty list: HoldsOne passes the first and refuses the second.
    if (AOwner.Provider <= 0 || AOwner.Provider == ACallerProvider)
        return std::nullopt;
    // The right to others' services is in each list returned, and 22500 is only ever added to it.
    // ServicesWrite relies on this when it compares lists by their length.
    std::vector<TKalmoraRight> rights{{OthersServicesRight, KalmoraRightBits::Access}};
    // The book posts what the appointment stands for: its incident, given
    // by the provider of its column.
    if (AOwner.Appointment > 0
        && SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE "
                                    "A.ID = ? AND A.INCIDENT_ID = ? AND R.PROVIDER_ID = ?"),
                     {AOwner.Appointment, AOwner.Incident, AOwner.Provider})
                   .toInt()
               > 0)
        rights.push_back({BookStatusRight, KalmoraRightBits::Access});
    return rights;
}

TKalmoraAccess KalmoraServicePosting::NewServiceWrite(const TKalmoraAccess &ABase)
{
    using namespace KalmoraServerPostingRightsArea;
    // "CreateTransaction": the incident second, the provider sixth, the appointment twentieth.
    return ABase.And(Resolved([](QSqlDatabase &db, int AProvider, const QVariantList &AArgs) {
        // The braces follow TServiceOwner's order of provider, appointment, incident, not the
        // order of the call. A value absent from a short list is read as an empty variant.
        return OwnerRights(db, AProvider,
                           {VarToInt(AArgs.value(5)), VarToInt(AArgs.value(19)), VarToInt(AArgs.value(1))});
    }));
}

TKalmoraAccess KalmoraServicePosting::StoredServiceWrite(const TKalmoraAccess &ABase)
{
    using namespace KalmoraServerPostingRightsArea;
    return ABase.And(Resolved([](QSqlDatabase &db, int AProvider, const QVariantList &AArgs) {
        // The ID in first place is all that is taken from the call; the owner is read from the
        // stored row.
        return StoredServiceRights(db, AProvider, AArgs.value(0));
    }));
}

TKalmoraAccess KalmoraServicePosting::BatchWrite(const TKalmoraAccess &ABase)
{
    // The batch's services still open.
    return ServicesWrite(ABase, [](QSqlDatabase &db, const QVariantList &AArgs) {
        // A service whose BATCH_COMMITTED is null counts as open. Committed ones are left out, so
        // they add no right to the call.
        return StoredOwners(db,
                            QStringLiteral("SELECT ID FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND "
                                           "COALESCE(BATCH_COMMITTED, 'N') <> 'Y' ORDER BY ID"),
                            {VarToInt(AArgs.value(0))});
    });
}

TKalmoraAccess KalmoraServicePosting::ServicesWrite(const TKalmoraAccess &ABase, TWrittenServices AServices)
{
    using namespace KalmoraServerPostingRightsArea;
    // Each service's rights hold one list within the other (23110, or 23110
    // and 22500): the shortest asks for them all.
    return ABase.And(Resolved([AServices](QSqlDatabase &db, int AProvider, const QVariantList &AArgs) {
        // Example: one service asks for 23110 or 22500, another for 23110 alone. The one-entry
        // list wins, and whoever meets it meets the longer one too. Services asking for nothing
        // are skipped, and if none asks, the result stays nullopt.
        TResolved needed;
        for (const TServiceOwner &owner : AServices(db, AArgs))
            if (const TResolved rights = OwnerRights(db, AProvider, owner); rights && (!needed || rights->size() < needed->size()))
                needed = rights;
        return needed;
    }));
}

std::vector<KalmoraServicePosting::TServiceOwner> KalmoraServicePosting::StoredOwners(QSqlDatabase &db,
                                                                                      const QList<int> &AServices)
{
    std::vector<TServiceOwner> owners;
    // The result may be shorter than the list of IDs, so the two must not be matched by index.
    for (int service : AServices)
        if (const std::optional<TServiceOwner> owner = KalmoraServerPostingRightsArea::StoredOwner(db, service))
            owners.push_back(*owner);
    return owners;
}

std::vector<KalmoraServicePosting::TServiceOwner> KalmoraServicePosting::StoredOwners(QSqlDatabase &db, const QString &ASql,
                                                                                      const QVariantList &ABinds)
{
    QList<int> services;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    // The IDs are gathered first and each owner is then read by its own query, so ASql needs to
    // give just the ID as its first column.
    while (q.next())
        services << VarToInt(q.value(0));
    return StoredOwners(db, services);
}

bool KalmoraServicePosting::MayChangeAmounts(TKalmoraServer &server, const TKalmoraServerSession &ASession)
{
    // Asked here for both the row guard and the callers of CheckChargeLine, which takes the answer
    // as a flag.
    return server.HasRight(ASession, {AmountsRight}, KalmoraRightBits::Access);
}

QString KalmoraServicePosting::ClientOnlyFeeCondition(const QString &AService)
{
    // A null flag counts as not restricted, and a service whose fee is not found does not meet the
    // condition. The alias CTF is the inner query's own, so AService must be a different one.
    return QStringLiteral("EXISTS (SELECT 1 FROM FEE CTF WHERE CTF.ID = %1.FEE_ID AND COALESCE(CTF.CHARGEABLE_TO_CLIENT, "
                          "'N') = 'Y')")
        .arg(AService);
}

void KalmoraServicePosting::CheckChargeLine(QSqlDatabase &db, bool AMayChangeAmounts, const QVariantList &ALine)
{
    // The split is worked out only for a caller without the right, while the two checks below hold
    // for everyone.
    if (!AMayChangeAmounts && !KalmoraServerPostingRightsArea::SplitsItsService(db, ALine))
        throw Exception(KalmoraServerPostingRightsArea::AmountsRefusal);
    // Counts 1 when the party differs from the incident's client and the fee is the client's
    // alone, so the client's own line passes. The condition's default alias T is the one this
    // query gives SERVICE_TRANSACTION. In the next query the party is bound first, because its
    // placeholder comes first there.
    if (SQLScalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID "
                                 "WHERE T.ID = ? AND I.CLIENT_ID <> ? AND %1")
                      .arg(ClientOnlyFeeCondition()),
                  {VarToInt(ALine.value(0)), VarToInt(ALine.value(1))})
            .toInt()
        > 0)
        throw Exception(QStringLiteral("The fee of service %1 is chargeable to the client only.").arg(VarToInt(ALine.value(0))));
    // A payor that requires the incident's physician is charged nothing for
    // an incident that names none, whichever screen posts it.
    if (SQLScalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN PAYOR "
                                 "PY ON PY.ID = ? WHERE T.ID = ? AND I.CLIENT_ID <> PY.ID AND "
                                 "PY.INCIDENT_PHYSICIAN_REQUIRED = 'Y' AND NOT EXISTS (SELECT 1 FROM CONTACT D WHERE D.ID = "
                                 "I.INCIDENT_DOCTORID)"),
                  {VarToInt(ALine.value(1)), VarToInt(ALine.value(0))})
            .toInt()
        > 0)
        throw Exception(IncidentPhysicianRequiredText());
}

void KalmoraServicePosting::CheckNotCommitted(QSqlDatabase &db, const QVariant &AService)
{
    // A null flag reads as N, and a service that is not found gives no Y either, so both pass.
    if (SQLScalar(db, QStringLiteral("SELECT COALESCE(BATCH_COMMITTED, 'N') FROM SERVICE_TRANSACTION WHERE ID = ?"),
                  {VarToInt(AService)})
            .toString()
        == QLatin1String("Y"))
        throw Exception(QStringLiteral("Service %1 is posted: its charge lines and splits change by editing the service.")
                            .arg(VarToInt(AService)));
}

KalmoraServicePosting::TPosterCheck KalmoraServicePosting::PosterCheck(TKalmoraServer &server,
                                                                      const TKalmoraServerSession &ASession)
{
    using namespace KalmoraServerPostingRightsArea;
    // Read now and copied into the returned check, which can then run inside the caller's
    // transaction without asking the server again.
    const TCallerRights rights = RightsOf(server, ASession);
    return [rights](QSqlDatabase &db, const TServiceOwner &AOwner) {
        if (!rights.HoldsOne(OwnerRights(db, rights.Provider, AOwner)))
            throw Exception(OthersServicesRefusal);
    };
}

TKalmoraServer::TRowGuard KalmoraServicePosting::ServiceRowGuard(TKalmoraServer &server,
                                                                 const TKalmoraServerSession &ASession)
{
    using namespace KalmoraServerPostingRightsArea;
    // One reading of the rights serves each row the guard is given, while the row's owner is read
    // afresh every time.
    const TCallerRights rights = RightsOf(server, ASession);
    return [rights](QSqlDatabase &db, const TRowWrite &AWrite) { CheckRowWrite(db, rights, AWrite); };
}
