/*
 * Tests the search of a spot log from two sides. The query tests hand a record's text straight to
 * recordMatches, with no file involved, to fix what each mode compares and in which columns. The
 * log tests write records to a temporary file, oldest first, then open it, begin a search and ask
 * for pages. The cursor walks back from the newest record in blocks of up to 100 and fills pages
 * of up to 23 matches; without a failure, a page that is not full means the log has been read to
 * its start.
 */
#include "search/spot_search.h"

#include "logs/log_test_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace molven::search {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// A spot record's 79 characters: the frequency with its "." in column 8,
// the call from column 12, date and time, then the remark and "<" spotter
// ">" ending in column 79.
std::string spotText(std::string_view frequency, std::string_view call, std::string_view remark,
                     std::string_view spotter) {
    // Spaces put the "." in column 8: "14025.0" has it at index 5 and gets two. A frequency
    // without a "." gives npos, which the minimum turns into 7 and so no spaces, instead of a
    // subtraction that wraps.
    std::string text(7 - std::min<std::size_t>(7, frequency.find('.')), ' ');
    text += frequency;
    text.resize(11, ' ');
    text += call;
    text.resize(23, ' ');
    text += "21-Dec-26 2323Z ";
    text += remark;
    // Leaves room for the spotter and its two brackets: K2INJ cuts or pads the text to 72
    // characters and adds 7, giving 79. A remark too long for that loses its end.
    text.resize(78 - spotter.size() - 1, ' ');
    text += "<" + std::string(spotter) + ">";
    EXPECT_EQ(text.size(), 79u) << text;
    return text;
}

std::string spot(std::string_view call, std::string_view remark = "", std::string_view spotter = "K2INJ") {
    return spotText("14025.0", call, remark, spotter);
}


// GoogleTest builds a new fixture for each test, so folder and cursor are not shared between
// tests. Loops within a test close the log before the next case opens it.
class SearchLog : public ::testing::Test {
protected:
    std::string path() const { return folder.file("DXINFO.DAT"); }

    void writeLog(const Lines& texts) const {
        std::string bytes;
        for (const auto& text : texts) bytes += molven::testing::storedBytes(text);
        folder.write("DXINFO.DAT", bytes);
    }
    // `count` records; those at `matching` indices carry the DX call 3Y0J,
    // the others K1ABC. Each remark names the record's index.
    void writeNumberedLog(std::size_t count, const std::vector<std::size_t>& matching) const {
        Lines texts;
        for (std::size_t i = 0; i < count; ++i) {
            const bool match = std::find(matching.begin(), matching.end(), i) != matching.end();
            texts.push_back(spot(match ? "3Y0J" : "K1ABC", "rec " + std::to_string(i)));
        }
        writeLog(texts);
    }
    void open() { ASSERT_EQ(cursor.openLog(path()), std::nullopt); }
    void begin(std::string_view typed, SearchMode mode = SearchMode::callSign) {
        open();
        ASSERT_EQ(cursor.beginSearch(makeQuery(mode, typed)), std::nullopt);
    }
    // For pages that must succeed; a test that expects a failure calls searchPage itself and then
    // lines().
    Lines page() {
        EXPECT_EQ(cursor.searchPage(), std::nullopt);
        return lines();
    }
    Lines lines() const {
        Lines out;
        for (std::size_t row = 1; row <= cursor.resultPage().size(); ++row)
            out.emplace_back(cursor.resultPage().line(row));
        return out;
    }
    // The record indices named by the remarks of the page's lines.
    static std::vector<int> indices(const Lines& lines) {
        std::vector<int> out;
        // The remark starts at index 39 and "rec " takes four characters, so the number starts at
        // 43; stoi stops at the space after it. A line without a number there throws.
        for (const auto& line : lines) out.push_back(std::stoi(line.substr(43)));
        return out;
    }

    TempFolder folder;
    SearchCursor cursor;
};

