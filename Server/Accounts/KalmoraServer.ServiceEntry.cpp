// Service entry on the development server: what the new-service dialog reads
// to pre-fill an entry (the last services of an incident, an appointment's
// service), the charges of a fee or package, the services already charged,
// the incident's paying parties and office taxes, the pre-posting check and
// the commit of one posted transaction; for editing a posted service its
// row, shares and splits, what hangs on it, its deletion and its update in
// place.
//
// Postings of a batch are not part of the account until "CommitTransaction"
// (or the batch's commit) marks them: the lists of charged services show
// committed ones and services posted outside any batch.
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.ChargeRules.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.PostingRights.h"

#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace KalmoraServerServiceEntryArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::CatalogueRows;
using KalmoraServerAreaHelpers::CatalogueRowsOfID;
using KalmoraServerAreaHelpers::IsYes;
using TRow = QHash<QString, QVariant>;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// Rows built here, sent with the fields the catalogue declares for the
// function (a field a row does not name is Null).
QByteArray RowsStream(TKalmoraServer &server, QSqlDatabase &db, const TCall &call, const QString &AService,
                      const QString &AFunc, const QList<TRow> &ARows)
{
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(AService, AFunc);
    QStringList selects;
    QVariantList binds;
    const auto marks = [&fields]() {
        QStringList m;
        for (int i = 0; i < fields.size(); ++i)
            m << QStringLiteral("?");
        return m.join(QStringLiteral(", "));
    }();
    for (const TRow &row : ARows) {
        selects << QStringLiteral("SELECT ") + marks;
        for (const TSOAFieldInfo &f : fields)
            binds << row.value(f.Name.toUpper());
    }
    if (selects.isEmpty()) {
        QStringList nulls;
        for (int i = 0; i < fields.size(); ++i)
            nulls << QStringLiteral("NULL");
        selects << QStringLiteral("SELECT %1 WHERE 0").arg(nulls.join(QStringLiteral(", ")));
    }
    return server.QueryStream(db, selects.join(QStringLiteral(" UNION ALL ")), binds, fields, call.DefinitionsOnly());
}

// The first record of a statement as name/value pairs, empty when none.
TRow FirstRecord(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    TRow row;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), q.value(i));
    return row;
}

QList<TRow> AllRecords(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    QList<TRow> rows;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    while (q.next()) {
        TRow row;
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), q.value(i));
        rows << row;
    }
    return rows;
}

QString Flag(const QVariant &AValue)
{
    return BoolToYN(IsYes(AValue));
}

QString IsoDate(const QVariant &AValue)
{
    const QDate d = AValue.toDate();
    return d.isValid() ? d.toString(Qt::ISODate) : QDate::currentDate().toString(Qt::ISODate);
}

// A column of the table when it has one, else the fallback expression.
QString ColumnOr(QSqlDatabase &db, const QString &ATable, const QString &AColumn, const QString &AAlias,
                 const QString &AFallback = QStringLiteral("NULL"))
{
    return TKalmoraServer::TableColumns(db, ATable).contains(AColumn) ? AAlias + QLatin1Char('.') + AColumn : AFallback;
}

// What the fee itself brings to a charge (its flags, counts, description).
TRow FeeFacts(QSqlDatabase &db, int AFeeID)
{
    return FirstRecord(
        db,
        QStringLiteral("SELECT F.ID AS FEE_ID, F.DESCRIPTION, F.CAN_MODIFY_DESCRIPTION, F.DURATION, F.VISITS, F.QUANTITY, "
                       "F.UNITS, F.UNIT_DURATION, F.EXTENSIONTYPE_ID, F.PROGRESSNOTE_REQUIRED, F.SPLITINFO_REQUIRED, "
                       "F.TIMED_FEECODE, F.IS_PACKAGE, %1 AS CLIENT_ONLY, %2 AS MODIFIER1, %3 AS MODIFIER2 FROM FEE F "
                       "WHERE F.ID = ?")
            .arg(ColumnOr(db, QStringLiteral("FEE"), QStringLiteral("CLIENT_ONLY"), QStringLiteral("F"),
                          QStringLiteral("'N'")),
                 ColumnOr(db, QStringLiteral("FEE"), QStringLiteral("MODIFIER1"), QStringLiteral("F")),
                 ColumnOr(db, QStringLiteral("FEE"), QStringLiteral("MODIFIER2"), QStringLiteral("F"))),
        {AFeeID});
}

// The client, the client's name and the incident's office.
TRow IncidentFacts(QSqlDatabase &db, int AIncidentID)
{
    return FirstRecord(db,
                       QStringLiteral("SELECT I.ID AS INCIDENT_ID, I.CLIENT_ID, COALESCE(C.DISPLAY_NAME, C.LAST_NAME) AS "
                                      "CLIENT_NAME, COALESCE(I.BILLINGLOCATION_ID, 0) AS INCIDENT_LOCATIONID, "
                                      "I.PRIMARY_PROVIDERID, I.BILLING_PROVIDERID, I.SERVICELOCATION_ID, I.FEE_ID, "
                                      "I.DISCHARGE_DATE FROM INCIDENT I LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE "
                                      "I.ID = ?"),
                       {AIncidentID});
}

// The quality measures attached to an incident: the service entry offers
// the forced measure entry only for an incident that has some.
int MeasureCount(QSqlDatabase &db, int AIncidentID)
{
    const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_MEASURE"));
    if (AIncidentID <= 0 || !columns.contains(QLatin1String("INCIDENT_ID")))
        return 0;
    return SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM INCIDENT_MEASURE WHERE INCIDENT_ID = ?%1")
                         .arg(columns.contains(QLatin1String("DELETED")) ? QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'")
                                                                         : QString()),
                     {AIncidentID})
        .toInt();
}

