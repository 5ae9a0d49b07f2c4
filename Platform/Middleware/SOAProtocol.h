// The request/response messages of the middleware. A request names service,
// service version, function, session token and client address ("location"),
// carries call data and either positional argument values, a statement with
// named typed parameters, or a change stream to resolve. A reply carries the
// function's value, an optional result stream, a new session token when the
// server issued one, or an error text with its code (-1: the session is gone).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

// Most argument values or parameters one request may carry.
constexpr uint32_t SOAMaxArguments = 65536;
// A request's decoded values, change rows included, take at most this many
// bytes of memory per byte received, above an allowance every request has:
// a small request cannot grow the server by more than a small multiple.
constexpr int64_t SOARequestMemoryPerByte = 7;
constexpr int64_t SOARequestMemoryAllowance = int64_t(4) << 20;
// The texts of one request decode to at most this much memory: a call whose
// frame is tens of megabytes of text is refused before its texts double it
// (bulk data travels as bytes or change streams).
constexpr int64_t SOAMaxRequestTextMemory = int64_t(16) << 20;

struct TSOAParam
{
    QString Name;
    int DataType = 0; // a TFieldType value
    QVariant Value;   // Null travels as Null
};

struct TSOARequest
{
    enum TKind : uint8_t { rkCall = 1, rkQuery = 2, rkResolve = 3 };
    // rkQuery: answer the result's field definitions only, without rows.
    static constexpr uint8_t roDefinitionsOnly = 1;
    // The caller takes the result set in parts (TSOAReplyPart): a server may
    // send rows while it still reads them. A server that knows no parts
    // ignores the flag and answers whole.
    static constexpr uint8_t roParts = 2;
    // The request names the screen action it is for (Action follows the
    // call data). Set by Encode when Action is not empty, so a request that
    // names none is encoded as it always was.
    static constexpr uint8_t roAction = 4;

    TKind Kind = rkCall;
    uint8_t Options = 0;
    QString Service;
    QString ServiceVersion;
    QString Func;
    QString Token;
    QString Location;
    QVariant CallData;
    // The screen action the request is for ("<screen>.<action>"), empty
    // when it names none.
    QString Action;
    QVariantList Args;      // rkCall
    QString Statement;      // rkQuery: "@" + function name
    QList<TSOAParam> Params; // rkQuery
    QByteArray Changes;     // rkResolve: a change stream
    // What the request's decoding budget leaves for its change rows
    // (SOADecodeChanges); -1 for a request not decoded from the wire.
    int64_t DecodeBudget = -1;

    QByteArray Encode() const;
    // Raises ESOAStreamError on a malformed message.
    static TSOARequest Decode(const QByteArray &bytes);
    // The same from a message no one else holds: a save's change stream
    // keeps the message's bytes instead of a copy (a stored file's megabytes
    // were copied once more before anything looked at them).
    static TSOARequest Decode(QByteArray &&bytes);
    // The session token from the first bytes of an encoded request; false
    // when they do not reach that far or are no request.
    static bool PeekToken(const QByteArray &head, QString &token);
};

struct TSOAReply
{
    bool Ok = true;
    QVariant Value;
    QByteArray ResultStream; // empty: no result set
    QString NewToken;        // empty: the token stays as it was
    QString ErrorText;
    int ErrorCode = 0;

    static TSOAReply Error(const QString &text, int code = 0)
    {
        TSOAReply r;
        r.Ok = false;
        r.ErrorText = text;
        r.ErrorCode = code;
        return r;
    }

    QByteArray Encode() const;
    // Everything but the result stream's bytes, which follow it on the wire.
    QByteArray EncodeHead() const;
    static TSOAReply Decode(QByteArray bytes);
};

// A part of a result set that goes ahead of its reply, as a frame of its own,
// to a caller that asked for parts (roParts). Every part, and the reply's
// result stream after the last one, is a whole dataset stream with the same
// fields and some of the rows, in order. A peer that did not ask gets none:
// its reply decoder refuses the frame as no reply.
struct TSOAReplyPart
{
    // The bytes before a part's stream in its frame.
    static const QByteArray &Head();
    static bool IsPart(const QByteArray &frame);
    // The part's stream, sharing the frame's bytes (the frame must outlive it).
    static QByteArray Stream(const QByteArray &frame);
};

// Takes the parts of a result set as they arrive, then the reply's own
// stream. `first` starts the rows over: a query whose reply broke off goes
// again on a new connection.
using TSOAPartSink = std::function<void(const QByteArray &part, bool first)>;
