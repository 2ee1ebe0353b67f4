#include "CliSession.h"

#include "CliEvents.h"
#include "engine/QorClient.h"
#include "engine/QorError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace qor::cli {

namespace {

constexpr int kEndPollMs = 20;
// After the logout, received commands still queued get this long to be dispatched.
constexpr int kDrainMs = 2000;
// Far above what a chat line can carry: a longer line is a mistake (a binary
// file, an endless stream) and is skipped rather than held in memory whole.
constexpr qsizetype kMaxLineBytes = 1 << 20;

} // namespace

CliSession::CliSession(const CliOptions &options, TQorClient &client) : m_options(options), m_client(client)
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, [this] {
        m_waiting = false;
        RunNextLine();
    });
    connect(&m_endPoll, &QTimer::timeout, this, &CliSession::CheckEndReady);

    InstallEventPrinter(client, stdout, [this](const char *event) {
        if (qstrcmp(event, "OnDisconnected") == 0 && !m_finished)
            Fail(m_client.DisconnectReason());
        else if (qstrcmp(event, "OnQuit") == 0)
            BeginEnd();
    });
    // Printed like every event, and remembered for the exit status.
    client.OnCommandDropped = [this, printed = client.OnCommandDropped](TQorClient *sender, uint8_t code,
                                                                       const QString &text) {
        printed(sender, code, text);
        m_lost << text;
    };
    // The waits of the engine (hosts list, logon, logout) keep the program
    // responsive: the dispatch tick and the input run in their pulses.
    client.OnWork = [](QObject *, int, int64_t) { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
}

CliSession::~CliSession() = default;

void CliSession::Start()
{
    try {
        if (!m_options.ServerHost.isEmpty()) {
            m_client.Host = m_options.ServerHost;
            m_client.Port = m_options.ServerPort;
        } else {
            if (!m_client.ResolveServer() || m_client.Host.isEmpty())
                throw QorError(QStringLiteral("The hosts list at %1 names no game server").arg(m_client.WebHost));
        }
        if (m_finished)
            return;
        m_client.Connect();
        m_client.StartReader();
        m_client.Logon(m_options.User, m_options.Password, m_options.Guest ? 2 : 1);
        if (m_finished)
            return;
        if (!m_client.LoggedOn)
            throw QorError(QStringLiteral("Not logged on"));
    } catch (const std::exception &e) {
        Fail(QString::fromStdString(e.what()));
        return;
    }
    StartReadingInput();
}

void CliSession::Fail(const QString &text)
{
    if (m_finished)
        return;
    m_finished = true;
    ExitWith(1, text);
}

void CliSession::ExitWith(int status, const QString &text)
{
    // Engine texts separate their lines with single carriage returns, which
    // a terminal would print over each other.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
    std::fflush(stderr);
    m_next.stop();
    m_endPoll.stop();
    m_stdin.reset();
    QCoreApplication::exit(status);
}

void CliSession::Complain(const QString &text)
{
    std::fprintf(stderr, "qor-cli: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// --- Standard input ------------------------------------------------------------

void CliSession::StartReadingInput()
{
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) {
        TakeLines(true);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        // A file never blocks: read it whole.
        ReadInput();
        return;
    }
    m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_stdin.get(), &QSocketNotifier::activated, this, &CliSession::ReadInput);
}

void CliSession::ReadInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_partial.append(buffer, n);
            TakeLines(false);
            if (m_stdin)
                return; // one read per notification: the notifier calls again
            continue;
        }
        if (n < 0 && (errno == EINTR))
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // end of input or a read error
    }
    if (m_stdin) {
        m_stdin->setEnabled(false);
        m_stdin.release()->deleteLater();
    }
    TakeLines(true);
}

void CliSession::TakeLines(bool endOfInput)
{
    qsizetype newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        QByteArray line = m_partial.left(newline);
        m_partial.remove(0, newline + 1);
        if (std::exchange(m_skippingLine, false))
            continue; // the end of a line already refused
        if (line.size() > kMaxLineBytes) {
            ComplainLongLine();
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(QString::fromUtf8(line));
    }
    if (m_partial.size() > kMaxLineBytes || (m_skippingLine && !m_partial.isEmpty())) {
        if (!m_skippingLine)
            ComplainLongLine();
        m_skippingLine = true;
        m_partial.clear();
    }
    if (endOfInput) {
        if (!m_partial.isEmpty())
            m_lines.push_back(QString::fromUtf8(m_partial));
        m_partial.clear();
        m_inputEnded = true;
    }
    ScheduleNext();
}

void CliSession::ComplainLongLine()
{
    Complain(QStringLiteral("a line longer than %1 bytes, skipped").arg(kMaxLineBytes));
}

// --- Lines -----------------------------------------------------------------------

void CliSession::ScheduleNext(int delayMs)
{
    if (m_finished || m_ending || m_waiting)
        return;
    if (delayMs > 0) {
        m_waiting = true;
        m_next.start(delayMs);
    } else if (!m_next.isActive()) {
        m_next.start(0);
    }
}

