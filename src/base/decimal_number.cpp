#include "base/decimal_number.h"

#include <charconv>

namespace molven::base {

namespace {

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
}

// Where the digits that must follow position `i` end; 0 when there are none.
std::size_t requiredDigits(std::string_view text, std::size_t i) {
    const std::size_t end = skipDigits(text, i);
    return end == i ? 0 : end;
}

bool isSign(std::string_view text, std::size_t i) { return i < text.size() && (text[i] == '+' || text[i] == '-'); }

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
    std::size_t i = requiredDigits(text, isSign(text, 0) ? 1 : 0);
    if (i == 0) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        i = requiredDigits(text, i + 1);
        if (i == 0) return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        i = requiredDigits(text, isSign(text, i + 1) ? i + 2 : i + 1);
        if (i == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars takes no "+"; the grammar above has made the rest its form.
    const bool negative = text.front() == '-';
    if (text.front() == '+' || negative) text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // An exponent beyond the range of a double is no usable number either.
    if (result.ec != std::errc()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace molven::base
