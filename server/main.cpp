// qor-server: the game server and the game's web server in one program.
// With no arguments it serves on 127.0.0.1 (game 7080, web 8080) with its
// database, rooms file, pictures and photos in the working folder.
#include "core/AccountStore.h"
#include "core/DatabaseLocation.h"
#include "core/DescriptorLimit.h"
#include "core/GameServer.h"
#include "core/LogonService.h"
#include "core/PasswordHash.h"
#include "core/PictureLibrary.h"
#include "core/RoomDirectory.h"
#include "core/RoomsConfig.h"
#include "core/ServerCluster.h"
#include "core/ServerOptions.h"
#include "core/WebServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace qor::server;

namespace
{

// The handlers only set these flags; the 200 ms timer below acts on them inside the event loop.
std::atomic<bool> g_stopSignal{false};
std::atomic<bool> g_reloadSignal{false};
// run returns this code when the server asks for a restart, and main then runs the program again.
constexpr int kRestartExitCode = 75;

void onSignal(int)
{
    g_stopSignal = true;
}

void onReloadSignal(int)
{
    g_reloadSignal = true;
}

// Returns 1 so that callers can hand it straight back as the exit code.
int fail(const QString &text)
{
    std::fprintf(stderr, "qor-server: %s\n", qPrintable(text));
    return 1;
}

int run(int argc, char **argv)
{
    // One line at a time, also into a pipe (the journal under systemd).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Each client holds a socket: take every descriptor the system allows.
    raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qor-server"));
    // The options are built first so that their serverVersion becomes the application version
    // before the arguments are parsed.
    ServerOptions options;
    QCoreApplication::setApplicationVersion(options.serverVersion);
    QString error, help;
    if (!parseServerOptions(app.arguments(), options, error, help))
        return fail(error);
    // A non-empty help text means the text is printed and the program exits 0 without opening
    // anything.
    if (!help.isEmpty()) {
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    if (!initPasswordHashing())
        return fail(QStringLiteral("libsodium cannot start"));

    AccountStore accounts;
    DatabaseLocation where;
    // The result is not checked; where only feeds the messages below.
    parseDatabaseLocation(options.databasePath, where, error);
    if (!accounts.open(options.databasePath, error))
        return fail(QStringLiteral("database %1: %2").arg(where.shown(), error));
    for (const QString &report : accounts.reports())
        std::fprintf(stderr, "qor-server: database %s: %s\n", qPrintable(where.shown()), qPrintable(report));
    // A non-empty error is a failure; a non-empty return is a password made just now, printed once
    // below.
    const QString generated = LogonService::ensureAdministrator(accounts, options.hashCost, error);
    if (!error.isEmpty())
        return fail(error);
    if (!generated.isEmpty())
        std::printf("Created the administrator account \"%s\" with the password: %s\n"
                    "(shown only this once; set QOR_ADMIN_PASSWORD before the first start to choose it)\n",
                    qPrintable(qEnvironmentVariable("QOR_ADMIN_NAME", QStringLiteral("admin"))),
                    qPrintable(generated));

    // A missing rooms file gets a sample written first, and that sample is then loaded like any
    // other file.
    if (!QFileInfo::exists(options.roomsFile) && !writeSampleRooms(options.roomsFile, error))
        return fail(QStringLiteral("rooms file %1: %2").arg(options.roomsFile, error));
    QList<RoomConfig> rooms;
    if (!loadRoomsConfig(options.roomsFile, rooms, error))
        return fail(error);

    PictureLibrary pictures;
    if (!pictures.load(options.picturesFolder, error))
        return fail(error);

    // The game server listens before the web server is configured, because gameHost needs the port
    // it actually bound.
    GameServer server(options, accounts, pictures, rooms);
    if (!server.listen(error))
        return fail(error);

    WebConfig web;
    web.listenAddress = options.address.toString();
    web.port = options.httpPort;
    web.gameHost = QStringLiteral("%1:%2").arg(options.advertisedHost()).arg(server.port());
    web.serverVersion = options.serverVersion;
    web.picturesFolder = pictures.folder();
    web.photosFolder = QFileInfo(options.photosFolder).absoluteFilePath();
    web.publicHost = options.advertisedHost();
    // The lambda holds server by reference; webServer is declared later and so is destroyed first.
    if (server.cluster())
        web.liveGameHost = [&server] { return server.bestGameHost(); };
    WebServer webServer(web, server.profiles());
    if (!webServer.start(error))
        return fail(error);
    // The base is known only once the web server has started, and the game server is given it
    // afterwards.
    const QString base = webServer.base();
    server.setWebBase(base);

    std::printf("qor-server %s: game server on %s:%u, web server on %s (%lld rooms, %lld pictures)\n",
                qPrintable(options.serverVersion), qPrintable(options.address.toString()), server.port(),
                qPrintable(base), qlonglong(rooms.size()), qlonglong(pictures.files().size()));
    std::printf("Clients use the web host %s:%u\n", qPrintable(options.advertisedHost()), webServer.port());
    if (server.cluster())
        std::printf("Sharing %s with the other servers (server %d)\n", qPrintable(where.shown()),
                    server.cluster()->serverId());
    std::fflush(stdout);

    // Mode 1 exits 0; any other mode exits with the restart code.
    QObject::connect(&server, &GameServer::stopRequested, &app,
                     [](int mode) { QCoreApplication::exit(mode == 1 ? 0 : kRestartExitCode); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onReloadSignal);
    // Ignored, so a write to a closed socket returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &app, [&] {
        if (g_stopSignal)
            QCoreApplication::exit(0);
        // exchange clears the flag, so one SIGHUP reloads once; a failed load leaves the current
        // rooms in place.
        if (g_reloadSignal.exchange(false)) {
            QList<RoomConfig> reloaded;
            QString reason;
            if (loadRoomsConfig(options.roomsFile, reloaded, reason)) {
                server.rooms().reload(reloaded);
                std::printf("qor-server: reloaded %lld rooms from %s\n", qlonglong(reloaded.size()),
                            qPrintable(options.roomsFile));
            } else {
                std::printf("qor-server: rooms file not reloaded: %s\n", qPrintable(reason));
            }
        }
    });
    // A signal is acted on within about 200 ms.
    signalPoll.start(200);
    const int code = app.exec();
    webServer.stop();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const int code = run(argc, argv);
    if (code == kRestartExitCode) {
        // Restart (and reboot, which restarts the server, not the machine):
        // the same program with the same arguments, in the same process.
        std::printf("qor-server: restarting\n");
        std::fflush(stdout);
        // On success execv does not return and the process image is replaced; run's objects are
        // already destroyed at this point.
        execv("/proc/self/exe", argv);
        std::perror("qor-server: restart failed");
        return 1;
    }
    return code;
}
