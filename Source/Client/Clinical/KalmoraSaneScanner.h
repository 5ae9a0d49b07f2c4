// The scanner on SANE: sources are SANE's devices (listed by their vendor and
// model, scanned by their device name), a page is one sane_start..sane_read
// loop, cancelled with sane_cancel. SANE is initialised for each call and
// left again when it ends. The default source is kept in the program's
// settings, since SANE knows no default device.
#pragma once

#include "Clinical/KalmoraScanner.h"

#include <QList>

class TKalmoraSaneScanner : public TKalmoraScanner
{
public:
    QStringList Sources() override;
    int DefaultSource() override;
    void SetDefaultSource(int AIndex) override;
    TScanResult Scan(int ASource, QImage &AImage, QString &AError,
                     const std::function<bool()> &AKeepGoing) override;

    // The device names behind the listed sources (after Sources()).
    const QStringList &DeviceNames() const { return FDevices; }

private:
    QStringList FDevices;
};
