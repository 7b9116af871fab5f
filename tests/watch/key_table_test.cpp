// The key table of the watch list: every key listed is found with its
// indexes in the order they were added, through growth of the table, and
// texts that are no key (a prefix of one, one character more) are not;
// and a text is turned away by its first two characters only when no key
// begins with them.
#include "watch/key_table.h"

#include "base/text_table.h"

#include <gtest/gtest.h>

#include <string>

namespace molven::watch {
namespace {

TEST(KeyTable, KeysFoundThroughGrowthOthersNot) {
    KeyTable table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("K1ABC"), nullptr);
    const auto key = [](int n) { return "K" + std::to_string(n) + "X"; };
    for (int n = 0; n < 2000; ++n) table.add(key(n), static_cast<std::uint32_t>(n));
    table.add(key(7), 5000);  // a second entry of the same key
    EXPECT_FALSE(table.empty());
    for (int n = 0; n < 2000; ++n) {
        const KeyTable::Indexes* found = table.find(key(n));
        ASSERT_NE(found, nullptr) << key(n);
        const KeyTable::Indexes expected =
            n == 7 ? KeyTable::Indexes{7, 5000} : KeyTable::Indexes{static_cast<std::uint32_t>(n)};
        EXPECT_EQ(*found, expected) << key(n);
        EXPECT_EQ(table.find(key(n) + "Y"), nullptr);
        EXPECT_EQ(table.find(key(n).substr(0, key(n).size() - 1)), nullptr);
    }
    // The hash made a character at a time is the table's.
    std::uint64_t hash = base::emptyKeyHash;
    for (char c : key(42)) hash = base::keyHashStep(hash, c);
    EXPECT_EQ(hash, base::keyHash(key(42)));
    EXPECT_NE(table.find(key(42), hash), nullptr);
}

TEST(KeyTable, TurnsAwayTextsByTheirFirstTwoCharacters) {
    KeyTable table;
    EXPECT_FALSE(table.mayBegin("VP8PJ"));
    table.add("VP8", 0);
    table.add("/MM", 1);
    for (const char* text : {"VP8", "VP8PJ", "VP", "/MM", "/M/DL1ABC"}) EXPECT_TRUE(table.mayBegin(text)) << text;
    // Every other pair of the letters, digits and "/" of a call, and the texts too short for one.
    const std::string signs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";
    for (char first : signs) {
        for (char second : signs) {
            const std::string pair{first, second};
            if (pair == "VP" || pair == "/M") continue;
            EXPECT_FALSE(table.mayBegin(pair + "X")) << pair;
        }
    }
    EXPECT_FALSE(table.mayBegin("V"));
    EXPECT_FALSE(table.mayBegin(""));
    // A key of one character may begin any text.
    table.add("K", 2);
    EXPECT_TRUE(table.mayBegin("ZZ9ZZ"));
    EXPECT_TRUE(table.mayBegin("Z"));
}

}  // namespace
}  // namespace molven::watch
