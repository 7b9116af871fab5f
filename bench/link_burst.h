// The real program against a node that pours distinct spots into its link
// as fast as the link takes them, and the floor of that work: what the
// benchmark and the runner of link bursts share.
//
// The link is a raw pty (COM1 on its program side) or a TCP connection to
// a listener on 127.0.0.1 (COM1 bound to it, spoken as telnet). The
// program is the binary in a tmux pane with the shipped settings (RTS/CTS,
// logging on, DXINFO.DAT in a temporary folder); the floor is a plain
// reader of the same kind of link that reads it in 4 kB blocks, cuts lines
// at LF and, for each spot line, appends one 80-byte record with the given
// append. Both are timed by the wall clock from the first byte the node
// writes to the last record on disk, and a run counts only when the log
// holds every spot, once and in order. Beside the wall time each run
// gives the CPU time (user and system) that the taker of the bytes used
// meanwhile: the program's process, the floor's reading thread; on a
// machine shared with other work the CPU times vary less than the wall
// times, which count the waits for a core too.
//
// A run of the program may serve its link (--serve) to clients on
// 127.0.0.1 that log in before the burst and read all of it; the run then
// counts only when each client got every spot too.
#pragma once

#include "../tests/support/data_files.h"
#include "../tests/support/loopback.h"
#include "../tests/support/scripted_client.h"
#include "../tests/support/spot_burst.h"
#include "../tests/support/temp_folder.h"
#include "../tests/support/tmux_pane.h"
#include "platform/record_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace molven::bench {

enum class LinkKind { pty, tcp };

inline const char* linkName(LinkKind kind) { return kind == LinkKind::pty ? "pty" : "tcp"; }

using Record = std::array<std::uint8_t, 80>;
using Append = bool (*)(const std::string& path, const Record& record);

// The program's own append: a lookup of the name and a write to the file
// it keeps open.
inline bool programsAppend(const std::string& path, const Record& record) {
    static platform::RecordAppender appender;
    platform::FileError error;
    return appender.append(path, record, error);
}

// The least any program that keeps each record by name can do: open with
// O_APPEND, write, close.
inline bool plainAppend(const std::string& path, const Record& record) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    return written;
}

// The node: the master side of a raw pty, or a listener on 127.0.0.1 and
// the one connection it takes. It writes the burst on a thread of its own.
class BurstNode {
public:
    using Clock = std::chrono::steady_clock;

