/*
 * Backs the Clock interface with std::chrono's steady clock and a real sleep, and shares one
 * instance across the process.
 */
#include "engine/Clock.h"

#include <chrono>
#include <thread>

namespace qor {

int64_t SteadyClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(int ms)
{
    // Zero or negative ms returns at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock &steadyClock()
{
    static SteadyClock clock;
    return clock;
}

} // namespace qor
