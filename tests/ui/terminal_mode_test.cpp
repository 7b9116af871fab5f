// Terminal mode with the screen saver: a byte from the node wakes the
// blanked screen and lands where the terminal's cursor was, in the
// terminal's colours; a CR from the node starts the idle count again.
#include "ui/terminal_mode.h"

#include "base/control_chars.h"
#include "platform/fake/fake_platform.h"
#include "support/screen_support.h"
#include "ui/screen.h"
#include "ui/screen_saver.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"
#include "ui/toggles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;

class TerminalWithSaverTest : public ::testing::Test {
protected:
    // Terminal mode is entered before the echoes, so the prompt goes to the terminal's window. Its
    // six characters leave the cursor at column 7 of row 1, which the expected screen below builds
    // on.
    TerminalWithSaverTest() {
        screen.allocateImages();
        terminal.enterTerminalMode(parts);
        for (char c : std::string("node> ")) terminal.echoReceivedByte(parts, static_cast<std::uint8_t>(c));
    }

    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::testMessages();
    Screen screen{fake, settings};
    TerminalMode terminal;
    ScreenSaver saver;
    Toggles toggles{fake, settings, screen, messages, terminal};
    StatusLine status{fake, screen, messages, settings, terminal, toggles};
    SpotList spots{settings};
    SpotWindow window{fake, screen, spots, saver, terminal, messages};
    std::vector<std::uint8_t> sent;
    // Stays the last member, since it is built from the ones above. Bytes meant for the node are
    // collected in `sent`, and the two link members are left empty.
    TerminalMode::Parts parts{
        .screen = screen,
        .statusLine = status,
        .spotWindow = window,
        .saver = saver,
        .messages = messages,
        .sendToNode = [this](std::uint8_t b) { sent.push_back(b); },
        .linkTraits = {},
        .linkUp = {},
    };
};

TEST_F(TerminalWithSaverTest, AReceivedByteWakesTheScreenAndIsWrittenAtTheTerminalsCursor) {
    const std::uint8_t terminalColours = screen.attributeFor(config::ColourRole::terminal);
    // Taken before the screen is blanked and then given the "x", so one comparison checks that the
    // old picture came back and that only this cell changed.
    GoldenScreen want(screen.screenCells());
    want.text(7, 1, "x", terminalColours);
    saver.activate(screen);
    screen.selectColors(config::ColourRole::spotWindow);  // whatever the blanked screen left current
    ASSERT_TRUE(saver.saverActive());

    // The spot window's colours are current by now, so the echo has to choose the terminal's
    // itself.
    terminal.echoReceivedByte(parts, 'x');
    EXPECT_FALSE(saver.saverActive());
    EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
    EXPECT_EQ(screen.video().cursorColumn, 8);
    EXPECT_EQ(screen.video().cursorRow, 1);
    EXPECT_EQ(screen.currentAttribute(), terminalColours);
    // Waking the screen and writing the byte must send nothing back to the node.
    EXPECT_TRUE(sent.empty());
}

TEST_F(TerminalWithSaverTest, OnlyACarriageReturnFromTheNodeCountsAsActivity) {
    const struct {
        const char* name;
        std::uint8_t byte;
        bool resets;
    } cases[] = {
        {"CR", base::ascii::CR, true},
        {"LF", base::ascii::LF, false},
        {"a letter", 'a', false},
        {"BEL", base::ascii::BEL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two ticks keep the outcomes apart: 0 means the count started again, 2 that the byte left
        // it alone.
        saver.countIdleTick();
        saver.countIdleTick();
        terminal.echoReceivedByte(parts, c.byte);
        EXPECT_EQ(saver.idleCount(), c.resets ? 0 : 2);
        // Puts the count back to 0 for the next case; after the LF it would otherwise go on from 2
        // to 4.
        saver.noteActivity();
    }
    // This covers the BEL case too: a received BEL must not sound a tone here.
    EXPECT_TRUE(fake.tones().empty());
}

}  // namespace
}  // namespace molven::ui
