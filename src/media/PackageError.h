// The error raised by package reading and writing and by the enciphered
// stream: a file that cannot be opened, a wrong version, a damaged directory
// or damaged compressed data. The text is meant for the user as it stands.
#pragma once

#include <QString>
#include <stdexcept>

namespace qor {

class PackageError : public std::runtime_error {
public:
    explicit PackageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace qor
