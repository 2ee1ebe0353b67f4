// The programs end to end: qor-server started as a process, qor-cli run
// against its web host with a script on standard input.
#include "server_fixture.h"
#include "server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

using namespace qor;
using namespace qor::testkit;

namespace
{

// Runs qor-cli with the script; returns its JSON event lines.
QList<QJsonObject> runCli(const RunningServer &server, const QStringList &args, const QString &script,
                          int &exitCode, QByteArray &output)
{
    QTemporaryDir store;
    QProcess cli;
    cli.start(QStringLiteral(QOR_CLI_PROGRAM),
              QStringList{QStringLiteral("--web-host"), QStringLiteral("127.0.0.1:%1").arg(server.webPort),
                          QStringLiteral("--store"), store.path()} +
                  args);
    cli.write(script.toUtf8());
    cli.closeWriteChannel();
    spinUntil([&] { return cli.state() == QProcess::NotRunning; }, 30000);
    exitCode = cli.exitCode();
    QList<QJsonObject> events;
    output = cli.readAllStandardOutput() + cli.readAllStandardError();
    for (const QByteArray &line : output.split('\n'))
        if (!line.trimmed().isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    return events;
}

bool has(const QList<QJsonObject> &events, const std::function<bool(const QJsonObject &)> &match)
{
    return std::any_of(events.begin(), events.end(), match);
}

} // namespace

// qor-cli dispatches one received command per 61 ms tick: the waits give
// the join time to arrive before the chat line names the room.
TEST(ServerWithCli, GuestJoinsChatsAndIsRefusedTheMembersRoom)
{
    RunningServer server;
    ASSERT_TRUE(server.start());
    int exitCode = -1;
    QByteArray output;
    const auto events =
        runCli(server, {QStringLiteral("--user"), QStringLiteral("clara"), QStringLiteral("--guest")},
               QStringLiteral(
                   ":rooms\n:wait 500\n:join 3\n:wait 300\n:join 1\n:wait 1000\nhello there\n:wait 1000\n"),
               exitCode, output);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(has(events, [](const QJsonObject &e) {
        return e[QStringLiteral("event")] == QStringLiteral("OnLogon") &&
               e[QStringLiteral("user")] == QStringLiteral("clara");
    })) << output.constData();
    EXPECT_TRUE(has(events, [](const QJsonObject &e) {
        return e[QStringLiteral("event")] == QStringLiteral("OnMessage") &&
               e[QStringLiteral("kind")].toInt() == mkError &&
               e[QStringLiteral("text")] == QStringLiteral("The room Members Lounge is for members only");
    })) << output.constData();
    EXPECT_TRUE(has(events, [](const QJsonObject &e) {
        return e[QStringLiteral("event")] == QStringLiteral("OnRoomEntered") &&
               e[QStringLiteral("room")].toInt() == 1;
    })) << output.constData();
    EXPECT_TRUE(has(events, [](const QJsonObject &e) {
        return e[QStringLiteral("event")] == QStringLiteral("OnMessage") &&
               e[QStringLiteral("kind")].toInt() == mkRoom &&
               e[QStringLiteral("from")] == QStringLiteral("clara") &&
               e[QStringLiteral("text")] == QStringLiteral("hello there");
    })) << output.constData();
}
