/*
 * Lets the user choose a picture file and reads it, handing back the file's own bytes once they
 * have proved decodable.
 */
#include "Shell/KalmoraPictureFile.h"

#include "Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QString>

QByteArray KalmoraReadPictureFile(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // The decoded image serves only as a test and is dropped; an empty file fails here too, since
    // no bytes give a null image.
    if (QImage::fromData(bytes).isNull())
        throw Exception(QStringLiteral("\"%1\" is not a picture this program can read.").arg(AFileName));
    return bytes;
}

QString KalmoraChoosePictureFile(QWidget *AParent, const QString &AFilter)
{
    return Seams::Call(
        PictureFileSeam,
        [](QWidget *AOwner, const QString &AFiles) {
            return QFileDialog::getOpenFileName(AOwner, QString(), QString(), AFiles);
        },
        AParent, AFilter);
}
