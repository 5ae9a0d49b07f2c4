// Replies as the client decodes them from a frame's payload.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOAProtocol.h"
#include "Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("ReplyFuzz", size);
    try {
        const TSOAReply r = TSOAReply::Decode(KalmoraFuzz::Bytes(data, size));
        (void)r.Encode();
    } catch (const ESOAStreamError &) {
    } catch (const ESOAError &) {
    }
    return 0;
}
