// Whether the signed-in user may run a report: at the office chosen (1 or
// above), or for all offices (0 or below) where its right holds at any
// office, since the server then shows the rows of the offices where it holds.
#pragma once

#include "KalmoraClasses.User.h"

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
