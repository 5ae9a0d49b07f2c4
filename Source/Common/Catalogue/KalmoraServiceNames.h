// The server's services, each named once for the client and the server: a
// request, a registration row or a catalogue declaration names its service by
// one of these, so a misspelt or renamed service fails to compile.
#pragma once

namespace KalmoraServiceNames {
inline constexpr char ClientStorage[] = "SERVICE_CLIENTSTORAGE";
inline constexpr char Contact[] = "SERVICE_CONTACT";
inline constexpr char Documentation[] = "SERVICE_DOCUMENTATION";
inline constexpr char Housekeeping[] = "SERVICE_HOUSEKEEPING";
inline constexpr char Invoice[] = "SERVICE_INVOICE";
inline constexpr char Lookup[] = "SERVICE_LOOKUP";
inline constexpr char Operation[] = "SERVICE_OPERATION";
inline constexpr char Report[] = "SERVICE_REPORT";
inline constexpr char Schedule[] = "SERVICE_SCHEDULE";
inline constexpr char Security[] = "SERVICE_SECURITY";
inline constexpr char Sequence[] = "SERVICE_SEQUENCE";
inline constexpr char Storage[] = "SERVICE_STORAGE";
} // namespace KalmoraServiceNames
