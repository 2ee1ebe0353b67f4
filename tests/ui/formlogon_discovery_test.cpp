// The wizard's first steps: finding the server through the hosts list, the
// version check with the new-version page and its animation, a failed
// discovery and its retry, and the proxy panel.
#include "formlogon_fixture.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormLogonAnimation.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace qor;
using namespace qor::test;

namespace {

// A named subclass gives these tests their own suite name on top of the shared logon fixture.
class FormLogonDiscovery : public FormLogonFixture {};

TEST_F(FormLogonDiscovery, FirstStartFindsTheServerAndShowsAnEmptyLogin)
{
    startWizard();
    EXPECT_EQ(wizard->windowTitle(), "Login to server");
    EXPECT_EQ(page(), "tsStep1");
    EXPECT_EQ(wizard->lStep1->text(), "Step 1");
    EXPECT_EQ(wizard->lStep1Descr->text(), "Enter login information");
    EXPECT_TRUE(wizard->eHost->isEnabled());
    EXPECT_FALSE(wizard->eHost->isEditable());
    // The default hosts list served by the fixture yields exactly one host entry.
    EXPECT_EQ(wizard->eHost->count(), 1);
    EXPECT_EQ(wizard->cbUserName->count(), 0);
    EXPECT_TRUE(wizard->cbUserName->currentText().isEmpty());
    EXPECT_FALSE(wizard->cbRememberPassword->isChecked());
    EXPECT_TRUE(wizard->ePassword->text().isEmpty());
    // WizardActive is set while the wizard runs.
    EXPECT_TRUE(WizardActive);
    EXPECT_EQ(client.Host, "127.0.0.1");
    // Discovery resolved to the fixture's scripted peer, so its listening port became the client's
    // port.
    EXPECT_EQ(client.Port, peer.port());
    // The hosts list is fetched exactly once for a start.
    EXPECT_EQ(http.hits("/qor/hostsa.txt"), 1);
    // Step 0 handed over to Continue and keeps it disabled while step 1 shows.
    EXPECT_EQ(wizard->btStep0->action(), wizard->aToStep1);
    screenshot("step1");
    // The page is switched by hand only to capture the proxy page for the screenshot.
    wizard->pcSteps->setCurrentWidget(wizard->tsStep0);
    screenshot("step0");
}

TEST_F(FormLogonDiscovery, RememberedNamesAndPasswordFillTheLogin)
{
    // One remembered login name plus the current user name give the two combo entries, with the
    // current name selected.
    profile->AddLoginName("carol");
    profile->SetUserName("bob");
    profile->RememberPassword = true;
    profile->Password = "s3cret";
    startWizard();
    ASSERT_EQ(wizard->cbUserName->count(), 2);
    EXPECT_EQ(wizard->cbUserName->currentText(), "bob");
    EXPECT_TRUE(wizard->cbRememberPassword->isChecked());
    EXPECT_EQ(wizard->ePassword->text(), "s3cret");
    EXPECT_EQ(wizard->ePassword->echoMode(), QLineEdit::Password);
}

TEST_F(FormLogonDiscovery, VersionDecidesBetweenLoginAndTheNewVersionPage)
{
    struct Case {
        const char *line;
        const char *page;
    };
    // The tests expect the key to match regardless of case, versions 1.1 and 1.2 to lead to the
    // login page, and 1.3 to lead to the new-version page.
    for (const Case &c : {Case{"client_ver=1.2", "tsStep1"}, Case{"CLIENT_VER=1.1", "tsStep1"},
                          Case{"client_ver=1.3", "tsNeedUpdate"}}) {
        SCOPED_TRACE(c.line);
        setHostsList(QString::fromLatin1(c.line));
        startWizard();
        EXPECT_EQ(page(), c.page);
        // Actions are suspended exactly when the new-version page shows.
        EXPECT_EQ(wizard->ActionsSuspended(), QString::fromLatin1(c.page) == "tsNeedUpdate");
        // Reset before the next case so that startWizard builds a fresh wizard from the new hosts
        // list.
        wizard.reset();
    }
}

TEST_F(FormLogonDiscovery, TheNewVersionPicturesAreDrawnOnlyWhenThePageShows)
{
    startWizard();
    ASSERT_EQ(page(), "tsStep1");
    // The pictures are created only when the page is first shown, so before that every pointer is
    // null and the panel has no labels.
    for (QLabel *picture : {wizard->Image1, wizard->Image2, wizard->Image3, wizard->Image4, wizard->Image5,
                            wizard->Image6})
        EXPECT_EQ(picture, nullptr);
    EXPECT_TRUE(wizard->Panel1->findChildren<QLabel *>().isEmpty());

    const QSize before = wizard->size();
    wizard->ShowNeedUpdate();
    EXPECT_EQ(page(), "tsNeedUpdate");
    // Creating the pictures must not resize the wizard.
    EXPECT_EQ(wizard->size(), before);
    for (QLabel *picture : {wizard->Image3, wizard->Image4, wizard->Image2}) {
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
        EXPECT_TRUE(picture->isVisible());
        // Each picture lies completely within the panel's rectangle.
        EXPECT_TRUE(wizard->Panel1->rect().contains(picture->geometry()));
    }
}

TEST_F(FormLogonDiscovery, NewVersionPageNamesTheVersionSuspendsActionsAndAnimates)
{
    setHostsList("client_ver=1.3");
    startWizard();
    ASSERT_EQ(page(), "tsNeedUpdate");
    EXPECT_EQ(wizard->lUpdTextEnd->text(), "to download the latest version 1.3.");
    EXPECT_TRUE(wizard->JvLinkLabel1->text().contains(http.hostPort() + "/download.php"));
    // Login and Exit stay disabled while the new-version page is up.
    EXPECT_FALSE(wizard->aLogin->isEnabled());
    EXPECT_FALSE(wizard->aExit->isEnabled());
    // Triggered anyway (a shortcut, a stray signal): nothing runs.
    wizard->aToStep0->setEnabled(true);
    wizard->aToStep0->trigger();
    EXPECT_EQ(page(), "tsNeedUpdate");

    // Three passes: each ends with its own picture, and they stay shown.
    ASSERT_NE(wizard->Animation(), nullptr);
    // The longer timeout covers three full animation passes.
    ASSERT_TRUE(waitUntil([&] { return wizard->Animation()->PassesDone() >= 3; }, 10000));
    pumpEvents(20);
    // Each of the three passes leaves its final picture visible.
    EXPECT_TRUE(wizard->Image1->isVisible());
    EXPECT_TRUE(wizard->Image6->isVisible());
    EXPECT_TRUE(wizard->Image5->isVisible());
    screenshot("need_update");
}

// Catches what the page asks the desktop to open, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs received by the handler, in the order they arrived.
    QList<QUrl> opened;
public slots:
    // Named to match the slot name passed to setUrlHandler; the moc include at the end of the file
    // makes it callable by name.
    void open(const QUrl &url) { opened << url; }
};

