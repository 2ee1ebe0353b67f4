/*
 * Customisation dialog for fonts, message colours, interface switches, sound and skin, all working
 * on one user profile. Run builds the dialog, fills it with LoadFromProfile, shows it modally, and
 * writes everything back with SaveToProfile only if it is accepted; until then the fonts are
 * edited in the FChatFont and FUsersListFont copies. Cancel, Esc and the close button all go
 * through reject, which puts the profile's volumes back on the sounds. The font, colour and yes/no
 * dialogs are reached through the ChooseFont, ChooseColor and AskYesNo function members, which the
 * constructor points at the Qt dialogs. Changing the skin combo restyles the dialog at once
 * through ApplySkinColors.
 */
#include "ui/FormSettings.h"

#include "media/ProfileSound.h"
#include "media/Sounds.h"
#include "profile/DataFolder.h"
#include "profile/UserProfile.h"
#include "ui/FormSettingsColorBox.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor
{

namespace
{

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression; the style sheet in ApplySkinColors selects some widgets by these names.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Converts a dialog font back to a profile font. pointSize is -1 for a pixel-sized font, which is
// stored as 10; the colour is passed in because a font dialog does not choose one.
TProfileFont fromQFont(const QFont &font, TColor color)
{
    TProfileFont f;
    f.Name = font.family();
    f.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    f.Color = color;
    if (font.bold())
        f.Style.Include(fsBold);
    if (font.italic())
        f.Style.Include(fsItalic);
    if (font.underline())
        f.Style.Include(fsUnderline);
    if (font.strikeOut())
        f.Style.Include(fsStrikeOut);
    return f;
}

// A colour as #rrggbb text for use in style sheets.
QString css(TColor c)
{
    return ColorToQColor(c).name();
}

} // namespace

// A null profile or sounds object falls back to the global UserProfile or Sounds, and an empty
// folder falls back to ProgramDataFolder().
TFormSettings::TFormSettings(QWidget *parent, TUserProfile *profile, TSounds *sounds,
                             const QString &programFolder)
    : QDialog(parent), FProfile(profile ? profile : UserProfile), FSounds(sounds ? sounds : Sounds),
      FProgramFolder(programFolder.isEmpty() ? ProgramDataFolder() : programFolder)
{
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Customization settings"));
    setModal(true);

    // Returns nullopt when the dialog is cancelled.
    ChooseFont = [this](const QFont &current) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this);
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    ChooseColor = [this](const QColor &current) -> std::optional<QColor> {
        // QColorDialog returns an invalid colour on cancel, which is turned into nullopt here.
        const QColor c = QColorDialog::getColor(current, this);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    AskYesNo = [this](const QString &question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    // Actions are built first because the OK and Cancel buttons below copy their text.
    BuildActions();
    pcMain = named(new QTabWidget(this), "pcMain");
    tsFonts = named(new QWidget, "tsFonts");
    tsInterface = named(new QWidget, "tsInterface");
    tsSounds = named(new QWidget, "tsSounds");
    BuildFontsPage(tsFonts);
    BuildInterfacePage(tsInterface);
    BuildSoundPage(tsSounds);
    pcMain->addTab(tsFonts, QStringLiteral("Fonts"));
    pcMain->addTab(tsInterface, QStringLiteral("Interface"));
    pcMain->addTab(tsSounds, QStringLiteral("Sound"));

    pButtons = named(new QWidget(this), "pButtons");
    btOK = named(new QPushButton(aOK->text(), pButtons), "btOK");
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, aOK, &QAction::trigger);
    btCancel = named(new QPushButton(aCancel->text(), pButtons), "btCancel");
    connect(btCancel, &QPushButton::clicked, aCancel, &QAction::trigger);
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcMain);
    layout->addWidget(pButtons);

    // The tracks tree is filled each time the Sound tab is shown, passing false, whereas the
    // Rescan action passes true.
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        if (pcMain->widget(index) == tsSounds)
            FillTracksTree(false);
    });

    pcMain->setCurrentIndex(0);
    plUserTracks->clear();
    UpdateTreeCommands();
    UpdatePlaylistCommands();
    // The constructor applies the profile's skin colours at once; the combo is still empty at this
    // point.
    if (FProfile && !FProfile->Skin.trimmed().isEmpty())
        ApplySkinColors(FProfile->Skin);
    // The dialog shows the chosen skin's colours at once.
    connect(cbSkin, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 arrives while the combo is being cleared and is ignored; index 0 is <default>,
        // which clears the style sheet. FillSkinList, called from LoadFromProfile, passes through
        // -1, then 0, then the wanted skin.
        if (FProfile && index >= 0)
            ApplySkinColors(index == 0 ? QString() : cbSkin->itemText(index));
    });
    resize(560, 440);
}

