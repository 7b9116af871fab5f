// The whole program on the fake platform with the screen saver, the help
// page and the command shell: the saver's hooks from start-up to exit, a
// key on the blanked screen that starts nothing, F1 and F9 by key and by
// click, and the shell's return: the main screen, the log files looked at
// again and the spot that arrived meanwhile decoded.
#include "core/molven.h"

#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace molven::core {
namespace {

using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;
using platform::extendedKey;
using platform::MouseEvent;
using platform::key::esc;
namespace scan = platform::scan;

constexpr platform::KeyCode keyF1 = extendedKey(scan::f1);
constexpr platform::KeyCode keyF9 = extendedKey(scan::f9);
constexpr platform::KeyCode altX = extendedKey(scan::altX);
constexpr platform::KeyCode keyY = 0x1559;
constexpr platform::DateTime julyMorning{1994, 7, 3, 0, 9, 5, 59, 0};

constexpr std::string_view spotLine =
    "DX de K2INJ:     14025.0  K1ABC        test                           2323Z\a\a\r\n";

MouseEvent press(std::uint8_t buttons, int column, int row) {  // columns and rows from 1
    return {MouseEvent::press, buttons, static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)};
}

class SaverHelpShellTest : public ::testing::Test {
protected:
    Molven& start(const std::string& settings = "") {
        molven::testing::installDataFiles(folder, settings);
        fake.setNow(julyMorning);
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();  // the status line drawn
        return *program;
    }
    bool helpShown() const { return rowText(program->screen().screenCells(), 3, 36, 44) == " H e l p "; }
    // Alt-X and yes at the next two waits.
    void leaveAfterwards() {
        fake.atIdle([&] { fake.pushKey(altX); });
        fake.atIdle([&] { fake.pushKey(keyY); });
    }

    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    molven::testing::LinkState& node = *rig.links[1];
    std::unique_ptr<Molven> program;
};

