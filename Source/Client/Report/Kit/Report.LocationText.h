// The header line of a report's chosen location: "Location: " and its name,
// "All Locations" for all of them, nothing while the list was disabled (the
// single-site practice, where the name stays empty).
#pragma once

#include <QString>

inline QString KalmoraChosenLocationText(int ALocationID, const QString &AName)
{
    if (ALocationID != -1)
        return QStringLiteral("Location: ") + AName;
    return AName.isEmpty() ? QString() : QStringLiteral("All Locations");
}
