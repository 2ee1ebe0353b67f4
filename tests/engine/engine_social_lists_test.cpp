// The ignore list in "qor.ini" and the buddy list in "buddies.ini": what is
// read, what is written, and for whom nothing is.
#include "engine/QorClient.h"
#include "support/engine_event_log.h"
#include "support/profile_fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;

namespace {

class SocialLists : public ::testing::Test {
protected:
    SocialLists()
    {
        // The profile is built inside this test's own temporary folder, and StoreFolder is set to
        // that same folder with a trailing slash. qor.ini and buddies.ini are then both read from
        // and written to that folder.
        profile = qor::testing::makeTestProfile(folder.path());
        profile->StoreFolder = folder.path() + "/";
        client = std::make_unique<TQorClient>();
        client->Profile = profile.get();
        client->UserInfo.Info.Name = "Me";
    }

    // path gives the absolute path of a file in the temporary folder. fileText returns the file's
    // raw bytes, so the tests can match exact "\r\n" line ends and whole keys.
    QString path(const char *file) const { return folder.path() + "/" + file; }
    QByteArray fileText(const char *file) const { return qor::testing::readAll(path(file)); }

    // Declared first, so it is destroyed last. QTemporaryDir deletes the folder in its destructor,
    // after the profile and the client are gone.
    QTemporaryDir folder;
    // Members are destroyed in reverse order, so the profile outlives the client.
    // TheEngineSavesBothWhenItEnds needs this, because the client's destruction writes a settings
    // file with the profile's defaults.
    std::unique_ptr<TUserProfile> profile;
    std::unique_ptr<TQorClient> client; // destroyed before the profile
};

} // namespace

