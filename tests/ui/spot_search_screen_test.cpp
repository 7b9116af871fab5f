// SHOW/DX on the screen: the prompt box and its field in each mode, the
// pages of matches newest first, the answers by key and click, the
// notices, and the main screen put back on every way out.
#include "ui/spot_search_screen.h"

#include "modal_screen_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::attributeAt;
using molven::testing::boxAttribute;
using molven::testing::fieldAttribute;
using molven::testing::GoldenScreen;
using molven::testing::noticeAttribute;
using molven::testing::noticeRow;
using molven::testing::pageAttribute;
using molven::testing::pressAt;
using molven::testing::rowText;
using molven::testing::sameScreen;
using molven::testing::statusAttribute;
using platform::extendedKey;
using search::SearchMode;
namespace scan = platform::scan;

// A spot record's 79 characters: the frequency with its "." in column 8,
// the call from column 12, date and time, the remark, "<" spotter ">"
// ending in column 79.
std::string spotText(std::string_view frequency, std::string_view call, std::string_view remark) {
    std::string text(7 - std::min<std::size_t>(7, frequency.find('.')), ' ');
    text += frequency;
    text.resize(11, ' ');
    text += call;
    text.resize(23, ' ');
    text += "21-Dec-26 2323Z ";
    text += remark;
    text.resize(72, ' ');
    text += "<K2INJ>";
    return text;
}

// Record i of a numbered log: the call 3Y0J where `matches(i)`, else K1ABC.
std::string numberedSpot(std::size_t i, bool match) {
    return spotText(i % 2 ? "14025.0" : "7005.0", match ? "3Y0J" : "K1ABC", "rec " + std::to_string(i));
}

// The search screen over the rig's screen, and a spot log in its folder.
struct SearchRig : molven::testing::ModalScreenRig {
    std::string logPath() const { return folder.file("DXINFO.DAT"); }

    void writeLog(const std::vector<std::string>& texts) const {
        std::string bytes;
        for (const std::string& text : texts) {
            base::LogRecord record;
            record.setText(text);
            const auto stored = record.toBytes();
            bytes.append(stored.begin(), stored.end());
        }
        folder.write("DXINFO.DAT", bytes);
    }
    // `count` records, 3Y0J at the indices in `matching`.
    void writeNumberedLog(std::size_t count, const std::vector<std::size_t>& matching) const {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < count; ++i) {
            texts.push_back(numberedSpot(i, std::find(matching.begin(), matching.end(), i) != matching.end()));
        }
        writeLog(texts);
    }

    void search(SearchMode mode) { searchScreen.spotSearch(mode, logPath()); }
    // Types `text` and Enter into the prompt.
    void type(std::string_view text) {
        fake.pushText(text);
        fake.pushKey(platform::key::enter);
    }
    // The lines of the page shown, rows 2 to 24, without trailing blanks
    // and blank rows.
    std::vector<std::string> pageLines() const {
        std::vector<std::string> lines;
        for (int r = spotWindowTop; r <= spotWindowBottom; ++r) {
            std::string text = row(r);
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty()) lines.push_back(text);
        }
        return lines;
    }

    TerminalMode terminal;
    Toggles toggles{fake, settings, screen, messages, terminal};
    StatusLine statusLine{fake, screen, messages, settings, terminal, toggles};
    SpotSearchScreen searchScreen{fake, screen, statusLine, settings, messages};
};

class SpotSearchScreenTest : public ::testing::Test, public SearchRig {};

