// The PC speaker as an ALSA playback stream: a square wave of the asked
// pitch, 16-bit mono.
//
// The stream is opened on the first tone and kept open. Playing never
// blocks: `start` queues what the device takes at once and `feed` tops it
// up while the caller waits out the tone by the clock, so interrupts go on
// being delivered while a tone sounds. A device that cannot be opened makes
// every tone silent (the caller still waits its duration); alsa-lib's error
// lines are silenced, since they would scribble over the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// ALSA's own name for its stream handle, declared here so that only
// speaker.cpp includes ALSA.
struct _snd_pcm;  // NOLINT(bugprone-reserved-identifier)

namespace molven::platform {

class Speaker {
public:
    static constexpr unsigned sampleRate = 22050;

    // `device` is an ALSA PCM name ("default", "hw:0", "file:FILE=...").
    explicit Speaker(std::string device);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Begins a tone; false when there is no sound device (the tone is silent).
    bool start(std::uint16_t hertz, std::uint16_t milliseconds);
    // Gives the device more of the current tone, as much as it takes now.
    void feed();
    // Ends the current tone: what is queued plays out, the rest is dropped.
    void finish();

private:
    struct PcmClose {
        void operator()(_snd_pcm* pcm) const;
    };

    bool open();

    std::string device_;
    std::unique_ptr<_snd_pcm, PcmClose> pcm_;
    std::uint16_t hertz_ = 0;
    std::uint64_t frame_ = 0;       // frames of the current tone produced so far
    std::uint64_t frameCount_ = 0;  // frames of the whole tone
};

}  // namespace molven::platform
