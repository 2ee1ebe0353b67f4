// The fixed texts that client and server share: room kinds, game states,
// ranks, account types, and the chat help and administrator command lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor {

// Index = TRoomAccess.
inline constexpr std::array<const char *, 2> RoomAccessNames = {"Open House", "Members Only"};

// Index = TRoomLanguage.
inline constexpr std::array<const char *, 2> RoomLanguageNames = {"Dirty", "Clean"};

// Index = TGameState.
inline constexpr std::array<const char *, 6> GameStateNames = {"", "prepare", "picture", "voting", "captions", "ending"};

// Six ranks of (abbreviation, name, minimum tokens as decimal text), in
// ascending order of the minimum.
inline constexpr std::array<const char *, 18> RankNames = {
    "N",  "Newbie",      "0",    //
    "M",  "Mortal",      "20",   //
    "HM", "High Mortal", "50",   //
    "A",  "Avatar",      "500",  //
    "HA", "High Avatar", "1000", //
    "HERO", "Hero!",     "1500",
};

// Shown in this order by "/?": title, introduction, then command/description pairs.
inline constexpr std::array<const char *, 36> ChatHelpLines = {
    "QOR - Snapquill, version 1.2",
    "Here the list of commands:",
    "/join RoomName",
    "Join to room RoomName.",
    "/part or /leave",
    "Leaves the current room.",
    "/msg UserName message",
    "Send private message to user UserName.",
    "/r message or /reply message",
    "Reply to last person who private messaged you.",
    "/me message",
    "Replaces \"/me\" with your user name and tells the room your message.",
    "/whois UserName",
    "Retrieve the UserName's info.",
    "/where or /whereis UserName",
    "Tells whether the user is online and in what room.",
    "/ignore [UserName]",
    "No longer receive private messages from a UserName.",
    "/ignoreoff [UserName]",
    "Can now receive private messages from a UserName.",
    "/kban UserName",
    "Kick and ban the UserName from the current room until you leave. (Members only).",
    "/unban UserName",
    "Unban the user from the room. (Members only).",
    "/away",
    "Go away from keyboard (If you are going afk, be sure to use this).",
    "/back",
    "Return from away (If you are returning from afk, be sure to use this).",
    "/buddy [UserName]",
    "Adds a user to your buddys list (members online).",
    "/buddyoff [UserName]",
    "Remove a user from your buddys list (members online).",
    "/clear",
    "Clears the chat text.",
    "/bye",
    "Exit from QOR.",
};

// Shown to administrators after the help and by the "admin" chat command.
inline constexpr std::array<const char *, 9> AdminCommandLines = {
    "/broadcast message",         "/ip UserName",
    "/kick UserName",             "/ban UserName",
    "/uptime",                    "/restart [time] [message]",
    "/shutdown [time] [message]", "/reboot [time] [message]",
    "/bootall",
};

// Bounds-checked lookups: a value from the network outside the table gives "".
const char *AccountTypeName(uint8_t accountType); // "Registered user", "GUEST ACCESS", "Administrator"
const char *GameStateName(uint8_t state);
const char *RoomAccessName(uint8_t access);
const char *RoomLanguageName(uint8_t language);

} // namespace qor
