// Small helpers the server's area units share: a plain reply value, the check
// that a query names only parameters it knows (and a report function's
// declaration of those it reads), a parameter read by name or
// position, a report's date, ID and switch parameters, an ID list bound as
// one value, "caption=value" and ID lines from a statement, the IDs of a comma
// list, a date in the format the client program sends, a date or key as
// stored (Null for none), names of people and parties in SQL, the provider a
// self-reporting user sees, a function's declared fields read from
// expressions and a table's columns, and the office list.
#pragma once

#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

// An entry's resolver for a function over one user's rows: the caller's own
// (the parameter AParam, else the argument AIndex, names him, or neither is
// sent) need a session only; another user's need one of AModules with AMask.
inline TKalmoraRightResolver OwnUserOr(const QString &AParam, int AIndex, std::initializer_list<int> AModules,
                                       int AMask = KalmoraRightBits::Access)
{
    std::vector<TKalmoraRight> rights;
    for (int m : AModules)
        rights.push_back({m, AMask});
    return [AParam, AIndex, rights](TKalmoraServer &, const TSOARequest &ARequest,
                                    const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
        QVariant user;
        bool named = false;
        for (const TSOAParam &p : ARequest.Params)
            if (p.Name.compare(AParam, Qt::CaseInsensitive) == 0) {
                user = p.Value;
                named = true;
            }
        if (!named && AIndex >= 0 && AIndex < ARequest.Args.size())
            user = ARequest.Args[AIndex];
        if (!user.isValid() || VarToInt(user) == ASession.UserID)
            return std::nullopt;
        return rights;
    };
}

// The entry of a function that posts charges: the rights of
// CheckMayPostServices (the book's arrivals, timesheet posting, the accounts).
inline TKalmoraAccess PostingWrite()
{
    return ResolvedRight(TKalmoraFunctionKind::Write,
                         [](TKalmoraServer &server, const TSOARequest &,
                            const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
                             return server.ServicePostingRights();
                         });
}

// The rights of a list of contacts by kind (the first argument, or
// "ContactType"): clients and guardians are the client screens' to list;
// doctors, payors and other contacts any screen's.
inline TKalmoraRightResolver ClientContactTypes()
{
    return [](TKalmoraServer &, const TSOARequest &ARequest,
              const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
        QVariant type = ARequest.Args.value(0);
        for (const TSOAParam &p : ARequest.Params)
            if (p.Name.compare(QLatin1String("ContactType"), Qt::CaseInsensitive) == 0)
                type = p.Value;
        const QString kind = VarToStr(type).trimmed().toUpper();
        if (kind != QLatin1String("PT") && kind != QLatin1String("GU"))
            return std::nullopt;
        std::vector<TKalmoraRight> rights;
        for (int module : KalmoraScreens::ClientViews())
            rights.push_back({module, KalmoraRightBits::Access});
        return rights;
    };
}

namespace KalmoraServerAreaHelpers {

// A table with these columns (name, type), whoever made it first: a missing
// table is made whole with AKey as its ID column; one another part of the
// server made (the catalogue's) gains only the columns it lacks.
inline void EnsureTable(QSqlDatabase &db, const QString &ATable,
                        const QList<std::pair<const char *, const char *>> &AColumns,
                        const char *AKey = "ID INTEGER PRIMARY KEY")
{
    const QStringList have = TKalmoraServer::TableColumns(db, ATable);
    if (have.isEmpty()) {
        QStringList defs{QLatin1String(AKey)};
        for (const auto &[name, type] : AColumns)
            defs << QStringLiteral("\"%1\" %2").arg(QLatin1String(name), QLatin1String(type));
        SQLExec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(ATable, defs.join(QStringLiteral(", "))));
        return;
    }
    for (const auto &[name, type] : AColumns)
        if (!have.contains(QLatin1String(name), Qt::CaseInsensitive))
            TKalmoraServer::EnsureColumn(db, ATable, QLatin1String(name), QLatin1String(type));
}

