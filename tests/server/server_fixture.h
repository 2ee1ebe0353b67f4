// A real qor-server core in the test's thread: game server and web server on
// free loopback ports, a fresh SQLite database (or the PostgreSQL one a tweak
// names), rooms and one picture in a temporary folder. Game phases end only
// when the test says so (advance()).
#pragma once

#include "core/AccountStore.h"
#include "core/GameRound.h"
#include "core/GameServer.h"
#include "core/LogonService.h"
#include "core/PasswordHash.h"
#include "core/PictureLibrary.h"
#include "core/RoomDirectory.h"
#include "core/RoundTimer.h"
#include "core/WebServer.h"
#include "server_print.h"
#include "support/server_test_client.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qor::testkit
{

using namespace qor::server;

// Room ids shared by every test. The Tiny Room's capacity of 2, set in the room list below, is
// what makes a third joiner get "is full".
enum TestRooms : int32_t { kOpenRoom = 1, kMembersRoom = 2, kTinyRoom = 3 };

class ServerFixture
{
  public:
    // Defaults are set first and the tweak runs after them, so a test can override any option.
    // That includes databasePath, which is read only after the tweak by accounts.open.
    explicit ServerFixture(const std::function<void(ServerOptions &)> &tweak = {})
    {
        initPasswordHashing();
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port; makeServer later reads the chosen one through
        // server->port().
        options.gamePort = 0;
        options.hashCost = HashCost::Minimum;
        // Many tests count on exactly two rounds a game: round index 1 is the final round that
        // ends the game.
        options.roundsPerGame = 2;
        options.minPlayers = 2;
        options.staffMessage = QStringLiteral("Welcome, testers");
        options.picturesFolder = dir.filePath(QStringLiteral("pictures"));
        options.photosFolder = dir.filePath(QStringLiteral("photos"));
        // Generous limits, because every test client connects from the same loopback address and
        // may sit idle before logging on.
        options.limits.logonTimeoutMs = 60000;
        options.limits.maxConnectionsPerAddress = 100;
        options.databasePath = dir.filePath(QStringLiteral("accounts.db"));
        if (tweak)
            tweak(options);
        QString error;
        EXPECT_TRUE(accounts.open(options.databasePath, error)) << qPrintable(error);
        qputenv("QOR_ADMIN_PASSWORD", "adminpw");
        LogonService::ensureAdministrator(accounts, HashCost::Minimum, error);
        QDir().mkpath(options.picturesFolder);
        // One small picture is the only one in the library, so every round shows "test
        // picture.jpg"; its space is why picture URLs end in "test%20picture.jpg".
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(QDir(options.picturesFolder).filePath(QStringLiteral("test picture.jpg")), "JPEG");
        EXPECT_TRUE(pictures.load(options.picturesFolder, error)) << qPrintable(error);
        rooms = {
            RoomConfig{kOpenRoom, QStringLiteral("Open Room"), QStringLiteral("for all"), 20, 0, 1},
            RoomConfig{kMembersRoom, QStringLiteral("Members Room"), QStringLiteral("members only"), 20, 1,
                       1},
            RoomConfig{kTinyRoom, QStringLiteral("Tiny Room"), QStringLiteral("two at most"), 2, 0, 0},
        };
        makeServer();
    }

    // Clients are cleared before the web server stops, so their connections close while the
    // servers still exist.
    ~ServerFixture()
    {
        clients.clear();
        if (web)
            web->stop();
    }

    // This can be called again after changing rooms or options, and then replaces both servers.
    // The server must listen before the web server is configured, because the web server needs the
    // game port. The server gets the web base only after the web server has started.
    // ManualRoundTimer rounds move only on advance().
    void makeServer()
    {
        server = std::make_unique<GameServer>(options, accounts, pictures, rooms,
                                              [] { return std::make_unique<ManualRoundTimer>(); });
        QString error;
        EXPECT_TRUE(server->listen(error)) << qPrintable(error);
        WebConfig config;
        config.port = 0;
        config.gameHost = QStringLiteral("127.0.0.1:%1").arg(server->port());
        config.picturesFolder = pictures.folder();
        config.photosFolder = options.photosFolder;
        web = std::make_unique<WebServer>(config, server->profiles());
        EXPECT_TRUE(web->start(error)) << qPrintable(error);
        server->setWebBase(web->base());
    }

    // Clients are held through unique_ptr, so a reference handed out stays valid when the vector
    // grows.
    ServerTestClient &connect()
    {
        clients.push_back(std::make_unique<ServerTestClient>());
        EXPECT_TRUE(clients.back()->connectTo(server->port()));
        return *clients.back();
    }

    // A connected client logged on as a guest (or a member with a password).
    ServerTestClient &user(const QString &name, const QString &password = {}, uint8_t type = 2)
    {
        // Type 2 logs on as a guest; member() passes type 1 with a password.
        ServerTestClient &c = connect();
        EXPECT_TRUE(c.logon(name, password, type)) << qPrintable(c.lastError);
        return c;
    }
    ServerTestClient &member(const QString &name, const QString &password = QStringLiteral("secret"))
    {
        return user(name, password, 1);
    }

    // The pointer is dereferenced without a check, so pass a room id from rooms.
    GameRound &game(int32_t roomId) { return *server->game(roomId); }

    // dir is declared first, so the folder exists before the options take paths inside it and is
    // removed only after every later member is gone.
    QTemporaryDir dir;
    ServerOptions options;
    AccountStore accounts;
    PictureLibrary pictures;
    QList<RoomConfig> rooms;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<WebServer> web;
    std::vector<std::unique_ptr<ServerTestClient>> clients;
};

} // namespace qor::testkit
