#include "base/decimal_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace molven::base {
namespace {

// The one reading of a decimal number, for MOLVEN.CFG and a spot's
// frequency alike.
TEST(DecimalNumber, ReadsTheOneGrammar) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"7", 7.0},
        {"-7.5", -7.5},
        {"+48.25", 48.25},
        {"14025.0", 14025.0},
        {"1.8E2", 180.0},
        {"1.8e2", 180.0},
        {"25E-1", 2.5},
        {"1E+3", 1000.0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"14025.", std::nullopt},
        {"1E", std::nullopt},
        {"1E+", std::nullopt},
        {"1.E2", std::nullopt},
        {"1,5", std::nullopt},
        {"1 5", std::nullopt},
        {"14025.0x", std::nullopt},
        {"--1", std::nullopt},
        {"1E999", std::nullopt},  // beyond a double: no usable number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalNumber(c.text), c.value);
    }
}

}  // namespace
}  // namespace molven::base
