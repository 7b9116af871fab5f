// One record of the spot log DXINFO.DAT or the WWV log WWVINFO.DAT.
//
// A log file is a plain sequence of 80-byte LogRecords, oldest first, with
// no header: record n starts at byte 80 n. A record is a length byte (0 to
// 79) and 79 text bytes, text column k being byte k; bytes after the text
// mean nothing (this writer fills them with blanks), and every reader takes
// a length above 79 as 79. Where the fields of a spot or WWV record stand
// is in base/record_layout.h.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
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

    // Where text column `column` (1 to 79) stands: in the text (from 0),
    // and in the 80 stored bytes, after the length byte.
    static constexpr std::size_t textIndex(std::size_t column) { return column - 1; }
    static constexpr std::size_t byteIndex(std::size_t column) { return column; }

    // The character in text column k (1 to 79), whatever the length.
    char column(std::size_t k) const {
        assert(k >= 1 && k <= textCapacity);
        return chars[textIndex(k)];
    }
    void setColumn(std::size_t k, char c) {
        assert(k >= 1 && k <= textCapacity);
        chars[textIndex(k)] = c;
    }

    std::array<std::uint8_t, size> toBytes() const;
    static LogRecord fromBytes(const std::array<std::uint8_t, size>& bytes);
};
static_assert(sizeof(LogRecord) == LogRecord::size);
static_assert(offsetof(LogRecord, chars) == LogRecord::byteIndex(1), "text column 1 is the byte after the length");

}  // namespace molven::base
