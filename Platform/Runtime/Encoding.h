// Text encodings of files the client reads and writes. The system "ANSI" code
// page is Windows-1252 here. Encodings are shared singletons; a null pointer
// stands for "not given" wherever an encoding is optional.
#pragma once

#include <QByteArray>
#include <QString>

class QJsonObject;

// An object as one line of JSON text.
QString CompactJson(const QJsonObject &AObject);

class TEncoding
{
public:
    enum class Kind { Ansi, UTF8, Unicode, BigEndianUnicode, ASCII };

    static const TEncoding *ANSI();             // Windows-1252, no preamble
    static const TEncoding *Default() { return ANSI(); }
    static const TEncoding *UTF8();             // preamble EF BB BF
    static const TEncoding *Unicode();          // UTF-16 LE, preamble FF FE
    static const TEncoding *BigEndianUnicode(); // UTF-16 BE, preamble FE FF
    static const TEncoding *ASCII();            // 7 bit, '?' for the rest

    Kind GetKind() const { return FKind; }
    QString EncodingName() const;
    bool IsAnsi() const { return FKind == Kind::Ansi; }

    QByteArray GetPreamble() const;
    // Characters the encoding cannot hold become '?'.
    QByteArray GetBytes(const QString &text) const;
    // Undecodable bytes become U+FFFD.
    QString GetString(const QByteArray &bytes) const;
    // Whether every character of the text survives GetBytes.
    bool CanEncode(const QString &text) const;

    // Detects a byte-order mark at the start of `buffer`. When one is found
    // and `encoding` is null, `encoding` becomes the encoding it names; a null
    // `encoding` without a mark becomes `defaultEncoding`. Answers the length
    // of the mark when it matches the resulting encoding, else 0.
    static int GetBufferEncoding(const QByteArray &buffer, const TEncoding *&encoding,
                                 const TEncoding *defaultEncoding);

private:
    explicit TEncoding(Kind kind) : FKind(kind) {}
    Kind FKind;
};
