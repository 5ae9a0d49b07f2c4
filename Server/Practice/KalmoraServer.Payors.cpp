// The payors area: the payor record (its contact row is "CONTACT_DETAIL"),
// its adjusters and its numbers per office, the payor list with its zone
// filter, the name and criteria searches, and the payor lookups (billing
// kinds, networks, clearing houses). Demo payors are spread over two zones
// and carry adjusters and numbers for every office.
#include "Practice/KalmoraServer.Payors.h"

#include "Accounts/KalmoraServer.Payments.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Currency.h"
#include "Exceptions.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerPayorsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The declared fields of a function: an expression when one is given, else
// the column its origin names under the alias of the origin's table, else Null.
QString PayorSelectList(QSqlDatabase &db, const QList<TSOAFieldInfo> &AFields, const QHash<QString, QString> &AAliases,
                        const QHash<QString, QString> &AExpressions)
{
    // The list gets exactly one entry per declared field, in the declared order, so the result
    // columns line up with AFields. A field that cannot be served still takes its place as NULL,
    // because skipping it would shift every later column.
    QStringList select;
    for (const TSOAFieldInfo &f : AFields) {
        const QString name = f.Name.toUpper();
        // The origin is split at its first dot: "Payor.Fax" gives table "PAYOR" and column "FAX",
        // which becomes T plus the quoted FAX when PAYOR has alias T. An origin without a dot
        // leaves the table empty, so unless an alias is given for the empty name the field becomes
        // NULL.
        const qsizetype dot = f.Origin.indexOf(QLatin1Char('.'));
        const QString table = dot > 0 ? f.Origin.left(dot).toUpper() : QString();
        const QString column = dot > 0 ? f.Origin.mid(dot + 1).toUpper() : f.Origin.toUpper();
        // The expression is looked up first, so it wins even where the origin names a real column.
        // Keys of AExpressions and AAliases must be upper case, since name and table are folded
        // before the lookup. The TableColumns test keeps a declared column that the database lacks
        // from failing the whole query.
        if (AExpressions.contains(name))
            select << AExpressions.value(name);
        else if (AAliases.contains(table) && TKalmoraServer::TableColumns(db, table).contains(column))
            select << AAliases.value(table) + QLatin1Char('.') + Quoted(column);
        else
            select << QStringLiteral("NULL");
    }
    return select.join(QStringLiteral(", "));
}

TSOAReply PayorQuery(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &AFrom,
                     const QHash<QString, QString> &AAliases, const QHash<QString, QString> &AExpressions,
                     const QString &AWhere, const QVariantList &ABinds)
{
    // The catalogue's fields drive both the select list and the stream, so the same list must go
    // to PayorSelectList and QueryStream. AWhere may also carry the ORDER BY, as it is the last
    // piece of the statement, and ABinds must follow the order of the question marks in AFrom and
    // AWhere.
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Contact, AFunc);
    TSOAReply r;
    // The reply is filled inside the lambda through a reference, because the database handle is
    // only given there. The three-argument arg call replaces all places in one pass, so a percent
    // sign inside an expression or condition is not taken for another place.
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(PayorSelectList(db, fields, AAliases, AExpressions), AFrom, AWhere),
            ABinds, fields, call.DefinitionsOnly());
    });
    return r;
}

// "PAYOR_DETAIL" ("PayorID"): the payor row; saved through the generic apply.
TSOAReply PayorDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID")});
    return PayorQuery(server, call, QStringLiteral("PAYOR_DETAIL"), QStringLiteral("PAYOR T"), {{QStringLiteral("PAYOR"), QStringLiteral("T")}},
                      {}, QStringLiteral("T.ID = ?"), {VarToInt(call.Param(QStringLiteral("PayorID")))});
}

