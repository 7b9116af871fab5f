// The fields the watch list looks at, from a display line (as the node
// wrote it, or as a frame became it) and from a spot log record.
#include "watch/spot_fields.h"

#include "base/blanks.h"
#include "support/decode_rig.h"

#include <gtest/gtest.h>

namespace molven::watch {
namespace {

using testing::columns;

// Holds what one case expects. An empty text stands for a field the line does not have, and band 0
// goes with a line that yields no fields at all.
struct Expected {
    std::string_view frequency, call, spotter, time, remark;
    int band;
};

// Uses EXPECT, not ASSERT, so one wrong field does not hide the others of the same case.
void expectFields(const SpotFields& f, const Expected& e) {
    EXPECT_EQ(f.frequency, e.frequency);
    EXPECT_EQ(f.call, e.call);
    EXPECT_EQ(f.spotter, e.spotter);
    EXPECT_EQ(f.time, e.time);
    EXPECT_EQ(f.remark, e.remark);
    EXPECT_EQ(f.band, e.band);
}

TEST(SpotFields, OfDisplayLines) {
    // Each pair is a column, counted from 1, and the text put there. In the first case "14025.0"
    // from column 18 ends in 24; with the longer spotter "7005.0" from 20 ends in 25, and call,
    // remark and time start one column later too.
    const struct {
        const char* name;
        std::string line;
        Expected fields;
    } cases[] = {
        {"usual columns",
         columns({{1, "DX de K2INJ:"}, {18, "14025.0"}, {27, "VP8PJ"}, {40, "up 2  cw"}, {71, "2323Z"}}),
         {"14025.0", "VP8PJ", "K2INJ", "2323Z", "up 2  cw", 5}},
        {"a 9-character spotter moves the fields right",
         columns({{1, "DX de VE3/G4ABC:"}, {20, "7005.0"}, {28, "K5XYZ"}, {41, "cq contest"}, {72, "0759Z"}}),
         {"7005.0", "K5XYZ", "VE3/G4ABC", "0759Z", "cq contest", 3}},
        {"a 3 cm frequency from column 15",
         columns({{1, "DX de K2INJ:"}, {15, "10368100.0"}, {27, "DL1ABC"}, {71, "0001Z"}}),
         {"10368100.0", "DL1ABC", "K2INJ", "0001Z", "", 23}},
        {"a line without a spotter's colon has no fields",
         columns({{1, "DX de K2INJ 14025.0 VP8PJ"}}),
         {"", "", "", "", "", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFields(spotFieldsOfLine(c.line), c.fields);
        // What matching reads: the same call, spotter and band, the remark
        // with its blanks, and no time.
        const SpotFields matching = spotFieldsForMatching(c.line, c.fields.band);
        // The frequency is not compared here. The band was handed to the function by the caller,
        // so the check on it shows that it comes back unchanged.
        EXPECT_EQ(matching.call, c.fields.call);
        EXPECT_EQ(matching.spotter, c.fields.spotter);
        EXPECT_EQ(base::trimBlanks(matching.remark), c.fields.remark);
        EXPECT_EQ(matching.band, c.fields.band);
        EXPECT_EQ(matching.time, "");
    }
}

TEST(SpotFields, OfLogRecords) {
    // The frequencies end in column 9 and the calls start in column 12, in the short record too.
    // The closing ">" stands in column 79, so a longer spotter starts further left: 73 for
    // <K2INJ>, 69 for <VE3/G4ABC>.
    const struct {
        const char* name;
        std::string text;
        Expected fields;
    } cases[] = {
        {"a record of the log",
         columns({{3, "14025.0"}, {12, "VP8PJ"}, {24, "21-Dec-26"}, {34, "2323Z"}, {40, "up 2 cw"}, {73, "<K2INJ>"}},
                 79),
         {"14025.0", "VP8PJ", "K2INJ", "2323Z", "up 2 cw", 5}},
        {"a long spotter ends the remark",
         columns({{4, "5357.0"}, {12, "N0CALL"}, {24, "21-Dec-26"}, {34, "0001Z"}, {40, "ft8"}, {69, "<VE3/G4ABC>"}},
                 79),
         {"5357.0", "N0CALL", "VE3/G4ABC", "0001Z", "ft8", 14}},
        {"a short record", "   7005.0  K1ABC", {"7005.0", "K1ABC", "", "", "", 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFields(spotFieldsOfLogRecord(c.text), c.fields);
    }
}

}  // namespace
}  // namespace molven::watch
