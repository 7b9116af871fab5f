// One record of the spot log DXINFO.DAT or the WWV log WWVINFO.DAT.
//
// A log file is a plain sequence of 80-byte LogRecords, oldest first, with
// no header: record n starts at byte 80 n. A record is a length byte (0 to
// 79) and 79 text bytes, text column k being byte k; bytes after the text
// mean nothing (this writer fills them with blanks), and every reader takes
// a length above 79 as 79.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace molven::base {

struct LogRecord {
    static constexpr std::size_t textCapacity = 79;
    static constexpr std::size_t size = 80;

    std::uint8_t length = 0;
    std::array<char, textCapacity> chars{};

    // Stores `text` cut to 79 characters; the unused bytes become blanks.
    void setText(std::string_view text);
    // The text, a length byte above 79 read as 79.
    std::string_view text() const { return {chars.data(), std::min<std::size_t>(length, textCapacity)}; }

    std::array<std::uint8_t, size> toBytes() const;
    static LogRecord fromBytes(const std::array<std::uint8_t, size>& bytes);
};
static_assert(sizeof(LogRecord) == LogRecord::size);

}  // namespace molven::base
