// SHOW/DX and SH/COUNTRY in the real program in a real terminal: tmux runs
// the binary with COM1 on a silent pty, in a folder holding the shipped
// files, COUNTRY.DAT among them, and a spot log written before the start.
// F4 with a call of the log lists its spots, Esc goes back; F10 with DL
// shows Germany from the shipped COUNTRY.DAT, a key goes back. Skipped
// where tmux is not installed.
#include "support/data_files.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include "base/log_record.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>

namespace molven::core {
namespace {

using molven::testing::shellQuoted;
using molven::testing::splitLines;

std::string storedSpot(std::string_view call, std::string_view remark) {
    std::string text = "  14025.0  " + std::string(call);
    text.resize(23, ' ');
    text += "21-Dec-26 2323Z " + std::string(remark);
    text.resize(72, ' ');
    text += "<K2INJ>";
    base::LogRecord record;
    record.setText(text);
    const auto bytes = record.toBytes();
    return {bytes.begin(), bytes.end()};
}

class SearchInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // MOLVEN.CFG as shipped: MYLAT 50.1, MYLONG 8.7, MYTIME 0.
        molven::testing::installDataFiles(folder_, "SOUND=0\r\nMOUSE=1\r\nDISK=1\r\n");
        folder_.write("COUNTRY.DAT", molven::testing::shippedFile("COUNTRY.DAT"));
        folder_.write("DXINFO.DAT",
                      storedSpot("3Y0J", "oldest") + storedSpot("K1ABC", "between") + storedSpot("3Y0J", "newest"));
    }
    void TearDown() override {
        pane_.kill();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    void startProgram() const {
        pane_.start("cd " + shellQuoted(folder_.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                    shellQuoted(MOLVEN_BINARY) + " --com1 " + shellQuoted(ttyname(slave_)) +
                    "; echo status=$?; sleep 30");
    }
    std::string capture() const { return pane_.capture(); }
    std::string row(int r) const {
        auto rows = splitLines(capture());
        return r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : std::string();
    }
    bool waitFor(const std::string& text) const { return pane_.waitForScreen(text); }
    void sendKey(const std::string& key) const { pane_.sendKey(key); }

    molven::testing::TempFolder folder_;
    molven::testing::TmuxPane pane_{"molven-search"};
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(SearchInTmux, F4ListsTheSpotsOfACallAndF10ShowsACountry) {
    startProgram();
    ASSERT_TRUE(waitFor("DX cluster monitor")) << capture();

    sendKey("F4");
    ASSERT_TRUE(waitFor("DX call sign or its beginning (*DL finds DL inside a call):")) << capture();
    pane_.sendBytes("3y0j");
    ASSERT_TRUE(waitFor("3Y0J")) << capture();
    sendKey("Enter");
    ASSERT_TRUE(waitFor("Spots found, newest first")) << capture();
    EXPECT_EQ(row(1).substr(0, 27), "    kHz    DX call     Date");
    EXPECT_EQ(row(2).substr(0, 45), "  14025.0  3Y0J        21-Dec-26 2323Z newest");
    EXPECT_EQ(row(3).substr(0, 45), "  14025.0  3Y0J        21-Dec-26 2323Z oldest");
    EXPECT_EQ(row(4).find_first_not_of(' '), std::string::npos) << row(4);
    sendKey("Escape");
    ASSERT_TRUE(waitFor("DX cluster monitor")) << capture();
    EXPECT_NE(row(1).find("F1=Help"), std::string::npos) << capture();
    EXPECT_EQ(capture().find("3Y0J"), std::string::npos) << capture();

    sendKey("F10");
    ASSERT_TRUE(waitFor("Call sign or prefix:")) << capture();
    pane_.sendBytes("dl");
    sendKey("Enter");
    ASSERT_TRUE(waitFor("DL = Fed._Rep._of_Germany")) << capture();
    const std::string shown = capture();
    EXPECT_NE(shown.find("WAZ = 14    ITU = 28    QTR = "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Latitude =  51.0     Longitude =  10.0"), std::string::npos) << shown;
    // From 50.1 N, 8.7 E to 51.0 N, 10.0 E.
    EXPECT_NE(shown.find("QRB :   136 km       QTF :  42 " + molven::testing::utf8(U'\u00B0')), std::string::npos)
        << shown;
    sendKey("x");
    ASSERT_TRUE(waitFor("DX cluster monitor")) << capture();
    EXPECT_EQ(capture().find("Germany"), std::string::npos) << capture();
    EXPECT_EQ(pane_.display("#{cursor_flag}"), "1");

    sendKey("M-x");
    ASSERT_TRUE(waitFor("Do you want to quit MOLVEN ? [Y/N]")) << capture();
    sendKey("y");
    ASSERT_TRUE(waitFor("status=0")) << capture();
}

}  // namespace
}  // namespace molven::core
