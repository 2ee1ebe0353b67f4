// Logon and logout against a scripted loopback game server: the command
// sent, the wait loop with its events, the server's refusal, the timeouts
// (on the manual clock) and the user's cancel.
#include "engine/QorError.h"
#include "engine_fixture.h"
#include "protocol/LogonPayload.h"
#include "support/logon_replies.h"
#include "support/profile_fakes.h"

#include <QTemporaryDir>

using namespace qor;
using namespace qor::test;

namespace {

// Fixture over EngineFixture that counts the wait loop's passes, records the code of every frame
// the server side takes, and keeps the last logon record it decoded.
class LogonWait : public EngineFixture {
protected:
    // The wait loop's pulse runs the event loop (as the windows do) and
    // lets the test act as the server.
    void serveWith(std::function<void(TQorCommand &)> onFrame)
    {
        // Frames are drained with a zero wait, so a pass never blocks, and every frame that has
        // already arrived is recorded and handed to the test's handler within the same pass.
        client.OnWork = [this, onFrame](QObject *, int, int64_t) {
            ++pulses;
            QCoreApplication::processEvents();
            while (std::unique_ptr<TQorCommand> frame = peer.readFrame(0)) {
                received.push_back(frame->Code());
                onFrame(*frame);
            }
        };
    }
    // Server that decodes each Logon payload into lastLogon and answers every frame through
    // answerLogon, so the Logout sent before a second logon gets its reply too.
    void serveLogons()
    {
        serveWith([this](TQorCommand &frame) {
            if (frame.IsCode(uint8_t(ClientCode::Logon))) {
                PayloadReader reader = frame.Reader();
                reader.read(lastLogon);
            }
            answerLogon(peer, frame);
        });
    }

    int pulses = 0;
    std::vector<uint8_t> received;
    // Value-initialised, so a test that never sees a Logon compares against zeros.
    TLogonRecord lastLogon{};
};

TEST_F(LogonWait, LogonSendsTheRecordAndTakesTheReply)
{
    connectAndStart();
    serveLogons();
    ASSERT_TRUE(client.FirstLogon);
    // A 25-character name and a 22-character password. The checks below show the record cuts them
    // to 20 and 16 characters, and that the user info takes the cut name.
    client.Logon("TwentyFiveCharactersLong!", "a-password-of-20-chars", 2);
    EXPECT_TRUE(client.LoggedOn);
    EXPECT_FALSE(client.FirstLogon);
    EXPECT_EQ(lastLogon.AccountType, 2);
    EXPECT_EQ(lastLogon.UserName.Get(), "TwentyFiveCharacters");
    EXPECT_EQ(lastLogon.Password.Get(), "a-password-of-20");
    // The id, staff text, time bias and the other values come from the scripted reply in
    // answerLogon.
    EXPECT_EQ(client.UserInfo.GetId(), 42);
    EXPECT_EQ(client.UserInfo.GetName(), "TwentyFiveCharacters");
    EXPECT_EQ(client.StaffMessage, "Welcome");
    EXPECT_EQ(client.ServerTimeBias, -60);
    EXPECT_EQ(client.LogonValue2, 22);
    EXPECT_EQ(client.LogonText, "kept");
    EXPECT_EQ(events.lines(), QStringList{"Logon"});
    EXPECT_GT(pulses, 0);
}

TEST_F(LogonWait, LogonWhileLoggedOnLogsOutFirst)
{
    connectAndStart();
    serveLogons();
    client.Logon("first", "pw", 1);
    received.clear();
    client.Logon("second", "pw", 1);
    // Logging on while already logged on must send Logout and then Logon, in that order.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0], uint8_t(ClientCode::Logout));
    EXPECT_EQ(received[1], uint8_t(ClientCode::Logon));
    EXPECT_TRUE(client.LoggedOn);
    EXPECT_EQ(client.UserInfo.GetName(), "second");
}

TEST_F(LogonWait, LogonSavesTheOldUsersIgnoreListAndLoadsTheNewUsersLists)
{
    QTemporaryDir dir;
    auto profile = qor::testing::makeTestProfile(dir.path());
    client.Profile = profile.get();
    // Bob's ignore list is stored with mixed case and a space after the comma; the check below
    // shows it loaded lowercased and trimmed. His buddies are kept in a separate buddies.ini.
    qor::testing::writeAll(profile->StoreFolder + "qor.ini", "[MAIN]\r\nignoredusers_bob=Carl, dave\r\n");
    qor::testing::writeAll(profile->StoreFolder + "buddies.ini", "[MAIN]\r\nbuddies_bob=eve\r\n");
    connectAndStart();
    serveLogons();
    client.Logon("bob", "pw", 1);
    EXPECT_EQ(client.IgnoreList, (QStringList{"carl", "dave"}));
    EXPECT_EQ(client.BuddyList, QStringList{"eve"});

    // Logging on as amy must first save bob's list, with "Zed" added, lowercased and joined with
    // no spaces ("carl,dave,zed"). It then loads amy's lists, which are empty because none are
    // stored for her.
    client.AddIgnore("Zed");
    client.Logon("amy", "pw", 1);
    EXPECT_TRUE(client.IgnoreList.isEmpty());
    EXPECT_TRUE(client.BuddyList.isEmpty());
    const QByteArray ini = qor::testing::readAll(profile->StoreFolder + "qor.ini");
    EXPECT_TRUE(ini.contains("ignoredusers_bob=carl,dave,zed")) << ini.constData();
    client.Profile = nullptr; // the profile goes before the engine
}

TEST_F(LogonWait, RefusalRaisesTheServersText)
{
    connectAndStart();
    serveWith([this](TQorCommand &frame) {
        // Each frame is confirmed by its stamp and then answered with a ServerError, whose counted
        // text Logon must raise unchanged as the QorError message.
        peer.confirm(frame.Stamp());
        peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("Wrong password for user bob")));
    });
    try {
        client.Logon("bob", "bad", 1);
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_EQ(e.message(), "Wrong password for user bob");
    }
    EXPECT_FALSE(client.LoggedOn);
}

