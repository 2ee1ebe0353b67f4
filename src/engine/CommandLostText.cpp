/*
 * Turns a client command code into the sentence that tells the user the command went undelivered.
 * Codes are grouped by kind, so the three lookups share one phrase and the administrator commands
 * share another. A code outside the listed cases falls back to a text that names its number.
 */
#include "engine/CommandLostText.h"

#include "protocol/QorCodes.h"

namespace qor {

QString CommandLostText(uint8_t code)
{
    const char *what = nullptr;
    // The switch has no default, so an unlisted value leaves what null.
    switch (ClientCode(code)) {
    case ClientCode::Logon: what = "Your logon"; break;
    case ClientCode::Logout: what = "Your logout"; break;
    case ClientCode::SetAway: what = "Your away status"; break;
    case ClientCode::RequestRoomsList: what = "Your request for the rooms list"; break;
    case ClientCode::JoinRoom: what = "Your request to join the room"; break;
    case ClientCode::LeaveRoom: what = "Your request to leave the room"; break;
    case ClientCode::RequestRoomUsers: what = "Your request for the room's users"; break;
    case ClientCode::Whois:
    case ClientCode::Whereis:
    case ClientCode::RequestIp: what = "Your user lookup"; break;
    case ClientCode::SendChat: what = "Your message"; break;
    case ClientCode::SendCaption: what = "Your caption"; break;
    case ClientCode::RetractCaption: what = "Your caption's retraction"; break;
    case ClientCode::SendVote: what = "Your vote"; break;
    case ClientCode::SubmitUserInfo: what = "Your profile change"; break;
    case ClientCode::ServerControl:
    case ClientCode::Kick:
    case ClientCode::Ban:
    case ClientCode::Uptime:
    case ClientCode::BootAll:
    case ClientCode::KickBan:
    case ClientCode::Unban: what = "Your administrator command"; break;
    }
    if (!what)
        return QStringLiteral("A command (code %1) could not be delivered").arg(code);
    return QString::fromLatin1(what) + QStringLiteral(" could not be delivered");
}

} // namespace qor
