// The command line: which link each COM port is wired to, and how the
// program logs in to a cluster node.
//
//   --com1 .. --com4 LINK   a device path ("/dev/ttyUSB0"), a cluster node
//                           ("host:port", "[::1]:7300"), a list of nodes
//                           tried in order ("host:port,host:port") or "demo"
//   --call CALL             the operator's call sign, for the node's login
//   --after-login COMMAND   a node command sent after each login (may be
//                           given several times; replaces "set/beep")
//   --no-after-login        send no commands after the login
//   --password-env NAME     the environment variable holding the node
//                           password (MOLVEN_NODE_PASSWORD)
//   --printer PATH          the printer: a line-printer device or a file
//                           the printed lines are appended to
//   --printer '|COMMAND'    the printer: a command (lp, lpr) that takes the
//                           printed lines on its standard input
//   --rig MODEL[,DEVICE[,SPEED]]
//                           a rig through Hamlib: its model number, the
//                           device (a serial device, or host:port of a
//                           rigctld) and the line speed
//   --rig-mode follow|keep  whether a tune sets the spot's mode (follow)
//   --rig-list              the list of Hamlib's rig models
//   --on-alert COMMAND      a command started for every alert, with the
//                           spot's fields as its last six arguments
//   --serve [ADDRESS:]PORT  serves the node link to other programs on a
//                           telnet port (127.0.0.1 unless ADDRESS is given)
//   --serve-password        the server asks a password, taken from the
//                           environment variable MOLVEN_SERVE_PASSWORD
//                           (also in force whenever that variable is set)
//   --serve-read-only       clients' lines are not sent to the node
//   --help                  the list of options
//
// Without --comN, COMn is wired to /dev/ttyS(n-1); without --printer there
// is no printer.
//
// A printer or alert command is split into words here (blanks separate words; '...'
// and "..." group them; a backslash outside '...' takes the next character
// as it is) and later run directly, never by a shell: no variable, glob,
// redirection or command substitution of its text is ever expanded.
#pragma once

#include "platform/linux/node_address.h"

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
    std::string path;                    // device
    std::string host;                    // node
    std::uint16_t port = 0;              // node
    std::vector<NodeAddress> moreNodes;  // node: the ones tried after host:port, in order
};

struct PrinterBinding {
    enum class Kind { none, path, command };
    Kind kind = Kind::none;
    std::string path;                  // path
    std::vector<std::string> command;  // command: the program and its arguments
    // Where a command's standard error is appended; empty: /dev/null.
    std::string errorFile;
};

// A rig through Hamlib; model 0 is no rig.
struct RigBinding {
    int model = 0;
    std::string device;  // empty: the model's own
    int speed = 0;       // 0: the model's own
    bool keepMode = false;
};

// Where the node server listens: a numeric IPv4 or IPv6 address.
struct ServeBinding {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;
    bool loopback = true;  // the address is this machine's own (127.0.0.0/8, ::1)
};

struct CommandLine {
    std::array<PortBinding, 5> com;  // com[1..4]
    std::string call;                // upper-cased; empty: no automatic login
    std::vector<std::string> afterLogin{"set/beep"};
    std::string passwordVariable = "MOLVEN_NODE_PASSWORD";
    PrinterBinding printer;
    RigBinding rig;
    bool rigList = false;
    std::vector<std::string> onAlert;   // the program and its first arguments; empty: none
    std::optional<ServeBinding> serve;  // empty: no server, no port opened
    bool servePassword = false;
    bool serveReadOnly = false;
    bool help = false;
};

// The environment variable that holds the node server's password.
inline constexpr const char* servePasswordVariable = "MOLVEN_SERVE_PASSWORD";

struct ParsedCommandLine {
    std::optional<CommandLine> options;  // empty on error
    std::string error;                   // one line, without the program name
};

inline constexpr int exitUsage = 2;

ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments);
// Reads one binding ("/dev/ttyUSB0", "host:port", "host:port,host:port",
// "demo"); empty when wrong.
std::optional<PortBinding> parseBinding(std::string_view text);
// Reads a rig: "2,127.0.0.1:4532", "3073,/dev/ttyUSB1,19200", "1"; empty when wrong.
std::optional<RigBinding> parseRig(std::string_view text);
// Reads a printer ("/dev/usb/lp0", "spots.txt", "|lp -d desk"); empty when wrong.
std::optional<PrinterBinding> parsePrinter(std::string_view text);
// The words of a command line by the rules above; empty when a quote is
// left open.
std::optional<std::vector<std::string>> splitCommandWords(std::string_view text);
std::string helpText();
// Reads "7373", "127.0.0.1:7373", "0.0.0.0:7373", "[::1]:7373"; empty when wrong.
std::optional<ServeBinding> parseServeBinding(std::string_view text);
// Why the node server may not start as asked, given whether a password
// was found; empty when it may (or when there is no server).
std::optional<std::string> serveProblem(const CommandLine& options, bool hasPassword);
// The node password from the environment variable `variable` (empty when
// unset). Its text is overwritten where the environment held it and the
// variable removed, so that neither the process's environment as others
// see it (ps, /proc) nor a program started from MOLVEN carries it.
std::string takeNodePassword(const std::string& variable);

}  // namespace molven::platform
