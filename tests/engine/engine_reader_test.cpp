// The reader thread against a loopback server: framing of the byte stream,
// confirmations and resending.
#include "engine_fixture.h"

#include "protocol/QorRecords.h"

using namespace qor;
using namespace qor::test;

using EngineReader = EngineFixture;

// The tick length is set before connectAndStart. The test sends two frames in one write, then
// checks that each produced its own event and that the second event carries a later tick number
// than the first. This shows that a read holding several frames is not dispatched all in the same
// tick.
TEST_F(EngineReader, TwoFramesInOneReadAreDispatchedInTwoTicks)
{
    client.Timings.TickMs = 61;
    connectAndStart();
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal) + serverFrame(ServerCode::GameSignal)));
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == 2; }));
    EXPECT_EQ(events.lines(), (QStringList{"Signal", "GameSignal"}));
    EXPECT_GT(events.entries[1].tick, events.entries[0].tick);
}

TEST_F(EngineReader, FrameSplitOverReadsKeepsTheNextFramesBytes)
{
    connectAndStart();
    const QByteArray first = serverFrame(ServerCode::ServerText, MakeCountedText("first"));
    const QByteArray second = serverFrame(ServerCode::ServerText, MakeCountedText("second"));

    // The first write is 3 bytes and the second is bytes 3 to 42. Neither completes the first
    // frame, which is longer than 43 bytes, so no event may appear yet.
    ASSERT_TRUE(peer.send(first.left(3)));
    waitPasses(2);
    ASSERT_TRUE(peer.send(first.mid(3, 40)));
    waitPasses(2);
    EXPECT_TRUE(events.entries.empty());
    ASSERT_TRUE(peer.send(first.mid(43) + second.left(7))); // the end of one and the start of the next
    ASSERT_TRUE(waitUntil([&] { return events.has("ServerText first"); }));
    // The 7 leading bytes of the second frame are already buffered at this point. Extra passes
    // give the reader a chance to treat them wrongly, yet the log must still hold the single
    // event.
    waitPasses(2);
    EXPECT_EQ(events.entries.size(), 1u);

    ASSERT_TRUE(peer.send(second.mid(7)));
    ASSERT_TRUE(waitUntil([&] { return events.has("ServerText second"); }));
    EXPECT_EQ(events.lines(), (QStringList{"ServerText first", "ServerText second"}));
}

// Two commands are queued, and each leaves with its own stamp. A confirmation carrying b's stamp
// removes b alone. After one resend interval, only a goes out again, and it keeps its original
// stamp.
TEST_F(EngineReader, ConfirmationRemovesOnlyTheMatchingEntry)
{
    connectAndStart();
    client.Enqueue(clientCommand(ClientCode::RequestRoomsList));
    client.Enqueue(clientCommand(ClientCode::JoinRoom, 4));
    auto a = peer.readFrame();
    auto b = peer.readFrame();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Code(), uint8_t(ClientCode::RequestRoomsList));
    EXPECT_EQ(b->Code(), uint8_t(ClientCode::JoinRoom));
    EXPECT_EQ(b->ParamA(), 4);
    EXPECT_NE(a->Stamp(), b->Stamp());
    // The pending count reaches 2 only once both commands have been sent, so the test waits for it
    // before confirming.
    ASSERT_TRUE(waitUntil([&] { return client.PendingCount() == 2; }));

    ASSERT_TRUE(peer.confirm(b->Stamp()));
    ASSERT_TRUE(waitUntil([&] { return client.LastConfirmedStamp() == b->Stamp(); }));
    EXPECT_EQ(client.PendingCount(), 1);

    // Only the first one is sent again, with its own Stamp.
    clock.advance(client.Timings.ResendMs);
    auto resent = peer.readFrame();
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->Code(), a->Code());
    EXPECT_EQ(resent->Stamp(), a->Stamp());
    // After a few more passes nothing else arrives, so the confirmed command b is never resent.
    waitPasses(3);
    EXPECT_FALSE(peer.readFrame(0));
}

TEST_F(EngineReader, UnmatchedConfirmationChangesNothing)
{
    connectAndStart();
    client.Enqueue(clientCommand(ClientCode::Uptime));
    auto sent = peer.readFrame();
    ASSERT_TRUE(sent);
    // The stamp is off by one, so it matches no pending entry. The Signal is written after it on
    // the same stream: once the Signal's event shows, the confirmation has already been read.
    ASSERT_TRUE(peer.confirm(sent->Stamp() + 1.0));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal))); // arrives after the confirmation
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
    EXPECT_EQ(client.PendingCount(), 1);
    // Zero is the value before any confirmation has matched, so the unmatched one was not
    // recorded.
    EXPECT_EQ(client.LastConfirmedStamp(), 0.0);
    EXPECT_EQ(events.lines(), QStringList{"Signal"}); // the confirmation never reaches dispatch
}

