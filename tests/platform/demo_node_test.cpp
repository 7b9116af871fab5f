/*
 * Drives the simulated node without real time or real chance: the tests type bytes, move the clock
 * with advance and collect text with takeOutput. The fixture supplies a repeatable number
 * generator, so the traffic is the same in each run. Sessions follow a fixed order of connecting,
 * logging in with a call and then advancing, since no traffic comes before the login. Taking the
 * output also empties it, which is how tests drop the greeting before they look at what follows.
 * The last test stands apart and reads a list of calls from a file.
 */
#include "platform/demo_node.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>

namespace molven::platform {
namespace {

// The date is fixed because expected texts contain it: at(3, 39) appears as 22-Dec-2026 0339Z in
// prompts and as 0339Z in spots.
DateTime at(int hour, int minute) {
    DateTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 22;
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    return t;
}

class DemoNodeTest : public ::testing::Test {
protected:
    DemoNodeTest()
        : node({}, [this](std::uint32_t range) {
              // A linear congruential step that wraps at 64 bits. The result is drawn from the
              // upper bits, as the low bits of such a generator repeat after short periods. A
              // range of zero gives zero, which avoids a division by zero.
              state = state * 6364136223846793005ull + 1442695040888963407ull;
              return range == 0 ? 0u : static_cast<std::uint32_t>((state >> 33) % range);
          }) {}

    // Sends the text byte by byte, as a keyboard would, and ends it with a lone carriage return.
    void typeLine(std::string_view line) {
        for (char c : line) node.type(static_cast<std::uint8_t>(c), at(3, 39));
        node.type('\r', at(3, 39));
    }
    // Lines of the output, each with its CR LF.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        // Only complete lines are returned: "a\r\nb" gives the single line "a\r\n" and the rest is
        // dropped.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            out.push_back(text.substr(start, end + 2 - start));
        }
        return out;
    }
    std::string loggedInTraffic(int minutes) {
        node.connect(0);
        typeLine("n0call");
        node.takeOutput();
        // Thirty minutes are 18001 steps of 100 ms, from 0 up to and including the end. Only the
        // running milliseconds move; the time of day stays at 03:39, so all stamps read 0339Z.
        for (int ms = 0; ms <= minutes * 60000; ms += 100) node.advance(static_cast<std::uint64_t>(ms), at(3, 39));
        return node.takeOutput();
    }

    // Must stay declared before the node: members are initialised in this order, and the node's
    // generator reads this state.
    std::uint64_t state = 42;
    DemoNode node;
};

TEST_F(DemoNodeTest, LoginPromptGreetingAndPrompt) {
    node.connect(0);
    std::string greeting = node.takeOutput();
    EXPECT_TRUE(greeting.ends_with("login: "));
    node.advance(60000, at(3, 39));
    EXPECT_EQ(node.takeOutput(), "");  // nothing before the login
    // An empty line is no login; it only brings the prompt again.
    typeLine("");
    EXPECT_EQ(node.takeOutput(), "\r\nlogin: ");
    typeLine("n0call");
    std::string hello = node.takeOutput();
    EXPECT_NE(hello.find("Hello N0CALL"), std::string::npos);
    EXPECT_TRUE(hello.ends_with("N0CALL de DEMO-NODE 22-Dec-2026 0339Z demo >\r\n"));
    EXPECT_TRUE(node.loggedIn());
}

TEST_F(DemoNodeTest, TrafficHoldsEveryKindWithTheEndingsOfRealNodes) {
    std::string traffic = loggedInTraffic(30);
    ASSERT_TRUE(traffic.ends_with("\r\n"));
    int dx = 0, wwvBell = 0, wwv = 0, all = 0, allTimed = 0, local = 0, pc11 = 0, pc23 = 0, pc12 = 0, relayed = 0,
        originated = 0, talk = 0;
    for (const std::string& line : lines(traffic)) {
        SCOPED_TRACE(line);
        if (line.starts_with("DX de ")) {
            ++dx;
            ASSERT_TRUE(line.ends_with("Z\a\a\r\n"));
            // The text fills 75 columns up to the Z of the time; two bells, CR and LF make the
            // other four.
            ASSERT_EQ(line.size(), 75u + 4u);
            // The columns of a spot line: frequency ending in 24, DX call from 27, time from 71.
            std::string field = line.substr(15, 10);
            // The number is right-aligned, and from_chars accepts no leading blanks. Checking the
            // end pointer as well proves that the whole field was a number.
            std::erase(field, ' ');
            double kHz = 0;
            auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), kHz);
            EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << field;
            // Cuts kHz down to whole MHz, so 14025.5 becomes 14 and is found in the list.
            int mhz = static_cast<int>(kHz / 1000);
            const int bands[] = {1, 3, 7, 10, 14, 18, 21, 24, 28, 29, 50, 144, 432};
            EXPECT_NE(std::find(std::begin(bands), std::end(bands), mhz), std::end(bands)) << mhz;
            // Indices are one less than columns: 23 is the last digit of the frequency, 24 and 25
            // are blank, and the DX call has the twelve places from 26 to 37.
            EXPECT_NE(line[23], ' ');
            EXPECT_EQ(line.substr(24, 2), "  ");
            EXPECT_NE(line[26], ' ');
            EXPECT_EQ(line[38], ' ');
            EXPECT_EQ(line.substr(70, 5), "0339Z");
        } else if (line.starts_with("\aWWV de ")) {
            ++wwvBell;
            EXPECT_GE(std::count(line.begin(), line.end(), ','), 3);
        } else if (line.starts_with("WWV de ")) {
            ++wwv;
            EXPECT_TRUE(line.ends_with("\a\a\r\n"));
            EXPECT_NE(line.find(" <03>:   SFI="), std::string::npos);
        } else if (line.starts_with("To ALL de ")) {
            ++all;
            EXPECT_TRUE(line.ends_with("\a\a\r\n"));
            if (line.find(" <0339Z> : ") != std::string::npos) ++allTimed;
        } else if (line.starts_with("To LOCAL de ")) {
            ++local;
            EXPECT_TRUE(line.ends_with("\a\a\r\n"));
        } else if (line.starts_with("PC1") || line.starts_with("PC2")) {
            if (line.starts_with("PC11^")) ++pc11;
            if (line.starts_with("PC23^")) ++pc23;
            if (line.starts_with("PC12^")) ++pc12;
            EXPECT_EQ(line.find('\a'), std::string::npos);
            // The two endings are counted apart, and half an hour of traffic must contain both.
            if (line.ends_with("^~\r\n")) ++relayed;
            if (line.ends_with("^H99^\r\n")) ++originated;
        } else if (line.starts_with("N0CALL de ")) {
            ++talk;
            EXPECT_EQ(line.find('\a'), std::string::npos);
        }
    }
    EXPECT_GT(dx, 50);
    EXPECT_GT(wwvBell, 0);
    EXPECT_GT(wwv, 0);
    EXPECT_GT(all, 0);
    EXPECT_GT(allTimed, 0);
    EXPECT_GT(local, 0);
    EXPECT_GT(pc11, 0);
    EXPECT_GT(pc23, 0);
    EXPECT_GT(pc12, 0);
    EXPECT_GT(relayed, 0);
    EXPECT_GT(originated, 0);
    EXPECT_GT(talk, 0);
}

