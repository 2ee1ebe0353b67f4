// The per-user settings store: the small key-value store outside "qor.ini"
// that says where "qor.ini" lives ("config/StoreFolder"). The program uses
// the user's QSettings of organisation "Qor"; tests use a store on a file of
// their own.
//
// Used by the main thread only.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace qor {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or nothing when the key has no value.
    virtual std::optional<QString> value(const QString &key) const = 0;
    // False when the store could not keep the value.
    virtual bool setValue(const QString &key, const QString &value) = 0;
};

// A SettingsStore over QSettings, which it owns.
class QSettingsStore : public SettingsStore {
public:
    // The user's own store of organisation "Qor".
    QSettingsStore();
    // A store in the ini file `path` (tests, portable set-ups).
    explicit QSettingsStore(const QString &path);
    ~QSettingsStore() override;

    std::optional<QString> value(const QString &key) const override;
    bool setValue(const QString &key, const QString &value) override;

private:
    std::unique_ptr<QSettings> FSettings;
};

} // namespace qor