// "PAYOR_ADJUSTER" ("PayorID"): the payor's adjusters that are not archived,
// each its contact row joined with its link row.
TSOAReply PayorAdjusterRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID")});
    // A link row and its contact row share one ID, so the join needs no further key. Fields may
    // originate from either table, hence the two aliases. COALESCE makes a contact whose DELETED
    // is NULL count as not archived; a plain comparison with NULL would drop it.
    return PayorQuery(server, call, QStringLiteral("PAYOR_ADJUSTER"),
                      QStringLiteral("PAYOR_ADJUSTER L JOIN CONTACT A ON A.ID = L.ID"),
                      {{QStringLiteral("CONTACT"), QStringLiteral("A")}, {QStringLiteral("PAYOR_ADJUSTER"), QStringLiteral("L")}}, {},
                      QStringLiteral("L.PAYOR_ID = ? AND COALESCE(A.DELETED, 'N') <> 'Y' ORDER BY A.LAST_NAME COLLATE NOCASE, "
                                     "A.FIRST_NAME COLLATE NOCASE, A.ID"),
                      {VarToInt(call.Param(QStringLiteral("PayorID")))});
}

// "PAYOR_GROUPNUMBER" ("PayorID"): one row per office. For a user who may
// edit payors, an office the payor has no numbers at yet gets its empty row
// first, so that the screen's edits always update a stored row.
TSOAReply PayorGroupNumbers(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PayorID")});
    // The ID is turned into an int before anything else because it is later written into the SQL
    // text as digits rather than bound.
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    // This read handler writes, so the insert is held back for an ID of 0 or below, for a call
    // that only wants the field definitions, and for a user without level 2 on the payor record.
    // The EXISTS test stops rows for an unknown payor, and the NOT EXISTS test makes a second
    // opening add nothing. The three binds are the stored PAYOR_ID, the payor test and the
    // duplicate test, in that order.
    if (payor > 0 && !call.DefinitionsOnly() && server.HasRight(call.Session, {KalmoraScreens::PayorRecord}, 2))
        server.Exec(QStringLiteral("INSERT INTO PAYOR_GROUPNUMBER (LOCATION_ID, PAYOR_ID, USE_PAYORNUMBER_EDI_2301C, "
                                   "EDI_2010AA) SELECT L.ID, ?, 'N', 'N' FROM LOCATIONS L WHERE COALESCE(L.DELETED, 'N') <> 'Y' "
                                   "AND EXISTS (SELECT 1 FROM "
                                   "PAYOR WHERE ID = ?) AND NOT EXISTS (SELECT 1 FROM PAYOR_GROUPNUMBER G WHERE "
                                   "G.LOCATION_ID = L.ID AND G.PAYOR_ID = ?)"),
                    {payor, payor, payor});
    // The LEFT JOIN still lists an office without a number row, as happens for a user who may only
    // read. In that case the T columns are NULL, so LOCATION_ID and PAYOR_ID are given as
    // expressions from the office and the requested payor instead of from T. The payor condition
    // belongs in the join: in the WHERE it would remove those offices. For payor 0 the condition
    // reads "0 > 0" and no office is returned.
    return PayorQuery(server, call, QStringLiteral("PAYOR_GROUPNUMBER"),
                      QStringLiteral("LOCATIONS O LEFT JOIN PAYOR_GROUPNUMBER T ON T.LOCATION_ID = O.ID AND T.PAYOR_ID = %1")
                          .arg(payor),
                      {{QStringLiteral("PAYOR_GROUPNUMBER"), QStringLiteral("T")}},
                      {{QStringLiteral("LOCATION"), QStringLiteral("O.COMPANY_NAME")},
                       {QStringLiteral("LOCATION_ID"), QStringLiteral("O.ID")},
                       {QStringLiteral("PAYOR_ID"), QString::number(payor)}},
                      QStringLiteral("%1 > 0 AND COALESCE(O.DELETED, 'N') <> 'Y' ORDER BY O.COMPANY_NAME COLLATE NOCASE, O.ID")
                          .arg(payor),
                      {});
}

