// The dialogs of the log browser's commands (EDIT, MARK, PURGE, TRIM) and
// the notices the browser shows.
//
// A command dialog is a framed box with a shadow in the file-dialog
// colours, centred on its widest line as every centred box is
// (ui/boxes.h: frame from column 38 - W div 2 to 42 + W div 2, a line of
// length n from column 40 - n div 2). It stands on page rows 14 to 19
// while the highlight is above page row 12, else on page rows 5 to 10, so
// that it never covers the selected record; `boxOffset` is 9 or 0 and the
// dialog's four text lines are page rows boxOffset + 6 to boxOffset + 9
// (page row r is screen row r + 1). The yes/no question line "[ Y / N ]"
// starts in column 36: the yes letter is in column 38, the no letter in 42.
//
// Every command starts by saving the page into image slot 2; `endDialog`
// puts it back, so that the page returns exactly as it was.
//
// Failure notices stand where a dialog would, in the notice colours with
// the tones of a failure notice (Notice::logFailure), and wait for a key
// or a click: one line names the file and the step that failed with the
// system's reason, the next says what became of the log. Their words are
// entries of MESSAGES.TXT; the system's reason is the system's text.
//
// All text here is written cell by cell (cell_text.h), never through the
// console rules of Screen::writeText: a file name or a system text cannot
// move the cursor or scroll the page.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "logs/log_view.h"
#include "platform/platform.h"
#include "ui/screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace molven::ui {

// The text lines of a dialog, as offsets from boxOffset.
inline constexpr int firstDialogLine = 6;
inline constexpr int lastDialogLine = 9;
// The widest dialog line that fits the screen with its frame.
inline constexpr int widestDialogLine = 74;

// "DXINFO.DAT cannot be written: No space left on device": the file, what
// could not be done with it (an entry of `messages`), and the system's reason.
std::string failureText(const config::MessageTable& messages, const logs::LogFailure& failure);

class LogDialog {
public:
    LogDialog(platform::Platform& platform, Screen& screen, const config::Settings& settings,
              const config::MessageTable& messages);

    // The start of a command: the page into image slot 2, the pointer hidden.
    void beginDialog();
    // The box for lines of width `width`, away from `selectedRow`; sets
    // boxOffset. The file-dialog colours, or white on red for a failure.
    void placeDialogBox(int width, int selectedRow, bool failure = false);
    int boxOffset() const { return boxOffset_; }
    // Text line `line` (6 to 9) of the dialog: centred, or from `column`.
    void centredLine(int line, std::string_view text);
    void lineAt(int column, int line, std::string_view text);
    // The question line on dialog line `line` and the yes/no wait on it.
    bool askYesNo(int line);
    // Shows the pointer and waits for a key press or a mouse press.
    void waitForOperator();
    // Removes the dialog: the page of image slot 2 back, the page area the
    // output window in its colours, the text cursor hidden.
    void endDialog();
    // After a successful change, with the sound on: three rising tones.
    void doneChime();

    // A failure notice over the page: `lines` (empty ones skipped in
    // place) and the key prompt on the last line; waits for the operator.
    void failureNotice(int selectedRow, const std::array<std::string, 3>& lines);

    const config::MessageTable& messages() const { return messages_; }
    const std::string& entry(config::Message m) const { return messages_.entry(m); }

private:
    std::uint8_t lineAttribute() const;

    platform::Platform& platform_;
    Screen& screen_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
    int boxOffset_ = 0;
    bool failureColours_ = false;
};

}  // namespace molven::ui
