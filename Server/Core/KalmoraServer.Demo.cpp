// The settings tables the client reads at sign-in, and the demo data set: one
// office, an administrator with every right there, and the settings rows.
#include "Core/KalmoraServer.h"

#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHash>

namespace {
// The rights the client tests: screen module numbers and action numbers.
const int DemoActionIDs[] = {
        10010, 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10022, 10023, 10024,
        10025, 10026, 10027, 10028, 10029, 10030, 10031, 10032, 10033, 10034, 10040, 10041, 10050, 10051, 10060,
        10070, 10080,
        10090, 10091, 10092, 10100, 10101, 10200, 10300, 10400, 10500, 10600, 10700, 10800, 10801, 10900, 11010,
        11020, 11021, 11022, 11030, 11040, 11050, 11060, 11061, 11062, 11070, 11080, 11090, 11091, 11100, 11110,
        11120, 11130, 11140, 11141, 11150, 11151, 11160, 11161, 11170, 11180, 11190, 11191, 11200, 11201, 11210,
        11220, 11230, 11240, 11250, 11260, 11270, 11280, 11290, 11300, 11310, 11320, 11400, 11500, 11501, 11600,
        11610, 12200, 12201, 12300, 12301, 12400, 20010, 20011, 20012, 20013, 20014, 20015, 20020, 20021, 20030,
        20040, 20045, 20050, 20060, 20070, 20080, 20100, 20101, 20120, 20140, 20150, 20170, 20180, 20190, 20200,
        20300, 20400, 20500, 20600, 21010, 21011, 21012, 21013, 21014, 21015, 21070, 21090, 21100, 21110, 21111,
        21140, 21150, 21151, 21160, 21170, 21180, 21190, 21200, 21300, 21400, 21401, 21500, 21501, 21502, 21503, 21600,
        21700, 21800, 21900, 22000, 22001, 22012, 22014, 22015, 22100, 22200, 22300, 22400, 22500, 22600, 22601,
        22700, 22800, 22900, 23000, 23010, 23110, 23120, 23130, 23131, 23150, 23180, 23190, 30010, 30015, 30016,
        30020, 30030, 30040, 30045, 30050, 30060, 30070, 30080, 30081, 30090, 30100, 30110, 30120, 30130, 30140, 30150, 30160,
        30170, 30180, 30181, 30190, 30200, 30210, 30220, 30230, 30240, 30250, 30260, 30270, 30280, 30290, 30300,
        30310, 30320, 30330, 30350, 30360, 30370, 30380, 30390, 30430, 30500, 30600, 30700, 30800, 31010, 31015,
        31020, 31070, 31080, 32010, 32020, 32030, 32040, 32050, 32060, 32070, 32080, 32090, 32100, 32110, 32120,
        32130, 32140, 32150, 32160, 32170, 32180, 32190, 32200, 32210, 32220, 32230, 32240, 32250, 32260, 32270,
        32280, 32290, 32400, 32500, 32510, 32520, 33010, 33020, 33030, 33050, 40010, 40020, 40030, 40040, 40050, 40120, 40130,
        40140, 40150, 40160, 40170, 40190, 50020, 50030, 90000, 90001, 90002, 90003, 90005, 90006, 90007, 90008, 90009,
        90010, 90012,
};

// The settings tables take their columns from the catalogue's names: the
// practice's one row of global settings lives in KALMORA, the table the
// catalogue binds "GLOBAL_SETTING" to, and the pick list "GlobalSettings"
// reads the same row, so a setting written through one reads back through the
// other. Each user's settings row lives in USER_SETTINGS, read by the pick
// list "UserSettings" and by "USER_SETTING".
const QString GlobalTable = QStringLiteral("KALMORA");
const QString UserTable = QStringLiteral("USER_SETTINGS");

const QStringList &OnFromTheStart();

struct TSettingColumns
{
    QStringList Names;
    QHash<QString, QString> Types;

