// The watch list's index: short texts (calls, their prefixes and suffixes,
// country names) to the entries that list them, in the order they were
// listed. The hash is the text table's (base/text_table.h), which a
// caller works out one character at a time.
#pragma once

#include "base/text_table.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace molven::watch {

class KeyTable {
public:
    using Indexes = std::vector<std::uint32_t>;

    static constexpr std::uint64_t emptyHash = base::emptyKeyHash;
    static constexpr std::uint64_t hashStep(std::uint64_t hash, char c) { return base::keyHashStep(hash, c); }
    static constexpr std::uint64_t hashOf(std::string_view text) { return base::keyHash(text); }

    // `index` is listed under `key` (after those listed before).
    void add(std::string_view key, std::uint32_t index) { table_.valueFor(key).push_back(index); }
    // The indexes listed under `key`, whose hash is `hash`; none when none are.
    const Indexes* find(std::string_view key, std::uint64_t hash) const { return table_.find(key, hash); }
    const Indexes* find(std::string_view key) const { return table_.find(key); }
    bool empty() const { return table_.empty(); }

private:
    base::TextTable<Indexes> table_;
};

}  // namespace molven::watch
