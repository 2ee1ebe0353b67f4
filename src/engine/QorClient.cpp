/*
 * Implements the locked command queue and the engine core: opening and closing the connection, the
 * reader thread's lifetime and its eventfd wake-up, and the single-shot timer tick that dispatches
 * received commands on the main thread. Enqueue puts commands in m_outbound and wakes the reader,
 * which reads through ReadCommand and writes through SendNow or SendWire. SetLastError and
 * ReportDropped call WakeTick to resume a parked tick. The tick logs errors, reports dropped
 * commands and dispatches, then reschedules itself or parks when HasTickWork finds nothing.
 * ConnectionLost acts once per connection, re-armed by tcpConnected.
 */
#include "engine/QorClient.h"

#include "engine/CommandLostText.h"
#include "engine/QorError.h"
#include "engine/QorGetHttpThread.h"
#include "engine/QorTcpThread.h"
#include "profile/DataFolder.h"
#include "profile/UserProfile.h"
#include "protocol/DateTime.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qor {

// Null until the program sets it; the destructor clears it only while it still points at the
// engine being destroyed.
TQorClient *QorClient = nullptr;

// --- CommandQueue ------------------------------------------------------------

bool CommandQueue::Push(std::unique_ptr<TQorCommand> command)
{
    // A null command is refused and reports false, so it never wakes the reader.
    if (!command)
        return false;
    std::lock_guard lock(m_lock);
    // Read under the same lock as the push, so only one of several racing pushes can see the queue
    // empty.
    const bool wasEmpty = m_commands.empty();
    m_commands.push_back(std::move(command));
    return wasEmpty;
}

void CommandQueue::PushAll(std::vector<std::unique_ptr<TQorCommand>> &batch)
{
    std::lock_guard lock(m_lock);
    for (std::unique_ptr<TQorCommand> &command : batch)
        if (command)
            m_commands.push_back(std::move(command));
    // Clears the moved-from and skipped null entries too, so the caller keeps nothing.
    batch.clear();
}

std::unique_ptr<TQorCommand> CommandQueue::Take()
{
    std::lock_guard lock(m_lock);
    if (m_commands.empty())
        return nullptr;
    std::unique_ptr<TQorCommand> command = std::move(m_commands.front());
    m_commands.pop_front();
    return command;
}

std::deque<std::unique_ptr<TQorCommand>> CommandQueue::TakeAll()
{
    std::deque<std::unique_ptr<TQorCommand>> all;
    std::lock_guard lock(m_lock);
    // The swap empties the queue and returns its commands in order under one lock.
    all.swap(m_commands);
    return all;
}

bool CommandQueue::ContainsCode(uint8_t code) const
{
    std::lock_guard lock(m_lock);
    // Every entry can be dereferenced because Push refuses null and PushAll skips it.
    for (const auto &command : m_commands)
        if (command->IsCode(code))
            return true;
    return false;
}

int CommandQueue::Count() const
{
    std::lock_guard lock(m_lock);
    return int(m_commands.size());
}

void CommandQueue::Clear()
{
    std::deque<std::unique_ptr<TQorCommand>> released;
    {
        std::lock_guard lock(m_lock);
        // The commands are destroyed when released leaves scope, after the lock is freed, so no
        // command destructor runs while another thread waits on m_lock.
        released.swap(m_commands);
    }
}

// --- Lifetime ------------------------------------------------------------------

