// What a write function is sent is checked before its handler runs: each
// argument it declares refuses a value that is none of its kind (a date that
// reads as no day of 1900 to 2100, an amount the ledger cannot hold, a
// negative ID, a text longer than its column), the refusal names it, and no
// row changes.
#include "../ServerFixture.h"

#include "Core/KalmoraServerArguments.h"
#include "SOAPool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <cstdio>

namespace WriteArgumentsServerTestLocal {

using K = TKalmoraArgKind;

// For each table an ID must name a row of: a row it has, and an ID it has not.
struct TRows
{
    QHash<QString, QVariant> Existing;
    QHash<QString, qint64> Missing;
};

QJsonObject SoundObject(const TKalmoraArgument &AArgument, const TRows &ARows);

// A value every argument of the kind takes.
QVariant Sound(const TKalmoraArgument &AArgument, const TRows &ARows)
{
    switch (AArgument.Kind) {
    case K::Json:
        return QString::fromUtf8(QJsonDocument(SoundObject(AArgument, ARows)).toJson(QJsonDocument::Compact));
    case K::ID:
    case K::RequiredID:
    case K::Key: return AArgument.Table.isEmpty() ? QVariant(1) : ARows.Existing.value(AArgument.Table);
    case K::IDList:
        return AArgument.Table.isEmpty() ? QStringLiteral("1,2") : ARows.Existing.value(AArgument.Table).toString();
    case K::Quantity: case K::Integer:
        return 1;
    case K::Date:
        return QDate::currentDate();
    case K::Money: case K::Amount:
        return QStringLiteral("1.00");
    case K::Minutes:
        return 30;
    case K::Text:
        return QStringLiteral("x");
    case K::Unchecked:
        break;
    }
    return QVariant();
}

// A value as JSON sends it: a day as its day number.
QJsonValue JsonOf(const QVariant &AValue)
{
    if (AValue.typeId() == QMetaType::QDate)
        return double(QDate(1899, 12, 30).daysTo(AValue.toDate()));
    return QJsonValue::fromVariant(AValue);
}

// A JSON argument's object with every field sound; a field of objects holds one.
QJsonObject SoundObject(const TKalmoraArgument &AArgument, const TRows &ARows)
{
    QJsonObject o;
    if (AArgument.Fields)
        for (const TKalmoraArgument &f : *AArgument.Fields)
            o.insert(f.Name, f.Kind == K::Json ? QJsonValue(QJsonArray{SoundObject(f, ARows)}) : JsonOf(Sound(f, ARows)));
    return o;
}

struct TSpoiled
{
    const char *What;
    std::vector<K> Kinds;
    QVariant Value;
};

// The values the dispatcher refuses, by the kinds they spoil. An overlong
// text is made per argument, one character beyond its column, and an ID
// that names no row per table.
const std::vector<TSpoiled> &SpoiledValues()
{
    static const std::vector<TSpoiled> values = {
        {"a date that is no date", {K::Date}, QStringLiteral("abc")},
        {"a date of no month", {K::Date}, QStringLiteral("0000-00-00")},
        {"a date before 1900", {K::Date}, QDate(-1, 1, 1)},
        {"a date after 2100", {K::Date}, QDate(9999, 12, 31)},
        {"an amount of no figure", {K::Money, K::Amount, K::Quantity}, QStringLiteral("abc")},
        {"an amount beyond the ledger", {K::Money, K::Amount}, QStringLiteral("1000000000000000000")},
        {"a credit beyond the ledger", {K::Money, K::Amount}, -1e18},
        {"an amount in fractions of a cent", {K::Money}, QStringLiteral("10.005")},
        {"a quantity of a billion", {K::Quantity}, -1000000000},
        {"a negative ID", {K::ID, K::RequiredID, K::Key}, -7},
        {"no record where one is locked", {K::Key}, -1},
        {"no ID where one is needed", {K::RequiredID}, -1},
        {"minutes beyond a day", {K::Minutes}, 2147483647},
        {"minutes before the day", {K::Minutes}, -100000},
        {"a whole number of no figure", {K::Integer, K::Minutes, K::ID, K::Key}, QStringLiteral("abc")},
        {"a list with an ID of no figure", {K::IDList}, QStringLiteral("1,abc")},
        {"a list with a negative ID", {K::IDList}, QStringLiteral("1,-7")},
        {"a list of IDs as a JSON array with no ID", {K::IDList}, QStringLiteral("[1,0]")},
    };
    return values;
}

// Every spoiled value of an argument, with what spoils it: each value its
// kind refuses, a text one character beyond its column, an ID (or one of a
// list) that names no row of its table, and for JSON each field spoiled in
// turn in an otherwise sound object.
std::vector<std::pair<QString, QVariant>> Spoiled(const TKalmoraArgument &AArgument, const TRows &ARows);

std::vector<std::pair<QString, QJsonValue>> SpoiledJson(const TKalmoraArgument &AArgument, const TRows &ARows)
{
    std::vector<std::pair<QString, QJsonValue>> out;
    if (AArgument.Kind == K::Json) {
        if (AArgument.Fields)
            for (const TKalmoraArgument &f : *AArgument.Fields)
                for (auto &[what, value] : SpoiledJson(f, ARows)) {
                    QJsonObject o = SoundObject(AArgument, ARows);
                    o.insert(f.Name, f.Kind == K::Json ? QJsonValue(QJsonArray{value}) : value);
                    out.emplace_back(f.Name + QStringLiteral(" ") + what, o);
                }
        return out;
    }
    for (const auto &[what, value] : Spoiled(AArgument, ARows))
        out.emplace_back(what, JsonOf(value));
    return out;
}

std::vector<std::pair<QString, QVariant>> Spoiled(const TKalmoraArgument &AArgument, const TRows &ARows)
{
    std::vector<std::pair<QString, QVariant>> out;
    if (AArgument.Kind == K::Json) {
        for (const auto &[what, value] : SpoiledJson(AArgument, ARows))
            out.emplace_back(what, QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
        return out;
    }
    for (const TSpoiled &s : SpoiledValues())
        if (std::find(s.Kinds.begin(), s.Kinds.end(), AArgument.Kind) != s.Kinds.end())
            out.emplace_back(QString::fromLatin1(s.What), s.Value);
    if (AArgument.Kind == K::Text)
        out.emplace_back(QStringLiteral("a text beyond its column"), QString(AArgument.Size + 1, u'x'));
    if (!AArgument.Table.isEmpty()) {
        const qint64 missing = ARows.Missing.value(AArgument.Table);
        if (AArgument.Kind == K::IDList)
            out.emplace_back(QStringLiteral("a list naming a row that is not"),
                             ARows.Existing.value(AArgument.Table).toString() + QStringLiteral(",") + QString::number(missing));
        else
            out.emplace_back(QStringLiteral("an ID naming a row that is not"), missing);
    }
    return out;
}

class WriteArguments : public TDemoSignedInTest
{
protected:
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")}, {QStringLiteral("cadams"), QStringLiteral("Claire#2026")}};
    }

    TSOAReply Call(const QString &AUser, const QString &AKey, const QVariantList &AArgs, const QList<TSOAParam> &AParams = {})
    {
        TSOARequest r;
        r.Service = AKey.section(u'.', 0, 0);
        r.Func = AKey.section(u'.', 1);
        r.Args = AArgs;
        r.Params = AParams;
        // Named arguments travel as a query's.
        if (!AParams.isEmpty()) {
            r.Kind = TSOARequest::rkQuery;
            r.Statement = QLatin1Char('@') + r.Func;
        }
        r.Token = Tokens.value(AUser);
        return Pool.Call(r);
    }
};

} // namespace WriteArgumentsServerTestLocal

