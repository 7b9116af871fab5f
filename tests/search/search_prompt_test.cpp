/*
 * Feeds a search prompt's input field one key at a time and checks what it does with each. The
 * answer to a key says what was done, which character to echo and whether the cursor is shown,
 * while the text gathers in the field until Enter accepts it for the query or Esc leaves. The
 * modes differ in the characters they take, in width and, for a band, in a check at Enter that can
 * empty the field again.
 */
#include "platform/key_codes.h"
#include "search/search_prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace molven::search {
namespace {

constexpr platform::KeyCode enterKey = platform::key::enter;
constexpr platform::KeyCode escKey = platform::key::esc;
constexpr platform::KeyCode backspaceKey = platform::key::backspace;
constexpr platform::KeyCode f1Key = platform::extendedKey(platform::scan::f1);
// No character typed through keyFor can equal this: keyFor gives at most 0xff.
constexpr platform::KeyCode upKey = 0x4800;

// The step through unsigned char keeps '\xe9' at 0xe9. Where char is signed it is negative, and
// widening it directly would set the high bits as well.
platform::KeyCode keyFor(char c) { return static_cast<platform::KeyCode>(static_cast<unsigned char>(c)); }

// Types `text` key by key; the answer to the last key.
PromptAnswer type(PromptField& field, std::string_view text) {
    PromptAnswer last;
    for (char c : text) last = field.typeKey(keyFor(c));
    return last;
}

TEST(PromptField, EachModeTakesItsOwnCharacters) {
    struct Case {
        SearchMode mode;
        char typed;
        std::optional<char> stored;
        // Compared only for characters that are stored; the rows without one carry 0.
        char echo;
    };
    // Several rows sit on the edges of a range in ASCII: a call sign takes ':' and '@', which lie
    // between the digits and the capitals, but not '.', '[' or '{', the neighbours of '/', 'Z' and
    // 'z'. A remark takes the space and 0x7f and refuses 0x1f and 0x80, just outside them.
    const Case cases[] = {
        {SearchMode::callSign, 'k', 'K', 'K'},
        {SearchMode::callSign, '*', '*', '*'},
        {SearchMode::callSign, '/', '/', '/'},
        {SearchMode::callSign, '0', '0', '0'},
        {SearchMode::callSign, ':', ':', ':'},
        {SearchMode::callSign, '@', '@', '@'},
        {SearchMode::callSign, 'Z', 'Z', 'Z'},
        {SearchMode::callSign, '.', std::nullopt, 0},
        {SearchMode::callSign, '-', std::nullopt, 0},
        {SearchMode::callSign, ' ', std::nullopt, 0},
        {SearchMode::callSign, '[', std::nullopt, 0},
        {SearchMode::callSign, '{', std::nullopt, 0},
        {SearchMode::band, '.', '.', '.'},
        {SearchMode::band, '7', '7', '7'},
        {SearchMode::band, 'a', std::nullopt, 0},
        {SearchMode::band, '*', std::nullopt, 0},
        {SearchMode::band, '/', std::nullopt, 0},
        {SearchMode::band, '-', std::nullopt, 0},
        {SearchMode::remark, 'a', 'A', 'a'},
        {SearchMode::remark, ' ', ' ', ' '},
        {SearchMode::remark, '~', '~', '~'},
        {SearchMode::remark, '\x7f', '\x7f', '\x7f'},
        {SearchMode::remark, '{', '{', '{'},
        {SearchMode::remark, '\x1f', std::nullopt, 0},
        {SearchMode::remark, '\x80', std::nullopt, 0},
        {SearchMode::remark, '\xe9', std::nullopt, 0},
        {SearchMode::spotter, '-', '-', '-'},
        {SearchMode::spotter, 'w', 'W', 'W'},
        {SearchMode::spotter, '/', '/', '/'},
        {SearchMode::spotter, '*', std::nullopt, 0},
        {SearchMode::spotter, '.', std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " '" + c.typed + "'");
        EXPECT_EQ(storedCharacter(c.mode, c.typed), c.stored);
        // A new field for each row, so the text holds this one character or none. The cursor stays
        // shown because even the narrowest field, four wide, has room left.
        PromptField field(c.mode);
        const auto answer = field.typeKey(keyFor(c.typed));
        if (c.stored) {
            EXPECT_EQ(answer, (PromptAnswer{PromptStep::added, c.echo, true}));
            EXPECT_EQ(field.text(), std::string(1, *c.stored));
        } else {
            EXPECT_EQ(answer.step, PromptStep::ignored);
            EXPECT_TRUE(field.text().empty());
        }
    }
}

TEST(PromptField, TheFieldEndsAtItsWidthWhereTheCursorHidesUntilBackspace) {
    struct Case {
        SearchMode mode;
        std::size_t width;
    };
    for (const auto& c : {Case{SearchMode::callSign, 13}, Case{SearchMode::band, 4}, Case{SearchMode::remark, 13},
                          Case{SearchMode::spotter, 9}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(fieldWidth(c.mode), c.width);
        PromptField field(c.mode);
        EXPECT_TRUE(type(field, std::string(c.width - 1, '1')).cursorShown);
        // For a band the fourth '1' is still added but hides the cursor; the '2' after it changes
        // nothing, and Backspace brings the cursor back with "111" left.
        EXPECT_EQ(field.typeKey(keyFor('1')), (PromptAnswer{PromptStep::added, '1', false}));
        EXPECT_EQ(field.typeKey(keyFor('2')), (PromptAnswer{PromptStep::ignored, 0, false}));
        EXPECT_EQ(field.text(), std::string(c.width, '1'));
        EXPECT_EQ(field.typeKey(backspaceKey), (PromptAnswer{PromptStep::erased, 0, true}));
        EXPECT_EQ(field.text(), std::string(c.width - 1, '1'));
        EXPECT_EQ(field.typeKey(keyFor('3')).step, PromptStep::added);
        EXPECT_EQ(field.text(), std::string(c.width - 1, '1') + "3");
    }
}

TEST(PromptField, BackspaceEnterEscAndExtendedKeys) {
    PromptField field(SearchMode::callSign);
    EXPECT_EQ(field.typeKey(backspaceKey).step, PromptStep::ignored);  // nothing to take back
    EXPECT_EQ(field.typeKey(enterKey).step, PromptStep::ignored);      // no text yet
    EXPECT_EQ(field.typeKey(f1Key).step, PromptStep::ignored);
    EXPECT_EQ(field.typeKey(upKey).step, PromptStep::ignored);
    // The ignored keys above must leave no trace, or the text would not come out as K1A.
    type(field, "k1ab");
    EXPECT_EQ(field.typeKey(backspaceKey).step, PromptStep::erased);
    EXPECT_EQ(field.text(), "K1A");
    EXPECT_EQ(field.typeKey(enterKey).step, PromptStep::entered);
    EXPECT_EQ(field.query().searchPattern, "K1A");

    PromptField left(SearchMode::remark);
    type(left, "cq dx");
    EXPECT_EQ(left.typeKey(escKey).step, PromptStep::escaped);
    // Esc leaves a field with or without text, unlike Enter, which needs some.
    PromptField empty(SearchMode::spotter);
    EXPECT_EQ(empty.typeKey(escKey).step, PromptStep::escaped);
}

TEST(PromptField, TheRemarkIsStoredInUpperCaseAndEchoedAsTyped) {
    PromptField field(SearchMode::remark);
    std::string echoed;
    for (char c : std::string_view("Big DXpedition")) {
        const auto answer = field.typeKey(keyFor(c));
        // The fourteenth letter is ignored and answers with echo 0, which would otherwise end up
        // in the string as a null character.
        if (answer.step == PromptStep::added) echoed += answer.echo;
    }
    EXPECT_EQ(echoed, "Big DXpeditio");  // 13 characters fit
    EXPECT_EQ(field.text(), "BIG DXPEDITIO");
}

TEST(PromptField, ABandValueThatIsNoBandClearsTheFieldAndTheInputStartsAgain) {
    PromptField field(SearchMode::band);
    type(field, "15");
    EXPECT_EQ(field.typeKey(enterKey), (PromptAnswer{PromptStep::rejected, 0, true}));
    EXPECT_TRUE(field.text().empty());
    // A full field hid the cursor; clearing it shows the cursor again.
    EXPECT_FALSE(type(field, "14.5").cursorShown);
    EXPECT_EQ(field.typeKey(enterKey), (PromptAnswer{PromptStep::rejected, 0, true}));
    // Typed into the field just cleared: had "14.5" stayed, the field would be full and take none
    // of this.
    type(field, "14.0");
    EXPECT_EQ(field.typeKey(enterKey).step, PromptStep::entered);
    EXPECT_EQ(field.query().bandIndex, 5);
    PromptField low(SearchMode::band);
    type(low, "1.8");
    EXPECT_EQ(low.typeKey(enterKey).step, PromptStep::entered);
    EXPECT_EQ(low.query().bandIndex, 1);
}

}  // namespace
}  // namespace molven::search
