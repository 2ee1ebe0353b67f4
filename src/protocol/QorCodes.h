// The command codes of both directions. A code means one thing when the
// client sends it and another when the server sends it (client 6 asks for
// the rooms list, server 6 reports a user joining a room), so the two are
// separate types and neither converts to the other.
#pragma once

#include <cstdint>

namespace qor {

enum class ClientCode : uint8_t {
    Logon = 2,
    Logout = 3,
    SetAway = 5,
    RequestRoomsList = 6,
    JoinRoom = 7,
    LeaveRoom = 8,
    RequestRoomUsers = 10,
    Whois = 11,
    Whereis = 12,
    SendChat = 13,
    SendCaption = 14,
    RetractCaption = 15,
    SendVote = 16,
    SubmitUserInfo = 17,
    ServerControl = 19,
    RequestIp = 20,
    Kick = 21,
    Ban = 22,
    Uptime = 24,
    BootAll = 25,
    KickBan = 26,
    Unban = 27,
};

enum class ServerCode : uint8_t {
    Confirmation = 1,
    LogonReply = 2,
    ServerError = 3,
    Signal = 4,
    RoomsList = 5,
    UserJoinedRoom = 6,
    UserLeftRoom = 7,
    UserAway = 8,
    RoomUsers = 10,
    WhoisReply = 11,
    IpReply = 12,
    WhereisReply = 13,
    OwnUserInfo = 14,
    ServerText = 15,
    ChatMessage = 17,
    GameState = 18,
    CaptionsForVoting = 19,
    CaptionAccepted = 20,
    CaptionRetracted = 21,
    VoteAccepted = 22,
    VoteRejected = 23,
    CaptionsResults = 24,
    Winner = 25,
    GameSignal = 26,
};

// True for the client codes of the catalogue (what a server acts on).
bool isClientCode(uint8_t code);
// True for the server codes the client acts on; every other one is ignored.
bool isServerCode(uint8_t code);

const char *clientCodeName(uint8_t code);
const char *serverCodeName(uint8_t code);

// ServerControl modes (Arg8).
enum class ServerControlMode : uint8_t { Restart = 0, Shutdown = 1, Reboot = 2 };

} // namespace qor
