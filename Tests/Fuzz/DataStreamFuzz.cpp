// Dataset streams as the client reads result sets: row by row, and loaded
// into a table that takes the stream's field definitions.
#include "FuzzSupport.h"
#include "SOABinary.h"
#include "SOADataStream.h"
#include "Exceptions.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("DataStreamFuzz", size);
    const QByteArray bytes = KalmoraFuzz::Bytes(data, size);
    try {
        TSOADataStreamReader reader(bytes);
        std::vector<QVariant> values(size_t(reader.Fields().size()) + 1);
        while (reader.NextRow(values.data())) {
        }
    } catch (const ESOAStreamError &) {
    } catch (const Exception &) {
    }
    try {
        TSOAStreamTable table;
        table.LoadFromStream(bytes, true);
        while (!table.Eof()) {
            for (int i = 0; i < table.Fields().Count(); ++i)
                (void)table.Fields()[i]->AsString();
            table.Next();
        }
    } catch (const ESOAStreamError &) {
    } catch (const Exception &) {
    }
    return 0;
}
