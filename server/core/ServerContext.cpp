/*
 * Keeps one session per open connection, owned by a map keyed by the connection pointer, with
 * lookups by connection id, name and user id that point into it. addSession fills only the owning
 * map and the connection-id index. setOnline adds the name and id entries after logon and tells
 * the cluster; setOffline takes them out again. removeSession calls setOffline before erasing, so
 * those entries go while the session still exists. The record builders turn a session or account
 * into protocol records carrying its rank, and addStats updates both the live session and the
 * database.
 */
#include "core/ServerContext.h"

#include "core/ClientConnection.h"
#include "core/Ranks.h"
#include "core/Room.h"
#include "core/ServerCluster.h"
#include "core/WireOut.h"
#include "protocol/NameKey.h"

#include <QElapsedTimer>

namespace qor::server
{

ServerContext::ServerContext(const ServerOptions &options, AccountStore &accounts)
    : m_options(options), m_accounts(accounts)
{
    // Held by shared_ptr so each copy of the lambda keeps the timer alive; nowMs counts from
    // construction of the context.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };
    // The default factory; timerFactory is a public member, so it can be replaced after
    // construction.
    timerFactory = [] { return std::make_unique<QtRoundTimer>(); };
}

Session &ServerContext::addSession(ClientConnection *connection)
{
    auto session = std::make_unique<Session>();
    session->connection = connection;
    // The Session object keeps its address when the unique_ptr is moved into the map, so this
    // reference and the pointer stored in m_byConnection stay valid until removeSession erases it.
    Session &ref = *session;
    m_byConnection.insert(connection->id(), &ref);
    m_sessions[connection] = std::move(session);
    return ref;
}

void ServerContext::removeSession(const ClientConnection *connection)
{
    auto it = m_sessions.find(connection);
    if (it == m_sessions.end())
        return;
    // Logging off first removes the name and id entries and tells the cluster while the session
    // still exists.
    setOffline(*it->second);
    m_byConnection.remove(connection->id());
    m_sessions.erase(it);
}

Session *ServerContext::sessionFor(const ClientConnection *connection)
{
    auto it = m_sessions.find(connection);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

Session *ServerContext::sessionByConnectionId(quint64 id)
{
    return m_byConnection.value(id, nullptr);
}

Session *ServerContext::findOnline(const QString &name)
{
    return m_byName.value(nameKey(name), nullptr);
}

Session *ServerContext::findOnlineById(qint32 id)
{
    return m_byId.value(id, nullptr);
}

void ServerContext::setOnline(Session &session)
{
    session.loggedOn = true;
    // insert replaces any earlier session under the same name or id; setOffline relies on this by
    // checking who owns the entry before removing it.
    m_byName.insert(nameKey(session.name()), &session);
    m_byId.insert(session.id(), &session);
    if (cluster)
        cluster->announce(session);
}

void ServerContext::setOffline(Session &session)
{
    if (!session.loggedOn)
        return;
    session.loggedOn = false;
    const QString key = nameKey(session.name());
    // Removes the entry only if it still points at this session: when a newer session took the
    // name, logging the old one off leaves the new one findable.
    if (m_byName.value(key) == &session)
        m_byName.remove(key);
    if (m_byId.value(session.id()) == &session)
        m_byId.remove(session.id());
    if (cluster)
        cluster->withdraw(session);
}

void ServerContext::noteRoom(const Session &session, const QString &roomName)
{
    // Sessions that have not logged on are not reported to other servers.
    if (cluster && session.loggedOn)
        cluster->moved(session, roomName);
}

QList<Session *> ServerContext::onlineSessions() const
{
    // Only logged-on sessions, since only setOnline adds to m_byName; onlineCount counts the same
    // set.
    return m_byName.values();
}

void ServerContext::send(Session &session, const QByteArray &frame)
{
    // A session without a connection drops the frame without error.
    if (session.connection)
        session.connection->send(frame);
}

void ServerContext::sendError(Session &session, const QString &text)
{
    send(session, serverFrame(ServerCode::ServerError, {}, countedText(text)));
}

void ServerContext::sendText(Session &session, const QString &text)
{
    send(session, serverFrame(ServerCode::ServerText, {}, countedText(text)));
}

TUserListEntry ServerContext::listEntry(const Session &s) const
{
    TUserListEntry e{};
    // The rank comes from the token count and account type, so the record matches the user's
    // current tokens.
    const Rank rank = rankFor(s.account.tokens, s.type());
    e.Id = s.id();
    e.Name.Set(s.name());
    e.Tokens = s.account.tokens;
    e.Points = s.account.points;
    e.RankIndex = rank.index;
    e.RankAbbreviation.Set(rank.abbreviation);
    e.AccountType = s.type();
    e.Reserved = 0;
    e.Away = s.away ? 1 : 0;
    return e;
}

TUserInfoRecord ServerContext::infoRecord(const Account &a, bool online) const
{
    TUserInfoRecord r{};
    const Rank rank = rankFor(a.tokens, a.accountType);
    r.Id = a.id;
    r.AccountType = a.accountType;
    r.Name.Set(a.name);
    r.FullName.Set(a.fullName);
    r.ContactInfo.Set(a.contactInfo);
    r.About.Set(a.about);
    r.Photo.Set(a.photo);
    r.Tokens = a.tokens;
    r.Points = a.points;
    r.RankIndex = rank.index;
    r.RankAbbreviation.Set(rank.abbreviation);
    r.RankName.Set(rank.name);
    r.Online = online ? 1 : 0;
    r.Counter = a.counter;
    r.CaptionsSent = a.captionsSent;
    r.CaptionsWon = a.captionsWon;
    r.Registered = a.registered;
    r.LastLogged = a.lastLogged;
    r.TimeZoneBias = a.timeZoneBias;
    return r;
}

TUserInfoBrief ServerContext::brief(const Account &a) const
{
    TUserInfoBrief b{};
    const Rank rank = rankFor(a.tokens, a.accountType);
    b.Id = a.id;
    b.AccountType = a.accountType;
    b.Name.Set(a.name);
    b.FullName.Set(a.fullName);
    b.Photo.Set(a.photo);
    b.Tokens = a.tokens;
    b.RankAbbreviation.Set(rank.abbreviation);
    b.RankName.Set(rank.name);
    b.Counter = a.counter;
    b.CaptionsSent = a.captionsSent;
    b.CaptionsWon = a.captionsWon;
    b.Registered = a.registered;
    b.LastLogged = a.lastLogged;
    return b;
}

// For an online user the four values go into the session and its new token total is returned;
// guests change only the session. For an offline account the result is the stored tokens plus the
// delta. An unknown id changes nothing and returns 0. Example: an online member with 120 tokens
// and tokens = 5 ends at 125, 125 is returned, and the database gets +5.
int ServerContext::addStats(qint32 userId, int points, int tokens, int captionsSent, int captionsWon)
{
    int newTokens = 0;
    bool member = false;
    if (Session *s = findOnlineById(userId)) {
        s->account.points += points;
        s->account.tokens += tokens;
        s->account.captionsSent += captionsSent;
        s->account.captionsWon += captionsWon;
        newTokens = s->account.tokens;
        member = !s->isGuest();
    } else if (auto a = m_accounts.findById(userId)) {
        member = true;
        newTokens = a->tokens + tokens;
    }
    // The database receives the deltas, not the totals.
    if (member)
        m_accounts.addStats(userId, points, tokens, captionsSent, captionsWon);
    return newTokens;
}

QByteArray ServerContext::roomUsersPayload(const Room &room) const
{
    // The payload length is 16 bits: a very full lobby lists its first 1337.
    constexpr qsizetype kMaxEntries = (65535 - 8) / qsizetype(sizeof(TUserListEntry));
    const qsizetype count = qMin(room.members().size(), kMaxEntries);
    QByteArray out;
    // Two int32 fields lead the payload, a zero then the count: these are the 8 bytes subtracted
    // from 65535 above.
    appendInt32(out, 0);
    appendInt32(out, int32_t(count));
    for (qsizetype i = 0; i < count; ++i)
        out.append(recordBytes(listEntry(*room.members().at(i))));
    return out;
}

} // namespace qor::server
