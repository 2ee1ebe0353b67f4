/*
 * Loads and saves the user's profile in the settings file of the store folder, and works out the
 * colours of a skin. The constructor fills both fonts from the platform, takes the store folder
 * from the settings store (or the default for the program folder) and reads the default skin
 * colours. Load creates the file with the default text when it is missing, then reads every field
 * from it. Save loads the file and writes the fields into it, retrying in another folder when the
 * user agrees. Passwords pass through ReadSecret and StoreSecret, which consult the keyring and
 * remember in FKeysInVault which keys it holds.
 */
#include "profile/UserProfile.h"

#include "profile/DataFolder.h"
#include "profile/IniFile.h"
#include "storage/WholeFileSave.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace qor {

// Set by the program at start-up; nothing in this file assigns it.
TUserProfile *UserProfile = nullptr;

namespace {

// The settings-store key holding a folder the user chose: ChangeStoreFolder writes it and the
// constructor reads it.
const QString kStoreFolderKey = QStringLiteral("config/StoreFolder");
const QString kDefaultWebHost = QStringLiteral("127.0.0.1:8080");

// The skin colours: key of the skin colour file and the colour without one.
struct SkinColorKey {
    const char *key;
    const char *fallback;
    TColor TSkinColors::*field;
};
// Fallbacks go through HexToColor like file values, so "#D4D2D1" becomes RgbToColor(0xD4, 0xD2,
// 0xD1).
const SkinColorKey kSkinColors[] = {
    {"panel", "#D4D2D1", &TSkinColors::Panel},
    {"dkpanel", "#B7B9BC", &TSkinColors::DarkPanel},
    {"content", "#EEEDED", &TSkinColors::Content},
    {"text", "#000000", &TSkinColors::Text},
    {"text2", "#6E6E6E", &TSkinColors::Text2},
    {"winner", "#FFFFDD", &TSkinColors::Winner},
};

// Adds "/" only when missing, so "C:/data" and "C:/data/" both give "C:/data/".
QString withSeparator(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Without a QGuiApplication there is no GUI font to ask, so Arial is used; a pixel-sized font
// reports pointSize -1 and keeps the default size 10.
TProfileFont platformFont()
{
    TProfileFont font;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QFont f = QGuiApplication::font();
        font.Name = f.family();
        if (f.pointSize() > 0)
            font.Size = f.pointSize();
    } else {
        font.Name = QStringLiteral("Arial");
    }
    return font;
}

QString programFolder() { return withSeparator(QCoreApplication::applicationDirPath()); }

// Case-insensitive order that AddLoginName uses both to sort and to search.
bool caseLess(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

} // namespace

TUserProfile::TUserProfile()
    : TUserProfile(std::make_unique<QSettingsStore>(), std::make_unique<KeychainVault>(), programFolder())
{
}

TUserProfile::TUserProfile(std::unique_ptr<SettingsStore> settings, std::unique_ptr<PasswordVault> passwords,
                           const QString &programFolder)
    : FSettings(std::move(settings)), FPasswords(std::move(passwords))
{
    // Load later replaces name and size from the file, where a missing key gives Arial and 10.
    ChatFont = platformFont();
    UsersListFont = platformFont();
    WebHost = kDefaultWebHost;

    // An empty value names no folder; a stored folder without its separator
    // would glue the file name onto the folder name.
    const auto stored = FSettings ? FSettings->value(kStoreFolderKey) : std::nullopt;
    if (stored && !stored->isEmpty())
        StoreFolder = withSeparator(*stored);
    else
        StoreFolder = DefaultStoreFolder(programFolder);
    DataFolder = FindDataFolder(programFolder);
    ReadSkinColors(); // no skin yet: the default colours
}

TUserProfile::~TUserProfile() = default;

void TUserProfile::Load(const QString &fileName)
{
    if (!QFileInfo::exists(StoreFolder + fileName))
        WriteDefaults(fileName);
    // WriteDefaults may have moved the store folder.
    IniFile ini(StoreFolder + fileName);
    if (!ini.load())
        throw ProfileError(
            QStringLiteral("Error while reading %1 with message: %2").arg(ini.path(), ini.errorString()));

    UserName = ini.readString("LOGIN", "username");
    const QString filePassword = ini.readString("LOGIN", "password");
    RememberPassword = ini.readBool("LOGIN", "remember_password", false);
    // Without remember_password there is nothing to look up in the keyring.
    Password = RememberPassword ? ReadSecret(kPasswordKey, filePassword) : filePassword;

    // Names are read as user1, user2 and so on, stopping at the first missing key: with only user1
    // and user3 present, only user1 is read.
    LoginNames.clear();
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("user%1").arg(n);
        if (!ini.hasKey("LOGINNAMES", key))
            break;
        LoginNames.append(ini.readString("LOGINNAMES", key));
    }

