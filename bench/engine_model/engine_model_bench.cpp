// The engine's room and chat model under load: a burst of 10,000 chat lines
// dispatched with the tick set to 0 (straight through Dispatch, and whole
// over a loopback connection, where the received queue keeps the newest), and a room of 1,000 users (the users list,
// RemoveUser, SetAway).
#include "engine/QorClient.h"
#include "support/bench_loopback_server.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace qor;

namespace {

// The user id the engine is logged on as; enterRoom dispatches its join with this id as ParamB.
constexpr int32_t kOwnId = 42;
constexpr int32_t kRoomId = 5;
constexpr int kBurst = 10000;
constexpr int kRoomUsers = 1000;

// Builds a server command in memory rather than reading it off a socket. PayloadLength is taken
// from the payload's size, and SetPayload receives the payload's bytes, or nullptr when the
// payload is empty (as for the own join in enterRoom).
std::unique_ptr<TQorCommand> serverCommand(ServerCode code, const QByteArray &payload, int32_t paramA = 0,
                                           int32_t paramB = 0, uint8_t arg8 = 0)
{
    TQorCommandHeader h = MakeHeader(code);
    h.ParamA = paramA;
    h.ParamB = paramB;
    h.Arg8 = arg8;
    h.Stamp = 45000.5;
    h.PayloadLength = uint16_t(payload.size());
    auto command = std::make_unique<TQorCommand>();
    command->SetHeader(h, false);
    command->SetPayload(payload.isEmpty() ? nullptr : payload.constData());
    return command;
}

std::unique_ptr<TQorCommand> chatLine(int i)
{
    return serverCommand(ServerCode::ChatMessage,
                         MakeChatRecord(QStringLiteral("user%1").arg(i % 50), QString(),
                                        QStringLiteral("line %1 of the burst, long enough to look like chat").arg(i)),
                         kRoomId, i % 50, mkRoom);
}

// The first four bytes stay zero and bytes 4..7 hold count in host byte order. Raw TUserListEntry
// records follow, with ids 1000 upward, so kRoomUsers gives ids 1000..1999 named user0..user999.
QByteArray usersList(int count)
{
    QByteArray out(8, '\0');
    std::memcpy(out.data() + 4, &count, 4);
    for (int i = 0; i < count; ++i) {
        TUserListEntry e{};
        e.Id = 1000 + i;
        e.Name.Set(QStringLiteral("user%1").arg(i));
        e.AccountType = atRegistered;
        out.append(reinterpret_cast<const char *>(&e), sizeof e);
    }
    return out;
}

// The engine logged on as user 42 and standing in room 5.
void enterRoom(TQorClient &client)
{
    client.Timings.TickMs = 0;
    client.Timings.RequestPauseMs = 0;
    // The logon state and own id are set directly, without a logon exchange, so the Dispatch
    // benchmarks need no connection.
    client.LoggedOn = true;
    client.UserInfo.Info.Id = kOwnId;
    client.UserInfo.Info.Name = QStringLiteral("me");
    TRoomRecord r{};
    r.Id = kRoomId;
    r.Name.Set(QStringLiteral("Garden"));
    // The room goes into Rooms first. The own join is then dispatched for it, with ParamA the room
    // and ParamB the own id, the same layout server_load checks on UserJoinedRoom.
    client.Rooms.push_back(std::make_unique<TQorClientRoom>(&client, r, false));
    client.Dispatch(*serverCommand(ServerCode::UserJoinedRoom, {}, kRoomId, kOwnId));
}

void BM_ChatBurstDispatch(benchmark::State &state)
{
    TQorClient client;
    enterRoom(client);
    int64_t shown = 0;
    // shown accumulates across all iterations, so lines/s is the total shown divided by the timed
    // run.
    client.OnMessage = [&](TQorClient *, uint8_t, int32_t, const QString &, const QString &, TQorMessage *) { ++shown; };
    std::vector<std::unique_ptr<TQorCommand>> burst;
    for (auto _ : state) {
        // Clearing the room's stored messages and building the 10,000 commands happen with the
        // timer paused, so only Dispatch is timed and each burst starts from an empty store.
        state.PauseTiming();
        client.CurrentRoom->ClearMessages();
        burst.clear();
        for (int i = 0; i < kBurst; ++i)
            burst.push_back(chatLine(i));
        state.ResumeTiming();
        for (const auto &command : burst)
            client.Dispatch(*command);
    }
    state.SetItemsProcessed(shown);
    state.counters["lines/s"] = benchmark::Counter(double(shown), benchmark::Counter::kIsRate);
    // What the room holds after the last burst, which may be fewer than kBurst lines.
    state.counters["stored"] = client.CurrentRoom->MessageCount();
}
BENCHMARK(BM_ChatBurstDispatch)->Unit(benchmark::kMillisecond);

void BM_ChatBurstOverLoopback(benchmark::State &state)
{
    // The wire bytes of all 10,000 lines are built once and appended to every reply.
    QByteArray burst;
    for (int i = 0; i < kBurst; ++i)
        burst += chatLine(i)->BuildWire();
    // Answers every command with a confirmation and a burst of chat lines.
    bench::LoopbackServer server([&](const TQorCommand &command) {
        // The confirmation echoes the stamp of the command it answers, and the whole burst follows
        // it in the same reply.
        TQorCommandHeader h = MakeHeader(ServerCode::Confirmation);
        h.ConfirmedStamp = command.Stamp();
        TQorCommand confirmation;
        confirmation.SetHeader(h, false);
        return confirmation.BuildWire() + burst;
    });
    TQorClient client;
    enterRoom(client);
    client.Timings.ReadWaitMs = 10;
    client.Port = server.port;
    client.Connect(QStringLiteral("127.0.0.1"));
    client.StartReader();
    // The queue keeps the newest chat lines of a flood and counts the rest
    // as skipped; the burst is handled once its last line is shown.
    const QString lastLine = QStringLiteral("line %1 of the burst").arg(kBurst - 1);
    int64_t shown = 0;
    bool lastShown = false;
    client.OnMessage = [&](TQorClient *, uint8_t, int32_t, const QString &, const QString &text, TQorMessage *) {
        ++shown;
        // lastShown stays true once set and is reset only at the start of each iteration.
        lastShown = lastShown || text.startsWith(lastLine);
    };
    int64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        client.CurrentRoom->ClearMessages();
        lastShown = false;
        state.ResumeTiming();
        client.Uptime(); // the server answers with the burst
        // Waits in the Qt event loop until the callback has seen the last line; lines the queue
        // skipped are not waited for.
        while (!lastShown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The whole burst counts as handled even when the queue skipped lines. The "shown" counter
        // reports how many lines were actually displayed: for example, 7,500 per iteration means
        // 2,500 lines per burst were skipped.
        total += kBurst;
    }
    state.SetItemsProcessed(total);
    state.counters["lines/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["shown"] = double(shown) / double(state.iterations());
    // The callback refers to this function's locals, so it is cleared before Disconnect and before
    // those locals go out of scope.
    client.OnMessage = nullptr;
    client.Disconnect();
}
// Wall-clock time, because the measured wait is spent in processEvents and on the socket rather
// than in this thread's CPU time.
BENCHMARK(BM_ChatBurstOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoomUsersList(benchmark::State &state)
{
    TQorClient client;
    enterRoom(client);
    // One 1,000-user list, dispatched again each iteration into the room that already received it.
    const auto list = serverCommand(ServerCode::RoomUsers, usersList(kRoomUsers), kRoomId);
    for (auto _ : state)
        client.Dispatch(*list);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRoomUsers);
    state.counters["users"] = client.CurrentRoom->UserCount();
}
BENCHMARK(BM_RoomUsersList)->Unit(benchmark::kMicrosecond);

// Every user leaves, in list order (the first entry each time) or from the
// end (a full scan each time).
void BM_RoomRemoveUser(benchmark::State &state)
{
    // Argument 0 removes ids 1000..1999 in ascending order; argument 1 removes them from 1999 down
    // to 1000.
    const bool fromEnd = state.range(0) != 0;
    TQorClient client;
    enterRoom(client);
    const auto list = serverCommand(ServerCode::RoomUsers, usersList(kRoomUsers), kRoomId);
    for (auto _ : state) {
        state.PauseTiming();
        // The list is dispatched again with the timer paused, so each iteration removes 1,000
        // users from a refilled room.
        client.Dispatch(*list);
        state.ResumeTiming();
        for (int i = 0; i < kRoomUsers; ++i)
            client.CurrentRoom->RemoveUser(fromEnd ? 1000 + kRoomUsers - 1 - i : 1000 + i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRoomUsers);
    state.SetLabel(fromEnd ? "last entry first" : "first entry first");
}
BENCHMARK(BM_RoomRemoveUser)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every user of the room goes away and comes back, as UserAway commands.
void BM_RoomSetAway(benchmark::State &state)
{
    TQorClient client;
    enterRoom(client);
    client.Dispatch(*serverCommand(ServerCode::RoomUsers, usersList(kRoomUsers), kRoomId));
    std::vector<std::unique_ptr<TQorCommand>> changes;
    // First every user goes away (Away 1), then every user comes back (Away 0), in id order. The
    // sequence ends with everyone back, so each iteration starts from the same state.
    for (int away = 1; away >= 0; --away)
        for (int i = 0; i < kRoomUsers; ++i) {
            TUserListEntry e{};
            e.Id = 1000 + i;
            e.Away = uint8_t(away);
            changes.push_back(serverCommand(
                ServerCode::UserAway, QByteArray(reinterpret_cast<const char *>(&e), sizeof e), kRoomId));
        }
    for (auto _ : state)
        for (const auto &command : changes)
            client.Dispatch(*command);
    // Two changes per user, so 2,000 items per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(changes.size()));
}
BENCHMARK(BM_RoomSetAway)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any benchmark runs, because the loopback benchmark
    // drives its event loop through processEvents.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
