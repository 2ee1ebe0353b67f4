// The logon wizard against real parts: a local web server with the hosts
// list, the scripted game server on loopback (served from a timer, so it
// answers while the wizard waits in the engine's loops), the engine on a
// manual clock (timeouts pass without real waiting) and a profile with a
// keyring fake in a temporary folder.
#pragma once

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "protocol/LogonPayload.h"
#include "support/engine_manual_clock.h"
#include "support/engine_wait.h"
#include "support/http_test_server.h"
#include "support/logon_replies.h"
#include "support/loopback_peer.h"
#include "support/profile_fakes.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qor::test {

class FormLogonFixture : public ::testing::Test {
protected:
    enum class Reply { Accept, Refuse, Silent };

    FormLogonFixture()
    {
        profile = qor::testing::makeTestProfile(dir.path(), vault);
        profile->Load(QString::fromLatin1(TUserProfile::kFileName));
        UserProfile = profile.get();
        client.Profile = profile.get();
        client.Timings.TickMs = 5;
        client.Timings.ReadWaitMs = 10;
        client.WebHost = http.hostPort();
        QorClient = &client;
        setHostsList(QStringLiteral("client_ver=1.2"));
        formLogonHooks().CreateMainWindow = [this](TFormLogon *) {
            ++mainWindowsCreated;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("FakeMainWindow"));
            return w;
        };
        QObject::connect(&serveTimer, &QTimer::timeout, [this] { serve(); });
        serveTimer.start(2);
    }

    ~FormLogonFixture() override
    {
        serveTimer.stop();
        wizard.reset();
        formLogonHooks() = FormLogonHooks();
        QorClient = nullptr;
        UserProfile = nullptr;
    }

    void setHostsList(const QString &versionLine)
    {
        http.answer("/qor/hostsa.txt",
                    QStringLiteral("127.0.0.1:%1\r\n%2\r\nserver_ver=3.1\r\n").arg(peer.port()).arg(versionLine).toLatin1(),
                    200, "text/plain");
    }

    // Creates and shows the wizard; it finds the server by itself.
    void startWizard()
    {
        wizard = std::make_unique<TFormLogon>();
        wizard->AnimationStepMs = 1;
        wizard->AnimationPauseMs = 1;
        wizard->show();
        ASSERT_TRUE(waitUntil([this] { return discoveryEnded(); }, 10000));
    }

    bool discoveryEnded() const
    {
        const QString host = wizard->eHost->currentText();
        return wizard->pcSteps->currentWidget() == wizard->tsNeedUpdate ||
               (host == QStringLiteral("QOR Server 1") || host == QStringLiteral("Unable to locate a server"));
    }

    QString page() const { return wizard->pcSteps->currentWidget()->objectName(); }

    // The scripted game server, one step per timer tick.
    void serve()
    {
        if (!peer.isAccepted()) {
            peer.accept(0);
            return;
        }
        while (std::unique_ptr<TQorCommand> frame = peer.readFrame(0)) {
            peer.confirm(frame->Stamp());
            received.push_back(frame->Code());
            if (!frame->IsCode(uint8_t(ClientCode::Logon)))
                continue;
            PayloadReader reader = frame->Reader();
            reader.read(lastLogon);
            ++logons;
            if (onLogon)
                onLogon();
            switch (reply) {
            case Reply::Accept:
                peer.send(serverFrame(ServerCode::LogonReply,
                                      logonReplyPayload(42, lastLogon.UserName.Get(), staffMessage,
                                                        lastLogon.AccountType)));
                break;
            case Reply::Refuse: {
                QByteArray text = refusal.toLatin1();
                peer.send(serverFrame(ServerCode::ServerError, char(text.size()) + text));
                break;
            }
            case Reply::Silent: waitingSilently = true; break;
            }
        }
        // No reply coming: let the engine's clock run on, 1 s per tick.
        if (waitingSilently)
            clock.advance(1000);
    }

    // Screenshots of the wizard go to /tmp for a look by eye.
    void screenshot(const QString &name) { wizard->grab().save(QStringLiteral("/tmp/formlogon_%1.png").arg(name)); }

    QTemporaryDir dir;
    std::shared_ptr<qor::testing::FakePasswordVault::State> vault =
        std::make_shared<qor::testing::FakePasswordVault::State>();
    std::unique_ptr<TUserProfile> profile;
    HttpTestServer http;
    LoopbackPeer peer;
    ManualClock clock;
    TQorClient client{&clock};
    QTimer serveTimer;
    Reply reply = Reply::Accept;
    QString staffMessage;
    QString refusal = QStringLiteral("Invalid username or password");
    std::function<void()> onLogon;
    bool waitingSilently = false;
    int logons = 0;
    std::vector<uint8_t> received; // codes of every client command, in order
    TLogonRecord lastLogon{};
    int mainWindowsCreated = 0;
    std::unique_ptr<TFormLogon> wizard;
};

} // namespace qor::test
