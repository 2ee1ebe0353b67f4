// The lobby: the rooms list, joining a room, the location shown, and the
// navigation buttons.
#include "formmain_fixture.h"

#include "ui/widgets/ImageButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;

namespace
{

// Collects the text of every column of one top-level row. For an index with no item the loop stops
// at once and the list is empty.
QStringList row(QTreeWidget *list, int index)
{
    QStringList cells;
    QTreeWidgetItem *item = list->topLevelItem(index);
    for (int c = 0; item && c < list->columnCount(); ++c)
        cells << item->text(c);
    return cells;
}

} // namespace

// The four rooms have 2, 6, 4 and 2 users, so they show as Busy, Full, Quiet, Also quiet. Column 0
// counts rows from 1, while the room id is kept in the UserRole data (Busy shows "1" but holds 2).
// A room at its limit, 4 of 4 for Full, shows MAXED instead of a number.
TEST_F(FormMainFixture, LobbyFillsFromTheRoomsListMostUsersFirst)
{
    openWindow();
    TRoomRecord quiet = roomRecord(1, "Quiet", 10);
    TRoomRecord busy = roomRecord(2, "Busy", 10);
    busy.Access = raMembersOnly;
    busy.Language = rlClean;
    TRoomRecord full = roomRecord(3, "Full", 4);
    TRoomRecord alsoQuiet = roomRecord(4, "Also quiet", 10);
    serve(roomsList({{quiet, gameRecord(gsIdle, 2)},
                     {busy, gameRecord(gsVoting, 6)},
                     {full, gameRecord(gsPicture, 4)},
                     {alsoQuiet, gameRecord(gsEnding, 2)}}));

    QTreeWidget *rooms = form->findChild<QTreeWidget *>("lvRooms");
    ASSERT_TRUE(rooms);
    ASSERT_EQ(rooms->topLevelItemCount(), 4);
    EXPECT_EQ(row(rooms, 0), QStringList({"1", "Busy", "Members Only", "Clean", "voting", "6", "Busy room"}));
    EXPECT_EQ(row(rooms, 1),
              QStringList({"2", "Full", "Open House", "Dirty", "picture", "MAXED", "Full room"}));
    // Equal numbers of users keep the engine's order.
    EXPECT_EQ(row(rooms, 2).mid(0, 2), QStringList({"3", "Quiet"}));
    EXPECT_EQ(row(rooms, 3).mid(0, 2), QStringList({"4", "Also quiet"}));
    EXPECT_EQ(row(rooms, 3).at(4), "ending");
    // The id is read from the data role, because column 0 holds only the row's position.
    EXPECT_EQ(rooms->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);

    // A new list replaces the old one; an empty list empties it.
    serve(roomsList({}));
    // Serving an empty list leaves no rows.
    EXPECT_EQ(rooms->topLevelItemCount(), 0);
}

TEST_F(FormMainFixture, JoiningARoomSwitchesToTheRoomPage)
{
    openWindow();
    // The rooms list comes first, then entry to room 0, which the form shows as the lobby.
    serve({roomsList({{roomRecord(5, "Garden"), gameRecord(gsIdle, 3)},
                      {roomRecord(7, "Attic"), gameRecord(gsIdle, 9)}}),
           serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
    EXPECT_EQ(form->lLocationInfo->text(), "Lobby");
    EXPECT_EQ(form->pcDesignTabs->currentWidget(), form->tsLobby);
    // Taken here so that the checks after the join see exactly one command.
    sentCommands(); // the lobby's users

    // Choosing the second row ("Garden", fewer users) asks to join it.
    QTreeWidget *rooms = form->lvRooms;
    // Row 1 is Garden because Attic, with 9 users against 3, sorts above it.
    QTreeWidgetItem *garden = rooms->topLevelItem(1);
    ASSERT_EQ(garden->text(1), "Garden");
    rooms->setCurrentItem(garden);
    form->aRequestJoin->trigger();
    auto sent = sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->IsCode(uint8_t(ClientCode::JoinRoom)));
    // The join carries the room id 5 and not the row's position.
    EXPECT_EQ(sent[0]->ParamA(), 5);

    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId));
    EXPECT_EQ(form->pcDesignTabs->currentWidget(), form->tsRoom);
    EXPECT_EQ(form->pcCaptions->currentWidget(), form->tsIdle);
    EXPECT_EQ(form->lLocationInfo->text(), "Room: Garden");
    // Inside a room Next and Refresh are off, and the picture area offers a reload until a picture
    // arrives.
    EXPECT_FALSE(form->btNext->isEnabled());
    EXPECT_FALSE(form->btRefresh->isEnabled());
    EXPECT_EQ(form->lPictureInfo->text(), "image not loaded\nclick here to reload");
    // The room's users are asked for at once.
    sent = sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->IsCode(uint8_t(ClientCode::RequestRoomUsers)));
    EXPECT_EQ(sent[0]->ParamA(), 5);

    // Leaving shows "Lock" until the next room (the lobby) is entered.
    serve(serverFrame(ServerCode::UserLeftRoom, {}, 5, kOwnId));
    // "Lock" shows between leaving room 5 and the lobby's entry frame. Next is enabled again at
    // once.
    EXPECT_EQ(form->lLocationInfo->text(), "Lock");
    EXPECT_EQ(form->pcDesignTabs->currentWidget(), form->tsLobby);
    EXPECT_TRUE(form->btNext->isEnabled());
}