// "PAYOR" ("ZoneID", 0 or below: every zone): the payor list.
TSOAReply PayorList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ZoneID")});
    // A call that gives no zone falls back to 0, which adds no zone condition.
    const int zone = VarToInt(ParamOrArg(call, QStringLiteral("ZoneID"), 0));
    QString where = QStringLiteral("C.CONTACT_TYPE = 'PA' AND COALESCE(C.DELETED, 'N') <> 'Y'");
    QVariantList binds;
    if (zone > 0) {
        where += QStringLiteral(" AND C.ZONE_ID = ?");
        binds << zone;
    }
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Contact, QStringLiteral("PAYOR"));
    QStringList select;
    for (const TSOAFieldInfo &f : fields) {
        // Unlike PayorSelectList, this loop goes by the field's name and not by its origin, and
        // does not check the table's columns. A field added to the catalogue's PAYOR function must
        // therefore be a CONTACT column or get its own branch here, or the statement fails.
        const QString name = f.Name.toUpper();
        // The region name comes from a subselect, so a payor without a region stays in the list
        // with a NULL name.
        if (name == QLatin1String("REGION"))
            select << QStringLiteral("(SELECT R.DESCRIPTION FROM REGIONS R WHERE R.ID = C.REGION_ID)");
        else if (name == QLatin1String("PRIMARY_INVOICESTYLEID"))
            select << QStringLiteral("P.PRIMARY_INVOICESTYLEID");
        else if (name == QLatin1String("DISPLAY_NAME"))
            select << QStringLiteral("COALESCE(NULLIF(C.DISPLAY_NAME, ''), C.COMPANY_NAME)");
        else
            select << QStringLiteral("C.") + Quoted(name);
    }
    // The LEFT JOIN keeps a payor contact that has no PAYOR row yet; its invoice style is then
    // NULL. Sorting uses the same fallback as the shown name: an empty DISPLAY_NAME with company
    // "Acme" is shown and sorted as "Acme". The ID settles equal names.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM CONTACT C LEFT JOIN PAYOR P ON P.ID = C.ID WHERE "
            "%2 ORDER BY COALESCE(NULLIF(C.DISPLAY_NAME, ''), "
            "C.COMPANY_NAME) COLLATE NOCASE, C.ID")
            .arg(select.join(QStringLiteral(", ")), where),
        binds);
}

// "SearchContactByName" (text, contact type, zone; 0 or below every zone):
// the IDs of the contacts of that type whose name begins with the text, one
// per line, in name order.
TSOAReply SearchContactByName(TKalmoraServer &server, TCall &call)
{
    const QString text = VarToStr(call.Arg(0)).trimmed().toUpper();
    // The type is folded to upper case because it is compared with stored codes such as 'PA' and
    // is also the key into ownTables below. An empty type searches contacts of every type.
    const QString type = VarToStr(call.Arg(1)).trimmed().toUpper();
    const int zone = VarToInt(call.Arg(2));
    // Without this return an empty text would become the pattern "%" and match every contact that
    // is not archived.
    if (text.isEmpty())
        return Value(QString());
    // "lake" becomes "LAKE%" and finds "Lakeshore Casualty". LikeLiteral belongs together with the
    // ESCAPE clauses in the statement, so a wildcard typed by the user is matched as a plain
    // character; change one only with the other.
    const QString like = LikeLiteral(text) + QLatin1Char('%');
    QString sql = QStringLiteral("SELECT ID FROM CONTACT WHERE COALESCE(DELETED, 'N') <> 'Y' AND (UPPER(COALESCE(DISPLAY_NAME, "
                                 "'')) LIKE ? ESCAPE '\\' OR UPPER(COALESCE(COMPANY_NAME, '')) LIKE ? ESCAPE '\\' OR "
                                 "UPPER(COALESCE(LAST_NAME, '')) LIKE ? ESCAPE '\\')");
    // One bind for each of the three name columns. The conditions below append their text and
    // their bind together, which keeps the values in step with the question marks: names, then
    // type, then zone.
    QVariantList binds{like, like, like};
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND CONTACT_TYPE = ?");
        binds << type;
    }
    // Providers, doctors and other contacts are archived in their own rows.
    static const QHash<QString, QString> ownTables{{QStringLiteral("PR"), QStringLiteral("PROVIDER")},
                                                   {QStringLiteral("DR"), QStringLiteral("DOCTOR")},
                                                   {QStringLiteral("XX"), QStringLiteral("OTHER")}};
    // The table name is put into the SQL text, which is possible because it comes from the fixed
    // map and not from the call. A contact without a row in its own table, or with DELETED NULL
    // there, is kept.
    if (ownTables.contains(type))
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 O WHERE O.ID = CONTACT.ID AND O.DELETED = 'Y')")
                   .arg(ownTables.value(type));
    if (zone > 0) {
        sql += QStringLiteral(" AND ZONE_ID = ?");
        binds << zone;
    }
    // A contact found by its last name is still sorted by its display or company name, not by the
    // column that matched.
    sql += QStringLiteral(" ORDER BY COALESCE(NULLIF(DISPLAY_NAME, ''), COMPANY_NAME) COLLATE NOCASE, ID");
    return Value(IDLines(server, sql, binds));
}

