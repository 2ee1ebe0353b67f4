/*
 * Holds one room's state; the room owns its GameRound, and kick-bans map each banned name's key to
 * the id of the user who set it.
 */
#include "core/Room.h"

#include "core/GameRound.h"

namespace qor::server
{

Room::Room(const RoomConfig &config, bool isLobby) : m_config(config), m_isLobby(isLobby) {}

Room::~Room() = default;

void Room::setGame(std::unique_ptr<GameRound> game)
{
    m_game = std::move(game);
}

void Room::dropKickBansBy(qint32 userId)
{
    for (auto it = m_kickBans.begin(); it != m_kickBans.end();) {
        // Every ban that user set is removed, whatever names it covered.
        if (it.value() == userId)
            it = m_kickBans.erase(it);
        else
            ++it;
    }
}

TRoomRecord Room::record() const
{
    TRoomRecord r{};
    r.Id = m_config.id;
    r.Name.Set(m_config.name);
    r.Description.Set(m_config.description);
    r.MaxUsers = m_isLobby ? 99999 : m_config.maxUsers;
    r.Access = m_config.access;
    r.Language = m_config.language;
    return r;
}

} // namespace qor::server
