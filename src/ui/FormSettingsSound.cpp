// The settings dialog's "Sound" page: volumes and mutes (live in the sound
// manager), the tree of tracks in the music packs and the playlist.
#include "ui/FormSettings.h"

#include "media/Sounds.h"
#include "media/ZPackage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace qor
{

namespace
{

// Each playlist item keeps the bare track name under this role, apart from its numbered display
// text.
constexpr int kNameRole = Qt::UserRole;

// Sets the object name that findChild looks for and returns the same pointer, so a widget can be
// created and named in one expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QToolButton *toolButton(const char *name, const QString &text, const QString &hint)
{
    auto *b = named(new QToolButton, name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Recursive, depth-first walk: first this folder's matching files by name, then each subfolder by
// name. Symlinked folders are not followed.
void findFiles(const QDir &dir, const QString &mask, QStringList &found)
{
    for (const QFileInfo &file : dir.entryInfoList({mask}, QDir::Files, QDir::Name))
        found.append(file.filePath());
    for (const QFileInfo &sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        findFiles(QDir(sub.filePath()), mask, found);
}

// Delete in the playlist removes the selected track.
class PlaylistKeys : public QObject
{
  public:
    PlaylistKeys(QObject *parent, std::function<void()> remove) : QObject(parent), FRemove(std::move(remove))
    {
    }

  protected:
    // Only the Delete key press is swallowed; all other events pass through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            FRemove();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> FRemove;
};

} // namespace

TrackScanCache &TrackCache()
{
    // Function-local static: created on the first call, shared by every dialog and kept until the
    // program exits.
    static TrackScanCache cache;
    return cache;
}

// Dereferences aRefreshTracks, aDefaultPlaylist, aClearPlaylist and aDeleteTrack, so the actions
// must already exist when this runs.
void TFormSettings::BuildSoundPage(QWidget *page)
{
    lMusic = named(new QLabel(QStringLiteral("Music volume:")), "lMusic");
    lSfx = named(new QLabel(QStringLiteral("Sfx volume:")), "lSfx");
    slMusic = named(new QSlider(Qt::Horizontal), "slMusic");
    slSfx = named(new QSlider(Qt::Horizontal), "slSfx");
    for (QSlider *s : {slMusic, slSfx}) {
        // The handlers divide by 255.0f, so the range maps to a scale of 0.0 to 1.0; e.g. 128
        // gives about 0.502.
        s->setRange(0, 255);
        s->setSingleStep(4);
        s->setPageStep(4);
        s->setMinimumWidth(120);
    }
    btMuteMusic = toolButton("btMuteMusic", QStringLiteral("mute"), QStringLiteral("Mute music"));
    btMuteSound = toolButton("btMuteSound", QStringLiteral("mute"), QStringLiteral("Mute sfx"));
    btMuteAll = toolButton("btMuteAll", QStringLiteral("X"), QStringLiteral("Mute all sound"));
    for (QToolButton *b : {btMuteMusic, btMuteSound, btMuteAll})
        b->setCheckable(true);
    connect(btMuteMusic, &QToolButton::clicked, this, &TFormSettings::btMuteMusicClick);
    connect(btMuteSound, &QToolButton::clicked, this, &TFormSettings::btMuteSoundClick);
    connect(btMuteAll, &QToolButton::clicked, this, &TFormSettings::btMuteAllClick);
    // Slider moves reuse the mute handlers, so each new value reaches the sound manager at once.
    connect(slMusic, &QSlider::valueChanged, this, &TFormSettings::btMuteMusicClick);
    connect(slSfx, &QSlider::valueChanged, this, &TFormSettings::btMuteSoundClick);

    auto *strip = new QHBoxLayout;
    strip->addWidget(lMusic);
    strip->addWidget(slMusic, 1);
    strip->addWidget(btMuteMusic);
    strip->addSpacing(12);
    strip->addWidget(lSfx);
    strip->addWidget(slSfx, 1);
    strip->addWidget(btMuteSound);
    strip->addSpacing(12);
    strip->addWidget(btMuteAll);

    // Left half: the tracks of the music packs.
    lAvailTracks = named(new QLabel(QStringLiteral("Available tracks:")), "lAvailTracks");
    pTracks = named(new QWidget, "pTracks");
    // The stack holds the tree and the "Scanning..." label in one place; ScanMusicFolder switches
    // between them.
    FTracksStack = new QStackedLayout(pTracks);
    tvTracks = named(new QTreeWidget, "tvTracks");
    tvTracks->setHeaderHidden(true);
    tvTracks->setToolTip(QStringLiteral("double click on this items  for add to playlist"));
    tvTracks->setContextMenuPolicy(Qt::CustomContextMenu);
    lScanning = named(new QLabel(QStringLiteral("Scanning...")), "lScanning");
    lScanning->setAlignment(Qt::AlignCenter);
    // The first widget added is the current one, so the tree shows until a scan starts.
    FTracksStack->addWidget(tvTracks);
    FTracksStack->addWidget(lScanning);
    btAddToPlaylist =
        toolButton("btAddToPlaylist", QStringLiteral("add >>"), QStringLiteral("Add track to playlist"));
    btRemoveFromPlaylist = toolButton("btRemoveFromPlaylist", QStringLiteral("<< remove"),
                                      QStringLiteral("Remove track from playlist"));
    btRescan = named(new QToolButton, "btRescan");
    // The button mirrors aRefreshTracks, so disabling the action during a scan also disables the
    // button.
    btRescan->setDefaultAction(aRefreshTracks);
    auto *left = new QVBoxLayout;
    left->addWidget(lAvailTracks);
    left->addWidget(pTracks, 1);
    auto *leftButtons = new QHBoxLayout;
    leftButtons->addWidget(btAddToPlaylist);
    leftButtons->addWidget(btRemoveFromPlaylist);
    leftButtons->addStretch();
    leftButtons->addWidget(btRescan);
    left->addLayout(leftButtons);

    // Right half: the playlist.
    lPlaylist = named(new QLabel(QStringLiteral("Your playlist:")), "lPlaylist");
    plUserTracks = named(new QListWidget, "plUserTracks");
    plUserTracks->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter is parented to the dialog, which deletes it.
    plUserTracks->installEventFilter(new PlaylistKeys(this, [this] { DeleteSelectedTrack(); }));
    btMoveTrackUp =
        toolButton("btMoveTrackUp", QStringLiteral("up"), QStringLiteral("Move track up the list"));
    btMoveTrackDown =
        toolButton("btMoveTrackDown", QStringLiteral("down"), QStringLiteral("Move track down the list"));
    btDefaultList = named(new QPushButton(aDefaultPlaylist->text()), "btDefaultList");
    connect(btDefaultList, &QPushButton::clicked, aDefaultPlaylist, &QAction::trigger);
    btClearList = named(new QPushButton(QStringLiteral("clear list")), "btClearList");
    connect(btClearList, &QPushButton::clicked, aClearPlaylist, &QAction::trigger);
    // The button follows the action's enabled state, which UpdatePlaylistCommands sets.
    connect(aClearPlaylist, &QAction::enabledChanged, btClearList, &QPushButton::setEnabled);
    auto *right = new QVBoxLayout;
    right->addWidget(lPlaylist);
    right->addWidget(plUserTracks, 1);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addWidget(btMoveTrackUp);
    rightButtons->addWidget(btMoveTrackDown);
    rightButtons->addStretch();
    rightButtons->addWidget(btDefaultList);
    rightButtons->addWidget(btClearList);
    right->addLayout(rightButtons);

    auto *halves = new QHBoxLayout;
    halves->addLayout(left, 1);
    halves->addLayout(right, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(strip);
    layout->addLayout(halves, 1);

    // Popup menus.
    pmPlaylist = named(new QMenu(this), "pmPlaylist");
    // The menu item copies the action's text, forwards its trigger to the action and follows its
    // enabled state.
    pmiDeleteTrack = pmPlaylist->addAction(aDeleteTrack->text());
    pmiDeleteTrack->setObjectName(QStringLiteral("pmiDeleteTrack"));
    connect(pmiDeleteTrack, &QAction::triggered, aDeleteTrack, &QAction::trigger);
    connect(aDeleteTrack, &QAction::enabledChanged, pmiDeleteTrack, &QAction::setEnabled);
    pmiClearPlaylist = pmPlaylist->addAction(aClearPlaylist->text());
    pmiClearPlaylist->setObjectName(QStringLiteral("pmiClearPlaylist"));
    connect(pmiClearPlaylist, &QAction::triggered, aClearPlaylist, &QAction::trigger);
    connect(aClearPlaylist, &QAction::enabledChanged, pmiClearPlaylist, &QAction::setEnabled);
    pmTracks = named(new QMenu(this), "pmTracks");
    pmiAddToList = pmTracks->addAction(QStringLiteral("Add to playlist"));
    pmiAddToList->setObjectName(QStringLiteral("pmiAddToList"));
    connect(pmiAddToList, &QAction::triggered, this, &TFormSettings::AddSelectedToPlaylist);

    // Nothing is chosen yet: the commands wait for a selection.
    btAddToPlaylist->setEnabled(false);
    pmiAddToList->setEnabled(false);
    btMoveTrackUp->setEnabled(false);
    btMoveTrackDown->setEnabled(false);

    connect(btAddToPlaylist, &QToolButton::clicked, this, &TFormSettings::AddSelectedToPlaylist);
    connect(btRemoveFromPlaylist, &QToolButton::clicked, this, &TFormSettings::DeleteSelectedTrack);
    connect(btMoveTrackUp, &QToolButton::clicked, this, [this] { MoveSelectedTrack(-1); });
    connect(btMoveTrackDown, &QToolButton::clicked, this, [this] { MoveSelectedTrack(+1); });
    connect(tvTracks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Only a track (an item with a parent) is added here; double-clicking a pack adds nothing.
        if (item && item->parent())
            AddSelectedToPlaylist();
    });
    connect(tvTracks, &QTreeWidget::currentItemChanged, this, &TFormSettings::UpdateTreeCommands);
    connect(tvTracks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Refreshing first makes the menu text name the current item before it pops up.
        UpdateTreeCommands();
        pmTracks->popup(tvTracks->viewport()->mapToGlobal(pos));
    });
    // Double-clicking a playlist row removes the selected track.
    connect(plUserTracks, &QListWidget::itemDoubleClicked, this, &TFormSettings::DeleteSelectedTrack);
    connect(plUserTracks, &QListWidget::itemSelectionChanged, this, &TFormSettings::UpdatePlaylistCommands);
    connect(plUserTracks, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdatePlaylistCommands();
        pmPlaylist->popup(plUserTracks->viewport()->mapToGlobal(pos));
    });
}

// Volumes and mutes ----------------------------------------------------------

void TFormSettings::btMuteMusicClick()
{
    // The label and slider are greyed out when either this mute or the all-mute is checked.
    const bool on = !btMuteMusic->isChecked() && !btMuteAll->isChecked();
    lMusic->setEnabled(on);
    slMusic->setEnabled(on);
    // Sends 0 when the button is checked or disabled; btMuteAllClick disables it, so mute-all
    // silences music without changing this button.
    if (FSounds)
        FSounds->SetMusicScale(
            !btMuteMusic->isChecked() && btMuteMusic->isEnabled() ? slMusic->value() / 255.0f : 0.0f);
}

void TFormSettings::btMuteSoundClick()
{
    const bool on = !btMuteSound->isChecked() && !btMuteAll->isChecked();
    lSfx->setEnabled(on);
    slSfx->setEnabled(on);
    if (FSounds)
        FSounds->SetSoundScale(!btMuteSound->isChecked() && btMuteSound->isEnabled() ? slSfx->value() / 255.0f
                                                                                     : 0.0f);
}

void TFormSettings::btMuteAllClick()
{
    // Mute-all disables both single mutes and reruns their handlers, which then send 0; unchecking
    // re-enables them and restores the slider volumes.
    const bool single = !btMuteAll->isChecked();
    btMuteMusic->setEnabled(single);
    btMuteSound->setEnabled(single);
    btMuteMusicClick();
    btMuteSoundClick();
}

// Track tree -----------------------------------------------------------------

void TFormSettings::FillTracksTree(bool rescan)
{
    // The scan lets pending messages run: a second Rescan clicked meanwhile
    // would add every pack again.
    if (FScanning)
        return;
    TrackScanCache &cache = TrackCache();
    // Rescan empties the shared cache, so the next branch is skipped and the folder is read again.
    if (rescan) {
        cache.Packs.clear();
        cache.Filled = false;
    }
    // A filled cache rebuilds the tree from memory without reading the disk, e.g. on each later
    // opening of the dialog.
    if (cache.Filled) {
        tvTracks->clear();
        for (const tagFNode &pack : cache.Packs) {
            auto *node = new QTreeWidgetItem(tvTracks, {pack.Name});
            for (const QString &entry : pack.Entries)
                new QTreeWidgetItem(node, {entry});
            node->setExpanded(true);
        }
        UpdateTreeCommands();
        return;
    }
    // Set before scanning, so a scan cut short by an exception still counts as done; later
    // openings reuse what was found until Rescan.
    cache.Filled = true;
    FScanning = true;
    // Disabling the action (and btRescan with it) while the scan runs blocks a second start from
    // the button.
    aRefreshTracks->setEnabled(false);
    ScanMusicFolder();
    aRefreshTracks->setEnabled(true);
    FScanning = false;
    UpdateTreeCommands();
}

void TFormSettings::ScanMusicFolder()
{
    TrackScanCache &cache = TrackCache();
    // Counts every read of the folder, including one ended by an exception.
    ++cache.Scans;
    tvTracks->clear();
    FTracksStack->setCurrentWidget(lScanning);
    // Lets the "Scanning..." label paint before the scan blocks the GUI thread.
    QApplication::processEvents();
    // A pack that cannot be read ends the scan; what was found so far stays.
    try {
        QStringList files;
        findFiles(QDir(FProgramFolder + QStringLiteral("/music")), QStringLiteral("*.dat"), files);
        for (const QString &file : files) {
            // completeBaseName drops only the last suffix: "a.b.dat" gives "a.b".
            const QString name = QFileInfo(file).completeBaseName();
            auto *node = new QTreeWidgetItem(tvTracks, {name});
            // The node and the cache entry exist before Load, so a pack that throws stays in both,
            // with the entries read so far.
            cache.Packs.push_back({name, {}});
            TZPackage package;
            package.Load(file, true);
            for (int i = 0; i < package.EntryCount(); ++i) {
                const QString entry = package.EntryName(i);
                new QTreeWidgetItem(node, {entry});
                cache.Packs.back().Entries.append(entry);
            }
            node->setExpanded(true);
        }
    } catch (const std::exception &) {
    }
    // The tree comes back even when the scan ended early.
    FTracksStack->setCurrentWidget(tvTracks);
}

void TFormSettings::UpdateTreeCommands()
{
    QTreeWidgetItem *item = tvTracks->currentItem();
    // With no current item, the add commands keep their last state; they start disabled.
    if (!item)
        return;
    // A child is one track; a top-level item is a pack, and adding it adds all its tracks.
    if (item->parent()) {
        pmiAddToList->setText(QStringLiteral("Add track \"%1\" to playlist").arg(item->text(0)));
        pmiAddToList->setEnabled(true);
        btAddToPlaylist->setEnabled(true);
    } else {
        pmiAddToList->setText(QStringLiteral("Add all tracks from \"%1\" to playlist").arg(item->text(0)));
        pmiAddToList->setEnabled(true);
        btAddToPlaylist->setEnabled(true);
    }
}

void TFormSettings::AddSelectedToPlaylist()
{
    QTreeWidgetItem *item = tvTracks->currentItem();
    if (!item)
        return;
    if (item->parent()) {
        AppendToPlaylist(item->text(0));
    } else {
        // A pack adds its tracks in tree order, each as a separate playlist row.
        for (int i = 0; i < item->childCount(); ++i)
            AppendToPlaylist(item->child(i)->text(0));
    }
    // Refreshes the playlist commands, e.g. enabling "clear" once the list is no longer empty.
    UpdatePlaylistCommands();
}

// Playlist -------------------------------------------------------------------

QStringList TFormSettings::PlaylistNames() const
{
    QStringList names;
    for (int i = 0; i < plUserTracks->count(); ++i)
        names.append(plUserTracks->item(i)->data(kNameRole).toString());
    return names;
}

void TFormSettings::AppendToPlaylist(const QString &name)
{
    auto *item = new QListWidgetItem(plUserTracks);
    item->setData(kNameRole, name);
    // count() already includes the new item, so the first track shows as "1. name".
    item->setText(QStringLiteral("%1. %2").arg(plUserTracks->count()).arg(name));
}

void TFormSettings::RenumberPlaylist()
{
    for (int i = 0; i < plUserTracks->count(); ++i) {
        QListWidgetItem *item = plUserTracks->item(i);
        // Rewrites every row with its 1-based position after a removal or move shifts the rows.
        item->setText(QStringLiteral("%1. %2").arg(i + 1).arg(item->data(kNameRole).toString()));
    }
}

void TFormSettings::UpdatePlaylistCommands()
{
    // Clearing is offered only when the list has rows.
    aClearPlaylist->setEnabled(plUserTracks->count() > 0);
    const bool selected = !plUserTracks->selectedItems().isEmpty();
    aDeleteTrack->setEnabled(selected);
    btRemoveFromPlaylist->setEnabled(selected);
    if (selected) {
        // Moving needs at least two rows; MoveSelectedTrack still ignores a move past either end.
        const bool movable = plUserTracks->count() >= 2;
        btMoveTrackUp->setEnabled(movable);
        btMoveTrackDown->setEnabled(movable);
    }
}

void TFormSettings::DeleteSelectedTrack()
{
    const QList<QListWidgetItem *> selected = plUserTracks->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is removed.
    const int row = plUserTracks->row(selected.first());
    // takeItem detaches the item from the list, so it must be deleted here.
    delete plUserTracks->takeItem(row);
    RenumberPlaylist();
    // The selection stays at the same position; past the end there is none.
    plUserTracks->clearSelection();
    // E.g. deleting row 2 of 4 selects the new row 2; deleting the last row leaves nothing
    // selected.
    if (row < plUserTracks->count()) {
        plUserTracks->setCurrentRow(row);
        plUserTracks->item(row)->setSelected(true);
    } else {
        plUserTracks->setCurrentItem(nullptr);
    }
    UpdatePlaylistCommands();
}

void TFormSettings::MoveSelectedTrack(int delta)
{
    const QList<QListWidgetItem *> selected = plUserTracks->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = plUserTracks->row(selected.first());
    const int to = row + delta;
    // E.g. row 0 with delta -1 gives -1, so the top track cannot move up and nothing changes.
    if (to < 0 || to >= plUserTracks->count())
        return;
    // The same item is reinserted; moving row 2 up puts it at row 1 and shifts the old row 1 down
    // to 2.
    QListWidgetItem *item = plUserTracks->takeItem(row);
    plUserTracks->insertItem(to, item);
    RenumberPlaylist();
    plUserTracks->clearSelection();
    plUserTracks->setCurrentRow(to);
    item->setSelected(true);
    UpdatePlaylistCommands();
}

void TFormSettings::ClearPlaylistAsked()
{
    // Without an AskYesNo callback, or on a "no" answer, the playlist is left as it is.
    if (!AskYesNo || !AskYesNo(QStringLiteral("Delete all tracks from playlist?")))
        return;
    plUserTracks->clear();
    UpdatePlaylistCommands();
}

void TFormSettings::DefaultPlaylistAsked()
{
    if (!AskYesNo || !AskYesNo(QStringLiteral("Restore playlist to an initial kind?")))
        return;
    // The default list is every track of every pack now in the tree, in tree order, replacing the
    // current list.
    plUserTracks->clear();
    for (int i = 0; i < tvTracks->topLevelItemCount(); ++i) {
        QTreeWidgetItem *pack = tvTracks->topLevelItem(i);
        for (int j = 0; j < pack->childCount(); ++j)
            AppendToPlaylist(pack->child(j)->text(0));
    }
    UpdatePlaylistCommands();
}

} // namespace qor