TEST_F(SearchLog, FirstPageListsTheMatchesNewestFirstAcrossBlocks) {
    struct Case {
        const char* name;
        std::size_t records;
        std::vector<std::size_t> matching;
        std::vector<int> listed;
    };
    // Blocks are counted from the newest end. 250 records make 249 to 150, 149 to 50 and 49 to 0,
    // so 149 and 49 head their blocks; with 200 records the four matches are the ends of both
    // blocks.
    const Case cases[] = {
        {"150 records: the newest block, then the oldest", 150, {0, 50, 149}, {149, 50, 0}},
        {"250 records: the newest of the second and third blocks", 250, {49, 149}, {149, 49}},
        {"one record", 1, {0}, {0}},
        {"block edges of 200 records", 200, {0, 99, 100, 199}, {199, 100, 99, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeNumberedLog(c.records, c.matching);
        begin("3Y0J");
        EXPECT_EQ(indices(page()), c.listed);
        EXPECT_TRUE(cursor.exhausted());
        cursor.closeLog();
    }
}

TEST_F(SearchLog, EveryRecordComesOnceNewestFirstWhateverTheBlockEdges) {
    // Counts on both sides of a page (23) and of one and two blocks (100 and 200), where a record
    // could be lost or listed twice.
    for (std::size_t records : {1u, 22u, 23u, 99u, 100u, 101u, 199u, 200u, 201u, 1000u}) {
        SCOPED_TRACE(records);
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < records; ++i) all.push_back(i);
        writeNumberedLog(records, all);
        begin("3Y0J");
        std::vector<int> listed;
        int pages = 0;
        do {
            const auto lines = page();
            ++pages;
            EXPECT_EQ(cursor.pageNumber(), pages);
            if (!cursor.exhausted()) {
                EXPECT_EQ(lines.size(), ResultPage::capacity);
            }
            for (int index : indices(lines)) listed.push_back(index);
        } while (cursor.resultPage().full());
        std::vector<int> expected;
        for (auto i = static_cast<int>(records) - 1; i >= 0; --i) expected.push_back(i);
        EXPECT_EQ(listed, expected);
        // One page more than the full ones: 22 records need 1 page, 23 need a second that comes up
        // empty, 1000 give 43 full pages and one of 11.
        EXPECT_EQ(pages, static_cast<int>(records / ResultPage::capacity) + 1);
        cursor.closeLog();
    }
}

TEST_F(SearchLog, ExactlyTwentyThreeMatchesFillThePageAndTheNextPageFindsNothing) {
    std::vector<std::size_t> matching;
    // Records 10 to 54 in steps of two, 23 of them. The newest block ends at record 20, so the
    // page is completed in the second block.
    for (std::size_t i = 10; i < 56; i += 2) matching.push_back(i);
    ASSERT_EQ(matching.size(), 23u);
    writeNumberedLog(120, matching);
    begin("3Y0J");
    const auto first = page();
    ASSERT_EQ(first.size(), 23u);
    EXPECT_EQ(indices(first).front(), 54);
    EXPECT_EQ(indices(first).back(), 10);
    EXPECT_FALSE(cursor.exhausted());  // records 9 to 0 are still to be read
    EXPECT_TRUE(page().empty());
    EXPECT_EQ(cursor.pageNumber(), 2);
    EXPECT_TRUE(cursor.exhausted());
}

TEST_F(SearchLog, SlotOneOfABlockIsItsNewestRecord) {
    writeNumberedLog(150, {});
    open();
    // The argument is the index of the newest record wanted, and the block reaches back from
    // there: 149 gives 149 to 50, while from 49 just 50 records are left.
    ASSERT_EQ(cursor.loadSearchBlock(149), std::nullopt);
    EXPECT_EQ(cursor.blockSize(), 100);
    EXPECT_EQ(indices({std::string(cursor.blockSlot(1).text()), std::string(cursor.blockSlot(100).text())}),
              (std::vector<int>{149, 50}));
    ASSERT_EQ(cursor.loadSearchBlock(49), std::nullopt);
    EXPECT_EQ(cursor.blockSize(), 50);
    EXPECT_EQ(indices({std::string(cursor.blockSlot(1).text()), std::string(cursor.blockSlot(50).text())}),
              (std::vector<int>{49, 0}));
}

TEST_F(SearchLog, AnEmptyLogAndAPartRecordAtTheEnd) {
    folder.write("DXINFO.DAT", "");
    begin("K1");
    EXPECT_EQ(cursor.recordCount(), 0);
    EXPECT_TRUE(cursor.exhausted());
    EXPECT_TRUE(page().empty());
    cursor.closeLog();

    // Bytes after the last whole record are not a record.
    folder.write("DXINFO.DAT", molven::testing::storedBytes(spot("K1ABC")) +
                                   molven::testing::storedBytes(spot("K1XYZ")) + std::string(40, 'K'));
    begin("K1");
    EXPECT_EQ(cursor.recordCount(), 2);
    EXPECT_EQ(page(), (Lines{spot("K1XYZ"), spot("K1ABC")}));
}

TEST_F(SearchLog, ALengthByteAbove79IsReadAs79AndBytesAfterTheTextMeanNothing) {
    std::string wild = molven::testing::storedBytes(spot("K1ABC", "long", "W9XYZ"));
    // As a signed char 200 is negative, so the length has to be taken as unsigned before it is
    // held to 79. The spotter searched for below ends in column 78, so it is found only if the
    // text was not cut short.
    wild[0] = static_cast<char>(200);
    // Length 11: only the frequency counts; the rest is left-over bytes.
    std::string cut = molven::testing::storedBytes(spot("K1ABC", "short", "W9XYZ"));
    cut[0] = 11;
    folder.write("DXINFO.DAT", wild + cut);
    begin("W9XYZ", SearchMode::spotter);
    EXPECT_EQ(page(), (Lines{spot("K1ABC", "long", "W9XYZ")}));
    cursor.closeLog();
    begin("14", SearchMode::band);
    const auto lines = page();
    ASSERT_EQ(lines.size(), 2u);
    // The shortened record was written last and so comes first: two spaces, the seven characters
    // of 14025.0 and two spaces up to the call's column make 11.
    EXPECT_EQ(lines[0], "  14025.0  ");
    EXPECT_EQ(lines[1].size(), 79u);
}

TEST(SearchQuery, CallSignBeginsWithThePatternOrHoldsItWithAStar) {
    struct Case {
        const char* name;
        std::string record;
        const char* typed;
        bool matches;
    };
    // Without a star the pattern has to stand at the start of the call, in column 12; with one it
    // may stand further on, up to column 22, whether the star is typed before or after it. A star
    // alone leaves an empty pattern, which matches nothing instead of everything.
    const Case cases[] = {
        {"the call begins with the pattern", spot("K1ABC"), "K1", true},
        {"the whole call", spot("K1ABC"), "K1ABC", true},
        {"typed in lower case", spot("K1ABC"), "k1a", true},
        {"the pattern after a prefix and /", spot("PJ2/K1ABC"), "K1", false},
        {"* before it", spot("PJ2/K1ABC"), "*K1", true},
        {"* after it", spot("PJ2/K1ABC"), "K1*", true},
        {"* with the pattern at the call's start", spot("K1ABC"), "*K1", true},
        {"* alone finds nothing", spot("K1ABC"), "*", false},
        {"a second * stays part of the pattern", spot("K1ABC"), "*K1*", false},
        {"a * inside stays part of the pattern", spot("K1ABC"), "K*1", false},
        {"* finds a suffix", spot("W1AW/3"), "*/3", true},
        {"* looks no further than column 22", spot("K1ABC", "tnx PJ2"), "*PJ2", false},
        {"a longer pattern than the call", spot("K1"), "K1ABC", false},
        // The digits typed also stand in the frequency (14013.0), earlier
        // in the record than the call.
        {"digits that also stand in the frequency", spotText("14013.0", "3B8CF", "", "K2INJ"), "3", true},
        {"and with a *", spotText("14013.0", "VK9/3B8CF", "", "K2INJ"), "*3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordMatches(makeQuery(SearchMode::callSign, c.typed), c.record), c.matches);
    }
}

TEST(SearchQuery, TheStarRuleTakesOneStarFromTheStartOrElseTheEnd) {
    struct Case {
        const char* typed;
        const char* pattern;
        bool wildcard;
    };
    // A star at the end counts only if it is the first one typed: "K1*" loses it, but "K*1*" keeps
    // both stars and is no wildcard search. "*K1*" loses its first star, and the one left is an
    // ordinary character to be found.
    const Case cases[] = {
        {"K1ABC", "K1ABC", false}, {"*K1", "K1", true},   {"K1*", "K1", true},     {"*", "", true},
        {"*K1*", "K1*", true},     {"K*1", "K*1", false}, {"K*1*", "K*1*", false}, {"k1*", "K1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto query = makeQuery(SearchMode::callSign, c.typed);
        EXPECT_EQ(query.searchPattern, c.pattern);
        EXPECT_EQ(query.wildcard, c.wildcard);
    }
}

TEST(SearchQuery, TheTypedBandValueChoosesTheBand) {
    struct Case {
        const char* typed;
        std::optional<std::uint8_t> bandIndex;
    };
    // 14, 14.0 and 014 choose the same band, yet "14." with nothing after the point is refused.
    // 430 gives 17 and 439 gives 26, as far apart as the values themselves.
    const Case cases[] = {
        {"14", 5},
        {"14.0", 5},
        {"014", 5},
        {"14.", std::nullopt},
        {"15", std::nullopt},
        {"1.8", 1},
        {"1.80", 1},
        {"3.5", 2},
        {"7", 3},
        {"10", 4},
        {"29", 10},
        {"53", 14},
        {"145", 16},
        {"430", 17},
        {"439", 26},
        {"1296", 27},
        {"0", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"1..8", std::nullopt},
        {"1.9", std::nullopt},
        {"440", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(bandIndexFor(c.typed), c.bandIndex);
    }
}

TEST(SearchQuery, ABandMatchesColumnsOneToFourExactly) {
    struct Case {
        const char* frequency;
        const char* typed;
        bool matches;
    };
    // Columns 1 to 4 hold the whole megahertz: 14025.0 leaves "14" there and 144300.0 leaves
    // "144", after their spaces. 1825.0 leaves just "1", which is why 1.8 also takes 1000.0 and
    // 1999.9, and why 1402.0 is not on 14. "15" names no band and matches nothing.
    const Case cases[] = {
        {"14025.0", "14", true}, {"14350.0", "14.0", true}, {"1402.0", "14", false},   {"21014.0", "14", false},
        {"1825.0", "1.8", true}, {"1999.9", "1.8", true},   {"1000.0", "1.8", true},   {"3505.0", "1.8", false},
        {"3505.0", "3.5", true}, {"144300.0", "144", true}, {"14430.0", "144", false}, {"1296000.0", "1296", true},
        {"50110.0", "50", true}, {"50110.0", "15", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + " for " + c.typed);
        const auto record = spotText(c.frequency, "K1ABC", "", "K2INJ");
        EXPECT_EQ(recordMatches(makeQuery(SearchMode::band, c.typed), record), c.matches);
    }
    // Shorter than the four columns compared, so there is no match and nothing may be read beyond
    // its end.
    EXPECT_FALSE(recordMatches(makeQuery(SearchMode::band, "14"), "  1"));
}

TEST(SearchQuery, ARemarkMatchesInAnyCaseWithinItsColumns) {
    struct Case {
        const char* name;
        std::string record;
        const char* typed;
        bool matches;
    };
    // The remark starts in column 40. After 29 spaces "qrz" starts in column 69: its first two
    // letters are compared as capitals, the "z" in column 71 is not, and "QRz" is not "QRZ". With
    // 30 spaces the word still begins inside the columns, in 70; with 31 it begins in 71 and is
    // not found.
    const Case cases[] = {
        {"lower case typed, mixed case in the remark", spot("K1ABC", "Big DXpedition"), "dxpedition", true},
        {"upper case typed, lower case in the remark", spot("K1ABC", "up 5 qrz"), "UP 5", true},
        {"the word only in the DX call", spot("K1ABC", "cq"), "k1abc", false},
        {"the word only in the spotter", spot("K1ABC", "cq", "W9XYZ"), "w9xyz", false},
        // The remark's columns end at 70: what runs past them counts as it
        // stands, in its own case.
        {"a word running past column 70 in lower case",
         spotText("14025.0", "K1ABC", std::string(29, ' ') + "qrz", "K2I"), "qrz", false},
        {"the same word there in upper case", spotText("14025.0", "K1ABC", std::string(29, ' ') + "QRZ", "K2I"), "qrz",
         true},
        {"a word that begins in column 70", spotText("14025.0", "K1ABC", std::string(30, ' ') + "QRZ", "K2I"), "QRZ",
         true},
        {"a word that begins in column 71", spotText("14025.0", "K1ABC", std::string(31, ' ') + "QRZ", "K2I"), "QRZ",
         false},
        // The frequency holds the same digits, earlier in the record.
        {"digits that also stand in the frequency", spot("K1ABC", "QSX 14025"), "14025", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordMatches(makeQuery(SearchMode::remark, c.typed), c.record), c.matches);
    }
}

TEST(SearchQuery, ASpotterMatchesBetweenTheRecordsLastAngleBrackets) {
    struct Case {
        const char* name;
        std::string record;
        const char* typed;
        bool matches;
    };
    // The pattern may stand anywhere in the spotter, as "-2" does. The spotter ends in column 78
    // whatever its length, so its start moves: 10 characters begin in column 69, 13 in column 66.
    const Case cases[] = {
        {"the spotter", spot("K1ABC", "", "W9XYZ"), "W9XYZ", true},
        {"typed in lower case", spot("K1ABC", "", "W9XYZ"), "w9x", true},
        {"an SSID", spot("K1ABC", "", "W9XYZ-2"), "-2", true},
        {"only in the DX call", spot("W9XYZ", "", "K2INJ"), "W9XYZ", false},
        {"only in the remark", spot("K1ABC", "tnx W9XYZ", "K2INJ"), "W9XYZ", false},
        // The DX call holds the same prefix, earlier in the record.
        {"a prefix that the DX call begins with too", spot("DL1ABC", "", "DL9XYZ"), "DL", true},
        {"a spotter mentioned in the remark too", spot("K1ABC", "tnx W9XYZ", "W9XYZ"), "W9XYZ", true},
        // A spotter of 10 characters and more begins left of column 70.
        {"a spotter of 10 characters", spot("K1ABC", "", "VE3ABCDEFG"), "ve3abcdef", true},
        {"all of it", spot("K1ABC", "", "VE3ABCDEFG"), "VE3ABCDEFG", true},
        {"a spotter of 13 characters", spot("K1ABC", "", "VE3ABCDEFG-12"), "VE3ABC", true},
        {"its end", spot("K1ABC", "", "VE3ABCDEFG-12"), "G-12", true},
        {"the remark before a long spotter", spot("K1ABC", "VE3ABC", "VE3ABCDEFG"), "VE3ABCD", true},
        {"text in brackets in the remark is no spotter", spot("K1ABC", "<VE3XYZ>", "K2INJ"), "VE3XYZ", false},
        {"nor is the remark before a long spotter", spot("K1ABC", "VE3XYZ", "VE3ABCDEFG"), "VE3XYZ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordMatches(makeQuery(SearchMode::spotter, c.typed), c.record), c.matches);
    }
}

TEST_F(SearchLog, ModesOverALogListTheRecordsUnchanged) {
    const Lines log = {spotText("14025.0", "K1ABC", "Big DXpedition", "W9XYZ"),
                       spotText("1825.0", "3Y0J", "cq", "K2INJ"),
                       spotText("14350.0", "PJ2/K1ABC", "dxpedition QSL", "K2INJ"),
                       spotText("1999.9", "K1XYZ", "up", "W9XYZ"), spotText("3505.0", "VK0EK", "", "DL1ABC")};
    writeLog(log);
    struct Case {
        SearchMode mode;
        const char* typed;
        Lines listed;
    };
    // The remark search ignores case, yet log[0] is listed with its "Big DXpedition" as written.
    // "*K1" adds log[2], whose call holds K1 after a prefix.
    const Case cases[] = {
        {SearchMode::callSign, "K1", {log[3], log[0]}}, {SearchMode::callSign, "*K1", {log[3], log[2], log[0]}},
        {SearchMode::band, "14", {log[2], log[0]}},     {SearchMode::band, "14.0", {log[2], log[0]}},
        {SearchMode::band, "1.8", {log[3], log[1]}},    {SearchMode::remark, "dxpedition", {log[2], log[0]}},
        {SearchMode::spotter, "W9", {log[3], log[0]}},  {SearchMode::callSign, "*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        begin(c.typed, c.mode);
        EXPECT_EQ(page(), c.listed);
        EXPECT_TRUE(cursor.exhausted());
        cursor.closeLog();
    }
}

TEST_F(SearchLog, ALogThatCannotBeOpenedIsAFailureNamingTheFile) {
    struct Case {
        const char* name;
        void (*make)(const TempFolder&);
        const char* reason;
    };
    // The reasons are the system's own error texts. On Linux a folder can be opened for reading
    // and fails at the first read, so openLog has to find that out itself and not leave it to the
    // search.
    const Case cases[] = {
        {"missing", [](const TempFolder&) {}, "No such file or directory"},
        {"a folder", [](const TempFolder& f) { fs::create_directory(f.file("DXINFO.DAT")); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder other;
        c.make(other);
        SearchCursor fresh;
        const auto failure = fresh.openLog(other.file("DXINFO.DAT"));
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, (SearchFailure{other.file("DXINFO.DAT"), c.reason}));
        EXPECT_EQ(failure->fileName(), "DXINFO.DAT");
        EXPECT_FALSE(fresh.isOpen());
    }
}

TEST_F(SearchLog, ALogCutShortMidSearchEndsItWithAFailureAndKeepsThePageFoundSoFar) {
    writeNumberedLog(300, {250, 150});
    // Reads the newest block, records 299 to 200, before the file is cut; match 250 could not be
    // found afterwards.
    begin("3Y0J");
    // Another program cuts the log to 120 records: the second block
    // (records 100 to 199) can be read only in part.
    fs::resize_file(path(), 120 * LogRecord::size);
    const auto failure = cursor.searchPage();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, path());
    EXPECT_TRUE(failure->shortened);
    EXPECT_EQ(failure->reason, "");
    EXPECT_EQ(indices(lines()), (std::vector<int>{250}));
    EXPECT_TRUE(cursor.exhausted());
    // The failure is given once: after it the search is over, and a further page is empty and no
    // failure.
    EXPECT_TRUE(page().empty());
}

TEST_F(SearchLog, ALogRemovedMidSearchIsSearchedToItsEnd) {
    // The first page comes from the newest block alone.
    std::vector<std::size_t> matching = {150, 50};
    // Records 277 to 299 are 23 matches, exactly one page, all in the newest block of 299 to 200.
    for (std::size_t i = 277; i < 300; ++i) matching.push_back(i);
    writeNumberedLog(300, matching);
    begin("3Y0J");
    EXPECT_EQ(indices(page()).back(), 277);
    // The open log still holds the records it had when the search began.
    fs::remove(path());
    // On POSIX systems a removed file keeps its data while it is open, so this works only as long
    // as the cursor holds the log open and does not open it again by its path.
    EXPECT_EQ(indices(page()), (std::vector<int>{150, 50}));
    EXPECT_TRUE(cursor.exhausted());
}

}  // namespace
}  // namespace molven::search