// Takes the output after each of 600 one-second steps. Some second must bring three lines or more
// while over 200 bring none, which an even flow of lines would not satisfy.
TEST_F(DemoNodeTest, PaceHasBursts) {
    node.connect(0);
    typeLine("n0call");
    node.takeOutput();
    int busiestSecond = 0, quietSeconds = 0;
    for (int second = 1; second <= 600; ++second) {
        node.advance(static_cast<std::uint64_t>(second) * 1000, at(3, 39));
        auto count = lines(node.takeOutput()).size();
        busiestSecond = std::max(busiestSecond, static_cast<int>(count));
        if (count == 0) ++quietSeconds;
    }
    EXPECT_GE(busiestSecond, 3);
    EXPECT_GT(quietSeconds, 200);
}

TEST_F(DemoNodeTest, AnswersCommands) {
    loggedInTraffic(2);
    typeLine("sh/dx 3");
    auto listing = lines(node.takeOutput());
    // Three spots and the prompt that follows them.
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_NE(listing[0].find("22-Dec-2026 0339Z"), std::string::npos);
    EXPECT_TRUE(listing[3].ends_with(" demo >\r\n"));

    typeLine("dx 14025.5 dl1xyz cw loud");
    std::string spot = node.takeOutput();
    // The frequency is padded to end in column 24 as in the node's own spots; the call is raised
    // to upper case but the remark is not.
    EXPECT_TRUE(spot.starts_with("DX de N0CALL:    14025.5  DL1XYZ       cw loud")) << spot;

    typeLine("frobnicate");
    EXPECT_NE(node.takeOutput().find("not known"), std::string::npos);
    typeLine("bye");
    EXPECT_TRUE(node.sessionEnded());
}

TEST_F(DemoNodeTest, WithoutBeepsUserLinesHaveNoBells) {
    node.connect(0);
    typeLine("n0call");
    typeLine("unset/beep");
    node.takeOutput();
    for (int ms = 0; ms <= 600000; ms += 100) node.advance(static_cast<std::uint64_t>(ms), at(3, 39));
    std::string traffic = node.takeOutput();
    EXPECT_EQ(traffic.find('\a'), std::string::npos);
    // Spots must still arrive, now without bells before the line end; otherwise silence alone
    // would pass the check above.
    EXPECT_NE(traffic.find("Z\r\n"), std::string::npos);
}

TEST(DemoNodeCalls, ReadsMasterScp) {
    // The random suffix keeps test runs at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("molven-scp-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the file, so its text is written out before it is read back.
        std::ofstream file(folder / "MASTER.SCP");
        file << "# comment\n#\nDL1ABC\r\nK1AR\nVERYLONGCALLSIGN\nlower\nEA8/DL1XX\n";
    }
    // Comment lines, the overlong entry and the lower-case one are skipped; a CR before the line
    // end is removed, and a call with a slash is kept.
    EXPECT_EQ(DemoNode::loadCalls((folder / "MASTER.SCP").string()),
              (std::vector<std::string>{"DL1ABC", "K1AR", "EA8/DL1XX"}));
    EXPECT_TRUE(DemoNode::loadCalls((folder / "missing").string()).empty());
    std::filesystem::remove_all(folder);
    const std::string installed = "/usr/share/hamradio-files/MASTER.SCP";
    // Runs only where the list is installed, so other machines do not fail.
    if (std::filesystem::exists(installed)) {
        EXPECT_GT(DemoNode::loadCalls(installed).size(), 10000u);
    }
}

}  // namespace
}  // namespace molven::platform
