/*
 * Checks a profile change on the main thread, runs the password check and any new hash in the
 * global thread pool, then queues the result back to the main thread to store it. The session is
 * marked busy between the two halves, so a second submission is refused. The worker captures
 * copies and the connection id, not the Session, which may be gone when the result arrives.
 */
#include "core/ProfileService.h"

#include "core/ClientConnection.h"
#include "core/PasswordHash.h"
#include "core/ServerContext.h"
#include "core/WireOut.h"
#include "protocol/NameKey.h"
#include "protocol/QorCommand.h"

#include <QThreadPool>

namespace qor::server
{

ProfileService::ProfileService(ServerContext &context, QObject *parent) : QObject(parent), m_context(context)
{
}

void ProfileService::submit(Session &session, const TQorCommand &command)
{
    if (session.isGuest()) {
        m_context.sendError(session, QStringLiteral("Guests cannot change a profile"));
        return;
    }
    TProfileRecord record{};
    PayloadReader reader = command.Reader();
    if (!reader.read(record)) {
        session.connection->protocolError(QStringLiteral("Malformed profile"));
        return;
    }
    // ParamB, the record's id and its name must all match the session, so a member can edit only
    // their own profile.
    if (command.ParamB() != session.id() || record.Id != session.id() ||
        nameKey(record.Name.Get()) != nameKey(session.name())) {
        m_context.sendError(session, QStringLiteral("You can only change your own profile"));
        return;
    }
    if (session.busy) {
        m_context.sendError(session, QStringLiteral("A change is in progress"));
        return;
    }
    const auto stored = m_context.accounts().findById(session.id());
    if (!stored) {
        m_context.sendError(session, QStringLiteral("The account cannot be read; try again later"));
        return;
    }
    session.busy = true;
    const QByteArray hash = stored->passwordHash;
    const QString password = record.Password.Get();
    const QString newPassword = record.NewPassword.Get().trimmed();
    const HashCost cost = m_context.options().hashCost;
    const quint64 connection = session.connection->id();
    QThreadPool::globalInstance()->start([this, connection, hash, password, newPassword, cost, record] {
        const bool ok = verifyPassword(hash, password);
        const QByteArray newHash =
            ok && !newPassword.isEmpty() ? hashPassword(newPassword, cost) : QByteArray();
        QMetaObject::invokeMethod(
            this,
            [this, connection, ok, newHash, newPassword, record] {
                // The session is looked up again by connection id; if the connection has closed
                // meanwhile, the result is dropped.
                Session *session = m_context.sessionByConnectionId(connection);
                if (!session)
                    return;
                session->busy = false;
                // busy is cleared before every early return, so a later submission is not blocked
                // even when this answer is dropped.
                if (!session->loggedOn)
                    return;
                if (!ok) {
                    m_context.sendError(*session,
                                        QStringLiteral("Wrong password; the profile was not changed"));
                    return;
                }
                // An empty new password keeps the old hash; a failed hash or store stops before
                // any profile field changes.
                if (!newPassword.isEmpty() &&
                    (newHash.isEmpty() || !m_context.accounts().setPasswordHash(session->id(), newHash))) {
                    m_context.sendError(*session, QStringLiteral("The new password could not be stored"));
                    return;
                }
                Account &a = session->account;
                a.fullName = record.FullName.Get();
                a.contactInfo = record.ContactInfo.Get();
                a.about = record.About.Get();
                // Clamped to a day either way in minutes: 2000 becomes 1440.
                a.timeZoneBias = qBound(-24 * 60, int(record.TimeZoneBias), 24 * 60);
                if (!m_context.accounts().updateProfile(a)) {
                    m_context.sendError(*session, QStringLiteral("The profile could not be stored"));
                    return;
                }
                m_context.send(*session,
                               serverFrame(ServerCode::OwnUserInfo, {}, recordBytes(m_context.brief(a))));
            },
            Qt::QueuedConnection);
    });
}

qint32 ProfileService::uploadAccount(const QString &name, QByteArray &passwordHash)
{
    const auto account = m_context.accounts().findByName(name.trimmed());
    // Unknown and banned names both give -1, and passwordHash is then left as it was.
    if (!account || account->banned)
        return -1;
    passwordHash = account->passwordHash;
    return account->id;
}

LogonThrottle &ProfileService::throttle()
{
    return m_context.throttle();
}

bool ProfileService::setPhoto(qint32 userId, const QString &address)
{
    if (!m_context.accounts().setPhoto(userId, address))
        return false;
    // The online member's copy is updated too, so their session shows the new photo without
    // rereading the account.
    if (Session *s = m_context.findOnlineById(userId))
        s->account.photo = address;
    return true;
}

} // namespace qor::server