// "SearchPayorByInvoiceStyleKind" ("InvoiceStyleID", "Kind", "Network",
// "ClearingHouseID"; -1 any): the payors matching every criterion given.
TSOAReply SearchPayorByInvoiceStyleKind(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("InvoiceStyleID"), QStringLiteral("Kind"), QStringLiteral("Network"),
                       QStringLiteral("ClearingHouseID")});
    // The criteria all test PAYOR columns, so the query below uses an inner join: a contact
    // without a PAYOR row appears in PayorList but not here, even when no criterion is given.
    QString where = QStringLiteral("C.CONTACT_TYPE = 'PA' AND COALESCE(C.DELETED, 'N') <> 'Y'");
    QVariantList binds;
    // Each pair ties a call parameter to the PAYOR column it filters. The column name goes into
    // the SQL text from this table, while the value is bound.
    const struct
    {
        const char *Param, *Column;
    } criteria[] = {{"InvoiceStyleID", "PRIMARY_INVOICESTYLEID"},
                    {"Kind", "BILLINGKIND_ID"},
                    {"Network", "NETWORK_ID"},
                    {"ClearingHouseID", "CLEARINGHOUSE_ID"}};
    for (const auto &c : criteria) {
        const QString param = QString::fromLatin1(c.Param);
        const QVariant value = call.Param(param);
        // A missing, null or negative parameter adds no condition, but 0 does and matches only a
        // stored 0. With style 17 and -1 for the rest, the single condition is
        // P.PRIMARY_INVOICESTYLEID = 17, which finds demo payors 272 and 273.
        if (!value.isValid() || value.isNull() || VarToInt(value) < 0)
            continue;
        where += QStringLiteral(" AND P.%1 = ?").arg(QLatin1String(c.Column));
        binds << VarToInt(value);
    }
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Contact, QStringLiteral("SearchPayorByInvoiceStyleKind"));
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT C.ID, COALESCE(NULLIF(C.DISPLAY_NAME, ''), C.COMPANY_NAME), P.PRIMARY_INVOICESTYLEID, "
            "C.LOCATION_ID FROM CONTACT C JOIN PAYOR P ON P.ID = C.ID WHERE %1 ORDER BY 2 COLLATE NOCASE")
            .arg(where),
        binds);
}

TSOAReply LookupLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {})
{
    // The statements passed in select DESCRIPTION first and ID second, the name and value of each
    // line; a new lookup has to keep that order.
    return Value(NameValueLines(server, ASql, ABinds));
}

// The interest settings of a payor and of an office are the interest screen's:
// a user without its edit right changes none of them, whatever else of the
// record he saves.
const int InterestRight = KalmoraScreens::OfficeInterestSettings;
// The names must be in upper case, as CheckInterestWrite folds the written column before
// comparing. An interest column left out of this list could be changed without the right.
const char *const InterestColumns[] = {
    "INTEREST_RATE",           "INTEREST_DUEDAYS",    "INTEREST_FEEID",
    "INTEREST_MINIMUM_CHARGE", "INTEREST_PROVIDERID", "INTEREST_AUTOBILLED"};

