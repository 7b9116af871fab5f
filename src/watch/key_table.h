// A table from short texts (calls, their prefixes and suffixes) to the
// entries of the watch list that list them, made for the look-ups of
// every spot: open addressing with linear probing in one array, and the
// FNV-1a hash, which a caller works out one character at a time, so that
// the hashes of all prefixes of a call cost one pass over it. Most texts
// looked up are in no entry: a bit array of 16 bits a slot, small enough
// to stay in the processor's nearest cache, turns most of them away before
// the slots are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molven::watch {

class KeyTable {
public:
    using Indexes = std::vector<std::uint32_t>;

    static constexpr std::uint64_t emptyHash = 14695981039346656037ull;
    static constexpr std::uint64_t hashStep(std::uint64_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    static constexpr std::uint64_t hashOf(std::string_view text) {
        std::uint64_t hash = emptyHash;
        for (char c : text) hash = hashStep(hash, c);
        return hash;
    }

    // `index` is listed under `key` (after those listed before).
    void add(std::string_view key, std::uint32_t index);
    // The indexes listed under `key`, whose hash is `hash`; none when none are.
    const Indexes* find(std::string_view key, std::uint64_t hash) const;
    const Indexes* find(std::string_view key) const { return find(key, hashOf(key)); }
    bool empty() const { return used_ == 0; }

private:
    struct Slot {
        bool used = false;
        std::uint64_t hash = 0;
        std::string key;
        Indexes indexes;
    };
    Slot& slotFor(std::string_view key, std::uint64_t hash);
    void grow();

    // The bit of a hash in `seen_`: from bits of the hash other than those
    // that choose the slot.
    std::size_t seenBit(std::uint64_t hash) const { return (hash >> 32) & (seen_.size() * 64 - 1); }

    std::vector<Slot> slots_;          // a power of two, at most half of them used
    std::vector<std::uint64_t> seen_;  // one bit set for each key's hash
    std::size_t used_ = 0;
};

}  // namespace molven::watch
