#include "media/AudioSilentOutput.h"

#include "media/AudioMixer.h"

#include <chrono>
#include <vector>

namespace qor {

namespace {

// The block a sound device typically asks for at a time.
constexpr size_t kBlockFrames = 1024;

} // namespace

SilentAudioOutput::~SilentAudioOutput()
{
    close();
}

bool SilentAudioOutput::open(AudioMixer &mixer, int rate, std::string &error)
{
    close();
    if (rate <= 0) {
        error = "invalid mix rate";
        return false;
    }
    m_stopping = false;
    m_thread = std::thread([this, &mixer, rate] { run(mixer, rate); });
    return true;
}

void SilentAudioOutput::close()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SilentAudioOutput::run(AudioMixer &mixer, int rate)
{
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(kBlockFrames * 2);
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBlockFrames) / double(rate)));
    // Each block is due a period after the one before, whatever the
    // scheduler does, so the mix keeps the pace of the clock.
    auto due = Clock::now();
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        lock.unlock();
        mixer.render(block.data(), kBlockFrames);
        lock.lock();
        due += period;
        m_wake.wait_until(lock, due, [this] { return m_stopping; });
    }
}

} // namespace qor