// A date in the short date format a client sends with a lookup. Clients send
// the program's own format words ("m/d/yyyy", month and day in either case),
// which also read Qt's ("M/d/yyyy") the same way.
inline QString ClientDateText(const QDate &ADate, const QString &AFormat)
{
    return FieldFormat::FormatDateTime(AFormat.isEmpty() ? FieldFormat::ShortDateFormat : AFormat,
                                       ADate.startOfDay());
}

// An incident's line in the client's incident boxes: the contact date, one
// blank and the description, as the client record rewrites the line it shows
// when the date or description changes.
inline QString IncidentCaption(const QDate &AContactDate, const QString &AFormat, const QString &ADescription)
{
    return AContactDate.isValid() ? ClientDateText(AContactDate, AFormat) + QLatin1Char(' ') + ADescription
                                  : ADescription;
}

// Raises a clear error unless the session holds the access right of an
// operation (ARight a program right, AWhat what it allows: "delete invoices").
inline void RequireAccessRight(TKalmoraServer &server, const TKalmoraServer::TCall &call, int ARight,
                               const QString &AWhat)
{
    if (!server.HasRight(call.Session, {ARight}, 0x8000))
        throw Exception(QStringLiteral("You are not allowed to %1.").arg(AWhat));
}

// One row of a registration table: the service, the function's name, its
// handler and who may call it (Core/KalmoraServerAccess.h: ReadRight,
// WriteRight, ReportRight, SessionRead, SessionWrite, OpenCall ...). A row
// without its entry stops the server from being made.
struct THandlerRow
{
    QString Service;
    const char *Name;
    TSOAReply (*Handler)(TKalmoraServer &, TKalmoraServer::TCall &);
    TKalmoraAccess Access;
};

// A report function's call that answers without having declared the
// parameters it reads is an error: the read check would pass it unseen. (A
// call that fails keeps its own error, also one raised before the declaration.)
inline TKalmoraServer::THandler DeclaringHandler(TSOAReply (*AHandler)(TKalmoraServer &, TKalmoraServer::TCall &))
{
    return [AHandler](TKalmoraServer &server, TKalmoraServer::TCall &call) {
        TSOAReply reply = AHandler(server, call);
        if (!call.HasDeclared)
            throw Exception(QStringLiteral("%1 declares no parameters.").arg(call.Request.Func));
        return reply;
    };
}

inline void RegisterHandlers(TKalmoraServer &server, std::initializer_list<THandlerRow> ARows)
{
    for (const THandlerRow &row : ARows)
        server.RegisterFunction(row.Service, QLatin1String(row.Name),
                                row.Service.compare(QLatin1String(KalmoraServiceNames::Report), Qt::CaseInsensitive) == 0
                                    ? DeclaringHandler(row.Handler)
                                    : TKalmoraServer::THandler(row.Handler),
                                row.Access);
}

// A one-page PDF showing ATitle, for demo documents kept as stored files.
inline QByteArray DemoPdf(const QString &ATitle)
{
    return QStringLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count "
                          "1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources"
                          "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>endobj\n4 0 obj<<>>stream\n"
                          "BT /F1 18 Tf 72 720 Td (%1) Tj ET\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
        .arg(ATitle)
        .toLatin1();
}

// A small JPEG of one colour, for demo pictures kept as stored files.
QByteArray DemoJpeg(const QColor &AColor);

// The rows of a statement as the reply's result set, one column per field of
// AFields in order (only the fields when the call asks for definitions).
inline TSOAReply FieldRows(TKalmoraServer &server, const TKalmoraServer::TCall &call,
                           const QList<TSOAFieldInfo> &AFields, const QString &ASql, const QVariantList &ABinds)
{
    TSOAReply r;
    server.Run(
        [&](QSqlDatabase &db) { r.ResultStream = server.QueryStream(db, ASql, ABinds, AFields, call.DefinitionsOnly()); });
    return r;
}

// The rows of a statement under the catalogue's fields of a function.
inline TSOAReply CatalogueRows(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &AService,
                               const QString &AFunction, const QString &ASql, const QVariantList &ABinds)
{
    return FieldRows(server, call, CatalogueFunctionFields(AService, AFunction), ASql, ABinds);
}

