/*
 * Backs SettingsStore with an owned QSettings: either the user's native store of organisation
 * "Qor" or an ini file at a given path.
 */
#include "profile/SettingsStore.h"

#include <QSettings>

namespace qor {

QSettingsStore::QSettingsStore() : FSettings(std::make_unique<QSettings>(QStringLiteral("Qor"))) {}

QSettingsStore::QSettingsStore(const QString &path)
    : FSettings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

QSettingsStore::~QSettingsStore() = default;

std::optional<QString> QSettingsStore::value(const QString &key) const
{
    const QVariant v = FSettings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool QSettingsStore::setValue(const QString &key, const QString &value)
{
    FSettings->setValue(key, value);
    // Syncing at once makes status() reflect this write, so a failure to keep the value is
    // reported to the caller.
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
}

} // namespace qor
