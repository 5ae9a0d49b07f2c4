// Error kinds of the server's failure texts and the business error they
// become on the client. Lives with the core so that business classes can
// catch EKalmoraException and read its kind without the screens.
#pragma once

#include "Exceptions.h"

#include <QString>
#include <exception>

// A business error reported by the server; its message is the server's whole
// error text (parse it with ParseServerError to get the kind).
class EKalmoraException : public Exception
{
public:
    using Exception::Exception;
};

// Kinds the screens react to.
namespace KalmoraErrorKind {
inline constexpr const char *Deadlock = "deadlock";
inline constexpr const char *MinDuration = "EXCEPTION_MIN_DURATION";
inline constexpr const char *ProviderNotAvailable = "EXCEPTION_PROVIDERNOTAVAILABLE";
inline constexpr const char *RoomNotAvailable = "EXCEPTION_ROOMNOTAVAILABLE";
inline constexpr const char *EquipmentNotAvailable = "EXCEPTION_EQUIPMENTNOTAVAILABLE";
inline constexpr const char *FeeIsNotAvailable = "EXCEPTION_FEEISNOTAVAILABLE";
}

// Sorts a server error text into its kind and the message meant for the user.
// First line "deadlock" or "update conflicts with concurrent update" (whole
// line, any case): kind "deadlock", message the remaining lines trimmed. First
// line beginning with "exception" and at least two lines: kind the second line
// trimmed in upper case; message the third line trimmed when the kind is set
// and there is a third line, else the whole text. Anything else: no kind,
// message the whole text.
void ParseServerError(const QString &AText, QString &AMessage, QString &AKind);

// The message of a fee refusal (kind FeeIsNotAvailable): its first "%s" filled
// with "is disallowed for", in place and not as a format, since the fee's name
// after it may hold marks of its own.
QString FeeNotAvailableText(const QString &AMessage);

// The message text of any exception (the runtime's own message, else what()).
QString ExceptionMessage(const std::exception &E);

// The text shown for a failed booking or move. AStartTime and ADuration in
// minutes (start after midnight).
QString ScheduleConflictMessage(const std::exception &E, int AStartTime, int ADuration);
