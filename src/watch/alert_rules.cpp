/*
 * Decides whether a spot alerts and why. mayAlert is the cheap first test on the unread line, and
 * alertFor gives the verdict from the fields. The own call is tested before the watch list, so a
 * spot that meets both gives ownCall.
 */
#include "watch/alert_rules.h"

#include "base/ascii.h"
#include "base/caseless_search.h"

#include <algorithm>
#include <array>
#include <string>

namespace molven::watch {

void AlertRules::setOwnCall(std::string_view call) {
    ownCall_.clear();
    for (char c : withoutSsid(call)) ownCall_.push_back(base::upperAscii(c));
}

namespace {

// Whether `call`, in any letter case, is the operator's own (`own`, upper case).
bool isOwnCallInAnyCase(std::string_view call, std::string_view own) {
    // A call shorter than the own call cannot hold it as a part, so no upper-case copy is made.
    if (call.size() < own.size()) return false;
    std::array<char, 64> buffer{};
    std::string longer;
    char* upper = buffer.data();
    // Up to 64 characters fit the stack buffer; only a longer call needs a string.
    if (call.size() > buffer.size()) {
        longer.resize(call.size());
        upper = longer.data();
    }
    std::transform(call.begin(), call.end(), upper, base::upperAscii);
    return isOwnCall({upper, call.size()}, own);
}

}  // namespace

bool AlertRules::mayAlert(std::string_view line) const {
    return !list_.empty() || (!ownCall_.empty() && base::holdsInAnyCase(line, ownCall_));
}

AlertReason AlertRules::alertFor(const SpotFields& spot) const {
    if (!ownCall_.empty() && (isOwnCallInAnyCase(spot.call, ownCall_) || isOwnCallInAnyCase(spot.spotter, ownCall_))) {
        return AlertReason::ownCall;
    }
    return list_.matches(spot) ? AlertReason::watchEntry : AlertReason::none;
}

}  // namespace molven::watch
