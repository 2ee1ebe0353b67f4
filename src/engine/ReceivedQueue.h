// The received commands between the reader thread and the dispatch tick,
// behind a lock. First in, first out, with three exceptions that keep a busy
// room playable:
// - a game or round command does not wait behind the chat lines queued
//   before it (it never overtakes any other command);
// - the tick can take every command older than a moment (a backlog);
// - the queue is bounded: past MaxChatLines the oldest chat lines are
//   dropped and counted, and once it holds MaxCommands or MaxBytes the
//   reader stops reading until the tick has made room. Nothing but a chat
//   line is ever dropped.
#pragma once

#include "protocol/QorCommand.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qor {

class ReceivedQueue {
public:
    static constexpr int kMaxChatLines = 1000;
    static constexpr int kMaxCommands = 8192;
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

    // receivedMs: when the reader received it (the engine's clock).
    void Push(std::unique_ptr<TQorCommand> command, int64_t receivedMs = 0);
    void PushAll(std::vector<std::unique_ptr<TQorCommand>> &batch, int64_t receivedMs);
    // The next command to dispatch, null when empty.
    std::unique_ptr<TQorCommand> Take();
    // The oldest command when it was received at or before `receivedBy`.
    std::unique_ptr<TQorCommand> TakeReceivedBy(int64_t receivedBy);
    // Chat lines dropped since the last call.
    int TakeSkipped();
    // The reader waits while this holds.
    bool Full() const;
    int Count() const;
    void Clear();

    static bool IsChatLine(const TQorCommand &command);
    static bool IsGameCommand(const TQorCommand &command);

private:
    struct Entry {
        std::unique_ptr<TQorCommand> command;
        int64_t receivedMs;
    };
    void PushLocked(std::unique_ptr<TQorCommand> command, int64_t receivedMs);
    std::unique_ptr<TQorCommand> TakeAtLocked(std::deque<Entry>::iterator at);
    static qsizetype SizeOf(const TQorCommand &command) { return kHeaderSize + command.PayloadSize(); }

    mutable std::mutex m_lock;
    std::deque<Entry> m_entries;
    int m_chatLines = 0;
    qsizetype m_bytes = 0;
    int m_skipped = 0;
};

} // namespace qor
