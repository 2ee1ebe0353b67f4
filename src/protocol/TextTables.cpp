/*
 * Maps wire enum values to display names and gives an empty string for any value that a table or
 * the switch does not cover.
 */
#include "protocol/TextTables.h"

namespace qor {
namespace {

template <std::size_t N> const char *lookup(const std::array<const char *, N> &table, uint8_t index)
{
    // The index is unsigned, so only the upper bound needs a check: state 9 against six names
    // gives "".
    return index < N ? table[index] : "";
}

} // namespace

const char *AccountTypeName(uint8_t accountType)
{
    switch (accountType) {
    case 1: return "Registered user";
    case 2: return "GUEST ACCESS";
    case 3: return "Administrator";
    default: return "";
    }
}

const char *GameStateName(uint8_t state) { return lookup(GameStateNames, state); }
const char *RoomAccessName(uint8_t access) { return lookup(RoomAccessNames, access); }
const char *RoomLanguageName(uint8_t language) { return lookup(RoomLanguageNames, language); }

} // namespace qor
