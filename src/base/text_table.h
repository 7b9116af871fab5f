// A table from short texts (calls, their prefixes and suffixes, country
// names) to a value, made for look-ups on every spot: open addressing with
// linear probing in one array, and the FNV-1a hash, which a caller can
// work out one character at a time, so that the hashes of all prefixes of
// a call cost one pass over it. Most texts looked up are in no table: a
// bit array of 16 bits a slot, small enough to stay in the processor's
// nearer caches, turns most of them away before a slot is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molven::base {

inline constexpr std::uint64_t emptyKeyHash = 14695981039346656037ull;

constexpr std::uint64_t keyHashStep(std::uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

constexpr std::uint64_t keyHash(std::string_view text) {
    std::uint64_t hash = emptyKeyHash;
    for (char c : text) hash = keyHashStep(hash, c);
    return hash;
}

// The first two characters of a call by the six low bits of each, which
// tell its letters, digits and "/" apart: an index below `charPairCount`.
inline constexpr std::size_t charPairCount = std::size_t{64} * 64;
constexpr std::size_t charPairOf(char first, char second) {
    return (static_cast<std::size_t>(first) & 63) << 6 | (static_cast<std::size_t>(second) & 63);
}

// A set of hashes that may give a wrong yes, never a wrong no: one bit a
// hash, chosen by bits of the hash other than those that choose a slot of
// the text table.
class HashSieve {
public:
    // `bits` a power of two, 64 or more.
    void reset(std::size_t bits) {
        words_.assign(bits / 64, 0);
        mask_ = bits - 1;
    }
    void add(std::uint64_t hash) {
        const std::size_t bit = bitOf(hash);
        words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool mayHold(std::uint64_t hash) const {
        if (words_.empty()) return false;
        const std::size_t bit = bitOf(hash);
        return (words_[bit / 64] >> (bit % 64) & 1) != 0;
    }

private:
    std::size_t bitOf(std::uint64_t hash) const { return (hash >> 32) & mask_; }

    std::vector<std::uint64_t> words_;
    std::size_t mask_ = 0;
};

template <class Value>
class TextTable {
public:
    // The value of `key`, made as `Value{}` when the key is new.
    Value& valueFor(std::string_view key) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const std::uint64_t hash = keyHash(key);
        Slot& slot = slotFor(key, hash);
        if (!slot.used) {
            slot.used = true;
            slot.hash = hash;
            slot.key = std::string(key);
            ++used_;
            seen_.add(hash);
        }
        return slot.value;
    }
    // `key` takes `value` unless it is in the table already.
    void addFirst(std::string_view key, Value value) {
        const std::size_t before = used_;
        Value& kept = valueFor(key);
        if (used_ != before) kept = std::move(value);
    }

    // The value of `key`, whose hash is `hash`; nothing when it is none.
    const Value* find(std::string_view key, std::uint64_t hash) const {
        if (!seen_.mayHold(hash)) return nullptr;
        for (std::size_t at = hash & slotMask_;; at = (at + 1) & slotMask_) {
            const Slot& slot = slots_[at];
            if (!slot.used) return nullptr;
            if (slot.hash == hash && slot.key == key) return &slot.value;
        }
    }
    const Value* find(std::string_view key) const { return find(key, keyHash(key)); }

    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }

private:
    struct Slot {
        bool used = false;
        std::uint64_t hash = 0;
        std::string key;
        Value value{};
    };
    static constexpr std::size_t smallestTable = 16;

    // The slot of `key`, or the empty one where it goes; the table has one.
    Slot& slotFor(std::string_view key, std::uint64_t hash) {
        for (std::size_t at = hash & slotMask_;; at = (at + 1) & slotMask_) {
            Slot& slot = slots_[at];
            if (!slot.used || (slot.hash == hash && slot.key == key)) return slot;
        }
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_ = std::vector<Slot>(old.empty() ? smallestTable : old.size() * 2);
        seen_.reset(slots_.size() * 16);  // 16 bits a slot
        slotMask_ = slots_.size() - 1;
        for (Slot& slot : old) {
            if (!slot.used) continue;
            seen_.add(slot.hash);
            slotFor(slot.key, slot.hash) = std::move(slot);
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most half of them used
    HashSieve seen_;           // each key's hash
    std::size_t used_ = 0;
    std::size_t slotMask_ = 0;
};

}  // namespace molven::base
