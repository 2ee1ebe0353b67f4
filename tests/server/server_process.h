// The real qor-server program started as a process in a temporary working
// folder, on free ports it picks itself (read back from its banner).
#pragma once

#include "support/server_test_client.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace qor::testkit
{

// dir is declared before process, so the folder is removed only after the process object has been
// destroyed.
struct RunningServer {
    QTemporaryDir dir;
    QProcess process;
    int gamePort = 0;
    int webPort = 0;
    QString banner;

    // Port 0 lets the server choose free ports. start() returns true only once the banner has
    // shown both ports.
    bool start(const QStringList &extra = {})
    {
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QOR_SERVER_PROGRAM),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                  QStringLiteral("--http-port"), QStringLiteral("0"),
                                  QStringLiteral("--hash-cost"), QStringLiteral("minimum")} +
                          extra);
        spinUntil(
            [&] {
                process.waitForReadyRead(50);
                banner += QString::fromUtf8(process.readAll());
                // The pattern is matched against everything read so far, because the banner can
                // arrive in pieces.
                const auto m =
                    QRegularExpression(
                        QStringLiteral("game server on [0-9.]+:(\\d+), web server on http://[0-9.]+:(\\d+)"))
                        .match(banner);
                if (m.hasMatch()) {
                    gamePort = m.captured(1).toInt();
                    webPort = m.captured(2).toInt();
                }
                // Also stops when the program has exited, so a failed start ends early instead of
                // waiting 20 seconds.
                return webPort != 0 || process.state() == QProcess::NotRunning;
            },
            20000);
        return webPort != 0;
    }
    // Reads the output until it holds `text` (lines come one by one).
    bool waitForOutput(const QString &text)
    {
        // spinUntil also returns when the process exits, so the text is checked again to tell a
        // real match from a dead server.
        return spinUntil(
            [&] {
                process.waitForReadyRead(50);
                banner += QString::fromUtf8(process.readAll());
                return banner.contains(text) || process.state() == QProcess::NotRunning;
            },
            20000) &&
               banner.contains(text);
    }
    // Asks the server to stop, then waits up to 5 seconds for it to exit.
    ~RunningServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

} // namespace qor::testkit