    explicit BurstNode(LinkKind kind) : kind_(kind) {
        if (kind == LinkKind::pty) {
            termios raw{};
            cfmakeraw(&raw);
            if (openpty(&master_, &slave_, nullptr, &raw, nullptr) == 0) path_ = ttyname(slave_);
        } else {
            listener_ = testing::loopbackListener(port_);
        }
    }
    ~BurstNode() {
        if (writer_.joinable()) writer_.join();
        for (int fd : {master_, slave_, listener_, connection_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    BurstNode(const BurstNode&) = delete;
    BurstNode& operator=(const BurstNode&) = delete;

    // What COM1 is bound to: the pty's program side, or "127.0.0.1:PORT".
    std::string link() const { return kind_ == LinkKind::pty ? path_ : "127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }
    const std::string& ptyPath() const { return path_; }

    // Until the program is at the link: on a pty its greeting (Ctrl-C, CR)
    // has come, over TCP its connection is taken. (The greeting is sent
    // as the port opens, before a TCP connection can be up, so it goes
    // nowhere there.)
    bool awaitProgram(std::chrono::seconds limit, bool greets) {
        if (kind_ == LinkKind::pty && !greets) return true;
        std::string seen;
        for (auto end = Clock::now() + limit; Clock::now() < end;) {
            const int fd = kind_ == LinkKind::pty ? master_ : listener_;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (kind_ == LinkKind::tcp) {
                connection_ = ::accept(listener_, nullptr, nullptr);
                return connection_ >= 0;
            }
            if (!greets) return true;
            char buffer[64];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(got));
            if (seen.find("\x03\r") != std::string::npos) return true;
        }
        return false;
    }

    // Writes all of `bytes` on the node's thread, as fast as the link takes them.
    void send(const std::string& bytes) {
        writer_ = std::thread([this, &bytes] {
            const int fd = kind_ == LinkKind::pty ? master_ : connection_;
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t put = kind_ == LinkKind::pty
                                        ? ::write(fd, bytes.data() + at, bytes.size() - at)
                                        : ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (put <= 0) return;
                at += static_cast<std::size_t>(put);
            }
        });
    }
    void finishSending() {
        if (writer_.joinable()) writer_.join();
    }

private:
    LinkKind kind_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    int listener_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
    std::thread writer_;
};

// What a node sends once the operator is logged in: its prompt, then
// `spots` distinct spots; made once per count. (The prompt ends the
// program's login on a TCP link, as on a real node.)
inline const std::string& burstOf(std::size_t spots) {
    static std::size_t madeFor = 0;
    static std::string bytes;
    if (madeFor != spots) {
        bytes = "N0CALL de GB7TST 25-Dec-2026 1022Z dxspider >\r\n" +
                testing::spotBurst(spots * testing::spotLine(0).size());
        madeFor = spots;
    }
    return bytes;
}

inline bool allSpotsLogged(const testing::TempFolder& folder, std::size_t spots) {
    return testing::allInOrder(testing::loggedSpotNumbers(folder), spots);
}

// Whole records in the folder's DXINFO.DAT; none while there is no such file.
inline std::size_t recordsLogged(const testing::TempFolder& folder) {
    std::error_code missing;
    const auto size = std::filesystem::file_size(folder.file("DXINFO.DAT"), missing);
    return missing ? 0 : static_cast<std::size_t>(size / 80);
}

// The wall time and the CPU time of one run, in seconds; negative when
// the run did not log every spot once and in order.
struct RunTimes {
    double wall = -1;
    double cpu = -1;
    bool ok() const { return wall >= 0 && cpu >= 0; }
};

// The CPU time process `pid` has used so far, all its threads, user and
// system; negative when it cannot be read.
inline double processCpuSeconds(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time this thread has used so far.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The program a tmux pane runs: the first child of the pane's shell.
inline pid_t programOf(const testing::TmuxPane& pane) {
    const std::string shell = pane.display("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The line's first 80 bytes, blank-filled: it keeps the spot's number.
inline Record recordOf(std::string_view line) {
    Record record;
    record.fill(' ');
    std::memcpy(record.data(), line.data(), std::min(line.size(), record.size()));
    return record;
}

// The reader's side of the link, blocking.
inline int openReaderSide(const BurstNode& node, LinkKind kind) {
    if (kind == LinkKind::pty) {
        const int fd = ::open(node.ptyPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return -1;
        termios raw{};
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        return fd;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(node.port());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The floor: one run of the plain reader.
inline RunTimes floorRun(LinkKind kind, std::size_t spots, Append append) {
    const std::string& burst = burstOf(spots);
    testing::TempFolder folder;
    const std::string log = folder.file("DXINFO.DAT");
    std::ofstream(log, std::ios::binary).flush();
    BurstNode node(kind);
    const int fd = openReaderSide(node, kind);
    if (fd < 0 || !node.awaitProgram(std::chrono::seconds(5), false)) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    std::array<char, 4096> block{};
    std::string line;
    std::size_t logged = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    node.send(burst);
    while (logged < spots) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            line.append(rest.substr(0, end + 1));
            if (line.starts_with("DX de ") && append(log, recordOf(line))) ++logged;
            line.clear();
        }
        line.append(rest);
    }
    const RunTimes used{secondsSince(start), threadCpuSeconds() - cpuStart};
    node.finishSending();
    ::close(fd);
    return logged == spots && allSpotsLogged(folder, spots) ? used : RunTimes{};
}

// Clients of the program's node server, logged in and reading.
class ServeClients {
public:
    ServeClients(std::uint16_t port, int count) {
        using namespace std::chrono_literals;
        for (int n = 0; n < count; ++n) {
            std::unique_ptr<testing::ScriptedClient> client;
            // The server listens once the program is up.
            for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
                client = std::make_unique<testing::ScriptedClient>(port);
                if (client->connected()) break;
                std::this_thread::sleep_for(20ms);
            }
            if (!client->connected() || !client->waitFor("login: ")) return;
            client->send("G4AB" + std::to_string(n) + "\r\n");
            if (!client->waitFor("the node's lines follow.\r\n")) return;
            clients_.push_back(std::move(client));
        }
        ready_ = static_cast<int>(clients_.size()) == count;
    }
    bool ready() const { return ready_; }
    // Every client has the last spot of `burst`.
    bool allGot(const std::string& burst, std::chrono::seconds limit) const {
        const std::string last = burst.substr(burst.rfind("DX de "));
        for (const auto& client : clients_) {
            if (!client->waitFor(last, limit)) return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<testing::ScriptedClient>> clients_;
    bool ready_ = false;
};

// The program: one run of the binary at `binary` in tmux, `wrap` (if not
// empty) in front of its command line (the CPU time is then the
// wrapper's); with `clients`, served to that many clients.
inline RunTimes programRun(LinkKind kind, std::size_t spots, const std::string& binary, const std::string& wrap = "",
                           int clients = 0) {
    using namespace std::chrono_literals;
    const std::string& burst = burstOf(spots);
    BurstNode node(kind);
    testing::TempFolder folder;
    testing::installDataFiles(folder);
    std::uint16_t servePort = 0;
    if (clients > 0) ::close(testing::loopbackListener(servePort));
    const std::string serve = clients > 0 ? " --serve " + std::to_string(servePort) : "";
    testing::TmuxPane pane("molven-link-burst");
    pane.start("cd " + testing::shellQuoted(folder.path()) + " && env TERM=tmux-256color LC_ALL=C.UTF-8 " + wrap + " " +
               testing::shellQuoted(binary) + " --com1 " + node.link() + serve + "; echo status=$?; sleep 30");
    RunTimes used;
    if (node.awaitProgram(20s, true)) {
        std::unique_ptr<ServeClients> served;
        if (clients > 0) served = std::make_unique<ServeClients>(servePort, clients);
        // The program has opened its port; the rest of its start-up (the
        // screen, the log files) is over long before this.
        std::this_thread::sleep_for(200ms);
        const pid_t program = programOf(pane);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds(program);
        node.send(burst);
        while (recordsLogged(folder) < spots && secondsSince(start) < 300)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const RunTimes times{secondsSince(start), processCpuSeconds(program) - cpuStart};
        node.finishSending();
        const bool clientsServed = !served || (served->ready() && served->allGot(burst, 30s));
        if (cpuStart >= 0 && allSpotsLogged(folder, spots) && clientsServed) used = times;
        // Alt-X and the yes letter end the program, so that a wrapper writes its report.
        pane.sendKey("M-x");
        pane.sendKey("y");
        pane.waitForScreen("status=", "", 30s);
    }
    pane.kill();
    return used;
}

}  // namespace molven::bench
