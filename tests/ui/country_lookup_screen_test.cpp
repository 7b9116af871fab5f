// SH/COUNTRY on the screen: the prompt and its field, the result box, the
// notices for a prefix not found, a missing COUNTRY.DAT and a file that
// fails at the lookup, and the main screen put back on every way out.
#include "ui/country_lookup_screen.h"

#include "modal_screen_rig.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace molven::ui {
namespace {

using molven::testing::boxAttribute;
using molven::testing::fieldAttribute;
using molven::testing::GoldenScreen;
using molven::testing::noticeAttribute;
using molven::testing::noticeRow;
using molven::testing::pressAt;
using molven::testing::rowText;
using molven::testing::statusAttribute;
using platform::extendedKey;
namespace scan = platform::scan;

constexpr double degrees = std::numbers::pi / 180;
const std::string examplia = "X Examplia 27 14 -1 62.5 13.4\r\n";

struct LookupRig : molven::testing::ModalScreenRig {
    LookupRig() {
        // The own station at 52.5 N, 13.4 E, its clock one hour ahead of UTC.
        settings.latitude = 52.5 * degrees;
        settings.longitude = 13.4 * degrees;
        settings.timeOffset = -1;
        clock.hour = 10;
        clock.minute = 20;
    }
    void writeCountryFile(const std::string& content) const { folder.write("COUNTRY.DAT", content); }
    void lookup(bool countryFileOpen = true) {
        lookupScreen.countryLookup(countryFileOpen, folder.file("COUNTRY.DAT"));
    }
    void type(std::string_view prefix) {
        fake.pushText(prefix);
        fake.pushKey(platform::key::enter);
    }
    // Keeps what the screen shows at the next wait in `waitScreen`, then a
    // key goes on.
    void keepScreenAtWait() {
        fake.atIdle([this] {
            waitScreen = GoldenScreen(screen.screenCells());
            fake.pushKey(0x1E61);
        });
    }

    base::DateTime clock;
    CountryLookupScreen lookupScreen{fake, screen, settings, messages, clock};
    std::optional<GoldenScreen> waitScreen;
};

class CountryLookupScreenTest : public ::testing::Test, public LookupRig {};

// A row of the result box (columns 15 to 65): its sides and `text` from `column`.
std::string boxRow(std::string_view text = "", int column = 16) {
    std::string row(51, ' ');
    row.front() = '\xB3';
    row.back() = '\xB3';
    row.replace(static_cast<std::size_t>(column - 15), text.size(), text);
    return row;
}

TEST_F(CountryLookupScreenTest, ShowsTheCountryOfAPrefix) {
    writeCountryFile("; a comment\r\n#DA#DL#\r\n" + examplia);
    type("dl");
    std::optional<GoldenScreen> shown;
    fake.atIdle([&] {
        shown = GoldenScreen(screen.screenCells());
        fake.pushKey(extendedKey(scan::f1));  // any key, F1 too
    });
    lookup();
    ASSERT_TRUE(shown);
    // 10 degrees due north: 10 x pi / 180 x 6371.3 km; QTR is UTC (10:20
    // plus MYTIME -1) plus the one hour Examplia is ahead of it.
    const std::vector<std::string> rows = {
        "\xDA" + std::string(49, '\xC4') + "\xBF",
        boxRow("DL = Examplia", 34),
        "\xC3" + std::string(49, '\xC4') + "\xB4",
        boxRow(),
        boxRow("WAZ = 14    ITU = 27    QTR = 10:20", 22),
        boxRow(),
        boxRow("Latitude =  62.5     Longitude =  13.4", 21),
        boxRow(),
        boxRow("QRB :  1112 km       QTF :   0 \xF8", 23),
        "\xC0" + std::string(49, '\xC4') + "\xD9",
    };
    for (int r = 8; r <= 17; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rowText(shown->cells, r, 15, 65), rows[static_cast<std::size_t>(r - 8)]);
        for (int c = 15; c <= 65; ++c) EXPECT_EQ(molven::testing::attributeAt(shown->cells, c, r), boxAttribute);
    }
    expectMainScreenBack();
}

