// The smaller lists behind the account views' detail dialogs: the submission (resubmission reason)
// codes of an invoice setting, the delivery methods and rows of the paper
// attachments a claim reports for a service, and the practice's default
// measures. The incident measure and attachment rows themselves are read
// and written through the catalogue's functions over their tables; this
// unit gives those tables their archive columns.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <cstring>

namespace KalmoraServerMeasuresArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
constexpr int ClientAccountModule = KalmoraScreens::ClientInvoices;

// "SUBMISSION_CODE" (SettingID): the codes of one invoice setting still in use, by code.
TSOAReply SubmissionCodes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("SettingID")});
    const int setting = VarToInt(ParamOrArg(call, QStringLiteral("SettingID"), 0));
    return CatalogueRows(server, call, Lookup, QStringLiteral("SUBMISSION_CODE"),
        QStringLiteral("SELECT ID, INVOICESETTING_ID, CODE, DESCRIPTION, COALESCE(NOTE_REQUIRED, 'N'), DELETED, "
            "DELETE_STAMP, DELETED_BY FROM SUBMISSION_REASON_CODE WHERE INVOICESETTING_ID = ? AND "
            "COALESCE(DELETED, 'N') <> 'Y' ORDER BY CODE, ID"),
        {setting});
}

// "EDI837DeliveryMethod": "code - description=ID" lines, by code.
TSOAReply DeliveryMethods(TKalmoraServer &server, TCall &)
{
    return Value(NameValueLines(server, QStringLiteral("SELECT CODE || ' - ' || DESCRIPTION, ID FROM "
                                                       "EDI837_DELIVERYMETHOD ORDER BY CODE, ID")));
}

// "DEFAULT_MEASURES": the measures an incident imports, those still in use.
TSOAReply DefaultMeasures(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const bool archived = TKalmoraServer::TableColumns(db, QStringLiteral("MEASURE")).contains(QLatin1String("DELETED"));
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT ID FROM MEASURE WHERE COALESCE(DEFAULT_TO_IMPORT, 'N') = 'Y' AND "
                           "COALESCE(NO_LONGER_USED, 'N') <> 'Y'%1 ORDER BY ID")
                .arg(archived ? QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'") : QString()),
            {}, CatalogueFunctionFields(Housekeeping, QStringLiteral("DEFAULT_MEASURES")), call.DefinitionsOnly());
    });
    return r;
}

// The measure columns the measures list shows besides those of the catalogue.
const char *const MeasureColumns[] = {"PQRS_FUNC", "MODIFIER_REQUIRED", "INIT_FEECODE_1", "INIT_FEECODE_2",
                                      "PQRS_REEVAL_FEECODE", "EVERY_10_VISITS_FEECODE_1", "EVERY_10_VISITS_FEECODE_2",
                                      "DISCHARGE_FEECODE_1", "DISCHARGE_FEECODE_2", "EVERY_VISIT_FEECODE",
                                      "NO_LONGER_USED", "HIGH_PRIORITY"};
constexpr int MeasureListModule = KalmoraScreens::Measures;

// "MEASURE": the measures not archived, by ID. Only DEFAULT_TO_IMPORT is
// saved back (the catalogue gives no other column an origin).
TSOAReply Measures(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    QStringList columns{QStringLiteral("ID"), QStringLiteral("COALESCE(DEFAULT_TO_IMPORT, 'N')"),
                        QStringLiteral("DESCRIPTION")};
    for (const char *c : MeasureColumns)
        columns << QString::fromLatin1(c);
    return CatalogueRows(server, call, Housekeeping, QStringLiteral("MEASURE"),
        QStringLiteral("SELECT %1 FROM MEASURE WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID")
            .arg(columns.join(QStringLiteral(", "))),
        {});
}

// "MeasureFeeCodes": "code=code" lines of the fees that report measures.
TSOAReply MeasureFeeCodes(TKalmoraServer &server, TCall &)
{
    return Value(NameValueLines(server, QStringLiteral("SELECT DISTINCT CODE, CODE FROM FEE WHERE (IS_PQRS = 'Y' OR "
                                                       "IS_FUNCTIONAL = 'Y') AND COALESCE(DELETED, 'N') <> 'Y' ORDER "
                                                       "BY CODE")));
}

