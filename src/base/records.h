// The kinds of record the node stream carries, and the history of the last
// 20 accepted records that the duplicate filter reads.
//
// The kind numbers are those of the marker table, in its search order; the
// spot list colours a record by whether its kind is a node frame, and the
// logs choose their file by kind (WCY reports go to none).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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
    WcyLine = 9,      // "WCY de "
};

// The frames nodes pass to each other ("PC11^", "PC23^", "PC12^"), as
// against the user-format lines a node writes for its users.
constexpr bool isNodeFrame(RecordKind kind) {
    return kind == RecordKind::DxFrame || kind == RecordKind::WwvFrame || kind == RecordKind::AnnFrame;
}

// A 64-bit hash of a text, the same for equal texts: each word of eight
// bytes times its own odd constant, summed (the products do not wait for
// each other), then the length, then mixed. Two texts with different
// hashes differ; equal hashes decide nothing by themselves.
inline std::uint64_t textHash(std::string_view text) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    std::uint64_t sum = text.size();
    std::uint64_t factor = k;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        sum += word * factor;
        factor += 2 * k;  // odd plus even: every factor is odd
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        sum += word * factor;
    }
    sum ^= sum >> 29;
    sum *= k;
    return sum ^ (sum >> 32);
}

// The last 20 accepted records, slot 1 the newest, all empty at start-up.
// The slots are a ring: a push moves where slot 1 is instead of moving the
// texts, and reuses the storage of the dropped slot 20. Beside each slot
// its textHash: a record whose hash matches no slot's is no repeat without
// a single compare, and only a matching hash leads to the full compare
// that decides.
class RecentRecords {
public:
    static constexpr std::size_t slotCount = 20;

    RecentRecords() {
        for (auto& s : ring_) s.reserve(80);
        hashes_.fill(textHash({}));
    }
    // Slot n, from 1 (newest) to 20 (oldest).
    const std::string& slot(std::size_t n) const { return ring_[(newest_ + n - 1) % slotCount]; }
    bool contains(std::string_view record) const { return contains(record, textHash(record)); }
    // The same, for a record whose textHash the caller has (the record
    // path looks a record up and then pushes it, with one hash).
    bool contains(std::string_view record, std::uint64_t hash) const {
        for (std::size_t i = 0; i < slotCount; ++i) {
            if (hashes_[i] == hash && ring_[i] == record) return true;
        }
        return false;
    }
    // Slot 20 drops out, every other slot moves one place on, slot 1 := record.
    void push(std::string_view record) { push(record, textHash(record)); }
    void push(std::string_view record, std::uint64_t hash) {
        newest_ = (newest_ + slotCount - 1) % slotCount;
        ring_[newest_].assign(record);
        hashes_[newest_] = hash;
    }
    void clear() {
        for (auto& s : ring_) s.clear();
        hashes_.fill(textHash({}));
    }

private:
    std::array<std::string, slotCount> ring_;
    std::array<std::uint64_t, slotCount> hashes_{};
    std::size_t newest_ = 0;
};

}  // namespace molven::base
