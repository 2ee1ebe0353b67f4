/*
 * Turns the command line into a ServerOptions and names the host clients are told to use.
 * parseServerOptions starts from the values already in the struct, so only options actually given
 * change them; every number passes through readInt, which checks its range and leaves the target
 * untouched when the option is absent. The first bad value stops parsing with a message in error
 * and a false result. --help or --version fill helpText and return true before any value is read,
 * leaving the struct as it was.
 */
#include "core/ServerOptions.h"

#include <QCommandLineParser>
#include <QNetworkInterface>

namespace qor::server
{

QString ServerOptions::advertisedHost() const
{
    if (!publicHost.isEmpty())
        return publicHost;
    // On a wildcard address the first non-loopback IPv4 address of the machine's interfaces is
    // named; the order is whatever QNetworkInterface reports.
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4) {
        // Listening on every address: name the first LAN address, so other
        // machines can reach the pictures too.
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        // With no such address, only clients on this machine can use the advertised host.
        return QStringLiteral("127.0.0.1");
    }
    // A specific listen address is advertised as is.
    return address.toString();
}

namespace
{

// An absent option returns true with out unchanged, so the caller's default stands. Text that is
// not a whole number, or lies outside minimum..maximum, sets an error naming the option and its
// range: --port 70000 gives "--port: expected a number from 0 to 65535".
bool readInt(const QCommandLineParser &p, const QString &name, int minimum, int maximum, int &out,
             QString &error)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < minimum || v > maximum) {
        error = QStringLiteral("--%1: expected a number from %2 to %3").arg(name).arg(minimum).arg(maximum);
        return false;
    }
    out = v;
    return true;
}

} // namespace

