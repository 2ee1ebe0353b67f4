/*
 * Maps command codes to their names, one switch per direction, and uses the name lookup as the
 * membership test for each catalogue. The byte is cast straight to the enum class; because both
 * enums have uint8_t as their underlying type, every byte value is a valid enum value, and one
 * that matches no case falls through to the null return. The names are string literals, so the
 * returned pointers stay valid for the whole program and the caller frees nothing.
 */
#include "protocol/QorCodes.h"

namespace qor {

const char *clientCodeName(uint8_t code)
{
    switch (ClientCode(code)) {
    case ClientCode::Logon: return "Logon";
    case ClientCode::Logout: return "Logout";
    case ClientCode::SetAway: return "SetAway";
    case ClientCode::RequestRoomsList: return "RequestRoomsList";
    case ClientCode::JoinRoom: return "JoinRoom";
    case ClientCode::LeaveRoom: return "LeaveRoom";
    case ClientCode::RequestRoomUsers: return "RequestRoomUsers";
    case ClientCode::Whois: return "Whois";
    case ClientCode::Whereis: return "Whereis";
    case ClientCode::SendChat: return "SendChat";
    case ClientCode::SendCaption: return "SendCaption";
    case ClientCode::RetractCaption: return "RetractCaption";
    case ClientCode::SendVote: return "SendVote";
    case ClientCode::SubmitUserInfo: return "SubmitUserInfo";
    case ClientCode::ServerControl: return "ServerControl";
    case ClientCode::RequestIp: return "RequestIp";
    case ClientCode::Kick: return "Kick";
    case ClientCode::Ban: return "Ban";
    case ClientCode::Uptime: return "Uptime";
    case ClientCode::BootAll: return "BootAll";
    case ClientCode::KickBan: return "KickBan";
    case ClientCode::Unban: return "Unban";
    }
    // Null for any byte outside the client catalogue: 0, 1, 4, 9, 18, 23 and everything from 28
    // up.
    return nullptr;
}

const char *serverCodeName(uint8_t code)
{
    switch (ServerCode(code)) {
    case ServerCode::Confirmation: return "Confirmation";
    case ServerCode::LogonReply: return "LogonReply";
    case ServerCode::ServerError: return "ServerError";
    case ServerCode::Signal: return "Signal";
    case ServerCode::RoomsList: return "RoomsList";
    case ServerCode::UserJoinedRoom: return "UserJoinedRoom";
    case ServerCode::UserLeftRoom: return "UserLeftRoom";
    case ServerCode::UserAway: return "UserAway";
    case ServerCode::RoomUsers: return "RoomUsers";
    case ServerCode::WhoisReply: return "WhoisReply";
    case ServerCode::IpReply: return "IpReply";
    case ServerCode::WhereisReply: return "WhereisReply";
    case ServerCode::OwnUserInfo: return "OwnUserInfo";
    case ServerCode::ServerText: return "ServerText";
    case ServerCode::ChatMessage: return "ChatMessage";
    case ServerCode::GameState: return "GameState";
    case ServerCode::CaptionsForVoting: return "CaptionsForVoting";
    case ServerCode::CaptionAccepted: return "CaptionAccepted";
    case ServerCode::CaptionRetracted: return "CaptionRetracted";
    case ServerCode::VoteAccepted: return "VoteAccepted";
    case ServerCode::VoteRejected: return "VoteRejected";
    case ServerCode::CaptionsResults: return "CaptionsResults";
    case ServerCode::Winner: return "Winner";
    case ServerCode::GameSignal: return "GameSignal";
    }
    // Null for any byte outside the server catalogue: 0, 9, 16 and everything from 27 up.
    return nullptr;
}

// isClientCode(6) is true and isClientCode(9) false.
bool isClientCode(uint8_t code) { return clientCodeName(code) != nullptr; }
// One byte can pass both tests: 6 is RequestRoomsList from a client and UserJoinedRoom from the
// server, so the direction decides which test applies.
bool isServerCode(uint8_t code) { return serverCodeName(code) != nullptr; }

} // namespace qor