// The charges a fee or a package makes, one per fee of a package, with the
// counts the package or the fee gives.
QList<TRow> FeeCharges(QSqlDatabase &db, int AFeeID)
{
    QList<TRow> charges;
    const TRow fee = FeeFacts(db, AFeeID);
    if (fee.isEmpty())
        return charges;
    if (IsYes(fee.value(QStringLiteral("IS_PACKAGE")))) {
        const QList<TRow> items = AllRecords(
            db,
            QStringLiteral("SELECT FEE_ID, DURATION, VISITS, QUANTITY, UNITS, UNIT_DURATION, MODIFIER_CODE1, MODIFIER_CODE2, "
                           "MODIFIER_CODE3, MODIFIER_CODE4 FROM FEE_PACKAGE WHERE PACKAGE_ID = ? AND COALESCE(DELETED, "
                           "'N') <> 'Y' ORDER BY ORDINAL, ID"),
            {AFeeID});
        for (const TRow &item : items) {
            TRow row = FeeFacts(db, VarToInt(item.value(QStringLiteral("FEE_ID"))));
            if (row.isEmpty())
                continue;
            for (const char *c : {"DURATION", "VISITS", "QUANTITY", "UNITS", "UNIT_DURATION"})
                if (!item.value(QLatin1String(c)).isNull())
                    row.insert(QLatin1String(c), item.value(QLatin1String(c)));
            for (int i = 1; i <= 4; ++i)
                row.insert(QStringLiteral("MODIFIER_CODE%1").arg(i), item.value(QStringLiteral("MODIFIER_CODE%1").arg(i)));
            row.insert(QStringLiteral("FEEPACKAGE_ID"), AFeeID);
            row.insert(QStringLiteral("PACKAGE_ID"), AFeeID);
            row.insert(QStringLiteral("PACKAGE_DESCRIPTION"), fee.value(QStringLiteral("DESCRIPTION")));
            charges << row;
        }
        return charges;
    }
    TRow row = fee;
    row.insert(QStringLiteral("MODIFIER_CODE1"), fee.value(QStringLiteral("MODIFIER1")));
    row.insert(QStringLiteral("MODIFIER_CODE2"), fee.value(QStringLiteral("MODIFIER2")));
    row.insert(QStringLiteral("FEEPACKAGE_ID"), 0);
    charges << row;
    return charges;
}

// ---------------------------------------------------------------- pre-filling

// The progress note an entry is charged from; its incident becomes the
// entry's (a note that does not exist or belongs to another incident is
// refused rather than charged elsewhere).
TRow EntryNote(QSqlDatabase &db, int ANote, int &AIncident)
{
    const TRow note = FirstRecord(
        db, QStringLiteral("SELECT INCIDENT_ID, SERVICE_DATE, PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = ?"), {ANote});
    if (note.isEmpty())
        throw Exception(QStringLiteral("Progress note %1 not found.").arg(ANote));
    const int noteIncident = VarToInt(note.value(QStringLiteral("INCIDENT_ID")));
    if (AIncident > 0 && noteIncident != AIncident)
        throw Exception(QStringLiteral("Progress note %1 does not belong to incident %2.").arg(ANote).arg(AIncident));
    AIncident = noteIncident;
    return note;
}

// The appointment an entry is charged from, with its provider, treatment place and home visit flag.
TRow EntryAppointment(QSqlDatabase &db, int AAppt)
{
    return FirstRecord(db,
                       QStringLiteral("SELECT A.ID, A.INCIDENT_ID, A.CLIENT_ID, A.APPOINTMENT_DATE, A.FEE_ID, "
                                      "A.DURATION, R.PROVIDER_ID, A.LOCATION_ID, %1 AS TREATMENTLOCATION_ID, %2 "
                                      "AS AT_HOME FROM APPOINTMENT A LEFT JOIN RESOURCE R ON R.ID = "
                                      "A.RESOURCE_ID WHERE A.ID = ?")
                           .arg(ColumnOr(db, QStringLiteral("APPOINTMENT"), QStringLiteral("TREATMENTLOCATION_ID"),
                                         QStringLiteral("A")),
                                ColumnOr(db, QStringLiteral("APPOINTMENT"), QStringLiteral("AT_HOME"), QStringLiteral("A"))),
                       {AAppt});
}

// The client's newest open incident, else their newest one.
int NewestIncident(QSqlDatabase &db, int AClient)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ? ORDER BY CASE WHEN DISCHARGE_DATE IS "
                                    "NULL THEN 0 ELSE 1 END, ID DESC LIMIT 1"),
                     {AClient})
        .toInt();
}

// What every row of an entry says: the incident with its client, providers
// and offices, or only the client without an incident.
TRow EntryBase(QSqlDatabase &db, int AIncident, int AClient, const TRow &AFacts)
{
    TRow base;
    base.insert(QStringLiteral("INCIDENT_ID"), AIncident > 0 ? QVariant(AIncident) : QVariant());
    if (!AFacts.isEmpty()) {
        for (const char *c : {"CLIENT_ID", "CLIENT_NAME", "INCIDENT_LOCATIONID"})
            base.insert(QLatin1String(c), AFacts.value(QLatin1String(c)));
        base.insert(QStringLiteral("PROVIDER_ID"), AFacts.value(QStringLiteral("PRIMARY_PROVIDERID")));
        base.insert(QStringLiteral("BILLINGPROVIDER_ID"), AFacts.value(QStringLiteral("BILLING_PROVIDERID")));
        base.insert(QStringLiteral("SERVICELOCATION_ID"), AFacts.value(QStringLiteral("SERVICELOCATION_ID")));
    } else if (AClient > 0) {
        base.insert(QStringLiteral("CLIENT_ID"), AClient);
        base.insert(QStringLiteral("CLIENT_NAME"),
                    SQLScalar(db, QStringLiteral("SELECT COALESCE(DISPLAY_NAME, LAST_NAME) FROM CONTACT WHERE ID = ?"),
                              {AClient}));
    }
    return base;
}

