// qor-cli: a terminal client on the engine. It logs on with the options
// given, carries out the lines of standard input (":" verbs and chat lines)
// and prints every engine event as a JSON line; see CliSession.
#include "CliOptions.h"
#include "CliSession.h"
#include "engine/QorClient.h"
#include "engine/QorError.h"
#include "profile/UserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace qor;

namespace {

// Started with a standard stream closed (`<&-`), the next descriptor opened
// (the event loop's wake-up, the game socket) would take its number: input
// would be read from it and events written into it. /dev/null holds the place:
// a closed input is an empty one.
void HoldStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    HoldStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Qor"));
    QCoreApplication::setApplicationName(QStringLiteral("qor-cli"));

    QString error;
    const std::optional<cli::CliOptions> options = cli::ParseOptions(app.arguments(), error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }

    // No questions in a terminal client: the profile's prompts stay unset,
    // which answers every one with No / cancel.
    TUserProfile profile;
    if (!options->StoreFolder.isEmpty()) {
        const QString folder = QDir(options->StoreFolder).absolutePath();
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "Cannot create the profile folder %s\n", folder.toLocal8Bit().constData());
            return 1;
        }
        profile.StoreFolder = folder + QLatin1Char('/');
    }
    cli::CliOptions run = *options;
    try {
        profile.Load(QLatin1String(TUserProfile::kFileName));
        if (run.User.isEmpty())
            run.User = profile.UserName;
        if (!run.HasPassword && run.User == profile.UserName)
            run.Password = profile.Password;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (run.User.trimmed().isEmpty()) {
        std::fprintf(stderr, "No user name: give --user NAME\n");
        return 1;
    }
    UserProfile = &profile;

    int status = 1;
    {
        TQorClient client;
        QorClient = &client;
        try {
            client.LoadSettings();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        if (!run.WebHost.isEmpty())
            client.WebHost = run.WebHost;
        client.Timings = run.Timings;
        cli::CliSession session(run, client);
        QTimer::singleShot(0, &session, &cli::CliSession::Start);
        status = app.exec();
        QorClient = nullptr;
    }
    UserProfile = nullptr;
    return status;
}
