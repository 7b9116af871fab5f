// The log browser started from the main screen of the whole program: F2,
// F3 and their labels in the title line open it on their logs, terminal
// mode does not, and what the node sends meanwhile waits and is logged
// into the log as the browser left it.
#include "core/molven.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <memory>

namespace molven::core {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::recordTexts;
using molven::testing::rowText;
using molven::testing::sameScreen;
using molven::testing::testLog;
using platform::extendedKey;
using platform::KeyCode;
using platform::MouseEvent;
using platform::key::esc;
namespace scan = platform::scan;

constexpr KeyCode f2 = extendedKey(scan::f2), f3 = extendedKey(scan::f3), f4 = extendedKey(scan::f4);
constexpr KeyCode keyY = 0x1559;

MouseEvent press(int column, int row) {  // the left button; columns and rows from 1
    return {MouseEvent::press, 1, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

class BrowserCommandTest : public ::testing::Test {
protected:
    Molven& start() {
        molven::testing::installDataFiles(folder);
        fake.setNow({1994, 7, 3, 0, 9, 5, 0, 0});
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();  // the first pass draws the status line
        return *program;
    }
    // The title row of the screen, as the browser shows it at its next wait;
    // then `keys`.
    void noteTitle(std::string& title, std::vector<KeyCode> keys) {
        fake.atIdle([this, &title, keys] {
            title = rowText(program->screen().screenCells(), 1);
            for (KeyCode key : keys) fake.pushKey(key);
        });
    }

    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

TEST_F(BrowserCommandTest, KeysAndTitleLabelsOpenTheirLogs) {
    struct Case {
        const char* name;
        std::optional<KeyCode> key;
        std::optional<MouseEvent> click;
        bool wwv;
    };
    const Case cases[] = {
        {"F2", f2, std::nullopt, false},
        {"F3", f3, std::nullopt, true},
        {"F2=SH/D, first column", std::nullopt, press(11, 1), false},
        {"F2=SH/D, last column", std::nullopt, press(17, 1), false},
        {"F3=SH/W, first column", std::nullopt, press(48, 1), true},
        {"F3=SH/W, last column", std::nullopt, press(54, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("DXINFO.DAT", testLog(30));
        folder.write("WWVINFO.DAT", testLog(3));
        Molven& molven = start();
        GoldenScreen before(molven.screen().screenCells());
        if (c.key) fake.pushKey(*c.key);
        if (c.click) fake.pushMouse(*c.click);
        std::string title;
        noteTitle(title, {esc});
        EXPECT_EQ(molven.runPass(), Outcome::handled);
        EXPECT_TRUE(fake.scriptDone());
        const std::string& heading = c.wwv ? molven.messages().wwvLogHeader : molven.messages().dxLogHeader;
        EXPECT_EQ(title.substr(0, heading.size()), heading);
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        EXPECT_TRUE(molven.screen().cursorVisible());
        program.reset();
    }
}

TEST_F(BrowserCommandTest, TerminalModeDoesNotOpenIt) {
    folder.write("DXINFO.DAT", testLog(30));
    Molven& molven = start();
    molven.terminal().enter();
    GoldenScreen before(molven.screen().screenCells());
    fake.pushKey(f2);
    EXPECT_EQ(molven.runPass(), Outcome::handled);
    EXPECT_TRUE(fake.scriptDone());
    EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
}

// A spot that arrives during a PURGE waits in the ring buffer while the
// browser runs; once it is left, the spot is shown and appended to the new
// log, not to the backup.
TEST_F(BrowserCommandTest, LoggingGoesOnInTheRewrittenLog) {
    folder.write("DXINFO.DAT", testLog(30, [](std::int32_t i) { return i < 10; }));
    Molven& molven = start();
    fake.pushKey(f2);
    fake.atIdle([&] { fake.pushKey(f4); });
    fake.atIdle([&] {
        node.feed("DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n");
        fake.pushKey(keyY);
    });
    fake.atIdle([&] { fake.pushKey(' '); });  // the done notice
    fake.atIdle([&] {
        EXPECT_EQ(molven.spotList().spotLineCount(), 0);
        fake.pushKey(esc);
    });
    molven.runPass();
    EXPECT_TRUE(fake.scriptDone());
    for (int pass = 0; pass < 100 && molven.spotList().spotLineCount() == 0; ++pass) molven.runPass();
    ASSERT_EQ(molven.spotList().spotLineCount(), 1);
    const auto kept = recordTexts(folder.read("DXINFO.DAT"));
    ASSERT_EQ(kept.size(), 21u);
    EXPECT_EQ(kept.front(), molven::testing::testRecordText(10));
    EXPECT_EQ(kept.back().substr(11, 6), "K1ABC ");
    EXPECT_EQ(recordTexts(folder.read("DXINFO.BAK")).size(), 30u);
}

}  // namespace
}  // namespace molven::core
