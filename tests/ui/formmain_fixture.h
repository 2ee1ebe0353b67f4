// The main window on a real engine logged on as user 42 "me" against a
// scripted loopback server: a profile in a temporary folder, no sound, the
// window's placement kept in a temporary settings folder. Helpers run server
// commands through the engine and read what the client sent.
#pragma once

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "support/engine_manual_clock.h"
#include "support/engine_room_payloads.h"
#include "support/engine_wait.h"
#include "support/loopback_peer.h"
#include "support/profile_fakes.h"
#include "ui/FormMain.h"
#include "ui/widgets/ImageButton.h"

#include <QScrollBar>
#include <QSettings>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor::test
{

class FormMainFixture : public ::testing::Test
{
  protected:
    static constexpr int32_t kOwnId = 42;

    FormMainFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + "/settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/settings");
        profile = testing::makeTestProfile(dir.path());
        profile->Load(QString::fromLatin1(TUserProfile::kFileName));
        client.Profile = profile.get();
        client.ProgramFolder = dir.path() + "/";
        client.Timings.TickMs = 5;
        client.Timings.ReadWaitMs = 10;
        client.Timings.RequestPauseMs = 0;
        client.UserInfo.Info.Id = kOwnId;
        client.UserInfo.Info.Name = QStringLiteral("me");
        client.OnSignal = [this](TQorClient *) { ++signalCount; };
        TFormMain::DefaultShowError = [this](const QString &text) { errors << text; };
        TFormMain::DefaultConfirm = [this](const QString &question) {
            questions << question;
            return confirmAnswer;
        };
    }

    ~FormMainFixture() override
    {
        form.reset();
        client.OnSignal = nullptr;
        TFormMain::DefaultShowError = nullptr;
        TFormMain::DefaultConfirm = nullptr;
    }

    // Connects and logs on, as far as the window cares.
    void logOn()
    {
        client.Port = peer.port();
        client.Connect(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(peer.accept());
        client.StartReader();
        client.LoggedOn = true;
        client.ConnectedAt = QDateTime::currentDateTime();
    }

    // Logs on and opens the window.
    void openWindow(const FormMainDialogs &dialogs = {}, const FormMainDownloads &downloads = {})
    {
        logOn();
        form = std::make_unique<TFormMain>(&client, profile.get(), nullptr, nullptr, dialogs, downloads);
        form->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        form->RestartWizard = [this] { ++wizardRestarts; };
        form->show();
        sentCommands(); // the creation's own requests (room users, rooms list)
    }

    // Sends the frames and a Signal after them and waits until the Signal is
    // dispatched: every frame before it has been handled by then.
    void serve(const std::vector<QByteArray> &frames)
    {
        const int before = signalCount;
        for (const QByteArray &frame : frames)
            ASSERT_TRUE(peer.send(frame));
        ASSERT_TRUE(peer.send(serverFrame(ServerCode::Signal)));
        ASSERT_TRUE(waitUntil([&] { return signalCount > before; }));
    }
    void serve(const QByteArray &frame) { serve(std::vector<QByteArray>{frame}); }

    // The commands the client sent up to now, each confirmed.
    std::vector<std::unique_ptr<TQorCommand>> sentCommands()
    {
        TQorCommandHeader marker = MakeHeader(ClientCode::Uptime);
        marker.ParamA = 987654;
        client.Enqueue(BuildCommand(marker));
        std::vector<std::unique_ptr<TQorCommand>> sent;
        for (;;) {
            std::unique_ptr<TQorCommand> frame = peer.readFrame();
            if (!frame) {
                ADD_FAILURE() << "the marker never came";
                return sent;
            }
            peer.confirm(frame->Stamp());
            if (frame->IsCode(uint8_t(ClientCode::Uptime)) && frame->ParamA() == 987654)
                return sent;
            sent.push_back(std::move(frame));
        }
    }

    QByteArray roomsList(const std::vector<std::pair<TRoomRecord, TGameRecord>> &rooms)
    {
        return serverFrame(ServerCode::RoomsList, roomsListPayload(rooms));
    }

    // The rooms list (5 "Garden", 7 "Attic"), the user in room 5 with two others.
    void enterGarden()
    {
        serve(
            {roomsList({{roomRecord(5, "Garden"), gameRecord(gsIdle, 3)},
                        {roomRecord(7, "Attic"), gameRecord(gsIdle, 1)}}),
             serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId),
             serverFrame(
                 ServerCode::RoomUsers,
                 roomUsersPayload({userEntry(kOwnId, "me"), userEntry(3, "ann"), userEntry(4, "bob")}), 5)});
        ASSERT_TRUE(client.CurrentRoom);
        sentCommands();
    }

    // Ctrl+Home and Ctrl+End pressed in `focused` scroll a long chat to its
    // ends.
    void expectCtrlHomeAndEndScrollTheChat(QWidget *focused)
    {
        // Kept by the room, so that a re-render (the options applied on a
        // heartbeat) shows them again.
        for (int i = 0; i < 200; ++i)
            client.ShowLocalLine(QStringLiteral("line %1").arg(i), "parser", mkLocal);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focused->setFocus();
        // The chat lays its lines out and scrolls to its end in posted steps.
        QScrollBar *bar = form->mMessages->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
        bar->setValue(bar->maximum() / 2);
        QTest::keyClick(focused, Qt::Key_Home, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->minimum());
        QTest::keyClick(focused, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());
    }

    QByteArray gameState(int32_t roomId, const TGameRecord &game)
    {
        return serverFrame(ServerCode::GameState, rawBytes(game), roomId);
    }

    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
    ManualClock clock;
    TQorClient client{&clock};
    LoopbackPeer peer;
    std::unique_ptr<TFormMain> form;
    QStringList errors;
    QStringList questions;     // asked through TFormMain::DefaultConfirm
    bool confirmAnswer = true; // the answer given
    int wizardRestarts = 0;
    int signalCount = 0;
};

} // namespace qor::test
