// The policies area: who pays for an incident and on which terms. The
// incident's billing rules with their parties' looked-up names and invoice
// styles, a party's default rule, the payor lists of the client record, the
// claim rows with their adjusters, the adjusters of a payor, and the copy of
// a claim's numbers into the payor's earlier invoices. Demo payors, rules,
// claims and an adjuster.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerPoliciesArea {

using namespace KalmoraServerAreaHelpers;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

using TCall = TKalmoraServer::TCall;

// A contact's name as the lists show it, whatever kind of contact it is.
QString NameOf(const QString &AAlias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), NULLIF(%1.COMPANY_NAME, ''), TRIM(COALESCE(%1.LAST_NAME, "
                          "'') || ', ' || COALESCE(%1.FIRST_NAME, ''), ', '))")
        .arg(AAlias);
}

// "INCIDENT_BILLINGRULE" (IncidentID): the incident's rules in payment order
// with their parties' addresses and invoice styles.
TSOAReply BillingRules(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const QHash<QString, QString> lookups{
        {QStringLiteral("DISPLAY_NAME"), NameOf(QStringLiteral("C"))},
        {QStringLiteral("STREET"), QStringLiteral("C.STREET")},
        {QStringLiteral("CITY"), QStringLiteral("C.CITY")},
        {QStringLiteral("PHONE"), QStringLiteral("COALESCE(C.WORK_PHONE, C.HOME_PHONE)")},
        {QStringLiteral("FAX"), QStringLiteral("C.FAX")},
        {QStringLiteral("PRIMARY_INVOICESTYLEID"), QStringLiteral("P.PRIMARY_INVOICESTYLEID")},
        {QStringLiteral("SUBSEQUENT_INVOICESTYLEID"), QStringLiteral("P.SUBSEQUENT_INVOICESTYLEID")},
        {QStringLiteral("ENABLE_BOX_24H"), QStringLiteral("P.ENABLE_BOX_24H")},
    };
    return DeclaredRows(server, call, Contact, QStringLiteral("INCIDENT_BILLINGRULE"), QStringLiteral("R"),
                        QStringLiteral("INCIDENT_BILLINGRULE"), lookups,
                        QStringLiteral("FROM INCIDENT_BILLINGRULE R LEFT JOIN CONTACT C ON C.ID = R.PARTY_ID LEFT JOIN "
                                       "PAYOR P ON P.ID = R.PARTY_ID WHERE R.INCIDENT_ID = ? AND COALESCE(R.DELETED, "
                                       "'N') <> 'Y' ORDER BY R.ORDINAL, R.ID"),
                        {VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0))});
}

// "INCIDENT_PARTY" (PartyID): a party's address and, for a payor, its default rule.
TSOAReply Party(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PartyID")});
    const QHash<QString, QString> address{{QStringLiteral("PHONE"), QStringLiteral("COALESCE(C.WORK_PHONE, C.HOME_PHONE)")},
                                          {QStringLiteral("STREET"), QStringLiteral("C.STREET")},
                                          {QStringLiteral("CITY"), QStringLiteral("C.CITY")},
                                          {QStringLiteral("FAX"), QStringLiteral("C.FAX")}};
    return DeclaredRows(server, call, Contact, QStringLiteral("INCIDENT_PARTY"), QStringLiteral("P"),
                        QStringLiteral("PAYOR"), address,
                        QStringLiteral("FROM CONTACT C LEFT JOIN PAYOR P ON P.ID = C.ID WHERE C.ID = ?"),
                        {VarToInt(ParamOrArg(call, QStringLiteral("PartyID"), 0))});
}

