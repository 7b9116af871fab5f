// A real client that no one here wrote: Debian's tlf (a contest logger
// with a cluster window) in one tmux pane, its logcfg.dat pointing its
// telnet cluster connection at MOLVEN's node server; MOLVEN in another,
// its COM1 on a scripted node (support/scripted_node.h). tlf logs in by
// itself (CLUSTERLOGIN), a command typed in its packet screen reaches the
// node, the spots the node sends appear in its cluster window, and MOLVEN
// shows the client. Skipped where tmux or tlf is not installed.
#include "support/data_files.h"
#include "support/loopback.h"
#include "support/scripted_node.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace molven::serve {
namespace {

using namespace std::chrono_literals;
using molven::testing::printableBytes;
using molven::testing::shellQuoted;

constexpr const char* tlfBinary = "/usr/bin/tlf";

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort() {
    std::uint16_t port = 0;
    const int fd = molven::testing::loopbackListener(port);
    close(fd);
    return port;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

TEST(TlfAsClient, SpotsOfTheNodeShowInTlfsClusterWindow) {
    if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    if (access(tlfBinary, X_OK) != 0) GTEST_SKIP() << "tlf is not installed (tools/install-deps.sh)";
    molven::testing::ScriptedNode node;
    ASSERT_TRUE(node.listening());
    molven::testing::TempFolder molvenFolder;
    molven::testing::TempFolder tlfFolder;
    molven::testing::installDataFiles(molvenFolder, "SOUND=0\r\nMOUSE=0\r\n");
    const std::uint16_t port = freePort();
    std::ofstream(tlfFolder.file("logcfg.dat"))
        << "CALL=G4TLF\nLOGFILE=g4tlf.log\nCONTEST=dxped\n"
        << "TELNETHOST=127.0.0.1\nTELNETPORT=" << port << "\nCLUSTERLOGIN=G4TLF\nCLUSTER\n";

    molven::testing::TmuxPane molven("molven-serve");
    molven.start("cd " + shellQuoted(molvenFolder.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                 shellQuoted(MOLVEN_BINARY) + " --com1 " + node.address() + " --call N0CALL --serve " +
                 std::to_string(port) + "; echo status=$?; sleep 30");
    ASSERT_TRUE(node.waitForReceived("set/beep\r\n", 5s)) << molven.capture();

    molven::testing::TmuxPane tlf("molven-tlf");
    tlf.start("cd " + shellQuoted(tlfFolder.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " +
              std::string(tlfBinary) + " -r; echo status=$?; sleep 30");
    ASSERT_TRUE(tlf.waitForScreen("Press any key", "", 10s)) << tlf.capture();
    tlf.sendKey("Enter");
    ASSERT_TRUE(tlf.waitForScreen("logged into cluster", "", 10s)) << tlf.capture();
    EXPECT_TRUE(molven.waitForScreen(" connected as G4TLF", "", 5s)) << molven.capture();

    // Logged in, tlf shows its logging screen with the cluster window.
    ASSERT_TRUE(tlf.waitForScreen("Cluster", "", 5s)) << tlf.capture();
    // A command typed in tlf's packet screen (:PACket) goes to the node.
    const std::string before = node.received();
    tlf.sendBytes(":pac");
    tlf.sendKey("Enter");
    tlf.sendBytes("sh/dx 3");
    tlf.sendKey("Enter");
    EXPECT_TRUE(node.waitForReceived("sh/dx 3\r\n", 5s))
        << printableBytes(node.received().substr(before.size())) << tlf.capture();
    tlf.sendKey(":");  // back to the logging screen
    tlf.sendKey("Enter");
    ASSERT_TRUE(tlf.waitForScreen("Cluster", "", 5s)) << tlf.capture();
    const std::string first = "DX de K1AAA:     14025.0  SV9ABC       up 5                           1022Z";
    const std::string second = "DX de DL1XYZ:     7005.0  JA1XX        cq cq                          1023Z";
    node.send(first + "\a\a\r\n" + second + "\a\a\r\n");
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string screen = tlf.capture();
            return screen.find("SV9ABC") != std::string::npos && screen.find("JA1XX") != std::string::npos;
        },
        10s))
        << tlf.capture();
    EXPECT_TRUE(molven.waitForScreen("SV9ABC", "", 5s)) << "MOLVEN still shows the spots itself\n" << molven.capture();
}

}  // namespace
}  // namespace molven::serve