bool parseServerOptions(const QStringList &args, ServerOptions &o, QString &error, QString &helpText)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "QOR - Snapquill game server and web server\n\n"
        "One server: the accounts live in an SQLite file (--database, default qor-server.db).\n"
        "Several servers: give each the same PostgreSQL database,\n"
        "  --database postgresql://USER@HOST:PORT/DB (or set QOR_DATABASE_URL),\n"
        "and its own ports. They share accounts, ranks, tokens and bans, find each other's\n"
        "players (/whereis, /whois, private messages), allow one session per account, and\n"
        "every hosts list names the live server with the fewest players first. Keep passwords\n"
        "out of the address: PGPASSWORD or ~/.pgpass."));
    p.addHelpOption();
    p.addVersionOption();
    // Only a few options carry parser defaults; the rest have none, so isSet alone tells whether
    // the operator gave them.
    p.addOptions({
        {QStringLiteral("address"),
         QStringLiteral("Address to listen on; 0.0.0.0 for the LAN (default 127.0.0.1)."),
         QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Game (TCP) port (default 7080; 0 picks a free one)."),
         QStringLiteral("port"), QStringLiteral("7080")},
        {QStringLiteral("http-port"), QStringLiteral("Web server port (default 8080; 0 picks a free one)."),
         QStringLiteral("port"), QStringLiteral("8080")},
        {QStringLiteral("public-host"),
         QStringLiteral("Host name clients use to reach this server (default: the address)."),
         QStringLiteral("host")},
        {QStringLiteral("database"),
         QStringLiteral("Accounts database: an SQLite file, or postgresql://USER@HOST:PORT/DB to share it "
                        "with other servers (default: QOR_DATABASE_URL, else qor-server.db)."),
         QStringLiteral("file|url")},
        {QStringLiteral("heartbeat-ms"),
         QStringLiteral("With PostgreSQL: how often this server reports itself alive (default 2000); a "
                        "server silent three times as long is dropped and its players are free."),
         QStringLiteral("ms")},
        {QStringLiteral("rooms"), QStringLiteral("Rooms file (written with sample rooms when missing)."),
         QStringLiteral("file"), o.roomsFile},
        {QStringLiteral("pictures"),
         QStringLiteral("Folder of round pictures (filled with our own when empty)."),
         QStringLiteral("folder"), o.picturesFolder},
        {QStringLiteral("photos"), QStringLiteral("Folder for uploaded user photos."),
         QStringLiteral("folder"), o.photosFolder},
        {QStringLiteral("prepare-seconds"), QStringLiteral("Length of the prepare phase (default 5)."),
         QStringLiteral("s")},
        {QStringLiteral("picture-seconds"),
         QStringLiteral("Length of the caption-writing phase (default 60)."), QStringLiteral("s")},
        {QStringLiteral("voting-seconds"), QStringLiteral("Length of the voting phase (default 30)."),
         QStringLiteral("s")},
        {QStringLiteral("captions-seconds"), QStringLiteral("How long the results are shown (default 8)."),
         QStringLiteral("s")},
        {QStringLiteral("ending-seconds"), QStringLiteral("How long the winner is shown (default 8)."),
         QStringLiteral("s")},
        {QStringLiteral("rounds"),
         QStringLiteral("Rounds per game, the last is the final round (default 5)."), QStringLiteral("n")},
        {QStringLiteral("min-players"),
         QStringLiteral("Players a room needs before a game starts (default 2)."), QStringLiteral("n")},
        {QStringLiteral("staff-message"), QStringLiteral("Message shown to every user after logon."),
         QStringLiteral("text")},
        {QStringLiteral("final-round-text"), QStringLiteral("Instruction shown in the final round."),
         QStringLiteral("text")},
        {QStringLiteral("no-auto-register"),
         QStringLiteral("Refuse member logons with unknown names instead of creating the account.")},
        {QStringLiteral("max-per-address"),
         QStringLiteral("Connections allowed from one address (default 8)."), QStringLiteral("n")},
        {QStringLiteral("max-connections"), QStringLiteral("Connections allowed in all (default 1000)."),
         QStringLiteral("n")},
        {QStringLiteral("commands-per-second"),
         QStringLiteral("Sustained commands a second per connection (default 20)."), QStringLiteral("n")},
        {QStringLiteral("hash-cost"),
         QStringLiteral("Password hash cost: interactive (default), moderate or minimum."),
         QStringLiteral("cost")},
    });
    // Unknown options and missing values make parse fail with the parser's own message.
    if (!p.parse(args)) {
        error = p.errorText();
        return false;
    }
    // Checked before any value, so a bad value given together with --help or --version is not
    // reported.
    if (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("version"))) {
        helpText = p.isSet(QStringLiteral("help")) ? p.helpText()
                                                   : QStringLiteral("qor-server %1\n").arg(o.serverVersion);
        return true;
    }
    if (p.isSet(QStringLiteral("address"))) {
        QHostAddress a;
        // setAddress accepts only IP literals; a host name is refused here.
        if (!a.setAddress(p.value(QStringLiteral("address")))) {
            error = QStringLiteral("--address: not an IP address");
            return false;
        }
        o.address = a;
    }
    // Read into int locals because readInt writes int; the 0 to 65535 range makes the cast to
    // quint16 lossless, and 0 lets the system pick a free port.
    int port = o.gamePort, httpPort = o.httpPort;
    if (!readInt(p, QStringLiteral("port"), 0, 65535, port, error) ||
        !readInt(p, QStringLiteral("http-port"), 0, 65535, httpPort, error))
        return false;
    o.gamePort = quint16(port);
    o.httpPort = quint16(httpPort);
    if (p.isSet(QStringLiteral("public-host")))
        o.publicHost = p.value(QStringLiteral("public-host"));
    // --database wins over QOR_DATABASE_URL; an empty variable counts as unset, and with neither
    // the default file name stays.
    if (p.isSet(QStringLiteral("database")))
        o.databasePath = p.value(QStringLiteral("database"));
    else if (!qEnvironmentVariableIsEmpty("QOR_DATABASE_URL"))
        o.databasePath = qEnvironmentVariable("QOR_DATABASE_URL");
    if (!readInt(p, QStringLiteral("heartbeat-ms"), 50, 600000, o.heartbeatMs, error))
        return false;
    // These three options carry the struct's current values as parser defaults, so value returns
    // either the given text or the value already there.
    o.roomsFile = p.value(QStringLiteral("rooms"));
    o.picturesFolder = p.value(QStringLiteral("pictures"));
    o.photosFolder = p.value(QStringLiteral("photos"));
    // Pairs each phase option with its millisecond field so one loop reads all five.
    struct {
        const char *name;
        int *ms;
    } phases[] = {{"prepare-seconds", &o.phases.prepareMs},
                  {"picture-seconds", &o.phases.pictureMs},
                  {"voting-seconds", &o.phases.votingMs},
                  {"captions-seconds", &o.phases.captionsMs},
                  {"ending-seconds", &o.phases.endingMs}};
    for (auto &ph : phases) {
        // The current length in whole seconds is the fallback: pictureMs 60000 gives 60, written
        // back as 60000 when the option is absent, while --picture-seconds 90 stores 90000.
        int s = *ph.ms / 1000;
        if (!readInt(p, QLatin1String(ph.name), 1, 3600, s, error))
            return false;
        *ph.ms = s * 1000;
    }
    // Short-circuit evaluation stops at the first failure, leaving that option's message in error.
    if (!readInt(p, QStringLiteral("rounds"), 1, 100, o.roundsPerGame, error) ||
        !readInt(p, QStringLiteral("min-players"), 1, 1000, o.minPlayers, error) ||
        !readInt(p, QStringLiteral("max-per-address"), 1, 100000, o.limits.maxConnectionsPerAddress, error) ||
        !readInt(p, QStringLiteral("max-connections"), 1, 100000, o.limits.maxConnections, error))
        return false;
    // commandsPerSecond is a double; it passes through an int for readInt and is written back as a
    // whole number.
    int rate = int(o.limits.commandsPerSecond);
    if (!readInt(p, QStringLiteral("commands-per-second"), 1, 100000, rate, error))
        return false;
    o.limits.commandsPerSecond = rate;
    // The burst is raised to twice the rate but never lowered: a rate of 50 makes it 100, while
    // the default 20 leaves 40.
    o.limits.commandBurst = qMax(o.limits.commandBurst, rate * 2);
    if (p.isSet(QStringLiteral("staff-message")))
        o.staffMessage = p.value(QStringLiteral("staff-message"));
    if (p.isSet(QStringLiteral("final-round-text")))
        o.finalRoundText = p.value(QStringLiteral("final-round-text"));
    // Always set from the flag, so any earlier value in the struct is overwritten.
    o.autoRegister = !p.isSet(QStringLiteral("no-auto-register"));
    if (p.isSet(QStringLiteral("hash-cost"))) {
        const QString c = p.value(QStringLiteral("hash-cost"));
        // The match is exact and case-sensitive; any other word is an error.
        if (c == QLatin1String("interactive"))
            o.hashCost = HashCost::Interactive;
        else if (c == QLatin1String("moderate"))
            o.hashCost = HashCost::Moderate;
        else if (c == QLatin1String("minimum"))
            o.hashCost = HashCost::Minimum;
        else {
            error = QStringLiteral("--hash-cost: expected interactive, moderate or minimum");
            return false;
        }
    }
    return true;
}

} // namespace qor::server
