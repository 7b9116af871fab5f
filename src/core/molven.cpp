#include "core/molven.h"

namespace molven::core {

Molven::Molven(platform::Platform& platform)
    : platform_(platform), startFolder_(platform.currentDirectory()), serial_(platform, settings_, messages_) {}

StartResult Molven::startUp() {
    // 1. Every band is accepted until the configuration rejects some.
    settings_.bandEnabled.fill(true);
    settings_.bandEnabled[0] = false;
    // 2. The operator texts.
    if (auto fatal = config::loadMessageTable(startFolder_, messages_)) return fatal;
    // 3. The settings.
    if (auto fatal = config::readConfiguration(startFolder_, messages_, settings_)) return fatal;
    // 4. The serial port; the node is sent Ctrl-C and CR.
    if (auto fatal = serial_.openConfiguredPort()) return fatal;
    // 13. The log files are prepared when DISK is on.
    if (settings_.diskOn) {
        // The log folder is the folder the program was started in.
        logging_.setLogFolder(platform_.currentDirectory());
        if (auto fatal = logging_.prepareLogFiles()) return fatal;
    }
    // 18. The first SpotList lines are blank in pair 1/2.
    spotList_.fillInitialLines(spotList_.pairAttribute(1, 2));
    return std::nullopt;
}

int Molven::stopWithFatal(const FatalLine& fatal) {
    if (screenTaken_) {
        platform_.endScreen();
        screenTaken_ = false;
    }
    platform_.printLine(fatal.text);
    return exitFatal;
}

int Molven::run() {
    if (auto fatal = startUp()) return stopWithFatal(*fatal);
    return exitNormal;
}

}  // namespace molven::core