// "BUNDLE_3288F": the two fees reported with the measure fee 3288F, in their
// order, with the modifier each takes by default.
TSOAReply Bundle3288F(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    return CatalogueRows(server, call, Lookup, QStringLiteral("BUNDLE_3288F"),
        QStringLiteral("SELECT F.ID, F.CODE, F.DESCRIPTION, B.MODIFIER FROM PQRSFUNC_BUNDLE B JOIN FEE F ON F.ID = "
            "(SELECT MIN(ID) FROM FEE WHERE CODE = B.FEE_CODE AND COALESCE(DELETED, 'N') <> 'Y') ORDER BY B.ORDINAL"),
        {});
}

void CreateSchema(TKalmoraServer &server)
{
    // Rows of both lists are archived, never removed: the dialogs toggle the mark.
    for (const QString &table : {QStringLiteral("INCIDENT_MEASURE")}) {
        server.EnsureColumn(table, QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
        server.EnsureColumn(table, QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
        server.EnsureColumn(table, QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
    }
    for (const char *c : MeasureColumns)
        server.EnsureColumn(QStringLiteral("MEASURE"), QString::fromLatin1(c),
                            QString::fromLatin1(std::strstr(c, "FEECODE") ? "VARCHAR(32)" : "VARCHAR(1)"));
    for (const auto &[column, type] : {std::pair{"DELETED", "VARCHAR(1)"}, std::pair{"DELETE_STAMP", "DATETIME"},
                                       std::pair{"DELETED_BY", "INTEGER"}})
        server.EnsureColumn(QStringLiteral("MEASURE"), QString::fromLatin1(column), QString::fromLatin1(type));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS EDI837_ATTACHMENTS (ID INTEGER PRIMARY KEY, TRANSACTIONFEE_ID "
                               "INTEGER, DELIVERYMETHOD_ID INTEGER, FILE_NAME VARCHAR(64), DELETED VARCHAR(1), "
                               "DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS EDI837_DELIVERYMETHOD (ID INTEGER PRIMARY KEY, CODE "
                               "VARCHAR(2), DESCRIPTION VARCHAR(128))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PQRSFUNC_BUNDLE (ORDINAL INTEGER PRIMARY KEY, FEE_CODE "
                               "VARCHAR(16), MODIFIER VARCHAR(16))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SUBMISSION_REASON_CODE (ID INTEGER PRIMARY KEY, "
                               "INVOICESETTING_ID INTEGER, CODE VARCHAR(16), DESCRIPTION VARCHAR(128), NOTE_REQUIRED "
                               "VARCHAR(1), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Lookup, "SUBMISSION_CODE", SubmissionCodes, SessionRead("the submission codes a claim note picks from")},
    });
    server.AllowChanges(QStringLiteral("SUBMISSION_REASON_CODE"));
    RegisterHandlers(server, {
        {Lookup, "EDI837DeliveryMethod", DeliveryMethods,
         SessionRead("the delivery methods a claim attachment picks from")},
        {Housekeeping, "DEFAULT_MEASURES", DefaultMeasures, SessionRead("the quality measures a charge may report")},
    });
    RegisterHandlers(server, {
        {Lookup, "BUNDLE_3288F", Bundle3288F, SessionRead("the codes of a measure bundle")},
    });
    RegisterHandlers(server, {
        {Housekeeping, "MEASURE", Measures, SessionRead("the quality measures a charge may report")},
        {Lookup, "MeasureFeeCodes", MeasureFeeCodes, SessionRead("the fee codes of the quality measures")},
    });
    server.SetTableModules(QStringLiteral("MEASURE"), {MeasureListModule});
    // A service's attachments are written where its charges are: the client account.
    server.SetTableModules(QStringLiteral("EDI837_ATTACHMENTS"), {ClientAccountModule});
}

// The fee rows of the reporting codes (after the practice's own fees: those
// keep their numbers), the two fees of the 3288F bundle, the delivery methods of the claim format, the resubmission codes of the
// electronic claim setting (1) and the paper claim setting (2) and of the
// claim form and claim file settings (7, 8), one
// attachment on the first posted fee line.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO EDI837_DELIVERYMETHOD (ID, CODE, DESCRIPTION) VALUES "
                                   "(1, 'AA', 'Available on Request at Provider Site'), (2, 'BM', 'By Mail'), "
                                   "(3, 'EL', 'Electronically Only'), (4, 'EM', 'E-Mail'), (5, 'FT', 'File "
                                   "Transfer'), (6, 'FX', 'By Fax')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SUBMISSION_REASON_CODE (ID, INVOICESETTING_ID, CODE, "
                                   "DESCRIPTION, NOTE_REQUIRED, DELETED) VALUES (1, 1, '1', 'Original claim', 'N', "
                                   "'N'), (2, 1, '7', 'Replacement of prior claim', 'Y', 'N'), (3, 1, '8', 'Void/cancel "
                                   "of prior claim', 'Y', 'N'), (4, 2, '1', 'Original claim', 'N', 'N')"));
        // The claim form (7) and claim file (8) settings ask their own codes.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SUBMISSION_REASON_CODE (ID, INVOICESETTING_ID, CODE, "
                                   "DESCRIPTION, NOTE_REQUIRED, DELETED) VALUES (5, 7, '1', 'Original claim', 'N', "
                                   "'N'), (6, 7, '7', 'Replacement of prior claim', 'Y', 'N'), (7, 8, '1', 'Original "
                                   "claim', 'N', 'N'), (8, 8, '7', 'Replacement of prior claim', 'Y', 'N'), (9, 8, "
                                   "'8', 'Void/cancel of prior claim', 'Y', 'N')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO EDI837_ATTACHMENTS (ID, TRANSACTIONFEE_ID, "
                                   "DELIVERYMETHOD_ID, FILE_NAME, DELETED) SELECT 1, MIN(ID), 6, 'progress-report.pdf', "
                                   "'N' FROM TRANSACTION_FEE HAVING MIN(ID) IS NOT NULL"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_EDI837_ATTACHMENT', 100)"));
        const struct
        {
            const char *Code, *Description, *Measure, *Functional;
        } fees[] = {{"G8978", "Mobility: walking and moving around functional limitation, current status", "N", "Y"},
                    {"G8979", "Mobility: walking and moving around functional limitation, projected goal status", "N",
                     "Y"},
                    {"3288F", "Falls risk assessment documented", "Y", "N"},
                    {"1100F", "Patient screened for future fall risk; two or more falls in the past year or any "
                              "fall with injury", "Y", "N"}};
        // Reporting codes carry a token charge.
        for (const auto &f : fees)
            SQLExec(db,
                    QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, LOCATION_ID, COUNTRY_ID, TIMED_FEECODE, "
                                   "IS_PACKAGE, EXTENSIONTYPE_ID, IS_PQRS, IS_FUNCTIONAL, DELETED) SELECT ?, ?, '0.01', "
                                   "0, 2, 'N', 'N', 6, ?, ?, 'N' WHERE NOT EXISTS (SELECT 1 FROM FEE WHERE CODE = ?)"),
                    {QString::fromLatin1(f.Code), QString::fromLatin1(f.Description), QString::fromLatin1(f.Measure),
                     QString::fromLatin1(f.Functional), QString::fromLatin1(f.Code)});
        // The practice's measures post these codes (their rows come with the incident pages).
        SQLExec(db, QStringLiteral("UPDATE MEASURE SET PQRS_FUNC = 'F', INIT_FEECODE_1 = 'G8978', INIT_FEECODE_2 = "
                                   "'G8979', DISCHARGE_FEECODE_1 = 'G8978' WHERE ID IN (1, 4) AND INIT_FEECODE_1 IS "
                                   "NULL"));
        SQLExec(db, QStringLiteral("UPDATE MEASURE SET PQRS_FUNC = 'P', EVERY_VISIT_FEECODE = '1100F', HIGH_PRIORITY "
                                   "= 'Y' WHERE ID = 3 AND EVERY_VISIT_FEECODE IS NULL"));
        SQLExec(db, QStringLiteral("UPDATE MEASURE SET PQRS_FUNC = 'P', PQRS_REEVAL_FEECODE = '3288F', "
                                   "MODIFIER_REQUIRED = 'Y' WHERE ID = 2 AND PQRS_REEVAL_FEECODE IS NULL"));
        // By code: the fee table's demo rows come with another area.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PQRSFUNC_BUNDLE (ORDINAL, FEE_CODE, MODIFIER) VALUES (1, "
                                   "'97161', 'GP'), (2, '97530', 'GP')"));
    });
}

} // namespace KalmoraServerMeasuresArea

namespace {
const TKalmoraServerAreaRegistrar MeasuresArea({"Measures", KalmoraServerMeasuresArea::CreateSchema,
                                                KalmoraServerMeasuresArea::Register,
                                                KalmoraServerMeasuresArea::LoadDemo});
} // namespace