// "ClientPayors" (client): the payors a rule may name, then the client
// itself. Opened as a query with ClientID -1 (the remittance import's payor
// choice): rows of every payor contact with its address.
TSOAReply ClientPayors(TKalmoraServer &server, TCall &call)
{
    if (call.HasParam(QStringLiteral("ClientID"))) {
        CheckParams(call, {QStringLiteral("ClientID")});
        TSOAReply r;
        server.Run([&](QSqlDatabase &db) {
            QStringList columns;
            for (const TSOAFieldInfo &f : CatalogueFunctionFields(Lookup, QStringLiteral("ClientPayors")))
                columns << (QStringList{"ID", "STREET", "CITY"}.contains(f.Name.toUpper()) ? QStringLiteral("C.") + f.Name.toUpper()
                            : f.Name.toUpper() == QLatin1String("DISPLAY_NAME")            ? NameOf(QStringLiteral("C"))
                                                                                           : QStringLiteral("NULL"));
            r.ResultStream = server.QueryStream(
                db,
                QStringLiteral("SELECT %1 FROM CONTACT C WHERE C.CONTACT_TYPE = 'PA' AND COALESCE(C.DELETED, 'N') <> 'Y' "
                               "ORDER BY 2, C.ID")
                    .arg(columns.join(QStringLiteral(", "))),
                {}, CatalogueFunctionFields(Lookup, QStringLiteral("ClientPayors")), call.DefinitionsOnly());
        });
        return r;
    }
    const int client = VarToInt(call.Arg(0));
    QString text = NameValueLines(server,
                         QStringLiteral("SELECT %1, C.ID FROM CONTACT C WHERE C.CONTACT_TYPE = 'PA' AND "
                                        "COALESCE(C.DELETED, 'N') <> 'Y' ORDER BY 1")
                             .arg(NameOf(QStringLiteral("C"))),
                         {});
    const QString self = NameValueLines(server,
                               QStringLiteral("SELECT %1, C.ID FROM CONTACT C WHERE C.ID = ? AND C.CONTACT_TYPE = 'PT'")
                                   .arg(NameOf(QStringLiteral("C"))),
                               {client});
    if (!self.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + self;
    return Value(text);
}

// "INCIDENT_POLICYCLAIM" (IncidentID, PayorID): the claim row with its adjuster.
TSOAReply PolicyClaim(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("PayorID")});
    const QHash<QString, QString> lookups{
        {QStringLiteral("ADJUSTER"), NameOf(QStringLiteral("A"))},
        {QStringLiteral("ADJUSTER_PHONE"), QStringLiteral("A.WORK_PHONE")},
        {QStringLiteral("ADJUSTER_FAX"), QStringLiteral("A.FAX")},
    };
    return DeclaredRows(server, call, Contact, QStringLiteral("INCIDENT_POLICYCLAIM"), QStringLiteral("R"),
                        QStringLiteral("INCIDENT_POLICYCLAIM"), lookups,
                        QStringLiteral("FROM INCIDENT_POLICYCLAIM R LEFT JOIN CONTACT A ON A.ID = R.ADJUSTER_ID WHERE "
                                       "R.INCIDENT_ID = ? AND R.PAYOR_ID = ?"),
                        {VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0)),
                         VarToInt(ParamOrArg(call, QStringLiteral("PayorID"), 1))});
}

// "PayorAdjusters" (payor): name=ID lines of the payor's adjusters.
TSOAReply PayorAdjusters(TKalmoraServer &server, TCall &call)
{
    return Value(NameValueLines(server,
                       QStringLiteral("SELECT %1, A.ID FROM PAYOR_ADJUSTER L JOIN CONTACT A ON A.ID = L.ID "
                                      "WHERE L.PAYOR_ID = ? AND COALESCE(A.DELETED, 'N') <> 'Y' ORDER BY 1")
                           .arg(NameOf(QStringLiteral("A"))),
                       {VarToInt(call.Arg(0))}));
}