TEST_F(FormLogonDiscovery, DownloadLinkOpensTheWebServersPageOnly)
{
    startWizard();
    // A web host written with its scheme keeps it.
    client.WebHost = QStringLiteral("https://qor.example.org/");
    UrlCatcher catcher;
    // Every scheme the link could use is redirected, so no attempt reaches a real browser or file
    // viewer.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    EXPECT_EQ(TFormLogon::DownloadUrl(), "https://qor.example.org/download.php");
    emit wizard->JvLinkLabel1->linkActivated(TFormLogon::DownloadUrl());
    // A link with another target must be refused; the single caught URL shows only the download
    // page got through.
    emit wizard->JvLinkLabel1->linkActivated("file:///etc/passwd");
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl("https://qor.example.org/download.php"));
}

TEST_F(FormLogonDiscovery, AnimationPathFollowsTheAddressBarToTheButton)
{
    // The path advances 4 in x at each point and at most 4 in y, so from x 20 to x 300 it takes 70
    // steps over 71 points.
    const std::vector<QPoint> path = TFormLogonAnimation::PassPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), QPoint(20, 62));
    EXPECT_EQ(path.back(), QPoint(300, 58));
    EXPECT_NE(std::find(path.begin(), path.end(), QPoint(44, 38)), path.end());
    EXPECT_NE(std::find(path.begin(), path.end(), QPoint(280, 38)), path.end());
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_EQ(path[i].x() - path[i - 1].x(), 4) << i;
        EXPECT_LE(std::abs(path[i].y() - path[i - 1].y()), 4) << i;
    }
    EXPECT_EQ(TFormLogonAnimation::PassEnd(1), QPoint(304, 62));
    EXPECT_EQ(TFormLogonAnimation::PassEnd(2), QPoint(302, 60));
    EXPECT_EQ(TFormLogonAnimation::PassEnd(7), QPoint(300, 224));
}

TEST_F(FormLogonDiscovery, FailedDiscoveryShowsFixedTextsAndRetryFindsTheServer)
{
    // The hosts list request fails, so the wizard starts without a server.
    http.fail("/qor/hostsa.txt");
    startWizard();
    EXPECT_EQ(page(), "tsStep1");
    EXPECT_EQ(wizard->lStep1->text(), "Unable to find game servers");
    EXPECT_EQ(wizard->lStep1Descr->text(), "Click the black host arrow to retry");
    EXPECT_EQ(wizard->eHost->currentText(), "Unable to locate a server");
    EXPECT_FALSE(wizard->eHost->isEnabled());
    EXPECT_EQ(wizard->lStep0Info->text(), "Error retreiving QOR address! - Try clicking retry");
    // The details reach the error log, not the page.
    EXPECT_TRUE(client.ErrorLog().join('\n').contains("Error during reception server hostname"));
    // After a failure the step 0 button is bound to aToStep0 and reads Retry.
    EXPECT_EQ(wizard->btStep0->action(), wizard->aToStep0);
    EXPECT_EQ(wizard->btStep0->text(), "Retry");
    EXPECT_TRUE(wizard->btStep0->isEnabled());
    screenshot("step1_no_server");

    // The retry fetches the list again, now with a usable version line.
    setHostsList("client_ver=1.2");
    QTest::mouseClick(wizard->btDetermineHost, Qt::LeftButton);
    EXPECT_EQ(page(), "tsStep1");
    EXPECT_EQ(wizard->lStep1->text(), "Step 1");
    EXPECT_EQ(wizard->eHost->currentText(), "QOR Server 1");
    EXPECT_TRUE(wizard->eHost->isEnabled());
}