TEST_F(SpotSearchScreenTest, ListsTheMatchesOfA150RecordLogNewestFirst) {
    writeNumberedLog(150, {0, 50, 149});
    type("3y0j");
    std::optional<GoldenScreen> shown;
    fake.atIdle([&] {
        shown = GoldenScreen(screen.screenCells());
        fake.pushKey(platform::key::enter);
    });
    search(SearchMode::callSign);

    ASSERT_TRUE(shown);
    // Title row: the column heading; rows 2-24: the page; row 25: the
    // search form of the status line (its 80th cell is not written).
    GoldenScreen want = mainScreen;
    want.text(1, 1, messages.dxLogHeader + " ", statusAttribute);
    const std::string matches[] = {numberedSpot(149, true), numberedSpot(50, true), numberedSpot(0, true)};
    for (int r = 2; r <= 24; ++r) {
        const std::string text = r - 2 < 3 ? matches[r - 2] : std::string();
        want.text(1, r, text + std::string(80 - text.size(), ' '), pageAttribute);
    }
    want.text(1, 25, statusLine.statusText(StatusMode::search), statusAttribute);
    EXPECT_TRUE(sameScreen(shown->cells, want.cells));
    // Enter on a page that is not full ends the search.
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, FindsTheNewestRecordsOfLaterBlocks) {
    writeNumberedLog(250, {149, 49});
    type("3Y0J");
    std::vector<std::string> lines;
    fake.atIdle([&] {
        lines = pageLines();
        fake.pushKey(platform::key::esc);
    });
    search(SearchMode::callSign);
    EXPECT_EQ(lines, (std::vector{numberedSpot(149, true), numberedSpot(49, true)}));
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, ExactlyTwentyThreeMatchesEndWithoutAFurtherNotice) {
    std::vector<std::size_t> matching;
    for (std::size_t i = 0; i < 23; ++i) matching.push_back(10 * i + 3);
    writeNumberedLog(240, matching);
    type("3Y0J");
    std::size_t shown = 0;
    fake.atIdle([&] {
        shown = pageLines().size();
        fake.pushKey(platform::key::enter);
    });
    // The second page finds nothing and the search ends: no box, no tone,
    // no wait (the fake would throw).
    search(SearchMode::callSign);
    EXPECT_EQ(shown, 23u);
    EXPECT_TRUE(fake.tones().empty());
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, EnterShowsTheNextPage) {
    std::vector<std::size_t> matching;
    for (std::size_t i = 0; i < 30; ++i) matching.push_back(i * 3);
    writeNumberedLog(100, matching);
    type("3Y0J");
    std::vector<std::string> first, second;
    fake.atIdle([&] {
        first = pageLines();
        fake.pushKey(platform::key::enter);
    });
    fake.atIdle([&] {
        second = pageLines();
        fake.pushKey(platform::key::enter);
    });
    search(SearchMode::callSign);
    ASSERT_EQ(first.size(), 23u);
    EXPECT_EQ(first.front(), numberedSpot(87, true));
    EXPECT_EQ(first.back(), numberedSpot(21, true));
    ASSERT_EQ(second.size(), 7u);
    EXPECT_EQ(second.front(), numberedSpot(18, true));
    EXPECT_EQ(second.back(), numberedSpot(0, true));
    expectMainScreenBack();
}

