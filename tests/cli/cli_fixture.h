// qor-cli as its own process against a scripted loopback game server: the
// fixture starts it, plays the server from the test thread, feeds its
// standard input and collects its JSON lines, standard error and exit status.
#pragma once

#include "protocol/LogonPayload.h"
#include "protocol/QorRecords.h"
#include "support/logon_replies.h"
#include "support/loopback_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qor::test {

class CliRun : public ::testing::Test {
protected:
    // Starts qor-cli with `input` on its standard input, closed afterwards
    // unless `keepOpen` (then sendLine and endInput feed it).
    void start(QStringList arguments, const QByteArray &input, bool keepOpen = false)
    {
        arguments << "--store" << store.path();
        process.setProgram(QStringLiteral(QOR_CLI_PATH));
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
        // QProcess writes from the event loop, which this thread does not
        // run while it plays the server: hand the input over now.
        if (!input.isEmpty()) {
            process.write(input);
            ASSERT_TRUE(process.waitForBytesWritten(5000));
        }
        if (!keepOpen)
            process.closeWriteChannel();
    }
    void sendLine(const QByteArray &line)
    {
        process.write(line + '\n');
        ASSERT_TRUE(process.waitForBytesWritten(5000));
    }
    void endInput() { process.closeWriteChannel(); }
    // The next frame, confirmed, which must have `code`.
    std::unique_ptr<TQorCommand> expectFrame(ClientCode code)
    {
        auto frame = next();
        if (!frame)
            return frame;
        EXPECT_EQ(frame->Code(), uint8_t(code));
        peer.confirm(frame->Stamp());
        return frame;
    }
    QStringList serverArgs() const
    {
        return {"--server", QStringLiteral("127.0.0.1:%1").arg(peer.port()), "--user", "alice", "--password", "pw"};
    }

    // The next frame that is not a confirmation request of its own; fails the test on a timeout.
    std::unique_ptr<TQorCommand> next(int timeoutMs = 10000)
    {
        auto frame = peer.readFrame(timeoutMs);
        EXPECT_NE(frame, nullptr) << "no frame from qor-cli; stderr: " << process.readAllStandardError().constData();
        return frame;
    }
    void logOn()
    {
        ASSERT_TRUE(peer.accept(10000));
        auto logon = next();
        ASSERT_NE(logon, nullptr);
        ASSERT_TRUE(logon->IsCode(uint8_t(ClientCode::Logon)));
        answerLogon(peer, *logon, 42, "Be nice");
    }
    // Reads standard output until it holds `text`.
    bool waitForOutput(const QByteArray &text)
    {
        while (!stdoutText.contains(text)) {
            if (!process.waitForReadyRead(10000))
                return false;
            stdoutText += process.readAllStandardOutput();
        }
        return true;
    }
    int finish()
    {
        EXPECT_TRUE(process.waitForFinished(20000));
        stdoutText += process.readAllStandardOutput();
        stderrText = process.readAllStandardError();
        for (const QByteArray &line : stdoutText.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
            events.push_back(doc.object());
        }
        return process.exitCode();
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const QJsonObject &e : events)
            names << e.value("event").toString();
        return names;
    }
    QJsonObject event(const QString &name) const
    {
        for (const QJsonObject &e : events)
            if (e.value("event").toString() == name)
                return e;
        return {};
    }

    QTemporaryDir store;
    LoopbackPeer peer;
    QProcess process;
    QByteArray stdoutText, stderrText;
    std::vector<QJsonObject> events;
};

} // namespace qor::test
