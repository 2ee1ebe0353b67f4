#include "engine/HostsList.h"

#include "engine/QorClient.h"
#include "engine/QorError.h"

#include <QRegularExpression>
#include <QStringList>

namespace qor {

namespace {

// Hosts list keys, matched on the trimmed, lower-cased line.
const QString kClientVersionKey = QStringLiteral("client_ver=");
const QString kServerVersionKey = QStringLiteral("server_ver=");

double parseDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok); // the C locale: a point as separator
    if (!ok)
        throw QorError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// The lines of a text file; CR, LF and CR LF all end a line, and a last
// line end adds no empty line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

THostsList ParseHostsList(const QByteArray &bytes)
{
    THostsList list;
    const QStringList lines = splitLines(QString::fromLatin1(bytes));
    if (!lines.isEmpty()) {
        list.HasLines = true;
        const QString &first = lines.first();
        const qsizetype colon = first.indexOf(u':');
        if (colon >= 0) {
            list.Host = first.left(colon).trimmed();
            bool ok = false;
            const int port = first.mid(colon + 1).trimmed().toInt(&ok);
            list.Port = ok ? port : 0;
        }
    }
    for (const QString &raw : lines) {
        const QString line = raw.trimmed().toLower();
        if (line.startsWith(kClientVersionKey))
            list.ClientVersion = TQorClient::RoundVersion(parseDecimal(line.mid(kClientVersionKey.size()).trimmed()));
        else if (line.startsWith(kServerVersionKey))
            list.ServerVersion = TQorClient::RoundVersion(parseDecimal(line.mid(kServerVersionKey.size()).trimmed()));
    }
    return list;
}

} // namespace qor
