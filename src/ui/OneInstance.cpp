/*
 * Keeps a second copy of the program from running. Start takes an exclusive, non-blocking flock on
 * a lock file in Folder. The copy that gets it is the first instance and listens on a local socket
 * beside that file. A later copy closes its descriptor, runs ApplicationExists and, with Terminate
 * set, asks its application to quit. When that later copy's guard is destroyed after Start, it
 * connects to the socket so the first copy brings its window forward. The first copy gives up the
 * lock when its destructor closes the descriptor, or when its process ends.
 */
#include "ui/OneInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qor
{

namespace
{

constexpr int kKnockWaitMs = 1000;

} // namespace

TOneInstance::TOneInstance(QObject *owner) : QObject(owner)
{
    if (owner) {
        for (QObject *child : owner->children())
            if (child != this && qobject_cast<TOneInstance *>(child)) {
                // Detached before throwing, so the owner's child list does not keep an object
                // whose construction fails.
                setParent(nullptr);
                throw EOneInstance(QStringLiteral("OneInstance component duplicated in ") +
                                   owner->objectName());
            }
    }
    Terminate = true;
    Name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    TerminateApplication = [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    // FTitle is empty until Start sets it from the display name, so the default bring-forward
    // looks for the title captured at Start.
    BringToFront = [this] { DefaultBringToFront(FTitle); };
    ShowMessage = [](const QString &text) {
        QMessageBox::warning(nullptr, QGuiApplication::applicationDisplayName(), text);
    };
}

TOneInstance::~TOneInstance()
{
    if (FFirstInstance) {
        if (FServer)
            FServer->close();
        // The file stays: a copy starting now may have it open already.
        ::close(FLockFd);
    } else if (FStarted && RaisePriorInstance && !FTitle.isEmpty()) {
        // Only a started guard that is not the first copy knocks; a guard that never ran Start has
        // no socket to look for.
        Knock();
    }
}

QString TOneInstance::LockPath() const
{
    return QDir(Folder).filePath(Name + QStringLiteral(".lock"));
}

QString TOneInstance::SocketPath() const
{
    return QDir(Folder).filePath(Name + QStringLiteral(".sock"));
}

QString TOneInstance::Failure(const char *leadIn, const QString &message)
{
    // Failure("Unable to create Mutex!", "Permission denied") gives "Unable to create Mutex! An
    // Exception was raised with the message : Permission denied".
    return QString::fromLatin1(leadIn) + QStringLiteral(" An Exception was raised ") +
           QStringLiteral("with the message : ") + message;
}

void TOneInstance::Start()
{
    // Start runs at most once; a second call neither checks the lock again nor ends the program.
    if (FStarted)
        return;
    FStarted = true;
    FTitle = QGuiApplication::applicationDisplayName();
    if (Folder.isEmpty()) {
        Folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (Folder.isEmpty())
            Folder = QDir::tempPath();
    }
    if (!QDir().mkpath(Folder))
        throw EOneInstance(Failure("Unable to verify that Mutex already exists!",
                                   QStringLiteral("cannot create the folder ") + Folder));

    // The kernel holds the lock for this process and lets go of it when the
    // process ends, however it ends: no stale lock to judge after a crash and
    // nothing to sync to disk. Not inherited by programs started from here.
    FLockFd = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FLockFd < 0)
        throw EOneInstance(Failure("Unable to create Mutex!", QString::fromLocal8Bit(std::strerror(errno))));
    // LOCK_NB makes a held lock fail at once instead of blocking; EWOULDBLOCK then means another
    // copy holds it.
    if (::flock(FLockFd, LOCK_EX | LOCK_NB) == 0) {
        FFirstInstance = true;
        Listen();
        return;
    }
    // errno is saved before close, which may overwrite it.
    const int lockError = errno;
    ::close(FLockFd);
    FLockFd = -1;
    if (lockError != EWOULDBLOCK)
        throw EOneInstance(Failure("Unable to create Mutex!", QString::fromLocal8Bit(std::strerror(lockError))));

    FFirstInstance = false;
    // The handler runs before Terminate is read, so it can clear Terminate and keep this copy
    // running.
    if (ApplicationExists)
        ApplicationExists(this);
    if (Terminate) {
        if (InformUser && ShowMessage)
            ShowMessage(QStringLiteral("Another instance of this application appears to be running. You must "
                                       "\r\nclose any previous instances before continuing. "));
        if (TerminateApplication)
            TerminateApplication();
    } else if (InformUser && ShowMessage) {
        ShowMessage(QStringLiteral("Another instance of this application appears to be running!"));
    }
}

void TOneInstance::Listen()
{
    // We own the lock, so a socket file left here belongs to a copy that is gone.
    QLocalServer::removeServer(SocketPath());
    FServer = new QLocalServer(this);
    // Only the same user may connect to the socket.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(SocketPath())) {
        // The guard still works without it; only the bring-forward is lost.
        delete FServer;
        FServer = nullptr;
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting clients, so all of them are
        // drained.
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
            // Each socket frees itself once the disconnect below completes.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Whatever a caller sends, a knock only ever raises the window.
            socket->readAll();
            socket->disconnectFromServer();
            ++FKnocks;
            if (BringToFront)
                BringToFront();
            emit PriorInstanceKnocked();
        }
    });
}

void TOneInstance::Knock() const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    // With no listener, for instance a first copy whose listen failed, the knock gives up after
    // one second.
    if (!socket.waitForConnected(kKnockWaitMs))
        return;
    socket.write("raise\n");
    socket.waitForBytesWritten(kKnockWaitMs);
    socket.disconnectFromServer();
}

void TOneInstance::DefaultBringToFront(const QString &title)
{
    // The window is chosen in order: the visible one titled like the application, then the active
    // one, then any visible top-level window.
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) {
            window = w;
            break;
        }
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) {
                window = w;
                break;
            }
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    // A modal dialog over the window is raised last, so it ends up on top and keeps the input.
    if (QWidget *popup = QApplication::activeModalWidget(); popup && popup != window) {
        if (popup->isMinimized())
            popup->showNormal();
        popup->raise();
        popup->activateWindow();
    }
}

} // namespace qor
