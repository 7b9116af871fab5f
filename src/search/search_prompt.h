// The search text field of the SHOW/DX prompt box as rules without a
// screen: which characters each mode's field takes, how they are stored
// and echoed, BS, Enter, Esc, the field's length, the hardware cursor at
// the field's end, and the band check of mode 2. The screen draws the field
// and moves the cursor as each answer says.
//
// Fields: mode 1 (call sign) and mode 3 (remark) hold 13 characters, mode 2
// (band) 4, mode 4 (spotter) 9. Modes 1 and 4 store and echo in upper
// case; mode 3 stores in upper case and echoes as typed; mode 2 takes "."
// and the digits.
#pragma once

#include "platform/platform.h"
#include "search/spot_search.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace molven::search {

// The field's length: the blanks the prompt writes and the characters it holds.
constexpr std::size_t fieldWidth(SearchMode mode) {
    switch (mode) {
    case SearchMode::callSign: return 13;
    case SearchMode::band: return 4;
    case SearchMode::remark: return 13;
    case SearchMode::spotter: return 9;
    case SearchMode::watchList: return 0;  // no prompt: the watch list is the query
    }
    return 0;
}

// The character that a typed character adds to the text, or nothing when
// the mode's field does not take it.
std::optional<char> storedCharacter(SearchMode mode, char typed);

enum class PromptStep : std::uint8_t {
    ignored,   // nothing to draw
    added,     // write `echo` at the cursor, which moves one column on
    erased,    // back one column, write a blank, back again
    entered,   // the text is complete: take query()
    escaped,   // leave at once
    rejected,  // mode 2, no band has the typed value: blank the field, put
               // the cursor at its start and read the text again
};

struct PromptAnswer {
    PromptStep step = PromptStep::ignored;
    char echo = 0;            // with `added`
    bool cursorShown = true;  // the hardware cursor after the step
    bool operator==(const PromptAnswer&) const = default;
};

class PromptField {
public:
    explicit PromptField(SearchMode mode) : mode_(mode) {}

    // One key from the keyboard: scan code * 256 + character; an extended
    // key (character 0) is ignored whole.
    PromptAnswer typeKey(platform::KeyCode key);

    SearchMode mode() const { return mode_; }
    // The text as stored (`searchPattern` before the wildcard rule).
    std::string_view text() const { return text_; }
    bool cursorShown() const { return text_.size() < fieldWidth(mode_); }
    // The query for the text, once the step was `entered`.
    SearchQuery query() const { return makeQuery(mode_, text_); }

private:
    PromptAnswer answer(PromptStep step, char echo = 0) const { return {step, echo, cursorShown()}; }
    PromptAnswer enter();

    SearchMode mode_;
    std::string text_;
};

}  // namespace molven::search