// "AddPayorAdjuster" (adjuster, payor): links a new adjuster to its payor.
TSOAReply AddPayorAdjuster(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("PAYOR_ADJUSTER"), 1);
    const int adjuster = VarToInt(call.Arg(0));
    const int payor = VarToInt(call.Arg(1));
    if (adjuster <= 0 || payor <= 0)
        return TSOAReply::Error(QStringLiteral("Adjuster and payor are required."));
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO PAYOR_ADJUSTER (PAYOR_ID, ID) VALUES (?, ?)"),
                {payor, adjuster});
    return Value(adjuster);
}

// "CopyPolicyClaimToInvoices" (incident, payor): the claim's numbers go into
// the payor's invoices of the incident; answers how many were rewritten.
TSOAReply CopyPolicyClaimToInvoices(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_POLICYCLAIM"), 2);
    const int incident = VarToInt(call.Arg(0));
    const int payor = VarToInt(call.Arg(1));
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("INVOICE"));
        QStringList sets;
        for (const char *c : {"POLICY_NUMBER", "GROUP_NUMBER", "ID_NUMBER", "CLAIM_NUMBER"})
            if (columns.contains(QLatin1String(c)))
                sets << QStringLiteral("%1 = (SELECT P.%1 FROM INCIDENT_POLICYCLAIM P WHERE P.INCIDENT_ID = ? AND "
                                       "P.PAYOR_ID = ?)")
                            .arg(QLatin1String(c));
        // Until invoices are kept here there is nothing to rewrite.
        if (sets.isEmpty() || !columns.contains(QStringLiteral("INCIDENT_ID")) || !columns.contains(QStringLiteral("PAYOR_ID")))
            return;
        QVariantList binds;
        for (int i = 0; i < sets.size(); ++i)
            binds << incident << payor;
        binds << incident << payor;
        SQLExec(db, QStringLiteral("UPDATE INVOICE SET %1 WHERE INCIDENT_ID = ? AND PAYOR_ID = ?").arg(sets.join(QStringLiteral(", "))),
                binds);
        changed = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Value(changed);
}

// The rules a charge reads ("BILLING_RULES", the billing area's BILLING_RULE
// rows) follow the rules the client record keeps: every change of an
// incident's rule, its archiving or its switching off is mirrored there.
void CreateSchema(TKalmoraServer &server)
{
    const QString mirror = QStringLiteral(
        "DELETE FROM BILLING_RULE WHERE ID = NEW.ID; "
        "INSERT INTO BILLING_RULE (ID, INCIDENT_ID, ORDINAL, CLIENT_ID, PARTY_ID, PARTY_NAME, INVOICESTYLE_ID, "
        "RULE_PERCENTAGE, RULE_TOTALAMOUNT, RULE_AMOUNTPERDAY, RULE_UNITPERDAY, RULE_VISITS, RULE_UNITS, "
        "RULE_COVERAGEFROM, RULE_COVERAGETO, RULE_DEDUCTIBLE, RULE_COPAY, RULE_ACTION, WARNING, ALWAYS_CHARGE, "
        "DIAGNOSIS_REQUIRED, BODYPART_REQUIRED, INJURY_REQUIRED, SERVICELOCATION_REQUIRED, CHARGE_TO_CLIENT_ONLY, "
        "TAX_EXEMPT, ENABLE_CCI_CHECKING, MAX_DEDUCTIBLE) "
        "SELECT NEW.ID, NEW.INCIDENT_ID, NEW.ORDINAL, NEW.CLIENT_ID, NEW.PARTY_ID, %1, P.PRIMARY_INVOICESTYLEID, "
        "NEW.PERCENTAGE, NEW.TOTAL_AMOUNT, NEW.AMOUNT_PERDAY, NEW.UNIT_PERDAY, NEW.VISITS, NEW.UNITS, "
        "NEW.COVERAGE_FROM, NEW.COVERAGE_TO, NEW.DEDUCTIBLE, NEW.CO_PAY, NEW.TAKE_ACTION, NEW.WARNING, "
        "COALESCE(P.ALWAYS_CHARGE, 'N'), COALESCE(P.DIAGNOSIS_REQUIRED, 'N'), COALESCE(P.BODYPART_REQUIRED, 'N'), "
        "COALESCE(P.INJURY_REQUIRED, 'N'), COALESCE(P.SERVICELOCATION_REQUIRED, 'N'), 'N', COALESCE(P.TAX_EXEMPT, "
        "'N'), COALESCE(P.ENABLE_CCI_CHECKING, 'N'), -1 FROM CONTACT C LEFT JOIN PAYOR P ON P.ID = C.ID "
        "WHERE C.ID = NEW.PARTY_ID AND COALESCE(NEW.DELETED, 'N') <> 'Y' AND COALESCE(NEW.INACTIVE, 'N') <> 'Y';")
                               .arg(NameOf(QStringLiteral("C")));
    server.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS INCIDENT_BILLINGRULE_ADDED AFTER INSERT ON "
                               "INCIDENT_BILLINGRULE BEGIN %1 END")
                    .arg(mirror));
    server.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS INCIDENT_BILLINGRULE_CHANGED AFTER UPDATE ON "
                               "INCIDENT_BILLINGRULE BEGIN %1 END")
                    .arg(mirror));
    server.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS INCIDENT_BILLINGRULE_GONE AFTER DELETE ON "
                               "INCIDENT_BILLINGRULE BEGIN DELETE FROM BILLING_RULE WHERE ID = OLD.ID; END"));
    // An incident's rules are looked up by the incident wherever a charge is priced or billed.
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS BILLING_RULE_INCIDENT ON BILLING_RULE (INCIDENT_ID)"));
}

