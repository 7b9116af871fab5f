// Wires the emulated PC's COM ports to the links the command line names:
// the two interrupt controllers and one UART per COM port on the machine's
// bus. Each link is opened when the program first touches its port.
#pragma once

#include "platform/linux/command_line.h"
#include "platform/pc_machine.h"
#include "serve/node_server.h"

#include <memory>

#include <string>

namespace molven::platform {

// `password`: the node password, or empty; it goes to the node links only.
// With a node server, each port's link is shared with its clients
// (serve/served_link.h); only the port the program opens is ever used.
void attachComPorts(PcMachine& machine, const CommandLine& options, const std::string& password,
                    const std::shared_ptr<serve::NodeServer>& server = nullptr);

}  // namespace molven::platform
