/*
 * Wires the emulated PC's four COM ports to their host links. For each port linkFor turns the
 * binding into a factory, servedBy wraps that factory when a server is given, and a UART attached
 * to the machine receives the result. The links are opened when a factory is called, not while the
 * factories are built.
 */
#include "platform/linux/com_ports.h"

#include "platform/linux/demo_link.h"
#include "platform/linux/serial_device_link.h"
#include "platform/linux/telnet_link.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "platform/uart_registers.h"
#include "serve/served_link.h"

#include <array>
#include <memory>

namespace molven::platform {

namespace {
constexpr const char* callsFile = "/usr/share/hamradio-files/MASTER.SCP";

Uart16550::LinkFactory linkFor(const PortBinding& binding, const CommandLine& options, const std::string& password) {
    // The factories capture copies of the login and binding, so they do not depend on the options
    // staying alive until they are called.
    LoginOptions login{options.call, password, options.afterLogin};
    switch (binding.kind) {
    case PortBinding::Kind::device:
        return [path = binding.path]() -> std::unique_ptr<HostLink> { return SerialDeviceLink::open(path); };
    case PortBinding::Kind::node:
        return [binding, login]() -> std::unique_ptr<HostLink> {
            TelnetLink::Options link{binding.host, binding.port, login};
            link.moreNodes = binding.moreNodes;
            return std::make_unique<TelnetLink>(std::move(link));
        };
    case PortBinding::Kind::demo:
        // The demo node is no node of the operator's: it never gets the password.
        return [demoLogin = LoginOptions{options.call, {}, options.afterLogin}]() -> std::unique_ptr<HostLink> {
            return std::make_unique<DemoLink>(demoLogin, callsFile);
        };
    }
    // A binding of no kind above gets an empty factory.
    return {};
}

// The link as the server's clients share it.
Uart16550::LinkFactory servedBy(Uart16550::LinkFactory open, std::shared_ptr<serve::NodeServer> server) {
    return [open = std::move(open), server = std::move(server)]() -> std::unique_ptr<HostLink> {
        // The wrapped factory is never empty itself, so the case of no link is passed on as a null
        // result, whether there was no factory or it failed to open one.
        auto link = open ? open() : nullptr;
        if (!link) return nullptr;
        return std::make_unique<serve::ServedLink>(std::move(link), server);
    };
}
}  // namespace

void attachComPorts(PcMachine& machine, const CommandLine& options, const std::string& password,
                    const std::shared_ptr<serve::NodeServer>& server) {
    // One interrupt controller is shared by the four UARTs.
    auto pic = std::make_shared<Pic8259>();
    machine.attach(pic);
    // Ports count from 1 in both tables, so entry 0 is not used here.
    for (std::size_t n = 1; n <= 4; ++n) {
        auto link = linkFor(options.com[n], options, password);
        if (server) link = servedBy(std::move(link), server);
        machine.attach(
            std::make_shared<Uart16550>(uart::portTable[n].base, uart::portTable[n].irq, pic, std::move(link)));
    }
}

}  // namespace molven::platform
