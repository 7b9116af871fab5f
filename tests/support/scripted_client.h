// A client of MOLVEN's node server on 127.0.0.1, on a thread of its own:
// it connects, sends what the test gives it, and reads as it is told to:
// at once, only every few milliseconds (a program busy with other things),
// or never (its receive buffer kept small, so that the server sees it).
// What it received is kept as it came; every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace molven::testing {

class ScriptedClient {
public:
    enum class Reading { atOnce, everyFewMilliseconds, never };

    explicit ScriptedClient(std::uint16_t port, Reading reading = Reading::atOnce) : reading_(reading) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (reading == Reading::never) {
            const int small = 4096;
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (connected_) thread_ = std::thread([this] { read(); });
    }
    ~ScriptedClient() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    ScriptedClient(const ScriptedClient&) = delete;
    ScriptedClient& operator=(const ScriptedClient&) = delete;

    bool connected() const { return connected_; }
    void send(std::string_view bytes) const {
        static_cast<void>(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    }
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // A client that did not read begins to, at once.
    void startReading() { reading_ = Reading::atOnce; }
    // The server closed the connection (seen only by a client that reads).
    bool closedByServer() const { return closed_; }
    bool waitUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(received_); });
    }
    bool waitFor(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        return waitUntil([&](const std::string& got) { return got.find(text) != std::string::npos; }, limit);
    }

private:
    void read() {
        while (!stop_ && !closed_) {
            if (reading_ == Reading::never) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (reading_ == Reading::everyFewMilliseconds) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            // Everything waiting, then back to the pause.
            while (!closed_) {
                char buffer[65536];
                const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got < 0) break;
                if (got == 0) closed_ = true;
                {
                    std::lock_guard lock(mutex_);
                    received_.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
                }
                changed_.notify_all();
            }
        }
    }

    std::atomic<Reading> reading_;
    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closed_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::thread thread_;
};

}  // namespace molven::testing
