// Title line (row 1), status line (row 25) and the clock.
//
// Both rows are mouse targets at fixed columns (the main loop's mouse
// table and the scroll-back view rely on them), so every form is written
// column by column from the fixed-width pieces of the message table. A
// one-row window scrolls when its last cell is written, so no form is
// longer than 79 characters.
#pragma once

#include "base/date_time.h"
#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/terminal_mode.h"
#include "ui/toggles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::ui {

enum class StatusMode : std::uint8_t { normal = 0, terminal = 1, browser = 2, search = 3 };

inline constexpr std::string_view versionText = "5.0 ";
// A minute no clock gives: the first refresh always draws.
inline constexpr std::uint16_t noMinuteShown = 61;

// "dd" with a leading zero below 10.
std::string twoDigits(unsigned value);
// Day name, day.month.year, three blanks, hour:minute (22 characters with
// 3-letter day names and a four-digit year).
std::string dateTimeText(const base::DateTime& clock, const config::MessageTable& messages);
// The status row of the scroll-back view (80 characters with a leave word
// of 1 to 6 characters).
std::string scrollStatusText(const config::MessageTable& messages);

class StatusLine {
public:
    StatusLine(platform::Platform& platform, Screen& screen, const config::MessageTable& messages,
               const config::Settings& settings, const TerminalMode& terminal, const Toggles& toggles);

    // The title row in the title/status colours, at most the first 79
    // characters of `text`; leaves the spot window as output window.
    void writeTitleLine(std::string_view text, bool clearFirst);
    // The main screen's title row: titleText, then the count of unseen
    // alerts in the alert colours at its end (columns 79 and 80).
    void writeMainTitleLine();
    // The count the title row shows from its next drawing on.
    void setUnseenAlerts(int count);
    int unseenAlerts() const { return unseenAlerts_; }
    // The count's cells as the count stands; nothing in terminal mode,
    // whose text covers the title row.
    void drawAlertCount();
    // The status row in the form of `mode`; leaves the main screen's window
    // and colours current and the cursor where it was.
    void drawStatusLine(StatusMode mode);
    // The text drawStatusLine writes for `mode` (after the terminal-mode rule).
    std::string statusText(StatusMode mode) const;
    // A notice over columns 15 to 55 of the normal and terminal forms (the
    // screen's name, the date and the time: no mouse target among them),
    // cut or filled to those 41 columns, until it is set empty. The row
    // is not drawn here.
    void setNotice(std::string_view text);
    const std::string& notice() const { return notice_; }
    // Reads the clock; redraws the status line when the minute changed.
    void refreshClock();
    // The folder of the data files: the current directory.
    void readLogFolder();

    const base::DateTime& clockFields() const { return clock_; }
    std::uint16_t lastShownMinute() const { return lastShownMinute_; }
    void setLastShownMinute(std::uint16_t minute) { lastShownMinute_ = minute; }
    const std::string& logFolder() const { return logFolder_; }

private:
    platform::Platform& platform_;
    Screen& screen_;
    const config::MessageTable& messages_;
    const config::Settings& settings_;
    const TerminalMode& terminal_;
    const Toggles& toggles_;
    base::DateTime clock_;
    std::uint16_t lastShownMinute_ = noMinuteShown;
    std::string logFolder_;
    std::string notice_;
    int unseenAlerts_ = 0;
};

}  // namespace molven::ui
