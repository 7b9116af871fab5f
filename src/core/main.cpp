// The program's entry: the command line, the Linux machine with its COM
// ports wired to their links and its printer, the rig if one is named,
// then the whole program on it.
#include "core/molven.h"
#include "platform/linux/com_ports.h"
#include "platform/linux/command_line.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/serve_sockets.h"
#include "rig/hamlib_rig.h"
#include "serve/node_server.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Columns are padded, not cut: a maker longer than 20 characters pushes the name to the right.
int listRigModels() {
    for (const molven::rig::RigModel& model : molven::rig::knownRigModels()) {
        std::printf("%6d  %-20s %s\n", model.model, model.maker.c_str(), model.name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = molven::platform::parseCommandLine(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "molven: %s\n", parsed.error.c_str());
        return molven::platform::exitUsage;
    }
    const auto& options = *parsed.options;
    // Help and the rig list end the program before a password is taken or the platform is built.
    if (options.help) {
        std::fputs(molven::platform::helpText().c_str(), stdout);
        return 0;
    }
    if (options.rigList) return listRigModels();
    // Stays empty without the serve option; the check below learns only whether it is empty, not
    // its text.
    std::string servePassword =
        options.serve ? molven::platform::takeNodePassword(molven::platform::servePasswordVariable) : std::string();
    if (auto problem = molven::platform::serveProblem(options, !servePassword.empty())) {
        std::fprintf(stderr, "molven: %s\n", problem->c_str());
        return molven::platform::exitUsage;
    }
    std::string password = molven::platform::takeNodePassword(options.passwordVariable);

    molven::platform::LinuxPlatform platform;
    // The options are const, so a copy takes the error file, which replaces whatever the parsed
    // binding held there.
    molven::platform::PrinterBinding printer = options.printer;
    printer.errorFile = molven::platform::printerErrorFile;
    platform.setPrinter(std::move(printer));
    platform.setOperatorCall(options.call);
    platform.setAlertCommand(options.onAlert);
    // Shared by the listening sockets and the COM ports; without the serve option it stays null,
    // and attachComPorts gets that null.
    std::shared_ptr<molven::serve::NodeServer> server;
    if (options.serve) {
        // The exchange hands the password over and leaves the local string empty.
        server = std::make_shared<molven::serve::NodeServer>(
            molven::serve::ServeOptions{std::exchange(servePassword, {}), options.serveReadOnly});
        std::string error;
        auto sockets =
            molven::platform::ServeSockets::listen(options.serve->address, options.serve->port, server, error);
        // A failed listen ends the program with 1, before the COM ports are attached; the usage
        // errors above return exitUsage.
        if (!sockets) {
            std::fprintf(stderr, "molven: --serve %s:%u: %s\n", options.serve->address.c_str(),
                         static_cast<unsigned>(options.serve->port), error.c_str());
            return 1;
        }
        platform.machine().attach(std::move(sockets));
    }
    molven::platform::attachComPorts(platform.machine(), options, password, server);
    // The overwrite has to follow attachComPorts, the last call that is given the password; done
    // earlier, the ports would get zero characters.
    std::fill(password.begin(), password.end(), '\0');
    // The rig's worker ends its wait through the platform's one member
    // that another thread may call; the rig goes before the platform.
    std::unique_ptr<molven::rig::HamlibRig> rig;
    // Model 0 means no rig: the pointer stays null and attachRig is skipped below.
    if (options.rig.model != 0) {
        rig = std::make_unique<molven::rig::HamlibRig>(
            molven::rig::RigSettings{options.rig.model, options.rig.device, options.rig.speed},
            [&platform] { platform.wakeFromAnyThread(); });
    }
    // Built last and so destroyed first, while the rig and the platform it works on still exist.
    molven::core::Molven program(platform);
    if (rig) {
        program.attachRig(*rig,
                          options.rig.keepMode ? molven::rig::ModeSetting::keep : molven::rig::ModeSetting::follow);
    }
    return program.run();
}