// The incident's last committed service, all of its package when it was
// one; none when the incident has no service yet.
std::optional<QList<TRow>> LastServices(QSqlDatabase &db, int AIncident)
{
    const TRow last = FirstRecord(db,
                                  QStringLiteral("SELECT ID, GROUP_INDEX, FEEPACKAGE_ID FROM SERVICE_TRANSACTION "
                                                 "WHERE INCIDENT_ID = ? AND (BATCH_COMMITTED = 'Y' OR BATCH_ID IS NULL) "
                                                 "ORDER BY ID DESC LIMIT 1"),
                                  {AIncident});
    if (last.isEmpty())
        return std::nullopt;
    const int package = VarToInt(last.value(QStringLiteral("FEEPACKAGE_ID")));
    const int group = VarToInt(last.value(QStringLiteral("GROUP_INDEX")));
    const QString pick = QStringLiteral(
        "SELECT FEE_ID, FEEPACKAGE_ID, PROVIDER_ID, BILLINGPROVIDER_ID, SERVICELOCATION_ID, "
        "TREATMENTLOCATION_ID, AT_HOME, DURATION, VISITS, QUANTITY, UNITS, MODIFIER1, MODIFIER2, MODIFIER3, "
        "MODIFIER4, ALLOW_COMPENSATION, PROGRESSNOTE_REQUIRED, DESCRIPTION FROM SERVICE_TRANSACTION WHERE ");
    return package > 0 && group > 0
               ? AllRecords(db,
                            pick + QStringLiteral("INCIDENT_ID = ? AND GROUP_INDEX = ? AND "
                                                  "(BATCH_COMMITTED = 'Y' OR BATCH_ID IS NULL) ORDER BY ID"),
                            {AIncident, group})
               : AllRecords(db, pick + QStringLiteral("ID = ?"), {last.value(QStringLiteral("ID"))});
}

// The services to start from: (fee, values taken over from a posting). An
// appointment gives its own service; else the incident's last one; else
// the incident's own fee.
QList<TRow> EntrySeeds(QSqlDatabase &db, int AApptID, const TRow &AAppt, int AIncident, const TRow &AFacts)
{
    if (!AAppt.isEmpty() && VarToInt(AAppt.value(QStringLiteral("FEE_ID"))) > 0) {
        TRow s;
        s.insert(QStringLiteral("FEE_ID"), AAppt.value(QStringLiteral("FEE_ID")));
        s.insert(QStringLiteral("PROVIDER_ID"), AAppt.value(QStringLiteral("PROVIDER_ID")));
        s.insert(QStringLiteral("SERVICE_DATE"), IsoDate(AAppt.value(QStringLiteral("APPOINTMENT_DATE"))));
        s.insert(QStringLiteral("APPOINTMENT_ID"), AApptID);
        s.insert(QStringLiteral("TREATMENTLOCATION_ID"), AAppt.value(QStringLiteral("TREATMENTLOCATION_ID")));
        s.insert(QStringLiteral("AT_HOME"), Flag(AAppt.value(QStringLiteral("AT_HOME"))));
        return {s};
    }
    if (AIncident <= 0)
        return {};
    if (std::optional<QList<TRow>> last = LastServices(db, AIncident))
        return *last;
    if (VarToInt(AFacts.value(QStringLiteral("FEE_ID"))) <= 0)
        return {};
    TRow s;
    s.insert(QStringLiteral("FEE_ID"), AFacts.value(QStringLiteral("FEE_ID")));
    return {s};
}

// The charges a seed's fee makes: a single fee that is a package expands
// into its fees; a fee of a package keeps the package.
QList<TRow> SeedCharges(QSqlDatabase &db, const TRow &ASeed)
{
    const int feeID = VarToInt(ASeed.value(QStringLiteral("FEE_ID")));
    const int package = VarToInt(ASeed.value(QStringLiteral("FEEPACKAGE_ID")));
    const TRow fee = FeeFacts(db, feeID);
    if (fee.isEmpty())
        return {};
    if (package <= 0 && IsYes(fee.value(QStringLiteral("IS_PACKAGE"))))
        return FeeCharges(db, feeID);
    TRow c = FeeCharges(db, feeID).value(0);
    if (package > 0) {
        c.insert(QStringLiteral("FEEPACKAGE_ID"), package);
        c.insert(QStringLiteral("PACKAGE_ID"), package);
        c.insert(QStringLiteral("PACKAGE_DESCRIPTION"),
                 SQLScalar(db, QStringLiteral("SELECT DESCRIPTION FROM FEE WHERE ID = ?"), {package}));
    }
    return {c};
}

// One row of the entry: the base, the charge's fee defaults, and what the
// posting or the appointment says over them.
TRow EntryRow(const TRow &ABase, const TRow &ACharge, const TRow &ASeed)
{
    TRow row = ABase;
    row.insert(QStringLiteral("FEE_ID"), ACharge.value(QStringLiteral("FEE_ID")));
    row.insert(QStringLiteral("FEE_DESCRIPTION"), ACharge.value(QStringLiteral("DESCRIPTION")));
    for (const char *k : {"FEEPACKAGE_ID", "PACKAGE_ID", "PACKAGE_DESCRIPTION", "DURATION", "VISITS", "QUANTITY",
                          "UNITS", "UNIT_DURATION", "CAN_MODIFY_DESCRIPTION", "PROGRESSNOTE_REQUIRED",
                          "SPLITINFO_REQUIRED", "CLIENT_ONLY"})
        row.insert(QLatin1String(k), ACharge.value(QLatin1String(k)));
    row.insert(QStringLiteral("FEE_EXTENSIONTYPEID"), ACharge.value(QStringLiteral("EXTENSIONTYPE_ID")));
    row.insert(QStringLiteral("TIMED_FEECODE"), Flag(ACharge.value(QStringLiteral("TIMED_FEECODE"))));
    for (int i = 1; i <= 4; ++i)
        row.insert(QStringLiteral("MODIFIER_CODE%1").arg(i), ACharge.value(QStringLiteral("MODIFIER_CODE%1").arg(i)));
    for (auto it = ASeed.cbegin(); it != ASeed.cend(); ++it) {
        const QString k = it.key();
        if (k == QLatin1String("FEE_ID") || k == QLatin1String("FEEPACKAGE_ID") || it.value().isNull())
            continue;
        if (k.startsWith(QLatin1String("MODIFIER")) && !k.startsWith(QLatin1String("MODIFIER_CODE")))
            row.insert(QStringLiteral("MODIFIER_CODE") + k.right(1), it.value());
        else if (k == QLatin1String("DESCRIPTION"))
            row.insert(QStringLiteral("FEE_DESCRIPTION"), it.value());
        else
            row.insert(k, it.value());
    }
    return row;
}

