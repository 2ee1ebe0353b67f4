// TFormMain: creation, the engine's events, closing and destruction.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "media/PackageError.h"
#include "media/ProfileSound.h"
#include "media/SoundError.h"
#include "media/Sounds.h"
#include "profile/UserProfile.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace qor
{

// Set by the constructor; the close and the destructor clear it only while it still points at this
// window, so a newer window's entry survives.
TFormMain *FormMain = nullptr;

namespace
{
// The longest time, in milliseconds, the destructor waits for the farewell sound before stopping
// all sounds.
constexpr qint64 kFarewellWaitMs = 3000;
} // namespace

// A null client, profile or sound manager falls back to the program's globals QorClient,
// UserProfile and Sounds. Only the sound manager may still be null afterwards.
TFormMain::TFormMain(TQorClient *client, TUserProfile *profile, TSounds *sounds, QWidget *parent,
                     const FormMainDialogs &dialogs, const FormMainDownloads &downloads)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), Dialogs(dialogs), Downloads(downloads),
      FClient(client ? client : QorClient), FProfile(profile ? profile : UserProfile),
      FSounds(sounds ? sounds : Sounds)
{
    Q_ASSERT(FClient && FProfile);
    // The hooks the creator left empty are filled before any panel is built and before any error
    // can be reported.
    InstallDefaultHooks();
    setObjectName(QStringLiteral("FormMain"));
    // The window is freed once it has closed; the wizard makes a new one for
    // the next logon. (A test that owns its window turns this off.)
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QOR"));
    resize(890, 634);
    // Centres the window on the primary screen's available area. Without a screen the window keeps
    // its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The actions exist before any panel is built.
    CreateActions();
    BuildFrame();
    BuildLobby();
    BuildGamePanel();
    BuildChat();
    BuildUsers();
    // Set only after every Build step, so the event filters ignore the events sent while the
    // controls are being created.
    FBuilt = true;

    tmIface = new QTimer(this);
    tmIface->setObjectName(QStringLiteral("tmIface"));
    // The heartbeat interval comes from the engine's timings; tmTimeLeft ticks once a second.
    // Neither timer starts here: FormCreate starts both at its end.
    tmIface->setInterval(FClient->Timings.HeartbeatMs);
    connect(tmIface, &QTimer::timeout, this, &TFormMain::tmIfaceTimer);
    tmTimeLeft = new QTimer(this);
    tmTimeLeft->setObjectName(QStringLiteral("tmTimeLeft"));
    tmTimeLeft->setInterval(1000);
    connect(tmTimeLeft, &QTimer::timeout, this, &TFormMain::tmTimeLeftTimer);

    // Hooked only once every control and timer exists, because the handlers write to lConnected,
    // lvRooms and the lists.
    HookEngineEvents();
    lConnected->clear();
    FormMain = this;
    FormCreate();
}

TFormMain::~TFormMain()
{
    // Raised first, before the timers stop and the engine handlers go.
    FBusy = true;
    tmIface->stop();
    tmTimeLeft->stop();
    // A window that went through closeEvent has already retired its handlers.
    if (!FClosed)
        UnhookEngineEvents();
    if (FormMain == this)
        FormMain = nullptr;
    {
        // Taken because OnUserInfo pushes records under the same lock.
        std::lock_guard lock(FPendingLock);
        FPendingUserInfos.clear();
    }
    // Downloads still held are released only when the downloads service is available; null handles
    // are skipped.
    if (Downloads.Available()) {
        for (DownloadHandle handle : {FPhotoDownload, FPictureDownload})
            if (handle)
                Downloads.Release(handle);
    }
    if (!FSounds)
        return;
    try {
        // Let the farewell finish before the sounds go; an output that has
        // stalled does not hold the program's end for long.
        QElapsedTimer farewell;
        farewell.start();
        // Polls every 10 ms and runs pending events so the output can progress. For example, a
        // farewell that never ends gives up after 3000 ms, about 300 polls.
        while (FGoodbyeSound && FGoodbyeSound->IsPlaying() && farewell.elapsed() < kFarewellWaitMs) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
        FSounds->StopMusic();
        FSounds->StopAll();
    } catch (const std::exception &) {
        // Nothing is left to tell at this point.
    }
}