// A single unconfirmed command is sent eleven times in all, then dropped. When that happens it is
// written to the error log and reported once as a CommandDropped event.
TEST_F(EngineReader, UnconfirmedCommandIsSentElevenTimesThenDropped)
{
    connectAndStart();
    client.Enqueue(clientCommand(ClientCode::SetAway, -1));
    auto first = peer.readFrame();
    ASSERT_TRUE(first);
    const double stamp = first->Stamp();

    // Nothing before the interval is over.
    clock.advance(client.Timings.ResendMs - 1);
    waitPasses(3);
    EXPECT_FALSE(peer.readFrame(0));
    // Advancing one interval minus 1 ms brought nothing. This last millisecond crosses the
    // interval, so the first resend is due now.
    clock.advance(1);

    // The count starts at 1 for the original send and adds one for each of the 10 resends: 1 + 10
    // = 11. The clock advance at the end of the tenth pass is the interval after which the command
    // is given up.
    int sends = 1;
    for (int i = 0; i < 10; ++i) {
        auto again = peer.readFrame();
        ASSERT_TRUE(again) << "resend " << i + 1;
        EXPECT_EQ(again->Stamp(), stamp);
        EXPECT_EQ(again->Code(), uint8_t(ClientCode::SetAway));
        ++sends;
        clock.advance(client.Timings.ResendMs);
    }
    EXPECT_EQ(sends, 11);

    ASSERT_TRUE(waitUntil([&] { return client.PendingCount() == 0; }));
    // The 5 in both texts is SetAway's code, as the event line is built from uint8_t(code).
    EXPECT_TRUE(client.ErrorLog().contains("no confirmation on cmd:[5]"));
    ASSERT_TRUE(waitUntil([&] { return events.has("CommandDropped"); }));
    EXPECT_EQ(events.lines(), QStringList{"CommandDropped 5 Your away status could not be delivered"});
    // Once the command is dropped, a further interval must bring no send at all.
    clock.advance(client.Timings.ResendMs);
    waitPasses(3);
    EXPECT_FALSE(peer.readFrame(0));
}

// Each dropped command is reported with a text chosen by its code. The confirmed Uptime is left
// out of the reports.
TEST_F(EngineReader, EachDroppedCommandIsReportedOnceWithWhatWasLost)
{
    client.Timings.MaxResends = 0; // given up one interval after the first send
    connectAndStart();
    const std::pair<ClientCode, QString> cases[] = {
        {ClientCode::SendCaption, "Your caption could not be delivered"},
        {ClientCode::SendChat, "Your message could not be delivered"},
        {ClientCode::SendVote, "Your vote could not be delivered"},
        {ClientCode::JoinRoom, "Your request to join the room could not be delivered"},
        {ClientCode::Kick, "Your administrator command could not be delivered"},
    };
    QStringList expected;
    for (const auto &[code, text] : cases) {
        client.Enqueue(clientCommand(code));
        ASSERT_TRUE(peer.readFrame());
        expected << QStringLiteral("CommandDropped %1 %2").arg(uint8_t(code)).arg(text);
    }
    // A confirmed command is not reported.
    client.Enqueue(clientCommand(ClientCode::Uptime));
    auto confirmed = peer.readFrame();
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(peer.confirm(confirmed->Stamp()));
    // The count reaches 5 once the Uptime's confirmation has removed it from the queue.
    ASSERT_TRUE(waitUntil([&] { return client.PendingCount() == int(std::size(cases)); }));

    clock.advance(client.Timings.ResendMs);
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == std::size(cases); }));
    // These extra passes and event pumps leave room for any duplicate report to appear. The
    // equality of the two sorted lists then shows each code was reported exactly once. The sort is
    // there because the order of the reports is not asserted.
    waitPasses(3);
    pumpEvents(20);
    QStringList reported = events.lines();
    reported.sort();
    expected.sort();
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(client.PendingCount(), 0);
}

TEST_F(EngineReader, StopReaderKeepsOutboundCommandsQueued)
{
    connectAndStart();
    // With the reader stopped, Enqueue keeps the command pending but nothing reaches the peer.
    // IsPending answers by code, so Ban, which was never queued, is not pending.
    client.StopReader();
    client.Enqueue(clientCommand(ClientCode::Uptime));
    pumpEvents(50);
    EXPECT_TRUE(client.IsPending(uint8_t(ClientCode::Uptime)));
    EXPECT_FALSE(client.IsPending(uint8_t(ClientCode::Ban)));
    EXPECT_FALSE(peer.readFrame(0));
}

TEST_F(EngineReader, ANewConnectionSendsNothingQueuedForTheOneBefore)
{
    // A command queued just as the line dropped belongs to that session: sent
    // ahead of the next Logon, the server would answer "Log on first" and the
    // logon (a Reconnect) would fail with it.
    connectAndStart();
    client.StopReader();
    client.Enqueue(clientCommand(ClientCode::RequestRoomUsers, 5));
    ASSERT_TRUE(client.IsPending(uint8_t(ClientCode::RequestRoomUsers)));
    // Connect is pointed at a second peer. By the time that peer has accepted, the
    // RequestRoomUsers queued before is no longer pending, and starting the reader then sends
    // nothing.
    LoopbackPeer next;
    client.Port = next.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(next.accept());
    EXPECT_FALSE(client.IsPending(uint8_t(ClientCode::RequestRoomUsers)));
    client.StartReader();
    waitPasses(3);
    EXPECT_FALSE(next.readFrame(0));
}
