/*
 * Composes the title and status rows as plain strings and writes them to the screen through
 * one-row windows. The status row goes from refreshClock or a caller to drawStatusLine, which
 * takes its words from statusText and then gives the main window and cursor back. The clock, the
 * notice and the count of unseen alerts are stored first and read when a row is drawn, so changing
 * the notice or the count shows nothing until the next drawing. Terminal mode is asked at drawing
 * time, so it must be switched before these methods are called, as TerminalMode does on entering
 * and leaving.
 */
#include "ui/status_line.h"

#include "ui/cell_text.h"

namespace molven::ui {

namespace {

constexpr int titleWidth = 79;
// Where a notice stands in the normal and terminal forms: from the
// screen's name to the end of the time.
constexpr std::size_t noticeFirst = 14;  // from 0
constexpr std::size_t noticeWidth = 41;
// The count of unseen alerts: the last two cells of the title row, right
// of the title text's 78 characters; more than 99 show as 99.
constexpr int alertCountColumn = 79;
constexpr int alertCountWidth = 2;
constexpr int alertCountShown = 99;
constexpr char upArrow = 24;
constexpr char downArrow = 25;
constexpr char enterHook = 17;
constexpr char enterCorner = static_cast<char>(217);

// " MOLVEN " + version + two blanks: 14 characters.
std::string head() {
    std::string text = " MOLVEN ";
    text += versionText;
    text += "  ";
    return text;
}

std::string normalForm(const std::string& dateTime, const config::MessageTable& m, char printer, char sound) {
    std::string text = head() + m.normalModeLabel + " " + dateTime + "   V M ";
    text += printer;
    text += ' ';
    text += sound;
    text += ' ';
    return text + m.exitLabelFill + "Alt-X=" + m.entry(config::Message::leaveWord);
}

// Keeps the columns of normalForm: from the end of the time to the fill both take 11 cells with
// the sound glyph in the tenth, and "  " with ":Esc" is as long as "Alt-X=", 6 cells.
std::string terminalForm(const std::string& dateTime, const config::MessageTable& m, char sound) {
    std::string text = head() + m.terminalModeLabel + " " + dateTime + "     R   ";
    text += sound;
    text += ' ';
    return text + m.exitLabelFill + "  " + m.entry(config::Message::leaveWord) + ":Esc";
}

std::string browserForm(const config::MessageTable& m) {
    std::string text = " " + m.browserLabel + "    0 -     0  F2:EDIT F3:MARK F4:PURGE F5:TRIM ";
    const char keys[] = {upArrow, ' ', downArrow, ' ', upArrow, upArrow, ' ', downArrow, downArrow, ' ', 'H', ' ', 'E'};
    // The array has no closing zero, so its length of 13 has to be given.
    text.append(keys, sizeof keys);
    return text + m.exitLabelFill + m.entry(config::Message::leaveWord) + ":Esc";
}

std::string searchForm(const config::MessageTable& m) {
    std::string text = head() + "SHOW/DX  " + m.searchResultLabel + " ";
    text += enterHook;
    text += enterCorner;
    return text + " = " + m.entry(config::Message::moreWord) + m.searchKeysFill + m.entry(config::Message::leaveWord) +
           ":Esc";
}

}  // namespace

std::string twoDigits(unsigned value) {
    std::string text = std::to_string(value % 100);
    return value < 10 ? "0" + text : text;
}

std::string dateTimeText(const base::DateTime& clock, const config::MessageTable& messages) {
    // The remainder keeps the index from 0 to 6 whatever the clock gives.
    const std::string& day = messages.dayNames[clock.dayOfWeek % 7];
    return day + " " + twoDigits(clock.day) + "." + twoDigits(clock.month) + "." + std::to_string(clock.year) + "   " +
           twoDigits(clock.hour) + ":" + twoDigits(clock.minute);
}

std::string scrollStatusText(const config::MessageTable& m) {
    std::string text = head() + m.scrollBackLabel + " ";
    text += upArrow;
    text += " , ";
    text += downArrow;
    text += " , PgUp , PgDn , Home , End   ";
    const std::string& leave = m.entry(config::Message::leaveWord);
    // A leave word of 4 characters gets 3 blanks before it, so ":Esc " stays in its columns. The
    // test keeps the unsigned subtraction from wrapping with a longer word, which pushes ":Esc "
    // to the right instead.
    if (leave.size() < 7) text.append(7 - leave.size(), ' ');
    return text + leave + ":Esc ";
}

// Only references are kept, so the six objects must outlive this one; changed settings or messages
// show at the next drawing.
StatusLine::StatusLine(platform::Platform& platform, Screen& screen, const config::MessageTable& messages,
                       const config::Settings& settings, const TerminalMode& terminal, const Toggles& toggles)
    : platform_(platform),
      screen_(screen),
      messages_(messages),
      settings_(settings),
      terminal_(terminal),
      toggles_(toggles) {}

void StatusLine::writeTitleLine(std::string_view text, bool clearFirst) {
    screen_.hideMouse();
    screen_.setWindow(1, titleRow, screenColumns, titleRow);
    screen_.selectColors(config::ColourRole::titleStatus);
    // Without the clearing, cells to the right of a shorter text keep what they showed.
    if (clearFirst) screen_.clearWindow();
    screen_.writeText(text.substr(0, titleWidth));
    screen_.selectSpotWindow();
    screen_.showMouse();
}

void StatusLine::setNotice(std::string_view text) {
    notice_ = std::string(text.substr(0, noticeWidth));
    // An empty notice is left unpadded, because emptiness is what tells statusText to show the
    // name, date and time.
    if (!notice_.empty()) notice_.resize(noticeWidth, ' ');
}

void StatusLine::writeMainTitleLine() {
    writeTitleLine(messages_.titleText, true);
    // Comes after the title, whose clearing would wipe the count.
    drawAlertCount();
}

void StatusLine::setUnseenAlerts(int count) { unseenAlerts_ = count; }

// Written cell by cell, so that neither the output window nor the colours
// change. With no alert unseen the title's own cells come back.
void StatusLine::drawAlertCount() {
    if (terminal_.isOn()) return;
    screen_.hideMouse();
    if (unseenAlerts_ > 0) {
        // The limit also keeps the padding below from going negative: 7 becomes " 7", 120 becomes
        // "99".
        std::string count = std::to_string(std::min(unseenAlerts_, alertCountShown));
        count.insert(0, static_cast<std::size_t>(alertCountWidth) - count.size(), ' ');
        writeCells(screen_, alertCountColumn, titleRow, count, screen_.attributeFor(config::ColourRole::alert));
    } else {
        std::string title = messages_.titleText.substr(0, titleWidth);
        // Filled to 80 characters so that the cut from index 78 yields exactly the two cells of
        // columns 79 and 80, even with a short title.
        title.resize(static_cast<std::size_t>(alertCountColumn + alertCountWidth - 1), ' ');
        writeCells(screen_, alertCountColumn, titleRow, std::string_view(title).substr(alertCountColumn - 1),
                   screen_.attributeFor(config::ColourRole::titleStatus));
    }
    screen_.showMouse();
}

std::string StatusLine::statusText(StatusMode mode) const {
    // Lets refreshClock ask for the normal form without knowing about the terminal; the browser
    // and search forms are left as asked.
    if (mode == StatusMode::normal && terminal_.isOn()) mode = StatusMode::terminal;
    const auto sound = static_cast<char>(settings_.soundGlyph);
    const auto withNotice = [this](std::string text) {
        // The notice covers indexes 14 to 54, so the text needs at least 55 characters. Being
        // exactly as wide as what it replaces, it moves nothing to its right.
        if (!notice_.empty() && text.size() >= noticeFirst + noticeWidth)
            text.replace(noticeFirst, noticeWidth, notice_);
        return text;
    };
    switch (mode) {
    case StatusMode::normal:
        return withNotice(
            normalForm(dateTimeText(clock_, messages_), messages_, static_cast<char>(toggles_.printerGlyph()), sound));
    case StatusMode::terminal: return withNotice(terminalForm(dateTimeText(clock_, messages_), messages_, sound));
    case StatusMode::browser: return browserForm(messages_);
    case StatusMode::search: return searchForm(messages_);
    }
    // Reached only with a value outside the four modes; the row then stays as it was.
    return {};
}

void StatusLine::drawStatusLine(StatusMode mode) {
    const std::string text = statusText(mode);
    // Read before setWindow changes the output window, and put back only after selectMainWindow,
    // since moveCursor counts from the top of the current window.
    const int column = screen_.cursorColumn();
    const int row = screen_.cursorRow();
    screen_.hideMouse();
    screen_.setWindow(1, statusRow, screenColumns, statusRow);
    screen_.selectColors(config::ColourRole::titleStatus);
    // Written over what is there; the row is not cleared.
    screen_.writeText(text);
    screen_.selectMainWindow(terminal_.isOn());
    screen_.moveCursor(column, row);
    screen_.showMouse();
}

void StatusLine::refreshClock() {
    const platform::DateTime now = platform_.now();
    // The starting value of 61 equals no minute, so the first call draws.
    if (now.minute == lastShownMinute_) return;
    lastShownMinute_ = now.minute;
    // Stored before drawing because statusText takes the time from clock_, not from the platform;
    // drawings within the same minute reuse it.
    clock_ = now;
    drawStatusLine(StatusMode::normal);
}

// The whole path is kept, however long: a cut path would name another
// folder. Only a trailing "/" goes, so the root becomes "" and file names
// are joined as logFolder + "/" + name.
void StatusLine::readLogFolder() {
    logFolder_ = platform_.currentDirectory();
    // back() may not be called on an empty string, hence the test before it.
    if (!logFolder_.empty() && logFolder_.back() == '/') logFolder_.pop_back();
}

}  // namespace molven::ui