using WriteArguments = WriteArgumentsServerTestLocal::WriteArguments;

// Every write function of the registry that declares its arguments, each
// argument spoiled in turn with every value its kind refuses (the others
// sound), as the administrator, who holds every right: all refused, naming
// the argument, and not a row of the database changed.
TEST_F(WriteArguments, EverySpoiledArgumentOfAWriteIsRefusedAndNothingChanges)
{
    using namespace WriteArgumentsServerTestLocal;
    const QByteArray before = DatabaseHash(Server);
    int functions = 0, checked = 0, calls = 0;
    QStringList accepted, undeclared, nothing;
    TRows rows;
    const auto tablesOf = [&](const TKalmoraArgument &AArgument, const auto &AOf) -> void {
        if (!AArgument.Table.isEmpty() && !rows.Missing.contains(AArgument.Table)) {
            rows.Existing.insert(AArgument.Table, Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE ID > 0").arg(AArgument.Table)));
            rows.Missing.insert(AArgument.Table,
                                Server.Scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1000 FROM %1").arg(AArgument.Table)).toLongLong());
        }
        if (AArgument.Fields)
            for (const TKalmoraArgument &f : *AArgument.Fields)
                AOf(f, AOf);
    };
    for (const QString &key : Server.FunctionKeys()) {
        const QString service = key.section(u'.', 0, 0), func = key.section(u'.', 1);
        if (Server.FunctionAccess(service, func).Kind != TKalmoraFunctionKind::Write)
            continue;
        const std::optional<TKalmoraArguments> declared = Server.DeclaredArguments(service, func);
        if (!declared) {
            undeclared << key;
            continue;
        }
        const TKalmoraArguments &arguments = *declared;
        const auto count = std::count_if(arguments.begin(), arguments.end(),
                                         [](const TKalmoraArgument &a) { return a.Kind != K::Unchecked; });
        if (count == 0) {
            nothing << key;
            continue;
        }
        ++functions;
        checked += int(count);
        for (const TKalmoraArgument &a : arguments)
            tablesOf(a, tablesOf);
        QVariantList sound;
        for (const TKalmoraArgument &a : arguments)
            sound << Sound(a, rows);
        for (size_t i = 0; i < arguments.size(); ++i) {
            const TKalmoraArgument &a = arguments[i];
            if (a.Kind == K::Unchecked)
                continue;
            for (const auto &[what, value] : Spoiled(a, rows)) {
                // By place, and by name as a function whose arguments come by name is sent them.
                for (const bool byName : {false, true}) {
                    QVariantList args = sound;
                    args[qsizetype(i)] = value;
                    QList<TSOAParam> params;
                    if (byName) {
                        for (size_t j = 0; j < arguments.size(); ++j)
                            if (arguments[j].Kind != K::Unchecked)
                                params << TSOAParam{arguments[j].Name, 0, args[qsizetype(j)]};
                        args.clear();
                    }
                    const TSOAReply reply = Call(QStringLiteral("admin"), key, args, params);
                    ++calls;
                    // An ID the gate reads to find the rights refuses a value that is no number first.
                    if (reply.Ok
                        || !(reply.ErrorText.contains(KalmoraServerArguments::PlainName(a.Name))
                             || reply.ErrorText.contains(QLatin1String("not a valid"))))
                        accepted << key + QStringLiteral(" ") + a.Name + QStringLiteral(", ") + what +
                                        (byName ? QStringLiteral(" (by name)") : QString()) + QStringLiteral(": ") +
                                        (reply.Ok ? QStringLiteral("answered done") : reply.ErrorText);
                }
            }
        }
    }
    nothing.sort();
    std::printf("write functions with declared arguments: %d (%d arguments), spoiled calls: %d\n", functions, checked, calls);
    std::printf("writes with nothing to declare: %d: %s\n", int(nothing.size()), qPrintable(nothing.join(QStringLiteral(", "))));
    EXPECT_TRUE(undeclared.isEmpty()) << "writes that declare nothing of their arguments:\n"
                                      << undeclared.join(u'\n').toStdString();
    EXPECT_TRUE(accepted.isEmpty()) << accepted.join(u'\n').toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
    EXPECT_GT(functions, 5);
}

// A clinician who may post his own provider's services, without the right to
// amounts, posts no service of 10^18: the server refuses it before anything
// is stored, and the accounts keep adding up.
TEST_F(WriteArguments, AClinicianPostsNoServiceBeyondTheLedger)
{
    const int provider = Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT")).toInt();
    const int fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'")).toInt();
    ASSERT_GT(provider, 0);
    QVariantList service(36);
    service[0] = -1;
    service[1] = incident;
    service[2] = QDate::currentDate();
    service[3] = fee;
    service[4] = QStringLiteral("Therapeutic exercise");
    service[5] = provider;
    service[6] = service[19] = service[20] = service[32] = service[33] = service[34] = -1;
    service[7] = 30;
    service[8] = service[9] = service[10] = 1;
    service[17] = service[18] = QStringLiteral("N");
    const QByteArray before = DatabaseHash(Server);
    for (const char *amount : {"1000000000000000000", "-1000000000000000000"}) {
        service[11] = service[12] = service[22] = service[23] = service[27] = service[28] = QString::fromLatin1(amount);
        const TSOAReply reply = Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION.CreateTransaction"), service);
        EXPECT_FALSE(reply.Ok) << amount;
        EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("amount"))) << reply.ErrorText.toStdString();
    }
    EXPECT_EQ(DatabaseHash(Server), before);
    // The same service at its price is posted.
    service[11] = service[12] = service[22] = service[23] = service[27] = service[28] = QStringLiteral("60.00");
    const TSOAReply posted = Call(QStringLiteral("cadams"), QStringLiteral("SERVICE_OPERATION.CreateTransaction"), service);
    EXPECT_TRUE(posted.Ok) << posted.ErrorText.toStdString();
    EXPECT_GT(posted.Value.toInt(), 0);
}
