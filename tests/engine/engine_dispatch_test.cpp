// Dispatch of received commands and the lost-connection paths.
#include "engine_fixture.h"

#include "protocol/QorRecords.h"

#include <QScopeGuard>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using namespace qor;
using namespace qor::test;

using EngineDispatch = EngineFixture;

// Nine frames with codes this test treats as outside the catalogue go first and a Signal last;
// after waiting for the Signal, an event list holding only it, an empty error log and an empty
// last error show the nine raised nothing and were not counted as faults.
TEST_F(EngineDispatch, CodesOutsideTheCatalogueAreIgnored)
{
    connectAndStart();
    for (uint8_t code : {0, 9, 16, 27, 28, 64, 127, 200, 255})
        ASSERT_TRUE(peer.send(rawFrame(code, MakeCountedText("ignored"))));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
    EXPECT_EQ(events.lines(), QStringList{"Signal"});
    EXPECT_TRUE(client.ErrorLog().isEmpty());
    EXPECT_TRUE(client.LastError().isEmpty());
}

TEST_F(EngineDispatch, RepliesRaiseTheirEvents)
{
    connectAndStart();
    // The trailing numbers fill header fields of the frame; the expected lines below show 7 and 99
    // reaching each event unchanged, and for the two vote replies the extra argument (2 or 1)
    // appears as the third field.
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::CaptionAccepted, {}, 7, 0, 99)));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::CaptionRetracted, {}, 7, 0, 99)));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::VoteRejected, {}, 7, 0, 99, 2)));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::VoteAccepted, {}, 7, 0, 99, 1))); // no room: event only
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerText, MakeCountedText("Uptime 3 days"))));
    // Each of the five replies raises exactly one event, so waiting for five entries means all
    // five were dispatched.
    ASSERT_TRUE(waitUntil([&] { return events.entries.size() == 5; }));
    // The last field of each Vote line tells the rejected reply (0) from the accepted one (1).
    EXPECT_EQ(events.lines(), (QStringList{"CaptionAccepted 7 99 0", "CaptionRetracted 7 99", "Vote 7 99 2 0",
                                           "Vote 7 99 1 1", "ServerText Uptime 3 days"}));
}

// The room holds one caption, so index 3 has nothing to point at and index 0 names that caption's
// author.
TEST_F(EngineDispatch, VoteAcceptedStoresTheVotedAuthorOrIsDropped)
{
    connectAndStart();
    enterRoom(7);
    TCaptionRecord c{};
    c.AuthorName.Set("zoe");
    client.CurrentRoom->AddCaption(c, "a caption", 45000.0);

    ASSERT_TRUE(peer.send(serverFrame(ServerCode::VoteAccepted, {}, 7, 0, 99, 3))); // no caption 3
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::VoteAccepted, {}, 7, 0, 99, 0)));
    // The out-of-range vote is sent first, so once the valid one's event appears, finding a single
    // Vote line shows the first raised no event.
    ASSERT_TRUE(waitUntil([&] { return events.has("Vote"); }));
    EXPECT_EQ(events.lines(), QStringList{"Vote 7 99 0 1"});
    EXPECT_EQ(client.CurrentRoom->VotedAuthor, "zoe");
}

