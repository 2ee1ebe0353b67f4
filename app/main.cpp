// qor, the desktop client: the globals, the logon wizard as the first and
// last window, and the message loop.
#include "app/ProgramOptions.h"
#include "app/QorProgram.h"
#include "app/WindowHooks.h"
#include "profile/DataFolder.h"
#include "ui/FormLogon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <memory>

using namespace qor;

namespace {

// Where the game's data was found and what it holds, for --help.
QString describeGameData()
{
    const QString folder = ProgramDataFolder();
    const auto count = [&](const char *sub) {
        return QDir(folder + QLatin1String(sub)).entryList({QStringLiteral("*.dat")}, QDir::Files).size();
    };
    return QStringLiteral("Game data: %1 (%2, %3 music packs, %4 skins)")
        .arg(folder, QFileInfo::exists(folder + QStringLiteral("sfx.dat")) ? QStringLiteral("sfx.dat")
                                                                          : QStringLiteral("no sfx.dat"))
        .arg(count("music"))
        .arg(count("skins"));
}

// The options. A normal start reads them without an application object;
// --help, --version and a wrong option are answered by the parser on a
// QCoreApplication, so they need no display.
ProgramOptions parseOptions(int argc, char **argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption webHost(QStringLiteral("web-host"),
                                     QStringLiteral("The game's web server (default: qor.ini [MAIN] web_host)."),
                                     QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Keep qor.ini and the lists in DIR for this run."),
                                   QStringLiteral("DIR"));
    parser.addOption(webHost);
    parser.addOption(store);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments) || parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(version)) {
        QCoreApplication core(argc, argv);
        parser.setApplicationDescription(QStringLiteral("QOR - Snapquill, the caption party game client\n") +
                                         describeGameData());
        parser.process(core); // prints the answer and ends the program
    }
    return {parser.value(webHost).trimmed(), parser.value(store)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("qor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
    // The options first, so --help and --version need no display.
    const ProgramOptions options = parseOptions(argc, argv);
    QApplication app(argc, argv);

    // The application title, also the caption of the start-up error boxes.
    QApplication::setApplicationDisplayName(QStringLiteral("QOR - Snapquill"));
    // The desktop entry's name ties the windows to it (Wayland, task bars);
    // the icon comes from the installed icon theme where there is one.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.snapquill.Qor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.snapquill.Qor")));
    QorProgram program;
    if (!program.Start(options))
        return 1;

    // The wizard stays the main window while hidden; closing it ends the run.
    app.setQuitOnLastWindowClosed(false);
    installWindowHooks();
    int result = 0;
    {
        auto wizard = std::make_unique<TFormLogon>();
        // A second copy ends silently; its guard shows the first one.
        if (isSecondCopy(*wizard))
            return 0;
        QObject::connect(wizard.get(), &TFormLogon::WizardClosed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        wizard->show();
        result = app.exec();
    }
    return result;
}
