// A scripted game client for the server tests: a real TCP connection on
// loopback that sends commands built from the protocol library and records
// every command the server sends. Waiting spins the (shared) event loop, so
// a server in the same thread keeps working meanwhile. Main thread only.
#pragma once

#include "protocol/QorCommand.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <optional>

namespace qor::testkit
{

struct ServerCommand {
    TQorCommandHeader header{};
    QByteArray payload;
    bool taken = false;

    ServerCode code() const { return ServerCode(header.Code); }
    template <typename T> T as() const
    {
        T out{};
        std::memcpy(&out, payload.constData(), qMin<size_t>(sizeof(T), size_t(payload.size())));
        return out;
    }
    // The counted text at an offset (ServerError, ServerText, ...).
    QString countedText(int offset = 0) const;
};

struct ChatLine {
    uint8_t kind = 0;
    int32_t roomId = 0;
    QString from, to, text;
};
ChatLine chatLine(const ServerCommand &command);

struct OutFields {
    uint8_t arg8 = 0;
    int32_t paramA = 0, paramB = 0, paramC = 0;
};

// Spins the event loop until the predicate holds or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

class ServerTestClient
{
  public:
    ServerTestClient();
    ~ServerTestClient();

    bool connectTo(quint16 port);
    bool isConnected() const;
    void close();

    // Sends a stamped command; returns its stamp.
    double send(ClientCode code, const OutFields &fields = {}, const QByteArray &payload = {});
    // Sends with a given stamp (a resend).
    void sendWithStamp(double stamp, ClientCode code, const OutFields &fields = {},
                       const QByteArray &payload = {});
    void sendRaw(const QByteArray &bytes);

    // The first not-yet-taken command of the code that matches; it is taken.
    std::optional<ServerCommand> waitFor(ServerCode code,
                                         const std::function<bool(const ServerCommand &)> &match = {},
                                         int timeoutMs = 5000);
    // True when nothing of the code (matching) arrives within the time.
    bool noneWithin(ServerCode code, int ms, const std::function<bool(const ServerCommand &)> &match = {});
    std::optional<ChatLine> waitChat(const std::function<bool(const ChatLine &)> &match,
                                     int timeoutMs = 5000);
    // The next ServerError's text, or "<none>".
    QString waitError(int timeoutMs = 5000);
    bool waitDisconnected(int timeoutMs = 5000);
    // Marks everything received so far as taken.
    void drain()
    {
        for (ServerCommand &c : received)
            c.taken = true;
    }
    int count(ServerCode code, const std::function<bool(const ServerCommand &)> &match = {}) const;

    // Logon (1 member, 2 guest); true on a LogonReply. The reply's user id
    // is kept in userId(); a refusal's text in lastError.
    bool logon(const QString &name, const QString &password = {}, uint8_t type = 2);
    int32_t userId() const { return m_userId; }
    QString name() const { return m_name; }
    QString lastError;

    // Joins a room and waits for the own UserJoinedRoom.
    bool join(int32_t roomId);
    void chat(uint8_t kind, int32_t roomId, const QString &text, const QString &to = {});
    double sendName(ClientCode code, const QString &name, int32_t roomId = 0);

    QList<ServerCommand> received;

  private:
    void onReadyRead();
    QTcpSocket m_socket;
    QByteArray m_buffer;
    int32_t m_userId = -1;
    QString m_name;
};

QByteArray chatPayload(const QString &from, const QString &to, const QString &text);
QByteArray captionPayload(int32_t gameId, int32_t userId, const QString &name, const QString &text);

} // namespace qor::testkit