TFormSettings::~TFormSettings() = default;

void TFormSettings::reject()
{
    // Sliders and mutes played live; the profile still holds the values
    // from before the dialog. Esc and the close button come here too.
    if (FProfile && FSounds)
        ApplyVolumes(*FProfile, *FSounds);
    QDialog::reject();
}

// The profile is written only on acceptance. SkinChanged compares the exact skin text, so a change
// of letter case alone counts as a change.
SettingsResult TFormSettings::Run(QWidget *parent, TUserProfile *profile, TSounds *sounds,
                                  const QString &programFolder)
{
    SettingsResult result;
    TFormSettings dialog(parent, profile, sounds, programFolder);
    dialog.LoadFromProfile();
    TUserProfile *target = dialog.FProfile;
    // Captured after LoadFromProfile and before exec.
    const QString skinBefore = target ? target->Skin : QString();
    if (dialog.exec() == QDialog::Accepted) {
        dialog.SaveToProfile();
        result.Accepted = true;
        result.SkinChanged = target && target->Skin != skinBefore;
    }
    return result;
}

void TFormSettings::BuildActions()
{
    aOK = named(new QAction(QStringLiteral("OK"), this), "aOK");
    connect(aOK, &QAction::triggered, this, &QDialog::accept);
    aCancel = named(new QAction(QStringLiteral("Cancel"), this), "aCancel");
    // Cancel goes to the reject override, so it also restores the volumes.
    connect(aCancel, &QAction::triggered, this, &TFormSettings::reject);
    aRefreshTracks = named(new QAction(QStringLiteral("Rescan"), this), "aRefreshTracks");
    connect(aRefreshTracks, &QAction::triggered, this, [this] { FillTracksTree(true); });
    aDefaultPlaylist = named(new QAction(QStringLiteral("default"), this), "aDefaultPlaylist");
    connect(aDefaultPlaylist, &QAction::triggered, this, &TFormSettings::DefaultPlaylistAsked);
    aClearPlaylist = named(new QAction(QStringLiteral("Clear playlist"), this), "aClearPlaylist");
    connect(aClearPlaylist, &QAction::triggered, this, &TFormSettings::ClearPlaylistAsked);
    aDeleteTrack = named(new QAction(QStringLiteral("Delete track from list"), this), "aDeleteTrack");
    connect(aDeleteTrack, &QAction::triggered, this, &TFormSettings::DeleteSelectedTrack);
}

