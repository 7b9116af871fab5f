// The watch list in the real program in a real terminal: tmux runs the
// binary with COM1 on a pty and a WATCH.TXT of three entries, the test
// plays the node and sends 200 spots of which 7 alert (6 by the watch list,
// 1 by the operator's own call). The 7 lines are found in the alert
// colours through the scroll-back's pages (captured with escapes), the
// title row counts 7 until the scroll-back has been seen, and the alert
// command, a script that appends its arguments to a file, has been started
// for exactly those 7. Skipped where tmux is not installed.
#include "support/data_files.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"
#include "watch/country_finder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace molven::core {
namespace {

using namespace std::chrono_literals;

using molven::testing::parseSgrScreen;
using molven::testing::shellQuoted;
using molven::testing::splitLines;

// A spot as the screen shows it, at 1234Z.
std::string spotLine(const std::string& spotter, const std::string& frequency, const std::string& call,
                     const std::string& remark) {
    return molven::testing::userSpotLine(spotter, frequency, call, remark, "1234Z");
}

struct Spot {
    std::string spotter, frequency, call, remark;
    bool alerts;
};

// 200 spots of distinct lines; the alerting ones spread over them, with
// near misses of each entry beside them.
std::vector<Spot> twoHundredSpots() {
    std::vector<Spot> spots;
    for (int n = 0; n < 200; ++n) {
        const std::string number = std::to_string(1000 + n);
        spots.push_back({"K2INJ", "14" + number.substr(1) + ".0", "K1A" + number.substr(1), "test", false});
    }
    spots[5] = {"K2INJ", "14195.0", "VP8PJ", "up 5", true};
    spots[31] = {"K2INJ", "14010.0", "VP8PJX", "not the call", false};
    spots[40] = {"DL1ABC", "14023.0", "3Y0J", "cq", true};
    spots[41] = {"DL1ABC", "7023.0", "3Y0J", "not on 20 m", false};
    spots[77] = {"DL1ABC", "10110.0", "VP8LP", "CW 599", true};
    spots[78] = {"DL1ABC", "10111.0", "VP8LP", "SSB", false};
    spots[120] = {"N0CALL-2", "21010.0", "JA1XX", "my own spot", true};
    spots[150] = {"K2INJ", "18075.0", "VP8PJ", "on 17 m", true};
    spots[188] = {"W1AW", "14022.0", "3Y0J", "again on 20 m", true};
    spots[199] = {"W1AW", "3510.0", "VP8LP", "cw qrs", true};
    return spots;
}

class WatchInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=0\r\nDISK=1\r\n");
        folder_.write("COUNTRY.DAT", molven::testing::shippedFile("COUNTRY.DAT"));
        folder_.write("WATCH.TXT", "# three entries\nVP8PJ\n3Y0* bands=20\ncountry=Falkland_Islands mode=CW\n");
        // One write per start, so that starts at once do not mix their lines.
        folder_.write("alert.sh",
                      "#!/bin/sh\nprintf '%s|%s|%s|%s|%s|%s\\n' \"$@\" >> \"$(dirname \"$0\")/alerts.txt\"\n");
        chmod(folder_.file("alert.sh").c_str(), 0755);
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    void startProgram() {
        const std::string command = "cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) +
                                    " --call N0CALL --on-alert " + shellQuoted(folder_.file("alert.sh")) +
                                    "; echo status=$?; sleep 30";
        pane_.start(command);
    }
    std::string capture(const std::string& flags = "") const { return pane_.capture(flags); }
    std::string row(int r) const {
        auto rows = splitLines(capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    bool waitForScreen(const std::string& text, int rowNumber) const {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (row(rowNumber).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    template <class Done>
    static bool waitFor(Done done) {
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return done();
    }
    void writeNode(const std::string& text) const {
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(master_, text.data() + at, text.size() - at);
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
    }
    // Takes what the program sends, so that its writes never fill the pty.
    void drainNode() const {
        char buffer[256];
        for (pollfd p{master_, POLLIN, 0}; poll(&p, 1, 0) > 0 && read(master_, buffer, sizeof buffer) > 0;) {
        }
    }
    // The texts of the rows (1 to 24) drawn with the alert pair's
    // background (PC red 4 is ANSI red 1; the other spots are on blue).
    std::set<std::string> alertRows() const {
        std::set<std::string> found;
        const auto rows = parseSgrScreen(capture("-e"));
        for (std::size_t r = 0; r < 24 && r < rows.size(); ++r) {
            if (rows[r].empty() || rows[r].front().bg != 1 || rows[r].front().fg != 11) continue;
            std::string text;
            for (const auto& cell : rows[r]) text += cell.glyph;
            found.insert(text.substr(0, 75));
        }
        return found;
    }

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-watch"};
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(WatchInTmux, TwoHundredSpotsSevenAlerts) {
    // The alert command's last field: the DX call's country as the shipped
    // COUNTRY.DAT gives it.
    std::string fault;
    const auto countries = watch::readCountryTable(folder_.file("COUNTRY.DAT"), fault);
    ASSERT_TRUE(countries) << fault;
    const auto countryOf = [&](const std::string& call) {
        const country::CountryEntry* found = countries->countryOfCall(call);
        return found ? found->name : std::string();
    };
    startProgram();
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    const std::vector<Spot> spots = twoHundredSpots();
    std::set<std::string> expectedRows;
    std::vector<std::string> expectedArguments;
    std::string stream;
    for (const Spot& s : spots) {
        const std::string line = spotLine(s.spotter, s.frequency, s.call, s.remark);
        stream += line + "\a\a\r\n";
        if (!s.alerts) continue;
        expectedRows.insert(line);
        expectedArguments.push_back(s.frequency + "|" + s.call + "|" + s.spotter + "|1234Z|" + s.remark + "|" +
                                    countryOf(s.call));
    }
    ASSERT_EQ(expectedRows.size(), 7u);
    // A repeat of an alerting spot within the last 20 is no new alert.
    stream += spotLine("W1AW", "3510.0", "VP8LP", "cw qrs") + "\a\a\r\n";
    writeNode(stream);
    ASSERT_TRUE(waitFor([&] {
        drainNode();
        return std::filesystem::exists(folder_.file("DXINFO.DAT")) &&
               std::filesystem::file_size(folder_.file("DXINFO.DAT")) == 200u * 80u;
    })) << folder_.read("DXINFO.DAT").size()
        << "\n"
        << capture();
    ASSERT_TRUE(waitFor([&] { return splitLines(folder_.read("alerts.txt")).size() >= 7u; }));

    // The title row's last two columns count the alerts, in the alert colours.
    ASSERT_TRUE(waitForScreen(" 7", 1)) << capture();
    EXPECT_EQ(row(1).substr(78, 2), " 7");
    const auto title = parseSgrScreen(capture("-e"))[0];
    ASSERT_GE(title.size(), 80u);
    EXPECT_EQ(title[79].bg, 1);
    EXPECT_EQ(title[79].fg, 11);

    // Every page of the scroll-back, from the oldest line: the alert rows
    // are the 7 spots, and no other.
    pane_.sendKey("Home");
    ASSERT_TRUE(waitForScreen("Scroll-back", 25)) << capture();
    // The pages begin at lines 1, 25, ... 169 and, last, 177 (the newest 24).
    std::set<std::string> seen;
    for (int page = 0; page < 9; ++page) {
        const std::string top = row(1);
        const std::set<std::string> rows = alertRows();
        seen.insert(rows.begin(), rows.end());
        if (page == 8) break;
        pane_.sendKey("NPage");
        ASSERT_TRUE(waitFor([&] { return row(1) != top; })) << "page " << page;
    }
    EXPECT_EQ(seen, expectedRows);
    pane_.sendKey("Escape");
    ASSERT_TRUE(waitForScreen("DX cluster monitor", 25)) << capture();
    // Seen: the count is gone.
    EXPECT_TRUE(waitForScreen("F10=SH/COUNTRY", 1));
    EXPECT_EQ(row(1).find(" 7"), std::string::npos) << row(1);

    // The alert command ran for exactly the 7, with their fields in order.
    // The commands run side by side, so their lines may come in any order.
    std::vector<std::string> arguments = splitLines(folder_.read("alerts.txt"));
    std::sort(arguments.begin(), arguments.end());
    std::sort(expectedArguments.begin(), expectedArguments.end());
    EXPECT_EQ(arguments, expectedArguments);
}

}  // namespace
}  // namespace molven::core
