// The real program's start with and without the node server: without
// --serve it listens on no port; with it, on one; an
// address beyond this machine without a password does not start, with
// one line that names the variable to set.
#include "support/data_files.h"
#include "support/loopback.h"
#include "support/temp_folder.h"
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace molven::serve {
namespace {

using namespace std::chrono_literals;
using molven::testing::shellQuoted;

// The TCP sockets of process `pid` that listen (IPv4 and IPv6): its
// descriptors' socket inodes, looked up in the kernel's tables.
int listeningSocketsOf(const std::string& pid) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (!unreadable && target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
    }
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && inodes.contains(inode)) ++count;
        }
    }
    return count;
}

TEST(ServeStart, NoPortWithoutServeAndOneWithIt) {
    if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::uint16_t port = 0;
    close(molven::testing::loopbackListener(port));
    const struct {
        std::string options;
        int listening;
    } cases[] = {{"", 0}, {" --serve " + std::to_string(port), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        molven::testing::TempFolder folder;
        molven::testing::installDataFiles(folder, "SOUND=0\r\n");
        molven::testing::TmuxPane pane("molven-serve-start");
        pane.start("cd " + shellQuoted(folder.path()) + " && exec env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                   shellQuoted(MOLVEN_BINARY) + " --com1 demo" + c.options);
        ASSERT_TRUE(pane.waitForScreen("DX cluster monitor")) << pane.capture();
        EXPECT_EQ(listeningSocketsOf(pane.display("#{pane_pid}")), c.listening);
    }
}

TEST(ServeStart, BeyondThisMachineWithoutAPasswordRefusesToStart) {
    const std::string out = molven::testing::run("env -u MOLVEN_SERVE_PASSWORD " + shellQuoted(MOLVEN_BINARY) +
                                                 " --com1 demo --serve 0.0.0.0:7373 2>&1; echo status=$?");
    EXPECT_NE(out.find("molven: --serve on 0.0.0.0"), std::string::npos) << out;
    EXPECT_NE(out.find("MOLVEN_SERVE_PASSWORD"), std::string::npos) << out;
    EXPECT_NE(out.find("status=2"), std::string::npos) << out;
}

}  // namespace
}  // namespace molven::serve
