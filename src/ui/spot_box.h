// Alt-S (with a rig): the small box that sends the operator's own spot to
// the node. Three fields: the frequency in kHz (filled with the rig's
// frequency once the rig has told it, unless the operator typed there
// first; empty while the rig does not answer), the DX call and a remark.
// Tab, Down and Up go from field to field; Backspace takes back the last
// character. Enter sends "DX <kHz> <call> <remark>" when the frequency is
// a frequency and the call a plausible call (rig/spot_tuning.h); otherwise
// the box says which is wrong and stays. Esc (or a right click) sends
// nothing.
#pragma once

#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace molven::ui {

struct SpotBoxParts {
    // The rig's frequency as kHz text ("14025.0") once it is read, "" when
    // it could not be; empty while the rig has not answered.
    std::function<std::optional<std::string>()> takeFrequency;
    // Sends the line to the node; false when it could not go (the link is down).
    std::function<bool(std::string_view line)> send;
};

// The box over the main screen, restored when it closes; the line sent,
// or nothing.
std::optional<std::string> runSpotBox(Screen& screen, platform::Platform& platform,
                                      const config::MessageTable& messages, const SpotBoxParts& parts);

// What is wrong with the fields, if anything.
enum class SpotProblem : std::uint8_t { none, frequency, call };

// The line the box sends for these fields; empty when one is wrong
// (`problem` says which).
std::optional<std::string> spotLineToSend(std::string_view kilohertz, std::string_view call, std::string_view remark,
                                          SpotProblem& problem);

}  // namespace molven::ui
