// Server discovery: the hosts list fetched from a real local web server,
// parsed into Host, Port and the versions, and the five-line error text.
#include "engine/QorClient.h"
#include "engine/QorError.h"
#include "support/engine_event_log.h"
#include "support/engine_wait.h"
#include "support/http_test_server.h"
#include "support/loopback_peer.h"

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;

namespace {

class LogonResolve : public ::testing::Test {
protected:
    // Every test resolves against the local server. OnWork counts pulses, which shows that
    // progress is reported while the client waits for the list.
    LogonResolve()
    {
        client.WebHost = server.hostPort();
        client.OnWork = [this](QObject *, int, int64_t) { ++workPulses; };
    }

    HttpTestServer server;
    TQorClient client;
    int workPulses = 0;
};

TEST_F(LogonResolve, HostsListsAreParsed)
{
    struct Case {
        const char *name;
        QByteArray body;
        bool result;
        QString host;
        int port;
        double clientVersion, serverVersion;
    };
    // The first line is "host:port", trimmed. Keys match without regard to case. Versions are
    // rounded to three decimals with halves going to even. "client_ver =" is not recognised, so
    // the value stays 0. A bare CR ends a line. A line with no colon gives host "" and port 0, a
    // non-numeric port gives 0, and only an empty file returns false.
    const Case cases[] = {
        {"host and version", "game.example.org:7080\r\nclient_ver=1.2\r\n", true, "game.example.org", 7080, 1.2, 0},
        {"blanks and upper-case keys", "  Game.Host : 7081 \n   CLIENT_VER=1.2345  \n\tServer_Ver= 2.5\n", true,
         "Game.Host", 7081, 1.234, 2.5},
        {"half rounds to even upwards", "h:1\nclient_ver=1.2375\n", true, "h", 1, 1.238, 0},
        {"blank before the equals sign", "h:2\nclient_ver =1.5\nserver_ver=3\n", true, "h", 2, 0, 3},
        {"only line ends", "h:3\rclient_ver=2\r", true, "h", 3, 2, 0},
        {"first line without colon", "nocolon\nclient_ver=1.2\n", true, "", 0, 1.2, 0},
        {"port not a number", "h:abc\n", true, "h", 0, 0, 0},
        {"empty file", "", false, "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/qor/hostsa.txt", c.body, 200, "text/plain");
        // The versions and port are reset before each case, so a key missing from the list shows
        // up as 0 instead of the previous case's value.
        client.ClientVersion = 0;
        client.ServerVersion = 0;
        client.Port = 0;
        EXPECT_EQ(client.ResolveServer(), c.result);
        EXPECT_EQ(client.Host, c.host);
        EXPECT_EQ(client.Port, c.port);
        EXPECT_DOUBLE_EQ(client.ClientVersion, c.clientVersion);
        EXPECT_DOUBLE_EQ(client.ServerVersion, c.serverVersion);
    }
    EXPECT_GT(workPulses, 0);
    EXPECT_EQ(client.DownloadCount(), 0); // every download released
}

TEST_F(LogonResolve, CurrentVersionCountsAsCurrent)
{
    server.answer("/qor/hostsa.txt", "h:7080\nclient_ver=1.2\n");
    ASSERT_TRUE(client.ResolveServer());
    // client_ver 1.2 must not count as newer than the client's own version.
    EXPECT_FALSE(client.ClientVersion > TQorClient::kOwnVersion);
}

TEST(LogonRoundVersion, HalvesGoToEvenAtTheThirdDecimal)
{
    // 1.2345 rounds down to even 4, and 1.2375 rounds up to even 8. 1.2346 is past the half and
    // rounds up. A whole number stays as it is.
    EXPECT_DOUBLE_EQ(TQorClient::RoundVersion(1.2345), 1.234);
    EXPECT_DOUBLE_EQ(TQorClient::RoundVersion(1.2375), 1.238);
    EXPECT_DOUBLE_EQ(TQorClient::RoundVersion(1.2346), 1.235);
    EXPECT_DOUBLE_EQ(TQorClient::RoundVersion(2), 2);
}

TEST_F(LogonResolve, FailureRaisesTheFiveLineText)
{
    server.answer("/qor/hostsa.txt", "gone", 404);
    client.Host = "old.host";
    const QString url = QStringLiteral("http://%1/qor/hostsa.txt").arg(server.hostPort());
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        // Five lines separated by CR alone: the heading, the address, the encoded address, the
        // server's status, and the proxy hint. The two addresses match here because this one has
        // no blanks.
        EXPECT_EQ(e.message(), QStringLiteral("Error during reception server hostname\r"
                                              "url: \"%1\"\r"
                                              "eurl: \"%1\"\r"
                                              "error msg: HTTP/1.1 404 Not Found\r"
                                              "maybe used incorrect proxy settings?")
                                   .arg(url));
        EXPECT_FALSE(e.message().contains(u'\n'));
    }
    // A failed lookup clears the old Host and releases its download.
    EXPECT_EQ(client.Host, "");
    EXPECT_EQ(client.DownloadCount(), 0);
}

TEST_F(LogonResolve, BadVersionNumberRaisesTheFiveLineText)
{
    server.answer("/qor/hostsa.txt", "h:1\nclient_ver=one\n");
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_TRUE(e.message().startsWith("Error during reception server hostname\r"));
        // A value that does not parse as a number raises the same five-line error, quoting the bad
        // value.
        EXPECT_TRUE(e.message().contains("\rerror msg: 'one' is not a valid floating point value\r"));
    }
    EXPECT_EQ(client.Host, "");
}