// "LastTransaction" (ApptID, ProgressNoteID, ClientID, IncidentID,
// CheckModifiers, UserID): the services an entry starts from. An
// appointment gives its own service; else the incident's (or the client's
// newest open incident's) last committed service, all of its package when
// it was one; else the incident's own fee. A new entry is for today; one
// charged from a progress note is for the note's incident, date and
// provider.
TSOAReply LastTransaction(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ApptID"), QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"),
                       QStringLiteral("IncidentID"), QStringLiteral("CheckModifiers"), QStringLiteral("UserID")});
    const int appt = VarToInt(call.Param(QStringLiteral("ApptID")));
    const int note = VarToInt(call.Param(QStringLiteral("ProgressNoteID")));
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const TRow noteRow = note > 0 ? EntryNote(db, note, incident) : TRow();
        const TRow apptRow = appt > 0 ? EntryAppointment(db, appt) : TRow();
        if (incident <= 0 && !apptRow.isEmpty())
            incident = VarToInt(apptRow.value(QStringLiteral("INCIDENT_ID")));
        if (incident <= 0 && client > 0)
            incident = NewestIncident(db, client);
        const TRow facts = incident > 0 ? IncidentFacts(db, incident) : TRow();
        TRow base = EntryBase(db, incident, client, facts);
        if (VarToInt(base.value(QStringLiteral("CLIENT_ID"))) <= 0) {
            reply.ResultStream = RowsStream(server, db, call, Lookup, QStringLiteral("LastTransaction"), {});
            return;
        }
        base.insert(QStringLiteral("SERVICE_DATE"), QDate::currentDate().toString(Qt::ISODate));
        base.insert(QStringLiteral("MEASURE_COUNT"), MeasureCount(db, incident));
        base.insert(QStringLiteral("ALLOW_COMPENSATION"), QStringLiteral("Y"));

        QList<TRow> rows;
        for (const TRow &seed : EntrySeeds(db, appt, apptRow, incident, facts))
            for (const TRow &charge : SeedCharges(db, seed))
                rows << EntryRow(base, charge, seed);
        if (rows.isEmpty())
            rows << base;
        for (TRow &row : rows) {
            if (!noteRow.value(QStringLiteral("SERVICE_DATE")).isNull())
                row.insert(QStringLiteral("SERVICE_DATE"), IsoDate(noteRow.value(QStringLiteral("SERVICE_DATE"))));
            if (VarToInt(noteRow.value(QStringLiteral("PROVIDER_ID"))) > 0)
                row.insert(QStringLiteral("PROVIDER_ID"), noteRow.value(QStringLiteral("PROVIDER_ID")));
        }
        reply.ResultStream = RowsStream(server, db, call, Lookup, QStringLiteral("LastTransaction"), rows);
    });
    return reply;
}

// "SERVICE_CHARGE" (IncidentID, FeeID, ServiceDate, CheckModifiers,
// TransactionID): the charges of a fee, one per fee of a package.
TSOAReply ServiceCharge(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("ServiceDate"),
                       QStringLiteral("CheckModifiers"), QStringLiteral("TransactionID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int fee = VarToInt(call.Param(QStringLiteral("FeeID")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const TRow facts = IncidentFacts(db, incident);
        QList<TRow> rows;
        for (TRow c : FeeCharges(db, fee)) {
            for (const char *k : {"CLIENT_ID", "CLIENT_NAME", "INCIDENT_LOCATIONID"})
                c.insert(QLatin1String(k), facts.value(QLatin1String(k)));
            c.insert(QStringLiteral("MEASURE_COUNT"), MeasureCount(db, incident));
            c.insert(QStringLiteral("ALLOW_COMPENSATION"), QStringLiteral("Y"));
            c.insert(QStringLiteral("TIMED_FEECODE"), Flag(c.value(QStringLiteral("TIMED_FEECODE"))));
            rows << c;
        }
        reply.ResultStream = RowsStream(server, db, call, Operation, QStringLiteral("SERVICE_CHARGE"), rows);
    });
    return reply;
}

// ---------------------------------------------------------------- the incident's services and parties