// "A.NAME" when the table's columns AColumns hold NAME, else NULL: other
// areas extend the tables, and a statement selects only what is there.
inline QString ColumnOrNull(const QStringList &AColumns, const QString &AAlias, const QString &AName)
{
    return AColumns.contains(AName) ? AAlias + QLatin1Char('.') + AName : QStringLiteral("NULL");
}

inline TSOAReply Value(const QVariant &AValue)
{
    TSOAReply r;
    r.Value = AValue;
    return r;
}

// A reply of a value and a result set (the function answers rows as well).
inline TSOAReply ValueAndRows(const QVariant &AValue, const QByteArray &ARows)
{
    TSOAReply r = Value(AValue);
    r.ResultStream = ARows;
    return r;
}

// A name that filters nothing is the caller's mistake, not a request for every row.
inline void CheckParams(const TKalmoraServer::TCall &call, const QStringList &AKnown)
{
    for (const TSOAParam &p : call.Request.Params) {
        bool known = false;
        for (const QString &k : AKnown)
            known = known || p.Name.compare(k, Qt::CaseInsensitive) == 0;
        if (!known)
            throw Exception(QStringLiteral("Unknown parameter <%1> of %2.").arg(p.Name, call.Request.Func));
    }
}

// The named parameters a function reads, declared once at its top: a call
// that sends another is refused, and the server's read check
// (SetParameterReadCheck, on in the test that runs every function) refuses a
// call that ends without reading one of them. Every report function declares
// its own, none for a function that reads no named parameter; one that
// declares nothing fails (RegisterHandlers).
inline void DeclareParams(const TKalmoraServer::TCall &call, const QStringList &ANames)
{
    call.HasDeclared = true;
    call.Declared.clear();
    for (const QString &name : ANames)
        call.Declared << name.toUpper();
    CheckParams(call, ANames);
}

// The rows of a function that takes one ID parameter and no other, under the
// catalogue's fields; the statement binds the ID once.
inline TSOAReply CatalogueRowsOfID(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &AService,
                                   const QString &AFunction, const QString &AParam, const QString &ASql)
{
    CheckParams(call, {AParam});
    return CatalogueRows(server, call, AService, AFunction, ASql, {VarToInt(call.Param(AParam))});
}

// A "Y" switch as callers send it (any case, spaces around); anything else is off.
inline bool IsYes(const QVariant &AValue)
{
    return VarToStr(AValue).trimmed().toUpper() == QLatin1String("Y");
}

