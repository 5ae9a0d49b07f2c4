// What the settings dialogs read and save. "USER_SETTING" answers the fields
// the catalogue declares for it from the same USER_SETTINGS row the client
// reloads its settings from, and names that row as their origin, so what a
// dialog saves goes back there and the next settings load sees it. The
// per-location grids answer one row per office, and the fee cross codes of an
// invoice setting one row per fee of the country: the rows exist before the
// dialog edits them, because the dialogs save changes, never new records (a
// user's own settings row is stored by its first save).
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerSettingsArea {

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Table = QStringLiteral("USER_SETTINGS");

const TCatalogueFunction *Declared(const QString &AFunc)
{
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Service.compare(Lookup, Qt::CaseInsensitive) == 0 && fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0)
            return &fn;
    return nullptr;
}

const TCatalogueFunction *DeclaredUserSetting()
{
    static const TCatalogueFunction *declared = Declared(QStringLiteral("USER_SETTING"));
    return declared;
}



// The declared fields of a function over one table, read through the alias
// T; a field without a stored column takes the expression the caller gives
// for its name, else Null.
QList<TSOAFieldInfo> TableFields(const TCatalogueFunction &AFunction, const QStringList &AColumns,
                                 const QHash<QString, QString> &AExpressions, QStringList &ASelect)
{
    QList<TSOAFieldInfo> fields;
    const QStringList keys = SplitFieldNames(AFunction.Keys.toUpper());
    for (TSOAFieldInfo f : AFunction.Fields) {
        const QString name = f.Name.toUpper();
        const QString prefix = AFunction.Table + QLatin1Char('.');
        const QString column = f.Origin.toUpper().startsWith(prefix) ? f.Origin.toUpper().mid(prefix.size()) : QString();
        if (!column.isEmpty() && AColumns.contains(column) && !HiddenColumnName(column)) {
            ASelect << QStringLiteral("T.") + Quoted(column);
        } else {
            ASelect << AExpressions.value(name, QStringLiteral("NULL"));
            f.Origin.clear();
        }
        f.Key = keys.contains(name);
        fields << f;
    }
    return fields;
}

// The preferences screen ("Other Settings"), the one screen of the office grids.
constexpr int OtherSettingsModule = KalmoraScreens::OtherSettings;