// "CURRENT_TRANSACTIONS" (IncidentID, TransactionID[, BatchID]): the
// committed services of the incident but the one being edited (and those of
// the caller's own batch not yet committed), with who they were charged to
// and their count in the fee's unit.
TSOAReply CurrentTransactions(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"), QStringLiteral("BatchID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int transaction = VarToInt(call.Param(QStringLiteral("TransactionID")));
    const int batch = call.HasParam(QStringLiteral("BatchID")) ? VarToInt(call.Param(QStringLiteral("BatchID"))) : 0;
    return CatalogueRows(server, call, Operation, QStringLiteral("CURRENT_TRANSACTIONS"),
        QStringLiteral(
            "SELECT T.ID, T.SERVICE_DATE, (SELECT GROUP_CONCAT(N, ', ') FROM (SELECT COALESCE(C.DISPLAY_NAME, "
            "C.COMPANY_NAME, C.LAST_NAME) AS N FROM TRANSACTION_FEE X JOIN CONTACT C ON C.ID = X.PARTY_ID WHERE "
            "X.TRANSACTION_ID = T.ID AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY X.ID)) AS CHARGED_TO, CASE COALESCE(T.EXTENSIONTYPE_ID, "
            "F.EXTENSIONTYPE_ID) WHEN 7 THEN T.QUANTITY WHEN 9 THEN T.DURATION WHEN 10 THEN T.UNITS ELSE "
            "T.VISITS END AS TRANS_COUNT, CASE COALESCE(T.EXTENSIONTYPE_ID, F.EXTENSIONTYPE_ID) WHEN 7 THEN 'I' "
            "WHEN 9 THEN 'M' WHEN 10 THEN 'U' ELSE 'V' END AS COUNT_TYPE, F.CODE AS FEE_CODE, T.DESCRIPTION AS "
            "FEE_DESCRIPTION, COALESCE(P.DISPLAY_NAME, P.LAST_NAME) AS PROVIDER, T.AMOUNT, T.VISITS FROM "
            "SERVICE_TRANSACTION T LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN CONTACT P ON P.ID = T.PROVIDER_ID "
            "WHERE T.INCIDENT_ID = ? AND T.ID <> ? AND (T.BATCH_COMMITTED = 'Y' OR T.BATCH_ID IS NULL OR (? > 0 AND "
            "T.BATCH_ID = ?)) ORDER BY T.SERVICE_DATE, T.ID"),
        {incident, transaction, batch, batch});
}

// "INCIDENT_TAXES" (IncidentID, FeeID, Amount): every tax of the incident's
// office in one order, with its amount on Amount when the fee is taxed
// there (0 otherwise, and for FeeID -1), rounded to the cent.
TSOAReply IncidentTaxes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("Amount")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int fee = VarToInt(call.Param(QStringLiteral("FeeID")));
    const Currency amount = VarToCurrency(call.Param(QStringLiteral("Amount")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const int location = VarToInt(IncidentFacts(db, incident).value(QStringLiteral("INCIDENT_LOCATIONID")));
        QList<TRow> rows;
        for (const TRow &t : AllRecords(db,
                                        QStringLiteral("SELECT X.ID, X.CODE, L.TAX_RATE, EXISTS (SELECT 1 FROM FEE_TAX "
                                                       "FT WHERE FT.FEE_ID = ? AND FT.LOCATION_ID = L.LOCATION_ID AND "
                                                       "FT.TAX_ID = X.ID) AS TAXED FROM LOCATION_TAX L JOIN TAX X ON "
                                                       "X.ID = L.TAX_ID WHERE L.LOCATION_ID = ? AND COALESCE(L.TAX_RATE, "
                                                       "0) > 0 ORDER BY X.CODE, X.ID"),
                                        {fee, location})) {
            Currency tax;
            if (fee > 0 && VarToInt(t.value(QStringLiteral("TAXED"))) == 1)
                tax = (amount * VarToCurrency(t.value(QStringLiteral("TAX_RATE"))) / Currency(100)).RoundTo(2);
            TRow row;
            row.insert(QStringLiteral("TAX_ID"), t.value(QStringLiteral("ID")));
            row.insert(QStringLiteral("TAX_CODE"), t.value(QStringLiteral("CODE")));
            row.insert(QStringLiteral("TAX_AMOUNT"), tax.ToString());
            rows << row;
        }
        reply.ResultStream = RowsStream(server, db, call, Operation, QStringLiteral("INCIDENT_TAXES"), rows);
    });
    return reply;
}

// "BILLINGRULE_PARTY" (IncidentID): the parties of the incident's rules in
// billing order, the client's own share among them as a charge splits it.
TSOAReply BillingRuleParty(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    return CatalogueRowsOfID(server, call, Operation, QStringLiteral("BILLINGRULE_PARTY"), QStringLiteral("IncidentID"),
        QStringLiteral("SELECT R.PARTY_ID, COALESCE(C.DISPLAY_NAME, C.COMPANY_NAME, R.PARTY_NAME), COALESCE(R.TAX_EXEMPT, "
            "'N') FROM (%1) R LEFT JOIN CONTACT C ON C.ID = R.PARTY_ID WHERE R.INCIDENT_ID = ? "
            "ORDER BY R.ORDINAL").arg(KalmoraChargeRules::IncidentRulesSql(incident)));
}

// ---------------------------------------------------------------- checking and committing

// "CheckTransaction" (transaction, incident, date, fee, billing provider):
// -1 no billing provider, -2 the incident was discharged before the date,
// -3 the fee was already charged on that day, else 0.
TSOAReply CheckTransaction(TKalmoraServer &server, TCall &call)
{
    const int transaction = VarToInt(call.Arg(0));
    const int incident = VarToStr(call.Arg(1)).trimmed().toInt();
    const QString date = IsoDate(call.Arg(2));
    const int fee = VarToInt(call.Arg(3));
    const int provider = VarToInt(call.Arg(4));
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        const TRow facts = IncidentFacts(db, incident);
        if (facts.isEmpty())
            throw Exception(QStringLiteral("Incident %1 not found.").arg(incident));
        const QString discharged = IsoDate(facts.value(QStringLiteral("DISCHARGE_DATE")));
        if (provider <= 0)
            answer = -1;
        else if (!facts.value(QStringLiteral("DISCHARGE_DATE")).isNull() && discharged <= date)
            answer = -2;
        else if (SQLScalar(db,
                           QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND FEE_ID = ? "
                                          "AND DATE(SERVICE_DATE) = DATE(?) AND ID <> ? AND COALESCE(BATCH_COMMITTED, "
                                          "'N') = 'Y'"),
                           {incident, fee, date, transaction})
                     .toInt()
                 > 0)
            answer = -3;
    });
    return Value(answer);
}

