// Any bytes from a node through the telnet link: libtelnet's decoder, the
// link's own CR NUL handling and the automatic login.
//
// The first byte chooses the login's options; the link takes over one end
// of a socket pair, the rest of the input is written into the other end,
// which is then shut for writing, and the link reads it a block at a time.
// Checked: the link hands over no more bytes than the node sent, answers
// the node with at most what its bounds allow, and comes to the end of the
// connection (the carrier drops) without waiting on anything. (After a
// command inside a subnegotiation that is none, libtelnet 0.21 passes the
// next command on as text; that is its recovery, not checked here.)
#include "fuzz_support.h"

#include "platform/linux/telnet_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using molven::fuzz::check;
using molven::platform::TelnetLink;

// A clock that stands still: no retry, keep-alive or login step falls due
// by time, so that each run depends on its input alone.
std::chrono::steady_clock::time_point fixedClock() {
    return std::chrono::steady_clock::time_point(std::chrono::hours(1));
}

// What the node's end was sent; 0 when nothing waits.
std::size_t drainNodeEnd(int fd) {
    char buffer[4096];
    std::size_t total = 0;
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        total += static_cast<std::size_t>(got);
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    TelnetLink::Options options;
    options.host = "127.0.0.1";
    options.port = 7300;
    options.clock = fixedClock;
    options.connectedSocket = ends[0];
    // The first byte: whether the login has a call and a password to give.
    if (data[0] & 1) options.login.call = "N0CALL";
    if (data[0] & 2) options.login.password = "Geheim42";
    if (data[0] & 4) options.login.afterLogin = {"set/page 0"};
    TelnetLink link(options);
    const std::uint8_t* node = data + 1;
    const std::size_t nodeSize = size - 1;
    // Up to 64 kB: a socket pair takes that much at once.
    for (std::size_t at = 0; at < nodeSize;) {
        const ssize_t put = send(ends[1], node + at, nodeSize - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
    shutdown(ends[1], SHUT_WR);
    std::vector<std::uint8_t> handed;
    std::size_t answered = 0;
    std::uint8_t buffer[512];
    for (int pass = 0; pass < 100000 && link.carrier(); ++pass) {
        link.service();
        for (std::size_t got; (got = link.receive(buffer, sizeof buffer)) > 0;)
            handed.insert(handed.end(), buffer, buffer + got);
        answered += drainNodeEnd(ends[1]);
    }
    check(!link.carrier());
    check(handed.size() <= nodeSize);
    check(answered <= 16384 + 8192);
    close(ends[1]);
    return 0;
}
