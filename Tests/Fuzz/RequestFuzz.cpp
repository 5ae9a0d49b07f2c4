// Requests as the server decodes them from a frame's payload.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOAProtocol.h"
#include "Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const TSOARequest r = TSOARequest::Decode(KalmoraFuzz::Bytes(data, size));
        // What decodes must encode again.
        (void)r.Encode();
    } catch (const ESOAStreamError &) {
    } catch (const ESOAError &) {
    }
    return 0;
}
