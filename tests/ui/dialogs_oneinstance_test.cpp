// The single-instance guard: two guards in one process stand for two copies
// of the program (each has its own lock object and socket).
#include "ui/OneInstance.h"

#include "support/engine_event_log.h" // readable QString in failures
#include "support/engine_wait.h"

#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qor;

namespace
{

// The fixture counts terminations and collects messages from every guard it makes, so a test can
// check which copies ended and what they told the user.
class SingleInstance : public ::testing::Test
{
  protected:
    // A guard as the logon window makes it, keyed like the test's "program".
    std::unique_ptr<TOneInstance> makeGuard(QObject *owner)
    {
        // The owner may be null. Tests that need two owned guards use two owners, because one
        // owner may hold only one guard.
        auto guard = std::make_unique<TOneInstance>(owner);
        guard->Name = "qor-test";
        // All guards from one fixture share the same Name and Folder, so they compete for the same
        // lock just as two copies of the program would.
        guard->Folder = dir.path();
        // TerminateApplication is replaced with a counter so that a refused guard does not end the
        // test process itself.
        guard->TerminateApplication = [this] { ++terminations; };
        guard->ShowMessage = [this](const QString &text) { messages << text; };
        return guard;
    }

    QTemporaryDir dir;
    int terminations = 0;
    QStringList messages;
};

TEST_F(SingleInstance, ASecondCopyEndsSilentlyAndTheFirstKeepsRunning)
{
    QObject firstOwner, secondOwner;
    auto first = makeGuard(&firstOwner);
    first->Start();
    EXPECT_TRUE(first->IsFirstInstance());
    EXPECT_EQ(terminations, 0);

    auto second = makeGuard(&secondOwner);
    int exists = 0;
    // The callback must receive the refused guard itself, and it must be called exactly once
    // during that guard's Start.
    second->ApplicationExists = [&](TOneInstance *sender) {
        EXPECT_EQ(sender, second.get());
        ++exists;
    };
    // With these settings the refused copy is counted as terminated once and shows no message.
    second->Start();
    EXPECT_FALSE(second->IsFirstInstance());
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(messages.isEmpty());

    // A third copy is refused too: the first still holds the lock.
    auto third = makeGuard(nullptr);
    third->Start();
    EXPECT_FALSE(third->IsFirstInstance());
    EXPECT_EQ(terminations, 2);
}

TEST_F(SingleInstance, TheEndingCopyBringsTheFirstForward)
{
    // DefaultBringToFront is passed the display name, which is the same text as the minimized
    // window's title. The test then expects that window to be restored.
    QApplication::setApplicationDisplayName("QOR - Snapquill");
    QWidget window;
    window.setWindowTitle("QOR - Snapquill");
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    auto first = makeGuard(nullptr);
    first->BringToFront = [] { TOneInstance::DefaultBringToFront(QApplication::applicationDisplayName()); };
    first->Start();
    ASSERT_TRUE(first->IsFirstInstance());
    auto second = makeGuard(nullptr);
    second->Start();
    second.reset(); // the second copy ends and knocks

    // The knock reaches the first guard asynchronously through its socket, so the test polls until
    // KnockCount reaches one before checking the window.
    ASSERT_TRUE(test::waitUntil([&] { return first->KnockCount() == 1; }));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SingleInstance, AfterTheFirstCopyEndsANewOneStartsNormally)
{
    auto first = makeGuard(nullptr);
    first->Start();
    ASSERT_TRUE(first->IsFirstInstance());
    // Destroying the first guard must release its lock, so the next guard starts as the first
    // instance and nothing is terminated.
    first.reset();

    auto next = makeGuard(nullptr);
    next->Start();
    EXPECT_TRUE(next->IsFirstInstance());
    EXPECT_EQ(terminations, 0);
}

TEST_F(SingleInstance, ALockLeftByACrashedCopyIsTakenOver)
{
    // The lock file and socket of a copy that died without cleaning up.
    QProcess gone;
    // "true" exits at once, so the recorded pid belongs to a process that has already finished.
    gone.start("true");
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    auto guard = makeGuard(nullptr);
    QFile lock(guard->LockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names the dead pid and this machine's host name, one value per line. The guard is
    // expected to take over such a lock instead of refusing to start.
    lock.write(QByteArray::number(deadPid) + "\nqor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // An empty file is left at the socket path. It must not stop the new guard from listening, as
    // the later knock proves.
    QFile socket(guard->SocketPath());
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    guard->Start();
    EXPECT_TRUE(guard->IsFirstInstance());
    EXPECT_EQ(terminations, 0);
    auto later = makeGuard(nullptr);
    later->Start();
    // Once the lock is taken over it works normally: a later guard is refused and its knock
    // arrives.
    EXPECT_FALSE(later->IsFirstInstance());
    later.reset();
    EXPECT_TRUE(test::waitUntil([&] { return guard->KnockCount() == 1; })); // its socket works
}

TEST_F(SingleInstance, AProgramStartedByTheFirstCopyDoesNotKeepTheLock)
{
    // A browser opened from the program may outlive it; the next start of
    // the program must not take it for a running copy.
    auto first = makeGuard(nullptr);
    first->Start();
    ASSERT_TRUE(first->IsFirstInstance());
    QProcess browser;
    // The child process is started while the first guard holds the lock, and it keeps running
    // after that guard is destroyed. The next guard must still become first.
    browser.start("sleep", {"30"});
    ASSERT_TRUE(browser.waitForStarted());
    first.reset();

    auto next = makeGuard(nullptr);
    next->Start();
    EXPECT_TRUE(next->IsFirstInstance());
    browser.kill();
    browser.waitForFinished();
}

TEST_F(SingleInstance, TellingTheUser)
{
    auto first = makeGuard(nullptr);
    first->Start();

    auto informed = makeGuard(nullptr);
    // InformUser is on and raising is off, so the message is the only visible effect. With
    // Terminate left as made, the long text asks the user to close earlier copies and one
    // termination follows.
    informed->InformUser = true;
    informed->RaisePriorInstance = false;
    informed->Start();
    EXPECT_EQ(messages, QStringList({"Another instance of this application appears to be running. You must "
                                     "\r\nclose any previous instances before continuing. "}));
    EXPECT_EQ(terminations, 1);

    messages.clear();
    auto staying = makeGuard(nullptr);
    // With Terminate off the guard shows the short message and the termination count stays at one.
    staying->Terminate = false;
    staying->InformUser = true;
    staying->RaisePriorInstance = false;
    staying->Start();
    EXPECT_EQ(messages, QStringList({"Another instance of this application appears to be running!"}));
    EXPECT_EQ(terminations, 1);
}

TEST_F(SingleInstance, OneGuardPerOwner)
{
    QObject owner;
    owner.setObjectName("FormLogon");
    TOneInstance guard(&owner);
    try {
        // A second guard on the same owner must throw EOneInstance, with a message that names the
        // owner's objectName.
        TOneInstance duplicate(&owner);
        FAIL() << "a second guard on the same owner was accepted";
    } catch (const EOneInstance &e) {
        EXPECT_EQ(e.Message(), "OneInstance component duplicated in FormLogon");
    }
    // After the throw the owner still has only the first guard as a child.
    EXPECT_EQ(owner.children().size(), 1);
}

TEST_F(SingleInstance, AFolderThatCannotHoldTheLockIsReported)
{
    auto guard = makeGuard(nullptr);
    // A regular file sits where a folder of the lock path should be, so the folder cannot be made.
    // Start must throw, and its message must start with the text below.
    guard->Folder = dir.path() + "/file-in-the-way/sub";
    QFile blocker(dir.path() + "/file-in-the-way");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        guard->Start();
        FAIL() << "no error";
    } catch (const EOneInstance &e) {
        EXPECT_TRUE(
            e.Message().startsWith("Unable to verify that Mutex already exists! An Exception was raised "
                                   "with the message : "))
            << e.Message().toStdString();
    }
}

} // namespace
