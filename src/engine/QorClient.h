// TQorClient, the client engine: the TCP connection to the game server, the
// reader thread that does all socket input and output, the two locked queues
// between that thread and the main thread, the dispatch timer tmMain, the
// client-side model (own user, rooms, current room) and the events through
// which windows learn what happened.
//
// Threads: every operation, event and handler runs on the main thread,
// except what TQorTcpThread calls (ReadCommand, SendNow, the pending list).
// Shared with the reader thread, each behind its own lock: the two queues,
// StopRequested, LastError, LastConfirmedStamp and the error log.
//
// The program creates one engine and points the global QorClient at it;
// every engine can also be created on its own (tests).
#pragma once

#include "engine/Clock.h"
#include "engine/FrameReader.h"
#include "engine/HttpClient.h"
#include "engine/QorClientRoom.h"
#include "engine/QorTimings.h"
#include "engine/ReceivedQueue.h"
#include "engine/TcpSocket.h"
#include "profile/UserProfile.h"
#include "protocol/QorCommand.h"
#include "protocol/UserInfo.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qor {

class TQorTcpThread;
class TQorClient;
class TQorGetHttpThread;
class TUserProfile;

// A first-in first-out list of commands behind a lock; a command passes with
// its ownership.
class CommandQueue {
public:
    // True when the queue was empty before.
    bool Push(std::unique_ptr<TQorCommand> command);
    // Appends every command of the batch, in order, under one lock.
    void PushAll(std::vector<std::unique_ptr<TQorCommand>> &batch);
    std::unique_ptr<TQorCommand> Take(); // null when empty
    // Every command, in order, under one lock.
    std::deque<std::unique_ptr<TQorCommand>> TakeAll();
    bool ContainsCode(uint8_t code) const;
    int Count() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<TQorCommand>> m_commands;
};

class TQorClient : public QObject {
    Q_OBJECT
public:
    // clock: not owned, null for the real one.
    explicit TQorClient(Clock *clock = nullptr, QObject *parent = nullptr);
    ~TQorClient() override;

    // --- Connection and reader --------------------------------------------
    // Blocking; throws QorError. An empty host means Host.
    void Connect(const QString &host = QString());
    void Disconnect();
    bool IsConnected() const;
    void StartReader();
    void StopReader();
    // The engine owns the command from here on.
    void Enqueue(std::unique_ptr<TQorCommand> command);
    // How every request operation queues: a pause of Timings.RequestPauseMs
    // on the calling thread (through the engine's clock), then Enqueue.
    void EnqueueRequest(std::unique_ptr<TQorCommand> command);
    bool IsPending(uint8_t code) const;

    // Reader thread only. ReadCommand waits at most timeoutMs for data and
    // returns early (null) when Enqueue wakes the reader; ReadBuffered only
    // frames what was already received.
    std::unique_ptr<TQorCommand> ReadCommand(int timeoutMs);
    std::unique_ptr<TQorCommand> ReadBuffered();
    void SendNow(TQorCommand &command);
    // Writes wire bytes of several commands in one go; throws QorError.
    void SendWire(const QByteArray &bytes);

    // Main thread only.
    void Dispatch(TQorCommand &command);

    // --- Logon, logout, settings and discovery (declared by that feature) ----
    // (QorClientSettings.cpp, QorClientLogon.cpp)
    // The program calls LoadSettings right after creating the engine (an
    // engine made without a profile, as in tests, reads no settings); the
    // destructor writes them back when they were loaded.
    // Reads "qor.ini" of ActiveProfile() (written with the defaults first when it is
    // missing): TCP timeouts, proxy values, WebHost. Throws QorError.
    void LoadSettings();
    // Writes the proxy values; a failure goes to ShowErrorBox and is ignored.
    void SaveSettings();
    // Copies the proxy values (or none) into an HTTP client.
    void ApplyProxy(HttpClient &http) const;
    // Fetches "/qor/hostsa.txt" from WebHost into Host, Port, ClientVersion
    // and ServerVersion; false when the list is empty. Throws QorError with
    // the five-line "Error during reception server hostname" text.
    bool ResolveServer();
    // Sends Logon and waits for the LogonReply (logging out first when
    // logged on). accountType 1 member, 2 guest. Throws QorError.
    void Logon(const QString &userName, const QString &password, uint8_t accountType);
    // Sends Logout and waits for its confirmation. Throws QorError.
    void Logout();
    // "http://" + WebHost, or WebHost itself when it names its scheme
    // ("https://host"), without a closing "/".
    QString WebBaseUrl() const;
    // Every blank becomes "%20".
    static QString EncodeSpaces(const QString &url);
    // x rounded to three decimals, halves to even.
    static double RoundVersion(double x);
    // This client's version, compared with ClientVersion.
    static constexpr double kOwnVersion = 1.2;

