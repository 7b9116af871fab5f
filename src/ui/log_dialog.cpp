/*
 * Draws the log commands' question boxes and failure notices over the browser page and waits for
 * the operator's answer. A command calls beginDialog first, which keeps the page in image slot 2,
 * then placeDialogBox, which settles the row offset and colours used by the text calls after it,
 * and at the end endDialog, which copies the page back. A failure is put into words by failureText
 * and shown by failureNotice in colours of its own.
 */
#include "ui/log_dialog.h"

#include "ui/boxes.h"
#include "ui/cell_text.h"
#include "ui/modal_loop.h"

#include <algorithm>

namespace molven::ui {

namespace {

using config::Message;
using logs::LogStep;

constexpr int questionColumn = centredColumn(9);  // "[ Y / N ]": yes in 38, no in 42
constexpr int lowerBoxTop = 14;
constexpr int upperBoxTop = 5;
constexpr int boxRows = 6;
constexpr int lowerBoxOffset = 9;
constexpr int lowestUpperBoxRow = 12;  // from this selected row on, the box goes up

// What could not be done, by the step that failed.
constexpr std::array<Message, 8> stepWords = {
    Message::cannotBeOpened,       // open
    Message::cannotBeRead,         // read
    Message::cannotBeWritten,      // write
    Message::cannotBeMade,         // backup
    Message::cannotBeCreated,      // create
    Message::cannotBeFlushed,      // sync
    Message::cannotTakeLogsName,   // replace: NAME.TMP over NAME.DAT
    Message::cannotBeRenamedBack,  // restore: NAME.BAK over NAME.DAT
};
// The step's number is the index into the table, so the entries must stand in the order of
// LogStep, with restore last.
static_assert(stepWords.size() == static_cast<std::size_t>(LogStep::restore) + 1);

int length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

// Putting the old log back is giving NAME.BAK the name NAME.DAT again; a
// restore step that names another file could not remove it.
std::string failureText(const config::MessageTable& messages, const logs::LogFailure& failure) {
    const std::string name(failure.fileName());
    Message words = stepWords[static_cast<std::size_t>(failure.step)];
    if (failure.step == LogStep::restore && !name.ends_with(".BAK")) words = Message::cannotBeRemoved;
    return name + " " + messages.entry(words) + ": " + failure.reason();
}

LogDialog::LogDialog(platform::Platform& platform, Screen& screen, const config::Settings& settings,
                     const config::MessageTable& messages)
    : platform_(platform), screen_(screen), settings_(settings), messages_(messages) {}

void LogDialog::beginDialog() {
    screen_.saveScreen(2);
    // saveScreen ends by showing the pointer, so hiding it has to come second.
    screen_.hideMouse();
}

void LogDialog::placeDialogBox(int width, int selectedRow, bool failure) {
    // At 74 the frame runs from column 38 - 37 = 1 to column 42 + 37 = 79; longer texts are cut by
    // lineAt, not wrapped.
    width = std::min(width, widestDialogLine);
    const int top = selectedRow < lowestUpperBoxRow ? lowerBoxTop : upperBoxTop;
    boxOffset_ = selectedRow < lowestUpperBoxRow ? lowerBoxOffset : 0;
    failureColours_ = failure;
    const BoxColumns box = centredBox(width);
    drawBox(screen_, box.left, top, box.right, top + boxRows - 1, FrameStyle::single, true,
            failure ? fixedPair(FixedColour::notice) : settings_.pair(config::ColourRole::fileDialog));
}

std::uint8_t LogDialog::lineAttribute() const {
    return failureColours_ ? fixedAttribute(FixedColour::notice) : screen_.attributeFor(config::ColourRole::fileDialog);
}

void LogDialog::lineAt(int column, int line, std::string_view text) {
    text = text.substr(0, std::min<std::size_t>(text.size(), widestDialogLine));
    writeCells(screen_, column, boxOffset_ + line + 1, text, lineAttribute());
}

void LogDialog::centredLine(int line, std::string_view text) {
    // Centres on the length left after the cut: a text of 100 characters is placed as one of 74,
    // from column 40 - 37 = 3.
    lineAt(centredColumn(length(text.substr(0, std::min<std::size_t>(text.size(), widestDialogLine)))), line, text);
}

bool LogDialog::askYesNo(int line) {
    std::string question = "[ ";
    question += messages_.yesKey;
    question += " / ";
    question += messages_.noKey;
    question += " ]";
    lineAt(questionColumn, line, question);
    screen_.showMouse();
    // The wait takes zero-based cells: page row r is screen row r + 1.
    return waitYesNo(platform_, messages_, questionColumn + 1, questionColumn + 5, boxOffset_ + line);
}

void LogDialog::waitForOperator() {
    screen_.showMouse();
    waitAnyInput(platform_);
}

void LogDialog::endDialog() {
    // The window is chosen before the restore because restoreScreen finishes with a cursor move
    // that counts within the current window. Slot 2 keeps its image, so a second call, as after a
    // failure notice, brings back the same page.
    screen_.selectSpotWindow();
    screen_.selectColors(config::ColourRole::browserPage);
    screen_.restoreScreen(2);
    screen_.hideCursor();
}

void LogDialog::doneChime() {
    if (!settings_.soundOn) return;
    platform_.tone(1000, 60);
    platform_.delay(25);
    platform_.tone(1100, 60);
    platform_.delay(25);
    platform_.tone(1200, 60);
}

// Saves nothing itself: the page must already be in slot 2, and the caller takes the box away with
// endDialog.
void LogDialog::failureNotice(int selectedRow, const std::array<std::string, 3>& lines) {
    const std::string& prompt = entry(Message::pressAnyKey);
    int width = length(prompt);
    for (const std::string& line : lines) width = std::max(width, length(line));
    placeDialogBox(width, selectedRow, true);
    for (std::size_t k = 0; k < lines.size(); ++k) centredLine(firstDialogLine + static_cast<int>(k), lines[k]);
    centredLine(lastDialogLine, prompt);
    holdNotice(screen_, platform_, Notice::logFailure);
}

}  // namespace molven::ui
