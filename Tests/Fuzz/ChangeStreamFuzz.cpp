// Change streams as the server reads a save.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOADataStream.h"
#include "Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built before the decoding and destroyed after it, so its peak covers both the decoded
    // changes and their second encoding.
    KalmoraFuzz::TMemoryMeter meter("ChangeStreamFuzz", size);
    try {
        const TSOAChangeSet changes = SOADecodeChanges(KalmoraFuzz::Bytes(data, size));
        (void)SOAEncodeChanges(changes);
    } catch (const ESOAStreamError &) {
    } catch (const Exception &) {
    }
    return 0;
}
