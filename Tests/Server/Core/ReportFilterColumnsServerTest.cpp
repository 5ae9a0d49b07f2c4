// A report's filter reads the column the screens write: every report
// function of the registry is run with each filter it declares set to a
// value no row holds, and the columns its statements compare with that value
// must include one that a screen's save writes (a field of a catalogue
// dataset over that table). A report that filters on a column only an import
// or an old screen kept finds nothing the users set (the referral report read
// the contact row's category while the doctor and other-contact screens keep
// it on their own rows).
#include "ServerStatementReads.h"

#include "Core/KalmoraServerCatalogue.h"

#include "SourceRoot.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace ReportFilterColumnsServerTestLocal {

using namespace ServerStatementReads;

// A value no demo row holds, sent for the filter under test.
const QString Sentinel = QStringLiteral("987654");

// The filters of a code a record's screen sets (a category, a referral
// source, a zone, a division, a provider type, a payor kind, a collection
// status): not who calls and as what, nor the office (the gate checks it),
// nor a record itself (a client, a payor, a service, an appointment, the
// method of a payment), whose columns the handler that makes the record
// writes as it posts, books or enters it.
bool CodeFilter(const QString &AName)
{
    static const QSet<QString> others = {
        QStringLiteral("ACTIONID"),      QStringLiteral("USERID"),        QStringLiteral("SECURITYUSERID"),
        QStringLiteral("LOCATIONID"),    QStringLiteral("ID"),            QStringLiteral("CLIENTID"),
        QStringLiteral("INCIDENTID"),    QStringLiteral("PAYORID"),       QStringLiteral("PROVIDERID"),
        QStringLiteral("SERVICEID"),     QStringLiteral("PACKAGEID"),     QStringLiteral("APPOINTMENTID"),
        QStringLiteral("RESOURCEID"),    QStringLiteral("BATCHID"),       QStringLiteral("QUEUEID"),
        QStringLiteral("NOTESQUEUEID"),  QStringLiteral("NOTEID"),        QStringLiteral("DOCUMENTID"),
        QStringLiteral("PAYMENTMETHODID"), QStringLiteral("COLORID"),
    };
    return (AName.endsWith(QLatin1String("ID")) || AName == QLatin1String("CATEGORYTYPE")) && !others.contains(AName);
}

// The value a filter is sent: a contact category travels as "C" and its ID.
QVariant SentinelFor(const QString &AName)
{
    return AName == QLatin1String("CATEGORYTYPE") ? QVariant(QLatin1Char('C') + Sentinel) : QVariant(Sentinel.toInt());
}

// Every "TABLE.COLUMN" a screen's dataset saves.
QSet<QString> ScreenColumns()
{
    QSet<QString> written;
    for (const TCatalogueFunction &function : ServerCataloguePlan().Functions) {
        if (function.Table.isEmpty())
            continue;
        for (const TSOAFieldInfo &field : function.Fields) {
            const QString origin = field.Origin.toUpper();
            written << (origin.contains(u'.') ? origin : function.Table + u'.' + origin);
        }
    }
    return written;
}

// Every "TABLE.COLUMN" a server handler writes as it makes or changes a
// record (a posted service, an invoice run, a stock adjustment, a queue):
// its INSERT and UPDATE statements, over the server's sources.
QSet<QString> HandlerColumns()
{
    QSet<QString> written;
    static const QRegularExpression joined(QStringLiteral("\"\\s*\\n\\s*(QStringLiteral\\()?\""));
    static const QRegularExpression insert(QStringLiteral("INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO\\s+(\\w+)\\s*\\(([^)]*)\\)"));
    static const QRegularExpression update(QStringLiteral("UPDATE\\s+(\\w+)\\s+SET\\s+(.*?)(?:\\bWHERE\\b|\"|$)"));
    static const QRegularExpression assigned(QStringLiteral("(\\w+)\\s*="));
    QDirIterator it(SourceRoot() + QStringLiteral("/Server"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(f.readAll());
        text.replace(joined, QString());
        for (auto m = insert.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch i = m.next();
            for (const QString &c : i.captured(2).split(u','))
                written << i.captured(1).toUpper() + u'.' + c.trimmed().toUpper();
        }
        for (auto m = update.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch u = m.next();
            for (auto a = assigned.globalMatch(u.captured(2)); a.hasNext();)
                written << u.captured(1).toUpper() + u'.' + a.next().captured(1).toUpper();
        }
    }
    return written;
}

} // namespace ReportFilterColumnsServerTestLocal