    CurrentServer = ini.readString("LOGIN", "current_server_ipname");

    // Each [SERVERIPS] line containing '=' adds a name and its address together, so the two lists
    // stay parallel; lines without '=' are skipped.
    ServerAddresses.clear();
    ServerNames.clear();
    for (const QString &line : ini.sectionLines("SERVERIPS")) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        ServerNames.append(name);
        ServerAddresses.append(ini.readString("SERVERIPS", name));
    }

    // Tracks stop at the first blank or missing trackN, which is why TrySave writes one empty
    // track after the list.
    Tracks.clear();
    for (int n = 1;; ++n) {
        const QString track = ini.readString("SOUNDS", QStringLiteral("track%1").arg(n));
        if (track.trimmed().isEmpty())
            break;
        Tracks.append(track);
    }

    MuteAll = ini.readBool("SOUNDS", "mute_all", false);
    MuteMusic = ini.readBool("SOUNDS", "mute_music", false);
    MuteSound = ini.readBool("SOUNDS", "mute_sound", false);
    // Clamping keeps volumes in 0..255: a stored 300 reads as 255, and -5 reads as 0.
    MusicVolume = std::clamp(ini.readInteger("SOUNDS", "music_volume", 255), 0, 255);
    SoundVolume = std::clamp(ini.readInteger("SOUNDS", "sound_volume", 255), 0, 255);

    MusicPacks = TextToMusicPacks(ini.readString("SOUNDS", "music_packs"));

    ChatFont.Name = ini.readString("FONTS", "font_chat_name", "Arial");
    ChatFont.Size = ini.readInteger("FONTS", "font_chat_size", 10);
    // Colours are stored as decimal TColor values; 8388608, for example, is the away colour's
    // fallback.
    ChatFont.Color = ini.readInteger("FONTS", "font_chat_color", 0);
    ChatFont.Style = TextToFontStyle(ini.readString("FONTS", "font_chat_style"));
    UsersListFont.Name = ini.readString("FONTS", "font_userslist_name", "Arial");
    UsersListFont.Size = ini.readInteger("FONTS", "font_userslist_size", 10);
    UsersListFont.Color = ini.readInteger("FONTS", "font_userslist_color", 0);
    UsersListFont.Style = TextToFontStyle(ini.readString("FONTS", "font_userslist_style"));
    // These fallbacks apply only to a missing key; a newly created file already holds the values
    // of DefaultText.
    AwayColor = ini.readInteger("FONTS", "font_away_color", 8388608);
    JoinLeaveColor = ini.readInteger("FONTS", "font_joinleave_color", 0);
    PrivateToColor = ini.readInteger("FONTS", "font_private_to_color", 0);
    PrivateFromColor = ini.readInteger("FONTS", "font_private_from_color", 0);
    MeColor = ini.readInteger("FONTS", "font_me_color", 0);
    ServerColor = ini.readInteger("FONTS", "font_server_color", 0);
    ErrorsColor = ini.readInteger("FONTS", "font_errors_color", 0);
    MeItalic = ini.readBool("FONTS", "font_me_italic", true);

    Skin = ini.readString("GUI", "skin");
    HideTaskbar = ini.readBool("GUI", "hide_taskbar", false);
    AlwaysOnTop = ini.readBool("GUI", "always_on_top", false);
    IncludeTimeBeforeName = ini.readBool("GUI", "include_time_before_name", false);
    ShowConnectedTime = ini.readBool("GUI", "show_connected_time", false);
    ShowSendButton = ini.readBool("GUI", "show_send_button", false);
    AutoHeightGameArea = ini.readBool("GUI", "auto_height_game_area", true);
    AutoJumpCaret = ini.readBool("GUI", "auto_jump_caret", true);
    AttentionCue = ini.readBool("GUI", "attention_cue", true);
    // Kept at least 1, so 0 or a negative value reads as 1.
    ChatHistoryLines = std::max(1, ini.readInteger("GUI", "chat_history_lines", kDefaultChatHistoryLines));

    // A missing web_host gets the default through readString, and an empty one gets it from the
    // check below.
    WebHost = ini.readString("MAIN", "web_host", kDefaultWebHost);
    if (WebHost.isEmpty())
        WebHost = kDefaultWebHost;

    // Only a named skin triggers a re-read of the skin colours.
    if (!Skin.trimmed().isEmpty())
        ReadSkinColors();
}

