// The kinds of record the node stream carries, and the history of the last
// 20 accepted records that the duplicate filter reads.
//
// The kind numbers are those of the marker table, in its search order; the
// spot list colours a record by whether its kind is a node frame, and the
// logs choose their file by kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace molven::base {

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

// The frames nodes pass to each other ("PC11^", "PC23^", "PC12^"), as
// against the user-format lines a node writes for its users.
constexpr bool isNodeFrame(RecordKind kind) {
    return kind == RecordKind::DxFrame || kind == RecordKind::WwvFrame || kind == RecordKind::AnnFrame;
}

// The last 20 accepted records, slot 1 the newest, all empty at start-up.
// The slots are a ring: a push moves where slot 1 is instead of moving the
// texts, and reuses the storage of the dropped slot 20.
class RecentRecords {
public:
    static constexpr std::size_t slotCount = 20;

    RecentRecords() {
        for (auto& s : ring_) s.reserve(80);
    }
    // Slot n, from 1 (newest) to 20 (oldest).
    const std::string& slot(std::size_t n) const { return ring_[(newest_ + n - 1) % slotCount]; }
    bool contains(std::string_view record) const {
        return std::any_of(ring_.begin(), ring_.end(), [&](const std::string& s) { return s == record; });
    }
    // Slot 20 drops out, every other slot moves one place on, slot 1 := record.
    void push(std::string_view record) {
        newest_ = (newest_ + slotCount - 1) % slotCount;
        ring_[newest_].assign(record);
    }
    void clear() {
        for (auto& s : ring_) s.clear();
    }

private:
    std::array<std::string, slotCount> ring_;
    std::size_t newest_ = 0;
};

}  // namespace molven::base
