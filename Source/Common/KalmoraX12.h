// Writing X12 interchanges: segments joined with fixed separators, the
// fixed-width envelope fields and the padded control numbers. Every outgoing
// X12 file (eligibility inquiries, claims) is written through it.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class TKalmoraX12Writer
{
public:
    static constexpr QChar ElementSeparator = QLatin1Char('*');
    static constexpr QChar RepetitionSeparator = QLatin1Char('^');
    static constexpr QChar ComponentSeparator = QLatin1Char(':');
    static constexpr QChar SegmentTerminator = QLatin1Char('~');

    void Clear() { FSegments.clear(); }
    // One segment from its name and elements, written as given (empty
    // elements stay in place).
    void Add(std::initializer_list<QString> AElements);
    void Add(const QStringList &AElements);
    // The same with the trailing empty elements dropped.
    void AddTrimmed(QStringList AElements);
    // A segment already written in full (e.g. an ISA with its fixed widths).
    void AddRaw(const QString &ASegment);
    // Segments prepared elsewhere (one or several, each ended by the
    // terminator): the last terminator is added when missing; an empty text
    // adds nothing.
    void AddSegments(const QString &ASegments);

    qsizetype Count() const { return FSegments.size(); }
    const QStringList &Segments() const { return FSegments; }
    // The segments one a line, every line ended by CR LF.
    QString Text() const;
    // The segments one after the other, with no line breaks.
    QString CompactText() const;
    // The segments written from entry AFrom on (an entry added with
    // AddSegments may hold several), as a set trailer counts them.
    qsizetype SegmentsSince(qsizetype AFrom) const;

    // A value from a record made safe to be one element: the separator and
    // terminator characters become blanks, so a value cannot split a segment.
    static QString Value(const QString &AText);

    // An ISA field: padded on the right with blanks to AWidth, cut when longer.
    static QString Fixed(const QString &AValue, int AWidth);
    // ISA13/IEA02: nine digits, zero-padded; a longer number keeps its last nine.
    static QString InterchangeNumber(qint64 ANumber);
    // ST02/SE02: zero-padded to at least four digits, never cut.
    static QString TransactionNumber(qint64 ANumber);
    // Letters a-z become A-Z; nothing else changes, whatever the user's locale.
    static QString AsciiUpper(const QString &AText);
    // Every letter in upper case, accented ones too ("Peña" gives "PEÑA"), by
    // the Unicode rules rather than a locale's, so that a code's "i" never
    // turns into a dotted capital.
    static QString Upper(const QString &AText);

private:
    QStringList FSegments;
};