    void Add(const QString &AName, TFieldType AType, int ASize)
    {
        const QString name = AName.toUpper();
        if (!Types.contains(name))
            Names << name;
        // Declared by both functions: the wider text wins.
        const QString type = CatalogueColumnType(AType, ASize);
        const QString had = Types.value(name);
        if (had.isEmpty() || (had.startsWith(QLatin1String("VARCHAR")) && type.startsWith(QLatin1String("VARCHAR"))
                              && ASize > had.mid(8).chopped(1).toInt()))
            Types.insert(name, type);
    }
    void AddFunction(const QString &AFunc, const QString &ASkip)
    {
        for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
            if (fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0
                && fn.Service.compare(QLatin1String(KalmoraServiceNames::Lookup), Qt::CaseInsensitive) == 0)
                for (const TSOAFieldInfo &f : fn.Fields)
                    if (f.Name.compare(ASkip, Qt::CaseInsensitive) != 0)
                        Add(f.Name, f.DataType, f.Size);
    }
    QString Declarations(const QString &AKey) const
    {
        QStringList defs{QLatin1Char('"') + AKey + QStringLiteral("\" INTEGER PRIMARY KEY")};
        for (const QString &n : Names)
            defs << QLatin1Char('"') + n + QStringLiteral("\" ") + Declared(n);
        return defs.join(QStringLiteral(", "));
    }
    // The type, and for a switch that starts on, its default.
    QString Declared(const QString &AName) const
    {
        return Types.value(AName) + (OnFromTheStart().contains(AName) ? QStringLiteral(" DEFAULT 'Y'") : QString());
    }
};

// Switches of the book that start on: what they switch on is what the book
// did for every user before they could be turned off, so a new practice, a
// new user and a row from before the switch keep it until someone unticks it.
const QStringList &OnFromTheStart()
{
    static const QStringList on{QStringLiteral("APPOINTMENT_INCIDENTPROVIDER"), QStringLiteral("EMAIL_APPT_FOR_ROOM_EQP"),
                                QStringLiteral("SCHEDULE_SHOW_CANCEL_ON_SCREEN"),
                                QStringLiteral("SCHEDULE_SHOW_CANCEL_ON_REPORT"), QStringLiteral("SCHEDULE_SETEMAILFLAGS"),
                                QStringLiteral("SCHEDULE_SHOW_WIREDCLIENT")};
    return on;
}

TSettingColumns GlobalColumns()
{
    TSettingColumns c;
    if (const TCatalogueTable *t = ServerCataloguePlan().FindTable(GlobalTable))
        for (const TCatalogueColumn &col : t->Columns)
            if (col.Name != QLatin1String("ID"))
                c.Add(col.Name, col.DataType, col.Size);
    c.AddFunction(QStringLiteral("GlobalSettings"), QStringLiteral("ID"));
    return c;
}

TSettingColumns UserColumns()
{
    TSettingColumns c;
    c.AddFunction(QStringLiteral("UserSettings"), QStringLiteral("USERID"));
    // The catalogue's ID of "USER_SETTING" is the user's ID: USERID here.
    c.AddFunction(QStringLiteral("USER_SETTING"), QStringLiteral("ID"));
    return c;
}

// Creates the table with every column in one statement, or gives a table of
// an older database the columns it lacks.
void CreateSettingsTable(QSqlDatabase &db, const QString &ATable, const QString &AKey, const TSettingColumns &AColumns)
{
    const QStringList have = TKalmoraServer::TableColumns(db, ATable);
    if (have.isEmpty()) {
        SQLExec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(ATable, AColumns.Declarations(AKey)));
        return;
    }
    for (const QString &n : AColumns.Names)
        if (!have.contains(n))
            SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN \"%2\" %3").arg(ATable, n, AColumns.Declared(n)));
    // A switch that starts on and was never set is on; the screens write
    // "Y" or "N", never null.
    for (const QString &n : OnFromTheStart())
        if (AColumns.Types.contains(n))
            SQLExec(db, QStringLiteral("UPDATE %1 SET \"%2\" = 'Y' WHERE \"%2\" IS NULL").arg(ATable, n));
}

// A database from before the two tables became one: its global settings row
// moves into KALMORA once.
void MoveOldGlobalSettings(QSqlDatabase &db, const TSettingColumns &AColumns)
{
    const QStringList old = TKalmoraServer::TableColumns(db, QStringLiteral("GLOBAL_SETTINGS"));
    if (old.isEmpty())
        return;
    QStringList sets;
    for (const QString &n : AColumns.Names)
        if (old.contains(n))
            sets << QStringLiteral("\"%1\" = (SELECT \"%1\" FROM GLOBAL_SETTINGS ORDER BY COUNTRYID = 2 DESC, "
                                   "COUNTRYID LIMIT 1)")
                        .arg(n);
    if (!sets.isEmpty())
        SQLExec(db, QStringLiteral("UPDATE KALMORA SET %1 WHERE ID = (SELECT MIN(ID) FROM KALMORA)")
                        .arg(sets.join(QStringLiteral(", "))));
    SQLExec(db, QStringLiteral("DROP TABLE GLOBAL_SETTINGS"));
}
} // namespace

void TKalmoraServer::CreateSettingsSchema()
{
    // Built once per process: the catalogue does not change while it runs.
    static const TSettingColumns global = GlobalColumns();
    static const TSettingColumns user = UserColumns();
    Run([&](QSqlDatabase &db) {
        CreateSettingsTable(db, GlobalTable, QStringLiteral("ID"), global);
        // The practice has one settings row from the start.
        SQLExec(db, QStringLiteral("INSERT INTO KALMORA (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM KALMORA)"));
        MoveOldGlobalSettings(db, global);
        CreateSettingsTable(db, UserTable, QStringLiteral("USERID"), user);
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS POSTALCODE_FORMATS (ID INTEGER PRIMARY KEY, "
                                   "POSTALCODE_FORMAT VARCHAR(32))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SSN_FORMATS (ID INTEGER PRIMARY KEY, SSN_FORMAT "
                                   "VARCHAR(32))"));
    });
}

