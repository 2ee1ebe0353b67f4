/*
 * Turns qor-cli's arguments into a CliOptions value. ParseOptions runs QCommandLineParser over the
 * declared options and fills the fields in order. A parse error, help or a positional argument
 * makes it return nothing, with the message in error. Two helpers check the values that have
 * structure: SplitHostPort for --server and ApplyTimings for --timings. Each returns false so
 * ParseOptions can quote the raw text back.
 */
#include "CliOptions.h"

#include <QCommandLineParser>

namespace qor::cli {

bool SplitHostPort(const QString &text, QString &host, int &port)
{
    // The last colon is used, so "a:b:8080" gives host "a:b" and port 8080. A colon at index 0, or
    // no colon at all, fails at once.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    port = text.mid(colon + 1).trimmed().toInt(&ok);
    host = text.left(colon).trimmed();
    // host and port are assigned before the checks, so they hold the parsed pieces even when false
    // is returned. "h:0" and "h:70000" fail on range, and ":80" already failed above.
    return ok && port > 0 && port <= 65535 && !host.isEmpty();
}

bool ApplyTimings(const QString &list, TQorTimings &timings)
{
    // Each name maps to a pointer to an int member of TQorTimings, so one loop can assign any of
    // them through timings.*field.
    const std::pair<const char *, int TQorTimings::*> names[] = {
        {"request_pause", &TQorTimings::RequestPauseMs}, {"tick", &TQorTimings::TickMs},
        {"resend", &TQorTimings::ResendMs},              {"max_resends", &TQorTimings::MaxResends},
        {"read_wait", &TQorTimings::ReadWaitMs},         {"logon_wait", &TQorTimings::LogonWaitMs},
    };
    // Empty items from doubled or trailing commas are skipped, so "tick=5,,resend=100" sets two
    // fields. Fields set before a bad item keep their new values when false is returned.
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals <= 0)
            return false;
        const QString name = item.left(equals).trimmed();
        bool ok = false;
        const int value = item.mid(equals + 1).trimmed().toInt(&ok);
        // Negative values are refused, while zero is accepted.
        if (!ok || value < 0)
            return false;
        bool known = false;
        for (const auto &[key, field] : names)
            if (name == QLatin1String(key)) {
                timings.*field = value;
                known = true;
            }
        if (!known)
            return false;
    }
    return true;
}

std::optional<CliOptions> ParseOptions(const QStringList &arguments, QString &error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("QOR terminal client: engine events as JSON lines"));
    const QCommandLineOption webHost(QStringLiteral("web-host"), QStringLiteral("The game's web server."),
                                     QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Connect straight to this game server."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User (or guest) name."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password (or the environment variable QOR_PASSWORD)."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption guest(QStringLiteral("guest"), QStringLiteral("Log on as a guest."));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Profile folder to use."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption timings(
        QStringLiteral("timings"),
        QStringLiteral("Engine delays in ms: request_pause, tick, resend, max_resends (a count), read_wait, "
                       "logon_wait."),
        QStringLiteral("NAME=MS,..."));
    parser.addOptions({webHost, server, user, password, guest, store, timings});
    parser.addHelpOption();
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // Help is returned as the error text, so the caller gets nothing to run and the help text to
    // show.
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    CliOptions options;
    options.WebHost = parser.value(webHost).trimmed();
    if (parser.isSet(server) && !SplitHostPort(parser.value(server), options.ServerHost, options.ServerPort)) {
        error = QStringLiteral("--server needs HOST:PORT, not \"%1\"").arg(parser.value(server));
        return std::nullopt;
    }
    options.User = parser.value(user);
    // --password takes precedence over QOR_PASSWORD. HasPassword tells an empty password that was
    // given apart from no password at all.
    if (parser.isSet(password)) {
        options.Password = parser.value(password);
        options.HasPassword = true;
    } else if (qEnvironmentVariableIsSet("QOR_PASSWORD")) {
        options.Password = qEnvironmentVariable("QOR_PASSWORD");
        options.HasPassword = true;
    }
    options.Guest = parser.isSet(guest);
    options.StoreFolder = parser.value(store);
    if (parser.isSet(timings) && !ApplyTimings(parser.value(timings), options.Timings)) {
        error = QStringLiteral("--timings needs NAME=MS,... with names request_pause, tick, resend, max_resends, "
                               "read_wait, logon_wait, not \"%1\"").arg(parser.value(timings));
        return std::nullopt;
    }
    return options;
}

} // namespace qor::cli
