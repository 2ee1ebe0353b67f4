/*
 * Drives a server under test over loopback TCP the way a game client would. send and its helpers
 * put a command header and payload onto the socket, and onReadyRead cuts the incoming bytes back
 * into ServerCommand entries appended to received. Every wait goes through spinUntil, which pumps
 * the event loop so that a server in the same thread keeps answering. Waits take the first untaken
 * matching entry and mark it taken, so consecutive waits walk forward through the replies while
 * unmatched ones stay for later waits or for count.
 */
#include "support/server_test_client.h"

#include "protocol/DateTime.h"
#include "protocol/LogonPayload.h"
#include "protocol/WireText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace qor::testkit
{

QString ServerCommand::countedText(int offset) const
{
    // The byte at offset is the length and the text follows it; the length is cut to the bytes
    // present, so a payload of 05 'abc' gives "abc", and an offset at or past the end gives an
    // empty string.
    if (payload.size() <= offset)
        return {};
    const int n = uint8_t(payload.at(offset));
    return fromWire1252(payload.constData() + offset + 1, qMin<qsizetype>(n, payload.size() - offset - 1));
}

ChatLine chatLine(const ServerCommand &c)
{
    ChatLine line;
    line.kind = c.header.Arg8;
    line.roomId = c.header.ParamA;
    // The fixed part is two 21-byte name fields at 0 and 21 and a 4-byte length at 42, 46 bytes in
    // all; a shorter payload leaves only the header fields filled.
    if (c.payload.size() < 46)
        return line;
    TText<20> from{}, to{};
    std::memcpy(&from, c.payload.constData(), 21);
    std::memcpy(&to, c.payload.constData() + 21, 21);
    int32_t n = 0;
    std::memcpy(&n, c.payload.constData() + 42, 4);
    line.from = from.Get();
    line.to = to.Get();
    // The announced length is clamped to what follows byte 46: with 10 bytes left, a length of
    // 1000 reads 10 bytes and a negative length reads nothing.
    line.text = fromWire1252(c.payload.constData() + 46,
                             std::clamp<qsizetype>(qsizetype(n), 0, c.payload.size() - 46));
    return line;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The predicate is tested before the clock, so it is checked at least once even with a
        // zero timeout.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents does not run deferred deletes outside an event loop, so objects released
        // with deleteLater are destroyed here explicitly; the short sleep keeps the loop from
        // spinning a core.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

ServerTestClient::ServerTestClient()
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { onReadyRead(); });
}

ServerTestClient::~ServerTestClient()
{
    m_socket.abort();
}

bool ServerTestClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return spinUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
}

bool ServerTestClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void ServerTestClient::close()
{
    m_socket.abort();
}

void ServerTestClient::onReadyRead()
{
    m_buffer.append(m_socket.readAll());
    qsizetype pos = 0;
    // Only whole commands leave the buffer: a partial header, or a header whose payload has not
    // fully arrived, stays until the next readyRead.
    while (m_buffer.size() - pos >= kHeaderSize) {
        ServerCommand c;
        std::memcpy(&c.header, m_buffer.constData() + pos, kHeaderSize);
        if (m_buffer.size() - pos - kHeaderSize < c.header.PayloadLength)
            break;
        c.payload = m_buffer.mid(pos + kHeaderSize, c.header.PayloadLength);
        pos += kHeaderSize + c.header.PayloadLength;
        received.append(c);
    }
    m_buffer.remove(0, pos);
}

void ServerTestClient::sendWithStamp(double stamp, ClientCode code, const OutFields &f,
                                     const QByteArray &payload)
{
    TQorCommandHeader h = MakeHeader(code);
    h.Arg8 = f.arg8;
    h.Stamp = stamp;
    h.PayloadLength = uint16_t(payload.size());
    h.ParamA = f.paramA;
    h.ParamB = f.paramB;
    h.ParamC = f.paramC;
    QByteArray wire(reinterpret_cast<const char *>(&h), kHeaderSize);
    wire.append(payload);
    sendRaw(wire);
}

double ServerTestClient::send(ClientCode code, const OutFields &fields, const QByteArray &payload)
{
    // Shared by every client object, so stamps rise strictly across all clients; when wireNow does
    // not pass the last stamp, the new one is the last plus 1/86400000.
    static double last = 0;
    double stamp = wireNow();
    if (stamp <= last)
        stamp = last + 1.0 / 86400000.0;
    last = stamp;
    sendWithStamp(stamp, code, fields, payload);
    return stamp;
}

void ServerTestClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

