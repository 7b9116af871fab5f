/*
 * Fills a log record from text and copies it to and from its 80 stored bytes.
 */
#include "base/log_record.h"

#include <cstring>

namespace molven::base {

void LogRecord::setText(std::string_view text) {
    const auto n = std::min(text.size(), textCapacity);
    // Blanking comes before the copy, so `text` must not point into this record's own `chars`.
    chars.fill(' ');
    std::memcpy(chars.data(), text.data(), n);
    length = static_cast<std::uint8_t>(n);
}

std::array<std::uint8_t, LogRecord::size> LogRecord::toBytes() const {
    std::array<std::uint8_t, size> bytes{};
    bytes[0] = length;
    std::memcpy(bytes.data() + 1, chars.data(), textCapacity);
    return bytes;
}

LogRecord LogRecord::fromBytes(const std::array<std::uint8_t, size>& bytes) {
    LogRecord record;
    // Kept as stored, even above 79: text() does the capping, and toBytes() gives back the same
    // byte.
    record.length = bytes[0];
    std::memcpy(record.chars.data(), bytes.data() + 1, textCapacity);
    return record;
}

}  // namespace molven::base
