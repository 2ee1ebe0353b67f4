// TUserProfile: everything the client remembers between runs, kept in
// "qor.ini" in the store folder, and the colours of the current skin.
//
// The program has one instance, `UserProfile`, created before any window and
// saved when the program ends; other code reads and changes the public fields
// in memory. Only this class touches "qor.ini" (apart from the keys other
// parts own, such as the proxy and ignore-list keys) and the per-user value
// that says where it lives. The questions it must ask the user (change the
// folder? which folder?) go through `Prompts`, which the windows fill in;
// without them the answer is No / cancel.
//
// Main thread only; no locks.
#pragma once

#include "profile/PasswordVault.h"
#include "profile/ProfileFont.h"
#include "profile/SettingsStore.h"

#include <QFileDevice>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qor {

// A failure raised by the profile, carrying the text shown to the user.
class ProfileError : public std::runtime_error {
public:
    explicit ProfileError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// The profile's questions to the user, answered by the windows (or a test).
struct ProfilePrompts {
    // A Yes/No confirmation box; true for Yes.
    std::function<bool(const QString &text)> AskYesNo;
    // The folder-selection dialog; nothing when the user cancels.
    std::function<std::optional<QString>()> ChooseFolder;
};

// The six colours of a skin, as a skin colour file gives them.
struct TSkinColors {
    TColor Panel = 0;
    TColor DarkPanel = 0;
    TColor Content = 0;
    TColor Text = 0;
    TColor Text2 = 0;
    TColor Winner = 0;
};

class TUserProfile {
public:
    // The program's profile: the user's settings store of organisation
    // "Qor", the system keyring, the program's folder as the default store
    // folder.
    TUserProfile();
    // A profile on stores of the caller's choice (tests, tools).
    TUserProfile(std::unique_ptr<SettingsStore> settings, std::unique_ptr<PasswordVault> passwords,
                 const QString &programFolder);
    TUserProfile(const TUserProfile &) = delete;
    TUserProfile &operator=(const TUserProfile &) = delete;
    ~TUserProfile();

    // The settings file's fixed name.
    static constexpr const char *kFileName = "qor.ini";

    QString StoreFolder; // ends with "/"
    // Where the game's data lives ("skins/" with each skin's own colour
    // file); ends with "/".
    QString DataFolder;
    QString UserName;
    QString Password; // kept in the keyring when one answers, else in the owner-only file
    bool RememberPassword = false;
    QStringList LoginNames;      // no two equal ignoring case
    QStringList ServerAddresses; // parallel to ServerNames
    QStringList ServerNames;
    QString CurrentServer;
    TProfileFont ChatFont;
    TProfileFont UsersListFont;
    TColor AwayColor = 0;
    TColor JoinLeaveColor = 0;
    TColor PrivateToColor = 0;
    TColor PrivateFromColor = 0;
    TColor MeColor = 0;
    TColor ServerColor = 0;
    TColor ErrorsColor = 0;
    bool MeItalic = true;
    bool HideTaskbar = false;
    bool AlwaysOnTop = false;
    bool IncludeTimeBeforeName = false;
    bool ShowConnectedTime = false;
    bool ShowSendButton = false;
    bool AutoHeightGameArea = true;
    bool AutoJumpCaret = true;
    // Caption entry or voting opening while the window is in the background
    // asks for attention (taskbar) with a short cue.
    bool AttentionCue = true;
    // The newest chat lines kept per room (the lobby too) and shown in the
    // chat view; older ones are dropped, so a long session stays bounded.
    // From [GUI] "chat_history_lines"; read only, like WebHost.
    static constexpr int kDefaultChatHistoryLines = 2000;
    int ChatHistoryLines = kDefaultChatHistoryLines; // at least 1
    int MusicVolume = 255; // 0..255
    int SoundVolume = 255; // 0..255
    bool MuteMusic = false;
    bool MuteSound = false;
    bool MuteAll = false;
    QStringList Tracks;        // playlist: entry names inside music packs
    QStringList MusicPacks;    // pack file names known after the last run (a set)
    QStringList NewMusicPacks; // packs found this run that were not known; never stored
    QString Skin;              // empty: no skin
    TColor PanelColor;
    TColor DarkPanelColor;
    TColor ContentColor;
    TColor TextColor;
    TColor Text2Color;
    TColor WinnerColor;
    // The game's web server as "host[:port]", from [MAIN] "web_host". Read
    // only: the file keeps what the user wrote there.
    QString WebHost;