// Whether two stored values say the same; numbers by their value ("5" is
// "5.00").
bool SameInterestValue(const QVariant &A, const QVariant &B) {
  const QString a = VarToStr(A).trimmed(), b = VarToStr(B).trimmed();
  Currency x, y;
  // Numbers are compared only when the texts differ and both parse. If either is not a number, the
  // texts decide, so "Y" against "N" is a change.
  if (a != b && Currency::TryParse(a, x) && Currency::TryParse(b, y))
    return x == y;
  return a == b;
}

// What a new payor may carry without the right: nothing, or the unset values.
bool UnsetInterestValue(const QVariant &AValue) {
  const QString v = VarToStr(AValue).trimmed();
  Currency n;
  // Accepted are an empty value, "N" for a flag, and a number equal to the default Currency or to
  // -1. A rate of "5" is refused.
  return v.isEmpty() || v == QLatin1String("N") ||
         (Currency::TryParse(v, n) && (n == Currency() || n == Currency(-1)));
}

// Row guard for users without the interest right. It compares values rather than refusing the
// columns outright, because a screen may send back the whole record: an unchanged interest value
// passes, and a changed one throws before the write goes on. Other columns are not looked at.
void CheckInterestWrite(QSqlDatabase &db,
                        const TKalmoraServer::TRowWrite &AWrite) {
  using TKind = TKalmoraServer::TRowWrite::TKind;
  // Only inserts and updates carry new values to compare; other kinds of write pass through here.
  if (AWrite.Kind != TKind::Insert && AWrite.Kind != TKind::Update)
    return;
  for (qsizetype i = 0; i < AWrite.Columns.size() && i < AWrite.Values.size();
       ++i) {
    const QString column = AWrite.Columns.at(i).toUpper();
    if (std::none_of(std::begin(InterestColumns), std::end(InterestColumns),
                     [&](const char *c) { return column == QLatin1String(c); }))
      continue;
    // An insert has no stored row to compare with, so its values must be the unset ones. An update
    // is measured against the stored value, so sending "5" over a stored "5.00" is accepted while
    // "6" is refused.
    const bool unchanged =
        AWrite.Kind == TKind::Insert
            ? UnsetInterestValue(AWrite.Values.at(i))
            : SameInterestValue(AWrite.Values.at(i),
                                AWrite.StoredValue(db, column));
    if (!unchanged)
      throw Exception(QStringLiteral(
          "You are not allowed to change the interest settings."));
  }
}

// Creates the billing kind table, which both the PayorBillingKind lookup and the demo payors read.
// IF NOT EXISTS leaves a table that is already there, and its rows, as they are.
void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PAYOR_BILLINGKIND (ID INTEGER PRIMARY KEY, COUNTRY_ID INTEGER, "
                               "DESCRIPTION VARCHAR(64))"));
}

