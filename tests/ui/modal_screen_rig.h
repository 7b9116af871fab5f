// A screen for the tests of the commands that open over the main screen:
// the fake machine, MESSAGES.TXT as shipped, colours with one attribute per
// role, and a main screen of known cells for the command to put back.
//
// The fake may not wait with nothing scripted: a command that waits where
// it should not ends the test with ScriptExhausted. A notice that waits
// through tones and a delay is seen by the timer, whose first tick after
// `watchTimer` keeps the screen as it was then.
#pragma once

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace molven::testing {

// The attributes of the roles in `modalScreenColours`.
inline constexpr std::uint8_t spotAttribute = 0x17;    // 7 on 1
inline constexpr std::uint8_t statusAttribute = 0x30;  // 0 on 3
inline constexpr std::uint8_t pageAttribute = 0x1F;    // 15 on 1
inline constexpr std::uint8_t boxAttribute = 0x70;     // 0 on 7
inline constexpr std::uint8_t fieldAttribute = 0x0E;   // yellow on black
inline constexpr std::uint8_t noticeAttribute = 0x4F;  // white on red

// A press of `buttons` on the cell (column, row), both from 1.
inline platform::MouseEvent pressAt(std::uint8_t buttons, int column, int row) {
    return {platform::MouseEvent::press, buttons, static_cast<std::uint8_t>(column - 1),
            static_cast<std::uint8_t>(row - 1)};
}

// The text of a notice on screen row `row`: between the box's sides,
// without the blanks around it.
inline std::string noticeRow(const GoldenScreen& screen, int row = 13) {
    std::string text = rowText(screen.cells, row);
    const auto left = text.find('\xB3');
    const auto right = text.rfind('\xB3');
    if (left == std::string::npos || right == left) return "no box: " + text;
    text = text.substr(left + 1, right - left - 1);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct ModalScreenRig {
    // The cursor of the main screen, in the spot window.
    static constexpr int mainCursorColumn = 7;
    static constexpr int mainCursorRow = 4;

    ModalScreenRig() {
        installDataFiles(folder);
        EXPECT_EQ(config::loadMessageTable(folder.path(), messages), std::nullopt);
        settings.colours = {0, 7, 1, 14, 1, 11, 1, 0, 3, 10, 0, 15, 1, 15, 5, 0, 7};
        settings.diskOn = true;
        screen.allocateImages();
        fake.startMouse();
        screen.setMouseCursorShown(true);
        fake.setIdleLimit(0);
        // Every cell its own character, so that a cell not put back shows.
        auto cells = screen.screenCells();
        for (std::size_t at = 0; at < cells.size(); at += 2) {
            cells[at] = static_cast<std::uint8_t>('!' + (at / 2) % 90);
            cells[at + 1] = spotAttribute;
        }
        screen.selectSpotWindow();
        screen.selectColors(config::ColourRole::spotWindow);
        screen.moveCursor(mainCursorColumn, mainCursorRow);
        mainScreen = GoldenScreen(screen.screenCells());
    }

    void watchTimer() {
        timerScreen.reset();
        fake.setTimerHook([this] {
            if (!timerScreen) timerScreen = GoldenScreen(screen.screenCells());
        });
    }

    // The main screen as it was, with its cursor, colours and mouse pointer.
    void expectMainScreenBack() const {
        EXPECT_TRUE(sameScreen(screen.screenCells(), mainScreen.cells));
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.video().cursorColumn, mainCursorColumn);
        EXPECT_EQ(screen.video().cursorRow, mainCursorRow + 1);
        EXPECT_EQ(screen.currentAttribute(), spotAttribute);
        EXPECT_TRUE(fake.mousePointerShown());
        EXPECT_TRUE(fake.scriptDone());
    }

    std::string row(int r, int first = 1, int last = ui::screenColumns) const {
        return rowText(screen.screenCells(), r, first, last);
    }
    std::uint8_t attribute(int column, int r) const { return attributeAt(screen.screenCells(), column, r); }

    TempFolder folder;
    platform::FakePlatform fake;
    config::MessageTable messages;
    config::Settings settings = testSettings();
    ui::Screen screen{fake, settings};
    GoldenScreen mainScreen;
    std::optional<GoldenScreen> timerScreen;
};

}  // namespace molven::testing
