// One client's commands of any code, parameters and payload against a real
// game server core (in-memory accounts, two rooms, the game phases held):
// the server answers or refuses each one, closes the connection when it
// must, and stays up for the next client.
#include "core/AccountStore.h"
#include "core/GameServer.h"
#include "core/LogonService.h"
#include "core/PasswordHash.h"
#include "core/PictureLibrary.h"
#include "core/RoundTimer.h"
#include "engine/FrameReader.h"
#include "fuzz_commands.h"
#include "protocol/LogonPayload.h"
#include "protocol/QorCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdlib>

using namespace qor;
using namespace qor::server;

namespace
{

struct World {
    QTemporaryDir dir;
    ServerOptions options;
    AccountStore accounts;
    PictureLibrary pictures;
    QList<RoomConfig> rooms;
    std::unique_ptr<GameServer> server;

    World()
    {
        initPasswordHashing();
        options.address = QHostAddress::LocalHost;
        options.gamePort = 0;
        options.hashCost = HashCost::Minimum;
        options.minPlayers = 1;
        options.limits.maxConnectionsPerAddress = 100000;
        options.limits.maxConnections = 100000;
        QString error;
        qputenv("QOR_ADMIN_PASSWORD", "adminpw");
        if (!accounts.open(QStringLiteral(":memory:"), error))
            std::abort();
        LogonService::ensureAdministrator(accounts, HashCost::Minimum, error);
        const QString pictureFolder = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictureFolder);
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(QDir(pictureFolder).filePath(QStringLiteral("p.jpg")), "JPEG");
        if (!pictures.load(pictureFolder, error))
            std::abort();
        rooms = {RoomConfig{1, QStringLiteral("Open"), QStringLiteral("all"), 20, 0, 1},
                 RoomConfig{2, QStringLiteral("Members"), QStringLiteral("members"), 2, 1, 0}};
        server = std::make_unique<GameServer>(options, accounts, pictures, rooms,
                                              [] { return std::make_unique<ManualRoundTimer>(); });
        if (!server->listen(error))
            std::abort();
    }
};

World *world = nullptr;

QByteArray frame(TQorCommandHeader header, const QByteArray &payload)
{
    static double stamp = 46000.0;
    stamp += 1.0 / 86400000.0; // every command new, so none is dropped as a resend
    header.Stamp = stamp;
    header.PayloadLength = uint16_t(payload.size());
    return QByteArray(reinterpret_cast<const char *>(&header), sizeof header) + payload;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // the server's log
    world = new World;
    return 0;
}

// Input: a logon choice, then commands (fuzz_commands.h).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, world->server->port());
    if (!client.waitForConnected(5000))
        std::abort();
    // Most commands need a logged-on user: begin as a guest, a member or the
    // administrator, and wait for the answer (the hash runs on a worker).
    const uint8_t choice = data[0] % 4;
    if (choice != 0) {
        const TLogonRecord r = choice == 1   ? MakeLogonRecord(2, QStringLiteral("guest"), {})
                               : choice == 2 ? MakeLogonRecord(1, QStringLiteral("member"), QStringLiteral("pw"))
                                             : MakeLogonRecord(1, QStringLiteral("admin"), QStringLiteral("adminpw"));
        client.write(frame(MakeHeader(ClientCode::Logon), QByteArray(reinterpret_cast<const char *>(&r), sizeof r)));
        FrameReader replies;
        bool answered = false;
        for (int i = 0; i < 400 && !answered && client.state() == QAbstractSocket::ConnectedState; ++i) {
            client.waitForBytesWritten(0);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const QByteArray bytes = client.readAll();
            replies.append(bytes.constData(), bytes.size());
            while (auto reply = replies.next())
                answered = answered || reply->Code() == uint8_t(ServerCode::LogonReply) ||
                           reply->Code() == uint8_t(ServerCode::ServerError);
        }
    }
    QByteArray wire;
    forEachFuzzCommand(data + 1, size - 1, [&](const TQorCommandHeader &header, const QByteArray &payload) {
        wire += frame(header, payload);
    });
    client.write(wire);
    // The server reads everything, answers, and sees the end of the connection.
    client.disconnectFromHost();
    for (int i = 0; i < 2000 && world->server->connectionCount() > 0; ++i) {
        if (client.state() != QAbstractSocket::UnconnectedState)
            client.waitForBytesWritten(0);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (world->server->connectionCount() > 0)
        std::abort(); // a connection the server never let go
    return 0;
}
