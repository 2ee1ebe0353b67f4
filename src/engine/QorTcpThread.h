// TQorTcpThread, the reader thread: sends queued commands, keeps each one in
// its pending list until the server confirms its Stamp (resending it after
// TQorTimings::ResendMs, at most MaxResends times), frames received bytes and
// queues every received command but confirmations for the main thread.
// Each pass writes every due resend and every queued command in one send;
// its wait for data ends as soon as a command is queued.
//
// It owns the pending list; the engine owns the thread and releases it from
// the main thread (Terminate, then wait).
#pragma once

#include "protocol/QorCommand.h"

#include <QThread>
#include <QByteArray>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace qor {

class TQorClient;

class TQorTcpThread : public QThread {
public:
    struct PendingEntry {
        std::unique_ptr<TQorCommand> Command;
        int64_t TimeLeftMs;
        int ResendsLeft;
    };

    explicit TQorTcpThread(TQorClient *client);

    // Asks the loop to end after its current pass. Unlike Qt's interruption
    // flag it stays readable after the thread has finished, so the main
    // thread can tell a stopping thread from a running one.
    void Terminate() { m_terminate = true; }
    bool Terminating() const { return m_terminate.load(); }

    // Passes of the loop so far (tests wait for whole passes).
    int64_t Passes() const { return m_passes.load(); }
    int PendingCount() const { return m_pendingCount.load(); }

protected:
    void run() override;

private:
    void SendStep(int64_t elapsedMs);
    void ReceiveStep();
    // Drops the pending entry with this stamp, if any, and records the confirmation.
    void Confirm(double stamp);

    TQorClient *m_client;
    std::deque<PendingEntry> m_pending; // oldest first
    QByteArray m_out;                   // one pass's bytes to send
    std::atomic<bool> m_terminate{false};
    std::atomic<int64_t> m_passes{0};
    std::atomic<int> m_pendingCount{0};
};

} // namespace qor