// Without a room the error still raises a Message event, with -1 in the room field and no stored
// message, and adds one error-log line that starts with the level prefix and ends with the
// server's text.
TEST_F(EngineDispatch, ServerErrorWithAndWithoutACurrentRoom)
{
    connectAndStart();
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("Wrong password"), 0, 55)));
    ASSERT_TRUE(waitUntil([&] { return events.has("Message"); }));
    EXPECT_EQ(events.lines(), QStringList{"Message 5 -1 QOR server: Wrong password"});
    EXPECT_EQ(events.lastMessage, nullptr);
    ASSERT_FALSE(client.ErrorLog().isEmpty());
    EXPECT_TRUE(client.ErrorLog().first().startsWith("[E] "));
    EXPECT_TRUE(client.ErrorLog().first().endsWith(": Wrong password"));

    // The error idles the reader until a tick takes it; then the next one works.
    enterRoom(7);
    // The same kind of error with room 7 entered is stored as the room's first message, and the
    // event hands out a pointer to that stored object.
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("Room is full"), 0, 55)));
    ASSERT_TRUE(waitUntil([&] { return events.count("Message") == 2; }));
    EXPECT_EQ(events.lines().last(), "Message 5 7 QOR server: Room is full");
    ASSERT_NE(events.lastMessage, nullptr);
    ASSERT_EQ(client.CurrentRoom->MessageCount(), 1);
    TQorMessage *m = client.CurrentRoom->GetMessage(0);
    EXPECT_EQ(m, events.lastMessage);
    // The fourth frame argument, 55, becomes the sender id; the sender name is fixed and the
    // recipient is empty.
    EXPECT_EQ(m->From, "QOR server");
    EXPECT_EQ(m->To, "");
    EXPECT_EQ(m->FromId, 55);
    EXPECT_EQ(m->Kind, mkError);
    EXPECT_EQ(m->Text, "Room is full");
    EXPECT_TRUE(client.IsConnected());
}

// Three malformed payloads: a counted text whose count byte promises 200 characters but holds 3,
// an empty ServerText and a 100-byte OwnUserInfo; each adds one error-log line.
TEST_F(EngineDispatch, TruncatedPayloadsEndTheirHandlingWithALogLine)
{
    connectAndStart();
    QByteArray lying = MakeCountedText("abc");
    lying[0] = char(200); // claims 200 characters, holds 3
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerError, lying)));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::ServerText, {})));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::OwnUserInfo, QByteArray(100, 'x'))));
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
    // OwnUserInfo still raises its event while the two text commands raise none; the user id stays
    // at -1, so nothing from the short block was loaded.
    EXPECT_EQ(events.lines(), (QStringList{"OwnUserInfo", "Signal"}));
    EXPECT_EQ(client.ErrorLog().size(), 3);
    EXPECT_EQ(client.UserInfo.GetId(), -1);
}

TEST_F(EngineDispatch, OwnUserInfoLoadsTheBriefBlock)
{
    connectAndStart();
    // The brief block's raw bytes are the whole payload, so the frame length equals sizeof brief
    // exactly.
    TUserInfoBrief brief{};
    brief.Id = 12;
    brief.Name.Set("me");
    brief.Tokens = 30;
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::OwnUserInfo, QByteArray(reinterpret_cast<const char *>(&brief), sizeof brief))));
    ASSERT_TRUE(waitUntil([&] { return events.has("OwnUserInfo"); }));
    // Id and Tokens read back from UserInfo show the block was copied in field by field.
    EXPECT_EQ(client.UserInfo.GetId(), 12);
    EXPECT_EQ(client.UserInfo.Info.Tokens, 30);
}

// Fuzzes dispatch with 400 frames of random codes, header fields and payloads, then checks the
// engine is still connected and has drained its queue.
TEST_F(EngineDispatch, RandomFramesDoNotCrash)
{
    client.Timings.TickMs = 0;
    connectAndStart();
    // A fixed seed makes every run send the same frames, so a failure can be replayed.
    std::mt19937 random(20261213);
    for (int i = 0; i < 400; ++i) {
        // Payload lengths run from 0 to 699 bytes.
        QByteArray payload(int(random() % 700), Qt::Uninitialized);
        for (char &c : payload)
            c = char(random());
        // Codes 0 to 39 mix catalogue codes with codes the first test shows are ignored.
        uint8_t code = uint8_t(random() % 40);
        // The error path idles the reader (keeps the test short); Signal marks the end.
        if (code == uint8_t(ServerCode::ServerError) || code == uint8_t(ServerCode::Signal))
            code = uint8_t(ServerCode::ServerText);
        TQorCommandHeader h{};
        h.Code = code;
        h.Arg8 = uint8_t(random());
        h.ParamA = int32_t(random());
        ASSERT_TRUE(peer.sendFrame(h, payload));
    }
    // An empty GameState frame and then a raw Signal close the run; exactly one Signal event shows
    // none of the random frames was dispatched as a Signal.
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::GameState, {}, 1)));
    ASSERT_TRUE(peer.send(rawFrame(uint8_t(ServerCode::Signal))));
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }, 20000));
    EXPECT_EQ(events.count("Signal"), 1);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.InboundQueue().Count(), 0);
}

