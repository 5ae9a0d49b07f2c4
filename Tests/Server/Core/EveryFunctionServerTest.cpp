// Every function the server registers, called once by the demo administrator
// against the demo database with the arguments of ServerFunctionArguments.h:
// none may fail with an SQL error (a missing column, a misspelt table), and
// every report function reads each named parameter it takes and refuses
// any other.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "SOADataStream.h"
#include "SOAPool.h"
#include "SourceRoot.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Calls the server's functions in bulk against an in-memory demo database and sorts the replies by
// their error text or their fields. The bulk tests share one path: start the server, point a pool
// at its port, sign in for a token, take argument values from the demo rows, then send one key
// after another. What fails is gathered in lists and reported after the loop, so a single run
// shows all of it. One test compares the catalogue's declarations with the names found in the
// client's sources, and the last one registers small functions of its own to prove the parameter
// check itself.
TEST(EveryFunctionServerTest, EveryRegisteredFunctionRunsWithoutAnSQLError)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    // With this check on, a function that leaves a declared parameter unread answers with an
    // error; the search for "never read" in the loop depends on it.
    server.SetParameterReadCheck(true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    // A lambda, because the loop has to sign in again whenever a called function has ended the
    // session.
    auto signIn = [&] {
        return SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                    {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                      QDateTime::currentDateTime(), 2},
                     {}},
                    TSOARequest::rkCall)
            .NewToken;
    };
    QString token = signIn();
    ASSERT_FALSE(token.isEmpty());

    const TServerFunctionValues values = DemoFunctionValues(server);
    QStringList failed;
    TParameterFindings parameters;
    const QStringList keys = server.FunctionKeys();
    // An empty registry would let the loop pass without a single call.
    ASSERT_GT(keys.size(), 100);
    for (const QString &key : keys) {
        if (SkippedFunctions().contains(key))
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        // A function without special rows is called with its one argument list; one with three
        // rows is called six times, each row as a call and as a query.
        const QList<QVariantList> rows = args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows;
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery})
            for (const QVariantList &row : rows) {
                // Only the positional arguments change from row to row, the named ones stay. After
                // the loops args still holds the last row, and ParameterFaults gets it in that
                // state.
                args.Args = row;
                const TSOAReply reply = SendFunction(pool, key, token, args, kind);
                // Other errors are no failure here: a function may well refuse the demo's values,
                // but its SQL must fit the tables.
                if (reply.ErrorText.contains(QLatin1String("SQL error")))
                    failed << key + (kind == TSOARequest::rkQuery ? QStringLiteral(" (query): ") : QStringLiteral(": ")) +
                                  row.value(0).toString() + u' ' + reply.ErrorText;
                if (reply.ErrorText.contains(QLatin1String("never read")))
                    parameters.Add(key + QStringLiteral(": ") + reply.ErrorText);
                // The arguments name the function's own action and the caller.
                if (reply.ErrorText.contains(QLatin1String("is not run as action"))
                    || reply.ErrorText.contains(QLatin1String("names another user")))
                    failed << key + QStringLiteral(": ") + reply.ErrorText;
                // Some functions end the session they are called in. Without a new token the calls
                // after them would be turned away before their SQL ran, and the test would pass
                // without having tried them. The call that met this error is not repeated.
                if (reply.ErrorCode == ESOAError::SessionGoneCode)
                    token = signIn();
            }
        if (key.startsWith(QLatin1String("SERVICE_REPORT.")))
            for (const QString &fault : ParameterFaults(server, pool, key, token, args))
                parameters.Add(fault);
    }
    // The parameter findings are asked for once, after the last key has added its own, and share
    // the failure list with the SQL errors.
    failed << parameters.Faults();
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " failures:\n" << failed.join(QStringLiteral("\n")).toStdString();
}