// A practice-wide setting of the KALMORA row: its value, or null where the
// column or the row is missing; a switch is on only when it reads "Y".
inline QVariant PracticeValue(QSqlDatabase &db, const char *AColumn)
{
    if (!TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA")).contains(QLatin1String(AColumn)))
        return QVariant();
    return SQLScalar(db, QStringLiteral("SELECT %1 FROM KALMORA ORDER BY ID LIMIT 1").arg(QLatin1String(AColumn)));
}

inline bool PracticeFlag(QSqlDatabase &db, const char *AColumn)
{
    return IsYes(PracticeValue(db, AColumn));
}

// One setting of a user's settings row: its value, or null where the column
// or his row is missing.
inline QVariant UserValue(QSqlDatabase &db, int AUser, const char *AColumn)
{
    if (!TKalmoraServer::TableColumns(db, QStringLiteral("USER_SETTINGS")).contains(QLatin1String(AColumn)))
        return QVariant();
    return SQLScalar(db, QStringLiteral("SELECT %1 FROM USER_SETTINGS WHERE USERID = ?").arg(QLatin1String(AColumn)),
                     {AUser});
}

// A switch of one user's settings row that starts on: off only where the
// user's row reads "N", so a user without a row keeps what it switches on.
inline bool UserSwitchOn(QSqlDatabase &db, int AUser, const char *AColumn)
{
    return VarToStr(UserValue(db, AUser, AColumn)).trimmed().toUpper() != QLatin1String("N");
}

// The bit of a day of the week (1 Monday .. 7 Sunday) in the reports' weekday
// sets (Sunday 1, Monday 2 .. Saturday 64); 0 for no day.
inline int WeekdayBit(int ADayOfWeek)
{
    return ADayOfWeek >= 1 && ADayOfWeek <= 7 ? 1 << (ADayOfWeek % 7) : 0;
}

// Report parameters: a day as a date (invalid when missing) or as ISO text
// (an error when missing), an ID (-1 or ADefault when not sent) and a "Y"/"N"
// switch (off when not sent).
inline QDate ParamDate(const TKalmoraServer::TCall &call, const QString &AName)
{
    const QVariant v = call.HasParam(AName) ? call.Param(AName) : QVariant();
    return v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                            : VarToDateTime(v).date();
}

inline QString ParamDay(const TKalmoraServer::TCall &call, const QString &AName)
{
    const QDate d = ParamDate(call, AName);
    if (!d.isValid())
        throw Exception(QStringLiteral("%1 is missing.").arg(AName));
    return d.toString(Qt::ISODate);
}

// A day that may be left out (a date switched off): "" when not sent, Null or no date.
inline QString OptionalParamDay(const TKalmoraServer::TCall &call, const QString &AName)
{
    const QDate d = ParamDate(call, AName);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

inline int ParamID(const TKalmoraServer::TCall &call, const QString &AName, int ADefault = -1)
{
    return call.HasParam(AName) ? VarToInt(call.Param(AName)) : ADefault;
}

inline bool ParamYes(const TKalmoraServer::TCall &call, const QString &AName)
{
    return call.HasParam(AName) && VarToStr(call.Param(AName)).toUpper() == QLatin1String("Y");
}

// A report's "Y"/"N" switch as sent, trimmed and upper case ("" when left
// out); any other value is the caller's mistake and refused.
inline QString YesNoParam(const TKalmoraServer::TCall &call, const QString &AName)
{
    const QString v = VarToStr(call.Param(AName)).trimmed().toUpper();
    if (!v.isEmpty() && v != QLatin1String("Y") && v != QLatin1String("N"))
        throw Exception(QStringLiteral("Invalid value <%1> of %2.").arg(v, AName));
    return v;
}

// The offices whose rows a report may show through its office parameter
// AParam: the one chosen (or named by the gate), else, for a run for all
// offices by a caller who holds the report's right at several but not all,
// those offices (the gate's ReportOffices); empty: every office's.
inline QList<int> ReportOfficeList(const TKalmoraServer::TCall &call, const QString &AParam)
{
    if (const int id = ParamID(call, AParam); id > 0)
        return {id};
    if (AParam.compare(call.OfficeParam, Qt::CaseInsensitive) == 0)
        return call.ReportOffices;
    return {};
}

// The condition "<AColumn> IN (...)" over the offices a report of no office
// parameter may show (the gate's ReportOffices), "" when every office's.
inline QString ReportOfficeCondition(const TKalmoraServer::TCall &call, const QString &AColumn)
{
    if (call.ReportOffices.isEmpty())
        return QString();
    QStringList ids;
    for (int office : call.ReportOffices)
        ids << QString::number(office);
    return QStringLiteral("%1 IN (%2)").arg(AColumn, ids.join(QStringLiteral(", ")));
}

// "<AColumn> = 3" or "<AColumn> IN (3, 5)" over AOffices; "" for none
// (every office).
inline QString OfficeCondition(const QString &AColumn, const QList<int> &AOffices)
{
    QStringList ids;
    for (int office : AOffices)
        ids << QString::number(office);
    return AOffices.isEmpty()      ? QString()
           : AOffices.size() == 1 ? QStringLiteral("%1 = %2").arg(AColumn, ids.first())
                                   : QStringLiteral("%1 IN (%2)").arg(AColumn, ids.join(QStringLiteral(", ")));
}

// The same over the offices of the office parameter AParam (ReportOfficeList).
inline QString ReportOfficeCondition(const TKalmoraServer::TCall &call, const QString &AParam, const QString &AColumn)
{
    return OfficeCondition(AColumn, ReportOfficeList(call, AParam));
}

// A statement's office tests "(:loc <= 0 OR <column> = :loc)" written out
// for AOffices (ReportOfficeList; none: every office, a test that holds).
inline QString WithOfficeTests(QString ASql, const QList<int> &AOffices)
{
    static const QRegularExpression test(QStringLiteral("\\(:loc <= 0 OR ([A-Z_.]+) = :loc\\)"));
    for (QRegularExpressionMatch m = test.match(ASql); m.hasMatch(); m = test.match(ASql, m.capturedStart()))
        ASql.replace(m.capturedStart(), m.capturedLength(),
                     AOffices.isEmpty() ? QStringLiteral("1 = 1")
                                        : QLatin1Char('(') + OfficeCondition(m.captured(1), AOffices) + QLatin1Char(')'));
    return ASql;
}

// An ID filter ACondition ("<expression> = ?") of the parameter AParam:
// bound to the ID chosen (above 0, or 0 with AZeroIsNone); for the office
// parameter of a run over several offices, over those offices.
inline void AddIDCondition(const TKalmoraServer::TCall &call, const QString &AParam, const QString &ACondition,
                           QStringList &AWhere, QVariantList &ABinds, bool AZeroIsNone = false)
{
    if (const int id = ParamID(call, AParam); id > 0 || (id == 0 && AZeroIsNone)) {
        AWhere << ACondition;
        ABinds << id;
        return;
    }
    const QList<int> offices = ReportOfficeList(call, AParam);
    if (offices.isEmpty())
        return;
    static const QLatin1String equals(" = ?");
    if (!ACondition.endsWith(equals))
        throw Exception(QStringLiteral("The office filter <%1> takes no list of offices.").arg(ACondition));
    QStringList ids;
    for (int office : offices)
        ids << QString::number(office);
    AWhere << ACondition.chopped(equals.size()) + QStringLiteral(" IN (%1)").arg(ids.join(QStringLiteral(", ")));
}

// For each (parameter, condition with one "?") whose ID parameter is above
// 0, the condition and the ID; -1 or 0 ("all") filters nothing but the
// offices of a run limited to some (AddIDCondition).
inline void AddIDConditions(const TKalmoraServer::TCall &call,
                            std::initializer_list<std::pair<const char *, const char *>> ARows, QStringList &AWhere,
                            QVariantList &ABinds)
{
    for (const auto &[param, condition] : ARows)
        AddIDCondition(call, QLatin1String(param), QLatin1String(condition), AWhere, ABinds);
}

inline QVariant ParamOrArg(const TKalmoraServer::TCall &call, const QString &AName, int AIndex)
{
    return call.HasParam(AName) ? call.Param(AName) : call.Arg(AIndex);
}

// An ID list of any length bound as one value: "X IN (%1)" with IDsIn() and
// the one bind IDArray(ids). SQLite reads the array in one pass; a bind mark
// per ID costs the driver time that grows with the square of the count and
// stops at SQLite's limit of bound values.
inline QString IDsIn()
{
    return QStringLiteral("SELECT value FROM json_each(?)");
}
template <typename TIDs> QString IDArray(const TIDs &AIDs)
{
    QString text(QLatin1Char('['));
    text.reserve(AIDs.size() * 8 + 2);
    bool first = true;
    for (const auto &id : AIDs) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(id)>, QVariant>)
            text += QString::number(id.toLongLong());
        else
            text += QString::number(id);
    }
    return text + QLatin1Char(']');
}

