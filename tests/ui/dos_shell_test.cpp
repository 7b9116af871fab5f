// The command shell on the fake platform: which interpreter runs, the
// screen while it runs and after, the saver's hooks and the Ctrl-Break
// vector out and back, the log files looked at again, and the failure box.
#include "ui/dos_shell.h"

#include "platform/fake/fake_platform.h"
#include "support/data_files.h"
#include "support/screen_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::GoldenScreen;
using molven::testing::rowText;
using molven::testing::sameScreen;

// Runs the shell against a fake platform and checks what it does before, during and after the
// child program. The constructor paints a main screen and keeps a copy in `before`; runShell
// passes in callbacks that append to `calls`, so tests can compare the order of the steps. Checks
// that must hold while the program runs, or while the failure box waits, are queued on the fake
// before runShell is called. expectMainScreenBack then compares the screen with the copy.
class DosShellTest : public ::testing::Test {
protected:
    // The copy in `before` is taken last, once the title and the spot line are drawn. The line's
    // CR LF leaves the cursor in column 1, row 2 of the spot window, where expectMainScreenBack
    // looks for it.
    DosShellTest() {
        settings.diskOn = true;
        fake.startMouse();
        screen.setMouseCursorShown(true);
        screen.allocateImages();
        screen.setWindow(1, 1, screenColumns, screenRows);
        screen.selectColors(config::ColourRole::titleStatus);
        screen.clearWindow();
        screen.writeText(" F1=Help  the title line");
        screen.selectSpotWindow();
        screen.selectColors(config::ColourRole::spotWindow);
        screen.writeText("DX de K2INJ:     14025.0  K1ABC\r\n");
        before = GoldenScreen(screen.screenCells());
    }

    // The shell with surroundings that note what was asked of them.
    base::StartResult runShell(base::StartResult logResult = std::nullopt) {
        const ShellSurroundings around{
            .giveBackInterrupts = [this] { calls.push_back("give back"); },
            .takeOverInterrupts = [this] { calls.push_back("take over"); },
            .prepareLogFiles =
                [this, logResult] {
                    calls.push_back("prepare logs");
                    return logResult;
                },
        };
        return shell.dosShell(around);
    }
    // Ends with the cursor at column 1, row 2 again, so a test can call it after each of its runs.
    void expectMainScreenBack() {
        EXPECT_TRUE(sameScreen(screen.screenCells(), before.cells));
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_EQ(screen.cursorRow(), 2);
        EXPECT_EQ(screen.currentAttribute(), screen.attributeFor(config::ColourRole::spotWindow));
        EXPECT_TRUE(screen.mouseCursorShown());
        // The spot window is the output window again: row 1 of it is screen row 2.
        screen.moveCursor(1, 1);
        EXPECT_EQ(screen.video().cursorRow, 2);
        screen.moveCursor(1, 2);
    }

    // Declaration order matters: the screen, the saver and the shell are constructed from members
    // above them.
    platform::FakePlatform fake;
    config::Settings settings = molven::testing::testSettings();
    config::MessageTable messages = molven::testing::shippedMessageTable();
    Screen screen{fake, settings};
    TerminalMode terminal;
    ScreenSaver saver{fake, screen, terminal};
    DosShell shell{fake, screen, saver, settings, messages};
    GoldenScreen before;
    std::vector<std::string> calls;
};