TEST_F(LogonResolve, BlanksInTheAddressAreEncoded)
{
    // WebHost may include a scheme and a path. The blank in the path is sent as %20.
    client.WebHost = "http://" + server.hostPort() + "/test site";
    server.answer("/test%20site/qor/hostsa.txt", "spaced:9\n");
    ASSERT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, "spaced");

    server.answer("/test%20site/qor/hostsa.txt", "", 500);
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        const QString base = QStringLiteral("http://%1/test").arg(server.hostPort());
        // The error shows the address as given under "url" and its encoded form under "eurl".
        EXPECT_TRUE(e.message().contains(QStringLiteral("\rurl: \"%1 site/qor/hostsa.txt\"\r").arg(base)));
        EXPECT_TRUE(e.message().contains(QStringLiteral("\reurl: \"%1%20site/qor/hostsa.txt\"\r").arg(base)));
    }
}

TEST(LogonWebBaseUrl, ABareHostIsHttpAndASchemeIsKept)
{
    TQorClient client;
    const std::pair<QString, QString> cases[] = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {" games.example.org/ ", "http://games.example.org"},
        {"https://games.example.org:8443", "https://games.example.org:8443"},
        {"HTTP://games.example.org", "HTTP://games.example.org"},
    };
    for (const auto &[host, base] : cases) {
        client.WebHost = host;
        EXPECT_EQ(client.WebBaseUrl(), base);
    }
}

TEST_F(LogonResolve, StalledWebServerEndsTheWait)
{
    client.Timings.HttpStallMs = 300;
    server.stall("/qor/hostsa.txt");
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        // The stall limit applies to the lookup as well, and its error becomes the "error msg"
        // line.
        EXPECT_TRUE(e.message().contains("\rerror msg: Read timed out\r")) << e.message().toStdString();
    }
}

TEST_F(LogonResolve, AHostsListOverSixtyFourKilobytesIsRefused)
{
    // 23 bytes of host line plus 65536 blanks goes over 64 KB. The 23 + 61440 bytes below stay
    // under it and are parsed normally.
    server.answer("/qor/hostsa.txt", "game.example.org:7080\r\n" + QByteArray(64 * 1024, ' '));
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_TRUE(e.message().contains("\rerror msg: The reply is larger than 64 KB\r")) << e.message().toStdString();
    }
    server.answer("/qor/hostsa.txt", "game.example.org:7080\r\n" + QByteArray(60 * 1024, ' '));
    EXPECT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, "game.example.org");
}

TEST_F(LogonResolve, StopDuringTheWaitCancelsIt)
{
    // Longer than the test would wait before a stop ends the wait.
    client.Timings.HttpStallMs = 5000;
    server.stall("/qor/hostsa.txt");
    // StopReader on the third pulse cancels the wait. No fourth pulse comes, the download is
    // released, and Host stays empty.
    client.OnWork = [this](QObject *, int, int64_t) {
        if (++workPulses == 3)
            client.StopReader(); // the wizard's Exit
    };
    try {
        client.ResolveServer();
        FAIL() << "no error";
    } catch (const QorError &e) {
        EXPECT_EQ(e.message(), "User cancel");
    }
    EXPECT_EQ(workPulses, 3);
    EXPECT_EQ(client.DownloadCount(), 0);
    EXPECT_TRUE(client.Host.isEmpty());
}

TEST_F(LogonResolve, AStopBeforeTheWaitDoesNotCancelIt)
{
    // A lost connection leaves the reader stopped; the wizard then looks up the server again.
    server.answer("/qor/hostsa.txt", "game.example.org:7080\r\n");
    // The reader is stopped before the lookup starts, and the lookup must still succeed.
    client.StopReader();
    ASSERT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, "game.example.org");
}

TEST_F(LogonResolve, AConnectionLostDuringTheWaitDoesNotCancelIt)
{
    // The wizard comes back before the tick has noticed the old connection's end.
    LoopbackPeer game;
    // A 5 ms tick lets the client notice the closed connection quickly.
    client.Timings.TickMs = 5;
    client.Port = game.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(game.accept());
    client.StartReader();
    EngineEventLog events(client);
    server.answer("/qor/hostsa.txt", "game.example.org:7080\r\n");
    client.OnWork = [&](QObject *, int, int64_t) {
        // On the first pulse, the game peer closes and the wait continues until "Disconnected" is
        // logged. The lookup must still finish normally. The ASSERT inside the lambda returns only
        // from the lambda.
        if (++workPulses == 1) {
            game.close();
            ASSERT_TRUE(waitUntil([&] { return events.has("Disconnected"); }));
        }
    };
    ASSERT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, "game.example.org");
}

TEST_F(LogonResolve, UnreachableWebServerRaises)
{
    int port = 0;
    {
        HttpTestServer gone;
        // The port belongs to a server that has already been destroyed, so nothing is expected to
        // answer there and the lookup must raise QorError.
        port = gone.port();
    }
    client.WebHost = QStringLiteral("127.0.0.1:%1").arg(port);
    EXPECT_THROW(client.ResolveServer(), QorError);
}

TEST_F(LogonResolve, TheListGoesThroughTheConfiguredProxy)
{
    // The web server acts as the proxy: it sees the absolute address.
    client.UseProxy = true;
    client.ProxyServer = "127.0.0.1";
    client.ProxyPort = server.port();
    // Names under ".invalid" never resolve. A successful lookup therefore shows that the request
    // went to the proxy, with the absolute address as its target.
    client.WebHost = "game-web.invalid";
    server.answer("http://game-web.invalid/qor/hostsa.txt", "via.proxy:7\n");
    ASSERT_TRUE(client.ResolveServer());
    EXPECT_EQ(client.Host, "via.proxy");
}

} // namespace