// Inside a room, Back only sends LeaveRoom for room 5 and keeps the window. In the lobby it sends
// nothing and marks the window to close towards logon. Only the next heartbeat hides it, restarts
// the wizard once and clears the client's handlers.
TEST_F(FormMainFixture, BackLeavesTheRoomButClosesTowardsTheWizardFromTheLobby)
{
    openWindow();
    enterGarden();
    form->aBack->trigger();
    auto sent = sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]->IsCode(uint8_t(ClientCode::LeaveRoom)));
    EXPECT_EQ(sent[0]->ParamA(), 5);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->CloseToLogon());

    serve(serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)); // the lobby
    sentCommands();
    form->aBack->trigger();
    EXPECT_TRUE(sentCommands().empty()); // no "/leave" from the lobby
    EXPECT_TRUE(form->CloseToLogon());
    form->tmIfaceTimer(); // the heartbeat closes the window
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(wizardRestarts, 1);
    EXPECT_FALSE(client.OnRoomsList); // the window's handlers are gone
}

// With no rooms listed Next sends nothing. With one room selected it sends a single command for
// room 5.
TEST_F(FormMainFixture, NextJoinsTheSelectedRoomAndNothingWithoutRooms)
{
    openWindow();
    form->aNext->trigger();
    EXPECT_TRUE(sentCommands().empty());

    serve(roomsList({{roomRecord(5, "Garden"), gameRecord(gsIdle, 3)}}));
    form->lvRooms->setCurrentItem(form->lvRooms->topLevelItem(0));
    form->aNext->trigger();
    auto sent = sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->ParamA(), 5);
}

TEST_F(FormMainFixture, LostConnectionClosesTowardsTheWizard)
{
    openWindow();
    enterGarden();
    // Closing the peer end of the socket makes the client see the connection as lost.
    peer.close();
    // The loss arrives through socket events, so the test waits for either sign; the wizard may
    // already have been restarted.
    ASSERT_TRUE(waitUntil([&] { return form->CloseToLogon() || wizardRestarts > 0; }));
    EXPECT_EQ(form->lvRooms->topLevelItemCount(), 0);
    EXPECT_EQ(form->lLocationInfo->text(), "Lock");
    // The heartbeat closes the window (perhaps it already has).
    form->tmIfaceTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(wizardRestarts, 1);
    // Either label text is accepted, because the window may have closed before this heartbeat or
    // during it.
    EXPECT_TRUE(form->lConnected->text() == "Disconnected" ||
                form->lConnected->text().startsWith("Disonnecte\n"));
}

// Tab leaves the input line for the rooms list, cycles through every control and returns to the
// input line. Shift+Tab reverses the order, and Return presses a focused button.
TEST_F(FormMainFixture, TabGoesFromTheInputLineToTheRoomsListAndOnThroughEveryControl)
{
    FormMainDialogs dialogs;
    int settingsOpened = 0;
    dialogs.Settings = [&](QWidget *) {
        ++settingsOpened;
        return false;
    };
    openWindow(dialogs);
    serve({roomsList({{roomRecord(5, "Garden"), gameRecord(gsIdle, 3)}}),
           serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
    form->activateWindow();
    // Activation arrives as a queued window-system event; focus needs it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->eMessage->setFocus();
    ASSERT_TRUE(form->eMessage->hasFocus());
    QTest::keyClick(form->eMessage, Qt::Key_Tab);
    EXPECT_TRUE(form->lvRooms->hasFocus());

    // Tab reaches every control of the window and comes back to the input line.
    QList<QWidget *> reached;
    // Capped at 30 presses, so a broken focus chain ends the loop instead of hanging. Each focused
    // widget is recorded before the key goes to it.
    for (int i = 0; i < 30 && !form->eMessage->hasFocus(); ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(form->eMessage->hasFocus());
    // All twelve controls must appear among the focused ones. A failure prints the object name of
    // the one that was never reached.
    for (QWidget *control : std::initializer_list<QWidget *>{
             form->lvRooms, form->btBack, form->btRefresh, form->btNext, form->btSettings, form->btMyInfo,
             form->btAbout, form->btQuit, form->btMinimize, form->btMaximize, form->btClose, form->lvUsers})
        EXPECT_TRUE(reached.contains(control)) << qPrintable(control->objectName());

    // Shift+Tab goes the other way; Enter on a focused button presses it.
    QTest::keyClick(form->eMessage, Qt::Key_Backtab, Qt::ShiftModifier);
    // Going backwards from the input line lands on the users list, the last control in the forward
    // cycle.
    EXPECT_TRUE(form->lvUsers->hasFocus());
    form->btSettings->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form->btSettings->hasFocus());
    // Return on the focused Settings button opens the injected dialog, whose false result changes
    // nothing.
    QTest::keyClick(form->btSettings, Qt::Key_Return);
    EXPECT_EQ(settingsOpened, 1);
}

// The window is built by hand on a client connected to the loopback peer, so the test can watch
// its deletion through a QPointer.
TEST_F(FormMainFixture, AWindowClosedTowardsTheWizardIsFreedAndTheWizardRestarts)
{
    client.Port = peer.port();
    client.Connect(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(peer.accept());
    client.StartReader();
    client.LoggedOn = true;
    int restarts = 0;
    QPointer<TFormMain> window = new TFormMain(&client, profile.get());
    window->RestartWizard = [&] { ++restarts; };
    window->show();
    // With no room joined, Back restarts the wizard at once, without waiting for a heartbeat.
    window->aBack->trigger(); // no room yet: straight back to the wizard
    EXPECT_EQ(restarts, 1);
    // Delivering only the deferred deletions runs the window's scheduled deleteLater, after which
    // the pointer, the client's handler and the global FormMain are all empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(client.OnRoomsList);
    EXPECT_EQ(FormMain, nullptr);
}