// The billing rules decide who pays each charge and the claims what a payor
// is billed: each table is written only with the edit right of its own page
// of the client record at the office of the incident the row is for (the
// office the page is shown at), beside the record's own right that owns the
// table.
void GuardIncidentPages(TKalmoraServer &server)
{
    const struct
    {
        const char *Table;
        int Right;
        const char *What;
    } pages[] = {{"INCIDENT_BILLINGRULE", KalmoraScreens::ClientBillingRules, "billing rules"}, {"INCIDENT_POLICYCLAIM", KalmoraScreens::ClientPolicies, "policies and claims"}};
    for (const auto &page : pages)
        server.GuardRows(QLatin1String(page.Table),
                         [right = page.Right, what = QLatin1String(page.What)](TKalmoraServer &s,
                                                                               const TKalmoraServerSession &ASession) {
                             // Read before the write's run: the offices where the page's edit right holds.
                             const QList<int> offices = s.OfficesWithRight(ASession, {right}, KalmoraRightBits::Edit);
                             if (offices.isEmpty() && s.HasRight(ASession, {right}, KalmoraRightBits::Edit, 0))
                                 return TKalmoraServer::TRowGuard(); // a practice of no office
                             return TKalmoraServer::TRowGuard([what, offices](QSqlDatabase &db,
                                                                              const TKalmoraServer::TRowWrite &AWrite) {
                                 // The incident the row was for and the one it is for now.
                                 for (const QVariant &incident :
                                      {AWrite.StoredValue(db, QStringLiteral("INCIDENT_ID")),
                                       AWrite.Written(QStringLiteral("INCIDENT_ID"))}) {
                                     const int office =
                                         SQLScalar(db, QStringLiteral("SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = ?"),
                                                   {incident})
                                             .toInt();
                                     if (offices.isEmpty() || (office > 0 && !offices.contains(office)))
                                         throw Exception(
                                             QStringLiteral("You are not allowed to change the incident's %1.").arg(what));
                                 }
                             });
                         });
}

