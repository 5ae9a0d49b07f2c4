// The scanner behind the scanner dialog: its sources, the remembered default
// one and one acquisition of a page. The program uses SANE
// (KalmoraSaneScanner.h); tests put a fake in through KalmoraScannerSeam.
// An implementation opens its library only inside each call.
#pragma once

#include "Seams.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TKalmoraScanner
{
public:
    enum class TScanResult { Acquired, Cancelled, Failed };

    virtual ~TKalmoraScanner() = default;
    // The sources' names, in the order the dialog lists them; raises an
    // Exception when they cannot be listed.
    virtual QStringList Sources() = 0;
    // The index of the default source in the last listing: the one chosen
    // as default when it is still there, else the first; -1 without sources.
    virtual int DefaultSource() = 0;
    // Remembers the source of that index of the last listing as default.
    virtual void SetDefaultSource(int AIndex) = 0;
    // Scans one page from the source of that index of the last listing into AImage. AKeepGoing is asked between
    // parts of the page (the dialog keeps answering the user there); false
    // cancels the scan. AError says why a scan failed.
    virtual TScanResult Scan(int ASource, QImage &AImage, QString &AError,
                             const std::function<bool()> &AKeepGoing) = 0;
};

// The scanner the dialog uses; without one set, the program's SANE scanner.
constexpr TSeam<std::shared_ptr<TKalmoraScanner>()> KalmoraScannerSeam{"Clinical.Scanner"};
std::shared_ptr<TKalmoraScanner> CreateKalmoraScanner();

// The "Set default source" list: the chosen index of ASources (AIndex at
// first), -1 when cancelled. Tests answer it through this seam.
constexpr TSeam<int(QWidget *, const QStringList &, int)> KalmoraScannerSourceChoiceSeam{"Clinical.ScannerSourceChoice"};
