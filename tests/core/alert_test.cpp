// Alerts on the record path and in the whole program: which accepted
// spots alert (watch entries, the operator's own call as DX call or as
// spotter), what an alert does (the line in the alert colours, two tones,
// the title row's count, the alert command with the spot's fields), that
// a repeat never alerts twice, and that without WATCH.TXT and a call
// nothing changes.
#include "core/molven.h"
#include "platform/key_codes.h"
#include "support/country_fixture.h"
#include "support/data_files.h"
#include "support/decode_rig.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/spot_burst.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using platform::FakePlatform;
using testing::DecodeRig;
using Fields = std::vector<std::string>;

std::string spotLine(std::string_view spotter, std::string_view frequency, std::string_view call,
                     std::string_view remark = "test", std::string_view time = "2323Z") {
    return molven::testing::userSpotLine(spotter, frequency, call, remark, time) + "\a\a\r\n";
}

std::string frame(std::string_view frequency, std::string_view call, std::string_view remark) {
    return "PC11^" + std::string(frequency) + "^" + std::string(call) + "^21-Dec-2026^0815Z^" + std::string(remark) +
           "^DL9XYZ^GB7TST^H28^~\r\n";
}

// The colour role each spot-list line was drawn in, by its first cell.
std::vector<std::uint8_t> lineAttributes(const ui::SpotList& spots) {
    std::vector<std::uint8_t> attributes;
    for (int i = 1; i <= spots.spotLineCount(); ++i) attributes.push_back(spots.line(i)[1]);
    return attributes;
}

// Characters and attribute of the title row's count (columns 79 and 80).
struct TitleCount {
    std::string text;
    std::uint8_t attribute;
    bool operator==(const TitleCount&) const = default;
};
TitleCount titleCount(const ui::Screen& screen) {
    const auto cells = screen.screenCells();
    const auto at = static_cast<std::size_t>(ui::cellOffset(79, 1));
    return {{static_cast<char>(cells[at]), static_cast<char>(cells[at + 2])}, cells[at + 1]};
}

struct AlertRig : DecodeRig {
    explicit AlertRig(const std::string& watchFile, std::string_view ownCall = "N0CALL") {
        if (!watchFile.empty()) folder.write("WATCH.TXT", watchFile);
        folder.write("COUNTRY.DAT", testing::smallCountryFile);
        platform.setAlertCommandGiven(true);
        settings.soundOn = true;
        settings.bandEnabled[6] = false;  // 17 m
        EXPECT_FALSE(prepare());
        EXPECT_FALSE(alerts.readWatchFiles(folder.path(), ownCall, true, messages));
    }
    std::uint8_t attribute(config::ColourRole role) const { return spots.pairAttribute(role); }
};

TEST(Alerts, WhichSpotsAlertAndWhatEachAlertDoes) {
    AlertRig rig("VP8PJ\r\ncountry=Bouvet_Island bands=20\r\n*/MM mode=CW\r\n");
    const std::uint8_t alert = rig.attribute(config::ColourRole::alert);
    const std::uint8_t user = rig.attribute(config::ColourRole::userLine);
    const std::uint8_t node = rig.attribute(config::ColourRole::nodeFrame);
    const FakePlatform::Tone bell{1200, 700};
    const FakePlatform::Tone high{1760, 150};
    const FakePlatform::Tone low{880, 150};
    using Tones = std::vector<FakePlatform::Tone>;
    const struct {
        const char* name;
        std::string stream;
        std::uint8_t attribute;  // of the new line; 0 when none is shown
        Tones tones;
        Fields command;  // the alert command's fields; empty when none starts
    } steps[] = {
        {"a watched call",
         spotLine("K2INJ", "14025.0", "VP8PJ", "up 2"),
         alert,
         {high, low},
         {"14025.0", "VP8PJ", "K2INJ", "2323Z", "up 2", "Falkland_Islands"}},
        {"the same spot again is a repeat: no line, no alert",
         spotLine("K2INJ", "14025.0", "VP8PJ", "up 2"),
         0,
         {},
         {}},
        {"a spot nobody waits for", spotLine("K2INJ", "14025.0", "K1ABC"), user, {bell}, {}},
        {"a country by its prefix, on its band",
         spotLine("K2INJ", "14030.0", "3Y0J"),
         alert,
         {high, low},
         {"14030.0", "3Y0J", "K2INJ", "2323Z", "test", "Bouvet_Island"}},
        {"the country on another band", spotLine("K2INJ", "7030.0", "3Y0J"), user, {bell}, {}},
        {"a watched call on a rejected band is no spot at all", spotLine("K2INJ", "18075.0", "VP8PJ"), 0, {}, {}},
        {"a suffix with its mode word",
         spotLine("K2INJ", "7010.0", "JA1XX/MM", "cw qrs"),
         alert,
         {high, low},
         {"7010.0", "JA1XX/MM", "K2INJ", "2323Z", "cw qrs", ""}},
        {"the suffix without it", spotLine("K2INJ", "7011.0", "JA1XX/MM", "ssb"), user, {bell}, {}},
        {"the own call as DX call",
         spotLine("K2INJ", "3510.0", "N0CALL/P"),
         alert,
         {high, low},
         {"3510.0", "N0CALL/P", "K2INJ", "2323Z", "test", ""}},
        {"the own call as spotter",
         spotLine("N0CALL-2", "21010.0", "JA1XX"),
         alert,
         {high, low},
         {"21010.0", "JA1XX", "N0CALL-2", "2323Z", "test", ""}},
        {"a frame of a watched call",
         frame("5357.0", "VP8PJ", "FT8 -12"),
         alert,
         {high, low},
         {"5357.0", "VP8PJ", "DL9XYZ", "0815Z", "FT8 -12", "Falkland_Islands"}},
        {"a frame nobody waits for", frame("5358.0", "JA1XX", "FT8"), node, {bell}, {}},
    };
    int lines = 0;
    std::size_t commands = 0;
    int alerts = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t tonesBefore = rig.platform.tones().size();
        rig.feed(step.stream);
        if (step.attribute != 0) ++lines;
        ASSERT_EQ(rig.spots.spotLineCount(), lines);
        if (step.attribute != 0) {
            EXPECT_EQ(lineAttributes(rig.spots).back(), step.attribute);
        }
        EXPECT_EQ(
            Tones(rig.platform.tones().begin() + static_cast<std::ptrdiff_t>(tonesBefore), rig.platform.tones().end()),
            step.tones);
        if (!step.command.empty()) {
            ++commands;
            ++alerts;
            ASSERT_EQ(rig.platform.alertCommands().size(), commands);
            EXPECT_EQ(rig.platform.alertCommands().back(), step.command);
        }
        EXPECT_EQ(rig.platform.alertCommands().size(), commands);
        // The title row counts the alerts not yet seen, in the alert colours.
        EXPECT_EQ(titleCount(rig.screen),
                  (TitleCount{alerts < 10 ? " " + std::to_string(alerts) : std::to_string(alerts),
                              alerts > 0 ? alert : std::uint8_t{0}}));
    }
    EXPECT_EQ(rig.records.alertCount(), 6u);
    // Seen: the count goes and the title's own cells come back.
    rig.records.clearUnseenAlerts();
    EXPECT_EQ(titleCount(rig.screen), (TitleCount{"  ", rig.attribute(config::ColourRole::titleStatus)}));
}

