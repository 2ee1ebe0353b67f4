// qor-cli runs as its own process against a scripted loopback game server
// (and a local web server for the hosts list); the test checks the frames
// it sends, its JSON lines, its standard error and its exit status.
#include "cli_fixture.h"
#include "support/http_test_server.h"

#include <QFile>
#include <QThread>

#include <unistd.h>

using namespace qor;
using namespace qor::test;

namespace {

// Walks one full session in input order: a chat line, a ":rooms" command and a ":wait" pause. Each
// frame is confirmed in turn, and the end of the input brings the logout.
TEST_F(CliRun, LogsOnSendsLinesAndLogsOutAtTheEndOfInput)
{
    // The chat line keeps its leading and trailing blanks. ":rooms" and ":wait 50" are colon
    // commands, so only the chat and the rooms request come before the logout.
    start(serverArgs(), "  hello world \n:rooms\n:wait 50\n");
    logOn();
    // Sent right after the logon so that the OnServerText event appears among the JSON lines
    // before the session ends.
    peer.send(serverFrame(ServerCode::ServerText, MakeCountedText("Server up 3 days")));

    auto chat = next();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->IsCode(uint8_t(ClientCode::SendChat)));
    // A plain chat line goes out with Arg8 1, the same value the engine's chat table expects for
    // an unprefixed line ("13/1").
    EXPECT_EQ(chat->Arg8(), 1);
    PayloadReader reader = chat->Reader();
    ChatData data;
    ASSERT_TRUE(ReadChatRecord(reader, data));
    EXPECT_EQ(data.Text, "  hello world "); // exactly as typed
    // Each frame is confirmed by echoing its stamp. TheEndWaitsUntilQueuedCommandsAreConfirmed
    // shows that the logout is held back while a frame is unconfirmed.
    peer.confirm(chat->Stamp());

    auto rooms = next();
    ASSERT_NE(rooms, nullptr);
    EXPECT_TRUE(rooms->IsCode(uint8_t(ClientCode::RequestRoomsList)));
    peer.confirm(rooms->Stamp());

    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    peer.confirm(logout->Stamp());

    // The standard error goes into the failure message, so a nonzero exit shows why.
    EXPECT_EQ(finish(), 0) << stderrText.constData();
    // The events come as JSON lines: the connection must be the first, the disconnection the last,
    // and the logon and server text must sit between them.
    EXPECT_EQ(eventNames().first(), "OnConnected");
    const QJsonObject logon = event("OnLogon");
    EXPECT_EQ(logon.value("user").toString(), "alice");
    EXPECT_EQ(logon.value("id").toInt(), 42);
    EXPECT_EQ(logon.value("accountType").toInt(), 1);
    EXPECT_EQ(logon.value("staffMessage").toString(), "Be nice");
    EXPECT_EQ(event("OnServerText").value("text").toString(), "Server up 3 days");
    EXPECT_EQ(eventNames().last(), "OnDisconnected");
}

// No --password is given, so the password in the logon record can only come from QOR_PASSWORD in
// the child's environment.
TEST_F(CliRun, GuestLogonTakesThePasswordFromTheEnvironment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PASSWORD", "from-env");
    // Set before start() so that the spawned process inherits the changed environment.
    process.setProcessEnvironment(env);
    // Builds its own arguments instead of using serverArgs() so that --guest and the user come
    // from this test. The logon is then driven by hand: accept, read the record, answer it.
    start({"--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--user", "visitor", "--guest"}, ":quit\n");
    ASSERT_TRUE(peer.accept(10000));
    auto logon = next();
    ASSERT_NE(logon, nullptr);
    TLogonRecord record{};
    PayloadReader reader = logon->Reader();
    ASSERT_TRUE(reader.read(record));
    // --guest makes the record's account type 2, and OnLogon reports the same value.
    EXPECT_EQ(record.AccountType, 2);
    EXPECT_EQ(record.UserName.Get(), "visitor");
    EXPECT_EQ(record.Password.Get(), "from-env");
    // After the answer, the ":quit" input line yields a logout frame, just as the end of input
    // does.
    answerLogon(peer, *logon);
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    peer.confirm(logout->Stamp());
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(event("OnLogon").value("accountType").toInt(), 2);
}

// Two chat lines stay unconfirmed at first. The logout must wait for both stamps, even when they
// are confirmed in reverse order.
TEST_F(CliRun, TheEndWaitsUntilQueuedCommandsAreConfirmed)
{
    start(serverArgs(), "one\ntwo\n");
    logOn();
    auto first = next();
    auto second = next();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Unconfirmed: no logout yet.
    EXPECT_EQ(peer.readFrame(300), nullptr);
    // Confirming the second frame first shows that each stamp is tracked on its own, not in the
    // order sent.
    peer.confirm(second->Stamp());
    peer.confirm(first->Stamp());
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    peer.confirm(logout->Stamp());
    EXPECT_EQ(finish(), 0);
}