// "CommitTransaction" (transaction, "Y"/"N", forced measure entry): the
// posting and its charge lines become part of the account. The flag says whether the measure
// entry may follow (the edit of a posted service sends "N"); it never leaves
// a commit undone. It asks what every step of a posting asks.
TSOAReply CommitTransaction(TKalmoraServer &server, TCall &call)
{
    const int transaction = VarToInt(call.Arg(0));
    server.CheckMayPostServices(call.Session);
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        // Committed once: a commit sent again is told so, never answered as done.
        if (SQLScalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ? AND BATCH_COMMITTED = "
                                     "'Y' AND NOT EXISTS (SELECT 1 FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = "
                                     "SERVICE_TRANSACTION.ID AND COALESCE(F.POSTED, 'N') <> 'Y')"),
                      {transaction})
                .toInt()
            > 0)
            throw Exception(QStringLiteral("Service %1 is committed already.").arg(transaction));
        SQLExec(db, QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'Y' WHERE ID = ?"), {transaction});
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
        // Its charge lines are posted with it (the posters create them unposted).
        SQLExec(db, QStringLiteral("UPDATE TRANSACTION_FEE SET POSTED = 'Y' WHERE TRANSACTION_ID = ?"), {transaction});
    });
    if (changed == 0)
        throw Exception(QStringLiteral("Transaction %1 not found.").arg(transaction));
    return Value(changed);
}

// ---------------------------------------------------------------- editing a posted service

// "TRANSACTION" (TransactionID): the posted service as the edit dialog
// loads it, with what its fee and incident bring; no row when unknown.
TSOAReply TransactionRow(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TransactionID")});
    const int transaction = VarToInt(call.Param(QStringLiteral("TransactionID")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        QList<TRow> rows;
        const TRow t = FirstRecord(db, QStringLiteral("SELECT * FROM SERVICE_TRANSACTION WHERE ID = ?"), {transaction});
        if (!t.isEmpty()) {
            const TRow facts = IncidentFacts(db, VarToInt(t.value(QStringLiteral("INCIDENT_ID"))));
            const TRow fee = FeeFacts(db, VarToInt(t.value(QStringLiteral("FEE_ID"))));
            TRow row;
            for (const char *c : {"ID", "SERVICE_DATE", "INCIDENT_ID", "FEEPACKAGE_ID", "FEE_ID", "PROVIDER_ID",
                                  "SERVICELOCATION_ID", "DURATION", "VISITS", "QUANTITY", "UNITS", "ALLOW_COMPENSATION",
                                  "PROGRESSNOTE_REQUIRED", "APPOINTMENT_ID", "TREATMENTLOCATION_ID", "AT_HOME",
                                  "ORIGINAL_AMOUNT", "ORIGINAL_AMOUNT_4", "HOURLY_RATE", "EXTENSIONTYPE_ID",
                                  "BILLINGPROVIDER_ID"})
                row.insert(QLatin1String(c), t.value(QLatin1String(c)));
            row.insert(QStringLiteral("PACKAGE_ID"), t.value(QStringLiteral("FEEPACKAGE_ID")));
            if (VarToInt(t.value(QStringLiteral("FEEPACKAGE_ID"))) > 0)
                row.insert(QStringLiteral("PACKAGE_DESCRIPTION"),
                           SQLScalar(db, QStringLiteral("SELECT DESCRIPTION FROM FEE WHERE ID = ?"),
                                     {t.value(QStringLiteral("FEEPACKAGE_ID"))}));
            row.insert(QStringLiteral("FEE_DESCRIPTION"), t.value(QStringLiteral("DESCRIPTION")));
            row.insert(QStringLiteral("TOTAL_AMOUNT"), t.value(QStringLiteral("AMOUNT")));
            row.insert(QStringLiteral("TOTAL_AMOUNT_4"), t.value(QStringLiteral("AMOUNT_4")));
            for (int i = 1; i <= 4; ++i)
                row.insert(QStringLiteral("MODIFIER_CODE%1").arg(i), t.value(QStringLiteral("MODIFIER%1").arg(i)));
            for (const char *c : {"CLIENT_ID", "CLIENT_NAME", "INCIDENT_LOCATIONID"})
                row.insert(QLatin1String(c), facts.value(QLatin1String(c)));
            row.insert(QStringLiteral("LOCATION_ID"), facts.value(QStringLiteral("INCIDENT_LOCATIONID")));
            for (const char *c : {"UNIT_DURATION", "CAN_MODIFY_DESCRIPTION", "SPLITINFO_REQUIRED", "TIMED_FEECODE",
                                  "CLIENT_ONLY"})
                row.insert(QLatin1String(c), fee.value(QLatin1String(c)));
            row.insert(QStringLiteral("FEE_EXTENSIONTYPEID"), fee.value(QStringLiteral("EXTENSIONTYPE_ID")));
            row.insert(QStringLiteral("ENTRY_DATE"), t.value(QStringLiteral("CREATED_AT")));
            rows << row;
        }
        reply.ResultStream = RowsStream(server, db, call, Operation, QStringLiteral("TRANSACTION"), rows);
    });
    return reply;
}

// "SERVICE_SPLITINFO" (TransactionID): the provider splits of a posted
// service not deleted; without a transaction an empty table to fill.
TSOAReply ServiceSplitInfo(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TransactionID")});
    const int transaction = call.HasParam(QStringLiteral("TransactionID"))
                                ? VarToInt(call.Param(QStringLiteral("TransactionID")))
                                : 0;
    return CatalogueRows(server, call, Operation, QStringLiteral("SERVICE_SPLITINFO"),
        QStringLiteral("SELECT PROVIDER_ID, AMOUNT, AMOUNT_4, COALESCE(DELETED, 'N') FROM SERVICE_SPLITINFO WHERE "
            "TRANSACTION_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID"),
        {transaction});
}

