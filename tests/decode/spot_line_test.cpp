// Where a spot line's fields stand: as many places right of their usual
// columns as the spotter's ":" stands past column 15.
#include "decode/spot_line.h"

#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::decode {
namespace {

using testing::columns;

TEST(SpotLine, FieldsMoveAsFarAsTheSpotterColonStandsPastColumn15) {
    struct Case {
        const char* name;
        std::string line;
        std::size_t offset;
    };
    // The text "DX de " fills six columns, so a spotter of n characters puts its colon in column n
    // + 7: eight characters reach column 15 and give 0, nine give 1, thirteen reach column 20 and
    // give 5. A colon in column 21 or further right does not count, and the offset falls back to
    // 0, as it does for a line without a colon and for an empty one.
    const Case cases[] = {
        {"5-character spotter", columns({{1, "DX de K2INJ:"}, {18, "14025.0"}}), 0},
        {"8-character spotter: the colon in column 15", columns({{1, "DX de DL1ABC-1:"}, {19, "7005.0"}}), 0},
        {"9 characters (VE3/G4ABC)", columns({{1, "DX de VE3/G4ABC:"}, {20, "7005.0"}}), 1},
        {"9 characters (DL1ABC-12)", columns({{1, "DX de DL1ABC-12:"}, {20, "7005.0"}}), 1},
        {"12 characters", columns({{1, "DX de VE7ABC/VE3XX:"}, {23, "7005.0"}}), 4},
        {"13 characters: the time still ends in column 80", columns({{1, "DX de VE3/G4ABC/QRP:"}, {24, "7005.0"}}), 5},
        {"a colon further right is no spotter's", columns({{1, "DX de K2INJ"}, {18, "14025.0"}, {40, "SSB: up"}}), 0},
        {"no colon", columns({{1, "DX de K2INJ"}, {18, "14025.0"}}), 0},
        {"the colon in column 21", columns({{1, "DX de VE3/G4ABC/QRP1:"}}), 0},
        {"an empty line", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spotFieldOffset(c.line), c.offset);
        const SpotColumns at = spotColumns(c.line);
        // At the largest offset here, 5, the four columns are 21, 32, 45 and 76, so a
        // five-character time such as 2323Z ends in column 80.
        EXPECT_EQ(at.frequency, 16 + c.offset);
        EXPECT_EQ(at.call, 27 + c.offset);
        EXPECT_EQ(at.remark, 40 + c.offset);
        EXPECT_EQ(at.time, 71 + c.offset);
    }
}

}  // namespace
}  // namespace molven::decode