// The input is empty, and the logon is confirmed but answered with a ServerError instead of a
// reply. The run exits 1 with the server's text alone on standard error.
TEST_F(CliRun, RefusedLogonExitsWithTheServersText)
{
    start(serverArgs(), "");
    ASSERT_TRUE(peer.accept(10000));
    auto logon = next();
    ASSERT_NE(logon, nullptr);
    // This confirms only the frame's delivery; the refusal follows as a frame of its own.
    peer.confirm(logon->Stamp());
    peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("Invalid password")));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(stderrText.trimmed(), "Invalid password");
    const QJsonObject message = event("OnMessage");
    // The refusal also appears as an OnMessage: kind 5, room -1, sender "QOR server" and a null
    // display field.
    EXPECT_EQ(message.value("kind").toInt(), 5);
    EXPECT_EQ(message.value("room").toInt(), -1);
    EXPECT_EQ(message.value("from").toString(), "QOR server");
    EXPECT_EQ(message.value("text").toString(), "Invalid password");
    EXPECT_TRUE(message.value("display").isNull());
}

// ":wait 10000" keeps the input open, so the session is still live when the peer resets the
// connection.
TEST_F(CliRun, LostConnectionExitsWithItsText)
{
    start(serverArgs(), ":wait 10000\n");
    logOn();
    // Waiting for the OnLogon line ensures the logon was handled before the reset, so the failure
    // comes from the lost connection and not from the logon.
    ASSERT_TRUE(waitForOutput("\"OnLogon\""));
    peer.closeReset();
    EXPECT_EQ(finish(), 1);
    // The reset's system text reaches standard error, and the disconnection event is still
    // written.
    EXPECT_TRUE(stderrText.contains("Connection reset by peer")) << stderrText.constData();
    EXPECT_TRUE(eventNames().contains("OnDisconnected"));
}

TEST_F(CliRun, ClosedStandardStreamsAreAnEmptyInputAndNoOutput)
{
    // Started as `qor-cli ... <&- >&-`: the descriptors the program opens
    // itself must not be taken for its input or output.
    process.setChildProcessModifier([] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
    });
    start(serverArgs(), {}, true);
    // With standard input closed, the client sees an empty input at once, so the logout follows
    // the logon directly.
    logOn();
    expectFrame(ClientCode::Logout);
    EXPECT_EQ(finish(), 0) << stderrText.constData();
    // With standard output closed, no JSON line reaches the test.
    EXPECT_TRUE(events.empty());
}

TEST_F(CliRun, ALineTooLongToKeepIsSkippedAndTheNextLinesRun)
{
    // Two over-long lines: one arriving in pieces (held back until its end),
    // one ending the input without a line end. Neither becomes a chat line.
    const QByteArray endless(3 << 20, 'a');
    // Each endless line is 3 << 20 = 3145728 bytes, three times the 1048576-byte limit named in
    // the expected notice.
    QFile input(store.filePath("input.txt"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    // The first long line ends with a newline and is followed by ":rooms". The second is the last
    // bytes of the input with no newline, so both ways a line can end are covered.
    input.write(endless + "\n:rooms\n" + endless);
    input.close();
    process.setStandardInputFile(input.fileName());
    start(serverArgs(), {}, true);
    logOn();
    // Only the rooms request comes before the logout: neither long line was sent as chat.
    expectFrame(ClientCode::RequestRoomsList);
    expectFrame(ClientCode::Logout);
    EXPECT_EQ(finish(), 0) << stderrText.constData();
    // One notice per skipped line, so exactly two.
    EXPECT_EQ(stderrText.count("qor-cli: a line longer than 1048576 bytes, skipped\n"), 2) << stderrText.constData();
}

TEST_F(CliRun, AServerGoneWhenTheInputEndsFailsTheRun)
{
    // The input ends after the server closed the connection but before the
    // tick reported it (a slow tick holds that report back): the end must not
    // take the logout that never reached anybody for a good one.
    QStringList arguments = serverArgs();
    // A 3000 ms tick makes the report of the close wait long enough for the input to end first.
    arguments << "--timings" << "tick=3000";
    start(arguments, {}, true);
    logOn();
    // The tick that shows the logon is the last one with work: the next waits its full length.
    ASSERT_TRUE(waitForOutput("\"OnLogon\""));
    // A graceful close, unlike closeReset in LostConnectionExitsWithItsText, so the expected text
    // is "Connection closed gracefully".
    peer.close();
    // Time for the reader to see the close; the input ends while the report waits.
    QThread::msleep(300);
    // The input ends while the close is still unreported. The run must still exit 1 and show the
    // close text.
    endInput();
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(stderrText.trimmed(), "Connection closed gracefully");
}

// The reason arrives as a ServerError just before the close. It must be shown as a message before
// the disconnection and must become the exit text.
TEST_F(CliRun, AKickExitsWithTheServersReason)
{
    start(serverArgs(), ":wait 10000\n");
    logOn();
    ASSERT_TRUE(waitForOutput("\"OnLogon\""));
    peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("You were kicked from the server by admin")));
    peer.close();
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(stderrText.trimmed(), "You were kicked from the server by admin");
    const QStringList names = eventNames();
    ASSERT_TRUE(names.contains("OnMessage") && names.contains("OnDisconnected"));
    // The order proves the reason was handled before the close was seen.
    EXPECT_LT(names.indexOf("OnMessage"), names.indexOf("OnDisconnected"));
}

