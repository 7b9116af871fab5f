// Start-up up to the settings: the real binary in a folder with broken
// files prints exactly one line and exits with status 1, before it touches
// the terminal or any port.
#include "core/molven.h"
#include "platform/fake/fake_platform.h"
#include "support/data_files.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace molven::core {
namespace {

using molven::testing::shippedFile;
using molven::testing::TempFolder;

// Checks how a start that cannot go on ends: with one exact line and the fatal status. Some tests
// run the real binary through the shell, where runProgram() gathers status and output in an
// Outcome and drained() reads what went to a pty. The others run a Molven on the fake platform,
// which records printed lines and whether the screen was started. Each case gets its own
// TempFolder, filled before the program starts, so no file of one case reaches the next.
struct Outcome {
    // Stays -1 when the program did not exit normally, a value that no exit status can have.
    int status = -1;
    std::string output;
};

// Runs the real program in `folder` with its output captured. A start
// that hangs is ended after 10 s and gives status 124.
Outcome runProgram(const TempFolder& folder) {
    // The cd comes first, so the program finds its start files and out.txt lands in the same
    // folder. Standard error goes into out.txt as well, so a stray message there breaks the exact
    // comparison. The single quotes hold only for paths without a single quote in them.
    std::string command = "cd '" + folder.path() + "' && timeout 10 '" MOLVEN_BINARY "' > out.txt 2>&1 < /dev/null";
    // std::system() returns a wait status, not the exit code, so it has to be taken apart with the
    // macros.
    int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.output = folder.read("out.txt");
    return outcome;
}

// What the other side of a pty holds, read until it has been quiet a while.
std::string drained(int master) {
    std::string text;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // 200 ms without data ends the reading; an error of poll() ends it the same way, with the
        // text gathered so far.
        if (poll(&p, 1, 200) <= 0) return text;
        char buffer[256];
        const ssize_t got = read(master, buffer, sizeof buffer);
        // The end of the stream or a read error also returns what has come in up to then.
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

TEST(StartUp, FatalLinesOfTheRealBinary) {
    const std::string messages = shippedFile("MESSAGES.TXT");
    const std::string config = shippedFile("MOLVEN.CFG");
    // Cuts the shipped text just before this entry, so the entry and whatever follows it are
    // missing. If the shipped wording changed, find() would give npos, the text would stay whole
    // and the case would fail.
    const std::string shortMessages = messages.substr(0, messages.find("The printer is not ready."));
    struct Case {
        const char* name;
        // A name ending in "/" asks for a folder of that name in place of the file; `configFile`
        // follows the same rule.
        const char* messagesFile;  // nullptr: no file
        std::string messagesText;
        const char* configFile;
        std::string configText;
        std::string line;
    };
    // Most bad settings are appended to the shipped configuration, so the added line is the only
    // thing wrong. Keys and values come back in capitals, and a control code is shown as "^" and
    // the character 40h above it: 1Bh gives ^[, 07h gives ^G and 0Dh gives ^M.
    const Case cases[] = {
        {"no MESSAGES.TXT", nullptr, "", "MOLVEN.CFG", config,
         "*** Configuration file MESSAGES.TXT not found...program aborted"},
        {"MESSAGES.TXT is a folder", "MESSAGES.TXT/", "", "MOLVEN.CFG", config,
         "*** Error opening the configuration file MESSAGES.TXT...program aborted (a folder, not a file)"},
        {"MESSAGES.TXT one entry short", "MESSAGES.TXT", shortMessages, "MOLVEN.CFG", config,
         "*** Missing line(s) in MESSAGES.TXT, cannot run MOLVEN ***"},
        {"no MOLVEN.CFG", "MESSAGES.TXT", messages, nullptr, "",
         "*** Configuration file MOLVEN.CFG not found...program aborted"},
        {"MOLVEN.CFG is a folder", "MESSAGES.TXT", messages, "MOLVEN.CFG/", "",
         "*** Error opening the configuration file MOLVEN.CFG...program aborted (a folder, not a file)"},
        {"bad port", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "PORT=5\r\n",
         "*** MOLVEN.CFG : PORT = 5 is not valid (allowed: 1 to 4) !"},
        {"bad colour", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "BCOL=8\r\n",
         "*** MOLVEN.CFG : BCOL=8 is not valid (allowed: 0 to 7)"},
        {"unknown key", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "COLOUR=3\r\n",
         "*** MOLVEN.CFG : The key COLOUR is not known"},
        {"bad band letter", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "DXREJECT=AZ\r\n",
         "*** MOLVEN.CFG : Z is not valid for DXREJECT (allowed: A to W)"},
        {"no speed", "MESSAGES.TXT", messages, "MOLVEN.CFG", "DATABITS=8\r\n",
         "*** MOLVEN.CFG : SPEED is missing...program aborted"},
        {"a key holding escape sequences reaches the terminal as text", "MESSAGES.TXT", messages, "MOLVEN.CFG",
         config + "\x1b[2J\x1b]0;x\a=1\r\n", "*** MOLVEN.CFG : The key ^[[2J^[]0;X^G is not known"},
        {"a value holding an escape sequence", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "PORT=\x1b[5m\r\n",
         "*** MOLVEN.CFG : PORT = ^[[5M is not valid (allowed: 1 to 4) !"},
        // CRs before the line end are the line end; one inside a key shows.
        {"a CR inside a key", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "WW\rV=1\r\r\n",
         "*** MOLVEN.CFG : The key WW^MV is not known"},
        // Code page 437 letters come out as their UTF-8 glyphs; 9Bh (a cent
        // sign there) never reaches the terminal as an 8-bit control.
        {"code page 437 letters in a value", "MESSAGES.TXT", messages, "MOLVEN.CFG", config + "PORT=\x81\x9b\r\n",
         "*** MOLVEN.CFG : PORT = \u00fc\u00a2 is not valid (allowed: 1 to 4) !"},
        {"MOLVEN.CFG with a byte-order mark and a bad port", "MESSAGES.TXT", messages, "MOLVEN.CFG",
         "\xEF\xBB\xBF" + config + "PORT=5\r\n", "*** MOLVEN.CFG : PORT = 5 is not valid (allowed: 1 to 4) !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (auto [name, text] : {std::pair{c.messagesFile, c.messagesText}, std::pair{c.configFile, c.configText}}) {
            if (!name) continue;
            std::string file(name);
            // "MOLVEN.CFG/" loses its last character and becomes the folder MOLVEN.CFG.
            if (file.back() == '/') std::filesystem::create_directory(folder.file(file.substr(0, file.size() - 1)));
            else folder.write(file, text);
        }
        Outcome outcome = runProgram(folder);
        EXPECT_EQ(outcome.status, exitFatal);
        // The whole output is compared, so a second line or a control sequence sent before the
        // message would fail.
        EXPECT_EQ(outcome.output, c.line + "\n");
    }
}

// In place of a start file: something that is not a regular file, or a
// file far too large to be one. Each is refused at once with its reason;
// none may hold up the start (a FIFO blocked the open, /dev/zero and a
// 50 MB file were read into memory without end).
TEST(StartUp, WhatStandsInPlaceOfAStartFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        // Puts the object at `path`, where nothing may exist yet. The ASSERT in the FIFO case
        // leaves only this function, not the test, and needs it to return void.
        std::function<void(const std::string& path)> place;
        std::string reason;
    };
    const Case kinds[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "a FIFO, not a file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "a device, not a file"},
        {"a 50 MB file",
         [](const std::string& path) {
             // The temporary stream is closed at the end of this statement, so the file exists
             // with its first line written before it is resized.
             std::ofstream(path, std::ios::binary) << "# settings\r\n";
             // Grows the file to 52,428,800 bytes; the added part reads as zeros.
             std::filesystem::resize_file(path, 50u * 1024 * 1024);
         },
         "larger than 1 MB"},
    };
    // Every kind is tried in place of both files, which makes six runs. The other start file stays
    // as installed, so the line has to name the one that was replaced.
    for (const char* name : {"MESSAGES.TXT", "MOLVEN.CFG"}) {
        for (const Case& c : kinds) {
            SCOPED_TRACE(std::string(name) + " is " + c.name);
            TempFolder folder;
            molven::testing::installDataFiles(folder);
            // mkfifo() and create_symlink() fail on a name that is taken, so the installed file
            // has to go first.
            std::filesystem::remove(folder.file(name));
            c.place(folder.file(name));
            Outcome outcome = runProgram(folder);
            // A start that hung on the FIFO or on the endless device would be ended by the timeout
            // and give 124 here instead.
            EXPECT_EQ(outcome.status, exitFatal);
            EXPECT_EQ(outcome.output, "*** Error opening the configuration file " + std::string(name) +
                                          "...program aborted (" + c.reason + ")\n");
        }
    }
}

// The real binary with COM1 on the demo node, so that start-up gets past
// the port; standard input and output are files or a pty.
TEST(StartUp, WithoutATerminalTheRealBinarySaysWhichWasMissing) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Copied into a string, because ttyname() returns a buffer that a later call may overwrite.
    // The shell opens the terminal by this name.
    const std::string pty = ttyname(slave);
    struct Case {
        const char* name;
        std::string redirections;
        std::string line;
    };
    const Case cases[] = {
        {"neither", "< /dev/null > out.txt", "*** Standard input and output are not terminals...program aborted"},
        {"standard input /dev/null, output a terminal", "< /dev/null > " + pty + " 2>&1",
         "*** Standard input is not a terminal...program aborted"},
        {"standard input a terminal, output a file", "< " + pty + " > out.txt",
         "*** Standard output is not a terminal...program aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        molven::testing::installDataFiles(folder);
        // TERM is set to a known terminal, so that only the redirections can be the reason for the
        // refusal.
        const std::string command =
            "cd '" + folder.path() + "' && TERM=xterm timeout 10 '" MOLVEN_BINARY "' --com1 demo " + c.redirections;
        const int raw = std::system(command.c_str());
        // WEXITSTATUS means something only after a normal exit, so the test stops here otherwise.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), exitFatal);
        std::string output = folder.read("out.txt");
        // A case that does not name out.txt sent its output to the pty, and it is read from the
        // master side.
        if (c.redirections.find("out.txt") == std::string::npos) output = drained(master);
        // A terminal normally turns "\n" into "\r\n" on output, while a file keeps it. Either line
        // end is accepted, but the text before it has to match exactly.
        EXPECT_EQ(output, c.line + (output.ends_with("\r\n") ? "\r\n" : "\n"));
    }
    // Both ends stay open through all cases: the slave held here keeps the pty from hanging up
    // when a program that used it exits.
    close(master);
    close(slave);
}

TEST(StartUp, AScreenThatCannotStartSaysWhatWasMissing) {
    using Problem = platform::ScreenStart::Problem;
    struct Case {
        Problem problem;
        const char* term;  // nullptr: TERM is not set
        std::string line;
    };
    const Case cases[] = {
        {Problem::inputNotATerminal, "xterm", "*** Standard input is not a terminal...program aborted"},
        {Problem::outputNotATerminal, "xterm", "*** Standard output is not a terminal...program aborted"},
        {Problem::neitherATerminal, "xterm", "*** Standard input and output are not terminals...program aborted"},
        {Problem::unknownTerminal, "dumb-thing", "*** No usable terminal (TERM=dumb-thing)...program aborted"},
        {Problem::unknownTerminal, nullptr, "*** No usable terminal (TERM is not set)...program aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempFolder folder;
        molven::testing::installDataFiles(folder);
        molven::testing::UartRig rig{{1}, folder.path()};
        rig.platform.setScreenProblem(c.problem);
        // For nullptr the variable is left out of the fake environment, which has to give "TERM is
        // not set" rather than an empty name.
        if (c.term) rig.platform.setEnvironment("TERM", c.term);
        Molven program(rig.platform);
        // run() is needed here because the fault lies in starting the screen, which comes after
        // the settings have been accepted.
        EXPECT_EQ(program.run(), exitFatal);
        EXPECT_EQ(rig.platform.printedLines(), std::vector<std::string>{c.line});
        // Giving up at the screen must not leave the serial port open.
        EXPECT_FALSE(program.serialPort().portOpen());
    }
}

TEST(StartUp, BandsAreAllEnabledBeforeTheSettingsAreRead) {
    TempFolder folder;
    folder.write("MESSAGES.TXT", shippedFile("MESSAGES.TXT"));
    // Each letter stands for a band by its place in the alphabet, so BK turns off bands 2 and 11.
    folder.write("MOLVEN.CFG", "SPEED=9600\r\nDATABITS=8\r\nDXREJECT=BK\r\n");
    platform::FakePlatform fake(folder.path());
    Molven program(fake);
    program.startUp();
    // Bands count from 1 up to and including bandCount. The bands that DXREJECT does not name have
    // to be on although no line of the file enables them.
    for (std::size_t band = 1; band <= config::bandCount; ++band) {
        SCOPED_TRACE(band);
        EXPECT_EQ(program.settings().bandEnabled[band], band != 2 && band != 11);
    }
    EXPECT_EQ(program.messages().entry(config::Message::quitQuestion), "Do you want to quit MOLVEN");
}

TEST(StartUp, StartFilesWithAByteOrderMarkLoadAsWithout) {
    TempFolder folder;
    // EF BB BF is the byte-order mark of UTF-8. Kept as text, it would become part of the first
    // line of each file, so values from both files are checked below.
    folder.write("MESSAGES.TXT", "\xEF\xBB\xBF" + shippedFile("MESSAGES.TXT"));
    folder.write("MOLVEN.CFG", "\xEF\xBB\xBF" + shippedFile("MOLVEN.CFG"));
    molven::testing::UartRig rig{{1}, folder.path()};
    Molven program(rig.platform);
    EXPECT_EQ(program.startUp(), std::nullopt);
    EXPECT_EQ(program.messages().yesKey, 'Y');
    EXPECT_EQ(program.messages().entry(config::Message::quitQuestion), "Do you want to quit MOLVEN");
    EXPECT_EQ(program.settings().port, 1);
}

// Bytes of the start files in a fatal line never reach the terminal as
// control codes.
TEST(StartUp, AFatalLineShowsControlCodesInCaretForm) {
    TempFolder folder;
    folder.write("MESSAGES.TXT", shippedFile("MESSAGES.TXT"));
    folder.write("MOLVEN.CFG", shippedFile("MOLVEN.CFG") + "\x1b[31m=1\r\n");
    // A bare fake platform is enough, because the start ends at the settings.
    platform::FakePlatform fake(folder.path());
    Molven program(fake);
    EXPECT_EQ(program.run(), exitFatal);
    EXPECT_EQ(fake.printedLines(), std::vector<std::string>{"*** MOLVEN.CFG : The key ^[[31M is not known"});
}

TEST(StartUp, AFatalLineIsPrintedWithTheTerminalUntouched) {
    // The folder stays empty, so the start already fails at the first file it looks for.
    TempFolder folder;
    platform::FakePlatform fake(folder.path());
    Molven program(fake);
    EXPECT_EQ(program.run(), exitFatal);
    EXPECT_FALSE(fake.screenStarted());
    // Stops the test when the count is wrong, so the index below cannot reach past the end of an
    // empty list.
    ASSERT_EQ(fake.printedLines().size(), 1u);
    EXPECT_EQ(fake.printedLines()[0], "*** Configuration file MESSAGES.TXT not found...program aborted");
}

}  // namespace
}  // namespace molven::core
