// TFormMain: the lobby page with the rooms list, switching between lobby and
// room, joining, and the navigation buttons (Back, Next, Refresh).
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "protocol/TextTables.h"
#include "ui/FormMainStyle.h"
#include "ui/widgets/FocusFrame.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImagePanel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qor
{

using namespace ui;

namespace
{

// Enter in the rooms list joins the selected room.
class RoomsKeyFilter : public QObject
{
  public:
    // Parented to the list, so Qt deletes the filter along with it; the join action is only
    // pointed to and must outlive the list.
    RoomsKeyFilter(QTreeWidget *list, QAction *join) : QObject(list), FList(list), FJoin(join) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only key presses are looked at; every other event passes on untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter with a current row fire the join action and are consumed, so the tree
        // does not handle them as well; with no current row the key passes through.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FList->currentItem()) {
            FJoin->trigger();
            return true;
        }
        return false;
    }

  private:
    QTreeWidget *FList;
    QAction *FJoin;
};

} // namespace

// Builds the lobby page into pcDesignTabs. aRequestJoin and aRequestRoomsList must already exist,
// because the key filter stores the join action and the connections below are made to both actions
// here.
void TFormMain::BuildLobby()
{
    tsLobby = new QWidget(pcDesignTabs);
    tsLobby->setObjectName(QStringLiteral("tsLobby"));
    auto *layout = new QVBoxLayout(tsLobby);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFocusFrame(tsLobby);
    layout->addWidget(frame);

    lvRooms = new QTreeWidget(frame);
    lvRooms->setObjectName(QStringLiteral("lvRooms"));
    lvRooms->setRootIsDecorated(false);
    lvRooms->setUniformRowHeights(true);
    lvRooms->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRooms->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRooms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRooms->setFrameShape(QFrame::NoFrame);
    lvRooms->setAlternatingRowColors(true);
    lvRooms->setFont(arialPx(13));
    lvRooms->setHeaderLabels({QStringLiteral("N"), QStringLiteral("Room name"), QStringLiteral("Publicity"),
                              QStringLiteral("Cleanness"), QStringLiteral("Game"), QStringLiteral("Users"),
                              QStringLiteral("Description")});
    const int widths[] = {28, 200, 100, 80, 80, 70, 300};
    // The seven widths follow the seven header labels in order.
    for (int i = 0; i < 7; ++i)
        lvRooms->setColumnWidth(i, widths[i]);
    lvRooms->header()->setStretchLastSection(true);
    lvRooms->header()->setSectionsClickable(false);
    lvRooms->installEventFilter(new RoomsKeyFilter(lvRooms, aRequestJoin));
    // Qt calls the most recently installed filter first, so the form's own eventFilter sees the
    // list's events before RoomsKeyFilter does and can consume them.
    lvRooms->installEventFilter(this);
    frame->SetControl(lvRooms);
    connect(lvRooms, &QTreeWidget::itemDoubleClicked, aRequestJoin, &QAction::trigger);

    pmRooms = new QMenu(lvRooms);
    pmRooms->setObjectName(QStringLiteral("pmRooms"));
    // The menu item copies the join action's text once; later changes to the action's text do not
    // reach it.
    pmiJoin = pmRooms->addAction(aRequestJoin->text());
    pmiJoin->setObjectName(QStringLiteral("pmiJoin"));
    pmRooms->setDefaultAction(pmiJoin);
    connect(pmiJoin, &QAction::triggered, aRequestJoin, &QAction::trigger);
    pmiRefreshRooms = pmRooms->addAction(QStringLiteral("Refresh list"));
    pmiRefreshRooms->setObjectName(QStringLiteral("pmiRefreshRooms"));
    connect(pmiRefreshRooms, &QAction::triggered, aRequestRoomsList, &QAction::trigger);
    lvRooms->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvRooms, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Enabling is refreshed right before each popup, so the join item reflects the row
        // selected at that moment.
        pmRoomsPopup();
        pmRooms->popup(lvRooms->viewport()->mapToGlobal(pos));
    });
    pcDesignTabs->addWidget(tsLobby);
}

