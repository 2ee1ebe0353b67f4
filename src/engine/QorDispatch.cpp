// Dispatch of received commands by code, and the handlers of the commands
// the engine core answers itself (errors, texts, signals, the own user, the
// caption and vote replies). Main thread only.
#include "engine/QorClient.h"

#include "protocol/QorCodes.h"

namespace qor {

void TQorClient::Dispatch(TQorCommand &command)
{
    if (!command.IsCode(uint8_t(ServerCode::ServerError)))
        m_serverClosingText.clear();
    switch (ServerCode(command.Code())) {
    case ServerCode::LogonReply: HandleLogonReply(command); break;
    case ServerCode::ServerError: HandleServerError(command); break;
    case ServerCode::Signal:
        if (OnSignal)
            OnSignal(this);
        break;
    case ServerCode::RoomsList: HandleRoomsList(command); break;
    case ServerCode::UserJoinedRoom: HandleUserJoinedRoom(command); break;
    case ServerCode::UserLeftRoom: HandleUserLeftRoom(command); break;
    case ServerCode::UserAway: HandleUserAway(command); break;
    case ServerCode::RoomUsers: HandleRoomUsers(command); break;
    case ServerCode::WhoisReply: HandleWhoisReply(command); break;
    case ServerCode::IpReply: HandleIpReply(command); break;
    case ServerCode::WhereisReply: HandleWhereisReply(command); break;
    case ServerCode::OwnUserInfo: HandleOwnUserInfo(command); break;
    case ServerCode::ServerText: HandleServerText(command); break;
    case ServerCode::ChatMessage: HandleChatMessage(command); break;
    case ServerCode::GameState: HandleGameState(command); break;
    case ServerCode::CaptionsForVoting: HandleCaptionsForVoting(command); break;
    case ServerCode::CaptionAccepted:
        if (OnCaptionAccepted)
            OnCaptionAccepted(this, command.ParamA(), command.ParamC(), 0);
        break;
    case ServerCode::CaptionRetracted:
        if (OnCaptionRetracted)
            OnCaptionRetracted(this, command.ParamA(), command.ParamC());
        break;
    case ServerCode::VoteAccepted: HandleVoteAccepted(command); break;
    case ServerCode::VoteRejected:
        if (OnVote)
            OnVote(this, command.ParamA(), command.ParamC(), command.Arg8(), false);
        break;
    case ServerCode::CaptionsResults: HandleCaptionsResults(command); break;
    case ServerCode::Winner: HandleWinner(command); break;
    case ServerCode::GameSignal:
        if (OnGameSignal)
            OnGameSignal(this);
        break;
    case ServerCode::Confirmation: // consumed by the reader thread
    default: break;                // 0, 9, 16, 27 and up: not ours
    }
}

void TQorClient::HandleServerError(const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    QString text;
    if (!reader.readCountedText(text)) {
        LogError(QStringLiteral("ServerError: payload of %1 bytes holds no complete text").arg(command.PayloadSize()));
        return;
    }
    LogError(text);
    m_serverClosingText = text;
    // Makes the reader idle until the next tick, and fails a running logon or logout wait.
    SetLastError(text);
    const QString from = QStringLiteral("QOR server");
    TQorMessage *message = nullptr;
    if (CurrentRoom)
        message = CurrentRoom->AddMessage(from, QString(), command.Stamp(), command.ParamB(), mkError, text);
    if (OnMessage)
        OnMessage(this, mkError, CurrentRoomId(), from, text, message);
}

void TQorClient::HandleServerText(const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    QString text;
    if (!reader.readCountedText(text)) {
        LogError(QStringLiteral("ServerText: payload of %1 bytes holds no complete text").arg(command.PayloadSize()));
        return;
    }
    if (OnServerText)
        OnServerText(this, text);
}

void TQorClient::HandleOwnUserInfo(const TQorCommand &command)
{
    // LoadBrief takes only a LogonReply; the brief block this command
    // carries is loaded directly, so the own user really is updated.
    if (!UserInfo.LoadBrief(command)) {
        PayloadReader reader = command.Reader();
        TUserInfoBrief brief;
        if (reader.read(brief))
            UserInfo.LoadBriefRecord(brief);
        else
            LogError(QStringLiteral("OwnUserInfo: payload of %1 bytes is shorter than the user block")
                         .arg(command.PayloadSize()));
    }
    if (OnOwnUserInfo)
        OnOwnUserInfo(this);
}

void TQorClient::HandleVoteAccepted(const TQorCommand &command)
{
    if (CurrentRoom) {
        const int index = command.Arg8();
        if (index >= CurrentRoom->CaptionCount()) {
            LogError(QStringLiteral("VoteAccepted: no caption %1").arg(index));
            return;
        }
        CurrentRoom->VotedAuthor = CurrentRoom->GetCaption(index)->Author;
    }
    if (OnVote)
        OnVote(this, command.ParamA(), command.ParamC(), command.Arg8(), true);
}

} // namespace qor