void Register(TKalmoraServer &server)
{
    GuardIncidentPages(server);
    // Adjusters (the table's ID is the adjuster's contact) are linked by the
    // claim page or the contact screens.
    server.SetTableModules(QStringLiteral("PAYOR_ADJUSTER"), {KalmoraScreens::ClientRecord, KalmoraScreens::OtherContactRecord});
    RegisterHandlers(server, {
        {Contact, "INCIDENT_BILLINGRULE", BillingRules, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "INCIDENT_PARTY", Party, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "INCIDENT_POLICYCLAIM", PolicyClaim, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "AddPayorAdjuster", AddPayorAdjuster,
         TableWrite(QStringLiteral("PAYOR_ADJUSTER"), KalmoraRightBits::Add)},
        // The remittance list's payor matching (11500) picks from them too.
        {Lookup, "ClientPayors", ClientPayors,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClientWork(), {KalmoraScreens::FeeDetail, KalmoraActionRights::ImportEDI835Remittance, KalmoraScreens::EDI835Payors}))},
        {Lookup, "PayorAdjusters", PayorAdjusters, ReadRight(KalmoraScreens::ClientWork())},
        // Rewrites invoices: the copy's own right, beside the claim's.
        {Operation, "CopyPolicyClaimToInvoices", CopyPolicyClaimToInvoices,
         WriteRight({KalmoraActionRights::CopyPolicyToInvoices}, KalmoraRightBits::Access).And(TableWrite(QStringLiteral("INCIDENT_POLICYCLAIM"), KalmoraRightBits::Edit))},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("AddPayorAdjuster"),
                            KalmoraServerArguments::Declared({"Adjuster=id!", "Payor=id!@CONTACT"}));
    server.DeclareArguments(Operation, QStringLiteral("CopyPolicyClaimToInvoices"),
                            KalmoraServerArguments::Declared({"Incident=id!", "Payor=id!"}));
}

// Three payors with their default rules, an adjuster, and the rules and
// claims of the first demo incidents.
// Three payors with their billing rule defaults, one with an adjuster.
void AddDemoPolicyPayors(QSqlDatabase &db)
{
    const struct
    {
        int ID;
        const char *Name, *Street, *Phone, *Fax;
        int Primary, Subsequent;
        const char *Percentage;
        int Visits;
        const char *Deductible, *CoPay, *Action, *Period;
        int Duration;
        const char *Box24H;
    } payors[] = {
        {251, "Blue Prairie Health", "400 Capitol Ave", "2175550401", "2175550402", 17, 17, "80", 0, "500", "20",
         "R0", "Y", 1, "Y"},
        {252, "Medicare Part B", "7500 Security Blvd", "8005550403", "", 9, 9, "80", 0, "", "", "R0", "Y", 1, "N"},
        {253, "Midwest Workers Comp", "12 Harbor Street", "2175550405", "2175550406", 19, 19, "100", 12, "", "",
         "R1", "M", 3, "N"},
    };
    for (const auto &p : payors) {
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, "
                               "STREET, CITY, COUNTRY_ID, WORK_PHONE, FAX, DELETED) VALUES (?, 'PA', ?, ?, ?, "
                               "'Springfield', 2, ?, ?, 'N')"),
                {p.ID, QString::fromLatin1(p.Name), QString::fromLatin1(p.Name), QString::fromLatin1(p.Street),
                 QString::fromLatin1(p.Phone), *p.Fax ? QVariant(QString::fromLatin1(p.Fax)) : QVariant()});
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID, PRIMARY_INVOICESTYLEID, SUBSEQUENT_INVOICESTYLEID, "
                               "PAYMENT_TO_CLIENT, BILLINGRULE_PERCENTAGE, BILLINGRULE_VISITS, "
                               "BILLINGRULE_DEDUCTIBLE, BILLINGRULE_COPAY, BILLINGRULE_TAKEACTION, "
                               "BILLINGRULE_WARNING, BILLINGRULE_DURATIONPERIOD, BILLINGRULE_DURATION, "
                               "BILLINGRULE_ACCEPTASSIGNMENT, ENABLE_BOX_24H) VALUES (?, ?, ?, 'N', ?, ?, ?, ?, "
                               "?, 'N', ?, ?, 'Y', ?)"),
                {p.ID, p.Primary, p.Subsequent, QString::fromLatin1(p.Percentage),
                 p.Visits > 0 ? QVariant(p.Visits) : QVariant(),
                 *p.Deductible ? QVariant(QString::fromLatin1(p.Deductible)) : QVariant(),
                 *p.CoPay ? QVariant(QString::fromLatin1(p.CoPay)) : QVariant(), QString::fromLatin1(p.Action),
                 QString::fromLatin1(p.Period), p.Duration, QString::fromLatin1(p.Box24H)});
    }
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, "
                               "DISPLAY_NAME, WORK_PHONE, FAX, COUNTRY_ID, DELETED) VALUES (261, 'AJ', 'Reyes', "
                               "'Carmen', 'Reyes, Carmen', '2175550407', '2175550408', 2, 'N')"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PAYOR_ADJUSTER (PAYOR_ID, ID) VALUES (253, 261)"));
}

