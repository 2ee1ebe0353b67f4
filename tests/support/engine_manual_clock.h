// A clock that tests advance by hand: the engine's resend and idle intervals
// then pass in no real time. Sleeping yields for a moment without moving
// the clock. Thread-safe.
#pragma once

#include "engine/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qor::test {

class ManualClock : public Clock {
public:
    int64_t nowMs() const override { return m_now.load(); }
    void sleepMs(int) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    void advance(int64_t ms) { m_now += ms; }

private:
    std::atomic<int64_t> m_now{1000000};
};

} // namespace qor::test
