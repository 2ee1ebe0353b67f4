/*
 * Handles chat lines and user lookups for sessions. Room and action lines go to the sender's room
 * through RoomDirectory, and broadcasts reach every online user. Private messages and notices go
 * to one user here or, through ServerCluster, on another server. whois and whereis describe a user
 * found online here, in the account store or in the cluster, and setAway announces a session's
 * away flag to its room. readNamePayload parses the one-name payload that the admin commands
 * share.
 */
#include "core/ChatService.h"

#include "core/ClientConnection.h"
#include "core/RoomDirectory.h"
#include "core/ServerCluster.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/QorCommand.h"

namespace qor::server
{

QString readNamePayload(const TQorCommand &command, bool &ok)
{
    // A payload shorter than the text record fails the read; the name is trimmed, so blanks around
    // it do not affect lookups.
    TText<128> name{};
    PayloadReader reader = command.Reader();
    ok = reader.read(name);
    return ok ? name.Get().trimmed() : QString();
}

ChatService::ChatService(ServerContext &context, RoomDirectory &rooms) : m_context(context), m_rooms(rooms) {}

void ChatService::chat(Session &session, const TQorCommand &command)
{
    PayloadReader reader = command.Reader();
    ChatData data;
    if (!ReadChatRecord(reader, data)) {
        session.connection->protocolError(QStringLiteral("Malformed chat line"));
        return;
    }
    // A line break would show the rest as a line of its own, maybe in another
    // user's name; the standard client cannot type one. Controls go as blanks.
    QString text = data.Text;
    // Each control character, such as tab, CR or LF, becomes one space, so the length is
    // unchanged.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    // The limit counts UTF-16 code units after the replacement.
    if (text.size() > m_context.options().limits.maxChatText) {
        m_context.sendError(session, QStringLiteral("The line is too long (at most %1 characters)")
                                         .arg(m_context.options().limits.maxChatText));
        return;
    }
    const uint8_t kind = command.Arg8();
    switch (kind) {
    case kRoomMessage:
    case kActionMessage: {
        Room *room = m_rooms.find(session.roomId);
        // ParamA must name the sender's own room, so a client cannot post into a room it is not
        // in; a line of only blanks is dropped without a reply.
        if (!room || command.ParamA() != session.roomId) {
            m_context.sendError(session, QStringLiteral("You are not in that room"));
            return;
        }
        if (text.trimmed().isEmpty())
            return;
        m_rooms.broadcast(*room, chatFrame(kind, room->id(), session.id(), session.name(), {}, text));
        return;
    }
    case kPrivateMessage:
    case kNoticeMessage: {
        const QString to = data.To.trimmed();
        Session *target = to.isEmpty() ? nullptr : m_context.findOnline(to);
        // Tried only when the recipient is not online here; a failed remote delivery falls through
        // to the not-online error.
        if (!target && !to.isEmpty() && m_context.cluster) {
            if (const auto remote = m_context.cluster->findRemote(to);
                remote && m_context.cluster->deliver(*remote, kind, session.id(), session.name(), text)) {
                // Only private messages are echoed to the sender, under the name "self" with the
                // recipient's name; notices are not echoed.
                if (kind == kPrivateMessage)
                    m_context.send(session, chatFrame(kind, session.roomId, session.id(),
                                                      QStringLiteral("self"), remote->name, text));
                return;
            }
        }
        if (!target) {
            m_context.sendError(session, to.isEmpty() ? QStringLiteral("A private message needs a user name")
                                                      : QStringLiteral("User %1 is not online").arg(to));
            return;
        }
        // The frame carries the recipient's own room id, not the sender's.
        m_context.send(*target,
                       chatFrame(kind, target->roomId, session.id(), session.name(), target->name(), text));
        if (kind == kPrivateMessage)
            m_context.send(session, chatFrame(kind, session.roomId, session.id(), QStringLiteral("self"),
                                              target->name(), text));
        return;
    }
    case kBroadcastMessage: {
        if (!session.isAdmin()) {
            m_context.sendError(session, QStringLiteral("Only administrators may broadcast"));
            return;
        }
        const QByteArray frame = chatFrame(kBroadcastMessage, -1, session.id(), session.name(), {}, text);
        for (Session *s : m_context.onlineSessions())
            m_context.send(*s, frame);
        return;
    }
    default:
        m_context.sendError(session, QStringLiteral("This kind of message cannot be sent"));
    }
}

void ChatService::whois(Session &session, const TQorCommand &command)
{
    bool ok = false;
    const QString name = readNamePayload(command, ok);
    if (!ok) {
        session.connection->protocolError(QStringLiteral("Malformed whois"));
        return;
    }
    TUserInfoRecord record;
    // The cluster is asked only for a user not online here; for a stored account its result only
    // sets the flag, true when that user is online on another server.
    const auto remote =
        m_context.findOnline(name) || !m_context.cluster ? std::nullopt : m_context.cluster->findRemote(name);
    if (Session *target = m_context.findOnline(name))
        record = m_context.infoRecord(target->account, true);
    else if (auto account = m_context.accounts().findByName(name))
        record = m_context.infoRecord(*account, remote.has_value());
    else if (remote) {
        Account guest; // a guest of another server: what its session row says
        // Only id, name and type are known; every other field keeps its default.
        guest.id = remote->id;
        guest.name = remote->name;
        guest.accountType = remote->accountType;
        record = m_context.infoRecord(guest, true);
    } else {
        m_context.sendError(session, QStringLiteral("User %1 not found").arg(name));
        return;
    }
    m_context.send(session, serverFrame(ServerCode::WhoisReply, {}, recordBytes(record)));
}

void ChatService::whereis(Session &session, const TQorCommand &command)
{
    bool ok = false;
    const QString name = readNamePayload(command, ok);
    if (!ok) {
        session.connection->protocolError(QStringLiteral("Malformed whereis"));
        return;
    }
    QByteArray payload;
    Session *target = m_context.findOnline(name);
    // A user on another server: its room there, and which server that is.
    const auto remote = target || !m_context.cluster ? std::nullopt : m_context.cluster->findRemote(name);
    const bool found = target || remote;
    // When nobody is found: id -1, type 0, the asked name echoed back and a found byte of 0.
    appendInt32(payload, target ? target->id() : remote ? remote->id : -1);
    payload.append(char(target ? target->type() : remote ? remote->accountType : 0));
    TText<20> shown{};
    shown.Set(target ? target->name() : remote ? remote->name : name);
    payload.append(recordBytes(shown));
    payload.append(char(found ? 1 : 0));
    payload.append('\0');
    // A local user whose room id is not in the directory gets empty room text.
    const Room *room = target ? m_rooms.find(target->roomId) : nullptr;
    payload.append(countedText(room ? room->name()
                               : remote
                                   ? QStringLiteral("%1 on the server %2").arg(remote->room, remote->server)
                                   : QString()));
    m_context.send(session, serverFrame(ServerCode::WhereisReply, {}, payload));
}

void ChatService::setAway(Session &session, const TQorCommand &command)
{
    // Any nonzero argument means away; the flag is kept even for a session outside any room, which
    // announces nothing.
    session.away = command.Arg8() != 0;
    Room *room = m_rooms.find(session.roomId);
    if (!room)
        return;
    OutHeader h;
    h.paramA = room->id();
    h.paramB = session.id();
    m_rooms.broadcast(*room, serverFrame(ServerCode::UserAway, h, recordBytes(m_context.listEntry(session))));
}

} // namespace qor::server
