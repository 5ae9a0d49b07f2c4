// What the schedule area of the development server offers the other areas.
#pragma once

class TKalmoraServer;
struct TKalmoraServerSession;

// Tells every appointment book showing the location that its schedule
// changed: "MSG.KALMORA.CLIENT.SCHEDULE.UPDATE" with the location and the
// caller's session (the caller's own book ignores it). Every handler that
// changes appointments, blockings, resource hours or scheduling notes calls
// it once the change is stored.
void PublishScheduleUpdate(TKalmoraServer &AServer, int ALocationID, const TKalmoraServerSession &ASession);
