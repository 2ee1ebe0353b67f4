// Where "qor.ini" lives: the remembered store folder and the retry loops of
// WriteDefaults and Save when the folder cannot be written, with the user's
// answers supplied by the test.
#include "support/file_size_limit.h"
#include "support/profile_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>

using namespace qor;
using namespace qor::testing;

namespace {

// Drives the folder-selection paths of TUserProfile with no real dialog. The fixture replaces
// Prompts.AskYesNo and Prompts.ChooseFolder with lambdas that pop scripted replies from the
// answers and folders queues and log each question text. Each profile sits on a QSettingsStore
// file in the temporary folder, which persists a chosen store folder under config/StoreFolder, and
// remembered() reads that key back. Writes are blocked by making a regular file the parent of the
// target folder. A FileSizeLimit scope stands in for a full disk.
class StoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // good starts empty, so a test can list exactly the files a save leaves in it.
        writeAll(dir.path() + "/blocker", "a regular file");
        QDir(dir.path()).mkdir("good");
    }

    // A folder nothing can be written to, whoever runs the test: its parent is a file.
    QString blocked() const { return dir.path() + "/blocker/sub"; }
    QString good() const { return dir.path() + "/good"; }
    QString settingsPath() const { return dir.path() + "/user-settings.ini"; }

    // The folder passed in becomes StoreFolder unless the settings store already remembers one.
    std::unique_ptr<TUserProfile> profileIn(const QString &programFolder)
    {
        auto p = std::make_unique<TUserProfile>(std::make_unique<QSettingsStore>(settingsPath()),
                                                std::make_unique<FakePasswordVault>(vault), programFolder);
        // An unexpected question fails the test but still answers no, so the profile's retry loop
        // can end.
        p->Prompts.AskYesNo = [this](const QString &text) {
            questions.append(text);
            EXPECT_FALSE(answers.empty()) << "unexpected question: " << text.toStdString();
            if (answers.empty())
                return false;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        };
        // When the script runs out it returns nullopt, which the profile takes as a cancelled
        // dialog.
        p->Prompts.ChooseFolder = [this]() -> std::optional<QString> {
            EXPECT_FALSE(folders.empty()) << "unexpected folder dialog";
            if (folders.empty())
                return std::nullopt;
            auto folder = folders.front();
            folders.pop_front();
            return folder;
        };
        return p;
    }

    std::optional<QString> remembered() const
    {
        // A fresh store reads the settings file from disk, showing what was persisted rather than
        // what the profile holds in memory.
        return QSettingsStore(settingsPath()).value("config/StoreFolder");
    }

    QTemporaryDir dir;
    std::shared_ptr<FakePasswordVault::State> vault = std::make_shared<FakePasswordVault::State>();
    QStringList questions;
    std::deque<bool> answers;
    std::deque<std::optional<QString>> folders;
};

} // namespace

TEST_F(StoreFolderTest, DecliningTheFolderChangeLeavesNoFileAndReadFallbacks)
{
    auto p = profileIn(blocked());
    // The one question is whether to change folder. Declining leaves Load with the read fallbacks,
    // such as volume 255, because no file could be created.
    answers = {false};
    p->Load("qor.ini");
    ASSERT_EQ(questions.size(), 1);
    const QString prefix = "Error while creating " + blocked() + "/qor.ini with message: \n\"";
    EXPECT_TRUE(questions[0].startsWith(prefix)) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].endsWith("\"\nDo you want to change folder for saving?"));
    EXPECT_GT(questions[0].size(), prefix.size() + 45); // the system's reason stands between the quotes
    EXPECT_EQ(p->MusicVolume, 255);
    EXPECT_TRUE(p->AutoHeightGameArea);
    EXPECT_EQ(p->StoreFolder, blocked() + "/");
    EXPECT_FALSE(remembered());
}

TEST_F(StoreFolderTest, ChoosingAFolderCreatesTheFileThereAndRemembersIt)
{
    auto p = profileIn(blocked());
    answers = {true};
    folders = {"  " + good() + " "}; // trimmed, separator appended
    p->Load("qor.ini");
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(p->StoreFolder, good() + "/");
    EXPECT_EQ(remembered(), good() + "/");
    EXPECT_EQ(readAll(good() + "/qor.ini"), TUserProfile::DefaultText());
    EXPECT_EQ(p->MusicVolume, 156); // read from the new folder

    // The next run starts in the remembered folder.
    auto next = profileIn(dir.path() + "/elsewhere/");
    // Construction alone, without Load, already starts from the remembered folder.
    EXPECT_EQ(next->StoreFolder, good() + "/");
}

TEST_F(StoreFolderTest, WriteDefaultsAsksAgainUntilAFolderWorksOrTheUserCancels)
{
    {
        auto p = profileIn(blocked());
        // The first chosen folder also sits under the blocking file, so creation fails again and a
        // second question follows.
        answers = {true, true};
        folders = {dir.path() + "/blocker/other", good() + "/"};
        p->WriteDefaults("qor.ini");
        ASSERT_EQ(questions.size(), 2);
        EXPECT_TRUE(questions[1].startsWith("Error while creating " + dir.path() + "/blocker/other/qor.ini"));
        EXPECT_EQ(readAll(good() + "/qor.ini"), TUserProfile::DefaultText());
    }
    questions.clear();
    // Removing the settings file forgets the folder remembered by the first block before the
    // cancel case runs.
    QFile::remove(settingsPath());
    {
        auto p = profileIn(blocked());
        answers = {true};
        folders = {std::nullopt};
        p->WriteDefaults("qor.ini");
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(p->StoreFolder, blocked() + "/"); // unchanged by the cancel
        EXPECT_FALSE(remembered());
    }
}

