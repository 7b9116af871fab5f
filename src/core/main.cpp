// The program's entry: the command line, the Linux machine with its COM
// ports wired to their links and its printer, then the whole program on it.
#include "core/molven.h"
#include "platform/linux/com_ports.h"
#include "platform/linux/command_line.h"
#include "platform/linux/linux_platform.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = molven::platform::parseCommandLine(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "molven: %s\n", parsed.error.c_str());
        return molven::platform::exitUsage;
    }
    const auto& options = *parsed.options;
    if (options.help) {
        std::fputs(molven::platform::helpText().c_str(), stdout);
        return 0;
    }
    std::string password = molven::platform::takeNodePassword(options.passwordVariable);

    molven::platform::LinuxPlatform platform;
    platform.setPrinter(options.printer);
    platform.setOperatorCall(options.call);
    molven::platform::attachComPorts(platform.machine(), options, password);
    std::fill(password.begin(), password.end(), '\0');
    molven::core::Molven program(platform);
    return program.run();
}