TEST(CountryLookupResult, EndsOnAnyKeyOrClick) {
    const struct {
        const char* name;
        std::optional<platform::KeyCode> key;
        std::optional<platform::MouseEvent> click;
    } cases[] = {
        {"a letter", 0x1E61, {}},
        {"Esc", platform::key::esc, {}},
        {"an extended key", platform::key::up, {}},
        {"a right click", {}, pressAt(2, 70, 3)},
        {"a left click", {}, pressAt(1, 1, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig;
        rig.writeCountryFile("#DL#\r\n" + examplia);
        rig.type("DL");
        bool shown = false;
        rig.fake.atIdle([&] {
            shown = rig.row(9).find("DL = Examplia") != std::string::npos;
            if (c.key) rig.fake.pushKey(*c.key);
            if (c.click) rig.fake.pushMouse(*c.click);
        });
        rig.lookup();
        EXPECT_TRUE(shown);
        rig.expectMainScreenBack();
    }
}

// Which country a prefix finds, by the title line of the result box, or
// the not-found notice.
TEST(CountryLookupSearch, ShowsTheFirstCountryThatListsThePrefix) {
    const struct {
        const char* name;
        std::string file;
        std::string typed;
        std::string shown;  // the title line, or "" for not found
    } cases[] = {
        {"two countries with one prefix: the earlier one",
         "#AB#\r\nX Alpha 1 1 0 0 0\r\n#AB#CD#\r\nX Beta 2 2 0 0 0\r\n", "ab", "AB = Alpha"},
        {"the prefix on a second prefix line", "#AA#\r\n#AB#\r\nX Alpha 1 1 0 0 0\r\n", "AB", "AB = Alpha"},
        // What no prefix line lists is looked up as a call.
        {"three typed characters: a call that AB begins", "#AB#\r\nX Alpha 1 1 0 0 0\r\n", "ABC", "ABC = Alpha"},
        {"a whole call", "#AA#AB#\r\nX Alpha 1 1 0 0 0\r\n", "ab1cde", "AB1CDE = Alpha"},
        {"a call away from home", "#AB#\r\nX Alpha 1 1 0 0 0\r\n#CD#\r\nX Gamma 1 1 0 0 0\r\n", "cd/ab1cde/p",
         "CD/AB1CDE/P = Gamma"},
        {"a full call of the file", "#AB#\r\n#=AB1X=\r\nX Alpha 1 1 0 0 0\r\n#AB1#\r\nX Beta 2 2 0 0 0\r\n", "AB1X",
         "AB1X = Alpha"},
        {"a call at sea has none", "#AB#\r\nX Alpha 1 1 0 0 0\r\n", "AB1CDE/MM", ""},
        {"a call that no prefix begins", "#AB#\r\nX Alpha 1 1 0 0 0\r\n", "QQ1AB", ""},
        {"an entry that is no call prefix", "#AB#\r\n#-AB-\r\nX Alpha 1 1 0 0 0\r\n", "AB1CD", ""},
        {"but is found as the prefix typed", "#AB#\r\n#-AB-\r\nX Alpha 1 1 0 0 0\r\n", "AB", "AB = Alpha"},
        {"a prefix only on the last line", "#AA#\r\nX Alpha 1 1 0 0 0\r\n#ZZ#", "ZZ", ""},
        {"no prefix line lists it", "#AA#\r\nX Alpha 1 1 0 0 0\r\n", "QQ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig;
        rig.writeCountryFile(c.file);
        rig.type(c.typed);
        rig.keepScreenAtWait();
        rig.lookup();
        const auto& shown = rig.waitScreen;
        ASSERT_TRUE(shown);
        if (c.shown.empty()) {
            // The prefixNotFound text in the title/status colours, until a key; no tone.
            EXPECT_EQ(noticeRow(*shown), rig.messages.entry(config::Message::prefixNotFound));
            EXPECT_EQ(molven::testing::attributeAt(shown->cells, 40, 13), statusAttribute);
            EXPECT_TRUE(rig.fake.tones().empty());
        } else {
            std::string title = rowText(shown->cells, 9, 16, 64);
            title.erase(0, title.find_first_not_of(' '));
            title.erase(title.find_last_not_of(' ') + 1);
            EXPECT_EQ(title, c.shown);
        }
        rig.expectMainScreenBack();
    }
}

TEST_F(CountryLookupScreenTest, WithoutCountryDatTheNoFileNoticeShows) {
    watchTimer();
    lookup(false);
    ASSERT_TRUE(timerScreen);
    EXPECT_EQ(noticeRow(*timerScreen), messages.entry(config::Message::countryFileMissing));
    EXPECT_EQ(molven::testing::attributeAt(timerScreen->cells, 40, 13), noticeAttribute);
    EXPECT_EQ(fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
    EXPECT_EQ(fake.delays(), std::vector<std::uint16_t>{2000});
    expectMainScreenBack();
}

// COUNTRY.DAT gone since start-up, or a data line that cannot be read: a
// notice naming the file and the reason, until a key; then the main screen.
TEST(CountryLookupFailure, IsANoticeNamingTheFileAndTheReason) {
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::string notice;
    } cases[] = {
        {"the file is gone", {}, "COUNTRY.DAT cannot be read: No such file or directory"},
        {"a field that is no number", "#DL#\r\nX Examplia 27 14 -1 north 13.4\r\n",
         "COUNTRY.DAT, the line of DL: the latitude is not a number"},
        {"fewer than seven fields", "#DL#\r\nX Examplia 27 14\r\n",
         "COUNTRY.DAT, the line of DL: fewer than seven fields"},
        {"a zone that is no number", "#DL#\r\nX Examplia 2x 14 -1 1 1\r\n",
         "COUNTRY.DAT, the line of DL: the ITU zone is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig;
        if (c.file) rig.writeCountryFile(*c.file);
        rig.type("DL");
        rig.keepScreenAtWait();
        rig.lookup();
        const auto& shown = rig.waitScreen;
        ASSERT_TRUE(shown);
        EXPECT_EQ(noticeRow(*shown), c.notice);
        EXPECT_EQ(molven::testing::attributeAt(shown->cells, 40, 13), noticeAttribute);
        EXPECT_EQ(rig.fake.tones(), (std::vector<platform::FakePlatform::Tone>{{1200, 150}, {1000, 150}}));
        rig.expectMainScreenBack();
    }
}

// The prompt (the shipped prefixPrompt, 20 characters) in a box from column 26 to 54 with
// its field at columns 49 to 52 of screen row 13; after the keys the
// prompt still waits, and Esc leaves.
// The notice's words come from MESSAGES.TXT: the shipped texts, and a
// table whose added entries were all translated.
TEST(FailureNotice, NamesTheFileAndTheReasonWithinTheNoticeWidth) {
    using country::CountrySearch;
    using country::DataLineFault;
    using Status = CountrySearch::Status;
    molven::testing::ModalScreenRig rig;
    CountrySearch gone;
    gone.status = Status::fileFailure;
    gone.reason = "No such file or directory";
    EXPECT_EQ(failureNotice(rig.messages, gone, "DL"), "COUNTRY.DAT cannot be read: No such file or directory");
    CountrySearch bad;
    bad.status = Status::badDataLine;
    struct Case {
        DataLineFault fault;
        const char* notice;
    };
    const Case cases[] = {
        {DataLineFault::fewerThanSevenFields, "COUNTRY.DAT, the line of DL: fewer than seven fields"},
        {DataLineFault::ituZone, "COUNTRY.DAT, the line of DL: the ITU zone is not a number"},
        {DataLineFault::wazZone, "COUNTRY.DAT, the line of DL: the WAZ zone is not a number"},
        {DataLineFault::timeOffset, "COUNTRY.DAT, the line of DL: the time offset is not a number"},
        {DataLineFault::latitude, "COUNTRY.DAT, the line of DL: the latitude is not a number"},
        {DataLineFault::longitude, "COUNTRY.DAT, the line of DL: the longitude is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        bad.fault = c.fault;
        EXPECT_EQ(failureNotice(rig.messages, bad, "DL"), c.notice);
    }
    gone.reason = std::string(100, 'r');
    EXPECT_EQ(failureNotice(rig.messages, gone, "DL").size(), 72u);

    config::MessageTable translated = rig.messages;
    translated.entries[static_cast<std::size_t>(config::Message::lineOfPrefix)] = "Zeile von";
    translated.entries[static_cast<std::size_t>(config::Message::latitudeField)] = "die Breite";
    translated.entries[static_cast<std::size_t>(config::Message::isNotANumber)] = "ist keine Zahl";
    bad.fault = DataLineFault::latitude;
    EXPECT_EQ(failureNotice(translated, bad, "DL"), "COUNTRY.DAT, Zeile von DL: die Breite ist keine Zahl");
}

TEST(CountryLookupPrompt, FieldOnTheScreen) {
    auto text = [](std::string_view s) { return std::vector<platform::KeyCode>(s.begin(), s.end()); };
    auto with = [](std::vector<platform::KeyCode> keys, platform::KeyCode key) {
        keys.push_back(key);
        return keys;
    };
    const struct {
        const char* name;
        std::vector<platform::KeyCode> keys;
        std::string field;
        int cursorColumn;
        bool cursorShown;
    } cases[] = {
        {"letters in upper case", text("dl"), "DL          ", 47, true},
        {"a call of twelve characters", text("dl/g4abc/qrp"), "DL/G4ABC/QRP", 57, false},
        {"a thirteenth character is neither echoed nor stored", text("dl/g4abc/qrpx"), "DL/G4ABC/QRP", 57, false},
        {"BS after twelve shows the cursor again", with(text("dl/g4abc/qrp"), platform::key::backspace), "DL/G4ABC/QR ",
         56, true},
        {"BS on an empty field does nothing", {platform::key::backspace}, std::string(12, ' '), 45, true},
        {"star and slash are taken, other signs not", text("*+/ ."), "*/          ", 47, true},
        {"one character and Enter does nothing", with(text("d"), platform::key::enter), "D           ", 46, true},
        {"an extended key is ignored", {platform::key::up, extendedKey(scan::f1), 'k'}, "K           ", 46, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig;
        rig.writeCountryFile("#DL#\r\n" + examplia);
        for (platform::KeyCode key : c.keys) rig.fake.pushKey(key);
        bool seen = false;
        rig.fake.atIdle([&] {
            seen = true;
            const std::string& prompt = rig.messages.entry(config::Message::prefixPrompt);
            // The prompt, a blank and the field of twelve, centred on column 40.
            EXPECT_EQ(rig.row(13, 24, 43), prompt);
            EXPECT_EQ(rig.attribute(24, 13), boxAttribute);
            EXPECT_EQ(rig.row(13, 45, 56), c.field);
            for (int k = 45; k <= 56; ++k) EXPECT_EQ(rig.attribute(k, 13), fieldAttribute);
            EXPECT_EQ(rig.attribute(57, 13), boxAttribute);
            EXPECT_EQ(rig.screen.video().cursorColumn, c.cursorColumn);
            EXPECT_EQ(rig.screen.video().cursorRow, 13);
            EXPECT_EQ(rig.screen.cursorVisible(), c.cursorShown);
            EXPECT_EQ(rig.row(11, 22, 22), "\xDA");
            EXPECT_EQ(rig.row(15, 58, 58), "\xD9");
            rig.fake.pushKey(platform::key::esc);
        });
        rig.lookup();
        EXPECT_TRUE(seen);
        rig.expectMainScreenBack();
    }
}

TEST_F(CountryLookupScreenTest, AnExtendedKeyWithScanCode27Cancels) {
    writeCountryFile("#DL#\r\n" + examplia);
    fake.pushText("DL");
    fake.pushKey(0x1B00);
    lookup();
    expectMainScreenBack();
}

// Texts from the file are written cell by cell and stay inside the box: a
// name with CR and BS in it, and a latitude too long for its line.
TEST_F(CountryLookupScreenTest, TextsFromTheFileStayInTheirCells) {
    writeCountryFile("#DL#\r\nX Exa\rmp\bl 27 14 -1 1E300 13.4\r\n");
    type("DL");
    keepScreenAtWait();
    lookup();
    const auto& shown = waitScreen;
    ASSERT_TRUE(shown);
    EXPECT_EQ(rowText(shown->cells, 9, 15, 65), boxRow("DL = Exa\rmp\bl", 34));
    // The position line is cut at the box's right side; the box's edge
    // column and the rows below are in place.
    const std::string position = rowText(shown->cells, 14, 15, 66);
    EXPECT_EQ(position.substr(0, 17), "\xB3     Latitude = ");
    EXPECT_EQ(position.substr(50), "\xB3 ");
    EXPECT_EQ(rowText(shown->cells, 16, 23, 28), "QRB : ");
    expectMainScreenBack();
}

}  // namespace
}  // namespace molven::ui
