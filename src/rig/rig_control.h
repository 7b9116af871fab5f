// The rig as the program's loop sees it: requests go out at once and never
// wait; what the rig made of them comes back later as results, which the
// main loop takes at its drain points.
//
// A newer tune replaces one still waiting for the rig (the operator wants
// the spot clicked last, not every spot on the way). A rig that could not
// be opened is tried again at the next request.
#pragma once

#include "rig/spot_tuning.h"

#include <cstdint>
#include <optional>
#include <string>

namespace molven::rig {

struct RigResult {
    enum class Kind : std::uint8_t {
        opened,           // the rig answered as it was opened
        notReached,       // opening it failed (`reason`)
        tuned,            // `tune` set (`mode` as the rig took it)
        tuneFailed,       // `tune` not set (`reason`)
        frequency,        // the rig's frequency, read (`hertz`)
        frequencyFailed,  // it could not be read (`reason`)
    };
    Kind kind = Kind::opened;
    TuneRequest tune;
    // The mode the rig took ("CW", "PKTUSB"); empty when it was left, or
    // the rig refused it (then `modeRefused`).
    std::string mode;
    bool modeRefused = false;
    // The transmit frequency was set apart; or the rig has no split, and
    // only the receive frequency was set.
    bool splitSet = false;
    bool splitUnsupported = false;
    std::int64_t hertz = 0;
    // Why a tune failed.
    enum class Failure : std::uint8_t { none, notReached, refusedFrequency };
    Failure failure = Failure::none;
    // Why opening or reading failed, in Hamlib's terms ("no answer").
    std::string reason;
};

class RigControl {
public:
    virtual ~RigControl() = default;
    // Go to `tune`; replaces a tune not yet begun.
    virtual void requestTune(const TuneRequest& tune) = 0;
    // Read the rig's frequency.
    virtual void requestFrequency() = 0;
    // The oldest result not yet taken; empty when none.
    virtual std::optional<RigResult> takeResult() = 0;
    // The rig as the operator named it: "2 127.0.0.1:4532".
    virtual std::string name() const = 0;
};

}  // namespace molven::rig
