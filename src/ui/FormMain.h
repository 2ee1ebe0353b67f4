// TFormMain: the window the user works in after logging on. A borderless,
// resizable window with a painted title area and one work area showing the
// lobby (the rooms list) or a room (picture, game panel), with the chat and
// the users list below.
//
// It never talks to the network itself: it reads the engine's model, calls
// its operations and reacts to its events, which it installs on creation and
// removes when it closes. Owns its controls, the queue of user-information
// records waiting for the dialog, and its timers. Everything runs on the main
// thread; only FPendingUserInfos is behind a lock.
//
// The code is split by panel: FormMain.cpp (creation, events, closing),
// FormMainFrame.cpp (title area and frame), FormMainLobby.cpp, FormMainGame*.cpp,
// FormMainChat.cpp, FormMainUsers.cpp, FormMainHeartbeat.cpp, FormMainSkin.cpp,
// FormMainDialogs.cpp (dialogs, downloads, placement).
#pragma once

#include "protocol/QorRecords.h"
#include "ui/FormMainHooks.h"
#include "ui/GameResume.h"

#include <QAction>
#include <QDateTime>
#include <QEventLoop>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFrame;
class QLabel;
class QLCDNumber;
class QMenu;
class QTextEdit;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace qor
{

class TImageButton;
class TImagePanel;
class TQorClient;
class TQorMessage;
class TSound;
class TSounds;
class TUserProfile;
class TActionButton;

class TFormMain : public QWidget
{
    Q_OBJECT
  public:
    // The engine, profile and sound manager default to the program's globals;
    // sounds may be null (no sound). Runs FormCreate: the window is ready to
    // show. It deletes itself when it has closed (Qt::WA_DeleteOnClose).
    explicit TFormMain(TQorClient *client = nullptr, TUserProfile *profile = nullptr,
                       TSounds *sounds = nullptr, QWidget *parent = nullptr,
                       const FormMainDialogs &dialogs = {}, const FormMainDownloads &downloads = {});
    ~TFormMain() override;

    // --- Hand-over with the logon wizard -------------------------------------
    // Called when the window closes towards the wizard (Back in the lobby, a
    // lost connection); the wizard shows itself again.
    std::function<void()> RestartWizard;
    // Called when the user quits: the wizard closes, which ends the program.
    std::function<void()> CloseWizard;
    // Hides the wizard while the window closes.
    std::function<void()> HideWizard;
    // True while the wizard has taken over again (its global flag).
    std::function<bool()> WizardActive;
    // Where a dropped line left the game (room, unsent caption); kept by the
    // creator across main windows. Null: the window keeps its own.
    TGameResume *Resume = nullptr;
    // Hands a drag of the title area to the window system as a move; empty
    // means the window's own (tests count the moves here).
    std::function<void()> StartSystemMove;

    FormMainDialogs Dialogs;
    FormMainDownloads Downloads;

    // --- Operations others use ----------------------------------------------
    void AddChatMessage(uint8_t kind, TQorMessage *message, const QString &text, QString sender,
                        int32_t roomId);
    void RenderChatHistory();
    void RebuildRoomsList();
    void RebuildUsersList();
    void ShowLocation(const class TQorClientRoom *room);
    void ApplyProfileOptions();
    void ApplySkin();
    void UnhookEngineEvents();
    // One tick of each timer, as the timers run them (tests drive them).
    void tmIfaceTimer();
    void tmTimeLeftTimer();
    // The text of lConnected for the engine's state now.
    QString ConnectionTimeText(const QDateTime &now) const;
    bool CloseToLogon() const { return FCloseToLogon; }
    int PendingUserInfoCount() const;
    // The skin error shown last (also given to the message box), for tests.
    QString LastSkinError;
    // When set, errors are handed here instead of a message box; the static
    // one serves every window that sets none, also during construction (tests).
    std::function<void(const QString &text)> ShowError;
    inline static std::function<void(const QString &text)> DefaultShowError;
    // Likewise for the yes/no questions of windows whose Dialogs.Confirm the
    // creator left empty (tests answer here instead of a message box).
    inline static std::function<bool(const QString &question)> DefaultConfirm;