void TFormSettings::BuildFontsPage(QWidget *page)
{
    gbFonts = named(new QGroupBox(QStringLiteral(" Fonts "), page), "gbFonts");
    auto *grid = new QGridLayout(gbFonts);

    lFontChat = named(new QLabel(QStringLiteral("Chat font:")), "lFontChat");
    eFontChat = named(new QLineEdit, "eFontChat");
    eFontChat->setReadOnly(true);
    btFontChat = named(new QPushButton(QStringLiteral("Select")), "btFontChat");
    lFontUserslist = named(new QLabel(QStringLiteral("Users list font:")), "lFontUserslist");
    eFontUserslist = named(new QLineEdit, "eFontUserslist");
    eFontUserslist->setReadOnly(true);
    btFontUserslist = named(new QPushButton(QStringLiteral("Select")), "btFontUserslist");
    grid->addWidget(lFontChat, 0, 0);
    grid->addWidget(eFontChat, 0, 1, 1, 2);
    grid->addWidget(btFontChat, 0, 3);
    grid->addWidget(lFontUserslist, 1, 0);
    grid->addWidget(eFontUserslist, 1, 1, 1, 2);
    grid->addWidget(btFontUserslist, 1, 3);
    // Font choices change only the dialog's copies until SaveToProfile runs.
    connect(btFontChat, &QPushButton::clicked, this, [this] { SelectFont(eFontChat, FChatFont); });
    connect(btFontUserslist, &QPushButton::clicked, this,
            [this] { SelectFont(eFontUserslist, FUsersListFont); });

    struct Box {
        SettingsColorBox **box;
        const char *name;
        const char *caption;
    };
    // The order sets grid placement: entry i goes to row 2 + i/2, column (i%2)*2, spanning two
    // columns. Join is at row 2 on the left, Server at row 2 on the right, and Me, the seventh, at
    // row 5 on the left.
    const Box boxes[] = {
        {&tFontColorJoin, "tFontColorJoin", "Join/Leave font color:"},
        {&tFontColorServer, "tFontColorServer", "[Server] msg font color:"},
        {&tFontColorErrors, "tFontColorErrors", "Errors font color:"},
        {&tFontColorTo, "tFontColorTo", "Private 'to' font color:"},
        {&tFontColorFrom, "tFontColorFrom", "Private 'from' font color:"},
        {&tFontColorAway, "tFontColorAway", "Away font color:"},
        {&tFontColorMe, "tFontColorMe", "/me font color:"},
    };
    // Two columns of label-over-box pairs below the font rows.
    int index = 0;
    for (const Box &b : boxes) {
        auto *cell = new QWidget;
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 4, 0, 0);
        v->setSpacing(2);
        auto *label = new QLabel(QString::fromLatin1(b.caption));
        label->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("Label"));
        *b.box = named(new SettingsColorBox, b.name);
        label->setBuddy(*b.box);
        v->addWidget(label);
        // Only the /me box shares its row with the italic check box.
        if (*b.box == tFontColorMe) {
            auto *row = new QHBoxLayout;
            cbFontMeItalic = named(new QCheckBox(QStringLiteral("italic")), "cbFontMeItalic");
            row->addWidget(*b.box, 1);
            row->addWidget(cbFontMeItalic);
            v->addLayout(row);
        } else {
            v->addWidget(*b.box);
        }
        SettingsColorBox *box = *b.box;
        connect(box, &SettingsColorBox::clicked, this, [this, box] { SelectColor(box); });
        grid->addWidget(cell, 2 + index / 2, (index % 2) * 2, 1, 2);
        ++index;
    }
    // After seven boxes index is 7, so row 6 takes the spare height and keeps the cells at the
    // top.
    grid->setRowStretch(2 + (index + 1) / 2, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gbFonts);
}

void TFormSettings::BuildInterfacePage(QWidget *page)
{
    gbMisc = named(new QGroupBox(QStringLiteral(" Misc. "), page), "gbMisc");
    auto *misc = new QVBoxLayout(gbMisc);
    cbHideTaskbar =
        named(new QCheckBox(QStringLiteral("Hide taskbar when in full screen mode")), "cbHideTaskbar");
    cbAlwaysOnTop = named(new QCheckBox(QStringLiteral("Always on top")), "cbAlwaysOnTop");
    cbAutoheight = named(new QCheckBox(QStringLiteral("Auto height game area")), "cbAutoheight");
    cbAutoJump = named(new QCheckBox(QStringLiteral("Auto jump to typing caption")), "cbAutoJump");
    cbAttentionCue = named(new QCheckBox(QStringLiteral("Call me when a round needs me (taskbar and sound)")),
                           "cbAttentionCue");
    cbIncludeTimeBeforeName =
        named(new QCheckBox(QStringLiteral("Include time before name")), "cbIncludeTimeBeforeName");
    cbShowConnectedTime = named(new QCheckBox(QStringLiteral("Show connection time")), "cbShowConnectedTime");
    cbShowSendButton = named(new QCheckBox(QStringLiteral("Show 'send' button")), "cbShowSendButton");
    for (QCheckBox *box : {cbHideTaskbar, cbAlwaysOnTop, cbAutoheight, cbAutoJump, cbAttentionCue,
                           cbIncludeTimeBeforeName, cbShowConnectedTime, cbShowSendButton})
        misc->addWidget(box);

    gbSkins = named(new QGroupBox(QStringLiteral(" Skins "), page), "gbSkins");
    auto *skins = new QGridLayout(gbSkins);
    lSkin = named(new QLabel(QStringLiteral("Active skin:")), "lSkin");
    cbSkin = named(new QComboBox, "cbSkin");
    cbSkin->setMinimumWidth(200);
    lSkin->setBuddy(cbSkin);
    lSkinHint = named(new QLabel(QStringLiteral("* you will need to restart QOR for full skin applying")),
                      "lSkinHint");
    skins->addWidget(lSkin, 0, 0);
    skins->addWidget(cbSkin, 0, 1);
    // Column 2 takes the spare width so the combo keeps its size.
    skins->setColumnStretch(2, 1);
    skins->addWidget(lSkinHint, 1, 0, 1, 3);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gbMisc);
    layout->addWidget(gbSkins);
    layout->addStretch();
}

