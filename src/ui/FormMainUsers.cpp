// TFormMain: the users list of the current room, its drawing (own name,
// away users, the round winner, rank icons) and its popup menu.
#include "ui/FormMain.h"

#include "engine/QorClient.h"
#include "profile/UserProfile.h"
#include "ui/FormMainArt.h"
#include "ui/FormMainStyle.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qor
{

using namespace ui;

namespace
{
// Column indices, in the order of the header labels set in BuildUsers.
enum UsersColumn { ucName = 0, ucPoints, ucTokens, ucRank };
// The rank index has its own role on the rank column, separate from the user id stored under
// Qt::UserRole on the name column.
constexpr int kRankRole = Qt::UserRole + 1;
} // namespace

// Draws the users list's cells the way the room wants them seen.
class UsersDelegate : public QStyledItemDelegate
{
  public:
    // Parented to lvUsers, so it is deleted along with the list; the form is only pointed to.
    explicit UsersDelegate(TFormMain *form) : QStyledItemDelegate(form->lvUsers), FForm(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Everything is read from the client and profile at paint time, so the away, winner and
        // own-name marks follow the room on the next repaint without rebuilding rows.
        const TQorClient &client = *FForm->FClient;
        const TUserProfile &profile = *FForm->FProfile;
        const TQorClientRoom *room = client.GetCurrentRoom();
        const QModelIndex nameIndex = index.siblingAtColumn(ucName);
        const QString name = nameIndex.data().toString();
        // Name and id come from the name column whichever cell is being painted, so all cells of a
        // row agree on the away colour.
        const int32_t id = nameIndex.data(Qt::UserRole).toInt();

        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.font = profile.UsersListFont.ToQFont();
        QColor text = ColorToQColor(profile.UsersListFont.Color);
        TUserListEntry entry{};
        // Only Away equal to 1 switches to the away colour; a user who is not found keeps the
        // normal colour.
        if (room && room->FindUser(id, entry) && entry.Away == 1)
            text = ColorToQColor(profile.AwayColor);
        const QColor background = FForm->lvUsers->palette().color(QPalette::Base);
        // The base colour is painted over the whole cell first, so the style's own background
        // never shows.
        painter->fillRect(opt.rect, background);
        if (index.column() == ucName) {
            // The own name always differs in weight from the others.
            if (name == client.GetUserName())
                opt.font.setBold(!opt.font.bold());
            // During gsEnding the round winner's name cell is filled with the winner colour; the
            // selection tint, drawn later, goes over it.
            if (room && room->GameState() == gsEnding && room->IsRoundWinner(name))
                painter->fillRect(opt.rect, FForm->WinnerColor());
        }
        if (index.column() == ucRank) {
            if (opt.state & QStyle::State_Selected)
                painter->fillRect(opt.rect, opt.palette.color(QPalette::Highlight).lighter(170));
            // The rank cell shows only the icon, with no text, and returns before the separator
            // line is drawn.
            const QImage icon = DrawRankIcon(index.data(kRankRole).toInt());
            if (!icon.isNull())
                painter->drawImage(opt.rect.left() + opt.rect.width() / 2 - icon.width() / 2,
                                   opt.rect.top() + (opt.rect.height() - icon.height()) / 2, icon);
            return;
        }
        if (opt.state & QStyle::State_Selected)
            painter->fillRect(opt.rect, opt.palette.color(QPalette::Highlight).lighter(170));
        painter->setFont(opt.font);
        painter->setPen(text);
        // Text is inset 4 pixels on the left and 2 on the right, and elided to the width minus 6
        // so it fits within those insets.
        painter->drawText(opt.rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, opt.rect.width() - 6));
        painter->setPen(QColor(0xD8, 0xD6, 0xD5));
        painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 pixels high, or taller if the font needs it.
        size.setHeight(qMax(size.height(), 20));
        return size;
    }

  private:
    TFormMain *FForm;
};