// Opens the area's tables to the generic apply, puts the interest guard on the tables that hold
// those settings, and binds each service function to its handler and the right needed to call it.
void Register(TKalmoraServer &server)
{
    server.AllowChanges(QStringLiteral("PAYOR"));
    server.AllowChanges(QStringLiteral("PAYOR_GROUPNUMBER"));
    server.AllowChanges(QStringLiteral("PAYOR_ADJUSTER"));
    // One guard serves both tables, since InterestColumns holds bare column names.
    for (const char *table : {"PAYOR", "LOCATION"})
      server.GuardRows(
          QString::fromLatin1(table),
          [](TKalmoraServer &s, const TKalmoraServerSession &ASession) {
            // The right is looked up for the session whose write is being checked. With level 2 an
            // empty guard is returned and the interest columns are written like the others;
            // without it CheckInterestWrite sees each row.
            if (s.HasRight(ASession, {InterestRight}, 2))
              return TKalmoraServer::TRowGuard();
            return TKalmoraServer::TRowGuard(CheckInterestWrite);
          });
    RegisterHandlers(server, {
        {Contact, "PAYOR_DETAIL", PayorDetail,
         ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {KalmoraScreens::PayorList, KalmoraScreens::PayorRecord}))},
        {Contact, "PAYOR_ADJUSTER", PayorAdjusterRows, ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::PayorRecord, KalmoraScreens::OtherContactRecord})},
        {Contact, "PAYOR_GROUPNUMBER", PayorGroupNumbers,
         ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::PayorRecord}))},
        {Contact, "PAYOR", PayorList, SessionRead("the payors every screen picks from")},
        {Contact, "SearchContactByName", SearchContactByName, ReadRight({KalmoraScreens::PayorList, KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList, KalmoraScreens::Providers, KalmoraScreens::TreatmentLocations})},
        {Contact, "SearchPayorByInvoiceStyleKind", SearchPayorByInvoiceStyleKind, ReadRight({KalmoraScreens::PayorList})},
    });
    RegisterHandlers(server, {
        {Lookup, "PayorBillingKind", [](TKalmoraServer &s, TCall &call) {
            // The call's first argument is the country. The demo kinds are stored under country 2,
            // so they appear only when 2 is passed.
            return LookupLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM PAYOR_BILLINGKIND WHERE COUNTRY_ID = ? ORDER BY "
                                                 "DESCRIPTION COLLATE NOCASE"),
                               {VarToInt(call.Arg(0))});
        }, SessionRead("the billing kinds a payor picks from")},
        {Lookup, "NetWorks", [](TKalmoraServer &s, TCall &) {
            return LookupLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM NETWORK WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                                 "ORDER BY DESCRIPTION COLLATE NOCASE"));
        }, SessionRead("the networks a payor picks from")},
        {Lookup, "ClearingHouses", [](TKalmoraServer &s, TCall &call) {
            // Clearing houses hang on an invoice setting, given as the first argument. A setting
            // without any gives an empty list.
            return LookupLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = ? AND "
                                                 "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION COLLATE NOCASE"),
                               {VarToInt(call.Arg(0))});
        }, SessionRead("the clearing houses a payor picks from")},
    });
}

// Billing kinds, zones and clearing houses, by name whichever area comes first.
void AddDemoPayorLists(QSqlDatabase &db)
{
    // The description is bound twice, once as the value and once for the NOT EXISTS test, so
    // loading the demo again adds no second row. A kind of that name that already exists is kept
    // whatever its country.
    for (const char *kind : {"Commercial", "Government", "Workers Compensation", "Auto Insurance"})
        SQLExec(db, QStringLiteral("INSERT INTO PAYOR_BILLINGKIND (COUNTRY_ID, DESCRIPTION) SELECT 2, ? WHERE NOT "
                                   "EXISTS (SELECT 1 FROM PAYOR_BILLINGKIND WHERE DESCRIPTION = ?)"),
                {QString::fromLatin1(kind), QString::fromLatin1(kind)});
    for (const char *zone : {"Zone A", "Zone B"})
        SQLExec(db, QStringLiteral("INSERT INTO ZONE (DESCRIPTION, DELETED) SELECT ?, 'N' WHERE NOT EXISTS (SELECT 1 "
                                   "FROM ZONE WHERE DESCRIPTION = ?)"),
                {QString::fromLatin1(zone), QString::fromLatin1(zone)});
    // Setting 8 is the one AddDemoPayors searches when it picks a clearing house, so the two
    // numbers have to change together.
    for (const char *house : {"Prairie Claims Exchange", "Heartland EDI Gateway"})
        SQLExec(db, QStringLiteral("INSERT INTO CLEARING_HOUSE (INVOICESETTING_ID, DESCRIPTION, DELETED) SELECT 8, ?, "
                                   "'N' WHERE NOT EXISTS (SELECT 1 FROM CLEARING_HOUSE WHERE DESCRIPTION = ?)"),
                {QString::fromLatin1(house), QString::fromLatin1(house)});
}

