#include "watch/alert_rules.h"

#include "base/ascii.h"
#include "base/byte_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace molven::watch {

void AlertRules::setOwnCall(std::string_view call) {
    ownCall_.clear();
    for (char c : withoutSsid(call)) ownCall_.push_back(base::upperAscii(c));
}

namespace {

// Whether `call`, in any letter case, is the operator's own (`own`, upper case).
bool isOwnCallInAnyCase(std::string_view call, std::string_view own) {
    if (call.size() < own.size()) return false;
    std::array<char, 64> buffer{};
    std::string longer;
    char* upper = buffer.data();
    if (call.size() > buffer.size()) {
        longer.resize(call.size());
        upper = longer.data();
    }
    std::transform(call.begin(), call.end(), upper, base::upperAscii);
    return isOwnCall({upper, call.size()}, own);
}

// Whether `text` holds `own` (upper case, not empty) in any letter case:
// the places of its first character are found a block at a time (in both
// cases), and only there is the rest compared.
bool holdsInAnyCase(std::string_view text, std::string_view own) {
    if (text.size() < own.size()) return false;
    const auto first = static_cast<std::uint8_t>(own.front());
    const auto lower = static_cast<std::uint8_t>(first >= 'A' && first <= 'Z' ? first + ('a' - 'A') : first);
    const base::ByteBlock firsts = base::blockOf(first);
    const base::ByteBlock lowers = base::blockOf(lower);
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t starts = text.size() - own.size() + 1;
    for (std::size_t done = 0; done < starts; done += base::blockBytes) {
        std::uint32_t at = base::passingInBlock(
            bytes, text.size(), done, 0,
            [&](const std::uint8_t* block) {
                const base::ByteBlock b = base::blockAt(block);
                return base::passedBytes((b == firsts) | (b == lowers));
            },
            [&](std::uint8_t b) { return b == first || b == lower; });
        for (; at != 0; at &= at - 1) {
            const std::size_t from = done + static_cast<std::size_t>(std::countr_zero(at));
            if (from >= starts) break;
            if (std::equal(own.begin() + 1, own.end(), text.begin() + static_cast<std::ptrdiff_t>(from + 1),
                           [](char wanted, char c) { return base::upperAscii(c) == wanted; })) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool AlertRules::mayAlert(std::string_view line) const {
    return !list_.empty() || (!ownCall_.empty() && holdsInAnyCase(line, ownCall_));
}

AlertReason AlertRules::alertFor(const SpotFields& spot) const {
    if (!ownCall_.empty() && (isOwnCallInAnyCase(spot.call, ownCall_) || isOwnCallInAnyCase(spot.spotter, ownCall_))) {
        return AlertReason::ownCall;
    }
    return list_.matches(spot) ? AlertReason::watchEntry : AlertReason::none;
}

}  // namespace molven::watch
