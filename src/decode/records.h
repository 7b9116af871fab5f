// The kinds of record the node stream carries, and the history of the last
// 20 accepted records that the duplicate filter reads.
//
// Kinds 2, 4 and 6 are node frames; the others are user-format lines. The
// numbers are those of the marker table and are relied on by the spot list
// (colours) and by logging (which file).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace molven::decode {

enum class RecordKind : std::uint8_t {
    None = 0,
    DxLine = 1,       // "DX de "
    DxFrame = 2,      // "PC11^"
    WwvBellLine = 3,  // BEL "WWV de"
    WwvFrame = 4,     // "PC23^"
    AllLine = 5,      // "To ALL de "
    AnnFrame = 6,     // "PC12^"
    LocalLine = 7,    // "To LOCAL de "
    WwvLine = 8,      // "WWV de "
};

constexpr bool isNodeFrame(RecordKind kind) {
    return kind == RecordKind::DxFrame || kind == RecordKind::WwvFrame || kind == RecordKind::AnnFrame;
}

// The last 20 accepted records, slot 0 the newest, all empty at start-up.
// Slots keep their storage, so pushing allocates nothing once warm.
struct RecentRecords {
    static constexpr std::size_t slotCount = 20;
    std::array<std::string, slotCount> slots;

    bool contains(std::string_view record) const {
        return std::any_of(slots.begin(), slots.end(), [&](const std::string& s) { return s == record; });
    }
    // The oldest slot drops out; the others move one place down.
    void push(std::string_view record) {
        std::rotate(slots.rbegin(), slots.rbegin() + 1, slots.rend());
        slots[0].assign(record);
    }
    void clear() {
        for (auto& s : slots) s.clear();
    }
};

}  // namespace molven::decode
