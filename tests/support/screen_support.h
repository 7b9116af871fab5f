// Test support for screens: message tables and settings filled in place,
// golden screens built from rows of text, and a byte-for-byte comparison
// that prints the differing rows readably.
#pragma once

#include "base/control_chars.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace molven::testing {

inline std::string overBlanks(std::string_view text, std::size_t width) {
    std::string result(width, ' ');
    result.replace(0, std::min(text.size(), width), text.substr(0, width));
    return result;
}

// A message table with the entries the screens use and their derived
// pieces, as the loader builds them. `leave` is the leave word.
inline config::MessageTable testMessages(std::string leave = "Exit", std::string help = "Help",
                                         std::string question = "Do you want to quit") {
    config::MessageTable m;
    m.entries[1] = "SunMonTueWedThuFriSat";
    m.entries[2] = "Y";
    m.entries[3] = "N";
    m.entries[7] = leave;
    m.entries[8] = "More";
    m.entries[13] = "Log";
    m.entries[17] = question;
    m.entries[20] = "DX cluster monitor";
    m.entries[21] = "Terminal mode";
    m.entries[22] = "Scroll-back";
    m.entries[23] = help;
    m.entries[48] = "Search results";
    for (std::size_t d = 0; d < 7; ++d) m.dayNames[d] = m.entries[1].substr(d * 3, 3);
    m.yesKey = 'Y';
    m.noKey = 'N';
    m.answerKeys = {'Y', 'y', 'N', 'n', static_cast<char>(base::ascii::ESC)};
    m.exitLabelFill = std::string(7 - std::min<std::size_t>(leave.size(), 7), ' ');
    const std::size_t keys = leave.size() + m.entries[8].size();
    m.searchKeysFill = std::string(keys < 15 ? 15 - keys : 0, ' ');
    m.browserLabel = overBlanks(m.entries[13], 6);
    m.normalModeLabel = overBlanks(m.entries[20], 18);
    m.terminalModeLabel = overBlanks(m.entries[21], 18);
    m.scrollBackLabel = overBlanks(m.entries[22], 18);
    m.searchResultLabel = overBlanks(m.entries[48], 31);
    std::string title = " F1=" + help + " " + std::string(5 - std::min<std::size_t>(help.size(), 5), ' ') +
                        "F2=SH/D (F4=cs F5=QRG F6=rem F7=fm)  F3=SH/W  F9=sh   F10=SH/COUNTRY";
    m.titleText = title.substr(0, 79);
    return m;
}

// Colour pairs 1/2 .. 15/16 with distinct attributes: pair 1/2 is 0x17
// (grey on blue), 3/4 0x2E, 5/6 0x3B, 7/8 0x70, 9/10 0x0A.
inline config::Settings testSettings() {
    config::Settings s;
    s.colours = {0, 7, 1, 14, 2, 11, 3, 0, 7, 10, 0, 15, 4, 15, 1, 15, 0};
    s.soundOn = true;
    s.soundGlyph = 14;
    s.mouseOn = true;
    s.bandEnabled.fill(true);
    return s;
}

// The characters of screen row `row` (from 1), columns first..last.
inline std::string rowText(std::span<const std::uint8_t, ui::screenBytes> cells, int row, int first = 1,
                           int last = ui::screenColumns) {
    std::string text;
    for (int c = first; c <= last; ++c)
        text += static_cast<char>(cells[static_cast<std::size_t>(ui::cellOffset(c, row))]);
    return text;
}

inline std::uint8_t attributeAt(std::span<const std::uint8_t, ui::screenBytes> cells, int column, int row) {
    return cells[static_cast<std::size_t>(ui::cellOffset(column, row)) + 1];
}

// A screen of known content, written cell by cell.
struct GoldenScreen {
    ui::ScreenImage cells{};

    GoldenScreen() = default;
    explicit GoldenScreen(std::span<const std::uint8_t, ui::screenBytes> from) {
        std::copy(from.begin(), from.end(), cells.begin());
    }
    GoldenScreen& text(int column, int row, std::string_view s, std::uint8_t attribute) {
        for (char ch : s) {
            const auto at = static_cast<std::size_t>(ui::cellOffset(column++, row));
            cells[at] = static_cast<std::uint8_t>(ch);
            cells[at + 1] = attribute;
        }
        return *this;
    }
    GoldenScreen& attribute(int column, int row, std::uint8_t value) {
        cells[static_cast<std::size_t>(ui::cellOffset(column, row)) + 1] = value;
        return *this;
    }
};

// Printable form of one row: characters (controls and high codes as '.'),
// then the attributes in hex.
inline std::string readableRow(std::span<const std::uint8_t, ui::screenBytes> cells, int row) {
    std::string chars;
    std::string attributes;
    for (int c = 1; c <= ui::screenColumns; ++c) {
        const auto at = static_cast<std::size_t>(ui::cellOffset(c, row));
        const std::uint8_t ch = cells[at];
        chars += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '.';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", cells[at + 1]);
        attributes += hex;
    }
    return "|" + chars + "|\n      " + attributes;
}

inline ::testing::AssertionResult sameScreen(std::span<const std::uint8_t, ui::screenBytes> actual,
                                             std::span<const std::uint8_t, ui::screenBytes> expected) {
    std::string report;
    for (int r = 1; r <= ui::screenRows; ++r) {
        const auto from = static_cast<std::size_t>(ui::cellOffset(1, r));
        if (std::equal(actual.begin() + static_cast<std::ptrdiff_t>(from),
                       actual.begin() + static_cast<std::ptrdiff_t>(from + ui::rowBytes),
                       expected.begin() + static_cast<std::ptrdiff_t>(from))) {
            continue;
        }
        report += "row " + std::to_string(r) + "\n  got " + readableRow(actual, r) + "\n  want" +
                  readableRow(expected, r) + "\n";
    }
    if (report.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "screens differ:\n" << report;
}

}  // namespace molven::testing
