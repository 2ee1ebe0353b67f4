// The received-commands queue under load: game commands do not wait behind
// chat lines, a backlog is dispatched together, and a chat flood is bounded.
#include "engine_fixture.h"

#include "protocol/QorRecords.h"

using namespace qor;
using namespace qor::test;

namespace {

// Fixture for queue ordering: slow ticks let whole bursts sit in the queue before any dispatch.
class InboundQueueTest : public EngineFixture {
protected:
    InboundQueueTest()
    {
        // Slow ticks: everything the server sends is queued before the first dispatch.
        client.Timings.TickMs = 1000;
    }

    // A chat frame for room 7; chatEvent gives the Message line it raises.
    static QByteArray chat(int n)
    {
        return serverFrame(ServerCode::ChatMessage, MakeChatRecord("ann", QString(), QStringLiteral("line %1").arg(n)),
                           7, 0, 0, mkRoom);
    }
    static QString chatEvent(int n) { return QStringLiteral("Message 1 7 ann: line %1").arg(n); }

    void start()
    {
        connectAndStart();
        enterRoom(7);
    }
    // Waits until exactly `queued` commands sit in the queue, so each test starts dispatch from a
    // known backlog.
    void sendAndWaitQueued(const QByteArray &bytes, int queued)
    {
        ASSERT_TRUE(peer.send(bytes));
        ASSERT_TRUE(waitUntil([&] { return client.InboundQueue().Count() == queued; }, 20000));
    }
};

TEST_F(InboundQueueTest, AGameCommandGoesBeforeTheChatLinesJustAheadOfIt)
{
    start();
    sendAndWaitQueued(chat(1) + chat(2) + serverFrame(ServerCode::Signal) + chat(3) +
                          serverFrame(ServerCode::GameSignal),
                      5);
    // Five commands are dispatched, one per tick, as the loop below checks.
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == 5; }, 20000));
    // The Signal keeps its place; the GameSignal passes only the chat line before it.
    EXPECT_EQ(events.lines(), (QStringList{chatEvent(1), chatEvent(2), "Signal", "GameSignal", chatEvent(3)}));
    // Ticks strictly rise, so each entry came from a tick of its own.
    for (size_t i = 1; i < events.entries.size(); ++i)
        EXPECT_GT(events.entries[i].tick, events.entries[i - 1].tick) << "one command per tick";
}

TEST_F(InboundQueueTest, ABacklogOlderThanTheAgeIsDispatchedInOneTick)
{
    start();
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
        flood += chat(i);
    sendAndWaitQueued(flood, 40);
    // Moving the clock by the backlog age makes all 40 queued chat lines old enough to go out in
    // one tick, still in arrival order.
    clock.advance(client.Timings.BacklogAgeMs);
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == 40; }, 20000));
    EXPECT_EQ(events.entries.front().tick, events.entries.back().tick);
    EXPECT_EQ(events.lines().first(), chatEvent(0));
    EXPECT_EQ(events.lines().last(), chatEvent(39));

    // Fresh commands keep to one a tick.
    events.entries.clear();
    // Two fresh commands afterwards land on different ticks.
    sendAndWaitQueued(serverFrame(ServerCode::Signal) + serverFrame(ServerCode::GameSignal), 2);
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == 2; }, 20000));
    EXPECT_GT(events.entries[1].tick, events.entries[0].tick);
}

TEST_F(InboundQueueTest, AChatFloodDropsTheOldestLinesButNoGameCommand)
{
    start();
    const int flood = ReceivedQueue::kMaxChatLines + 30;
    QByteArray bytes;
    for (int i = 0; i < flood; ++i) {
        bytes += chat(i);
        if (i == 10)
            bytes += serverFrame(ServerCode::GameState, QByteArray(int(sizeof(TGameRecord)), '\0'), 7);
    }
    bytes += serverFrame(ServerCode::GameSignal);
    // Only kMaxChatLines chat lines plus the two game commands stay queued, so the 30 oldest chat
    // lines were dropped while queuing.
    sendAndWaitQueued(bytes, ReceivedQueue::kMaxChatLines + 2);
    clock.advance(client.Timings.BacklogAgeMs);
    ASSERT_TRUE(waitUntil([&] { return events.count("Message 1 7") == ReceivedQueue::kMaxChatLines; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return events.has("GameSignal"); }, 20000));

    const QStringList lines = events.lines();
    EXPECT_EQ(lines.first(), "Message 5 7 QOR client: 30 lines skipped");
    EXPECT_EQ(events.count("Message 5"), 1);
    EXPECT_EQ(events.count("GameState 7"), 1);
    EXPECT_EQ(events.count("GameSignal"), 1);
    EXPECT_FALSE(lines.contains(chatEvent(29)));
    EXPECT_TRUE(lines.contains(chatEvent(30)));
    EXPECT_TRUE(lines.contains(chatEvent(flood - 1)));
}

} // namespace
