/*
 * Runs the reader loop of one connection. Each pass measures the time since the previous one.
 * Unless an error is pending or a stop was asked, SendStep writes due resends and newly queued
 * commands in one send. ReceiveStep then reads frames, matches confirmations against the pending
 * list and hands the rest to the client's inbound queue. An exception from either step becomes the
 * client's LastError, and later passes then idle with IdleSleepMs sleeps until it is cleared. The
 * pending list and m_out are used only from run(); Passes and PendingCount are atomics for other
 * threads.
 */
#include "engine/QorTcpThread.h"

#include "engine/QorClient.h"
#include "engine/QorError.h"

#include <exception>

namespace qor {

TQorTcpThread::TQorTcpThread(TQorClient *client) : m_client(client)
{
    setObjectName(QStringLiteral("qor_client_tcp_thread"));
}

void TQorTcpThread::run()
{
    Clock &clock = m_client->clock();
    // elapsed covers the whole previous pass, including its sleeps and read wait, so resend timers
    // run down in real time.
    int64_t last = clock.nowMs();
    while (!Terminating()) {
        const int64_t now = clock.nowMs();
        const int64_t elapsed = now - last;
        last = now;
        const bool idle = !m_client->LastError().isEmpty() || m_client->StopRequested();

        // Any failure becomes LastError; the thread then idles until the
        // main thread has taken it.
        auto guarded = [this](auto step) {
            try {
                step();
            } catch (const QorError &e) {
                m_client->SetLastError(e.message());
            } catch (const std::exception &e) {
                m_client->SetLastError(QString::fromLocal8Bit(e.what()));
            }
        };
        if (!idle && !Terminating())
            guarded([&] { SendStep(elapsed); });
        // A failure or stop raised during SendStep skips the receive in the same pass.
        if (!idle && !Terminating() && m_client->LastError().isEmpty() && !m_client->StopRequested())
            guarded([&] { ReceiveStep(); });
        // A busy pass does not sleep; its pace comes from the read wait inside ReceiveStep.
        if (idle || m_client->StopRequested())
            clock.sleepMs(m_client->Timings.IdleSleepMs);
        ++m_passes;
    }
    // Commands still unconfirmed when the loop ends are dropped without ReportDropped.
    m_pending.clear();
    m_pendingCount = 0;
}

void TQorTcpThread::SendStep(int64_t elapsedMs)
{
    const TQorTimings &t = m_client->Timings;
    m_out.resize(0);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        PendingEntry &entry = *it;
        entry.TimeLeftMs -= elapsedMs;
        if (entry.TimeLeftMs > 0) {
            ++it;
            continue;
        }
        entry.TimeLeftMs = t.ResendMs;
        // With ResendMs 7000 and MaxResends 10, a command is resent as ResendsLeft falls from 10
        // to 0. The eleventh expiry takes it to -1 and drops it, about 77 s after the first send,
        // after 11 sends in all.
        if (--entry.ResendsLeft < 0) {
            m_client->LogLine(QStringLiteral("no confirmation on cmd:[%1]").arg(entry.Command->Code()));
            m_client->ReportDropped(entry.Command->Code());
            it = m_pending.erase(it);
        } else {
            entry.Command->AppendWire(m_out); // the same Stamp again
            ++it;
        }
    }
    // New commands go after the resends in the same buffer, so one send carries both.
    for (std::unique_ptr<TQorCommand> &command : m_client->OutboundQueue().TakeAll()) {
        command->AppendWire(m_out);
        m_pending.push_back({std::move(command), t.ResendMs, t.MaxResends});
    }
    m_pendingCount = int(m_pending.size());
    if (!m_out.isEmpty())
        m_client->SendWire(m_out);
}

void TQorTcpThread::ReceiveStep()
{
    // Every frame already received is handled in this pass; only the first
    // read waits.
    constexpr int kMaxFramesPerPass = 4096;
    ReceivedQueue &inbound = m_client->InboundQueue();
    if (inbound.Full()) {
        // The main thread is far behind: the server waits (TCP holds the
        // rest) rather than memory growing without bound.
        m_client->clock().sleepMs(m_client->Timings.ReadWaitMs);
        return;
    }
    std::vector<std::unique_ptr<TQorCommand>> received;
    // n counts every frame, confirmations included. Capping a pass at kMaxFramesPerPass lets the
    // next pass, and its sends, follow a flood after at most 4096 frames.
    std::unique_ptr<TQorCommand> command = m_client->ReadCommand(m_client->Timings.ReadWaitMs);
    for (int n = 1; command; ++n) {
        // Confirmations end here and never reach the main thread.
        if (command->IsCode(uint8_t(ServerCode::Confirmation)))
            Confirm(command->ConfirmedStamp());
        else
            received.push_back(std::move(command));
        command = n < kMaxFramesPerPass ? m_client->ReadBuffered() : nullptr;
    }
    if (!received.empty()) {
        // The whole batch gets one receive time, taken after the reads.
        inbound.PushAll(received, m_client->clock().nowMs());
        m_client->WakeTick();
    }
}

// Searches from the oldest entry. A stamp that is not pending, already confirmed or dropped, is
// ignored and not recorded.
void TQorTcpThread::Confirm(double stamp)
{
    // Stamps are unique; confirmations mostly come in sending order.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->Command->Stamp() == stamp) {
            m_client->SetLastConfirmedStamp(stamp);
            m_pending.erase(it);
            m_pendingCount = int(m_pending.size());
            return;
        }
    }
}

} // namespace qor
