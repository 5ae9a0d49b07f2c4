// The exception classes every layer of the client raises. One base class
// carries the message; the silent abort is its own kind that the event loop
// swallows without showing anything.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message = QString());
    ~Exception() override;

    const QString &Message() const noexcept { return FMessage; }
    void SetMessage(const QString &message);
    const char *what() const noexcept override;

private:
    QString FMessage;
    QByteArray FWhat; // UTF-8 copy kept alive for what()
};

// The silent abort: unwinds the current operation without a message.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

// Throws EAbort ("Operation aborted").
[[noreturn]] void Abort();

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

class EZeroDivide : public Exception
{
public:
    using Exception::Exception;
};

class EOverflow : public Exception
{
public:
    using Exception::Exception;
};

class EListError : public Exception
{
public:
    using Exception::Exception;
};

class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// Errors of the dataset layer (field not found, dataset not in edit mode, ...).
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// Base of the middleware's errors. ErrorCode -1 means the server session is
// gone and the user has to sign in again.
class ESOAError : public Exception
{
public:
    explicit ESOAError(const QString &message = QString(), int errorCode = 0)
        : Exception(message), FErrorCode(errorCode) {}

    int ErrorCode() const noexcept { return FErrorCode; }
    bool SessionGone() const noexcept { return FErrorCode == SessionGoneCode; }

    static constexpr int SessionGoneCode = -1;

private:
    int FErrorCode;
};
