// TFormSettings: the modal "Customization settings" dialog. It edits a copy
// of the user profile's fonts, chat colours, window options, skin, volumes,
// mute switches and playlist, and writes them back only in SaveToProfile
// (on OK). Volume and mute changes reach the sound manager at once while the
// dialog is open; Cancel puts the profile's values back (ApplyVolumes).
//
// Owns its controls. Reads the profile and drives the sound manager it is
// given (the globals UserProfile and Sounds by default). GUI thread only.
//
// The main window's settings command:
//     const SettingsResult r = TFormSettings::Run(this);
//     if (r.Accepted) { ApplyProfileOptions(); if (r.SkinChanged) ApplySkin(); }
#pragma once

#include "profile/ProfileFont.h"

#include <QDialog>
#include <QFont>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QStackedLayout;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor
{

class SettingsColorBox;
class TSounds;
class TUserProfile;

// One music pack as the track scan found it (tagFNode).
struct tagFNode {
    QString Name;        // the pack's file name without extension
    QStringList Entries; // its entry names, in directory order
};

// The scan of the music folder, kept for the whole run so that the dialog
// scans only on its first opening and on "Rescan".
struct TrackScanCache {
    std::vector<tagFNode> Packs;
    bool Filled = false;
    int Scans = 0; // how many times the folder was read
};
TrackScanCache &TrackCache();

struct SettingsResult {
    bool Accepted = false;
    bool SkinChanged = false; // the profile's Skin differs from before (exact comparison)
};

class TFormSettings : public QDialog
{
    Q_OBJECT
  public:
    // profile, sounds: null means the globals UserProfile and Sounds (either
    // may be missing: then nothing is read or played). programFolder: where
    // "music/" and "skins/" are searched; empty means the program's folder.
    explicit TFormSettings(QWidget *parent = nullptr, TUserProfile *profile = nullptr,
                           TSounds *sounds = nullptr, const QString &programFolder = QString());
    ~TFormSettings() override;

    // The main window's settings command: create, LoadFromProfile, show
    // modally, SaveToProfile on OK. Applying the settings is the caller's.
    static SettingsResult Run(QWidget *parent, TUserProfile *profile = nullptr, TSounds *sounds = nullptr,
                              const QString &programFolder = QString());

    void LoadFromProfile();
    void SaveToProfile();
    void FillTracksTree(bool rescan);

    // The playlist's entry names in list order.
    QStringList PlaylistNames() const;

    // The standard dialogs and the confirmation box; the defaults show Qt's.
    // Tests put their own answers here.
    std::function<std::optional<QFont>(const QFont &current)> ChooseFont;
    std::function<std::optional<QColor>(const QColor &current)> ChooseColor;
    std::function<bool(const QString &question)> AskYesNo;

  protected:
    void reject() override; // aCancel, Esc and the close button

private:
    void BuildFontsPage(QWidget *page);
    void BuildInterfacePage(QWidget *page);
    void BuildSoundPage(QWidget *page);
    void BuildActions();
    // Restyles the dialog in a skin's colours; no skin gives the plain look.
    void ApplySkinColors(const QString &skin);
    void FillSkinList();

    void SelectFont(QLineEdit *edit, TProfileFont &font);
    void SelectColor(SettingsColorBox *box);

    // Sound page (FormSettingsSound.cpp).
    void btMuteMusicClick();
    void btMuteSoundClick();
    void btMuteAllClick();
    void AddSelectedToPlaylist();
    void AppendToPlaylist(const QString &name);
    void RenumberPlaylist();
    void UpdateTreeCommands();
    void UpdatePlaylistCommands();
    void DeleteSelectedTrack();
    void MoveSelectedTrack(int delta);
    void ClearPlaylistAsked();
    void DefaultPlaylistAsked();
    void ScanMusicFolder();

    TUserProfile *FProfile;
    TSounds *FSounds;
    QString FProgramFolder;
    bool FScanning = false; // the music folder is being read
    TProfileFont FChatFont;
    TProfileFont FUsersListFont;

  public:
    // The controls by their window names (also QObject names for findChild).
    QTabWidget *pcMain;
    QWidget *tsFonts, *tsInterface, *tsSounds;
    QGroupBox *gbFonts;
    QLabel *lFontChat, *lFontUserslist;
    QLineEdit *eFontChat, *eFontUserslist;
    QPushButton *btFontChat, *btFontUserslist;
    SettingsColorBox *tFontColorJoin, *tFontColorServer, *tFontColorErrors, *tFontColorTo, *tFontColorFrom,
        *tFontColorAway, *tFontColorMe;
    QCheckBox *cbFontMeItalic;
    QGroupBox *gbMisc, *gbSkins;
    QCheckBox *cbHideTaskbar, *cbAlwaysOnTop, *cbAutoheight, *cbAutoJump, *cbAttentionCue, *cbIncludeTimeBeforeName,
        *cbShowConnectedTime, *cbShowSendButton;
    QLabel *lSkin, *lSkinHint;
    QComboBox *cbSkin;
    QLabel *lMusic, *lSfx;
    QSlider *slMusic, *slSfx;
    QToolButton *btMuteMusic, *btMuteSound, *btMuteAll;
    QLabel *lAvailTracks, *lPlaylist, *lScanning;
    QWidget *pTracks;
    QStackedLayout *FTracksStack;
    QTreeWidget *tvTracks;
    QListWidget *plUserTracks;
    QToolButton *btAddToPlaylist, *btRemoveFromPlaylist, *btRescan, *btMoveTrackUp, *btMoveTrackDown;
    QPushButton *btDefaultList, *btClearList;
    QWidget *pButtons;
    QPushButton *btOK, *btCancel;
    QAction *aOK, *aCancel, *aRefreshTracks, *aDefaultPlaylist, *aClearPlaylist, *aDeleteTrack;
    QMenu *pmPlaylist, *pmTracks;
    QAction *pmiDeleteTrack, *pmiClearPlaylist, *pmiAddToList;
};

} // namespace qor