std::optional<ServerCommand>
ServerTestClient::waitFor(ServerCode code, const std::function<bool(const ServerCommand &)> &match,
                          int timeoutMs)
{
    std::optional<ServerCommand> found;
    spinUntil(
        [&] {
            for (ServerCommand &c : received) {
                // An empty match accepts any command of the code; the first hit in arrival order
                // is marked taken and a copy returned, so no command is handed out twice.
                if (!c.taken && c.code() == code && (!match || match(c))) {
                    c.taken = true;
                    found = c;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool ServerTestClient::noneWithin(ServerCode code, int ms,
                                  const std::function<bool(const ServerCommand &)> &match)
{
    // Always waits the full time, then counts only untaken commands, so ones consumed by earlier
    // waits do not count.
    spinUntil([] { return false; }, ms);
    return count(code, match) == 0;
}

int ServerTestClient::count(ServerCode code, const std::function<bool(const ServerCommand &)> &match) const
{
    int n = 0;
    for (const ServerCommand &c : received)
        if (!c.taken && c.code() == code && (!match || match(c)))
            ++n;
    return n;
}

std::optional<ChatLine> ServerTestClient::waitChat(const std::function<bool(const ChatLine &)> &match,
                                                   int timeoutMs)
{
    auto c = waitFor(
        ServerCode::ChatMessage, [&](const ServerCommand &c) { return match(chatLine(c)); }, timeoutMs);
    if (!c)
        return std::nullopt;
    return chatLine(*c);
}

QString ServerTestClient::waitError(int timeoutMs)
{
    auto c = waitFor(ServerCode::ServerError, {}, timeoutMs);
    return c ? c->countedText() : QStringLiteral("<none>");
}

bool ServerTestClient::waitDisconnected(int timeoutMs)
{
    return spinUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

bool ServerTestClient::logon(const QString &name, const QString &password, uint8_t type)
{
    const TLogonRecord r = MakeLogonRecord(type, name, password);
    send(ClientCode::Logon, {}, QByteArray(reinterpret_cast<const char *>(&r), sizeof r));
    bool ok = false;
    // Whichever of LogonReply and ServerError comes first among untaken commands decides; the
    // reply's first four payload bytes become the user id, and on a refusal the id and name stay
    // as they were.
    spinUntil([&] {
        for (ServerCommand &c : received) {
            if (c.taken)
                continue;
            if (c.code() == ServerCode::LogonReply) {
                c.taken = true;
                std::memcpy(&m_userId, c.payload.constData(), 4);
                m_name = name;
                ok = true;
                return true;
            }
            if (c.code() == ServerCode::ServerError) {
                c.taken = true;
                lastError = c.countedText();
                return true;
            }
        }
        return false;
    });
    return ok;
}

bool ServerTestClient::join(int32_t roomId)
{
    OutFields f;
    f.paramA = roomId;
    send(ClientCode::JoinRoom, f);
    // Requiring both the room and the own user id skips other users' joins, which stay untaken.
    auto joined = waitFor(ServerCode::UserJoinedRoom, [&](const ServerCommand &c) {
        return c.header.ParamA == roomId && c.header.ParamB == m_userId;
    });
    return joined.has_value();
}

QByteArray chatPayload(const QString &from, const QString &to, const QString &text)
{
    TText<20> f{}, t{};
    f.Set(from);
    t.Set(to);
    const QByteArray body = toWire1252(text);
    QByteArray out(reinterpret_cast<const char *>(&f), sizeof f);
    out.append(reinterpret_cast<const char *>(&t), sizeof t);
    const int32_t n = int32_t(body.size());
    out.append(reinterpret_cast<const char *>(&n), 4);
    out.append(body);
    // The trailing NUL follows the text but is not counted in the length written before it.
    out.append('\0');
    return out;
}

void ServerTestClient::chat(uint8_t kind, int32_t roomId, const QString &text, const QString &to)
{
    OutFields f;
    f.arg8 = kind;
    f.paramA = roomId;
    send(ClientCode::SendChat, f, chatPayload(m_name, to, text));
}

double ServerTestClient::sendName(ClientCode code, const QString &name, int32_t roomId)
{
    TText<128> t{};
    t.Set(name);
    OutFields f;
    f.paramA = roomId;
    return send(code, f, QByteArray(reinterpret_cast<const char *>(&t), sizeof t));
}

QByteArray captionPayload(int32_t gameId, int32_t userId, const QString &name, const QString &text)
{
    QByteArray out;
    auto put32 = [&out](int32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    put32(0);
    put32(gameId);
    put32(userId);
    TText<20> n{};
    n.Set(name);
    out.append(reinterpret_cast<const char *>(&n), sizeof n);
    put32(0);
    const QByteArray body = toWire1252(text);
    // The speed field is zero for an empty caption and 120 otherwise; the two zero words around
    // the name are constants.
    const float speed = body.isEmpty() ? 0.0f : 120.0f;
    out.append(reinterpret_cast<const char *>(&speed), 4);
    put32(int32_t(body.size()));
    out.append(body);
    out.append('\0');
    return out;
}

} // namespace qor::testkit