    // The game's web server as "host[:port]" (qor.ini [MAIN] "web_host" or --web-host).
    QString WebHost = QStringLiteral("127.0.0.1:8080");
    // Shows an error box (the windows fill it in); without it the text only
    // reaches the error log.
    std::function<void(const QString &text)> ShowErrorBox;
    // The keyring entry of the proxy password.
    static constexpr const char *kProxyPasswordKey = "proxy_password";

    // --- Rooms and game requests (declared by that feature) ----------------
    // (QorClientRooms.cpp)
    // Requests: each is dropped silently unless logged on and its own
    // conditions hold; otherwise a stamped command is queued after the
    // request pause (Timings.RequestPauseMs).
    void RequestRoomsList();
    // Leaves the current room first; nothing for an unknown room, the room
    // the user is in, or while a join is still queued.
    void RequestJoin(int32_t roomId);
    // -1 stands for the current room; never for the lobby (0) or another room.
    void RequestLeave(int32_t roomId);
    void RequestRoomUsers(int32_t roomId);
    // The text comes trimmed and not empty; typingMs is the time spent typing it.
    void SendCaption(const QString &text, int typingMs);
    void RetractCaption();
    // index: position of the chosen caption in the current room's Captions.
    void SendVote(uint8_t index);
    bool IsCurrentRoom(int32_t roomId) const { return roomId == CurrentRoomId(); }
    TQorClientRoom *GetCurrentRoom() const { return CurrentRoom.get(); }
    void ClearRooms() { Rooms.clear(); }
    // The sender pattern: stamped header, payload (PayloadLength set from it),
    // the request pause, Enqueue.
    void QueueRequest(TQorCommandHeader header, const QByteArray &payload = {});

    // --- Chat and social (declared by that feature) -------------------------
    // (QorClientChat.cpp, QorClientSocial.cpp)
    // The chat-line entry: a plain line is sent to the room as typed, a line
    // starting with "/" is a command. Errors become kind-5 lines from "parser".
    void SendMessage(const QString &line, int32_t roomId);
    void SendChat(uint8_t kind, const QString &text, const QString &to, int32_t roomId);
    void Whois(const QString &name);
    void Whereis(const QString &name);
    void RequestIp(const QString &name);
    void Kick(const QString &name);
    void Ban(const QString &name);
    void KickBan(const QString &name);
    void Unban(const QString &name);
    void SetAway(bool away);
    void Uptime();
    void BootAll();
    // mode: 0 restart, 1 shutdown, 2 reboot (ServerControlMode).
    void ServerControl(const QString &message, int32_t seconds, uint8_t mode);
    // Stores the line in the current room (if any) and raises OnMessage.
    void ShowLocalLine(const QString &text, const QString &from, uint8_t kind);

    // Names are kept trimmed and in lower case. Add and Remove return the
    // text to show; the buddy list is saved at each change, the ignore list
    // at logon, logout, disconnect and destruction.
    QString AddIgnore(const QString &name);
    QString RemoveIgnore(const QString &name);
    bool IsIgnored(const QString &name) const;
    void LoadIgnoreList();
    void SaveIgnoreList();
    QString AddBuddy(const QString &name);
    QString RemoveBuddy(const QString &name);
    bool IsBuddy(const QString &name) const;
    // The buddies of userName (the own user when empty).
    void LoadBuddies(const QString &userName = QString());
    // Empty when saved (or nothing to save), else why not (also logged).
    QString SaveBuddies();

    void AddHistory(const QString &line);
    QString HistoryPrevious();
    QString HistoryNext();
    QStringList History() const;
    int HistoryPosition() const { return m_historyPosition; }

    // Empties the current room's stored lines and raises OnChatCleared.
    void ClearChat();
    uint8_t GetAccountType() const;
    QString GetRankName() const;
    QString GetPhotoAddress() const;

    // The profile whose store folder holds "qor.ini" and "buddies.ini", whose
    // keyring keeps the proxy password and whose chat settings apply:
    // Profile, or the program's UserProfile.
    TUserProfile *ActiveProfile() const { return Profile ? Profile : UserProfile; }

    TUserProfile *Profile = nullptr; // not owned; null: the global UserProfile