TEST_F(StoreFolderTest, FailedFolderChangeStaysInEffect)
{
    // A chosen folder that still fails is kept and remembered when the user then declines. The
    // change is not undone.
    auto p = profileIn(blocked());
    answers = {true, false};
    folders = {dir.path() + "/blocker/other"};
    p->WriteDefaults("qor.ini");
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(p->StoreFolder, dir.path() + "/blocker/other/");
    EXPECT_EQ(remembered(), dir.path() + "/blocker/other/");
}

TEST_F(StoreFolderTest, SaveOffersAFolderChangeAndSavesThere)
{
    auto p = profileIn(blocked());
    p->UserName = "mover";
    // Save first tries to create the defaults, which asks once. After that is declined, the save's
    // own failure asks again.
    answers = {false, true}; // no to the defaults' question, yes to the save's
    folders = {good()};
    p->Save("qor.ini", true);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(
        questions[1].startsWith("Error while saving qor.ini to folder " + blocked() + "/ with message: \n\""))
        << questions[1].toStdString();
    EXPECT_TRUE(questions[1].endsWith("\"\nDo you want to change folder for saving?"));

    auto back = profileIn(dir.path());
    back->StoreFolder = good() + "/";
    // Loading from the new folder shows the saved user name reached it.
    back->Load("qor.ini");
    EXPECT_EQ(back->UserName, "mover");
    EXPECT_EQ(readAll(good() + "/qor.ini").left(40),
              TUserProfile::DefaultText().left(40)); // defaults came first
}

TEST_F(StoreFolderTest, SaveStopsWhenTheUserDeclinesOrCancels)
{
    // A no, or a yes followed by a cancelled dialog, both end the save with the store folder
    // unchanged. The dialog reply is consumed only after a yes.
    for (const bool yes : {false, true}) {
        questions.clear();
        auto p = profileIn(blocked());
        answers = {false, yes};
        folders = {std::nullopt};
        p->Save("qor.ini", true);
        EXPECT_EQ(questions.size(), 2);
        EXPECT_EQ(folders.empty(), yes); // the dialog opened only after a yes
        EXPECT_EQ(p->StoreFolder, blocked() + "/");
    }
}

TEST_F(StoreFolderTest, AFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    auto p = profileIn(good());
    p->UserName = "before";
    p->Save("qor.ini", true);
    const QByteArray before = readAll(good() + "/qor.ini");
    // The file is already larger than the 512-byte limit below, so rewriting it must fail.
    ASSERT_GT(before.size(), 600);

    p->UserName = "after";
    answers = {false, false};
    {
        // Within this scope writes past 512 bytes fail, as on a full disk.
        qor::testkit::FileSizeLimit full(512);
        p->Save("qor.ini", true);
        p->WriteDefaults("fresh.ini");
    }
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith("Error while saving qor.ini to folder " + good() + "/ with message: \n\""))
        << questions[0].toStdString();
    EXPECT_FALSE(questions[0].contains("\"\"")) << "the reason is named";
    EXPECT_TRUE(questions[1].startsWith("Error while creating " + good() + "/fresh.ini"));
    // The old content is intact, and no partial or temporary file remains in the folder.
    EXPECT_EQ(readAll(good() + "/qor.ini"), before);
    EXPECT_EQ(QDir(good()).entryList(QDir::Files), QStringList{"qor.ini"}) << "no short or temporary file";
}

TEST_F(StoreFolderTest, SaveWithoutErrorsShownDropsTheFailure)
{
    // The file exists but is not a file: only the save itself fails, silently.
    QDir(good()).mkdir("qor.ini");
    auto p = profileIn(good());
    p->Save("qor.ini", false);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(StoreFolderTest, RememberedFolderIsUsedWithItsSeparator)
{
    struct Case {
        const char *stored;
        QString expected;
    };
    // An empty remembered value counts as none, so the program folder is used with a separator
    // appended.
    for (const Case &c : {Case{"/data/qor/", "/data/qor/"}, {"/data/qor", "/data/qor/"}, {"", "PROGRAM"}}) {
        QSettingsStore(settingsPath()).setValue("config/StoreFolder", c.stored);
        auto p = profileIn(good());
        EXPECT_EQ(p->StoreFolder, c.expected == "PROGRAM" ? good() + "/" : c.expected) << c.stored;
    }
}

TEST_F(StoreFolderTest, NoPromptsMeansNoAndCancel)
{
    // With no prompt callbacks set, every question counts as no and every dialog as cancelled, so
    // nothing waits for input.
    TUserProfile p(std::make_unique<QSettingsStore>(settingsPath()),
                   std::make_unique<FakePasswordVault>(vault), blocked());
    p.Load("qor.ini");
    p.Save("qor.ini", true);
    // ChangeStoreFolder reports false when no folder was chosen.
    EXPECT_FALSE(p.ChangeStoreFolder());
    EXPECT_EQ(p.StoreFolder, blocked() + "/");
}

TEST_F(StoreFolderTest, SaveWithoutErrorsShownAsksNothingWhenTheFileVanishedAndCannotBeMadeAgain)
{
    // The folder went away during the run: even writing the defaults fails.
    QDir(good()).mkdir("gone");
    auto p = profileIn(good() + "/gone");
    p->Load("qor.ini");
    ASSERT_TRUE(QDir(good() + "/gone").removeRecursively());
    // A file where the folder was makes both the save and the fallback creation of defaults fail.
    writeAll(good() + "/gone", "a file where the folder was");
    p->Save("qor.ini", false);
    EXPECT_TRUE(questions.isEmpty());
}
