#pragma once
// The program's general exception kind: every error the handlers catch carries only a message.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the registry layer.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// Raised by the INI layer when a write is refused.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};
