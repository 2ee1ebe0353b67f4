// The program's start-up and shutdown: the three globals in order, the
// settings file written at once, the command-line options, a start-up
// failure shown and ending the start, and what the end saves.
#include "app/QorProgram.h"
#include "engine/QorClient.h"
#include "media/AudioNullOutput.h"
#include "media/Sounds.h"
#include "profile/UserProfile.h"
#include "support/profile_fakes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor;

namespace {

// The program parts replace sound output with a null device and keep passwords in a shared fake
// vault under the temporary folder. Error texts are collected here instead of being shown.
class ProgramStartup : public ::testing::Test {
protected:
    QorProgramParts parts()
    {
        QorProgramParts p;
        p.MakeAudio = [] { return std::make_shared<AudioLibrary>(std::make_unique<NullAudioOutput>()); };
        p.MakeProfile = [this] { return qor::testing::makeTestProfile(dir.path(), vault); };
        p.ShowError = [this](const QString &text) { errors << text; };
        return p;
    }
    QString store() const { return dir.path() + "/store"; }
    QString iniPath() const { return store() + "/qor.ini"; }

    QTemporaryDir dir;
    std::shared_ptr<qor::testing::FakePasswordVault::State> vault =
        std::make_shared<qor::testing::FakePasswordVault::State>();
    QStringList errors;
};

TEST_F(ProgramStartup, StartCreatesTheGlobalsAndTheEndSavesWhatChanged)
{
    {
        QorProgram program(parts());
        // The two start arguments are the web host option and the store folder.
        ASSERT_TRUE(program.Start({QStringLiteral("10.0.0.5:81"), store()}));
        ASSERT_NE(Sounds, nullptr);
        ASSERT_NE(UserProfile, nullptr);
        ASSERT_NE(QorClient, nullptr);
        EXPECT_EQ(UserProfile->StoreFolder, store() + "/");
        // Loaded and written back at once.
        EXPECT_TRUE(QFileInfo::exists(iniPath()));
        // The settings file is created readable and writable by its owner only.
        EXPECT_EQ(qor::testing::fileMode(iniPath()), 0600);
        EXPECT_EQ(QorClient->ActiveProfile(), UserProfile);
        EXPECT_EQ(QorClient->WebHost, "10.0.0.5:81");
        EXPECT_TRUE(errors.isEmpty());

        // These values change after the start, so they can reach the file only through the save at
        // the end.
        UserProfile->SetUserName("zoe");
        QorClient->UseProxy = true;
        QorClient->ProxyServer = "proxy.lan";
    }
    EXPECT_EQ(Sounds, nullptr);
    EXPECT_EQ(UserProfile, nullptr);
    EXPECT_EQ(QorClient, nullptr);
    const QByteArray ini = qor::testing::readAll(iniPath());
    EXPECT_TRUE(ini.contains("zoe"));
    EXPECT_TRUE(ini.contains("proxy.lan"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ProgramStartup, WithoutTheOptionTheWebHostComesFromTheSettings)
{
    QorProgram program(parts());
    ASSERT_TRUE(program.Start({QString(), store()}));
    // With an empty host option, the web host falls back to the value from the freshly written
    // settings.
    EXPECT_EQ(QorClient->WebHost, "127.0.0.1:8080");
}

TEST_F(ProgramStartup, UnreadableSettingsFileEndsTheStartAndIsLeftAlone)
{
    // A folder where the file should be: it exists and cannot be read.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    {
        QorProgram program(parts());
        // Start fails with one error naming the file, and it leaves no profile or client global
        // behind.
        EXPECT_FALSE(program.Start({QString(), store()}));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains("qor.ini")) << errors.first().toStdString();
        EXPECT_EQ(UserProfile, nullptr);
        EXPECT_EQ(QorClient, nullptr);
    }
    // The folder in the file's place is still there afterwards, and the end adds no second error.
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
