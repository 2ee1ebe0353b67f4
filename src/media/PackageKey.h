// Package keys as people write them, and the key of the skin packages.
//
// Skin packages are enciphered with one key for every skin. It is a setting
// of the per-user settings store (SettingsStore, value
// "config/SkinPackageKey", written like any key below); without it the
// built-in kDefaultSkinPackageKey applies. qor-pack --skin-key reads the same
// setting; the build packs its skins with the built-in key whatever the
// builder's setting says (qor_add_package SKIN_KEY).
#pragma once

#include "profile/SettingsStore.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace qor {

inline constexpr int64_t kDefaultSkinPackageKey = 0x2F6B1D93C4E7A058;
inline constexpr const char *kSkinPackageKeySetting = "config/SkinPackageKey";

// "0x" followed by 1 to 16 hexadecimal digits (the 64 bits as they stand),
// or a signed decimal number in the 64-bit range. Anything else is nullopt.
std::optional<int64_t> parsePackageKey(const QString &text);

// The skin key from the given store, or the default when the value is
// missing or not a key.
int64_t SkinPackageKey(const SettingsStore &settings);
// The same from the user's own store.
int64_t SkinPackageKey();

} // namespace qor