TEST_F(SocialLists, IgnoreListLivesInTheSettingsFile)
{
    // Each user has a key "ignoredusers_<name>" under [MAIN]. Loading " Bob,,CY ," trims each
    // entry, lowercases it and drops the empty ones, which gives {"bob", "cy"}. The line for
    // "other" must come through the save untouched.
    qor::testing::writeAll(path("qor.ini"), "[LOGIN]\r\nusername=Me\r\n[MAIN]\r\nignoredusers_Me= Bob,,CY ,\r\n"
                                            "ignoredusers_other=zed\r\n");
    client->LoadIgnoreList();
    EXPECT_EQ(client->IgnoreList, (QStringList{"bob", "cy"}));

    // " Dee " is stored as "dee", and "BOB" removes "bob" whatever its case, which leaves cy,dee
    // in that order. Saving rewrites only Me's key, keeps [LOGIN] and the other user's key, and
    // leaves the file readable and writable by its owner only (0600).
    client->AddIgnore(" Dee ");
    client->RemoveIgnore("BOB");
    client->SaveIgnoreList();
    const QByteArray text = fileText("qor.ini");
    EXPECT_TRUE(text.contains("ignoredusers_Me=cy,dee\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("ignoredusers_other=zed")) << text.toStdString();
    EXPECT_TRUE(text.contains("username=Me")) << text.toStdString();
    EXPECT_EQ(qor::testing::fileMode(path("qor.ini")), 0600);
}

TEST_F(SocialLists, BuddiesAreSavedAtEachChange)
{
    // No save call follows. Each AddBuddy or RemoveBuddy writes buddies.ini itself, storing the
    // name lowercased ("Ann" becomes "ann").
    client->AddBuddy("Ann");
    EXPECT_TRUE(fileText("buddies.ini").contains("buddies_Me=ann"));
    client->AddBuddy("bob");
    client->RemoveBuddy("ANN");
    EXPECT_TRUE(fileText("buddies.ini").contains("buddies_Me=bob\r\n"));

    // The list is cleared in memory first, so a "bob" found afterwards can only have come from the
    // file.
    client->BuddyList.clear();
    client->LoadBuddies();
    EXPECT_EQ(client->BuddyList, QStringList{"bob"});
    client->LoadBuddies("nobody"); // no key: an empty list
    EXPECT_TRUE(client->BuddyList.isEmpty());
}

TEST_F(SocialLists, ANameWithAnEqualsSignKeepsItsListsApartFromOthers)
{
    // "a=b" and "a" are two users; an "=" in a key would end it early.
    client->UserInfo.Info.Name = "a=b";
    // First user "a=b" saves ignore {"bob"} and buddy "ann". Then user "a" saves ignore {"cy"} and
    // buddy "dee".
    client->IgnoreList = {"bob"};
    client->SaveIgnoreList();
    client->AddBuddy("ann");
    client->UserInfo.Info.Name = "a";
    client->IgnoreList = {"cy"};
    client->SaveIgnoreList();
    // AddBuddy adds to the in-memory list and saves the whole of it under the current name.
    // Without this clear, "a" would also get "ann".
    client->BuddyList.clear();
    client->AddBuddy("dee");

    client->UserInfo.Info.Name = "a=b";
    for (int run = 0; run < 2; ++run) { // a second logon reads what the first saved
        client->LoadIgnoreList();
        client->LoadBuddies();
        EXPECT_EQ(client->IgnoreList, QStringList{"bob"});
        EXPECT_EQ(client->BuddyList, QStringList{"ann"});
        // Saving inside the loop checks that a second save replaces the key instead of adding
        // another one. The counts below then stay at two keys per file.
        client->SaveIgnoreList();
        client->SaveBuddies();
    }
    client->UserInfo.Info.Name = "a";
    client->LoadIgnoreList();
    client->LoadBuddies();
    EXPECT_EQ(client->IgnoreList, QStringList{"cy"});
    EXPECT_EQ(client->BuddyList, QStringList{"dee"});
    // Saving again rewrites the key where it stands.
    EXPECT_EQ(fileText("qor.ini").count("ignoredusers_"), 2) << fileText("qor.ini").toStdString();
    // One buddies key for "a=b" and one for "a". A split at the "=" would have merged them or
    // added more.
    EXPECT_EQ(fileText("buddies.ini").count("buddies_"), 2) << fileText("buddies.ini").toStdString();
}

TEST_F(SocialLists, ABuddyListThatCannotBeSavedIsNotReportedAsSaved)
{
    // A folder in the file's place: neither read nor written.
    ASSERT_TRUE(QDir(folder.path()).mkdir("buddies.ini"));
    // The save fails, yet the name is still added lowercased. The returned text says the change
    // holds for this session only and carries the save error.
    const QString added = client->AddBuddy("Ann");
    EXPECT_TRUE(added.startsWith("User ann added to your buddys list for this session only: Buddy list not saved:"))
        << added.toStdString();
    EXPECT_EQ(client->BuddyList, QStringList{"ann"}) << "kept for the session";
    // Removing also fails to save, and the error text is recorded in ErrorLog as well.
    const QString removed = client->RemoveBuddy("ann");
    EXPECT_TRUE(removed.startsWith("User ann removed from your buddys list for this session only:"))
        << removed.toStdString();
    EXPECT_TRUE(client->ErrorLog().join('\n').contains("Buddy list not saved"));
}

TEST_F(SocialLists, MissingFilesGiveEmptyLists)
{
    // Stale entries show that loading with no file replaces the lists with empty ones rather than
    // keeping what was there.
    client->IgnoreList = {"stale"};
    client->BuddyList = {"stale"};
    client->LoadIgnoreList();
    client->LoadBuddies();
    EXPECT_TRUE(client->IgnoreList.isEmpty());
    EXPECT_TRUE(client->BuddyList.isEmpty());
}

TEST_F(SocialLists, NobodysListsAreNeitherReadNorWritten)
{
    // The files hold keys for "none" and "<x>". Under the names "none" and "<not connected>",
    // loading must return nothing, and adding or saving must leave both files byte for byte as
    // they were.
    qor::testing::writeAll(path("qor.ini"), "[MAIN]\r\nignoredusers_none=bob\r\nignoredusers_<x>=bob\r\n");
    qor::testing::writeAll(path("buddies.ini"), "[MAIN]\r\nbuddies_none=bob\r\n");
    const QByteArray settingsBefore = fileText("qor.ini");
    for (const char *name : {"none", "<not connected>"}) {
        SCOPED_TRACE(name);
        client->UserInfo.Info.Name = name;
        client->LoadIgnoreList();
        client->LoadBuddies();
        EXPECT_TRUE(client->IgnoreList.isEmpty());
        EXPECT_TRUE(client->BuddyList.isEmpty());
        client->AddIgnore("ann");
        client->AddBuddy("ann");
        client->SaveIgnoreList();
        EXPECT_EQ(fileText("qor.ini"), settingsBefore);
        EXPECT_EQ(fileText("buddies.ini"), "[MAIN]\r\nbuddies_none=bob\r\n");
        // AddIgnore and AddBuddy still put "ann" in memory. Clearing here lets the second name
        // start from empty lists again.
        client->IgnoreList.clear();
        client->BuddyList.clear();
    }
}

TEST_F(SocialLists, GuestsKeepNothing)
{
    // Both atGuest and account type 4 are tried. Neither may create buddies.ini.
    for (uint8_t type : {uint8_t(atGuest), uint8_t(4)}) {
        client->UserInfo.AccountType = type;
        client->AddBuddy("ann");
    }
    client->UserInfo.AccountType = atGuest;
    client->AddIgnore("bob");
    // A guest's ignore list is not saved either, so no qor.ini appears.
    client->SaveIgnoreList();
    EXPECT_FALSE(QFile::exists(path("buddies.ini")));
    EXPECT_FALSE(QFile::exists(path("qor.ini")));
}

TEST_F(SocialLists, DisconnectSavesTheIgnoreListOfTheLoggedOnMember)
{
    client->IgnoreList = {"bob"};
    // Disconnect saves the ignore list only while LoggedOn is true.
    client->Disconnect(); // not logged on: nothing
    EXPECT_FALSE(QFile::exists(path("qor.ini")));
    client->LoggedOn = true;
    client->Disconnect();
    EXPECT_TRUE(fileText("qor.ini").contains("ignoredusers_Me=bob"));
}

TEST_F(SocialLists, TheEngineSavesBothWhenItEnds)
{
    client->IgnoreList = {"bob"};
    client->BuddyList = {"ann"};
    // Destroying the client writes both the ignore list and the buddy list, with no explicit save
    // call.
    client.reset();
    const QByteArray settings = fileText("qor.ini");
    EXPECT_TRUE(settings.contains("ignoredusers_Me=bob"));
    // A new settings file has the profile's defaults around the key.
    EXPECT_TRUE(settings.contains("[PROXY_PARAMS]")) << settings.toStdString();
    EXPECT_TRUE(fileText("buddies.ini").contains("buddies_Me=ann"));
}

// The lists hold a name the way the server tells users apart: letter case of
// accented letters too, and characters the wire cannot carry as "?".
TEST_F(SocialLists, ListsMatchANameTheWayTheServerDoes)
{
    // "Éve" is stored lowercased as "éve". The snowman in "Zoë☃" is stored as "?", which gives
    // "zoë?". Matching folds the case of É and Ë too, but "Eve" and "Zoe?" have different letters
    // and so do not match.
    client->AddIgnore(QStringLiteral("Éve"));
    client->AddBuddy(QStringLiteral("Zoë☃"));
    const struct {
        const char16_t *name;
        bool ignored, buddy;
    } cases[] = {
        {u"éve", true, false}, {u"ÉVE", true, false},  {u" éVe ", true, false}, {u"Eve", false, false},
        {u"ZOË?", false, true}, {u"zoë?", false, true}, {u"Zoe?", false, false},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(client->IsIgnored(name), c.ignored) << qPrintable(name);
        EXPECT_EQ(client->IsBuddy(name), c.buddy) << qPrintable(name);
    }
    // Adding a name already on the list adds no duplicate. The reply names the stored lowercase
    // form.
    EXPECT_EQ(client->AddIgnore(QStringLiteral("ÉvE")), QStringLiteral("User éve already ignored."));
    // "zoË?" matches the stored "zoë?" without regard to case, and the reply quotes the stored
    // name.
    EXPECT_EQ(client->RemoveBuddy(QStringLiteral("zoË?")), QStringLiteral("User zoë? removed from your buddys list."));
}
