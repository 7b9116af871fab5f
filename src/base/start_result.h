// A fatal start-up problem: the one line the program prints before it ends.
#pragma once

#include <optional>
#include <string>

namespace molven::base {

struct FatalLine {
    std::string text;
    bool operator==(const FatalLine&) const = default;
};

// The result of a start-up step: empty when the step succeeded.
using StartResult = std::optional<FatalLine>;

// Exit status after a fatal start-up line, and after the normal exit.
inline constexpr int exitFatal = 1;
inline constexpr int exitNormal = 0;

}  // namespace molven::base
