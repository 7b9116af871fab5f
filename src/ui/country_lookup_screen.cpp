#include "ui/country_lookup_screen.h"

#include "country/country_lookup.h"
#include "country/great_circle.h"
#include "ui/cell_text.h"
#include "ui/log_notices.h"

namespace molven::ui {

namespace {

using country::PromptStep;

constexpr std::uint8_t fieldForeground = 14;  // yellow on black
constexpr std::uint8_t fieldBackground = 0;

}  // namespace

CountryLookupScreen::CountryLookupScreen(platform::Platform& platform, Screen& screen, const config::Settings& settings,
                                         const config::MessageTable& messages, const base::DateTime& clock)
    : platform_(platform), screen_(screen), settings_(settings), messages_(messages), clock_(clock) {}

void CountryLookupScreen::countryLookup(bool countryFileOpen, const std::string& countryPath) {
    screen_.saveScreen(1);
    screen_.hideMouse();
    if (!countryFileOpen) {
        showTimedNotice(screen_, platform_, messages_.entry(config::Message::countryFileMissing));
        restoreMainScreen();
        return;
    }
    const auto prefix = readPrefix();
    if (!prefix) {
        restoreMainScreen();
        return;
    }
    // The file is opened, searched and closed here; the answer waits after.
    const country::CountrySearch search = country::searchCountryFile(countryPath, *prefix);
    restoreMainScreen();
    switch (search.status) {
    case country::CountrySearch::Status::found: showResult(*prefix, search.entry); break;
    case country::CountrySearch::Status::notFound: {
        const config::ColourPair colours = settings_.pair(config::ColourRole::titleStatus);
        screen_.drawNotice(messages_.entry(config::Message::prefixNotFound), colours.foreground, colours.background);
        break;
    }
    case country::CountrySearch::Status::fileFailure:
    case country::CountrySearch::Status::badDataLine:
        showFileFailure(screen_, country::failureNotice(search, *prefix));
        restoreMainScreen();
        return;
    }
    screen_.showMouse();
    screen_.waitAnyInput();
    restoreMainScreen();
}

std::optional<std::string> CountryLookupScreen::readPrefix() {
    const std::string& text = messages_.entry(config::Message::prefixPrompt);
    const country::PromptLayout layout = country::promptLayout(text.size());
    const config::ColourPair colours = settings_.pair(config::ColourRole::showBox);
    screen_.drawBox(layout.left, layout.top, layout.right, layout.bottom, FrameStyle::single, true, colours.foreground,
                    colours.background);
    screen_.moveCursor(layout.textColumn, layout.row);
    screen_.writeText(text);
    screen_.writeText(" ");
    screen_.setForeground(fieldForeground);
    screen_.setBackground(fieldBackground);
    screen_.showCursor();
    screen_.writeText(std::string(country::maxPrefixLength, ' '));
    screen_.moveCursor(layout.fieldColumn, layout.row);

    country::PrefixPrompt prompt;
    bool search = false;
    // Only the keyboard answers here; clicks are taken and dropped.
    screen_.runModal({.onKey = [&](platform::KeyCode key) { return promptKey(prompt, layout.row, key, search); }});
    if (!search) return std::nullopt;
    return prompt.prefix;
}

Reaction CountryLookupScreen::promptKey(country::PrefixPrompt& prompt, int row, platform::KeyCode key, bool& search) {
    switch (country::takePromptKey(prompt, key)) {
    case PromptStep::ignored: return Reaction::none;
    case PromptStep::added:
        screen_.writeChar(static_cast<std::uint8_t>(prompt.prefix.back()));
        if (prompt.full()) screen_.hideCursor();
        return Reaction::handled;
    case PromptStep::erased: {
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
    const config::ColourPair colours = settings_.pair(config::ColourRole::showBox);
    screen_.drawBox(country::resultLeft, country::resultTop, country::resultRight, country::resultBottom,
                    FrameStyle::single, true, colours.foreground, colours.background);
    const country::PositionLabels labels{messages_.entry(config::Message::latitudeLabel),
                                         messages_.entry(config::Message::longitudeLabel)};
    const std::uint8_t attribute = screen_.currentAttribute();
    for (const country::ResultLine& line : country::resultLines(prefix, entry, course, time, labels)) {
        // The divider joins the box's sides; every other line stays inside them.
        const bool divider = line.column == country::resultLeft;
        const int last = divider ? country::resultRight : country::resultRight - 1;
        writeCells(screen_, line.column, spotWindowTop + line.row - 1, line.text, attribute, last);
    }
}

void CountryLookupScreen::restoreMainScreen() {
    screen_.selectMainWindow(false);
    screen_.restoreScreen(1);
    screen_.showCursor();
}

}  // namespace molven::ui
