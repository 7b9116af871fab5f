// Title line (row 1), status line (row 25) and the clock.
//
// Both rows are mouse targets at fixed columns (the main loop's mouse
// table and the scroll-back view rely on them), so every form is written
// column by column from the fixed-width pieces of the message table. A
// one-row window scrolls when its last cell is written, so no form is
// longer than 79 characters.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/terminal_mode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::ui {

// The date and time as last read by refreshClock.
struct ClockFields {
    std::uint16_t year = 0;
    std::uint16_t month = 0;      // 1..12
    std::uint16_t day = 0;        // 1..31
    std::uint16_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
};

enum class StatusMode : std::uint8_t { normal = 0, terminal = 1, browser = 2, search = 3 };

inline constexpr std::string_view versionText = "5.0 ";
inline constexpr std::uint8_t printerOffGlyph = 23;
inline constexpr std::uint8_t printerOnGlyph = 'P';
inline constexpr std::uint8_t soundOnGlyph = 14;
inline constexpr std::uint8_t soundOffGlyph = 'O';
// A minute no clock gives: the first refresh always draws.
inline constexpr std::uint16_t noMinuteShown = 61;

// "dd" with a leading zero below 10.
std::string twoDigits(unsigned value);
// Day name, day.month.year, three blanks, hour:minute (22 characters with
// 3-letter day names and a four-digit year).
std::string dateTimeText(const ClockFields& clock, const config::MessageTable& messages);
// Row 25 of the scroll-back view (80 characters with an entry 7 of 1 to 6).
std::string scrollStatusText(const config::MessageTable& messages);

class StatusLine {
public:
    StatusLine(platform::Platform& platform, Screen& screen, const config::MessageTable& messages,
               const config::Settings& settings, const TerminalMode& terminal);

    // Row 1 in pair 7/8, at most the first 79 characters of `text`; leaves
    // the spot window as output window.
    void writeTitleLine(std::string_view text, bool clearFirst);
    // Row 25 in the form of `mode`; leaves the main screen's window and
    // colours current and the cursor where it was.
    void drawStatusLine(StatusMode mode);
    // The text drawStatusLine writes for `mode` (after the terminal-mode rule).
    std::string statusText(StatusMode mode) const;
    // Reads the clock; redraws the status line when the minute changed.
    void refreshClock();
    // The folder of the data files: the current directory.
    void readLogFolder();

    const ClockFields& clockFields() const { return clock_; }
    std::uint16_t lastShownMinute() const { return lastShownMinute_; }
    void setLastShownMinute(std::uint16_t minute) { lastShownMinute_ = minute; }
    const std::string& logFolder() const { return logFolder_; }

    // "P" while printing is on, code 23 otherwise; set by the printer toggle.
    std::uint8_t printerGlyph = printerOffGlyph;

private:
    platform::Platform& platform_;
    Screen& screen_;
    const config::MessageTable& messages_;
    const config::Settings& settings_;
    const TerminalMode& terminal_;
    ClockFields clock_;
    std::uint16_t lastShownMinute_ = noMinuteShown;
    std::string logFolder_;
};

}  // namespace molven::ui
