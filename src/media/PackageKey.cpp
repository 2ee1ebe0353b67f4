/*
 * Turns typed key text into a 64-bit key and reads the skin key from a settings store. Characters
 * are checked one by one before Qt converts them, so stray text or spaces inside the number give
 * nullopt.
 */
#include "media/PackageKey.h"

namespace qor {

std::optional<int64_t> parsePackageKey(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(t).mid(2);
        // Sixteen hexadecimal digits are exactly 64 bits.
        if (digits.isEmpty() || digits.size() > 16)
            return std::nullopt;
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return std::nullopt;
        }
        const qulonglong value = digits.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        // Values above the signed range wrap: "0xFFFFFFFFFFFFFFFF" gives -1.
        return int64_t(value);
    }
    // A sign is allowed only first. An empty string, a lone sign or an out-of-range number passes
    // this check but fails toLongLong, giving nullopt.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (!(u >= '0' && u <= '9') && !(i == 0 && (u == '-' || u == '+')))
            return std::nullopt;
    }
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

int64_t SkinPackageKey(const SettingsStore &settings)
{
    const std::optional<QString> value = settings.value(QLatin1String(kSkinPackageKeySetting));
    if (!value)
        return kDefaultSkinPackageKey;
    return parsePackageKey(*value).value_or(kDefaultSkinPackageKey);
}

int64_t SkinPackageKey()
{
    // A new store is created on every call.
    const QSettingsStore settings;
    return SkinPackageKey(settings);
}

} // namespace qor