// Rebuilds the lobby table from the client's rooms. Example: rooms A, B and C with 3, 5 and 3
// users become B, A, C numbered 1, 2, 3, so N is the place in this list, not the engine's index.
// Each row keeps the room id in column 0 under Qt::UserRole, which joining and the popup read
// back. Clearing first also drops the current row and the selection.
void TFormMain::RebuildRoomsList()
{
    lvRooms->clear();
    const int count = FClient->RoomCount();
    // Most users first; among equals the engine's order stays.
    std::vector<std::pair<int, const TQorClientRoom *>> order;
    order.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        order.emplace_back(FClient->GetRoom(i)->UserCount(), FClient->GetRoom(i));
    // Greater-than gives descending order; stable_sort keeps rooms with equal counts in engine
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QTreeWidgetItem *> rows;
    rows.reserve(count);
    for (int k = 0; k < count; ++k) {
        const TQorClientRoom *room = order[size_t(k)].second;
        const int users = room->UserCount();
        // A room at or over its MaxUsers shows MAXED instead of a count: with MaxUsers 10, a room
        // with 10 users shows MAXED and one with 9 shows 9.
        auto *row = new QTreeWidgetItem(
            {QString::number(k + 1), room->Name(), QLatin1String(RoomAccessName(room->Access())),
             QLatin1String(RoomLanguageName(room->Language())),
             QLatin1String(GameStateName(room->GameState())),
             users >= room->MaxUsers() ? QStringLiteral("MAXED") : QString::number(users),
             room->Description()});
        row->setData(0, Qt::UserRole, room->Id());
        rows << row;
    }
    // All rows are added in one call rather than one by one.
    lvRooms->addTopLevelItems(rows);
    lvRooms->viewport()->update();
}

// Switches the centre area between the room and lobby pages. A null room goes to the lobby side
// but is labelled Lock. Either way the users list and chat are redrawn, and the picture area
// returns to its not-loaded state.
void TFormMain::ShowLocation(const TQorClientRoom *room)
{
    pCaptionsTitle->hide();
    if (room && !room->IsLobby) {
        lLocationInfo->setText(QStringLiteral("Room: %1").arg(room->Name()));
        pcDesignTabs->setCurrentWidget(tsRoom);
        pcCaptions->setCurrentWidget(tsIdle);
        FocusInputLine(false);
        // Next and Refresh work only outside a room; the timer in aRefreshExecute applies the same
        // rule when it re-enables Refresh.
        btNext->setEnabled(false);
        btRefresh->setEnabled(false);
    } else {
        lLocationInfo->setText(room ? QStringLiteral("Lobby") : QStringLiteral("Lock"));
        pcDesignTabs->setCurrentWidget(tsLobby);
        btNext->setEnabled(true);
        btRefresh->setEnabled(true);
    }
    RebuildUsersList();
    RenderChatHistory();
    imPicture->SetPicture(QImage());
    SetBrightness(0);
    imPicture->hide();
    lPictureInfo->setText(QStringLiteral("image not loaded\nclick here to reload"));
    lPictureInfo->show();
}

// Focus goes back to the list first. A join is requested only for a row that is both current and
// selected, using the room id stored by RebuildRoomsList.
void TFormMain::aRequestJoinExecute()
{
    lvRooms->setFocus();
    if (QTreeWidgetItem *row = lvRooms->currentItem(); row && row->isSelected())
        FClient->RequestJoin(row->data(0, Qt::UserRole).toInt());
}

void TFormMain::pmRoomsPopup()
{
    QTreeWidgetItem *row = lvRooms->currentItem();
    // Join is offered only for a selected row that is not the room the user is already in.
    pmiJoin->setEnabled(row && row->isSelected() &&
                        !FClient->IsCurrentRoom(row->data(0, Qt::UserRole).toInt()));
}

void TFormMain::aBackExecute()
{
    // Remembered before the question so the answer can be checked against the room it was asked
    // about.
    const int32_t askedFor = FClient->CurrentRoomId();
    if (!ConfirmLeaveGame())
        return;
    FLeaveConfirmed = false; // the next game asks again
    // The question runs the event loop: the room it was about may be gone by
    // the answer (the line dropped, the server moved us), and with it the
    // leave the answer asked for.
    if (FClient->CurrentRoomId() != askedFor)
        return;
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    // With no room the window closes at once; in the lobby only the flag is set; inside a room a
    // /leave command is sent to that room.
    if (!room) {
        FCloseToLogon = true;
        close();
    } else if (room->IsLobby) {
        FCloseToLogon = true; // the heartbeat closes the window
    } else {
        FClient->SendMessage(QStringLiteral("/leave"), room->Id());
    }
}

void TFormMain::aNextExecute()
{
    // Outside a room, Next means joining the selected room; inside one it does nothing.
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room || room->IsLobby)
        aRequestJoin->trigger();
}

void TFormMain::aRefreshExecute()
{
    // Stays disabled until the timer below fires, so repeated presses within 500 ms are ignored.
    aRefresh->setEnabled(false);
    UpdateTitle();
    UpdateUserInfo();
    RebuildUsersList();
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room || room->IsLobby) {
        // The lobby table is redrawn from what the client already holds, then a fresh rooms list
        // is requested; inside a room only that room's users are requested.
        RebuildRoomsList();
        aRequestRoomsList->trigger();
    } else {
        FClient->RequestRoomUsers(room->Id());
    }
    // Refresh at most twice a second, without holding up the window.
    QTimer::singleShot(500, this, [this] {
        aRefresh->setEnabled(true);
        // The room is read again because it may have changed during the 500 ms.
        const TQorClientRoom *now = FClient->GetCurrentRoom();
        btRefresh->setEnabled(!now || now->IsLobby);
    });
}

} // namespace qor
