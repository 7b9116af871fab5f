// The log browser on the screen: one log, DXINFO.DAT (F2) or WWVINFO.DAT
// (F3), a page of 23 records at a time, oldest first, a highlighted row
// moved by keys and clicks, and from the highlighted record the commands
// EDIT, MARK, PURGE and TRIM.
//
// While it runs the screen is: row 1 the log's column heading in the
// title colours; rows 2 to 24 the page (page row r is screen row r + 1),
// each row the 79 characters of one record, padded with blanks, in the
// browser-page colours and the selected row in those colours reversed;
// row 25 the browser form of the status line, its columns from 8 on
// showing the first and the last record of the page. The screen the
// browser opened over is kept in image slot 1 and comes back when it is
// left; the commands' dialogs keep the page in slot 2 (log_dialog.h).
//
// Where the browser stands, the page cache and every file step are the
// file side's (logs::LogView, logs::LogRewrite); this module draws, takes
// the keys and clicks of its tables and shows a notice for every failure
// the file side reports. Record texts are written cell by cell: a record
// that holds CR, LF or BS shows those bytes as glyphs and cannot move the
// cursor or scroll the page.
//
// What follows a failure: a log that cannot be opened or whose page
// cannot be read is not shown (or no longer, the browser closes); a record
// that EDIT or MARK cannot write stays as it was, in the file and on the
// page; a PURGE or TRIM whose backup is refused leaves everything as it
// was, one that failed after the backup ends with the old log back under
// its name and the browser unchanged, or, when even that was impossible,
// with the old log kept in NAME.BAK and the browser closed, since the log
// it showed no longer has its name.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "logs/log_edit.h"
#include "logs/log_rewrite.h"
#include "logs/log_view.h"
#include "platform/platform.h"
#include "ui/log_dialog.h"
#include "ui/modal_loop.h"
#include "ui/screen.h"
#include "ui/status_line.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace molven::ui {

// What a key or a click of the browser does.
enum class BrowserAction : std::uint8_t { none, leave, edit, mark, purge, trim, up, down, pageUp, pageDown, home, end };

class LogBrowser {
public:
    LogBrowser(platform::Platform& platform, Screen& screen, StatusLine& statusLine, const config::Settings& settings,
               const config::MessageTable& messages);

    // Browses the log `name` ("DXINFO", "WWVINFO") in the log folder;
    // returns when the operator leaves, with the screen as before.
    void run(std::string_view name);

    // The page from the file side's cache: every row, the highlight, the
    // position display or the empty-log notice. False when the page could
    // not be read (its notice has been shown; the browser must close).
    bool redrawPage();
    // Closes the log and brings back the screen the browser opened over.
    void leaveLogView();

    // Called with the text of the highlighted record when the operator
    // picks it (Alt-T, with a rig to tune); without one Alt-T is ignored
    // as every key outside the key table.
    using RecordPicker = std::function<void(std::string_view recordText)>;
    void setRecordPicker(RecordPicker picker) { picker_ = std::move(picker); }

    // While the browser runs: its log and position (for tests).
    const logs::LogView* view() const { return view_ ? &*view_ : nullptr; }

private:
    void drawBrowserScreen();
    void drawPageRow(int row);
    void showPositionDisplay();
    void showEmptyLogNotice();
    ModalScreen makeScreen();

    Reaction onKey(platform::KeyCode key);
    Reaction onMouse(const platform::MouseEvent& event);
    BrowserAction statusRowAction(int column) const;
    Reaction act(BrowserAction action);
    // The page after a move: redrawn when it moved; leave when it could
    // not be read.
    Reaction afterMove(bool moved);

    // The commands (log_commands.cpp).
    Reaction editRecord();
    bool runEditor(logs::OvertypeEditor& editor);
    Reaction markRecord();
    Reaction purgeLog();
    Reaction trimLog();
    // Writes the changed record back; the chime, the dialog removed, the page.
    Reaction storeRecord(std::int32_t index, const logs::LogRecord& record);
    Reaction recordFailure(const logs::LogFailure& failure);
    Reaction pickRecord();
    enum class Rewrite : std::uint8_t { purge, trim };
    // The backup, the working notice, the rewrite and its end.
    Reaction rewriteLog(Rewrite kind);
    void showBackupFailedNotice(const logs::LogFailure& failure);
    void showWorkingNotice();
    void showDoneNotice();
    Reaction showRewriteFailure(const logs::RewriteResult& result);

    int selectedRow() const { return view_->selectedRow(); }
    std::uint8_t highlightAttribute() const;

    platform::Platform& platform_;
    Screen& screen_;
    StatusLine& statusLine_;
    const config::Settings& settings_;
    const config::MessageTable& messages_;
    LogDialog dialog_;
    std::optional<logs::LogView> view_;
    RecordPicker picker_;
};

}  // namespace molven::ui
