// The command line: which link each COM port is wired to, and how the
// program logs in to a cluster node.
//
//   --com1 .. --com4 LINK   a device path ("/dev/ttyUSB0"), a cluster node
//                           ("host:port", "[::1]:7300") or "demo"
//   --call CALL             the operator's call sign, for the node's login
//   --after-login COMMAND   a node command sent after each login (may be
//                           given several times; replaces "set/beep")
//   --no-after-login        send no commands after the login
//   --password-env NAME     the environment variable holding the node
//                           password (MOLVEN_NODE_PASSWORD)
//   --help                  the list of options
//
// Without --comN, COMn is wired to /dev/ttyS(n-1).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molven::platform {

struct PortBinding {
    enum class Kind { device, node, demo };
    Kind kind = Kind::device;
    std::string path;       // device
    std::string host;       // node
    std::uint16_t port = 0; // node
};

struct CommandLine {
    std::array<PortBinding, 5> com;  // com[1..4]
    std::string call;                // upper-cased; empty: no automatic login
    std::vector<std::string> afterLogin{"set/beep"};
    std::string passwordVariable = "MOLVEN_NODE_PASSWORD";
    bool help = false;
};

struct ParsedCommandLine {
    std::optional<CommandLine> options;  // empty on error
    std::string error;                   // one line, without the program name
};

inline constexpr int exitUsage = 2;

ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments);
// Reads one binding ("/dev/ttyUSB0", "host:port", "demo"); empty when wrong.
std::optional<PortBinding> parseBinding(std::string_view text);
std::string helpText();
// The node password from the environment variable `variable` (empty when
// unset). Its text is overwritten where the environment held it and the
// variable removed, so that neither the process's environment as others
// see it (ps, /proc) nor a program started from MOLVEN carries it.
std::string takeNodePassword(const std::string& variable);

}  // namespace molven::platform
