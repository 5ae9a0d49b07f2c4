// Whether the signed-in user may run a report: at the office chosen (1 or
// above), or for all offices (0 or below) where its right holds at any
// office, since the server then shows the rows of the offices where it holds.
// A header of such a run names those offices when they are some of the
// practice's only.
#pragma once

#include "KalmoraClasses.User.h"

#include <QStringList>

#include <functional>

inline bool KalmoraGrantedForReport(const TKalmoraUser *AUser, int AModuleID, int APermission, int ALocationID)
{
    if (!AUser)
        return false;
    if (ALocationID >= 1)
        return AUser->Granted(AModuleID, APermission, ALocationID);
    const TStringList &offices = AUser->PermissionLocations();
    for (int i = 0; i < offices.Count(); ++i)
        if (const int office = offices.Strings(i).toInt(); office >= 1 && AUser->Granted(AModuleID, APermission, office))
            return true;
    return false;
}

// The user's report right holds at some offices but not at every office of
// the practice (whose count comes with the sign-in; without it, false).
inline bool KalmoraReportGrantedAtSomeOfficesOnly(const TKalmoraUser *AUser, int AModuleID)
{
    if (!AUser || AUser->MaxLocations() <= 0)
        return false;
    int granted = 0;
    const TStringList &offices = AUser->PermissionLocations();
    for (int i = 0; i < offices.Count(); ++i)
        if (const int office = offices.Strings(i).toInt();
            office >= 1 && AUser->Granted(AModuleID, KALMORA_PERMISSION_ACCESS, office))
            ++granted;
    return granted > 0 && granted < AUser->MaxLocations();
}

// The header text of a run for all offices by such a user: the names of the
// offices among ANamesAndIDs ("name=ID" lines) where his right holds,
// joined; "" when it holds at every office or at none of them.
inline QString KalmoraOfficesOfAllLocations(const TKalmoraUser *AUser, int AModuleID, const QStringList &ANamesAndIDs)
{
    if (!KalmoraReportGrantedAtSomeOfficesOnly(AUser, AModuleID))
        return QString();
    QStringList names;
    for (const QString &line : ANamesAndIDs) {
        const qsizetype eq = line.lastIndexOf(u'=');
        if (const int office = eq > 0 ? line.mid(eq + 1).toInt() : 0;
            office >= 1 && AUser->Granted(AModuleID, KALMORA_PERMISSION_ACCESS, office))
            names << line.left(eq);
    }
    return names.join(QStringLiteral(", "));
}

// The same, the offices' lines asked (of the server) only when the right
// holds at some offices only.
inline QString KalmoraOfficesOfAllLocations(const TKalmoraUser *AUser, int AModuleID,
                                            const std::function<QStringList()> &ANamesAndIDs)
{
    return KalmoraReportGrantedAtSomeOfficesOnly(AUser, AModuleID)
               ? KalmoraOfficesOfAllLocations(AUser, AModuleID, ANamesAndIDs())
               : QString();
}

// A header parameter as a report prints it: "All Locations" of a location
// description ("LocationDesc", "ServiceLocationDesc") names the offices the
// rows cover when the user's right holds at some offices only. AOffices
// answers those ("" for the practice's every office) and is asked only then.
inline QVariant KalmoraReportHeaderValue(const QString &AParamName, const QVariant &AValue,
                                         const std::function<QString()> &AOffices)
{
    if (!AParamName.endsWith(QLatin1String("LocationDesc"), Qt::CaseInsensitive)
        || AValue.toString() != QLatin1String("All Locations"))
        return AValue;
    const QString offices = AOffices();
    return offices.isEmpty() ? AValue : QVariant(offices);
}
