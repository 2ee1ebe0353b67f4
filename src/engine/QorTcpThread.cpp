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
        if (!idle && !Terminating() && m_client->LastError().isEmpty() && !m_client->StopRequested())
            guarded([&] { ReceiveStep(); });
        if (idle || m_client->StopRequested())
            clock.sleepMs(m_client->Timings.IdleSleepMs);
        ++m_passes;
    }
    m_pending.clear();
    m_pendingCount = 0;
}

void TQorTcpThread::SendStep(int64_t elapsedMs)
{
    const TQorTimings &t = m_client->Timings;
    for (size_t i = m_pending.size(); i-- > 0;) {
        PendingEntry &entry = m_pending[i];
        entry.TimeLeftMs -= elapsedMs;
        if (entry.TimeLeftMs > 0)
            continue;
        entry.TimeLeftMs = t.ResendMs;
        if (--entry.ResendsLeft < 0) {
            m_client->LogLine(QStringLiteral("no confirmation on cmd:[%1]").arg(entry.Command->Code()));
            m_pending.erase(m_pending.begin() + qsizetype(i));
            m_pendingCount = int(m_pending.size());
        } else {
            m_client->SendNow(*entry.Command);
        }
    }

    if (std::unique_ptr<TQorCommand> command = m_client->OutboundQueue().Take()) {
        TQorCommand &sent = *command;
        m_pending.push_back({std::move(command), t.ResendMs, t.MaxResends});
        m_pendingCount = int(m_pending.size());
        m_client->SendNow(sent);
    }
}

void TQorTcpThread::ReceiveStep()
{
    std::unique_ptr<TQorCommand> command = m_client->ReadCommand(m_client->Timings.ReadWaitMs);
    if (!command)
        return;
    if (!command->IsCode(uint8_t(ServerCode::Confirmation))) {
        m_client->InboundQueue().Push(std::move(command));
        return;
    }
    const double confirmed = command->ConfirmedStamp();
    for (size_t i = m_pending.size(); i-- > 0;) {
        if (m_pending[i].Command->Stamp() == confirmed) {
            m_client->SetLastConfirmedStamp(confirmed);
            m_pending.erase(m_pending.begin() + qsizetype(i));
            m_pendingCount = int(m_pending.size());
            break;
        }
    }
}

} // namespace qor
