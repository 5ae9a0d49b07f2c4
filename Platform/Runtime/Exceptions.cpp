/*
 * Keeps an exception's message both as a QString and as UTF-8 bytes, changed together so that
 * what() returns the current text.
 */
#include "Exceptions.h"

Exception::Exception(const QString &message) : FMessage(message), FWhat(message.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    FMessage = message;
    FWhat = message.toUtf8();
}

const char *Exception::what() const noexcept
{
    return FWhat.constData();
}

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}