// A per-location settings grid ("PHYSIOTEC", "FOTO", "FAX", ...): one row
// per office, the office's name as LOCATION.
void RegisterLocationGrid(TKalmoraServer &AServer, const QString &AFunc)
{
    const TCatalogueFunction *fn = Declared(AFunc);
    AServer.RegisterFunction(Lookup, AFunc, [AFunc, fn](TKalmoraServer &server, TKalmoraServer::TCall &call) {
        if (!fn || fn->Table.isEmpty())
            throw Exception(QStringLiteral("%1 is not declared.").arg(AFunc));
        const QString key = SplitFieldNames(fn->Keys.toUpper()).value(0);
        TSOAReply reply;
        server.Run([&](QSqlDatabase &db) {
            const QStringList columns = TKalmoraServer::TableColumns(db, fn->Table);
            if (columns.isEmpty() || key.isEmpty())
                throw Exception(QStringLiteral("Table <%1> not found.").arg(fn->Table));
            const bool archived = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATIONS"))
                                          .contains(QLatin1String("DELETED"));
            const QString live = archived ? QStringLiteral(" WHERE COALESCE(L.DELETED, 'N') <> 'Y'") : QString();
            if (!call.DefinitionsOnly())
                SQLExec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT L.ID FROM LOCATIONS L WHERE L.ID NOT IN "
                                           "(SELECT %2 FROM %1 WHERE %2 IS NOT NULL)")
                                .arg(Quoted(fn->Table), Quoted(key)));
            QStringList select;
            const QList<TSOAFieldInfo> fields =
                TableFields(*fn, columns, {{QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")}}, select);
            reply.ResultStream = server.QueryStream(
                db,
                QStringLiteral("SELECT %1 FROM %2 T JOIN LOCATIONS L ON L.ID = T.%3%4 ORDER BY L.COMPANY_NAME, L.ID")
                    .arg(select.join(QStringLiteral(", ")), Quoted(fn->Table), Quoted(key), live),
                {}, fields, call.DefinitionsOnly());
        });
        return reply;
    }, ReadRight({OtherSettingsModule}));
}

// The cross codes of an invoice setting: one row for every record of the
// base table (alias F), the ones not stored yet listed with empty codes and
// stored by their first save (listed rows); the read-only columns come from
// the base's expressions.
struct TXCodeSource
{
    const char *Func;
    const char *Key;  // the cross-code table's column naming the base record
    const char *Base; // the base table and its joins
    const char *Order;
    std::initializer_list<std::pair<const char *, const char *>> Shown;
};

const TXCodeSource XCodeSources[] = {
    {"FEE_XCODE", "FEE_ID", "FEE F", "F.CODE, F.ID",
     {{"CODE", "F.CODE"}, {"RATE", "printf('%.2f', COALESCE(F.RATE, 0))"}}},
    {"DIAGNOSIS_XCODE", "DIAGNOSIS_ID", "DIAGNOSIS F", "F.CODE, F.ID",
     {{"CODE", "F.CODE"}, {"DESCRIPTION", "F.DESCRIPTION"}}},
    {"PROVIDER_XCODE", "PROVIDER_ID", "PROVIDER F JOIN CONTACT C ON C.ID = F.ID", "C.DISPLAY_NAME, F.ID",
     {{"DISPLAY_NAME", "C.DISPLAY_NAME"}, {"FIRST_NAME", "C.FIRST_NAME"}, {"LAST_NAME", "C.LAST_NAME"}}},
    {"LOCATION_XCODE", "LOCATION_ID", "LOCATIONS F", "F.COMPANY_NAME, F.ID", {{"DESCRIPTION", "F.COMPANY_NAME"}}},
    {"PAYOR_XCODE", "PAYOR_ID", "PAYOR F JOIN CONTACT C ON C.ID = F.ID", "C.DISPLAY_NAME, F.ID",
     {{"DISPLAY_NAME", "C.DISPLAY_NAME"}, {"CITY", "C.CITY"}}},
    // The discharge statuses are the incidents' discharge categories.
    {"DISCHARGESTATUS_XCODE", "DISCHARGESTATUS_ID", "DISCHARGE_CATEGORY F", "F.DESCRIPTION, F.ID",
     {{"DESCRIPTION", "F.DESCRIPTION"}}},
};

// The base records a cross-code grid lists: not deleted, of the asked
// country where the base keeps one.
QString XCodeMatch(QSqlDatabase &db, const TXCodeSource &ASource, const QVariant &ACountry, QVariantList &ABinds)
{
    const QStringList columns = TKalmoraServer::TableColumns(db, QString::fromLatin1(ASource.Base).section(QLatin1Char(' '), 0, 0));
    if (columns.isEmpty())
        throw Exception(QStringLiteral("Table <%1> not found.").arg(QString::fromLatin1(ASource.Base)));
    QString match = QStringLiteral("F.ID IS NOT NULL");
    if (columns.contains(QLatin1String("DELETED")))
        match += QStringLiteral(" AND COALESCE(F.DELETED, 'N') <> 'Y'");
    if (!ACountry.isNull() && columns.contains(QLatin1String("COUNTRY_ID"))) {
        match += QStringLiteral(" AND F.COUNTRY_ID = ?");
        ABinds << ACountry;
    }
    return match;
}

TSOAReply XCodes(TKalmoraServer &server, TKalmoraServer::TCall &call, const TXCodeSource &ASource)
{
    const QString func = QString::fromLatin1(ASource.Func);
    const TCatalogueFunction *fn = Declared(func);
    if (!fn || fn->Table.isEmpty())
        throw Exception(QStringLiteral("%1 is not declared.").arg(func));
    const QVariant setting = call.HasParam(QStringLiteral("SettingID")) ? call.Param(QStringLiteral("SettingID"))
                                                                         : call.Param(QStringLiteral("InvoiceSettingID"));
    const int settingID = setting.isNull() ? 0 : setting.toInt();
    const QVariant country = call.HasParam(QStringLiteral("CountryID")) ? call.Param(QStringLiteral("CountryID")) : QVariant();
    QHash<QString, QString> shown;
    for (const auto &[name, expression] : ASource.Shown)
        shown.insert(QString::fromLatin1(name), QString::fromLatin1(expression));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        QVariantList binds;
        const QString match = XCodeMatch(db, ASource, country, binds);
        QStringList select;
        const QList<TSOAFieldInfo> fields =
            TableFields(*fn, TKalmoraServer::TableColumns(db, fn->Table), shown, select);
        // A row not stored yet still names its setting and base record.
        for (QString &column : select)
            if (column == QStringLiteral("T.") + Quoted(QStringLiteral("INVOICESETTING_ID")))
                column = QString::number(settingID);
            else if (column == QStringLiteral("T.") + Quoted(QLatin1String(ASource.Key)))
                column = QStringLiteral("F.ID");
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM %2 LEFT JOIN %3 T ON T.%4 = F.ID AND T.INVOICESETTING_ID = ? WHERE %5 ORDER BY %6")
                .arg(select.join(QStringLiteral(", ")), QLatin1String(ASource.Base), fn->Table,
                     QLatin1String(ASource.Key), match, QLatin1String(ASource.Order)),
            QVariantList{settingID} + binds, fields, call.DefinitionsOnly());
    });
    return reply;
}