    // --- Components (their object names are these field names) ---------------
    QWidget *pTop, *pTopLeft, *pTopMiddle, *pTopRight, *pInfo, *pRankInfo, *pTimeLeft;
    TImagePanel *imTopLeft, *imTopMiddle, *imTopRight, *imButtons, *imTimer;
    QLabel *imUserPicture, *lConnected, *lLocationInfo, *lUserInfo, *lRankInfo;
    QWidget *bFormSize;
    TImageButton *btBack, *btRefresh, *btNext, *btMinimize, *btMaximize, *btClose;
    TImageButton *btSettings, *btMyInfo, *btAbout, *btQuit, *btSend;
    QLCDNumber *dgTimeLeft;
    QWidget *pBottom, *pBevelTop, *pBevelBottom, *pBottomWorkArea;
    TImagePanel *imBevelLeft, *imBevelRight, *imBevelLT, *imBevelTop, *imBevelRT, *imBevelLB, *imBevelBottom,
        *imBevelRB;
    QSplitter *splMain, *splUsers;
    QStackedWidget *pcDesignTabs, *pcCaptions;
    QWidget *tsLobby, *tsRoom, *tsIdle, *tsPrepare, *tsEnterCaption, *tsCaptions, *tsWinner;
    QTreeWidget *lvRooms, *lvUsers;
    QToolButton *btAutoheight;
    QWidget *pChat, *pMessages, *pMessage, *pSend, *pUsers;
    QTextBrowser *mMessages;
    QLineEdit *eMessage;
    // Game panel.
    QWidget *pPicture, *pCaption, *pCaptionButtons, *pSendCaption;
    TImagePanel *imPicture;
    QLabel *lPictureInfo, *lRoundInfo, *lPrepare, *lInstruction, *lCaptionPrompt, *lCaptionResult;
    QLabel *lWonUser, *lWonCaption, *lGameWinInfo;
    // The panel's header (round and time left), the waiting text and the
    // line under the voting grid.
    QWidget *pGameHeader;
    QLabel *lRoundHeader, *lTimeLeftBig, *lIdle, *lVoteInfo;
    QTextEdit *eCaption;
    QWidget *Bevel1, *Bevel2, *Bevel3, *Bevel4;
    TActionButton *btSendCaption;
    QTableWidget *sgCaptions;
    QFrame *pCaptionsTitle;
    TImagePanel *imPanelCaptionsTitle_Left, *imPanelCaptionsTitle_Middle, *imPanelCaptionsTitle_Right;
    QLabel *lCaptionsTitle;
    QMenu *pmRooms, *pmUsers;
    QAction *pmiJoin, *pmiRefreshRooms, *pmiPrivateMessage, *pmiUserInfo, *pmiIgnoreUser, *pmiBuddyUser;
    QTimer *tmIface, *tmTimeLeft;
    QAction *aExit, *aRequestRoomsList, *aRequestJoin, *aBack, *aNext, *aRefresh, *aSettings, *aMyInfo,
        *aAbout, *aTab, *aSendMessage, *aPgUp, *aPgDown, *aCtrlHome, *aCtrlEnd, *aSendCaption,
        *aRetractCaption, *aSendVote, *aLoadPicture;

    // Picture brightness 0..100 of imPicture (Part of the fade).
    int PictureBrightness() const { return FBrightness; }
    int FadeLeft() const { return FFadeLeft; }
    int MarkedRow() const;
    bool VoteConfirmed() const { return FVoteConfirmed; }
    // How often the window asked for attention (caption entry or voting
    // opened while it was in the background).
    int AttentionRequests() const { return FAttentionRequests; }
    // The caption list row of the user's own caption, -1 when none.
    int OwnCaptionRow() const;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

  private:
    // Creation (FormMain.cpp) and building of each panel.
    void FormCreate();
    void HookEngineEvents();
    void CreateActions();
    void BuildFrame();       // FormMainFrame.cpp
    void BuildLobby();       // FormMainLobby.cpp
    void BuildGamePanel();   // FormMainGame.cpp
    void BuildChat();        // FormMainChat.cpp
    void BuildUsers();       // FormMainUsers.cpp
    void ApplyBuiltInSkin(); // FormMainSkin.cpp
    // Opens the audio output and the packs and plays the greeting: after the
    // first paint, or earlier when an effect is asked for first.
    void StartSound();
    void ApplySoundOptions();
    // Fills the calls the creator left empty with the real dialogs and the
    // engine's downloads (FormMainDialogs.cpp).
    void InstallDefaultHooks();

    // Frame and lobby.
    void UpdateTitle();
    void UpdateUserInfo();
    void ApplyAlwaysOnTop();
    void DrawFocusFrames();
    void LayoutTop();
    void TitleMouseDown();
    void btMaximizeClick();
    void aBackExecute();
    void aNextExecute();
    void aRefreshExecute();
    void aRequestJoinExecute();
    void aTabExecute();
    void aSettingsExecute();
    void aMyInfoExecute();
    void aAboutExecute();
    void pmRoomsPopup();
    void PositionAutoheightButton();

    // Heartbeat steps.
    void ShowNextUserInfo();
    void PollPictureDownload();
    void PollPhotoDownload();
    void FadeStep();

