// The one reading of a decimal number in the system: MOLVEN.CFG's positions
// and a spot's frequency field use it alike.
//
// An optional sign, digits, optionally a point followed by more digits,
// optionally an exponent: "E" or "e", an optional sign, digits. Nothing
// may come before or after. So "7", "-7.5" and "1.8E2" are numbers; "",
// ".5", "5.", "1E", "1,5" and "1 5" are not.
#pragma once

#include <optional>
#include <string_view>

namespace molven::base {

std::optional<double> decimalNumber(std::string_view text);

}  // namespace molven::base