TEST_F(FormLogonDiscovery, EmptyHostsListCountsAsNotFound)
{
    // A 200 reply with an empty body is treated the same as a failed fetch.
    http.answer("/qor/hostsa.txt", "", 200, "text/plain");
    startWizard();
    EXPECT_EQ(wizard->lStep1->text(), "Unable to find game servers");
    EXPECT_EQ(wizard->eHost->currentText(), "Unable to locate a server");
}

TEST_F(FormLogonDiscovery, ProxyPanelLoadsEnablesAndStoresTheEngineValues)
{
    client.UseProxy = false;
    client.ProxyServer = "proxy.lan";
    client.ProxyPort = 3128;
    startWizard();
    QTest::mouseClick(wizard->btProxy, Qt::LeftButton);
    EXPECT_EQ(page(), "tsStep0");
    // On the proxy page the step 0 button is enabled, so Continue is available there.
    EXPECT_TRUE(wizard->btStep0->isEnabled());
    EXPECT_EQ(wizard->eProxyserver->text(), "proxy.lan");
    EXPECT_EQ(wizard->eProxyPort->text(), "3128");
    // Proxy fields load the engine's values but stay disabled while the engine has the proxy
    // switched off.
    EXPECT_FALSE(wizard->eProxyserver->isEnabled());
    EXPECT_FALSE(wizard->lProxyNote->isEnabled());

    wizard->cbUseProxy->click();
    EXPECT_TRUE(wizard->eProxyserver->isEnabled());
    EXPECT_TRUE(wizard->eProxyPassword->isEnabled());
    EXPECT_EQ(wizard->eProxyPassword->echoMode(), QLineEdit::Password);
    screenshot("step0_proxy");

    struct Case {
        const char *port;
        int32_t stored;
    };
    // The port text is parsed with surrounding spaces ignored, and anything that is not a number,
    // including an empty field, stores 0: " 81 " gives 81 and "abc" gives 0.
    for (const Case &c : {Case{"8080", 8080}, Case{"abc", 0}, Case{"", 0}, Case{" 81 ", 81}}) {
        wizard->eProxyPort->setText(QString::fromLatin1(c.port));
        wizard->eProxyUsername->setText("user");
        wizard->StoreProxy();
        EXPECT_EQ(client.ProxyPort, c.stored) << c.port;
    }
    // The box ticked above is stored as well, along with the user name.
    EXPECT_TRUE(client.UseProxy);
    EXPECT_EQ(client.ProxyUsername, "user");

    // Continue goes back to discovery with the values just entered.
    wizard->cbUseProxy->setChecked(false);
    // Continue stores the unticked box and runs discovery again, so the hosts list is fetched a
    // second time.
    QTest::mouseClick(wizard->btStep0, Qt::LeftButton);
    EXPECT_EQ(page(), "tsStep1");
    EXPECT_EQ(http.hits("/qor/hostsa.txt"), 2);
}

} // namespace

namespace {

TEST_F(FormLogonDiscovery, SkinColoursRecolourTheWindow)
{
    profile->Skin = "night";
    profile->PanelColor = 0x00302010;   // red 0x10, green 0x20, blue 0x30
    // The same byte order gives red 0xDD, green 0xEE, blue 0xFF for the content colour, and 0xF0
    // red for the text colour.
    profile->ContentColor = 0x00FFEEDD;
    profile->TextColor = 0x000000F0;
    profile->Text2Color = 0x0000F000;
    startWizard();
    EXPECT_EQ(wizard->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    // Labels take the content colour as background and the text colour as foreground, while the
    // error label keeps the panel colour.
    EXPECT_EQ(wizard->lStep1->palette().color(QPalette::Window), QColor(0xDD, 0xEE, 0xFF));
    EXPECT_EQ(wizard->lStep1->palette().color(QPalette::WindowText), QColor(0xF0, 0, 0));
    EXPECT_EQ(wizard->ePassword->palette().color(QPalette::Base), QColor(0xDD, 0xEE, 0xFF));
    EXPECT_EQ(wizard->lStep2ErrorInfo->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    // The proxy group's text uses the second text colour, green 0xF0.
    EXPECT_EQ(wizard->gbProxy->palette().color(QPalette::WindowText), QColor(0, 0xF0, 0));
    screenshot("step1_skinned");
}

} // namespace

#include "formlogon_discovery_test.moc"