// A click or a key on a full first page: it shows the next page, leaves,
// or does nothing (then Esc leaves).
TEST(SpotSearchAnswers, ByKeyAndClick) {
    enum class Then { nextPage, leave, nothing };
    const struct {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<platform::MouseEvent> click;
        Then then;
    } cases[] = {
        {"Enter", platform::key::enter, {}, Then::nextPage},
        {"Esc", platform::key::esc, {}, Then::leave},
        {"another key", 0x1E61, {}, Then::nothing},
        {"an extended key", platform::key::up, {}, Then::nothing},
        {"the Enter sign", {}, pressAt(1, 56, 25), Then::nextPage},
        {"the end of More", {}, pressAt(1, 64, 25), Then::nextPage},
        {"after More", {}, pressAt(1, 65, 25), Then::nothing},
        {"before the Enter sign", {}, pressAt(1, 55, 25), Then::nothing},
        {"the leave word", {}, pressAt(1, 72, 25), Then::leave},
        {"the end of :Esc", {}, pressAt(1, 79, 25), Then::leave},
        {"column 80", {}, pressAt(1, 80, 25), Then::nothing},
        {"before the leave word", {}, pressAt(1, 71, 25), Then::nothing},
        {"the right button on a record", {}, pressAt(2, 10, 5), Then::leave},
        {"the left button on a record", {}, pressAt(1, 10, 5), Then::nothing},
        {"the left button in row 1", {}, pressAt(1, 64, 1), Then::nothing},
        {"both buttons on More", {}, pressAt(3, 62, 25), Then::nothing},
        {"a repeat on More", {}, platform::MouseEvent{platform::MouseEvent::autoRepeat, 1, 61, 24}, Then::nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRig rig;
        std::vector<std::size_t> all(30);
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        rig.writeNumberedLog(30, all);
        rig.type("3Y0J");
        rig.fake.atIdle([&] {
            if (c.key) rig.fake.pushKey(*c.key);
            if (c.click) rig.fake.pushMouse(*c.click);
        });
        std::optional<std::string> firstLine;
        rig.fake.atIdle([&] {
            firstLine = rig.row(2, 1, 79);
            rig.fake.pushKey(platform::key::esc);
        });
        rig.search(SearchMode::callSign);
        switch (c.then) {
        case Then::nextPage: EXPECT_EQ(firstLine, numberedSpot(6, true)); break;
        case Then::nothing: EXPECT_EQ(firstLine, numberedSpot(29, true)); break;
        case Then::leave: EXPECT_FALSE(firstLine); break;
        }
        EXPECT_TRUE(sameScreen(rig.screen.screenCells(), rig.mainScreen.cells));
        EXPECT_TRUE(rig.screen.cursorVisible());
    }
}

// The prompt box of each mode and what its field shows after the keys;
// Esc then leaves with the main screen back.
TEST(SpotSearchPrompt, FieldsOnTheScreen) {
    struct Case {
        const char* name;
        SearchMode mode;
        std::vector<platform::KeyCode> keys;
        std::string field;  // the field's cells
        int cursorColumn;   // the hardware cursor, screen column
        bool cursorShown;
    };
    auto text = [](std::string_view s) { return std::vector<platform::KeyCode>(s.begin(), s.end()); };
    auto with = [](std::vector<platform::KeyCode> keys, platform::KeyCode key) {
        keys.push_back(key);
        return keys;
    };
    const Case cases[] = {
        {"a call in upper case", SearchMode::callSign, text("dl/k1*"), "DL/K1*       ", 39, true},
        {"signs the call field refuses", SearchMode::callSign, text("a b+c.d"), "ABCD         ", 37, true},
        {"thirteen characters fill the call field", SearchMode::callSign, text("abcdefghijklmn"), "ABCDEFGHIJKLM", 46,
         false},
        {"BS after thirteen shows the cursor again", SearchMode::callSign,
         with(text("abcdefghijklm"), platform::key::backspace), "ABCDEFGHIJKL ", 45, true},
        {"BS on an empty field does nothing",
         SearchMode::callSign,
         {platform::key::backspace},
         "             ",
         33,
         true},
        {"an extended key is ignored",
         SearchMode::callSign,
         {extendedKey(scan::f1), platform::key::up, 'k'},
         "K            ",
         34,
         true},
        {"the band field takes the point and digits", SearchMode::band, text("1x4.0"), "14.0", 67, false},
        {"a short band", SearchMode::band, text("7"), "7   ", 64, true},
        {"the remark is echoed as typed", SearchMode::remark, text("Up 5-10"), "Up 5-10      ", 40, true},
        {"the spotter field takes a dash", SearchMode::spotter, text("dl-1abc"), "DL-1ABC  ", 42, true},
        {"the spotter field refuses a star", SearchMode::spotter, text("*a"), "A        ", 36, true},
    };
    // Where the shipped prompts put the prompt and the field (screen
    // columns and rows): the call, remark and spotter prompts of 59, 34 and 32 characters in
    // boxes centred on column 40, the field below them; the band prompt of 49
    // characters in a wider box, the field after it on its row.
    struct Place {
        int promptColumn, promptRow, fieldColumn, fieldRow;
    };
    auto placeOf = [](SearchMode mode) {
        switch (mode) {
        case SearchMode::callSign: return Place{11, 12, 33, 14};
        case SearchMode::band: return Place{13, 13, 63, 13};
        case SearchMode::remark: return Place{23, 12, 33, 14};
        case SearchMode::spotter: return Place{24, 12, 35, 14};
        case SearchMode::watchList: break;  // no prompt
        }
        return Place{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRig rig;
        rig.writeNumberedLog(1, {0});
        for (platform::KeyCode key : c.keys) rig.fake.pushKey(key);
        const Place place = placeOf(c.mode);
        const int width = static_cast<int>(c.field.size());
        const std::string& prompt = rig.messages.entry(static_cast<config::Message>(
            static_cast<int>(config::Message::searchCallPrompt) + static_cast<int>(c.mode) - 1));
        bool seen = false;
        rig.fake.atIdle([&] {
            seen = true;
            EXPECT_EQ(rig.row(place.fieldRow, place.fieldColumn, place.fieldColumn + width - 1), c.field);
            for (int k = 0; k < width; ++k)
                EXPECT_EQ(rig.attribute(place.fieldColumn + k, place.fieldRow), fieldAttribute);
            EXPECT_EQ(rig.screen.video().cursorColumn, c.cursorColumn);
            EXPECT_EQ(rig.screen.video().cursorRow, place.fieldRow);
            EXPECT_EQ(rig.screen.cursorVisible(), c.cursorShown);
            const int promptEnd = place.promptColumn + static_cast<int>(prompt.size()) - 1;
            EXPECT_EQ(rig.row(place.promptRow, place.promptColumn, promptEnd), prompt);
            EXPECT_EQ(rig.attribute(place.promptColumn, place.promptRow), boxAttribute);
            rig.fake.pushKey(platform::key::esc);
        });
        rig.search(c.mode);
        EXPECT_TRUE(seen);
        rig.expectMainScreenBack();
    }
}

TEST_F(SpotSearchScreenTest, ABandNotInTheTableClearsTheFieldAndAsksAgain) {
    writeLog({spotText("14025.0", "K1ABC", "a"), spotText("7005.0", "K2ABC", "b"), spotText("14195.0", "K3ABC", "c")});
    type("15");
    fake.atIdle([&] {
        EXPECT_EQ(row(13, 63, 66), "    ");
        EXPECT_EQ(screen.video().cursorColumn, 63);
        EXPECT_TRUE(screen.cursorVisible());
        type("14.0");
    });
    std::vector<std::string> lines;
    fake.atIdle([&] {
        lines = pageLines();
        fake.pushKey(platform::key::esc);
    });
    search(SearchMode::band);
    EXPECT_EQ(lines, (std::vector{spotText("14195.0", "K3ABC", "c"), spotText("14025.0", "K1ABC", "a")}));
    EXPECT_TRUE(fake.tones().empty());
    expectMainScreenBack();
}

// A word typed in lower case finds the remarks that hold it in any case;
// the records are listed as they are stored.
TEST_F(SpotSearchScreenTest, ARemarkWordIsFoundInAnyCaseAndListedUnchanged) {
    writeLog({spotText("14025.0", "K1ABC", "Up 5"), spotText("7005.0", "K2ABC", "down"),
              spotText("14195.0", "K3ABC", "QSX UP")});
    type("up");
    std::vector<std::string> lines;
    fake.atIdle([&] {
        lines = pageLines();
        fake.pushKey(platform::key::esc);
    });
    search(SearchMode::remark);
    EXPECT_EQ(lines, (std::vector{spotText("14195.0", "K3ABC", "QSX UP"), spotText("14025.0", "K1ABC", "Up 5")}));
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, EscInThePromptGoesBackAtOnce) {
    writeNumberedLog(3, {1});
    fake.pushText("3Y0J");
    fake.pushKey(platform::key::esc);
    search(SearchMode::callSign);
    expectMainScreenBack();
}

// The `length` cells of screen row `row` from column 40 - length div 2,
// where the notices centre their texts.
std::string centredText(const GoldenScreen& screen, int row, std::size_t length) {
    const int first = 40 - static_cast<int>(length) / 2;
    return rowText(screen.cells, row, first, first + static_cast<int>(length) - 1);
}

// A record with CR, LF, BS and NUL in its text is shown as it is stored:
// every byte in its own cell, the rows below it in their places.
TEST_F(SpotSearchScreenTest, ADamagedRecordIsShownCellByCell) {
    const std::string damaged = spotText("14025.0", "3Y0J", std::string("a\rb\nc\bd\0e", 9));
    writeLog({spotText("14025.0", "3Y0J", "older"), damaged});
    type("3Y0J");
    std::string first, second;
    fake.atIdle([&] {
        first = row(2, 1, 79);
        second = row(3, 1, 79);
        fake.pushKey(platform::key::esc);
    });
    search(SearchMode::callSign);
    EXPECT_EQ(first, damaged);
    EXPECT_EQ(second, spotText("14025.0", "3Y0J", "older"));
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, NothingFoundShowsTheNoMatchBox) {
    writeNumberedLog(120, {});
    type("ZZ9ZZ");
    std::optional<GoldenScreen> shown;
    fake.atIdle([&] {
        shown = GoldenScreen(screen.screenCells());
        fake.pushMouse(pressAt(2, 40, 13));
    });
    search(SearchMode::callSign);
    ASSERT_TRUE(shown);
    // The two lines (26 and 16 characters), centred on column 40, in
    // a white-on-red box on screen rows 12 to 15.
    const std::string& first = messages.entry(config::Message::noMatchFound);
    const std::string& second = messages.entry(config::Message::noMatchWhere);
    EXPECT_EQ(centredText(*shown, 13, first.size()), first);
    EXPECT_EQ(centredText(*shown, 14, second.size()), second);
    EXPECT_EQ(rowText(shown->cells, 12, 25, 25), "\xDA");
    EXPECT_EQ(rowText(shown->cells, 15, 55, 55), "\xD9");
    EXPECT_EQ(attributeAt(shown->cells, 40, 13), noticeAttribute);
    EXPECT_EQ(rowText(shown->cells, 25, 1, 79), statusLine.statusText(StatusMode::search));
    EXPECT_TRUE(fake.tones().empty());
    expectMainScreenBack();
}

// --- notices ---

TEST_F(SpotSearchScreenTest, WithDiskOffTheLogsOffNoticeShows) {
    settings.diskOn = false;
    watchTimer();
    search(SearchMode::callSign);
    ASSERT_TRUE(timerScreen);
    // The two lines; the box spans the longer one (40 characters).
    const std::string& first = messages.entry(config::Message::logsNotInUse);
    const std::string& second = messages.entry(config::Message::logsHowToUse);
    EXPECT_EQ(centredText(*timerScreen, 13, first.size()), first);
    EXPECT_EQ(centredText(*timerScreen, 14, second.size()), second);
    EXPECT_EQ(rowText(timerScreen->cells, 12, 18, 18), "\xDA");
    EXPECT_EQ(rowText(timerScreen->cells, 15, 62, 62), "\xD9");
    EXPECT_EQ(attributeAt(timerScreen->cells, 40, 13), noticeAttribute);
    EXPECT_EQ(fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, AnEmptyLogShowsItsNotice) {
    writeLog({});
    watchTimer();
    search(SearchMode::band);
    ASSERT_TRUE(timerScreen);
    const std::string& text = messages.entry(config::Message::dxLogEmpty);
    EXPECT_EQ(centredText(*timerScreen, 13, text.size()), text);
    EXPECT_EQ(attributeAt(timerScreen->cells, 40, 13), noticeAttribute);
    EXPECT_EQ(fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
    expectMainScreenBack();
}

// The failure notice: the file, the reason, until a key or a click.
TEST_F(SpotSearchScreenTest, ALogThatCannotBeOpenedIsANotice) {
    std::optional<GoldenScreen> shown;
    fake.atIdle([&] {
        shown = GoldenScreen(screen.screenCells());
        fake.pushKey(0x1E61);
    });
    search(SearchMode::callSign);  // no DXINFO.DAT in the folder
    ASSERT_TRUE(shown);
    EXPECT_EQ(noticeRow(*shown), "DXINFO.DAT cannot be read: No such file or directory");
    EXPECT_EQ(fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
    expectMainScreenBack();
}

TEST_F(SpotSearchScreenTest, ALogThatShrinksDuringTheSearchIsANotice) {
    // 23 matches in the newest block, one more in the block before it.
    std::vector<std::size_t> matching = {10};
    for (std::size_t i = 227; i < 250; ++i) matching.push_back(i);
    writeNumberedLog(250, matching);
    type("3Y0J");
    fake.atIdle([&] {
        std::filesystem::resize_file(logPath(), 120 * base::LogRecord::size);
        fake.pushKey(platform::key::enter);
    });
    std::optional<GoldenScreen> shown;
    fake.atIdle([&] {
        shown = GoldenScreen(screen.screenCells());
        fake.pushMouse(pressAt(1, 1, 1));
    });
    search(SearchMode::callSign);
    ASSERT_TRUE(shown);
    EXPECT_EQ(noticeRow(*shown), "DXINFO.DAT cannot be read: the file became shorter during the search");
    EXPECT_EQ(attributeAt(shown->cells, 40, 13), noticeAttribute);
    expectMainScreenBack();
}

}  // namespace
}  // namespace molven::ui
