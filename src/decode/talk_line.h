// Talk addressed to the operator: the line a node sends when another
// station talks to this one. Such a line is shown on a spot-list line of
// its own and is never taken as a record, whatever marker its text holds.
//
// A line is talk when it begins (after any BELs) with the head
//     [ "To " ] CALL " de " FROM [ STAMP ] [ " " ] ":"
// where CALL is the operator's call (letter case ignored), FROM 1 to 12
// letters, digits, "/" or "-", and STAMP " <" four digits "Z>" or " " four
// digits "Z". So "N0CALL de K2INJ: hi", "N0CALL de K2INJ <1234Z>: hi",
// "N0CALL de K2INJ 1234Z : hi" and "To N0CALL de K2INJ: hi" are talk;
// the node's prompt "N0CALL de GB7TST 21-Dec-2026 2323Z dxspider >" is
// not, nor is talk to another call or a head that does not begin the line.
// Without an operator's call no line is talk.
#pragma once

#include "base/ascii.h"

#include <cstddef>
#include <string_view>

namespace molven::decode {

// Talk is shown cut to the width of a spot-list line.
inline constexpr std::size_t talkWidth = 80;
inline constexpr std::size_t longestTalkSender = 12;

namespace talk {

using base::upperAscii;
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isSenderChar(char c) {
    return isDigit(c) || (upperAscii(c) >= 'A' && upperAscii(c) <= 'Z') || c == '/' || c == '-';
}

// Four digits at `at` and `after` right behind them.
constexpr bool stampAt(std::string_view line, std::size_t at, std::string_view after) {
    if (line.size() < at + 4 + after.size()) return false;
    for (std::size_t i = at; i < at + 4; ++i) {
        if (!isDigit(line[i])) return false;
    }
    return line.substr(at + 4, after.size()) == after;
}

}  // namespace talk

// Whether `line` begins with the head of talk to `call`, up to its ":".
constexpr bool beginsWithTalkHead(std::string_view line, std::string_view call) {
    if (call.empty()) return false;
    std::size_t at = 0;
    while (at < line.size() && line[at] == '\a') ++at;
    const auto takes = [&](std::string_view text) {
        if (line.substr(at, text.size()) != text) return false;
        at += text.size();
        return true;
    };
    takes("To ");
    if (line.size() - at < call.size()) return false;
    for (char c : call) {
        if (base::upperAscii(line[at++]) != base::upperAscii(c)) return false;
    }
    if (!takes(" de ")) return false;
    const std::size_t sender = at;
    while (at < line.size() && talk::isSenderChar(line[at])) ++at;
    if (at == sender || at - sender > longestTalkSender) return false;
    if (line.substr(at, 2) == " <" && talk::stampAt(line, at + 2, "Z>")) {
        at += 8;
    } else if (line.substr(at, 1) == " " && talk::stampAt(line, at + 1, "Z")) {
        at += 6;
    }
    takes(" ");
    return takes(":");
}

}  // namespace molven::decode