// "TRANSACTION_FEE" (TransactionID): the shares the service was posted with.
TSOAReply TransactionFees(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, Operation, QStringLiteral("TRANSACTION_FEE"),
        QStringLiteral("TransactionID"),
        QStringLiteral("SELECT PARTY_ID, AMOUNT, AMOUNT_4, VISITS, UNITS, CLIENT_DEDUCTIBLE, CLIENT_COPAY, TAX_EXEMPT, "
            "PREDICTIVE_AMOUNT, PREDICTIVE_AMOUNT_4 FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ? AND "
            "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID"));
}

// "VALIDATE_TRANSACTION" (TransactionID, ShowPayments, ShowInvoices): the
// invoices (group 1) and payments (group 2) that hang on the service and a
// change of it would invalidate.
TSOAReply ValidateTransaction(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TransactionID"), QStringLiteral("ShowPayments"), QStringLiteral("ShowInvoices")});
    const int transaction = VarToInt(call.Param(QStringLiteral("TransactionID")));
    const int payments = IsYes(call.Param(QStringLiteral("ShowPayments"))) ? 1 : 0;
    const int invoices = IsYes(call.Param(QStringLiteral("ShowInvoices"))) ? 1 : 0;
    return CatalogueRows(server, call, Operation, QStringLiteral("VALIDATE_TRANSACTION"),
        QStringLiteral(
            "SELECT ? AS TRANSACTION_ID, 1 AS GROUPINDEX, I.INVOICE_NO AS TRANSACTION_NO, 'Invoice' AS DESCRIPTION, "
            "I.INVOICE_DATE AS TRANSACTION_DATE, I.AMOUNT FROM INVOICE I WHERE ? = 1 AND COALESCE(I.DELETED, 'N') "
            "<> 'Y' AND EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = I.ID AND L.TRANSACTION_ID = ?) "
            "UNION ALL SELECT ?, 2, H.ID, COALESCE(NULLIF(H.DESCRIPTION, ''), 'Payment'), H.PAYMENT_DATE, H.AMOUNT "
            "FROM PAYMENT_HEADER H WHERE ? = 1 AND EXISTS (SELECT 1 FROM PAYMENT P JOIN TRANSACTION_FEE X ON X.ID = "
            "P.TRANSACTIONFEE_ID WHERE P.PAYMENTHEADER_ID = H.ID AND X.TRANSACTION_ID = ? AND %1) ORDER BY 2, 3")
            .arg(KalmoraPaymentLedger::LiveLineCondition()),
        {transaction, invoices, transaction, transaction, payments, transaction});
}

// "DeleteTransaction" (transaction): the service goes with its fee lines,
// provider splits and the invoice lines that held it; what was paid on it
// becomes unapplied money again (an edit posts the service anew, and the
// user was told the payments would have to be applied again). The invoices
// that held it are invalidated, as the user agreed: left standing, their
// headers would keep the old amount and balance over the lines that remain.
TSOAReply DeleteTransaction(TKalmoraServer &server, TCall &call)
{
    const int transaction = VarToInt(call.Arg(0));
    server.CheckWriteRight(call.Session, QStringLiteral("SERVICE_TRANSACTION"), 4);
    int changed = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE COALESCE(DELETED, 'N') <> 'Y' AND ID IN "
                               "(SELECT INVOICE_ID FROM INVOICE_LINE WHERE TRANSACTION_ID = ? OR TRANSACTIONFEE_ID IN "
                               "(SELECT ID FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?))"),
                {transaction, transaction});
        changed = KalmoraPaymentLedger::RemoveService(db, transaction);
        if (changed == 0)
            throw Exception(QStringLiteral("Transaction %1 not found.").arg(transaction));
        SQLExec(db, QStringLiteral("DELETE FROM INVOICE_LINE WHERE TRANSACTION_ID = ?"), {transaction});
    });
    return Value(changed);
}

// "UpdateTransaction" (transaction, description, billing provider, location
// code, treatment location, at home, progress note required, modifiers 1 to
// 4, details changed): what does not touch the money, changed in place. The
// description, billing provider and modifiers print on invoices: they change
// only with "Y" for details changed, which also invalidates the invoices that
// hold the service (the user agreed to that); with "N" invoices stay as they are.
TSOAReply UpdateTransaction(TKalmoraServer &server, TCall &call)
{
    const int transaction = VarToInt(call.Arg(0));
    const bool details = IsYes(call.Arg(11));
    server.CheckWriteRight(call.Session, QStringLiteral("SERVICE_TRANSACTION"), 2);
    const auto id = [&call](int AIndex) {
        const int v = VarToInt(call.Arg(AIndex));
        return v > 0 ? QVariant(v) : QVariant();
    };
    int changed = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICELOCATION_ID = ?, TREATMENTLOCATION_ID = ?, "
                               "AT_HOME = ?, PROGRESSNOTE_REQUIRED = ? WHERE ID = ?"),
                {id(3), id(4), Flag(call.Arg(5)), Flag(call.Arg(6)), transaction});
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
        if (changed > 0 && details) {
            SQLExec(db,
                    QStringLiteral("UPDATE SERVICE_TRANSACTION SET DESCRIPTION = ?, BILLINGPROVIDER_ID = ?, "
                                   "MODIFIER1 = ?, MODIFIER2 = ?, MODIFIER3 = ?, MODIFIER4 = ? WHERE ID = ?"),
                    {VarToStr(call.Arg(1)), id(2), VarToStr(call.Arg(7)), VarToStr(call.Arg(8)),
                     VarToStr(call.Arg(9)), VarToStr(call.Arg(10)), transaction});
            SQLExec(db,
                    QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE COALESCE(DELETED, 'N') <> 'Y' AND ID IN "
                                   "(SELECT INVOICE_ID FROM INVOICE_LINE WHERE TRANSACTION_ID = ?)"),
                    {transaction});
        }
    });
    if (changed == 0)
        throw Exception(QStringLiteral("Transaction %1 not found.").arg(transaction));
    return Value(changed);
}