// The IDs of a comma list such as "3,7"; anything that is no number is the
// caller's mistake, refused rather than widening the search.
inline QList<int> IDList(const QVariant &AValue)
{
    QList<int> ids;
    for (const QString &part : VarToStr(AValue).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid ID <%1> in <%2>.").arg(part.trimmed(), VarToStr(AValue)));
        ids << id;
    }
    return ids;
}

// The positive IDs of a comma list; anything else in it is left out.
inline QList<int> PositiveIDList(const QVariant &AValue)
{
    QList<int> ids;
    for (const QString &part : VarToStr(AValue).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

// The digits of a text (a phone or licence number typed with any punctuation).
inline QString Digits(const QString &AText)
{
    QString d;
    for (const QChar c : AText)
        if (c.isDigit())
            d += c;
    return d;
}

// Where a statement's lines are read: on the database thread, or beside
// it (TKalmoraServer::RunRead) for a list of the whole clinic.
enum class TLinesRoad { DatabaseThread, Beside };

// One line per row of a statement, as ALine makes it of the current row.
inline QString StatementLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds,
                              const std::function<QString(const QSqlQuery &)> &ALine, const QString &ALineBreak,
                              TLinesRoad ARoad = TLinesRoad::DatabaseThread)
{
    QStringList lines;
    const auto read = [&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, ASql, ABinds);
        while (q.next())
            lines << ALine(q);
    };
    if (ARoad == TLinesRoad::Beside)
        server.RunRead(read);
    else
        server.Run(read);
    return lines.join(ALineBreak);
}