void TFormMain::CreateActions()
{
    // Each action is owned by the window and added to it, so its shortcut works without a menu.
    // Qt::WindowShortcut makes the shortcut fire anywhere in this window.
    const auto make = [this](QAction *&field, const char *name, const QString &caption,
                             const QKeySequence &shortcut = {}) {
        field = new QAction(caption, this);
        field->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) {
            field->setShortcut(shortcut);
            field->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(field);
    };
    make(aExit, "aExit", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X));
    make(aRequestRoomsList, "aRequestRoomsList", QStringLiteral("Request rooms list"));
    make(aRequestJoin, "aRequestJoin", QStringLiteral("Join to this room"));
    make(aBack, "aBack", QStringLiteral("Back"), QKeySequence(Qt::ALT | Qt::Key_Left));
    make(aNext, "aNext", QStringLiteral("Next"), QKeySequence(Qt::ALT | Qt::Key_Right));
    make(aRefresh, "aRefresh", QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5));
    make(aSettings, "aSettings", QStringLiteral("Settings"));
    make(aMyInfo, "aMyInfo", QStringLiteral("My info"));
    make(aAbout, "aAbout", QStringLiteral("About"), QKeySequence(Qt::Key_F1));
    make(aTab, "aTab", QStringLiteral("Tabulate"), QKeySequence(Qt::Key_Tab));
    // No caption; it exists only for Shift+Backtab.
    make(FBackTab, "aBackTab", QString(), QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
    make(aSendMessage, "aSendMessage", QStringLiteral("Send"));
    make(aPgUp, "aPgUp", QString(), QKeySequence(Qt::Key_PageUp));
    make(aPgDown, "aPgDown", QString(), QKeySequence(Qt::Key_PageDown));
    make(aCtrlHome, "aCtrlHome", QString(), QKeySequence(Qt::CTRL | Qt::Key_Home));
    make(aCtrlEnd, "aCtrlEnd", QString(), QKeySequence(Qt::CTRL | Qt::Key_End));
    make(aSendCaption, "aSendCaption", QStringLiteral("Send caption"));
    make(aRetractCaption, "aRetractCaption", QStringLiteral("Retract caption"),
         QKeySequence(Qt::CTRL | Qt::Key_Return));
    aRetractCaption->setToolTip(QStringLiteral("Retract current caption"));
    make(aSendVote, "aSendVote", QStringLiteral("Vote!"));
    make(aLoadPicture, "aLoadPicture", QStringLiteral("Load picture"));

    // Goes through closeEvent like any other close.
    connect(aExit, &QAction::triggered, this, &QWidget::close);
    connect(aRequestRoomsList, &QAction::triggered, this, [this] { FClient->RequestRoomsList(); });
    connect(aRequestJoin, &QAction::triggered, this, &TFormMain::aRequestJoinExecute);
    connect(aBack, &QAction::triggered, this, &TFormMain::aBackExecute);
    connect(aNext, &QAction::triggered, this, &TFormMain::aNextExecute);
    connect(aRefresh, &QAction::triggered, this, &TFormMain::aRefreshExecute);
    connect(aSettings, &QAction::triggered, this, &TFormMain::aSettingsExecute);
    connect(aMyInfo, &QAction::triggered, this, &TFormMain::aMyInfoExecute);
    connect(aAbout, &QAction::triggered, this, &TFormMain::aAboutExecute);
    connect(aTab, &QAction::triggered, this, &TFormMain::aTabExecute);
    connect(FBackTab, &QAction::triggered, this, &TFormMain::aBackTabExecute);
    connect(aSendMessage, &QAction::triggered, this, &TFormMain::aSendMessageExecute);
    connect(aPgUp, &QAction::triggered, this, [this] { ScrollChat(QAbstractSlider::SliderPageStepSub); });
    connect(aPgDown, &QAction::triggered, this, [this] { ScrollChat(QAbstractSlider::SliderPageStepAdd); });
    connect(aCtrlHome, &QAction::triggered, this, [this] { ScrollChat(QAbstractSlider::SliderToMinimum); });
    connect(aCtrlEnd, &QAction::triggered, this, [this] { ScrollChat(QAbstractSlider::SliderToMaximum); });
    connect(aSendCaption, &QAction::triggered, this, &TFormMain::aSendCaptionExecute);
    connect(aRetractCaption, &QAction::triggered, this, &TFormMain::aRetractCaptionExecute);
    // Sends a vote only when a row is marked. The row number is narrowed to uint8_t.
    connect(aSendVote, &QAction::triggered, this, [this] {
        if (MarkedRow() >= 0)
            FClient->SendVote(uint8_t(MarkedRow()));
    });
    connect(aLoadPicture, &QAction::triggered, this, &TFormMain::aLoadPictureExecute);
}

