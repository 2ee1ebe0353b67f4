// Everything an operator can set on the command line, with the defaults that
// make a bare `qor-server` playable on one machine. Plain data: built once by
// main (or a test) and then read by every part of the server.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace qor::server
{

struct PhaseLengths {
    int prepareMs = 5000;
    int pictureMs = 60000;
    int votingMs = 30000;
    int captionsMs = 8000;
    int endingMs = 8000;
};

struct ServerLimits {
    int maxPayload = 4096;         // larger frames end the connection
    int maxChatText = 1000;        // characters of one chat line
    double commandsPerSecond = 20; // sustained rate per connection
    int commandBurst = 40;         // commands allowed at once
    int maxRateViolations = 50;    // then the connection is closed
    int maxProtocolErrors = 5;     // malformed commands before disconnect
    int maxConnectionsPerAddress = 8;
    int maxConnections = 1000;
    qint64 maxWriteQueueBytes = 1 << 20; // a reader this far behind is dropped
    int logonTimeoutMs = 60000;          // to send a Logon after connecting
    int rejoinWindowMs = 120000;         // a dropped player's seat, caption, vote and score wait this long
};

enum class HashCost { Interactive, Moderate, Minimum };

struct ServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 gamePort = 7080;
    quint16 httpPort = 8080;
    QString publicHost; // host name clients use; empty = the address
    QString databasePath = QStringLiteral("qor-server.db"); // or a postgresql:// address
    QString roomsFile = QStringLiteral("rooms.ini");
    QString picturesFolder = QStringLiteral("pictures");
    QString photosFolder = QStringLiteral("photos");
    PhaseLengths phases;
    int roundsPerGame = 5;
    int minPlayers = 2;
    QString staffMessage;
    QString finalRoundText = QStringLiteral("Final round! The round winner's points count double.");
    bool autoRegister = true; // a member logon with an unknown name creates the account
    HashCost hashCost = HashCost::Interactive;
    ServerLimits limits;
    QString serverVersion = QStringLiteral("1.0");
    int heartbeatMs = 2000; // on a shared database; silent three times as long = gone

    // The host clients are told to connect to: publicHost, or the listen
    // address, or 127.0.0.1 when listening on every address.
    QString advertisedHost() const;
};

// Parses the command line (args[0] is the program). Returns false with a
// message for bad values; `help` is set when --help or --version was asked.
bool parseServerOptions(const QStringList &args, ServerOptions &options, QString &error, QString &helpText);

} // namespace qor::server