// Builds the users pane into splUsers, with its list and its popup menu.
void TFormMain::BuildUsers()
{
    pUsers = new QWidget(splUsers);
    pUsers->setObjectName(QStringLiteral("pUsers"));
    pUsers->setMinimumWidth(64);
    auto *layout = new QVBoxLayout(pUsers);
    layout->setContentsMargins(0, 0, 0, 0);
    lvUsers = new QTreeWidget(pUsers);
    lvUsers->setObjectName(QStringLiteral("lvUsers"));
    lvUsers->setRootIsDecorated(false);
    lvUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUsers->setFrameShape(QFrame::NoFrame);
    lvUsers->setFont(arialPx(13));
    lvUsers->setHeaderLabels({QStringLiteral("User name"), QStringLiteral("Points"), QStringLiteral("Tokens"),
                              QStringLiteral("Rank")});
    const int widths[] = {100, 50, 56, 50};
    for (int i = 0; i < 4; ++i)
        lvUsers->setColumnWidth(i, widths[i]);
    lvUsers->header()->setSectionsClickable(false);
    lvUsers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvUsers->setItemDelegate(new UsersDelegate(this));
    layout->addWidget(lvUsers);
    splUsers->addWidget(pUsers);
    // Stretch 1 on the first pane and 0 on the second: with pUsers as the second pane, it keeps
    // its width while the other pane absorbs resizing.
    splUsers->setStretchFactor(0, 1);
    splUsers->setStretchFactor(1, 0);
    splUsers->setSizes({584, 260});

    pmUsers = new QMenu(lvUsers);
    pmUsers->setObjectName(QStringLiteral("pmUsers"));
    // Creates a menu action, stores it in the given member through the reference, and sets its
    // object name.
    const auto item = [this](QAction *&field, const char *name, const QString &caption) {
        field = pmUsers->addAction(caption);
        field->setObjectName(QLatin1String(name));
    };
    item(pmiPrivateMessage, "pmiPrivateMessage", QStringLiteral("Private message"));
    item(pmiUserInfo, "pmiUserInfo", QStringLiteral("User info"));
    item(pmiIgnoreUser, "pmiIgnoreUser", QStringLiteral("Ignore user"));
    item(pmiBuddyUser, "pmiBuddyUser", QStringLiteral("Add to buddys"));
    pmUsers->setDefaultAction(pmiPrivateMessage);
    // Reads the current row when an action fires, and gives an empty name when there is none.
    const auto selectedName = [this] {
        QTreeWidgetItem *row = lvUsers->currentItem();
        return row ? row->text(ucName) : QString();
    };
    connect(pmiPrivateMessage, &QAction::triggered, this,
            [this, selectedName] { SetInputCommand(QStringLiteral("msg ") + selectedName()); });
    connect(pmiUserInfo, &QAction::triggered, this, [this, selectedName] {
        FClient->Whois(selectedName());
        FocusInputLine(false);
    });
    connect(pmiIgnoreUser, &QAction::triggered, this, [this] {
        // Whether add or remove is sent depends on the action's data, which pmUsersPopup sets.
        UsersMenuCommand(QStringLiteral("/ignore "), QStringLiteral("/ignoreoff "), pmiIgnoreUser);
    });
    connect(pmiBuddyUser, &QAction::triggered, this, [this] {
        UsersMenuCommand(QStringLiteral("/buddy "), QStringLiteral("/buddyoff "), pmiBuddyUser);
    });
    lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvUsers, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmUsersPopup();
        pmUsers->popup(lvUsers->viewport()->mapToGlobal(pos));
    });
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double-click goes through the popup's enable rule, so it opens a private message only
        // for a row the menu would allow.
        pmUsersPopup();
        if (pmiPrivateMessage->isEnabled())
            pmiPrivateMessage->trigger();
    });
}

// Rebuilds the rows from the current room, or leaves the list empty when there is no room. For
// example, points 4, 9, 4 in room order become 9, 4, 4, with the two fours kept in room order. The
// pointers into room->Users are used only within this call.
void TFormMain::RebuildUsersList()
{
    lvUsers->clear();
    const TQorClientRoom *room = FClient->GetCurrentRoom();
    if (!room)
        return;
    // Most points first; among equals the room's order stays.
    std::vector<const TUserListEntry *> order;
    order.reserve(room->Users.size());
    for (const TUserListEntry &u : room->Users)
        order.push_back(&u);
    std::stable_sort(order.begin(), order.end(),
                     [](const TUserListEntry *a, const TUserListEntry *b) { return a->Points > b->Points; });
    QList<QTreeWidgetItem *> rows;
    rows.reserve(qsizetype(order.size()));
    for (const TUserListEntry *entry : order) {
        const TUserListEntry &u = *entry;
        auto *row = new QTreeWidgetItem(
            {u.Name.Get(), QString::number(u.Points), QString::number(u.Tokens), u.RankAbbreviation.Get()});
        // The id is read back by the delegate and by pmUsersPopup.
        row->setData(ucName, Qt::UserRole, u.Id);
        row->setData(ucRank, kRankRole, u.RankIndex);
        row->setToolTip(ucRank, u.RankAbbreviation.Get());
        rows << row;
    }
    lvUsers->addTopLevelItems(rows);
}

void TFormMain::pmUsersPopup()
{
    QTreeWidgetItem *row = lvUsers->currentItem();
    // A row with id 0 disables every item.
    const bool usable = row && row->isSelected() && row->data(ucName, Qt::UserRole).toInt() != 0;
    for (QAction *item : {pmiPrivateMessage, pmiUserInfo, pmiIgnoreUser, pmiBuddyUser})
        item->setEnabled(usable);
    if (!usable)
        return;
    const QString name = row->text(ucName);
    const bool ignored = FClient->IsIgnored(name), buddy = FClient->IsBuddy(name);
    pmiIgnoreUser->setText(ignored ? QStringLiteral("Ignore off user '") + name + u'\''
                                   : QStringLiteral("Ignore user '") + name + u'\'');
    // Data 1 marks a user who is already ignored, so the next trigger sends the remove command.
    pmiIgnoreUser->setData(ignored ? 1 : 0);
    pmiBuddyUser->setText(buddy ? QStringLiteral("Remove buddy '%1'").arg(name)
                                : QStringLiteral("Add '%1' to buddys").arg(name));
    pmiBuddyUser->setData(buddy ? 1 : 0);
}

void TFormMain::UsersMenuCommand(const QString &add, const QString &remove, QAction *item)
{
    QTreeWidgetItem *row = lvUsers->currentItem();
    if (!row)
        return;
    const QString name = row->text(ucName).trimmed();
    // Example: for an ignored user bob the data is 1, so /ignoreoff bob is sent to the current
    // room.
    FClient->SendMessage((item->data().toInt() == 0 ? add : remove) + name, FClient->CurrentRoomId());
    FocusInputLine(false);
}

} // namespace qor