TEST_F(EngineDispatch, ServerClosingMidFrameIsALostConnection)
{
    // Runs once with an orderly close and once with a reset; both must reach the handlers as a
    // lost connection.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        LoopbackPeer server;
        connectAndStart(server);
        client.LoggedOn = true;
        enterRoom(7);
        events.entries.clear();

        // Only the first 20 bytes of a frame are sent, and two reader passes are awaited, so the
        // reader holds a partial frame when the stream ends.
        ASSERT_TRUE(server.send(serverFrame(ServerCode::Signal).left(20)));
        waitPasses(2);
        if (reset)
            server.closeReset();
        else
            server.close();

        ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected"); }));
        // The room is left before Disconnected is raised, and the client logs off, drops the room
        // and marks itself stopped.
        EXPECT_EQ(events.lines(), (QStringList{"RoomLeft 7", "Disconnected"}));
        EXPECT_FALSE(client.LoggedOn);
        EXPECT_FALSE(client.CurrentRoom);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(client.StopRequested());
        EXPECT_TRUE(client.DisconnectedAt.isValid());
        // The next tick releases the reader and the timer stays off.
        ASSERT_TRUE(waitUntil([&] { return !client.HasReaderThread() && !client.IsTimerActive(); }));
        // The last error-log line carries the socket's own text, which differs between close and
        // reset.
        const QString logged = client.ErrorLog().last();
        EXPECT_TRUE(logged.contains(reset ? "Connection reset by peer" : "Connection closed gracefully")) << logged.toStdString();
    }
}

// Disconnect raises RoomLeft and Disconnected before it returns: the lines are checked with no
// wait.
TEST_F(EngineDispatch, ClientDisconnectLeavesTheRoomFirstAndReleasesTheReader)
{
    connectAndStart();
    client.LoggedOn = true;
    enterRoom(3);
    client.Disconnect();
    EXPECT_EQ(events.lines(), (QStringList{"RoomLeft 3", "Disconnected"}));
    EXPECT_FALSE(client.LoggedOn);
    ASSERT_TRUE(waitUntil([&] { return !client.HasReaderThread(); }));
    // readFrame returning nothing within a second shows the client closed its side of the stream.
    EXPECT_FALSE(peer.readFrame(1000)); // the server sees the end of the stream

    // A new connection starts again with Connect and StartReader.
    LoopbackPeer second;
    client.Port = second.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(second.accept());
    client.StartReader();
    ASSERT_TRUE(second.send(serverFrame(ServerCode::Signal)));
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
    EXPECT_TRUE(events.has("Connected"));
}

TEST_F(EngineDispatch, ConnectFailureRaisesTheSystemText)
{
    // A port that nobody listens on: bound but never listening, and held
    // until the end so no other process on the machine can take it meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // The zeroed address leaves port 0, so bind takes a free port and getsockname reports which
    // one; listen is never called, so a connect to it is refused.
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);

    client.Port = ntohs(addr.sin_port);
    // Connect reports failure by throwing, with the system's text for the error as the message;
    // reaching FAIL means no exception came.
    try {
        client.Connect(QStringLiteral("127.0.0.1"));
        FAIL() << "connected to a closed port";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Connection refused");
    }
    // A failed connect leaves the client unconnected, with its placeholder user name, and raises
    // no event.
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetUserName(), "<not connected>");
    EXPECT_TRUE(events.entries.empty());
}