    // Game panel.
    void OnGameStateChanged(int32_t roomId);
    void OnCaptionAcceptedEvent();
    void OnCaptionRetractedEvent();
    void OnVoteAnswer(bool accepted);
    void OnWinnerEvent();
    void FillCaptionsGrid(bool voting);
    void FitLabelText(QLabel *label);
    void eCaptionChange();
    void aSendCaptionExecute();
    void aRetractCaptionExecute();
    void aLoadPictureExecute();
    void sgCaptionsCellClicked(int row);
    void SetBrightness(int brightness);
    void AdjustTopHeight(const QImage &picture);
    void ResizeCaptionColumns();
    void SetButtonAction(QAction *action);
    int CaptionRowHeight(const QString &text, int width) const;
    void SetRoundInfoAnimation(const QString &behavior);
    void RoundInfoAnimationStep();
    bool eCaptionKeyPress(int key, Qt::KeyboardModifiers modifiers);
    void UpdateCaptionsTitle();
    // Game cues (FormMainGameCues.cpp).
    void ShowGameHeader(const class TQorClientRoom *room);
    void ShowTimeLeft(int ms);
    void ShowWaiting(const class TQorClientRoom *room);
    void CallForAttention();
    bool sgCaptionsKeyPress(int key);
    void VoteForRow(int row);
    // Asks once whether to leave a running game; true when nothing runs.
    bool ConfirmLeaveGame();
    void aBackTabExecute();
    void FocusStep(bool forward);
    void RememberResume(int32_t roomId);
    TGameResume &ResumeState() { return Resume ? *Resume : FOwnResume; }
    void BuildCaptionsGrid();
    // Mouse and size events of the panels' controls; true when consumed.
    bool PanelEventFilter(QObject *watched, QEvent *event);
    friend class CaptionsDelegate;
    int HoverRow() const { return FHoverRow; }
    int CaptionCol() const { return FCaptionCol; }
    QColor WinnerColor() const;

    // Chat and users.
    void ScrollChatToEnd();
    void ScrollChat(int action);
    void FocusInputLine(bool restore);
    void SaveInputSelection();
    void SetInputCommand(const QString &command);
    void eMessageChange();
    bool eMessageKeyDown(int key);
    void aSendMessageExecute();
    void pmUsersPopup();
    void UsersMenuCommand(const QString &add, const QString &remove, QAction *item);
    friend class UsersDelegate;
    void StoreListColumns(bool save);

    // A dialog, message box or pass of pending messages that the window runs
    // while its own code is on the stack. A close asked for meanwhile waits
    // for the last one to end: deleting the window under a running loop
    // would free the dialog that loop belongs to.
    class NestedLoop
    {
      public:
        explicit NestedLoop(TFormMain &window);
        ~NestedLoop();
        NestedLoop(const NestedLoop &) = delete;
        NestedLoop &operator=(const NestedLoop &) = delete;

      private:
        TFormMain &FWindow;
    };
    void ProcessPendingMessages(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Writes the profile at once, so that a change the user made in a dialog
    // survives whatever ends the run.
    void SaveProfile();

    // Sound helpers: errors of the sound manager never reach the window.
    TSound *PlayEffect(const QString &name);
    void QueueEffect(const QString &name);
    void StopEffect(const QString &name);
    bool EffectPlaying(const QString &name) const;
    void ReportError(const QString &text);

    TQorClient *FClient;
    TUserProfile *FProfile;
    TSounds *FSounds;

    bool FBusy = true;
    bool FCloseToLogon = false;
    bool FClosed = false;
    int FNestedLoops = 0;        // dialogs and message passes now running (NestedLoop)
    bool FCloseDeferred = false; // a close waits for the nested loops to end
    bool FBuilt = false; // every control exists (the event filters wait for it)
    std::vector<std::shared_ptr<void>> FRetiredHandlers; // engine handlers after UnhookEngineEvents
    mutable std::mutex FPendingLock;
    std::deque<TUserInfoRecord> FPendingUserInfos;
    DownloadHandle FPhotoDownload = nullptr;
    TSound *FGoodbyeSound = nullptr;
    int FInputSelStart = 0;
    int FInputSelLength = 0;
    int FLastWidth = 0, FLastHeight = 0, FLastTop = 0, FLastLeft = 0;
    bool FOptionsApplied = false; // the Tag of lvUsers
    bool FTitlePressed = false;   // the left button went down on the title area
    QPoint FTitlePressAt;         // where, in global coordinates
    bool FSizeRestored = false;   // the Tag of bFormSize
    bool FSoundStarted = false;

    // Game panel state.
    DownloadHandle FPictureDownload = nullptr;
    int FBrightness = 0;
    int FFadeLeft = 0;
    int FFadeDuration = 500;
    bool FFadeIn = true;
    TSound *FFlipSound = nullptr;
    QDateTime FCaptionStart;
    int FHoverCol = -1, FHoverRow = -1;
    int FCaptionCol = 0;
    bool FVoteConfirmed = false;
    int FPrevVoteRow = -1;
    bool FPrevVoteConfirmed = false;
    bool FCaptionsTitleOn = false;
    QString FRoundInfoBehavior; // "Typing", "Blinking" or empty
    QTimer *FRoundInfoAnimation = nullptr;
    int FRoundInfoStep = 0;
    int FAttentionRequests = 0;
    int32_t FShownRoomId = -1; // the room entered last (lobby 0)
    int FVoteRowSent = -1;     // the row of the vote waiting for its answer
    bool FLeaveConfirmed = false;
    bool FKeyboardVote = false; // the vote came from a key: the focus stays in the list
    bool FRefocusGrid = false;  // give the list the focus back after the answer
    int32_t FCaptionGameId = 0; // the round whose caption entry is open
    QAction *FBackTab = nullptr;
    TGameResume FOwnResume;
};

// The program's main window while it exists; null otherwise.
extern TFormMain *FormMain;

} // namespace qor
