// Pictures of the window for people to look at: the lobby, a room during the
// vote and the same room under the game's "midnight" skin, written as PNG
// files to the temporary folder (qor-formmain-*.png). The checks only make
// sure the pictures were taken.
#include "formmain_fixture.h"
#include "formmain_pictures.h"

#include "support/sound_fixtures.h"

#include "ui/widgets/ImagePanel.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;

namespace
{

// Example: "lobby" becomes qor-formmain-lobby.png in the system temporary folder.
QString shotPath(const QString &name)
{
    return QDir::temp().filePath(QStringLiteral("qor-formmain-%1.png").arg(name));
}

} // namespace

// Both screenshot tests use this fixture to fill the lobby and then play a room into its voting
// phase.
class FormMainScreenshots : public FormMainFixture
{
  protected:
    void fillLobby()
    {
        std::vector<std::pair<TRoomRecord, TGameRecord>> rooms;
        const char *names[] = {"Garden", "Attic", "Night owls", "Captain's table", "Puns only", "Beginners"};
        // Six rooms get ids 5 to 10 with room for 12 users each. Access is members-only for i = 1
        // and 4, language is clean for odd i, and users fall 12, 10, 8, 6, 4, 2.
        for (int i = 0; i < 6; ++i) {
            TRoomRecord r = roomRecord(5 + i, names[i], 12);
            r.Access = i % 3 == 1 ? raMembersOnly : raOpenHouse;
            r.Language = i % 2 ? rlClean : rlDirty;
            rooms.push_back({r, gameRecord(uint8_t(i % 6), 12 - i * 2)});
        }
        // The rooms list and lobby entry come first, so the three chat lines that follow (one
        // system, two room) land in the lobby.
        serve({roomsList(rooms), serverFrame(ServerCode::UserJoinedRoom, {}, 0, kOwnId)});
        serve({serverFrame(ServerCode::ChatMessage, MakeChatRecord("server", "", "*** Joins: me"), 0, 0, 0,
                           mkSystem),
               serverFrame(ServerCode::ChatMessage,
                           MakeChatRecord("ann", "", "hello, the rules are at www.example.org"), 0, 0, 0,
                           mkRoom),
               serverFrame(ServerCode::ChatMessage, MakeChatRecord("bob", "", "who is up for a round?"), 0, 0,
                           0, mkRoom)});
    }

    void playVote()
    {
        // Joins room 5 with three users; bob's entry alone passes true.
        serve({serverFrame(ServerCode::UserJoinedRoom, {}, 5, kOwnId),
               serverFrame(ServerCode::RoomUsers,
                           roomUsersPayload(
                               {userEntry(kOwnId, "me"), userEntry(3, "ann"), userEntry(4, "bob", true)}),
                           5)});
        // Taken right after the join, before any game state, so it records the picture area's
        // initial text.
        form->pPicture->grab().save(shotPath("picture-info"));
        TGameRecord voting = gameRecord(gsVoting, 3, 9, 14000);
        serve({gameState(5, voting),
               serverFrame(ServerCode::CaptionsForVoting,
                           captionListPayload({{"ann", "The house was not this small when we bought it"},
                                               {"bob", "Sunny with a chance of shed"},
                                               {"cy", "Minimalism, taken one step too far, then one more"}}),
                           5)});
        // Twenty heartbeats are enough for the instant download to arrive and fade in fully, which
        // the brightness check of 100 in the test relies on.
        for (int i = 0; i < 20; ++i)
            form->tmIfaceTimer(); // the picture arrives and fades in
    }
};

TEST_F(FormMainScreenshots, LobbyAndRoom)
{
    // Default dialogs, and downloads that hand over the round picture on the first poll.
    openWindow({}, instantDownloads(roundPicture()));
    fillLobby();
    // Selects the second row, so the lobby shot shows a highlighted room.
    form->lvRooms->setCurrentItem(form->lvRooms->topLevelItem(1));
    const QImage lobby = form->grab().toImage();
    ASSERT_FALSE(lobby.isNull());
    EXPECT_TRUE(lobby.save(shotPath("lobby")));

    playVote();
    EXPECT_EQ(form->PictureBrightness(), 100);
    const QImage room = form->grab().toImage();
    EXPECT_TRUE(room.save(shotPath("room")));

    // A picture-phase state with a final-round text, plus a typed caption, gives the caption shot.
    // The timer panel is then scaled to 200 by 144.
    TGameRecord final = gameRecord(gsPicture, 3, 10, 25000);
    final.FinalRoundText.Set("Final round: write your caption as a question!");
    serve(gameState(5, final));
    form->eCaption->setPlainText("Is this what they call a starter home?");
    EXPECT_TRUE(form->grab().toImage().save(shotPath("caption")));
    form->pTimeLeft->grab().toImage().scaled(200, 144).save(shotPath("timer"));

    // ann is named the winner of both the vote and the game. The winning caption travels with the
    // Winner frame, sent together with the ending state.
    TWinnerRecord w{};
    w.WinnerName.Set("ann");
    w.GameOver = 1;
    w.WinnerVoted = 1;
    w.GameWinnerName.Set("ann");
    serve({gameState(5, gameRecord(gsEnding, 3, 10, 8000)),
           serverFrame(ServerCode::Winner, MakeWinnerRecord(w, "Sunny with a chance of shed"), 5)});
    EXPECT_TRUE(form->grab().toImage().save(shotPath("winner")));
}

TEST_F(FormMainScreenshots, RoomUnderTheMidnightSkin)
{
    // The skin's .dat file goes under the test folder and its .ini under the profile's store
    // folder.
    QDir().mkpath(dir.path() + "/skins");
    ASSERT_TRUE(
        QFile::copy(testkit::soundAssetPath("skins/midnight.dat"), dir.path() + "/skins/midnight.dat"));
    QDir().mkpath(profile->StoreFolder + "skins");
    ASSERT_TRUE(QFile::copy(testkit::soundAssetPath("skins/midnight.ini"),
                            profile->StoreFolder + "skins/midnight.ini"));
    // The profile reads the skin's colours when it loads.
    profile->Skin = "midnight";
    // Saving and then loading the profile makes it read the skin's colours. The panel colour check
    // proves that the midnight .ini was picked up.
    profile->Save(QString::fromLatin1(TUserProfile::kFileName), false);
    profile->Load(QString::fromLatin1(TUserProfile::kFileName));
    ASSERT_EQ(profile->PanelColor, TUserProfile::HexToColor("#A9B7CB"));
    openWindow({}, instantDownloads(roundPicture()));
    // The window must open under the skin without reporting any error. The joined messages are
    // printed if it does not.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    fillLobby();
    playVote();
    EXPECT_TRUE(form->grab().toImage().save(shotPath("room-midnight")));
}
