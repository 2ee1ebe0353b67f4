// Where the sound goes on a machine that has nowhere to play it (no sound
// server, no sound card): a thread of ours pulls the mix in real time and
// drops it, so the program runs silently and every sound still takes its
// time to finish, as on a device. It does the job of SDL's "dummy" driver
// without loading SDL and the thirty-odd libraries SDL brings.
//
// Opened and closed on the main thread; the mixer is pulled on the
// output's own thread.
#pragma once

#include "media/AudioOutput.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qor {

class SilentAudioOutput final : public AudioOutput {
public:
    SilentAudioOutput() = default;
    ~SilentAudioOutput() override;
    SilentAudioOutput(const SilentAudioOutput &) = delete;
    SilentAudioOutput &operator=(const SilentAudioOutput &) = delete;

    bool open(AudioMixer &mixer, int rate, std::string &error) override;
    void close() override;
    bool isOpen() const override { return m_thread.joinable(); }
    std::string driverName() const override { return "dummy"; }

private:
    void run(AudioMixer &mixer, int rate);

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace qor
