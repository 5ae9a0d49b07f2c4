// The practice's password rules as the server holds them (the global settings
// row): every handler that stores a password checks it here first, whatever
// the screen checked before sending it.
#pragma once

#include "KalmoraPasswordRules.h"

class TKalmoraServer;

namespace KalmoraServerPasswordRules {

TKalmoraPasswordRules StoredRules(TKalmoraServer &AServer);
// The message of the first rule the password breaks; empty when it keeps them all.
QString Violation(TKalmoraServer &AServer, const QString &APassword);
// What a user changing his own password is told when the new one is blank:
// the server keeps no blank password, whatever the practice's minimum length.
QString BlankPasswordText();

} // namespace KalmoraServerPasswordRules
