#include "core/DatabaseLocation.h"

#include <QUrl>
#include <QUrlQuery>

namespace qor::server
{

QString DatabaseLocation::shown() const
{
    if (!shared)
        return file;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

bool parseDatabaseLocation(const QString &text, DatabaseLocation &out, QString &error)
{
    out = DatabaseLocation{};
    const bool url = text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
                     text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
    if (!url) {
        out.file = text;
        if (text.isEmpty()) {
            error = QStringLiteral("the database needs a file name or a postgresql:// address");
            return false;
        }
        return true;
    }
    const QUrl u(text, QUrl::StrictMode);
    out.shared = true;
    out.host = u.host();
    out.port = u.port(5432);
    out.user = u.userName();
    out.password = u.password();
    out.database = u.path().mid(1);
    // No host: libpq's default (the local socket, or a host= option).
    if (!u.isValid() || out.database.isEmpty() || out.database.contains(QLatin1Char('/'))) {
        error = QStringLiteral("expected postgresql://USER@HOST:PORT/DATABASE");
        return false;
    }
    // Only plain libpq keywords pass on: the driver joins them into its
    // connect string, so a value must not smuggle in another keyword.
    QStringList options;
    for (const auto &[key, value] : QUrlQuery(u).queryItems(QUrl::FullyDecoded)) {
        const bool plain =
            !key.isEmpty() && !value.isEmpty() &&
            std::all_of(key.begin(), key.end(),
                        [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }) &&
            std::none_of(value.begin(), value.end(), [](QChar c) {
                return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
                       c == QLatin1Char(';');
            });
        if (!plain) {
            error = QStringLiteral("the database address has an option that cannot be used: %1").arg(key);
            return false;
        }
        options << key + QLatin1Char('=') + value;
    }
    out.options = options.join(QLatin1Char(';'));
    return true;
}

} // namespace qor::server