// Four payors with their invoice styles and numbers at every office.
void AddDemoPayors(QSqlDatabase &db)
{
    // The IDs are fixed because AddDemoAdjusters refers to them. Zone and Kind are names that must
    // match those in AddDemoPayorLists exactly; a name without a match leaves the payor's ZONE_ID
    // or BILLINGKIND_ID NULL.
    const struct
    {
        int ID;
        const char *Name, *Street, *City, *Postal, *Phone, *Fax, *Zone, *Kind;
        int Style;
    } payors[] = {
        {271, "Lakeshore Casualty", "88 Dock Road", "Chicago", "60601", "3125550171", "3125550172", "Zone A",
         "Auto Insurance", 2},
        {272, "Great Plains Benefit Plan", "1200 Prairie Way", "Peoria", "61602", "3095550173", "", "Zone A",
         "Commercial", 17},
        {273, "State Employees Health", "1 State Plaza", "Springfield", "62706", "2175550175", "2175550176",
         "Zone B", "Government", 17},
        {274, "Riverbend Workers Fund", "9 Mill Street", "Decatur", "6252", "217555017", "", "Zone B",
         "Workers Compensation", 2},
    };
    for (const auto &p : payors) {
        const QString zone = QString::fromLatin1(p.Zone);
        // The contact row and the payor row below share p.ID, which is what the joins on P.ID =
        // C.ID rely on. OR IGNORE leaves an existing row with that ID untouched, so edits to a
        // demo payor survive another load. An empty fax is stored as NULL, not as an empty text.
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, STREET, "
                               "CITY, POSTAL_CODE, REGION_ID, COUNTRY_ID, WORK_PHONE, FAX, ZONE_ID, DELETED) VALUES "
                               "(?, 'PA', ?, ?, ?, ?, ?, (SELECT ID FROM REGIONS WHERE CODE = 'IL' AND COUNTRY_ID = "
                               "2), 2, ?, ?, (SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = ?), 'N')"),
                {p.ID, QString::fromLatin1(p.Name), QString::fromLatin1(p.Name), QString::fromLatin1(p.Street),
                 QString::fromLatin1(p.City), QString::fromLatin1(p.Postal), QString::fromLatin1(p.Phone),
                 *p.Fax ? QVariant(QString::fromLatin1(p.Fax)) : QVariant(), zone});
        // Style is bound three times: as primary style, as subsequent style and for the CASE.
        // Payors 272 and 273 with style 17 get the lowest clearing house of setting 8; 271 and 274
        // with style 2 get NULL, as the CASE has no ELSE.
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID, PRIMARY_INVOICESTYLEID, SUBSEQUENT_INVOICESTYLEID, "
                               "BILLINGKIND_ID, CLEARINGHOUSE_ID, NETWORK_ID, ALWAYS_CHARGE, DIAGNOSIS_REQUIRED, "
                               "SERVICELOCATION_REQUIRED, BILLINGRULE_RENEWTYPE, BILLINGRULE_TAKEACTION, "
                               "BILLINGRULE_ACCEPTASSIGNMENT, PAYMENT_TO_CLIENT, DIAGNOSTIC_CODING_SYSTEM, "
                               "HCFA_33AB_SHOW, HCFA_33_SHOW, HCFA_BOX26_SHOW, INCLUDE_TIMEINOUT) VALUES (?, ?, ?, "
                               "(SELECT MIN(ID) FROM PAYOR_BILLINGKIND WHERE DESCRIPTION = ?), CASE WHEN ? = 17 THEN "
                               "(SELECT MIN(ID) FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = 8) END, (SELECT "
                               "MIN(ID) FROM NETWORK), 'N', 'Y', 'Y', 'N', 'R0', 'Y', 'N', '10', 'B', 'B', 'FO', 'N')"),
                {p.ID, p.Style, p.Style, QString::fromLatin1(p.Kind), p.Style});
        // Numbers at every office.
        SQLExec(db,
                QStringLiteral("INSERT INTO PAYOR_GROUPNUMBER (LOCATION_ID, PAYOR_ID, GROUP_NUMBER, VENDOR_NUMBER, "
                               "USE_PAYORNUMBER_EDI_2301C, EDI_2010AA) SELECT L.ID, ?, 'G' || ? || '-' || L.ID, "
                               "'V' || ?, 'N', 'N' FROM LOCATIONS L WHERE NOT EXISTS (SELECT 1 FROM "
                               "PAYOR_GROUPNUMBER G WHERE G.LOCATION_ID = L.ID AND G.PAYOR_ID = ?)"),
                {p.ID, p.ID, p.ID, p.ID});
    }
}