// The vault is asked only when the file holds nothing and a vault exists. A key is marked as in
// the vault only when the keyring answered with a non-empty password, which later lets StoreSecret
// remove it. When no keyring answers, the result is the empty default password.
QString TUserProfile::ReadSecret(const QString &key, const QString &fromFile)
{
    if (!fromFile.isEmpty() || !FPasswords)
        return fromFile;
    const PasswordVault::ReadResult stored = FPasswords->read(key);
    if (stored.answered && !stored.password.isEmpty())
        FKeysInVault.insert(key);
    return stored.password;
}

// Keys enter FKeysInVault only through a vault, so FPasswords is non-null whenever the key is
// found. Clearing removes the entry only for a key this run saw in the keyring, and the key stays
// marked if removal fails, so a later save tries again. A non-empty secret the keyring accepts
// gives the file an empty value; with no vault, or a failed write, the secret itself goes to the
// file.
QString TUserProfile::StoreSecret(const QString &key, const QString &secret)
{
    if (secret.isEmpty()) {
        if (FKeysInVault.contains(key) && FPasswords->remove(key))
            FKeysInVault.remove(key);
        return secret;
    }
    if (FPasswords && FPasswords->write(key, secret)) {
        FKeysInVault.insert(key);
        return QString();
    }
    return secret;
}

// Always the store folder copy: Skin " Blue " gives StoreFolder + "skins/Blue.ini". Unlike
// SkinColorsOf, it neither checks the name nor falls back to DataFolder.
QString TUserProfile::SkinColorsPath() const
{
    return StoreFolder + QStringLiteral("skins/") + Skin.trimmed() + QStringLiteral(".ini");
}

TSkinColors TUserProfile::SkinColorsOf(const QString &skin) const
{
    const QString name = skin.trimmed();
    // A skin name that is not a plain file name is a missing skin: its
    // colour file reads as empty.
    IniFile colors{QString()};
    // The store folder is tried before DataFolder, so a user's copy overrides the shipped file;
    // the first file that exists and loads is used.
    if (!name.isEmpty() && IsPlainSkinName(name)) {
        const QString file = QStringLiteral("skins/") + name + QStringLiteral(".ini");
        for (const QString &folder : {StoreFolder, DataFolder}) {
            if (folder.isEmpty() || !QFileInfo::exists(folder + file))
                continue;
            IniFile found(folder + file);
            if (found.load()) {
                colors = found;
                break;
            }
        }
    }
    TSkinColors result;
    // Each key missing from the chosen file takes its fallback; without any file, "text2" gives
    // RgbToColor(0x6E, 0x6E, 0x6E).
    for (const SkinColorKey &c : kSkinColors)
        result.*c.field = HexToColor(colors.readString("COLOURS", c.key, QLatin1String(c.fallback)));
    return result;
}