void CliSession::RunNextLine()
{
    // Lines wait while one is carried out (an engine wait pumps events).
    if (m_busy || m_finished || m_ending || m_waiting)
        return;
    if (m_lines.empty()) {
        if (m_inputEnded)
            BeginEnd();
        return;
    }
    const QString line = m_lines.front();
    m_lines.pop_front();
    m_busy = true;
    try {
        Execute(line);
    } catch (const std::exception &e) {
        Complain(QString::fromStdString(e.what()));
    }
    m_busy = false;
    if (!m_waiting)
        ScheduleNext();
}

void CliSession::Execute(const QString &line)
{
    if (!line.startsWith(u':')) {
        m_client.SendMessage(line, m_client.CurrentRoomId());
        return;
    }
    const qsizetype blank = line.indexOf(u' ');
    const QString verb = line.mid(1, blank < 0 ? -1 : blank - 1);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
    auto number = [&](bool &ok) { return argument.trimmed().toInt(&ok); };
    bool ok = false;

    if (verb == QLatin1String("rooms")) {
        m_client.RequestRoomsList();
    } else if (verb == QLatin1String("join")) {
        const int id = number(ok);
        if (!ok)
            return Complain(QStringLiteral(":join needs a room id"));
        // The engine joins only rooms it knows; say so instead of doing nothing.
        if (!m_client.FindRoom(id))
            return Complain(QStringLiteral("no room %1 in the rooms list; :rooms fetches it").arg(id));
        m_client.RequestJoin(id);
    } else if (verb == QLatin1String("leave")) {
        m_client.RequestLeave(-1);
    } else if (verb == QLatin1String("users")) {
        if (!m_client.CurrentRoom)
            return Complain(QStringLiteral(":users needs a current room"));
        m_client.RequestRoomUsers(m_client.CurrentRoomId());
    } else if (verb == QLatin1String("caption")) {
        const QString caption = argument.trimmed();
        if (caption.isEmpty())
            return Complain(QStringLiteral(":caption needs a text"));
        m_client.SendCaption(caption, 0);
    } else if (verb == QLatin1String("retract")) {
        m_client.RetractCaption();
    } else if (verb == QLatin1String("vote")) {
        const int index = number(ok);
        if (!ok || index < 0 || index > 255)
            return Complain(QStringLiteral(":vote needs a caption index from 0"));
        m_client.SendVote(uint8_t(index));
    } else if (verb == QLatin1String("wait")) {
        const int ms = number(ok);
        if (!ok || ms < 0)
            return Complain(QStringLiteral(":wait needs milliseconds"));
        ScheduleNext(qMax(ms, 1));
    } else if (verb == QLatin1String("logout")) {
        m_client.Logout();
    } else if (verb == QLatin1String("quit")) {
        BeginEnd();
    } else {
        Complain(QStringLiteral("unknown verb \"%1\"").arg(line));
    }
}

// --- The end ---------------------------------------------------------------------

void CliSession::BeginEnd()
{
    if (m_ending || m_finished)
        return;
    m_ending = true;
    m_next.stop();
    if (m_stdin)
        m_stdin->setEnabled(false);
    m_endPoll.start(kEndPollMs);
}

void CliSession::CheckEndReady()
{
    // Every queued command sent and confirmed, or given up by the reader.
    // A server error stays pending until the next tick takes it; the logout
    // would take it for its own failure.
    if (m_client.IsConnected() && (m_client.OutboundQueue().Count() > 0 || m_client.PendingCount() > 0 ||
                                   !m_client.LastError().isEmpty()))
        return;
    m_endPoll.stop();
    Finish();
}

void CliSession::Finish()
{
    if (!m_logoutQueued) {
        // The server went away and the tick has not reported it yet: Logout
        // would return at once, as if the session had ended well.
        if (m_client.LoggedOn && !m_client.IsConnected()) {
            Fail(m_client.DisconnectReason());
            return;
        }
        m_logoutQueued = true;
        try {
            m_client.Logout();
        } catch (const std::exception &e) {
            // A logout the server never confirmed (the wait timed out with no
            // server error pending) is a failed end.
            if (!m_client.IsConnected() || m_client.LastError().isEmpty()) {
                Fail(QString::fromStdString(e.what()));
                return;
            }
            // A server error that arrived meanwhile fails the wait, not the
            // logout, which is still queued: wait for it like any command.
            Complain(QString::fromStdString(e.what()));
            m_endPoll.start(kEndPollMs);
            return;
        }
    }
    if (m_finished)
        return;
    m_finished = true;
    // Replies that arrived before the logout's confirmation are still shown.
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_client.InboundQueue().Count() > 0 && elapsed.elapsed() < kDrainMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_client.Disconnect();
    if (!m_lost.isEmpty()) {
        // Commands the server never confirmed: the run did not do all it was asked.
        ExitWith(1, m_lost.join(u'\n'));
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace qor::cli