// "first column=second column" lines of a statement's rows, one a line.
inline QString NameValueLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {},
                              const QString &ALineBreak = QStringLiteral("\r\n"),
                              TLinesRoad ARoad = TLinesRoad::DatabaseThread)
{
    return StatementLines(
        server, ASql, ABinds,
        [](const QSqlQuery &q) { return q.value(0).toString() + QLatin1Char('=') + q.value(1).toString(); },
        ALineBreak, ARoad);
}

// The first column of a statement's rows (IDs, mostly), one a line.
inline QString IDLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {},
                       const QString &ALineBreak = QStringLiteral("\r\n"))
{
    return StatementLines(server, ASql, ABinds, [](const QSqlQuery &q) { return q.value(0).toString(); }, ALineBreak);
}

// The rows of ASql as the call's "SERVICE_REPORT" function declares them.
inline TSOAReply ReportRows(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &ASql,
                            const QVariantList &ABinds = {})
{
    return CatalogueRows(server, call, QLatin1String(KalmoraServiceNames::Report), call.Request.Func, ASql, ABinds);
}

// SQL of a person's name, last name first ("Hart, Emily"); a name with one
// part is that part alone ("Hart", "Emily"), no name at all is ''. For the
// contact of table alias AAlias.
inline QString PersonNameSql(const QString &AAlias)
{
    return QStringLiteral("TRIM(COALESCE(%1.LAST_NAME, '') || ', ' || COALESCE(%1.FIRST_NAME, ''), ', ')").arg(AAlias);
}

// SQL of the name a party (contact AAlias) goes by in the account views: its
// display name, else its company's, else the person's name.
inline QString PartyNameSql(const QString &AAlias)
{
    return QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), NULLIF(%1.COMPANY_NAME, ''), %2)")
        .arg(AAlias, PersonNameSql(AAlias));
}

// The mail columns of a mail an office sends from its own template of AKind
// ("INVOICE", "RECEIPT", "STATEMENT"; kept per office in LOCATION_SCHEDULE,
// joined as AAlias): each template text where the office keeps one, else the
// expression AFallbacks names for that column (Null without one); the
// template's "use the name" switch off greets without the name (HELLO_NAME '').
inline QHash<QString, QString> OfficeMailTemplate(const QString &AKind, const QString &AAlias,
                                                  const QHash<QString, QString> &AFallbacks)
{
    // The screen's columns of each kind: sender, name, subject, header,
    // footer, then the name switch.
    static const QHash<QString, std::array<const char *, 6>> kinds{
        {QStringLiteral("INVOICE"),
         {"INVOICE_EMAIL_FROMADDRESS", "INVOICE_EMAIL_FULLNAME", "INVOICE_EMAIL_SUBJECT", "INVOICE_EMAIL_HEADER",
          "INVOICE_EMAIL_FOOTER", "INVOICE_EMAIL_USENAME"}},
        {QStringLiteral("RECEIPT"),
         {"RECEIPT_EMAIL_FROMADDRESS", "RECEIPT_EMAIL_FULLNAME", "RECEIPT_EMAIL_SUBJECT", "RECEIPT_EMAIL_HEADER",
          "RECEIPT_EMAIL_FOOTER", "RECEIPT_EMAIL_USENAME"}},
        {QStringLiteral("STATEMENT"),
         {"STATEMENT_EMAIL_FROMADDRESS", "STATEMENT_EMAIL_FULLNAME", "STATEMENT_EMAIL_SUBJECT",
          "STATEMENT_EMAIL_HEADER", "STATEMENT_EMAIL_FOOTER", "STATEMENT_EMAIL_USENAME"}}};
    static const char *const answers[] = {"FROM_ADDRESS", "FROM_FULLNAME", "EMAIL_SUBJECT", "EMAIL_HEADER", "EMAIL_FOOTER"};
    const auto kind = kinds.constFind(AKind);
    if (kind == kinds.constEnd())
        throw Exception(QStringLiteral("Unknown mail template <%1>.").arg(AKind));
    QHash<QString, QString> out;
    const auto fallback = [&](const QString &AName) { return AFallbacks.value(AName, QStringLiteral("NULL")); };
    for (int i = 0; i < 5; ++i)
        out.insert(QLatin1String(answers[i]), QStringLiteral("COALESCE(NULLIF(%1.%2, ''), %3)")
                                                  .arg(AAlias, QLatin1String((*kind)[i]), fallback(QLatin1String(answers[i]))));
    out.insert(QStringLiteral("HELLO_NAME"), QStringLiteral("CASE WHEN %1.%2 = 'N' THEN '' ELSE %3 END")
                                                 .arg(AAlias, QLatin1String((*kind)[5]), fallback(QStringLiteral("HELLO_NAME"))));
    return out;
}