void TUserProfile::ReadSkinColors()
{
    const TSkinColors c = SkinColorsOf(Skin);
    PanelColor = c.Panel;
    DarkPanelColor = c.DarkPanel;
    ContentColor = c.Content;
    TextColor = c.Text;
    Text2Color = c.Text2;
    WinnerColor = c.Winner;
}

// Each retry saves under the StoreFolder just chosen. The loop ends on success, when the user says
// No, or when no folder is picked. Without showErrors, a failure returns at once with no prompt.
void TUserProfile::Save(const QString &fileName, bool showErrors)
{
    bool retry = false;
    do {
        retry = false;
        QString error;
        if (TrySave(fileName, showErrors, error))
            break;
        if (!showErrors)
            return;
        const QString text =
            QStringLiteral("Error while saving %1 to folder %2 with message: %3\"%4\"%5"
                           "Do you want to change folder for saving?")
                .arg(fileName, StoreFolder, QStringLiteral("\n"), error, QStringLiteral("\n"));
        // A missing AskYesNo counts as No, which ends the loop.
        retry = Prompts.AskYesNo && Prompts.AskYesNo(text) && ChangeStoreFolder();
    } while (retry);
}

bool TUserProfile::TrySave(const QString &fileName, bool showErrors, QString &error)
{
    // A file that vanished during the run is made again; without showErrors
    // (the save at the end) a failure there asks nothing either.
    if (!QFileInfo::exists(StoreFolder + fileName)) {
        if (showErrors)
            WriteDefaults(fileName);
        else if (!WriteDefaultText(StoreFolder + fileName, error))
            return false;
    }
    // The file is loaded before writing, so the fields go into its current content.
    IniFile ini(StoreFolder + fileName);
    if (!ini.load()) {
        error = ini.errorString();
        return false;
    }

    // The password goes to the keyring when one answers; only otherwise does
    // the owner-only file keep it.
    const QString filePassword = StoreSecret(kPasswordKey, Password);

    ini.writeString("LOGIN", "username", UserName);
    ini.writeString("LOGIN", "password", filePassword);
    ini.writeBool("LOGIN", "remember_password", RememberPassword);
    // Names are numbered from user1 without gaps, matching how Load stops at the first missing
    // key.
    for (int i = 0; i < LoginNames.size(); ++i)
        ini.writeString("LOGINNAMES", QStringLiteral("user%1").arg(i + 1), LoginNames[i]);
    ini.writeString("LOGIN", "current_server_ipname", CurrentServer);
    // value(i) gives an empty address when ServerAddresses is shorter than ServerNames, instead of
    // reading out of range.
    for (int i = 0; i < ServerNames.size(); ++i)
        ini.writeString("SERVERIPS", ServerNames[i], ServerAddresses.value(i));

    ini.writeString("FONTS", "font_chat_name", ChatFont.Name);
    ini.writeInteger("FONTS", "font_chat_size", ChatFont.Size);
    ini.writeInteger("FONTS", "font_chat_color", ChatFont.Color);
    ini.writeString("FONTS", "font_chat_style", FontStyleToText(ChatFont.Style));
    ini.writeString("FONTS", "font_userslist_name", UsersListFont.Name);
    ini.writeInteger("FONTS", "font_userslist_size", UsersListFont.Size);
    ini.writeInteger("FONTS", "font_userslist_color", UsersListFont.Color);
    ini.writeString("FONTS", "font_userslist_style", FontStyleToText(UsersListFont.Style));
    ini.writeInteger("FONTS", "font_away_color", AwayColor);
    ini.writeInteger("FONTS", "font_joinleave_color", JoinLeaveColor);
    ini.writeInteger("FONTS", "font_private_to_color", PrivateToColor);
    ini.writeInteger("FONTS", "font_private_from_color", PrivateFromColor);
    ini.writeInteger("FONTS", "font_me_color", MeColor);
    ini.writeInteger("FONTS", "font_server_color", ServerColor);
    ini.writeInteger("FONTS", "font_errors_color", ErrorsColor);
    ini.writeBool("FONTS", "font_me_italic", MeItalic);

    ini.writeString("GUI", "skin", Skin);
    ini.writeBool("GUI", "hide_taskbar", HideTaskbar);
    ini.writeBool("GUI", "always_on_top", AlwaysOnTop);
    ini.writeBool("GUI", "include_time_before_name", IncludeTimeBeforeName);
    ini.writeBool("GUI", "show_connected_time", ShowConnectedTime);
    ini.writeBool("GUI", "show_send_button", ShowSendButton);
    ini.writeBool("GUI", "auto_height_game_area", AutoHeightGameArea);
    ini.writeBool("GUI", "auto_jump_caret", AutoJumpCaret);
    ini.writeBool("GUI", "attention_cue", AttentionCue);

    ini.writeInteger("SOUNDS", "music_volume", MusicVolume);
    ini.writeInteger("SOUNDS", "sound_volume", SoundVolume);
    ini.writeBool("SOUNDS", "mute_all", MuteAll);
    ini.writeBool("SOUNDS", "mute_music", MuteMusic);
    ini.writeBool("SOUNDS", "mute_sound", MuteSound);
    ini.writeString("SOUNDS", "music_packs", MusicPacksToText(MusicPacks));
    // One empty track after the list ends it, whatever older keys follow.
    for (int i = 0; i <= Tracks.size(); ++i)
        ini.writeString("SOUNDS", QStringLiteral("track%1").arg(i + 1), Tracks.value(i));

    // On failure, the IniFile's reason becomes the error text Save shows.
    if (!ini.save(kFilePermissions)) {
        error = ini.errorString();
        return false;
    }
    return true;
}

