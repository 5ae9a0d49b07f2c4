// Messaging frames as the broker reads them from a client (hello, subscribe,
// unsubscribe, publish) and as a client reads deliveries.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOAMessaging.h"
#include "Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("MessageFuzz", size);
    try {
        TSOAReader r(reinterpret_cast<const char *>(data), qsizetype(size));
        switch (r.ReadU8()) {
        case 1: // hello: cluster, node and the session token when one follows
            (void)r.ReadString();
            (void)r.ReadString();
            if (!r.AtEnd())
                (void)r.ReadString();
            break;
        case 2: case 3: // subscribe, unsubscribe
            (void)r.ReadString().toUpper();
            break;
        default: { // publish, deliver
            const TSOAMessage m = TSOAMessage::Read(r);
            TSOAWriter w;
            m.Write(w); // a relayed message is written again
            break;
        }
        }
    } catch (const ESOAStreamError &) {
    } catch (const ESOAError &) {
    }
    return 0;
}
