// Pictures the user attaches from a file (photos, logos, signatures).
#pragma once

#include "Seams.h"

class QByteArray;
class QString;
class QWidget;

// The file chosen in the open-picture dialog of a screen's "Load" action
// (empty when cancelled); tests answer it.
constexpr TSeam<QString(QWidget *AParent, const QString &AFilter)> PictureFileSeam{"Shell.PictureFile"};
QString KalmoraChoosePictureFile(QWidget *AParent, const QString &AFilter);

// The bytes of AFileName; throws when the file cannot be read or holds no
// picture this program can show, so nothing is stored.
QByteArray KalmoraReadPictureFile(const QString &AFileName);