    ProfilePrompts Prompts;

    // Reads StoreFolder + fileName, creating it with the default text first
    // when it is missing. Raises ProfileError when the file exists but cannot
    // be read.
    void Load(const QString &fileName);
    // Writes the profile back. On failure with showErrors set, offers to
    // change the folder and tries again there; without it, drops the error.
    void Save(const QString &fileName, bool showErrors);
    // Creates or overwrites StoreFolder + fileName with the default text,
    // offering a change of folder on each failure.
    void WriteDefaults(const QString &fileName);
    // Lets the user pick a new store folder and remembers it; true when one was chosen.
    bool ChangeStoreFolder();

    void AddLoginName(const QString &name);
    void SetUserName(const QString &name);
    int LoginNameCount() const { return int(LoginNames.size()); }
    QString LoginName(int index) const { return LoginNames.at(index); }

    int TrackCount() const { return int(Tracks.size()); }
    QString Track(int index) const { return Tracks.at(index); }
    void AddTrack(const QString &name) { Tracks.append(name); }
    void ClearTracks() { Tracks.clear(); }

    int NewMusicPackCount() const { return int(NewMusicPacks.size()); }
    QString NewMusicPack(int index) const { return NewMusicPacks.at(index); }
    void ClearNewMusicPacks() { NewMusicPacks.clear(); }

    // The skin colour file of `Skin`: StoreFolder + "skins/" + Skin + ".ini".
    QString SkinColorsPath() const;
    // The colours of a skin: its colour file in the store folder, or else
    // the one the skin ships with in DataFolder + "skins/"; each key missing
    // from both is the default colour. No skin (empty name) has the
    // default colours.
    TSkinColors SkinColorsOf(const QString &skin) const;
    // Takes the colours of `Skin` (the defaults without one): after a change
    // of skin, so no colour of the previous skin stays.
    void ReadSkinColors();
    // True for a name that can only mean a file of the skins folder (no
    // separators, not "." or ".."); any other skin name counts as a missing skin.
    static bool IsPlainSkinName(const QString &name);

    // "#RRGGBB" (any first character) to a colour; 0 unless the trimmed text
    // is 7 characters long; digits in either case; a character that is not a
    // hexadecimal digit counts as 0.
    static TColor HexToColor(const QString &text);
    // Style ordinals ascending, joined by ",": bold and underline is "0,2".
    static QString FontStyleToText(TFontStyles styles);
    static TFontStyles TextToFontStyle(const QString &text);

    // The "music_packs" value: names joined by ", ", last entry first. A name
    // that holds a comma or a double quote, starts or ends with a blank, or
    // is empty goes in double quotes (an inner quote doubled), so every file
    // name comes back as it was; texts without quotes read as they always did.
    static QString MusicPacksToText(const QStringList &packs);
    static QStringList TextToMusicPacks(const QString &text);

    // The text a new settings file starts with (CR LF line ends).
    static QByteArray DefaultText();

    // The keyring entry of the remembered log-on password.
    static constexpr const char *kPasswordKey = "login_password";
    // "qor.ini" may hold passwords (when no keyring answers) and proxy
    // credentials: it is created, and kept, readable by its owner only.
    static constexpr QFileDevice::Permissions kFilePermissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // A remembered secret (the log-on password, the proxy password) kept
    // under `key`: `fromFile` is the value "qor.ini" holds. A value in the
    // file wins (it was stored while no keyring answered); otherwise the
    // keyring is asked. Empty when neither holds one.
    QString ReadSecret(const QString &key, const QString &fromFile);
    // Hands `secret` to the keyring and returns what "qor.ini" must hold:
    // empty when the keyring took it, the secret itself when no keyring
    // answered. An empty secret removes the keyring's entry.
    QString StoreSecret(const QString &key, const QString &secret);

private:
    bool TrySave(const QString &fileName, bool showErrors, QString &error);
    bool WriteDefaultText(const QString &path, QString &error);

    std::unique_ptr<SettingsStore> FSettings;
    std::unique_ptr<PasswordVault> FPasswords;
    QSet<QString> FKeysInVault; // entries this run read from or wrote to the keyring
};

// The program's profile; set by the program at start-up, null before.
extern TUserProfile *UserProfile;

} // namespace qor
