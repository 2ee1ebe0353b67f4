// The text encodings of "qor.ini" values: colours, font styles, the music
// pack list, and the default file text.
#include "profile/UserProfile.h"

#include <optional>
#include <utility>

namespace qor {
namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

// A pack name that the plain list form would not give back as it is: it is
// written in double quotes, an inner quote doubled.
bool needsQuotes(const QString &name)
{
    return name.isEmpty() || name.contains(u',') || name.contains(u'"') || name != name.trimmed();
}

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// The quoted name starting at `at` (a '"'), and the position after its
// closing quote; nothing when the quote is never closed.
std::optional<std::pair<QString, qsizetype>> readQuoted(const QString &text, qsizetype at)
{
    QString name;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] != u'"') {
            name += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            name += u'"';
            ++i;
            continue;
        }
        return std::make_pair(name, i + 1);
    }
    return std::nullopt;
}

} // namespace

TColor TUserProfile::HexToColor(const QString &text)
{
    // The length is that of the trimmed text: upper-casing "ß" would make
    // two characters of one.
    const QString t = text.trimmed();
    if (t.size() != 7)
        return 0;
    const auto byteAt = [&](int i) { return 16 * hexDigit(t[i]) + hexDigit(t[i + 1]); };
    return RgbToColor(byteAt(1), byteAt(3), byteAt(5));
}

QString TUserProfile::FontStyleToText(TFontStyles styles)
{
    QStringList parts;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (styles.Contains(s))
            parts.append(QString::number(int(s)));
    return parts.join(u',');
}

TFontStyles TUserProfile::TextToFontStyle(const QString &text)
{
    TFontStyles styles;
    for (const QString &piece : text.split(u',')) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (ok && n >= fsBold && n <= fsStrikeOut)
            styles.Include(TFontStyle(n));
    }
    return styles;
}

QString TUserProfile::MusicPacksToText(const QStringList &packs)
{
    QStringList reversed;
    for (auto it = packs.crbegin(); it != packs.crend(); ++it)
        reversed.append(needsQuotes(*it) ? quoted(*it) : *it);
    return reversed.join(QStringLiteral(", "));
}

QStringList TUserProfile::TextToMusicPacks(const QString &text)
{
    QStringList packs;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return packs;
    // Every piece between commas counts, an empty one as an empty name. A
    // piece in double quotes is taken as it stands, commas and blanks included.
    qsizetype start = 0;
    for (;;) {
        qsizetype i = start;
        while (i < t.size() && t[i].isSpace())
            ++i;
        if (i < t.size() && t[i] == u'"') {
            if (const auto name = readQuoted(t, i)) {
                qsizetype after = name->second;
                while (after < t.size() && t[after].isSpace())
                    ++after;
                if (after == t.size()) {
                    packs.append(name->first);
                    return packs;
                }
                if (t[after] == u',') {
                    packs.append(name->first);
                    start = after + 1;
                    continue;
                }
            }
        }
        const qsizetype comma = t.indexOf(u',', start);
        packs.append(t.mid(start, comma < 0 ? -1 : comma - start).trimmed());
        if (comma < 0)
            return packs;
        start = comma + 1;
    }
}

bool TUserProfile::IsPlainSkinName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QByteArray TUserProfile::DefaultText()
{
    static const char *const lines[] = {
        "[MAIN]",
        "[PROXY_PARAMS]",
        "use_proxy=0",
        "proxy_server=",
        "proxy_port=3128",
        "proxy_username=",
        "proxy_password=",
        "[TCP_PARAMS]",
        "connect_timeout=0",
        "read_timeout=-1",
        "[FONTS]",
        "font_chat_name=Arial",
        "font_chat_size=10",
        "font_chat_color=0",
        "font_chat_style=",
        "font_userslist_name=Arial",
        "font_userslist_size=10",
        "font_userslist_color=0",
        "font_userslist_style=",
        "font_away_color=8388608",
        "font_joinleave_color=8421504",
        "font_private_to_color=16744576",
        "font_private_from_color=32768",
        "font_me_color=10223772",
        "font_server_color=8421504",
        "font_errors_color=255",
        "font_me_italic=0",
        "[GUI]",
        "hide_taskbar=0",
        "include_time_before_name=0",
        "show_connected_time=0",
        "always_on_top=0",
        "show_send_button=1",
        "auto_height_game_area=0",
        "auto_jump_caret=1",
        "[SOUNDS]",
        "music_volume=156",
        "sound_volume=255",
        "mute_music=0",
        "mute_sound=0",
        "mute_all=0",
        "[LOGIN]",
        "[LOGINNAMES]",
        "[SERVERIPS]",
    };
    QByteArray text;
    for (const char *line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace qor
