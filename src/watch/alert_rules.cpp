#include "watch/alert_rules.h"

#include "base/ascii.h"

namespace molven::watch {

void AlertRules::setOwnCall(std::string_view call) {
    ownCall_.clear();
    for (char c : withoutSsid(call)) ownCall_.push_back(base::upperAscii(c));
}

AlertReason AlertRules::alertFor(const SpotFields& spot) const {
    if (!ownCall_.empty()) {
        std::string call;
        std::string spotter;
        for (char c : spot.call) call.push_back(base::upperAscii(c));
        for (char c : spot.spotter) spotter.push_back(base::upperAscii(c));
        if (isOwnCall(call, ownCall_) || isOwnCall(spotter, ownCall_)) return AlertReason::ownCall;
    }
    return list_.matches(spot) ? AlertReason::watchEntry : AlertReason::none;
}

}  // namespace molven::watch
