// The records of a package file (".dat"), byte for byte, shared by the
// reader (TZPackage) and the writer (PackageWriter).
//
//   offset 0   TZPackageHeader (16 bytes, never enciphered)
//   offset 16  int32 entry count
//   offset 20  count times: TZPackageEntry (49 bytes), then Size payload bytes
//
// Everything from offset 16 on is enciphered when the header says so. A
// payload is the entry's data as a zlib stream.
#pragma once

#include "protocol/WireText.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qor {

static_assert(std::endian::native == std::endian::little, "package records are little-endian");

inline constexpr uint16_t kPackageVersion = 512;
// The cipher leaves blocks 0 and 1 (the header) as they are.
inline constexpr int64_t kPackageStartBlock = 2;
inline constexpr int kPackageNameCapacity = 32;

struct TZPackageHeader {
    uint16_t Version;
    uint8_t Encrypted;
    uint8_t Reserved1;
    uint32_t Reserved2;
    int64_t Seed;
} __attribute__((packed));

struct TZPackageEntry {
    int64_t Size;
    int64_t Reserved;
    TText<kPackageNameCapacity> Name;
} __attribute__((packed));

static_assert(sizeof(TZPackageHeader) == 16);
static_assert(offsetof(TZPackageHeader, Seed) == 8);
static_assert(sizeof(TZPackageEntry) == 49);
static_assert(offsetof(TZPackageEntry, Name) == 16);

inline constexpr int64_t kPackageDirectoryStart = sizeof(TZPackageHeader) + sizeof(int32_t);

} // namespace qor
