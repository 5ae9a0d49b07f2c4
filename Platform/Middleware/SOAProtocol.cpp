/*
 * Turns requests and replies into byte frames and back. Fields carry no names on the wire, so each
 * decoder must read exactly the order its encoder writes, and a change to one side needs the same
 * change on the other. The first byte tells a request, a reply and a reply part apart. Decoding a
 * request runs under a memory budget, while large change and result streams sit last in their
 * frames so that they can be taken over without a copy.
 */
#include "SOAProtocol.h"

#include "SOABinary.h"

namespace SOAProtocolLocal {
constexpr uint8_t MsgRequest = 0x51; // 'Q'
constexpr uint8_t MsgReply = 0x52;   // 'R'
constexpr uint8_t MsgReplyPart = 0x50; // 'P'

// A count read from the wire: every item takes at least minBytes, and no
// request holds more than SOAMaxArguments of them.
uint32_t ReadCount(TSOAReader &r, qsizetype minBytes, const char *what)
{
    // The limit is tested first, which keeps the product small. With 20 bytes left and a minimum
    // of 7, a count of 3 needs 21 and is refused before the caller reserves room for it.
    const uint32_t n = r.ReadU32();
    if (n > SOAMaxArguments || qsizetype(n) * minBytes > r.Remaining())
        throw ESOAStreamError(what);
    return n;
}
TSOARequest DecodeRequest(const QByteArray &bytes, QByteArray *AOwned);
} // namespace SOAProtocolLocal


QByteArray TSOARequest::Encode() const
{
    TSOAWriter w(256 + Changes.size());
    w.WriteU8(SOAProtocolLocal::MsgRequest);
    w.WriteU8(Kind);
    // The flag follows Action alone, whatever the caller put in Options: the decoder reads the
    // extra string only when the bit is set, so a mismatch would shift every later field.
    w.WriteU8(Action.isEmpty() ? uint8_t(Options & ~roAction) : uint8_t(Options | roAction));
    w.WriteString(Service);
    w.WriteString(ServiceVersion);
    w.WriteString(Func);
    w.WriteString(Token);
    w.WriteString(Location);
    w.WriteVariant(CallData);
    if (!Action.isEmpty())
        w.WriteString(Action);
    switch (Kind) {
    case rkCall:
        w.WriteU32(uint32_t(Args.size()));
        for (const QVariant &v : Args)
            w.WriteVariant(v);
        break;
    case rkQuery:
        w.WriteString(Statement);
        w.WriteU32(uint32_t(Params.size()));
        for (const TSOAParam &p : Params) {
            w.WriteString(p.Name);
            w.WriteU16(uint16_t(p.DataType));
            w.WriteVariant(p.Value);
        }
        break;
    case rkResolve:
        w.WriteBytes(Changes);
        break;
    }
    return w.Take();
}

TSOARequest TSOARequest::Decode(const QByteArray &bytes)
{
    return SOAProtocolLocal::DecodeRequest(bytes, nullptr);
}

TSOARequest TSOARequest::Decode(QByteArray &&bytes)
{
    // Both arguments name the same array. Only a resolve request empties it; for the other kinds
    // it is left as it was.
    return SOAProtocolLocal::DecodeRequest(bytes, &bytes);
}