// Adjusters of three of them.
void AddDemoAdjusters(QSqlDatabase &db)
{
    // Payor must be one of the IDs in AddDemoPayors. Payor 272 has no adjuster.
    const struct
    {
        int ID, Payor;
        const char *Salutation, *First, *Last, *Phone, *Email;
    } adjusters[] = {
        {281, 271, "Ms.", "Dana", "Whitfield", "3125550181", "dana.whitfield@lakeshore.example"},
        {282, 271, "Mr.", "Owen", "Castillo", "3125550182", "owen.castillo@lakeshore.example"},
        {283, 273, "Mrs.", "Lena", "Morrow", "2175550183", "lena.morrow@state-health.example"},
        {284, 274, "Mr.", "Abel", "Hart", "2175550184", ""},
    };
    for (const auto &a : adjusters) {
        // Company and address are copied from the payor's own contact row, so the payor has to be
        // stored first; without it the SELECT finds nothing and no contact is added. Last and
        // first name are bound a second time to build the display name, as in "Whitfield, Dana".
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, SALUTATION, FIRST_NAME, LAST_NAME, "
                               "DISPLAY_NAME, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION_ID, COUNTRY_ID, "
                               "WORK_PHONE, WORK_EMAIL, DELETED) SELECT ?, 'AJ', ?, ?, ?, ? || ', ' || ?, "
                               "P.COMPANY_NAME, P.STREET, P.CITY, P.POSTAL_CODE, P.REGION_ID, 2, ?, ?, 'N' FROM "
                               "CONTACT P WHERE P.ID = ?"),
                {a.ID, QString::fromLatin1(a.Salutation), QString::fromLatin1(a.First), QString::fromLatin1(a.Last),
                 QString::fromLatin1(a.Last), QString::fromLatin1(a.First), QString::fromLatin1(a.Phone),
                 *a.Email ? QVariant(QString::fromLatin1(a.Email)) : QVariant(), a.Payor});
        // The link row takes the contact's ID as its own, which is how PayorAdjusterRows finds the
        // name. The test covers the pair, so a repeated load adds no second link.
        SQLExec(db, QStringLiteral("INSERT INTO PAYOR_ADJUSTER (PAYOR_ID, ID) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 "
                                   "FROM PAYOR_ADJUSTER WHERE PAYOR_ID = ? AND ID = ?)"),
                {a.Payor, a.ID, a.Payor, a.ID});
    }
}

// The order matters: payors look up zones, kinds and clearing houses by name or setting, and
// adjusters copy from the payors. All three steps run inside one transaction.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        AddDemoPayorLists(db);
        AddDemoPayors(db);
        AddDemoAdjusters(db);
    });
}

} // namespace KalmoraServerPayorsArea

// Tells whether any money matter is still open for the payor: a fee not yet invoiced, an invoice
// still owing, or a payment balance not applied. All three are looked up under PARTY_ID, and one
// is enough for true.
bool KalmoraPayorHasOpenBilling(QSqlDatabase &db, int APayorID)
{
    // Counts the payor's fees that fail the shared invoiced condition, so this test follows the
    // billing area's own meaning of an invoiced fee.
    const bool unbilled =
        SQLScalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE F WHERE F.PARTY_ID = ? AND NOT (%1)").arg(KalmoraInvoicedFeeCondition()),
                  {APayorID})
            .toInt()
        > 0;
    const bool unpaid = KalmoraAnyOwingInvoice(db, QStringLiteral("PARTY_ID"), APayorID);
    // The test is for any difference from the default Currency value, so a negative unapplied
    // balance counts as open too.
    const bool overpaid = KalmoraPaymentLedger::Unapplied(db, QStringLiteral("PARTY_ID"), APayorID) != Currency();
    return unbilled || unpaid || overpaid;
}

namespace {
// Constructing this object hands the area's name and its three entry functions to the registrar
// during static initialisation, so no other code here has to call them. The functions are given by
// position: schema, registration, demo data.
const TKalmoraServerAreaRegistrar PayorsArea({"Payors", KalmoraServerPayorsArea::CreateSchema,
                                              KalmoraServerPayorsArea::Register, KalmoraServerPayorsArea::LoadDemo});
} // namespace