// Restyles the dialog in a skin's colours; an empty or blank name clears the style sheet back to
// the platform look. Example for dimmed: black text on white content gives (127, 127, 127), which
// is #7f7f7f, because the halving uses integer division.
void TFormSettings::ApplySkinColors(const QString &skin)
{
    if (skin.trimmed().isEmpty()) {
        setStyleSheet(QString());
        return;
    }
    const TSkinColors colors = FProfile->SkinColorsOf(skin);
    const QString panel = css(colors.Panel);
    const QString content = css(colors.Content);
    const QString text = css(colors.Text);
    const QString text2 = css(colors.Text2);
    // Disabled commands: half way between the text and its background.
    const QColor t = ColorToQColor(colors.Text), c = ColorToQColor(colors.Content);
    const QString dimmed =
        QColor((t.red() + c.red()) / 2, (t.green() + c.green()) / 2, (t.blue() + c.blue()) / 2).name();
    // In the sheet, %1 is panel, %2 content, %3 text, %4 text2 and %5 dimmed.
    setStyleSheet(
        QStringLiteral("QDialog#FormSettings, QWidget#pButtons, QWidget#tsFonts, QWidget#tsInterface,"
                       " QWidget#tsSounds, QWidget#pTracks { background-color: %1; }"
                       " QLabel, QCheckBox, QSlider { background-color: %1; color: %3; }"
                       " QGroupBox { background-color: %1; color: %4; }"
                       " QGroupBox::title { background-color: %1; color: %4; }"
                       " QTabBar::tab { background-color: %2; color: %3; padding: 4px 10px; }"
                       " QTabBar::tab:selected { background-color: %1; }"
                       " QLineEdit, QTreeWidget, QListWidget, QComboBox { background-color: %2;"
                       " color: %3; }"
                       " QTabWidget::pane { border: 1px solid %2; }"
                       " QToolButton { background-color: %2; color: %3; border: 1px solid %4;"
                       " padding: 2px 6px; }"
                       " QToolButton:checked { background-color: %1; border: 2px inset %4; }"
                       " QToolButton:disabled { color: %5; border-color: %5; }")
            .arg(panel, content, text, text2, dimmed));
}

void TFormSettings::SelectFont(QLineEdit *edit, TProfileFont &font)
{
    // With no font chooser set, the button does nothing.
    if (!ChooseFont)
        return;
    const std::optional<QFont> chosen = ChooseFont(font.ToQFont());
    if (!chosen)
        return;
    // The old colour is kept because the chooser only picks the face; the edit then shows its text
    // in the chosen font, along with the family name.
    font = fromQFont(*chosen, font.Color);
    edit->setFont(font.ToQFont());
    edit->setText(font.Name);
}

void TFormSettings::SelectColor(SettingsColorBox *box)
{
    if (!ChooseColor)
        return;
    const std::optional<QColor> chosen = ChooseColor(ColorToQColor(box->Color()));
    // A cancelled or invalid choice leaves the box as it was.
    if (chosen && chosen->isValid())
        box->SetColor(QColorToColor(*chosen));
}

