// The whole program on the fake platform with COM1 an emulated 16550 on a
// real link (a pty, a TCP node on 127.0.0.1), its main loop's waits really
// waiting on the link's descriptors, and a node on its own thread that
// writes to the other end of the link as fast as it takes the bytes.
#pragma once

#include "core/molven.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/serial_device_link.h"
#include "platform/linux/telnet_link.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "support/data_files.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace molven::testing {

// Writes all of `bytes` to a blocking descriptor; false when the other side went.
inline bool writeAll(int fd, const std::string& bytes, bool socket) {
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t put = socket ? ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0) return false;
        at += static_cast<std::size_t>(put);
    }
    return true;
}

// The program on the fake platform, its COM1 a UART on the given link;
// the main loop's waits really wait, on the link's descriptors.
class LiveProgram {
public:
    using Clock = std::chrono::steady_clock;

    LiveProgram(platform::Uart16550::LinkFactory link, char handshake) {
        auto pic = std::make_shared<platform::Pic8259>();
        fake.machine().attach(pic);
        fake.machine().attach(std::make_shared<platform::Uart16550>(0x3F8, 4, pic, std::move(link)));
        fake.setIdleLimit(INT_MAX);
        const char digit = "012"[std::string_view("KSH").find(handshake)];
        installDataFiles(folder, std::string("HANDSHAKE = ") + digit + "\r\n");
        program = std::make_unique<core::Molven>(fake);
    }
    bool start() { return program->startUp() == std::nullopt; }

    // Passes of the main loop until `done` holds or `seconds` have passed.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The clock is read every 256 passes: a busy pass takes well under a
        // microsecond of its own, so reading it on each would be counted
        // against the program.
        for (unsigned pass = 0; pass % 256 != 0 || Clock::now() < deadline; ++pass) {
            if (program->runPass() == core::Outcome::idle) {
                if (done()) return true;
                waitOnLinks();
                fake.waitForEvent();
            } else if (pass % 4096 == 0 && done()) {
                return true;
            }
        }
        return done();
    }
    // Whole records in DXINFO.DAT; none while there is no such file.
    std::size_t recordsLogged() const {
        std::error_code missing;
        const auto size = std::filesystem::file_size(folder.file("DXINFO.DAT"), missing);
        return missing ? 0 : static_cast<std::size_t>(size / 80);
    }
    // Runs until `count` records are logged.
    bool runUntilLogged(std::size_t count, double seconds) {
        return runUntil([&] { return recordsLogged() >= count; }, seconds);
    }

    TempFolder folder;
    platform::FakePlatform fake{folder.path()};
    std::unique_ptr<core::Molven> program;

    // Waits up to `ms` milliseconds on the links' descriptors.
    void waitOnLinks(int ms = 5) {
        std::vector<pollfd> fds;
        for (const platform::WaitHandle& handle : fake.machine().waitHandles()) {
            fds.push_back(
                {handle.fd, static_cast<short>((handle.readable ? POLLIN : 0) | (handle.writable ? POLLOUT : 0)), 0});
        }
        poll(fds.data(), fds.size(), ms);
    }
};

// A node at the other end of a pty or a TCP connection, on its own thread.
class Node {
public:
    enum class Kind { pty, tcp };
    explicit Node(Kind kind) : kind_(kind) {
        if (kind == Kind::pty) {
            termios raw{};
            cfmakeraw(&raw);
            openpty(&fd_, &slave_, nullptr, &raw, nullptr);
            path_ = ttyname(slave_);
            return;
        }
        listener_ = loopbackListener(port_);
    }
    ~Node() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : {fd_, slave_, listener_}) {
            if (fd >= 0) close(fd);
        }
    }

    // The pty's program side, for a reader of its own.
    const std::string& path() const { return path_; }
    platform::Uart16550::LinkFactory link() const {
        if (kind_ == Kind::pty) {
            return [path = path_]() -> std::unique_ptr<platform::HostLink> {
                return platform::SerialDeviceLink::open(path);
            };
        }
        return [port = port_]() -> std::unique_ptr<platform::HostLink> {
            return std::make_unique<platform::TelnetLink>(platform::TelnetLink::Options{"127.0.0.1", port, {}});
        };
    }
    // Sends `sessions` one after the other, the TCP node closing the
    // connection after each but the last and taking the next one.
    void send(std::vector<std::string> sessions) {
        thread_ = std::thread([this, sessions = std::move(sessions)] {
            for (std::size_t i = 0; i < sessions.size(); ++i) {
                if (kind_ == Kind::tcp && !acceptConnection()) return;
                const int fd = kind_ == Kind::tcp ? connection_ : fd_;
                if (!writeAll(fd, sessions[i], kind_ == Kind::tcp)) return;
                if (kind_ == Kind::tcp && i + 1 < sessions.size()) {
                    close(connection_);
                    connection_ = -1;
                }
            }
            // Reads what the program sends, until the test ends.
            while (!stop_) {
                const int fd = kind_ == Kind::tcp ? connection_ : fd_;
                pollfd p{fd, POLLIN, 0};
                char buffer[256];
                if (poll(&p, 1, 20) > 0 && read(fd, buffer, sizeof buffer) <= 0) break;
            }
            if (connection_ >= 0) close(connection_);
        });
    }

private:
    bool acceptConnection() {
        for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                connection_ = accept(listener_, nullptr, nullptr);
                return connection_ >= 0;
            }
        }
        return false;
    }

    Kind kind_;
    int fd_ = -1;  // the pty's node side
    int slave_ = -1;
    std::string path_;
    int listener_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace molven::testing