// Every report function of the registry, run once, has declared the named
// parameters it reads (none counts): the read check then covers them all.
TEST(EveryFunctionServerTest, EveryReportFunctionDeclaresTheParametersItReads)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    server.SetParameterReadCheck(true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                                       {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                                         QDateTime::currentDateTime(), 2},
                                        {}},
                                       TSOARequest::rkCall)
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    const TServerFunctionValues values = DemoFunctionValues(server);
    QStringList undeclared;
    int reports = 0;
    for (const QString &key : server.FunctionKeys()) {
        if (!key.startsWith(QLatin1String("SERVICE_REPORT.")) || SkippedFunctions().contains(key))
            continue;
        // Counts the functions really tried, after the skips, so that the lower bound below proves
        // the loop had work to do.
        ++reports;
        // A call with its arguments, then a query with its parameters: some
        // functions are refused one way before their handler runs.
        TSOAReply reply;
        // Only the query's reply outlives this loop; it goes into the message if the function
        // turns out to be undeclared.
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery})
            reply = SendFunction(pool, key, token, FunctionArguments(key, values), kind);
        // Asked after the calls, because a function declares its parameters inside its handler, as
        // it runs. The prefix "SERVICE_REPORT." has 15 characters, so mid(15) leaves the bare
        // function name: "SERVICE_REPORT.Funding" gives "Funding".
        if (!server.DeclaresParameters(QStringLiteral("SERVICE_REPORT"), key.mid(15)))
            undeclared << key + QStringLiteral(": ") + (reply.Ok ? QStringLiteral("answered") : reply.ErrorText);
    }
    EXPECT_GT(reports, 100);
    EXPECT_TRUE(undeclared.isEmpty()) << undeclared.join(QStringLiteral("\n")).toStdString();
}

namespace EveryFunctionServerTestLocal {

// Every quoted name in the client's sources (the catalogue that declares the
// functions left out): the functions the screens and reports call by name.
QSet<QString> NamesTheClientSends()
{
    // The quotes must enclose one plain identifier: "LockProcess" is taken, while
    // "SERVICE_LOOKUP.GlobalSettings" is not, for its dot. Names that are no functions are taken
    // too; they do no harm, as the set is only asked about names from the catalogue.
    static const QRegularExpression quoted(QStringLiteral("\"([A-Za-z_][A-Za-z0-9_]*)\""));
    QSet<QString> names;
    QDirIterator files(SourceRoot() + QStringLiteral("/Source"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/Catalogue/")))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = quoted.globalMatch(text); m.hasNext();)
            names.insert(m.next().captured(1));
    }
    return names;
}

// Answers that keep more than they declare, and why.
const QHash<QString, const char *> &WiderAnswers()
{
    // The keys are in capitals because the test looks them up with key.toUpper(); an entry in
    // mixed case would never be found. The texts are for the reader, the test only asks whether a
    // key is present.
    static const QHash<QString, const char *> wider{
        {QStringLiteral("SERVICE_LOOKUP.GLOBALSETTINGS"), "the practice's whole settings row: screens read settings "
                                                          "the declaration does not list (FAX_FOOTER, TRACK_USER)"},
        {QStringLiteral("SERVICE_LOOKUP.USERSETTINGS"), "the user's whole settings row: screens read settings the "
                                                        "declaration does not list (BRINGFORWARD_SUBJECTIVE)"},
    };
    return wider;
}

QStringList FieldNames(const QList<TSOAFieldInfo> &AFields)
{
    // Capitals make the comparison blind to letter case, while the list keeps order and repeats:
    // ID,Name equals id,NAME but not NAME,ID.
    QStringList names;
    for (const TSOAFieldInfo &f : AFields)
        names << f.Name.toUpper();
    return names;
}

} // namespace EveryFunctionServerTestLocal

// Every function the catalogue declares and the client's sources name is
// served by a handler or its table, never by the stand-in that answers the
// declared fields and no rows; and every answer with rows, to the
// administrator with the registry's arguments, carries exactly the fields
// its declaration names, in its order.
TEST(EveryFunctionServerTest, EveryFunctionTheClientCallsIsServedWithItsDeclaredFields)
{
    using namespace EveryFunctionServerTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                                       {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"),
                                         1, QDateTime::currentDateTime(), 2},
                                        {}},
                                       TSOARequest::rkCall)
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    const QSet<QString> sent = NamesTheClientSends();
    ASSERT_TRUE(sent.contains(QStringLiteral("LockProcess")));
    const TServerFunctionValues values = DemoFunctionValues(server);
    QStringList unserved, otherFields;
    // The loop follows the catalogue, not the server's registry, because the declared fields are
    // found there.
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions) {
        const QString key = fn.Service + u'.' + fn.Func;
        const TKalmoraAccess access = server.FunctionAccess(fn.Service, fn.Func);
        if (access.Reason && QLatin1String(access.Reason) == QLatin1String("answers its declared fields and no rows")) {
            if (sent.contains(fn.Func))
                unserved << key;
            continue;
        }
        // Only functions of kind Read are run here, and a declaration without fields gives nothing
        // to compare the answer with.
        if (SkippedFunctions().contains(key) || WiderAnswers().contains(key.toUpper())
            || access.Kind != TKalmoraFunctionKind::Read || fn.Fields.isEmpty())
            continue;
        const TSOAReply reply = SendFunction(pool, key, token, FunctionArguments(key, values), TSOARequest::rkQuery);
        // A refused call or an answer without a stream carries no field list, so it is passed
        // over.
        if (!reply.Ok || reply.ResultStream.isEmpty())
            continue;
        const QStringList answered = FieldNames(TSOADataStreamReader(reply.ResultStream).Fields());
        const QStringList declared = FieldNames(fn.Fields);
        if (answered != declared)
            otherFields << key + QStringLiteral(": declares ") + declared.join(u',') + QStringLiteral("; answers ")
                               + answered.join(u',');
    }
    EXPECT_TRUE(unserved.isEmpty()) << "called by the client, answered by the stand-in:\n"
                                    << unserved.join(u'\n').toStdString();
    EXPECT_TRUE(otherFields.isEmpty()) << otherFields.size() << " answer other fields than declared:\n"
                                       << otherFields.join(u'\n').toStdString();
}

