/*
 * Asks for a prefix in a box over the main screen, looks it up in the country file and shows the
 * country's data, a "not found" answer or a failure notice. countryLookup runs the whole course:
 * it saves the screen in slot 1, reads the prefix through a modal loop, searches first by prefix
 * and then as a call, and restores the screen before and after the answer. Every way out of it
 * goes through restoreMainScreen, so the saved image must stay in slot 1 until then.
 */
#include "ui/country_lookup_screen.h"

#include "country/call_lookup.h"
#include "country/country_lookup.h"
#include "country/great_circle.h"
#include "ui/boxes.h"
#include "ui/cell_text.h"

#include <array>

namespace molven::ui {

namespace {

using country::PromptStep;

// The prompt box: spot-window rows 10 to 14, its one line on row 12.
constexpr int promptTop = 10;
constexpr int promptBottom = 14;
constexpr int promptRow = 12;

int length(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

// Builds one line of text: the file name, then either the reason it could not be read or the
// prefix whose line is faulty and the field at fault. The line is cut to `width` from its end, so
// a long reason loses its tail and the file name stays.
std::string failureNotice(const config::MessageTable& messages, const country::CountrySearch& search,
                          std::string_view prefix, std::size_t width) {
    using config::Message;
    // The words of each fault, by DataLineFault (none has none).
    constexpr std::array<Message, 6> fields = {Message::fewerThanSevenFields, Message::ituZoneField,
                                               Message::wazZoneField,         Message::timeOffsetField,
                                               Message::latitudeField,        Message::longitudeField};
    std::string text(country::countryFileName);
    if (search.status == country::CountrySearch::Status::fileFailure) {
        text += " " + messages.entry(Message::cannotBeRead) + ": " + search.reason;
    } else {
        text += ", " + messages.entry(Message::lineOfPrefix) + " " + std::string(prefix) + ": ";
        // Faults count from 1, the table from 0: fault 4 takes fields[3], the time offset, and
        // adds the "not a number" words. Fault 1, too few fields, stands without them, and 0 adds
        // nothing.
        const auto fault = static_cast<std::size_t>(search.fault);
        if (fault > 0 && fault <= fields.size()) text += messages.entry(fields[fault - 1]);
        if (fault > 1 && fault <= fields.size()) text += " " + messages.entry(Message::isNotANumber);
    }
    if (text.size() > width) text.resize(width);
    return text;
}

CountryLookupScreen::CountryLookupScreen(platform::Platform& platform, Screen& screen, const config::Settings& settings,
                                         const config::MessageTable& messages, const base::DateTime& clock)
    : platform_(platform), screen_(screen), settings_(settings), messages_(messages), clock_(clock) {}

void CountryLookupScreen::countryLookup(bool countryFileOpen, const std::string& countryPath) {
    screen_.saveScreen(1);
    screen_.hideMouse();
    if (!countryFileOpen) {
        showNotice(screen_, platform_, messages_, Notice::logTimed,
                   {messages_.entry(config::Message::countryFileMissing)});
        restoreMainScreen();
        return;
    }
    const auto prefix = readPrefix();
    if (!prefix) {
        restoreMainScreen();
        return;
    }
    // The file is opened, searched and closed here; the answer waits after.
    country::CountrySearch search = country::searchCountryFile(countryPath, *prefix);
    // Only a prefix that was not found is tried as a call. A file failure or a bad data line keeps
    // its status and is reported below.
    if (search.status == country::CountrySearch::Status::notFound) search = searchCall(countryPath, *prefix);
    // Takes the prompt box away before the answer is drawn; the same saved image is used again
    // once the answer has been read.
    restoreMainScreen();
    switch (search.status) {
    case country::CountrySearch::Status::found: showResult(*prefix, search.entry); break;
    case country::CountrySearch::Status::notFound:
        // The answer of the lookup, not a failure: no tones.
        drawNotice(screen_,
                   {messages_.entry(config::Message::prefixNotFound), messages_.entry(config::Message::pressAnyKey)},
                   settings_.pair(config::ColourRole::titleStatus));
        break;
    case country::CountrySearch::Status::fileFailure:
    case country::CountrySearch::Status::badDataLine:
        // showNotice does its own waiting, so this case returns before the wait below; otherwise
        // the operator would have to press a second key.
        showNotice(screen_, platform_, messages_, Notice::logFailure, {failureNotice(messages_, search, *prefix)});
        restoreMainScreen();
        return;
    }
    // Both answers, found and not found, come here with the pointer hidden by drawBox.
    screen_.showMouse();
    waitAnyInput(platform_);
    restoreMainScreen();
}

// What no prefix line lists, as a call: the whole file is read into a call
// table for it, and let go after.
country::CountrySearch CountryLookupScreen::searchCall(const std::string& countryPath, std::string_view call) {
    country::CountrySearch search;
    const country::CallTable table = country::CallTable::read(countryPath, search.reason);
    // An empty reason is the sign that the file was read; a reason outweighs whatever the table
    // holds.
    if (!search.reason.empty()) {
        search.status = country::CountrySearch::Status::fileFailure;
    } else if (const country::CountryEntry* entry = table.countryOfCall(call)) {
        search.status = country::CountrySearch::Status::found;
        // Copied, because the table ends with this function.
        search.entry = *entry;
    }
    return search;
}

std::optional<std::string> CountryLookupScreen::readPrefix() {
    // The box is centred on its line: the prompt, a blank and the field.
    const std::string& text = messages_.entry(config::Message::prefixPrompt);
    const int lineWidth = length(text) + 1 + static_cast<int>(country::maxTypedLength);
    const BoxColumns box = centredBox(lineWidth);
    const int textColumn = centredColumn(lineWidth);
    drawBox(screen_, box.left, promptTop, box.right, promptBottom, FrameStyle::single, true,
            settings_.pair(config::ColourRole::showBox));
    screen_.moveCursor(textColumn, promptRow);
    screen_.writeText(text);
    screen_.writeText(" ");
    screen_.selectColors(FixedColour::field);
    screen_.showCursor();
    // The blanks paint the empty field in its own colours, and the cursor then goes back to its
    // first cell. Those colours stay current for the characters promptKey writes.
    screen_.writeText(std::string(country::maxTypedLength, ' '));
    screen_.moveCursor(textColumn + length(text) + 1, promptRow);

    country::PrefixPrompt prompt;
    bool search = false;
    // Only the keyboard answers here; clicks are taken and dropped.
    runModal(platform_, {.onKey = [&](platform::KeyCode key) { return promptKey(prompt, promptRow, key, search); }});
    // Search and cancel both leave the loop, so only the flag set by promptKey tells them apart.
    if (!search) return std::nullopt;
    return prompt.prefix;
}

Reaction CountryLookupScreen::promptKey(country::PrefixPrompt& prompt, int row, platform::KeyCode key, bool& search) {
    switch (country::takePromptKey(prompt, key)) {
    case PromptStep::ignored: return Reaction::none;
    case PromptStep::added:
        screen_.writeChar(static_cast<std::uint8_t>(prompt.prefix.back()));
        // The cursor stays hidden while the prompt is full; the next erase shows it again.
        if (prompt.full()) screen_.hideCursor();
        return Reaction::handled;
    case PromptStep::erased: {
        // The cursor stands just after the last character. With it at column 43, the character at
        // 42 is overwritten with a blank, which moves the cursor on, so it is set back to 42 for
        // the next key.
        const int column = screen_.cursorColumn() - 1;
        screen_.moveCursor(column, row);
        screen_.writeChar(' ');
        screen_.moveCursor(column, row);
        screen_.showCursor();
        return Reaction::handled;
    }
    case PromptStep::search: search = true; return Reaction::leave;
    case PromptStep::cancel: return Reaction::leave;
    }
    return Reaction::none;
}

void CountryLookupScreen::showResult(std::string_view prefix, const country::CountryEntry& entry) {
    const country::Course course =
        country::greatCircle(settings_.latitude, settings_.longitude, entry.latitude, entry.longitude);
    const country::LocalTime time =
        country::targetLocalTime(entry.timeOffset, settings_.timeOffset, clock_.hour, clock_.minute);
    drawBox(screen_, country::resultLeft, country::resultTop, country::resultRight, country::resultBottom,
            FrameStyle::single, true, settings_.pair(config::ColourRole::showBox));
    const country::PositionLabels labels{messages_.entry(config::Message::latitudeLabel),
                                         messages_.entry(config::Message::longitudeLabel)};
    // Read after drawBox, which made the box's colours current; writeCells puts this attribute
    // into the cells itself.
    const std::uint8_t attribute = screen_.currentAttribute();
    for (const country::ResultLine& line : country::resultLines(prefix, entry, course, time, labels)) {
        // The divider joins the box's sides; every other line stays inside them.
        const bool divider = line.column == country::resultLeft;
        const int last = divider ? country::resultRight : country::resultRight - 1;
        // writeCells wants screen rows while a result line has a spot-window row: row 12 becomes
        // screen row 13.
        writeCells(screen_, line.column, spotWindowTop + line.row - 1, line.text, attribute, last);
    }
}

void CountryLookupScreen::restoreMainScreen() {
    // The window comes first, because the cursor position restored with the image belongs to the
    // main window.
    screen_.selectMainWindow(false);
    screen_.restoreScreen(1);
    screen_.showCursor();
}

}  // namespace molven::ui
