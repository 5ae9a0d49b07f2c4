// Requests as the server decodes them from a frame's payload.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOALink.h"
#include "SOAProtocol.h"
#include "Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("RequestFuzz", size);
    const QByteArray bytes = KalmoraFuzz::Bytes(data, size);
    // The server peeks at the token of a frame's head before taking the rest.
    QString token;
    (void)TSOARequest::PeekToken(bytes.left(SOAGuestFrameLimit), token);
    try {
        const TSOARequest r = TSOARequest::Decode(bytes);
        // What decodes must encode again.
        (void)r.Encode();
    } catch (const ESOAStreamError &) {
    } catch (const ESOAError &) {
    }
    return 0;
}
