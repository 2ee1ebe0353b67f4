// The engine against a scripted loopback server, with a manual clock.
#pragma once

#include "engine/QorClient.h"
#include "support/engine_event_log.h"
#include "support/engine_manual_clock.h"
#include "support/engine_wait.h"
#include "support/loopback_peer.h"

#include <gtest/gtest.h>

namespace qor::test {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
    {
        client.Timings.TickMs = 5;
        client.Timings.ReadWaitMs = 10;
    }

    void connectAndStart() { connectAndStart(peer); }
    // The same with another scripted server (a further connection).
    void connectAndStart(LoopbackPeer &server)
    {
        client.Port = server.port();
        client.Connect(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(server.accept());
        client.StartReader();
        events.entries.clear();
    }

    // A client command, stamped, with ParamA set.
    std::unique_ptr<TQorCommand> clientCommand(ClientCode code, int32_t paramA = 0)
    {
        TQorCommandHeader h = MakeHeader(code);
        h.ParamA = paramA;
        return BuildCommand(h);
    }

    // Waits until the reader has run n whole passes more.
    void waitPasses(int n)
    {
        const int64_t start = client.ReaderPasses();
        ASSERT_TRUE(waitUntil([&] { return client.ReaderPasses() >= start + n; }));
    }

    void enterRoom(int32_t roomId)
    {
        TRoomRecord r{};
        r.Id = roomId;
        r.Name.Set(QStringLiteral("Room %1").arg(roomId));
        client.CurrentRoom = std::make_unique<TQorClientRoom>(&client, r, false);
    }

    ManualClock clock;
    TQorClient client{&clock};
    LoopbackPeer peer;
    EngineEventLog events{client};
};

} // namespace qor::test
