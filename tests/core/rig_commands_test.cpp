// The rig on the whole program: what tunes it from each screen, what it is
// told, what the operator sees of its answers, and the Alt-S box. The rig
// is a stand-in that records the requests and answers as the test says;
// the Hamlib side has its own tests (tests/rig).
#include "core/molven.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::extendedKey;
using platform::KeyCode;
using platform::MouseEvent;
using platform::key::enter;
using platform::key::esc;
using rig::RigMode;
using rig::RigResult;
using rig::TuneRequest;
namespace scan = platform::scan;

constexpr KeyCode altT = extendedKey(scan::altT);
constexpr KeyCode altS = extendedKey(scan::altS);

// Screen positions are written from 1 in the tests but an event counts from 0, so `press(30, 2)`
// carries column 29 and row 1. Button value 1 is the left button, 2 the right.
MouseEvent press(int column, int row, std::uint8_t buttons = 1) {  // columns and rows from 1
    return {MouseEvent::press, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

class FakeRig final : public rig::RigControl {
public:
    void requestTune(const TuneRequest& tune) override { tunes.push_back(tune); }
    void requestFrequency() override { ++frequencyReads; }
    // Hands out the oldest answer once and removes it; an empty queue gives `nullopt`, which
    // stands for "nothing yet".
    std::optional<RigResult> takeResult() override {
        if (results.empty()) return std::nullopt;
        RigResult result = results.front();
        results.pop_front();
        return result;
    }
    // Part of the expected text where the spot window reports a rig not reached, so the two must
    // change together.
    std::string name() const override { return "2 127.0.0.1:4532"; }

    std::vector<TuneRequest> tunes;
    int frequencyReads = 0;
    std::deque<RigResult> results;
};

// Sets the kind alone; a test fills in the further fields that its kind of answer needs.
RigResult result(RigResult::Kind kind) {
    RigResult r;
    r.kind = kind;
    return r;
}

// Sender and time are fixed, and the two bells with CR LF end the line as the node does.
std::string spotLine(const std::string& kilohertz, const std::string& call, const std::string& remark) {
    return molven::testing::userSpotLine("K2INJ", kilohertz, call, remark, "2323Z") + "\a\a\r\n";
}


class RigCommandsTest : public ::testing::Test {
protected:
    // The order matters: the data files and the log record exist before the program is built, and
    // the rig is attached before `startUp`. The JA1ABC record is the one that the SHOW/DX search
    // finds later.
    Molven& start(bool withRig = true) {
        molven::testing::installDataFiles(folder, "DISK = 1\r\nMOUSE = 1\r\n");
        folder.write("DXINFO.DAT", molven::testing::storedBytes("    21025.0JA1ABC      25-Dec-26 1234Z CW" +
                                                                std::string(31, ' ') + "<K2INJ>"));
        // Nine hours, five minutes and no seconds: tests that let some seconds pass stay within
        // the same displayed minute.
        fake.setNow({2026, 12, 25, 5, 9, 5, 0, 0});
        program = std::make_unique<Molven>(fake);
        if (withRig) program->attachRig(fakeRig, rig::ModeSetting::follow);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();  // the first pass draws the status line
        return *program;
    }
    // The node sends `lines`; passes until the spot window holds `count` lines.
    void receive(const std::vector<std::string>& lines, int count) {
        // `count` is the total in the window, not the number of lines added, and it includes lines
        // that are not spots, such as WWV. The pass limit makes a line that never arrives a failed
        // check instead of an endless loop.
        for (const std::string& line : lines) rig.links[1]->feed(line);
        for (int pass = 0; pass < 200 && program->spotList().spotLineCount() < count; ++pass) program->runPass();
        ASSERT_EQ(program->spotList().spotLineCount(), count);
    }
    std::string row(int r, int first = 1, int last = 80) const {
        return rowText(program->screen().screenCells(), r, first, last);
    }
    // All bytes sent on link 1 since the test last cleared them, those of the start included.
    std::string sent() const { return {rig.links[1]->sent.begin(), rig.links[1]->sent.end()}; }

    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    FakeRig fakeRig;
    std::unique_ptr<Molven> program;
};

TEST_F(RigCommandsTest, AClickOnASpotLineOrAltTTunesIt) {
    Molven& molven = start();
    receive({spotLine("14025.0", "3Y0J", "CW UP 2"), spotLine("7150.0", "K1ABC", "SSB"),
             "WWV de W0MU <18>:   SFI=150, A=5, K=2, No Storms -> No Storms\a\a\r\n"},
            3);
    struct Case {
        const char* name;
        std::optional<MouseEvent> click;
        std::optional<KeyCode> key;
        std::optional<TuneRequest> tune;
    };
    // Spot lines begin on screen row 2. "CW UP 2" on 14025.0 kHz gives 14,025,000 Hz with a split
    // 2 kHz higher, 14,027,000; SSB on 7150.0 gives the lower sideband and no split.
    const Case cases[] = {
        {"the first spot line", press(30, 2), {}, TuneRequest{14'025'000, RigMode::cw, 14'027'000}},
        {"the second, its last column", press(80, 3), {}, TuneRequest{7'150'000, RigMode::lsb, std::nullopt}},
        {"the WWV line", press(30, 4), {}, std::nullopt},
        {"a row below the lines", press(30, 10), {}, std::nullopt},
        {"a right click", press(30, 2, 2), {}, std::nullopt},
        {"Alt-T: the newest spot, past the WWV line", {}, altT, TuneRequest{7'150'000, RigMode::lsb, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeRig.tunes.clear();
        const GoldenScreen before(molven.screen().screenCells());
        if (c.click) fake.pushMouse(*c.click);
        if (c.key) fake.pushKey(*c.key);
        molven.runPass();
        // Shows that the input was consumed, so a case without a tune means the event was ignored
        // and not that it is still waiting.
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(fakeRig.tunes.size(), c.tune ? 1u : 0u);
        if (c.tune && !fakeRig.tunes.empty()) {
            EXPECT_EQ(fakeRig.tunes[0], *c.tune);
        }
        // Nothing is drawn until the rig answers.
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
    }
}

TEST_F(RigCommandsTest, WithoutARigKeysAndClicksDoWhatTheyDidBefore) {
    Molven& molven = start(false);
    receive({spotLine("14025.0", "3Y0J", "CW")}, 1);
    const GoldenScreen before(molven.screen().screenCells());
    fake.pushKey(altT);
    molven.runPass();
    fake.pushKey(altS);
    molven.runPass();
    fake.pushMouse(press(30, 2));
    molven.runPass();
    EXPECT_TRUE(fake.scriptDone());
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
    // The scroll-back has no highlight, and Enter does nothing there.
    fake.pushKey(platform::key::up);
    std::string attributes;
    // Runs while the scroll-back is open, inside the `runPass` below; the attribute has to be
    // copied here because Esc brings the main screen back. Cells are pairs of character and
    // attribute, hence the + 1.
    fake.atIdle([&] {
        attributes = std::to_string(molven.screen().screenCells()[ui::cellOffset(1, 1) + 1]);
        fake.pushKey(enter);
        fake.pushKey(esc);
    });
    molven.runPass();
    EXPECT_EQ(attributes, std::to_string(molven.spotList().line(1)[1]));
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
}

TEST_F(RigCommandsTest, WhatTheRigAnsweredShowsOnTheStatusLineForAFewSeconds) {
    Molven& molven = start();
    const std::string label = molven.messages().normalModeLabel;
    const std::string dateTime = row(25, 34, 55);
    struct Case {
        const char* name;
        RigResult answer;
        const char* shown;
    };
    RigResult tuned = result(RigResult::Kind::tuned);
    tuned.tune = {14'025'000, RigMode::cw, 14'027'000};
    tuned.mode = "CW";
    tuned.splitSet = true;
    RigResult noSplit = tuned;
    noSplit.splitSet = false;
    noSplit.splitUnsupported = true;
    RigResult failed = result(RigResult::Kind::tuneFailed);
    failed.tune = {7'003'500, RigMode::cw, std::nullopt};
    failed.failure = RigResult::Failure::refusedFrequency;
    // The order of the cases is part of the test: one program runs through them all, and the third
    // gives the same answer as the second to show that the remark about split is not repeated.
    const Case cases[] = {
        {"tuned with split", tuned, "Rig 14025.0 kHz CW, split 14027.0"},
        {"a rig without split, told once", noSplit, "Rig 14025.0 kHz CW, no split on this rig"},
        {"and not again", noSplit, "Rig 14025.0 kHz CW"},
        {"refused", failed, "Rig 7003.5 kHz: rig refused the frequency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeRig.results.push_back(c.answer);
        molven.runPass();
        std::string expected = c.shown;
        // Columns 15 to 55 are 41 cells. Padding the text with blanks checks that nothing of the
        // label or the clock shows beside a shorter notice.
        expected.resize(41, ' ');
        EXPECT_EQ(row(25, 15, 55), expected);
        EXPECT_EQ(row(25, 56, 79), std::string("   V M ") + row(25, 63, 79));  // the marks stay
        // Idle passes are 55 ms each on the fake platform: the notice goes
        // after its 5 seconds, and the label and the clock come back.
        int passes = 0;
        fake.setIdleLimit(100000);
        // The limit of 150 passes, 8250 ms, ends the loop if the notice stays.
        while (row(25, 15, 32) != label && passes < 150) {
            if (molven.runPass() == Outcome::idle) fake.waitForEvent();
            ++passes;
        }
        EXPECT_EQ(row(25, 15, 32), label);
        // Four notices take about 20 seconds from 09:05:00, so the minute has not turned and the
        // text taken at the start still fits.
        EXPECT_EQ(row(25, 34, 55), dateTime);
        // With 55 ms a pass these bounds admit 90 to 94 passes; 5 seconds are just under 91.
        EXPECT_GE(passes * 55, 4900);
        EXPECT_LE(passes * 55, 5200);
    }
}

TEST_F(RigCommandsTest, ARigNotReachedAtStartIsOneLineOfTheSpotWindow) {
    Molven& molven = start();
    RigResult notReached = result(RigResult::Kind::notReached);
    notReached.reason = "no answer";
    fakeRig.results.push_back(notReached);
    molven.runPass();
    EXPECT_EQ(molven.spotList().spotLineCount(), 1);
    // The 45 columns compared end inside the reason, so "no answer" is cut to "no answ".
    EXPECT_EQ(row(2).substr(0, 45), "*** Rig 2 127.0.0.1:4532 not reached: no answ");
    // A tune that finds it still gone says so on the status line.
    RigResult failed = result(RigResult::Kind::tuneFailed);
    failed.tune = {14'025'000, RigMode::keep, std::nullopt};
    failed.failure = RigResult::Failure::notReached;
    fakeRig.results.push_back(failed);
    molven.runPass();
    EXPECT_EQ(row(25, 15, 46), "Rig 14025.0 kHz: rig not reached");
}

TEST_F(RigCommandsTest, ScrollBackLogBrowserAndSearchTuneTheirLines) {
    Molven& molven = start();
    receive({spotLine("14025.0", "3Y0J", "CW"), spotLine("18075.0", "VP8A", "FT8")}, 2);
    const GoldenScreen before(molven.screen().screenCells());
    // The scroll-back: the newest line highlighted; Enter tunes it, a click
    // on row 1 moves the highlight there and tunes that line.
    fake.pushKey(platform::key::up);
    std::uint8_t newest = 0, oldest = 0;
    // The first wait sees the newest line highlighted on row 2, the second sees row 1 after the
    // click. Both attributes are saved for checks after the pass, when the scroll-back is closed.
    fake.atIdle([&] {
        newest = molven.screen().screenCells()[ui::cellOffset(1, 2) + 1];
        fake.pushKey(enter);
        fake.pushMouse(press(10, 1));
    });
    fake.atIdle([&] {
        oldest = molven.screen().screenCells()[ui::cellOffset(1, 1) + 1];
        fake.pushKey(esc);
    });
    molven.runPass();
    const std::uint8_t plain = molven.spotList().line(1)[1];
    // The highlight swaps foreground and background and drops the foreground's bright bit: 0x1E,
    // for example, would become 0x61.
    EXPECT_EQ(newest, ((plain & 0x07) << 4) | (plain >> 4));
    EXPECT_EQ(oldest, newest);
    ASSERT_EQ(fakeRig.tunes.size(), 2u);
    EXPECT_EQ(fakeRig.tunes[0], (TuneRequest{18'075'000, RigMode::data, std::nullopt}));
    EXPECT_EQ(fakeRig.tunes[1], (TuneRequest{14'025'000, RigMode::cw, std::nullopt}));
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));

    // The log browser: Alt-T on the highlighted record, the newest (the
    // two spots received are logged after the one the log began with).
    fakeRig.tunes.clear();
    fake.pushKey(extendedKey(scan::f2));
    fake.atIdle([&] {
        fake.pushKey(altT);
        fake.pushKey(esc);
    });
    molven.runPass();
    ASSERT_EQ(fakeRig.tunes.size(), 1u);
    EXPECT_EQ(fakeRig.tunes[0], (TuneRequest{18'075'000, RigMode::data, std::nullopt}));

    // SHOW/DX: a click on a result row.
    fakeRig.tunes.clear();
    fake.pushKey(extendedKey(scan::f4));
    fake.pushText("JA1");
    fake.pushKey(enter);
    // Both clicks are given at one wait, and the single tune expected below proves that the empty
    // row was passed over. Esc waits for the next idle, after the clicks have been handled.
    fake.atIdle([&] {
        fake.pushMouse(press(5, 3));  // row 3: no result there
        fake.pushMouse(press(5, 2));
    });
    fake.atIdle([&] { fake.pushKey(esc); });
    molven.runPass();
    ASSERT_EQ(fakeRig.tunes.size(), 1u);
    EXPECT_EQ(fakeRig.tunes[0], (TuneRequest{21'025'000, RigMode::cw, std::nullopt}));
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
}

TEST_F(RigCommandsTest, AltSSendsASpotFromTheRigsFrequency) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> rigHertz;  // none: the rig could not be read
        const char* typed;                     // into the call field, then Tab and the remark
        const char* remark;
        bool typeFrequency;
        const char* sent;
    };
    // An empty `sent` marks a refused case. Otherwise the command carries the frequency in kHz
    // with one decimal, 7,003,500 Hz as 7003.5, and the call in capitals, and ends with a carriage
    // return.
    const Case cases[] = {
        {"the rig's frequency", 14'025'000, "k1abc", "CW up 2", false, "DX 14025.0 K1ABC CW up 2\r"},
        {"no remark", 7'003'500, "VE3/G4ABC", "", false, "DX 7003.5 VE3/G4ABC\r"},
        {"no rig: the frequency typed", std::nullopt, "K1ABC", "", true, "DX 21025.0 K1ABC\r"},
        {"no rig, nothing typed: refused", std::nullopt, "K1ABC", "", false, ""},
        {"not a call: refused", 14'025'000, "NOCALL", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        // Drops what the start sent, so that the comparison below sees the box's command alone.
        rig.links[1]->sent.clear();
        fakeRig.frequencyReads = 0;
        const GoldenScreen before(molven.screen().screenCells());
        fake.pushKey(altS);
        // At this first wait the request must already have been made, once; the answer queued here
        // reaches the box before the typing at the next wait.
        fake.atIdle([&] {
            EXPECT_EQ(fakeRig.frequencyReads, 1);
            if (c.rigHertz) {
                RigResult read = result(RigResult::Kind::frequency);
                read.hertz = *c.rigHertz;
                fakeRig.results.push_back(read);
            } else {
                fakeRig.results.push_back(result(RigResult::Kind::frequencyFailed));
            }
        });
        fake.atIdle([&] {
            fake.pushText(c.typed);
            fake.pushKey(0x0F09);  // Tab
            fake.pushText(c.remark);
            // A second Tab goes on from the remark to the frequency field.
            if (c.typeFrequency) {
                fake.pushKey(0x0F09);
                fake.pushText("21025");
            }
            fake.pushKey(enter);
        });
        const bool refused = std::string(c.sent).empty();
        std::string message;
        if (refused) {
            // A refusal keeps the box open with its message on row 15, so the text is read here
            // before Esc closes it. An accepted spot closes the box without a further key.
            fake.atIdle([&] {
                message = row(15, 17, 66);
                fake.pushKey(esc);
            });
        }
        molven.runPass();
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(sent(), c.sent);
        if (refused) {
            EXPECT_TRUE(message.starts_with("Not a call") || message.starts_with("The frequency")) << message;
        }
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        // Ends this program before the next case builds another on the same platform; assigning in
        // `start` alone would construct the new one while the old one still lived.
        program.reset();
    }
}

}  // namespace
}  // namespace molven::core
