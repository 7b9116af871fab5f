#include "rig/hamlib_rig.h"

#include <hamlib/rig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace molven::rig {

namespace {

// Results kept for the loop; when it falls this far behind the oldest go.
constexpr std::size_t resultLimit = 16;

struct ErrorText {
    int code;
    std::string_view text;
};
// Hamlib's codes in a few words each: its own texts run on over lines.
constexpr std::array<ErrorText, 10> errorTexts = {{
    {RIG_EINVAL, "invalid value"},
    {RIG_ECONF, "bad configuration"},
    {RIG_ENOMEM, "out of memory"},
    {RIG_ENIMPL, "not implemented"},
    {RIG_ETIMEOUT, "no answer"},
    {RIG_EIO, "input/output error"},
    {RIG_EPROTO, "protocol error"},
    {RIG_ERJCTED, "command refused"},
    {RIG_ENAVAIL, "not available"},
    {RIG_ENTARGET, "VFO not targetable"},
}};

std::string errorText(int code) {
    const int positive = code < 0 ? -code : code;
    for (const ErrorText& e : errorTexts) {
        if (e.code == positive) return std::string(e.text);
    }
    return "error " + std::to_string(positive);
}

// Errors that mean the rig is gone (or was never there), not that it
// refused what it was asked.
bool lostRig(int code) {
    const int positive = code < 0 ? -code : code;
    return positive == RIG_ETIMEOUT || positive == RIG_EIO || positive == RIG_EPROTO || positive == RIG_EINTERNAL ||
           positive == RIG_EARG || positive == RIG_EDOM;
}

// The Hamlib modes to try for `mode`, best first; none for keep. The data
// mode is the rig's packet mode on the upper sideband, else the upper
// sideband itself (a rig without a data mode takes the tones there).
std::array<rmode_t, 2> hamlibModes(RigMode mode) {
    switch (mode) {
    case RigMode::cw: return {RIG_MODE_CW, RIG_MODE_NONE};
    case RigMode::usb: return {RIG_MODE_USB, RIG_MODE_NONE};
    case RigMode::lsb: return {RIG_MODE_LSB, RIG_MODE_NONE};
    case RigMode::data: return {RIG_MODE_PKTUSB, RIG_MODE_USB};
    case RigMode::keep: return {RIG_MODE_NONE, RIG_MODE_NONE};
    }
    return {RIG_MODE_NONE, RIG_MODE_NONE};
}

RigResult resultOf(RigResult::Kind kind) {
    RigResult result;
    result.kind = kind;
    return result;
}

}  // namespace

struct HamlibRig::Shared {
    std::mutex lock;
    std::condition_variable work;
    bool stop = false;
    bool busy = false;
    bool openWaiting = true;  // the open at start
    std::optional<TuneRequest> tuneWaiting;
    bool readWaiting = false;
    std::deque<RigResult> results;
    std::function<void()> wake;

    // The wake is called under the lock: once the owner has said stop
    // (under it too), no wake reaches the platform it may no longer have.
    void post(RigResult result) {
        const std::lock_guard<std::mutex> hold(lock);
        results.push_back(std::move(result));
        while (results.size() > resultLimit) results.pop_front();
        if (wake && !stop) wake();
    }
};

namespace {

// The Hamlib handle and what the worker does with it; lives on the worker.
class RigSession {
public:
    explicit RigSession(const RigSettings& settings) : settings_(settings) {}
    ~RigSession() { close(); }
    RigSession(const RigSession&) = delete;
    RigSession& operator=(const RigSession&) = delete;

    // Opens the rig unless it is open; the reason when that failed.
    std::optional<std::string> open() {
        if (rig_) return std::nullopt;
        RIG* rig = rig_init(static_cast<rig_model_t>(settings_.model));
        if (!rig) return "model " + std::to_string(settings_.model) + " not known";
        if (!settings_.device.empty()) {
            rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), settings_.device.c_str());
        }
        if (settings_.speed > 0) {
            rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(settings_.speed).c_str());
        }
        const int opened = rig_open(rig);
        if (opened != RIG_OK) {
            rig_cleanup(rig);
            return errorText(opened);
        }
        rig_ = rig;
        splitOn_ = false;
        return std::nullopt;
    }

    void close() {
        if (!rig_) return;
        rig_close(rig_);
        rig_cleanup(rig_);
        rig_ = nullptr;
    }

    RigResult tune(const TuneRequest& tune) {
        RigResult result = resultOf(RigResult::Kind::tuneFailed);
        result.tune = tune;
        if (auto failed = open()) {
            result.failure = RigResult::Failure::notReached;
            result.reason = *failed;
            return result;
        }
        const int set = rig_set_freq(rig_, RIG_VFO_CURR, static_cast<freq_t>(tune.hertz));
        if (set != RIG_OK) {
            result.failure = lostRig(set) ? RigResult::Failure::notReached : RigResult::Failure::refusedFrequency;
            result.reason = errorText(set);
            if (lostRig(set)) close();
            return result;
        }
        result.kind = RigResult::Kind::tuned;
        setMode(tune.mode, result);
        setSplit(tune.splitHertz, result);
        return result;
    }

    RigResult readFrequency() {
        RigResult result = resultOf(RigResult::Kind::frequencyFailed);
        if (auto failed = open()) {
            result.reason = *failed;
            return result;
        }
        freq_t hertz = 0;
        const int read = rig_get_freq(rig_, RIG_VFO_CURR, &hertz);
        if (read != RIG_OK) {
            result.reason = errorText(read);
            if (lostRig(read)) close();
            return result;
        }
        result.kind = RigResult::Kind::frequency;
        result.hertz = std::llround(hertz);
        return result;
    }

