/*
 * Runs a Node.js child process that parses the interchange with node-x12 and rebuilds the result
 * as C++ structs. The text goes in through standard input, and one JSON object comes back on
 * standard output. Segment turns each JSON array into a tag plus elements, while ReadX12ThirdParty
 * walks groups, sets and segments in document order. Failures are reported through the Error
 * field.
 */
#include "X12ThirdPartyReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace X12ThirdPartyReaderLocal {

// Parsing waits for the end of input because the chunks must be joined first. Each segment becomes
// a flat array with the tag at index 0, the layout Segment relies on. A parser exception becomes
// an object holding only "error".
const char *const Script = R"(
const { X12Parser } = require('node-x12');
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  try {
    const seg = s => [s.tag].concat(s.elements.map(e => e.value));
    const i = new X12Parser(true).parse(input);
    console.log(JSON.stringify({ isa: seg(i.header), iea: seg(i.trailer), groups: i.functionalGroups.map(g => ({
      gs: seg(g.header), ge: seg(g.trailer), sets: g.transactions.map(t => ({
        st: seg(t.header), se: seg(t.trailer), segments: t.segments.map(seg) })) })) }));
  } catch (e) { console.log(JSON.stringify({ error: String(e && e.message || e) })); }
});
)";

// For example, ["ST","850","0001"] gives Tag "ST" and Elements "850", "0001". A missing or
// non-array value gives an empty tag and no elements.
TX12ReadSegment Segment(const QJsonValue &AValue)
{
    TX12ReadSegment s;
    const QJsonArray a = AValue.toArray();
    s.Tag = a.isEmpty() ? QString() : a.first().toString();
    for (qsizetype i = 1; i < a.size(); ++i)
        s.Elements << a.at(i).toString();
    return s;
}

} // namespace X12ThirdPartyReaderLocal

TX12ReadInterchange ReadX12ThirdParty(const QString &AInterchange)
{
    using namespace X12ThirdPartyReaderLocal;
    TX12ReadInterchange r;
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // scripts/install-deps.sh installs the package globally.
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral("/usr/lib/node_modules:/usr/local/lib/node_modules"));
    node.setProcessEnvironment(env);
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromLatin1(Script)});
    if (!node.waitForStarted(30000)) {
        r.Error = QStringLiteral("node could not be started (scripts/install-deps.sh installs it)");
        return r;
    }
    node.write(AInterchange.toUtf8());
    // Closing the channel triggers the script's 'end' handler; without it node would keep waiting
    // for input until the timeout below.
    node.closeWriteChannel();
    node.waitForFinished(180000);
    const QJsonObject o = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    if (o.isEmpty()) {
        r.Error = QString::fromUtf8(node.readAllStandardError()).left(400);
        return r;
    }
    // A missing "error" key yields an empty string, which marks success. After a parse error the
    // other keys are absent, so the segments stay empty and no groups are added.
    r.Error = o.value(QStringLiteral("error")).toString();
    r.ISA = Segment(o.value(QStringLiteral("isa")));
    r.IEA = Segment(o.value(QStringLiteral("iea")));
    for (const QJsonValue &g : o.value(QStringLiteral("groups")).toArray()) {
        TX12ReadInterchange::TGroup group;
        group.GS = Segment(g[QStringLiteral("gs")]);
        group.GE = Segment(g[QStringLiteral("ge")]);
        for (const QJsonValue &t : g[QStringLiteral("sets")].toArray()) {
            TX12ReadInterchange::TGroup::TSet set;
            set.ST = Segment(t[QStringLiteral("st")]);
            set.SE = Segment(t[QStringLiteral("se")]);
            for (const QJsonValue &s : t[QStringLiteral("segments")].toArray())
                set.Segments.push_back(Segment(s));
            group.Sets.push_back(std::move(set));
        }
        r.Groups.push_back(std::move(group));
    }
    return r;
}
