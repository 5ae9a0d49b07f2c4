// Filter expressions on a table with a field of every storage kind.
#include "FuzzSupport.h"
#include "Exceptions.h"
#include "MemTable.h"

namespace FilterFuzzLocal {

TMemTable &Table()
{
    static TMemTable *t = KalmoraFuzz::NewSampleTable().release();
    return *t;
}

} // namespace FilterFuzzLocal

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("FilterFuzz", size);
    TMemTable &t = FilterFuzzLocal::Table();
    try {
        t.SetFiltered(false);
        t.SetFilter(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
        t.SetFiltered(true);
        t.First();
        while (!t.Eof())
            t.Next();
    } catch (const Exception &) {
    }
    return 0;
}
