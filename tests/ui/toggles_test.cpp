// The printer and sound switches on the fake platform: which printer
// answers switch printing on, what a line sends and where a failing
// printer stops it, and the notice over the screen.
#include "ui/toggles.h"

#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using Tone = platform::FakePlatform::Tone;

// The tones of one notice, in order. Tests compare the platform's whole list with it, so a second
// notice or a missing tone fails as well.
const std::vector<Tone> noticeTones = {{1000, 700}, {800, 700}};

class TogglesTest : public ::testing::Test {
protected:
    // Entry 78 supplies the text that the notice shows. The callback only counts, so a test can
    // tell how often a switch asked for a new status line without drawing one.
    TogglesTest() {
        messages.entries[78] = "The printer is not ready.";
        screen.allocateImages();
        screen.selectMainWindow(false);
        toggles.onStatusChange([this] { ++redraws; });
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    Screen screen{fake, settings};
    TerminalMode terminal;
    Toggles toggles{fake, settings, screen, messages, terminal};
    int redraws = 0;
};

TEST_F(TogglesTest, AltPSwitchesPrintingOnOnlyForExactlyNinetyHex) {
    // The whole status byte has to match, not just the bits of 90h: D0h and B0h contain both of
    // those bits and one more, and are refused all the same.
    const struct {
        const char* name;
        std::uint8_t status;
        bool ready;
    } cases[] = {
        {"not busy and selected", 0x90, true},
        {"busy (10h) is not ready", 0x10, false},
        {"acknowledge as well", 0xD0, false},
        {"out of paper", 0xB0, false},
        {"I/O error", 0x08, false},
        {"time-out", 0x01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform for each case starts the job, tone and delay records from nothing; the
        // screen, settings and messages stay the fixture's.
        platform::FakePlatform pc;
        Toggles switches{pc, settings, screen, messages, terminal};
        int shown = 0;
        switches.onStatusChange([&] { ++shown; });
        pc.setPrinterStatus(c.status);
        switches.togglePrinter();
        EXPECT_EQ(switches.printerOn(), c.ready);
        EXPECT_EQ(switches.printerReady(), c.ready);
        // 23 is 17h, the character that the status line tests expect in column 63 while printing
        // is off.
        EXPECT_EQ(switches.printerGlyph(), c.ready ? 'P' : 23);
        // A refused try leaves the switch as it was, so it asks for no redraw.
        EXPECT_EQ(shown, c.ready ? 1 : 0);
        // Each try is a job of its own; one that found no printer is ended at once.
        EXPECT_EQ(pc.printJobsBegun(), 1);
        EXPECT_EQ(pc.printJobOpen(), c.ready);
        EXPECT_EQ(pc.tones(), c.ready ? std::vector<Tone>{} : noticeTones);
        // The 2000 ms are the time the notice is held; a ready printer causes no wait at all.
        EXPECT_EQ(pc.delays(), c.ready ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{2000});
    }
}

TEST_F(TogglesTest, AltPAgainSwitchesOffAndEndsThePrintJob) {
    toggles.togglePrinter();
    ASSERT_TRUE(toggles.printerOn());
    toggles.togglePrinter();
    EXPECT_FALSE(toggles.printerOn());
    EXPECT_EQ(toggles.printerGlyph(), 23);
    // One redraw for switching on and one for switching off.
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(fake.printJobsBegun(), 1);
    EXPECT_EQ(fake.printJobsEnded(), 1);
    EXPECT_FALSE(fake.printJobOpen());
    // Switching off asks the printer nothing and shows nothing.
    EXPECT_TRUE(fake.tones().empty());
}

TEST_F(TogglesTest, ALineIsSentWholeThenLfAndCrUntilThePrinterFails) {
    const std::string line = "DX de K2INJ:     14025.0  K1ABC        test" + std::string(34, ' ') + "Z  ";
    ASSERT_EQ(line.size(), 80u);
    // The printed text shows where sending stopped. 90h is the right answer to the status question
    // but a failure as the answer to a character, so that case ends after one character. With 80
    // taken the line is complete and the LF fails; with 81 the LF is out and the CR fails.
    const struct {
        const char* name;
        std::size_t takes;  // characters taken before the printer fails; npos: never
        std::uint8_t answer;
        std::string printed;
    } cases[] = {
        {"every character taken, trailing blanks too", std::string::npos, platform::printerAccepted, line + "\n\r"},
        {"an answer of 90h to a character is a failure", std::string::npos, 0x90, line.substr(0, 1)},
        {"fails in the middle of the line", 10, platform::printerAccepted, line.substr(0, 10)},
        {"fails at the line feed", 80, platform::printerAccepted, line},
        {"fails at the carriage return", 81, platform::printerAccepted, line + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePlatform pc;
        Toggles switches{pc, settings, screen, messages, terminal};
        pc.setPrintAnswer(c.answer);
        if (c.takes != std::string::npos) {
            // Once the output has reached c.takes characters the status turns to an I/O error, so
            // it grows no further.
            pc.setPrintHook([&pc, &c](std::uint8_t) {
                if (pc.printerOutput().size() == c.takes) pc.setPrinterStatus(platform::printerIoError);
            });
        }
        switches.togglePrinter();
        switches.printLine(line);
        EXPECT_EQ(pc.printerOutput(), c.printed);
        // Only output that ends in both LF and CR counts as success, so the expected text also
        // decides what switch, glyph, tones and job must be.
        const bool failed = c.printed != line + "\n\r";
        EXPECT_EQ(switches.printerOn(), !failed);
        EXPECT_EQ(switches.printerGlyph(), failed ? 23 : 'P');
        EXPECT_EQ(pc.tones(), failed ? noticeTones : std::vector<Tone>{});
        EXPECT_EQ(pc.printJobOpen(), !failed);
        // After a failure nothing more is sent, however ready the printer is again.
        pc.setPrinterStatus(platform::printerReady);
        pc.setPrintAnswer(platform::printerAccepted);
        // The output is cumulative: after a success "next" is added to the first line, after a
        // failure the text must be unchanged because printing is switched off.
        switches.printLine("next");
        EXPECT_EQ(pc.printerOutput(), failed ? c.printed : c.printed + "next\n\r");
    }
}

TEST_F(TogglesTest, TheStatusTestRedrawsOnlyForAReadyPrinterAndSwitchesNothingOff) {
    toggles.togglePrinter();
    ASSERT_EQ(redraws, 1);
    toggles.printerStatusTest();
    EXPECT_EQ(redraws, 2);
    // A printer that is no longer ready is passed over in silence here: no redraw, no notice, and
    // printing stays on. Switching off is left to a line that fails to print.
    fake.setPrinterStatus(0x10);
    toggles.printerStatusTest();
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(toggles.printerOn());
    EXPECT_TRUE(fake.tones().empty());
    EXPECT_EQ(fake.printJobsBegun(), 1);
}

TEST_F(TogglesTest, TheNoticeShowsOverTheScreenAndPutsItBack) {
    const struct {
        const char* name;
        bool terminalMode;
        int column, row;  // the cursor in the main window
    } cases[] = {
        {"over the spot window", false, 7, 9},
        {"over the terminal", true, 12, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.terminalMode) terminal.enter();
        else terminal.leave();
        screen.selectMainWindow(c.terminalMode);
        // Gives the notice something to cover, so that putting back a blank area would not pass.
        screen.writeText("what was there");
        screen.moveCursor(c.column, c.row);
        const GoldenScreen before(screen.screenCells());
        const std::uint8_t colours = screen.currentAttribute();
        const int cursorRow = screen.video().cursorRow;

        // The notice is drawn on the fixture's screen, while its tones, delays and printer status
        // belong to this platform.
        platform::FakePlatform pc;
        Toggles switches{pc, settings, screen, messages, terminal};
        pc.setPrinterStatus(0x10);
        std::string notice;
        std::uint8_t noticeColours = 0;
        // The notice is gone again when togglePrinter returns, so its text and colours have to be
        // picked up from a hook that runs while it is showing.
        pc.setTimerHook([&] {
            // The text has 25 characters; with a blank, a frame bar and a blank on each side it
            // takes 31, which is columns 25 to 55. Column 28 is therefore its first letter.
            notice = rowText(screen.screenCells(), 13, 25, 55);
            noticeColours = molven::testing::attributeAt(screen.screenCells(), 28, 13);
        });
        switches.togglePrinter();
        // The text centred in a single frame, white on red, during the tones.
        EXPECT_EQ(notice, " \xB3 The printer is not ready. \xB3 ");
        EXPECT_EQ(noticeColours, attributeOf(15, 4));
        EXPECT_EQ(pc.tones(), noticeTones);
        EXPECT_EQ(pc.delays(), std::vector<std::uint16_t>{2000});
        // Afterwards the screen, its window, colours and cursor as they were.
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.currentAttribute(), colours);
        EXPECT_EQ(screen.cursorColumn(), c.column);
        EXPECT_EQ(screen.cursorRow(), c.row);
        // The row is compared within the window and on the screen, so a window put back at the
        // wrong height is noticed too.
        EXPECT_EQ(screen.video().cursorRow, cursorRow);
        EXPECT_TRUE(screen.cursorVisible());
    }
}

// A spooler command that ended (at once, or while printing) is named on
// the notice's second line with its exit status or its signal.
TEST_F(TogglesTest, TheNoticeOfAnEndedCommandSaysHowItEnded) {
    using End = platform::PrinterCommandEnd;
    // The texts hold no number; the notice adds a blank and the status or signal, as in "status
    // 1".
    messages.entries[110] = "The printer command ended with status";
    messages.entries[111] = "The printer command was stopped by signal";
    struct Case {
        const char* name;
        End end;
        bool whilePrinting;
        const char* second;
    };
    const Case cases[] = {
        {"ended at once", {End::Kind::exited, 1}, false, "The printer command ended with status 1"},
        {"stopped while printing", {End::Kind::signalled, 15}, true, "The printer command was stopped by signal 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakePlatform pc;
        Toggles switches{pc, settings, screen, messages, terminal};
        std::vector<std::string> rows;
        // The hook can run for each tone of the notice, and the check for empty rows keeps the
        // first picture.
        pc.setToneHook([&] {
            if (rows.empty()) rows = {rowText(screen.screenCells(), 13), rowText(screen.screenCells(), 14)};
        });
        // To fail while printing, the printer must first be ready enough to switch on, so only the
        // answer to a character is spoiled. To fail at once, the status is spoiled before the
        // first try.
        if (c.whilePrinting) {
            switches.togglePrinter();
            ASSERT_TRUE(switches.printerOn());
            pc.setPrintAnswer(platform::printerIoError);
        } else {
            pc.setPrinterStatus(platform::printerIoError);
        }
        // Set before the call that fails, because the notice is shown within that call.
        pc.setPrinterCommandEnd(c.end);
        if (c.whilePrinting) switches.printLine("DX de");
        else switches.togglePrinter();
        EXPECT_FALSE(switches.printerOn());
        // ASSERT, because the lines below index both rows and would read past the end if no tone
        // had sounded.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NE(rows[0].find("The printer is not ready."), std::string::npos) << rows[0];
        EXPECT_NE(rows[1].find(c.second), std::string::npos) << rows[1];
    }
}

TEST_F(TogglesTest, AltGFlipsTheSoundAndItsGlyph) {
    // The glyphs below depend on starting with the sound on: the first flip gives 'O', the second
    // gives 14, which is the 0Eh in column 65 of the status line tests.
    ASSERT_TRUE(settings.soundOn);
    toggles.toggleSound();
    EXPECT_FALSE(settings.soundOn);
    EXPECT_EQ(settings.soundGlyph, 'O');
    toggles.toggleSound();
    EXPECT_TRUE(settings.soundOn);
    EXPECT_EQ(settings.soundGlyph, 14);
    EXPECT_EQ(redraws, 2);
}

}  // namespace
}  // namespace molven::ui
