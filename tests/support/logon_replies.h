// Server replies of the logon exchange for scripted loopback peers: the
// LogonReply payload and the frames a server answers a Logon with.
// Header-only; used by the engine and qor-cli tests.
#pragma once

#include "protocol/LogonPayload.h"
#include "protocol/LogonReply.h"
#include "support/loopback_peer.h"

namespace qor::test {

inline QByteArray logonReplyPayload(int32_t id, const QString &name, const QString &staffMessage = {},
                                    uint8_t accountType = 1, int32_t serverBias = -60)
{
    TLogonReplyRecord fixed{};
    fixed.User.Id = id;
    fixed.User.AccountType = accountType;
    fixed.User.Name.Set(name);
    fixed.User.RankName.Set(QStringLiteral("Newbie"));
    fixed.ServerTimeBias = serverBias;
    fixed.Kept1 = 11;
    fixed.Kept2 = 22;
    fixed.Kept3 = 33;
    fixed.KeptText.Set(QStringLiteral("kept"));
    return MakeLogonReplyPayload(fixed, staffMessage);
}

// Confirms a received command and, for a Logon, answers with a LogonReply
// naming the user it carried. True when the command was a Logon.
inline bool answerLogon(LoopbackPeer &peer, const TQorCommand &command, int32_t id = 42,
                        const QString &staffMessage = QStringLiteral("Welcome"))
{
    peer.confirm(command.Stamp());
    if (!command.IsCode(uint8_t(ClientCode::Logon)))
        return false;
    TLogonRecord logon{};
    PayloadReader reader = command.Reader();
    reader.read(logon);
    peer.send(serverFrame(ServerCode::LogonReply,
                          logonReplyPayload(id, logon.UserName.Get(), staffMessage, logon.AccountType)));
    return true;
}

} // namespace qor::test
