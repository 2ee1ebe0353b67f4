/*
 * Holds received commands between the reader thread and the dispatch tick, under one mutex. Every
 * public method takes the lock and works through PushLocked and TakeAtLocked, which keep m_bytes
 * and m_chatLines equal to the totals over m_entries. Pushing adds at the back and, past
 * kMaxChatLines chat lines, drops the oldest one and counts it for TakeSkipped. Take lets a game
 * command move ahead of a run of chat lines at the front, TakeReceivedBy serves the front only
 * once it is old enough, and Full tells the reader when to pause.
 */
#include "engine/ReceivedQueue.h"

#include "protocol/QorCodes.h"

#include <algorithm>
#include <utility>

namespace qor {

bool ReceivedQueue::IsChatLine(const TQorCommand &command)
{
    return command.IsCode(uint8_t(ServerCode::ChatMessage));
}

bool ReceivedQueue::IsGameCommand(const TQorCommand &command)
{
    switch (ServerCode(command.Code())) {
    case ServerCode::GameState:
    case ServerCode::CaptionsForVoting:
    case ServerCode::CaptionAccepted:
    case ServerCode::CaptionRetracted:
    case ServerCode::VoteAccepted:
    case ServerCode::VoteRejected:
    case ServerCode::CaptionsResults:
    case ServerCode::Winner:
    case ServerCode::GameSignal: return true;
    default: return false;
    }
}

void ReceivedQueue::Push(std::unique_ptr<TQorCommand> command, int64_t receivedMs)
{
    // A null command is ignored here and in PushAll.
    if (!command)
        return;
    std::lock_guard lock(m_lock);
    PushLocked(std::move(command), receivedMs);
}

void ReceivedQueue::PushAll(std::vector<std::unique_ptr<TQorCommand>> &batch, int64_t receivedMs)
{
    std::lock_guard lock(m_lock);
    for (std::unique_ptr<TQorCommand> &command : batch)
        if (command)
            PushLocked(std::move(command), receivedMs);
    // The batch is emptied, moved-out slots and skipped nulls alike, so the caller can reuse it.
    batch.clear();
}

void ReceivedQueue::PushLocked(std::unique_ptr<TQorCommand> command, int64_t receivedMs)
{
    const bool chat = IsChatLine(*command);
    m_bytes += SizeOf(*command);
    m_entries.push_back({std::move(command), receivedMs});
    if (!chat)
        return;
    // Example: with 1000 chat lines queued, the 1001st push raises the count to 1001, so the
    // oldest chat line is removed, the count returns to 1000 and m_skipped becomes 1. find_if
    // always finds one, since the new entry is itself a chat line.
    if (++m_chatLines <= kMaxChatLines)
        return;
    // The oldest chat line goes; it is near the front unless game commands wait there.
    const auto oldest = std::find_if(m_entries.begin(), m_entries.end(),
                                     [](const Entry &e) { return IsChatLine(*e.command); });
    TakeAtLocked(oldest);
    ++m_skipped;
}

std::unique_ptr<TQorCommand> ReceivedQueue::TakeAtLocked(std::deque<Entry>::iterator at)
{
    std::unique_ptr<TQorCommand> command = std::move(at->command);
    m_entries.erase(at);
    // SizeOf still works after the erase because the command was moved out first.
    m_bytes -= SizeOf(*command);
    if (IsChatLine(*command))
        --m_chatLines;
    return command;
}

std::unique_ptr<TQorCommand> ReceivedQueue::Take()
{
    std::lock_guard lock(m_lock);
    if (m_entries.empty())
        return nullptr;
    // Past the chat lines at the front: a game command there goes first.
    auto it = m_entries.begin();
    while (it != m_entries.end() && IsChatLine(*it->command))
        ++it;
    if (it != m_entries.end() && it != m_entries.begin() && IsGameCommand(*it->command))
        return TakeAtLocked(it);
    return TakeAtLocked(m_entries.begin());
}

std::unique_ptr<TQorCommand> ReceivedQueue::TakeReceivedBy(int64_t receivedBy)
{
    std::lock_guard lock(m_lock);
    // Only the front is checked. An entry pushed with the default time of 0 passes any receivedBy
    // of 0 or more.
    if (m_entries.empty() || m_entries.front().receivedMs > receivedBy)
        return nullptr;
    return TakeAtLocked(m_entries.begin());
}

int ReceivedQueue::TakeSkipped()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_skipped, 0);
}

bool ReceivedQueue::Full() const
{
    std::lock_guard lock(m_lock);
    // The byte total counts kHeaderSize plus payload per command. The last push may go past
    // kMaxBytes, since the reader checks this before reading a batch.
    return int(m_entries.size()) >= kMaxCommands || m_bytes >= kMaxBytes;
}

int ReceivedQueue::Count() const
{
    std::lock_guard lock(m_lock);
    return int(m_entries.size());
}

void ReceivedQueue::Clear()
{
    // released is declared before the lock, so the lock is released first and the commands are
    // freed outside it.
    std::deque<Entry> released;
    std::lock_guard lock(m_lock);
    released.swap(m_entries);
    m_chatLines = 0;
    m_bytes = 0;
    m_skipped = 0;
}

} // namespace qor
