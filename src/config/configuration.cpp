#include "config/configuration.h"

namespace molven::config {

core::StartResult readConfiguration(const std::string& folder, const MessageTable& messages,
                                    Settings& settings) {
    (void)folder;
    (void)messages;
    (void)settings;
    return std::nullopt;
}

}  // namespace molven::config
