// The engine's settings in "qor.ini": TCP timeouts and proxy values read,
// the proxy values written back (the password to the keyring when one
// answers), and their copy into an HTTP client.
#include "engine/QorClient.h"
#include "engine/QorError.h"
#include "profile/IniFile.h"
#include "support/engine_event_log.h"
#include "support/profile_fakes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::testing;

namespace {

// Fixture giving each test its own temporary store folder, a fake password vault that the test can
// read and switch off, and a profile built over both. Members initialise in declaration order, so
// `dir` and `vault` exist before `profile` is made from them.
class LogonSettings : public ::testing::Test {
protected:
    // The file name is appended to StoreFolder with no separator added, so this path falls inside
    // the folder only when StoreFolder already ends in one.
    QString iniPath() const { return profile->StoreFolder + "qor.ini"; }

    QTemporaryDir dir;
    std::shared_ptr<FakePasswordVault::State> vault = std::make_shared<FakePasswordVault::State>();
    std::unique_ptr<TUserProfile> profile = makeTestProfile(dir.path(), vault);
};

// With no file present, LoadSettings must create it and come back with the defaults: no read
// timeout (-1), connect timeout 0, proxy off on port 3128, no server, and the local web host on
// 8080.
TEST_F(LogonSettings, MissingFileIsWrittenWithDefaultsAndReadBack)
{
    TQorClient client;
    client.Profile = profile.get();
    client.LoadSettings();
    EXPECT_TRUE(QFileInfo::exists(iniPath()));
    EXPECT_EQ(client.ReadTimeout, -1);
    EXPECT_EQ(client.ConnectTimeout, 0);
    EXPECT_FALSE(client.UseProxy);
    EXPECT_EQ(client.ProxyPort, 3128);
    EXPECT_EQ(client.ProxyServer, "");
    EXPECT_EQ(client.WebHost, "127.0.0.1:8080");
}

TEST_F(LogonSettings, ReadsTimeoutsProxyAndWebHost)
{
    // The section names are spelled in other cases than the save test looks for ("[tcp_params]",
    // "[Proxy_Params]"), and the password sits in the file in plain text, which LoadSettings must
    // still pick up.
    writeAll(iniPath(), "[MAIN]\r\nweb_host=games.example.org:81\r\n"
                        "[tcp_params]\r\nread_timeout=5000\r\nconnect_timeout=3000\r\n"
                        "[Proxy_Params]\r\nuse_proxy=1\r\nproxy_server=proxy.lan\r\nproxy_port=8888\r\n"
                        "proxy_username=bob\r\nproxy_password=old secret\r\n");
    // The profile reloads the hand-written file so that LoadSettings sees these values rather than
    // what the profile held before the file existed.
    profile->Load("qor.ini");
    TQorClient client;
    client.Profile = profile.get();
    client.LoadSettings();
    EXPECT_EQ(client.ReadTimeout, 5000);
    EXPECT_EQ(client.ConnectTimeout, 3000);
    EXPECT_TRUE(client.UseProxy);
    EXPECT_EQ(client.ProxyServer, "proxy.lan");
    EXPECT_EQ(client.ProxyPort, 8888);
    EXPECT_EQ(client.ProxyUsername, "bob");
    EXPECT_EQ(client.ProxyPassword, "old secret");
    EXPECT_EQ(client.WebHost, "games.example.org:81");
}

TEST_F(LogonSettings, UnreadableFileRaises)
{
    // LoadSettings must throw QorError for a file it cannot open, rather than fall back to
    // defaults.
    QDir().mkpath(iniPath()); // a folder where the file should be
    TQorClient client;
    client.Profile = profile.get();
    EXPECT_THROW(client.LoadSettings(), QorError);
}

TEST_F(LogonSettings, SaveWritesTheSameSectionAndKeepsThePasswordInTheKeyring)
{
    {
        TQorClient client;
        client.Profile = profile.get();
        client.LoadSettings();
        client.UseProxy = true;
        client.ProxyServer = "10.0.0.1";
        client.ProxyPort = 3129;
        client.ProxyUsername = "alice";
        client.ProxyPassword = "s3cret";
    } // the engine writes its settings when it goes
    const QByteArray text = readAll(iniPath());
    // Exactly one proxy section in either spelling: saving replaces the section that was read
    // instead of adding a second one.
    EXPECT_EQ(text.count("[PROXY_PARAMS]") + text.count("[proxy_params]"), 1) << text.constData();
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_EQ(vault->entries.value("proxy_password"), "s3cret");
    // Owner read and write only, because the file can hold the password when no keyring answers.
    EXPECT_EQ(fileMode(iniPath()), 0600);

    // A fresh client reading the same profile gets the password back from the vault, since the
    // file no longer holds it.
    TQorClient again;
    again.Profile = profile.get();
    again.LoadSettings();
    EXPECT_TRUE(again.UseProxy);
    EXPECT_EQ(again.ProxyServer, "10.0.0.1");
    EXPECT_EQ(again.ProxyPort, 3129);
    EXPECT_EQ(again.ProxyUsername, "alice");
    EXPECT_EQ(again.ProxyPassword, "s3cret");
}

TEST_F(LogonSettings, WithoutAKeyringTheOwnerOnlyFileKeepsThePassword)
{
    // With the vault unavailable, the save has to keep the password in the file itself.
    vault->available = false;
    TQorClient client;
    client.Profile = profile.get();
    client.LoadSettings();
    client.ProxyPassword = "plain";
    client.SaveSettings();
    // The file is read back with IniFile directly, so the check does not depend on the client's
    // own reader.
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("PROXY_PARAMS", "proxy_password"), "plain");
}

