// The browser's commands on the highlighted record: EDIT and MARK change
// it in place, PURGE and TRIM rewrite the log behind a backup.
//
// EDIT and MARK read the record as the file holds it at that moment and
// write all 80 bytes of it back in one write; the page cache takes the new
// record only when the write succeeded. PURGE and TRIM give the log the
// second name NAME.BAK, show the working notice while the new log is
// written beside it (on the display before the copy starts; keys typed
// during it are dropped), then the done notice; the browser then shows the new
// log from its first record, the highlight on the row it had.
#include "ui/log_browser.h"

#include "base/control_chars.h"
#include "platform/key_codes.h"
#include "ui/boxes.h"
#include "ui/cell_text.h"

#include <algorithm>

namespace molven::ui {

namespace {

using config::ColourRole;
using config::Message;
using logs::RewriteOutcome;
namespace ascii = base::ascii;
namespace scan = platform::scan;

int length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

// --- EDIT and MARK ---

Reaction LogBrowser::editRecord() {
    dialog_.beginDialog();
    screen_.hideCursor();
    const std::string& first = dialog_.entry(Message::editFirst);
    const std::string& second = dialog_.entry(Message::editSecond);
    const std::string& question = dialog_.entry(Message::editQuestion);
    const int width = std::max({length(first), length(second), length(question) + 8});
    dialog_.placeDialogBox(width, selectedRow());
    dialog_.centredLine(6, first);
    dialog_.centredLine(7, second);

    const std::int32_t index = view_->selectedIndex();
    logs::LogFailure failure;
    const auto record = view_->readRecord(index, failure);
    if (!record) return recordFailure(failure);
    logs::OvertypeEditor editor(*record);
    if (!runEditor(editor)) {
        dialog_.endDialog();
        return Reaction::handled;
    }

    // The save question, its letters after the question's text.
    screen_.selectColors(ColourRole::fileDialog);
    screen_.hideCursor();
    std::string line = question + " [";
    line += messages_.yesKey;
    line += " / ";
    line += messages_.noKey;
    line += "]";
    const int column = centredColumn(length(line));
    dialog_.lineAt(column, 9, line);
    screen_.showMouse();
    const int yes = column + length(question) + 2;
    if (!waitYesNo(platform_, messages_, yes - 1, yes + 3, dialog_.boxOffset() + 9)) {
        dialog_.endDialog();
        return Reaction::handled;
    }
    return storeRecord(index, editor.copy());
}

// Overtypes the selected page row until Enter (true) or Esc (false). The
// editor takes keys only; mouse events are taken and dropped.
bool LogBrowser::runEditor(logs::OvertypeEditor& editor) {
    const int row = selectedRow();  // a page row is a row of the spot window
    const std::uint8_t attribute = highlightAttribute();
    screen_.moveCursor(editor.column(), row);
    screen_.setForeground(attribute & 0x0F);
    screen_.setBackground(attribute >> 4);
    screen_.showCursor();
    bool saved = false;
    const ModalScreen editorScreen{
        .onKey =
            [&](platform::KeyCode key) {
                const std::uint8_t character = platform::characterOf(key);
                const std::uint8_t scanCode = platform::scanCodeOf(key);
                if (character == ascii::CR || character == ascii::ESC) {
                    saved = character == ascii::CR;
                    return Reaction::leave;
                }
                const int column = editor.column();
                if (character == 0) {
                    if (scanCode == scan::home) editor.home();
                    if (scanCode == scan::left) editor.left();
                    if (scanCode == scan::right) editor.right();
                    if (scanCode == scan::end) editor.end();
                } else if (editor.typeCharacter(character)) {
                    writeCells(screen_, column, row + 1, std::string(1, static_cast<char>(character)), attribute);
                }
                screen_.moveCursor(editor.column(), row);
                return Reaction::handled;
            },
    };
    runModal(platform_, editorScreen);
    return saved;
}

Reaction LogBrowser::markRecord() {
    dialog_.beginDialog();
    const std::int32_t index = view_->selectedIndex();
    logs::LogFailure failure;
    const auto record = view_->readRecord(index, failure);
    if (!record) return recordFailure(failure);

    const std::string& first = dialog_.entry(Message::markFirst);
    const std::string& second = dialog_.entry(Message::markSecond);
    const std::string& unmark = dialog_.entry(Message::unmarkQuestion);
    dialog_.placeDialogBox(std::max({length(first), length(second), length(unmark)}), selectedRow());
    if (logs::isMarked(*record)) {
        dialog_.centredLine(7, unmark);
    } else {
        dialog_.centredLine(6, first);
        dialog_.centredLine(7, second);
    }
    if (!dialog_.askYesNo(9)) {
        dialog_.endDialog();
        return Reaction::handled;
    }
    return storeRecord(index, logs::toggledMark(*record));
}

Reaction LogBrowser::storeRecord(std::int32_t index, const logs::LogRecord& record) {
    if (auto failed = view_->writeRecord(index, record)) return recordFailure(*failed);
    dialog_.doneChime();
    dialog_.endDialog();
    return afterMove(true);
}

// The record stays as it was, in the file and on the page.
Reaction LogBrowser::recordFailure(const logs::LogFailure& failure) {
    dialog_.endDialog();
    dialog_.failureNotice(selectedRow(),
                          {failureText(messages_, failure), messages_.entry(Message::recordUnchanged), ""});
    dialog_.endDialog();
    return Reaction::handled;
}

// --- PURGE and TRIM ---

Reaction LogBrowser::purgeLog() {
    dialog_.beginDialog();
    const std::string& first = dialog_.entry(Message::purgeFirst);
    const std::string& second = dialog_.entry(Message::purgeSecond);
    dialog_.placeDialogBox(std::max(length(first), length(second)), selectedRow());
    dialog_.centredLine(6, first);
    dialog_.centredLine(7, second);
    if (!dialog_.askYesNo(9)) {
        dialog_.endDialog();
        return Reaction::handled;
    }
    return rewriteLog(Rewrite::purge);
}

Reaction LogBrowser::trimLog() {
    dialog_.beginDialog();
    const std::string& question = dialog_.entry(Message::trimQuestion);
    dialog_.placeDialogBox(length(question), selectedRow());
    dialog_.centredLine(6, question);
    if (!dialog_.askYesNo(7)) {
        dialog_.endDialog();
        return Reaction::handled;
    }
    dialog_.centredLine(8, dialog_.entry(Message::trimSure));
    if (!dialog_.askYesNo(9)) {
        dialog_.endDialog();
        return Reaction::handled;
    }
    return rewriteLog(Rewrite::trim);
}

Reaction LogBrowser::rewriteLog(Rewrite kind) {
    logs::LogRewrite rewrite(*view_);
    if (auto failed = rewrite.makeBackup()) {
        showBackupFailedNotice(*failed);
        return Reaction::handled;
    }
    showWorkingNotice();
    // The copy makes no wait: the notice must reach the display before it,
    // and what the operator types while it runs answers nothing after it.
    platform_.presentScreen();
    const logs::RewriteResult result = kind == Rewrite::purge ? rewrite.purgeRecords() : rewrite.trimRecords();
    platform_.discardInput();
    if (result.outcome != RewriteOutcome::done) return showRewriteFailure(result);
    showDoneNotice();
    return afterMove(true);
}

// Nothing was changed. The notice says which file and why on its free line.
void LogBrowser::showBackupFailedNotice(const logs::LogFailure& failure) {
    screen_.restoreScreen(2);
    const std::string& failed = dialog_.entry(Message::backupFailed);
    const std::string& unchanged = dialog_.entry(Message::logUnchanged);
    const std::string& prompt = dialog_.entry(Message::pressAnyKey);
    const std::string reason = std::string(failure.fileName()) + ": " + failure.reason();
    const int head = length(failed) + 11;
    dialog_.placeDialogBox(std::max({head, length(unchanged), length(prompt), length(reason)}), selectedRow());
    dialog_.lineAt(centredColumn(head), 6, view_->browserName() + ".BAK " + failed);
    dialog_.centredLine(7, unchanged);
    dialog_.centredLine(8, reason);
    dialog_.centredLine(9, prompt);
    dialog_.waitForOperator();
    dialog_.endDialog();
}

// Drawn over the question box; its first line stands two columns right of
// the centred place.
void LogBrowser::showWorkingNotice() {
    const std::string& first = dialog_.entry(Message::copyingFirst);
    const std::string& second = dialog_.entry(Message::copyingSecond);
    const std::string& third = dialog_.entry(Message::copyingThird);
    dialog_.placeDialogBox(std::max({length(first), length(second), length(third)}), selectedRow());
    dialog_.lineAt(centredColumn(length(first)) + 2, 6, first);
    dialog_.centredLine(8, second);
    dialog_.centredLine(9, third);
}

void LogBrowser::showDoneNotice() {
    const std::array<Message, 4> lines = {Message::rewrittenFirst, Message::rewrittenSecond, Message::rewrittenThird,
                                          Message::pressAnyKey};
    int width = 0;
    for (Message m : lines) width = std::max(width, length(dialog_.entry(m)));
    screen_.restoreScreen(2);
    dialog_.placeDialogBox(width, selectedRow());
    for (std::size_t k = 0; k < lines.size(); ++k)
        dialog_.centredLine(6 + static_cast<int>(k), dialog_.entry(lines[k]));
    dialog_.doneChime();
    dialog_.waitForOperator();
    dialog_.endDialog();
}

// Restored: the old log is NAME.DAT again and the browser goes on with it.
// Kept in the backup: the browser's log no longer has its name; it closes.
Reaction LogBrowser::showRewriteFailure(const logs::RewriteResult& result) {
    screen_.restoreScreen(2);
    const std::string failed = result.failure ? failureText(messages_, *result.failure) : std::string();
    if (result.outcome == RewriteOutcome::restored) {
        dialog_.failureNotice(selectedRow(), {failed, dialog_.entry(Message::logUnchanged), ""});
        dialog_.endDialog();
        return Reaction::handled;
    }
    const std::string kept = messages_.entry(Message::oldLogKeptIn) + " " + view_->browserName() + ".BAK.";
    const std::string notBack = result.restoreFailure ? failureText(messages_, *result.restoreFailure) : std::string();
    dialog_.failureNotice(selectedRow(), {failed, notBack, kept});
    dialog_.endDialog();
    return Reaction::leave;
}

}  // namespace molven::ui
