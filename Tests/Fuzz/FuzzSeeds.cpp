// Writes one valid sample of every fuzzed input into <folder>/<Harness>/, so
// each run starts from inputs that reach deep into its decoder, and large
// samples into <folder>/large/<Harness>/.
#include "FuzzSupport.h"
#include "Currency.h"
#include "MemTable.h"
#include "RichTextConvert.h"
#include "SOABinary.h"
#include "SOADataStream.h"
#include "SOALink.h"
#include "SOAMessaging.h"
#include "SOAProtocol.h"
#include "Variants.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <sys/socket.h>
#include <unistd.h>

namespace FuzzSeedsLocal {

// Output folder, set by main before the first Put.
QString Root;

// Creates missing folders on the way, so a harness name may itself contain a slash, as the large
// samples use. An existing sample of the same name is overwritten.
void Put(const QString &harness, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(Root + QLatin1Char('/') + harness);
    QFile f(Root + QLatin1Char('/') + harness + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Mixes Null with values of many types, so one list takes a decoder through many of its type
// branches.
QVariantList MixedValues()
{
    // The shifted value, 1099511627776, does not fit into 32 bits. The byte array is given its
    // length of 2 because its first byte is zero and would otherwise end it.
    return {QVariant(), true, 42, qint64(1) << 40, 2.5, CurrencyToVariant(Currency(1234)),
            QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QDate(2024, 5, 6), QTime(7, 8),
            QStringLiteral("Zo\u00eb"), QByteArray("\x00\x01", 2)};
}

// The bytes a link puts on the wire for these payloads.
QByteArray Framed(const QList<QByteArray> &payloads)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return {};
    {
        // The inner scope destroys the link and with it the socket that took over fds[0]. The read
        // loop below needs that end closed to reach end of file. Nothing reads while the link
        // sends, so the payloads together have to fit into the socket pair's buffer.
        TSOALink link(std::make_unique<TSOASocket>(fds[0]));
        for (const QByteArray &p : payloads)
            link.Send(p);
    }
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[1], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    close(fds[1]);
    return out;
}

void Run()
{
    // Serves as the base for the query and resolve requests below, which copy it and change only
    // what differs.
    TSOARequest call;
    call.Service = QStringLiteral("Kalmora");
    call.ServiceVersion = QStringLiteral("3");
    call.Func = QStringLiteral("GetClient");
    call.Token = QStringLiteral("token");
    call.Location = QStringLiteral("desk-1");
    call.CallData = 7;
    call.Args = MixedValues();
    Put("RequestFuzz", "call", call.Encode());
    TSOARequest query = call;
    query.Kind = TSOARequest::rkQuery;
    query.Args.clear();
    query.Statement = QStringLiteral("@ClientList");
    query.Params = {{QStringLiteral("ID"), ftInteger, 5}, {QStringLiteral("NAME"), ftWideString, QStringLiteral("A")},
                    {QStringLiteral("VISIT"), ftDate, QVariant()}};
    Put("RequestFuzz", "query", query.Encode());

    // The row stream is taken while the table is still unchanged; the same bytes then go into the
    // reply as its result set.
    auto table = KalmoraFuzz::NewSampleTable();
    const QByteArray dataStream = SOADataSetToStream(table.get(), QStringLiteral("ID"));
    Put("DataStreamFuzz", "rows", dataStream);

    TSOAReply reply;
    reply.Value = MixedValues();
    reply.NewToken = QStringLiteral("new");
    reply.ResultStream = dataStream;
    Put("ReplyFuzz", "value", reply.Encode());
    Put("ReplyFuzz", "error", TSOAReply::Error(QStringLiteral("Session expired"), -1).Encode());

    // From here the table gathers one change of each kind: Adams renamed to Baker, a third record
    // appended and the null row deleted. NewSampleTable switched logging on only after its own two
    // rows, so those do not appear as inserts.
    table->TableName = QStringLiteral("CLIENT");
    table->KeyFields = QStringLiteral("ID");
    table->First();
    table->Edit();
    table->FieldByName("NAME")->SetAsString(QStringLiteral("Baker"));
    table->Post();
    table->AppendRecord({3, 7, QStringLiteral("Clark"), QVariant(), 2.0, QDate(2024, 2, 1), QVariant(), QTime(10, 0),
                         true, QVariant()});
    // Last stands on the appended record and Prior steps back to record 2, the row of nulls, which
    // is then deleted.
    table->Last();
    table->Prior();
    table->Delete();
    const QByteArray changes = SOAEncodeChanges(table.get());
    Put("ChangeStreamFuzz", "changes", changes);
    TSOARequest resolve = call;
    resolve.Kind = TSOARequest::rkResolve;
    resolve.Args.clear();
    resolve.Changes = changes;
    Put("RequestFuzz", "resolve", resolve.Encode());

    TSOAMessage m;
    m.Subject = QStringLiteral("Appointments");
    m.Sender.UserName = QStringLiteral("admin");
    m.Sender.Location = QStringLiteral("desk-1");
    m.Sender.Data = 3;
    m.Values = MixedValues();
    // Both codes reach the default branch of the message harness, which reads a whole message
    // after the code byte.
    for (uint8_t op : {uint8_t(4), uint8_t(5)}) {
        TSOAWriter w;
        w.WriteU8(op);
        m.Write(w);
        Put("MessageFuzz", QStringLiteral("op%1").arg(op), w.Take());
    }
    TSOAWriter sub;
    sub.WriteU8(2);
    sub.WriteString(m.Subject);
    Put("MessageFuzz", "subscribe", sub.Take());
    // Carries the optional third string, so the harness also takes its branch for a token that
    // follows.
    TSOAWriter hello;
    hello.WriteU8(1);
    hello.WriteString(QStringLiteral("cluster"));
    hello.WriteString(QStringLiteral("node"));
    hello.WriteString(QStringLiteral("token"));
    Put("MessageFuzz", "hello", hello.Take());

    Put("FrameFuzz", "frames", Framed({call.Encode(), QByteArray(), QByteArray("x")}));

    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    c.insertText(QStringLiteral("Plain caf\u00e9 "));
    c.insertText(QStringLiteral("bold"), bold);
    c.insertBlock();
    // Braces and the backslash are RTF's own syntax and have to be escaped by the writer; the
    // Chinese character lies outside the ANSI code page.
    c.insertText(QStringLiteral("\u4e2d\t{x}\\"));
    Put("RtfFuzz", "written", RichText::WriteRTF(doc));
    // Holds constructs that other programs write: font and colour tables, an ignorable
    // destination, a picture and a Unicode character with its one-character fallback.
    Put("RtfFuzz", "foreign",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "{\\*\\generator W;}{\\info{\\title T}}\\pard\\qc\\f0\\fs20 a {\\b b} {\\i\\cf1 c} \\'e9 \\u8364? "
        "\\emdash\\bullet\\~\\_\\line\\tab\\par\\pard\\qr x{\\pict\\pngblip 89504e47}\\plain\\ul u\\ulnone\\strike s}");

    // The names are fields of the sample table that the filter harness runs on.
    const char *filters[] = {"ID = 1 and (NAME = 'A*' or not ACTIVE) and AMOUNT >= 10.5",
                             "[VISIT] < '1/3/2024' or START > 45000.25 or AT <= 0.5",
                             "NAME is not null and BIG <> -3 and RATE != 1.5 and PHOTO is null"};
    int i = 0;
    for (const char *f : filters)
        Put("FilterFuzz", QStringLiteral("f%1").arg(++i), f);
}

// Inputs far beyond the fuzzing length, fed once to their harness so that it
// reports the memory they cost per byte: a 9 MB save of a wide table whose
// rows are all Null, the shape that once decoded to 200 bytes per byte.
void RunLarge()
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("TBL_WIDE");
    set.KeyFields = QStringLiteral("F0");
    for (int i = 0; i < 100; ++i)
        set.Fields.append({QStringLiteral("F%1").arg(i), ftString, 8, QString(), i == 0, false});
    TSOAChange c;
    c.Kind = usInserted;
    c.Values = QVariantList(100);
    // A bitmap of 100 fields takes 13 bytes, so a row costs 14 and 9,000,000 / 14 gives 642,857
    // rows.
    const size_t rowBytes = 1 + 13; // kind and null bitmap
    set.Changes.assign(size_t(9 * 1000 * 1000) / rowBytes, c);
    Put(QStringLiteral("large/ChangeStreamFuzz"), QStringLiteral("null-rows-9MB"), SOAEncodeChanges(set));
}

} // namespace FuzzSeedsLocal

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // Has to come before Run, which builds a QTextDocument and needs the application for its
    // fonts.
    KalmoraFuzz::StartGuiApplication();
    FuzzSeedsLocal::Root = QString::fromLocal8Bit(argv[1]);
    FuzzSeedsLocal::Run();
    FuzzSeedsLocal::RunLarge();
    return 0;
}
