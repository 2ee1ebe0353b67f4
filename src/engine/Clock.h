// Time as the engine sees it: a monotonic millisecond count and a pause.
// The engine never reads the system clock for its intervals (resends, idle
// sleeps), so tests drive them with a manual clock.
#pragma once

#include <cstdint>

namespace qor {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual int64_t nowMs() const = 0;
    // Pauses the calling thread for about ms milliseconds.
    virtual void sleepMs(int ms) = 0;
};

// The real clock (steady_clock and a real sleep). Thread-safe.
class SteadyClock : public Clock {
public:
    int64_t nowMs() const override;
    void sleepMs(int ms) override;
};

// The process-wide real clock.
Clock &steadyClock();

} // namespace qor