void CreateSchema(TKalmoraServer &server)
{
    // The web settings are one record the preferences edit.
    server.Run([](QSqlDatabase &db) {
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA_WEB")).isEmpty())
            SQLExec(db, QStringLiteral("INSERT INTO KALMORA_WEB (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM KALMORA_WEB)"));
    });
}

// The declared fields, each read from its column of USER_SETTINGS; the
// declared key ID is the user's ID. A field the table has no column for
// answers Null and is not stored.
// A user who never saved his settings reads the row his first save stores:
// each column's default.
QHash<QString, QString> ColumnDefaults(QSqlDatabase &db)
{
    QHash<QString, QString> defaults;
    QSqlQuery q = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(Table));
    while (q.next())
        if (!q.value(4).isNull())
            defaults.insert(q.value(1).toString().toUpper(), q.value(4).toString());
    return defaults;
}

QList<TSOAFieldInfo> ServedFields(const QStringList &AColumns, const QHash<QString, QString> &ADefaults,
                                  QStringList &ASelect)
{
    QList<TSOAFieldInfo> fields;
    const TCatalogueFunction *declared = DeclaredUserSetting();
    if (!declared)
        return fields;
    for (TSOAFieldInfo f : declared->Fields) {
        const QString name = f.Name.toUpper();
        f.Key = false;
        if (name == QLatin1String("ID")) {
            ASelect << QStringLiteral("K.USERID");
            f.Origin = Table + QStringLiteral(".USERID");
            f.Key = true;
        } else if (AColumns.contains(name)) {
            const QString column = QStringLiteral("S.\"") + name + QLatin1Char('"');
            ASelect << (ADefaults.contains(name)
                            ? QStringLiteral("CASE WHEN S.USERID IS NULL THEN %1 ELSE %2 END").arg(ADefaults.value(name), column)
                            : column);
            f.Origin = Table + QLatin1Char('.') + name;
        } else {
            ASelect << QStringLiteral("NULL");
            f.Origin.clear();
        }
        fields << f;
    }
    return fields;
}

TSOAReply UserSetting(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    // The signed-in user's row unless another user is asked for.
    const QVariant asked = call.Param(QStringLiteral("UserID"));
    const int userID = asked.isNull() ? call.Session.UserID : asked.toInt();
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // Every user has a row to edit, stored by its first save (a listed
        // row): reading it writes nothing.
        QStringList select;
        const QList<TSOAFieldInfo> fields =
            ServedFields(TKalmoraServer::TableColumns(db, Table), ColumnDefaults(db), select);
        if (fields.isEmpty())
            throw Exception(QStringLiteral("USER_SETTING is not declared."));
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM (SELECT ? AS USERID WHERE ? > 0) K LEFT JOIN USER_SETTINGS S ON S.USERID = "
                           "K.USERID")
                .arg(select.join(QStringLiteral(", "))),
            {userID, userID}, fields, call.DefinitionsOnly());
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // Another user's row is the settings screens' to read.
        {Lookup, "USER_SETTING", UserSetting,
         ResolvedRight(TKalmoraFunctionKind::Read,
                       [](TKalmoraServer &s, const TSOARequest &ARequest,
                          const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
                           for (const TSOAParam &p : ARequest.Params)
                               if (p.Name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0 && !p.Value.isNull()
                                   && VarToInt(p.Value) != ASession.UserID) {
                                   std::vector<TKalmoraRight> rights;
                                   for (int m : s.TableModules(Table))
                                       rights.push_back({m, KalmoraRightBits::Edit});
                                   return rights;
                               }
                           return std::nullopt;
                       },
                       "the caller's own settings row")},
    });
    server.AllowChanges(Table);
    server.StoreListedRows(Table);
    for (const char *grid : {"PHYSIOTEC", "FOTO", "FAX", "WIRED_CLIENT", "PATIENT_360"})
        RegisterLocationGrid(server, QString::fromLatin1(grid));
    for (const TXCodeSource &source : XCodeSources)
        server.RegisterFunction(Lookup, QString::fromLatin1(source.Func),
                                [&source](TKalmoraServer &s, TKalmoraServer::TCall &call) { return XCodes(s, call, source); },
                                TableRead(QString::fromLatin1(source.Func)));
    for (const TXCodeSource &source : XCodeSources) {
        server.AllowChanges(QString::fromLatin1(source.Func));
        server.StoreListedRows(QString::fromLatin1(source.Func));
    }
}

const TKalmoraServerAreaRegistrar SettingsArea({"Settings", CreateSchema, Register, nullptr});

} // namespace