TEST_F(LogonWait, NoReplyEndsWithTheTimeout)
{
    connectAndStart();
    // The limit is measured on the manual clock: each pass adds 250 ms, so after 8 passes 8 × 250
    // = 2000 and the wait gives up.
    client.Timings.LogonWaitMs = 2000;
    serveWith([this](TQorCommand &frame) { peer.confirm(frame.Stamp()); });
    // The serving hook is wrapped rather than replaced, so frames are still confirmed while time
    // moves. Because time passes only inside the loop, the pass count is exact. With no LogonReply
    // ever sent, only the timeout can end the wait.
    auto serve = client.OnWork;
    client.OnWork = [&, serve](QObject *s, int m, int64_t c) {
        serve(s, m, c);
        clock.advance(250);
    };
    try {
        client.Logon("bob", "pw", 1);
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_EQ(e.message(), "Logon reply timeout");
    }
    EXPECT_EQ(pulses, 8); // 2000 ms in 250 ms steps
}

TEST_F(LogonWait, CancelEndsTheWaitOnTheNextPass)
{
    connectAndStart();
    // -1 means the cancel has not happened yet. Once StopReader runs on the third pass, any
    // further pass would raise the counter, so an expected 0 shows the loop leaves without calling
    // the hook again.
    int pulsesAfterCancel = -1;
    client.OnWork = [&](QObject *, int, int64_t) {
        if (pulsesAfterCancel >= 0)
            ++pulsesAfterCancel;
        else if (++pulses == 3) {
            client.StopReader(); // the wizard's Cancel
            pulsesAfterCancel = 0;
        }
    };
    try {
        client.Logon("bob", "pw", 1);
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_EQ(e.message(), "User cancel");
    }
    EXPECT_EQ(pulsesAfterCancel, 0);
}

TEST_F(LogonWait, LostConnectionDuringTheWaitRaisesItsText)
{
    connectAndStart();
    // The server resets the connection on the first frame, and the socket's error text must appear
    // in the raised message.
    serveWith([this](TQorCommand &) { peer.closeReset(); });
    try {
        client.Logon("bob", "pw", 1);
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_TRUE(e.message().contains("Connection reset by peer")) << e.message().toStdString();
    }
    EXPECT_FALSE(client.LoggedOn);
}