private:
    void setMode(RigMode mode, RigResult& result) {
        for (const rmode_t wanted : hamlibModes(mode)) {
            if (wanted == RIG_MODE_NONE) return;
            if (rig_set_mode(rig_, RIG_VFO_CURR, wanted, RIG_PASSBAND_NOCHANGE) == RIG_OK) {
                result.mode = rig_strrmode(wanted);
                return;
            }
        }
        result.modeRefused = true;
    }

    void setSplit(std::optional<std::int64_t> split, RigResult& result) {
        const rig_caps* caps = rig_->caps;
        const bool canSplit = caps->set_split_vfo && caps->set_split_freq;
        if (!split) {
            // The last spot's split must not outlive it.
            if (splitOn_ && canSplit) rig_set_split_vfo(rig_, RIG_VFO_CURR, RIG_SPLIT_OFF, RIG_VFO_CURR);
            splitOn_ = false;
            return;
        }
        if (!canSplit) {
            result.splitUnsupported = true;
            return;
        }
        // Receive on the current VFO (A), send on the other (B), as the
        // rigs with two VFOs split.
        const int on = rig_set_split_vfo(rig_, RIG_VFO_CURR, RIG_SPLIT_ON, RIG_VFO_B);
        const int set = on == RIG_OK ? rig_set_split_freq(rig_, RIG_VFO_CURR, static_cast<freq_t>(*split)) : on;
        if (set != RIG_OK) {
            result.splitUnsupported = true;
            return;
        }
        splitOn_ = true;
        result.splitSet = true;
    }

    RigSettings settings_;
    RIG* rig_ = nullptr;
    bool splitOn_ = false;
};

// The worker: waits for requests and runs them in the order open, tune,
// read, until it is told to stop.
void runWorker(const std::shared_ptr<HamlibRig::Shared>& shared, const RigSettings& settings) {
    RigSession session(settings);
    std::unique_lock<std::mutex> hold(shared->lock);
    for (;;) {
        shared->work.wait(
            hold, [&] { return shared->stop || shared->openWaiting || shared->tuneWaiting || shared->readWaiting; });
        if (shared->stop) return;
        const bool openNow = std::exchange(shared->openWaiting, false);
        const std::optional<TuneRequest> tune = std::exchange(shared->tuneWaiting, std::nullopt);
        const bool readNow = std::exchange(shared->readWaiting, false);
        shared->busy = true;
        hold.unlock();
        if (openNow) {
            auto failed = session.open();
            RigResult result = resultOf(failed ? RigResult::Kind::notReached : RigResult::Kind::opened);
            if (failed) result.reason = *failed;
            shared->post(std::move(result));
        }
        if (tune) shared->post(session.tune(*tune));
        if (readNow) shared->post(session.readFrequency());
        hold.lock();
        shared->busy = false;
    }
}

int collectModel(const rig_caps* caps, rig_ptr_t data) {
    auto* models = static_cast<std::vector<RigModel>*>(data);
    models->push_back({static_cast<int>(caps->rig_model), caps->mfg_name ? caps->mfg_name : "",
                       caps->model_name ? caps->model_name : ""});
    return 1;  // go on
}

}  // namespace

std::vector<RigModel> knownRigModels() {
    rig_set_debug(RIG_DEBUG_NONE);
    rig_load_all_backends();
    std::vector<RigModel> models;
    rig_list_foreach(collectModel, &models);
    std::sort(models.begin(), models.end(), [](const RigModel& a, const RigModel& b) { return a.model < b.model; });
    return models;
}

HamlibRig::HamlibRig(RigSettings settings, std::function<void()> wake)
    : settings_(std::move(settings)), shared_(std::make_shared<Shared>()) {
    // Hamlib writes its debugging to standard error, which is the
    // operator's terminal here.
    rig_set_debug(RIG_DEBUG_NONE);
    shared_->wake = std::move(wake);
    worker_ = std::thread(runWorker, shared_, settings_);
}

HamlibRig::~HamlibRig() {
    std::unique_lock<std::mutex> hold(shared_->lock);
    shared_->stop = true;
    const bool busy = shared_->busy;
    hold.unlock();
    shared_->work.notify_one();
    if (busy) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void HamlibRig::requestTune(const TuneRequest& tune) {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->tuneWaiting = tune;
    }
    shared_->work.notify_one();
}

void HamlibRig::requestFrequency() {
    {
        const std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->readWaiting = true;
    }
    shared_->work.notify_one();
}

std::optional<RigResult> HamlibRig::takeResult() {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->results.empty()) return std::nullopt;
    RigResult result = std::move(shared_->results.front());
    shared_->results.pop_front();
    return result;
}

std::string HamlibRig::name() const {
    std::string text = std::to_string(settings_.model);
    if (!settings_.device.empty()) text += " " + settings_.device;
    return text;
}

}  // namespace molven::rig
