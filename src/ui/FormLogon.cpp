// The wizard's behaviour: the steps, the actions, logon and hand-over.
#include "ui/FormLogon.h"

#include "engine/QorClient.h"
#include "engine/QorError.h"
#include "media/PackageError.h"
#include "media/SoundError.h"
#include "media/Sounds.h"
#include "profile/UserProfile.h"
#include "ui/FormLogonActionButton.h"
#include "ui/FormLogonAnimation.h"
#include "ui/widgets/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace qor {

// Set true by RestartWizard; set false when aNextExecute hands over to the main window and in the
// destructor.
bool WizardActive = false;

namespace {

// The longest the wizard waits at the end for the exit sound: a sound that
// never reports its end must not keep the program alive.
constexpr int kExitSoundLimitMs = 5000;

// Runs all pending events once. It serves as the engine's OnWork callback and as the pump in the
// destructor's wait for the sound, so the window keeps repainting during long engine calls.
void processGuiEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QString errorText(const std::exception &e)
{
    // A QorError supplies its own message text. Any other exception's what() is decoded as local
    // 8-bit text.
    if (const auto *q = dynamic_cast<const QorError *>(&e))
        return q->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TFormLogon::TFormLogon(QWidget *parent) : QWidget(parent)
{
    // The order matters: the controls exist before the skin styles them, and adjustSize runs after
    // the skin so that the recorded first size includes the skin.
    BuildWindow();
    FFirstActivation = true;
    if (formLogonHooks().CreateInstanceGuard)
        FInstanceGuard = formLogonHooks().CreateInstanceGuard(this);
    ApplySkin();
    adjustSize();
    FInitialSize = size();
    // It may shrink, never grow beyond its first size.
    setMaximumSize(FInitialSize);
    // Centres on the available area of the screen the widget sits on, then lets FitOntoScreen
    // shrink or move it if that is still too large.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // On a small screen or at a large scale the first size may not fit.
    ui::FitOntoScreen(this);
    FExitSound = nullptr;
    // Only http and https links are opened; anything else is ignored.
    connect(JvLinkLabel1, &QLabel::linkActivated, this, [](const QString &link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
}

TFormLogon::~TFormLogon()
{
    WizardActive = false;
    // The animation is stopped before anything it points at goes away. The QPointer gives null if
    // the main window was already deleted, and deleting null does nothing.
    FAnimation.reset();
    delete FMainWindow.data();
    delete FInstanceGuard;
    FInstanceGuard = nullptr;
    if (Sounds) {
        QElapsedTimer waited;
        waited.start();
        // Polls every 10 ms and pumps events in between, for up to 5000 ms, until the exit sound
        // reports it has stopped. With no exit sound there is no wait.
        while (FExitSound && FExitSound->IsPlaying() && waited.elapsed() < kExitSoundLimitMs) {
            QThread::msleep(10);
            processGuiEvents();
        }
        Sounds->CloseSound();
    }
}

QString TFormLogon::DownloadUrl()
{
    if (QorClient)
        return QorClient->WebBaseUrl() + QStringLiteral("/download.php");
    const QString host = UserProfile ? UserProfile->WebHost : QStringLiteral("127.0.0.1:8080");
    return QStringLiteral("http://") + host + QStringLiteral("/download.php");
}

void TFormLogon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the very first show starts the wizard; later shows, such as those from RestartWizard,
    // do nothing here.
    if (!FFirstActivation)
        return;
    FFirstActivation = false;
    // After the show has finished: the first step blocks while it pumps events.
    QTimer::singleShot(0, this, [this] {
        if (QorClient)
            QorClient->OnWork = [](QObject *, int, int64_t) { processGuiEvents(); };
        RestartWizard();
    });
}

void TFormLogon::closeEvent(QCloseEvent *event)
{
    // A running logon or discovery wait ends with "User cancel".
    if (QorClient)
        QorClient->StopReader();
    FClosing = true;
    QWidget::closeEvent(event);
    emit WizardClosed();
}

void TFormLogon::Run(void (TFormLogon::*handler)())
{
    // Once ShowNeedUpdate has set FActionsSuspended, no wrapped handler runs again.
    if (FActionsSuspended)
        return;
    (this->*handler)();
}

void TFormLogon::ProcessEvents() { processGuiEvents(); }

// --- Operations --------------------------------------------------------------

void TFormLogon::RestartWizard()
{
    // FClosing is cleared so that a later logon can hand over again.
    WizardActive = true;
    FClosing = false;
    LoadFields();
    // Auto-continue runs server discovery synchronously, so on a restart the lookup has finished
    // before show() below.
    GoToStep0(true);
    // After a dropped session, the step titles read "Disconnected". Reconnect is offered only if a
    // logon has succeeded before, and the server's closing text, when there is one, replaces the
    // step description.
    if (QorClient && !QorClient->FirstLogon && !QorClient->IsConnected()) {
        lStep1->setText(QStringLiteral("Disconnected"));
        lStep0->setText(QStringLiteral("Disconnected"));
        btReconnect->setVisible(!FLastLogonName.isEmpty());
        // Why the server closed the connection ("You were kicked ...").
        const QString reason = QorClient->ServerClosingText();
        if (!reason.isEmpty())
            lStep1Descr->setText(reason);
    }
    show();
}

void TFormLogon::LoadFields()
{
    cbUserName->clear();
    if (TUserProfile *profile = UserProfile) {
        cbUserName->addItems(profile->LoginNames);
        cbUserName->setEditText(profile->UserName);
        cbRememberPassword->setChecked(profile->RememberPassword);
        // The password is filled in only when the profile remembers it; otherwise the field is
        // left empty.
        ePassword->setText(profile->RememberPassword ? profile->Password : QString());
    } else {
        cbRememberPassword->setChecked(false);
        ePassword->clear();
    }
    if (TQorClient *client = QorClient) {
        cbUseProxy->setChecked(client->UseProxy);
        eProxyserver->setText(client->ProxyServer);
        eProxyPort->setText(QString::number(client->ProxyPort));
        eProxyUsername->setText(client->ProxyUsername);
        eProxyPassword->setText(client->ProxyPassword);
    }
    // Brings the proxy fields' enabled state into line with the check box just loaded.
    cbUseProxyClick();
}

void TFormLogon::StoreProxy()
{
    TQorClient *client = QorClient;
    if (!client)
        return;
    client->UseProxy = cbUseProxy->isChecked();
    client->ProxyServer = eProxyserver->text();
    client->ProxyUsername = eProxyUsername->text();
    client->ProxyPassword = eProxyPassword->text();
    bool ok = false;
    // The port text is trimmed and read as base 10. " 8080 " gives 8080; empty or "abc" fails the
    // conversion and stores 0.
    const int port = eProxyPort->text().trimmed().toInt(&ok, 10);
    client->ProxyPort = ok ? port : 0;
}

void TFormLogon::StoreLogin()
{
    TUserProfile *profile = UserProfile;
    if (!profile)
        return;
    profile->SetUserName(cbUserName->currentText());
    // When the box is unchecked, any password stored earlier is wiped from the profile, not just
    // left unchanged.
    if (cbRememberPassword->isChecked()) {
        profile->RememberPassword = true;
        profile->Password = ePassword->text();
    } else {
        profile->RememberPassword = false;
        profile->Password.clear();
    }
}

void TFormLogon::GoToStep0(bool autoContinue)
{
    pcSteps->setCurrentWidget(tsStep0);
    btStep0->setAction(aToStep1);
    lStep0Info->clear();
    ProcessEvents();
    if (autoContinue) {
        // The button stays disabled while the triggered action runs, so it cannot be clicked again
        // during discovery.
        btStep0->setEnabled(false);
        aToStep1->trigger();
    } else {
        btStep0->setEnabled(true);
    }
}

void TFormLogon::GoToStep1()
{
    pcSteps->setCurrentWidget(tsStep1);
    lStep1->setText(QStringLiteral("Step 1"));
    lStep1Descr->setText(QStringLiteral("Enter login information"));
    ProcessEvents();
}

void TFormLogon::ShowStep2(const QString &text)
{
    // While connecting, the shared button acts as Cancel and Back is disabled.
    btNextCancel->setAction(aCancel);
    btNextCancel->setEnabled(true);
    btBack->setEnabled(false);
    pcSteps->setCurrentWidget(tsStep2);
    lStep2Info->setText(text);
    lStep2ErrorInfo->clear();
    ProcessEvents();
}

void TFormLogon::LogonDone(const QString &text, const QString &staffMessage)
{
    aNext->setEnabled(true);
    btNextCancel->setAction(aNext);
    btNextCancel->setEnabled(true);
    pcSteps->setCurrentWidget(tsStep2);
    lStep2Info->setText(text);
    // A message of only whitespace counts as none: the Next action is triggered at once and the
    // wizard hands over. A real staff message stops here, shows the text and waits for the user to
    // press Next or Back.
    if (staffMessage.trimmed().isEmpty()) {
        lStep2ErrorInfo->setText(QStringLiteral("Loading QOR client..."));
        ProcessEvents();
        aNext->trigger();
    } else {
        lStep2Info->setText(QStringLiteral("Important QOR Staff Message:"));
        lStep2ErrorInfo->setText(staffMessage);
        btBack->setEnabled(true);
        ProcessEvents();
    }
}

void TFormLogon::ShowNeedUpdate()
{
    BuildNeedUpdatePictures();
    const double version = QorClient ? QorClient->ClientVersion : 0.0;
    // Shows the server's version with one decimal; for example, 2.0 appears as "to download the
    // latest version 2.0.".
    lUpdTextEnd->setText(QString::asprintf("to download the latest version %.1f.", version));
    pcSteps->setCurrentWidget(tsNeedUpdate);
    // The flag blocks every handler that goes through Run, and each QAction child is also
    // disabled. The host button is not an action, so it is switched off by hand. Together these
    // leave only the download link working.
    FActionsSuspended = true;
    for (QAction *a : findChildren<QAction *>())
        a->setEnabled(false);
    btDetermineHost->setEnabled(false);
    TFormLogonAnimation::Pictures pictures;
    pictures.panel = Panel1;
    pictures.page = tsNeedUpdate;
    pictures.pointer = Image2;
    pictures.first = Image1;
    pictures.second = Image6;
    pictures.later = Image5;
    pictures.hiddenAtStart[0] = Image5;
    pictures.hiddenAtStart[1] = Image6;
    pictures.hiddenAtStart[2] = Image1;
    // Hidden at once too, so the page never flashes them before the first step.
    for (QLabel *label : pictures.hiddenAtStart)
        label->hide();
    FAnimation = std::make_unique<TFormLogonAnimation>(pictures);
    // The animation's own delays stay unless a positive value is set on the wizard.
    if (AnimationStepMs > 0)
        FAnimation->StepMs = AnimationStepMs;
    if (AnimationPauseMs > 0)
        FAnimation->PauseMs = AnimationPauseMs;
    FAnimation->start();
}

// --- Actions ----------------------------------------------------------------

void TFormLogon::aToStep1Execute()
{
    GoToStep1();
    // Discovery runs synchronously inside this call; the checks below read what it left behind.
    aResolveIP->trigger();
    if (FActionsSuspended)
        return; // the new-version page has taken over
    if (FHostFound) {
        GoToStep1();
    } else {
        // With no server found, the step-0 button becomes aToStep0, so pressing it runs the
        // discovery again.
        btStep0->setAction(aToStep0);
    }
}

void TFormLogon::aResolveIPExecute()
{
    lStep1->setText(QStringLiteral("Finding Game Servers..."));
    lStep1Descr->setText(QStringLiteral("(Please wait)"));
    eHost->setEnabled(false);
    // The combo is made editable only so that it can show a status text; it turns read-only once a
    // server is found.
    eHost->setEditable(true);
    eHost->clear();
    eHost->setEditText(QStringLiteral("Finding host adress.."));
    // The proxy settings are stored before ResolveServer, so the lookup uses what is in the form
    // right now.
    StoreProxy();
    FHostFound = false;
    lStep0Info->setText(QStringLiteral("Finding host address..."));
    ProcessEvents();
    try {
        if (!QorClient || !QorClient->ResolveServer())
            throw QorError(QStringLiteral("The hosts list is empty"));
        eHost->setEditable(false);
        eHost->clear();
        eHost->addItem(QStringLiteral("QOR Server 1"));
        eHost->setCurrentIndex(0);
        eHost->setEnabled(true);
        // A server version at or below the client's own counts as current. A newer one opens the
        // update page and leaves FHostFound false.
        if (QorClient->ClientVersion <= TQorClient::kOwnVersion) {
            FHostFound = true;
            GoToStep1();
        } else {
            ShowNeedUpdate();
        }
        lStep1->setText(QStringLiteral("Step 1"));
        lStep1Descr->setText(QStringLiteral("Enter login information"));
    } catch (const std::exception &e) {
        // The details go to the error log only; the page shows fixed texts.
        if (QorClient)
            QorClient->LogError(errorText(e));
        lStep0Info->setText(QStringLiteral("Error retreiving QOR address! - Try clicking retry"));
        lStep1->setText(QStringLiteral("Unable to find game servers"));
        lStep1Descr->setText(QStringLiteral("Click the black host arrow to retry"));
        eHost->setEnabled(false);
        eHost->setEditable(true);
        eHost->clear();
        eHost->setEditText(QStringLiteral("Unable to locate a server"));
    }
}

// Restarts at step 0 and runs the discovery again straight away.
void TFormLogon::aToStep0Execute() { GoToStep0(true); }

// Goes to step 0 without continuing, so the user can edit the proxy settings before moving on.
void TFormLogon::aProxyShowHideExecute() { GoToStep0(false); }

void TFormLogon::cbUseProxyClick()
{
    const bool on = cbUseProxy->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lProxyServer, eProxyserver, lProxyPort, eProxyPort,
                                                       lProxyUsername, eProxyUsername, lProxyPassword,
                                                       eProxyPassword, lProxyNote})
        w->setEnabled(on);
}

void TFormLogon::aLoginExecute()
{
    // Account type 1 is a member logon and 2 is a guest logon; aReconnectExecute relies on this
    // numbering.
    LogonAs(1, QStringLiteral("Connecting..."), QStringLiteral("Login successful!"));
}

void TFormLogon::aGuestLoginExecute()
{
    LogonAs(2, QStringLiteral("Connecting as guest..."), QStringLiteral("Guest Account login successful!"));
}

void TFormLogon::LogonAs(uint8_t accountType, const QString &progressText, const QString &successText)
{
    ShowStep2(progressText);
    TQorClient *client = QorClient;
    try {
        if (!client)
            throw QorError(QStringLiteral("No engine"));
        // The connection is torn down twice, around a 50 ms pause and the stopping of the reader,
        // before a fresh connect to client->Host. The OnWork pump is then installed again and the
        // trimmed name and password go to Logon.
        client->Disconnect();
        QThread::msleep(50);
        ProcessEvents();
        client->StopReader();
        client->Disconnect();
        client->OnWork = [](QObject *, int, int64_t) { processGuiEvents(); };
        client->Connect(client->Host);
        client->StartReader();
        client->Logon(cbUserName->currentText().trimmed(), ePassword->text().trimmed(), accountType);
    } catch (const std::exception &e) {
        lStep2Info->setText(QStringLiteral("Could not connect to server"));
        lStep2ErrorInfo->setText(errorText(e));
        if (client) {
            // Disconnecting after a failure is best effort; any error from it is dropped so that
            // the page still shows the first error.
            try {
                client->Disconnect();
            } catch (...) {
            }
        }
        // Next stays off until a logon succeeds: the action too, so that
        // nothing that follows the action turns the button on again.
        aNext->setEnabled(false);
        btNextCancel->setAction(aNext);
        btNextCancel->setEnabled(false);
        btBack->setEnabled(true);
        return;
    }
    const QString name = cbUserName->currentText().trimmed();
    // The saved resume point is kept only when the same name logs on with the same account type.
    // Case does not count, so "Bob" and then "bob" keep it.
    if (name.compare(FLastLogonName, Qt::CaseInsensitive) != 0 || accountType != FLastAccountType)
        Resume = TGameResume(); // the way back belongs to the user who dropped
    FLastLogonName = name;
    // Only a successful logon is remembered for Reconnect, and only in memory.
    FLastLogonPassword = ePassword->text().trimmed();
    FLastAccountType = accountType;
    btReconnect->hide();
    LogonDone(successText, client->StaffMessage);
}

void TFormLogon::aReconnectExecute()
{
    // The same account (or guest name) as before; a server that keeps seats
    // puts the user back into their room, the main window asks otherwise.
    if (FLastLogonName.isEmpty())
        return;
    cbUserName->setEditText(FLastLogonName);
    ePassword->setText(FLastLogonPassword);
    // Type 2 repeats a guest logon; any other type repeats a member logon. Both call the handlers
    // directly, not through Run.
    if (FLastAccountType == 2)
        aGuestLoginExecute();
    else
        aLoginExecute();
}

void TFormLogon::aCancelExecute()
{
    // Stopping the reader ends the pending logon wait; the button stays off until the page
    // changes.
    btNextCancel->setEnabled(false);
    if (QorClient)
        QorClient->StopReader();
}

void TFormLogon::aBackExecute()
{
    GoToStep1();
    if (QorClient)
        QorClient->Disconnect();
}

void TFormLogon::aNextExecute()
{
    // Exit was pressed while the logon finished: nothing to hand over to.
    if (FClosing)
        return;
    StoreLogin();
    StoreProxy();
    // The main window is created once, through the hook, and then reused on every later hand-over;
    // without the hook no window is created.
    if (!FMainWindow && formLogonHooks().CreateMainWindow)
        FMainWindow = formLogonHooks().CreateMainWindow(this);
    WizardActive = false;
    hide();
    if (FMainWindow)
        FMainWindow->show();
    // Hidden for the whole session: its window and backing store (a picture
    // of the whole wizard) go, and are made again when it shows.
    QTimer::singleShot(0, this, [this] {
        if (isHidden())
            destroy();
    });
}

void TFormLogon::aExitExecute()
{
    if (TSounds *sounds = Sounds) {
        try {
            // Only sound and package errors are caught here. With them the wizard closes without
            // the farewell sound, and the destructor has nothing to wait for.
            sounds->ReinitSound(0);
            FExitSound = sounds->Play(QStringLiteral("bling1.mp3"), scEffect, false, -1);
        } catch (const SoundError &) {
            FExitSound = nullptr; // no farewell sound; the program ends all the same
        } catch (const PackageError &) {
            FExitSound = nullptr;
        }
    }
    if (QorClient)
        QorClient->StopReader();
    // Both exit buttons are disabled before close, so the exit cannot start a second time. close()
    // then runs closeEvent, which sets FClosing and emits WizardClosed.
    btExit1->setEnabled(false);
    btExit2->setEnabled(false);
    close();
}

} // namespace qor
