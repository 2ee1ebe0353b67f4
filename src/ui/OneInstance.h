// TOneInstance: keeps a second copy of the program from running. The first
// copy holds a lock (flock) on a file named after the program's file name in
// the user's runtime folder and listens on a local socket beside it; a later copy finds
// the lock taken, raises ApplicationExists, asks its application to end and,
// when it goes, knocks on the socket so the first copy brings its window
// forward.
//
// Owned by the logon window (one guard per owner); GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

class QLocalServer;
class QWidget;

namespace qor
{

// A failure of the guard, with the text the user sees.
class EOneInstance : public std::runtime_error
{
  public:
    explicit EOneInstance(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &Message() const { return FMessage; }

  private:
    QString FMessage;
};

class TOneInstance : public QObject
{
    Q_OBJECT
  public:
    // Refuses a second guard on the same owner ("OneInstance component
    // duplicated in <owner name>").
    explicit TOneInstance(QObject *owner);
    // The first copy lets go of the lock; any other copy, with
    // RaisePriorInstance set, asks the first one to come forward.
    ~TOneInstance() override;

    // The start-up check; call once the guard is set up. Throws EOneInstance
    // when the lock cannot be examined or taken for a reason other than
    // another copy holding it.
    void Start();

    bool Terminate = true; // a second copy ends itself
    bool InformUser = false;
    // Defaults to set: a second start of the program shows the running one
    // instead of doing nothing visible.
    bool RaisePriorInstance = true;
    std::function<void(TOneInstance *sender)> ApplicationExists;

    // The key the guard is found by: the program's file name unless set
    // before Start (tests run several guards in one process).
    QString Name;
    // Where the lock file and the socket live: the user's runtime folder
    // (or the temporary folder) unless set before Start.
    QString Folder;

    bool IsFirstInstance() const { return FFirstInstance; }
    QString Title() const { return FTitle; }

    // How a second copy ends: by default a queued quit of the application,
    // so it also works when called before the event loop runs.
    std::function<void()> TerminateApplication;
    // How the first copy comes forward when a later copy knocks: by default
    // the window titled like the application (or the active modal dialog
    // above it) is restored, raised and activated.
    std::function<void()> BringToFront;
    // Tells the user (InformUser); by default a warning box.
    std::function<void(const QString &text)> ShowMessage;

    // How many times a later copy has knocked (first copy only).
    int KnockCount() const { return FKnocks; }

    QString LockPath() const;
    QString SocketPath() const;

    static void DefaultBringToFront(const QString &title);

  signals:
    void PriorInstanceKnocked();

  private:
    void Listen();
    void Knock() const;
    static QString Failure(const char *leadIn, const QString &message);

    bool FFirstInstance = false;
    bool FStarted = false;
    QString FTitle;
    int FKnocks = 0;
    int FLockFd = -1; // the lock file, held with flock() by the first copy
    QLocalServer *FServer = nullptr;
};

} // namespace qor
