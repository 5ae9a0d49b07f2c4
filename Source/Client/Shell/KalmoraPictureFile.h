// Pictures the user attaches from a file (photos, logos, signatures).
#pragma once

class QByteArray;
class QString;

// The bytes of AFileName; throws when the file cannot be read or holds no
// picture this program can show, so nothing is stored.
QByteArray KalmoraReadPictureFile(const QString &AFileName);
