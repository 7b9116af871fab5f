// Start-up up to the settings: the real binary in a folder with broken
// files prints exactly one line and exits with status 1, before it touches
// the terminal or any port.
#include "core/molven.h"
#include "platform/fake/fake_platform.h"
#include "support/data_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace molven::core {
namespace {

using molven::testing::shippedFile;
using molven::testing::TempFolder;

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the real program in `folder` with its output captured.
Outcome runProgram(const TempFolder& folder) {
    std::string command = "cd '" + folder.path() + "' && '" MOLVEN_BINARY "' > out.txt 2>&1 < /dev/null";
    int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.output = folder.read("out.txt");
    return outcome;
}

TEST(StartUp, FatalLinesOfTheRealBinary) {
    const std::string messages = shippedFile("MESSAGES.TXT");
    const std::string config = shippedFile("MOLVEN.CFG");
    const std::string shortMessages = messages.substr(0, messages.rfind("The printer"));
    struct Case {
        const char* name;
        const char* messagesFile;  // nullptr: no file
        std::string messagesText;
        const char* configFile;
        std::string configText;
        std::string line;
    };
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
         "*** MOLVEN.CFG : Z is not valid for DXREJECT (allowed: A to M)"},
        {"no speed", "MESSAGES.TXT", messages, "MOLVEN.CFG", "DATABITS=8\r\n",
         "*** MOLVEN.CFG : SPEED is missing...program aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (auto [name, text] : {std::pair{c.messagesFile, c.messagesText}, std::pair{c.configFile, c.configText}}) {
            if (!name) continue;
            std::string file(name);
            if (file.back() == '/') std::filesystem::create_directory(folder.file(file.substr(0, file.size() - 1)));
            else folder.write(file, text);
        }
        Outcome outcome = runProgram(folder);
        EXPECT_EQ(outcome.status, exitFatal);
        EXPECT_EQ(outcome.output, c.line + "\n");
    }
}

TEST(StartUp, WithoutATerminalTheRealBinaryStopsAfterOpeningThePort) {
    // COM1 on the demo node, so that start-up gets past the port; standard
    // input and output are files, not a terminal.
    TempFolder folder;
    molven::testing::installDataFiles(folder);
    std::string command = "cd '" + folder.path() + "' && TERM=xterm '" MOLVEN_BINARY "' --com1 demo > out.txt 2>&1 < /dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), exitFatal);
    EXPECT_EQ(folder.read("out.txt"), "*** No usable terminal (TERM=xterm)...program aborted\n");
}

TEST(StartUp, BandsAreAllEnabledBeforeTheSettingsAreRead) {
    TempFolder folder;
    folder.write("MESSAGES.TXT", shippedFile("MESSAGES.TXT"));
    folder.write("MOLVEN.CFG", "SPEED=9600\r\nDATABITS=8\r\nDXREJECT=BK\r\n");
    platform::FakePlatform fake(folder.path());
    Molven program(fake);
    program.startUp();
    for (std::size_t band = 1; band <= config::bandCount; ++band) {
        SCOPED_TRACE(band);
        EXPECT_EQ(program.settings().bandEnabled[band], band != 2 && band != 11);
    }
    EXPECT_EQ(program.messages().entry(config::Message::quitQuestion), "Do you want to quit MOLVEN");
}

TEST(StartUp, AFatalLineIsPrintedWithTheTerminalUntouched) {
    TempFolder folder;
    platform::FakePlatform fake(folder.path());
    Molven program(fake);
    EXPECT_EQ(program.run(), exitFatal);
    EXPECT_FALSE(fake.screenStarted());
    ASSERT_EQ(fake.printedLines().size(), 1u);
    EXPECT_EQ(fake.printedLines()[0], "*** Configuration file MESSAGES.TXT not found...program aborted");
}

}  // namespace
}  // namespace molven::core