void TKalmoraServer::RegisterSettings()
{
    using namespace KalmoraServerAreaHelpers;
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // One row for the practice: the country the client asks with filters
    // nothing, as the table has no country column.
    RegisterTableFunction(lookup, QStringLiteral("GlobalSettings"), GlobalTable, QStringLiteral("ID"),
                          SessionRead("the practice's settings, read at sign-in; secret columns stay masked"));
    // A user reads his own row at sign-in; anyone else's rows are the settings screens'.
    RegisterTableFunction(
        lookup, QStringLiteral("UserSettings"), UserTable, QStringLiteral("USERID"),
        ResolvedRight(
            TKalmoraFunctionKind::Read,
            [](TKalmoraServer &server, const TSOARequest &ARequest,
               const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
                // A user ID of 0 or below names nobody's row: the answer is empty.
                const int user = ARequest.Params.size() == 1
                                         && ARequest.Params[0].Name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0
                                     ? VarToInt(ARequest.Params[0].Value)
                                     : ASession.UserID + 1;
                const bool own = user == ASession.UserID || user <= 0;
                if (own)
                    return std::nullopt;
                std::vector<TKalmoraRight> rights;
                for (int module : server.TableModules(UserTable))
                    rights.push_back({module, KalmoraRightBits::Access});
                return rights;
            },
            "the caller's own settings row, read at sign-in"));
    RegisterTableFunction(lookup, QStringLiteral("PostalCodeFormat"), QStringLiteral("POSTALCODE_FORMATS"),
                          QStringLiteral("ID"), SessionRead("the postal code formats every address is typed in"));
    RegisterTableFunction(lookup, QStringLiteral("SSNFormat"), QStringLiteral("SSN_FORMATS"), QStringLiteral("ID"),
                          SessionRead("the formats a social security number is typed in"));
}

void TKalmoraServer::LoadDemo()
{
    FMakingDemo = Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt() == 0;
    if (!FMakingDemo)
        return; // a demo database that exists already keeps its data
    Exec(QStringLiteral("INSERT INTO LOCATIONS (ID, CODE, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION) VALUES "
                        "(1, 'MAIN', 'Kalmora Demo Clinic', '100 Main Street', 'Springfield', '62701', 'IL')"));
    const int admin = AddUser(QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("Administrator"), 1);
    // Every right the client tests, and every screen that owns a table.
    QList<int> actions(std::begin(DemoActionIDs), std::end(DemoActionIDs));
    for (int module : KalmoraTableOwnerModules())
        if (!actions.contains(module))
            actions << module;
    Run([&](QSqlDatabase &db) {
        db.transaction();
        for (int action : actions)
            SQLExec(db,
                    QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                   "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                                   "VALUES (?, 1, ?, 'Y', 'Y', 'Y', 'Y', 'D')"),
                    {admin, action});
        SQLExec(db, QStringLiteral(
                        "UPDATE KALMORA SET EDITION = 0, POSTALCODE_CAPTION = 'Zip Code', "
                        "POSTALCODE_FORMAT = '99999{-9999}', REGION_CAPTION = 'State', SSN_CAPTION = 'SSN', "
                        "SSN_FORMAT = '999-99-9999', CURRENCY_CODE = 'USD', DEFAULTPAYOR_INVOICESTYLEID = 17, "
                        "FIRSTDAYOFWEEK = 2, MULTIPLE_SITE = 'Y', PAYMENT_INFO = 'Y', "
                        "DEADLOCK_RETRY_COUNT = 5, DEADLOCK_RETRY_INTERVAL = 1, SCHEDULE_NOTCHANGETIMESHEETAPPT = 'Y' "
                        "WHERE ID = 1"));
        SQLExec(db, QStringLiteral("INSERT INTO USER_SETTINGS (USERID, NOTES_MAX_LINES, PROGRESSNOTE_FONT_NAME, "
                                   "PROGRESSNOTE_FONT_SIZE, STARTUP_SCREEN) VALUES (?, 3, 'DejaVu Sans', 10, '')"),
                {admin});
        SQLExec(db, QStringLiteral("INSERT INTO POSTALCODE_FORMATS (ID, POSTALCODE_FORMAT) VALUES (1, 'X9X 9X9'), "
                                   "(2, '99999{-9999}')"));
        SQLExec(db, QStringLiteral("INSERT INTO SSN_FORMATS (ID, SSN_FORMAT) VALUES (1, '999 999 999'), (2, "
                                   "'999-99-9999')"));
        CommitTransaction(db);
    });
}
