/*
 * Turns written patterns into a text and a shape, matches calls against them, and recognises the
 * operator's own call. Parsing takes the outer stars off and keeps them as the shape, so
 * callMatches needs one plain comparison for each shape.
 */
#include "watch/call_pattern.h"

#include "base/ascii.h"

#include <algorithm>

namespace molven::watch {

namespace {

bool callCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

}  // namespace

std::optional<CallPattern> parseCallPattern(std::string_view written, PatternFault& fault) {
    std::string text;
    for (char c : written) text.push_back(base::upperAscii(c));
    CallPattern pattern;
    const bool before = text.starts_with('*');
    // The first star goes before the end is looked at, so the star of "*" is not counted twice.
    // "*KH0*" becomes KH0 with shape inside, while "*", "**" and an empty text all end up empty
    // and are refused below.
    if (before) text.erase(0, 1);
    const bool after = text.ends_with('*');
    if (after) text.pop_back();
    if (text.empty()) {
        fault = PatternFault::starAlone;
        return std::nullopt;
    }
    if (text.find('*') != std::string::npos) {
        fault = PatternFault::starInside;
        return std::nullopt;
    }
    if (!std::all_of(text.begin(), text.end(), callCharacter)) {
        fault = PatternFault::badCharacter;
        return std::nullopt;
    }
    if (before && after) {
        pattern.shape = CallPattern::Shape::inside;
    } else if (before) {
        pattern.shape = CallPattern::Shape::suffix;
    } else if (after) {
        pattern.shape = CallPattern::Shape::prefix;
    }
    pattern.text = std::move(text);
    return pattern;
}

bool callMatches(const CallPattern& pattern, std::string_view call) {
    switch (pattern.shape) {
    case CallPattern::Shape::whole: return call == pattern.text;
    case CallPattern::Shape::prefix: return call.starts_with(pattern.text);
    case CallPattern::Shape::suffix: return call.ends_with(pattern.text);
    case CallPattern::Shape::inside: return call.find(pattern.text) != std::string_view::npos;
    }
    return false;
}

std::string_view withoutSsid(std::string_view call) {
    const auto dash = call.rfind('-');
    // A dash at either end marks no SSID: "-12" and "DL1ABC-" come back whole, as does "DL1ABC-A"
    // by the digit test below.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == call.size()) return call;
    const std::string_view ssid = call.substr(dash + 1);
    if (!std::all_of(ssid.begin(), ssid.end(), [](char c) { return c >= '0' && c <= '9'; })) return call;
    return call.substr(0, dash);
}

bool isOwnCall(std::string_view call, std::string_view own) {
    if (own.empty()) return false;
    call = withoutSsid(call);
    while (!call.empty()) {
        const auto slash = call.find('/');
        // Whole parts are compared, so N0CALLX is not N0CALL. For VP8/N0CALL the first round tests
        // VP8 and the second N0CALL; with no slash left, substr takes the whole rest, so the last
        // part is tested before the loop ends.
        if (call.substr(0, slash) == own) return true;
        if (slash == std::string_view::npos) break;
        call.remove_prefix(slash + 1);
    }
    return false;
}

}  // namespace molven::watch
