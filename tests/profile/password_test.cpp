// Remembered passwords: the keyring first, the owner-only settings file
// only when no keyring answers.
#include "profile/IniFile.h"
#include "support/loaded_libraries.h"
#include "support/profile_fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::testing;

namespace {

// Tests where TUserProfile keeps a remembered password and other secrets. Each fixture test builds
// a profile over a temporary folder and a FakePasswordVault state, loads and saves "qor.ini", then
// inspects both the vault's entries and the file text. The vault state is a shared_ptr held by the
// fixture, so every profile made by loaded() sees the same keyring: one profile can save and a
// fresh one can read back. Setting vault->available switches between the keyring path and the file
// fallback. The KeychainVault tests run against whatever keyring service the session offers, and
// check how the session bus is detected under environment variables set for one scope.
class PasswordTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir.path() + "/qor.ini"; }
    // Each call builds a new profile on the same folder and vault and loads it. A test can
    // therefore read back what an earlier profile saved.
    std::unique_ptr<TUserProfile> loaded()
    {
        auto p = makeTestProfile(dir.path(), vault);
        p->Load("qor.ini");
        return p;
    }
    // RememberPassword must be set for the password to be stored anywhere. The true argument to
    // Save lets failures be shown as questions.
    void saveRemembered(const QString &password)
    {
        auto p = loaded();
        p->SetUserName("alice");
        p->RememberPassword = true;
        p->Password = password;
        p->Save("qor.ini", true);
    }

    QTemporaryDir dir;
    // Shared by every profile the fixture makes, so entries, writes and available carry over
    // across loaded() calls within one test.
    std::shared_ptr<FakePasswordVault::State> vault = std::make_shared<FakePasswordVault::State>();
};

} // namespace

TEST_F(PasswordTest, KeyringKeepsThePasswordOutOfTheFile)
{
    saveRemembered("s3cret=word");
    EXPECT_EQ(vault->entries.value(TUserProfile::kPasswordKey), "s3cret=word");
    // Only the keyring holds the secret. The file is still created and kept owner-only (0600).
    EXPECT_FALSE(readAll(iniPath()).contains("s3cret"));
    EXPECT_EQ(fileMode(iniPath()), 0600);

    auto back = loaded();
    EXPECT_TRUE(back->RememberPassword);
    EXPECT_EQ(back->Password, "s3cret=word");
}

TEST_F(PasswordTest, WithoutKeyringTheOwnerOnlyFileHoldsIt)
{
    // With no keyring answering, the password falls back to the LOGIN/password key of the ini
    // file, and the file must then be owner-only.
    vault->available = false;
    saveRemembered("fallback");
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("LOGIN", "password"), "fallback");
    EXPECT_EQ(fileMode(iniPath()), 0600);
    EXPECT_EQ(loaded()->Password, "fallback");

    // Once a keyring answers, the password moves there and leaves the file.
    vault->available = true;
    auto p = loaded();
    // A plain Save, with errors hidden and nothing changed in the profile, is enough to move the
    // password.
    p->Save("qor.ini", false);
    EXPECT_EQ(vault->entries.value(TUserProfile::kPasswordKey), "fallback");
    EXPECT_FALSE(readAll(iniPath()).contains("fallback"));
    EXPECT_EQ(loaded()->Password, "fallback");
}

TEST_F(PasswordTest, ForgettingThePasswordClearsTheKeyring)
{
    saveRemembered("gone-soon");
    auto p = loaded();
    ASSERT_EQ(p->Password, "gone-soon");
    // Forgetting means clearing both the flag and the text. Save must then delete the keyring
    // entry, not merely stop reading it.
    p->RememberPassword = false;
    p->Password.clear();
    p->Save("qor.ini", false);
    EXPECT_FALSE(vault->entries.contains(TUserProfile::kPasswordKey));
    EXPECT_TRUE(loaded()->Password.isEmpty());
}

TEST_F(PasswordTest, KeyringIsNotAskedWhenNothingIsRemembered)
{
    // A stale entry is planted to show that Load does not fetch it when remember_password is
    // absent. The following Save makes no vault writes either.
    vault->entries[TUserProfile::kPasswordKey] = "stale";
    auto p = loaded(); // first run: remember_password is missing
    EXPECT_TRUE(p->Password.isEmpty());
    p->Save("qor.ini", false);
    EXPECT_EQ(vault->writes, 0);
}

