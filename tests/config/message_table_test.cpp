/*
 * Checks how MESSAGES.TXT becomes the numbered texts of a MessageTable and the pieces derived from
 * them: answer keys, day names, padded labels, log headings and the title line. Most tests build a
 * file with messagesFile, where an entry reads "E<n>" unless overridden, and pass it to load,
 * which writes it to a temporary folder and returns the fatal line and the table. Entries are
 * known by their order alone, so several tests watch that comments, empty lines and odd line ends
 * do not shift them. The others load the shipped file and hold its texts against the screen
 * columns and the program's own defaults.
 */
#include "config/message_table.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace molven::config {
namespace {

using molven::testing::TempFolder;

// A MESSAGES.TXT whose entry n is "E<n>" unless `overrides` gives another text.
std::string messagesFile(const std::map<int, std::string>& overrides = {}, int count = messageEntryCount) {
    // The leading comment must not count as an entry; if it did, every number after it would be
    // one too high.
    std::string file = "# test messages\r\n";
    for (int n = 1; n <= count; ++n) {
        auto it = overrides.find(n);
        file += (it != overrides.end() ? it->second : "E" + std::to_string(n)) + "\r\n";
    }
    return file;
}

// The table is to be relied on only when fatal is empty, which is why the tests assert that before
// looking into it.
struct Loaded {
    base::StartResult fatal;
    MessageTable table;
};

Loaded load(const std::string& content) {
    TempFolder folder;
    folder.write("MESSAGES.TXT", content);
    Loaded result;
    result.fatal = loadMessageTable(folder.path(), result.table);
    return result;
}

const std::string missingLines = "*** Missing line(s) in MESSAGES.TXT, cannot run MOLVEN ***";

TEST(MessageTable, FatalLinesForMissingUnreadableAndShortFiles) {
    TempFolder empty;
    MessageTable table;
    // The folder exists but holds nothing, which is the plain case of a missing file.
    EXPECT_EQ(loadMessageTable(empty.path(), table)->text,
              "*** Configuration file MESSAGES.TXT not found...program aborted");

    TempFolder withFolder;
    std::filesystem::create_directory(withFolder.file("MESSAGES.TXT"));
    EXPECT_EQ(loadMessageTable(withFolder.path(), table)->text,
              "*** Error opening the configuration file MESSAGES.TXT...program aborted (a folder, not a file)");
    TempFolder withDevice;
    // The link is followed to what it points at. /dev/zero never ends and never gives a line end,
    // so a reader that simply read on would not come back.
    std::filesystem::create_symlink("/dev/zero", withDevice.file("MESSAGES.TXT"));
    EXPECT_EQ(loadMessageTable(withDevice.path(), table)->text,
              "*** Error opening the configuration file MESSAGES.TXT...program aborted (a device, not a file)");

    struct Case {
        const char* name;
        std::string content;
        bool loads;
    };
    // An empty line is skipped between entries, yet at the very end of the file it counts as the
    // entry still wanted. So 77 entries, a comment and an empty line load, while 77 entries and a
    // comment do not.
    const Case cases[] = {
        {"78 entries", messagesFile(), true},
        {"77 entries", messagesFile({}, 77), false},
        {"empty file", "", false},
        {"ends on a comment", messagesFile({}, 77) + "# no entry 78\r\n", false},
        {"ends on an empty line, which is entry 78", messagesFile({}, 77) + "# c\r\n\r\n", true},
        {"79 entries: the 79th is the first added one", messagesFile({}, 79), true},
        {"LF line ends", "E1\nE2\n" + messagesFile({}, 78).substr(18), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded result = load(c.content);
        if (c.loads) {
            EXPECT_FALSE(result.fatal.has_value());
        } else {
            ASSERT_TRUE(result.fatal.has_value());
            EXPECT_EQ(result.fatal->text, missingLines);
        }
    }
}

// Editors on other systems begin a file with a byte-order mark; without
// skipping it the first comment was taken for the day names and every text moved one place.
TEST(MessageTable, AByteOrderMarkIsSkipped) {
    // The first three entries are set because the day names and answer keys are derived from them.
    // A shift by one place would show there at once.
    const std::string file = messagesFile({{1, "SunMonTueWedThuFriSat"}, {2, "y"}, {3, "n"}});
    const Loaded plain = load(file);
    const Loaded marked = load("\xEF\xBB\xBF" + file);
    ASSERT_FALSE(plain.fatal);
    ASSERT_FALSE(marked.fatal);
    EXPECT_EQ(marked.table.entries, plain.table.entries);
    // Fixed values are checked besides the equality above, since two tables that were wrong in the
    // same way would still be equal.
    EXPECT_EQ(marked.table.yesKey, 'Y');
    EXPECT_EQ(marked.table.noKey, 'N');
    EXPECT_EQ(marked.table.dayNames[0], "Sun");
}

// The shipped file converted twice (CR CR LF line ends) gives the same
// table: no entry shifts, no CR is part of a text.
TEST(MessageTable, DoubledLineEndsGiveTheSameTable) {
    // Binary mode keeps the CRs as they stand in the file, so that the doubling below starts from
    // the true line ends.
    std::ifstream in(std::string(MOLVEN_DATA_DIR) + "/MESSAGES.TXT", std::ios::binary);
    std::string shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string doubled;
    for (char c : shipped) doubled += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Guards the test itself: if the shipped file had bare LF ends, the loop would only make
    // normal CR LF ends and nothing unusual would be tried.
    ASSERT_NE(doubled.find("\r\r\n"), std::string::npos);
    const Loaded plain = load(shipped);
    const Loaded twice = load(doubled);
    ASSERT_FALSE(plain.fatal);
    ASSERT_FALSE(twice.fatal) << twice.fatal->text;
    EXPECT_EQ(twice.table.entries, plain.table.entries);
    EXPECT_EQ(twice.table.titleText, plain.table.titleText);
    EXPECT_EQ(twice.table.yesKey, plain.table.yesKey);
    EXPECT_EQ(twice.table.noKey, plain.table.noKey);
    // Equal tables could both hold a stray CR, so its absence is checked separately.
    for (const std::string& entry : twice.table.entries) EXPECT_EQ(entry.find('\r'), std::string::npos) << entry;
}

TEST(MessageTable, CommentsAndEmptyLinesBetweenEntriesAreSkipped) {
    std::string content;
    for (int n = 1; n <= messageEntryCount; ++n) {
        content += "# before " + std::to_string(n) + "\r\n\r\n";
        content += "T" + std::to_string(n) + "\r\n";
    }
    // The empty line and the comment after the last entry must not disturb entry 78.
    Loaded result = load(content + "\r\n# trailing\r\n");
    ASSERT_FALSE(result.fatal.has_value());
    EXPECT_EQ(result.table.entries[1], "T1");
    EXPECT_EQ(result.table.entries[40], "T40");
    EXPECT_EQ(result.table.entries[78], "T78");
}

TEST(MessageTable, OnlyColumnOneHashIsAComment) {
    // A blank before the "#" makes the line a text, and that blank is kept as part of it.
    Loaded result = load(messagesFile({{40, " # not a comment"}}));
    ASSERT_FALSE(result.fatal.has_value());
    EXPECT_EQ(result.table.entries[40], " # not a comment");
}

TEST(MessageTable, EntriesAreCutToTheirMaximumLengths) {
    const std::string longText(100, 'x');
    std::map<int, std::string> overrides;
    for (int n = 1; n <= messageEntryCount; ++n) overrides[n] = longText;
    Loaded result = load(messagesFile(overrides));
    ASSERT_FALSE(result.fatal.has_value());
    // Entry 1 has room for seven day names of three letters, and entries 2 and 3 for one answer
    // key each.
    const std::pair<int, std::size_t> expected[] = {
        {1, 21},  {2, 1},   {3, 1},   {7, 6},   {17, 40}, {18, 75}, {19, 74}, {23, 5},
        {36, 51}, {40, 80}, {42, 80}, {45, 60}, {48, 31}, {68, 25}, {78, 30},
    };
    for (auto [n, length] : expected) {
        SCOPED_TRACE(n);
        EXPECT_EQ(result.table.entries[static_cast<std::size_t>(n)].size(), length);
        // The stored length and the length messageMaxLength reports are checked against the same
        // number, so the two cannot drift apart for these entries.
        EXPECT_EQ(static_cast<std::size_t>(messageMaxLength(n)), length);
    }
    // The 100-character line of entry 40 keeps its first 80 characters.
    EXPECT_EQ(result.table.entries[40], std::string(80, 'x'));
}

// An older file ends after the entries every file holds: each added entry is the program's
// own text. A file that gives them (a translation) changes each; one that
// stops part-way, or ends on an empty line, keeps the program's text for
// the rest; a longer text is cut as any entry is.
TEST(MessageTable, AddedEntriesTakeTheProgramsTextWhereTheFileHasNone) {
    struct Case {
        const char* name;
        std::string content;
        int givenUpTo;  // entries up to this one are the file's "E<n>"
    };
    // At the end of the file an empty line does not become entry 79, though it would have been
    // taken as entry 78. The program's text stays, so an added entry is not blanked by a trailing
    // empty line.
    const Case cases[] = {
        {"an older file of 78 entries", messagesFile(), 78},
        {"an older file that ends on a comment", messagesFile() + "# the end\r\n", 78},
        {"the file ends on an empty line, which would be entry 79", messagesFile() + "# c\r\n\r\n", 78},
        {"every entry given", messagesFile({}, messageTableSize), messageTableSize},
        {"the file stops after entry 90", messagesFile({}, 90), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded result = load(c.content);
        ASSERT_FALSE(result.fatal.has_value());
        // Starting at 78, the last entry a file must have, tests both sides of the border: 78
        // always comes from the file, and the default is asked for only beyond givenUpTo.
        for (int n = messageEntryCount; n <= messageTableSize; ++n) {
            SCOPED_TRACE(n);
            const std::string want = n <= c.givenUpTo ? "E" + std::to_string(n) : std::string(defaultMessage(n));
            EXPECT_EQ(result.table.entries[static_cast<std::size_t>(n)], want);
        }
    }
    // The file stops at entry 80, whose 70 characters are cut to that entry's maximum of 50.
    const Loaded longer = load(messagesFile({{80, std::string(70, 'x')}}, 80));
    ASSERT_FALSE(longer.fatal.has_value());
    EXPECT_EQ(longer.table.entries[80], std::string(50, 'x'));
}

// The commented example documents each added entry with the program's own
// text, each within its maximum length.
TEST(MessageTable, TheShippedFileGivesEveryAddedEntryAsTheProgramHasIt) {
    MessageTable table;
    ASSERT_FALSE(loadMessageTable(MOLVEN_DATA_DIR, table).has_value());
    for (int n = messageEntryCount + 1; n <= messageTableSize; ++n) {
        SCOPED_TRACE(n);
        // The texts exist twice, in the program and in the shipped file. Where the file gives the
        // entry, changing only one of the two fails here.
        EXPECT_EQ(table.entries[static_cast<std::size_t>(n)], defaultMessage(n));
        EXPECT_LE(defaultMessage(n).size(), static_cast<std::size_t>(messageMaxLength(n)));
        EXPECT_FALSE(defaultMessage(n).empty());
    }
}

TEST(MessageTable, AnswerKeysAndDayNames) {
    // Both answers are longer than the one character their entries keep, so "ja" gives j and
    // "Nein" gives N.
    Loaded result = load(messagesFile({{1, "SunMonTueWedThuFriSat"}, {2, "ja"}, {3, "Nein"}}));
    ASSERT_FALSE(result.fatal.has_value());
    const MessageTable& t = result.table;
    EXPECT_EQ(t.yesKey, 'J');
    EXPECT_EQ(t.noKey, 'N');
    // Each key is accepted in upper and lower case, yes before no, and the last one, 1Bh, is the
    // Escape key.
    EXPECT_EQ(std::string(t.answerKeys.begin(), t.answerKeys.end()), std::string("JjNn\x1b"));
    EXPECT_EQ(t.dayNames[0], "Sun");
    EXPECT_EQ(t.dayNames[3], "Wed");
    EXPECT_EQ(t.dayNames[6], "Sat");
}

TEST(MessageTable, ShortDayNamesAreUsedAsTheyAre) {
    Loaded result = load(messagesFile({{1, "SuMoTuWeThFrSa"}}));
    ASSERT_FALSE(result.fatal.has_value());
    // The names are taken three characters at a time whatever the text holds: 14 characters give
    // "SuM", "oTu", "WeT", "hFr" and "Sa". The last two names would start at 15 and 18, beyond the
    // end, where a bare substr throws; they have to come out empty.
    EXPECT_EQ(result.table.dayNames[0], "SuM");
    EXPECT_EQ(result.table.dayNames[4], "Sa");
    EXPECT_EQ(result.table.dayNames[6], "");
}

TEST(MessageTable, FixedWidthPieces) {
    struct Case {
        const char* name;
        std::map<int, std::string> overrides;
        // A pointer to the member lets one list of cases check different fields of the table.
        std::string MessageTable::*piece;
        std::string expected;
    };
    // The exit fill brings the leave word to 7 columns, so "Quit" gets 3 blanks and "Finish" 1.
    // The search fill does the same for entries 7 and 8 together, to 15 columns: 4 + 4 letters
    // leave 7 blanks. The help caption puts a blank before each letter and one after the last; for
    // "Hilfe" that makes 11 characters, and the cut at 10 takes the closing blank. Both log
    // headings start with 4 blanks and are filled to 79 columns.
    const Case cases[] = {
        {"exit fill for a 4-letter leave word", {{7, "Quit"}}, &MessageTable::exitLabelFill, "   "},
        {"exit fill for a 1-letter leave word", {{7, "Q"}}, &MessageTable::exitLabelFill, "      "},
        {"exit fill for a 6-letter leave word", {{7, "Finish"}}, &MessageTable::exitLabelFill, " "},
        {"search fill", {{7, "Exit"}, {8, "More"}}, &MessageTable::searchKeysFill, "       "},
        {"search fill for two 6-letter entries", {{7, "ExitXY"}, {8, "MoreXY"}}, &MessageTable::searchKeysFill, "   "},
        {"browser label", {{13, "Log"}}, &MessageTable::browserLabel, "Log   "},
        {"normal label", {{20, "Monitor"}}, &MessageTable::normalModeLabel, "Monitor           "},
        {"terminal label", {{21, "Terminal"}}, &MessageTable::terminalModeLabel, "Terminal          "},
        {"scroll label cut at 18", {{22, std::string(30, 'b')}}, &MessageTable::scrollBackLabel, std::string(18, 'b')},
        {"help caption of 4", {{23, "Help"}}, &MessageTable::helpCaption, " H e l p "},
        {"help caption of 5 is cut at 10", {{23, "Hilfe"}}, &MessageTable::helpCaption, " H i l f e"},
        {"search result label", {{48, "Found"}}, &MessageTable::searchResultLabel, "Found" + std::string(26, ' ')},
        {"searching label", {{49, "Busy"}}, &MessageTable::searchingLabel, "Busy" + std::string(27, ' ')},
        {"dx header", {{18, "kHz"}}, &MessageTable::dxLogHeader, "    kHz" + std::string(72, ' ')},
        {"wwv header", {{19, "Date"}}, &MessageTable::wwvLogHeader, "    Date" + std::string(71, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded result = load(messagesFile(c.overrides));
        ASSERT_FALSE(result.fatal.has_value());
        EXPECT_EQ(result.table.*c.piece, c.expected);
    }
}

TEST(MessageTable, TitleTextPutsF2InColumn11ForEveryHelpWordOf1To5) {
    const std::string keys = "F2=SH/D (F4=cs F5=QRG F6=rem F7=fm)  F3=SH/W  F9=sh   F10=SH/COUNTRY";
    // These are all the lengths from 1 to 5, the most that entry 23 keeps. " F1=" and five letters
    // take 9 columns, which still leaves a blank before F2.
    for (std::string word : {"H", "Hi", "Hlp", "Help", "Hilfe"}) {
        SCOPED_TRACE(word);
        Loaded result = load(messagesFile({{23, word}}));
        ASSERT_FALSE(result.fatal.has_value());
        const std::string& title = result.table.titleText;
        EXPECT_EQ(title.substr(0, 4 + word.size()), " F1=" + word);
        EXPECT_EQ(title.find("F2=SH/D"), 10u);
        EXPECT_EQ(title.substr(10), keys);
        // The 10 columns before F2 and the 68 characters of the fixed keys make 78, whatever the
        // length of the help word.
        EXPECT_EQ(title.size(), 78u);
    }
}

TEST(MessageTable, ShippedFileFitsTheScreen) {
    MessageTable table;
    ASSERT_FALSE(loadMessageTable(MOLVEN_DATA_DIR, table).has_value());
    // Fewer than 21 characters would leave the last day names short or empty.
    EXPECT_EQ(table.entries[1].size(), 21u);
    EXPECT_GE(table.entries[7].size(), 1u);
    EXPECT_LE(table.entries[7].size(), 6u);
    // The title line and the help caption are both built from this word, so it must not be empty.
    EXPECT_GE(table.entries[23].size(), 1u);
    EXPECT_LE(table.entries[23].size(), 5u);
    for (int n = 1; n <= messageEntryCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(table.entries[static_cast<std::size_t>(n)].empty());
    }
    // The headings stand over the record columns: frequency (point in
    // column 8), DX call from 12, date from 24, time from 34, remark from 40.
    EXPECT_EQ(table.dxLogHeader.size(), 79u);
    // Offsets are one less than the columns named above. The program puts 4 blanks before the
    // entry, so a heading stands 4 columns further left in MESSAGES.TXT than on the screen: "DX"
    // in column 12 is at column 8 of its line in the file.
    EXPECT_EQ(table.dxLogHeader.substr(11, 2), "DX");
    EXPECT_EQ(table.dxLogHeader.substr(23, 4), "Date");
    EXPECT_EQ(table.dxLogHeader.substr(33, 3), "UTC");
    EXPECT_EQ(table.dxLogHeader.substr(39, 6), "Remark");
    // WWV: hour in 15-16, flux in 20-22, K in column 30, remark from 33.
    EXPECT_EQ(table.wwvLogHeader.substr(14, 2), "UT");
    EXPECT_EQ(table.wwvLogHeader.substr(19, 3), "SFI");
    EXPECT_EQ(table.wwvLogHeader.substr(29, 1), "K");
    EXPECT_EQ(table.wwvLogHeader.substr(32, 6), "Remark");
    // Right-aligned values get right-aligned headings: the A index ends in
    // column 26, the spotter's call in 78, the reporter's call in 77.
    EXPECT_EQ(table.wwvLogHeader.substr(23, 3), "  A");
    // The blanks on both sides are part of the check, so that a longer heading, or one moved by a
    // column, fails.
    EXPECT_EQ(table.dxLogHeader.substr(70, 9), " Spotter ");
    EXPECT_EQ(table.wwvLogHeader.substr(68, 10), " Reporter ");
}

TEST(MessageTable, ShippedTextsSayWhatTheScreensDo) {
    MessageTable table;
    ASSERT_FALSE(loadMessageTable(MOLVEN_DATA_DIR, table).has_value());
    // The search status line writes "SHOW/DX  " just before the search result label.
    EXPECT_NE(table.entries[48].substr(0, 7), "SHOW/DX");
    // Every number the band prompt names is a value its field accepts.
    const std::set<std::string> bandValues = {"1.8", "3.5", "7",   "10",  "14",  "18",  "21",  "24",  "28",
                                              "29",  "50",  "51",  "52",  "53",  "144", "145", "430", "431",
                                              "432", "433", "434", "435", "436", "437", "438", "439", "1296"};
    // The check goes one way only: a number in the prompt that the list lacks is found, but an
    // accepted value the prompt leaves out is not.
    const std::string& prompt = table.entries[45];
    for (std::size_t at = prompt.find_first_of("0123456789"); at != std::string::npos;
         at = prompt.find_first_of("0123456789", at)) {
        // When a number ends the prompt, end is npos. The count below then reaches past the text
        // and substr takes what is left, and the next search from npos finds nothing, which ends
        // the loop.
        const std::size_t end = prompt.find_first_not_of("0123456789.", at);
        // The run may include the full stop of a sentence, so "1296." has to lose its point before
        // the lookup, while the point inside "1.8" stays.
        std::string number = prompt.substr(at, end - at);
        while (!number.empty() && number.back() == '.') number.pop_back();
        SCOPED_TRACE(number);
        EXPECT_TRUE(bandValues.count(number));
        // Moving past the whole run keeps "1296" from being looked up again as "296".
        at = end;
    }
}

}  // namespace
}  // namespace molven::config