    // --- HTTP downloads and photo upload (declared by that feature) ---------
    // (QorClientHttp.cpp, QorGetHttpThread.cpp, PhotoUpload.cpp)
    // Starts a download thread for url; the handle stays valid until
    // ReleaseDownload. asBitmap: the result is the picture in the bitmap file format.
    // A reply body larger than maxBytes fails the download.
    TQorGetHttpThread *LoadUrl(const QString &url, bool asBitmap, int attempts,
                               qint64 maxBytes = kMaxPictureBytes);
    // The current room's picture as a bitmap; null without a current room.
    TQorGetHttpThread *LoadPicture(int attempts);
    // The fetched data once the download is done and listed; nothing otherwise.
    std::optional<QByteArray> DownloadResult(TQorGetHttpThread *thread) const;
    // The last failure's text; empty when not listed or after success.
    QString DownloadError(TQorGetHttpThread *thread) const;
    // False when not listed.
    bool DownloadDone(TQorGetHttpThread *thread) const;
    // Forgets and frees a download (stopping a running transfer first).
    void ReleaseDownload(TQorGetHttpThread *thread);
    // Frees every download but one running this call; at destruction.
    void FreeDownloads();
    int DownloadCount() const;
    // Scales the picture to at most 200 pixels on its longer side, saves it as
    // "newphoto.jpg" in the profile's folder and posts it to
    // "/qor/uploadphoto.php". Returns the reply body or the error's text (for
    // an error status: the status line, ": " and the body the server sent).
    // The server's "OK" alone means the photo was taken.
    QString UploadPhoto(const QImage &graphic, const QString &password);
    // The engine's own HTTP client (the upload), which raises OnWork,
    // OnWorkBegin and OnWorkEnd.
    HttpClient &Http() { return *m_http; }
    static constexpr const char *kPhotoFileName = "newphoto.jpg";

    // --- Model -------------------------------------------------------------
    TQorClientRoom *GetRoom(int index) const { return Rooms.at(size_t(index)).get(); }
    int RoomCount() const { return int(Rooms.size()); }
    TQorClientRoom *FindRoom(int32_t roomId) const;
    int32_t CurrentRoomId() const { return CurrentRoom ? CurrentRoom->Id() : -1; }
    // The own user's name when connected, else "<not connected>".
    QString GetUserName() const;
    // Releases the current room and raises OnRoomLeft (nothing without one).
    void LeaveCurrentRoom(double stamp);
    // The server's last error text on this connection when nothing else came
    // after it: why a server that then closed the connection closed it
    // ("You were kicked from the server by admin"). Empty otherwise.
    // Empty when this side closed the connection.
    QString ServerClosingText() const { return m_closedHere ? QString() : m_serverClosingText; }
    // Why the connection ended: ServerClosingText, else the socket's error.
    QString DisconnectReason() const;

    // --- Own profile (QorClientProfile.cpp) --------------------------------
    // Sends the user's changed profile as SubmitUserInfo (ParamB = the
    // record's user id) when logged on; dropped otherwise. The server answers
    // with OwnUserInfo (OnOwnUserInfo) or an error line.
    void SubmitUserInfo(const TProfileRecord &profile);

    // --- Thread-safe values ----------------------------------------------
    QString LastError() const;
    void SetLastError(const QString &text);
    QString TakeLastError();
    bool StopRequested() const { return m_stopRequested.load(); }
    double LastConfirmedStamp() const { return m_lastConfirmedStamp.load(); }
    // Records a confirmation (reader thread): LastConfirmedStamp and the
    // recent confirmations that WasConfirmed answers from.
    void SetLastConfirmedStamp(double stamp);
    // True when a confirmation named this stamp; a wait sees its own
    // command's confirmation whatever was confirmed after it.
    bool WasConfirmed(double stamp) const;
    // Reader thread: a command was given up unconfirmed; the next tick
    // raises OnCommandDropped for it.
    void ReportDropped(uint8_t code);
    // Any thread: there is work for the tick (received commands, an error, a
    // dropped command). A tick that found nothing to do waits for this
    // instead of waking the main thread for nothing; it then runs once
    // TickMs has passed since the last tick, at once after a quiet spell.
    void WakeTick();
    // Appends "[E] <date time>: <text>".
    void LogError(const QString &text);
    void LogLine(const QString &line);
    QStringList ErrorLog() const;

    // Raises OnWork(nullptr, 0, 0): the pulse of every engine wait loop.
    void Work();