TEST_F(PasswordTest, OtherSecretsFollowTheSameRule)
{
    auto p = loaded();
    // StoreSecret returns the text the file should keep. That is empty when the keyring accepted
    // the value, and the value itself when only the file can hold it.
    EXPECT_EQ(p->StoreSecret("proxy_password", "px"), ""); // the keyring took it
    EXPECT_EQ(p->ReadSecret("proxy_password", ""), "px");
    // A non-empty value already in the file wins over the keyring entry.
    EXPECT_EQ(p->ReadSecret("proxy_password", "in-file"), "in-file");
    // Storing an empty value removes the keyring entry.
    EXPECT_EQ(p->StoreSecret("proxy_password", ""), "");
    EXPECT_FALSE(vault->entries.contains("proxy_password"));

    vault->available = false;
    EXPECT_EQ(p->StoreSecret("proxy_password", "px"), "px"); // the file must keep it
    // With no keyring and an empty file value, the read gives empty rather than anything from the
    // vault.
    EXPECT_EQ(p->ReadSecret("proxy_password", ""), "");
}

TEST(KeychainVault, AnswersConsistentlyOrReportsNoKeyring)
{
    // Without a keyring service every call fails fast; with one, what was
    // written is read back and removed again.
    KeychainVault vault(QStringLiteral("QorTests"), std::chrono::seconds(5));
    // One key per process: test runs side by side share the user's keyring.
    const QString key = QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid());
    // A failed write means no usable keyring, and then no read may return a password as if it had
    // answered.
    if (!vault.write(key, QStringLiteral("probe-value"))) {
        EXPECT_FALSE(vault.read(key).answered && !vault.read(key).password.isEmpty());
        return;
    }
    // From here a keyring exists: the value must round-trip, and remove must leave nothing to
    // read.
    const auto back = vault.read(key);
    EXPECT_TRUE(back.answered);
    EXPECT_EQ(back.password, "probe-value");
    EXPECT_TRUE(vault.remove(key));
    EXPECT_TRUE(vault.read(key).password.isEmpty());
}

namespace {

// Sets an environment variable for one scope (empty: unset).
class ScopedEnv {
public:
    // Records whether the variable was set and its old value before changing it. The destructor
    // can then tell an unset variable from one set to empty.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the earlier state. Several ScopedEnv objects in one scope are restored in reverse
    // order of declaration.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Points at the caller's string, which must outlive this object. String literals do.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(KeychainVault, WithoutASessionBusNoKeyringLibraryIsLoaded)
{
    // A desktop-less session (a server, a container, a remote shell): no
    // keyring service can answer, and none of its libraries should load.
    if (testkit::libraryLoaded("libsecret"))
        GTEST_SKIP() << "an earlier test of this process loaded the keyring library";
    // An empty runtime folder holds no bus socket, so looking for one there finds nothing either.
    QTemporaryDir runtime;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", {});
    ScopedEnv display("DISPLAY", {});
    ScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Stops the test if detection still finds a bus, since the checks below rely on there being
    // none.
    ASSERT_FALSE(KeychainVault::SessionBusReachable());

    KeychainVault vault(QStringLiteral("QorTests"), std::chrono::seconds(5));
    EXPECT_FALSE(vault.write(QStringLiteral("probe"), QStringLiteral("value")));
    EXPECT_FALSE(vault.read(QStringLiteral("probe")).answered);
    EXPECT_FALSE(vault.remove(QStringLiteral("probe")));
    // The failing calls must not have loaded either library, only reported failure.
    EXPECT_FALSE(testkit::libraryLoaded("libsecret"));
    EXPECT_FALSE(testkit::libraryLoaded("libgio"));
}

TEST(KeychainVault, ASessionBusIsFoundWhereTheSessionPutsIt)
{
    QTemporaryDir runtime;
    ScopedEnv display("DISPLAY", {});
    ScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        // An address in the variable counts as reachable, whether or not a socket exists at that
        // path.
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        EXPECT_TRUE(KeychainVault::SessionBusReachable());
    }
    // The inner ScopedEnv was restored at the closing brace, so this one records and then unsets
    // the original value.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", {});
    EXPECT_FALSE(KeychainVault::SessionBusReachable());
    // A plain file named bus in XDG_RUNTIME_DIR is enough for detection to succeed.
    QFile socket(runtime.path() + "/bus");
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    EXPECT_TRUE(KeychainVault::SessionBusReachable());
}