TQorClient::TQorClient(Clock *clock, QObject *parent)
    : QObject(parent), m_clock(clock ? clock : &steadyClock())
{
    // With no QCoreApplication, ProgramFolder keeps its empty default.
    if (QCoreApplication::instance())
        ProgramFolder = ProgramDataFolder();
    // FindRoom answers room id 0 with this lobby.
    Lobby = std::make_unique<TQorClientRoom>(this, LobbyRoomRecord(), true);
    LocalTimeBias = localTimeZoneBias();
    m_http = std::make_unique<HttpClient>();
    // Each forwarder reads the engine's handler when the event fires, so OnWork, OnWorkBegin and
    // OnWorkEnd can be assigned after construction.
    m_http->OnWork = [this](QObject *sender, int mode, int64_t count) {
        if (OnWork)
            OnWork(sender, mode, count);
    };
    m_http->OnWorkBegin = [this](QObject *sender, int mode, int64_t countMax) {
        if (OnWorkBegin)
            OnWorkBegin(sender, mode, countMax);
    };
    m_http->OnWorkEnd = [this](QObject *sender, int mode) {
        if (OnWorkEnd)
            OnWorkEnd(sender, mode);
    };
    // Single-shot, so every tick decides for itself whether another follows.
    m_tmMain.setSingleShot(true);
    connect(&m_tmMain, &QTimer::timeout, this, &TQorClient::tmMainTimer);
    // When eventfd fails, m_wakeFd stays -1 and WakeReader does nothing.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TQorClient::~TQorClient()
{
    // Written back only if m_settingsLoaded was set.
    if (m_settingsLoaded)
        SaveSettings();
    m_tmMain.stop();
    m_stopRequested = true;
    SaveBuddies();
    SaveIgnoreList();
    FreeDownloads();
    // The socket is shut down before ReleaseReaderThread joins the reader, so the reader's
    // blocking socket call can end.
    if (m_tcp)
        m_tcp->shutdown();
    ReleaseReaderThread();
    // Cleared only after the join, so no thread still pushes into them.
    m_inbound.Clear();
    m_outbound.Clear();
    // Closed only after the join, because ReleaseReaderThread writes to it.
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    CurrentRoom.reset();
    Rooms.clear();
    if (QorClient == this)
        QorClient = nullptr;
}

// --- Connection and reader -----------------------------------------------------

void TQorClient::Connect(const QString &host)
{
    if (IsConnected())
        Disconnect();
    // The reader uses the socket: it must be gone before the socket is replaced.
    ReleaseReaderThread();
    // An error of the previous connection would stop the new reader and fail
    // the next logon wait.
    const QString stale = TakeLastError();
    // The stale text still reaches the error log instead of being lost.
    if (!stale.isEmpty())
        LogError(stale);
    // The previous socket is destroyed here, after its reader was joined.
    m_tcp = std::make_unique<TcpSocket>();
    // A partial frame from the previous stream must not prefix the new one.
    m_frames.clear();
    m_serverClosingText.clear();
    // ServerClosingText applies again to the new connection.
    m_closedHere = false;
    // Commands still queued belong to the previous connection's session: sent
    // ahead of the next Logon they would only be refused ("Log on first").
    m_outbound.Clear();
    if (OnWork)
        OnWork(nullptr, 0, 0);
    // When connectTo throws, tcpConnected does not run, so OnConnected is raised only for a made
    // connection.
    m_tcp->connectTo(host.isEmpty() ? Host : host, Port, ConnectTimeout);
    // "read_timeout" bounds every blocking read and send; a send is bounded
    // even without it.
    m_tcp->setTimeouts(ReadTimeout, ReadTimeout > 0 ? ReadTimeout : Timings.SendTimeoutMs);
    tcpConnected();
}

void TQorClient::tcpConnected()
{
    ConnectedAt = QDateTime::currentDateTime();
    // Arms ConnectionLost, so the next loss of this connection is reported exactly once.
    m_lostReported = false;
    if (OnConnected)
        OnConnected(this);
}

void TQorClient::Disconnect()
{
    if (LoggedOn)
        SaveIgnoreList();
    // Also when the socket already saw the peer go but the tick has not
    // reported it yet: the owner hears of every lost connection once.
    if (m_tcp && !m_lostReported) {
        // Set before ConnectionLost, so OnDisconnected handlers already see an empty
        // ServerClosingText.
        m_closedHere = true;
        ConnectionLost(true);
    }
    if (m_reader) {
        // The tick started here finds the reader Terminating and releases it.
        m_reader->Terminate();
        StartTick();
    }
}

void TQorClient::ConnectionLost(bool setDisconnectedAt)
{
    if (m_lostReported)
        return;
    // Set first, so a call made from inside an OnDisconnected or OnRoomLeft handler returns at
    // once.
    m_lostReported = true;
    if (setDisconnectedAt)
        DisconnectedAt = QDateTime::currentDateTime();
    // Shutting the socket down lets the reader's blocking read or send return.
    if (m_tcp)
        m_tcp->shutdown();
    LoggedOn = false;
    StopReaderThread(); // no cancel of a wait that has begun since
    LeaveCurrentRoom(wireNow());
    if (OnDisconnected)
        OnDisconnected(this);
    if (m_reader)
        StartTick(); // the next tick releases the thread
}

bool TQorClient::IsConnected() const
{
    try {
        // Any exception from the socket counts as not connected, so callers such as Connect and
        // GetUserName need no try.
        return m_tcp && m_tcp->isConnected();
    } catch (...) {
        return false;
    }
}

void TQorClient::StartReader()
{
    // Cleared before the thread starts, or its loop would see the old stop and exit at once.
    m_stopRequested = false;
    // A thread still finishing from an earlier stop would otherwise be
    // released by the next tick, leaving no reader at all.
    if (m_reader && m_reader->Terminating())
        ReleaseReaderThread();
    if (!m_reader) {
        m_reader = std::make_unique<TQorTcpThread>(this);
        m_reader->start(QThread::NormalPriority);
    }
    // ResumeTick measures the tick distance from this time.
    m_lastTickMs = m_clock->nowMs();
    ScheduleTick();
}

void TQorClient::StopReader()
{
    // Unlike StopReaderThread (used on a lost connection), this also sets the cancel flag.
    m_cancelRequested = true;
    StopReaderThread();
}

void TQorClient::StopReaderThread()
{
    m_stopRequested = true;
    if (m_reader)
        m_reader->Terminate();
    WakeReader();
}

void TQorClient::ReleaseReaderThread()
{
    if (!m_reader)
        return;
    m_reader->Terminate();
    // Wakes a reader blocked in ReadCommand's wait so it can see Terminate; wait then blocks the
    // calling thread until the thread ends.
    WakeReader();
    m_reader->wait();
    m_reader.reset();
}

int TQorClient::PendingCount() const { return m_reader ? m_reader->PendingCount() : 0; }

int64_t TQorClient::ReaderPasses() const { return m_reader ? m_reader->Passes() : 0; }

void TQorClient::Enqueue(std::unique_ptr<TQorCommand> command)
{
    // A queue that held commands already woke the reader, which takes them all.
    if (m_outbound.Push(std::move(command)))
        WakeReader();
}

void TQorClient::WakeReader()
{
    if (m_wakeFd < 0)
        return;
    // An eventfd adds each 8-byte write to its counter, so several wakes before the reader drains
    // them make one readable event. A failed write, such as EAGAIN on a full counter, leaves the
    // descriptor readable and is ignored.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void TQorClient::EnqueueRequest(std::unique_ptr<TQorCommand> command)
{
    // Blocks the calling thread, normally the main one, for the pause before queueing.
    m_clock->sleepMs(Timings.RequestPauseMs);
    Enqueue(std::move(command));
}

bool TQorClient::IsPending(uint8_t code) const { return m_outbound.ContainsCode(code); }

std::unique_ptr<TQorCommand> TQorClient::ReadCommand(int timeoutMs)
{
    // A whole command already buffered is returned without waiting on the socket.
    if (std::unique_ptr<TQorCommand> command = m_frames.next())
        return command;
    if (!m_tcp)
        throw QorError(QStringLiteral("Not connected."));
    bool woken = false;
    const bool readable = m_tcp->waitReadable(timeoutMs, m_wakeFd, &woken);
    if (woken) {
        uint64_t count = 0;
        // Drains the counter to zero so the next wait blocks again instead of returning at once.
        [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
    }
    if (!readable)
        return nullptr;
    qsizetype capacity = 0;
    // prepareRead reports in capacity how much free space it gave; commitRead records how many
    // bytes readSome actually stored there.
    char *space = m_frames.prepareRead(capacity);
    m_frames.commitRead(m_tcp->readSome(space, capacity));
    // Still null when the bytes hold only part of a frame; the rest stays in m_frames for the next
    // call.
    return m_frames.next();
}

std::unique_ptr<TQorCommand> TQorClient::ReadBuffered() { return m_frames.next(); }

void TQorClient::SendWire(const QByteArray &bytes)
{
    if (!m_tcp)
        throw QorError(QStringLiteral("Not connected."));
    if (!m_tcp->writeAll(bytes.constData(), size_t(bytes.size())))
        throw QorError(m_tcp->lastError());
}

void TQorClient::SendNow(TQorCommand &command)
{
    if (!m_tcp)
        throw QorError(QStringLiteral("Not connected."));
    if (!command.WriteTo(*m_tcp))
        throw QorError(m_tcp->lastError());
}

// --- The dispatch tick ---------------------------------------------------------

void TQorClient::tmMainTimer()
{
    // Marks the timer inactive until ScheduleTick or ResumeTick sets it again.
    m_tmMain.stop();
    ++m_tickCount;
    // This tick only releases the reader and returns without scheduling: m_tickParked is false
    // here, so WakeTick cannot resume it, and ticks stop until StartTick or StartReader runs.
    if (m_reader && m_reader->Terminating()) {
        try {
            ReleaseReaderThread();
        } catch (...) {
        }
        return;
    }
    bool lost = false;
    try {
        // Taking the error clears it, so each error is logged and judged once.
        const QString error = TakeLastError();
        if (!error.isEmpty()) {
            LogError(error);
            // Only the socket decides: a server's text, whatever it says,
            // never ends a healthy connection.
            lost = m_tcp && !m_tcp->isConnected();
        }
    } catch (...) {
    }
    ReportDroppedCommands();
    if (lost) {
        // What the server said before it went (a kick's reason) reaches the
        // handlers before they hear of the lost connection.
        while (std::unique_ptr<TQorCommand> command = m_inbound.Take())
            DispatchGuarded(*command);
        ConnectionLost(true);
    } else {
        DispatchReceived();
    }
    // Recorded after dispatch, so ResumeTick keeps TickMs between the end of one tick and the
    // next.
    m_lastTickMs = m_clock->nowMs();
    ScheduleTick();
}

void TQorClient::StartTick()
{
    m_tickParked = false;
    m_tmMain.start(Timings.TickMs);
}

bool TQorClient::HasTickWork() const
{
    if (m_inbound.Count() > 0 || !LastError().isEmpty() || (m_reader && m_reader->Terminating()))
        return true;
    std::lock_guard lock(m_droppedLock);
    return !m_dropped.empty();
}

void TQorClient::ScheduleTick()
{
    if (HasTickWork()) {
        StartTick();
        return;
    }
    // Parked only after the first check found nothing.
    m_tickParked = true;
    // Work that came between the check and the flag found no parked tick to wake.
    if (HasTickWork() && m_tickParked.exchange(false))
        m_tmMain.start(Timings.TickMs);
}

void TQorClient::WakeTick()
{
    // Only the caller that clears the flag posts ResumeTick; the queued call runs it on the
    // engine's thread, because a QTimer cannot be started from the reader thread.
    if (m_tickParked.exchange(false))
        QMetaObject::invokeMethod(this, &TQorClient::ResumeTick, Qt::QueuedConnection);
}

void TQorClient::ResumeTick()
{
    // A timer already set, for instance by ScheduleTick's recheck, is kept.
    if (m_tmMain.isActive())
        return;
    // One command per tick still: the next tick keeps its distance from the last.
    const int64_t since = m_clock->nowMs() - m_lastTickMs;
    // With TickMs 50 and the last tick 20 ms ago, the delay is 30 ms; 200 ms ago gives -150,
    // clamped to 0, so the tick runs at once.
    m_tmMain.start(int(std::clamp<int64_t>(Timings.TickMs - since, 0, Timings.TickMs)));
}

void TQorClient::DispatchReceived()
{
    if (const int skipped = m_inbound.TakeSkipped()) {
        try {
            ShowLocalLine(QStringLiteral("%1 lines skipped").arg(skipped), QStringLiteral("QOR client"), mkError);
        } catch (...) {
        }
    }
    // An empty queue ends the tick here, without a backlog pass.
    if (std::unique_ptr<TQorCommand> command = m_inbound.Take())
        DispatchGuarded(*command);
    else
        return;
    // The clock time handed to TakeReceivedBy: with BacklogAgeMs 1000 at clock 5000, the cutoff is
    // 4000.
    const int64_t receivedBy = m_clock->nowMs() - Timings.BacklogAgeMs;
    // Bounded by kBacklogPerTick, so a flood cannot hold the main thread in one tick.
    for (int n = 0; n < kBacklogPerTick; ++n) {
        std::unique_ptr<TQorCommand> command = m_inbound.TakeReceivedBy(receivedBy);
        if (!command)
            break;
        DispatchGuarded(*command);
    }
}

void TQorClient::ReportDropped(uint8_t code)
{
    {
        std::lock_guard lock(m_droppedLock);
        m_dropped.push_back(code);
    }
    // Called after the lock is released, so WakeTick never runs while m_droppedLock is held.
    WakeTick();
}

void TQorClient::ReportDroppedCommands()
{
    std::vector<uint8_t> dropped;
    {
        std::lock_guard lock(m_droppedLock);
        // Swapped out under the lock, so handlers run unlocked while the reader can keep
        // reporting.
        dropped.swap(m_dropped);
    }
    for (const uint8_t code : dropped) {
        // A throwing handler is ignored so the remaining codes are still reported.
        try {
            if (OnCommandDropped)
                OnCommandDropped(this, code, CommandLostText(code));
        } catch (...) {
        }
    }
}

void TQorClient::DispatchGuarded(TQorCommand &command)
{
    try {
        Dispatch(command);
    } catch (const std::exception &e) {
        // Standard exceptions reach the error log; any other exception is dropped silently.
        LogError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
}

// --- Model ---------------------------------------------------------------------

TQorClientRoom *TQorClient::FindRoom(int32_t roomId) const
{
    // Room id 0 is the lobby; any other id is searched linearly in Rooms, null when absent.
    if (roomId == 0)
        return Lobby.get();
    for (const auto &room : Rooms)
        if (room->Id() == roomId)
            return room.get();
    return nullptr;
}

QString TQorClient::GetUserName() const
{
    return IsConnected() ? UserInfo.GetName() : QStringLiteral("<not connected>");
}

void TQorClient::LeaveCurrentRoom(double stamp)
{
    if (!CurrentRoom)
        return;
    const int32_t roomId = CurrentRoom->Id();
    // Released before OnRoomLeft, so handlers already see CurrentRoomId -1.
    CurrentRoom.reset();
    if (OnRoomLeft)
        OnRoomLeft(this, roomId, stamp);
}

QString TQorClient::DisconnectReason() const
{
    if (!ServerClosingText().isEmpty())
        return ServerClosingText();
    const QString socketError = m_tcp ? m_tcp->lastError() : QString();
    // With no socket or no socket error text, the reason is TcpSocket::ClosedGracefully.
    return socketError.isEmpty() ? QString::fromLatin1(TcpSocket::ClosedGracefully) : socketError;
}

// --- Thread-safe values --------------------------------------------------------

QString TQorClient::LastError() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastError;
}

void TQorClient::SetLastError(const QString &text)
{
    {
        std::lock_guard lock(m_errorLock);
        m_lastError = text;
    }
    WakeTick();
}

QString TQorClient::TakeLastError()
{
    std::lock_guard lock(m_errorLock);
    QString text;
    // The swap returns the text and leaves it empty under one lock.
    text.swap(m_lastError);
    return text;
}

void TQorClient::SetLastConfirmedStamp(double stamp)
{
    std::lock_guard lock(m_confirmedLock);
    // The latest stamp and the history change under one lock, so WasConfirmed never sees one
    // without the other.
    m_lastConfirmedStamp.store(stamp);
    m_confirmed.push_back(stamp);
    // Keeps only the newest kConfirmationsKept stamps.
    if (m_confirmed.size() > size_t(kConfirmationsKept))
        m_confirmed.pop_front();
}

bool TQorClient::WasConfirmed(double stamp) const
{
    std::lock_guard lock(m_confirmedLock);
    // Searches newest first and compares stamps by exact equality.
    return std::find(m_confirmed.rbegin(), m_confirmed.rend(), stamp) != m_confirmed.rend();
}

void TQorClient::LogError(const QString &text)
{
    const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    LogLine(QStringLiteral("[E] %1: %2").arg(when, text));
}

void TQorClient::LogLine(const QString &line)
{
    std::lock_guard lock(m_logLock);
    m_errorLog.append(line);
    // One line is added per call, so removing one keeps the log at kErrorLogLines.
    if (m_errorLog.size() > kErrorLogLines)
        m_errorLog.removeFirst();
}

QStringList TQorClient::ErrorLog() const
{
    std::lock_guard lock(m_logLock);
    return m_errorLog;
}

void TQorClient::Work()
{
    if (OnWork)
        OnWork(nullptr, 0, 0);
}

} // namespace qor