    // Queue and thread access for the reader thread and tests.
    ReceivedQueue &InboundQueue() { return m_inbound; }
    CommandQueue &OutboundQueue() { return m_outbound; }
    TcpSocket *Tcp() const { return m_tcp.get(); }
    Clock &clock() const { return *m_clock; }
    bool HasReaderThread() const { return m_reader != nullptr; }
    // Commands sent and not yet confirmed or given up; passes of the reader loop.
    int PendingCount() const;
    int64_t ReaderPasses() const;
    // Ticks of tmMain so far (tests check one command per tick).
    int64_t TickCount() const { return m_tickCount; }
    // The tick runs: its timer is set, or it waits for WakeTick.
    bool IsTimerActive() const { return m_tmMain.isActive() || m_tickParked.load(); }

    // --- State -------------------------------------------------------------
    TQorTimings Timings; // set before StartReader
    QString ProgramFolder; // the game's data ("sfx.dat", "music/", "skins/"); ends with "/"
    TQORUserInfo UserInfo;
    std::vector<std::unique_ptr<TQorClientRoom>> Rooms;
    std::unique_ptr<TQorClientRoom> Lobby;
    std::unique_ptr<TQorClientRoom> CurrentRoom;
    QString Host = QStringLiteral("localhost");
    int32_t Port = 0;
    bool UseProxy = false;
    QString ProxyServer;
    int32_t ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;
    int32_t ReadTimeout = -1;   // ms; -1 waits without limit
    int32_t ConnectTimeout = 0; // ms; 0 is the system's default
    bool LoggedOn = false;
    bool FirstLogon = true;
    QDateTime ConnectedAt;
    QDateTime DisconnectedAt;
    double ClientVersion = 0;
    double ServerVersion = 0;
    int32_t ServerTimeBias = 0;
    int32_t LocalTimeBias = 0;
    QString StaffMessage;
    int32_t LogonValue1 = 0; // kept from the LogonReply, not used
    int32_t LogonValue2 = 0;
    int32_t LogonValue3 = 0;
    QString LogonText;
    QStringList IgnoreList; // trimmed, lower case
    QStringList BuddyList;  // trimmed, lower case
    QString LastPrivateSender;

    // --- Events (raised only when assigned; the sender first) ---------------
    using Notify = std::function<void(TQorClient *sender)>;
    using RoomNotify = std::function<void(TQorClient *sender, int32_t roomId, double stamp)>;

    Notify OnConnected;
    Notify OnLogon;
    Notify OnDisconnected;
    Notify OnRoomsList;
    Notify OnSignal;
    RoomNotify OnRoomEntered;
    RoomNotify OnRoomLeft;
    RoomNotify OnRoomUserChanged;
    RoomNotify OnRoomUsers;
    std::function<void(TQorClient *sender, uint8_t kind, int32_t roomId, const QString &from, const QString &text,
                       TQorMessage *message)>
        OnMessage;
    RoomNotify OnGameState;
    std::function<void(TQorClient *sender, int32_t roomId, int32_t gameId, int32_t zero)> OnCaptionAccepted;
    std::function<void(TQorClient *sender, int32_t roomId, int32_t gameId)> OnCaptionRetracted;
    std::function<void(TQorClient *sender, int32_t roomId, int32_t gameId, uint8_t index, bool accepted)> OnVote;
    RoomNotify OnCaptionsForVoting;
    RoomNotify OnCaptionsResults;
    RoomNotify OnWinner;
    std::function<void(TQorClient *sender, const TUserInfoRecord *record)> OnUserInfo;
    // The received command; its payload holds the reply record.
    std::function<void(TQorClient *sender, const TQorCommand *reply)> OnWhereis;
    std::function<void(TQorClient *sender, const TQorCommand *reply)> OnUserIp;
    Notify OnOwnUserInfo;
    // The first argument is the object doing the transfer (null for Connect's pulse).
    std::function<void(QObject *sender, int workMode, int64_t count)> OnWork;
    std::function<void(QObject *sender, int workMode, int64_t countMax)> OnWorkBegin;
    std::function<void(QObject *sender, int workMode)> OnWorkEnd;
    Notify OnQuit;
    std::function<void(TQorClient *sender, const QString &text)> OnServerText;
    Notify OnGameSignal;
    Notify OnChatCleared;
    // The server never confirmed one of the user's commands and the reader
    // gave it up; text names what was lost ("Your caption could not be delivered").
    std::function<void(TQorClient *sender, uint8_t code, const QString &text)> OnCommandDropped;

private:
    void tmMainTimer();
    // StopReader without cancelling the hosts-list wait (a lost connection).
    void StopReaderThread();
    // Dispatch with every exception swallowed (the tick's rule).
    void DispatchGuarded(TQorCommand &command);
    // Raises OnCommandDropped for what the reader gave up since the last tick.
    void ReportDroppedCommands();
    // The tick's ordinary dispatch: one command, then a backlog older than
    // Timings.BacklogAgeMs, and first a line for chat lines the queue dropped.
    void DispatchReceived();
    void ReleaseReaderThread();
    // Sets the timer for the next tick, or parks the tick when it has nothing to do.
    void ScheduleTick();
    void StartTick();
    bool HasTickWork() const;
    void ResumeTick();
    void tcpConnected();
    // The connection is gone (closed by either side): LoggedOn false, reader
    // stopping, current room left, OnDisconnected. Once per connection.
    void ConnectionLost(bool setDisconnectedAt);

