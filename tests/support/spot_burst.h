// Bursts of distinct DX spots as a node sends them, and what the spot log
// made of them: each spot carries its number in the remark, so a test can
// tell whether every spot was logged, once and in order.
#pragma once

#include "support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace molven::testing {

// Spot `n` as the node sends it (79 bytes): frequency 14025.0 in columns
// 16 to 25, the remark "n" and seven digits from column 40, "Z", BEL, BEL,
// CR, LF.
inline std::string spotLine(std::size_t n) {
    char line[96];
    std::snprintf(line, sizeof line, "DX de K1ABC:     14025.0  DL1XYZ       n%07zu%23s1234Z\a\a\r\n", n, "");
    return line;
}

// A spot in the node's user format as the screen shows it (no bells, no
// line end): "DX de SPOTTER:" with the frequency ending in column 24, the
// call from column 27, the remark from 40 and the time from 71.
inline std::string userSpotLine(std::string_view spotter, std::string_view kilohertz, std::string_view call,
                                std::string_view remark, std::string_view time) {
    std::string line = "DX de " + std::string(spotter) + ":";
    line.resize(std::max(line.size(), 24 - kilohertz.size()), ' ');
    line += std::string(kilohertz) + "  " + std::string(call);
    line.resize(39, ' ');
    line += remark;
    line.resize(70, ' ');
    return line + std::string(time);
}

// Spots from `first` on, together at least `bytes` long.
inline std::string spotBurst(std::size_t bytes, std::size_t first = 0) {
    std::string burst;
    for (std::size_t n = first; burst.size() < bytes; ++n) burst += spotLine(n);
    return burst;
}

inline std::size_t spotsIn(std::size_t bytes) { return (bytes + spotLine(0).size() - 1) / spotLine(0).size(); }

// The spot numbers in DXINFO.DAT, in the file's order (-1 for a record
// without one).
inline std::vector<long> loggedSpotNumbers(const TempFolder& folder) {
    const std::string log = folder.read("DXINFO.DAT");
    std::vector<long> numbers;
    for (std::size_t at = 0; at + 80 <= log.size(); at += 80) {
        const std::string record = log.substr(at, 80);
        const std::size_t mark = record.find(" n");
        numbers.push_back(mark == std::string::npos ? -1 : std::strtol(record.c_str() + mark + 2, nullptr, 10));
    }
    return numbers;
}

// True when `numbers` are exactly first, first + 1, ... for `count` spots.
inline bool allInOrder(const std::vector<long>& numbers, std::size_t count, std::size_t first = 0) {
    if (numbers.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (numbers[i] != static_cast<long>(first + i)) return false;
    }
    return true;
}

}  // namespace molven::testing
