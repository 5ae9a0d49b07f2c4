// Columns that hold a password, key or token. The server never serves their
// values to a user without the security right: such a user reads the mask
// instead (an empty value stays empty, so "set" and "not set" still show),
// and a mask sent back in a save leaves the stored value as it is.
#pragma once

#include <QString>
#include <QStringList>

// Upper-case column names.
bool KalmoraSecretColumn(const QString &AColumn);
const QStringList &KalmoraSecretColumns();
// What a user without the right reads in place of a secret.
const QString &KalmoraSecretMask();
