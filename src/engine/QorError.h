// The engine's failures: an error carrying the message text that windows
// show ("Logon reply timeout", "Connection reset by peer").
#pragma once

#include <QString>
#include <stdexcept>

namespace qor {

class QorError : public std::runtime_error {
public:
    explicit QorError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace qor
