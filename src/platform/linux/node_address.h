// Where a cluster node is reached over TCP: a host name or address and a
// port, as "--comN host:port,host:port" lists them.
#pragma once

#include <cstdint>
#include <string>

namespace molven::platform {

struct NodeAddress {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const NodeAddress&) const = default;
};

}  // namespace molven::platform
