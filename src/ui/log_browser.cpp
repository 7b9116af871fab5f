#include "ui/log_browser.h"

#include "base/control_chars.h"
#include "platform/key_codes.h"
#include "ui/boxes.h"
#include "ui/cell_text.h"
#include "ui/log_notices.h"

#include <array>

namespace molven::ui {

namespace {

using config::ColourRole;
using config::Message;
namespace scan = platform::scan;

constexpr int positionColumn = 8;
constexpr int recordColumns = static_cast<int>(logs::LogRecord::textCapacity);

// The browser's keys: extended keys by scan code (Esc is a character).
struct KeyBinding {
    std::uint8_t scanCode;
    BrowserAction action;
};
constexpr std::array<KeyBinding, 10> keyTable = {{
    {scan::f2, BrowserAction::edit},
    {scan::f3, BrowserAction::mark},
    {scan::f4, BrowserAction::purge},
    {scan::f5, BrowserAction::trim},
    {scan::home, BrowserAction::home},
    {scan::up, BrowserAction::up},
    {scan::pageUp, BrowserAction::pageUp},
    {scan::end, BrowserAction::end},
    {scan::down, BrowserAction::down},
    {scan::pageDown, BrowserAction::pageDown},
}};

// Clicks on the status row, columns from 1: each command's label and the
// marks of the moves, as the browser form of the status line places them.
// The leave range is tested before them.
struct StatusTarget {
    int first;
    int last;
    BrowserAction action;
};
constexpr std::array<StatusTarget, 10> statusTargets = {{
    {23, 29, BrowserAction::edit},      // "F2:EDIT"
    {31, 37, BrowserAction::mark},      // "F3:MARK"
    {39, 46, BrowserAction::purge},     // "F4:PURGE"
    {48, 54, BrowserAction::trim},      // "F5:TRIM"
    {56, 56, BrowserAction::up},        // up arrow
    {58, 58, BrowserAction::down},      // down arrow
    {60, 61, BrowserAction::pageUp},    // two up arrows
    {63, 64, BrowserAction::pageDown},  // two down arrows
    {66, 66, BrowserAction::home},      // "H"
    {68, 68, BrowserAction::end},       // "E"
}};
constexpr int leaveRangeEnd = 79;  // column 80 does nothing

}  // namespace

LogBrowser::LogBrowser(platform::Platform& platform, Screen& screen, StatusLine& statusLine,
                       const config::Settings& settings, const config::MessageTable& messages)
    : platform_(platform),
      screen_(screen),
      statusLine_(statusLine),
      settings_(settings),
      messages_(messages),
      dialog_(platform, screen, settings, messages) {}

void LogBrowser::run(std::string_view name) {
    screen_.saveScreen(1);
    if (!settings_.diskOn) {
        showLogsOffNotice(screen_, platform_, messages_);
        return;
    }
    logs::LogFailure failure;
    view_ = logs::LogView::openLogView(statusLine_.logFolder(), name, failure);
    if (!view_) {
        showNotice(screen_, platform_, messages_, Notice::logFailure, {failureText(messages_, failure)});
    } else if (view_->recordCount() == 0) {
        showEmptyLogNotice();
    } else {
        drawBrowserScreen();
        if (redrawPage()) runModal(platform_, makeScreen());
    }
    leaveLogView();
}

void LogBrowser::drawBrowserScreen() {
    const std::string heading = view_->browserName() == "DXINFO"    ? messages_.dxLogHeader
                                : view_->browserName() == "WWVINFO" ? messages_.wwvLogHeader
                                                                    : std::string();
    statusLine_.writeTitleLine(heading, true);
    statusLine_.drawStatusLine(StatusMode::browser);
    screen_.selectSpotWindow();
    screen_.selectColors(ColourRole::browserPage);
    screen_.clearWindow();
    screen_.hideCursor();
}

ModalScreen LogBrowser::makeScreen() {
    return {
        .onKey = [this](platform::KeyCode key) { return onKey(key); },
        .onMouse = [this](const platform::MouseEvent& event) { return onMouse(event); },
    };
}

// --- the page ---

std::uint8_t LogBrowser::highlightAttribute() const {
    const config::ColourPair pair = settings_.pair(ColourRole::browserPage);
    return attributeOf(pair.background, pair.foreground);
}

void LogBrowser::drawPageRow(int row) {
    const std::uint8_t page = screen_.attributeFor(ColourRole::browserPage);
    const std::uint8_t attribute = row == selectedRow() ? highlightAttribute() : page;
    // Every row is written whole: a shorter record leaves nothing of the
    // one shown there before.
    std::string text(view_->pageRecord(row).text());
    text.resize(static_cast<std::size_t>(recordColumns), ' ');
    writeCells(screen_, 1, row + 1, text, attribute);
    writeCells(screen_, recordColumns + 1, row + 1, " ", page);
}

bool LogBrowser::redrawPage() {
    const auto failed = view_->preparePage();
    screen_.hideMouse();
    for (int row = 1; row <= logs::pageRowCount; ++row) drawPageRow(row);
    screen_.selectSpotWindow();
    screen_.selectColors(ColourRole::browserPage);
    screen_.moveCursor(1, 1);
    if (failed) {
        dialog_.beginDialog();
        dialog_.failureNotice(selectedRow(),
                              {failureText(messages_, *failed), messages_.entry(Message::logNotShown), ""});
        return false;
    }
    // An empty log (after TRIM) shows the position "0 - 0" under its notice.
    showPositionDisplay();
    if (view_->recordCount() == 0) showEmptyLogNotice();
    screen_.showMouse();
    return true;
}

// The browser form of the status row is written again from column 8 with
// the position over its first columns, so that a longer position shown
// before leaves no digits behind.
void LogBrowser::showPositionDisplay() {
    std::string form = statusLine_.statusText(StatusMode::browser);
    const std::string position = view_->positionDisplay();
    form.replace(positionColumn - 1, position.size(), position);
    writeCells(screen_, positionColumn, statusRow, std::string_view(form).substr(positionColumn - 1),
               screen_.attributeFor(ColourRole::titleStatus));
}

void LogBrowser::showEmptyLogNotice() {
    const Message text = view_->browserName() == "DXINFO" ? Message::dxLogEmpty : Message::wwvLogEmpty;
    showNotice(screen_, platform_, messages_, Notice::logTimed, {messages_.entry(text)});
}

void LogBrowser::leaveLogView() {
    ui::leaveLogView(screen_, [this] {
        if (view_) view_->close();
        view_.reset();
    });
}

// --- keys, clicks and moves ---

Reaction LogBrowser::onKey(platform::KeyCode key) {
    const std::uint8_t character = platform::characterOf(key);
    const std::uint8_t scanCode = platform::scanCodeOf(key);
    if (character == base::ascii::ESC) return Reaction::leave;
    if (character != 0) return Reaction::none;
    if (picker_ && scanCode == scan::altT) return view_->recordCount() > 0 ? pickRecord() : Reaction::none;
    for (const KeyBinding& binding : keyTable) {
        if (binding.scanCode == scanCode) return act(binding.action);
    }
    return Reaction::none;
}

// A press of the left button alone, or the repeat while it stays down, acts
// where it lands; a press of the right button alone leaves.
Reaction LogBrowser::onMouse(const platform::MouseEvent& event) {
    using platform::MouseEvent;
    if (event.kind == MouseEvent::press && event.buttons == 2) return Reaction::leave;
    const bool left = event.kind == MouseEvent::press || event.kind == MouseEvent::autoRepeat;
    if (!left || event.buttons != 1) return Reaction::none;
    const int column = event.column + 1;
    const int row = event.row + 1;
    screen_.hideMouse();
    Reaction reaction = Reaction::none;
    if (row > titleRow && row < statusRow) {
        reaction = afterMove(view_->clickPageRow(row - 1));
    } else if (row == statusRow) {
        reaction = act(statusRowAction(column));
    }
    screen_.showMouse();
    return reaction;
}

BrowserAction LogBrowser::statusRowAction(int column) const {
    const int leaveWord = static_cast<int>(messages_.entry(Message::leaveWord).size());
    if (column >= 76 - leaveWord && column <= leaveRangeEnd) return BrowserAction::leave;
    for (const StatusTarget& target : statusTargets) {
        if (column >= target.first && column <= target.last) return target.action;
    }
    return BrowserAction::none;
}

// The commands need a record; on an empty log they do nothing.
Reaction LogBrowser::act(BrowserAction action) {
    const bool records = view_->recordCount() > 0;
    switch (action) {
    case BrowserAction::leave: return Reaction::leave;
    case BrowserAction::edit: return records ? editRecord() : Reaction::none;
    case BrowserAction::mark: return records ? markRecord() : Reaction::none;
    case BrowserAction::purge: return records ? purgeLog() : Reaction::none;
    case BrowserAction::trim: return records ? trimLog() : Reaction::none;
    case BrowserAction::up: return afterMove(view_->moveUp());
    case BrowserAction::down: return afterMove(view_->moveDown());
    case BrowserAction::pageUp: return afterMove(view_->movePgUp());
    case BrowserAction::pageDown: return afterMove(view_->movePgDn());
    case BrowserAction::home: return afterMove(view_->moveHome());
    case BrowserAction::end: return afterMove(view_->moveEnd());
    case BrowserAction::none: break;
    }
    return Reaction::none;
}

Reaction LogBrowser::pickRecord() {
    dialog_.beginDialog();
    logs::LogFailure failure;
    const auto record = view_->readRecord(view_->selectedIndex(), failure);
    if (!record) return recordFailure(failure);
    dialog_.endDialog();
    picker_(record->text());
    return Reaction::handled;
}

Reaction LogBrowser::afterMove(bool moved) {
    if (!moved) return Reaction::handled;
    return redrawPage() ? Reaction::handled : Reaction::leave;
}

}  // namespace molven::ui
