/*
 * Runs a search of the spot log from the prompt to the last page. Both public entry points meet in
 * runSearch, which saves the screen, opens the log through cursor_, takes the query from the
 * caller or from the prompt, and hands over to showPages. There each round has searchPage fill the
 * cursor's result page, and the drawing, the click handler and the test that ends the loop all
 * read that same page. Except when the disk is off, every path through runSearch ends in leave,
 * which passes on the closing of the log.
 */
#include "ui/spot_search_screen.h"

#include "platform/key_codes.h"
#include "ui/boxes.h"
#include "ui/cell_text.h"
#include "ui/log_notices.h"

#include <algorithm>

namespace molven::ui {

namespace {

using search::PromptStep;
using search::SearchMode;

// Row 12 is the middle of this frame: the band prompt and its field share it, while the other
// modes put the text on row 11 and the field on row 13.
constexpr int promptTop = 9;  // spot-window rows of the prompt box
constexpr int promptBottom = 15;
// Bit 7 of a text-mode attribute; set on top of a role's attribute it leaves the other seven bits
// as they are.
constexpr std::uint8_t blinkBit = 0x80;

// Columns of the status line's search form.
constexpr int searchingColumn = 24;
constexpr int moreFirstColumn = 56;  // the Enter sign; "More" ends at 60 + its length
constexpr int leaveLastColumn = 79;  // ":Esc" ends here; the leave word starts at 76 - its length

// The prompts must stand in the message table in the order of SearchMode, without gaps: the mode
// with value 1 gets searchCallPrompt, value 2 the message after it. The watch list needs no
// prompt, as watchSearch brings its query along.
config::Message promptMessage(SearchMode mode) {
    return static_cast<config::Message>(static_cast<int>(config::Message::searchCallPrompt) + static_cast<int>(mode) -
                                        1);
}

}  // namespace

std::string failureText(const config::MessageTable& messages, const search::SearchFailure& failure) {
    using config::Message;
    // For a file that became shorter the table's own words take the place of failure.reason.
    const std::string& reason = failure.shortened ? messages.entry(Message::fileShortened) : failure.reason;
    return std::string(failure.fileName()) + " " + messages.entry(Message::cannotBeRead) + ": " + reason;
}

SpotSearchScreen::SpotSearchScreen(platform::Platform& platform, Screen& screen, StatusLine& statusLine,
                                   const config::Settings& settings, const config::MessageTable& messages)
    : platform_(platform), screen_(screen), statusLine_(statusLine), settings_(settings), messages_(messages) {}

void SpotSearchScreen::spotSearch(SearchMode mode, const std::string& logPath) {
    runSearch(mode, logPath, std::nullopt);
}

void SpotSearchScreen::watchSearch(const watch::AlertRules& alerts, const std::string& logPath) {
    runSearch(SearchMode::watchList, logPath, search::watchQuery(alerts));
}

void SpotSearchScreen::runSearch(SearchMode mode, const std::string& logPath,
                                 const std::optional<search::SearchQuery>& given) {
    // Saved before anything is drawn, so that slot 1 holds the main screen and not one of the
    // boxes below.
    screen_.saveScreen(1);
    if (!settings_.diskOn) {
        showLogsOffNotice(screen_, platform_, messages_);
        return;
    }
    // Each condition of this chain does the next step: open, count, ask. An empty log is therefore
    // reported before the operator has typed anything, and Esc in the prompt yields no query,
    // which falls through to leave without a notice.
    if (auto failed = cursor_.openLog(logPath)) {
        showNotice(screen_, platform_, messages_, Notice::logFailure, {failureText(messages_, *failed)});
    } else if (cursor_.recordCount() == 0) {
        showNotice(screen_, platform_, messages_, Notice::logTimed, {messages_.entry(config::Message::dxLogEmpty)});
    } else if (const auto query = given ? given : readSearchText(mode)) {
        screen_.hideCursor();
        if (auto notBegun = cursor_.beginSearch(*query)) {
            showNotice(screen_, platform_, messages_, Notice::logFailure, {failureText(messages_, *notBegun)});
        } else {
            showPages();
            // A failed read makes showPages return before its own showMouse, so the mouse is shown
            // again here for every way out of it.
            screen_.showMouse();
        }
    }
    leave();
}

void SpotSearchScreen::leave() {
    // runSearch comes here after a failed openLog too, so closeLog has to accept a cursor whose
    // log did not open.
    leaveLogView(screen_, [this] { cursor_.closeLog(); });
}

// --- the prompt ---

SpotSearchScreen::PromptBox SpotSearchScreen::promptBox(SearchMode mode) const {
    const int length = static_cast<int>(messages_.entry(promptMessage(mode)).size());
    const BoxColumns centred = centredBox(length);
    PromptBox box;
    box.left = centred.left;
    box.right = centred.right;
    if (mode == SearchMode::band) {
        // The band's field follows the prompt on its row.
        box.left -= 4;
        box.right += 3;
        box.promptColumn = box.left + 3;
        box.promptRow = 12;
        // The prompt covers left + 3 to left + length + 2, then one blank, then the field. With
        // left at 28 and a prompt of 20 characters the text takes columns 31 to 50 and the field
        // starts at 52.
        box.fieldColumn = box.left + length + 4;
        box.fieldRow = 12;
    } else {
        box.promptColumn = centredColumn(length);
        box.promptRow = 11;
        // Unlike the frame and the text, the field's column here does not depend on the length of
        // the prompt.
        box.fieldColumn = mode == SearchMode::spotter ? 35 : 33;
        box.fieldRow = 13;
    }
    return box;
}

// The field's blanks in its colours; the cursor on its first column.
void SpotSearchScreen::blankField(const PromptBox& box, SearchMode mode) {
    screen_.moveCursor(box.fieldColumn, box.fieldRow);
    screen_.writeText(std::string(search::fieldWidth(mode), ' '));
    // Writing the blanks moved the cursor on. It must go back, because promptKey echoes and erases
    // at the cursor and keeps no column of its own.
    screen_.moveCursor(box.fieldColumn, box.fieldRow);
}

std::optional<search::SearchQuery> SpotSearchScreen::readSearchText(SearchMode mode) {
    const PromptBox box = promptBox(mode);
    drawBox(screen_, box.left, promptTop, box.right, promptBottom, FrameStyle::single, true,
            settings_.pair(config::ColourRole::showBox));
    screen_.moveCursor(box.promptColumn, box.promptRow);
    screen_.writeText(messages_.entry(promptMessage(mode)));
    // Selected only after the prompt text is written; the blanks and every character promptKey
    // echoes then use the field's colours.
    screen_.selectColors(FixedColour::field);
    screen_.showCursor();
    blankField(box, mode);

    search::PromptField field(mode);
    std::optional<search::SearchQuery> query;
    // promptKey fills `query` through the reference before it answers leave. After Esc it is still
    // empty, which runSearch takes as no search.
    runModal(platform_, {.onKey = [&](platform::KeyCode key) { return promptKey(field, box, key, query); }});
    return query;
}

Reaction SpotSearchScreen::promptKey(search::PromptField& field, const PromptBox& box, platform::KeyCode key,
                                     std::optional<search::SearchQuery>& query) {
    const search::PromptAnswer answer = field.typeKey(key);
    switch (answer.step) {
    case PromptStep::ignored: return Reaction::none;
    case PromptStep::added: screen_.writeChar(static_cast<std::uint8_t>(answer.echo)); break;
    case PromptStep::erased: {
        // The cursor stands one past the last character: with three typed from column 33 it is at
        // 36, so column 35 is blanked and the cursor rests there. This relies on the field
        // answering `erased` only when it held a character; otherwise the cell before the field
        // would be overwritten.
        const int column = screen_.cursorColumn() - 1;
        screen_.moveCursor(column, box.fieldRow);
        screen_.writeChar(' ');
        screen_.moveCursor(column, box.fieldRow);
        break;
    }
    case PromptStep::rejected: blankField(box, field.mode()); break;
    case PromptStep::entered: query = field.query(); return Reaction::leave;
    case PromptStep::escaped: return Reaction::leave;
    }
    // Only added, erased and rejected get this far; the other steps have returned, so an ignored
    // key leaves the cursor alone.
    if (answer.cursorShown) {
        screen_.showCursor();
    } else {
        screen_.hideCursor();
    }
    return Reaction::handled;
}

// --- the pages ---

void SpotSearchScreen::showPages() {
    statusLine_.writeTitleLine(messages_.dxLogHeader, true);
    statusLine_.drawStatusLine(StatusMode::search);
    screen_.hideMouse();
    for (;;) {
        showSearchingLabel();
        const auto failed = cursor_.searchPage();
        // The status line again, without the blinking label; then the page.
        statusLine_.drawStatusLine(StatusMode::search);
        screen_.selectColors(config::ColourRole::browserPage);
        screen_.hideMouse();
        screen_.clearWindow();
        const search::ResultPage& page = cursor_.resultPage();
        writeResultPage(page);
        // Tested after the page is drawn, so matches already on it stand on the screen when the
        // notice appears.
        if (failed) {
            showNotice(screen_, platform_, messages_, Notice::logFailure, {failureText(messages_, *failed)});
            return;
        }
        const bool firstPage = cursor_.pageNumber() == 1;
        if (page.empty()) drawNoMatchBox(firstPage);
        screen_.showMouse();
        // A later page that finds nothing ends the search without a word.
        const Answer answer = !page.empty() || firstPage ? waitForAnswer() : Answer::enter;
        // A page that is not full means the log is exhausted, so either answer ends the loop. With
        // 23 rows to a page, 30 matches end after the second page. With exactly 46 the second page
        // is full, a third is searched, and being empty it ends the loop without waiting for a
        // key.
        if (!page.full() || answer == Answer::esc) return;
    }
}

// The platform shows the cells at its waits; the search of a page makes
// none, and may read a large log for a while, so a millisecond passes for
// the label to reach the display before the reading starts.
void SpotSearchScreen::showSearchingLabel() {
    const auto attribute = static_cast<std::uint8_t>(screen_.attributeFor(config::ColourRole::titleStatus) | blinkBit);
    writeCells(screen_, searchingColumn, statusRow, messages_.searchingLabel, attribute);
    platform_.delay(1);
}

void SpotSearchScreen::writeResultPage(const search::ResultPage& page) {
    const std::uint8_t attribute = screen_.attributeFor(config::ColourRole::browserPage);
    // Page rows count from 1 and row 1 lies on spotWindowTop itself, hence the - 1 below.
    for (std::size_t row = 1; row <= page.size(); ++row) {
        writeCells(screen_, 1, spotWindowTop + static_cast<int>(row) - 1, page.line(row), attribute);
    }
}

// The box of the centred notice, four rows high; on a later page it stays
// empty and goes at once.
void SpotSearchScreen::drawNoMatchBox(bool withText) {
    const std::string& first = messages_.entry(config::Message::noMatchFound);
    const std::string& second = messages_.entry(config::Message::noMatchWhere);
    if (withText) {
        drawNotice(screen_, {first, second}, fixedPair(FixedColour::notice));
    } else {
        // The box without text is still given both lines.
        drawNoticeBox(screen_, {first, second}, fixedPair(FixedColour::notice));
    }
}

SpotSearchScreen::Answer SpotSearchScreen::waitForAnswer() {
    std::optional<Answer> answer;
    auto answered = [&answer](std::optional<Answer> given) {
        answer = given;
        return given ? Reaction::leave : Reaction::none;
    };
    const ModalScreen answers{
        .onKey = [&](platform::KeyCode key) { return answered(answerForKey(key)); },
        .onMouse =
            [&](const platform::MouseEvent& event) {
                const bool leftPress = event.kind == platform::MouseEvent::press && event.buttons == 1;
                // Mouse rows count from 0, page rows from 1. With spotWindowTop at 2, event.row 1
                // gives page row 1. For the title row the difference is -1, which as size_t wraps
                // and comes out as row 0; that would pass the test against page.size(), so the
                // test against spotWindowTop below is needed.
                const std::size_t row = static_cast<std::size_t>(event.row + 1 - spotWindowTop) + 1;
                const search::ResultPage& page = cursor_.resultPage();
                if (picker_ && leftPress && event.row + 1 >= spotWindowTop && row <= page.size()) {
                    picker_(page.line(row));
                    return Reaction::handled;
                }
                return answered(answerForClick(event));
            },
    };
    runModal(platform_, answers);
    // If the modal loop ends without an answer it counts as Esc, so showPages stops instead of
    // reading on.
    return answer.value_or(Answer::esc);
}

std::optional<SpotSearchScreen::Answer> SpotSearchScreen::answerForKey(platform::KeyCode key) {
    if (key == platform::key::esc) return Answer::esc;
    if (key == platform::key::enter) return Answer::enter;
    return std::nullopt;
}

// A left click on the Enter sign to "More", or on the leave word to ":Esc"
// of the status line; a right click anywhere is Esc.
std::optional<SpotSearchScreen::Answer> SpotSearchScreen::answerForClick(const platform::MouseEvent& event) const {
    // Releases and repeats are not answers, so holding the button down does not run through
    // several pages.
    if (event.kind != platform::MouseEvent::press) return std::nullopt;
    if (event.buttons == 2) return Answer::esc;
    if (event.buttons != 1 || event.row + 1 != statusRow) return std::nullopt;
    const int column = event.column + 1;
    // The two words come from the message table, so their lengths set the clickable spans: four
    // letters each give columns 56 to 64 for Enter and 72 to 79 for Esc.
    const int moreLast = 60 + static_cast<int>(messages_.entry(config::Message::moreWord).size());
    const int leaveFirst = 76 - static_cast<int>(messages_.entry(config::Message::leaveWord).size());
    if (column >= moreFirstColumn && column <= moreLast) return Answer::enter;
    if (column >= leaveFirst && column <= leaveLastColumn) return Answer::esc;
    return std::nullopt;
}

}  // namespace molven::ui
