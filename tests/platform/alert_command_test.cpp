// The alert command on the real machine: started with the spot's fields as
// separate arguments, never by a shell, its input /dev/null, not waited
// for, and collected once it has ended.
#include "platform/linux/alert_command.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace molven::platform {
namespace {

using namespace std::chrono_literals;
using molven::testing::TempFolder;

// Waits (without a time limit that a test would assert on) until `done`.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

TEST(AlertCommand, FieldsArriveAsArgumentsUntouchedByAShell) {
    TempFolder folder;
    const std::string out = folder.file("out");
    AlertCommand command;
    EXPECT_FALSE(command.given());
    EXPECT_FALSE(command.start({"x"}));
    // The script writes each argument on a line of its own, then where its
    // input comes from; a remark of shell words must arrive as written.
    command.bind({"/bin/sh", "-c",
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"; readlink /proc/self/fd/0 >> "
                  "\"$0.part\"; mv \"$0.part\" \"$0\"",
                  out});
    ASSERT_TRUE(command.given());
    ASSERT_TRUE(command.start({"14025.0", "VP8PJ", "K2INJ", "2323Z", "up 2 $(id) `id`; >x", "Falkland_Islands"}));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
    EXPECT_EQ(folder.read("out"), "14025.0\nVP8PJ\nK2INJ\n2323Z\nup 2 $(id) `id`; >x\nFalkland_Islands\n/dev/null\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("x")));
    // Collected once it ended: no zombie is kept.
    EXPECT_TRUE(eventually([&] {
        command.collectFinished();
        return command.running() == 0;
    }));
}

TEST(AlertCommand, ACommandThatCannotStartIsNoFailureOfTheProgram) {
    AlertCommand command;
    command.bind({"/nonexistent/alert-command"});
    EXPECT_FALSE(command.start({"14025.0"}));
    EXPECT_EQ(command.running(), 0u);
}

// A command that runs long is not waited for: the start returns while it runs.
TEST(AlertCommand, ALongCommandIsNotWaitedFor) {
    TempFolder folder;
    AlertCommand command;
    command.bind({"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done", folder.file("go")});
    ASSERT_TRUE(command.start({}));
    command.collectFinished();
    EXPECT_EQ(command.running(), 1u);
    folder.write("go", "");
    EXPECT_TRUE(eventually([&] {
        command.collectFinished();
        return command.running() == 0;
    }));
}

}  // namespace
}  // namespace molven::platform