TEST_F(LogonWait, LogonWithoutConnectionDoesNothing)
{
    // With no connection, Logon returns quietly: no exception, no logon and nothing queued.
    client.Logon("bob", "pw", 1);
    EXPECT_FALSE(client.LoggedOn);
    EXPECT_EQ(client.OutboundQueue().Count(), 0);
}

TEST_F(LogonWait, LogoutWaitsForItsConfirmation)
{
    connectAndStart();
    serveLogons();
    client.Logon("bob", "pw", 1);
    received.clear();
    client.Logout();
    EXPECT_FALSE(client.LoggedOn);
    // Only the logout frame arrives, and the connection stays open afterwards.
    EXPECT_EQ(received, std::vector<uint8_t>{uint8_t(ClientCode::Logout)});
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(LogonWait, LogoutSeesItsConfirmationWhenAnotherFollowsAtOnce)
{
    connectAndStart();
    serveLogons();
    client.Logon("bob", "pw", 1);
    // The Uptime command is sent and taken before the logout, so its stamp is older than the
    // logout's.
    client.Enqueue(clientCommand(ClientCode::Uptime));
    auto uptime = peer.readFrame();
    ASSERT_TRUE(uptime);
    // Builds a bare Confirmation frame for the given stamp, with no payload.
    const auto confirmation = [](double stamp) {
        TQorCommandHeader h = MakeHeader(ServerCode::Confirmation);
        h.ConfirmedStamp = stamp;
        TQorCommand c;
        c.SetHeader(h, false);
        return c.BuildWire();
    };
    client.OnWork = [&](QObject *, int, int64_t) {
        ++pulses;
        QCoreApplication::processEvents();
        // The logout's confirmation and, in the same read, an older command's.
        if (auto frame = peer.readFrame(0); frame && frame->IsCode(uint8_t(ClientCode::Logout)))
            peer.send(confirmation(frame->Stamp()) + confirmation(uptime->Stamp()));
        // One second per pass means a confirmation the client misses ends the test with a timeout
        // instead of a hang.
        clock.advance(1000);
    };
    client.Logout();
    EXPECT_FALSE(client.LoggedOn);
    // Both confirmations are recorded even though the logout's came first in the read, and the
    // last one confirmed is the uptime's.
    EXPECT_TRUE(client.WasConfirmed(uptime->Stamp()));
    EXPECT_EQ(client.LastConfirmedStamp(), uptime->Stamp());
}

TEST_F(LogonWait, UnconfirmedLogoutEndsWithTheTimeout)
{
    connectAndStart();
    serveLogons();
    client.Logon("bob", "pw", 1);
    // Each pass takes the waiting frame and moves the clock 1000 ms, so the logout wait reaches
    // its limit and must raise its own timeout text.
    client.OnWork = [&](QObject *, int, int64_t) {
        peer.readFrame(0); // taken, never confirmed
        clock.advance(1000);
    };
    try {
        client.Logout();
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_EQ(e.message(), "Logout reply timeout");
    }
}

TEST_F(LogonWait, ShortLogonReplyLogsOnNobody)
{
    connectAndStart();
    // Two damaged replies for id 7, "bob": the first is cut to 300 bytes.
    QByteArray payload = logonReplyPayload(7, "bob");
    peer.send(serverFrame(ServerCode::LogonReply, payload.left(300)));
    // A staff text whose length byte runs past the payload.
    payload = payload.left(427) + QByteArray(1, char(200)) + "short";
    peer.send(serverFrame(ServerCode::LogonReply, payload));
    // The client is given a few passes, then up to 20 seconds for both replies to reach the error
    // log.
    waitPasses(3);
    // Both replies are logged once handled; then a while for a stray logon.
    EXPECT_TRUE(waitUntil([&] { return client.ErrorLog().filter("LogonReply").size() >= 2; }, 20000));
    pumpEvents(100);
    // Neither damaged reply may log anyone on, clear FirstLogon or raise a Logon event, and each
    // is logged exactly once, so the count stays at 2 after the extra pumping.
    EXPECT_FALSE(client.LoggedOn);
    EXPECT_TRUE(client.FirstLogon);
    EXPECT_FALSE(events.has("Logon"));
    EXPECT_EQ(client.ErrorLog().filter("LogonReply").size(), 2);
}

} // namespace
