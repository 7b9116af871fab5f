#include "platform/linux/speaker.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace molven::platform {

namespace {

constexpr std::int16_t amplitude = 8000;  // about a quarter of full scale
constexpr unsigned latencyMicroseconds = 100000;

// alsa-lib reports failures on stderr unless a handler takes them. It must
// be a plain variadic function.
void quietAlsa(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    (void)fmt;
}

}  // namespace

void Speaker::PcmClose::operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }

Speaker::Speaker(std::string device) : device_(std::move(device)) {}

Speaker::~Speaker() = default;

bool Speaker::open() {
    if (pcm_) return true;
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    pcm_.reset(pcm);
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1,
                           latencyMicroseconds) < 0) {
        pcm_.reset();
        return false;
    }
    return true;
}

bool Speaker::start(std::uint16_t hertz, std::uint16_t milliseconds) {
    if (!open()) return false;
    snd_pcm_state_t state = snd_pcm_state(pcm_.get());
    // After the last tone drained (or the device ran dry) the stream must be
    // made ready again; a stream still playing the tail of the last tone
    // simply continues with this one.
    if (state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_RUNNING) {
        if (snd_pcm_prepare(pcm_.get()) < 0) {
            pcm_.reset();
            return false;
        }
    }
    hertz_ = hertz;
    frame_ = 0;
    frameCount_ = static_cast<std::uint64_t>(milliseconds) * sampleRate / 1000;
    feed();
    return true;
}

void Speaker::feed() {
    if (!pcm_) return;
    std::array<std::int16_t, 1024> samples{};
    while (frame_ < frameCount_) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), frameCount_ - frame_));
        for (std::size_t i = 0; i < n; ++i) {
            // Which half period sample frame_+i falls in: 2 * hertz half
            // periods per second. A pitch of 0 is silence.
            std::uint64_t half = (frame_ + i) * 2 * hertz_ / sampleRate;
            samples[i] = static_cast<std::int16_t>(hertz_ == 0 ? 0 : (half % 2 == 0 ? amplitude : -amplitude));
        }
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_.get(), samples.data(), n);
        if (written == -EAGAIN) return;
        // After a suspend the stream is prepared again (at the next feed it
        // plays on) rather than resumed: snd_pcm_recover would wait, in
        // steps of a second, until the device is back.
        if (written == -ESTRPIPE) {
            if (snd_pcm_prepare(pcm_.get()) < 0) pcm_.reset();
            return;
        }
        if (written < 0) {
            if (snd_pcm_recover(pcm_.get(), static_cast<int>(written), 1) < 0) {
                pcm_.reset();
                return;
            }
            continue;
        }
        frame_ += static_cast<std::uint64_t>(written);
        if (static_cast<std::size_t>(written) < n) return;
    }
}

void Speaker::finish() {
    if (!pcm_) return;
    // What is queued plays out; the stream then runs dry and is prepared
    // again by the next tone. A tone that follows at once joins seamlessly.
    frameCount_ = frame_;
}

}  // namespace molven::platform
