// The demo node's stream through the decoding chain: every kind of record
// it sends comes out as a shown (and, for spots and WWV, logged) record.
// Built once the decoding chain and its test rig are part of the tree.
#if __has_include("support/decode_rig.h")
#include "platform/demo_node.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::serial {
namespace {

// Counts the records in the node's raw text by their line prefixes, feeds the same text to the
// rig, and then requires equal counts among the shown lines and in the logs.
TEST(DemoStream, DecodesIntoRecordsOfEveryKind) {
    testing::DecodeRig rig;
    ASSERT_EQ(rig.prepare(), std::nullopt);
    std::uint64_t state = 7;
    platform::DemoNode node({}, [&](std::uint32_t range) {
        // The fixed seed makes each run draw the same numbers. The shift drops the low bits, which
        // repeat soonest in such a generator, and range 0 must not reach the modulo.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return range == 0 ? 0u : static_cast<std::uint32_t>((state >> 33) % range);
    });
    platform::DateTime time;
    time.year = 2026;
    time.month = 12;
    time.day = 22;
    time.hour = 4;
    node.connect(0);
    for (char c : std::string("N0CALL\r")) node.type(static_cast<std::uint8_t>(c), time);
    // Login output is fed but not counted, so a spot or bulletin in it would upset the equalities
    // below.
    rig.feed(node.takeOutput());

    int spots = 0, wwv = 0, all = 0, local = 0;
    for (int ms = 0; ms <= 8 * 60000; ms += 100) {
        time.minute = static_cast<std::uint16_t>(ms / 60000);
        node.advance(static_cast<std::uint64_t>(ms), time);
        std::string out = node.takeOutput();
        // Only text ended by \r\n is counted; a tail without it still reaches the rig.
        for (std::size_t start = 0, end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string_view line(out.data() + start, end - start);
            // Both wire forms add to one count, because a decoded PC11 record is expected on
            // screen as "DX de " too.
            if (line.starts_with("DX de ") || line.starts_with("PC11^")) ++spots;
            if (line.starts_with("WWV de ") || line.starts_with("\aWWV de ") || line.starts_with("PC23^")) ++wwv;
            if (line.starts_with("To ALL de ") || (line.starts_with("PC12^") && line.find("^ ^") != line.npos)) ++all;
            if (line.starts_with("To LOCAL de ")) ++local;
        }
        rig.feed(out);
    }
    ASSERT_LT(rig.shownLines().size(), 400u);
    int shownSpots = 0, shownWwv = 0, shownAll = 0, shownLocal = 0;
    for (const std::string& line : rig.shownLines()) {
        if (line.starts_with("DX de ")) ++shownSpots;
        if (line.starts_with("WWV de ")) ++shownWwv;
        if (line.starts_with("To ALL de ")) ++shownAll;
        if (line.starts_with("To LOCAL de ")) ++shownLocal;
    }
    // Without these minimums, a silent node would pass the equalities as 0 == 0.
    EXPECT_GT(spots, 50);
    EXPECT_GT(wwv, 0);
    EXPECT_GT(all, 0);
    EXPECT_GT(local, 0);
    EXPECT_EQ(shownSpots, spots);
    EXPECT_EQ(shownWwv, wwv);
    EXPECT_EQ(shownAll, all);
    EXPECT_EQ(shownLocal, local);
    EXPECT_EQ(static_cast<int>(rig.loggedTexts(logs::LogFile::DxInfo).size()), spots);
    EXPECT_EQ(static_cast<int>(rig.loggedTexts(logs::LogFile::WwvInfo).size()), wwv);
}

}  // namespace
}  // namespace molven::serial
#endif
