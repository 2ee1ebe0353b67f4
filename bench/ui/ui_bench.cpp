// The real main window offscreen: re-rendering a room's chat history, a long
// session's bound, and rebuilding the rooms and users lists. Each figure X
// has a bare Qt widget doing the same work as X_anchor, measured in the same
// run, so the ratio holds on a busy machine.
#include "engine/QorClient.h"
#include "profile/SettingsStore.h"
#include "support/bench_proc_status.h"
#include "profile/UserProfile.h"
#include "ui/FormMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qor;

namespace {

constexpr int32_t kOwnId = 42;
constexpr int32_t kRoomId = 5;
constexpr int kHistoryLines = 10000;
constexpr int kSessionLines = 100000;
constexpr int kListRows = 1000;

QString lineText(int i) { return QStringLiteral("line %1 of the evening, long enough to look like chat").arg(i); }
QString sender(int i) { return QStringLiteral("user%1").arg(i % 50); }

// The main window over an engine that stands in room 5 (not connected: the
// window's own requests stay queued), with a profile in a temporary folder.
class MainWindowRig {
public:
    explicit MainWindowRig(int historyLines)
    {
        profile = std::make_unique<TUserProfile>(
            std::make_unique<QSettingsStore>(dir.path() + QStringLiteral("/settings.ini")), nullptr,
            dir.path() + QStringLiteral("/"));
        profile->Load(QString::fromLatin1(TUserProfile::kFileName));
        profile->ChatHistoryLines = historyLines;
        client.Profile = profile.get();
        client.ProgramFolder = dir.path() + QStringLiteral("/");
        client.LoggedOn = true;
        client.UserInfo.Info.Id = kOwnId;
        client.UserInfo.Info.Name = QStringLiteral("me");
        TRoomRecord r{};
        r.Id = kRoomId;
        r.Name.Set(QStringLiteral("Garden"));
        client.CurrentRoom = std::make_unique<TQorClientRoom>(&client, r, false);
        form = std::make_unique<TFormMain>(&client, profile.get(), nullptr, nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        // Settle: the first heartbeats apply the profile's options (and
        // render the history once), as they have long before a room change.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~MainWindowRig()
    {
        form.reset();
        client.CurrentRoom.reset();
    }

    void fillRoom(int lines)
    {
        TQorClientRoom &room = *client.CurrentRoom;
        room.ClearMessages();
        for (int i = 0; i < lines; ++i)
            room.AddMessage(sender(i), QString(), 45000.5, i % 50, mkRoom, lineText(i));
    }

    QTemporaryDir dir;
    std::unique_ptr<TUserProfile> profile;
    TQorClient client;
    std::unique_ptr<TFormMain> form;
};

void BM_ChatHistory(benchmark::State &state)
{
    MainWindowRig rig(kHistoryLines);
    rig.fillRoom(kHistoryLines);
    for (auto _ : state) {
        rig.form->RenderChatHistory();
        QCoreApplication::processEvents(); // the scroll and the layout
    }
    state.counters["lines"] = rig.form->mMessages->document()->blockCount();
    state.counters["view_width"] = rig.form->mMessages->width();
}
BENCHMARK(BM_ChatHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bare QTextBrowser of the chat view's size, filled in one edit block and
// scrolled to its end, as a chat view shows its newest line.
void BM_ChatHistory_anchor(benchmark::State &state)
{
    QSize chatSize;
    {
        MainWindowRig rig(kHistoryLines);
        chatSize = rig.form->mMessages->size();
    }
    QTextBrowser view;
    view.resize(chatSize);
    view.show();
    QStringList lines;
    for (int i = 0; i < kHistoryLines; ++i)
        lines << QStringLiteral("<%1> %2").arg(sender(i), lineText(i));
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(10);
    format.setForeground(Qt::black);
    for (auto _ : state) {
        view.clear();
        QTextCursor cursor(view.document());
        cursor.beginEditBlock();
        for (const QString &line : lines) {
            if (!view.document()->isEmpty())
                cursor.insertBlock();
            cursor.insertText(line, format);
        }
        cursor.endEditBlock();
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ChatHistory_anchor)->Unit(benchmark::kMillisecond)->UseRealTime();

// One chat line arriving in a room whose view already holds the profile's
// 2,000 lines (the oldest one goes), shown and scrolled to.
void BM_ChatLine(benchmark::State &state)
{
    MainWindowRig rig(TUserProfile::kDefaultChatHistoryLines);
    rig.fillRoom(TUserProfile::kDefaultChatHistoryLines);
    rig.form->RenderChatHistory();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        TQorMessage *m = rig.client.CurrentRoom->AddMessage(sender(i), QString(), 45000.5, i % 50, mkRoom,
                                                            lineText(i));
        rig.form->AddChatMessage(mkRoom, m, m->Text, m->From, kRoomId);
        QCoreApplication::processEvents();
        ++i;
    }
    state.counters["view_blocks"] = rig.form->mMessages->document()->blockCount();
}
BENCHMARK(BM_ChatLine)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

// A bare QTextBrowser holding 2,000 lines, one line appended with append().
void BM_ChatLine_anchor(benchmark::State &state)
{
    QTextBrowser view;
    view.resize(576, 420);
    view.show();
    for (int i = 0; i < TUserProfile::kDefaultChatHistoryLines; ++i)
        view.append(QStringLiteral("&lt;%1&gt; %2").arg(sender(i), lineText(i)));
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        view.append(QStringLiteral("&lt;%1&gt; %2").arg(sender(i), lineText(i)));
        QCoreApplication::processEvents();
        ++i;
    }
}
BENCHMARK(BM_ChatLine_anchor)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

// 100,000 lines arrive in the room through the engine, shown as they come;
// then the room is re-rendered. Memory and the re-render stay bounded by the
// profile's history length whatever the session's length.
void BM_LongSession(benchmark::State &state)
{
    MainWindowRig rig(TUserProfile::kDefaultChatHistoryLines);
    const double before = bench::residentMiB();
    for (int i = 0; i < kSessionLines; ++i) {
        TQorMessage *m = rig.client.CurrentRoom->AddMessage(sender(i), QString(), 45000.5, i % 50, mkRoom,
                                                            lineText(i));
        rig.form->AddChatMessage(mkRoom, m, m->Text, m->From, kRoomId);
        if (i % 1000 == 999)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double grown = bench::residentMiB() - before;
    for (auto _ : state) {
        rig.form->RenderChatHistory();
        QCoreApplication::processEvents();
    }
    state.counters["rss_growth_MiB"] = grown;
    state.SetLabel("bounded by 2,000 lines");
    state.counters["room_lines"] = rig.client.CurrentRoom->MessageCount();
    state.counters["view_blocks"] = rig.form->mMessages->document()->blockCount();
}
BENCHMARK(BM_LongSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// --- Lists -----------------------------------------------------------------------

void fillLists(TQorClient &client)
{
    client.Rooms.clear();
    for (int i = 0; i < kListRows; ++i) {
        TRoomRecord r{};
        r.Id = 100 + i;
        r.Name.Set(QStringLiteral("Room %1").arg(i));
        r.Description.Set(QStringLiteral("a room for the evening, number %1").arg(i));
        r.MaxUsers = 50;
        auto room = std::make_unique<TQorClientRoom>(&client, r, false);
        TGameRecord g{};
        g.UserCount = (i * 7919) % 45; // many ties, in no order
        room->SetGame(g);
        client.Rooms.push_back(std::move(room));
    }
    TQorClientRoom &current = *client.CurrentRoom;
    current.ClearUsers();
    for (int i = 0; i < kListRows; ++i) {
        TUserListEntry e{};
        e.Id = 1000 + i;
        e.Name.Set(QStringLiteral("user%1").arg(i));
        e.Points = (i * 104729) % 300;
        e.Tokens = i % 10;
        e.RankAbbreviation.Set(QStringLiteral("Nb"));
        current.AddUser(e);
    }
    current.SetUsersLoaded(true);
}

void BM_Lists(benchmark::State &state)
{
    MainWindowRig rig(kHistoryLines);
    fillLists(rig.client);
    for (auto _ : state) {
        rig.form->RebuildRoomsList();
        rig.form->RebuildUsersList();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = rig.form->lvRooms->topLevelItemCount() + rig.form->lvUsers->topLevelItemCount();
}
BENCHMARK(BM_Lists)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bare QTreeWidget of 1,000 rows of seven columns, rebuilt.
void BM_Lists_anchor(benchmark::State &state)
{
    QTreeWidget list;
    list.setColumnCount(7);
    list.resize(600, 400);
    list.show();
    for (auto _ : state) {
        list.clear();
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < kListRows; ++i)
            rows << new QTreeWidgetItem({QString::number(i + 1), QStringLiteral("Room %1").arg(i),
                                         QStringLiteral("Public"), QStringLiteral("Clean"), QStringLiteral("Idle"),
                                         QString::number(i % 45),
                                         QStringLiteral("a room for the evening, number %1").arg(i)});
        list.addTopLevelItems(rows);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Lists_anchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
