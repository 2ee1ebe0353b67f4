// The engine logged on as user 42 "me" against a scripted loopback server,
// with no request pause, plus helpers to run server commands through the
// dispatcher and to see which commands the client sent.
#pragma once

#include "engine_fixture.h"
#include "support/engine_room_payloads.h"

#include <vector>

namespace qor::test {

class RoomsFixture : public EngineFixture {
protected:
    static constexpr int32_t kOwnId = 42;

    RoomsFixture()
    {
        client.Timings.RequestPauseMs = 0;
        client.UserInfo.Info.Id = kOwnId;
        client.UserInfo.Info.Name = QStringLiteral("me");
    }

    void logOn()
    {
        connectAndStart();
        client.LoggedOn = true;
    }

    // Sends the frames and a Signal after them, and waits until the Signal
    // is dispatched: every frame before it has been handled by then. The
    // Signal's own event is taken out of the log.
    void serve(const std::vector<QByteArray> &frames)
    {
        for (const QByteArray &frame : frames)
            ASSERT_TRUE(peer.send(frame));
        ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
        ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
        std::erase_if(events.entries, [](const EngineEventLog::Entry &e) { return e.line == "Signal"; });
    }
    void serve(const QByteArray &frame) { serve(std::vector<QByteArray>{frame}); }

    // The commands the client sent before a marker queued now (an Uptime,
    // queued directly), each confirmed; the marker is consumed.
    std::vector<std::unique_ptr<TQorCommand>> sentCommands()
    {
        client.Enqueue(clientCommand(ClientCode::Uptime, 987654));
        std::vector<std::unique_ptr<TQorCommand>> sent;
        for (;;) {
            std::unique_ptr<TQorCommand> frame = peer.readFrame();
            if (!frame) {
                ADD_FAILURE() << "the marker never came";
                return sent;
            }
            peer.confirm(frame->Stamp());
            if (frame->IsCode(uint8_t(ClientCode::Uptime)) && frame->ParamA() == 987654)
                return sent;
            sent.push_back(std::move(frame));
        }
    }

    // "code paramA" of each command sent, e.g. "8 5" for LeaveRoom(5).
    QStringList sentSummary()
    {
        QStringList out;
        for (const auto &command : sentCommands())
            out << QStringLiteral("%1 %2").arg(command->Code()).arg(command->ParamA());
        return out;
    }

    QByteArray roomsList(const std::vector<std::pair<int32_t, QString>> &rooms, int32_t usersEach = 3)
    {
        std::vector<std::pair<TRoomRecord, TGameRecord>> list;
        for (const auto &[id, name] : rooms)
            list.push_back({roomRecord(id, name), gameRecord(gsIdle, usersEach)});
        return serverFrame(ServerCode::RoomsList, roomsListPayload(list));
    }

    // The rooms list (5 "Garden", 7 "Attic") and the user in room 5.
    void enterGarden()
    {
        serve({roomsList({{5, "Garden"}, {7, "Attic"}}), serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId)});
        ASSERT_TRUE(client.CurrentRoom);
        events.entries.clear();
    }
};

} // namespace qor::test