namespace EveryFunctionServerTestLocal {

// A report function that forgets its declaration, as an area registers it.
TSOAReply ReadsWithoutDeclaring(TKalmoraServer &, TKalmoraServer::TCall &call)
{
    // Zone is read with no DeclareParams call before it, which is the omission the last test
    // expects to see reported.
    TSOAReply r;
    r.Value = call.Param(QStringLiteral("Zone"));
    return r;
}

} // namespace EveryFunctionServerTestLocal

// The check itself, on functions of its own: one that declares a parameter it
// never reads and one that declares none while reading one are both caught,
// and a call naming a parameter its function does not declare is refused.
TEST_F(ServerTest, AParameterTheServerNeverReadsIsRefused)
{
    using TCall = TKalmoraServer::TCall;
    // Makes a handler that declares the given names but reads Zone whatever they are. The list
    // alone therefore decides the case: Zone fits, Zone with Network leaves one unread, and an
    // empty list reads what was not declared. It is captured by copy, as the handler outlives this
    // call.
    const auto reads = [](const QStringList &ADeclared) {
        return [ADeclared](TKalmoraServer &, TCall &call) {
            // An empty list must skip the declaration altogether, because the case wanted is a
            // function that never declares, not one that declares an empty list.
            if (!ADeclared.isEmpty())
                KalmoraServerAreaHelpers::DeclareParams(call, ADeclared);
            TSOAReply r;
            r.Value = call.Param(QStringLiteral("Zone"));
            return r;
        };
    };
    Server.RegisterFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ReadsWhatItDeclares"),
                            reads({QStringLiteral("Zone")}), SessionRead("a test's own function"));
    Server.RegisterFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("IgnoresTheNetwork"),
                            reads({QStringLiteral("Zone"), QStringLiteral("Network")}), SessionRead("a test's own function"));
    Server.RegisterFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("DeclaresNothing"), reads({}), SessionRead("a test's own function"));
    // This one goes through RegisterHandlers, as an area's functions do, while the three above are
    // handed to RegisterFunction directly.
    KalmoraServerAreaHelpers::RegisterHandlers(Server, {{QStringLiteral("SERVICE_REPORT"), "ForgetsItsDeclaration",
                                                         EveryFunctionServerTestLocal::ReadsWithoutDeclaring,
                                                         SessionRead("a test's own function")}});
    Server.SetParameterReadCheck(true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, Server.Port());
    const QString token = SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                                       {{QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("127.0.0.1"),
                                         Office, QDateTime::currentDateTime(), 2},
                                        {}},
                                       TSOARequest::rkCall)
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    const TServerFunctionArguments zone{{}, {TSOAParam{QStringLiteral("Zone"), 0, 2}}};
    // Each handler runs once so that its declaration is made before ParameterFaults looks at it.
    // No parameter is sent and the replies are dropped.
    for (const char *function : {"ReadsWhatItDeclares", "IgnoresTheNetwork", "DeclaresNothing"})
        SendFunction(pool, QStringLiteral("SERVICE_REPORT.") + QLatin1String(function), token, {}, TSOARequest::rkCall);

    EXPECT_TRUE(ParameterFaults(Server, pool, QStringLiteral("SERVICE_REPORT.ReadsWhatItDeclares"), token, zone).isEmpty());
    const QStringList ignored = ParameterFaults(Server, pool, QStringLiteral("SERVICE_REPORT.IgnoresTheNetwork"), token, zone);
    // Exactly one finding means that Zone, which the handler does read, is not blamed along with
    // Network. The assertion also has to stop the test before ignored[0] is taken from an empty
    // list.
    ASSERT_EQ(ignored.size(), 1);
    EXPECT_TRUE(ignored[0].contains(QLatin1String("never read: NETWORK"))) << ignored[0].toStdString();
    const QStringList undeclared = ParameterFaults(Server, pool, QStringLiteral("SERVICE_REPORT.DeclaresNothing"), token, zone);
    ASSERT_EQ(undeclared.size(), 1);
    EXPECT_TRUE(undeclared[0].contains(QLatin1String("does not declare"))) << undeclared[0].toStdString();

    TServerFunctionArguments stranger = zone;
    // Zone stays in the list, so the one thing wrong with this call is the added Division.
    stranger.Params << TSOAParam{QStringLiteral("Division"), 0, 7};
    const TSOAReply refused =
        SendFunction(pool, QStringLiteral("SERVICE_REPORT.ReadsWhatItDeclares"), token, stranger, TSOARequest::rkQuery);
    // The refusal repeats the name as the caller spelt it, whereas the message about unread
    // parameters gives it in capitals.
    EXPECT_EQ(refused.ErrorText, QStringLiteral("Unknown parameter <Division> of ReadsWhatItDeclares."));
    const TSOAReply answered =
        SendFunction(pool, QStringLiteral("SERVICE_REPORT.ReadsWhatItDeclares"), token, zone, TSOARequest::rkQuery);
    EXPECT_TRUE(answered.Ok) << answered.ErrorText.toStdString();
    // The 2 sent as Zone comes back as the value, so the handler ran and got the named parameter.
    EXPECT_EQ(answered.Value.toInt(), 2);

    // A declared parameter left unread turns the call into an error, and a
    // report function registered without any declaration fails every call.
    const TSOAReply unread =
        SendFunction(pool, QStringLiteral("SERVICE_REPORT.IgnoresTheNetwork"), token,
                     {{}, {TSOAParam{QStringLiteral("Zone"), 0, 2}, TSOAParam{QStringLiteral("Network"), 0, 3}}},
                     TSOARequest::rkQuery);
    // Network is sent with a value this time and the call still fails: what counts is that the
    // handler reads it, not that the caller supplies it.
    EXPECT_FALSE(unread.Ok);
    EXPECT_EQ(unread.ErrorText, QStringLiteral("IgnoresTheNetwork declares parameters it never read: NETWORK."));
    const TSOAReply forgot =
        SendFunction(pool, QStringLiteral("SERVICE_REPORT.ForgetsItsDeclaration"), token, zone, TSOARequest::rkQuery);
    EXPECT_EQ(forgot.ErrorText, QStringLiteral("ForgetsItsDeclaration declares no parameters."));
    // Having been run does not make a function declared; only the declaration in its handler does,
    // as the second function shows.
    EXPECT_FALSE(Server.DeclaresParameters(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ForgetsItsDeclaration")));
    EXPECT_TRUE(Server.DeclaresParameters(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ReadsWhatItDeclares")));
}
