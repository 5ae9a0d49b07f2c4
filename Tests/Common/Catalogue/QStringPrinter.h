// Readable QString values in failure messages.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString &AText, std::ostream *AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}
