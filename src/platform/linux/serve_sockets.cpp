/*
 * Carries bytes between TCP clients and the node server, which keeps all the protocol state; here
 * a client is only a descriptor paired with the server's id for it. `listen` builds the bound
 * socket, and each `service` pass accepts newcomers, moves input and output for every client,
 * drops those that are over and posts the server's events to the machine. Between passes,
 * `collectWaitHandles` and `nextServiceTime` tell the waiting side what should wake it.
 * `lastService_` ties the two together: it limits the passes and dates the next one.
 */
#include "platform/linux/serve_sockets.h"

#include "platform/linux/coarse_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace molven::platform {

namespace {
// Used both to skip passes and to date the next one; the two must agree, or a wait could end at a
// time when `service` still declines to work.
constexpr auto servicePeriod = std::chrono::milliseconds(1);
constexpr std::size_t readBlock = 4096;
// Connections taken at one delivery point; more wait in the backlog.
constexpr int acceptsPerService = 4;
// What the kernel holds for a client: the queue beyond it is the server's.
constexpr int clientSendBuffer = 64 * 1024;

// "127.0.0.1:51234", "[::1]:51234".
std::string peerName(const sockaddr_storage& peer) {
    // INET6_ADDRSTRLEN is long enough for either family, and the question mark stays if the
    // conversion fails.
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
}
}  // namespace

std::shared_ptr<ServeSockets> ServeSockets::listen(const std::string& address, std::uint16_t port,
                                                   std::shared_ptr<serve::NodeServer> server, std::string& error) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // Both names view the same storage; the family set by the branch that parses the address
    // decides which one counts.
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        length = sizeof v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        length = sizeof v6;
    } else {
        error = "'" + address + "' is not an IP address";
        return nullptr;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    // The steps stop at the first failure, so errno belongs to that step. SO_REUSEADDR lets a
    // restarted server bind while old connections on the port linger in TIME_WAIT. The last step,
    // getsockname, overwrites the storage with the real address, so a requested port of 0 has
    // become the assigned one when it is read below.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        // Taken before close, which may change errno.
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    const std::uint16_t bound = ntohs(storage.ss_family == AF_INET ? v4.sin_port : v6.sin6_port);
    return std::shared_ptr<ServeSockets>(new ServeSockets(fd, bound, std::move(server)));
}

ServeSockets::ServeSockets(int listener, std::uint16_t port, std::shared_ptr<serve::NodeServer> server)
    : listener_(listener), port_(port), server_(std::move(server)) {}

ServeSockets::~ServeSockets() {
    for (const Client& client : clients_) close(client.fd);
    close(listener_);
}

// While busy, on the coarse clock (the exact one costs ten times as much
// at every delivery point); a pass that began with a wait is served at
// once, so that a client's input never finds its descriptor skipped.
void ServeSockets::service(PcMachine& machine) {
    const auto now = coarseSteadyNow();
    if (!machine.lastPassAfterWait() && now - lastService_ < servicePeriod) return;
    lastService_ = now;
    acceptClients();
    // The predicate does the work as well as the choosing: a client that is over is reported to
    // the server and its descriptor closed before its entry is erased. Clients accepted just above
    // get their first turn in this same pass.
    std::erase_if(clients_, [&](const Client& client) {
        if (serviceClient(client)) return false;
        server_->closed(client.id);
        close(client.fd);
        return true;
    });
    // Comes last so that events raised by accepting, receiving or closing in this pass go out with
    // it.
    for (LinkEvent& event : server_->takeEvents()) machine.postLinkEvent(std::move(event));
}

void ServeSockets::acceptClients() {
    for (int n = 0; n < acceptsPerService; ++n) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // An accepted socket does not inherit the listener's non-blocking mode on Linux, so the
        // flags are given again.
        const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &clientSendBuffer, sizeof clientSendBuffer);
        // Without an id the client gets one attempt at the refusal text and is closed, never
        // entering `clients_`. It still counts towards the limit for this pass.
        const auto id = server_->open(peerName(peer));
        if (!id) {
            const std::string_view refusal = serve::NodeServer::refusal();
            static_cast<void>(::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
            close(fd);
            continue;
        }
        clients_.push_back({fd, *id});
    }
}

bool ServeSockets::serviceClient(const Client& client) {
    // Input the server does not want stays in the kernel, where TCP's flow control in time holds
    // the sender back.
    if (server_->wantsInput(client.id)) {
        char buffer[readBlock];
        const ssize_t got = recv(client.fd, buffer, sizeof buffer, 0);
        if (got == 0) return false;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (got > 0) server_->receive(client.id, {buffer, static_cast<std::size_t>(got)});
    }
    // A send may take only part of the text, so the server is told the count and asked again,
    // until nothing is left or the socket is full. MSG_NOSIGNAL turns a broken connection into an
    // error instead of a SIGPIPE that could end the process.
    for (std::string_view out = server_->output(client.id); !out.empty(); out = server_->output(client.id)) {
        const ssize_t put = ::send(client.fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        if (put <= 0) return false;
        server_->sent(client.id, static_cast<std::size_t>(put));
    }
    return !server_->finished(client.id);
}

void ServeSockets::collectWaitHandles(std::vector<WaitHandle>& out) const {
    out.push_back({listener_, true, false});
    for (const Client& client : clients_) {
        const bool readable = server_->wantsInput(client.id);
        const bool writable = !server_->output(client.id).empty();
        // Writability is asked for only with output queued, since an idle socket is nearly always
        // writable and would end each wait at once.
        if (readable || writable) out.push_back({client.fd, readable, writable});
    }
}

// While busy, the work skipped within the period is done at its end.
std::optional<ServiceClock::time_point> ServeSockets::nextServiceTime() const {
    const bool waiting = std::any_of(clients_.begin(), clients_.end(),
                                     [&](const Client& client) { return !server_->output(client.id).empty(); });
    // Without queued output no date is needed: new connections and wanted input wake the wait
    // through their descriptors.
    if (!waiting) return std::nullopt;
    return lastService_ + servicePeriod;
}

}  // namespace molven::platform
