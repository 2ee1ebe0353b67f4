// The wizard and the main window of the program against the real bundled
// server (qor-server started on free ports): discovery through its web
// server, a refused member logon, a member and a guest logon handed over to
// the main window.
#include "app/WindowHooks.h"
#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "support/engine_wait.h"
#include "support/profile_fakes.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormLogonHooks.h"
#include "ui/FormMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;

namespace {

// Each test starts its own server process with both ports chosen by the system. It reads the web
// port from the server's merged output before it builds the profile, the client and the wizard on
// top of it.
class BundledServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setWorkingDirectory(serverDir.path());
        server.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tests log on as admin with this password, so any other password gives the refused
        // case.
        env.insert("QOR_ADMIN_PASSWORD", "chosen");
        server.setProcessEnvironment(env);
        server.start(QStringLiteral(QOR_SERVER_PROGRAM),
                     {"--port", "0", "--http-port", "0", "--hash-cost", "minimum"});
        QString banner;
        int webPort = 0;
        // Reads the output in short waits and keeps adding to it until the web server line appears
        // or the process has exited. If the process exits first, webPort stays 0 and the assertion
        // below prints the whole banner.
        waitUntil(
            [&] {
                server.waitForReadyRead(20);
                banner += QString::fromUtf8(server.readAll());
                const auto m = QRegularExpression("web server on http://[0-9.]+:(\\d+)").match(banner);
                webPort = m.hasMatch() ? m.captured(1).toInt() : 0;
                return webPort != 0 || server.state() == QProcess::NotRunning;
            },
            20000);
        ASSERT_NE(webPort, 0) << qPrintable(banner);

        profile = qor::testing::makeTestProfile(storeDir.path());
        profile->Load(QString::fromLatin1(TUserProfile::kFileName));
        // The program's globals point at the test's own objects; TearDown clears them again after
        // the wizard and the client are gone.
        UserProfile = profile.get();
        client = std::make_unique<TQorClient>();
        client->Profile = profile.get();
        client->WebHost = QStringLiteral("127.0.0.1:%1").arg(webPort);
        QorClient = client.get();
        installWindowHooks();
        formLogonHooks().CreateInstanceGuard = nullptr; // one per program name; tests run side by side
        wizard = std::make_unique<TFormLogon>();
        wizard->show();
        // Discovery through the web host has finished once the server list shows its first entry.
        ASSERT_TRUE(waitUntil([&] { return wizard->eHost->currentText() == "QOR Server 1"; }, 20000))
            << qPrintable(wizard->lStep0Info->text());
    }
    void TearDown() override
    {
        wizard.reset();
        formLogonHooks() = FormLogonHooks();
        client.reset();
        QorClient = nullptr;
        UserProfile = nullptr;
        // The server is stopped last, after every object that could talk to it has been released.
        server.terminate();
        server.waitForFinished(5000);
    }

    // Fills in the wizard's name and password, then clicks the given action button, either login
    // or trial.
    void logOn(QWidget *button, const QString &name, const QString &password)
    {
        wizard->cbUserName->setEditText(name);
        wizard->ePassword->setText(password);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir serverDir;
    QTemporaryDir storeDir;
    QProcess server;
    std::unique_ptr<TUserProfile> profile;
    std::unique_ptr<TQorClient> client;
    std::unique_ptr<TFormLogon> wizard;
};

TEST_F(BundledServer, RefusedThenMemberThenGuest)
{
    EXPECT_EQ(wizard->pcSteps->currentWidget(), wizard->tsStep1);

    // A wrong password leaves an error text and no main window. Back is clicked before the next
    // try.
    logOn(wizard->btLogin, "admin", "not-the-password");
    EXPECT_EQ(wizard->lStep2Info->text(), "Could not connect to server");
    EXPECT_FALSE(wizard->lStep2ErrorInfo->text().isEmpty());
    EXPECT_EQ(wizard->MainWindow(), nullptr);
    wizard->grab().save("/tmp/formlogon_bundled_refused.png");
    QTest::mouseClick(wizard->btBack, Qt::LeftButton);

    logOn(wizard->btLogin, "admin", "chosen");
    ASSERT_TRUE(client->LoggedOn) << qPrintable(wizard->lStep2ErrorInfo->text());
    // When the server sends a staff message, the wizard needs a click on Next/Cancel before the
    // test looks for the main window.
    if (!client->StaffMessage.trimmed().isEmpty())
        QTest::mouseClick(wizard->btNextCancel, Qt::LeftButton);
    QPointer<TFormMain> main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(client->UserInfo.GetName(), "admin");
    // The lobby fills from the server's rooms.
    EXPECT_TRUE(waitUntil([&] { return client->RoomCount() > 0; }, 10000));

    // Back in the lobby: the main window's heartbeat closes it towards the wizard.
    main->aBack->trigger();
    // The test waits until the wizard is visible and its host list has filled again before the
    // guest logon.
    ASSERT_TRUE(waitUntil([&] { return wizard->isVisible() && wizard->eHost->currentText() == "QOR Server 1"; },
                          20000));
    // The trial button logs on as a guest named visitor, with an empty password.
    logOn(wizard->btTrial, "visitor", "");
    ASSERT_TRUE(client->LoggedOn) << qPrintable(wizard->lStep2ErrorInfo->text());
    if (!client->StaffMessage.trimmed().isEmpty())
        QTest::mouseClick(wizard->btNextCancel, Qt::LeftButton);
    main = qobject_cast<TFormMain *>(wizard->MainWindow());
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(wizard->isVisible());
}

} // namespace