// Billing rules and policies of the first clients' incidents: Paul
// Anderson's back pain, his insurer first, then himself.
void AddDemoBillingRules(QSqlDatabase &db)
{
    const struct
    {
        int ID, Incident, Client, Party, Ordinal;
        const char *Percentage, *From, *To, *Action;
    } rules[] = {
        {501, 301, 101, 251, 1, "80", "2026-01-01", "2026-12-31", "R0"},
        {502, 301, 101, 101, 2, "100", "", "", "R2"},
        {503, 302, 102, 252, 1, "80", "2026-01-01", "2026-12-31", "R0"},
        {504, 302, 102, 102, 2, "100", "", "", "R2"},
        {505, 303, 103, 253, 1, "100", "2026-11-03", "2027-02-01", "R1"},
    };
    for (const auto &r : rules)
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, "
                               "ORDINAL, PERCENTAGE, COVERAGE_FROM, COVERAGE_TO, TAKE_ACTION, RENEW_TYPE, "
                               "ACCEPT_ASSIGNMENT, PAYMENT_TO_CLIENT, WARNING, INACTIVE, DELETED) VALUES (?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, 'N', 'Y', 'N', 'N', 'N', 'N')"),
                {r.ID, r.Incident, r.Client, r.Party, r.Ordinal, QString::fromLatin1(r.Percentage),
                 *r.From ? QVariant(QString::fromLatin1(r.From)) : QVariant(),
                 *r.To ? QVariant(QString::fromLatin1(r.To)) : QVariant(), QString::fromLatin1(r.Action)});
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, "
                               "GROUP_NUMBER, ID_NUMBER, PREAPPROVAL_TYPE, POLICYHOLDER_CONTACTTYPE, "
                               "POLICYHOLDER_CONTACTID, POLICYHOLDER_RELATIONSHIP) VALUES (301, 251, 'BPH-448120', "
                               "'G-2210', 'XJH448120', 'NO', 'PT', 101, 'F'), (303, 253, 'WC-99812', NULL, "
                               "'WC-99812-01', 'OK', 'PT', 103, 'F')"));
    SQLExec(db, QStringLiteral("UPDATE INCIDENT_POLICYCLAIM SET ADJUSTER_ID = 261, PREAPPROVAL_DATE = "
                               "'2026-11-05', CLAIM_NUMBER = 'C-7741' WHERE INCIDENT_ID = 303 AND PAYOR_ID = 253 "
                               "AND ADJUSTER_ID IS NULL"));
}

void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        AddDemoPolicyPayors(db);
        AddDemoBillingRules(db);
    });
}

} // namespace KalmoraServerPoliciesArea

namespace {
const TKalmoraServerAreaRegistrar PoliciesArea({"Policies", KalmoraServerPoliciesArea::CreateSchema,
                                                KalmoraServerPoliciesArea::Register,
                                                KalmoraServerPoliciesArea::LoadDemo});
} // namespace