void TFormSettings::LoadFromProfile()
{
    // With no profile, the controls keep their default values.
    if (!FProfile)
        return;
    const TUserProfile &p = *FProfile;
    FChatFont = p.ChatFont;
    FUsersListFont = p.UsersListFont;
    eFontChat->setFont(FChatFont.ToQFont());
    eFontChat->setText(FChatFont.Name);
    eFontUserslist->setFont(FUsersListFont.ToQFont());
    eFontUserslist->setText(FUsersListFont.Name);

    tFontColorJoin->SetColor(p.JoinLeaveColor);
    tFontColorTo->SetColor(p.PrivateToColor);
    tFontColorFrom->SetColor(p.PrivateFromColor);
    tFontColorMe->SetColor(p.MeColor);
    tFontColorServer->SetColor(p.ServerColor);
    tFontColorErrors->SetColor(p.ErrorsColor);
    tFontColorAway->SetColor(p.AwayColor);

    cbHideTaskbar->setChecked(p.HideTaskbar);
    cbAlwaysOnTop->setChecked(p.AlwaysOnTop);
    cbShowConnectedTime->setChecked(p.ShowConnectedTime);
    cbIncludeTimeBeforeName->setChecked(p.IncludeTimeBeforeName);
    cbShowSendButton->setChecked(p.ShowSendButton);
    cbAutoheight->setChecked(p.AutoHeightGameArea);
    cbAutoJump->setChecked(p.AutoJumpCaret);
    cbAttentionCue->setChecked(p.AttentionCue);
    cbFontMeItalic->setChecked(p.MeItalic);

    {
        // Setting the sliders must not play through the mute handlers
        // before the mute buttons hold the profile's states.
        const QSignalBlocker blockMusic(slMusic);
        const QSignalBlocker blockSfx(slSfx);
        slMusic->setValue(p.MusicVolume);
        slSfx->setValue(p.SoundVolume);
    }

    plUserTracks->clear();
    for (const QString &track : p.Tracks)
        AppendToPlaylist(track);

    // setChecked emits no clicked signal, so each mute handler is called directly to apply the
    // loaded state, after the sliders already hold the profile's volumes.
    btMuteMusic->setChecked(p.MuteMusic);
    btMuteSound->setChecked(p.MuteSound);
    btMuteAll->setChecked(p.MuteAll);
    btMuteMusicClick();
    btMuteSoundClick();
    btMuteAllClick();

    // FillSkinList triggers the skin combo's handler, so the dialog takes on the profile skin's
    // colours here.
    FillSkinList();
    UpdateTreeCommands();
    UpdatePlaylistCommands();
}

void TFormSettings::SaveToProfile()
{
    // Nothing is written without a profile.
    if (!FProfile)
        return;
    TUserProfile &p = *FProfile;
    p.ChatFont = FChatFont;
    p.UsersListFont = FUsersListFont;
    p.JoinLeaveColor = tFontColorJoin->Color();
    p.PrivateToColor = tFontColorTo->Color();
    p.PrivateFromColor = tFontColorFrom->Color();
    p.MeColor = tFontColorMe->Color();
    p.ServerColor = tFontColorServer->Color();
    p.ErrorsColor = tFontColorErrors->Color();
    p.AwayColor = tFontColorAway->Color();

    p.HideTaskbar = cbHideTaskbar->isChecked();
    p.AlwaysOnTop = cbAlwaysOnTop->isChecked();
    p.ShowConnectedTime = cbShowConnectedTime->isChecked();
    p.IncludeTimeBeforeName = cbIncludeTimeBeforeName->isChecked();
    p.ShowSendButton = cbShowSendButton->isChecked();
    p.AutoHeightGameArea = cbAutoheight->isChecked();
    p.AutoJumpCaret = cbAutoJump->isChecked();
    p.AttentionCue = cbAttentionCue->isChecked();
    p.MeItalic = cbFontMeItalic->isChecked();

    p.MusicVolume = slMusic->value();
    p.SoundVolume = slSfx->value();
    p.MuteMusic = btMuteMusic->isChecked();
    p.MuteSound = btMuteSound->isChecked();
    p.MuteAll = btMuteAll->isChecked();

    // The track list is replaced as a whole, in playlist order.
    p.ClearTracks();
    for (const QString &name : PlaylistNames())
        p.AddTrack(name);

    // Index 0 (<default>) or -1 stores an empty skin, which means the built-in look.
    p.Skin = cbSkin->currentIndex() <= 0 ? QString() : cbSkin->currentText();
}

// Fills the skin combo with <default> followed by the base name of every .dat file under skins,
// searched recursively. completeBaseName keeps inner dots, so my.skin.dat is listed as my.skin,
// and the folder path is not part of the name. The profile's skin is matched case-insensitively,
// and when names repeat, the last match found is the one selected.
void TFormSettings::FillSkinList()
{
    cbSkin->clear();
    cbSkin->addItem(QStringLiteral("<default>"));
    cbSkin->setCurrentIndex(0);
    const QString wanted = FProfile ? FProfile->Skin : QString();
    // Every level in name order, so the list does not depend on the file system.
    std::function<void(const QDir &)> search = [&](const QDir &dir) {
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
            const QString name = file.completeBaseName();
            cbSkin->addItem(name);
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                cbSkin->setCurrentIndex(cbSkin->count() - 1);
        }
        // Symlinked folders are skipped, so the recursion cannot loop through a link.
        for (const QFileInfo &sub :
             dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            search(QDir(sub.filePath()));
    };
    // The search starts at the skins subfolder of the program folder.
    search(QDir(FProgramFolder + QStringLiteral("/skins")));
}

} // namespace qor
