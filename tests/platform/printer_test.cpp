// The printer of --printer on the real machine: files in a temporary
// folder, a FIFO that nobody reads, and small commands of the system
// (tee, sh, true, echo) standing in for a spooler.
#include "platform/linux/printer.h"

#include "platform/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace molven::platform {
namespace {

using namespace std::chrono_literals;
using molven::testing::TempFolder;

PrinterBinding pathPrinter(const std::string& path) {
    PrinterBinding binding;
    binding.kind = PrinterBinding::Kind::path;
    binding.path = path;
    return binding;
}

PrinterBinding commandPrinter(std::vector<std::string> words) {
    PrinterBinding binding;
    binding.kind = PrinterBinding::Kind::command;
    binding.command = std::move(words);
    return binding;
}

std::uint8_t printAll(Printer& printer, std::string_view text) {
    for (char c : text) {
        const std::uint8_t answer = printer.print(static_cast<std::uint8_t>(c));
        if (answer != printerAccepted) return answer;
    }
    return printerAccepted;
}

// A command's output arrives when it gets round to it.
bool eventually(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(Printer, NoPrinterIsNeverReady) {
    Printer printer;
    EXPECT_EQ(printer.status(), printerIoError);
    printer.beginJob();
    EXPECT_EQ(printer.status(), printerIoError);
    EXPECT_EQ(printer.print('A'), printerIoError);
}

TEST(Printer, AFileIsReadyWhileAJobIsOpenAndEachJobAppends) {
    TempFolder folder;
    folder.write("spots.txt", "kept\n");
    Printer printer(pathPrinter(folder.file("spots.txt")));
    EXPECT_EQ(printer.status(), printerIoError);
    printer.beginJob();
    EXPECT_EQ(printer.status(), printerReady);
    EXPECT_EQ(printAll(printer, "one\n\r"), printerAccepted);
    printer.endJob();
    EXPECT_EQ(printer.status(), printerIoError);
    EXPECT_EQ(printer.print('x'), printerIoError);
    printer.beginJob();
    EXPECT_EQ(printAll(printer, "two\n\r"), printerAccepted);
    printer.endJob();
    EXPECT_EQ(folder.read("spots.txt"), "kept\none\n\rtwo\n\r");
}

TEST(Printer, PathsThatCannotBeOpenedAreNotReady) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string path;
        bool created;
    } cases[] = {
        {"a missing file is created", folder.file("new.txt"), true},
        {"a folder that does not exist", folder.file("no/such/folder/x.txt"), false},
        {"a folder itself", folder.path(), false},
        {"a device that is not there does not become a file", "/dev/molven-no-such-printer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Printer printer(pathPrinter(c.path));
        printer.beginJob();
        EXPECT_EQ(printer.status(), c.created ? printerReady : printerIoError);
        printer.endJob();
        EXPECT_EQ(std::filesystem::is_regular_file(c.path), c.created);
    }
}

TEST(Printer, AWriteThatWouldBlockPastASecondIsATimeOut) {
    TempFolder folder;
    const std::string fifo = folder.file("stuck");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that never reads, with as small a buffer as the pipe allows.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    Printer printer(pathPrinter(fifo));
    printer.beginJob();
    ASSERT_EQ(printer.status(), printerReady);
    std::uint8_t answer = printerAccepted;
    int taken = 0;
    for (; taken < 1 << 20 && answer == printerAccepted; ++taken) answer = printer.print('x');
    EXPECT_EQ(answer, printerTimeOut);
    // The reader goes: the next character fails at once, and the program lives.
    close(reader);
    EXPECT_EQ(printer.print('x'), printerIoError);
}

TEST(Printer, ACommandTakesTheJobOnItsInputAndEachSwitchOnIsOneJob) {
    TempFolder folder;
    const std::string jobs = folder.file("jobs");
    const std::string out = folder.file("out");
    Printer printer(commandPrinter({"sh", "-c", "echo job >> \"$0\"; cat >> \"$1\"", jobs, out}));
    EXPECT_EQ(printer.status(), printerIoError);
    printer.beginJob();
    EXPECT_EQ(printer.status(), printerReady);
    EXPECT_EQ(printAll(printer, "first\n\r"), printerAccepted);
    printer.endJob();
    // The job is the command's once its input is closed.
    EXPECT_TRUE(eventually([&] { return folder.read("out") == "first\n\r"; })) << folder.read("out");
    printer.beginJob();
    EXPECT_EQ(printAll(printer, "second\n\r"), printerAccepted);
    printer.endJob();
    EXPECT_TRUE(eventually([&] { return folder.read("out") == "first\n\rsecond\n\r"; })) << folder.read("out");
    EXPECT_EQ(folder.read("jobs"), "job\njob\n");
}

TEST(Printer, TheCommandsWordsReachItAsTheyAreWithNoShellBetween) {
    TempFolder folder;
    const std::string name = folder.file("a b;$(touch pwned)`touch pwned`*");
    Printer printer(commandPrinter({"tee", name}));
    printer.beginJob();
    ASSERT_EQ(printer.status(), printerReady);
    EXPECT_EQ(printAll(printer, "text"), printerAccepted);
    printer.endJob();
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(name); }));
    EXPECT_FALSE(std::filesystem::exists(folder.file("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Printer, CommandsThatCannotRunOrHaveEndedAreNotReady) {
    {
        Printer printer(commandPrinter({"molven-no-such-spooler"}));
        printer.beginJob();
        EXPECT_EQ(printer.status(), printerIoError);
        EXPECT_EQ(printer.print('x'), printerIoError);
    }
    {
        // A command that ends at once: not ready, and a character to it fails
        // without SIGPIPE ending this program.
        Printer printer(commandPrinter({"true"}));
        printer.beginJob();
        EXPECT_TRUE(eventually([&] { return printer.status() == printerIoError; }));
        EXPECT_EQ(printer.print('x'), printerIoError);
    }
}

// A command that ends at once (here cat, given ">>file" as a file name)
// is not ready as soon as the job begins, with its exit status kept and
// its complaint in the error file; one stopped later while its job is open
// is seen by the next character, with its signal. A new job forgets both.
TEST(Printer, ACommandThatEndsSaysHowAndWritesItsErrorsToTheErrorFile) {
    TempFolder folder;
    PrinterBinding binding = commandPrinter({"cat", ">>" + folder.file("out")});
    binding.errorFile = folder.file("PRINTER.ERR");
    Printer printer(binding);
    printer.beginJob();
    // The start watches it for a tenth of a second; a loaded machine may
    // start cat later than that, so the test waits for what the next
    // status request sees, as the program's first record would.
    EXPECT_TRUE(eventually([&] { return printer.status() == printerIoError; }));
    EXPECT_EQ(printer.commandEnd(), (PrinterCommandEnd{PrinterCommandEnd::Kind::exited, 1}));
    EXPECT_NE(folder.read("PRINTER.ERR").find(">>"), std::string::npos) << folder.read("PRINTER.ERR");
    printer.endJob();

    binding.command = {"sh", "-c", "echo second job >&2; read line; kill -TERM $$"};
    printer.bind(binding);
    printer.beginJob();
    ASSERT_EQ(printer.status(), printerReady);
    EXPECT_EQ(printer.commandEnd(), std::nullopt);
    EXPECT_EQ(printAll(printer, "go\n"), printerAccepted);
    EXPECT_TRUE(eventually([&] { return printer.print('x') != printerAccepted; }));
    EXPECT_TRUE(eventually([&] { return printer.commandEnd().has_value(); }));
    EXPECT_EQ(printer.commandEnd(), (PrinterCommandEnd{PrinterCommandEnd::Kind::signalled, SIGTERM}));
    EXPECT_EQ(printer.status(), printerIoError);
    printer.endJob();
    // Appended: the first job's complaint is still there.
    EXPECT_NE(folder.read("PRINTER.ERR").find(">>"), std::string::npos);
    EXPECT_NE(folder.read("PRINTER.ERR").find("second job"), std::string::npos);

    // An error file that is a FIFO does not hold the start up.
    mkfifo(folder.file("FIFO.ERR").c_str(), 0600);
    binding.command = {"cat"};
    binding.errorFile = folder.file("FIFO.ERR");
    printer.bind(binding);
    printer.beginJob();
    EXPECT_EQ(printer.status(), printerReady);
    EXPECT_EQ(printer.commandEnd(), std::nullopt);
}

TEST(Printer, WhatTheCommandSaysDoesNotReachTheScreen) {
    TempFolder folder;
    const std::string done = folder.file("done");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        Printer printer(
            commandPrinter({"sh", "-c", "echo request id is desk-1; echo warning >&2; cat; : > \"$0\"", done}));
        printer.beginJob();
        EXPECT_EQ(printAll(printer, "line\n"), printerAccepted);
        printer.endJob();
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(done); }));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace molven::platform
