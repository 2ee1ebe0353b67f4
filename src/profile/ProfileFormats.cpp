// The text encodings of "qor.ini" values: colours, font styles, the music
// pack list, and the default file text.
#include "profile/UserProfile.h"

namespace qor {
namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

} // namespace

TColor TUserProfile::HexToColor(const QString &text)
{
    const QString t = text.trimmed().toUpper();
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
    QStringList reversed(packs.crbegin(), packs.crend());
    return reversed.join(QStringLiteral(", "));
}

QStringList TUserProfile::TextToMusicPacks(const QString &text)
{
    QStringList packs;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return packs;
    // Every piece between commas counts, an empty one as an empty name.
    for (const QString &piece : t.split(u','))
        packs.append(piece.trimmed());
    return packs;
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
