// Columns that hold a password, key or token. The server never serves their
// values to a user without the security right: such a user reads the mask
// instead (an empty value stays empty, so "set" and "not set" still show),
// and a mask sent back in a save leaves the stored value as it is. The same
// holds for the entries of settings kept as "NAME=VALUE" lines in one text.
#pragma once

#include <QString>
#include <QStringList>

// Upper-case column names.
bool KalmoraSecretColumn(const QString &AColumn);
const QStringList &KalmoraSecretColumns();
// What a user without the right reads in place of a secret.
const QString &KalmoraSecretMask();

// An entry of a "NAME=VALUE" settings text that holds a password, key or
// token: a secret column's name, or a name that says so (..._PASSWORD,
// ..._API_KEY, ..._TOKEN, ..._SECRET).
bool KalmoraSecretSettingName(const QString &AName);
// The text with the value of every secret entry masked; other lines, empty
// values and the line breaks stay as they are.
QString KalmoraMaskSecretSettings(const QString &AText);
