// The real program's start with and without the node server: without
// --serve it opens no socket at all; with it, one listening socket; an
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
#include <string>
#include <thread>

namespace molven::serve {
namespace {

using namespace std::chrono_literals;
using molven::testing::shellQuoted;

// The sockets among the open descriptors of process `pid`.
int socketsOf(const std::string& pid) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd", error)) {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (!unreadable && target.string().starts_with("socket:")) ++count;
    }
    return count;
}

TEST(ServeStart, NoSocketWithoutServeAndOneWithIt) {
    if (!molven::testing::tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    std::uint16_t port = 0;
    close(molven::testing::loopbackListener(port));
    const struct {
        std::string options;
        int sockets;
    } cases[] = {{"", 0}, {" --serve " + std::to_string(port), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        molven::testing::TempFolder folder;
        molven::testing::installDataFiles(folder, "SOUND=0\r\n");
        molven::testing::TmuxPane pane("molven-serve-start");
        pane.start("cd " + shellQuoted(folder.path()) + " && exec env TERM=tmux-256color LC_ALL=C.UTF-8 " +
                   shellQuoted(MOLVEN_BINARY) + " --com1 demo" + c.options);
        ASSERT_TRUE(pane.waitForScreen("DX cluster monitor")) << pane.capture();
        EXPECT_EQ(socketsOf(pane.display("#{pane_pid}")), c.sockets);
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