// A date written as stored (ISO text), Null for no date.
inline QVariant IsoDateOrNull(const QDate &ADate)
{
    return ADate.isValid() ? QVariant(ADate.toString(Qt::ISODate)) : QVariant();
}

// A key as stored: 0 and -1 (a combo's "none") are Null.
inline QVariant IDOrNull(const QVariant &AValue)
{
    const int id = VarToInt(AValue);
    return id > 0 ? QVariant(id) : QVariant();
}

// The provider whose rows alone a user who reports on himself sees; -1 for
// a user who sees everyone's. One without a provider (or without a user row)
// gets an ID no provider holds: he sees no rows, not those of no provider,
// which a condition on COALESCE(provider, 0) would give him for 0.
inline int OwnReportProvider(TKalmoraServer &server, int AUser)
{
    constexpr int Nobody = std::numeric_limits<int>::max();
    const QVariant own = server.Scalar(QStringLiteral("SELECT CASE WHEN VIEW_SELF_REPORTS = 'Y' THEN COALESCE("
                                                      "NULLIF(PROVIDER_ID, 0), ?) ELSE -1 END FROM KALMORA_USERS WHERE ID = ?"),
                                       {Nobody, AUser});
    return own.isNull() ? Nobody : VarToInt(own);
}

// The names of the report options that choose one provider (a provider's
// ID, -1 for all): a user who reports on himself gets his own in each.
inline const QStringList &ReportProviderOptions()
{
    static const QStringList options{QStringLiteral("ProviderID"), QStringLiteral("ManagingProviderID")};
    return options;
}

// SQL of the NPI a provider (the ID expression AProviderID) is named by in
// requests and claims: the provider record's "NPI #", else the number the claim
// files name the provider by (setting 8); never the contact row's licence.
inline QString ProviderNpiSql(const QString &AProviderID)
{
    return QStringLiteral("COALESCE((SELECT NULLIF(TRIM(PV.LICENSE), '') FROM PROVIDER PV WHERE PV.ID = %1), "
                          "(SELECT X.EXTERNAL_CODE FROM PROVIDER_XCODE X WHERE X.PROVIDER_ID = %1 AND "
                          "X.INVOICESETTING_ID = 8))")
        .arg(AProviderID);
}

// SQL of the code a charge's share (TRANSACTION_FEE AShare) is billed under:
// the code its payor's rate for the fee AFeeID shows, else ACode; a client's
// share (party AClientID) always shows ACode.
inline QString PayorFeeCodeSql(const QString &AShare, const QString &AFeeID, const QString &AClientID,
                               const QString &ACode)
{
    return QStringLiteral("COALESCE((SELECT NULLIF(PR.SHOW_FEECODE, '') FROM PAYOR_RATE PR WHERE PR.PAYOR_ID = "
                          "%1.PARTY_ID AND PR.FEE_ID = %2 AND %1.PARTY_ID <> %3 AND COALESCE(PR.DELETED, 'N') <> 'Y' "
                          "ORDER BY PR.ID LIMIT 1), %4)")
        .arg(AShare, AFeeID, AClientID, ACode);
}

