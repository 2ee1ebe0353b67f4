// Fakes and helpers for code that needs a TUserProfile: a keyring that
// answers from memory (or refuses, as when no keyring service runs) and a
// profile whose settings store and store folder live in a temporary folder.
#pragma once

#include "profile/UserProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <memory>

#include <sys/stat.h>

namespace qor::testing {

class FakePasswordVault : public PasswordVault {
public:
    // Shared so a test can look inside after handing the vault to a profile.
    struct State {
        bool available = true;
        QMap<QString, QString> entries;
        int writes = 0;
    };
    explicit FakePasswordVault(std::shared_ptr<State> state) : FState(std::move(state)) {}

    ReadResult read(const QString &key) override
    {
        if (!FState->available)
            return {};
        return {true, FState->entries.value(key)};
    }
    bool write(const QString &key, const QString &password) override
    {
        ++FState->writes;
        if (!FState->available)
            return false;
        FState->entries[key] = password;
        return true;
    }
    bool remove(const QString &key) override
    {
        if (!FState->available)
            return false;
        FState->entries.remove(key);
        return true;
    }

private:
    std::shared_ptr<State> FState;
};

// A profile whose program folder and settings store are inside `folder`
// (which ends without a separator), with a keyring that holds `vault`.
inline std::unique_ptr<TUserProfile>
makeTestProfile(const QString &folder, std::shared_ptr<FakePasswordVault::State> vault = nullptr)
{
    if (!vault)
        vault = std::make_shared<FakePasswordVault::State>();
    return std::make_unique<TUserProfile>(std::make_unique<QSettingsStore>(folder + "/user-settings.ini"),
                                          std::make_unique<FakePasswordVault>(vault), folder + "/");
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The file's permission bits (e.g. 0600), or -1 when it cannot be examined.
inline int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace qor::testing
