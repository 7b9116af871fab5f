// The benchmarks decode as the program runs with `--call N0CALL`, as an
// operator runs it (the call is also the node's login): every line end and
// every marker is checked for talk to the call, and every spot for the
// call, which alerts. The benchmarks' node sends no talk to it and no spot
// of it.
#pragma once

#include "../tests/support/decode_rig.h"

#include <string>
#include <string_view>

namespace molven::bench {

inline constexpr std::string_view operatorCall = "N0CALL";

// The call given to the rig's decoder and alerts, with WATCH.TXT (when the
// rig's folder holds one) read as the program reads it; false when it was
// refused.
inline bool giveOperatorCall(testing::DecodeRig& rig) {
    rig.assembler.setOperatorCall(std::string(operatorCall));
    return !rig.alerts.readWatchFiles(rig.folder.path(), operatorCall, false, rig.messages);
}

}  // namespace molven::bench