// The handler counts and throws on each Signal; the tick must catch it, go on to the next command
// and keep its timer running.
TEST_F(EngineDispatch, AThrowingHandlerDoesNotStopTheTick)
{
    connectAndStart();
    int signalCount = 0;
    client.OnSignal = [&](TQorClient *) {
        ++signalCount;
        throw std::runtime_error("window failed");
    };
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal) + serverFrame(ServerCode::Signal) +
                          serverFrame(ServerCode::GameSignal)));
    ASSERT_TRUE(waitUntil([&] { return events.has("GameSignal"); }));
    // Both Signals reached the handler and the GameSignal behind them was still dispatched, so
    // neither throw cut the tick's work short.
    EXPECT_EQ(signalCount, 2);
    EXPECT_TRUE(client.IsTimerActive());
}

// After the first connection is lost and its reader released, a second Connect must start with no
// leftover error and a working send-and-confirm cycle.
TEST_F(EngineDispatch, ReconnectAfterALostConnectionStartsClean)
{
    connectAndStart();
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected") && !client.HasReaderThread(); }));

    LoopbackPeer second;
    client.Port = second.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(second.accept());
    EXPECT_TRUE(client.LastError().isEmpty());
    client.StartReader();
    client.Enqueue(clientCommand(ClientCode::Uptime));
    auto sent = second.readFrame();
    ASSERT_TRUE(sent);
    // The server confirms the stamp it read; the client's last confirmed stamp catching up shows
    // the new reader handles replies.
    ASSERT_TRUE(second.confirm(sent->Stamp()));
    ASSERT_TRUE(waitUntil([&] { return client.LastConfirmedStamp() == sent->Stamp(); }));
    // Only the first connection's loss raised Disconnected; the new connection did not raise it
    // again.
    EXPECT_EQ(events.count("Disconnected"), 1);
}

// The tick sleeps while there is nothing to dispatch and wakes when a
// command arrives.
TEST_F(EngineDispatch, AnIdleEngineDoesNotTick)
{
    // The first 50 ms let startup settle before the tick count is read.
    connectAndStart();
    pumpEvents(50);
    const int64_t idleTicks = client.TickCount();
    pumpEvents(200);
    // The timer still counts as active while no tick runs, and the Signal sent afterwards is
    // dispatched, so the sleeping tick wakes on arrival.
    EXPECT_EQ(client.TickCount(), idleTicks) << "no tick without work";
    EXPECT_TRUE(client.IsTimerActive());
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }));
}

// A command that arrives after a quiet spell is not held back until the next
// tick comes round; the commands that follow it still keep a tick apart.
TEST_F(EngineDispatch, ACommandAfterAQuietSpellIsDispatchedAtOnce)
{
    // One-minute ticks: advancing the manual clock by that much before sending puts the arrival
    // after a full quiet interval.
    client.Timings.TickMs = 60000;
    connectAndStart();
    clock.advance(60000);
    ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal) + serverFrame(ServerCode::GameSignal)));
    // Signal appears with no further clock movement, while GameSignal, sent in the same write, has
    // to wait for the engine's clock to reach the next tick, which never happens here.
    ASSERT_TRUE(waitUntil([&] { return events.has("Signal"); }, 20000));
    pumpEvents(200);
    EXPECT_FALSE(events.has("GameSignal")) << "a minute of the engine's clock to the next tick";
}

TEST_F(EngineDispatch, AnErrorOrADroppedCommandWakesASleepingTick)
{
    // A short resend period and no resends allowed: a command the server never confirms is dropped
    // once that period has passed.
    client.Timings.TickMs = 5;
    client.Timings.ResendMs = 10;
    client.Timings.MaxResends = 0;
    connectAndStart();
    pumpEvents(50);
    const int64_t idleTicks = client.TickCount();
    client.Enqueue(clientCommand(ClientCode::Uptime));
    waitPasses(2);
    // The test waits two reader passes after enqueueing, then moves the clock 1000 ms, far past
    // the 10 ms resend period.
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return events.has("CommandDropped"); }));
    // The drop's event came from a tick, so ticks resumed above the idle count.
    EXPECT_GT(client.TickCount(), idleTicks);

    // Closing the peer then shows the lost connection also reaches the handlers.
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected"); }));
}
