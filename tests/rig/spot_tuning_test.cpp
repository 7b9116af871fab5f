// What a spot tells the rig: frequency, mode, split, from the spot window's
// lines and the spot log's records.
#include "rig/spot_tuning.h"

#include <gtest/gtest.h>

#include <string>

namespace molven::rig {
namespace {

// A spot-window line with its fields at the nodes' columns: spotter and
// ":" from column 7, the frequency ending in column 24, the call from 27,
// the remark from 40 and the time from 71.
std::string spotLine(const std::string& spotter, const std::string& kilohertz, const std::string& call,
                     const std::string& remark) {
    std::string line = "DX de " + spotter + ":";
    line.resize(24 - kilohertz.size(), ' ');
    line += kilohertz;
    line.resize(26, ' ');
    line += call;
    line.resize(39, ' ');
    line += remark;
    line.resize(70, ' ');
    line += "1234Z";
    line.resize(80, ' ');
    return line;
}

TEST(SpotTuning, ModeFollowsTheFirstWordThatNamesOne) {
    struct Case {
        const char* remark;
        std::int64_t hertz;
        RigMode mode;
    };
    const Case cases[] = {
        {"CW 599 up 2", 14'025'000, RigMode::cw},
        {"cw", 7'003'000, RigMode::cw},
        {"SSB 59", 7'150'000, RigMode::lsb},  // below 10 MHz
        {"ssb", 9'999'999, RigMode::lsb},
        {"SSB", 10'000'000, RigMode::usb},  // from 10 MHz up
        {"SSB loud", 14'195'000, RigMode::usb},
        {"LSB on 20", 14'195'000, RigMode::lsb},  // as named, whatever the band
        {"USB", 3'750'000, RigMode::usb},
        {"FT8 -12dB from JO31", 14'074'000, RigMode::data},
        {"ft4", 7'047'500, RigMode::data},
        {"RTTY contest", 14'080'000, RigMode::data},
        {"PSK31 CQ", 14'070'000, RigMode::data},
        {"tnx QSO, CW now", 14'010'000, RigMode::cw},  // after other words
        {"FT8 then CW", 14'074'000, RigMode::data},    // the first one counts
        {"CWOPS member", 14'025'000, RigMode::keep},   // whole words only
        {"599 TNX", 14'025'000, RigMode::keep},
        {"", 14'025'000, RigMode::keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remark);
        EXPECT_EQ(modeOfRemark(c.remark, c.hertz), c.mode);
    }
}

TEST(SpotTuning, SplitFromUpDownAndQsx) {
    struct Case {
        const char* remark;
        std::optional<std::int64_t> split;
    };
    const std::int64_t spot = 14'025'000;
    // clang-format off
    const Case cases[] = {
        {"UP 2", 14'027'000},
        {"up2", 14'027'000},
        {"CW UP 1-3 pse", 14'026'000},  // the first number of a range
        {"UP 1.5", 14'026'500},
        {"DN 5", 14'020'000},
        {"down 3", 14'022'000},
        {"QSX 14195", 14'195'000},
        {"qsx14030.5", 14'030'500},
        {"QSX 14.210", 14'210'000},     // in MHz, near the spot
        {"UP", std::nullopt},           // no number
        {"UP 0", std::nullopt},
        {"UP 5000", std::nullopt},      // no split that wide
        {"QSX 195", std::nullopt},      // a bare offset names no frequency
        {"QSX 7.165", std::nullopt},    // MHz, but of another band
        {"UPDATE 5", std::nullopt},     // another word
        {"CW 599", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remark);
        EXPECT_EQ(splitOfRemark(c.remark, spot), c.split);
    }
}

TEST(SpotTuning, KilohertzBecomeExactHertz) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> hertz;
    };
    const Case cases[] = {
        {"14025.0", 14'025'000},      {"  7003.5 ", 7'003'500},    {"1834.1", 1'834'100}, {"144300.0", 144'300'000},
        {"10368100", 10'368'100'000}, {"", std::nullopt},          {"0.0", std::nullopt}, {"-7003.0", std::nullopt},
        {"14O25.0", std::nullopt},    {"12-Jan-25", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hertzOfKilohertz(c.text), c.hertz);
    }
    EXPECT_EQ(kilohertzText(14'025'000), "14025.0");
    EXPECT_EQ(kilohertzText(7'003'560), "7003.6");
}

TEST(SpotTuning, SpotWindowLinesAndLogRecordsGiveTheSameTune) {
    const std::string line = spotLine("W3LPL", "14025.0", "JA1ABC", "CW UP 2");
    const auto fromLine = spotLineFields(line);
    ASSERT_TRUE(fromLine);
    EXPECT_EQ(fromLine->call, "JA1ABC");
    const TuneRequest expected{14'025'000, RigMode::cw, 14'027'000};
    EXPECT_EQ(tuneOfSpot(*fromLine, ModeSetting::follow), expected);

    // The log's layout: frequency 1-11, call 12-23, date, time, remark from 40.
    std::string record = "    14025.0JA1ABC      25-Dec-26 1234Z CW UP 2";
    record.resize(79, ' ');
    const auto fromRecord = spotRecordFields(record);
    ASSERT_TRUE(fromRecord);
    EXPECT_EQ(fromRecord->call, "JA1ABC");
    EXPECT_EQ(tuneOfSpot(*fromRecord, ModeSetting::follow), expected);

    // A spotter of nine characters moves every field right with its ":".
    const auto longSpotter = spotLineFields("DX de VE3/G4ABC:   7003.5  K1ABC        CW");
    ASSERT_TRUE(longSpotter);
    EXPECT_EQ(longSpotter->call, "K1ABC");
    EXPECT_EQ(hertzOfKilohertz(longSpotter->frequency), 7'003'500);

    // Keeping modes leaves the mode but not the split.
    EXPECT_EQ(tuneOfSpot(*fromLine, ModeSetting::keep), (TuneRequest{14'025'000, RigMode::keep, 14'027'000}));
}

TEST(SpotTuning, LinesThatAreNoSpotsTuneNothing) {
    EXPECT_FALSE(spotLineFields("*** Link COM1 dxc.example.net:7300 up"));
    EXPECT_FALSE(spotLineFields("WWV de W0MU <18>:   SFI=150, A=5, K=2, No Storms"));
    EXPECT_FALSE(spotLineFields(""));
    // A WWV record's columns hold a date where a spot has its frequency.
    std::string wwv = " 25-Dec-2026  18   150   5   2  No Storms";
    const auto fields = spotRecordFields(wwv);
    ASSERT_TRUE(fields);
    EXPECT_FALSE(tuneOfSpot(*fields, ModeSetting::follow));
    // A line cut short before its frequency.
    const auto cut = spotLineFields("DX de W3LPL:");
    ASSERT_TRUE(cut);
    EXPECT_FALSE(tuneOfSpot(*cut, ModeSetting::follow));
}

TEST(SpotTuning, PlausibleCalls) {
    struct Case {
        const char* call;
        bool plausible;
    };
    const Case cases[] = {
        {"K1ABC", true},          {"dl1abc", true},  {"VE3/G4ABC", true},    {"3DA0", true},
        {"G4ABC/P", true},        {"K1A", true},     {"ABCDEFGHIJK1", true}, {"K1", false},
        {"ABCDEFGHIJKL1", false},  // 13 characters
        {"NOCALL", false},        {"K1-ABC", false}, {"K1 ABC", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(isPlausibleCall(c.call), c.plausible);
    }
}

}  // namespace
}  // namespace molven::rig