TEST_F(SaverHelpShellTest, TheSaverIsInstalledAtStartUpOverTheHooksThereAndRemovedAtExit) {
    struct Case {
        const char* settings;
        bool installed;
    };
    const Case cases[] = {{"SCRSAVER=1\r\n", true}, {"SCRSAVER=0\r\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        int earlierTicks = 0;
        int earlierKeys = 0;
        fake.setTimerHook([&] { ++earlierTicks; });
        fake.setKeyboardHook([&](platform::KeyCode) { return ++earlierKeys, false; });
        Molven& molven = start(c.settings);
        fake.delay(55);
        EXPECT_EQ(earlierTicks, 1);
        fake.pushKey(0x1E61);
        fake.takeKey();
        EXPECT_EQ(earlierKeys, 1);
        // Two seconds without a key blank the screen only with the saver.
        fake.delay(2000);
        EXPECT_EQ(rowText(molven.screen().screenCells(), 1, 1, 8) == " F1=Help", !c.installed);

        if (c.installed) fake.atIdle([&] { fake.pushKey(0x1E61); });  // the first key only wakes the screen
        leaveAfterwards();
        EXPECT_EQ(molven.mainLoop(), exitNormal);
        EXPECT_TRUE(fake.scriptDone());
        // The earlier hooks are in place again and the saver sees nothing.
        earlierTicks = earlierKeys = 0;
        fake.timerHook()();
        EXPECT_FALSE(fake.keyboardHook()(0x1E61));
        EXPECT_EQ(earlierTicks, 1);
        EXPECT_EQ(earlierKeys, 1);
        EXPECT_FALSE(fake.hasMouseHook());
        program.reset();
        fake.setTimerHook(nullptr);
        fake.setKeyboardHook(nullptr);
    }
}

TEST_F(SaverHelpShellTest, OnTheBlankedScreenTheClockStandsAndAKeyOnlyWakesIt) {
    Molven& molven = start("SCRSAVER=1\r\n");
    ui::Screen& screen = molven.screen();
    GoldenScreen before(screen.screenCells());
    ASSERT_EQ(rowText(before.cells, 25, 51, 55), "09:05");
    // Two seconds pass: the minute turns and the screen goes blank.
    fake.atIdle([&] { fake.delay(2000); });
    fake.atIdle([&] {
        int shown = 0;
        for (std::size_t at = 0; at < screen.screenCells().size(); at += 2) shown += screen.screenCells()[at] != 0;
        EXPECT_LE(shown, 10);
        fake.pushKey(keyF1);
    });
    // F1 brought the screen back as it was, and opened nothing.
    fake.atIdle([&] {
        EXPECT_FALSE(helpShown());
        EXPECT_EQ(rowText(screen.screenCells(), 25, 51, 55), "09:06");
        EXPECT_TRUE(sameScreen(
            screen.screenCells(),
            GoldenScreen(before).text(51, 25, "09:06", molven::testing::attributeAt(before.cells, 51, 25)).cells));
        fake.pushKey(keyF1);
    });
    fake.atIdle([&] {
        EXPECT_TRUE(helpShown());
        fake.pushKey(esc);
    });
    leaveAfterwards();
    EXPECT_EQ(molven.mainLoop(), exitNormal);
    EXPECT_TRUE(fake.scriptDone());
}

// A timed notice stands longer than the saver's second: the saver blanks
// the notice meanwhile. The screen the notice puts back is what shows
// afterwards, with the saver woken: no random characters on it, the clock
// going on, and a key later does not bring the notice back.
TEST_F(SaverHelpShellTest, ATimedNoticeLeavesTheSaverWokenWithTheScreenItPutBack) {
    struct Case {
        const char* name;
        std::function<void(Molven&)> cause;
    };
    const Case cases[] = {
        {"the printer is not ready",
         [&](Molven& molven) {
             fake.setPrinterStatus(0);
             fake.pushKey(extendedKey(scan::altP));
             molven.runPass();
         }},
        {"a record that cannot be logged",
         [&](Molven& molven) {
             std::filesystem::remove(folder.file("DXINFO.DAT"));
             std::filesystem::create_directory(folder.file("DXINFO.DAT"));
             molven::testing::receiveFromNode(molven, node, spotLine);
         }},
        {"the browser's empty log",
         [&](Molven& molven) {
             fake.pushKey(extendedKey(scan::f2));
             molven.runPass();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.file("DXINFO.DAT"));
        Molven& molven = start("SCRSAVER=1\r\n");
        c.cause(molven);
        molven.runPass();  // the clock goes on

        EXPECT_FALSE(molven.saver().saverActive());
        const GoldenScreen shown(molven.screen().screenCells());
        EXPECT_EQ(rowText(shown.cells, 1, 1, 8), " F1=Help");
        EXPECT_EQ(rowText(shown.cells, 25, 51, 55), "09:06");
        EXPECT_EQ(rowText(shown.cells, 13).find('\xB3'), std::string::npos) << rowText(shown.cells, 13);
        // A key now is an ordinary key on the main screen: nothing changes.
        fake.pushKey(0x1E61);
        molven.runPass();
        EXPECT_FALSE(molven.saver().saverActive());
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), shown.cells));
    }
}