// With resend=200 and max_resends=1, the chat frame goes out twice, 200 ms apart, and is then
// given up. The logout still follows and is confirmed, yet the run fails.
TEST_F(CliRun, ACommandTheServerNeverConfirmsIsReportedAndFailsTheRun)
{
    start(serverArgs() << "--timings" << "resend=200,max_resends=1", "hello\n");
    logOn();
    auto chat = next();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->IsCode(uint8_t(ClientCode::SendChat)));
    auto again = next(); // the one resend, not confirmed either
    ASSERT_NE(again, nullptr);
    // A resend keeps the stamp of the first send, so both copies belong to one command.
    EXPECT_EQ(again->Stamp(), chat->Stamp());
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    peer.confirm(logout->Stamp());
    EXPECT_EQ(finish(), 1);
    // The dropped command's text becomes the exit text, and OnCommandDropped carries the SendChat
    // code.
    EXPECT_EQ(stderrText.trimmed(), "Your message could not be delivered");
    const QJsonObject dropped = event("OnCommandDropped");
    EXPECT_EQ(dropped.value("code").toInt(), int(ClientCode::SendChat));
    EXPECT_EQ(dropped.value("text").toString(), "Your message could not be delivered");
}

// The logout is never confirmed. With logon_wait=2000 the wait for its reply ends within the test
// and the run fails with the timeout text.
TEST_F(CliRun, ALogoutTheServerNeverConfirmsFailsTheRun)
{
    start(serverArgs() << "--timings" << "logon_wait=2000", "");
    logOn();
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(stderrText.trimmed(), "Logout reply timeout");
}

// With no --server, the client fetches /qor/hostsa.txt from --web-host and logs on at the
// HOST:PORT on its first line. The lines are CRLF-ended, and a client_ver line follows.
TEST_F(CliRun, TheServerComesFromTheHostsList)
{
    HttpTestServer web;
    web.answer("/qor/hostsa.txt", QStringLiteral("127.0.0.1:%1\r\nclient_ver=1.2\r\n").arg(peer.port()).toLatin1());
    start({"--web-host", web.hostPort(), "--user", "alice", "--password", "pw"}, "");
    logOn();
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    peer.confirm(logout->Stamp());
    EXPECT_EQ(finish(), 0) << stderrText.constData();
}

// An empty hosts list fails with "names no game server". A web host nobody listens on (port 1)
// fails with the reception error instead.
TEST_F(CliRun, ServerNotFoundExitsWithTheError)
{
    HttpTestServer web;
    web.answer("/qor/hostsa.txt", "");
    start({"--web-host", web.hostPort(), "--user", "alice"}, "");
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(stderrText.contains("names no game server")) << stderrText.constData();

    // Started directly rather than through the fixture, since no peer or input is needed. --store
    // points it at the fixture's store folder.
    QProcess again;
    again.start(QStringLiteral(QOR_CLI_PATH),
                {"--web-host", "127.0.0.1:1", "--user", "alice", "--store", store.path()});
    ASSERT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(again.exitCode(), 1);
    const QByteArray error = again.readAllStandardError();
    EXPECT_TRUE(error.startsWith("Error during reception server hostname\n")) << error.constData();
}

TEST_F(CliRun, BadOptionsExitWithAMessage)
{
    // A --server value without a port is refused with a message naming the HOST:PORT form.
    start({"--server", "no-port"}, "");
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(stderrText.contains("HOST:PORT"));

    // A profile folder that cannot be made: an error, never a question.
    QProcess again;
    // No folder can be created under /proc, so setting up the profile store fails.
    again.start(QStringLiteral(QOR_CLI_PATH), {"--server", "127.0.0.1:1", "--user", "a", "--store", "/proc/no/such"});
    ASSERT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_FALSE(again.readAllStandardError().isEmpty());
}

TEST_F(CliRun, AServerErrorDuringTheSessionIsShownAndTheEndIsNormal)
{
    // "/kick bob" is sent as an ordinary chat-entry line. The ServerError that follows is shown as
    // a message but, unlike a refused logon or a kick with a close, it does not fail the run.
    start(serverArgs(), "/kick bob\n");
    logOn();
    auto chat = next();
    ASSERT_NE(chat, nullptr);
    peer.confirm(chat->Stamp());
    peer.send(serverFrame(ServerCode::ServerError, MakeCountedText("You are not an administrator")));
    // The error does not end the session; the end of input still brings a normal logout.
    auto logout = next();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->IsCode(uint8_t(ClientCode::Logout)));
    peer.confirm(logout->Stamp());
    EXPECT_EQ(finish(), 0) << stderrText.constData();
    EXPECT_EQ(event("OnMessage").value("text").toString(), "You are not an administrator");
}

} // namespace