// ---------------------------------------------------------------- fee lookups

// "Fees" (country, office, amounts may be seen, packages too): "code -
// description=ID" of the fees offered at the office.
TSOAReply Fees(TKalmoraServer &server, TCall &call)
{
    const int country = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    const bool packages = VarToBool(call.Arg(3));
    return Value(NameValueLines(
        server,
        QStringLiteral("SELECT TRIM(COALESCE(CODE, '') || ' - ' || COALESCE(DESCRIPTION, ''), ' -'), ID FROM FEE WHERE "
                       "COALESCE(DELETED, 'N') <> 'Y' AND (? <= 0 OR COALESCE(COUNTRY_ID, 0) IN (0, ?)) AND (? <= 0 OR "
                       "COALESCE(LOCATION_ID, 0) IN (0, ?)) AND (? OR COALESCE(IS_PACKAGE, 'N') <> 'Y') ORDER BY CODE, ID"),
        {country, country, location, location, packages ? 1 : 0}));
}

// "FeeUsageRules" (fee): the fee's usage rule text.
TSOAReply FeeUsageRules(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT COALESCE(USAGE_RULE, '') FROM FEE WHERE ID = ?"),
                               {VarToInt(call.Arg(0))}));
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SERVICE_TRANSACTION (ID INTEGER PRIMARY KEY)"));
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("BATCH_COMMITTED"), QStringLiteral("VARCHAR(1)"));
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "LastTransaction", LastTransaction, ReadRight(KalmoraScreens::PostingViews())},
        {Lookup, "Fees", Fees, SessionRead("the fee list every charge is picked from")},
        {Lookup, "FeeUsageRules", FeeUsageRules, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "SERVICE_CHARGE", ServiceCharge,
         ReadRight(KalmoraScreens::With(KalmoraScreens::PostingViews(), {KalmoraActionRights::ProduceInvoices}))},
        {Operation, "CURRENT_TRANSACTIONS", CurrentTransactions, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "INCIDENT_TAXES", IncidentTaxes, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "BILLINGRULE_PARTY", BillingRuleParty, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "CheckTransaction", CheckTransaction, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "CommitTransaction", CommitTransaction, KalmoraServicePosting::StoredServiceWrite(PostingWrite())},
        {Operation, "TRANSACTION", TransactionRow, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "SERVICE_SPLITINFO", ServiceSplitInfo, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "TRANSACTION_FEE", TransactionFees, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "VALIDATE_TRANSACTION", ValidateTransaction, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "DeleteTransaction", DeleteTransaction,
         KalmoraServicePosting::StoredServiceWrite(
             TableWrite(QStringLiteral("SERVICE_TRANSACTION"), KalmoraRightBits::Delete))},
        {Operation, "UpdateTransaction", UpdateTransaction,
         KalmoraServicePosting::StoredServiceWrite(
             TableWrite(QStringLiteral("SERVICE_TRANSACTION"), KalmoraRightBits::Edit))},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CommitTransaction"),
                            KalmoraServerArguments::Declared({"Transaction=id!", "-", "-"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteTransaction"),
                            KalmoraServerArguments::Declared({"Transaction=id!"}));
    server.DeclareArguments(Operation, QStringLiteral("UpdateTransaction"),
                            KalmoraServerArguments::Declared({"Transaction=id!@SERVICE_TRANSACTION",
                                                              "SERVICE_TRANSACTION.DESCRIPTION",
                                                              "SERVICE_TRANSACTION.BILLINGPROVIDER_ID",
                                                              "SERVICE_TRANSACTION.SERVICELOCATION_ID",
                                                              "SERVICE_TRANSACTION.TREATMENTLOCATION_ID", "-", "-",
                                                              "SERVICE_TRANSACTION.MODIFIER1",
                                                              "SERVICE_TRANSACTION.MODIFIER2",
                                                              "SERVICE_TRANSACTION.MODIFIER3",
                                                              "SERVICE_TRANSACTION.MODIFIER4", "-"}));
}

// The office tax on the knee brace rental, ultrasound as a timed fee with a
// usage rule. Paul Anderson's low back pain (his insurer pays 80 %) and the
// neuromuscular package come from the other areas.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO FEE_TAX (FEE_ID, LOCATION_ID, TAX_ID) SELECT F.ID, L.LOCATION_ID, L.TAX_ID "
                                   "FROM FEE F, LOCATION_TAX L WHERE F.CODE = 'BRACE-RENT' AND NOT EXISTS (SELECT 1 FROM "
                                   "FEE_TAX T WHERE T.FEE_ID = F.ID AND T.LOCATION_ID = L.LOCATION_ID AND T.TAX_ID = "
                                   "L.TAX_ID)"));
        SQLExec(db, QStringLiteral("UPDATE FEE SET TIMED_FEECODE = 'Y', USAGE_RULE = COALESCE(USAGE_RULE, 'Bill one "
                                   "unit per 15 minutes of direct contact.') WHERE CODE = '97035' AND TIMED_FEECODE IS "
                                   "NULL"));
    });
}

} // namespace KalmoraServerServiceEntryArea

namespace {
const TKalmoraServerAreaRegistrar ServiceEntryArea({"ServiceEntry", KalmoraServerServiceEntryArea::CreateSchema,
                                                    KalmoraServerServiceEntryArea::Register,
                                                    KalmoraServerServiceEntryArea::LoadDemo});
} // namespace