TEST_F(DosShellTest, TheInterpreterIsComspecElseShellElseBinSh) {
    struct Case {
        const char* name;
        // Unset (nullopt) differs from set to nothing: an empty COMSPEC is taken as it is and
        // gives an empty program name, while an empty SHELL falls through to /bin/sh.
        std::optional<std::string> comspec;
        std::optional<std::string> shell;
        std::string program;
    };
    const Case cases[] = {
        {"COMSPEC", "/usr/bin/dash", "/bin/bash", "/usr/bin/dash"},
        {"COMSPEC set to nothing", "", "/bin/bash", ""},
        {"SHELL", std::nullopt, "/bin/bash", "/bin/bash"},
        {"SHELL set to nothing", std::nullopt, "", "/bin/sh"},
        {"neither", std::nullopt, std::nullopt, "/bin/sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform per case, so a variable set for one case can't reach the next.
        platform::FakePlatform f;
        if (c.comspec) f.setEnvironment("COMSPEC", *c.comspec);
        if (c.shell) f.setEnvironment("SHELL", *c.shell);
        DosShell s{f, screen, saver, settings, messages};
        EXPECT_EQ(s.commandInterpreter(), c.program);
    }
}

TEST_F(DosShellTest, TheInterpreterRunsOnACleanScreenWithTheHooksOut) {
    settings.saverOn = true;
    settings.saverDelay = 60;
    saver.installSaver(settings.saverDelay);
    fake.setEnvironment("COMSPEC", "/bin/bash");
    // 100 delays of 55 ms let 5.5 seconds of fake time pass, so the idle count leaves zero;
    // otherwise the zero expected at the end would prove nothing.
    for (int t = 0; t < 100; ++t) fake.delay(55);
    ASSERT_GT(saver.idleCount(), 0);

    // Set inside the callback: if the program never ran, the checks in there would be skipped
    // without a failure.
    bool checked = false;
    fake.whileProgramRuns([&] {
        checked = true;
        // Yellow on black, the note on row 1 and the cursor below it.
        GoldenScreen want;
        // 2000 blanks fill all 80 x 25 cells; the note then overwrites the start of row 1.
        want.text(1, 1, std::string(2000, ' '), attributeOf(14, 0));
        want.text(1, 1, messages.entry(config::Message::shellNote), attributeOf(14, 0));
        EXPECT_TRUE(sameScreen(screen.screenCells(), want.cells));
        EXPECT_EQ(screen.video().cursorColumn, 1);
        EXPECT_EQ(screen.video().cursorRow, 2);
        EXPECT_FALSE(screen.mouseCursorShown());
        EXPECT_FALSE(saver.installed());
        EXPECT_FALSE(fake.hasTimerHook());
        EXPECT_FALSE(fake.hasKeyboardHook());
        EXPECT_EQ(calls, std::vector<std::string>{"give back"});
    });
    EXPECT_EQ(runShell(), std::nullopt);
    EXPECT_TRUE(checked);
    EXPECT_EQ(fake.programsRun(), std::vector<std::string>{"/bin/bash"});
    EXPECT_EQ(calls, (std::vector<std::string>{"give back", "take over", "prepare logs"}));
    expectMainScreenBack();
    // The saver starts afresh.
    EXPECT_TRUE(saver.installed());
    EXPECT_EQ(saver.idleCount(), 0);
    EXPECT_TRUE(fake.scriptDone());
}

TEST_F(DosShellTest, TheLogFilesAreLookedAtAgainOnlyAfterAStartWithDiskOn) {
    struct Case {
        const char* name;
        bool diskOn;
        // Handed to the log callback and also expected back from dosShell. The DISK off case needs
        // nullopt, since its callback isn't called and there is no result to pass on.
        base::StartResult logResult;
        bool prepared;
    };
    const Case cases[] = {
        {"DISK on", true, std::nullopt, true},
        {"DISK off", false, std::nullopt, false},
        {"a log that cannot be created ends the program", true, base::FatalLine{"*** DXINFO.DAT"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.diskOn = c.diskOn;
        calls.clear();
        EXPECT_EQ(runShell(c.logResult), c.logResult);
        // Log preparation is the last step, so the final entry tells whether it ran; back() on an
        // empty vector would be undefined.
        const bool prepared = !calls.empty() && calls.back() == "prepare logs";
        EXPECT_EQ(prepared, c.prepared);
        // Holds for the fatal result too: the screen is restored before dosShell returns it.
        expectMainScreenBack();
    }
    // With SCRSAVER 0 no hook is touched.
    EXPECT_FALSE(fake.hasTimerHook());
    EXPECT_FALSE(saver.installed());
}

TEST_F(DosShellTest, AStartThatFailsIsToldWithTheSystemsErrorCode) {
    // The shell-failed text is 45 characters: the box spans columns 16 to 64 of
    // spot-window rows 10 to 15 (screen rows 11 to 16).
    struct Case {
        int error;
        std::string line;
        int column;
    };
    const Case cases[] = {
        {2, "System error 2", 32},
        {13, "System error 13", 32},
        {8, "Not enough memory.", 31},
    };
    const std::uint8_t box = attributeOf(14, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        calls.clear();
        fake.setProgramResult(c.error);
        bool shown = false;
        // Runs when the box waits for input, so the cells are read while it is still up. The key
        // pushed at the end lets dosShell go on.
        fake.atIdle([&] {
            const auto cells = screen.screenCells();
            EXPECT_EQ(rowText(cells, 11, 16, 64), "\xDA" + std::string(47, '\xC4') + "\xBF");
            EXPECT_EQ(rowText(cells, 12, 18, 62), messages.entry(config::Message::shellFailed));
            // The last column is inclusive: "System error 2" has 14 characters and runs from 32 to
            // 32 + 14 - 1 = 45.
            EXPECT_EQ(rowText(cells, 13, c.column, c.column + static_cast<int>(c.line.size()) - 1), c.line);
            const std::string& press = messages.entry(config::Message::pressAnyKey);
            EXPECT_EQ(rowText(cells, 15, 20, 19 + static_cast<int>(press.size())), press);
            EXPECT_EQ(rowText(cells, 16, 16, 64), "\xC0" + std::string(47, '\xC4') + "\xD9");
            EXPECT_EQ(attributeAt(cells, 40, 13), box);
            EXPECT_TRUE(screen.mouseCursorShown());
            shown = true;
            fake.pushKey(0x1E61);
        });
        // A failed start isn't passed to the caller: the box reports it, and the result is nullopt
        // as after a good run.
        EXPECT_EQ(runShell(), std::nullopt);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(fake.scriptDone());
        // No log files looked at; the main screen back with the cursor shown.
        EXPECT_EQ(calls, (std::vector<std::string>{"give back", "take over"}));
        expectMainScreenBack();
        EXPECT_TRUE(screen.cursorVisible());
    }
}

}  // namespace
}  // namespace molven::ui