// The rows of a function's declared fields, each read from the expression
// AExpressions gives for it, else from ATable's column of its name under
// AAlias (never a hidden column), else Null: "SELECT <fields> AFromWhere".
inline TSOAReply DeclaredRows(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &AService,
                              const QString &AFunc, const QString &AAlias, const QString &ATable,
                              const QHash<QString, QString> &AExpressions, const QString &AFromWhere,
                              const QVariantList &ABinds)
{
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(AService, AFunc);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QStringList columns = ATable.isEmpty() ? QStringList() : TKalmoraServer::TableColumns(db, ATable);
        QStringList select;
        for (const TSOAFieldInfo &f : fields) {
            const QString name = f.Name.toUpper();
            if (AExpressions.contains(name))
                select << AExpressions.value(name);
            else if (columns.contains(name) && !HiddenColumnName(name))
                select << AAlias + QLatin1Char('.') + Quoted(name);
            else
                select << QStringLiteral("NULL");
        }
        r.ResultStream = server.QueryStream(
            db, QStringLiteral("SELECT %1 %2").arg(select.join(QStringLiteral(", ")), AFromWhere), ABinds, fields,
            call.DefinitionsOnly());
    });
    return r;
}

// DeclaredRows over AFrom, in which ATable is aliased T, with AWhere and
// AOrder when given.
inline TSOAReply DeclaredTableRows(TKalmoraServer &server, const TKalmoraServer::TCall &call, const QString &AService,
                                   const QString &AFunc, const QString &AFrom, const QString &ATable,
                                   const QHash<QString, QString> &AExpressions, const QString &AWhere,
                                   const QVariantList &ABinds, const QString &AOrder = QString())
{
    QString tail = QStringLiteral("FROM ") + AFrom;
    if (!AWhere.isEmpty())
        tail += QStringLiteral(" WHERE ") + AWhere;
    if (!AOrder.isEmpty())
        tail += QStringLiteral(" ORDER BY ") + AOrder;
    return DeclaredRows(server, call, AService, AFunc, QStringLiteral("T"), ATable, AExpressions, tail, ABinds);
}

// The offices not deleted as "company name=ID" lines, with their rows
// (AColumns of LOCATIONS, in name order) as a result set that saves back by ID.
inline TSOAReply LocationLinesAndRows(TKalmoraServer &server, const TKalmoraServer::TCall &call,
                                      const QString &AColumns)
{
    TSOAReply r;
    r.Value = NameValueLines(server, QStringLiteral("SELECT COMPANY_NAME, ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') "
                                                    "<> 'Y' ORDER BY COMPANY_NAME"));
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream =
            server.QueryStream(db, QStringLiteral("SELECT %1 FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY "
                                                  "COMPANY_NAME").arg(AColumns), {},
                               call.DefinitionsOnly(), QStringLiteral("LOCATIONS"), QStringLiteral("ID"));
    });
    return r;
}

} // namespace KalmoraServerAreaHelpers

// Restores archived records (arguments: the tag, the IDs joined by ","),
// running the table's row rules for each as "RestoreRecord" does; the caller
// has checked the right to restore. Answers the number restored.
TSOAReply HousekeepingRestore(TKalmoraServer &server, TKalmoraServer::TCall &call);

// The next value of a sequence as "GetValue" hands it out (documents and
// stored files share one counter), for handlers that create rows themselves.
namespace KalmoraServerSecuritySequences {
qint64 NextSequenceValue(QSqlDatabase &db, const QString &AName, qint64 AStep);
// The (table, column) pairs a counter numbers and steps over; none for a
// counter of no table's numbers.
QList<QPair<QString, QString>> SequenceTables(const QString &AName);
// The counters the screens draw new IDs from.
QStringList KnownSequenceNames();
// A new row's ID in ATable, drawn from the counter the screens number the
// table's rows from, so that a row the server makes never takes an ID a
// screen already holds; the next after the table's rows where no counter
// numbers it.
int NextTableID(QSqlDatabase &db, const QString &ATable);
} // namespace KalmoraServerSecuritySequences
