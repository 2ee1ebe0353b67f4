// TFormLogon, the logon wizard: finds the game server through the hosts
// list, takes the user's name and password (or guest access), connects and
// logs on, and hands over to the main window. It is the program's first and
// last window: hidden while the main window is in use, shown again by
// RestartWizard, and closing it ends the program.
//
// Owns its pages and controls, the single-instance guard and the main
// window it creates, and the animation of the new-version page. Uses the
// globals QorClient, UserProfile and Sounds (null ones are skipped).
// Main thread only; the animation thread hands every change to this thread.
#pragma once

#include "ui/FormLogonHooks.h"
#include "ui/GameResume.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qor {

class TFormLogonActionButton;
class TFormLogonAnimation;
class TSound;

// True while the wizard is being restarted and shown; false once it has
// handed over to the main window and when it is destroyed. The main window
// reads it when the connection is lost.
extern bool WizardActive;

class TFormLogon : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogon(QWidget *parent = nullptr);
    ~TFormLogon() override;

    // Shows the wizard again from the start (also the main window's way back).
    void RestartWizard();
    void LoadFields();
    void StoreProxy();
    void StoreLogin();
    void GoToStep0(bool autoContinue);
    void GoToStep1();
    void ShowStep2(const QString &text);
    void LogonDone(const QString &text, const QString &staffMessage);
    void ShowNeedUpdate();

    // The main window once aNext has created it (null before).
    QWidget *MainWindow() const { return FMainWindow; }
    QObject *InstanceGuard() const { return FInstanceGuard; }
    bool ActionsSuspended() const { return FActionsSuspended; }
    TFormLogonAnimation *Animation() const { return FAnimation.get(); }

    // The address the new-version page links to.
    static QString DownloadUrl();

    // Where a dropped line left the game; the main windows this wizard
    // creates read and fill it (the way back after Reconnect).
    TGameResume Resume;

    // The animation's delays when above 0 (tests shorten them).
    int AnimationStepMs = 0;
    int AnimationPauseMs = 0;

signals:
    // The window was closed: the program ends.
    void WizardClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildWindow();
    QWidget *BuildStep0();
    QWidget *BuildStep1();
    QWidget *BuildStep2();
    QWidget *BuildNeedUpdate();
    // The new-version page's pictures, drawn when the page is first shown.
    void BuildNeedUpdatePictures();
    void BuildActions();
    void ApplySkin();

    // The action handlers.
    void aToStep1Execute();
    void aResolveIPExecute();
    void aToStep0Execute();
    void aProxyShowHideExecute();
    void aLoginExecute();
    void aGuestLoginExecute();
    void aCancelExecute();
    void aBackExecute();
    void aNextExecute();
    void aExitExecute();
    void aReconnectExecute();
    void cbUseProxyClick();
    void LogonAs(uint8_t accountType, const QString &progressText, const QString &successText);
    void ProcessEvents();
    // Wraps an action handler: nothing runs once the actions are suspended.
    void Run(void (TFormLogon::*handler)());

    bool FFirstActivation = true;
    bool FActionsSuspended = false;
    bool FClosing = false; // closed by the user; no hand-over any more
    bool FHostFound = false; // eHost's marker: the server was found and the version is current
    QSize FInitialSize;
    TSound *FExitSound = nullptr;
    QObject *FInstanceGuard = nullptr; // owned (child of the wizard)
    QPointer<QWidget> FMainWindow;     // owned
    // The last successful logon, in memory only: Reconnect repeats it.
    QString FLastLogonName, FLastLogonPassword;
    uint8_t FLastAccountType = 0;
    std::unique_ptr<TFormLogonAnimation> FAnimation;

public:
    // Controls (object names as the component names).
    QStackedWidget *pcSteps = nullptr;
    QWidget *tsStep0 = nullptr, *tsStep1 = nullptr, *tsStep2 = nullptr, *tsNeedUpdate = nullptr;
    QLabel *lStep0 = nullptr, *lStep0Descr = nullptr, *lStep0Info = nullptr;
    QGroupBox *gbProxy = nullptr;
    QCheckBox *cbUseProxy = nullptr;
    QLabel *lProxyServer = nullptr, *lProxyPort = nullptr, *lProxyUsername = nullptr, *lProxyPassword = nullptr,
           *lProxyNote = nullptr;
    QLineEdit *eProxyserver = nullptr, *eProxyPort = nullptr, *eProxyUsername = nullptr, *eProxyPassword = nullptr;
    TFormLogonActionButton *btStep0 = nullptr, *btExit0 = nullptr;
    QLabel *lStep1 = nullptr, *lStep1Descr = nullptr, *lUserName = nullptr, *lPassword = nullptr, *lHost = nullptr;
    QComboBox *cbUserName = nullptr, *eHost = nullptr;
    QLineEdit *ePassword = nullptr;
    QCheckBox *cbRememberPassword = nullptr;
    QToolButton *btDetermineHost = nullptr;
    TFormLogonActionButton *btLogin = nullptr, *btTrial = nullptr, *btProxy = nullptr, *btExit1 = nullptr;
    // Shown on the "Disconnected" page: logs on again as before and goes back to the room.
    TFormLogonActionButton *btReconnect = nullptr;
    QLabel *lStep2 = nullptr, *lStep2Descr = nullptr, *lStep2Info = nullptr, *lStep2ErrorInfo = nullptr;
    TFormLogonActionButton *btBack = nullptr, *btNextCancel = nullptr, *btExit2 = nullptr;
    QLabel *JvStaticText1 = nullptr, *JvStaticText2 = nullptr, *JvLabel1 = nullptr, *JvLabel2 = nullptr,
           *JvLinkLabel1 = nullptr, *lUpdTextEnd = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr,
           *Image6 = nullptr;

    QAction *aLogin = nullptr, *aGuestLogin = nullptr, *aProxyShowHide = nullptr, *aExit = nullptr, *aBack = nullptr,
            *aCancel = nullptr, *aNext = nullptr, *aResolveIP = nullptr, *aToStep1 = nullptr, *aToStep0 = nullptr,
            *aReconnect = nullptr;
};

} // namespace qor