void TFormMain::HookEngineEvents()
{
    // The engine keeps one handler per event, so these lambdas replace any that were there before.
    // Each one captures this, which is why UnhookEngineEvents must run before the window goes.
    TQorClient &c = *FClient;
    c.OnConnected = [this](TQorClient *) { lConnected->setText(QStringLiteral("Connected")); };
    c.OnDisconnected = [this](TQorClient *) {
        lConnected->setText(QStringLiteral("Disconnected"));
        // Unless the wizard has taken over again, the location resets and the next close goes back
        // to logon without asking.
        if (!(WizardActive && WizardActive())) {
            ShowLocation(nullptr);
            FCloseToLogon = true;
        }
        lvRooms->clear();
        // Retires the handlers from inside one of them; UnhookEngineEvents keeps the running
        // lambda alive.
        UnhookEngineEvents();
    };
    c.OnRoomsList = [this](TQorClient *) {
        RebuildRoomsList();
        // Back after a dropped line: to the room the user was in (a server
        // that keeps seats may have put them there already).
        TGameResume &resume = ResumeState();
        const TQorClientRoom *room = FClient->GetCurrentRoom();
        // Rejoins only when the user sits in no room or in the lobby. RoomId is reset first, so a
        // second rooms list does not join again. Example: the line drops in room 7, so RoomId is
        // 7; the list arrives in the lobby, RoomId becomes -1 and RequestJoin(7) goes out.
        if (resume.RoomId > 0 && (!room || room->IsLobby)) {
            const int32_t roomId = resume.RoomId;
            resume.RoomId = -1;
            FClient->RequestJoin(roomId);
        }
    };
    c.OnRoomEntered = [this](TQorClient *, int32_t roomId, double) {
        // Back from a room: the lobby's user counts and game states are old.
        if (roomId == 0 && FShownRoomId > 0)
            FClient->RequestRoomsList();
        // Entering the room the resume points at, by a server that kept the seat, ends the resume.
        if (roomId > 0 && roomId == ResumeState().RoomId)
            ResumeState().RoomId = -1;
        FShownRoomId = roomId;
        ShowLocation(FClient->GetCurrentRoom());
        FClient->RequestRoomUsers(roomId);
    };
    c.OnRoomLeft = [this](TQorClient *, int32_t roomId, double) {
        // Not logged on means the line dropped rather than the user leaving.
        if (!FClient->LoggedOn)
            RememberResume(roomId); // the line dropped: keep the way back
        ShowLocation(nullptr);
        // The focus goes to the rooms list only when that list can take it and does not already
        // have it.
        if (lvRooms->isEnabled() && lvRooms->isVisible() && !lvRooms->hasFocus())
            lvRooms->setFocus();
    };
    c.OnRoomUserChanged = [this](TQorClient *, int32_t, double) { RebuildUsersList(); };
    c.OnRoomUsers = [this](TQorClient *, int32_t roomId, double) {
        // The users of any other room are ignored.
        if (FClient->IsCurrentRoom(roomId))
            RebuildUsersList();
    };
    c.OnMessage = [this](TQorClient *, uint8_t kind, int32_t roomId, const QString &from, const QString &text,
                         TQorMessage *message) { AddChatMessage(kind, message, text, from, roomId); };
    c.OnChatCleared = [this](TQorClient *) { RenderChatHistory(); };
    c.OnCommandDropped = [this](TQorClient *, uint8_t, const QString &text) {
        // A command the engine dropped is shown as a local error line.
        FClient->ShowLocalLine(text, QStringLiteral("QOR client"), mkError);
    };
    c.OnGameState = [this](TQorClient *, int32_t roomId, double) { OnGameStateChanged(roomId); };
    c.OnCaptionAccepted = [this](TQorClient *, int32_t, int32_t, int32_t) { OnCaptionAcceptedEvent(); };
    c.OnCaptionRetracted = [this](TQorClient *, int32_t, int32_t) { OnCaptionRetractedEvent(); };
    c.OnVote = [this](TQorClient *, int32_t, int32_t, uint8_t, bool accepted) { OnVoteAnswer(accepted); };
    c.OnCaptionsForVoting = [this](TQorClient *, int32_t, double) { FillCaptionsGrid(true); };
    c.OnCaptionsResults = [this](TQorClient *, int32_t, double) { FillCaptionsGrid(false); };
    c.OnWinner = [this](TQorClient *, int32_t, double) { OnWinnerEvent(); };
    c.OnUserInfo = [this](TQorClient *, const TUserInfoRecord *record) {
        if (!record)
            return;
        // The record is copied into the queue that waits for the dialog.
        std::lock_guard lock(FPendingLock);
        FPendingUserInfos.push_back(*record);
    };
    // The pass runs inside a NestedLoop, so a close asked for during it is deferred.
    c.OnWork = [this](QObject *, int, int64_t) { ProcessPendingMessages(); };
    c.OnWorkBegin = nullptr;
    c.OnWorkEnd = nullptr;
    // A quit from the engine takes the same path as the Exit action.
    c.OnQuit = [this](TQorClient *) { aExit->trigger(); };
}