using namespace ReportFilterColumnsServerTestLocal;

TEST(ReportFilterColumnsServerTest, EveryReportFilterReadsAColumnTheScreensWrite)
{
    TTracedServer traced;
    TKalmoraServer &server = traced.Server;
    std::atomic<TReadRun *> &run = traced.Run;
    const TMarkedTables marked = MarkedTables(server);
    TReadRun reads(marked, true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    QString token = AdminToken(pool);
    ASSERT_FALSE(token.isEmpty());
    const TServerFunctionValues values = DemoFunctionValues(server);
    const QSet<QString> written = ScreenColumns() + HandlerColumns();

    QStringList findings, compared, uncompared;
    int filters = 0, unread = 0;
    for (const QString &key : server.FunctionKeys()) {
        if (!key.startsWith(QLatin1String("SERVICE_REPORT.")) || SkippedFunctions().contains(key))
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        // A report that asks for a date it was not sent runs no statement:
        // it gets the date (a wide range) and is sent again.
        static const QRegularExpression missing(QStringLiteral("^(\\w+) is missing\\."));
        for (int tries = 0; tries < 12; ++tries) {
            const TSOAReply first = SendFunction(pool, key, token, args, TSOARequest::rkQuery); // declares its parameters
            const QRegularExpressionMatch m = missing.match(first.ErrorText);
            if (first.Ok || !m.hasMatch())
                break;
            const QString date = m.captured(1);
            const bool start = date.endsWith(QLatin1String("From")) || date.startsWith(QLatin1String("Start"))
                               || date.startsWith(QLatin1String("From"));
            args.Params.removeIf([&](const TSOAParam &p) { return p.Name.compare(date, Qt::CaseInsensitive) == 0; });
            args.Params << TSOAParam{date, 0, start ? QDate(2000, 1, 1) : QDate(2099, 12, 31)};
        }
        for (const QString &name : server.DeclaredParameters(QStringLiteral("SERVICE_REPORT"), key.mid(15))) {
            if (!CodeFilter(name))
                continue;
            ++filters;
            TServerFunctionArguments filtered = args;
            // The filter alone: another one chosen may take its place (a
            // physician kind before a category).
            filtered.Params.removeIf([&](const TSOAParam &p) { return CodeFilter(p.Name.toUpper()); });
            filtered.Params << TSOAParam{name, 0, SentinelFor(name)};
            const QString probe = key + u' ' + name;
            run = &reads;
            reads.Begin(probe);
            const TSOAReply reply = SendFunction(pool, key, token, filtered, TSOARequest::rkQuery);
            reads.End();
            run = nullptr;
            if (reply.ErrorCode == ESOAError::SessionGoneCode)
                token = AdminToken(pool);
            QStringList columns;
            for (const QString &sql : reads.Reads().value(probe).Expanded)
                columns << TStatement(sql, marked).ColumnsComparedWith(Sentinel);
            columns.removeDuplicates();
            columns.sort();
            if (columns.isEmpty()) {
                ++unread; // a switch, a list of its own, or no statement for this value
                uncompared << probe.mid(15) + (reply.Ok ? QString() : QStringLiteral(" [refused: %1]").arg(reply.ErrorText.left(80)));
                continue;
            }
            compared << probe + QStringLiteral(": ") + columns.join(QStringLiteral(", "));
            bool screens = false;
            for (const QString &column : std::as_const(columns))
                screens = screens || written.contains(column);
            if (!screens)
                findings << QStringLiteral("%1 filters on %2, which no screen or handler writes").arg(probe, columns.join(u' '));
        }
    }
    findings.sort();
    std::printf("[ filters ] %d code filters of the reports sent a value; %lld compare it with columns, %d with none "
                "(switches, lists); %lld read no column a screen's save or a handler writes\n",
                filters, qlonglong(compared.size()), unread, qlonglong(findings.size()));
    uncompared.sort();
    std::printf("[ not compared ] the filter chooses a switch or a list, the report refuses the probe's value, or runs no statement for it: %s\n",
                qPrintable(uncompared.join(QStringLiteral("; "))));
    EXPECT_GT(compared.size(), 20);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
}
