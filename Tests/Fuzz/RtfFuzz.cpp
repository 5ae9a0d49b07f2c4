// Rich text as the client loads a stored note, then shows it as text.
#include "FuzzSupport.h"
#include "RichTextConvert.h"
#include "Exceptions.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KalmoraFuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("RtfFuzz", size, 64);
    try {
        QTextDocument doc;
        RichText::LoadRichText(KalmoraFuzz::Bytes(data, size), doc);
        (void)RichText::DocumentToText(doc);
    } catch (const EConvertError &) {
    }
    return 0;
}
