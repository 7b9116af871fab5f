// A text of at most 255 characters built piece by piece without allocating,
// and the column helpers that read fixed places of a line. Like every text
// of the system, a value that would be longer is cut without notice.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace molven::base {

class FixedText {
public:
    static constexpr std::size_t capacity = 255;

    FixedText& append(std::string_view text) {
        const std::size_t count = std::min(text.size(), capacity - length_);
        std::copy_n(text.data(), count, chars_.data() + length_);
        length_ += count;
        return *this;
    }
    FixedText& append(char c) { return append(std::string_view(&c, 1)); }
    // A run of `count` blanks; a count of zero or less adds nothing.
    FixedText& blanks(long count) {
        if (count <= 0) return *this;
        const std::size_t added = std::min(static_cast<std::size_t>(count), capacity - length_);
        std::fill_n(chars_.data() + length_, added, ' ');
        length_ += added;
        return *this;
    }
    std::string_view view() const { return {chars_.data(), length_}; }
    std::size_t size() const { return length_; }
    // Writes `text` over the characters from position `at` (from 0); the
    // text grows where it runs past the end.
    void writeAt(std::size_t at, std::string_view text) {
        if (at >= capacity || text.empty()) return;
        const std::size_t count = std::min(text.size(), capacity - at);
        if (length_ < at) blanks(static_cast<long>(at - length_));
        std::copy_n(text.data(), count, chars_.data() + at);
        length_ = std::max(length_, at + count);
    }

private:
    std::array<char, capacity> chars_{};
    std::size_t length_ = 0;
};

// The first `width` characters of `text` (all of it when shorter).
constexpr std::string_view cutTo(std::string_view text, std::size_t width) {
    return text.substr(0, std::min(text.size(), width));
}

// Columns `from` (counted from 1) to from + width - 1 of `line`, blank-filled
// where the line is shorter.
inline FixedText columns(std::string_view line, std::size_t from, std::size_t width) {
    FixedText text;
    if (from - 1 < line.size()) text.append(cutTo(line.substr(from - 1), width));
    text.blanks(static_cast<long>(width) - static_cast<long>(text.size()));
    return text;
}

}  // namespace molven::base
