// Start-up and idle memory, each beside a minimal Qt program measured in the
// same run:
// - FirstPaint: the real qor program from its start to the wizard's first
//   paint reaching the screen (Qt's own "qt.widgets.painting" log marks the
//   flush), against a minimal dialog doing the same; a returning user's
//   start (the settings exist).
// - IdleRss: the program's windows (the real start-up sequence, the wizard
//   and a guest logon at a real qor-server) idle in the main window, against
//   a shown QMainWindow; the resident set in MiB.
// The children run offscreen, each in a fresh home and store folder.
#include "app/ProgramOptions.h"
#include "app/QorProgram.h"
#include "app/WindowHooks.h"
#include "engine/QorClient.h"
#include "support/bench_proc_status.h"
#include "ui/FormLogon.h"
#include "ui/FormLogonHooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace qor;

namespace {

constexpr int kIdleMs = 1500;

// Runs the event loop for `ms`, then prints the resident set.
int idleAndReport(QApplication &app)
{
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < kIdleMs) {
        app.processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    std::printf("rss %.2f\n", bench::residentMiB());
    std::fflush(stdout);
    return 0;
}

// --- Children ------------------------------------------------------------------

int minimalDialog(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Starting")));
    layout->addWidget(new QPushButton(QStringLiteral("Exit")));
    dialog.show();
    return app.exec();
}

int shownMainWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Lobby")));
    window.resize(890, 634);
    window.show();
    return idleAndReport(app);
}

// The program's start-up sequence and windows, a guest logon at the server
// whose web server is argv[2], then idle in the main window.
int programMainWindow(int argc, char **argv)
{
    const QString webHost = QString::fromLatin1(argv[2]);
    QApplication app(argc, argv);
    QorProgram program;
    ProgramOptions options;
    options.webHost = webHost;
    options.storeFolder = qEnvironmentVariable("HOME") + QStringLiteral("/store");
    if (!program.Start(options))
        return 1;
    installWindowHooks();
    formLogonHooks().CreateInstanceGuard = nullptr;
    TFormLogon wizard;
    wizard.show();
    QElapsedTimer waited;
    waited.start();
    while (wizard.eHost->currentText() != QStringLiteral("QOR Server 1") && waited.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 50);
    wizard.cbUserName->setEditText(QStringLiteral("visitor"));
    wizard.aGuestLogin->trigger();
    while ((!wizard.MainWindow() || !wizard.MainWindow()->isVisible()) && waited.elapsed() < 40000)
        app.processEvents(QEventLoop::AllEvents, 50);
    if (!wizard.MainWindow()) {
        std::fprintf(stderr, "no main window: host \"%s\", step 2 \"%s\" \"%s\"\n",
                     qPrintable(wizard.eHost->currentText()), qPrintable(wizard.lStep2Info->text()),
                     qPrintable(wizard.lStep2ErrorInfo->text()));
        return 2;
    }
    return idleAndReport(app);
}

// --- The parent ----------------------------------------------------------------

QProcessEnvironment childEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // no keyring: the fast fallback
    return env;
}

// Milliseconds from the start of `program` to its first flush of a painted
// window, in `home` (with "--store HOME/store").
double msToFirstPaint(const QString &program, const QStringList &arguments, const QTemporaryDir &home)
{
    QProcessEnvironment env = childEnvironment(home);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    child.start(program, arguments + QStringList{QStringLiteral("--store"), home.path() + QStringLiteral("/store")});
    child.setReadChannel(QProcess::StandardError); // where the painting log goes
    QByteArray log;
    double ms = -1;
    while (ms < 0 && child.waitForReadyRead(10000)) {
        log += child.readAllStandardError();
        if (log.contains("Flushing"))
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    child.kill();
    child.waitForFinished(5000);
    return ms;
}

double childRss(const QStringList &arguments)
{
    QTemporaryDir home;
    QProcess child;
    child.setProcessEnvironment(childEnvironment(home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(60000);
    const auto m = QRegularExpression(QStringLiteral("rss ([0-9.]+)")).match(QString::fromUtf8(child.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

void reportFirstPaint(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    for (auto _ : state) {
        // A returning user's start: the first start (not timed) has made the
        // settings and the store folder.
        QTemporaryDir home;
        msToFirstPaint(program, arguments, home);
        const double ms = msToFirstPaint(program, arguments, home);
        if (ms < 0) {
            state.SkipWithError("no first paint");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_FirstPaint(benchmark::State &state) { reportFirstPaint(state, QStringLiteral(QOR_PROGRAM), {}); }
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FirstPaint_anchor(benchmark::State &state)
{
    reportFirstPaint(state, QCoreApplication::applicationFilePath(), {QStringLiteral("--minimal-dialog")});
}
BENCHMARK(BM_FirstPaint_anchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A qor-server on free ports for the logon; its web address is webHost.
struct BundledServer {
    BundledServer()
    {
        server.setWorkingDirectory(dir.path());
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(QOR_SERVER_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                      QStringLiteral("0"), QStringLiteral("--hash-cost"), QStringLiteral("minimum")});
        QByteArray banner;
        QElapsedTimer waited;
        waited.start();
        while (webHost.isEmpty() && waited.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(100);
            banner += server.readAll();
            const auto m = QRegularExpression(QStringLiteral("web server on http://([0-9.]+:\\d+)"))
                               .match(QString::fromUtf8(banner));
            if (m.hasMatch())
                webHost = m.captured(1);
        }
    }
    ~BundledServer()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QProcess server;
    QString webHost;
};

void reportRss(benchmark::State &state, const QStringList &arguments)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double rss = childRss(arguments);
        if (rss <= 0) {
            state.SkipWithError("the child reported no resident set");
            return;
        }
        total += rss;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel("counters"); // the figure is the resident set, not the time
    state.counters["rss_MiB"] = total / double(state.iterations());
}

void BM_IdleRss(benchmark::State &state)
{
    BundledServer server;
    if (server.webHost.isEmpty()) {
        state.SkipWithError("qor-server did not start");
        return;
    }
    reportRss(state, {QStringLiteral("--program-main-window"), server.webHost});
}
BENCHMARK(BM_IdleRss)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_IdleRss_anchor(benchmark::State &state) { reportRss(state, {QStringLiteral("--shown-main-window")}); }
BENCHMARK(BM_IdleRss_anchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--minimal-dialog")
        return minimalDialog(argc, argv);
    if (mode == "--shown-main-window")
        return shownMainWindow(argc, argv);
    if (mode == "--program-main-window" && argc > 2)
        return programMainWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