TEST_F(LogonSettings, UnwritableFileGoesToTheErrorBoxAndIsIgnored)
{
    TQorClient client;
    client.Profile = profile.get();
    client.LoadSettings();
    QString shown;
    // Captures the error box text so the failed save can be seen without a window.
    client.ShowErrorBox = [&](const QString &text) { shown = text; };
    QFile::remove(iniPath());
    // A folder put in place of the removed file makes the save fail; SaveSettings must report it
    // through the box and the error log and then return normally.
    QDir().mkpath(iniPath());
    client.SaveSettings();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(client.ErrorLog().isEmpty());
    // The client is destroyed after this and saves again, so removing the folder first lets that
    // last save succeed.
    QDir(iniPath()).removeRecursively();
}

TEST(LogonApplyProxy, CopiesTheValuesAndAuthenticatesOnlyWithBothCredentials)
{
    struct Case {
        bool use;
        QString user, password;
        bool auth;
    };
    // Rows two and three show that a value made only of spaces counts as missing, so
    // authentication needs both credentials non-blank. Row four shows that with the proxy off
    // nothing is copied, not even good credentials.
    const Case cases[] = {
        {true, "bob", "pw", true},
        {true, "bob", "  ", false},
        {true, " ", "pw", false},
        {false, "bob", "pw", false},
    };
    for (const Case &c : cases) {
        TQorClient client;
        client.UseProxy = c.use;
        client.ProxyServer = "proxy.lan";
        client.ProxyPort = 8080;
        client.ProxyUsername = c.user;
        client.ProxyPassword = c.password;
        client.Timings.HttpStallMs = 1234;
        HttpClient http;
        // A stale server name checks that ApplyProxy overwrites it, clearing it to empty when the
        // proxy is off.
        http.ProxyServer = "stale";
        client.ApplyProxy(http);
        SCOPED_TRACE(c.user.toStdString() + "/" + c.password.toStdString());
        EXPECT_EQ(http.BasicAuthentication, c.auth);
        EXPECT_EQ(http.ProxyServer, c.use ? "proxy.lan" : "");
        EXPECT_EQ(http.ProxyPort, c.use ? 8080 : 0);
        EXPECT_EQ(http.ProxyUsername, c.use ? c.user : "");
        // The stall timeout is copied from Timings in every row, whether the proxy is used or not.
        EXPECT_EQ(http.StallTimeoutMs, 1234);
    }
}

} // namespace
