// Running a program on the real machine, without a terminal: the error
// codes of a start that fails, the signals the program gets and the ones
// this process ignores meanwhile, and the devices served while it runs.
#include "platform/linux/foreground_program.h"
#include "platform/linux/linux_platform.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

namespace molven::platform {
namespace {

using molven::testing::TempFolder;

void writeScript(const TempFolder& folder, const std::string& name, const std::string& body, bool executable = true) {
    folder.write(name, body);
    chmod(folder.file(name).c_str(), executable ? 0755 : 0644);
}

TEST(ForegroundProgram, ErrorCodesOfAStartThatFails) {
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {
        {0, 0},
        {ENOENT, 2},
        {EACCES, 13},
        {ENOMEM, 8},
        {EAGAIN, 8},
        {ENOEXEC, 11},  // 8 on Linux, which would read as a lack of memory
        {ENOTDIR, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(startErrorCode(c.error), c.code);
    }
    EXPECT_EQ(ENOEXEC, 8);
}

TEST(ForegroundProgram, StartsTheNamedProgramOrTellsWhyNot) {
    TempFolder folder;
    writeScript(folder, "ran.sh", "#!/bin/sh\necho \"$# $0\" > \"$(dirname \"$0\")/ran.txt\"\nexit 3\n");
    writeScript(folder, "plain.sh", "#!/bin/sh\nexit 0\n", false);
    writeScript(folder, "no-format", "echo this file has no interpreter line\n");
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {folder.file("ran.sh"), 0},  // its own exit status is not the start's
        {folder.file("missing"), 2}, {"", 2}, {folder.file("plain.sh"), 13}, {folder.file("no-format"), 11},
        {folder.path(), 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ForegroundProgram program(-1);
        EXPECT_EQ(program.start(c.path), c.result);
        while (!program.ended()) usleep(1000);
        program.finish();
    }
    // No arguments: the command line is empty.
    EXPECT_EQ(folder.read("ran.txt"), "0 " + folder.file("ran.sh") + "\n");
}

// Bits of /proc/PID/status SigIgn for the keyboard's signals.
constexpr unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(ForegroundProgram, TheProgramGetsDefaultSignalsWhileThisProcessIgnoresTheKeyboards) {
    TempFolder folder;
    writeScript(folder, "signals.sh",
                "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                "grep SigIgn /proc/$$/status | cut -f2 > child.txt\n"
                "grep SigIgn /proc/$PPID/status | cut -f2 > parent.txt\n");
    // Started from a shell that ignored SIGQUIT and SIGPIPE: the program
    // gets them back at their defaults all the same.
    struct sigaction ignore {
    }, oldQuit{}, oldPipe{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGPIPE, &ignore, &oldPipe);
    struct sigaction beforeInt {
    }, beforeTstp{};
    sigaction(SIGINT, nullptr, &beforeInt);
    sigaction(SIGTSTP, nullptr, &beforeTstp);
    {
        ForegroundProgram program(-1);
        ASSERT_EQ(program.start(folder.file("signals.sh")), 0);
        while (!program.ended()) usleep(1000);
    }
    EXPECT_EQ(std::stoull(folder.read("child.txt"), nullptr, 16), 0u);
    const unsigned long long parent = std::stoull(folder.read("parent.txt"), nullptr, 16);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTOU}) EXPECT_NE(parent & bit(s), 0u) << "signal " << s;
    // Afterwards the dispositions are as they were.
    struct sigaction afterInt {
    }, afterTstp{};
    sigaction(SIGINT, nullptr, &afterInt);
    sigaction(SIGTSTP, nullptr, &afterTstp);
    EXPECT_EQ(afterInt.sa_handler, beforeInt.sa_handler);
    EXPECT_EQ(afterTstp.sa_handler, beforeTstp.sa_handler);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
}

// A device on a FIFO that notes, in a file, each byte it is served while
// the program runs.
class FifoDevice final : public PortDevice {
public:
    FifoDevice(std::string fifo, std::string seen)
        : fd_(open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)), seen_(std::move(seen)) {}
    ~FifoDevice() override { close(fd_); }
    bool claims(std::uint16_t) const override { return false; }
    std::uint8_t read(std::uint16_t) override { return 0xFF; }
    void write(std::uint16_t, std::uint8_t) override {}
    void service(PcMachine&) override {
        char c;
        while (::read(fd_, &c, 1) == 1) std::ofstream(seen_, std::ios::app) << c;
    }
    void collectWaitHandles(std::vector<WaitHandle>& out) const override { out.push_back({fd_, true, false}); }

private:
    int fd_;
    std::string seen_;
};

TEST(ForegroundProgram, TheDevicesAreServedWhileTheProgramRuns) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("line").c_str(), 0600), 0);
    // The program sends a byte down the line and waits (3 s at most) until
    // the device has taken it.
    writeScript(folder, "node.sh",
                "#!/bin/sh\ncd \"$(dirname \"$0\")\"\nprintf x > line\n"
                "for i in $(seq 300); do [ -s seen.txt ] && { echo taken > result.txt; exit 0; }; sleep 0.01; done\n"
                "echo waited > result.txt\n");
    LinuxPlatform platform;
    platform.machine().attach(std::make_shared<FifoDevice>(folder.file("line"), folder.file("seen.txt")));
    EXPECT_EQ(platform.runProgram(folder.file("node.sh")), 0);
    EXPECT_EQ(folder.read("result.txt"), "taken\n");
    EXPECT_EQ(folder.read("seen.txt"), "x");
    EXPECT_EQ(platform.runProgram(folder.file("missing")), 2);
}

}  // namespace
}  // namespace molven::platform
