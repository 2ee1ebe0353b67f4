// The way back after a dropped line, with the program's windows against a
// real qor-server core in this process: the server drops a guest's line in
// the middle of a game; the wizard's "Disconnected" page offers Reconnect,
// which logs on again under the same guest name and goes straight back to
// the room, with the game's score kept and the caption that was being typed
// still in the editor.
#include "app/WindowHooks.h"
#include "core/ClientConnection.h"
#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "server/server_game_helpers.h"
#include "support/engine_wait.h"
#include "support/profile_fakes.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormLogonHooks.h"
#include "ui/FormMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::test;
using namespace qor::testkit;

namespace {

class ProgramReconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = qor::testing::makeTestProfile(storeDir.path());
        profile->Load(QString::fromLatin1(TUserProfile::kFileName));
        UserProfile = profile.get();
        client = std::make_unique<TQorClient>();
        client->Profile = profile.get();
        client->Timings.TickMs = 5;
        client->Timings.ReadWaitMs = 10;
        client->Timings.RequestPauseMs = 1;
        client->WebHost = fx.web->base().mid(QStringLiteral("http://").size());
        QorClient = client.get();
        installWindowHooks();
        formLogonHooks().CreateInstanceGuard = nullptr; // one per program name; tests run side by side
        TFormMain::DefaultConfirm = [](const QString &) { return true; };
        wizard = std::make_unique<TFormLogon>();
        wizard->show();
        ASSERT_TRUE(waitUntil([&] { return wizard->eHost->currentText() == "QOR Server 1"; }, 20000))
            << qPrintable(wizard->lStep0Info->text());
    }
    void TearDown() override
    {
        wizard.reset();
        formLogonHooks() = FormLogonHooks();
        TFormMain::DefaultConfirm = nullptr;
        client.reset();
        QorClient = nullptr;
        UserProfile = nullptr;
    }

    TFormMain *mainWindow() const { return qobject_cast<TFormMain *>(wizard->MainWindow()); }
    int32_t roomId() const { return client->CurrentRoomId(); }
    TQorClientRoom *room() const { return client->GetCurrentRoom(); }

    ServerFixture fx{[](ServerOptions &o) { o.staffMessage.clear(); }}; // no stop on the staff message
    QTemporaryDir storeDir;
    std::unique_ptr<TUserProfile> profile;
    std::unique_ptr<TQorClient> client;
    std::unique_ptr<TFormLogon> wizard;
};

TEST_F(ProgramReconnect, ReconnectAfterTheServerDropsTheLineGoesBackToTheRoomWithCaptionAndScore)
{
    wizard->cbUserName->setEditText("gina");
    QTest::mouseClick(wizard->btTrial, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mainWindow() && client->RoomCount() > 0; }, 10000));
    const int32_t ginaId = client->UserInfo.GetId();
    client->RequestJoin(kOpenRoom);
    ASSERT_TRUE(waitUntil([&] { return roomId() == kOpenRoom; }));
    ServerTestClient &hank = fx.user(QStringLiteral("hank"));
    ASSERT_TRUE(hank.join(kOpenRoom));
    GameRound &game = fx.game(kOpenRoom);

    // Round 1: gina's caption, sent first, wins a tie and scores 1.
    game.advance();
    ASSERT_TRUE(waitUntil([&] { return room() && room()->GameState() == gsPicture; }));
    TFormMain *main = mainWindow();
    main->eCaption->setPlainText("gina one");
    main->aSendCaption->trigger();
    ASSERT_TRUE(waitUntil([&] { return main->lCaptionResult->text() == "Your caption was accepted"; }));
    const int32_t gameId = room()->GameId();
    sendCaption(hank, kOpenRoom, gameId, QStringLiteral("hank one"));
    ASSERT_TRUE(hank.waitFor(ServerCode::CaptionAccepted));
    game.advance();
    const QList<Caption> list = captionList(*hank.waitFor(ServerCode::CaptionsForVoting));
    ASSERT_TRUE(vote(hank, kOpenRoom, gameId, indexOfText(list, QStringLiteral("gina one"))));
    ASSERT_TRUE(waitUntil([&] { return room()->CaptionCount() == 2; }));
    client->SendVote(uint8_t(indexOfText(list, QStringLiteral("hank one"))));
    ASSERT_TRUE(waitUntil([&] { return main->VoteConfirmed(); }));
    game.advance();
    game.advance();
    ASSERT_EQ(game.gameScore(ginaId), 1);
    game.advance();
    game.advance();
    ASSERT_TRUE(waitUntil([&] { return room() && room()->GameState() == gsPicture && room()->GameId() != gameId; }));

    // The final round: gina is typing when the server drops her line.
    main->eCaption->setPlainText("half written");
    fx.server->context().findOnline(QStringLiteral("gina"))->connection->abort(QStringLiteral("line dropped"));
    ASSERT_TRUE(waitUntil([&] { return wizard->isVisible() && wizard->lStep1->text() == "Disconnected"; }, 10000));
    EXPECT_TRUE(wizard->btReconnect->isVisible());
    EXPECT_EQ(wizard->btReconnect->text().remove(u'&'), "Reconnect");

    // Reconnect: the same guest, back in the room, the text still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old window goes, as in the event loop
    wizard->cbUserName->setEditText("someone else");
    QTest::mouseClick(wizard->btReconnect, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mainWindow() && mainWindow()->isVisible(); }, 10000));
    EXPECT_EQ(client->UserInfo.GetName(), "gina");
    EXPECT_EQ(client->UserInfo.GetId(), ginaId);
    ASSERT_TRUE(waitUntil([&] { return roomId() == kOpenRoom && room()->GameState() == gsPicture; }, 10000));
    main = mainWindow();
    ASSERT_TRUE(waitUntil([&] { return main->pcCaptions->currentWidget() == main->tsEnterCaption; }));
    EXPECT_EQ(main->eCaption->toPlainText(), "half written");
    EXPECT_TRUE(main->eCaption->isEnabled());
    EXPECT_EQ(game.gameScore(ginaId), 1) << "the score waited";
    EXPECT_FALSE(wizard->btReconnect->isVisible());
}

} // namespace

namespace {

TEST_F(ProgramReconnect, AnotherUserLoggingOnAfterTheDropDoesNotTakeTheWayBack)
{
    wizard->cbUserName->setEditText("gina");
    QTest::mouseClick(wizard->btTrial, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mainWindow() && client->RoomCount() > 0; }, 10000));
    client->RequestJoin(kOpenRoom);
    ASSERT_TRUE(waitUntil([&] { return roomId() == kOpenRoom; }));
    fx.server->context().findOnline(QStringLiteral("gina"))->connection->abort(QStringLiteral("line dropped"));
    ASSERT_TRUE(waitUntil([&] { return wizard->isVisible() && wizard->lStep1->text() == "Disconnected"; }, 10000));
    EXPECT_EQ(wizard->Resume.RoomId, kOpenRoom) << "the way back is kept for gina";

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old window goes, as in the event loop
    wizard->cbUserName->setEditText("otto");
    QTest::mouseClick(wizard->btTrial, Qt::LeftButton); // returns once the logon is through
    EXPECT_EQ(wizard->Resume.RoomId, -1) << "otto was never in that room";
    ASSERT_TRUE(waitUntil([&] { return mainWindow() && mainWindow()->isVisible(); }, 10000))
        << qPrintable(wizard->lStep2Info->text() + " / " + wizard->lStep2ErrorInfo->text());
    EXPECT_EQ(client->UserInfo.GetName(), "otto");
}

} // namespace
