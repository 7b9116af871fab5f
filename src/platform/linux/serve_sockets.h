// The node server's sockets: a listening TCP socket and one connection per
// client, all non-blocking, served at the machine's delivery points and
// waited on in its waits like the links' descriptors (the server is a
// device on the machine that claims no I/O port), on the one thread.
//
// Each delivery point accepts what waits, reads one block from each client
// that takes input and writes what each one has queued, at most once a
// millisecond (by the coarse clock, a few milliseconds) while the program
// is busy (a burst from the node makes hundreds of thousands of delivery
// points a second), so the clients cost the node's lines a few system
// calls a millisecond however fast they come. A client's socket keeps a small send buffer, so that a client that
// does not read shows in its queue (serve/node_server.h), not in the kernel.
#pragma once

#include "platform/pc_machine.h"
#include "serve/node_server.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace molven::platform {

class ServeSockets final : public PortDevice {
public:
    // Listens on `address` (a numeric IPv4 or IPv6 address) and `port`;
    // empty, with the system's reason in `error`, when that fails.
    static std::shared_ptr<ServeSockets> listen(const std::string& address, std::uint16_t port,
                                                std::shared_ptr<serve::NodeServer> server, std::string& error);
    ~ServeSockets() override;
    ServeSockets(const ServeSockets&) = delete;
    ServeSockets& operator=(const ServeSockets&) = delete;

    bool claims(std::uint16_t) const override { return false; }
    std::uint8_t read(std::uint16_t) override { return 0xFF; }
    void write(std::uint16_t, std::uint8_t) override {}
    void service(PcMachine& machine) override;
    void collectWaitHandles(std::vector<WaitHandle>& out) const override;
    std::optional<ServiceClock::time_point> nextServiceTime() const override;

    // The port listened on (the system's choice when 0 was asked).
    std::uint16_t port() const { return port_; }

private:
    struct Client {
        int fd = -1;
        serve::ClientId id = 0;
    };
    ServeSockets(int listener, std::uint16_t port, std::shared_ptr<serve::NodeServer> server);
    void acceptClients();
    // Reads and writes one client; false when its connection is over.
    bool serviceClient(const Client& client);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::shared_ptr<serve::NodeServer> server_;
    std::vector<Client> clients_;
    std::chrono::steady_clock::time_point lastService_{};
};

}  // namespace molven::platform