void TFormMain::UnhookEngineEvents()
{
    // A handler may be running right now (a lost connection, "/bye"): the
    // handlers are kept alive until the window goes, only the engine lets go.
    const auto retire = [this](auto &handler) {
        using Handler = std::decay_t<decltype(handler)>;
        // The handler is moved into a typed shared_ptr held as shared_ptr<void>, which still
        // destroys it with the right type. Empty handlers are not stored, so a second call adds
        // nothing for events already retired.
        if (handler)
            FRetiredHandlers.push_back(std::make_shared<Handler>(std::move(handler)));
        handler = nullptr;
    };
    TQorClient &c = *FClient;
    retire(c.OnConnected);
    retire(c.OnDisconnected);
    retire(c.OnRoomsList);
    retire(c.OnRoomEntered);
    retire(c.OnRoomLeft);
    retire(c.OnRoomUserChanged);
    retire(c.OnRoomUsers);
    retire(c.OnMessage);
    retire(c.OnChatCleared);
    retire(c.OnCommandDropped);
    retire(c.OnGameState);
    retire(c.OnCaptionAccepted);
    retire(c.OnCaptionRetracted);
    retire(c.OnVote);
    retire(c.OnCaptionsForVoting);
    retire(c.OnCaptionsResults);
    retire(c.OnWinner);
    retire(c.OnUserInfo);
    retire(c.OnWork);
    retire(c.OnWorkBegin);
    retire(c.OnWorkEnd);
    retire(c.OnQuit);
}

void TFormMain::FormCreate()
{
    FBusy = true;
    FCloseToLogon = false;
    // Zero for the stored placement until it is set again.
    FLastWidth = FLastHeight = FLastTop = FLastLeft = 0;
    ApplyBuiltInSkin();
    ApplySkin();
    installEventFilter(this);
    lvUsers->clear();
    mMessages->clear();
    eMessage->clear();

    // Clears the location first, then shows the room the engine reports now.
    ShowLocation(nullptr);
    UpdateTitle();
    UpdateUserInfo();
    ShowLocation(FClient->GetCurrentRoom());
    FClient->RequestRoomUsers(FClient->CurrentRoomId());
    // Waits 100 ms on the engine's clock before the rooms list is requested through its action.
    FClient->clock().sleepMs(100);
    aRequestRoomsList->trigger();

    ApplyAlwaysOnTop();
    // Reapplies always-on-top each time the application stops being the active one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            ApplyAlwaysOnTop();
    });
    // Called with false here and with true by closeEvent.
    StoreListColumns(false);
    // A placement stored on another screen or at another scale may not fit.
    ui::FitOntoScreen(this);
    // The busy flag drops and the timers start only once everything above is done.
    FBusy = false;
    tmIface->start();
    tmTimeLeft->start();
}

