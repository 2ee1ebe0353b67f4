// One room (or the lobby): its configuration, the users in it in arrival
// order, the kick-bans its members set, and its game (none in the lobby).
// Main thread only.
#pragma once

#include "core/RoomsConfig.h"
#include "core/Session.h"
#include "protocol/NameKey.h"
#include "protocol/QorRecords.h"

#include <QHash>
#include <QList>
#include <memory>

namespace qor::server
{

class GameRound;

class Room
{
  public:
    Room(const RoomConfig &config, bool isLobby);
    ~Room();

    qint32 id() const { return m_config.id; }
    const QString &name() const { return m_config.name; }
    const RoomConfig &config() const { return m_config; }
    // A reloaded rooms file: the room keeps its id, its users and its game.
    void setConfig(const RoomConfig &config) { m_config = config; }
    bool isLobby() const { return m_isLobby; }
    bool isFull() const { return !m_isLobby && m_members.size() >= m_config.maxUsers; }

    const QList<Session *> &members() const { return m_members; }
    void add(Session *session) { m_members.append(session); }
    void remove(Session *session) { m_members.removeOne(session); }

    // Kick-bans last until the member who set them leaves the room.
    void addKickBan(const QString &name, qint32 byUserId) { m_kickBans.insert(nameKey(name), byUserId); }
    bool removeKickBan(const QString &name) { return m_kickBans.remove(nameKey(name)) > 0; }
    bool isKickBanned(const QString &name) const { return m_kickBans.contains(nameKey(name)); }
    void dropKickBansBy(qint32 userId);

    GameRound *game() const { return m_game.get(); }
    void setGame(std::unique_ptr<GameRound> game);

    TRoomRecord record() const;

  private:
    RoomConfig m_config;
    bool m_isLobby;
    QList<Session *> m_members;
    QHash<QString, qint32> m_kickBans;
    std::unique_ptr<GameRound> m_game;
};

} // namespace qor::server
