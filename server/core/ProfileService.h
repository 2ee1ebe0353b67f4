// The profile submission: checks the current password (on a worker thread),
// sets an optional new one, stores full name, contact, about and time-zone
// bias, and answers with OwnUserInfo or a ServerError. Also sets the photo
// address after an upload. Main thread only.
#pragma once

#include <QObject>

namespace qor
{
class TQorCommand;
}

namespace qor::server
{

class LogonThrottle;
class ServerContext;
struct Session;

class ProfileService : public QObject
{
    Q_OBJECT
  public:
    explicit ProfileService(ServerContext &context, QObject *parent = nullptr);

    void submit(Session &session, const TQorCommand &command);

    // For the web side's photo upload (called on the main thread): the id
    // and password hash of a member who may upload, or -1 and nothing.
    qint32 uploadAccount(const QString &name, QByteArray &passwordHash);
    // Stores the photo's address; false when the database did not take it.
    bool setPhoto(qint32 userId, const QString &address);
    // The upload's password checks count here too; any thread.
    LogonThrottle &throttle();

  private:
    ServerContext &m_context;
};

} // namespace qor::server