void TFormMain::StartSound()
{
    if (!FSounds || FSoundStarted)
        return;
    // Set before any work, so a call made during the start-up, or after it failed, returns at
    // once.
    FSoundStarted = true;
    const QString folder = FClient->ProgramFolder;
    try {
        // A failure to open the output is logged, and the music packs are still tried.
        FSounds->InitSound(uintptr_t(winId()), false);
        FSounds->OpenPack(folder + QStringLiteral("sfx.dat"), false);
    } catch (const std::exception &e) {
        FClient->LogError(QString::fromStdString(e.what()));
    }
    // Remembers how many pack errors the manager already holds, so only the new ones are reported.
    // Example: 2 known errors and 3 after loading give mid(2), which is the one new error.
    const qsizetype knownPackErrors = FSounds->PackErrors().size();
    try {
        FSounds->LoadPacks(folder + QStringLiteral("music/"), QStringLiteral("*.dat"), true);
    } catch (const std::exception &e) {
        FClient->LogError(QString::fromStdString(e.what()));
    }
    // A damaged pack is told once a run: the sound manager keeps it refused.
    const QStringList packErrors = FSounds->PackErrors().mid(knownPackErrors);
    for (const QString &error : packErrors)
        FClient->LogError(error);
    if (!packErrors.isEmpty())
        QTimer::singleShot(0, this, [this, packErrors] { ReportError(packErrors.join(u'\n')); });
    SyncMusicPacks(*FProfile, *FSounds);
    AddNewMusicPackTracks(*FProfile, *FSounds);
    // When the options were applied before the sound started, they are applied again with the
    // packs found now.
    if (FOptionsApplied)
        ApplySoundOptions(); // the options came first; the playlist follows the packs found now
    PlayEffect(QStringLiteral("intro_voice.mp3"));
}

bool TFormMain::event(QEvent *event)
{
    // The base class handles the event first; the result returned is always the base class's.
    const bool handled = QWidget::event(event);
    // The audio output takes a while to open: the window shows first.
    const bool painted = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    // Every paint before the start schedules a call, but StartSound's flag makes the extra calls
    // return at once. A window that closed before the timer fired starts no sound.
    if (painted && !FSoundStarted && FSounds)
        QTimer::singleShot(0, this, [this] {
            if (!FClosed)
                StartSound();
        });
    return handled;
}

