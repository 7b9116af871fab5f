/*
 * Keeps lists of indexes under text keys in an open-addressed hash table, with a bitmap beside it
 * that answers many failed look-ups without touching a slot. Adding grows the table first, then
 * takes the key's slot and sets its hash's bit. Slots, count and bitmap must change together, or
 * look-ups lose keys.
 */
#include "watch/key_table.h"

namespace molven::watch {

namespace {

constexpr std::size_t smallestTable = 16;

}  // namespace

void KeyTable::add(std::string_view key, std::uint32_t index) {
    // At most half the slots fill, so probing always meets an empty one: with 16 slots, `used_` 8
    // gives 18 > 16 and doubles them.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hashOf(key);
    Slot& slot = slotFor(key, hash);
    if (!slot.used) {
        slot.used = true;
        slot.hash = hash;
        slot.key = std::string(key);
        ++used_;
    }
    slot.indexes.push_back(index);
    seen_[seenBit(hash) / 64] |= std::uint64_t{1} << (seenBit(hash) % 64);
}

const KeyTable::Indexes* KeyTable::find(std::string_view key, std::uint64_t hash) const {
    if (used_ == 0) return nullptr;
    const std::size_t bit = seenBit(hash);
    // A clear bit proves the key absent; a set one may be another key's.
    if ((seen_[bit / 64] >> (bit % 64) & 1) == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.used) return nullptr;
        if (slot.hash == hash && slot.key == key) return &slot.indexes;
    }
}

// The slot of `key`, or the empty one where it goes; the table has one.
KeyTable::Slot& KeyTable::slotFor(std::string_view key, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (!slot.used || (slot.hash == hash && slot.key == key)) return slot;
    }
}

void KeyTable::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? smallestTable : old.size() * 2);
    seen_.assign(slots_.size() / 4, 0);  // 16 bits a slot
    for (Slot& slot : old) {
        if (!slot.used) continue;
        seen_[seenBit(slot.hash) / 64] |= std::uint64_t{1} << (seenBit(slot.hash) % 64);
        // The key's view is read before the move empties it.
        slotFor(slot.key, slot.hash) = std::move(slot);
    }
}

}  // namespace molven::watch
