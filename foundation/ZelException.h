#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace ferrolin {

// The exception that carries the message a user sees. Caught at the run boundaries (start, read
// loop, finish) and around each field processor.
class EZelError : public std::exception
{
public:
    explicit EZelError(const QString &Message);

    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: stops the current operation without an error message of its own.
class EZelAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace ferrolin