void TFormMain::showEvent(QShowEvent *event)
{
    // The heartbeat applies the profile options once per show. A restore from
    // minimised comes as a show from the window system: nothing to apply
    // then (it would move the chat to its end and restart the music).
    if (!event->spontaneous())
        FOptionsApplied = false;
    QWidget::showEvent(event);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A window already closed accepts any further close, for example the one the nested loop
    // queues.
    if (FClosed) {
        event->accept();
        return;
    }
    // A close asked for while a dialog or message pass runs is refused now and queued when the
    // last nested loop ends.
    if (FNestedLoops > 0) {
        FCloseDeferred = true;
        event->ignore();
        return;
    }
    // A close back to logon does not ask about leaving a running game.
    if (!FCloseToLogon && !ConfirmLeaveGame()) {
        event->ignore();
        return;
    }
    FClosed = true;
    tmIface->stop();
    tmTimeLeft->stop();
    FBusy = true;
    StoreListColumns(true);
    if (HideWizard)
        HideWizard();
    if (!FCloseToLogon && FSounds) {
        // Opens the packs in case the window closes before its first paint. The destructor waits
        // on FGoodbyeSound.
        StartSound(); // the farewell comes from the packs it opens
        try {
            FSounds->StopAll();
            FSounds->ReinitSound(uintptr_t(winId()));
            FGoodbyeSound = FSounds->Play(QStringLiteral("bling1.mp3"), scEffect, false, -1);
        } catch (const std::exception &) {
            FGoodbyeSound = nullptr;
        }
    }
    // The handlers are retired before disconnecting, so the engine's disconnect events no longer
    // reach this window.
    UnhookEngineEvents();
    if (FormMain == this)
        FormMain = nullptr;
    try {
        // Disconnects, waits 50 ms, runs pending events, stops the reader and disconnects again.
        // Any exception is swallowed.
        FClient->Disconnect();
        FClient->clock().sleepMs(50);
        QCoreApplication::processEvents();
        FClient->StopReader();
        FClient->Disconnect();
    } catch (const std::exception &) {
        // Closing goes on whatever the connection says.
    }
    // Stops the always-on-top reapplication hooked in FormCreate.
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    event->accept();
    // A close back to logon restarts the wizard; otherwise the wizard closes, which ends the
    // program.
    if (FCloseToLogon) {
        FCloseToLogon = false;
        if (RestartWizard)
            RestartWizard();
    } else if (CloseWizard) {
        CloseWizard();
    }
}

// --- Sounds and errors ---------------------------------------------------------

TSound *TFormMain::PlayEffect(const QString &name)
{
    if (!FSounds)
        return nullptr;
    // The sound starts on demand if no paint has started it yet. A failure is logged and gives
    // null.
    StartSound();
    try {
        return FSounds->Play(name, scEffect, false, -1);
    } catch (const std::exception &e) {
        FClient->LogError(QString::fromStdString(e.what()));
        return nullptr;
    }
}

void TFormMain::QueueEffect(const QString &name)
{
    if (!FSounds)
        return;
    StartSound();
    try {
        FSounds->Queue(name, scEffect, false, -1);
    } catch (const std::exception &e) {
        FClient->LogError(QString::fromStdString(e.what()));
    }
}

void TFormMain::StopEffect(const QString &name)
{
    if (FSounds)
        FSounds->Stop(name);
}

bool TFormMain::EffectPlaying(const QString &name) const
{
    return FSounds && FSounds->IsPlaying(name);
}

void TFormMain::ReportError(const QString &text)
{
    // The window's own ShowError wins, then the static default; only without either does a message
    // box appear.
    if (ShowError) {
        ShowError(text);
        return;
    }
    if (DefaultShowError) {
        DefaultShowError(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("QOR"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // file names and error texts are never markup
    // Runs the box as a nested loop, so a close during exec waits until the box has ended.
    NestedLoop loop(*this);
    box.exec();
}

// --- Nested loops and closing ----------------------------------------------------

TFormMain::NestedLoop::NestedLoop(TFormMain &window) : FWindow(window)
{
    ++FWindow.FNestedLoops;
}

TFormMain::NestedLoop::~NestedLoop()
{
    // Only the outermost loop's end acts, and only when a close waited. Example: a close during
    // the inner of two dialogs; the inner end leaves 1 and returns, the outer end reaches 0 and
    // queues the close.
    if (--FWindow.FNestedLoops > 0 || !FWindow.FCloseDeferred)
        return;
    FWindow.FCloseDeferred = false;
    // From the outer loop, once the code that ran the nested one has returned.
    QMetaObject::invokeMethod(&FWindow, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::ProcessPendingMessages(QEventLoop::ProcessEventsFlags flags)
{
    NestedLoop loop(*this);
    QCoreApplication::processEvents(flags);
}

void TFormMain::SaveProfile()
{
    FProfile->Save(QString::fromLatin1(TUserProfile::kFileName), true);
}

int TFormMain::PendingUserInfoCount() const
{
    // The same lock that OnUserInfo and the destructor take.
    std::lock_guard lock(FPendingLock);
    return int(FPendingUserInfos.size());
}

} // namespace qor
