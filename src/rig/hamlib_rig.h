// The rig reached through Hamlib, on a worker thread of its own.
//
// Hamlib's calls block (a serial rig's time-outs and retries, a rigctld
// that does not answer), so none of them runs on the program's loop. The
// worker owns the Hamlib handle and nothing else: it takes requests from a
// small locked queue (the open at start, at most one tune, at most one
// read of the frequency: a newer tune replaces the waiting one), and hands
// results back through a queue the main loop drains. After each result it
// calls `wake`, which must be safe from any thread: it ends the platform's
// idle wait so that the result is shown at once. It never touches the
// screen or any state of the program.
//
// A rig that cannot be opened, or stops answering, is closed and opened
// again at the next request. A tune to a spot without a split turns off a
// split the program set before, so that the rig does not go on sending on
// the last spot's transmit frequency.
//
// At the end the worker is asked to stop; if it is still held in a Hamlib
// call, it is left to finish alone (its state is shared with it, not
// owned by this object), so that leaving the program never waits on a
// rig's time-outs.
#pragma once

#include "rig/rig_control.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace molven::rig {

// A rig on the command line: a Hamlib model number, and optionally the
// device (a serial device, or host:port of a rigctld) and the line speed.
struct RigSettings {
    int model = 0;
    std::string device;
    int speed = 0;  // 0: the model's own
};

// A model Hamlib knows, for --rig-list.
struct RigModel {
    int model = 0;
    std::string maker;
    std::string name;
};
// Every model, by number.
std::vector<RigModel> knownRigModels();

class HamlibRig final : public RigControl {
public:
    // Starts the worker, which opens the rig at once.
    HamlibRig(RigSettings settings, std::function<void()> wake);
    ~HamlibRig() override;
    HamlibRig(const HamlibRig&) = delete;
    HamlibRig& operator=(const HamlibRig&) = delete;

    void requestTune(const TuneRequest& tune) override;
    void requestFrequency() override;
    std::optional<RigResult> takeResult() override;
    std::string name() const override;

    // The worker's state, shared with it.
    struct Shared;

private:
    RigSettings settings_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace molven::rig
