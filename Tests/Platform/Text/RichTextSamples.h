// Large notes as other word processors write them, shared by the reader's
// test and its benchmark.
#pragma once

#include <QByteArray>

namespace RichTextSamples {

// One paragraph of alternating bold and plain runs, about `bytes` long: every
// run is a format change, the pattern that once made the reader quadratic.
inline QByteArray AlternatingBoldRuns(qsizetype bytes, int *runs = nullptr)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ";
    int n = 0;
    while (rtf.size() < bytes) {
        rtf += (n % 2 == 0) ? "\\b bold\\b0 " : "plain ";
        ++n;
    }
    rtf += "\\par}";
    if (runs)
        *runs = n;
    return rtf;
}

} // namespace RichTextSamples
