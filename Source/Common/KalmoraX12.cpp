/*
 * Builds X12 text as a list of entries: the adding methods append to FSegments, and the text and
 * counting methods read it back without changing it. One entry may hold several segments, so
 * SegmentsSince counts terminators rather than entries. The static helpers shape single values
 * beforehand, because adding escapes nothing.
 */
#include "KalmoraX12.h"

void TKalmoraX12Writer::Add(std::initializer_list<QString> AElements)
{
    Add(QStringList(AElements));
}

void TKalmoraX12Writer::Add(const QStringList &AElements)
{
    FSegments << AElements.join(ElementSeparator) + SegmentTerminator;
}

void TKalmoraX12Writer::AddTrimmed(QStringList AElements)
{
    // The size test keeps the first element even when it is empty. REF, A, empty, empty becomes
    // REF*A~, while an empty element between filled ones stays and holds its position.
    while (AElements.size() > 1 && AElements.constLast().isEmpty())
        AElements.removeLast();
    Add(AElements);
}

void TKalmoraX12Writer::AddRaw(const QString &ASegment)
{
    FSegments << ASegment;
}

void TKalmoraX12Writer::AddSegments(const QString &ASegments)
{
    if (ASegments.isEmpty())
        return;
    FSegments << (ASegments.endsWith(SegmentTerminator) ? ASegments : ASegments + SegmentTerminator);
}

QString TKalmoraX12Writer::CompactText() const
{
    return FSegments.join(QString());
}

qsizetype TKalmoraX12Writer::SegmentsSince(qsizetype AFrom) const
{
    qsizetype count = 0;
    // A negative start counts from the first entry; a start at or past the end gives 0.
    for (qsizetype i = qMax<qsizetype>(AFrom, 0); i < FSegments.size(); ++i)
        count += FSegments.at(i).count(SegmentTerminator);
    return count;
}

QString TKalmoraX12Writer::Value(const QString &AText)
{
    QString text = AText;
    for (QChar &c : text)
        if (c == ElementSeparator || c == ComponentSeparator || c == RepetitionSeparator || c == SegmentTerminator)
            c = QLatin1Char(' ');
    return text;
}

QString TKalmoraX12Writer::Text() const
{
    QString text;
    for (const QString &s : FSegments)
        text += s + QLatin1String("\r\n");
    return text;
}

QString TKalmoraX12Writer::Fixed(const QString &AValue, int AWidth)
{
    return AValue.left(AWidth).leftJustified(AWidth, QLatin1Char(' '));
}

QString TKalmoraX12Writer::InterchangeNumber(qint64 ANumber)
{
    return QString::number(ANumber).right(9).rightJustified(9, QLatin1Char('0'));
}

QString TKalmoraX12Writer::TransactionNumber(qint64 ANumber)
{
    return QString::number(ANumber).rightJustified(4, QLatin1Char('0'));
}

QString TKalmoraX12Writer::AsciiUpper(const QString &AText)
{
    QString text = AText;
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

QString TKalmoraX12Writer::Upper(const QString &AText)
{
    return AText.toUpper();
}
