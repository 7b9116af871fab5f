// The watch list's index: short texts (calls, their prefixes and suffixes,
// country names) to the entries that list them, in the order they were
// listed. The hash is the text table's (base/text_table.h), which a
// caller works out one character at a time.
//
// The table also knows the first two characters of its keys (a bit for
// each pair, by the six low bits of each character, which tell the
// letters, digits and "/" of a call apart): a text that begins with no
// such pair begins no key, and the look-ups of its beginnings are saved.
#pragma once

#include "base/text_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace molven::watch {

class KeyTable {
public:
    using Indexes = std::vector<std::uint32_t>;

    // `index` is listed under `key` (after those listed before).
    void add(std::string_view key, std::uint32_t index) {
        table_.valueFor(key).push_back(index);
        if (key.size() < 2) {
            anyShortKey_ = true;
        } else {
            const std::size_t pair = base::charPairOf(key[0], key[1]);
            pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
        }
    }
    // The indexes listed under `key`, whose hash is `hash`; none when none are.
    const Indexes* find(std::string_view key, std::uint64_t hash) const { return table_.find(key, hash); }
    const Indexes* find(std::string_view key) const { return table_.find(key); }
    bool empty() const { return table_.empty(); }

    // False when no key can be a beginning of `text` (true may still find none).
    bool mayBegin(std::string_view text) const {
        if (anyShortKey_) return true;
        if (text.size() < 2) return false;
        const std::size_t pair = base::charPairOf(text[0], text[1]);
        return (pairs_[pair / 64] >> (pair % 64) & 1) != 0;
    }

private:
    base::TextTable<Indexes> table_;
    std::array<std::uint64_t, base::charPairCount / 64> pairs_{};  // a bit for each first pair of a key
    bool anyShortKey_ = false;                                     // a key of one character (or none)
};

}  // namespace molven::watch