TEST_F(SaverHelpShellTest, HelpAndShellOpenByKeyAndByTheirTitleLineMarks) {
    struct Case {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<MouseEvent> click;
        bool terminalMode;
        bool help;
        bool shell;
    };
    const Case cases[] = {
        {"F1", keyF1, std::nullopt, false, true, false},
        {"F1= of the title line", std::nullopt, press(1, 2, 1), false, true, false},
        {"the last letter of the help word", std::nullopt, press(1, 8, 1), false, true, false},
        {"after the help word", std::nullopt, press(1, 9, 1), false, false, false},
        {"F9", keyF9, std::nullopt, false, false, true},
        {"F9=sh of the title line", std::nullopt, press(1, 57, 1), false, false, true},
        {"its last column", std::nullopt, press(1, 62, 1), false, false, true},
        {"F1 in terminal mode", keyF1, std::nullopt, true, false, false},
        {"F9 in terminal mode", keyF9, std::nullopt, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start();
        if (c.terminalMode) molven.terminal().enter();
        const std::size_t programsBefore = fake.programsRun().size();
        GoldenScreen before(molven.screen().screenCells());
        if (c.key) fake.pushKey(*c.key);
        if (c.click) fake.pushMouse(*c.click);
        bool shown = false;
        if (c.help) {
            fake.atIdle([&] {
                shown = helpShown();
                fake.pushKey(esc);
            });
        }
        molven.runPass();
        EXPECT_TRUE(fake.scriptDone());
        EXPECT_EQ(shown, c.help);
        EXPECT_EQ(fake.programsRun().size() - programsBefore, c.shell ? 1u : 0u);
        EXPECT_TRUE(sameScreen(molven.screen().screenCells(), before.cells));
        program.reset();
    }
}

TEST_F(SaverHelpShellTest, AfterTheShellTheLogsAreFoundAgainAndTheSpotThatArrivedIsDecoded) {
    int breaks = 0;
    fake.setInterruptVector(0x1B, [&] { ++breaks; });
    Molven& molven = start("SCRSAVER=60\r\n");
    fake.setEnvironment("COMSPEC", "/usr/bin/command-interpreter");
    ui::Screen& screen = molven.screen();
    GoldenScreen before(screen.screenCells());
    fake.whileProgramRuns([&] {
        // At the prompt: the spot log is deleted, the Ctrl-Break vector is
        // the system's; the node sends a spot meanwhile.
        std::filesystem::remove(folder.file("DXINFO.DAT"));
        fake.interruptVector(0x1B)();
        EXPECT_FALSE(fake.hasTimerHook());
        node.feed(spotLine);
    });
    fake.pushKey(keyF9);
    molven.runPass();
    EXPECT_EQ(fake.programsRun(), std::vector<std::string>{"/usr/bin/command-interpreter"});
    EXPECT_EQ(breaks, 1);
    fake.interruptVector(0x1B)();  // the program's own handler again
    EXPECT_EQ(breaks, 1);
    EXPECT_TRUE(fake.hasTimerHook());
    // The log was made again, and the spot that waited went through the
    // record path into it and onto the screen.
    for (int pass = 0; pass < 100 && molven.spotList().spotLineCount() == 0; ++pass) molven.runPass();
    ASSERT_EQ(molven.spotList().spotLineCount(), 1);
    EXPECT_EQ(std::filesystem::file_size(folder.file("DXINFO.DAT")), 80u);
    EXPECT_EQ(rowText(screen.screenCells(), 2, 1, 31), "DX de K2INJ:     14025.0  K1ABC");
    EXPECT_EQ(rowText(screen.screenCells(), 1), rowText(before.cells, 1));
    EXPECT_EQ(rowText(screen.screenCells(), 25), rowText(before.cells, 25));
}

TEST_F(SaverHelpShellTest, ALogThatCannotBeMadeAfterTheShellEndsTheProgram) {
    Molven& molven = start();
    fake.whileProgramRuns([&] {
        std::filesystem::remove(folder.file("DXINFO.DAT"));
        std::filesystem::create_directory(folder.file("DXINFO.DAT"));
    });
    const std::size_t sentBefore = node.sent.size();
    fake.atIdle([&] { fake.pushKey(keyF9); });
    EXPECT_EQ(molven.mainLoop(), exitFatal);
    ASSERT_EQ(fake.printedLines().size(), 1u);
    EXPECT_EQ(fake.printedLines()[0], molven.messages().entry(config::Message::dxInfoNotCreated));
    EXPECT_FALSE(fake.screenStarted());
    EXPECT_FALSE(molven.serialPort().portOpen());
    EXPECT_EQ(node.sent.size(), sentBefore);
}

}  // namespace
}  // namespace molven::core
