#include "ui/OneInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

namespace qor
{

namespace
{

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::NoError:
        return QStringLiteral("no error");
    case QLockFile::LockFailedError:
        return QStringLiteral("the lock is held by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

constexpr int kKnockWaitMs = 1000;

} // namespace

TOneInstance::TOneInstance(QObject *owner) : QObject(owner)
{
    if (owner) {
        for (QObject *child : owner->children())
            if (child != this && qobject_cast<TOneInstance *>(child)) {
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
        FLock->unlock();
    } else if (FStarted && RaisePriorInstance && !FTitle.isEmpty()) {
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
    return QString::fromLatin1(leadIn) + QStringLiteral(" An Exception was raised ") +
           QStringLiteral("with the message : ") + message;
}

void TOneInstance::Start()
{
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

    FLock = std::make_unique<QLockFile>(LockPath());
    // A live owner is never taken over however old its lock; only a lock
    // left by a process that is gone counts as stale.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        FFirstInstance = true;
        Listen();
        return;
    }
    if (FLock->error() != QLockFile::LockFailedError)
        throw EOneInstance(Failure("Unable to create Mutex!", lockErrorText(FLock->error())));

    FFirstInstance = false;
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
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(SocketPath())) {
        // The guard still works without it; only the bring-forward is lost.
        delete FServer;
        FServer = nullptr;
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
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
    if (!socket.waitForConnected(kKnockWaitMs))
        return;
    socket.write("raise\n");
    socket.waitForBytesWritten(kKnockWaitMs);
    socket.disconnectFromServer();
}

void TOneInstance::DefaultBringToFront(const QString &title)
{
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
    if (QWidget *popup = QApplication::activeModalWidget(); popup && popup != window) {
        if (popup->isMinimized())
            popup->showNormal();
        popup->raise();
        popup->activateWindow();
    }
}

} // namespace qor
