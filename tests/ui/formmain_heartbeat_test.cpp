// The heartbeat: the connection time, queued user-information records (one
// dialog at a time), and the profile options it applies once per show.
#include "formmain_fixture.h"

#include <QLabel>
#include <QTextBrowser>
#include <QToolButton>

using namespace qor;
using namespace qor::test;

TEST_F(FormMainFixture, ConnectionTimeTexts)
{
    openWindow();
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0));
    client.ConnectedAt = start;
    EXPECT_EQ(form->ConnectionTimeText(start.addSecs(3723)), "Connected\r1:02:03");
    EXPECT_EQ(form->ConnectionTimeText(start.addSecs(59)), "Connected\r0:00:59");
    EXPECT_EQ(form->ConnectionTimeText(start.addDays(1).addSecs(2 * 3600 + 3 * 60 + 4)),
              "Connected\r1d 2:03:04");
    EXPECT_EQ(form->ConnectionTimeText(start.addDays(3)), "Connected\r3d 0:00:00");

    // Once the connection is gone the time stands still at the loss.
    form->UnhookEngineEvents();
    client.Disconnect();
    client.DisconnectedAt = start.addSecs(5 * 60 + 9);
    EXPECT_EQ(form->ConnectionTimeText(start.addDays(2)), "Disonnecte\r0:05:09");
}

TEST_F(FormMainFixture, UserInfoRecordsOpenOneDialogAtATime)
{
    int open = 0, shown = 0, nested = 0;
    std::vector<bool> ownFlags;
    FormMainDialogs dialogs;
    dialogs.UserInfo = [&](QWidget *, const TUserInfoRecord &record, bool own) {
        ++open;
        ++shown;
        nested = std::max(nested, open);
        ownFlags.push_back(own);
        form->tmIfaceTimer(); // the heartbeat fires while the dialog is open
        --open;
        return record.Id == kOwnId; // OK for the own record
    };
    openWindow(dialogs);
    enterGarden();
    form->tmIface->stop();
    form->tmIfaceTimer(); // the first tick applies the profile options (and redraws the chat)
    TUserInfoRecord mine{}, theirs{};
    mine.Id = kOwnId;
    theirs.Id = 3;
    client.OnUserInfo(&client, &mine);
    client.OnUserInfo(&client, &theirs);
    EXPECT_EQ(form->PendingUserInfoCount(), 2);

    form->tmIfaceTimer();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(form->PendingUserInfoCount(), 1);
    EXPECT_TRUE(form->mMessages->toPlainText().endsWith("[QOR server] Profile was updated successfully"));
    form->tmIfaceTimer();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(ownFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(form->PendingUserInfoCount(), 0);
}

TEST_F(FormMainFixture, ProfileOptionsApplyOnTheFirstHeartbeat)
{
    profile->ShowConnectedTime = true;
    profile->ShowSendButton = false;
    profile->AutoHeightGameArea = true;
    openWindow();
    form->tmIface->stop();
    form->tmIfaceTimer();
    EXPECT_TRUE(form->lConnected->isVisible());
    EXPECT_TRUE(form->lConnected->text().startsWith("Connected\n"));
    EXPECT_FALSE(form->pSend->isVisible());
    EXPECT_FALSE(form->btAutoheight->isChecked());

    // Changed options apply when asked (as after the settings dialog).
    profile->ShowSendButton = true;
    profile->AutoHeightGameArea = false;
    form->ApplyProfileOptions();
    EXPECT_TRUE(form->pSend->isVisible());
    EXPECT_TRUE(form->btAutoheight->isChecked());
}

TEST_F(FormMainFixture, AnErrorInAHeartbeatStepStopsTheHeartbeat)
{
    FormMainDialogs dialogs;
    dialogs.UserInfo = [](QWidget *, const TUserInfoRecord &, bool) -> bool {
        throw std::runtime_error("the dialog broke");
    };
    openWindow(dialogs);
    ASSERT_TRUE(form->tmIface->isActive());
    TUserInfoRecord record{};
    record.Id = 3;
    client.OnUserInfo(&client, &record);
    form->tmIfaceTimer();
    EXPECT_EQ(errors, QStringList{"the dialog broke"});
    EXPECT_FALSE(form->tmIface->isActive());
    EXPECT_EQ(form->PendingUserInfoCount(), 0); // the record was used up all the same
}