// Unlike a quiet Save, this always prompts on failure. The path is rebuilt on each pass, so a
// retry uses the newly chosen folder. If the user declines, it returns without the file written.
void TUserProfile::WriteDefaults(const QString &fileName)
{
    bool retry = false;
    do {
        retry = false;
        const QString path = StoreFolder + fileName;
        QString error;
        if (WriteDefaultText(path, error))
            break;
        const QString question = QStringLiteral("Error while creating %1 with message: %2\"%3\"%4"
                                                "Do you want to change folder for saving?")
                                     .arg(path, QStringLiteral("\n"), error, QStringLiteral("\n"));
        retry = Prompts.AskYesNo && Prompts.AskYesNo(question) && ChangeStoreFolder();
    } while (retry);
}

bool TUserProfile::WriteDefaultText(const QString &path, QString &error)
{
    // The whole default text is written in one call, with owner-only permissions.
    return saveWholeFile(path, DefaultText(), error, kFilePermissions);
}

// A missing dialog, a cancelled one, or a blank choice leaves StoreFolder unchanged and returns
// false. A chosen folder is also stored under config/StoreFolder, so the next run's constructor
// starts there.
bool TUserProfile::ChangeStoreFolder()
{
    if (!Prompts.ChooseFolder)
        return false;
    const std::optional<QString> chosen = Prompts.ChooseFolder();
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    StoreFolder = withSeparator(chosen->trimmed());
    if (FSettings)
        FSettings->setValue(kStoreFolderKey, StoreFolder);
    return true;
}

// Sorting first makes lower_bound valid. A name equal, ignoring case, to a stored one is not
// added: with "Bob" stored, "bob" is dropped. A new name is appended at the end, and the next call
// sorts it into place.
void TUserProfile::AddLoginName(const QString &name)
{
    std::stable_sort(LoginNames.begin(), LoginNames.end(), caseLess);
    const auto at = std::lower_bound(LoginNames.cbegin(), LoginNames.cend(), name, caseLess);
    if (at == LoginNames.cend() || at->compare(name, Qt::CaseInsensitive) != 0)
        LoginNames.append(name);
}

// Makes the name current and adds it to the known login names if it is new.
void TUserProfile::SetUserName(const QString &name)
{
    UserName = name;
    AddLoginName(name);
}

} // namespace qor