TSOARequest SOAProtocolLocal::DecodeRequest(const QByteArray &bytes, QByteArray *AOwned)
{
    TSOAReader r(bytes);
    // A request of 1000 bytes may decode to 7 * 1000 + 4194304 = 4201304 bytes.
    TSOADecodeBudget budget{SOARequestMemoryPerByte * int64_t(bytes.size()) + SOARequestMemoryAllowance,
                            SOAMaxRequestTextMemory};
    r.SetBudget(&budget);
    if (r.ReadU8() != SOAProtocolLocal::MsgRequest)
        throw ESOAStreamError("not a request");
    TSOARequest q;
    const uint8_t kind = r.ReadU8();
    if (kind < TSOARequest::rkCall || kind > TSOARequest::rkResolve)
        throw ESOAStreamError("unknown request kind");
    q.Kind = TSOARequest::TKind(kind);
    q.Options = r.ReadU8();
    q.Service = r.ReadString();
    q.ServiceVersion = r.ReadString();
    q.Func = r.ReadString();
    q.Token = r.ReadString();
    q.Location = r.ReadString();
    q.CallData = r.ReadVariant();
    if (q.Options & TSOARequest::roAction)
        q.Action = r.ReadString();
    switch (q.Kind) {
    case TSOARequest::rkCall: {
        const uint32_t n = SOAProtocolLocal::ReadCount(r, 1, "bad argument count");
        q.Args.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            q.Args.append(r.ReadVariant());
        break;
    }
    case TSOARequest::rkQuery: {
        q.Statement = r.ReadString();
        // name length, type and value tag at the least
        const uint32_t n = SOAProtocolLocal::ReadCount(r, 7, "bad parameter count");
        q.Params.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            TSOAParam p;
            p.Name = r.ReadString();
            p.DataType = r.ReadU16();
            p.Value = r.ReadVariant();
            q.Params.append(p);
        }
        break;
    }
    case TSOARequest::rkResolve: {
        // The change stream runs to the message's end: when the message is
        // the caller's to give, it becomes the stream, its head dropped.
        const qsizetype at = bytes.size() - r.Remaining();
        const uint32_t n = r.ReadU32();
        const char *data = r.Skip(qsizetype(n));
        // Charged even when the bytes are only moved, so both forms of Decode leave the same
        // budget for the change rows.
        budget.Charge(int64_t(n) + 32);
        // Must come before the move below, which keeps everything up to the message's end and
        // would take trailing bytes into the stream.
        if (!r.AtEnd())
            throw ESOAStreamError("trailing bytes after the request");
        if (AOwned) {
            q.Changes = std::move(*AOwned);
            q.Changes.remove(0, at + 4); // the start moves on; nothing is copied
        } else {
            q.Changes = QByteArray(data, qsizetype(n));
        }
        break;
    }
    }
    if (!r.AtEnd())
        throw ESOAStreamError("trailing bytes after the request");
    q.DecodeBudget = q.Kind == TSOARequest::rkResolve ? budget.Left : -1;
    return q;
}

bool TSOARequest::PeekToken(const QByteArray &head, QString &token)
{
    // A head that is cut short makes the reader throw, which becomes false here with the token
    // untouched.
    try {
        TSOAReader r(head);
        if (r.ReadU8() != SOAProtocolLocal::MsgRequest)
            return false;
        r.ReadU8();
        r.ReadU8();
        for (int i = 0; i < 3; ++i)
            r.Skip(qsizetype(r.ReadU32())); // service, version, function
        token = r.ReadString();
        return true;
    } catch (const ESOAStreamError &) {
        return false;
    }
}

QByteArray TSOAReply::EncodeHead() const
{
    TSOAWriter w(64 + ErrorText.size());
    w.WriteU8(SOAProtocolLocal::MsgReply);
    w.WriteU8(Ok ? 1 : 0);
    w.WriteVariant(Value);
    w.WriteString(NewToken);
    w.WriteString(ErrorText);
    w.WriteI32(ErrorCode);
    // The result stream comes last so that it travels without being copied.
    w.WriteU32(uint32_t(ResultStream.size()));
    return w.Take();
}

QByteArray TSOAReply::Encode() const
{
    return EncodeHead() + ResultStream;
}

TSOAReply TSOAReply::Decode(QByteArray bytes)
{
    TSOAReader r(bytes);
    if (r.ReadU8() != SOAProtocolLocal::MsgReply)
        throw ESOAStreamError("not a reply");
    TSOAReply a;
    a.Ok = r.ReadU8() != 0;
    a.Value = r.ReadVariant();
    a.NewToken = r.ReadString();
    a.ErrorText = r.ReadString();
    a.ErrorCode = r.ReadI32();
    const uint32_t size = r.ReadU32();
    // An exact match is required because the stream is then cut off as the frame's tail: a
    // 100-byte frame with a 60-byte stream loses its first 40 bytes.
    if (qsizetype(size) != r.Remaining())
        throw ESOAStreamError("bad result stream length");
    if (size > 0) {
        // Dropping the head of the frame keeps the stream's bytes where they are.
        bytes.remove(0, bytes.size() - qsizetype(size));
        a.ResultStream = std::move(bytes);
    }
    return a;
}

const QByteArray &TSOAReplyPart::Head()
{
    static const QByteArray head(1, char(SOAProtocolLocal::MsgReplyPart));
    return head;
}

bool TSOAReplyPart::IsPart(const QByteArray &frame)
{
    // The empty test comes first, as front() needs at least one byte.
    return !frame.isEmpty() && uint8_t(frame.front()) == SOAProtocolLocal::MsgReplyPart;
}

QByteArray TSOAReplyPart::Stream(const QByteArray &frame)
{
    // Call it only on a frame that IsPart accepts. A sink that keeps the rows after it returns
    // needs its own copy, because the pool reuses the frame for the next receive.
    return QByteArray::fromRawData(frame.constData() + 1, frame.size() - 1);
}
