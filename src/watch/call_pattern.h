// A call pattern of the watch list, and the calls of a spot it is held
// against.
//
// A pattern is a call in letters, digits and "/", with a "*" for any run of
// characters allowed before it, after it or both: "VP8PJ" is that call
// alone, "3Y0*" every call that begins with 3Y0, "*/MM" every call that
// ends in /MM, "*KH0*" every call that holds KH0. A "*" inside a call, and
// a pattern of "*" alone, are no pattern. Patterns and calls are compared
// in upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace molven::watch {

struct CallPattern {
    enum class Shape : std::uint8_t {
        whole,   // the call itself
        prefix,  // the call begins with `text`
        suffix,  // the call ends with `text`
        inside,  // the call holds `text`
    };
    Shape shape = Shape::whole;
    std::string text;  // upper case, without its "*"
    bool operator==(const CallPattern&) const = default;
};

// Why a text is no pattern.
enum class PatternFault : std::uint8_t {
    none,
    starAlone,     // "*" alone (or "**")
    starInside,    // a "*" inside the call
    badCharacter,  // a sign that is no letter, digit or "/"
};

// The pattern written as `written`; nothing, with `fault` saying why, when
// it is none.
std::optional<CallPattern> parseCallPattern(std::string_view written, PatternFault& fault);

// Whether `call` (upper case) matches.
bool callMatches(const CallPattern& pattern, std::string_view call);

// The call without a trailing "-" and digits, the form in which nodes
// give a spotter's login (DL1ABC-12 is DL1ABC).
std::string_view withoutSsid(std::string_view call);

// Whether a spot's call is the operator's own: the same call, without
// its "-" SSID, alone or as one part between "/" (N0CALL/P, VP8/N0CALL).
// `own` is upper case without an SSID; an empty `own` matches nothing.
bool isOwnCall(std::string_view call, std::string_view own);

}  // namespace molven::watch
