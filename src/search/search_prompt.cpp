#include "search/search_prompt.h"

#include "base/ascii.h"
#include "base/control_chars.h"
#include "platform/key_codes.h"

namespace molven::search {

namespace {

namespace ascii = base::ascii;

// Modes 1 and 4 take, after upper-casing, "/", the digits, ":" to "@" and
// the letters (codes 47 to 90), and one sign of their own.
bool callCharacter(char c) { return c >= '/' && c <= 'Z'; }

}  // namespace

std::optional<char> storedCharacter(SearchMode mode, char typed) {
    const char upper = base::upperAscii(typed);
    const auto code = static_cast<unsigned char>(typed);
    switch (mode) {
    case SearchMode::callSign:
        if (upper == '*' || callCharacter(upper)) return upper;
        break;
    case SearchMode::band:
        if (typed == '.' || (typed >= '0' && typed <= '9')) return typed;
        break;
    case SearchMode::remark:
        if (code >= 32 && code <= 127) return upper;
        break;
    case SearchMode::spotter:
        if (upper == '-' || callCharacter(upper)) return upper;
        break;
    case SearchMode::watchList: break;
    }
    return std::nullopt;
}

PromptAnswer PromptField::typeKey(platform::KeyCode key) {
    const std::uint8_t code = platform::characterOf(key);
    const char typed = static_cast<char>(code);
    if (code == ascii::NUL) return answer(PromptStep::ignored);
    if (code == ascii::ESC) return answer(PromptStep::escaped);
    if (code == ascii::CR) return enter();
    if (code == ascii::BS) {
        if (text_.empty()) return answer(PromptStep::ignored);
        text_.pop_back();
        return answer(PromptStep::erased);
    }
    const auto stored = storedCharacter(mode_, typed);
    if (!stored || text_.size() >= fieldWidth(mode_)) return answer(PromptStep::ignored);
    text_.push_back(*stored);
    // The remark field keeps what was typed on the screen; the search reads
    // the stored upper case.
    return answer(PromptStep::added, mode_ == SearchMode::remark ? typed : *stored);
}

// Enter ends the input only when there is text; in mode 2 only when the
// text is one of the band values.
PromptAnswer PromptField::enter() {
    if (text_.empty()) return answer(PromptStep::ignored);
    if (mode_ == SearchMode::band && !bandIndexFor(text_)) {
        text_.clear();
        return answer(PromptStep::rejected);
    }
    return answer(PromptStep::entered);
}

}  // namespace molven::search
