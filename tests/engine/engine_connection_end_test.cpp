// How a connection ends: what the server said last reaches the handlers
// before the lost connection does, and only the socket decides that the
// connection is lost.
#include "engine_fixture.h"

#include "protocol/QorRecords.h"

using namespace qor;
using namespace qor::test;

using EngineConnectionEnd = EngineFixture;

TEST_F(EngineConnectionEnd, CommandsReceivedBeforeTheServerClosedAreDispatchedFirst)
{
    const QString kicked = QStringLiteral("You were kicked from the server by admin");
    struct Case {
        const char *name;
        QByteArray lastWords; // what the server sends after three signals, before it closes
        QStringList tail;     // the events after the three signals
        QString reason;
    };
    const QByteArray error = serverFrame(ServerCode::ServerError, MakeCountedText(kicked.toLatin1()));
    const Case cases[] = {
        {"kick", error, {"Message 5 7 QOR server: " + kicked, "RoomLeft 7", "Disconnected"}, kicked},
        {"error, then more", error + serverFrame(ServerCode::GameSignal),
         {"Message 5 7 QOR server: " + kicked, "GameSignal", "RoomLeft 7", "Disconnected"},
         "Connection closed gracefully"},
        {"plain close", {}, {"RoomLeft 7", "Disconnected"}, "Connection closed gracefully"},
    };
    // Slow ticks: the reader sees the end of the stream while commands are still queued.
    client.Timings.TickMs = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer server;
        connectAndStart(server);
        client.LoggedOn = true;
        enterRoom(7);
        events.entries.clear();

        const QByteArray signal = serverFrame(ServerCode::Signal);
        ASSERT_TRUE(server.send(signal + signal + signal + c.lastWords));
        server.close();
        ASSERT_TRUE(waitUntil([&] { return !client.IsConnected(); }));
        ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected"); }));
        EXPECT_EQ(events.lines(), QStringList({"Signal", "Signal", "Signal"}) + c.tail);
        EXPECT_EQ(client.DisconnectReason(), c.reason);
        EXPECT_EQ(client.InboundQueue().Count(), 0);
        ASSERT_TRUE(waitUntil([&] { return !client.HasReaderThread(); }));
    }
}

TEST_F(EngineConnectionEnd, AServerTextNamingASocketErrorKeepsTheConnection)
{
    connectAndStart();
    client.LoggedOn = true;
    for (const char *text : {"Connection reset by peer", "Connection closed gracefully", "Broken pipe"}) {
        SCOPED_TRACE(text);
        events.entries.clear();
        ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerError, MakeCountedText(text))));
        ASSERT_TRUE(waitUntil([&] { return events.has("Message"); }));
        // The tick takes the error; afterwards the reader goes on.
        ASSERT_TRUE(waitUntil([&] { return client.LastError().isEmpty(); }));
        ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
        ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
        EXPECT_FALSE(events.has("Disconnected"));
        EXPECT_TRUE(client.IsConnected());
        EXPECT_TRUE(client.LoggedOn);
    }
    client.Enqueue(clientCommand(ClientCode::Uptime));
    auto sent = peer.readFrame();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Code(), uint8_t(ClientCode::Uptime));
}

TEST_F(EngineConnectionEnd, AServerThatStopsReadingEndsTheConnectionAfterTheSendTimeout)
{
    // "read_timeout" bounds the sends; without it the default bound applies.
    struct Case {
        const char *name;
        int readTimeout;
        int sendTimeout;
    };
    for (const Case &c : {Case{"read_timeout", 200, 60000}, Case{"default", -1, 200}}) {
        SCOPED_TRACE(c.name);
        LoopbackPeer server; // accepts, then never reads
        client.ReadTimeout = c.readTimeout;
        client.Timings.SendTimeoutMs = c.sendTimeout;
        connectAndStart(server);
        client.LoggedOn = true;
        events.entries.clear();

        // Far more than the loopback buffers of both sides hold.
        TQorCommandHeader h = MakeHeader(ClientCode::SendChat);
        h.PayloadLength = 60000;
        for (int i = 0; i < 600; ++i)
            client.Enqueue(BuildCommand(h));
        ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected"); }, 20000));
        EXPECT_EQ(client.DisconnectReason(), "Send timed out");
        EXPECT_FALSE(client.LoggedOn);
        ASSERT_TRUE(waitUntil([&] { return !client.HasReaderThread(); }));
        client.OutboundQueue().Clear();
    }
}