// The spot window shows each line cell by cell in its colours.
TEST(Alerts, TheSpotWindowShowsTheAlertLineInItsColours) {
    AlertRig rig("VP8PJ\r\n");
    rig.feed(spotLine("K2INJ", "14025.0", "K1ABC") + spotLine("K2INJ", "14026.0", "VP8PJ"));
    const auto cells = rig.screen.screenCells();
    const std::uint8_t expected[] = {rig.attribute(config::ColourRole::userLine),
                                     rig.attribute(config::ColourRole::alert)};
    for (int row = 2; row <= 3; ++row) {
        SCOPED_TRACE(row);
        for (int column = 1; column <= ui::screenColumns; ++column) {
            ASSERT_EQ(cells[static_cast<std::size_t>(ui::cellOffset(column, row)) + 1], expected[row - 2])
                << "column " << column;
        }
    }
    EXPECT_EQ(rig.windowRow(2).substr(26, 5), "VP8PJ");
}

TEST(Alerts, AlertSoundOneRingsWithTheSoundOff) {
    const struct {
        const char* name;
        bool soundOn;
        bool alertSoundAlways;
        std::size_t tones;  // for one alert and one plain spot
    } cases[] = {
        {"sound off", false, false, 0},
        {"sound off, ALERTSOUND = 1", false, true, 2},
        {"sound on", true, false, 3},
        {"sound on, ALERTSOUND = 1", true, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertRig rig("VP8PJ\r\n");
        rig.settings.soundOn = c.soundOn;
        rig.settings.alertSoundAlways = c.alertSoundAlways;
        rig.feed(spotLine("K2INJ", "14025.0", "VP8PJ") + spotLine("K2INJ", "14025.0", "K1ABC"));
        EXPECT_EQ(rig.platform.tones().size(), c.tones);
    }
}

// Without WATCH.TXT and without a call every spot takes the road it took
// before alerts were thought of: its kind's colours, the bell, no command.
TEST(Alerts, WithoutWatchListAndCallNothingChanges) {
    AlertRig rig("", "");
    rig.feed(spotLine("K2INJ", "14025.0", "VP8PJ") + spotLine("N0CALL", "14026.0", "N0CALL") +
             frame("7005.0", "3Y0J", "cw"));
    EXPECT_EQ(lineAttributes(rig.spots), (std::vector<std::uint8_t>{rig.attribute(config::ColourRole::userLine),
                                                                    rig.attribute(config::ColourRole::userLine),
                                                                    rig.attribute(config::ColourRole::nodeFrame)}));
    EXPECT_EQ(rig.platform.tones(), (std::vector<FakePlatform::Tone>(3, {1200, 700})));
    EXPECT_TRUE(rig.platform.alertCommands().empty());
    EXPECT_EQ(rig.records.alertCount(), 0u);
    EXPECT_EQ(titleCount(rig.screen).text, std::string(2, '\0'));  // never written
}

}  // namespace
}  // namespace molven::core
