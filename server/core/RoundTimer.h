// The clock of a room's game phases. The server uses a Qt single-shot timer;
// tests use one that never fires and end each phase by hand, so a whole game
// runs in milliseconds without sleeping.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

namespace qor::server
{

class RoundTimer
{
  public:
    virtual ~RoundTimer() = default;
    virtual void start(int ms, std::function<void()> onExpired) = 0;
    virtual void stop() = 0;
    virtual int remainingMs() const = 0;
};

using RoundTimerFactory = std::function<std::unique_ptr<RoundTimer>()>;

// Main thread only.
class QtRoundTimer : public RoundTimer
{
  public:
    QtRoundTimer();
    void start(int ms, std::function<void()> onExpired) override;
    void stop() override;
    int remainingMs() const override;

  private:
    QTimer m_timer;
    std::function<void()> m_onExpired;
};

// Never fires: remainingMs counts down the set length from a frozen clock.
class ManualRoundTimer : public RoundTimer
{
  public:
    void start(int ms, std::function<void()>) override { m_ms = ms; }
    void stop() override { m_ms = 0; }
    int remainingMs() const override { return m_ms; }

  private:
    int m_ms = 0;
};

} // namespace qor::server
