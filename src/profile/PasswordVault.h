// Where remembered passwords are kept when the system offers a keyring.
// The profile asks the vault first and keeps a password in its own
// owner-only settings file only when no keyring answers.
//
// KeychainVault is the system keyring reached through QtKeychain (Secret
// Service or KWallet). Its calls wait for the keyring's answer in a local
// event loop, so they belong to the main thread; without a keyring service
// they fail within milliseconds. Both services live on the user's session
// bus: where no session bus can be found, every call fails at once without
// loading the keyring libraries (libsecret pulls in GIO). Nothing here logs
// a password.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace qor {

class PasswordVault {
public:
    virtual ~PasswordVault() = default;

    struct ReadResult {
        bool answered = false; // false: no keyring answered, the password is unknown
        QString password;      // empty when the keyring holds no entry
    };
    virtual ReadResult read(const QString &key) = 0;
    // True when the keyring now holds the password.
    virtual bool write(const QString &key, const QString &password) = 0;
    // True when the keyring no longer holds an entry for the key.
    virtual bool remove(const QString &key) = 0;
};

class KeychainVault : public PasswordVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Qor"),
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));

    ReadResult read(const QString &key) override;
    bool write(const QString &key, const QString &password) override;
    bool remove(const QString &key) override;

    // False when the environment names no session bus and the runtime
    // folder holds none: then no keyring service can answer.
    static bool SessionBusReachable();

private:
    QString FService;
    std::chrono::milliseconds FTimeout;
};

} // namespace qor