    // The commands the core answers itself (QorDispatch.cpp).
    void HandleServerError(const TQorCommand &command);
    void HandleServerText(const TQorCommand &command);
    void HandleOwnUserInfo(const TQorCommand &command);
    void HandleVoteAccepted(const TQorCommand &command);

    // The logon, rooms-and-game and chat features' commands; each feature
    // defines its handlers in its own file.
    void HandleLogonReply(const TQorCommand &command);
    void HandleRoomsList(const TQorCommand &command);
    void HandleUserJoinedRoom(const TQorCommand &command);
    void HandleUserLeftRoom(const TQorCommand &command);
    void HandleUserAway(const TQorCommand &command);
    void HandleRoomUsers(const TQorCommand &command);
    void HandleWhoisReply(const TQorCommand &command);
    void HandleIpReply(const TQorCommand &command);
    void HandleWhereisReply(const TQorCommand &command);
    void HandleChatMessage(const TQorCommand &command);
    void HandleGameState(const TQorCommand &command);
    void HandleCaptionsForVoting(const TQorCommand &command);
    void HandleCaptionsResults(const TQorCommand &command);
    void HandleWinner(const TQorCommand &command);

    // Rooms, game, chat and social: helpers and state.
    void HandleChatCommand(const QString &cmd, QString rest, int32_t roomId);
    void SendNameCommand(ClientCode code, const QString &name);
    void SendPlainCommand(ClientCode code);
    bool SocialListsApply() const;
    mutable std::mutex m_historyLock;
    QStringList m_history;
    int m_historyPosition = 0;

    // --- Discovery, logon and HTTP state ------------------------------------
    QString SettingsPath() const;
    // Ends ResolveServer: releases the download and throws the five-line text.
    [[noreturn]] void FailResolve(TQorGetHttpThread *download, const QString &url, const QString &eurl,
                                  const QString &error);
    // One pass of the logon and logout waits: raises "User cancel", the
    // lost connection's text or the pending error.
    void CheckWait() const;
    bool m_settingsLoaded = false;
    std::unique_ptr<HttpClient> m_http;
    mutable std::mutex m_downloadsLock;
    std::vector<std::unique_ptr<TQorGetHttpThread>> m_downloads;

    Clock *m_clock;
    QTimer m_tmMain;
    std::unique_ptr<TcpSocket> m_tcp;
    std::unique_ptr<TQorTcpThread> m_reader;
    bool m_lostReported = true; // no connection yet
    QString m_serverClosingText;
    bool m_closedHere = false; // Disconnect ended the connection
    int64_t m_tickCount = 0;
    int64_t m_lastTickMs = 0;                // the engine's clock
    std::atomic<bool> m_tickParked{false};   // waits for WakeTick

    // Wakes the reader's wait when a command is queued (an eventfd in its poll set).
    void WakeReader();
    int m_wakeFd = -1;
    ReceivedQueue m_inbound;
    CommandQueue m_outbound;
    FrameReader m_frames; // reader thread only
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_cancelRequested{false}; // StopReader since the hosts-list wait began
    std::atomic<double> m_lastConfirmedStamp{0.0};
    mutable std::mutex m_droppedLock;
    std::vector<uint8_t> m_dropped; // codes given up, not yet reported
    mutable std::mutex m_confirmedLock;
    std::deque<double> m_confirmed; // the newest kConfirmationsKept stamps
    mutable std::mutex m_errorLock;
    QString m_lastError;
    mutable std::mutex m_logLock;
    QStringList m_errorLog;
};

// The program's engine; set by the program, null in tests unless a test sets it.
extern TQorClient *QorClient;

// The error log keeps the newest lines only.
constexpr int kErrorLogLines = 1000;
// A tick dispatches at most this many backlog commands besides its own one.
constexpr int kBacklogPerTick = 256;
// Confirmations remembered for WasConfirmed: far more than can arrive
// during one pass of a wait.
constexpr int kConfirmationsKept = 1024;

} // namespace qor
